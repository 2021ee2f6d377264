/*
 * Wraps each menu or button action in an event and runs it through reduceQuickInsert() with the
 * current state. The registry must not be null, as apply() dereferences it.
 */
#include "features/quick_insert/bloc/quick_insert_cubit.h"

namespace tellwick::quick_insert {

namespace e = quick_insert_events;

QuickInsertCubit::QuickInsertCubit(std::shared_ptr<const QuickInsertRegistry> registry)
    : Cubit(QuickInsertState{}), registry_(std::move(registry)) {}

void QuickInsertCubit::apply(const QuickInsertEvent& event) {
  emitState(reduceQuickInsert(state(), event, *registry_, statBlockSystem_));
}

void QuickInsertCubit::openMenu(projects::ProjectType projectType, projects::WritingLayoutType layoutType,
                                std::optional<StatBlockSystem> system) {
  // Kept outside the state because later query events don't carry it, and apply() hands it to
  // their search. Opening without a system clears the earlier one.
  statBlockSystem_ = system;
  apply(e::OpenMenu{projectType, layoutType, system});
}

void QuickInsertCubit::closeMenu() { apply(e::CloseMenu{}); }
void QuickInsertCubit::updateQuery(const QString& query) { apply(e::UpdateQuery{query}); }
void QuickInsertCubit::moveSelection(int delta) { apply(e::MoveSelection{delta}); }
void QuickInsertCubit::toggleFab() { apply(e::ToggleFab{}); }
void QuickInsertCubit::collapseFab() { apply(e::CollapseFab{}); }

}  // namespace tellwick::quick_insert
