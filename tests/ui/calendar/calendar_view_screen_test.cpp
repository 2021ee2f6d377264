/*
 * Checks the calendar month view from its arithmetic up to the painted window. The plain tests
 * call the layout and month functions directly with edge values, and one compares their results
 * with Python's calendar module. The fixture tests store data, open the screen, act by clicks,
 * keys or bloc events and then read back labels, grid contents, pixels and accessible names. Month
 * indexes count from 0 throughout, while days and the numbers a user types count from 1. Changes
 * that travel through the database or the bloc arrive later, so those steps wait for a visible
 * sign before they assert.
 */
#include <gmock/gmock.h>

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include "calendar_ui_test_support.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/icon_button.h"
#include "features/calendar/presentation/widgets/calendar_navigation_bar.h"
#include "core/widgets/shell_style.h"
#include "features/timeline/domain/entities/timeline_event_entity.h"
#include "support/outside_programs.h"

namespace tellwick::calendar {
namespace {

using testing::CalendarScreenTest;
using testing::templateCalendar;
using testing::waitUntil;

// Writes one line per sample with year, month, first-day offset and number of rows, and lets a
// Python script compare them with its own calendar.
TEST(CalendarGridLayout, DayOneAndTheRowsMatchPythonsGregorianMonthsFrom1752To2400) {
  const CalendarSystemEntity earth = templateCalendar("g", "Earth");
  const std::pair<int, int> samples[] = {
      {1752, 2}, {1752, 9}, {1800, 2}, {1801, 8}, {1858, 6}, {1899, 12}, {1900, 2}, {1900, 3},
      {1904, 2}, {1969, 7}, {1999, 12}, {2000, 2}, {2000, 10}, {2015, 2}, {2021, 8}, {2023, 2},
      {2024, 2}, {2024, 3}, {2026, 11}, {2099, 12}, {2100, 2}, {2200, 5}, {2399, 12}, {2400, 2}};
  std::string rows;
  for (const auto& [year, month] : samples) {
    // The samples number months from 1, the calendar functions from 0.
    const CalendarMonthShown shown = calendarMonthShown(earth, year, month - 1);
    const int columns = grid::columnCount(static_cast<int>(shown.weekdayNames.size()));
    // The cell count is a whole number of rows, so the division below is exact: an offset of 6
    // with 31 days gives 42 cells, or 6 rows of 7.
    const std::int64_t cells = grid::cellCount(shown.firstDayOffset, shown.dayCount, columns);
    rows += std::to_string(year) + ' ' + std::to_string(month) + ' ' + std::to_string(shown.firstDayOffset) + ' ' +
            std::to_string(cells / columns) + '\n';
  }
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The script is a Qt resource, which another process cannot open by its path, so it is copied to
  // a real file first.
  QFile script(QStringLiteral(":/calendar_ui/month_reference.py"));
  ASSERT_TRUE(script.open(QIODevice::ReadOnly));
  QFile copy(dir.filePath(QStringLiteral("month_reference.py")));
  ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
  copy.write(script.readAll());
  // Closing flushes the buffer; the interpreter could otherwise read a script cut short. The same
  // holds for the rows file.
  copy.close();
  QFile out(dir.filePath(QStringLiteral("rows.txt")));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(rows.data(), static_cast<qint64>(rows.size()));
  out.close();
  // Debian's own Python, whose calendar module is the reference.
  const auto run = tellwick::testing::runOutsideProgram("/usr/bin/python3", {copy.fileName(), out.fileName()}, "python3");
  ASSERT_TRUE(run);
  ASSERT_EQ(run->exitCode, 0) << run->errors.toStdString();
  // The first line of output is the verdict and the rest is shown on failure. The 24 is the number
  // of samples, so adding one means changing this text too.
  EXPECT_EQ(QString::fromUtf8(run->output).section('\n', 0, 0).toStdString(), "checked 24 mismatches 0")
      << run->output.toStdString();
}

TEST(CalendarGridLayout, CellsDaysAndDotsOfTheEdgeMonths) {
  struct Case {
    const char* name;
    std::int64_t offset, days;
    int columns;
    std::int64_t cells;
  };
  // Offset plus days is rounded up to whole rows: 6 + 31 = 37 becomes 42, and 39 + 30 = 69 becomes
  // 80 with 40 columns. An offset without days still takes a row, while a sum below zero, 2 - 4,
  // gives no cells.
  const Case cases[] = {
      {"31 days from the last column", 6, 31, 7, 42},
      {"30 days from the first column", 0, 30, 7, 35},
      {"no days", 3, 0, 7, 7},
      {"a negative length", 2, -4, 7, 0},
      {"forty weekdays", 39, 30, 40, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(grid::cellCount(c.offset, c.days, c.columns), c.cells);
  }
  // Day 31 of the first case sits in column 2 of row 6.
  EXPECT_EQ(grid::dayAt(5 * 7 + 1, 6, 31), 31);
  // A cell's day is its index minus the offset plus 1, and 0 stands for a blank cell. Index 37
  // would be day 32 of 31, index 5 lies before the offset of 6, and index 34 below would be day 35
  // of 30.
  EXPECT_EQ(grid::dayAt(5 * 7 + 2, 6, 31), 0);
  EXPECT_EQ(grid::dayAt(5, 6, 31), 0);
  EXPECT_EQ(grid::dayAt(34, 0, 30), 0);
  EXPECT_EQ(grid::dotsShown(3), (grid::DotsShown{3, false}));
  EXPECT_EQ(grid::dotsShown(4), (grid::DotsShown{4, false}));
  // Four dots are still shown in full. From four to five the count drops to three, with the flag
  // set to say that there are more.
  EXPECT_EQ(grid::dotsShown(5), (grid::DotsShown{3, true}));
  EXPECT_EQ(grid::dotsShown(0), (grid::DotsShown{0, false}));
}

TEST(CalendarGridLayout, TitlesAsManyAsFitThenPlusTheRestAndRowsThatFillTheHeight) {
  struct Case {
    const char* name;
    std::size_t titles;
    int fit;
    grid::TitlesShown shown;
  };
  // The second number of the result is the count behind the plus sign. That line takes up one of
  // the lines that fit: 5 titles in 4 lines leave 3 titles and +2. With no line at all there is no
  // room for the count either, so both numbers are 0.
  const Case cases[] = {
      {"fewer than fit", 2, 4, {2, 0}},
      {"exactly as many", 4, 4, {4, 0}},
      {"one too many: the last line says +2", 5, 4, {3, 2}},
      {"one line: only +N", 3, 1, {0, 3}},
      {"one line, one title", 1, 1, {1, 0}},
      {"no room", 3, 0, {0, 0}},
      {"no titles", 0, 3, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(grid::titlesShown(c.titles, c.fit), c.shown);
  }
  // Five rows and their four 2 px gaps fill 808 px; a low window keeps the least height and scrolls.
  EXPECT_DOUBLE_EQ(grid::rowHeight(808, 5, 56), 160);
  // Six rows with five gaps of 2 px would get (200 - 10) / 6, about 32 px each, so the least
  // height of 56 wins. No rows also give the least height, without a division by zero.
  EXPECT_DOUBLE_EQ(grid::rowHeight(200, 6, 56), 56);
  EXPECT_DOUBLE_EQ(grid::rowHeight(500, 0, 56), 56);
}

TEST(CalendarMonthShownTest, StoredOddities) {
  CalendarSystemEntity odd = templateCalendar("o", "Odd");
  // Without weekdays of its own a calendar is shown with the seven usual names, so the grid keeps
  // its columns.
  odd.weekdays.clear();
  odd.months = {MonthDefinition{"Nil", "N", 0, 0, 0}, MonthDefinition{"Minus", "M", -3, -3, 1}};
  const CalendarMonthShown nil = calendarMonthShown(odd, 5, 0);
  EXPECT_THAT(nil.weekdayNames, ::testing::ElementsAre("Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"));
  EXPECT_EQ(nil.firstDayOffset, 0);
  EXPECT_EQ(nil.dayCount, 0);
  // A negative length is passed on as stored, not raised to zero; cellCount has to cope with it.
  EXPECT_EQ(calendarMonthShown(odd, 5, 1).dayCount, -3);
  // An index past the last month is named by its number counted from 1, so 7 becomes Month 8. The
  // same fallback serves a calendar without months.
  EXPECT_EQ(calendarMonthShown(odd, 5, 7).monthName, "Month 8");
  odd.months.clear();
  EXPECT_EQ(calendarMonthShown(odd, 1, 0).monthName, "Month 1");
  EXPECT_EQ(calendarMonthShown(odd, 1, 0).dayCount, 0);
  // Eras with reversed or missing bounds: the first that holds the year, else none.
  odd.eras = {EraDefinition{"Reversed", "R", 10, 5, "forward"}, EraDefinition{"Open", "O", std::nullopt, std::nullopt, "forward"}};
  // Year 7 lies between 5 and 10, but the reversed bounds are not swapped, so that era holds no
  // year. The open era has no bounds and takes it.
  EXPECT_EQ(calendarMonthShown(odd, 7, 0).eraAbbreviation, "O");
  odd.eras = {EraDefinition{"Reversed", "R", 10, 5, "forward"}};
  EXPECT_EQ(calendarMonthShown(odd, 7, 0).eraAbbreviation, "");
}

TEST(CalendarEventMarksTest, OwnColourThenThePlotlinesThenNone) {
  std::vector<timeline::TimelineEventEntity> list(4);
  for (auto& e : list) {
    e.calendarSystemId = "cal";
    e.year = 2024;
    e.month = 2;
    e.day = 15;
  }
  // This event has both a colour and a plotline, to show that its own colour wins.
  list[0].color = 0xFF112233;
  list[0].plotlineId = "main";
  // The spaces around the id are ignored when the plotline's colour is looked up.
  list[1].plotlineId = " main ";
  // This id is not in the map below, so the mark ends up without a colour.
  list[2].plotlineId = "unassigned";
  list[3].day.reset();  // not dated to a day
  const auto marks = calendarEventMarks(list, {{"main", QColor(0x44, 0x55, 0x66)}});
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(marks[0].color, QColor::fromRgba(0xFF112233));
  EXPECT_EQ(marks[1].color, QColor(0x44, 0x55, 0x66));
  EXPECT_EQ(marks[2].color, std::nullopt);
  // The last argument fills in for marks without a colour, here the third one. The colours of a
  // day keep the order of the marks.
  const auto byDay = eventColorsByDay(marks, "cal", 2024, 2, Qt::red);
  ASSERT_EQ(byDay.size(), 1u);
  EXPECT_THAT(byDay.at(15), ::testing::ElementsAre(QColor::fromRgba(0xFF112233), QColor(0x44, 0x55, 0x66), QColor(Qt::red)));
  EXPECT_TRUE(eventColorsByDay(marks, "other", 2024, 2, Qt::red).empty());
  EXPECT_TRUE(eventColorsByDay(marks, "cal", 2024, 3, Qt::red).empty());
}

TEST_F(CalendarScreenTest, ASwitchedLookReachesTheTitleTheMonthAndThePlaceholderInPlace) {
  store(templateCalendar("earth", "Earth"));
  open();
  ASSERT_EQ(screen->currentBody(), screen->monthView());
  // Moves away from the opening month and leaves text unsent in the field, so that a screen
  // rebuilt from scratch would be noticed at the end.
  QTest::mouseClick(screen->navigationBar()->nextMonthButton(), Qt::LeftButton);
  ASSERT_EQ(screen->navigationBar()->monthName(), "February");
  QTest::keyClicks(screen->goToField(), "March 12");

  // The root switches the look through the application's palette.
  look = AppTheme::darkTheme();
  // The look has to change before the event is sent, because the screen asks for the theme while
  // handling it.
  QEvent change(QEvent::ApplicationPaletteChange);
  QCoreApplication::sendEvent(screen, &change);
  QApplication::processEvents();
  QApplication::processEvents();
  const ColorScheme& dark = look.colorScheme;
  auto* title = screen->findChild<QLabel*>("calendarTitle");
  ASSERT_NE(title, nullptr);
  // rgb() leaves transparency out of the comparison.
  EXPECT_EQ(title->palette().color(QPalette::WindowText).rgb(), look.textTheme.titleLarge.color.rgb());
  EXPECT_EQ(screen->navigationBar()->monthLabel()->palette().color(QPalette::WindowText).rgb(), dark.onSurface.rgb());
  QLabel* hint = nullptr;
  // The placeholder is not the body shown at this point, yet its labels must be recoloured too,
  // since it may come into view later.
  for (QLabel* l : screen->placeholder()->findChildren<QLabel*>()) {
    if (l->text().startsWith("Create a custom calendar system")) hint = l;
  }
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->palette().color(QPalette::WindowText).rgb(), dark.onSurfaceVariant.rgb());
  // The field carries its colours in a style sheet, so the colour name is looked for there and not
  // in the palette.
  EXPECT_TRUE(screen->goToField()->styleSheet().contains(dark.onSurface.name()));
  // The month shown and the typed text stay.
  EXPECT_EQ(screen->currentBody(), screen->monthView());
  EXPECT_EQ(screen->navigationBar()->monthName(), "February");
  EXPECT_EQ(screen->goToField()->text(), "March 12");
}

TEST_F(CalendarScreenTest, StepsAcrossYearEndsAndErasAndSwitchesBackToTheStart) {
  store(templateCalendar("earth", "Earth"));
  open();
  EXPECT_EQ(screen->currentBody(), screen->monthView());
  // A single calendar leaves nothing to switch to, so the button is hidden.
  EXPECT_FALSE(screen->switchButton()->isVisibleTo(&window));
  EXPECT_TRUE(screen->editButton()->isVisibleTo(&window));
  CalendarNavigationBar* bar = screen->navigationBar();
  EXPECT_EQ(bar->monthName(), "January");
  EXPECT_EQ(bar->yearLine(), "Year 1 CE");

  // With no events the view starts at January of year 1. One month back leads to year 0, which
  // exists in this calendar and belongs to the earlier era.
  QTest::mouseClick(bar->previousMonthButton(), Qt::LeftButton);
  EXPECT_EQ(bar->monthName(), "December");
  EXPECT_EQ(bar->yearLine(), "Year 0 BCE");
  QTest::mouseClick(bar->nextMonthButton(), Qt::LeftButton);
  EXPECT_EQ(bar->monthName(), "January");
  EXPECT_EQ(bar->yearLine(), "Year 1 CE");
  // Six steps back from year 1 pass through 0 and end at -5; the month stays as it was.
  for (int i = 0; i < 6; ++i) QTest::mouseClick(bar->previousYearButton(), Qt::LeftButton);
  EXPECT_EQ(bar->yearLine(), "Year -5 BCE");
  QTest::mouseClick(bar->nextYearButton(), Qt::LeftButton);
  EXPECT_EQ(bar->yearLine(), "Year -4 BCE");
  EXPECT_EQ(bar->monthName(), "January");

  // A second calendar brings the switcher, which starts over at year 1, month 0.
  store(templateCalendar("lunar", "Lunar", 1));
  ASSERT_TRUE(waitUntil([&] { return screen->switchButton()->isVisibleTo(&window); }));
  // The second calendar's arrival alone does not move the view; choosing it from the menu does.
  EXPECT_EQ(screen->year(), -4);
  // The menu is built without being shown, so its actions can be triggered directly. The caller
  // owns it and deletes it below.
  QMenu* menu = screen->buildSwitchMenu();
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), "Earth");
  EXPECT_EQ(menu->actions()[1]->text(), "Lunar");
  menu->actions()[1]->trigger();
  delete menu;
  EXPECT_EQ(screen->year(), 1);
  EXPECT_EQ(screen->monthIndex(), 0);
  EXPECT_EQ(bar->monthName(), "Moon 1");
  // The lunar calendar gives this year no era, so the line ends after the number.
  EXPECT_EQ(bar->yearLine(), "Year 1");
  EXPECT_EQ(screen->grid()->weekdayNames().front(), "Mon");
  EXPECT_EQ(screen->grid()->firstDayOffset(), 0);
}

TEST_F(CalendarScreenTest, AMonthTheCalendarLostShowsItsNumberOverAnEmptyGridAndPreviousWalksBack) {
  CalendarSystemEntity earth = templateCalendar("earth", "Earth");
  store(earth);
  open();
  CalendarNavigationBar* bar = screen->navigationBar();
  QTest::mouseClick(bar->previousMonthButton(), Qt::LeftButton);  // December of year 0
  // Index 11 is December, the month about to be taken away.
  ASSERT_EQ(screen->monthIndex(), 11);
  // Ten months remain, with indexes 0 to 9, while the view still stands at index 11.
  earth.months.resize(10);
  ASSERT_TRUE(calendars->updateCalendar(earth).ok());
  ASSERT_TRUE(waitUntil([&] { return bar->monthName() == "Month 12"; }));
  EXPECT_EQ(screen->grid()->dayCount(), 0);
  // Stepping back goes one index at a time even outside the calendar: 11 to 10, which is still
  // missing, then to 9, October.
  QTest::mouseClick(bar->previousMonthButton(), Qt::LeftButton);
  EXPECT_EQ(bar->monthName(), "Month 11");
  QTest::mouseClick(bar->previousMonthButton(), Qt::LeftButton);
  EXPECT_EQ(bar->monthName(), "October");
  EXPECT_EQ(screen->grid()->dayCount(), 31);
  // October is now the last month, so the next one is January of the following year.
  QTest::mouseClick(bar->nextMonthButton(), Qt::LeftButton);
  EXPECT_EQ(bar->monthName(), "January");
  EXPECT_EQ(bar->yearLine(), "Year 1 CE");
}

TEST_F(CalendarScreenTest, DotsFollowTheEventsTableForTheShownCalendarAndMonth) {
  store(templateCalendar("earth", "Earth"));
  store(templateCalendar("other", "Other"));
  // Three coloured events fall on 15 March and five without a colour on 20 March. The two after
  // them, one in another calendar and one in April, must not be counted in March.
  for (int i = 0; i < 3; ++i) addEvent("earth", 2024, 2, 15, 0xFF0000FF);
  for (int i = 0; i < 5; ++i) addEvent("earth", 2024, 2, 20);
  addEvent("other", 2024, 2, 15);
  addEvent("earth", 2024, 3, 15);
  open();
  // Two calendars are stored, so the one to show is chosen explicitly.
  bloc->add(SelectCalendarForView("earth"));
  // The view opens at the story's month (April 2024, the event edited last); back to March.
  ASSERT_TRUE(waitUntil([&] { return screen->year() == 2024; }));
  ASSERT_EQ(screen->monthIndex(), 3);
  screen->stepMonth(false);
  ASSERT_EQ(screen->navigationBar()->monthName(), "March");
  ASSERT_EQ(screen->navigationBar()->yearLine(), "Year 2024 CE");
  const EventColorsByDay& colors = screen->grid()->eventColorsByDay();
  ASSERT_EQ(colors.count(15), 1u);
  // Three and not four: the other calendar has an event on the same date.
  EXPECT_EQ(colors.at(15).size(), 3u);
  EXPECT_EQ(grid::dotsShown(colors.at(15).size()), (grid::DotsShown{3, false}));
  EXPECT_EQ(colors.at(15)[0], QColor::fromRgba(0xFF0000FF));
  // Five events are one more than the dots can show, so three are drawn with the mark for more.
  EXPECT_EQ(grid::dotsShown(colors.at(20).size()), (grid::DotsShown{3, true}));
  EXPECT_EQ(colors.at(20)[0], projects::schemeOf(AppTheme::lightTheme()).primary);
  // Only days with events have an entry, here 15 and 20.
  EXPECT_EQ(colors.size(), 2u);

  // An event written through the timeline shows without reopening the view.
  addEvent("earth", 2024, 2, 3);
  ASSERT_TRUE(waitUntil([&] { return screen->grid()->eventColorsByDay().count(3) == 1; }));
  // Day 15 is painted in the event's colour.
  const std::int64_t cell = screen->grid()->firstDayOffset() + 14;
  const QImage picture = screen->grid()->grab().toImage();
  const QRect box = screen->grid()->cellRect(cell);
  bool blue = false;
  // One pixel of the exact colour anywhere in the cell is enough, so the dot may sit anywhere in
  // it. Cell coordinates match the picture's pixels as long as the device pixel ratio is 1.
  for (int y = box.top(); y <= box.bottom() && !blue; ++y) {
    for (int x = box.left(); x <= box.right() && !blue; ++x) blue = picture.pixelColor(x, y) == QColor(0, 0, 255);
  }
  EXPECT_TRUE(blue);
}

// The month area of a full-HD window beside the sidebar: every week in view, each day naming its events.
TEST_F(CalendarScreenTest, AtFullHDTheMonthFitsAndEachDayNamesItsEvents) {
  store(templateCalendar("earth", "Earth"));
  // Sized before open(), so the first layout already has the full space.
  window.resize(1680, 1000);
  addEvent("earth", 2024, 2, 10, 0xFF0000FF, "Arrival at the harbour");
  // Nine titles on one day; the accessible name has to carry them all, however many lines the cell
  // has room for.
  for (int i = 1; i <= 9; ++i) addEvent("earth", 2024, 2, 12, std::nullopt, "Storm " + std::to_string(i));
  open();
  bloc->add(SelectCalendarForView("earth"));
  ASSERT_TRUE(waitUntil([&] { return screen->grid()->eventTitlesByDay().count(12) == 1; }));
  QApplication::processEvents();
  CalendarGrid* grid = screen->grid();
  // A maximum of 0 means that there is nothing to scroll.
  EXPECT_EQ(grid->scrollArea()->verticalScrollBar()->maximum(), 0);
  const QRect last = grid->cellRect(grid->cellCount() - 1);
  EXPECT_LE(last.bottom(), grid->height());
  EXPECT_GT(last.height(), 100);

  QAccessibleInterface* days = QAccessible::queryAccessibleInterface(grid->days());
  ASSERT_NE(days, nullptr);
  QStringList names;
  for (int i = 0; i < days->childCount(); ++i) names << days->child(i)->text(QAccessible::Name);
  // Days without events are not among the children: the month has 31 days but just two names.
  EXPECT_THAT(names, ::testing::ElementsAre("Day 10: Arrival at the harbour",
                                            "Day 12: Storm 1, Storm 2, Storm 3, Storm 4, Storm 5, Storm 6, Storm 7, "
                                            "Storm 8, Storm 9"));
  // A day's cell is where its name is read, and the point of a cell finds it.
  const QRect cell = days->child(0)->rect();
  // Accessible rectangles are in screen coordinates, so the grid's cell is mapped before
  // comparing. Day 10 is 9 cells after the first day.
  EXPECT_EQ(cell, QRect(grid->mapToGlobal(grid->cellRect(grid->firstDayOffset() + 9).topLeft()),
                        grid->cellRect(grid->firstDayOffset() + 9).size()));
  EXPECT_EQ(days->childAt(cell.center().x(), cell.center().y()), days->child(0));
  // Day 10's title is marked in its event's colour.
  const QImage picture = grid->grab().toImage();
  const QRect box = grid->cellRect(grid->firstDayOffset() + 9);
  bool blue = false;
  for (int y = box.top(); y <= box.bottom() && !blue; ++y) {
    for (int x = box.left(); x <= box.right() && !blue; ++x) blue = picture.pixelColor(x, y) == QColor(0, 0, 255);
  }
  EXPECT_TRUE(blue);
}

TEST_F(CalendarScreenTest, OpensAtTheMonthOfTheEventEditedLastElseTheEarliestAndGoesToATypedMonth) {
  store(templateCalendar("earth", "Earth"));
  store(templateCalendar("lunar", "Lunar", 1));
  addEvent("earth", 1201, 4, 15);
  addEvent("earth", 1198, 0, 1);
  addEvent("earth", 1205, 9, 2);
  addEvent("lunar", 40, 2, 2);
  // Stored edit times: the 1198 event was changed last.
  ASSERT_TRUE(connection().execute("UPDATE timeline_events SET updated_at = '2020-01-01T00:00:00.000Z'").ok());
  ASSERT_TRUE(connection()
                  .execute("UPDATE timeline_events SET updated_at = '2021-06-01T00:00:00.000Z' WHERE year = 1198")
                  .ok());
  open();
  bloc->add(SelectCalendarForView("earth"));
  ASSERT_TRUE(waitUntil([&] { return screen->year() == 1198; }));
  EXPECT_EQ(screen->monthIndex(), 0);
  EXPECT_EQ(screen->navigationBar()->yearLine(), "Year 1198 CE");
  // Once the writer has moved, a later change to the events does not pull the view away.
  screen->stepMonth(true);
  addEvent("earth", 1300, 1, 1);
  ASSERT_TRUE(connection()
                  .execute("UPDATE timeline_events SET updated_at = '2030-01-01T00:00:00.000Z' WHERE year = 1300")
                  .ok());
  // This event falls in the month on view, so its dot on day 9 proves that the delivery has
  // arrived. Without such a sign the two checks below could pass before anything had happened.
  addEvent("earth", 1198, 1, 9);  // its delivery carries the 1300 event, now the one edited last
  ASSERT_TRUE(waitUntil([&] { return screen->grid()->eventColorsByDay().count(9) == 1; }));
  EXPECT_EQ(screen->year(), 1198);
  EXPECT_EQ(screen->monthIndex(), 1);

  // Another calendar opens at its own story.
  screen->switchTo("lunar");
  ASSERT_TRUE(waitUntil([&] { return screen->year() == 40; }));
  EXPECT_EQ(screen->monthIndex(), 2);

  // The "Go to" field: a year, a month by name or number and a year; anything else is refused.
  screen->switchTo("earth");
  // loaded() is null while the calendars load, so it is tested before use.
  ASSERT_TRUE(waitUntil([&] { return loaded() && loaded()->shownCalendar()->id == "earth"; }));
  const CalendarSystemEntity& earth = *loaded()->shownCalendar();
  // A year alone means its first month. Names match in any case, may be shortened and may be
  // followed by a comma. Typed month numbers count from 1, so "12 -40" is index 11 of year -40,
  // and "1201-3" reads as year then month, index 2. Month 13 of twelve, an unknown name and a
  // number too large for the year are refused.
  const struct {
    const char* typed;
    std::optional<CalendarPosition> expected;
  } cases[] = {{"1201", CalendarPosition{1201, 0}},        {" may 1201 ", CalendarPosition{1201, 4}},
               {"Sep, 1201", CalendarPosition{1201, 8}},    {"12 -40", CalendarPosition{-40, 11}},
               {"1201-3", CalendarPosition{1201, 2}},       {"Smarch 1201", std::nullopt},
               {"13 1201", std::nullopt},                   {"", std::nullopt},
               {"year", std::nullopt},                      {"99999999999999999999", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parseCalendarGoTo(earth, QString::fromUtf8(c.typed)), c.expected) << c.typed;
  screen->goToField()->setText(QStringLiteral("August 1201"));
  QTest::keyClick(screen->goToField(), Qt::Key_Return);
  EXPECT_EQ(screen->navigationBar()->monthName(), "August");
  EXPECT_EQ(screen->navigationBar()->yearLine(), "Year 1201 CE");
  // A successful jump empties the field; a refused one below leaves text and view alone.
  EXPECT_TRUE(screen->goToField()->text().isEmpty());
  screen->goToField()->setText(QStringLiteral("Smarch"));
  QTest::keyClick(screen->goToField(), Qt::Key_Return);
  EXPECT_EQ(screen->goToField()->text(), "Smarch");  // kept for mending
  EXPECT_EQ(screen->year(), 1201);
  // Exactly one message is visible, the one for the refused text.
  ASSERT_EQ(testing::snackBarTexts(window).size(), 1);
  EXPECT_TRUE(testing::snackBarTexts(window)[0].startsWith("Type a year, such as 1201")) << testing::snackBarTexts(window)[0].toStdString();
}

TEST_F(CalendarScreenTest, APlaceholderWithoutCalendarsAndAFailedCreateShownWithItsPrefix) {
  open();
  EXPECT_EQ(screen->currentBody(), screen->placeholder());
  EXPECT_FALSE(screen->editButton()->isVisibleTo(&window));
  EXPECT_FALSE(screen->switchButton()->isVisibleTo(&window));
  EXPECT_TRUE(screen->helpButton()->isVisibleTo(&window));
  EXPECT_EQ(screen->createButton()->text(), "Create Calendar");
  store(templateCalendar("taken", "Taken"));
  // The calendar is written behind the screen's back, and the placeholder gives way without a
  // reload.
  ASSERT_TRUE(waitUntil([&] { return screen->currentBody() == screen->monthView(); }));
  // The id is already in use, so the insert fails and the bloc reports it.
  bloc->add(CreateCalendar(templateCalendar("taken", "Again")));
  ASSERT_TRUE(waitUntil([&] { return !testing::snackBarTexts(window).isEmpty(); }));
  const QString text = testing::snackBarTexts(window).front();
  EXPECT_TRUE(text.startsWith("Failed to create calendar: ")) << text.toStdString();
  EXPECT_TRUE(text.endsWith(". Please try again.")) << text.toStdString();
  // After the error the placeholder is shown, although the first calendar is still stored.
  EXPECT_EQ(screen->currentBody(), screen->placeholder());
}

TEST_F(CalendarScreenTest, TheEditorOpensAboveTheMonthViewAndItsBackArrowReloads) {
  store(templateCalendar("earth", "Earth"));
  open();
  QTest::mouseClick(screen->editButton(), Qt::LeftButton);
  ASSERT_TRUE(screen->editor());
  EXPECT_TRUE(screen->editor()->isVisible());
  EXPECT_FALSE(screen->viewPage()->isVisible());
  EXPECT_EQ(screen->editor()->nameField()->lineEdit()->text(), "Earth");
  // Declared before the subscription, whose callback writes into it, so it is destroyed after it.
  // Listening starts before the click, so the loading state cannot be missed.
  std::vector<CalendarState> seen;
  Subscription watching = bloc->stream().listen([&](const CalendarState& s) { seen.push_back(s); });
  QTest::mouseClick(screen->editor()->backButton(), Qt::LeftButton);
  // The editor pointer becomes null once the editor is gone, which marks the end of the way back.
  ASSERT_TRUE(waitUntil([&] { return !screen->editor() && screen->viewPage()->isVisible(); }));
  ASSERT_TRUE(waitUntil([&] { return !seen.empty() && std::holds_alternative<CalendarsLoaded>(seen.back()); }));
  // Loading first and loaded last shows that the calendars were read again, not just uncovered.
  EXPECT_TRUE(std::holds_alternative<CalendarLoading>(seen.front()));
  EXPECT_EQ(screen->currentBody(), screen->monthView());
}

}  // namespace
}  // namespace tellwick::calendar
