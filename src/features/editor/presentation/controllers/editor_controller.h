#pragma once

// The screen's handle on whichever editor view it shows now (main column,
// focus mode or the split view's left pane). Every call does nothing, or
// answers its default, while no view is there.

#include <QPointer>

#include "features/editor/presentation/view/brava_editor_widget.h"

namespace tellwick::editor {

class EditorController {
 public:
  void attach(BravaEditorWidget* view) { view_ = view; }
  BravaEditorWidget* state() const { return view_.data(); }

  MutableDocument* document() const;
  MutableDocumentComposer* composer() const;
  Editor* editor() const;
  QWidget* context() const { return view_.data(); }
  void scrollToNode(const QString& nodeId);
  int getCursorCharacterOffset() const;
  void requestFocus();
  std::optional<QString> getPlainText() const;
  // Reports at once a change the view has not reported yet.
  void flushContent();
  void toggleBold();
  void toggleItalic();
  void toggleUnderline();
  void toggleStrikethrough();
  void toggleAnnotation(const QString& colorKey);
  void insertLink(const QString& url);
  void removeLink();
  std::optional<QString> getEntityRefDisplayText() const;
  void removeEntityRef();
  void setHeading(int level);
  void toggleBulletList();
  void toggleNumberedList();
  void toggleBlockquote();
  void setTextAlignment(const QString& alignment);
  void setExportBlockType(const std::optional<QString>& exportBlockType);
  void applyNamedStyle(const std::optional<QString>& styleId);
  void togglePreserveFormatting();
  void toggleDualDialogue();
  void undo();
  void redo();

 private:
  QPointer<BravaEditorWidget> view_;
};

}  // namespace tellwick::editor
