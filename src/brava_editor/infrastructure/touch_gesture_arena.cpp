/*
 * Feeds one stream of pointer events to a tap recognizer, an optional eager pan and a scroll drag,
 * which compete for each pointer in a shared arena. An event filter on the target widget converts
 * touch events and hands them over one at a time. A down enters the competitors and then closes
 * the arena; moves go to those still interested; an up or cancel reaches them before the arena is
 * swept. The scroll position is asked for anew at each use, because it may be absent.
 */
#include "brava_editor/infrastructure/touch_gesture_arena.h"

#include "brava_editor/presentation/scrolling.h"
#include "brava_editor/views/tap_sequence_gesture_recognizer.h"

#include <QTouchEvent>

namespace tellwick::editor {

// The tap sequence as an arena member: it wins by default at the lift, and
// a claimed drag takes its press away.
class TouchGestureArena::TapMember final : public GestureArenaMember {
 public:
  explicit TapMember(TouchGestureArena& arena) : arena_(arena) {}
  void acceptGesture(int) override {}
  // Losing the arena ends the tap only while it still tracks a press; one already finished is left
  // alone.
  void rejectGesture(int) override {
    if (arena_.tap_ && arena_.tap_->isTracking()) arena_.tap_->rejectGesture();
  }

 private:
  TouchGestureArena& arena_;
};

TouchGestureArena::TouchGestureArena(QWidget* target, std::function<ScrollPosition*()> position, QObject* parent)
    : QObject(parent), target_(target), position_(std::move(position)), tapMember_(std::make_unique<TapMember>(*this)) {
  scrollDrag_.setArena(&arena_);
  scrollDrag_.onUpdate = [this](const DragUpdateDetails& details) {
    // Content follows the finger: at offset 200, a finger moving down by 10 scrolls to 190.
    if (ScrollPosition* position = position_ ? position_() : nullptr) position->jumpTo(position->pixels() - details.delta.y());
  };
  scrollDrag_.onEnd = [this](const DragEndDetails& details) {
    ScrollPosition* position = position_ ? position_() : nullptr;
    // No fling without speed or without room to scroll. The sign flips as for the drag: 800
    // downwards becomes -800.
    if (position && details.primaryVelocity != 0 && position->maxScrollExtent() > 0) {
      position->goBallistic(-details.primaryVelocity);
    }
  };
  // Listening is what lets the scroll drag take pointers.
  scrollDrag_.onCancel = [] {};
  if (target_) {
    // Remembered so that the destructor can give the widget back as it was found.
    acceptedTouchBefore_ = target_->testAttribute(Qt::WA_AcceptTouchEvents);
    target_->setAttribute(Qt::WA_AcceptTouchEvents);
    target_->installEventFilter(this);
  }
}

// The arena holds plain pointers to its members, so they are taken out of it before they are
// destroyed.
TouchGestureArena::~TouchGestureArena() {
  if (target_) {
    target_->removeEventFilter(this);
    target_->setAttribute(Qt::WA_AcceptTouchEvents, acceptedTouchBefore_);
  }
  if (pan_) pan_->setArena(nullptr);
  arena_.forget(tapMember_.get());
  arena_.forget(&scrollDrag_);
  scrollDrag_.setArena(nullptr);
}

// The former pan leaves the arena and loses its link to it before the new one is attached; null
// leaves no pan.
void TouchGestureArena::setEagerPan(EagerPanGestureRecognizer* pan) {
  if (pan_) {
    arena_.forget(pan_);
    pan_->setArena(nullptr);
  }
  pan_ = pan;
  if (pan_) pan_->setArena(&arena_);
}

void TouchGestureArena::handlePointer(const PointerEvent& event) {
  switch (event.kind) {
    case PointerEventKind::down: {
      ScrollPosition* position = position_ ? position_() : nullptr;
      // A finger put down during a scroll animation holds the content where it is: the new target
      // is the current offset, with no duration.
      if (position && position->isAnimating()) position->animateTo(position->pixels(), 0, QEasingCurve());
      // The tap joins only if its recognizer takes the press, so a refused button or position does
      // not compete.
      if (tap_ && tap_->addPointer(event.globalPosition, event.position, event.buttons)) arena_.add(event.pointer, tapMember_.get());
      if (pan_) pan_->addPointer(event);
      scrollDrag_.addPointer(event);
      // Closing comes after all three had their chance to enter for this pointer.
      arena_.close(event.pointer);
      break;
    }
    case PointerEventKind::move:
      if (tap_ && tap_->isTracking()) tap_->handleMove(event.globalPosition);
      if (pan_) pan_->handleEvent(event);
      scrollDrag_.handleEvent(event);
      break;
    case PointerEventKind::up:
      if (tap_ && tap_->isTracking()) tap_->handleRelease(event.globalPosition, event.position);
      if (pan_) pan_->handleEvent(event);
      scrollDrag_.handleEvent(event);
      arena_.sweep(event.pointer);
      break;
    case PointerEventKind::cancel:
      if (tap_ && tap_->isTracking()) tap_->handleCancel();
      if (pan_) pan_->handleEvent(event);
      scrollDrag_.handleEvent(event);
      arena_.sweep(event.pointer);
      break;
  }
}

bool TouchGestureArena::eventFilter(QObject* watched, QEvent* event) {
  if (watched != target_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
      auto* touch = static_cast<QTouchEvent*>(event);
      const std::vector<PointerEvent> pointers = pointerEventsFromTouch(*touch);
      if (pointers.empty() && event->type() == QEvent::TouchBegin) return false;  // a touchpad: the mouse's
      // Handling a pointer may destroy this object; the remaining pointers are then dropped, and
      // from there on only locals and the event are used.
      QPointer<QObject> alive(this);
      const auto handle = [&] {
        for (const PointerEvent& pointer : pointers) {
          handlePointer(pointer);
          if (!alive) break;
        }
      };
      // The guard's owner may go with the arena: it is not reached after.
      if (guard_) {
        // Called through a copy, because the member would be destroyed along with the arena while
        // still running.
        const auto guard = guard_;
        guard(handle);
      } else {
        handle();
      }
      // Qt sends the later updates and the end of a touch only if its begin was accepted. Updates
      // in which no finger changed are consumed here too.
      event->accept();
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace tellwick::editor
