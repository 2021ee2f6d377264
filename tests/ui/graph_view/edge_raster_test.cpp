#include "features/graph_view/presentation/widgets/edge_raster.h"

#include <gtest/gtest.h>

#include <QColor>
#include <cmath>

namespace tellwick::graph_view {
namespace {

constexpr QRgb kInk = 0xFF'C0'80'40;

QImage blank() {
  QImage image(200, 120, QImage::Format_RGB32);
  image.fill(0xFF000000u);
  return image;
}

// The ink's share in a pixel, from its red channel.
double shareAt(const QImage& image, int x, int y) { return qRed(image.pixel(x, y)) / 192.0; }

double inkIn(const QImage& image) {
  double total = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) total += shareAt(image, x, y);
  return total;
}

TEST(EdgeRasterTest, LinesCoverTheirAreaWithFlatEnds) {
  QImage image = blank();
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
    EXPECT_NEAR(inkIn(drawn), length * c.width, length * c.width * 0.06);
  }
}

TEST(EdgeRasterTest, WhatLiesOutsideTheImageIsCut) {
  QImage image = blank();
  rasterLine(image, {-500, 60}, {700, 60}, 2, kInk);
  rasterLine(image, {-50, -40}, {-10, -400}, 2, kInk);
  rasterDot(image, {-20, 300}, 2, kInk);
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
}

// Bands drawn on several threads give the very pixels of one pass.
TEST(EdgeRasterTest, BandsDrawWhatOnePassDraws) {
  RasterStrokes strokes;
  for (int i = 0; i < 300; ++i) {
    const QPointF a(std::fmod(i * 37.3, 260) - 30, std::fmod(i * 19.7, 180) - 30);
    const QPointF b(std::fmod(i * 53.1, 260) - 30, std::fmod(i * 71.9, 180) - 30);
    const QRgb color = qRgb(i * 7 % 256, i * 13 % 256, i * 29 % 256);
    if (i % 3 == 2) {
      strokes.dot(a, 1 + i % 3, color);
    } else {
      strokes.line(a, b, 0.5 + (i % 7) * 0.5, color);
    }
  }
  strokes.line({-20, 60.5}, {400, 60.5}, 2, kInk);  // level, across every band
  QImage banded = blank();
  rasterize(banded, strokes);
  QImage single = blank();
  for (int i : strokes.order) {
    if (i >= 0) {
      const auto& l = strokes.lines[static_cast<std::size_t>(i)];
      rasterLine(single, l.a, l.b, l.width, l.color);
    } else {
      const auto& d = strokes.dots[static_cast<std::size_t>(-1 - i)];
      rasterDot(single, d.centre, d.radius, d.color);
    }
  }
  EXPECT_EQ(banded, single);
  EXPECT_NE(banded, blank());
}

}  // namespace
}  // namespace tellwick::graph_view
