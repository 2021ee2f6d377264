#pragma once

// The screen's handle on whichever editor view it shows now (main column,
// focus mode or the split view's left pane). Every call does nothing, or
// answers its default, while no view is there.

#include <QPointer>

#include "brava_editor/core/change_notifier.h"
#include "features/editor/presentation/view/brava_editor_widget.h"

namespace tellwick::editor {

class EditorController {
 public:
  void attach(BravaEditorWidget* view) {
    if (view == view_.data()) return;
    view_ = view;
    viewChanged_.notifyListeners();
  }
  // Told when another view (or none) is attached; the live panels move to its document.
  ChangeNotifier& viewChanged() { return viewChanged_; }
  // Expires with the controller, so that listeners that outlive it do not call it.
  std::weak_ptr<const int> lifetime() const { return lifetime_; }
  BravaEditorWidget* state() const { return view_.data(); }

  MutableDocument* document() const;
  MutableDocumentComposer* composer() const;
  Editor* editor() const;
  QWidget* context() const { return view_.data(); }
  void scrollToNode(const QString& nodeId);
  // The selection's extent brought into view after the next frame, focus left where it is.
  void revealSelection();
  int getCursorCharacterOffset() const;
  void requestFocus();
  std::optional<QString> getPlainText() const;
  // An input-method composition is open in the view.
  bool isComposing() const;
  // Reports at once a change the view has not reported yet.
  void flushContent();
  // The view's content when it changed since it was last handed over (see BravaEditorWidget::takeContent).
  std::optional<BravaEditorWidget::TakenContent> takeContent();
  ContentCounts contentCounts() const;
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
  SignalNotifier viewChanged_;
  std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
};

}  // namespace tellwick::editor
