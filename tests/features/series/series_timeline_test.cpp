/*
 * Checks how events from several books become one ordered timeline, and how the underlying story
 * reads order their rows. The first tests build entries in memory and sort them with the entry's
 * own comparison, then gather entries through replaceable source callbacks. The last test uses
 * database tables instead and reads events and characters through their repositories. The two
 * orders differ: undated events come first in the merged timeline but last in a single project's
 * list.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <random>

#include "core/database/table_test_support.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/series/domain/entities/series_timeline_entry.h"
#include "features/timeline/data/repositories/timeline_repository.h"

namespace tellwick::series {
namespace {

using ::testing::ElementsAre;

// The title repeats the id. Leaving out year, month or day makes that part missing, which is not
// the same input as 0.
timeline::TimelineEventEntity event(std::string id, std::int64_t sortOrder, std::optional<std::int64_t> year,
                                    std::optional<std::int64_t> month = std::nullopt,
                                    std::optional<std::int64_t> day = std::nullopt) {
  timeline::TimelineEventEntity e;
  e.id = std::move(id);
  e.title = e.id;
  e.sortOrder = sortOrder;
  e.year = year;
  e.month = month;
  e.day = day;
  return e;
}

// Derives the colour from the book index, as the gathering code is expected to do; the book title
// is a constant because the ordering cases do not vary it.
SeriesTimelineEntry entry(timeline::TimelineEventEntity e, int book) {
  return SeriesTimelineEntry{.event = std::move(e), .bookTitle = "B", .bookIndex = book, .bookColor = seriesBookColor(book)};
}

std::vector<std::string> ids(const std::vector<SeriesTimelineEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.event.id);
  return out;
}

// The keys are compared in the sequence year, month, book, sort order. In the third case the dates
// are equal, so both events of book 0 (sort orders 3 and 4) precede the event of book 1, although
// its sort order is 0. Each case lists its entries out of the expected order, so leaving them
// unsorted would fail.
TEST(SeriesTimeline, OrdersAsTheMergedTimelineReads) {
  struct Case {
    const char* name;
    std::vector<SeriesTimelineEntry> entries;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"undated, year 1, year 3",
       {entry(event("y3", 2, 3), 0), entry(event("undated", 1, std::nullopt), 0), entry(event("y1", 0, 1), 1)},
       {"undated", "y1", "y3"}},
      {"a missing month counts as 0",
       {entry(event("march", 0, 1200, 3), 0), entry(event("no-month", 1, 1200), 0)},
       {"no-month", "march"}},
      {"equal dates: book, then sort order",
       {entry(event("b2", 0, 5, 1, 1), 1), entry(event("b1-late", 4, 5, 1, 1), 0), entry(event("b1", 3, 5, 1, 1), 0)},
       {"b1", "b1-late", "b2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sorted = c.entries;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(ids(sorted), c.expected);
  }
  // An index as high as 8 still has to give a colour. Index 1 is the second book, whose colour the
  // gathering test below expects as well.
  EXPECT_EQ(seriesBookColor(8), 0x1976D2u);
  EXPECT_EQ(seriesBookColor(1), 0x388E3Cu);
}

// Sorting the same entries from two starting orders must give one result, which needs a comparison
// without ties. There are 17 date combinations (undated, or 4 years with no month or one of 3), 4
// sort orders and 5 books, so 340 combinations for 400 entries. Some entries must therefore agree
// in everything but id and title, and the comparison has to separate them by those.
TEST(SeriesTimeline, ARandomMixOfFiveBooksSortsOneWay) {
  // The fixed seed makes a failure repeatable.
  std::mt19937 random(20);
  std::vector<SeriesTimelineEntry> entries;
  for (int i = 0; i < 400; ++i) {
    const int book = static_cast<int>(random() % 5);
    std::optional<std::int64_t> year;
    if (random() % 3 != 0) year = static_cast<std::int64_t>(random() % 4);
    std::optional<std::int64_t> month;
    // A month is given only to entries with a year, so an undated entry never carries a partial
    // date.
    if (year && random() % 2) month = static_cast<std::int64_t>(random() % 3);
    entries.push_back(entry(event("e" + std::to_string(i), random() % 4, year, month), book));
  }
  auto first = entries;
  std::sort(first.begin(), first.end());
  auto second = entries;
  std::shuffle(second.begin(), second.end(), random);
  std::sort(second.begin(), second.end());
  EXPECT_EQ(ids(first), ids(second));
  // Checks every pair, not just neighbours: a comparison that is not transitive could order
  // neighbours correctly and still contradict itself further apart, and std::sort has undefined
  // behaviour with such a comparison. The strict less-than also rules out two entries comparing
  // equal.
  for (std::size_t i = 0; i < first.size(); ++i) {
    for (std::size_t j = i + 1; j < first.size(); ++j) {
      ASSERT_LT(first[i].compareTo(first[j]), 0) << first[i].event.id << " before " << first[j].event.id;
    }
  }
}

// A project without a title gets a name from its position, so the book at index 1 becomes "Book 2"
// and its events are still included. A failed event read is handled differently: the whole result
// is empty rather than a timeline lacking one book.
TEST(SeriesTimeline, GatheringTitlesBooksAndStopsOnAFailedRead) {
  const std::vector<SeriesBookEntity> books{{.id = "l1", .projectId = "p1"}, {.id = "l2", .projectId = "gone"}};
  SeriesTimelineSources sources;
  sources.projectTitle = [](const std::string& id) -> std::optional<std::string> {
    if (id == "p1") return "Dawn";
    return std::nullopt;
  };
  // Events are appended to the caller's vector, and the return value says whether the read worked.
  // This keeps a project with no events apart from a read that failed.
  sources.events = [](const std::string& id, std::vector<timeline::TimelineEventEntity>& events) {
    events.push_back(event(id + "-e", 0, 1));
    return true;
  };
  // Both events have year 1 and sort order 0, so the book index puts p1's event first and the
  // positions checked below are certain.
  const auto gathered = gatherSeriesTimeline(books, sources);
  ASSERT_TRUE(gathered);
  ASSERT_EQ(gathered->size(), 2u);
  EXPECT_EQ((*gathered)[0].bookTitle, "Dawn");
  EXPECT_EQ((*gathered)[1].bookTitle, "Book 2");
  EXPECT_EQ((*gathered)[1].bookColor, 0x388E3Cu);

  sources.events = [](const std::string&, std::vector<timeline::TimelineEventEntity>&) { return false; };
  EXPECT_FALSE(gatherSeriesTimeline(books, sources));
}

// Has a real database with the event and character tables, which the in-memory tests above do not
// need.
class StoryReadsTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().timelineEventsTable());
    createTable(db().characters());
  }
  void exec(const std::string& sql, const std::vector<sql::Value>& args) {
    auto done = connection().execute(sql, args);
    ASSERT_TRUE(done.ok()) << done.error().describe();
  }
};

TEST_F(StoryReadsTest, EventsComeInTimelineOrderAndCharactersByName) {
  // A default sql::Value is stored as NULL, which is how the rows below leave out a year or month.
  const auto add = [&](const std::string& id, std::int64_t sort, sql::Value year, sql::Value month) {
    exec("INSERT INTO timeline_events (id, project_id, title, sort_order, year, month, created_at, updated_at) "
         "VALUES (?, 'p1', ?, ?, ?, ?, '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
         {id, id, sort, year, month});
  };
  add("A", 3, 5, sql::Value());
  add("B", 0, 5, 2);
  add("C", 1, sql::Value(), sql::Value());
  add("D", 9, 3, sql::Value());
  add("E", 0, sql::Value(), sql::Value());
  std::vector<std::string> order;
  const auto events = timeline::TimelineRepository(db()).getEvents("p1").value();
  for (const auto& e : events) order.push_back(e.id);
  // D leads with year 3. A and B share year 5, and A's missing month sorts before month 2 even
  // though A has the larger sort order (3 against 0). The undated events come last, E before C by
  // sort orders 0 and 1.
  EXPECT_THAT(order, ElementsAre("D", "A", "B", "E", "C"));

  // Marek is inserted first but must be listed second. His row also holds a role name and a trait
  // text that cannot be read, which must yield the supporting role and no traits instead of
  // failing the whole read.
  exec("INSERT INTO characters (id, project_id, name, role, personality_traits_json, created_at, updated_at) "
       "VALUES ('c2', 'p1', 'Marek', 'villain', 'not json', '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z'),"
       " ('c1', 'p1', 'Elena', 'protagonist', '[\"brave\", 3]', '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
       {});
  const auto characters = characters::CharacterRepositoryImpl(db()).getCharacters("p1").value();
  ASSERT_EQ(characters.size(), 2u);
  EXPECT_EQ(characters[0].name, "Elena");
  EXPECT_EQ(characters[0].role, characters::CharacterRole::protagonist);
  // A non-text element is kept as its JSON text, so a later save loses nothing.
  EXPECT_THAT(characters[0].personalityTraits, ElementsAre("brave", "3"));
  EXPECT_EQ(characters[1].role, characters::CharacterRole::supporting);
  EXPECT_TRUE(characters[1].personalityTraits.empty());
}

}  // namespace
}  // namespace tellwick::series
