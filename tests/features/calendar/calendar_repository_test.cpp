/*
 * Tests how calendars are stored, listed, updated and watched, on a test database. A calendar can
 * belong to a project, to a series or to both, and a project reaches those of a series through its
 * rows in series_books. The helpers store through the repository and read back either through it,
 * with idsFor and defaultOf, or past it with column, which shows what a row really holds. One test
 * also reads the database file with the sqlcipher program.
 */
#include <gmock/gmock.h>

#include "core/database/app_database.h"
#include "core/database/table_test_support.h"
#include "core/database/tables/calendar_systems_table.h"
#include "core/database/tables/series_books_table.h"
#include "features/calendar/data/presets/calendar_presets.h"
#include "features/calendar/data/repositories/calendar_repository.h"
#include "support/outside_programs.h"

namespace tellwick::calendar {
namespace {

using ::testing::ElementsAre;

class CalendarRepositoryTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().calendarSystemsTable());
    // The repository looks up a project's series here, so the table is needed even where a test
    // joins none.
    createTable(db().seriesBooksTable());
  }

  CalendarRepository& repo() {
    // Made on first use, after SetUp has the database ready, and then kept for the rest of the
    // test.
    if (!repo_) repo_ = std::make_unique<CalendarRepository>(db());
    return *repo_;
  }
  // A calendar of the project or of a series, stored through the repository.
  CalendarSystemEntity store(const std::string& id, std::optional<std::string> project,
                             std::optional<std::string> series = std::nullopt, bool isDefault = false) {
    CalendarSystemEntity c = CalendarPresets::simpleFantasy(id, "user-1", std::move(project));
    c.seriesId = std::move(series);
    c.isDefault = isDefault;
    auto created = repo().createCalendarFromEntity(c);
    EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.error().message());
    return c;
  }
  // Writes the row by raw SQL, past the repository. Its id is made of both names, so a project can
  // join several series but each one only once.
  void joinSeries(const std::string& project, const std::string& series) {
    ASSERT_TRUE(connection()
                    .execute("INSERT INTO series_books (id, series_id, project_id, book_order, created_at) "
                             "VALUES (?, ?, ?, 1, '2024-01-01T00:00:00.000Z')",
                             {project + "-" + series, series, project})
                    .ok());
  }
  std::vector<std::string> idsFor(const std::string& project) {
    auto calendars = repo().getCalendarsForProject(project);
    // A failed read is reported here, and the test goes on with an empty list instead of touching
    // a missing value.
    EXPECT_TRUE(calendars.ok());
    std::vector<std::string> ids;
    for (const CalendarSystemEntity& c : calendars.ok() ? calendars.value() : std::vector<CalendarSystemEntity>()) {
      ids.push_back(c.id);
    }
    return ids;
  }
  // Empty when no default exists. A failing read gives the same result but also fails the test.
  std::optional<std::string> defaultOf(const std::string& project) {
    auto found = repo().getDefaultCalendar(project);
    EXPECT_TRUE(found.ok());
    if (!found.ok() || !found.value()) return std::nullopt;
    return found.value()->id;
  }
  std::string column(const std::string& id, const std::string& name) {
    // A column name cannot be bound as a parameter, so it is put into the SQL text, while the id
    // is bound.
    return rawRow("SELECT " + name + " FROM calendar_systems WHERE id = ?", {id})[name].asText();
  }

 private:
  std::unique_ptr<CalendarRepository> repo_;
};

TEST_F(CalendarRepositoryTest, AProjectSeesItsOwnCalendarsFirstThenThoseOfItsSeries) {
  joinSeries("p1", "s1");
  joinSeries("p1", "s2");
  store("series-a", std::nullopt, "s1");
  store("own-a", "p1");
  store("both", "p1", "s2");
  store("series-b", std::nullopt, "s2");
  store("own-b", "p1");
  store("other-project", "p2");
  store("other-series", std::nullopt, "s9");
  // The calendar that belongs to the project and also to one of its series is listed once, among
  // the project's own. Within each group the order is that of storing.
  EXPECT_THAT(idsFor("p1"), ElementsAre("own-a", "both", "own-b", "series-a", "series-b"));
  EXPECT_THAT(idsFor("p2"), ElementsAre("other-project"));
  EXPECT_TRUE(idsFor("p3").empty());
}

TEST_F(CalendarRepositoryTest, TheDefaultIsTheProjectsOwnElseOneOfItsSeries) {
  joinSeries("p1", "s1");
  store("own", "p1");
  store("series-default", std::nullopt, "s1", true);
  store("stranger-default", std::nullopt, "s9", true);
  // The project's own calendar is no default, so it does not stand in the way of the series' one.
  // The default of a series the project has not joined does not count.
  EXPECT_EQ(defaultOf("p1"), "series-default");
  store("own-default", "p1", std::nullopt, true);
  EXPECT_EQ(defaultOf("p1"), "own-default");
  EXPECT_EQ(defaultOf("p2"), std::nullopt);
}

