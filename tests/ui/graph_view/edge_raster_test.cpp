/*
 * Draws lines, dots and pictures into small opaque images and checks the pixels that come out.
 * Some tests sum the ink and hold it against the shape's area; others draw the same scene a second
 * way, dash by dash, with QPainter or in one pass, and compare the two images. Both images have to
 * start out equal, because edge pixels mix with what already lies there.
 */
#include "features/graph_view/presentation/widgets/edge_raster.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tellwick::graph_view {
namespace {

// Red is 0xC0, or 192, the number shareAt divides by, so the two have to change together.
constexpr QRgb kInk = 0xFF'C0'80'40;

QImage blank() {
  QImage image(200, 120, QImage::Format_RGB32);
  image.fill(0xFF000000u);
  return image;
}

// The ink's share in a pixel, from its red channel.
double shareAt(const QImage& image, int x, int y) { return qRed(image.pixel(x, y)) / 192.0; }

// A fully inked pixel adds 1, so the sum is an area in pixels. It holds only on black, where the
// red comes from the ink alone.
double inkIn(const QImage& image) {
  double total = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) total += shareAt(image, x, y);
  return total;
}

TEST(EdgeRasterTest, LinesCoverTheirAreaWithFlatEnds) {
  QImage image = blank();
  // Two wide about y = 50, the line fills rows 49 and 50 exactly, and columns 10 to 109: 100 x 2 =
  // 200 pixels of ink.
  rasterLine(image, {10, 50}, {110, 50}, 2, kInk);
  EXPECT_EQ(image.pixel(60, 49), kInk);
  EXPECT_EQ(image.pixel(60, 50), kInk);
  EXPECT_EQ(image.pixel(60, 48), 0xFF000000u);
  EXPECT_EQ(image.pixel(60, 51), 0xFF000000u);
  EXPECT_EQ(image.pixel(9, 50), 0xFF000000u);
  EXPECT_EQ(image.pixel(110, 50), 0xFF000000u);
  EXPECT_NEAR(inkIn(image), 200, 2);

  struct Case {
    const char* name;
    QPointF from;
    QPointF to;
    double width;
  };
  for (const Case& c : {Case{"diagonal", {20, 10}, {100, 90}, 2}, Case{"steep", {50, 5}, {70, 115}, 3},
                        Case{"shallow backwards", {180, 70}, {20, 40}, 1.5}, Case{"thin", {20, 60}, {180, 64}, 0.5}}) {
    SCOPED_TRACE(c.name);
    QImage drawn = blank();
    rasterLine(drawn, c.from, c.to, c.width, kInk);
    const double length = std::hypot(c.to.x() - c.from.x(), c.to.y() - c.from.y());
    // The diagonal is hypot(80, 80), about 113.1 long, so width 2 should leave about 226.3 of ink,
    // give or take 13.6.
    EXPECT_NEAR(inkIn(drawn), length * c.width, length * c.width * 0.06);
  }
}

// A dashed line draws what its dashes drawn one by one draw.
TEST(EdgeRasterTest, DashesInOneWalkMatchDashByDash) {
  struct Case {
    const char* name;
    QPointF from;
    QPointF to;
    double width;
    LineDash dash;
  };
  for (const Case& c : {Case{"level", {10.3, 40.5}, {190, 40.5}, 2, {8, 12}}, Case{"diagonal", {15, 10}, {150, 110}, 2, {8, 12}},
                        Case{"steep backwards", {120, 115}, {90, 5}, 3, {4, 6}}, Case{"thin", {5, 80}, {195, 95}, 0.6, {2, 3}}}) {
    SCOPED_TRACE(c.name);
    QImage walked = blank();
    rasterLine(walked, c.from, c.to, c.width, kInk, c.dash);
    QImage dashes = blank();
    const double length = std::hypot(c.to.x() - c.from.x(), c.to.y() - c.from.y());
    const QPointF unit = (c.to - c.from) / length;
    // The last dash is cut at the line's end: the diagonal is about 168.003 long, so its dash
    // starting at 168 keeps only 0.003.
    for (double s = 0; s < length; s += c.dash.period)
      rasterLine(dashes, c.from + unit * s, c.from + unit * std::min(s + c.dash.on, length), c.width, kInk);
    int worst = 0;
    for (int y = 0; y < walked.height(); ++y)
      for (int x = 0; x < walked.width(); ++x)
        worst = std::max(worst, std::abs(qRed(walked.pixel(x, y)) - qRed(dashes.pixel(x, y))));
    EXPECT_LE(worst, 2);
    // Two blank images would also match, so the ink itself is checked.
    EXPECT_GT(inkIn(walked), length * c.width * 0.5);
  }
}

