/*
 * Tests the quick switcher from the bottom up: the score of a title against a query, the service
 * that merges characters, locations, idea boards and binder documents into one ranked list, and
 * the cubit that decides when to search. The service tests write rows through real repositories
 * and pass the documents in as a binder state. The service keeps what it has read until
 * clearCache(), so rows added after a search stay unseen until then. The cubit test swaps in a
 * counting service and hand-driven timers, so it needs neither a database nor real waiting.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "features/binder/bloc/binder_state.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/editor/fake_editor_timers.h"
#include "features/idea_boards/data/repositories/idea_board_repository.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/quick_switcher/bloc/quick_switcher_cubit.h"
#include "features/quick_switcher/data/quick_switcher_service.h"
#include "features/quick_switcher/domain/fuzzy_score.h"

namespace tellwick::quick_switcher {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Walks down the tiers, ignoring case: whole title 1.0, start of the title 0.9, start of a later
// word 0.75, inside a word 0.6, letters in order but apart 0.3 to 0.5, no match 0.
TEST(FuzzyScoreTest, ChapterOneTable) {
  struct Case {
    const char* query;
    double score;
  };
  // "cho" matches at 0, 1 and 8, a stretch of 9 characters for 3 letters, so it scores 0.3 + 0.2 *
  // 3/9, about 0.367. "chx" fails on its last letter and gets 0, with no credit for the first two.
  const Case cases[] = {{"CHAPTER ONE", 1.0}, {"chap", 0.9}, {"one", 0.75}, {"ter", 0.6},
                        {"cho", 0.3 + 0.2 * 3.0 / 9.0}, {"chx", 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_THAT(fuzzyScore(QStringLiteral("Chapter One"), QString::fromLatin1(c.query)), DoubleNear(c.score, 1e-3));
  }
  EXPECT_THAT(fuzzyScore(QStringLiteral("Chapter One"), QStringLiteral("cho")), DoubleNear(0.367, 1e-3));
  // The same word scores differently by what stands before it: the hyphen starts a new word, while
  // the slash in the next line doesn't.
  EXPECT_DOUBLE_EQ(fuzzyScore(QStringLiteral("Mary-Jane"), QStringLiteral("jane")), 0.75);
  EXPECT_DOUBLE_EQ(fuzzyScore(QStringLiteral("Mary/Jane"), QStringLiteral("jane")), 0.6);
  // The leftmost greedy match, not the most compact one: "ab" in "a-xab" spans 0..3.
  EXPECT_DOUBLE_EQ(detail::subsequenceScore(QStringLiteral("axxb ab"), QStringLiteral("ab")), 0.3 + 0.2 * 2.0 / 4.0);
}

// Checks the character test and the word match that relies on it side by side. Tab and no-break
// space are in the table because a general whitespace test would wrongly accept them.
TEST(FuzzyScoreTest, OnlyFourCharactersSeparateWords) {
  struct Case {
    QChar c;
    bool separates;
  };
  const Case cases[] = {{QLatin1Char(' '), true},  {QLatin1Char('-'), true},  {QLatin1Char('_'), true},
                        {QLatin1Char('.'), true},  {QLatin1Char('/'), false}, {QLatin1Char('\t'), false},
                        {QChar(0x00A0), false},    {QLatin1Char(','), false}};
  for (const Case& c : cases) {
    // Traces the character code, as some of these characters can't be seen in the output.
    SCOPED_TRACE(int(c.c.unicode()));
    EXPECT_EQ(detail::isWordSeparator(c.c), c.separates);
    const QString title = QStringLiteral("mary") + c.c + QStringLiteral("jane");
    EXPECT_EQ(detail::matchesWordBoundary(title, QStringLiteral("jane")), c.separates);
  }
}

// Candidates over a real database; a source fails when its table is missing.
class QuickSwitcherServiceTest : public tellwick::testing::DatabaseTest {
 protected:
  // The tables have to exist before the helpers below write rows. The service gets the same
  // repositories as the fixture, so it reads what a test has just stored.
  void SetUp() override {
    DatabaseTest::SetUp();
    createSyncedShape(db().characters());
    createSyncedShape(db().locations());
    createSyncedShape(db().ideaBoards());
    createSyncedShape(db().ideaBoardPins());
    createTable(db().documentsTable());
    characters = std::make_shared<characters::CharacterRepositoryImpl>(db());
    locations = std::make_shared<locations::LocationRepositoryImpl>(db());
    boards = std::make_shared<idea_boards::IdeaBoardRepository>(db());
    service = std::make_shared<QuickSwitcherService>(characters, locations, boards);
  }
  // An ASSERT in a helper leaves just the helper: the failure is recorded, but the calling test
  // goes on.
  void character(const std::string& id, const std::string& name) {
    characters::CharacterEntity c;
    c.id = id;
    c.projectId = "p";
    c.name = name;
    c.role = characters::CharacterRole::protagonist;
    c.createdAt = c.updatedAt = DateTime::local(2024, 1, 1);
    ASSERT_TRUE(characters->createCharacter(c).ok());
  }
  void location(const std::string& id, const std::string& name) {
    locations::LocationEntity l;
    l.id = id;
    l.projectId = "p";
    l.name = name;
    // Stored in lower case, so that the subtitle check can tell whether it was capitalised for
    // display.
    l.type = "harbour";
    l.createdAt = l.updatedAt = DateTime::local(2024, 1, 1);
    ASSERT_TRUE(locations->createLocation(l).ok());
  }
  // Sets the flag and the document type together, so a folder is consistent in both.
  static binder::DocumentEntity doc(const std::string& id, const std::string& title, bool folder = false) {
    binder::DocumentEntity d;
    d.id = id;
    d.title = title;
    d.isFolder = folder;
    d.documentType = folder ? binder::DocumentType::folder : binder::DocumentType::scene;
    return d;
  }
  // The state holds the document list, and search() is handed what loadedDocumentsOf() finds in
  // it. Tests therefore keep the state in a named variable for as long as they search.
  static binder::BinderState binderOf(std::vector<binder::DocumentEntity> docs) {
    binder::BinderLoaded loaded;
    loaded.projectId = "p";
    loaded.documentList = std::make_shared<const binder::DocumentList>(std::move(docs));
    return loaded;
  }
  static std::vector<QString> titles(const std::vector<QuickSwitcherResult>& results) {
    std::vector<QString> out;
    for (const auto& r : results) out.push_back(r.title);
    return out;
  }

  std::shared_ptr<characters::CharacterRepositoryImpl> characters;
  std::shared_ptr<locations::LocationRepositoryImpl> locations;
  std::shared_ptr<idea_boards::IdeaBoardRepository> boards;
  std::shared_ptr<QuickSwitcherService> service;
};

// A query of spaces counts as no query, so nothing is ranked and the score stays 0. Titles sort by
// character code, which puts capitals first: "Zed" comes before "alpha".
TEST_F(QuickSwitcherServiceTest, ABlankQueryListsEverythingButFoldersInTitleOrder) {
  character("c1", "mara");
  location("l1", "Harbour");
  ASSERT_TRUE(boards->createBoard("p", "Plot ideas").ok());
  const binder::BinderState binder = binderOf({doc("f", "Part One", true), doc("d1", "Zed"), doc("d2", "alpha")});
  const auto results = service->search(binder::loadedDocumentsOf(&binder), "p", QStringLiteral("   "));
  EXPECT_THAT(titles(results), ElementsAre(QStringLiteral("Harbour"), QStringLiteral("Plot ideas"),
                                           QStringLiteral("Zed"), QStringLiteral("alpha"), QStringLiteral("mara")));
  EXPECT_EQ(results[0].subtitle, QStringLiteral("Harbour"));  // capitalised as on the location pages
  EXPECT_EQ(results[1].subtitle, QStringLiteral("Idea Board"));
  EXPECT_EQ(results[2].subtitle, QStringLiteral("Scene"));
  EXPECT_EQ(results[4].subtitle, QStringLiteral("Protagonist"));
  EXPECT_EQ(results[4].type, QuickSwitcherResultType::character);
  EXPECT_EQ(results[0].score, 0);

  // A binder that is not loaded gives no documents; the rest still shows.
  const binder::BinderState loading = binder::BinderLoading{};
  EXPECT_THAT(titles(service->search(binder::loadedDocumentsOf(&loading), "p", {})),
              ElementsAre(QStringLiteral("Harbour"), QStringLiteral("Plot ideas"), QStringLiteral("mara")));
}

// Uses 63 matching documents: one exact, 60 that begin with the word and two with it later. The
// limit of 50 cuts within the second group, so the last two never show in the long list.
TEST_F(QuickSwitcherServiceTest, HitsComeByScoreThenTitleAndAtMostFifty) {
  std::vector<binder::DocumentEntity> docs;
  // Counting from 100 keeps the numbers at three digits, so text order and number order agree and
  // "Scene 100" comes first in its group.
  for (int i = 0; i < 60; ++i) docs.push_back(doc("d" + std::to_string(i), "Scene " + std::to_string(100 + i)));
  docs.push_back(doc("z", "Zed scene"));
  docs.push_back(doc("a", "alpha scene"));
  docs.push_back(doc("s", "scene"));
  const binder::BinderState binder = binderOf(docs);
  const auto results = service->search(binder::loadedDocumentsOf(&binder), "p", QStringLiteral("scene"));
  ASSERT_EQ(results.size(), 50u);
  EXPECT_EQ(results[0].title, QStringLiteral("scene"));  // 1.0
  EXPECT_EQ(results[1].title, QStringLiteral("Scene 100"));  // 0.9
  EXPECT_DOUBLE_EQ(results[1].score, 0.9);
  // The two word-start hits (0.75) sit after every prefix, "Zed" before "alpha".
  const auto ties = service->search(binder::loadedDocumentsOf(&binder), "p", QStringLiteral(" scene"));
  // The space before the query must be dropped. Taken literally, " scene" isn't found in "Scene
  // 100", and far fewer than 50 hits would remain.
  EXPECT_EQ(ties.size(), 50u);
  // A list short enough for both 0.75 hits to fit under the limit, where their equal scores leave
  // the title to decide.
  const binder::BinderState small = binderOf({doc("a", "alpha scene"), doc("z", "Zed scene")});
  EXPECT_THAT(titles(service->search(binder::loadedDocumentsOf(&small), "p", QStringLiteral("scene"))),
              ElementsAre(QStringLiteral("Zed scene"), QStringLiteral("alpha scene")));
}

TEST_F(QuickSwitcherServiceTest, AFailingSourceLeavesTheOthersAndTheCacheLastsUntilCleared) {
  location("l1", "Harbour");
  ASSERT_TRUE(boards->createBoard("p", "Harbour board").ok());
  // Makes the character source fail while the other two still work.
  ASSERT_TRUE(db().connection().execute("DROP TABLE characters").ok());
  const binder::BinderState binder = binderOf({});
  EXPECT_THAT(titles(service->search(binder::loadedDocumentsOf(&binder), "p", QStringLiteral("harb"))),
              ElementsAre(QStringLiteral("Harbour"), QStringLiteral("Harbour board")));

  // Added after a search, so the count stays at 2 until clearCache() makes the next search read
  // the rows again and find 3.
  location("l2", "Harbour gate");
  EXPECT_EQ(service->search(binder::loadedDocumentsOf(&binder), "p", QStringLiteral("harb")).size(), 2u);
  service->clearCache();
  EXPECT_EQ(service->search(binder::loadedDocumentsOf(&binder), "p", QStringLiteral("harb")).size(), 3u);
}

// A service whose searches are counted.
class CountingService : public QuickSwitcherService {
 public:
  // Null repositories are enough because both methods the cubit test relies on are overridden
  // below.
  CountingService() : QuickSwitcherService(nullptr, nullptr, nullptr) {}
  std::vector<QString> queries;
  int clears = 0;
  // Returns the query as the title of its one result, so a test can tell from the cubit's state
  // which search filled it.
  std::vector<QuickSwitcherResult> search(const binder::DocumentList*, const std::string&, const QString& query) override {
    queries.push_back(query);
    return {{"d", query, QuickSwitcherResultType::document, QStringLiteral("Chapter"), 1.0}};
  }
  void clearCache() override { ++clears; }
};

// Time moves just when the test calls advance(), which lets it check both sides of the 50 ms limit
// exactly.
TEST(QuickSwitcherCubitTest, OpeningListsAtOnceAndTypingWithin50MsSearchesOnce) {
  auto service = std::make_shared<CountingService>();
  auto timers = std::make_shared<editing::FakeEditorTimers>();
  QuickSwitcherCubit cubit(service, timers);
  EXPECT_FALSE(cubit.state().isOpen);
  cubit.open([] { return nullptr; }, "p");
  EXPECT_TRUE(cubit.state().isOpen);
  // Opening searches for the empty query straight away, before any time has passed.
  EXPECT_THAT(service->queries, ElementsAre(QString()));

  // Each change starts the wait again. The edits come at 0, 20 and 40 ms, so the search is due at
  // 90. A wait still running from "c" would end at 50 and be caught by the count taken at 89.
  cubit.updateQuery(QStringLiteral("c"));
  timers->advance(20);
  cubit.updateQuery(QStringLiteral("ch"));
  timers->advance(20);
  cubit.updateQuery(QStringLiteral("cha"));
  // The query in the state follows the typing at once; it is the results that wait.
  EXPECT_EQ(cubit.state().query, QStringLiteral("cha"));
  timers->advance(49);
  EXPECT_EQ(service->queries.size(), 1u);
  timers->advance(1);
  EXPECT_THAT(service->queries, ElementsAre(QString(), QStringLiteral("cha")));
  ASSERT_EQ(cubit.state().results.size(), 1u);
  EXPECT_EQ(cubit.state().results[0].title, QStringLiteral("cha"));
  EXPECT_FALSE(cubit.state().isLoading);

  // A change pending when the switcher is dismissed never searches.
  cubit.updateQuery(QStringLiteral("x"));
  cubit.dismiss();
  timers->advance(100);
  EXPECT_EQ(service->queries.size(), 2u);
  // One clear for the whole run from opening to dismissal, so typing leaves the cache in place.
  EXPECT_EQ(service->clears, 1);
  EXPECT_EQ(cubit.state(), QuickSwitcherState{});

  cubit.open([] { return nullptr; }, "p");
  cubit.updateQuery(QStringLiteral("y"));
  cubit.close();
  timers->advance(100);
  // The third query is the one made by opening again. The pending "y" adds none, so close() must
  // drop the wait just as dismiss() does.
  EXPECT_EQ(service->queries.size(), 3u);
}

}  // namespace
}  // namespace tellwick::quick_switcher
