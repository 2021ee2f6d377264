#include "brava_editor/presentation/scrolling.h"
#include "brava_editor/views/overlay_scrollbar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

// A scroll position of a given range that records its animations.
class FakeScrollPosition final : public ScrollPosition {
 public:
  FakeScrollPosition(double max, double viewport) : max_(max), viewport_(viewport) {}
  double pixels() const override { return pixels_; }
  double maxScrollExtent() const override { return max_; }
  double viewportDimension() const override { return viewport_; }
  void jumpTo(double offset) override {
    pixels_ = offset;
    changed();
  }
  void animateTo(double offset, int durationMs, const QEasingCurve& curve) override {
    animatedTo = offset;
    animationMs = durationMs;
    midway = curve.valueForProgress(0.25);
  }
  std::optional<double> animatedTo;
  int animationMs = 0;
  double midway = 0;

 private:
  double pixels_ = 0;
  double max_;
  double viewport_;
};

struct ScrollbarFixture {
  explicit ScrollbarFixture(double max, ScrollbarLook look = ScrollbarLook::desktop, bool dark = false)
      : position(max, 600) {
    host.resize(400, 600);
    QPalette palette;
    palette.setColor(QPalette::WindowText, dark ? QColor(Qt::white) : QColor(Qt::black));
    palette.setColor(QPalette::Window, dark ? QColor(20, 20, 20) : QColor(250, 250, 250));
    host.setPalette(palette);
    bar = new OverlayScrollbar(&host, [this] { return &position; }, look, &clock);
    host.show();
  }
  QPointF onThumb() { return bar->painter().thumbRect()->center(); }
  bool mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons = Qt::LeftButton) {
    QMouseEvent event(type, at, QPointF(bar->mapToGlobal(at.toPoint())), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(bar, &event);
    return event.isAccepted();
  }
  bool wheel(QPointF at, int angle) {
    QWheelEvent event(at, QPointF(bar->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &event);
    return event.isAccepted();
  }

  ManualGestureClock clock;
  FakeScrollPosition position;
  QWidget host;
  OverlayScrollbar* bar = nullptr;
};

TEST(ScrollbarPainterTest, ThumbGeometry) {
  ScrollbarPainter painter;
  painter.minLength = 48;
  QImage image(400, 600, QImage::Format_ARGB32_Premultiplied);
  QPainter canvas(&image);
  // Overscrolled by 10 % of the viewport: half of minLength at least.
  painter.update(ScrollbarMetrics{0, 100000, 100000, 600, 540});
  painter.paint(canvas, QSizeF(400, 600));
  EXPECT_DOUBLE_EQ(painter.thumbExtent(), 24);
  // In range: minLength, and the track's far end at the end.
  painter.update(ScrollbarMetrics{0, 100000, 100000 - 1, 600, 600});
  painter.paint(canvas, QSizeF(400, 600));
  EXPECT_DOUBLE_EQ(painter.thumbExtent(), 48);
  EXPECT_NEAR(painter.thumbOffset() + painter.thumbExtent(), 600, 0.01);
  EXPECT_NEAR(painter.getTrackToScroll(600 - 48), 100000, 1e-6);

  // Nothing to scroll, or an infinite range: nothing painted, no hits.
  for (const ScrollbarMetrics& m : {ScrollbarMetrics{0, 0, 0, 600, 600},
                                    ScrollbarMetrics{0, std::numeric_limits<double>::infinity(), 0, 600, 600}}) {
    ScrollbarPainter fresh;
    fresh.paint(canvas, QSizeF(400, 600));
    fresh.update(m);
    fresh.paint(canvas, QSizeF(400, 600));
    EXPECT_FALSE(fresh.thumbRect());
    EXPECT_FALSE(fresh.hitTest(QPointF(398, 10)));
    EXPECT_FALSE(fresh.hitTestInteractive(QPointF(398, 10), ScrollbarPointerKind::mouse));
  }
}

// The rounded thumb comes from a kept image; it must look as the shape drawn
// afresh would, at any offset within a pixel and after its colour changes.
TEST(ScrollbarPainterTest, KeptThumbLooksAsDrawnAfresh) {
  ScrollbarPainter painter;
  painter.radius = 4;
  for (const QColor& color : {QColor(0, 0, 0, 120), QColor(200, 0, 0)}) {
    painter.color = color;
    for (double y : {0.0, 0.3, 0.55, 0.8}) {
      SCOPED_TRACE(y);
      painter.update(ScrollbarMetrics{0, 100000, 3000 + y * 100, 600, 600});
      QImage kept(40, 600, QImage::Format_ARGB32_Premultiplied);
      kept.fill(Qt::white);
      QImage fresh = kept;
      {
        QPainter canvas(&kept);
        canvas.translate(0, y);
        painter.paint(canvas, QSizeF(40, 600));
      }
      {
        QPainter canvas(&fresh);
        canvas.translate(0, y);
        canvas.scale(1.0000001, 1.0000001);  // not a plain move: the shape is drawn
        painter.paint(canvas, QSizeF(40, 600));
      }
      int worst = 0;
      for (int j = 0; j < 600; ++j) {
        for (int i = 0; i < 40; ++i) {
          const QRgb a = kept.pixel(i, j);
          const QRgb b = fresh.pixel(i, j);
          worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b))});
        }
      }
      // Placed to a quarter of a pixel: an edge's cover differs by an eighth at most.
      EXPECT_LE(worst, 255 / 8);
      EXPECT_NE(kept.pixel(35, qRound(painter.thumbRect()->center().y() + y)), qRgb(255, 255, 255));
    }
  }
}

