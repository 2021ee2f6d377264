// The List and Spreadsheet views of the timeline and the filter panel above
// them, driven as a writer would: clicks on cards, header presses, typing
// into the year fields and choosing chips.

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gmock/gmock.h>

#include <QStackedWidget>
#include <QVBoxLayout>

#include <functional>

#include "core/theme/app_theme.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/horizontal_scroll_hint.h"
#include "features/calendar/data/presets/calendar_presets.h"
#include "features/timeline/presentation/widgets/timeline_filter_panel.h"
#include "features/timeline/presentation/widgets/timeline_list_view.h"
#include "features/timeline/presentation/widgets/timeline_spreadsheet_view.h"
#include "platform/fonts/font_registry.h"

namespace tellwick::timeline {
namespace {

using ::testing::ElementsAre;

// Builds the smallest event the tests need. The title repeats the id, so a sort or label by title
// follows the id unless a test overrides it. `order` goes into `sortOrder`, which breaks ties
// between equal sort keys, and no calendar is set.
TimelineEventEntity dated(const std::string& id, std::optional<std::int64_t> year, std::int64_t order = 0) {
  TimelineEventEntity e;
  e.id = id;
  e.projectId = "p1";
  e.title = id;
  e.year = year;
  e.sortOrder = order;
  return e;
}

// Eras BC up to year 0 and AC from year 1.
calendar::CalendarSystemEntity eraCalendar() {
  // Starts from the Gregorian preset and replaces only its eras, under the id "eras" that the
  // events refer to.
  calendar::CalendarSystemEntity c = calendar::CalendarPresets::gregorian("eras", "u1", "p1");
  // A missing start or end leaves that side open, and the bounds are inclusive: year -5 falls in
  // BC, year 7 in AC, and year 0 still belongs to the first era.
  c.eras = {{"Before", "BC", std::nullopt, 0, "backward"}, {"After", "AC", 1, std::nullopt, "forward"}};
  return c;
}

// Owns the window a view is tested in and collects the ids reported by tap callbacks. The filter
// panel fixture further down builds on it.
class TimelineTableViewsTest : public ::testing::Test {
 protected:
  // The registry is a function-local static, so it is built once even though the derived fixture's
  // suite runs this function again, and it lives until the process ends.
  static void SetUpTestSuite() { static fonts::FontRegistry registry(fonts::defaultFontsDir()); }

  // A window of `width` holding `view`, so the breakpoint is the window's.
  template <class View>
  View* host(std::unique_ptr<View> made, int width = 1000) {
    // Assigning a new window destroys the previous one with all its children, so a pointer
    // returned by an earlier call must not be used after the next one.
    window_ = std::make_unique<QWidget>();
    window_->resize(width, 700);
    // The view is parented before `window_->show()`, because a child added to a window already on
    // screen would need its own `show()`.
    made->setParent(window_.get());
    made->resize(width, 700);
    window_->show();
    QApplication::processEvents();
    // Ownership has passed to the window through the Qt parent, so the smart pointer lets go and
    // the caller gets a plain borrowed pointer.
    return made.release();
  }