TEST(EdgeRasterTest, WhatLiesOutsideTheImageIsCut) {
  QImage image = blank();
  rasterLine(image, {-500, 60}, {700, 60}, 2, kInk);
  rasterLine(image, {-50, -40}, {-10, -400}, 2, kInk);
  rasterDot(image, {-20, 300}, 2, kInk);
  // Only the first line crosses the image: 200 columns by 2 rows make 400. The sum is taken before
  // the corner dot adds its own ink.
  EXPECT_NEAR(inkIn(image), 400, 2);
  rasterDot(image, {199.5, 0.5}, 2, kInk);
  EXPECT_EQ(image.pixel(199, 0), kInk);
}

TEST(EdgeRasterTest, DotsAreDiscs) {
  QImage image = blank();
  rasterDot(image, {50.3, 40.6}, 2, kInk);
  EXPECT_EQ(image.pixel(50, 40), kInk);
  EXPECT_EQ(image.pixel(50, 44), 0xFF000000u);
  EXPECT_NEAR(inkIn(image), 3.14159 * 4, 1.0);
  // A mix, not a cover: the background shows through an edge pixel.
  const QColor edge = QColor(image.pixel(52, 41));
  EXPECT_GT(edge.red(), 0);
  EXPECT_LT(edge.red(), 0xC0);
  // Every pixel takes the share of its centre's distance inside the rim.
  for (int y = 35; y < 46; ++y) {
    for (int x = 45; x < 56; ++x) {
      // Radius 2 plus half a pixel gives 2.5. The centre of pixel (52, 41) lies hypot(2.2, 0.9),
      // about 2.38, away, so its share is about 0.12.
      const double share = std::clamp(2.5 - std::hypot(x + 0.5 - 50.3, y + 0.5 - 40.6), 0.0, 1.0);
      EXPECT_NEAR(shareAt(image, x, y), share, 0.01) << x << "," << y;
    }
  }
}

// A translucent, antialiased picture, as the graph's node and label pictures are.
QImage disc() {
  QImage image(23, 17, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(60, 140, 220, 200));
  p.setPen(QPen(QColor(250, 250, 250), 1.5));
  p.drawEllipse(QRectF(1.5, 1.5, 19, 13));
  return image;
}

TEST(EdgeRasterTest, PicturesLieOverAsThePainterLaysThem) {
  QImage ours = blank();
  rasterLine(ours, {0, 30}, {200, 90}, 3, kInk);
  QImage theirs = ours;
  const QImage picture = disc();
  // Inside, and over each edge of the image.
  const QPoint places[] = {{40, 50}, {-7, 20}, {190, 100}, {100, -5}, {60, 112}};
  QPainter painter(&theirs);
  for (const QPoint at : places) {
    rasterPicture(wholeImage(ours), picture, at);
    painter.drawImage(at, picture);
  }
  painter.end();
  EXPECT_EQ(ours, theirs);
}

// Bands drawn on several threads give the very pixels of one pass; the
// image is tall enough to be cut into several bands.
TEST(EdgeRasterTest, BandsDrawWhatOnePassDraws) {
  const auto tall = [] {
    QImage image(200, 1500, QImage::Format_RGB32);
    image.fill(0xFF000000u);
    return image;
  };
  RasterStrokes strokes;
  // Coordinates run from -30 to 30 past the far edges, so marks also cross the image's border. The
  // remainders make the scene the same on every run.
  for (int i = 0; i < 300; ++i) {
    const QPointF a(std::fmod(i * 37.3, 260) - 30, std::fmod(i * 19.7, 1560) - 30);
    const QPointF b(std::fmod(i * 53.1, 260) - 30, std::fmod(i * 71.9, 1560) - 30);
    const QRgb color = qRgb(i * 7 % 256, i * 13 % 256, i * 29 % 256);
    if (i % 3 == 2) {
      strokes.dot(a, 1 + i % 3, color);
    } else {
      strokes.line(a, b, 0.5 + (i % 7) * 0.5, color);
    }
  }
  const QImage picture = disc();
  for (int i = 0; i < 40; ++i) strokes.picture(picture, QPoint(i * 53 % 220 - 10, i * 97 % 1520 - 10));
  strokes.line({-20, 60.5}, {400, 60.5}, 2, kInk);  // level, across every band
  strokes.line({100.5, -20}, {100.5, 1600}, 2, kInk);  // upright, down every band
  QImage banded = tall();
  rasterize(banded, strokes);
  QImage single = tall();
  // Marks are replayed in the order they were added, since a later one covers an earlier one where
  // they meet.
  for (const RasterStrokes::Mark& mark : strokes.order) strokes.draw(wholeImage(single), mark);
  EXPECT_EQ(banded, single);
  EXPECT_NE(banded, tall());
  // A background given is filled first, band by band.
  QImage filled(200, 1500, QImage::Format_RGB32);
  // Grey left anywhere would show a row the background fill had missed.
  filled.fill(0xFF808080u);
  rasterize(filled, strokes, 0xFF000000u);
  EXPECT_EQ(filled, single);
}

}  // namespace
}  // namespace tellwick::graph_view
