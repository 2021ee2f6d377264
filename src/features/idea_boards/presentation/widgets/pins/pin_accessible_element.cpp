/*
 * Answers assistive technology's questions about a painted pin and its resize handles. Texts and
 * canvas rectangles come from the element's own copy of the pin, and the callbacks turn rectangles
 * into screen pixels and carry out actions. A selected pin registers its handles with QAccessible
 * when it is built and removes them when it is destroyed; in between, child lookups go through the
 * stored ids.
 */
#include "features/idea_boards/presentation/widgets/pins/pin_accessible_element.h"

#include <QWindow>

namespace tellwick::idea_boards {

namespace {
// This order is also the order of the child indexes.
constexpr ResizeHandlePosition kCorners[] = {ResizeHandlePosition::topLeft, ResizeHandlePosition::topRight,
                                             ResizeHandlePosition::bottomLeft, ResizeHandlePosition::bottomRight};
}  // namespace

PinAccessibleElement::PinAccessibleElement(QWidget* canvas, CanvasPinWidget pin, PinAccessibleCallbacks callbacks)
    : canvas_(canvas), pin_(std::move(pin)), callbacks_(std::move(callbacks)) {
  // Reads the member, since the parameter has been moved from. Handles are made just here, so an
  // element built for an unselected pin stays without children.
  if (pin_.isSelected()) {
    for (ResizeHandlePosition corner : kCorners)
      handles_.push_back(QAccessible::registerAccessibleInterface(new PinHandleAccessibleElement(this, corner)));
  }
}

// Deleting through QAccessible frees each handle and its id together. The handles point back at
// this element, so they must not outlive it.
PinAccessibleElement::~PinAccessibleElement() {
  for (QAccessible::Id id : handles_) QAccessible::deleteAccessibleInterface(id);
}

QString PinAccessibleElement::handleHitTargetId(ResizeHandlePosition corner) {
  return QStringLiteral("canvas_pin_handle_") + resizeHandleName(corner) + QStringLiteral("_hit_target");
}

QString PinAccessibleElement::handleVisualId(ResizeHandlePosition corner) {
  return QStringLiteral("canvas_pin_handle_") + resizeHandleName(corner) + QStringLiteral("_visual");
}

QWindow* PinAccessibleElement::window() const {
  // windowHandle() is null while the top-level widget has no native window yet.
  return canvas_ && canvas_->window() ? canvas_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* PinAccessibleElement::parent() const {
  return canvas_ ? QAccessible::queryAccessibleInterface(canvas_) : nullptr;
}

QAccessibleInterface* PinAccessibleElement::child(int index) const {
  if (index < 0 || index >= int(handles_.size())) return nullptr;
  return QAccessible::accessibleInterface(handles_[size_t(index)]);
}

int PinAccessibleElement::childCount() const { return int(handles_.size()); }

int PinAccessibleElement::indexOfChild(const QAccessibleInterface* c) const {
  for (int i = 0; i < childCount(); ++i)
    if (child(i) == c) return i;
  return -1;
}

QAccessibleInterface* PinAccessibleElement::childAt(int x, int y) const {
  // Searches the handles alone, in screen coordinates. Where they overlap, the first corner wins,
  // as in CanvasPinWidget::handleAt.
  for (int i = 0; i < childCount(); ++i)
    if (child(i)->rect().contains(x, y)) return child(i);
  return nullptr;
}

QString PinAccessibleElement::text(QAccessible::Text t) const {
  switch (t) {
    case QAccessible::Name: return pin_.accessibleName();
    case QAccessible::Description:
    case QAccessible::Help: return pin_.accessibleHint();
    default: return {};
  }
}

QRect PinAccessibleElement::rect() const {
  // The card without its selection margin; an empty rectangle when there is no mapping.
  return callbacks_.toScreen ? callbacks_.toScreen(pin_.cardRect()) : QRect();
}

QAccessible::State PinAccessibleElement::state() const {
  QAccessible::State s;
  s.focusable = true;
  s.selectable = true;
  s.selected = pin_.isSelected();
  return s;
}

void* PinAccessibleElement::interface_cast(QAccessible::InterfaceType type) {
  // The cast is needed because this class has two bases: the caller reads the pointer as a
  // QAccessibleActionInterface, which does not sit at the start of the object.
  return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList PinAccessibleElement::actionNames() const {
  // The names offered here are the ones doAction compares against, so the two must change
  // together.
  QStringList names{pressAction(), showMenuAction()};
  for (const PinAccessibilityAction& action : pinAccessibilityActions()) names << action.name;
  return names;
}

void PinAccessibleElement::doAction(const QString& actionName) {
  if (actionName == pressAction()) {
    if (callbacks_.onTap) callbacks_.onTap();
    return;
  }
  if (actionName == showMenuAction()) {
    if (callbacks_.onLongPress) callbacks_.onLongPress();
    return;
  }
  // An unknown name does nothing, as the false it returns is dropped.
  pin_.triggerAction(actionName, callbacks_.onKeyboardMove, callbacks_.onKeyboardResize);
}

QString PinHandleAccessibleElement::text(QAccessible::Text t) const {
  switch (t) {
    case QAccessible::Name: return resizeHandleAccessibleName(corner_);
    case QAccessible::Description:
    case QAccessible::Help: return QStringLiteral("Drag to resize pin");
    // Identifies the hit target for tests and scripts (Qt 6.4 has no identifier text).
    case QAccessible::UserText: return PinAccessibleElement::handleHitTargetId(corner_);
    default: return {};
  }
}

QRect PinHandleAccessibleElement::rect() const {
  // Reports the 48 unit target that reacts to the pointer, not the small dot that is drawn.
  const auto& toScreen = pin_->callbacks().toScreen;
  return toScreen ? toScreen(pin_->pin().handleTarget(corner_)) : QRect();
}

}  // namespace tellwick::idea_boards
