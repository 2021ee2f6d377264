// The canvas's painters, each painted alone into a picture and read back
// pixel by pixel: margin guides, grid, rulers, flow-chain arrows, and the
// tile cache that keeps the still layers between paints, and the outlines of
// elements not yet laid out.

#include <QImage>
#include <QPainter>
#include <QLineF>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "features/page_layout/presentation/widgets/painters/flow_chain_painter.h"
#include "features/page_layout/presentation/widgets/painters/grid_ruler_painter.h"
#include "features/page_layout/presentation/widgets/painters/layout_layer_cache.h"
#include "features/page_layout/presentation/widgets/painters/layout_page_painter.h"
#include "features/page_layout/presentation/widgets/painters/selection_border_painter.h"
#include "features/page_layout/presentation/widgets/painters/tiled_copy.h"
#include "platform/json/json.h"

namespace tellwick::page_layout::painter_checks {
namespace {

QImage blank(int w, int h, QColor fill = Qt::transparent) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(fill);
  return image;
}

template <typename Paint>
QImage painted(int w, int h, double scale, Paint paint, QColor fill = Qt::transparent) {
  QImage image = blank(w, h, fill);
  QPainter painter(&image);
  painter.scale(scale, scale);
  paint(painter);
  return image;
}

int alphaAt(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

int largestDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 256;
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                          std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    }
  }
  return largest;
}

// Whether any pixel of the rectangle is darker than `threshold` (on white).
bool inkIn(const QImage& image, const QRect& r, int threshold = 0xF0) {
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      if (qRed(image.pixel(x, y)) < threshold) return true;
    }
  }
  return false;
}

TEST(LayoutPagePainterTest, AGuideOfLengthTenHasDashesFromZeroToFourAndSevenToTen) {
  QPainterPath path;
  LayoutPagePainter::addDashedLine(path, QPointF(0, 5), QPointF(10, 5));
  ASSERT_EQ(path.elementCount(), 4);
  EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(0, 5));
  EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(4, 5));
  EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(7, 5));
  EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(10, 5));

  // Painted ten times larger: the top guide of a 10-point page with its other
  // guides on the page's edges, where the row at y = 5 meets their gaps.
  const LayoutPagePainter guides{.marginTop = 5, .marginBottom = 0, .marginLeft = 0, .marginRight = 0,
                                 .pageWidth = 10, .pageHeight = 10};
  const QImage image = painted(110, 110, 10, [&](QPainter& p) { guides.paint(p); });
  for (int x : {1, 20, 38, 71, 85, 98}) EXPECT_EQ(alphaAt(image, x, 50), 0x4D) << "dash at " << x;
  for (int x : {42, 55, 68, 104}) EXPECT_EQ(alphaAt(image, x, 50), 0) << "gap at " << x;
  EXPECT_NEAR(image.pixelColor(20, 50).blue(), 0xF3, 2);

  QPainterPath none;
  LayoutPagePainter::addDashedLine(none, QPointF(3, 3), QPointF(3, 3));
  LayoutPagePainter::addDashedLine(none, QPointF(0, 0), QPointF(qQNaN(), 0));
  EXPECT_TRUE(none.isEmpty());
}

TEST(GridPainterTest, FadesByOnScreenPitchAndLeavesThePageEdgesBare) {
  struct Case {
    const char* name;
    double spacing, zoom;
    int alpha;
  };
  for (const Case& c : {Case{"9 px apart", 9, 1, 20}, Case{"2.25 px apart", 9, 0.25, 0}, Case{"no spacing", 0, 1, 0},
                        Case{"12 px apart", 18, 1, 32}, Case{"36 px apart at zoom 2", 18, 2, 32},
                        Case{"6 px apart", 6, 1, 8}}) {
    SCOPED_TRACE(c.name);
    const GridPainter grid{.pageWidth = 90, .pageHeight = 90, .spacing = c.spacing, .zoom = c.zoom};
    EXPECT_EQ(grid.alpha(), c.alpha);
    const int size = int(90 * c.zoom);
    const QImage image = painted(size, size, c.zoom, [&](QPainter& p) { grid.paint(p); });
    // A row between lines crosses only vertical ones; a column between
    // lines only horizontal ones (where lines cross, they blend twice).
    const int between = c.spacing > 0 ? int(c.spacing * c.zoom / 2) : 1;
    int drawn = 0;
    for (int x = 0; x < size; ++x) {
      const int a = alphaAt(image, x, between);
      if (a == 0) continue;
      ++drawn;
      // Not smoothed: every pixel of a line has the full alpha.
      EXPECT_EQ(a, c.alpha) << "at " << x;
    }
    for (int y = 0; y < size; ++y) {
      const int a = alphaAt(image, between, y);
      if (a != 0) {
        EXPECT_EQ(a, c.alpha) << "at " << y;
      }
    }
    EXPECT_EQ(drawn > 0, c.alpha > 0);
    EXPECT_EQ(drawn, c.alpha > 0 ? int(std::ceil(90 / c.spacing)) - 1 : 0) << "one pixel per line";
    // Nothing on the edges of the page.
    EXPECT_EQ(alphaAt(image, 0, between), 0);
    EXPECT_EQ(alphaAt(image, between, 0), 0);
  }
}

