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

 protected:
  void onTapDown(const TapDownDetails& details) override;
  void onTapUp(const TapUpDetails& details) override;
  void onMultiTap(const QPointF& global, bool triple) override;
  void onLongPressDown() override;
  bool canAcceptPan() const override;
  void onPanStart(const DragStartDetails& details) override;
  void onPanUpdate(const DragUpdateDetails& details) override;
  void onPanEnd() override;
  void onSelectionChange() override;
  void onDocumentChange() override;
  ScrollPosition* positionForArena() override;
  void select(const DocumentSelection& selection) override;

 private:
  bool isOverAHandle(const QPointF& global) const;

  ReaderIosTouchSettings settings_;
  BravaReaderIosControlsController& controller_;
  bool scrollingWhenAsked_ = false;
};

}  // namespace tellwick::editor
