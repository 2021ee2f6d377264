#pragma once

// Touch editing of a document, Android style: a tap places the caret and
// shows its handle, a drag that starts on the caret moves it with the
// magnifier, a 500 ms hold selects a word and a drag after it extends the
// selection; double and triple taps select the word and the paragraph;
// every other drag scrolls. It changes the selection through the editor
// and the controls through their controller, and never draws.

#include "brava_editor/infrastructure/document_touch_interactor_core.h"
#include "brava_editor/infrastructure/platforms/android/android_long_press_selection.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace tellwick::editor {

class BravaEditorAndroidControlsController;

struct AndroidTouchInteractorSettings : EditorTouchSettings {
  BravaEditorAndroidControlsController* controller = nullptr;
  // The software keyboard's rectangle on the screen; none: the input method's.
  std::function<QRectF()> keyboardRectangle;
};

class AndroidDocumentTouchInteractor final : public DocumentTouchInteractorCore {
 public:
  static constexpr double kCaretHitInflation = 24;

  explicit AndroidDocumentTouchInteractor(AndroidTouchInteractorSettings settings, QObject* parent = nullptr);
  ~AndroidDocumentTouchInteractor() override;

  bool isLongPressing() const { return static_cast<bool>(longPress_); }
  bool isCaretDragInProgress() const { return caretDrag_; }
  // The window metrics changed (a software keyboard, a resize): identical repeats do nothing.
  using DocumentTouchInteractorCore::checkWindowMetrics;

 private:
  // A tap places the caret with its handle; a tap on the caret toggles the toolbar.
  void onTapDown(const TapDownDetails& details) override;
  void onTapCancel() override;
  void onTapUp(const TapUpDetails& details) override;
  void showAndHideControlsAfterTapSelection(bool tappedOnCaret);
  // Double and triple taps select the word and the paragraph at their down.
  void onMultiTap(const QPointF& global, bool triple) override;
  void selectPosition(const DocumentPosition& position);
  void execute(const DocumentSelection& selection, bool expand);
  // The hold selects a word with the toolbar at once; its drag extends it.
  void onLongPressDown() override;
  void updateLongPressSelection(const DocumentSelection& selection);
  void onLongPressEnd();
  // A drag from the caret moves it, with the magnifier over it.
  bool isOverCaret(const QPointF& documentOffset) const;
  bool canAcceptPan() const override;
  void onPanStart(const DragStartDetails& details) override;
  void onPanUpdate(const DragUpdateDetails& details) override;
  void placeMagnifierAt(const DocumentPosition& position);
  void onCaretDragEnd();
  // A cancel ends a hold only once its timer was cleared.
  void onPanCancel() override;
  void onPanEnd() override;
  // The magnifier goes and an expanded selection gets its handles and toolbar.
  void finishDrag();
  // No selection hides every control; a caret stays in view, above a software keyboard too.
  void onSelectionChange() override;
  void hideAllControls();
  void onDocumentChange() override;
  void onViewportResize() override { checkWindowMetrics(); }
  QRectF keyboardRectangle() const;
  double visibleViewportHeight() const override;

  AndroidTouchInteractorSettings settings_;
  BravaEditorAndroidControlsController& controller_;
  bool longPressTimerCleared_ = true;
  std::unique_ptr<AndroidDocumentLongPressSelectionStrategy> longPress_;
  bool caretDrag_ = false;
};

}  // namespace tellwick::editor
