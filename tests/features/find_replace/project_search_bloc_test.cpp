/*
 * Tests the project search bloc twice: over a fake repository whose searches stay open until the
 * test answers them, and over the real engine and a database. The fake makes order and failure
 * controllable: the test adds an event, answers the recorded search by its index, lets the event
 * loop run and then reads the state. The database tests follow a replacement through to the stored
 * text and to the positions found afterwards. Plain functions for the header and summary texts are
 * checked between the two.
 */
#include "features/find_replace/bloc/project_search_bloc.h"

#include <QPromise>
#include <gmock/gmock.h>

#include <deque>

#include "features/binder/data/snapshot_repository.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/find_replace/data/repositories/document_search_repository_impl.h"
#include "find_replace_test_support.h"
#include "platform/log/debug_log.h"

namespace tellwick::find_replace {
namespace {

using testing::Hit;
using testing::hitsOf;
using tellwick::testing::waitUntil;

// Puts one line break per position before the word, so the offset is real: start 4 and "late" give
// four breaks and then the match at 4 with length 4.
SearchResult resultAt(const std::string& documentId, int start, const QString& word) {
  // The match alone on its line.
  return SearchResult::over(documentId, QString::fromStdString(documentId), QString(start, QLatin1Char('\n')) + word,
                            start, static_cast<int>(word.size()));
}

// Answers each call when the test says so, in any order.
class FakeSearchRepository final : public DocumentSearchRepository {
 public:
  // The promise is shared because QPromise cannot be copied, and it has to outlive the call so
  // that the test can complete it later.
  struct PendingSearch {
    QString query;
    SearchOptions options;
    std::shared_ptr<QPromise<Result<SearchResultSet, DocumentSearchError>>> promise;
  };

  SearchFuture<SearchResultSet> searchProject(const std::string&, const QString& query,
                                              const SearchOptions& options) override {
    auto promise = std::make_shared<QPromise<Result<SearchResultSet, DocumentSearchError>>>();
    // Started but not finished, so the bloc stays in its searching state until answer() is called
    // for this entry.
    promise->start();
    searches.push_back({query, options, promise});
    return promise->future();
  }
  SearchFuture<LimitedSearchResults> searchProjectUpTo(const std::string&, const QString&, const SearchOptions&,
                                                       std::size_t) override {
    // Limited searches get an empty result at once and are not recorded.
    return ready<LimitedSearchResults>(LimitedSearchResults{});
  }
  SearchFuture<bool> replaceInDocument(const std::string&, int, int, const QString&, const QString&) override {
    return ready<bool>(replaceAnswer);
  }
  SearchFuture<ReplaceAllOutcome> replaceAllInProject(const std::string&, const QString&, const QString&,
                                                      const SearchOptions&, std::shared_ptr<RunControl>) override {
    return ready<ReplaceAllOutcome>(replaceAllAnswer);
  }

  // The index counts searches in the order they were made. An index with no search throws from
  // at(), and each entry can be answered once.
  void answer(std::size_t index, Result<SearchResultSet, DocumentSearchError> value) {
    // The result goes in before finish(), since a finished future takes no more results.
    searches.at(index).promise->addResult(std::move(value));
    searches.at(index).promise->finish();
  }

  std::deque<PendingSearch> searches;
  // Both replace answers are successes by default; a test sets a failure before it adds the event.
  Result<bool, DocumentSearchError> replaceAnswer = true;
  Result<ReplaceAllOutcome, DocumentSearchError> replaceAllAnswer = ReplaceAllOutcome{};

