/*
 * Exercises the series repository against a real test database holding six tables: projects,
 * series, book links, shared characters, their overrides and continuity facts. Rows that the
 * repository would not write itself, such as null orders, gaps or duplicate links, go in through
 * raw SQL, and the repository's answers are then compared with raw counts. Each test starts with
 * freshly created tables, while table-driven tests clear their rows between cases. The last test
 * goes the other way and listens to the repository's streams while it writes.
 */
#include <gmock/gmock.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "core/database/operations/project_operations.h"
#include "core/database/table_test_support.h"
#include "features/series/data/repositories/series_repository.h"

namespace tellwick::series {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::DatabaseTest;

// Creates just the tables these tests touch. The base SetUp() has to run first, because db() is
// used straight after it.
class SeriesRepositoryTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().projectsTable());
    createTable(db().seriesTable());
    createTable(db().seriesBooksTable());
    createTable(db().sharedCharactersTable());
    createTable(db().sharedCharacterOverridesTable());
    createTable(db().continuityFactsTable());
  }

  // Builds a new repository on each call, so nothing a test sees can come from state held in an
  // earlier repository object; what carries over is in the database. The callback supplies the
  // user id that createSeries() stores with a row.
  SeriesRepository repo() { return SeriesRepository(db(), [] { return std::optional<std::string>("user-1"); }); }

  // Returns void because ASSERT_TRUE needs a void function. A failure here leaves only this
  // helper, so the calling test is marked failed but goes on running.
  void exec(const std::string& sql, const std::vector<sql::Value>& args = {}) {
    auto done = connection().execute(sql, args);
    ASSERT_TRUE(done.ok()) << done.error().describe();
  }
  // The table name and the condition are pasted into the SQL text, so variable values belong in
  // args and are bound to the question marks. The default condition "1" holds for every row and
  // counts the whole table.
  std::int64_t count(const std::string& table, const std::string& where = "1", const std::vector<sql::Value>& args = {}) {
    return rawRow("SELECT COUNT(*) AS n FROM " + table + " WHERE " + where, args)["n"].asInt();
  }
  // Uses the id as the name too. An empty sortOrder is bound as a default sql::Value, which stores
  // NULL, a state the createSeries() calls in these tests do not produce.
  void addRawSeries(const std::string& id, std::optional<std::int64_t> sortOrder) {
    exec("INSERT INTO series (id, name, description, sort_order, created_at, updated_at) "
         "VALUES (?, ?, '', ?, '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
         {id, id, sortOrder ? sql::Value(*sortOrder) : sql::Value()});
  }
  // Writes a link with the given order and no check for an existing link, which is how the tests
  // get gaps and duplicates that addBookToSeries() would avoid.
  void addRawBook(const std::string& id, const std::string& seriesId, const std::string& projectId,
                  std::int64_t order, const std::string& createdAt = "2024-01-01T00:00:00.000Z") {
    exec("INSERT INTO series_books (id, series_id, project_id, book_order, created_at) VALUES (?, ?, ?, ?, ?)",
         {id, seriesId, projectId, order, createdAt});
  }
  // Reduces the links to project and order, in the sequence the repository returned them, so that
  // one comparison checks both the sorting and the stored numbers.
  std::vector<std::pair<std::string, std::int64_t>> bookOrders(const std::string& seriesId) {
    std::vector<std::pair<std::string, std::int64_t>> out;
    // Held in a local so that the list outlives the loop; a range-for directly over value() of a
    // temporary result could read a destroyed object.
    const auto books = repo().getBooksInSeries(seriesId).value();
    for (const auto& b : books) out.emplace_back(b.projectId, b.bookOrder);
    return out;
  }
};

