/*
 * Passes a floating cursor gesture on to registered listeners and finds the controller that serves
 * a widget. The start and stop calls set gestureActive before they call anybody, so a listener
 * already reads the new state. The scope lookup climbs the parent widgets from a given one.
 */
#include "brava_editor/infrastructure/platforms/ios/ios_controls_controller.h"

#include "brava_editor/core/editor_exception.h"

#include <algorithm>

namespace tellwick::editor {

int FloatingCursorController::addListener(FloatingCursorListener listener) {
  const int id = nextId_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void FloatingCursorController::removeListener(int id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void FloatingCursorController::onStart() {
  gestureActive.setValue(true);
  // The loop runs over a copy, because a callback may add or remove listeners and so invalidate
  // iterators into listeners_. One removed during the round is still called in it.
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) {
    if (listener.onStart) listener.onStart();
  }
}

void FloatingCursorController::onMove(const std::optional<QPointF>& offset) {
  if (offset == previousOffset_) return;
  previousOffset_ = offset;
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) {
    if (listener.onMove) listener.onMove(offset);
  }
}

void FloatingCursorController::onStop() {
  gestureActive.setValue(false);
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) {
    if (listener.onStop) listener.onStop();
  }
}

BravaEditorIosControlsScope::BravaEditorIosControlsScope(BravaEditorIosControlsController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {}

BravaEditorIosControlsController* BravaEditorIosControlsScope::maybeRootOf(const QWidget* context) {
  BravaEditorIosControlsController* found = nullptr;
  for (const QWidget* widget = context; widget; widget = widget->parentWidget()) {
    // The walk goes on after a match and overwrites found: with scope A around scope B around the
    // context, A's controller is returned.
    if (const auto* scope = qobject_cast<const BravaEditorIosControlsScope*>(widget)) found = scope->controller();
  }
  return found;
}

BravaEditorIosControlsController& BravaEditorIosControlsScope::rootOf(const QWidget* context) {
  BravaEditorIosControlsController* found = maybeRootOf(context);
  if (!found) {
    throw EditorException(
        QStringLiteral("Tried to depend upon the root BravaEditorIosControlsScope but no such ancestor widget exists."));
  }
  return *found;
}

}  // namespace tellwick::editor
