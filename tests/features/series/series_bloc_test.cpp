/*
 * Drives the series bloc with events and checks the states it emits, over a real database. Opening
 * a series loads its books and shared characters and starts a watch on the books, so writes made
 * through the repository alone also reach the open page. Reordering goes through helper functions
 * that turn a drop or a move into a full list of book ids, which the bloc stores and reloads.
 * Results of events can be read right after add, while changes from a watch need the event loop
 * and a wait.
 */
#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "features/series/bloc/series_bloc.h"
#include "platform/log/debug_log.h"
#include "features/series/bloc/series_book_moves.h"
#include "features/series/data/repositories/series_repository.h"

namespace tellwick::series {
namespace {

using ::testing::ElementsAre;
using tellwick::testing::waitUntil;

class SeriesBlocTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().seriesTable());
    createTable(db().seriesBooksTable());
    createTable(db().sharedCharactersTable());
    createTable(db().sharedCharacterOverridesTable());
    createTable(db().continuityFactsTable());
    repo = std::make_shared<SeriesRepository>(db());
  }
  // The bloc is released first because it works on the repository, and the repository before the
  // database.
  void TearDown() override {
    bloc.reset();
    repo.reset();
    DatabaseTest::TearDown();
  }
  // Replaces any earlier bloc and clears its recorded states. Listening starts before the first
  // event, and the initial state is not recorded, so the list holds only what the events cause.
  SeriesBloc& makeBloc() {
    bloc = std::make_unique<SeriesBloc>(repo);
    states.clear();
    recording = bloc->stream().listen([this](const SeriesState& s) { states.push_back(s); });
    return *bloc;
  }
  const SeriesDetailLoaded* detail() const { return std::get_if<SeriesDetailLoaded>(&bloc->state()); }
  // Renders each book as project@order. The list is empty when no detail is loaded, which lets the
  // wait conditions call it in any state.
  std::vector<std::string> bookProjects() const {
    std::vector<std::string> out;
    if (detail()) {
      for (const auto& b : detail()->books) out.push_back(b.projectId + "@" + std::to_string(b.bookOrder));
    }
    return out;
  }

  std::shared_ptr<SeriesRepository> repo;
  std::unique_ptr<SeriesBloc> bloc;
  std::vector<SeriesState> states;
  Subscription recording;
};

TEST_F(SeriesBlocTest, AnUnknownSeriesIsNotFoundAndStartsNoWatch) {
  makeBloc().add(LoadSeriesDetail{"missing"});
  // The exact list also shows that no detail state was emitted between loading and the error.
  EXPECT_THAT(states, ElementsAre(SeriesState(SeriesLoading{}), SeriesState(SeriesError{"Series not found"})));
  EXPECT_FALSE(bloc->isWatchingBooks());
  bloc->add(LoadSeriesDetail{"missing"});
  EXPECT_FALSE(bloc->isWatchingBooks());
}

TEST_F(SeriesBlocTest, ABookAddedElsewhereReloadsTheOpenDetail) {
  const auto saga = repo->createSeries("Saga", "").value();
  repo->addBookToSeries("p1", saga.id).value();
  makeBloc().add(LoadSeriesDetail{saga.id});
  ASSERT_NE(detail(), nullptr);
  EXPECT_TRUE(bloc->isWatchingBooks());
  EXPECT_THAT(bookProjects(), ElementsAre("p1@0"));

  // The home grid, another screen or sync writes the table.
  repo->addBookToSeries("p2", saga.id).value();
  // The write did not go through the bloc, so the second book appears only once the watch has
  // delivered.
  ASSERT_TRUE(waitUntil([&] { return bookProjects().size() == 2; }));
  EXPECT_THAT(bookProjects(), ElementsAre("p1@0", "p2@1"));

  // Renaming elsewhere does not reload; the watch only follows books.
  const std::size_t before = states.size();
  ASSERT_TRUE(repo->updateSeriesDetails(saga.id, "Renamed", "").ok());
  // Gives a wrongly started reload the chance to run before the states are counted. Without this
  // the comparison could pass too early.
  QCoreApplication::processEvents();
  EXPECT_EQ(states.size(), before);
  // The page keeps the old name until something else reloads the detail.
  EXPECT_EQ(detail()->series.name, "Saga");
}

