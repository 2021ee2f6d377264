#pragma once

// The overlay scrollbar's drawing and hit tests for a vertical scroll view:
// the thumb's length and place from the scroll metrics, the track behind
// it, and which presses and hovers it takes. Every colour's alpha is
// multiplied by the opacity the fade gives.

#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace tellwick::editor {

struct ScrollbarMetrics {
  double minScrollExtent = 0;
  double maxScrollExtent = 0;
  double pixels = 0;
  double viewportDimension = 0;
  // The part of the viewport the content fills (less when overscrolled).
  double extentInside = 0;

  bool isScrollable() const { return maxScrollExtent > minScrollExtent; }
  double extentBefore() const { return std::max(0.0, pixels - minScrollExtent); }
  double extentAfter() const { return std::max(0.0, maxScrollExtent - pixels); }
};

enum class ScrollbarPointerKind { mouse, touch, trackpad, stylus, unknown };

class ScrollbarPainter {
 public:
  QColor color = QColor::fromRgba(0x66BCBCBC);
  QColor trackColor = Qt::transparent;
  QColor trackBorderColor = Qt::transparent;
  // Right-to-left puts the bar on the left.
  bool rightToLeft = false;
  double thickness = 6;
  double mainAxisMargin = 0;
  double crossAxisMargin = 0;
  std::optional<double> radius;
  QMarginsF padding;
  double minLength = 18;
  double minOverscrollLength = 18;
  bool ignorePointer = false;
  double opacity = 1;

  // Whether the bar must repaint: the new metrics differ in what shows and
  // the old or the new ones scroll.
  bool update(const ScrollbarMetrics& metrics);
  // Nothing without metrics, without a scroll range (or an infinite one),
  // or without room for the thumb; the rectangles stay for hit tests.
  void paint(QPainter& painter, const QSizeF& size);
  // The thumb's and the track's rectangles for `size`, as `paint` places
  // them; false where `paint` draws nothing.
  bool layout(const QSizeF& size);
  // Only the thumb shows: the track and its border are clear.
  bool hasClearTrack() const { return trackColor.alpha() == 0 && trackBorderColor.alpha() == 0; }

  // None before the first paint.
  std::optional<bool> hitTest(const QPointF& position) const;
  bool hitTestInteractive(const QPointF& position, ScrollbarPointerKind kind, bool forHover = false) const;
  bool hitTestOnlyThumbInteractive(const QPointF& position, ScrollbarPointerKind kind) const;
  double getThumbScrollOffset() const;
  // The scroll distance a thumb distance stands for.
  double getTrackToScroll(double thumbDistance) const;

  // Whether the thumb at `a` and at `b` puts the same pixels on a device of
  // `ratio` through an unscaled painter: the rounded one is drawn from an
  // image placed on whole pixels whose edges sit to a quarter of one.
  bool drawsThumbAlike(const QRectF& a, const QRectF& b, qreal ratio) const;
  std::optional<QRectF> thumbRect() const { return thumbRect_; }
  std::optional<QRectF> trackRect() const { return trackRect_; }
  double thumbOffset() const { return thumbOffset_; }
  double thumbExtent() const { return thumbExtent_; }
  const std::optional<ScrollbarMetrics>& metrics() const { return metrics_; }

 private:
  double trackExtent() const;
  double traversableTrackExtent() const { return trackExtent() - 2 * mainAxisMargin; }
  void computeThumb();
  static QRectF withTouchTarget(const QRectF& area, const QRectF& thumb);
  // The rounded thumb drawn at its offset within a pixel, kept while its
  // shape, colour and that offset stay: a scroll repaints it at every frame.
  const QImage& roundedThumb(const QRectF& thumb, double radius, const QColor& color, qreal ratio);

  struct RoundedThumbKey {
    QSizeF size;
    QPointF phase;
    double radius = 0;
    QRgb color = 0;
    qreal ratio = 1;
    bool operator==(const RoundedThumbKey&) const = default;
  };

  std::optional<ScrollbarMetrics> metrics_;
  std::optional<QRectF> thumbRect_;
  std::optional<QRectF> trackRect_;
  double thumbOffset_ = 0;
  double thumbExtent_ = 0;
  // One per quarter-pixel offset, and a few over for a change of look.
  std::vector<std::pair<RoundedThumbKey, QImage>> rounded_;
};

}  // namespace tellwick::editor
