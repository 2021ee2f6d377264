/*
 * Builds the stage for the calendar screen tests: a database with its tables, repositories over
 * it, and a CalendarViewScreen in a real window. A test first stores calendars and events, then
 * calls open(), which makes the bloc through services(), hands it to the screen and waits for the
 * first load. From then on writes through the repositories reach the screen by the bloc and the
 * watched event list, so tests wait for a result instead of reading it at once. TearDown takes the
 * parts down in the reverse direction, the screen first and the database last.
 */
#pragma once

// A project's calendars and timeline events in a real database, the route's
// CalendarBloc over them and the month view in a window of its own.

#include <QApplication>
#include <QBoxLayout>
#include <QTest>

#include <memory>
#include <optional>
#include <string>

#include "core/database/app_database.h"
#include "core/database/table_test_support.h"
#include "core/database/tables/calendar_systems_table.h"
#include "core/database/tables/series_books_table.h"
#include "core/database/tables/timeline_events_table.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/utils/app_snack_bar.h"
#include "features/calendar/bloc/calendar_bloc.h"
#include "features/calendar/presentation/screens/calendar_editor_screen.h"
#include "features/calendar/presentation/screens/calendar_editor_widgets.h"
#include "features/calendar/presentation/screens/calendar_view_screen.h"
#include "features/timeline/data/repositories/timeline_repository.h"
#include "platform/fonts/font_registry.h"
#include "support/test_support.h"

namespace tellwick::calendar::testing {

using tellwick::testing::waitUntil;

// A calendar made from one of the editor's templates.
inline CalendarSystemEntity templateCalendar(const std::string& id, const std::string& name, int preset = 0,
                                             const std::string& project = "p1") {
  // The preset is an unchecked index into the editor's list, so it must lie within it. The tests
  // use 0 for the calendar they call Earth and 1 for the lunar one.
  const CalendarEditorPreset& p = calendarEditorPresets()[static_cast<std::size_t>(preset)];
  CalendarSystemEntity c;
  c.id = id;
  c.userId = "user-1";
  c.projectId = project;
  c.name = name;
  c.description = p.description.toStdString();
  c.months = p.months;
  c.weekdays = p.weekdays;
  c.eras = p.eras;
  c.hoursPerDay = p.hoursPerDay;
  c.leapRules = p.leapRules;
  c.moons = p.moons;
  c.createdAt = DateTime::now();
  c.updatedAt = c.createdAt;
  return c;
}

// Hidden bars are left out, so a message that has already gone does not count.
inline QStringList snackBarTexts(const QWidget& window) {
  QStringList texts;
  for (const AppSnackBar* bar : window.findChildren<AppSnackBar*>()) {
    if (bar->isVisible()) texts << bar->text();
  }
  return texts;
}

class CalendarScreenTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // Static, so the registry is built once, in the first SetUp of the process, and lives on for
    // the tests after it.
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    applyTheme(*qApp, AppTheme::lightTheme());
    createTable(db().calendarSystemsTable());
    createTable(db().seriesBooksTable());
    createTable(db().timelineEventsTable());
    calendars = std::make_shared<CalendarRepository>(db());
    events = std::make_shared<timeline::TimelineRepository>(db());
    window.resize(1000, 760);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
  }
  // The window is a member and outlives this call, so the screen is deleted by hand: left to its
  // parent, it would still be there after the bloc is closed and the database torn down. The bloc
  // is null in a test that never called open().
  void TearDown() override {
    delete screen;
    screen = nullptr;
    if (bloc) bloc->close();
    DatabaseTest::TearDown();
  }

  // A failed ASSERT here leaves this helper only; the test goes on with the failure recorded.
  void store(const CalendarSystemEntity& c) { ASSERT_TRUE(calendars->createCalendarFromEntity(c).ok()); }
  // The month is a zero-based index while the day counts from 1: 2024, 2, 15 is 15 March in the
  // Earth calendar. Without a colour the grid falls back on the theme's primary colour.
  void addEvent(const std::string& calendarId, std::int64_t year, std::int64_t month, std::int64_t day,
                std::optional<std::int64_t> color = std::nullopt, const std::string& title = "Event") {
    timeline::NewTimelineEvent e;
    e.projectId = "p1";
    e.title = title;
    e.calendarSystemId = calendarId;
    e.year = year;
    e.month = month;
    e.day = day;
    e.color = color;
    ASSERT_TRUE(events->createEvent(e).ok());
  }

  // Each call replaces the fixture's bloc and queues the load for project p1, the project that
  // stored calendars and events belong to by default.
  CalendarViewServices services() {
    CalendarViewServices s;
    bloc = std::make_shared<CalendarBloc>(calendars);
    bloc->add(LoadCalendars("p1"));
    s.bloc = bloc;
    // Reads the look at the time of the call, so a test can assign another theme and have the open
    // screen pick it up.
    s.theme = [this] { return look; };
    auto repo = events;
    s.watchEventMarks = [repo](const std::string& id, std::function<void(std::vector<CalendarEventMark>)> deliver) {
      // The plotline map is empty, so a mark carries the event's own colour or none.
      return repo->watchEvents(id).listen([deliver](const std::vector<timeline::TimelineEventEntity>& list) {
        deliver(calendarEventMarks(list, {}));
      });
    };
    s.signedInUserId = [this] { return signedInUser; };
    return s;
  }
  // The month view over the stored calendars, once they have loaded.
  void open() {
    // The window becomes the screen's parent, and services() has set the bloc by the time the
    // constructor runs.
    screen = new CalendarViewScreen(QStringLiteral("p1"), services(), &window);
    window.layout()->addWidget(screen);
    window.show();
    QApplication::setActiveWindow(&window);
    // Any state other than loading ends the wait, an error too, so tests check which body is
    // shown.
    ASSERT_TRUE(waitUntil([&] { return !std::holds_alternative<CalendarLoading>(bloc->state()); }));
    QApplication::processEvents();
  }
  // Null unless the calendars are loaded. The pointer leads into the bloc's current state, so
  // fetch it again after anything that may change that state.
  const CalendarsLoaded* loaded() const { return std::get_if<CalendarsLoaded>(&bloc->state()); }

  std::shared_ptr<CalendarRepository> calendars;
  std::shared_ptr<timeline::TimelineRepository> events;
  std::shared_ptr<CalendarBloc> bloc;
  std::optional<std::string> signedInUser;
  ThemeData look = AppTheme::lightTheme();
  QWidget window;
  CalendarViewScreen* screen = nullptr;
};

}  // namespace tellwick::calendar::testing
