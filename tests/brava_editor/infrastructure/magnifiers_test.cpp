/*
 * Checks the geometry and painting of the touch magnifiers and of the Android selection handles.
 * The lens matrix, the shadow and the handle shapes are examined as plain values or by reading
 * pixels back from an image. The iOS magnifier is also run as a widget that follows a leader
 * rectangle, and its show and hide animation is stepped by advancing a manual clock and then
 * firing the ticker by hand.
 */
#include "brava_editor/infrastructure/magnifiers.h"
#include "brava_editor/views/tap_sequence_gesture_recognizer.h"
#include "touch_fakes.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

TEST(MagnifyingGlassTest, TheMatrixShowsTheFocalPointAtTheLensCentre) {
  // The focal point is the lens centre minus the lens's offset from it: (46, 24) - (0, -54) = (46,
  // 78), in lens coordinates.
  const QTransform matrix = MagnifyingGlass::magnificationMatrix({92, 48}, {0, -54});
  EXPECT_EQ(matrix.map(QPointF(46, 78)), QPointF(46, 24));
  // A point 10 px right of the focal point lies 15 px right of the centre.
  EXPECT_EQ(matrix.map(QPointF(56, 78)), QPointF(61, 24));
}

TEST(MagnifyingGlassTest, TheLensShowsTheMarkedPixelUnderTheFocalPointAndRendersOnlyItsSource) {
  const QPoint focal(200, 150);
  std::vector<QRectF> asked;
  const MagnifierSource source = [&](QPainter& painter, const QRectF& windowRect) {
    asked.push_back(windowRect);
    painter.fillRect(windowRect, Qt::white);
    painter.fillRect(QRect(focal, QSize(1, 1)), QColor(200, 10, 30));
  };
  // With the focal point at (200, 150), the 92 × 48 lens has its centre at (200, 96) and its top
  // left at (154, 72).
  AndroidMagnifyingGlass lens(QPointF(0, -54));
  // The lens sits centred 54 px above the focal point.
  const QPointF lensTopLeft = QPointF(focal) + QPointF(0, -54) - QPointF(46, 24);
  QImage image(92, 48, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the pixels are read back.
    QPainter painter(&image);
    lens.glass().paint(painter, lensTopLeft, source);
  }
  // One source pixel covers 1.5 lens pixels, enough for the mark to fill lens pixel (46, 24). The
  // check at x = 10 looks at source x = 200 - 36 / 1.5 = 176, which is background.
  EXPECT_EQ(image.pixelColor(46, 24), QColor(200, 10, 30));
  EXPECT_EQ(image.pixelColor(10, 24), QColor(Qt::white));
  // The source is the lens's own rectangle over 1.5: 61⅓ × 32, around the focal point.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NEAR(asked[0].width(), 92 / 1.5, 1e-9);
  EXPECT_NEAR(asked[0].height(), 32, 1e-9);
  EXPECT_NEAR(asked[0].center().x(), focal.x(), 1e-9);
  EXPECT_NEAR(asked[0].center().y(), focal.y(), 1e-9);
  // The 8 px corners are clipped.
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

TEST(OuterBoxShadowTest, SigmaFollowsTheBlurRadiusAndTheShapeStaysUntouched) {
  // The values follow 0.57735 r + 0.5: for 8 that is 4.6188 + 0.5 = 5.1188. A radius of 0 is a
  // case of its own and gives 0, not 0.5.
  EXPECT_NEAR(OuterBoxShadow::sigmaForBlurRadius(8), 5.1188, 1e-4);
  EXPECT_NEAR(OuterBoxShadow::sigmaForBlurRadius(4), 2.80940, 1e-5);
  EXPECT_EQ(OuterBoxShadow::sigmaForBlurRadius(0), 0);
  for (const double dpr : {1.0, 3.0}) {
    SCOPED_TRACE(dpr);
    const OuterBoxShadow shadow(QColor::fromRgba(0x44000000), {}, 8, 0);
    const QImage image = shadow.image({92, 48}, 8, dpr);
    const double m = shadow.extent();
    // Takes logical coordinates and scales them to image pixels. The box starts at (m, m), since
    // the blur needs a margin around it.
    auto at = [&](double x, double y) { return image.pixelColor(static_cast<int>(x * dpr), static_cast<int>(y * dpr)); };
    // Inside the box: nothing; just outside: the shadow; far out: fading.
    EXPECT_EQ(at(m + 46, m + 24).alpha(), 0);
    EXPECT_EQ(at(m + 20, m + 3).alpha(), 0);
    EXPECT_GT(at(m + 46, m - 1).alpha(), 20);
    EXPECT_LT(at(m + 46, 0.5).alpha(), at(m + 46, m - 1).alpha());
    EXPECT_LE(at(m + 46, m - 1).alpha(), 0x44);
    // Cached per size.
    shadow.image({92, 48}, 8, dpr);
    EXPECT_EQ(shadow.cachedImages(), 1);
  }
}

// Growing takes 180 ms and shrinking 150 ms over the full range, both linear in time, so 90 ms of
// growing gives 0.5.
TEST(IOSMagnifierTest, TheLensGrowsOutOfACaretBarAndShrinksFromWhereItIs) {
  const auto start = IOSRoundedRectangleMagnifyingGlass::geometryAt(0);
  EXPECT_EQ(start.size, QSizeF(4, 30));
  const auto full = IOSRoundedRectangleMagnifyingGlass::geometryAt(1);
  EXPECT_EQ(full.size, QSizeF(133, 96));
  EXPECT_EQ(full.cornerRadius, 50);
  EXPECT_EQ(full.borderWidth, 3);

  QWidget window;
  window.resize(600, 400);
  LeaderLink focal;
  // The centre of this rectangle is (300 + 1, 200 + 10) = (301, 210), from which the final lens
  // position is measured.
  focal.setLeader(QRectF(300, 200, 2, 20));
  ManualGestureClock clock;
  auto ticker = std::make_unique<HandTicker>();
  HandTicker* frames = ticker.get();
  IOSFollowingMagnifier magnifier(&focal, &window, {}, {0, -68}, &clock, std::move(ticker));
  EXPECT_TRUE(magnifier.isHidden());
  magnifier.setShow(true);
  clock.advance(90);
  frames->fire();
  EXPECT_DOUBLE_EQ(magnifier.value(), 0.5);
  EXPECT_FALSE(magnifier.isHidden());
  // Hidden half way: back from 0.5 over half of 150 ms.
  magnifier.setShow(false);
  clock.advance(75);
  frames->fire();
  EXPECT_DOUBLE_EQ(magnifier.value(), 0);
  EXPECT_TRUE(magnifier.isHidden());
  EXPECT_FALSE(frames->isActive());
  // Full: the lens's centre 68 px above the focal point's.
  magnifier.setShow(true);
  clock.advance(180);
  frames->fire();
  EXPECT_DOUBLE_EQ(magnifier.value(), 1);
  const QPointF centre = magnifier.exactTopLeft() + magnifier.lensRect().center();
  EXPECT_NEAR(centre.x(), 301, 1e-9);
  EXPECT_NEAR(centre.y(), 210 - 68, 1e-9);
  EXPECT_EQ(magnifier.objectName(), "document_magnifier");
}

// A drop is a circle of radius 10 with one corner left square. A point 0.5 px in from a corner
// lies 9.5 × √2 ≈ 13.4 from the centre, outside the circle, so it belongs to the shape only where
// the corner is square.
TEST(AndroidSelectionHandleTest, DropsPointTheirWayInsideA52By36TouchBox) {
  struct Case {
    HandleType type;
    QPointF filled;  // a corner the shape keeps square, or the tip
    QPointF empty;
  };
  const QRectF drop = AndroidSelectionHandle::dropRect();
  const std::vector<Case> cases{
      {HandleType::downstream, drop.topLeft() + QPointF(0.5, 0.5), drop.topRight() + QPointF(-0.5, 0.5)},
      {HandleType::upstream, drop.topRight() + QPointF(-0.5, 0.5), drop.topLeft() + QPointF(0.5, 0.5)},
      // Turned −45°: the square corner points straight up, past the circle.
      {HandleType::collapsed, drop.center() + QPointF(0, -13.5), drop.topRight() + QPointF(-0.5, 0.5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    const QPainterPath shape = AndroidSelectionHandle::shape(c.type);
    EXPECT_TRUE(shape.contains(c.filled));
    EXPECT_FALSE(shape.contains(c.empty));
    EXPECT_NEAR(shape.boundingRect().width(), 20, 0.1);
    // Turned, the corner reaches 10√2 ≈ 14.14 above the centre and the circle 10 below it, about
    // 24.14 in all.
    EXPECT_NEAR(shape.boundingRect().height(), c.type == HandleType::collapsed ? 10 + 10 * std::sqrt(2.0) : 20, 0.1);
    AndroidSelectionHandle handle(c.type, Qt::blue);
    EXPECT_EQ(handle.size(), QSize(52, 36));
  }
}

}  // namespace
}  // namespace tellwick::editor
