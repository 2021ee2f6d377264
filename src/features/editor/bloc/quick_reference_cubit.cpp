/*
 * Keeps the open panels as one list that is copied, changed and emitted as a new state. Moving,
 * resizing, raising and the edit toggle go through updatePanel, which matches by id, while opening
 * and closing alter the list's length. Raising a panel leaves its place in the list alone, since
 * stacking is held in zOrder and drawn from a counter that only grows.
 */
#include "features/editor/bloc/quick_reference_cubit.h"

#include <algorithm>

namespace tellwick::editing {

QuickReferenceDescriptor QuickReferenceDescriptor::copyWith(std::optional<bool> editable, std::optional<QPointF> at,
                                                            std::optional<QSizeF> sized,
                                                            std::optional<int> order) const {
  QuickReferenceDescriptor copy = *this;
  if (editable) copy.isEditable = *editable;
  if (at) copy.position = *at;
  if (sized) copy.size = *sized;
  if (order) copy.zOrder = *order;
  return copy;
}

// An id that matches no panel still emits, with an equal list. The template can be defined here
// because its callers are in this file too.
template <class Change>
void QuickReferenceCubit::updatePanel(const std::string& id, Change change) {
  std::vector<QuickReferenceDescriptor> panels = state().panels;
  for (QuickReferenceDescriptor& panel : panels) {
    if (panel.id == id) panel = change(panel);
  }
  emitState(QuickReferenceState{std::move(panels)});
}

// With two panels open, the third sits at 100 + 30 * 2 = 160 on both axes.
void QuickReferenceCubit::openPanel(const std::string& content, const std::string& id, const QString& title) {
  const auto& open = state().panels;
  if (std::any_of(open.begin(), open.end(), [&](const QuickReferenceDescriptor& p) { return p.id == id; })) return;
  // Cascades by the number open, so after a close a new panel can land on an old one.
  const double offset = kFirstOffset + kCascade * static_cast<double>(open.size());
  std::vector<QuickReferenceDescriptor> panels = open;
  // The counter is not wound back on a close, so a new panel starts above those already open.
  panels.push_back(QuickReferenceDescriptor{id, title, content, QPointF(offset, offset),
                                            QSizeF(kDefaultWidth, kDefaultHeight), false, nextZOrder_++});
  emitState(QuickReferenceState{std::move(panels)});
}

void QuickReferenceCubit::bringToFront(const std::string& id) {
  const auto& open = state().panels;
  // Checked before the counter is touched, so an unknown id uses up no order and emits nothing.
  if (std::none_of(open.begin(), open.end(), [&](const QuickReferenceDescriptor& p) { return p.id == id; })) return;
  const int order = nextZOrder_++;
  updatePanel(id, [order](const QuickReferenceDescriptor& p) { return p.copyWith(std::nullopt, std::nullopt, std::nullopt, order); });
}

void QuickReferenceCubit::toggleEditable(const std::string& id) {
  updatePanel(id, [](const QuickReferenceDescriptor& p) { return p.copyWith(!p.isEditable); });
}

void QuickReferenceCubit::closePanel(const std::string& id) {
  std::vector<QuickReferenceDescriptor> panels = state().panels;
  std::erase_if(panels, [&](const QuickReferenceDescriptor& p) { return p.id == id; });
  emitState(QuickReferenceState{std::move(panels)});
}

void QuickReferenceCubit::resizePanel(const std::string& id, QSizeF size) {
  updatePanel(id, [size](const QuickReferenceDescriptor& p) { return p.copyWith(std::nullopt, std::nullopt, size); });
}

void QuickReferenceCubit::movePanel(const std::string& id, QPointF position) {
  updatePanel(id, [position](const QuickReferenceDescriptor& p) { return p.copyWith(std::nullopt, position); });
}

}  // namespace tellwick::editing
