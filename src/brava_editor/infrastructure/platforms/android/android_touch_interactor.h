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

struct AndroidTouchInteractorSettings : DocumentTouchCoreSettings {
  bool openKeyboardOnTap = true;
  std::function<void()> openSoftwareKeyboard;
  BravaEditorAndroidControlsController* controller = nullptr;
  // Whether the software keyboard counts as open; none: a shown input panel, else the editor's focus.
  std::function<bool()> isKeyboardOpen;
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

 protected:
  void onTapDown(const TapDownDetails& details) override;
  void onTapUp(const TapUpDetails& details) override;
  void onTapCancel() override;
  void onMultiTap(const QPointF& global, bool triple) override;
  void onLongPressDown() override;
  bool canAcceptPan() const override;
  void onPanStart(const DragStartDetails& details) override;
  void onPanUpdate(const DragUpdateDetails& details) override;
  void onPanEnd() override;
  void onPanCancel() override;
  void onSelectionChange() override;
  void onDocumentChange() override;
  void onViewportResize() override { checkWindowMetrics(); }
  double visibleViewportHeight() const override;

 private:
  void onLongPressEnd();
  void onCaretDragEnd();
  // The magnifier goes and an expanded selection gets its handles and toolbar.
  void finishDrag();
  bool isOverCaret(const QPointF& documentOffset) const;
  void updateLongPressSelection(const DocumentSelection& selection);
  void placeMagnifierAt(const DocumentPosition& position);
  void showAndHideControlsAfterTapSelection(bool tappedOnCaret);
  void hideAllControls();
  void selectPosition(const DocumentPosition& position);
  void execute(const DocumentSelection& selection, bool expand);
  QRectF keyboardRectangle() const;

  AndroidTouchInteractorSettings settings_;
  BravaEditorAndroidControlsController& controller_;
  std::optional<QPointF> globalTapDown_;
  bool longPressTimerCleared_ = true;
  std::unique_ptr<AndroidDocumentLongPressSelectionStrategy> longPress_;
  bool caretDrag_ = false;
};

}  // namespace tellwick::editor