TEST(GridPainterTest, APageOf612HasItsLastVerticalLineAt594WithSpacing18) {
  const GridPainter grid{.pageWidth = 612, .pageHeight = 10, .spacing = 18, .zoom = 1};
  const QImage image = painted(612, 10, 1, [&](QPainter& p) { grid.paint(p); });
  int last = -1;
  for (int x = 0; x < 612; ++x) {
    if (alphaAt(image, x, 5) != 0) last = x;
  }
  EXPECT_GE(last, 593);
  EXPECT_LE(last, 594);
}

TEST(RulerPainterTest, TickClassesShowByOnScreenSpacing) {
  struct Case {
    double zoom;
    double eighth, quarter, half, inch;
  };
  for (const Case& c : {Case{1, 4, 8, 12, 16}, Case{0.5, 4, 8, 12, 16}, Case{0.25, 0, 8, 12, 16},
                        Case{0.2, 0, 0, 12, 16}, Case{0.1, 0, 0, 0, 16}}) {
    SCOPED_TRACE(c.zoom);
    const RulerPainter rulers{.pageWidth = 432, .pageHeight = 648, .zoom = c.zoom};
    EXPECT_EQ(rulers.tickLength(3), c.eighth);
    EXPECT_EQ(rulers.tickLength(6), c.quarter);
    EXPECT_EQ(rulers.tickLength(12), c.half);
    EXPECT_EQ(rulers.tickLength(16), c.inch);
  }
}

TEST(RulerPainterTest, A432WideRulerIsLabelledUpToSixAtItsEndAndNotAtZero) {
  const RulerPainter rulers{.pageWidth = 432, .pageHeight = 200, .zoom = 1};
  const QImage image = painted(480, 220, 1, [&](QPainter& p) { rulers.paint(p); }, Qt::white);
  // Labels stand 2 points right of their whole-inch tick, in the ruler's top half.
  for (int inch = 1; inch <= 6; ++inch) {
    EXPECT_TRUE(inkIn(image, QRect(inch * 72 + 2, 1, 14, 11), 0xB0)) << "label " << inch;
  }
  EXPECT_FALSE(inkIn(image, QRect(21, 1, 12, 10), 0xB0)) << "a label at 0";
  // The tick at 432 is a whole inch, 16 long.
  EXPECT_TRUE(inkIn(image, QRect(431, 5, 2, 14)));
  // The translucent background, and the left ruler's label 2 (at y 144).
  EXPECT_EQ(image.pixelColor(100, 2).red(), 0xF6);
  EXPECT_TRUE(inkIn(image, QRect(1, 146, 12, 11), 0xB0));

  // At zoom 0.25 the quarter tick at 18 shows, the eighth at 9 does not.
  const QImage quarter =
      painted(480, 220, 1, [](QPainter& p) { RulerPainter{.pageWidth = 432, .pageHeight = 200, .zoom = 0.25}.paint(p); },
              Qt::white);
  EXPECT_TRUE(inkIn(quarter, QRect(53, 17, 2, 2)));   // 54: quarter
  EXPECT_FALSE(inkIn(quarter, QRect(44, 17, 2, 2)));  // 45: eighth
}

LayoutElement chainFrame(const char* id, double x, double y, std::optional<std::int64_t> order,
                        const char* chain = "chain-1") {
  LayoutElement e;
  e.id = id;
  e.type = LayoutElementType::flowContent;
  e.x = x;
  e.y = y;
  e.width = 60;
  e.height = 40;
  e.flowOrder = order;
  e.styleJson = QString::fromStdString(dumpJson(Json{{"flowChainId", chain}}));
  return e;
}

