#pragma once

// Touch editing of a document, iOS style: a tap lands on a word's edge, a
// tap on the caret or inside a selection toggles the bubble toolbar, a
// 500 ms press selects by whole words with the magnifier, the selection's
// ends drag from their hit areas, and a two-finger drag moves the floating
// cursor. Every other drag scrolls. It changes the selection through the
// editor and the controls through their controller, and never draws.

#include "brava_editor/infrastructure/document_touch_interactor_core.h"
#include "brava_editor/views/document_ime_input_client.h"

#include <array>
#include <functional>
#include <set>

namespace tellwick::editor {

class BravaEditorIosControlsController;

struct IosTouchInteractorSettings : DocumentTouchCoreSettings {
  bool openKeyboardOnTap = true;
  std::function<void()> openSoftwareKeyboard;
  BravaEditorIosControlsController* controller = nullptr;
  // Whether the software keyboard counts as open.
  std::function<bool()> isKeyboardOpen;
  // Where the two-finger drag's start, moves and end go first (the input
  // client); when it is none or takes nothing, straight to the controller.
  std::function<bool(const FloatingCursorPoint&)> reportFloatingCursor;
};

class IosDocumentTouchInteractor final : public IosSelectionTouchCore {
 public:
  explicit IosDocumentTouchInteractor(IosTouchInteractorSettings settings, QObject* parent = nullptr);
  ~IosDocumentTouchInteractor() override;

  bool isFloatingCursorDragActive() const { return floatingDrag_.has_value(); }
  using DocumentTouchInteractorCore::checkWindowMetrics;
  bool isOverCollapsedHandle(const QPointF& documentOffset) const override;

 protected:
  void onTapDown(const TapDownDetails& details) override;
  void onTapUp(const TapUpDetails& details) override;
  void onLongPressDown() override;
  bool canAcceptPan() const override;
  void onPanStart(const DragStartDetails& details) override;
  void onPanUpdate(const DragUpdateDetails& details) override;
  void onPanEnd() override;
  void onPanCancel() override;
  void onSelectionChange() override;
  void onDocumentChange() override;
  void onViewportResize() override { checkWindowMetrics(); }
  // The two-finger drag: the floating cursor.
  bool onViewportTouch(QTouchEvent& event) override;
  void select(const DocumentSelection& selection) override;
  void selectBlock(const DocumentSelection& selection) override;
  void placeCaret(const DocumentPosition& position) override;
  void onHandleMoved(HandleType type) override;

 private:
  DocumentPosition moveTapPositionToWordBoundary(const DocumentPosition& position) const;
  void reportFloatingCursor(FloatingCursorDragState state, const QPointF& offset);

  IosTouchInteractorSettings settings_;
  BravaEditorIosControlsController& controller_;
  int cursorListener_ = 0;
  int cursorRectListener_ = 0;
  // The two-finger drag that stands for the keyboard's trackpad: its two
  // fingers, where each was last seen, and where their midpoint started.
  struct FloatingDrag {
    std::array<int, 2> fingers{};
    std::array<QPointF, 2> at;
    QPointF start;
    QPointF midpoint() const { return (at[0] + at[1]) / 2; }
  };
  std::optional<FloatingDrag> floatingDrag_;
  // The drag has ended and fingers of its touch are still down (or came
  // since): they lift without starting a tap, a press or a scroll.
  std::set<int> liftingFingers_;
};

}  // namespace tellwick::editor
