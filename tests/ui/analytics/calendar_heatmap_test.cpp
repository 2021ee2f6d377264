// The activity calendar painted: its columns and blanks, the colours of its
// levels, the tooltip and the day reported by a click or by the keyboard.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QTimeZone>
#include <QToolTip>
#include <set>

#include "core/theme/app_theme.h"
#include "core/utils/eink_helpers.h"
#include <QScrollBar>

#include "core/widgets/horizontal_scroll_hint.h"
#include "features/analytics/presentation/calendar_heatmap.h"

namespace tellwick::analytics {
namespace {

// Checks that the activity calendar turns a fixed current time and a list of day records into a
// grid of squares, and that colours, scrolling, the tooltip and taps agree with that grid. The
// tests pass a time to setData, ask cellRect where a date lies, and use that place for mouse
// events on the canvas. Tests that depend on dates pin the local time zone first, so the machine's
// own zone cannot move a day.
goals::DailyStats day(QDate date, std::int64_t net, std::int64_t sessions = 1) {
  return goals::DailyStats{.date = date, .netWords = net, .sessionCount = sessions};
}

// Two weeks back plus today make 14 + 1 = 15 days. Weeks begin on Sunday, so a Wednesday sits in
// the fourth row and the range, 21 February to 6 March, touches three columns.
TEST(CalendarHeatmapTest, ColumnsAndBlanksForAFixedNow) {
  const ScopedLocalTimeZone zone(0);
  CalendarHeatmap heatmap(AppTheme::lightTheme());
  heatmap.setData({}, 2, DateTime::local(2024, 3, 6, 15));  // a Wednesday
  EXPECT_EQ(heatmap.grid().columns.size(), 3u);
  EXPECT_EQ(heatmap.grid().dayCount(), 15);
  // The first day is the fourth square of the first column, today the fourth of the last.
  const QRect today = *heatmap.cellRect(QDate(2024, 3, 6));
  EXPECT_EQ(today.size(), QSize(11, 11));
  // Columns are 13 pixels apart and an 11 pixel square starts one pixel in, so the third column's
  // square begins at 2 * 13 + 1 = 27.
  EXPECT_EQ(today.left(), 2 * 13 + 1);
  EXPECT_EQ(heatmap.cellRect(QDate(2024, 2, 21)), today.translated(-2 * 13, 0));
  EXPECT_EQ(heatmap.cellRect(QDate(2024, 3, 3)), today.translated(0, -3 * 13));
  // The day before the range and the day after today have no square, which cellRect reports as an
  // empty optional.
  EXPECT_FALSE(heatmap.cellRect(QDate(2024, 2, 20)));
  EXPECT_FALSE(heatmap.cellRect(QDate(2024, 3, 7)));
  // 52 weeks and today touch 53 columns, so the canvas needs at least 53 * 13 = 689 pixels.
  heatmap.setData({}, 52, DateTime::local(2024, 3, 6, 15));
  EXPECT_EQ(heatmap.grid().columns.size(), 53u);
  EXPECT_GE(heatmap.canvas()->width(), 53 * 13);
}

// A local day lasts 25 or 23 hours when the clocks change, so the grid has to step by calendar
// date. From 21 October at 00:30, fourteen steps of 24 hours would end on 3 November at 23:30,
// showing that date twice and 4 November never.
TEST(CalendarHeatmapTest, TheWeekOfTheAutumnChangeShowsEachDateOnce) {
  const ScopedLocalTimeZone zone{QTimeZone(QByteArray("America/New_York"))};
  CalendarHeatmap heatmap(AppTheme::lightTheme());
  // 00:30 on the Sunday the clocks go back, and on the one they go forward.
  for (const DateTime now : {DateTime::local(2024, 11, 3, 0, 30), DateTime::local(2024, 11, 4, 0, 30),
                             DateTime::local(2024, 3, 10, 0, 30)}) {
    heatmap.setData({}, 2, now);
    std::set<QDate> seen;
    for (const auto& column : heatmap.grid().columns) {
      for (const auto& d : column) {
        if (d) {
          // The insertion fails for a date already seen, so a repeated square is named here and
          // not merely missed in the count below.
          EXPECT_TRUE(seen.insert(*d).second) << d->toString(Qt::ISODate).toStdString();
        }
      }
    }
    EXPECT_EQ(seen.size(), 15u);
    // The set is ordered, so its last element is the newest date, which must be today.
    EXPECT_EQ(*seen.rbegin(), QDate(now.year(), now.month(), now.day()));
  }
}

TEST(CalendarHeatmapTest, AWideYearStartsAtItsNewestWeekWithTheFadeOnTheOlderSide) {
  const ScopedLocalTimeZone zone(0);
  CalendarHeatmap heatmap(AppTheme::lightTheme());
  // 300 pixels is far less than the 689 that 53 columns need, which forces the calendar to scroll.
  heatmap.resize(300, 160);
  heatmap.setData({}, 52, DateTime::local(2024, 3, 6, 9));
  heatmap.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&heatmap));
  HorizontalScrollHint* scroller = heatmap.scroller();
  // Without this check the next comparison could pass as 0 == 0 on a calendar that does not scroll
  // at all.
  ASSERT_GT(scroller->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(scroller->horizontalScrollBar()->value(), scroller->horizontalScrollBar()->maximum());
  // The fade at the start may come later than the first exposure, so it is waited for. The end has
  // none because nothing lies beyond the newest week.
  ASSERT_TRUE(QTest::qWaitFor([&] { return scroller->fades().start; }, 5000));
  EXPECT_FALSE(scroller->fades().end);
  // Today's square is in view.
  const QRect today = *heatmap.cellRect(QDate(2024, 3, 6));
  EXPECT_TRUE(scroller->viewport()->rect().contains(heatmap.canvas()->mapTo(scroller->viewport(), today.center())));
}

// Levels 1 to 3 are the primary colour at a quarter, a half and three quarters of full opacity,
// and level 4 is the plain primary. Level 0 is a grey of its own that differs between the light
// and dark looks.
TEST(CalendarHeatmapTest, LevelColoursAndTheEinkLegend) {
  const ThemeData light = AppTheme::lightTheme();
  CalendarHeatmap heatmap(light);
  heatmap.resize(400, 140);
  const QColor primary = light.colorScheme.primary;
  EXPECT_EQ(heatmap.levelColor(0), QColor(0xEE, 0xEE, 0xEE));
  // The tolerance absorbs the rounding of a stored alpha: 64 of 255 is 0.251, not 0.25.
  EXPECT_NEAR(heatmap.levelColor(1).alphaF(), 0.25, 0.01);
  EXPECT_NEAR(heatmap.levelColor(2).alphaF(), 0.5, 0.01);
  EXPECT_NEAR(heatmap.levelColor(3).alphaF(), 0.75, 0.01);
  EXPECT_EQ(heatmap.levelColor(4), primary);
  EXPECT_EQ(heatmapLevelColor(0, AppTheme::darkTheme().colorScheme, false), QColor(0x42, 0x42, 0x42));
  // The look is switched on the existing widget, so levelColor has to follow the extension and not
  // a colour kept from construction.
  setThemeExtension(&heatmap, TellwickThemeExtension{.isEink = true});
  heatmap.show();
  const QImage picture = heatmap.grab().toImage();
  // On e-ink the levels are opaque greys, darker by a quarter each time: 255, 191, 128, 64 and 0.
  const char* ramp[] = {"#ffffff", "#bfbfbf", "#808080", "#404040", "#000000"};
  for (int level = 0; level <= 4; ++level) {
    SCOPED_TRACE(level);
    EXPECT_EQ(heatmap.levelColor(level).name(), ramp[level]);
    // Comparing the painted legend as well catches a paint path that uses other colours than
    // levelColor returns.
    EXPECT_EQ(picture.pixelColor(heatmap.legendSquare(level).center()).name(), ramp[level]);
  }
}

TEST(CalendarHeatmapTest, ClicksAndKeysReportTheDayWithItsRecord) {
  const ScopedLocalTimeZone zone(0);
  CalendarHeatmap heatmap(AppTheme::lightTheme());
  heatmap.resize(500, 160);
  // Only 4 and 5 March have records. The first has a session but no net words, which the tooltip
  // check at the end relies on.
  heatmap.setData({day(QDate(2024, 3, 5), 420, 2), day(QDate(2024, 3, 4), 0, 1)}, 2, DateTime::local(2024, 3, 6, 9));
  std::vector<std::pair<QDate, std::optional<goals::DailyStats>>> taps;
  heatmap.setOnDayTap([&](QDate d, std::optional<goals::DailyStats> s) { taps.emplace_back(d, s); });
  heatmap.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&heatmap));
  QWidget* canvas = heatmap.canvas();
  QTest::mouseClick(canvas, Qt::LeftButton, {}, heatmap.cellRect(QDate(2024, 3, 5))->center());
  // This day is in the grid but has no record, so the tap must still arrive, with an empty
  // optional.
  QTest::mouseClick(canvas, Qt::LeftButton, {}, heatmap.cellRect(QDate(2024, 3, 1))->center());
  QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(canvas->width() - 1, 0));  // the month row: no day
  // Three clicks give two taps, as the one outside the squares reports nothing. The check is fatal
  // because the lines below index the list.
  ASSERT_EQ(taps.size(), 2u);
  EXPECT_EQ(taps[0].first, QDate(2024, 3, 5));
  ASSERT_TRUE(taps[0].second);
  EXPECT_EQ(taps[0].second->netWords, 420);
  EXPECT_EQ(taps[1].first, QDate(2024, 3, 1));
  EXPECT_FALSE(taps[1].second);
  // dayAt is the inverse of cellRect for a point inside a square.
  EXPECT_EQ(heatmap.dayAt(heatmap.cellRect(QDate(2024, 3, 4))->center()), QDate(2024, 3, 4));
  // From the clicked day: up a day, back a week, Enter; past today goes nowhere.
  canvas->setFocus();
  taps.clear();
  // The last clicked day, 1 March, is where the keys start. Up gives 29 February, as 2024 is a
  // leap year, and Left gives 22 February, seven days earlier.
  QTest::keyClick(canvas, Qt::Key_Up);
  QTest::keyClick(canvas, Qt::Key_Left);
  QTest::keyClick(canvas, Qt::Key_Return);
  EXPECT_EQ(heatmap.focusedDay(), QDate(2024, 2, 22));
  QTest::keyClick(canvas, Qt::Key_Right);
  QTest::keyClick(canvas, Qt::Key_Right);  // 7 March is after today
  // After the first Right the focus is on 29 February and the second changes nothing, so this key
  // reports that day. Key_Enter is the keypad's key and must act like Key_Return.
  QTest::keyClick(canvas, Qt::Key_Enter);
  EXPECT_EQ(heatmap.focusedDay(), QDate(2024, 2, 29));
  ASSERT_EQ(taps.size(), 2u);
  EXPECT_EQ(taps[0].first, QDate(2024, 2, 22));
  EXPECT_EQ(taps[1].first, QDate(2024, 2, 29));
  // The tooltip of the hovered day.
  const QPoint at = heatmap.cellRect(QDate(2024, 3, 4))->center();
  QHelpEvent help(QEvent::ToolTip, at, canvas->mapToGlobal(at));
  QApplication::sendEvent(canvas, &help);
  // A record with zero net words reads the same as no writing, even though it counts one session.
  EXPECT_EQ(QToolTip::text(), "Mar 4, 2024\nNo writing");
  // The tooltip belongs to the whole application, so it is hidden before another test can find it.
  QToolTip::hideText();
}

}  // namespace
}  // namespace tellwick::analytics