TEST(FlowChainPainterTest, ArrowsFollowFlowOrderNotListOrder) {
  // Listed 2, 1, 3: arrows run from 1 to 2 and from 2 to 3.
  const FlowChainPainter arrows{.elements = {chainFrame("two", 200, 0, 2), chainFrame("one", 0, 100, 1),
                                             chainFrame("three", 300, 200, 3), chainFrame("other", 0, 200, 4, "chain-2")},
                                .selectedElementId = QString("three")};
  std::vector<QString> order;
  for (const LayoutElement* e : arrows.chain()) order.push_back(e->id);
  EXPECT_EQ(order, (std::vector<QString>{"one", "two", "three"}));

  const QImage image = painted(400, 260, 1, [&](QPainter& p) { arrows.paint(p); });
  // Solid cyan 3 points back from a tip along the arrow lies inside its head.
  const auto headAt = [&](QPointF from, QPointF tip) {
    const QPointF u = (tip - from) / QLineF(from, tip).length();
    const QPointF inside = tip - 3 * u;
    return image.pixel(int(inside.x()), int(inside.y())) == FlowChainPainter::kColor;
  };
  // Heads end at the left-edge middles of "two" and "three", each coming
  // from the right-edge middle of the frame before it.
  EXPECT_TRUE(headAt(QPointF(60, 120), QPointF(200, 20)));
  EXPECT_TRUE(headAt(QPointF(260, 20), QPointF(300, 220)));
  // None at "one".
  EXPECT_EQ(alphaAt(image, 0, 120) + alphaAt(image, 1, 120), 0);
  EXPECT_NE(alphaAt(image, 62, 119) + alphaAt(image, 62, 120), 0);
  // Nothing between "three" and "other", which is in another chain.
  EXPECT_EQ(alphaAt(image, 30, 230), 0);
}

TEST(FlowChainPainterTest, DrawsNothingWithoutAChainOfTwo) {
  LayoutElement text;
  text.id = "text";
  text.width = text.height = 10;
  struct Case {
    const char* name;
    std::vector<LayoutElement> elements;
    std::optional<QString> selected;
  };
  for (const Case& c : {Case{"nothing selected", {chainFrame("a", 0, 0, 1), chainFrame("b", 100, 0, 2)}, std::nullopt},
                        Case{"alone in its chain", {chainFrame("a", 0, 0, 1), chainFrame("b", 100, 0, 2, "x")}, "a"},
                        Case{"not a flow frame", {text, chainFrame("b", 100, 0, 2)}, "text"},
                        Case{"an id that is not there", {chainFrame("a", 0, 0, 1), chainFrame("b", 100, 0, 2)}, "z"}}) {
    SCOPED_TRACE(c.name);
    const FlowChainPainter arrows{.elements = c.elements, .selectedElementId = c.selected};
    EXPECT_LE(arrows.chain().size(), 1u);
    const QImage image = painted(200, 60, 1, [&](QPainter& p) { arrows.paint(p); });
    EXPECT_EQ(image, blank(200, 60));
  }
  // Damaged places draw nothing and never reach the painter as NaN.
  LayoutElement broken = chainFrame("broken", qQNaN(), 0, 2);
  const FlowChainPainter arrows{.elements = {chainFrame("a", 0, 0, 1), broken}, .selectedElementId = QString("a")};
  EXPECT_EQ(painted(200, 60, 1, [&](QPainter& p) { arrows.paint(p); }), blank(200, 60));
}

TEST(SelectionBorderPainterTest, StrokesTheBoxCentredOnItsEdge) {
  const QImage image =
      painted(60, 60, 1, [](QPainter& p) {
        p.translate(10, 10);
        SelectionBorderPainter{.strokeWidth = 2}.paint(p, QSizeF(40, 40));
      });
  EXPECT_EQ(image.pixel(9, 30), SelectionBorderPainter::kColor);
  EXPECT_EQ(image.pixel(10, 30), SelectionBorderPainter::kColor);
  EXPECT_EQ(alphaAt(image, 12, 30), 0);
  EXPECT_EQ(alphaAt(image, 7, 30), 0);
}

