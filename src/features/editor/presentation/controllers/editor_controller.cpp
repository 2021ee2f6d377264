/*
 * Passes calls on to the view in `view_`, testing the pointer each time. `view_` is a QPointer, so
 * it turns null by itself when the view is destroyed, but only `attach()` notifies the listeners
 * of `viewChanged()`. No answer is cached here: each comes from the view attached at the time of
 * the call.
 */
#include "features/editor/presentation/controllers/editor_controller.h"

namespace tellwick::editor {

// This and the next two give addresses of objects reached through the view, so fetch them again
// after another view is attached.
MutableDocument* EditorController::document() const { return view_ ? &view_->document() : nullptr; }
MutableDocumentComposer* EditorController::composer() const { return view_ ? &view_->composer() : nullptr; }
Editor* EditorController::editor() const { return view_ ? &view_->editor() : nullptr; }

void EditorController::scrollToNode(const QString& nodeId) {
  if (view_) view_->scrollToNode(nodeId);
}
void EditorController::revealSelection() {
  // Either the view or its `editorView()` may be null; both end in the same test.
  if (BravaEditor* editing = view_ ? view_->editorView() : nullptr) editing->revealSelection();
}
int EditorController::getCursorCharacterOffset() const { return view_ ? view_->getCursorCharacterOffset() : 0; }
void EditorController::requestFocus() {
  if (view_) view_->requestFocus();
}
// nullopt means that no view is there, which keeps that case apart from an empty text.
std::optional<QString> EditorController::getPlainText() const {
  if (!view_) return std::nullopt;
  return view_->getPlainText();
}
bool EditorController::isComposing() const { return view_ && view_->isComposing(); }
void EditorController::flushContent() {
  if (view_) view_->flushContent();
}
std::optional<BravaEditorWidget::TakenContent> EditorController::takeContent() {
  return view_ ? view_->takeContent() : std::nullopt;
}
ContentCounts EditorController::contentCounts() const { return view_ ? view_->contentCounts() : ContentCounts{}; }

// Fits only methods that take nothing, return nothing and have the same name in the view.
// `applyNamedStyle()` is written out below because it takes an argument and the view's method has
// another name.
#define TELLWICK_CONTROLLER_FORWARD(name) \
  void EditorController::name() {         \
    if (view_) view_->name();             \
  }
// The keyboard handler takes the addresses of several of these as plain `void()` members, so a new
// parameter would break it there.
TELLWICK_CONTROLLER_FORWARD(toggleBold)
TELLWICK_CONTROLLER_FORWARD(toggleItalic)
TELLWICK_CONTROLLER_FORWARD(toggleUnderline)
TELLWICK_CONTROLLER_FORWARD(toggleStrikethrough)
TELLWICK_CONTROLLER_FORWARD(removeLink)
TELLWICK_CONTROLLER_FORWARD(removeEntityRef)
TELLWICK_CONTROLLER_FORWARD(toggleBulletList)
TELLWICK_CONTROLLER_FORWARD(toggleNumberedList)
TELLWICK_CONTROLLER_FORWARD(toggleBlockquote)
TELLWICK_CONTROLLER_FORWARD(togglePreserveFormatting)
TELLWICK_CONTROLLER_FORWARD(toggleDualDialogue)
TELLWICK_CONTROLLER_FORWARD(undo)
TELLWICK_CONTROLLER_FORWARD(redo)
#undef TELLWICK_CONTROLLER_FORWARD

void EditorController::toggleAnnotation(const QString& colorKey) {
  if (view_) view_->toggleAnnotation(colorKey);
}
void EditorController::insertLink(const QString& url) {
  if (view_) view_->insertLink(url);
}
std::optional<QString> EditorController::getEntityRefDisplayText() const {
  return view_ ? view_->getEntityRefDisplayText() : std::nullopt;
}
void EditorController::setHeading(int level) {
  if (view_) view_->setHeading(level);
}
void EditorController::setTextAlignment(const QString& alignment) {
  if (view_) view_->setTextAlignment(alignment);
}
void EditorController::setExportBlockType(const std::optional<QString>& exportBlockType) {
  // A nullopt is passed on to the view like any other value; only a missing view stops the call.
  if (view_) view_->setExportBlockType(exportBlockType);
}
void EditorController::applyNamedStyle(const std::optional<QString>& styleId) {
  if (view_) view_->applyNamedParagraphStyle(styleId);
}

}  // namespace tellwick::editor