  std::unique_ptr<QWidget> window_;
  // Ids in the order the cards or rows were opened. Tests compare the whole list, so an unwanted
  // extra tap fails them too.
  std::vector<std::string> taps;
};

// --- list ---

TEST(TimelineListGrouping, GroupsByLabelInFirstOccurrenceOrder) {
  const CalendarsById calendars{{"eras", eraCalendar()}};
  TimelineEventEntity bc = dated("bc", -5);
  bc.calendarSystemId = "eras";
  TimelineEventEntity ac = dated("ac", 7);
  ac.calendarSystemId = "eras";
  TimelineEventEntity gone = dated("gone", 7);
  // This id has no entry in `calendars`, so the event falls back to a plain label without an era.
  gone.calendarSystemId = "deleted-calendar";
  // Larger than a 32-bit integer can hold (2,147,483,647), so a narrowing conversion anywhere on
  // the way to the label would show.
  TimelineEventEntity huge = dated("huge", 5'000'000'000);
  const std::vector<TimelineEventEntity> events{dated("a", 10), dated("b", 12), dated("c", std::nullopt),
                                                dated("d", 10), bc, ac, gone, huge};
  const auto groups = groupTimelineByYear(events, calendars);
  std::vector<std::string> labels;
  for (const auto& g : groups) labels.push_back(g.label);
  // Grouping goes by label, not by year number: `ac` and `gone` both have year 7 but land in "Year
  // 7 AC" and "Year 7". Groups are not sorted either, as "Undated" stays third, where `c` first
  // appeared.
  EXPECT_THAT(labels, ElementsAre("Year 10", "Year 12", "Undated", "Year -5 BC", "Year 7 AC", "Year 7",
                                  "Year 5000000000"));
  // A group holds indices into the input vector, not copies: 0 is "a" and 3 is "d", the two events
  // of year 10.
  EXPECT_THAT(groups[0].events, ElementsAre(0, 3));

  // A year that no era covers gets no abbreviation.
  calendar::CalendarSystemEntity gap = eraCalendar();
  // With only the AC era left, which starts at 1, year -3 lies outside every era.
  gap.eras = {{"After", "AC", 1, std::nullopt, "forward"}};
  TimelineEventEntity early = dated("early", -3);
  early.calendarSystemId = "eras";
  EXPECT_EQ(timelineYearGroupLabel(early, {{"eras", gap}}), "Year -3");
}

TEST(TimelineListGrouping, DisplayDatesAndConnectionCounts) {
  const calendar::CalendarSystemEntity gregorian = calendar::CalendarPresets::gregorian("greg", "u1", "p1");
  const CalendarsById calendars{{"greg", gregorian}};
  struct Case {
    const char* name;
    // Months count from zero and days from one, so month 1 with day 3 reads "Day 3, Month 2".
    std::optional<std::int64_t> year, month, day;
    std::string storyDate;
    std::optional<std::string> calendar;
    std::string expected;
  };
  // Without a year, month and day are ignored and the story date stands alone. With a year, the
  // story date comes first and the date follows in brackets, unless both texts are equal. A known
  // calendar formats the date itself, taking month 0 and day 1 for missing parts.
  const std::vector<Case> cases = {
      {"undated reads its story date", std::nullopt, 2, 3, "At dawn", std::nullopt, "At dawn"},
      {"day, month and year", 10, 1, 3, "", std::nullopt, "Day 3, Month 2, Year 10"},
      {"month without a day", 1024, 2, std::nullopt, "", std::nullopt, "Month 3, Year 1024"},
      {"the year alone", 1024, std::nullopt, std::nullopt, "", std::nullopt, "Year 1024"},
      {"story date before the date", 7, std::nullopt, std::nullopt, "Harvest", std::nullopt, "Harvest (Year 7)"},
      {"a calendar that is gone", 300, std::nullopt, std::nullopt, "", "gone", "Year 300"},
      {"the calendar's own date", 300, 0, 15, "", "greg", gregorian.formatDate(300, 0, 15)},
      {"a calendar's date without month or day", 300, std::nullopt, std::nullopt, "", "greg",
       gregorian.formatDate(300, 0, 1)},
      {"a story date that is the date itself, once", 1201, 4, 15, gregorian.formatDate(1201, 4, 15), "greg",
       gregorian.formatDate(1201, 4, 15)},
      {"a story date naming another date", 1201, 4, 15, gregorian.formatDate(1201, 4, 14), "greg",
       gregorian.formatDate(1201, 4, 14) + " (" + gregorian.formatDate(1201, 4, 15) + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimelineEventEntity e = dated("e", c.year);
    e.month = c.month;
    e.day = c.day;
    e.storyDate = c.storyDate;
    e.calendarSystemId = c.calendar;
    EXPECT_EQ(timelineListDisplayDate(e, calendars), c.expected);
  }
  EXPECT_EQ(timelineConnectionCount(1), "1 connection");
  EXPECT_EQ(timelineConnectionCount(2), "2 connections");
}

TEST_F(TimelineTableViewsTest, ListCardsAreNamedTappableAndCappedAtDesktopWidths) {
  TimelineListInput input;
  TimelineEventEntity required = dated("first", 10);
  required.title = "The storm";
  // "nobody" has no entry in `characterNames`, so the card is also built with a character id that
  // cannot be resolved.
  required.characterIds = {"c1", "nobody"};
  required.connections = {{"x", ""}};
  required.plotlineId = "pl";
  TimelineEventEntity optional = dated("second", std::nullopt);
  // One unbroken word of 3000 wide letters, which offers no space to wrap at and would make a very
  // tall card if the title were not limited.
  optional.title = std::string(3000, 'W');
  optional.isRequired = false;
  input.events = {required, optional};
  input.characterNames = {{"c1", "Mara"}};
  // The plotline is known by name but its colour text is unusable, which sets up the grey stripe
  // checked below.
  input.plotlineColors = {{"pl", "not a colour"}};
  input.plotlineNames = {{"pl", "Main"}};
  auto* view = host(std::make_unique<TimelineListView>(
                        AppTheme::lightTheme(), [this](const TimelineEventEntity& e) { taps.push_back(e.id); }),
                    1300);
  view->setInput(input);
  QApplication::processEvents();
  ASSERT_FALSE(view->isShowingEmptyState());
  // The window is 1300 wide, yet the list stops at 720. Further down, at 700, it takes the full
  // width instead.
  EXPECT_EQ(view->list()->width(), 720);

  QAbstractItemModel* model = view->list()->model();
  // Headings and cards are rows of the same model, so two events in two groups give four rows, and
  // the card of "first" is row 1, below its heading.
  std::vector<QString> names;
  for (int row = 0; row < model->rowCount(); ++row) names.push_back(model->index(row, 0).data(Qt::AccessibleTextRole).toString());
  EXPECT_THAT(names, ElementsAre("Year 10", "Timeline event: The storm", "Undated",
                                 QString("Timeline event: ") + QString(3000, 'W')));
  EXPECT_EQ(model->index(1, 0).data(Qt::AccessibleDescriptionRole).toString(), "Click to view or edit");

  const QRect storm = view->cardRect("first");
  const QRect long_ = view->cardRect("second");
  ASSERT_FALSE(storm.isEmpty());
  // A title of thousands of characters stays within its two lines.
  EXPECT_LT(long_.height(), 120);
  // The star sits at the right end of the title row.
  const QPoint star(storm.right() - 12 - 8, storm.top() + 12 + 8);
  // `cardRect` is in viewport coordinates, the same system the tooltip lookup, the screenshot and
  // the mouse clicks use here, so points derived from it need no mapping.
  EXPECT_EQ(view->toolTipAt(star), "Required event");
  EXPECT_EQ(view->toolTipAt(QPoint(long_.right() - 12 - 8, long_.top() + 12 + 20)), "Optional event");
  // The middle of the card has no tooltip, so the text belongs to the star and not to the whole
  // card.
  EXPECT_EQ(view->toolTipAt(storm.center()), "");

  // The card is painted in its own colour, the stripe in grey for a colour text that does not parse.
  const QImage shot = view->list()->viewport()->grab().toImage();
  // Ten pixels left of the card is the side padding, so this compares the card with the background
  // behind it.
  EXPECT_NE(shot.pixelColor(storm.center()), shot.pixelColor(storm.left() - 10, storm.center().y()));
  // Three pixels inside the left edge lies on the stripe.
  EXPECT_EQ(shot.pixelColor(storm.left() + 3, storm.center().y()), QColor(0x9E, 0x9E, 0x9E));

  QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, storm.center());
  // Outside the card (the side padding) nothing opens.
  QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, QPoint(storm.left() - 10, storm.center().y()));
  // Two clicks were sent but only the one inside the card may report, so the list holds a single
  // id.
  EXPECT_THAT(taps, ElementsAre("first"));

  window_->resize(700, 700);
  // `host` puts no layout in the window, so resizing the window alone would leave the view at its
  // old width.
  view->resize(700, 700);
  QApplication::processEvents();
  EXPECT_EQ(view->list()->width(), 700);
  EXPECT_EQ(view->sidePadding(), 24);

  view->setInput({});
  EXPECT_TRUE(view->isShowingEmptyState());
  EXPECT_EQ(view->emptyState()->accessibleName(), "No timeline events to display");
}

TEST_F(TimelineTableViewsTest, ACardShowsOnlyTheRowsItsEventHas) {
  // Heights against a bare card: a row adds its gap and its line.
  struct Case {
    const char* name;
    // Applied to a fresh undated event in each case, so a change never carries over into the next
    // one.
    std::function<void(TimelineEventEntity&)> change;
    bool taller;
  };
  const std::vector<Case> cases = {
      {"an empty duration still shows the timer row", [](auto& e) { e.duration = ""; }, true},
      {"a plotline that names nothing shows no plotline row", [](auto& e) { e.plotlineId = "gone"; }, false},
      {"a known plotline shows its row", [](auto& e) { e.plotlineId = "pl"; }, true},
      {"a connection shows its count", [](auto& e) { e.connections = {{"x", ""}}; }, true},
  };
  // No tap callback is needed because nothing is clicked. The same view serves all cases, so each
  // `setInput` has to replace the previous content completely.
  auto* view = host(std::make_unique<TimelineListView>(AppTheme::lightTheme(), nullptr));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimelineListInput input;
    input.plotlineNames = {{"pl", "Main"}};
    TimelineEventEntity changed = dated("changed", std::nullopt);
    c.change(changed);
    // Both events are undated and have short titles, so the only thing that can make their heights
    // differ is the change under test.
    input.events = {dated("bare", std::nullopt), changed};
    view->setInput(input);
    QApplication::processEvents();
    // Compares two booleans, so a row that appears when it should not fails just like one that is
    // missing.
    EXPECT_EQ(view->cardRect("changed").height() > view->cardRect("bare").height(), c.taller);
  }
}

TEST_F(TimelineTableViewsTest, AListOfThousandsOfUndatedEventsBuildsNoWidgetPerEvent) {
  TimelineListInput input;
  for (int i = 0; i < 3000; ++i) input.events.push_back(dated("u" + std::to_string(i), std::nullopt, i));
  auto* view = host(std::make_unique<TimelineListView>(AppTheme::lightTheme(), nullptr));
  // Counted before any input, so the later comparison shows that 3000 events added no child widget
  // at all.
  const auto before = view->findChildren<QWidget*>().size();
  view->setInput(input);
  QApplication::processEvents();
  EXPECT_EQ(view->findChildren<QWidget*>().size(), before);
  // 3000 cards plus the one "Undated" heading they share.
  EXPECT_EQ(view->list()->model()->rowCount(), 3001);

  // The screen hands the same events again after every change of its
  // sources; a writer scrolled down stays where they were.
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  view->list()->verticalScrollBar()->setValue(4000);
  // A scroll bar clamps its value to its range, so this first makes sure the list is long enough
  // to reach 4000. Otherwise the checks below would compare against a position never taken.
  ASSERT_EQ(view->list()->verticalScrollBar()->value(), 4000);
  view->setInput(input);
  EXPECT_EQ(view->list()->verticalScrollBar()->value(), 4000);
  // A real change of content, unlike the identical input before it. The id and the number of rows
  // stay the same, and the scroll position has to survive this as well.
  input.events[5].title = "Renamed";
  view->setInput(input);
  EXPECT_EQ(view->list()->verticalScrollBar()->value(), 4000);
}

// --- spreadsheet ---

TEST(TimelineSpreadsheetSort, OrdersByEachColumnWithAscendingTies) {
  // The last argument of `dated` is the sort order. "tie-b" stands before "tie-a" in the input but
  // has order 4 against 3, so a sort that merely kept input order for ties would fail.
  std::vector<TimelineEventEntity> events{dated("undated", std::nullopt, 0), dated("late", 20, 1),
                                          dated("early", 5, 2), dated("tie-b", 5, 4), dated("tie-a", 5, 3)};
  events[0].title = "Banana";
  events[1].title = "apple";
  events[2].title = "cherry";
  events[3].title = "same";
  events[4].title = "same";
  events[1].isRequired = false;
  events[2].characterIds = {"a", "b"};
  // `sortTimelineRows` returns indices into `events` and leaves the vector as it is. The lambda
  // turns them into ids so that failures are readable.
  const auto ids = [&](TimelineSortColumn c, bool ascending) {
    std::vector<std::string> out;
    for (std::size_t i : sortTimelineRows(events, c, ascending, {})) out.push_back(events[i].id);
    return out;
  };
  // The three events of year 5 follow their sort orders 2, 3 and 4, and the undated one comes
  // last.
  EXPECT_THAT(ids(TimelineSortColumn::year, true), ElementsAre("early", "tie-a", "tie-b", "late", "undated"));
  // Descending reverses the years and moves the undated event to the front, but the ties still run
  // 2, 3, 4. Reversing the ascending result would put "tie-b" before "early".
  EXPECT_THAT(ids(TimelineSortColumn::year, false), ElementsAre("undated", "late", "early", "tie-a", "tie-b"));
  // Letter case is ignored: "apple" precedes "Banana", while a plain byte comparison would put the
  // capital B first.
  EXPECT_THAT(ids(TimelineSortColumn::title, true), ElementsAre("late", "undated", "early", "tie-a", "tie-b"));
  EXPECT_THAT(ids(TimelineSortColumn::title, false), ElementsAre("tie-a", "tie-b", "early", "undated", "late"));
  // Only "late" is not required and it leads when descending. The other four are equal and fall
  // back to sort orders 0, 2, 3 and 4.
  EXPECT_THAT(ids(TimelineSortColumn::required, false), ElementsAre("late", "undated", "early", "tie-a", "tie-b"));
  // Ordered by the number of characters: "early" has two, the rest have none and follow their sort
  // order.
  EXPECT_THAT(ids(TimelineSortColumn::characters, false), ElementsAre("early", "undated", "late", "tie-a", "tie-b"));
}

TEST_F(TimelineTableViewsTest, HeaderPressesTurnOrChangeTheSortAndCellsReadAsWritten) {
  TimelineSpreadsheetInput input;
  input.events = {dated("b", 300, 0), dated("a", std::nullopt, 1), dated("c", 12, 2), dated("d", -4, 3),
                  dated("e", 300, 4)};
  input.events[0].title = "Banana";
  input.events[1].title = "apple";
  input.events[0].characterIds = {"c1", "gone"};
  input.events[4].calendarSystemId = "greg";
  input.events[4].plotlineId = "pl";
  input.characterNames = {{"c1", "Mara"}};
  input.plotlineNames = {{"pl", "Main"}};
  input.calendarsById = {{"greg", calendar::CalendarPresets::gregorian("greg", "u1", "p1")}};
  auto* view = host(std::make_unique<TimelineSpreadsheetView>(
      AppTheme::lightTheme(), [this](const TimelineEventEntity& e) { taps.push_back(e.id); }));
  view->setInput(input);
  QApplication::processEvents();
  EXPECT_EQ(view->accessibleName(), "Timeline spreadsheet with 5 events");
  // Reads the rows back through the view, so it shows the order on screen and not the order of
  // `input.events`.
  const auto order = [&] {
    std::vector<std::string> out;
    for (int row = 0; row < view->rowCount(); ++row) out.push_back(view->eventAt(row).id);
    return out;
  };
  QHeaderView* header = view->table()->horizontalHeader();
  // The enum value doubles as the column's section number. The press lands 10 pixels into the
  // section, at its current viewport position.
  const auto press = [&](TimelineSortColumn c) {
    const int section = static_cast<int>(c);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
  };
  // Year ascending is the starting sort: -4, 12, then "b" and "e" with 300 each in sort order 0
  // and 4, and the undated "a" last.
  EXPECT_THAT(order(), ElementsAre("d", "c", "b", "e", "a"));
  EXPECT_EQ(header->sortIndicatorSection(), 2);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  press(TimelineSortColumn::year);
  // Pressing the column already sorted flips the direction, while "b" stays ahead of "e" because
  // ties remain ascending.
  EXPECT_THAT(order(), ElementsAre("a", "b", "e", "c", "d"));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  press(TimelineSortColumn::year);
  EXPECT_THAT(order(), ElementsAre("d", "c", "b", "e", "a"));
  press(TimelineSortColumn::title);
  // From here on rows follow the title: apple, Banana, c, d, e. The row numbers in the checks
  // below rely on this order.
  EXPECT_THAT(order(), ElementsAre("a", "b", "c", "d", "e"));
  EXPECT_EQ(header->sortIndicatorSection(), 0);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

  // Row 1 is "b", whose second character id has no name and reads "Unknown" instead of being
  // dropped.
  EXPECT_EQ(view->cellText(1, TimelineSortColumn::characters), "Mara, Unknown");
  EXPECT_EQ(view->cellText(1, TimelineSortColumn::year), "300");
  // Row 4 is "e", the only event with a calendar, so its cell shows a formatted date where "b"
  // shows the bare number 300. Month and day are missing and count as 0 and 1.
  EXPECT_EQ(view->cellText(4, TimelineSortColumn::year),
            QString::fromStdString(input.calendarsById.at("greg").formatDate(300, 0, 1)));
  EXPECT_EQ(view->cellText(4, TimelineSortColumn::plotline), "Main");
  EXPECT_EQ(view->cellText(0, TimelineSortColumn::year), "");

  // Rows open their event and show their hover.
  QTableView* table = view->table();
  // Row 2 under the title sort is "c", which is the id the tap has to report.
  const QRect row2 = table->visualRect(table->model()->index(2, 1));
  QTest::mouseMove(table->viewport(), row2.center());
  EXPECT_EQ(view->hoveredRow(), 2);
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row2.center());
  EXPECT_THAT(taps, ElementsAre("c"));
  // The title cell is capped: the table is wider than the window only through the hint.
  EXPECT_LE(table->columnWidth(0), 200 + 24);