 private:
  template <class T>
  static SearchFuture<T> ready(Result<T, DocumentSearchError> value) {
    // The promise may end with this function because the future shares its state and is already
    // finished.
    QPromise<Result<T, DocumentSearchError>> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
  }
};

DocumentSearchError engineFailure() { return DocumentSearchError{DocumentSearchError::Kind::database, "SQLite error 11/11"}; }

class ProjectSearchBlocFakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = std::make_shared<FakeSearchRepository>();
    bloc = std::make_shared<ProjectSearchBloc>(engine);
    // The subscription is made before the first event, so states holds what the bloc emits during
    // the test.
    subscription = bloc->stream().listen([this](const ProjectSearchState& s) { states.push_back(s); });
  }
  void search(const QString& query) { bloc->add(ProjectSearchStarted("p1", query, false, false, false)); }
  void settle() {
    // Handling one event can post another, so a few passes are made rather than one.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  std::shared_ptr<FakeSearchRepository> engine;
  std::shared_ptr<ProjectSearchBloc> bloc;
  std::vector<ProjectSearchState> states;
  // Declared last and so destroyed first, before the states vector that its callback writes to.
  Subscription subscription;
};

TEST_F(ProjectSearchBlocFakeTest, AnEmptyQueryGivesTheInitialStateAndSpacesAreSearchedAsTyped) {
  search(QString());
  // Checked straight after add, without settle: the bloc handles the event up to the engine call
  // before add returns.
  EXPECT_TRUE(engine->searches.empty());
  EXPECT_EQ(bloc->state(), ProjectSearchState{});

  search(QStringLiteral("   "));
  // Three spaces are a query like any other and reach the engine untrimmed.
  ASSERT_EQ(engine->searches.size(), 1u);
  EXPECT_EQ(engine->searches[0].query, QStringLiteral("   "));
  EXPECT_EQ(bloc->state().status, ProjectSearchStatus::searching);
  EXPECT_EQ(bloc->state().query, QStringLiteral("   "));
}

TEST_F(ProjectSearchBlocFakeTest, TheLatestSearchWinsWhicheverAnswersFirst) {
  const SearchResultSet early{{"d1", {resultAt("d1", 0, "early")}}};
  const SearchResultSet late{{"d2", {resultAt("d2", 4, "late"), resultAt("d2", 9, "late")}}};
  // Both orders are needed: with the early answer first the bloc must ignore it while still
  // waiting, and with it last it must not overwrite what is shown.
  for (bool earlyAnswersFirst : {true, false}) {
    SCOPED_TRACE(earlyAnswersFirst);
    // Restarts the indexes, so 0 is the early search and 1 the late one in both rounds.
    engine->searches.clear();
    states.clear();
    search(QStringLiteral("early"));
    search(QStringLiteral("late"));
    ASSERT_EQ(engine->searches.size(), 2u) << "the second search does not wait for the first";
    if (earlyAnswersFirst) {
      engine->answer(0, early);
      // Lets the first answer be handled by itself; without this the two could be taken in one go
      // and the order would not matter.
      settle();
      engine->answer(1, late);
    } else {
      engine->answer(1, late);
      settle();
      engine->answer(0, early);
    }
    settle();
    EXPECT_EQ(bloc->state().status, ProjectSearchStatus::done);
    EXPECT_EQ(bloc->state().query, QStringLiteral("late"));
    EXPECT_EQ(hitsOf(bloc->state().resultsByDocument), (std::vector<Hit>{{"d2", 4, 4}, {"d2", 9, 4}}));
    EXPECT_EQ(bloc->state().totalMatchCount, 2);
    // Looks at every state emitted, not just the final one, because old results shown for a moment
    // would be wrong too.
    for (const ProjectSearchState& s : states) {
      EXPECT_NE(hitsOf(s.resultsByDocument), hitsOf(early)) << "the superseded answer was shown";
    }
    bloc->add(ProjectSearchCleared());
  }
}

TEST_F(ProjectSearchBlocFakeTest, EngineFailuresGiveTheirMessagesAndTheReplaceFailuresAreLogged) {
  // Created before the first event, so that it is in place when the bloc logs its errors.
  LogCapture log;
  search(QStringLiteral("word"));
  engine->answer(0, fail(engineFailure()));
  settle();
  EXPECT_EQ(bloc->state().status, ProjectSearchStatus::error);
  EXPECT_EQ(bloc->state().errorMessage, QStringLiteral("Search failed"));

  // A search that succeeds takes the bloc out of the error state, so the error checked next is the
  // replacement's own.
  search(QStringLiteral("word"));
  engine->answer(1, SearchResultSet{{"d1", {resultAt("d1", 0, "word")}}});
  settle();
  engine->replaceAnswer = fail(engineFailure());
  bloc->add(ProjectReplaceRequested("d1", 0, 4, QStringLiteral("x")));
  settle();
  EXPECT_EQ(bloc->state().status, ProjectSearchStatus::error);
  // The state carries a fixed message for the user, while the engine's own text goes to the log.
  EXPECT_EQ(bloc->state().errorMessage, QStringLiteral("Replace failed"));
  EXPECT_TRUE(log.contains(QStringLiteral("ProjectSearchBloc ProjectReplaceRequested error: SQLite error 11/11")));

  search(QStringLiteral("word"));
  // Index 2 holds because the failed replacement started no search of its own.
  engine->answer(2, SearchResultSet{{"d1", {resultAt("d1", 0, "word")}}});
  settle();
  engine->replaceAllAnswer = fail(engineFailure());
  bloc->add(ProjectReplaceAllRequested("p1", QStringLiteral("word"), QStringLiteral("x"), false, false, false));
  settle();
  EXPECT_EQ(bloc->state().status, ProjectSearchStatus::error);
  EXPECT_EQ(bloc->state().errorMessage, QStringLiteral("Replace all in project failed"));
  EXPECT_TRUE(log.contains(QStringLiteral("ProjectSearchBloc ProjectReplaceAllRequested error: SQLite error 11/11")));
}

TEST_F(ProjectSearchBlocFakeTest, ReplaceAllNeedsResultsAndGivesANewResultEachTime) {
  // The fake would answer this with success, so an unchanged state shows that the bloc itself
  // turned the event away.
  bloc->add(ProjectReplaceAllRequested("p1", QStringLiteral("word"), QStringLiteral("x"), false, false, false));
  settle();
  EXPECT_EQ(bloc->state(), ProjectSearchState{}) << "ignored without results";

  std::shared_ptr<const ReplaceAllResult> previous;
  for (int round = 0; round < 2; ++round) {
    search(QStringLiteral("word"));
    // Answers the newest search, whose index grows with the rounds.
    engine->answer(engine->searches.size() - 1, SearchResultSet{{"d1", {resultAt("d1", 0, "word")}}});
    settle();
    // Two in d1 and one in d3 make 3 replacements in 2 documents; the skipped d2 counts in neither
    // number.
    engine->replaceAllAnswer = ReplaceAllOutcome{{{"d1", 2}, {"d3", 1}}, {"d2"}, false};
    bloc->add(ProjectReplaceAllRequested("p1", QStringLiteral("word"), QStringLiteral("x"), false, false, false));
    settle();
    const ProjectSearchState& s = bloc->state();
    EXPECT_EQ(s.status, ProjectSearchStatus::done);
    EXPECT_TRUE(s.resultsByDocument.empty());
    ASSERT_TRUE(s.replaceAllResult);
    EXPECT_EQ(s.replaceAllResult->totalReplacements, 3);
    EXPECT_EQ(s.replaceAllResult->documentsAffected, 2);
    EXPECT_EQ(s.replaceAllResult->skippedDocumentIds, std::vector<std::string>{"d2"});
    // Both rounds give equal contents, yet the shared pointers must differ. In the second round
    // previous still holds the first object, so its address cannot have been used again.
    EXPECT_NE(s.replaceAllResult, previous) << "compared by identity";
    previous = s.replaceAllResult;
  }
}

TEST(ProjectSearchTexts, HeaderAndSummaryCountTheirWords) {
  struct Case {
    int matches;
    int documents;
    const char* header;
  };
  // Each number picks its own plural, hence the mixed case of 2 matches in 1 document.
  for (const Case& c : {Case{1, 1, "1 match in 1 document"}, Case{3, 2, "3 matches in 2 documents"},
                        Case{2, 1, "2 matches in 1 document"}}) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(searchResultsHeader(c.matches, c.documents), QString::fromUtf8(c.header));
  }
  ReplaceAllResult one{1, 1, {}};
  ReplaceAllResult many{5, 3, {}};
  EXPECT_EQ(replaceAllSummary(one), QStringLiteral("Replaced 1 occurrence in 1 document"));
  EXPECT_EQ(replaceAllSummary(many), QStringLiteral("Replaced 5 occurrences in 3 documents"));
}

