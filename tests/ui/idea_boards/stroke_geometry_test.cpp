/*
 * Tests the arithmetic behind freehand strokes: writing and reading their points as JSON,
 * simplifying them, turning them into curves, parsing colours and caching the finished geometry.
 * Small hand-checked cases pin down the limits, such as the tolerance or the size of a text. Two
 * further tests send random data to Node and to Python's shapely and demand identical results.
 * They hand the data over in a temporary file and depend on an exact round trip of each number, so
 * a change to the number format affects both.
 */
#include "features/idea_boards/presentation/widgets/drawing/stroke_geometry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainterPath>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "support/outside_programs.h"

namespace tellwick::idea_boards {
namespace {

TEST(StrokeGeometryTest, EncodesPointsAsShortestRoundTripNumbers) {
  const StrokePoints points{{120, 48.5}, {121.25, 50}};
  const std::string text = encodePoints(points);
  // Whole numbers keep a ".0", and other numbers take the fewest digits that read back as the same
  // double.
  EXPECT_EQ(text, R"([{"x":120.0,"y":48.5},{"x":121.25,"y":50.0}])");
  EXPECT_EQ(decodePoints(text), points);
  EXPECT_EQ(encodePoints({}), "[]");
  // A point with a non-finite coordinate is left out, the rest stays.
  EXPECT_EQ(encodePoints({{1, 2}, {NAN, 3}, {4, INFINITY}, {5, 6}}), R"([{"x":1.0,"y":2.0},{"x":5.0,"y":6.0}])");

  // Covers the switches in notation: plain decimals reach down to 0.000001 and stay below 1e21,
  // with exponents beyond both. Negative zero keeps its sign, and the last two entries are the
  // smallest and largest positive doubles.
  const std::pair<double, const char*> numbers[] = {
      {-0.0, "-0.0"},        {0.1, "0.1"},       {1e21, "1e+21"},           {1.5e-7, "1.5e-7"},
      {1e-6, "0.000001"},    {123e18, "123000000000000000000.0"}, {-2.5, "-2.5"}, {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
  };
  for (const auto& [value, expected] : numbers) EXPECT_EQ(formatPointNumber(value), expected) << expected;
}

TEST(StrokeGeometryTest, DecodingIsAllOrNothing) {
  // Several of these start with valid points and fail later, so a reader that kept the good part
  // would be caught. A number given as text, like "12", also counts as bad.
  const std::optional<std::string> empties[] = {
      std::nullopt, "", "[]", "{}", "not json", R"([{"x":1,"y":2},{"x":3,"y":4},{"x":5}])",
      R"([{"x":1,"y":2},{"x":3,"y":4},7])", R"([{"x":1,"y":2},"text"])", R"([{"x":"12","y":2}])",
  };
  for (const auto& text : empties) EXPECT_TRUE(decodePoints(text).empty()) << text.value_or("(absent)");
  // Keys other than x and y are ignored, so extra data in a point does not make the stroke
  // unreadable.
  EXPECT_EQ(decodePoints(R"([{"x":1,"y":2,"z":3}])"), (StrokePoints{{1.0, 2.0}}));
  // A text past 4 MB is refused before parsing.
  std::string huge = "[";
  while (huge.size() <= kMaxPointsTextBytes) huge += R"({"x":1.0,"y":2.0},)";
  // Closes the array properly, so the text is valid JSON and its size is the one thing that can
  // get it refused.
  huge += R"({"x":1.0,"y":2.0}])";
  EXPECT_TRUE(decodePoints(huge).empty());
}

TEST(StrokeGeometryTest, SimplifiesWithTheSegmentDistance) {
  // The default tolerance is 1 and a point must exceed it to stay: a height of exactly 1 is
  // dropped, while 1.01 on the next line is kept.
  EXPECT_EQ(simplifyPoints({{0, 0}, {5, 1}, {10, 0}}), (StrokePoints{{0, 0}, {10, 0}}));
  EXPECT_EQ(simplifyPoints({{0, 0}, {5, 1.01}, {10, 0}}), (StrokePoints{{0, 0}, {5, 1.01}, {10, 0}}));
  EXPECT_EQ(simplifyPoints({{0, 0}, {5, 0}, {10, 0}}), (StrokePoints{{0, 0}, {10, 0}}));
  for (const StrokePoints& few : {StrokePoints{}, StrokePoints{{1, 1}}, StrokePoints{{1, 1}, {2, 2}}})
    EXPECT_EQ(simplifyPoints(few), few);
  // The point lies 10 beyond the end of the segment and 3 above it, so the distance goes to the
  // end point, about 10.44. The distance to the endless line would be 3.
  EXPECT_DOUBLE_EQ(perpendicularDistance({20, 3}, {0, 0}, {10, 0}), std::hypot(10.0, 3.0));
  // The earliest of equal maxima is kept; a NaN never wins.
  EXPECT_EQ(simplifyPoints({{0, 0}, {3, 2}, {7, 2}, {10, 0}}), (StrokePoints{{0, 0}, {3, 2}, {7, 2}, {10, 0}}));
  // Comparisons with NaN are false, so that point is not picked as the farthest and drops out,
  // while (5, 3) is still found.
  EXPECT_EQ(simplifyPoints({{0, 0}, {NAN, 0}, {5, 3}, {10, 0}}), (StrokePoints{{0, 0}, {5, 3}, {10, 0}}));
  // A zigzag of growing height splits one point off per step: as deep as
  // the stroke is long, which a recursive form would take on the stack.
  StrokePoints zigzag;
  // Odd points rise to 3 + i and even ones lie at 0, so the farthest point is near the end of the
  // remaining range and each split takes off very little.
  for (int i = 0; i < 20000; ++i) zigzag.emplace_back(i * 0.001, i % 2 ? 3.0 + i : 0.0);
  const StrokePoints kept = simplifyPoints(zigzag);
  EXPECT_EQ(kept.front(), zigzag.front());
  EXPECT_EQ(kept.back(), zigzag.back());
  // The 10000 raised points all stand far above the tolerance, so at least half of the stroke has
  // to survive.
  EXPECT_GE(kept.size(), zigzag.size() / 2);
}

TEST(StrokeGeometryTest, CatmullRomPathIsCubicSegments) {
  EXPECT_EQ(catmullRomPath({}).elementCount(), 0);
  EXPECT_EQ(catmullRomPath({{1, 1}}).elementCount(), 1);
  const QPainterPath two = catmullRomPath({{0, 0}, {10, 0}});
  ASSERT_EQ(two.elementCount(), 2);
  // Two points give no bend to compute, so the path is a plain line and not a cubic.
  EXPECT_TRUE(two.elementAt(1).isLineTo());
  const QPointF p1(0, 0), p2(6, 12), p3(18, 0);
  const QPainterPath three = catmullRomPath({p1, p2, p3});
  ASSERT_EQ(three.elementCount(), 7);  // move, then two cubics of three elements
  EXPECT_EQ(three.elementAt(1).type, QPainterPath::CurveToElement);
  const QPointF control(three.elementAt(1).x, three.elementAt(1).y);
  // The first point has no neighbour before it and stands in for it, so the control point is a
  // sixth of the way to p2: (6, 12) / 6 = (1, 2).
  EXPECT_EQ(control, p1 + (p2 - p1) / 6.0);
  // Element 0 is the move, 1 to 3 the first cubic and 4 to 6 the second, so 6 holds the end of the
  // curve.
  EXPECT_EQ(QPointF(three.elementAt(6).x, three.elementAt(6).y), p3);
}

TEST(StrokeGeometryTest, ColourTextsNeverFail) {
  EXPECT_EQ(drawingColorFromHex("FF000000"), QColor(0, 0, 0));
  // Six digits mean an opaque colour. Eight digits put alpha first, so "80112233" is alpha 0x80
  // with the colour 112233, and unreadable text falls back to black.
  EXPECT_EQ(drawingColorFromHex("FF0000"), QColor(255, 0, 0));
  EXPECT_EQ(drawingColorFromHex("zz"), QColor(0, 0, 0));
  EXPECT_EQ(drawingColorFromHex(""), QColor(0, 0, 0));
  EXPECT_EQ(drawingColorFromHex("80112233"), QColor(0x11, 0x22, 0x33, 0x80));
  EXPECT_EQ(colorToHex(QColor(0, 0, 0, 10)), "0A000000");
  EXPECT_EQ(colorToHex(QColor(255, 0, 0)), "FFFF0000");
  const QRectF r = normalizedRect(100, 50, -40, -20);
  // The box runs from 100 - 40 = 60 to 100 and from 50 - 20 = 30 to 50.
  EXPECT_EQ(r, QRectF(QPointF(60, 30), QPointF(100, 50)));
  // A single point has no extent, so its bounds are the margin alone: 4 / 2 + 1 = 3 to each side
  // of 10.
  EXPECT_EQ(CachedFreehandGeometry::singlePoint({10, 10}).paintBounds(4), QRectF(QPointF(7, 7), QPointF(13, 13)));
}

// The same n gives the same id, points and time, so a second call asks the cache for the same
// entry; another n asks for a different one.
CanvasDrawingEntity stroke(int n) {
  CanvasDrawingEntity d;
  d.id = "lru-" + std::to_string(n);
  d.pointsJson = encodePoints({{double(n), 0}, {double(n) + 5, 5}});
  d.updatedAt = DateTime::fromMicrosecondsSinceEpoch(1000 + n);
  return d;
}

TEST(StrokeGeometryTest, CacheEvictsTheLeastRecentlyUsedStroke) {
  FreehandGeometryCache& cache = freehandGeometryCache();
  // Brings the capacity to its base of 512, whatever earlier frames asked for. The loop then fills
  // it exactly, with stroke 0 as the oldest.
  cache.noteFrameStrokes(0);
  ASSERT_EQ(cache.capacity(), 512u);
  for (int i = 0; i < 512; ++i) ASSERT_TRUE(resolveFreehandGeometry(stroke(i)));
  ASSERT_TRUE(resolveFreehandGeometry(stroke(1)));  // touched: now the newest
  // The cache is shared with other code, so builds are counted from here and not from zero.
  const auto before = cache.builds();
  ASSERT_TRUE(resolveFreehandGeometry(stroke(512)));  // the 513th evicts stroke 0
  EXPECT_EQ(cache.builds(), before + 1);
  resolveFreehandGeometry(stroke(1));
  EXPECT_EQ(cache.builds(), before + 1);
  // Stroke 0 has to be built again, which shows that it was evicted while stroke 1, used later,
  // was kept.
  resolveFreehandGeometry(stroke(0));
  EXPECT_EQ(cache.builds(), before + 2);
  // An edited stroke gets a new key; one without points caches nothing.
  CanvasDrawingEntity edited = stroke(1);
  // Id and points stay the same and just the time changes, so the extra build shows that the time
  // is part of the key.
  edited.updatedAt = DateTime::fromMicrosecondsSinceEpoch(99999);
  resolveFreehandGeometry(edited);
  EXPECT_EQ(cache.builds(), before + 3);
  CanvasDrawingEntity empty = stroke(2);
  empty.pointsJson = "[]";
  EXPECT_FALSE(resolveFreehandGeometry(empty));
  // A frame with many strokes in view grows the cache to twice their count.
  cache.noteFrameStrokes(900);
  EXPECT_EQ(cache.capacity(), 1800u);
  // Puts the capacity back, so that a later test using the shared cache starts from 512.
  cache.noteFrameStrokes(0);
}

// Node's JSON.stringify, with ".0" on whole numbers, is the reference writer.
TEST(StrokeGeometryTest, NumbersMatchNodeOverRandomDoubles) {
  // A fixed seed repeats the same values, so a failure can be reproduced.
  std::mt19937_64 random(110);
  std::uniform_real_distribution<double> plain(-5000.0, 5000.0);
  std::vector<double> values;
  for (int i = 0; i < 3000; ++i) {
    double v;
    // Mixes three kinds of value: ordinary coordinates, multiples of a quarter, which include
    // whole numbers that need ".0", and raw bit patterns that reach very large and very small
    // exponents.
    switch (i % 3) {
      case 0: v = plain(random); break;
      case 1: v = std::round(plain(random) * 4) / 4; break;
      default: {
        const std::uint64_t bits = random();
        std::memcpy(&v, &bits, sizeof v);
        // Infinity and NaN have no JSON number form, so a small fraction replaces them. This
        // branch begins at i = 2, so there is no division by zero.
        if (!std::isfinite(v)) v = 1.0 / double(i);
      }
    }
    values.push_back(v);
  }
  QString hex;
  // Sends the bits in hexadecimal so that Node gets the very same double, with no decimal
  // conversion in between that could hide or cause a difference.
  for (double v : values) hex += QString::number(std::bit_cast<std::uint64_t>(v), 16) + '\n';
  const char* script =
      "const lines=require('fs').readFileSync(0,'utf8').trim().split('\\n');"
      "const b=new DataView(new ArrayBuffer(8));"
      "for(const h of lines){b.setBigUint64(0,BigInt('0x'+h));const v=b.getFloat64(0);"
      "let s=Object.is(v,-0)?'-0':JSON.stringify(v);if(/^-?\\d+$/.test(s))s+='.0';console.log(s);}";
  // The process id in the name keeps test programs running at the same time from overwriting each
  // other's file.
  QFile input(QDir::temp().filePath("tellwick-points-%1.txt").arg(QCoreApplication::applicationPid()));
  ASSERT_TRUE(input.open(QIODevice::WriteOnly));
  input.write(hex.toUtf8());
  input.close();
  // The script and the path go in as $1 and $2, so the shell does not parse their contents; the
  // "sh" before them fills $0.
  const auto node = testing::runOutsideProgram(
      "/bin/sh", {"-c", QString("node -e \"$1\" < \"$2\""), "sh", script, input.fileName()}, "nodejs");
  // Removed before the checks, since a failed ASSERT leaves the function and would leave the file
  // behind.
  input.remove();
  ASSERT_TRUE(node);
  ASSERT_EQ(node->exitCode, 0) << node->errors.toStdString();
  const QStringList expected = QString::fromUtf8(node->output).trimmed().split('\n');
  ASSERT_EQ(expected.size(), qsizetype(values.size()));
  for (size_t i = 0; i < values.size(); ++i)
    ASSERT_EQ(formatPointNumber(values[i]), expected[qsizetype(i)].toStdString()) << values[i];
}

// GEOS's Douglas-Peucker through shapely is the reference simplifier.
TEST(StrokeGeometryTest, SimplificationMatchesGeosOverRandomStrokes) {
  std::mt19937 random(111);
  std::normal_distribution<double> step(0.0, 2.5);
  std::vector<StrokePoints> strokes;
  QString text;
  for (int s = 0; s < 300; ++s) {
    StrokePoints points;
    QPointF p(std::uniform_real_distribution<double>(0, 500)(random), 0);
    // Gives 3 to 122 points, so each stroke has at least one inner point that may be dropped.
    const int n = 3 + int(random() % 120);
    for (int i = 0; i < n; ++i) {
      // Adds 1 to x on average, so strokes drift to the right but can still turn back and cross
      // themselves.
      p += QPointF(step(random) + 1.0, step(random));
      points.push_back(p);
    }
    strokes.push_back(points);
    // Writes one stroke per line. The numbers read back exactly, so both sides simplify the same
    // doubles.
    text += QString::fromStdString(encodePoints(points)) + '\n';
  }
  QFile input(QDir::temp().filePath("tellwick-strokes-%1.txt").arg(QCoreApplication::applicationPid()));
  ASSERT_TRUE(input.open(QIODevice::WriteOnly));
  input.write(text.toUtf8());
  input.close();
  const auto python = testing::runOutsideProgram(
      "/usr/bin/python3",
      {"-c",
       "import sys, json\nfrom shapely.geometry import LineString\n"
       "for line in open(sys.argv[1]):\n"
       "  pts=[(p['x'],p['y']) for p in json.loads(line)]\n"
       "  out=LineString(pts).simplify(1.0, preserve_topology=False)\n"
       "  print(json.dumps([[x,y] for x,y in out.coords]))",
       input.fileName()},
      "python3-shapely");
  input.remove();
  ASSERT_TRUE(python);
  ASSERT_EQ(python->exitCode, 0) << python->errors.toStdString();
  const QStringList lines = QString::fromUtf8(python->output).trimmed().split('\n');
  ASSERT_EQ(lines.size(), qsizetype(strokes.size()));
  for (size_t s = 0; s < strokes.size(); ++s) {
    const QJsonArray reference = QJsonDocument::fromJson(lines[qsizetype(s)].toUtf8()).array();
    const StrokePoints ours = simplifyPoints(strokes[s]);
    // The sizes must agree before points are compared by index; a mismatch also names the stroke
    // that differs.
    ASSERT_EQ(qsizetype(ours.size()), reference.size()) << "stroke " << s;
    for (size_t i = 0; i < ours.size(); ++i) {
      // Compares exactly and without a tolerance: simplifying keeps or drops points but does not
      // move them, and the JSON on both ways preserves each double.
      EXPECT_EQ(ours[i].x(), reference[qsizetype(i)][0].toDouble()) << "stroke " << s;
      EXPECT_EQ(ours[i].y(), reference[qsizetype(i)][1].toDouble()) << "stroke " << s;
    }
  }
}

}  // namespace
}  // namespace tellwick::idea_boards
