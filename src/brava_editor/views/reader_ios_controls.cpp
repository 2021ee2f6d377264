/*
 * Finds the controller for a widget by climbing its parent chain past the scope widgets above it;
 * the throwing lookup is built on the one that may return null.
 */
#include "brava_editor/views/reader_ios_controls.h"

#include "brava_editor/core/editor_exception.h"

namespace tellwick::editor {

BravaReaderIosControlsScope::BravaReaderIosControlsScope(BravaReaderIosControlsController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {}

BravaReaderIosControlsController* BravaReaderIosControlsScope::maybeRootOf(const QWidget* context) {
  BravaReaderIosControlsController* found = nullptr;
  for (const QWidget* widget = context; widget; widget = widget->parentWidget()) {
    // There is no early exit: a scope met higher up overwrites the one before, so for scopes A
    // above B above `context` the answer is A's.
    if (const auto* scope = qobject_cast<const BravaReaderIosControlsScope*>(widget)) found = scope->controller();
  }
  return found;
}

BravaReaderIosControlsController& BravaReaderIosControlsScope::rootOf(const QWidget* context) {
  BravaReaderIosControlsController* found = maybeRootOf(context);
  if (!found) {
    throw EditorException(
        QStringLiteral("Tried to depend upon the root IosReaderControlsScope but no such ancestor widget exists."));
  }
  return *found;
}

}  // namespace tellwick::editor
