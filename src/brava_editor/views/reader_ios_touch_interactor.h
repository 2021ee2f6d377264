#pragma once

// Touch selection of a read-only document, iOS style. No caret and no
// handles drawn: a tap toggles the toolbar on a selection end or inside the
// selection and clears it elsewhere; double and triple taps select a word
// and a paragraph; a 500 ms hold selects by words as a drag goes on; a drag
// that starts on a selection end moves it. A touch while the document is
// scrolling only stops the scrolling. Every change is one selection request;
// the toolbar and the magnifier change through the reader's iOS controller.

#include "brava_editor/infrastructure/document_touch_interactor_core.h"

namespace tellwick::editor {

class BravaReaderIosControlsController;

struct ReaderIosTouchSettings : DocumentTouchCoreSettings {
  BravaReaderIosControlsController* controller = nullptr;
};

class BravaReaderIosDocumentTouchInteractor final : public IosSelectionTouchCore {
 public:
  static constexpr double kHandleReach = kHandleArea;
  static constexpr double kExtentReachBelow = kExtentAreaBelow;
  using ReaderDragMode = DragMode;

  explicit BravaReaderIosDocumentTouchInteractor(ReaderIosTouchSettings settings, QObject* parent = nullptr);
  ~BravaReaderIosDocumentTouchInteractor() override;

 private:
  // A touch while the document scrolls only stops it; a tap toggles the bubble or clears.
  ScrollPosition* positionForArena() override;
  void onTapDown(const TapDownDetails& details) override;
  bool isOverAHandle(const QPointF& global) const;
  void onTapUp(const TapUpDetails& details) override;
  void onMultiTap(const QPointF& global, bool triple) override;
  // Every selection is the reader's own, never a caret.
  void select(const DocumentSelection& selection) override;
  void onLongPressDown() override;
  bool canAcceptPan() const override;
  void onPanStart(const DragStartDetails& details) override;
  // The magnifier shows once the drag moves.
  void onPanUpdate(const DragUpdateDetails& details) override;
  void onPanEnd() override;
  // The bubble goes once nothing is selected.
  void onSelectionChange() override;
  void onDocumentChange() override;

  ReaderIosTouchSettings settings_;
  BravaReaderIosControlsController& controller_;
  bool scrollingWhenAsked_ = false;
};

}  // namespace tellwick::editor