// A new series gets the largest stored order plus 1000, so 1000 and 2000 lead to 3000. With no
// rows, or only null orders, the base is 0 and the result 1000. From kMax - 10 the sum would
// overflow a signed 64-bit integer, so the expected order stops at kMax.
TEST_F(SeriesRepositoryTest, NewSeriesGoPastTheLargestSortOrder) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* name;
    std::vector<std::optional<std::int64_t>> existing;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"first series", {}, 1000},
      {"after 1000 and 2000", {1000, 2000}, 3000},
      {"null orders do not count", {std::nullopt, std::nullopt}, 1000},
      {"no overflow at the top", {kMax - 10}, kMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the "Saga" row and the raw rows of the previous case would count towards the
    // largest order, and the reused ids "s0" and "s1" would appear twice.
    exec("DELETE FROM series");
    for (std::size_t i = 0; i < c.existing.size(); ++i) addRawSeries("s" + std::to_string(i), c.existing[i]);
    auto created = repo().createSeries("Saga", "Long");
    ASSERT_TRUE(created.ok()) << created.error().message();
    EXPECT_EQ(created.value().sortOrder, c.expected);
    // Reading the row back must give an equal entity, so what createSeries() returns has to match
    // what was stored, down to the timestamps if equality covers them.
    EXPECT_EQ(repo().getSeriesById(created.value().id).value(), created.value());
  }
  // The rows of the last case are still there, since the delete runs only at the start of a case.
  EXPECT_EQ(rawRow("SELECT user_id FROM series WHERE name = 'Saga' LIMIT 1")["user_id"].asText(), "user-1");
}

// A null order reads as 0 and lists first. The two rows at 2000 are inserted as "b" then "a" and
// must come back as "a" then "b", so insertion order does not settle a tie. Name and id are equal
// in these rows, so the test leaves open which of them does.
TEST_F(SeriesRepositoryTest, SeriesListOrderAndNullSortOrder) {
  addRawSeries("b", 2000);
  addRawSeries("a", 2000);
  addRawSeries("z", std::nullopt);
  std::vector<std::pair<std::string, std::int64_t>> listed;
  const auto all = repo().getAllSeries().value();
  for (const auto& s : all) listed.emplace_back(s.id, s.sortOrder);
  EXPECT_THAT(listed, ElementsAre(std::pair<std::string, std::int64_t>{"z", 0}, std::pair<std::string, std::int64_t>{"a", 2000},
                                  std::pair<std::string, std::int64_t>{"b", 2000}));
}

TEST_F(SeriesRepositoryTest, RefusedNamesWriteNothing) {
  // Covers an empty name and one of 256 characters. The count after the loop shows that a refusal
  // happens before any row is written.
  for (const std::string& name : {std::string(), std::string(256, 'n')}) {
    SCOPED_TRACE(name.size());
    EXPECT_FALSE(repo().createSeries(name, "").ok());
  }
  EXPECT_EQ(count("series"), 0);
}

// Adding is idempotent for a pair of series and project: the second call for p1 in s1 returns the
// stored link, id and order included, and the table stays at two rows. No series or project rows
// exist here, so adding a link does not depend on them.
TEST_F(SeriesRepositoryTest, AddingAnExistingBookReturnsTheSameLink) {
  const auto first = repo().addBookToSeries("p1", "s1").value();
  const auto second = repo().addBookToSeries("p2", "s1").value();
  EXPECT_EQ(first.bookOrder, 0);
  EXPECT_EQ(second.bookOrder, 1);

  const auto again = repo().addBookToSeries("p1", "s1");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value(), first);
  EXPECT_EQ(count("series_books"), 2);

  // Another series makes a link of its own.
  const auto elsewhere = repo().addBookToSeries("p1", "s2").value();
  EXPECT_NE(elsewhere.id, first.id);
  // Orders are counted within a series, so the first book of s2 starts at 0 although s1 already
  // holds orders 0 and 1.
  EXPECT_EQ(elsewhere.bookOrder, 0);
}

// The next order is the highest one plus one, not the number of books: with orders 0 and 5 the new
// book gets 6, where counting would give 2. Removing the book at 5 then leaves 0 and 6 as they
// are.
TEST_F(SeriesRepositoryTest, NewBooksGoAfterTheHighestOrderAndGapsStay) {
  addRawBook("b0", "s", "p0", 0);
  addRawBook("b5", "s", "p5", 5);
  EXPECT_EQ(repo().addBookToSeries("p6", "s").value().bookOrder, 6);

  ASSERT_TRUE(repo().removeBookFromSeries("b5").ok());
  EXPECT_THAT(bookOrders("s"), ElementsAre(std::pair<std::string, std::int64_t>{"p0", 0},
                                           std::pair<std::string, std::int64_t>{"p6", 6}));

  // A reorder rewrites the orders as positions; an unknown id changes nothing.
  const auto books = repo().getBooksInSeries("s").value();
  // Orders come from the position in the passed list, and the unknown id uses up its position: p6
  // gets 0, "missing" takes 1 without touching a row, and p0 gets 2.
  ASSERT_TRUE(repo().batchReorderBooks({books[1].id, "missing", books[0].id}).ok());
  EXPECT_THAT(bookOrders("s"), ElementsAre(std::pair<std::string, std::int64_t>{"p6", 0},
                                           std::pair<std::string, std::int64_t>{"p0", 2}));
}