TEST_F(SeriesBlocTest, MovesRenumberTheShownBooks) {
  const auto saga = repo->createSeries("Saga", "").value();
  for (const char* p : {"A", "B", "C", "D"}) repo->addBookToSeries(p, saga.id).value();
  makeBloc().add(LoadSeriesDetail{saga.id});

  struct Case {
    const char* name;
    std::function<std::optional<std::vector<std::string>>(const std::vector<SeriesBookEntity>&)> move;
    std::vector<std::string> expected;
  };
  // The rows build on each other, each starting from the order the one before left, so their
  // sequence matters. After the third row the books stand as A, D, B, C, and moving index 1 to
  // index 2 puts D behind B. A drop names the book and the target index, a move names both
  // indexes.
  const Case cases[] = {
      {"A dropped on C", [](const auto& b) { return bookIdsAfterDrop(b, "A", 2); }, {"B@0", "C@1", "A@2", "D@3"}},
      {"back to A B C D", [](const auto& b) { return bookIdsAfterDrop(b, "A", 0); }, {"A@0", "B@1", "C@2", "D@3"}},
      {"D dropped on B", [](const auto& b) { return bookIdsAfterDrop(b, "D", 1); }, {"A@0", "D@1", "B@2", "C@3"}},
      {"Move Later on D", [](const auto& b) { return bookIdsAfterMove(b, 1, 2); }, {"A@0", "B@1", "D@2", "C@3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ids = c.move(detail()->books);
    // The helpers return nothing when the order would not change or the input is out of range, so
    // the result must be checked before it is dereferenced.
    ASSERT_TRUE(ids);
    bloc->add(ReorderBook{saga.id, *ids});
    EXPECT_THAT(bookProjects(), ::testing::ElementsAreArray(c.expected));
  }
  // The rows above end in A, B, D, C, so A is already at index 0 here.
  EXPECT_FALSE(bookIdsAfterDrop(detail()->books, "A", 0));   // onto itself
  EXPECT_FALSE(bookIdsAfterMove(detail()->books, 0, -1));    // Move Earlier on the first book
  EXPECT_FALSE(bookIdsAfterDrop(detail()->books, "Z", 1));   // not a shown book
}

TEST_F(SeriesBlocTest, GapsAndDuplicatesReadInOrderThenCreationAndCloseAtTheNextMove) {
  const auto saga = repo->createSeries("Saga", "").value();
  // Inserts directly to create a gap and a repeated order number. The rows go in opposite to the
  // expected order, so the insertion order cannot produce the right result by chance.
  const auto exec = [&](const std::string& id, const std::string& project, int order, const std::string& created) {
    ASSERT_TRUE(connection()
                    .execute("INSERT INTO series_books (id, series_id, project_id, book_order, created_at) "
                             "VALUES (?, ?, ?, ?, ?)",
                             {id, saga.id, project, order, created})
                    .ok());
  };
  exec("l1", "late", 5, "2024-01-03T00:00:00.000Z");
  exec("l2", "second", 2, "2024-01-02T00:00:00.000Z");
  exec("l3", "first", 2, "2024-01-01T00:00:00.000Z");
  makeBloc().add(LoadSeriesDetail{saga.id});
  // Both books with order 2 are sorted by creation time, and the stored numbers are shown as they
  // are: loading does not renumber.
  EXPECT_THAT(bookProjects(), ElementsAre("first@2", "second@2", "late@5"));

  bloc->add(ReorderBook{saga.id, *bookIdsAfterMove(detail()->books, 2, 1)});
  // Moving index 2 to index 1 puts "late" between the other two, and saving the complete list
  // numbers it from 0, which turns 2, 2, 5 into 0, 1, 2.
  EXPECT_THAT(bookProjects(), ElementsAre("first@0", "late@1", "second@2"));
}

// A watch whose read fails no longer leaves the page stale without a trace.
TEST_F(SeriesBlocTest, AFailedWatchShowsTheErrorStateAndIsLogged) {
  const auto saga = repo->createSeries("Saga", "").value();
  repo->addBookToSeries("p1", saga.id).value();
  // Created before the bloc so that it is already listening when the watch fails.
  LogCapture log;
  makeBloc().add(LoadSeriesDetail{saga.id});
  ASSERT_NE(detail(), nullptr);
  ASSERT_TRUE(connection().execute("DROP TABLE series_books").ok());
  // Announces a change to the table so that the watch reads again, and that read fails because the
  // table is gone.
  connection().notifyTablesChanged({"series_books"});
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<SeriesError>(bloc->state()); }));
  EXPECT_THAT(std::get<SeriesError>(bloc->state()).message, ::testing::StartsWith("Failed to load series detail: "));
  EXPECT_TRUE(log.contains(QStringLiteral("SeriesBloc::watchBooks: watch error for series ") + QString::fromStdString(saga.id)));

  // A fresh bloc is needed to start from a clean list of states. The series list still loads here
  // although the books table has been dropped.
  makeBloc().add(LoadSeriesList{});
  ASSERT_TRUE(std::holds_alternative<SeriesListLoaded>(bloc->state()));
  ASSERT_TRUE(connection().execute("DROP TABLE series").ok());
  connection().notifyTablesChanged({"series"});
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<SeriesError>(bloc->state()); }));
  // The list has its own watch and its own error text, different from those of the detail.
  EXPECT_THAT(std::get<SeriesError>(bloc->state()).message, ::testing::StartsWith("Failed to load series: "));
  EXPECT_TRUE(log.contains(QStringLiteral("SeriesBloc::onLoadSeriesList: watch error")));
}