TEST(OverlayScrollbarTest, DesktopLookAndFade) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    ScrollbarFixture f(3000, ScrollbarLook::desktop, dark);
    EXPECT_DOUBLE_EQ(f.bar->painter().opacity, 0);
    f.position.jumpTo(100);
    f.clock.advance(300);
    const ScrollbarPainter& painter = f.bar->painter();
    EXPECT_DOUBLE_EQ(painter.opacity, 1);
    const QRectF thumb = *painter.thumbRect();
    EXPECT_DOUBLE_EQ(thumb.width(), 8);
    EXPECT_EQ(painter.radius, 8.0);
    EXPECT_DOUBLE_EQ(thumb.right(), f.bar->width() - 2);
    EXPECT_GE(thumb.height(), 48);
    EXPECT_NEAR(painter.color.alphaF(), dark ? 0.3 : 0.1, 0.01);
    EXPECT_EQ(painter.trackColor.alpha(), 0);

    // Hover blends over 200 ms; a drag shows at once.
    f.mouse(QEvent::MouseMove, f.onThumb(), Qt::NoButton);
    EXPECT_EQ(f.bar->cursor().shape(), Qt::ArrowCursor);
    f.clock.advance(100);
    EXPECT_NEAR(f.bar->painter().color.alphaF(), dark ? 0.475 : 0.3, 0.01);
    f.clock.advance(100);
    EXPECT_NEAR(f.bar->painter().color.alphaF(), dark ? 0.65 : 0.5, 0.01);
    EXPECT_TRUE(f.mouse(QEvent::MouseButtonPress, f.onThumb()));
    EXPECT_NEAR(f.bar->painter().color.alphaF(), dark ? 0.75 : 0.6, 0.01);
    f.mouse(QEvent::MouseButtonRelease, f.onThumb(), Qt::NoButton);
    f.mouse(QEvent::MouseMove, QPointF(2, 300), Qt::NoButton);
    EXPECT_FALSE(f.bar->testAttribute(Qt::WA_SetCursor));  // the document's cursor again
  }
}

TEST(OverlayScrollbarTest, FadesOutAfterTheScrollEnds) {
  ScrollbarFixture f(3000);
  f.position.jumpTo(100);
  f.clock.advance(300);
  EXPECT_DOUBLE_EQ(f.bar->fade().opacity(), 1);
  f.clock.advance(299);  // 599 ms after the scroll
  EXPECT_DOUBLE_EQ(f.bar->fade().opacity(), 1);
  f.clock.advance(151);
  EXPECT_LT(f.bar->fade().opacity(), 1);
  EXPECT_GT(f.bar->fade().opacity(), 0);
  f.clock.advance(150);
  EXPECT_DOUBLE_EQ(f.bar->fade().opacity(), 0);

  // Every frame of a scroll ends it again: the wait counts from the last.
  for (int frame = 1; frame <= 40; ++frame) {
    f.position.jumpTo(100 + 10 * frame);
    f.clock.advance(16);
  }
  EXPECT_DOUBLE_EQ(f.bar->fade().opacity(), 1);
  f.clock.advance(583);  // 599 ms after the last frame
  EXPECT_DOUBLE_EQ(f.bar->fade().opacity(), 1);
  f.clock.advance(451);
  EXPECT_DOUBLE_EQ(f.bar->fade().opacity(), 0);

  // Content that stops scrolling fades out at once.
  f.position.jumpTo(200);
  f.clock.advance(300);
  ScrollbarFixture fits(0);
  fits.position.jumpTo(0);
  fits.clock.advance(10);
  EXPECT_DOUBLE_EQ(fits.bar->fade().opacity(), 0);
  EXPECT_FALSE(fits.bar->painter().thumbRect());
}

// Counts the paints a widget gets.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST(OverlayScrollbarTest, RepaintsOnlyAThumbThatMovesVisibly) {
  ScrollbarFixture f(100000);
  f.position.jumpTo(5000);
  f.clock.advance(300);
  QApplication::processEvents();
  PaintCounter counter;
  f.bar->installEventFilter(&counter);
  // A scroll's last fraction of a pixel: the thumb moves by far less than
  // its antialiased edges show.
  f.position.jumpTo(5000.04);
  QApplication::processEvents();
  EXPECT_EQ(counter.paints, 0);
  f.position.jumpTo(6000);
  QApplication::processEvents();
  EXPECT_EQ(counter.paints, 1);
  // Pixels moved by a scroll of the content are painted again where the thumb is.
  f.bar->contentScrolled(-40);
  f.position.jumpTo(6000.04);
  QApplication::processEvents();
  EXPECT_EQ(counter.paints, 2);
}