  // The sort is on the title at this point, so the reset has a column to change back.
  view->resetSort();
  EXPECT_EQ(view->sortColumn(), TimelineSortColumn::year);
  EXPECT_TRUE(view->sortAscending());
  view->setInput({});
  EXPECT_TRUE(view->isShowingEmptyState());
  EXPECT_EQ(view->accessibleName(), "Timeline spreadsheet with 0 events");
}

// --- filter panel ---

// As the screen does: the sheet waits behind another page of a stack while
// the window opens and grows, is filled, then shown. The table takes the
// whole area, every row in view.
TEST_F(TimelineTableViewsTest, TheSheetFillsItsAreaWhenShownAfterTheWindowGrew) {
  TimelineSpreadsheetInput input;
  for (int i = 0; i < 6; ++i) input.events.push_back(dated("e" + std::to_string(i), 1900 + i, i));
  // Built by hand instead of through `host`, because the sheet has to sit in a stack with layouts.
  // It still uses the fixture's window, which owns everything below.
  window_ = std::make_unique<QWidget>();
  auto* column = new QVBoxLayout(window_.get());
  auto* pages = new QStackedWidget(window_.get());
  column->addWidget(pages);
  auto* other = new QWidget(pages);
  auto* sheet = new TimelineSpreadsheetView(AppTheme::darkTheme(), [](const TimelineEventEntity&) {}, pages);
  // The first page added becomes the current one, so the sheet is hidden when the window first
  // opens.
  pages->addWidget(other);
  pages->addWidget(sheet);
  window_->resize(800, 600);
  window_->show();
  QApplication::processEvents();
  for (const QSize size : {QSize(1280, 800), QSize(1900, 1000)}) {
    pages->setCurrentWidget(other);
    window_->resize(size);
    QApplication::processEvents();
    // The input arrives while the sheet is still hidden and before it is shown at the new size.
    // Swapping these steps would no longer cover the case described above.
    sheet->setInput(input);
    pages->setCurrentWidget(sheet);
    QApplication::processEvents();
    QTableView* table = sheet->table();
    const QWidget* area = table->parentWidget();
    ASSERT_NE(area, nullptr);
    // One pixel of slack is allowed, and the window width is printed to tell the two rounds apart.
    EXPECT_GE(table->width(), area->width() - 1) << size.width();
    EXPECT_GE(table->height(), area->height() - 1) << size.width();
    EXPECT_GE(table->viewport()->height(), 6 * table->rowHeight(0)) << size.width();
    // The second round hands over seven events instead of six, so the sheet gets changed data
    // along with its new size.
    input.events.push_back(dated("more" + std::to_string(size.width()), 2000));
  }
}

