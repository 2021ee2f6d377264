#include "features/editor/bloc/pinned_toolbar_cubit.h"

#include <utility>

#include "features/editor/data/editor_action_registry.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::editing {

PinnedToolbarCubit::PinnedToolbarCubit(std::shared_ptr<PreferenceStore> preferences)
    : Cubit(PinnedToolbarState{}), preferences_(std::move(preferences)) {
  load();
}

void PinnedToolbarCubit::load() {
  auto stored = preferences_->getStringList(kPreferenceKey);
  if (!stored) {
    // A value of another kind: the defaults as they are.
    emitState(state().copyWith(EditorActionRegistry::defaultPinned(), false));
    return;
  }
  std::vector<QString> ids;
  if (!stored.value()) {
    ids = EditorActionRegistry::defaultPinned();
  } else {
    for (const auto& id : *stored.value()) ids.push_back(QString::fromStdString(id));
  }
  // Actions that no longer exist drop out; duplicates stay.
  std::vector<QString> known;
  for (const auto& id : ids) {
    if (EditorActionRegistry::find(id)) known.push_back(id);
  }
  emitState(state().copyWith(std::move(known), false));
}

void PinnedToolbarCubit::setPinnedActions(const std::vector<QString>& actionIds) {
  std::vector<QString> kept(actionIds.begin(),
                            actionIds.begin() + static_cast<std::ptrdiff_t>(std::min(actionIds.size(), kMaxPinned)));
  emitState(state().copyWith(kept));
  persist(kept);
}

void PinnedToolbarCubit::persist(const std::vector<QString>& actionIds) {
  std::vector<std::string> texts;
  texts.reserve(actionIds.size());
  for (const auto& id : actionIds) texts.push_back(id.toStdString());
  // A failed write is not reported: the list holds for this run.
  (void)preferences_->setStringList(kPreferenceKey, std::move(texts));
}

}  // namespace tellwick::editing