// Outlines written straight into the frame's pixels blend each pixel once
// and agree with the same frames filled through the painter (a clip sends
// them there), for boxes of every shape, ones past the picture's edge and
// ones that overlap; on a screen of two pixels to the point as well.
TEST(OutlineFramesTest, WrittenIntoThePixelsTheyMatchThePainterAndBlendEachPixelOnce) {
  const std::vector<QRect> boxes = {QRect(10, 10, 40, 30), QRect(60, 12, 1, 1),  QRect(70, 12, 12, 1),
                                    QRect(90, 12, 1, 12),  QRect(100, 12, 2, 2), QRect(-5, 50, 30, 20),
                                    QRect(180, 80, 40, 40), QRect(30, 20, 40, 30)};
  for (const double ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    const auto frames = [&](bool clipped) {
      QImage image = blank(int(200 * ratio), int(100 * ratio), Qt::white);
      image.setDevicePixelRatio(ratio);
      QPainter p(&image);
      p.scale(3, 3);  // whatever the painter's transform, boxes are device pixels
      if (clipped) p.setClipRect(QRectF(0, 0, 1000, 1000));
      TiledCopy::drawFrames(p, boxes, qRgba(0, 0, 0, 0x30), ratio);
      return image;
    };
    const QImage direct = frames(false);
    EXPECT_LE(largestDifference(direct, frames(true)), 1);
    const QRgb once = direct.pixel(10, 10);
    EXPECT_NEAR(qRed(once), 0xCF, 1);
    for (const QPoint p : {QPoint(49, 39), QPoint(49, 10), QPoint(10, 39), QPoint(60, 12), QPoint(81, 12), QPoint(90, 23),
                           QPoint(101, 13), QPoint(0, 50), QPoint(199, 80)}) {
      EXPECT_EQ(direct.pixel(p), once) << p.x() << "," << p.y();
    }
    // Inside a frame and beside it, nothing.
    for (const QPoint p : {QPoint(20, 30), QPoint(61, 13), QPoint(91, 13), QPoint(150, 60)}) {
      EXPECT_EQ(direct.pixel(p), qRgb(255, 255, 255)) << p.x() << "," << p.y();
    }
    // Where two frames cross, both show.
    EXPECT_LT(qRed(direct.pixel(30, 39)), qRed(once));
  }
}

TEST(LayoutLayerCacheTest, StillLayersAreTiledOnceAndMatchADirectPaint) {
  const LayoutPagePainter margins{.marginTop = 36, .marginBottom = 36, .marginLeft = 54, .marginRight = 27,
                                  .pageWidth = 432, .pageHeight = 648};
  const RulerPainter rulers{.pageWidth = 432, .pageHeight = 648, .zoom = 1.5};
  const GridPainter grid{.pageWidth = 432, .pageHeight = 648, .spacing = 18, .zoom = 1.5};
  const auto direct = [&](QPainter& p) {
    p.save();
    p.setClipRect(QRectF(0, 0, 432, 648));
    margins.paint(p);
    grid.paint(p);
    rulers.paint(p);
    p.restore();
  };
  LayoutLayerCache cache;
  const auto cached = [&](QPainter& p) {
    cache.paintGuides(p, margins, grid, QRectF(0, 0, 432, 648));
    cache.paintRulers(p, rulers, QRectF(0, 0, 432, 648));
  };
  const auto at = [](auto paint) {
    QImage image = blank(700, 1000);
    QPainter p(&image);
    p.translate(12, 20);
    p.scale(1.5, 1.5);
    paint(p);
    return image;
  };
  const QImage first = at(cached);
  const int tiles = cache.tilesPainted();
  EXPECT_GT(tiles, 0);
  // Tiles blend their edges once, as a direct paint does; the two agree to
  // a unit of rounding.
  EXPECT_LE(largestDifference(at(direct), first), 1);
  // A second paint with the same inputs copies the tiles, and so does a
  // whole paint after one of a small part (where a dragged element was).
  EXPECT_EQ(at(cached), first);
  {
    QImage part = blank(700, 1000);
    QPainter p(&part);
    p.translate(12, 20);
    p.scale(1.5, 1.5);
    cache.paintGuides(p, margins, grid, QRectF(100, 100, 20, 20));
  }
  EXPECT_EQ(at(cached), first);
  EXPECT_EQ(cache.tilesPainted(), tiles);
  // On a screen of two device pixels to the point, the tiles are as sharp
  // as a direct paint.
  const auto sharp = [](auto paint) {
    QImage image(1400, 2000, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.translate(12, 20);
    p.scale(1.5, 1.5);
    paint(p);
    return image;
  };
  EXPECT_LE(largestDifference(sharp(direct), sharp(cached)), 1);
  // Another zoom paints them anew.
  QImage other = blank(700, 1000);
  {
    QPainter p(&other);
    p.scale(2, 2);
    cache.paintGuides(p, margins, GridPainter{.pageWidth = 432, .pageHeight = 648, .spacing = 18, .zoom = 2},
                      QRectF(0, 0, 100, 100));
  }
  EXPECT_GT(cache.tilesPainted(), tiles);
}

}  // namespace
}  // namespace tellwick::page_layout::painter_checks
