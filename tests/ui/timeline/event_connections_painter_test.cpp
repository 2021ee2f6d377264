/*
 * Checks the lines between timeline events from formula to picture. The free functions for curves,
 * arrowheads and dashes are compared with worked values, then the painter's list of prepared
 * connections is inspected, and last its pixels are compared with a reference drawn by a separate
 * program. The painter receives points, links, required flags and colours when it is built, so
 * connections() can be read without painting. The last test needs Python with cairo and
 * ImageMagick on the machine.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "features/timeline/presentation/widgets/event_connections_painter.h"
#include "support/outside_programs.h"
#include "timeline_test_support.h"

namespace tellwick::timeline {
namespace {

const QColor kLine(33, 150, 243);
const QColor kLabelBackground(230, 230, 230);

TEST(EventConnectionsPainterTest, CurvesArrowheadsAndDashesFollowTheirFormulas) {
  // Both pairs are 200 apart horizontally: the level one gets a handle of 30, the one that also
  // drops 100 gets 60.
  EXPECT_EQ(connectionHandleLength({0, 50}, {200, 50}), 30);
  EXPECT_EQ(connectionHandleLength({0, 50}, {200, 150}), 60);
  const ConnectionCurve level = connectionCurve({10, 50}, {210, 50});
  // The handle of 30 is added to the start and taken from the end: 10 + 30 = 40 and 210 - 30 =
  // 180.
  EXPECT_EQ(level.p1, QPointF(40, 50));
  EXPECT_EQ(level.p2, QPointF(180, 50));
  // A target to the left still leaves and enters heading right.
  const ConnectionCurve back = connectionCurve({300, 0}, {100, 100});
  EXPECT_GT(back.p1.x(), back.p0.x());
  EXPECT_LT(back.p2.x(), back.p3.x());

  const QPolygonF arrow = arrowheadTriangle({100, 100}, {40, 100});
  ASSERT_EQ(arrow.size(), 3);
  // The line arrives from the left, so both rear corners lie 7.37 behind the tip, 3.12 to either
  // side. The tolerance covers the rounding of these figures.
  EXPECT_NEAR(arrow[1].x(), 100 - 7.37, 0.01);
  EXPECT_NEAR(arrow[1].y(), 100 + 3.12, 0.01);
  EXPECT_NEAR(arrow[2].x(), 100 - 7.37, 0.01);
  EXPECT_NEAR(arrow[2].y(), 100 - 3.12, 0.01);

  using Spans = std::vector<std::pair<double, double>>;
  // A dash of 6 and a gap of 4 repeat every 10. At length 13 the second dash is cut from 16 to 13;
  // at 20 a third would start at the very end, so it is left out.
  EXPECT_EQ(dashIntervals(13, 6, 4), (Spans{{0, 6}, {10, 13}}));
  EXPECT_EQ(dashIntervals(20, 6, 4), (Spans{{0, 6}, {10, 16}}));
  EXPECT_TRUE(dashIntervals(0, 6, 4).empty());
  QPainterPath line;
  line.moveTo(0, 0);
  line.lineTo(13, 0);
  const std::vector<QPolygonF> dashes = dashedPolylines(line, 6, 4);
  ASSERT_EQ(dashes.size(), 2u);
  EXPECT_EQ(dashes[0].first(), QPointF(0, 0));
  EXPECT_EQ(dashes[0].last(), QPointF(6, 0));
  EXPECT_EQ(dashes[1].first(), QPointF(10, 0));
  EXPECT_EQ(dashes[1].last(), QPointF(13, 0));
}

TEST(EventConnectionsPainterTest, OnlyConnectionsBetweenShownEventsAreDrawnDashedToOptionalTargets) {
  EventConnectionsPainter::PointMap points{{"a", {0, 0}}, {"b", {200, 0}}, {"c", {200, 100}}};
  // "hidden" has no point, so the link to it and the link from it are both dropped. Of five links
  // two remain.
  EventConnectionsPainter painter(points,
                                  {{"a", {{"b", ""}, {"c", "then"}, {"hidden", ""}, {"a", ""}}},
                                   {"hidden", {{"b", ""}}}},
                                  {{"b", true}, {"c", false}}, {{"a", QColor(Qt::red)}}, kLine, kLabelBackground);
  const auto& drawn = painter.connections();
  // A connection to itself has no length and draws nothing.
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_FALSE(drawn[0].dashed);
  EXPECT_TRUE(drawn[1].dashed);
  // The given red comes back with alpha 153, which is 0.6 of 255.
  EXPECT_EQ(drawn[0].color, QColor(255, 0, 0, 153));
  ASSERT_TRUE(drawn[1].label);
  EXPECT_FALSE(drawn[0].label);

  // Hundreds of connections between two events are all drawn.
  std::vector<TimelineConnection> many(300, TimelineConnection{"b", "again"});
  EventConnectionsPainter crowded(points, {{"a", many}}, {}, {}, kLine, kLabelBackground);
  EXPECT_EQ(crowded.connections().size(), 300u);
  QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  crowded.paint(p, QRectF(0, 0, 300, 200));
  p.end();
  // The level line from (0, 0) to (200, 0) passes through this pixel.
  EXPECT_NE(image.pixelColor(100, 0), QColor(Qt::white));

  // No connection at all: the canvas makes no painter.
  testing::CanvasHost host;
  host.canvas->setTimeline(testing::threeTracks());
  EXPECT_EQ(host.canvas->connectionsPainter(), nullptr);
  TimelineCanvasInput linked = testing::threeTracks();
  linked.events[0].connections = {{"b2", "then"}};
  host.canvas->setTimeline(linked);
  ASSERT_NE(host.canvas->connectionsPainter(), nullptr);
  EXPECT_EQ(host.canvas->connectionsPainter()->connections().size(), 1u);
}

// The painter's picture against one cairo draws from the same formulas,
// through ImageMagick's compare.
TEST(EventConnectionsPainterTest, ThePictureMatchesAnOutsideReference) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  EventConnectionsPainter::PointMap points{{"a", {60, 60}}, {"b", {300, 160}}, {"c", {320, 280}},
                                           {"d", {360, 60}}, {"e", {80, 240}}};
  EventConnectionsPainter painter(points, {{"a", {{"b", ""}, {"c", ""}}}, {"d", {{"e", "then"}}}},
                                  {{"b", true}, {"c", false}, {"e", true}}, {}, kLine, kLabelBackground);
  QImage ours(420, 320, QImage::Format_ARGB32);
  ours.fill(Qt::white);
  QPainter p(&ours);
  painter.paint(p, QRectF(0, 0, 420, 320));
  p.end();
  const QString oursPath = dir.filePath(QStringLiteral("ours.png"));
  ASSERT_TRUE(ours.save(oursPath));

  QFile script(QStringLiteral(":/timeline/connections_reference.py"));
  ASSERT_TRUE(script.open(QIODevice::ReadOnly));
  const QString scriptPath = dir.filePath(QStringLiteral("reference.py"));
  QFile copy(scriptPath);
  ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
  // The script is compiled in as a Qt resource, which another process can't open, so it is written
  // to a real file and closed before Python reads it.
  copy.write(script.readAll());
  copy.close();
  const QString referencePath = dir.filePath(QStringLiteral("reference.png"));
  // Debian's own Python, which has the cairo module.
  const auto drawn = tellwick::testing::runOutsideProgram("/usr/bin/python3", {scriptPath, referencePath}, "python3-cairo");
  ASSERT_TRUE(drawn);
  ASSERT_EQ(drawn->exitCode, 0) << drawn->errors.toStdString();

  const auto compared = tellwick::testing::runOutsideProgram(
      "compare", {"-metric", "RMSE", oursPath, referencePath, "null:"}, "imagemagick");
  ASSERT_TRUE(compared);
  // compare exits with 1 when the images merely differ, which is expected here; 2 means it could
  // not compare them.
  ASSERT_NE(compared->exitCode, 2) << compared->errors.toStdString();
  // compare prints the metric as an absolute value followed by a normalized one in brackets, and
  // writes it to the error stream. The bracketed number runs from 0 to 1.
  const QRegularExpression normalized(QStringLiteral("\\(([0-9.e-]+)\\)"));
  const auto match = normalized.match(QString::fromUtf8(compared->errors));
  ASSERT_TRUE(match.hasMatch()) << compared->errors.toStdString();
  EXPECT_LT(match.captured(1).toDouble(), 0.02) << compared->errors.toStdString();
}

}  // namespace
}  // namespace tellwick::timeline