TEST(TimelineYearBound, ParsesWholeNumbersOnly) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> expected;
  };
  // Surrounding spaces and a single sign are accepted. The largest 64-bit value still parses, and
  // a number beyond it yields no bound rather than a wrapped or clamped one.
  const std::vector<Case> cases = {{"", std::nullopt},          {"-", std::nullopt},
                                   {"+", std::nullopt},         {" 12 ", 12},
                                   {"-5", -5},                  {"+7", 7},
                                   {"19a", std::nullopt},       {"1.5", std::nullopt},
                                   {"--3", std::nullopt},       {"9223372036854775807", 9223372036854775807LL},
                                   {"99999999999999999999", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseYearBound(QString::fromLatin1(c.text)), c.expected);
  }
}

// The panel under a screen that stores what it reports and passes it back.
class TimelineFilterPanelTest : public TimelineTableViewsTest {
 protected:
  // Opens an expanded panel filled with options. Each call replaces the window, so the panel of an
  // earlier call is gone afterwards.
  TimelineFilterPanel& open(int width = 1300, bool plotlines = true) {
    auto made = std::make_unique<TimelineFilterPanel>(
        AppTheme::lightTheme(),
        [this](const TimelineFilterCriteria& c) {
          // The report is stored and then handed straight back, as a screen with its own state
          // would do. `setCriteria` must not report in turn, or one keystroke would add more than
          // one entry.
          reports.push_back(c);
          panel->setCriteria(c);
        },
        [this] {
          ++clears;
          panel->setCriteria({});
        });
    // Taken before the pointer is moved away. Both callbacks go through `panel`, so it has to be
    // set before any control is used.
    panel = made.get();
    host(std::move(made), width);
    TimelineFilterPanel::Options options;
    options.characters = {{"c1", "Mara"}, {"c2", "Tomas"}};
    options.locations = {{"l1", "Harbour"}};
    if (plotlines) options.plotlines = {{"p1", "Main"}, {"p2", "Romance"}};
    panel->setOptions(options);
    // The panel starts collapsed, and its controls have to be on screen before clicks and keys are
    // sent to them.
    panel->setExpanded(true);
    QApplication::processEvents();
    return *panel;
  }
  void type(QLineEdit* field, const QString& keys) {
    // Keys go in one at a time, so the report and the criteria passed back are handled before the
    // next key. That is where a field could overwrite half-typed text.
    for (QChar k : keys) QTest::keyClicks(field, QString(k));
  }