// Two links for the same project can already be stored, so the lookup must accept more than one
// match. The link returned is "early", which has the lower order and the earlier creation time
// though it was inserted second. No third link is added and neither duplicate is removed.
TEST_F(SeriesRepositoryTest, DuplicateLinksFromSyncAreTolerated) {
  addRawBook("late", "s", "p", 3, "2024-02-01T00:00:00.000Z");
  addRawBook("early", "s", "p", 1, "2024-01-01T00:00:00.000Z");
  const auto link = repo().addBookToSeries("p", "s");
  ASSERT_TRUE(link.ok()) << link.error().message();
  EXPECT_EQ(link.value().id, "early");
  EXPECT_EQ(count("series_books"), 2);
}

// Fills two series with the same kinds of rows and deletes one. The surviving series is what shows
// that each delete is limited to its own series.
TEST_F(SeriesRepositoryTest, DeleteSeriesRemovesItsRowsAndKeepsTheProjects) {
  database::ProjectsTableCompanion project;
  project.id = std::string("p1");
  project.title = std::string("Book one");
  ASSERT_TRUE(database::ProjectOperations(db()).insertProject(project).ok());

  const auto doomed = repo().createSeries("Doomed", "").value();
  const auto kept = repo().createSeries("Kept", "").value();
  // Each series gets exactly one row per dependent table, which is why the later counts can expect
  // 0 for the deleted series and 1 for the other. Both link to the same project, p1.
  for (const auto* id : {&doomed.id, &kept.id}) {
    ASSERT_TRUE(repo().addBookToSeries("p1", *id).ok());
    const auto shared = repo().promoteCharacterToSeries(Json::object(), "Ann", *id, "c1").value();
    exec("INSERT INTO shared_character_overrides (id, shared_character_id, project_id, override_data, created_at, "
         "updated_at) VALUES (?, ?, 'p1', '{}', '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
         {"o-" + *id, shared.id});
    ASSERT_TRUE(db().continuityFactsTable()
                    .insert(database::ContinuityFactsTableCompanion::insert("f-" + *id, *id, "Ann has blue eyes",
                                                                            DateTime::nowUtc(), DateTime::nowUtc()))
                    .ok());
  }

  ASSERT_TRUE(repo().deleteSeries(doomed.id).ok());
  // Deleting an id that does not exist counts as success, so callers need not check first.
  ASSERT_TRUE(repo().deleteSeries("no-such-series").ok());

  // A missing series is a successful read with an empty optional, not an error.
  EXPECT_FALSE(repo().getSeriesById(doomed.id).value().has_value());
  for (const char* table : {"series_books", "shared_characters", "continuity_facts"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(count(table, "series_id = ?", {doomed.id}), 0);
    EXPECT_EQ(count(table, "series_id = ?", {kept.id}), 1);
  }
  // Overrides carry no series id in these rows; they hang on the shared character. They are
  // therefore checked apart from the loop, by total and by the id of the one that must remain.
  EXPECT_EQ(count("shared_character_overrides"), 1);
  EXPECT_EQ(count("shared_character_overrides", "id = ?", {"o-" + kept.id}), 1);
  EXPECT_EQ(count("projects"), 1);
}

// Stored base data that is valid JSON but no object ("[]") and text that does not parse ("x") both
// read as an empty object, so one bad row cannot make the whole list fail.
TEST_F(SeriesRepositoryTest, SharedCharacterBaseDataThatIsNoObjectReadsEmpty) {
  struct Case {
    const char* stored;
    Json expected;
  };
  const Case cases[] = {
      {"[]", Json::object()},
      {"x", Json::object()},
      {"{}", Json::object()},
      {R"({"role":"minor","age":40})", Json{{"role", "minor"}, {"age", 40}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Every case inserts the same id, so the previous row has to go first.
    exec("DELETE FROM shared_characters");
    exec("INSERT INTO shared_characters (id, series_id, source_character_id, name, base_data, created_at, updated_at) "
         "VALUES ('sc', 's', 'c', 'Ann', ?, '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
         {std::string(c.stored)});
    const auto shared = repo().getSharedCharacters("s").value();
    // Stops the test before front(), which is undefined on an empty vector.
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared.front().baseData, c.expected);
  }
}

// Zed is promoted before Amy, yet the list must start with Amy, so the order comes from the name.
// Removing Zed takes his override along and leaves Amy in place.
TEST_F(SeriesRepositoryTest, PromotedCharactersListByNameAndLeaveWithTheirOverrides) {
  PromotedCharacterFields character;
  character.role = "protagonist";
  character.age = 30;
  const Json base = sharedCharacterBaseData(character);
  const auto zed = repo().promoteCharacterToSeries(base, "Zed", "s", "c-zed").value();
  const auto amy = repo().promoteCharacterToSeries(Json::object(), "Amy", "s", "c-amy").value();
  EXPECT_EQ(zed.baseData, base);
  EXPECT_THAT(repo().getSharedCharacters("s").value(), ElementsAre(amy, zed));

  exec("INSERT INTO shared_character_overrides (id, shared_character_id, project_id, override_data, created_at, "
       "updated_at) VALUES ('o', ?, 'p', '{}', '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
       {zed.id});
  ASSERT_TRUE(repo().removeSharedCharacter(zed.id).ok());
  EXPECT_THAT(repo().getSharedCharacters("s").value(), ElementsAre(amy));
  EXPECT_EQ(count("shared_character_overrides"), 0);
}

// Compares the dumped text, because the order of the keys is part of what is checked. An unset
// field is left out, as is an empty trait list, while a field set to an empty string is kept:
// occupation "" appears in the output of the sparse character.
TEST(SharedCharacterBaseData, WritesOnlyWhatTheCharacterHasInFixedOrder) {
  PromotedCharacterFields sparse;
  sparse.role = "minor";
  sparse.occupation = "";
  sparse.backstory = "Lost";
  PromotedCharacterFields full;
  full.role = "antagonist";
  full.fullName = "Mara Vell";
  full.physicalDescription = "Tall";
  full.age = 41;
  full.birthday = "Spring";
  full.gender = "f";
  full.occupation = "Smith";
  full.personalityTraits = {"calm", "proud"};
  full.backstory = "Exiled";
  struct Case {
    const char* name;
    PromotedCharacterFields character;
    std::string expected;
  };
  const Case cases[] = {
      {"no full name, no traits", sparse,
       R"({"role":"minor","occupation":"","backstory":"Lost"})"},
      {"everything", full,
       R"({"fullName":"Mara Vell","role":"antagonist","physicalDescription":"Tall","age":41,"birthday":"Spring",)"
       R"("gender":"f","occupation":"Smith","personalityTraits":["calm","proud"],"backstory":"Exiled"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sharedCharacterBaseData(c.character).dump(), c.expected);
  }
}

// Each stream must deliver a list again after its table changes. The vectors are declared before
// the subscriptions that write to them, so they are destroyed after them. The repository used for
// listening is a temporary, so a subscription has to work beyond its lifetime.
TEST_F(SeriesRepositoryTest, WatchesFollowTheirTables) {
  std::vector<std::vector<std::string>> names;
  auto sub = repo().watchAllSeries().listen([&](const std::vector<SeriesEntity>& list) {
    std::vector<std::string> n;
    for (const auto& s : list) n.push_back(s.name);
    names.push_back(n);
  });
  // The first list may arrive later than listen() returns. Waiting for it before creating a series
  // pins down the empty starting list, and guarantees that names.back() is valid in the next wait.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !names.empty(); }));
  EXPECT_THAT(names.back(), IsEmpty());
  const auto saga = repo().createSeries("Saga", "").value();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return names.back() == std::vector<std::string>{"Saga"}; }));

  std::vector<std::size_t> bookCounts;
  auto books = repo().watchBooksInSeries(saga.id).listen(
      [&](const std::vector<SeriesBookEntity>& list) { bookCounts.push_back(list.size()); });
  ASSERT_TRUE(repo().addBookToSeries("p", saga.id).ok());
  ASSERT_TRUE(repo().addBookToSeries("p", "other").ok());
  // The link in "other" belongs to another series, so the last count has to be 1 and not 2. The
  // emptiness test comes first because back() is undefined before the first delivery.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !bookCounts.empty() && bookCounts.back() == 1u; }));
}

}  // namespace
}  // namespace tellwick::series