TEST_F(SeriesBlocTest, PromotedAndRemovedCharactersReloadAndFailuresKeepTheirText) {
  const auto saga = repo->createSeries("Saga", "").value();
  repo->addBookToSeries("p1", saga.id).value();
  makeBloc().add(LoadSeriesDetail{saga.id});
  bloc->add(PromoteCharacter{saga.id, "c1", "Elena", Json{{"role", "protagonist"}}});
  ASSERT_EQ(detail()->sharedCharacters.size(), 1u);
  // The JSON comes back from the database equal to what was sent.
  EXPECT_EQ(detail()->sharedCharacters[0].baseData, (Json{{"role", "protagonist"}}));
  // The id is that of the loaded shared character, not the "c1" given at promotion. The series id
  // comes second here but first in PromoteCharacter, and both are strings, so a swap would still
  // compile.
  bloc->add(RemoveSharedCharacter{detail()->sharedCharacters[0].id, saga.id});
  EXPECT_TRUE(detail()->sharedCharacters.empty());

  // Dropped only after promotion and removal have worked, so the next failure comes from the
  // missing table.
  ASSERT_TRUE(connection().execute("DROP TABLE shared_characters").ok());
  bloc->add(PromoteCharacter{saga.id, "c2", "Marek", Json::object()});
  const auto* error = std::get_if<SeriesError>(&bloc->state());
  ASSERT_NE(error, nullptr);
  EXPECT_THAT(error->message, ::testing::StartsWith("Failed to promote character: "));
  bloc->add(LoadSeriesDetail{saga.id});
  // The detail also reads the shared characters, so without their table the whole load fails,
  // under the load's own prefix rather than that of the promotion.
  EXPECT_THAT(std::get<SeriesError>(bloc->state()).message, ::testing::StartsWith("Failed to load series detail: "));
}

}  // namespace
}  // namespace tellwick::series