  // Borrowed: the window owns the panel.
  TimelineFilterPanel* panel = nullptr;
  std::vector<TimelineFilterCriteria> reports;
  int clears = 0;
};

TEST_F(TimelineFilterPanelTest, YearFieldsReportOnEveryKeystrokeAndKeepWhatWasTyped) {
  open();
  type(panel->yearFromField(), "1900");
  std::vector<std::optional<std::int64_t>> froms;
  for (const auto& r : reports) froms.push_back(r.yearFrom);
  // One report per key, each carrying the number typed so far.
  EXPECT_THAT(froms, ElementsAre(1, 19, 190, 1900));

  panel->yearToField()->clear();
  // Drops the reports of the first field, so the count below covers only the "-" keystroke.
  reports.clear();
  type(panel->yearToField(), "-");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports.back().yearTo, std::nullopt);
  // A lone "-" is no number, so the bound was empty before and stays empty. Passing that unchanged
  // bound back must not wipe the field, or "-5" could never be typed.
  EXPECT_EQ(panel->yearToField()->text(), "-");
  type(panel->yearToField(), "5");
  EXPECT_EQ(reports.back().yearTo, -5);

  // A letter after 19 clears the bound, and the field follows the bound.
  panel->setCriteria(panel->criteria().copyWith(std::nullopt, std::nullopt, std::nullopt, [] {
    return std::optional<std::int64_t>(19);
  }));
  EXPECT_EQ(panel->yearFromField()->text(), "19");
  // The text becomes "19x", which does not parse. Here the bound really changes, from 19 to none,
  // so the field is emptied, unlike the lone "-" above.
  type(panel->yearFromField(), "x");
  EXPECT_EQ(reports.back().yearFrom, std::nullopt);
  EXPECT_EQ(panel->yearFromField()->text(), "");
}

