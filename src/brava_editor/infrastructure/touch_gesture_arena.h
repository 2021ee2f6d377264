#pragma once

// The contest for one widget's touches: the interactor's tap sequence, its
// eager pan and the scroll view's own vertical drag (claiming after the pan
// slop, 36 px) with its fling. A drag the eager pan does not claim scrolls
// the document; a touch down stops a running fling. Installing it makes the
// widget take touch events and accept their begin, so Qt makes no mouse
// events of those touches; the mouse keeps its own interactor.

#include "brava_editor/infrastructure/drag_gesture_recognizer.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace tellwick::editor {

class ScrollPosition;
class TapSequenceGestureRecognizer;

class TouchGestureArena final : public QObject {
 public:
  // `position` answers the scroll position in charge, or none.
  TouchGestureArena(QWidget* target, std::function<ScrollPosition*()> position, QObject* parent = nullptr);
  ~TouchGestureArena() override;

  // The interactor's recognizers; they outlive the arena, or are set back to none first.
  void setTapRecognizer(TapSequenceGestureRecognizer* tap) { tap_ = tap; }
  void setEagerPan(EagerPanGestureRecognizer* pan);
  VerticalDragGestureRecognizer& scrollDrag() { return scrollDrag_; }
  // One pointer event in the target's coordinates (what the touch events become).
  void handlePointer(const PointerEvent& event);
  QWidget* target() const { return target_; }
  // Runs each touch event's handling, so a failure in it ends there (the
  // editor's guard); unset, it runs as it is.
  void setGuard(std::function<void(const std::function<void()>&)> guard) { guard_ = std::move(guard); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class TapMember;
  QPointer<QWidget> target_;
  std::function<ScrollPosition*()> position_;
  GestureArena arena_;
  TapSequenceGestureRecognizer* tap_ = nullptr;
  EagerPanGestureRecognizer* pan_ = nullptr;
  VerticalDragGestureRecognizer scrollDrag_;
  std::unique_ptr<TapMember> tapMember_;
  bool acceptedTouchBefore_ = false;
  std::function<void(const std::function<void()>&)> guard_;
};

}  // namespace tellwick::editor
