#pragma once

// The lenses shown above a dragging finger and the drop-shaped handles.
// A lens re-renders only the content under its source rectangle (what a
// 1.5× lens of its size shows), through the painter's transform, clipped
// to its shape: never a grab of the whole view per frame.

#include "brava_editor/infrastructure/clock_animation.h"
#include "brava_editor/infrastructure/leader_link.h"
#include "brava_editor/infrastructure/outer_box_shadow.h"

#include <QColor>
#include <QSizeF>
#include <QTransform>
#include <QWidget>
#include <functional>

namespace tellwick::editor {

class DocumentScrollable;
class GestureClock;

// Paints the window's content under a rectangle of window coordinates; the
// painter's transform already magnifies.
using MagnifierSource = std::function<void(QPainter& painter, const QRectF& windowRect)>;

// The document's ground and layers as a lens sees them.
MagnifierSource documentMagnifierSource(DocumentScrollable& view);

struct MagnifyingGlass {
  static constexpr double kScale = 1.5;
  // The lens's place relative to the point it magnifies (logical pixels).
  QPointF offsetFromFocalPoint;
  QSizeF size;
  double cornerRadius = 0;
  double magnificationScale = kScale;

  // Content in the lens's own coordinates → the lens: the translation by
  // −(1.5·w − w)/2, −(1.5·h − h)/2 after the scale after the offset.
  static QTransform magnificationMatrix(const QSizeF& size, const QPointF& offset, double scale = kScale);
  // The window rectangle the lens shows, its top-left at `lensTopLeft` (window coordinates).
  QRectF sourceRect(const QPointF& lensTopLeft) const;
  // Paints the lens with its top-left at the painter's origin.
  void paint(QPainter& painter, const QPointF& lensTopLeft, const MagnifierSource& source) const;
};

// The 92 × 48 lens with its 8 px corners and outer shadow.
class AndroidMagnifyingGlass {
 public:
  static constexpr QSizeF kSize{92, 48};
  static constexpr double kCornerRadius = 8;
  explicit AndroidMagnifyingGlass(QPointF offsetFromFocalPoint = {});
  void setOffsetFromFocalPoint(const QPointF& offset) { glass_.offsetFromFocalPoint = offset; }
  const MagnifyingGlass& glass() const { return glass_; }
  const OuterBoxShadow& shadow() const { return shadow_; }
  // Paints at `lensRect` (painter coordinates) whose top-left is `lensTopLeft` in the window.
  void paint(QPainter& painter, const QRectF& lensRect, const QPointF& lensTopLeft, const MagnifierSource& source,
             double devicePixelRatio) const;

 private:
  MagnifyingGlass glass_;
  OuterBoxShadow shadow_;
};

// The Android lens over the magnifier's focal point: its centre on the
// leader's centre, displaced by an offset in device pixels; shown also
// while the link has no leader.
class AndroidFollowingMagnifier final : public LinkFollower {
  Q_OBJECT
 public:
  AndroidFollowingMagnifier(LeaderLink* focalPoint, QWidget* window, MagnifierSource source);
  void setOffsetFromFocalPoint(const QPointF& deviceOffset);
  const AndroidMagnifyingGlass& lens() const { return lens_; }
  // The lens's place inside the follower.
  QRectF lensRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AndroidMagnifyingGlass lens_;
  MagnifierSource source_;
  double margin_;
};

// The iOS lens, grown out of the caret: a bar of 4 × 30 at t = 0, a 133 × 96
// capsule of radius 50 at t = 1, its fill fading as it grows.
class IOSRoundedRectangleMagnifyingGlass {
 public:
  struct Geometry {
    QSizeF size;
    double cornerRadius = 0;
    double borderWidth = 0;
    double progress = 0;
  };
  static constexpr QSizeF kFullSize{133, 96};
  static Geometry geometryAt(double t);
  // Paints at the painter's origin, the lens's top-left at `lensTopLeft` in the window.
  static void paint(QPainter& painter, double t, const QPointF& offsetFromFocalPoint, const QColor& borderColor,
                    const QPointF& lensTopLeft, const MagnifierSource& source, double devicePixelRatio);
};

// Follows the focal point while shown: grows over 180 ms, shrinks over 150 ms,
// rising to its offset (0, −68) as it grows.
class IOSFollowingMagnifier final : public LinkFollower {
  Q_OBJECT
 public:
  static constexpr int kForwardMs = 180;
  static constexpr int kReverseMs = 150;
  IOSFollowingMagnifier(LeaderLink* focalPoint, QWidget* window, MagnifierSource source, QPointF offsetFromFocalPoint = {0, -68},
                        GestureClock* clock = nullptr, std::unique_ptr<RepeatingTimer> ticker = nullptr);
  void setShow(bool show);
  bool isShowRequested() const { return show_; }
  QColor borderColor = QColor(0x00, 0x7A, 0xFF);
  ClockAnimation& animation() { return animation_; }
  double value() const { return animation_.value(); }
  // The lens's rectangle inside the follower at the current value.
  QRectF lensRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void onFrame();
  MagnifierSource source_;
  QPointF offset_;
  ClockAnimation animation_;
  bool show_ = false;
  double margin_;
};

enum class HandleType { collapsed, upstream, downstream };

// A drop of 20 × 20 in a box padded 16 px left, right and below, so a finger
// takes it over 52 × 36.
class AndroidSelectionHandle final : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kRadius = 10;
  static constexpr int kPadSide = 16;
  static constexpr int kPadBottom = 16;
  AndroidSelectionHandle(HandleType type, QColor color, QWidget* parent = nullptr);
  HandleType handleType() const { return type_; }
  void setColor(const QColor& color);
  // The drop's outline inside the widget.
  static QPainterPath shape(HandleType type);
  // Where the drop lies inside the widget.
  static QRectF dropRect() { return QRectF(kPadSide, 0, 2 * kRadius, 2 * kRadius); }
  QSize sizeHint() const override { return {2 * kPadSide + 20, 20 + kPadBottom}; }
  // Extra offset below whole pixels (a follower's fraction).
  QPointF paintOffset;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  HandleType type_;
  QColor color_;
};

}  // namespace tellwick::editor