TEST_F(TimelineFilterPanelTest, ChipsActivateTheHeaderAndClearAllResetsEveryControl) {
  open();
  EXPECT_EQ(panel->accessibleName(), "Timeline filters");
  EXPECT_EQ(panel->title()->text(), "Filters");
  EXPECT_TRUE(panel->clearButton()->isHidden());
  EXPECT_EQ(panel->title()->palette().color(QPalette::WindowText), AppTheme::lightTheme().colorScheme.onSurfaceVariant);

  // Chips follow the order of the options, so index 1 is "c2".
  QTest::mouseClick(panel->characterChips()[1], Qt::LeftButton);
  ASSERT_FALSE(reports.empty());
  EXPECT_THAT(reports.back().characterIds, ElementsAre("c2"));
  EXPECT_EQ(panel->title()->text(), "Filters (active)");
  EXPECT_FALSE(panel->clearButton()->isHidden());
  // A second click takes the selection back, and with no criterion left the header loses its
  // "(active)".
  QTest::mouseClick(panel->characterChips()[1], Qt::LeftButton);
  EXPECT_TRUE(reports.back().characterIds.empty());
  EXPECT_EQ(panel->title()->text(), "Filters");

  QTest::mouseClick(panel->characterChips()[0], Qt::LeftButton);
  QTest::mouseClick(panel->locationChips()[0], Qt::LeftButton);
  EXPECT_THAT(reports.back().locationIds, ElementsAre("l1"));
  QComboBox* combo = panel->plotlineDropDown()->comboBox();
  combo->setCurrentIndex(2);
  // Setting the index from code does not emit `activated`, which Qt sends only for a user's
  // choice, so the test emits it itself. Index 0 is "All plotlines", which makes index 2 the
  // second plotline, "p2".
  emit combo->activated(2);
  EXPECT_THAT(reports.back().plotlineIds, ElementsAre("p2"));
  panel->requiredControl()->segment(2)->click();
  // The third segment filters for events that are not required. That is a set value of false,
  // distinct from no filter, which is segment 0.
  EXPECT_EQ(reports.back().isRequired, std::optional<bool>(false));
  type(panel->yearFromField(), "12");
  type(panel->yearToField(), "40");

  // By now a character, a location, a plotline, the required switch and both years are set. The
  // button calls the clear callback, which passes back empty criteria, and each control has to
  // reset from those.
  panel->clearButton()->click();
  EXPECT_EQ(clears, 1);
  EXPECT_EQ(panel->yearFromField()->text(), "");
  EXPECT_EQ(panel->yearToField()->text(), "");
  for (ChoiceChip* chip : panel->characterChips()) EXPECT_FALSE(chip->isSelected());
  EXPECT_FALSE(panel->locationChips()[0]->isSelected());
  EXPECT_EQ(combo->currentText(), "All plotlines");
  EXPECT_EQ(panel->requiredControl()->selectedIndex(), 0);
  EXPECT_TRUE(panel->clearButton()->isHidden());
}

