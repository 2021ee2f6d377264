#pragma once

// Scrolling without widgets: the scroll position in charge (the view's own
// scroll bar, or an outer scroll area's), the controller its creator owns,
// the scroller the keyboard actions move, the auto-scroll of drags and the
// frame helpers that run work after the view's pass.

#include "brava_editor/core/change_notifier.h"
#include "brava_editor/presentation/repeating_timer.h"

#include <QEasingCurve>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QVariantAnimation>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tellwick::editor {

class ScrollController;

class ScrollPosition : public ChangeNotifier {
 public:
  // A controller still attached lets go of the position here, so it never
  // reaches a position that is gone.
  ~ScrollPosition() override;
  virtual double pixels() const = 0;
  // The offset the view shows: a bar's whole pixels, while `pixels` keeps
  // an animation's fraction. What is measured on screen is measured at it.
  virtual double shownPixels() const { return pixels(); }
  virtual double minScrollExtent() const { return 0; }
  virtual double maxScrollExtent() const = 0;
  virtual double viewportDimension() const = 0;
  // Immediate; the position keeps it within its extents.
  virtual void jumpTo(double offset) = 0;
  // A new animation starts from the current offset.
  virtual void animateTo(double offset, int durationMs, const QEasingCurve& curve);
  // A fling: a decelerating motion from the velocity (pixels per second).
  virtual void goBallistic(double velocity);
  bool isAnimating() const;
  // The content moved by `delta` above the viewport: the offset follows it,
  // and so does a running animation, whose destination moves too when the
  // change lies above it (`aboveDestination`).
  void followContent(double delta, bool aboveDestination);
  // Where the position is headed: the running animation's end, else the offset.
  double destinationPixels() const;

 protected:
  // The position's owner calls this after every change of offset or extent.
  void changed() { notifyListeners(); }

 private:
  friend class ScrollController;
  std::unique_ptr<QVariantAnimation> animation_;
  std::vector<ScrollController*> controllers_;
};

// What a view's creator holds to read and move the view's scrolling; it
// follows the scroll position in charge.
class ScrollController {
 public:
  virtual ~ScrollController();
  void attach(ScrollPosition* position);
  void detach();
  bool hasPosition() const { return position_ != nullptr; }
  ScrollPosition& position() const;

  double offset() const { return position().pixels(); }
  double minScrollExtent() const { return position().minScrollExtent(); }
  double maxScrollExtent() const { return position().maxScrollExtent(); }
  double viewportDimension() const { return position().viewportDimension(); }
  void jumpTo(double offset) { position().jumpTo(offset); }
  void animateTo(double offset, int durationMs, const QEasingCurve& curve) {
    position().animateTo(offset, durationMs, curve);
  }
  // Called in insertion order on every change of the position; a key added
  // twice keeps its first place and its newest listener.
  void addScrollChangeListener(const QString& key, std::function<void()> listener);
  void removeScrollChangeListener(const QString& key);
  void dispose();

 private:
  friend class ScrollPosition;
  ScrollPosition* position_ = nullptr;
  int handle_ = 0;
  std::vector<std::pair<QString, std::function<void()>>> listeners_;
};

// The scrolling the keyboard actions and the text input use.
class DocumentScroller final : public ScrollController {
 public:
  static constexpr int kAnimationMs = 150;
  double scrollOffset() const { return offset(); }
  void jumpBy(double delta) { jumpTo(offset() + delta); }
  // Over 150 ms, decelerating.
  void animateTo(double target) { ScrollController::animateTo(target, kAnimationMs, QEasingCurve(QEasingCurve::OutCubic)); }
};

struct AxisOffset {
  int leading = 0;
  int trailing = 0;
  friend bool operator==(const AxisOffset&, const AxisOffset&) = default;
  std::size_t hash() const { return qHashMulti(0, leading, trailing); }
  QString toString() const;
};

// The viewport as the auto-scroll sees it: its top-left corner on the
// screen and its size.
struct ViewportBox {
  QPointF globalTopLeft;
  QSizeF size;
};

// Scrolls while a drag is near the viewport's top or bottom edge: 0.2
// pixels per tick for every pixel into a 100-pixel zone, deeper beyond the
// edge without a cap; and brings rectangles into view.
class AutoScrollController final : public ChangeNotifier {
 public:
  static constexpr int kTickMs = 16;
  static constexpr int kEnsureVisibleMs = 100;

  ~AutoScrollController() override;
  // `ticker` none: a 16 ms QTimer; it runs only while auto-scrolling.
  void attachScrollable(std::function<ViewportBox()> viewport, std::function<ScrollPosition*()> position,
                        std::unique_ptr<RepeatingTimer> ticker = nullptr);
  void detachScrollable();
  bool isAttached() const { return static_cast<bool>(position_); }
  void enableAutoScrolling();
  void disableAutoScrolling();
  bool isAutoScrolling() const { return autoScrolling_; }
  void setGlobalAutoScrollRegion(const QRectF& globalRect);
  // Start offset minus the current offset, while auto-scrolling: read live,
  // so a scroll by other means (keeping the extent in view) counts too.
  double deltaWhileAutoScrolling() const;
  void ensureGlobalRectIsVisible(const QRectF& globalRect);
  void goBallistic(double velocity);
  // Called when a fling gives pointer handling back to the scrollable.
  std::function<void()> onPointersRestored;

  void tick();

 private:
  void scrollUp(double depth);
  void scrollDown(double depth);

  double fullDepthSpeed_ = 20;
  AxisOffset boundary_{100, 100};
  std::unique_ptr<RepeatingTimer> ticker_;
  std::function<ViewportBox()> viewport_;
  std::function<ScrollPosition*()> position_;
  ScrollPosition* listenedPosition_ = nullptr;
  int positionListener_ = 0;
  bool notifyQueued_ = false;
  bool autoScrolling_ = false;
  double startOffset_ = 0;
  std::optional<QRectF> region_;
  double delta_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The touch handles' scroller: 5 pixels per tick at speed 1.
class AutoScroller {
 public:
  static constexpr double kMaxSpeed = 5;
  explicit AutoScroller(std::unique_ptr<RepeatingTimer> ticker = nullptr);
  void setScrollPosition(ScrollPosition* position) { position_ = position; }
  void startScrollingUp(double speed);
  void startScrollingDown(double speed);
  void stopScrollingUp();
  void stopScrollingDown();
  void stopScrolling();
  void tick();

 private:
  std::unique_ptr<RepeatingTimer> ticker_;
  ScrollPosition* position_ = nullptr;
  double speed_ = 0;
  bool up_ = false;
  bool down_ = false;
};

// Work that needs the final geometry: after the pass now pending, or at
// once when no pass is running.
class Frames {
 public:
  // Runs after the events now queued (the view's pass among them); skipped
  // when `context` is gone by then.
  static void onNextFrame(QObject* context, std::function<void()> callback);
};

class Scheduler {
 public:
  static Scheduler& instance();
  // Runs the action now, or at the end of the pass when the view is inside
  // its layout or paint.
  void runAsSoonAsPossible(std::function<void()> action, const QString& debugLabel = QStringLiteral("anonymous action"));
  // The view marks its layout-and-paint pass.
  void beginPass() { ++depth_; }
  void endPass();
  bool isInPass() const { return depth_ > 0; }

 private:
  int depth_ = 0;
  std::vector<std::pair<QString, std::function<void()>>> deferred_;
};

}  // namespace tellwick::editor