TEST_F(CalendarRepositoryTest, ANewDefaultClearsThePreviousOneAndAFailedInsertKeepsIt) {
  store("first", "p1", std::nullopt, true);
  const std::string stamped = column("first", "updated_at");
  // Storing a calendar that is no default must leave the present default alone, down to its update
  // time.
  store("plain", "p1");
  EXPECT_EQ(column("first", "is_default"), "1");
  EXPECT_EQ(column("first", "updated_at"), stamped);

  store("second", "p1", std::nullopt, true);
  EXPECT_EQ(column("first", "is_default"), "0");
  // Losing the default is a change to the row, so its update time is renewed.
  EXPECT_NE(column("first", "updated_at"), stamped);
  EXPECT_EQ(defaultOf("p1"), "second");

  // A name over 255 characters and a repeated id both fail, and the default stays.
  CalendarSystemEntity tooLong = CalendarPresets::gregorian("third", "user-1", std::string("p1"));
  tooLong.isDefault = true;
  tooLong.name = std::string(256, 'n');
  // Clearing the old default and inserting the new calendar have to succeed or fail together. If
  // the clearing outlived a failed insert, the project would be left without a default.
  EXPECT_FALSE(repo().createCalendarFromEntity(tooLong).ok());
  CalendarSystemEntity repeated = CalendarPresets::gregorian("plain", "user-1", std::string("p1"));
  repeated.isDefault = true;
  EXPECT_FALSE(repo().createCalendarFromEntity(repeated).ok());
  EXPECT_EQ(defaultOf("p1"), "second");
  EXPECT_EQ(column("second", "is_default"), "1");
  EXPECT_THAT(idsFor("p1"), ElementsAre("first", "plain", "second"));
}

TEST_F(CalendarRepositoryTest, UpdatesWriteTheChangeableColumnsOnly) {
  CalendarSystemEntity c = store("c", "p1", "s1");
  const std::string created = column("c", "created_at");
  CalendarSystemEntity changed = c.copyWith({.name = "Renamed", .hoursPerDay = 30, .isDefault = true});
  // The owners are changed in the entity to show that an update does not write them: a calendar
  // cannot be moved to another project or series this way.
  changed.projectId = "elsewhere";
  changed.seriesId = std::nullopt;
  ASSERT_TRUE(repo().updateCalendar(changed).ok());
  EXPECT_EQ(column("c", "name"), "Renamed");
  EXPECT_EQ(column("c", "hours_per_day"), "30");
  EXPECT_EQ(column("c", "project_id"), "p1");
  EXPECT_EQ(column("c", "series_id"), "s1");
  EXPECT_EQ(column("c", "created_at"), created);
  // The preset has no moons, and the update keeps that as NULL instead of writing a text.
  EXPECT_TRUE(rawRow("SELECT moons_json FROM calendar_systems WHERE id = 'c'")["moons_json"].isNull());
  // An unknown id changes nothing and is no error.
  EXPECT_TRUE(repo().updateCalendar(CalendarPresets::gregorian("missing", "u")).ok());
  auto read = repo().getCalendarsForProject("p1");
  ASSERT_TRUE(read.ok());
  ASSERT_EQ(read.value().size(), 1u);
  EXPECT_EQ(read.value()[0].name, "Renamed");
  EXPECT_EQ(read.value()[0].months, c.months);
}

TEST_F(CalendarRepositoryTest, AStoredPresetWithoutMoonsHoldsNullAsAnOutsideToolReadsIt) {
  store("fantasy", "p1");
  ASSERT_TRUE(repo().createCalendarFromEntity(CalendarPresets::gregorian("earth", "user-1", std::string("p1"))).ok());
  // quote() writes a missing value as the bare word NULL and a text in single quotes, so the two
  // cannot be confused. Without it, joining a NULL with || would make the whole row NULL.
  const QString sql = QStringLiteral("SELECT id || ':' || quote(moons_json) FROM calendar_systems ORDER BY id;");
  const auto run = testing::runOutsideProgram(
      "sqlcipher",
      {"-cmd", QString::fromStdString(keyPragma()), path("tables.db"), sql},
      "sqlcipher");
  ASSERT_TRUE(run);
  ASSERT_EQ(run->exitCode, 0) << run->errors.toStdString();
  const QStringList lines = QString::fromUtf8(run->output).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << run->output.toStdString();
  // The moons do not depend on the id, so a freshly made preset gives the expected text.
  EXPECT_EQ(lines[0].toStdString(), "earth:'" + *CalendarPresets::gregorian("e", "u").moonsJsonString() + "'");
  EXPECT_EQ(lines[1].toStdString(), "fantasy:NULL");
}

TEST_F(CalendarRepositoryTest, TheWatchFiltersByTheSeriesReadAtEachDelivery) {
  store("own", "p1");
  store("series", std::nullopt, "s1");
  // The callback writes here by reference, so this is declared before the subscription and
  // outlives it.
  std::vector<std::vector<std::string>> deliveries;
  Subscription watching = repo().watchCalendars("p1").listen([&](const std::vector<CalendarSystemEntity>& calendars) {
    std::vector<std::string> ids;
    for (const CalendarSystemEntity& c : calendars) ids.push_back(c.id);
    deliveries.push_back(ids);
  });
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !deliveries.empty(); }));
  EXPECT_THAT(deliveries.back(), ElementsAre("own"));

  joinSeries("p1", "s1");
  QCoreApplication::processEvents();
  // Waits for a delivery that must not come: joining a series changes series_books, and that alone
  // does not wake the watch.
  tellwick::testing::waitUntil([&] { return deliveries.size() > 1; }, 300);
  EXPECT_EQ(deliveries.size(), 1u);

  // This calendar belongs to another project and is not listed itself. Its insert wakes the watch,
  // which then reads the project's series anew and so finds the one joined above.
  store("stranger", "p2");
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return deliveries.size() > 1; }));
  EXPECT_THAT(deliveries.back(), ElementsAre("own", "series"));
}

}  // namespace
}  // namespace tellwick::calendar