TEST_F(TimelineFilterPanelTest, StartsCollapsedAndLaysOutByBreakpoint) {
  struct Case {
    const char* name;
    int width;
    bool plotlines;
    bool oneRow;
  };
  // Each case opens a new panel in a new window: 1300 wide gives one row with or without
  // plotlines, 700 does not.
  for (const Case& c : {Case{"desktop", 1300, true, true}, Case{"tablet", 700, true, false},
                        Case{"desktop without plotlines", 1300, false, true}}) {
    SCOPED_TRACE(c.name);
    reports.clear();
    open(c.width, c.plotlines);
    EXPECT_EQ(panel->controlsInOneRow(), c.oneRow);
    // Asks whether the drop-down would show if the panel did, so the answer does not depend on the
    // window's own state. Without plotline options it is hidden.
    EXPECT_EQ(panel->plotlineDropDown()->isVisibleTo(panel), c.plotlines);
  }

  auto fresh = std::make_unique<TimelineFilterPanel>(AppTheme::lightTheme(), nullptr, nullptr);
  // This destroys the window from the last case along with its panel, so only `closed` may be used
  // from here on.
  TimelineFilterPanel* closed = host(std::move(fresh));
  EXPECT_FALSE(closed->isExpanded());
  EXPECT_FALSE(closed->body()->isVisible());
  // Clicks near the header's corner, away from its centre, to show that the header itself toggles
  // the body.
  QTest::mouseClick(closed->header(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(closed->isExpanded());
  EXPECT_TRUE(closed->body()->isVisible());
}

}  // namespace
}  // namespace tellwick::timeline