// Over the real engine on an encrypted test database.
class ProjectSearchBlocTest : public testing::SearchDatabaseTest {
 protected:
  void SetUp() override {
    SearchDatabaseTest::SetUp();
    engine = std::make_shared<DocumentSearchRepositoryImpl>(db(), std::make_shared<binder::SnapshotRepository>(db()));
    bloc = std::make_shared<ProjectSearchBloc>(engine);
  }
  void searchFor(const QString& query, bool regex = false) {
    bloc->add(ProjectSearchStarted("p1", query, false, false, regex));
    // Relies on the status being "searching" as soon as add returns; otherwise the wait would end
    // at once on the previous search's state.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().status != ProjectSearchStatus::searching; }));
  }
  // The result's replacement, then the search that follows it.
  void replace(const SearchResult& r, const QString& replacement) {
    // A copy, since the bloc's state changes under the wait. A replacement that left every hit
    // where it was would not satisfy that wait.
    const SearchResultSet before = bloc->state().resultsByDocument;
    bloc->add(ProjectReplaceRequested(r.documentId(), r.matchStart(), r.matchLength(), replacement));
    ASSERT_TRUE(waitUntil([&] { return hitsOf(bloc->state().resultsByDocument) != hitsOf(before); }));
    // The hits may change before the follow-up search has answered, so the loop gets some more
    // passes.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  }
  // Reads the stored row, not the bloc's state, so it shows what the replacement wrote.
  QString textOf(const std::string& id) { return editor::DocumentSerializer::extractPlainText(entry(id).content); }

  std::shared_ptr<DocumentSearchRepositoryImpl> engine;
  std::shared_ptr<ProjectSearchBloc> bloc;
};

TEST_F(ProjectSearchBlocTest, AnInvalidRegularExpressionFindsNothingWithoutAnError) {
  // The text contains a literal "(", so a fall-back to plain search would find one match and fail
  // the test.
  addText("d1", {"open (paren"});
  searchFor(QStringLiteral("("), true);
  EXPECT_EQ(bloc->state().status, ProjectSearchStatus::done);
  EXPECT_EQ(bloc->state().totalMatchCount, 0);
  EXPECT_FALSE(bloc->state().errorMessage);
}

TEST_F(ProjectSearchBlocTest, AReplacementOfAnotherLengthIsFollowedByFreshPositions) {
  addText("d1", {"cat and cat and cat"});
  addText("d2", {"one cat"});
  searchFor(QStringLiteral("cat"));
  // d1 has matches at 0, 8 and 16, and d2 has one at 4.
  ASSERT_EQ(bloc->state().totalMatchCount, 4);
  replace(bloc->state().resultsByDocument[0].results[0], QStringLiteral("tiger"));
  // Found again: the two left in d1 moved by two.
  const std::vector<Hit> moved{{"d1", 10, 3}, {"d1", 18, 3}, {"d2", 4, 3}};
  // "tiger" is two longer than "cat", so 8 and 16 become 10 and 18. Waits again, because replace()
  // returns on the first change of the hits.
  EXPECT_TRUE(waitUntil([&] { return hitsOf(bloc->state().resultsByDocument) == moved; }));
  EXPECT_EQ(bloc->state().status, ProjectSearchStatus::done);
  EXPECT_EQ(bloc->state().resultsByDocument[0].results[0].contextBefore(), QStringLiteral("tiger and "));
  // Needs the fresh start 18; at the old 16 the text now has the end of "and".
  replace(bloc->state().resultsByDocument[0].results[1], QStringLiteral("ox"));
  EXPECT_EQ(textOf("d1"), QStringLiteral("tiger and cat and ox"));
}

TEST_F(ProjectSearchBlocTest, ReplacingTheLastResultLeavesNoResults) {
  addText("d1", {"a lone word"});
  searchFor(QStringLiteral("lone"));
  ASSERT_EQ(bloc->state().totalMatchCount, 1);
  // The only hit disappears, so the wait in replace() ends on an empty list.
  replace(bloc->state().resultsByDocument[0].results[0], QStringLiteral("single"));
  EXPECT_EQ(bloc->state().status, ProjectSearchStatus::done);
  EXPECT_EQ(bloc->state().totalMatchCount, 0);
  // A single replacement leaves no replace-all result, even when nothing is left to replace.
  EXPECT_FALSE(bloc->state().replaceAllResult);
  EXPECT_EQ(textOf("d1"), QStringLiteral("a single word"));
}

}  // namespace
}  // namespace tellwick::find_replace