// A drag that scrolls a line a step moves the thumb by a fraction of a
// pixel: it is painted again only once its image would land elsewhere, and
// what shows after every step is what a fresh paint of the bar draws.
TEST(OverlayScrollbarTest, AThumbMovedWithinTheQuarterPixelItIsDrawnToKeepsItsPixels) {
  ScrollbarFixture f(100000);
  f.position.jumpTo(5000);
  f.clock.advance(300);
  QApplication::processEvents();
  auto onScreen = [&] {
    return QGuiApplication::primaryScreen()->grabWindow(f.host.winId(), f.bar->x(), f.bar->y(), f.bar->width(),
                                                        f.bar->height()).toImage();
  };
  PaintCounter counter;
  f.bar->installEventFilter(&counter);
  // 9 px of content a step moves the 48 px thumb over the 600 px track by
  // about a twentieth of a pixel.
  constexpr int kSteps = 40;
  for (int step = 1; step <= kSteps; ++step) {
    f.position.jumpTo(5000 + 9.0 * step);
    QApplication::processEvents();
  }
  EXPECT_GT(counter.paints, 0);
  EXPECT_LT(counter.paints, kSteps / 2);
  const QImage shown = onScreen();
  ASSERT_FALSE(shown.isNull());
  f.bar->repaint();
  EXPECT_TRUE(shown == onScreen());
}

TEST(OverlayScrollbarTest, TrackPagesAndThumbDrags) {
  ScrollbarFixture f(3000);
  f.position.jumpTo(1000);
  f.clock.advance(300);
  const ScrollbarPainter& painter = f.bar->painter();
  const double thumbTop = painter.thumbOffset();
  const double thumbBottom = thumbTop + painter.thumbExtent();
  const double x = painter.thumbRect()->center().x();

  EXPECT_TRUE(f.mouse(QEvent::MouseButtonPress, QPointF(x, thumbBottom + 20)));
  EXPECT_EQ(f.position.animatedTo, 1000 + 480.0);
  EXPECT_EQ(f.position.animationMs, 100);
  EXPECT_LT(f.position.midway, 0.25);  // eases in
  f.mouse(QEvent::MouseButtonRelease, QPointF(x, thumbBottom + 20), Qt::NoButton);
  f.position.animatedTo.reset();
  // In the track's margin beside the thumb, level with its top: up.
  const double beside = painter.thumbRect()->left() - 1;
  EXPECT_TRUE(f.mouse(QEvent::MouseButtonPress, QPointF(beside, thumbTop)));
  EXPECT_EQ(f.position.animatedTo, 1000 - 480.0);
  f.mouse(QEvent::MouseButtonRelease, QPointF(beside, thumbTop), Qt::NoButton);

  // The thumb drags without paging, and never past either end.
  f.position.animatedTo.reset();
  const QPointF grip = f.onThumb();
  EXPECT_TRUE(f.mouse(QEvent::MouseButtonPress, grip));
  EXPECT_FALSE(f.position.animatedTo);
  f.mouse(QEvent::MouseMove, grip + QPointF(0, 5000));
  EXPECT_DOUBLE_EQ(f.position.pixels(), 3000);
  // A wheel turn over the track while dragging is not taken.
  EXPECT_FALSE(f.wheel(grip, -120));
  f.mouse(QEvent::MouseMove, grip - QPointF(0, 5000));
  EXPECT_DOUBLE_EQ(f.position.pixels(), 0);
  f.mouse(QEvent::MouseButtonRelease, grip - QPointF(0, 5000), Qt::NoButton);

  // The wheel over the track scrolls; at the end it is left to others.
  EXPECT_TRUE(f.wheel(f.onThumb(), -120));
  EXPECT_GT(f.position.pixels(), 0);
  f.position.jumpTo(3000);
  EXPECT_FALSE(f.wheel(f.onThumb(), -120));
  // Presses away from the bar go on to the document.
  EXPECT_FALSE(f.mouse(QEvent::MouseButtonPress, QPointF(1, 300)));
}

TEST(OverlayScrollbarTest, IosLookGrowsWhilePressed) {
  EXPECT_EQ(scrollbarLookFor(TargetPlatform::iOS), ScrollbarLook::ios);
  EXPECT_EQ(scrollbarLookFor(currentPlatform()), ScrollbarLook::desktop);
  ScrollbarFixture f(3000, ScrollbarLook::ios);
  f.position.jumpTo(100);
  f.clock.advance(250);
  EXPECT_DOUBLE_EQ(f.bar->painter().thickness, 3);
  f.mouse(QEvent::MouseButtonPress, f.onThumb());
  f.clock.advance(50);
  EXPECT_DOUBLE_EQ(f.bar->painter().thickness, 5.5);
  f.clock.advance(50);
  EXPECT_DOUBLE_EQ(f.bar->painter().thickness, 8);
}

}  // namespace
}  // namespace tellwick::editor
