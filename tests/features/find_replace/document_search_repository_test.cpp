/*
 * Runs project-wide search, title search, single replace and replace-all against a test database
 * and checks what ends up stored. A test adds documents, searches through the fixture's helpers
 * and hands a result back to replaceOne, or lets replaceAll search for itself; then it reads
 * content, counts, versions and snapshots back from the database. The helpers, the engine and the
 * snapshot store share the fixture's one database. A search result holds a position in the text,
 * so it is good only until its document changes, and tests search again after a replace unless
 * staleness is the point.
 */
#include "features/find_replace/data/repositories/document_search_repository_impl.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <gmock/gmock.h>

#include <atomic>

#include "core/database/search/search_index.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/documents/domain/content_counts.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "find_replace_test_support.h"

namespace tellwick::find_replace {
namespace {

using editor::DocumentSerializer;
using testing::awaitResult;
using testing::Hit;
using testing::hitsOf;
using testing::paragraphsJson;
using ::testing::ElementsAre;

// Fails for the documents it is told to, stores the others.
class FlakySnapshots final : public binder::SnapshotRepository {
 public:
  using SnapshotRepository::SnapshotRepository;
  // Refuses before calling the base class, so no snapshot row is written for the chosen document.
  // An error is returned, not thrown, as a failing database would report it.
  binder::DbResult<binder::SnapshotEntity> createSnapshot(const std::string& content, const std::string& documentId,
                                                          const std::string& name, bool isAuto) override {
    if (failFor == documentId) return fail(database::DatabaseError(database::ArgumentError{"refused"}));
    return SnapshotRepository::createSnapshot(content, documentId, name, isAuto);
  }
  std::string failFor;
};

class DocumentSearchTest : public testing::SearchDatabaseTest {
 protected:
  void SetUp() override {
    // The base class must be set up first, since db() is used on the next line.
    SearchDatabaseTest::SetUp();
    snapshots = std::make_shared<FlakySnapshots>(db());
    // The clock is fixed at 09:07:02 on 5 March 2024, so a test can compare the name of a backup
    // exactly.
    engine = std::make_unique<DocumentSearchRepositoryImpl>(db(), snapshots, nullptr, [] {
      return DateTime::local(2024, 3, 5, 9, 7, 2);
    });
  }

  // Waits for the asynchronous search in project "p1". A failed search is recorded as a test
  // failure before it becomes an empty set, so tests that expect no results cannot pass because of
  // an error.
  SearchResultSet search(const QString& query, SearchOptions options = {}) {
    auto result = awaitResult(engine->searchProject("p1", query, options));
    EXPECT_TRUE(result.ok());
    return result.ok() ? result.value() : SearchResultSet{};
  }
  // Sends the matched text along with its position, which lets the engine see that the document
  // has changed since the search. False means that the replace was refused; an error would fail
  // the test by itself.
  bool replaceOne(const std::string& id, const SearchResult& r, const QString& replacement) {
    auto result = awaitResult(engine->replaceInDocument(id, r.matchStart(), r.matchLength(), r.matchedText(), replacement));
    EXPECT_TRUE(result.ok());
    return result.ok() && result.value();
  }
  ReplaceAllOutcome replaceAll(const QString& query, const QString& replacement, SearchOptions options = {},
                               std::shared_ptr<RunControl> control = nullptr) {
    auto result = awaitResult(engine->replaceAllInProject("p1", query, replacement, options, std::move(control)));
    EXPECT_TRUE(result.ok());
    return result.ok() ? result.value() : ReplaceAllOutcome{};
  }
  QString textOf(const std::string& id) { return DocumentSerializer::extractPlainText(entry(id).content); }
  std::int64_t snapshotCount() { return countOf("SELECT COUNT(*) FROM document_snapshots"); }

  // Shared between the engine and the fixture, so a test can choose the failing document and read
  // the stored backups.
  std::shared_ptr<FlakySnapshots> snapshots;
  std::unique_ptr<DocumentSearchRepositoryImpl> engine;
};

TEST_F(DocumentSearchTest, FiftyDocumentsMatchInPlaceAndFiftyOneInTheWorker) {
  for (int count : {50, 51}) {
    SCOPED_TRACE(count);
    // The ids contain the count because the first round's documents stay in the database: the
    // second search meets 50 + 51 = 101 documents, which is the size expected below.
    for (int i = 0; i < count; ++i) addText("c" + std::to_string(count) + "_" + std::to_string(i), {"the word here"});
    std::atomic<bool> offThread = false;
    // The observer runs on the thread that does the matching, so the flag is atomic: it may be
    // written in the worker and is read here.
    engine->setMatchingObserver([&] { offThread = QThread::currentThread() != qApp->thread(); });
    const SearchResultSet results = search("word");
    EXPECT_EQ(offThread.load(), count == 51);
    ASSERT_EQ(results.size(), static_cast<std::size_t>(count == 50 ? 50 : 101));
    EXPECT_EQ(results.front().results.front().matchStart(), 4);
    // A writer's regular expression always goes to the worker.
    offThread = false;
    // In the first round the plain search stayed on this thread, so there the expression alone is
    // what moves the work.
    EXPECT_FALSE(search("w.rd", {.useRegex = true}).empty());
    EXPECT_TRUE(offThread.load());
  }
}

TEST_F(DocumentSearchTest, FoldersTrashAndEmptyDocumentsNeverAppear) {
  add({"folder", paragraphsJson({"needle"}), "p1", true});
  add({"trashed", paragraphsJson({"needle"}), "p1", false, true});
  add({"empty", ""});
  add({"blank", paragraphsJson({"  ", ""})});
  add({"other", paragraphsJson({"needle"}), "p2"});
  addText("kept", {"a needle"});
  // The folder, the trashed document and the one in "p2" contain the same word, so only their
  // state or project can keep them out. In "a needle" the match starts at 2 and is 6 long.
  EXPECT_THAT(hitsOf(search("needle")), ElementsAre(Hit{"kept", 2, 6}));
}

TEST_F(DocumentSearchTest, TitlesOfDocumentsAndPlanningRecordsMatchByTheTextsRulesInTheirOwnGroup) {
  createTable(db().characters());
  createTable(db().locations());
  createTable(db().organizations());
  createTable(db().timelineEventsTable());
  add({"tobias", paragraphsJson({"no name here"})});
  add({"gone-tobias", paragraphsJson({""}), "p1", false, true});  // in the trash
  // Events keep their name in a "title" column and the other records in "name". Table and column
  // are joined into the SQL because only values can be bound as parameters.
  const auto row = [&](const char* table, const char* id, const char* name, const char* project = "p1") {
    const std::string column = std::string(table) == "timeline_events" ? "title" : "name";
    ASSERT_TRUE(connection()
                    .execute("INSERT INTO " + std::string(table) + " (id, project_id, " + column +
                                 ", created_at, updated_at) VALUES (?, ?, ?, '2024-01-01T00:00:00.000Z', "
                                 "'2024-01-01T00:00:00.000Z')",
                             {std::string(id), std::string(project), std::string(name)})
                    .ok());
  };
  row("characters", "c1", "Tobias Wren");
  row("characters", "c2", "Mara");
  row("characters", "c3", "Tobias", "p2");  // another project
  row("locations", "l1", "Tobias's Mill");
  row("organizations", "o1", "The Tobias Guild");
  // Inserted before "e1", yet listed after it below, so the order of insertion does not decide the
  // order of results.
  row("timeline_events", "e2", "Tobias leaves");
  row("timeline_events", "e1", "Tobias arrives");
  // The binder sheets of two records: the guild's is listed as the guild alone;
  // Mara's record does not match, so her sheet is listed as a document.
  add({"tobias-guild", paragraphsJson({""})});
  add({"tobias-mara", paragraphsJson({""})});
  for (const auto& [table, id, sheet] : {std::tuple{"organizations", "o1", "tobias-guild"},
                                         std::tuple{"characters", "c2", "tobias-mara"}}) {
    ASSERT_TRUE(connection()
                    .execute("UPDATE " + std::string(table) + " SET document_id = ? WHERE id = ?",
                             {std::string(sheet), std::string(id)})
                    .ok());
  }
  // Flattens each match to "kind:title", so one comparison covers the grouping, the order within a
  // group and the absence of anything else.
  const auto titles = [&](const QString& query, SearchOptions options = {}) {
    auto found = awaitResult(engine->searchTitles("p1", query, options));
    EXPECT_TRUE(found.ok());
    QStringList out;
    for (const TitleMatch& m : found.ok() ? found.value() : std::vector<TitleMatch>{})
      out << titleMatchKindLabel(m.kind) + ":" + m.title;
    return out;
  };
  // Groups come as documents, characters, locations, organizations, events. The trashed document,
  // the character of "p2" and the guild's own sheet must be missing.
  EXPECT_EQ(titles("tobias"), (QStringList{"Document:Title tobias", "Document:Title tobias-mara", "Character:Tobias Wren",
                                           "Location:Tobias's Mill", "Organization:The Tobias Guild",
                                           "Event:Tobias arrives", "Event:Tobias leaves"}));
  EXPECT_EQ(titles("Tobias", {.caseSensitive = true}).size(), 5);  // the documents' titles are lower case
  // "tobia" is part of these titles but an "s" follows it, so it is nowhere a whole word.
  EXPECT_EQ(titles("tobia", {.wholeWord = true}), QStringList{});
  EXPECT_EQ(titles("arr?ives", {.useRegex = true}), QStringList{"Event:Tobias arrives"});
  EXPECT_EQ(titles("(", {.useRegex = true}), QStringList{});  // does not compile: nothing, no failure
  // The text's own search is unchanged: the name is in no document's text.
  EXPECT_TRUE(search("tobias").empty());
}

TEST_F(DocumentSearchTest, APatternThatDoesNotCompileFindsAndWritesNothing) {
  // The text contains a real "(", so an engine that fell back to a plain search would find it and
  // fail the test.
  addText("d", {"a (b)"});
  const std::string before = entry("d").content;
  EXPECT_TRUE(search("(", {.useRegex = true}).empty());
  const ReplaceAllOutcome outcome = replaceAll("(", "x", {.useRegex = true});
  EXPECT_TRUE(outcome.counts.empty());
  // Not even a backup is written, as the run ends before it touches a document.
  EXPECT_EQ(snapshotCount(), 0);
  EXPECT_EQ(entry("d").content, before);
}

TEST_F(DocumentSearchTest, SingleReplacesChangeExactlyTheReportedCharacters) {
  addText("two", {"first part", "second part"});
  // The empty paragraphs are stored but do not appear in the extracted text. A match position in
  // that text must therefore be carried over to the right paragraph, or the replace would hit the
  // wrong place.
  addText("lead", {"", "  ", "after empty paragraphs part"});
  addText("groups", {"price"});

  // Across two paragraphs: refused, nothing written.
  const std::string before = entry("two").content;
  // Paragraphs are joined by a line feed in the searched text, so an expression can match across
  // them although a single replace cannot change two paragraphs.
  const SearchResultSet across = search("part\nsecond", {.useRegex = true});
  ASSERT_EQ(across.size(), 1u);
  EXPECT_FALSE(replaceOne("two", across[0].results[0], "x"));
  EXPECT_EQ(entry("two").content, before);

  const SearchResultSet lead = search("part");
  ASSERT_EQ(lead.size(), 2u);
  EXPECT_TRUE(replaceOne("lead", lead[1].results[0], "piece"));
  EXPECT_EQ(textOf("lead"), QStringLiteral("after empty paragraphs piece"));
  EXPECT_EQ(entry("lead").contentVersion, 1);

  // Group references are plain characters.
  const SearchResult price = search("price")[0].results[0];
  EXPECT_TRUE(replaceOne("groups", price, "$1 \\1"));
  EXPECT_EQ(textOf("groups"), QStringLiteral("$1 \\1"));
  // The query matches only "$1". "$&", which stands for the whole match in many replacement
  // syntaxes, must go in as two plain characters.
  EXPECT_EQ(replaceAll("\\$1", "$&", {.useRegex = true}).totalReplacements(), 1);
  EXPECT_EQ(textOf("groups"), QStringLiteral("$& \\1"));
}

TEST_F(DocumentSearchTest, AStaleResultIsNotReplaced) {
  addText("d", {"one two two"});
  const SearchResultSet results = search("two");
  ASSERT_EQ(results[0].results.size(), 2u);
  ASSERT_TRUE(replaceOne("d", results[0].results[0], "three"));
  // The second result's position now holds other characters.
  const std::string after = entry("d").content;
  // After the first replace the text is "one three two". The second result still points at
  // position 8, where "e t" now stands, so the matched text differs and the replace is refused.
  EXPECT_FALSE(replaceOne("d", results[0].results[1], "four"));
  EXPECT_EQ(entry("d").content, after);
  // A document that does not exist is a refusal as well, not an error.
  EXPECT_FALSE(replaceOne("gone", results[0].results[1], "four"));
}

TEST_F(DocumentSearchTest, BoldStaysBoldThroughSingleReplaceAndReplaceAll) {
  // The end of a span is inclusive: 0 to 14 covers all 15 characters of "A brave knight."
  const std::string bold = R"({"version":1,"nodes":[{"type":"paragraph","id":"p","text":{"text":"A brave knight.",)"
                           R"("spans":[{"start":0,"end":14,"attribution":{"type":"bold"}}]}}]})";
  add({"single", bold});
  add({"all", bold});
  const SearchResultSet results = search("brave");
  ASSERT_EQ(results.size(), 2u);
  ASSERT_TRUE(replaceOne("single", results[0].results[0], "valiant"));
  // Built with the database alone, so replace-all also runs here without the fixture's snapshot
  // store and clock.
  engine = std::make_unique<DocumentSearchRepositoryImpl>(db());
  // The second document alone now holds "brave".
  EXPECT_EQ(replaceAll("brave", "valiant").totalReplacements(), 1);
  for (const char* id : {"single", "all"}) {
    SCOPED_TRACE(id);
    auto read = DocumentSerializer::fromJsonFlexible(entry(id).content);
    ASSERT_TRUE(read.ok());
    const auto* node = dynamic_cast<const editor::TextNode*>(read.value()->nodes().front().get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text().textWithPlaceholders(), QStringLiteral("A valiant knight."));
    // Still one span: the bold must not be split around the new word. "valiant" is two letters
    // longer than "brave", so the end moves from 14 to 16.
    ASSERT_EQ(node->text().spans().spans().size(), 1u);
    EXPECT_EQ(node->text().spans().spans()[0].start, 0);
    EXPECT_EQ(node->text().spans().spans()[0].end, 16);
  }
}

TEST_F(DocumentSearchTest, PlainContentIsReplacedInPlaceWithoutAContentVersion) {
  // As a Markdown import stored it: white space first and heading markers.
  add({"md", "  \n# The brave\r\nA brave knight\n## brave end"});
  const SearchResultSet results = search("brave");
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(results[0].results.size(), 3u);
  ASSERT_TRUE(replaceOne("md", results[0].results[1], "bold"));
  EXPECT_EQ(entry("md").content, "  \n# The brave\r\nA bold knight\n## brave end");
  // Searches again because "bold" is one letter shorter than "brave" and later positions have
  // moved. Two matches are left, so index 1 is the one in the last heading.
  ASSERT_TRUE(replaceOne("md", search("brave")[0].results[1], "last"));
  EXPECT_EQ(entry("md").content, "  \n# The brave\r\nA bold knight\n## last end");
  // Text that is not a JSON document keeps version 0, whereas a replace in a JSON document raises
  // it to 1. Its leading spaces and "\r\n" also survive, because only the matched characters are
  // changed.
  EXPECT_EQ(entry("md").contentVersion, 0);

  EXPECT_EQ(replaceAll("bold", "keen").totalReplacements(), 1);
  EXPECT_EQ(entry("md").content, "  \n# The brave\r\nA keen knight\n## last end");
  EXPECT_EQ(entry("md").contentVersion, 0);
}

TEST_F(DocumentSearchTest, EveryWriteStoresTheCountsOfTheNewText) {
  addText("d", {"one two", "three"});
  add({"plain", "one two"});
  ASSERT_TRUE(replaceOne("d", search("two")[0].results[0], "two and a half"));
  replaceAll("one", "a single");
  for (const char* id : {"d", "plain"}) {
    SCOPED_TRACE(id);
    const database::DocumentEntry e = entry(id);
    // Counts the stored content afresh, so the saved numbers are compared with the text that was
    // written and not with the text before it.
    const ContentCounts counts = countPlainText(DocumentSerializer::extractPlainText(e.content));
    EXPECT_EQ(e.wordCount, counts.words);
    EXPECT_EQ(e.characterCount, counts.characters);
  }
  // The text is now "a single two and a half" followed by "three", seven words.
  EXPECT_EQ(entry("d").wordCount, 7);
}

TEST_F(DocumentSearchTest, ReplaceAllBacksUpEachDocumentBeforeItChanges) {
  addText("a", {"Chapter one", "Chapter two"});
  addText("b", {"nothing here"});
  addText("c", {"the Chapter"});
  addText("across", {"end of chap", "ter"});
  snapshots->failFor = "c";
  // Only "a" matches: in "c" the word is not at the start of its paragraph, so the refused backup
  // does not matter yet.
  const ReplaceAllOutcome outcome = replaceAll("^Chapter", "Part", {.caseSensitive = true, .useRegex = true});
  // "^" anchors at every paragraph's start.
  EXPECT_EQ(outcome.counts, (ReplacementCounts{{"a", 2}}));
  EXPECT_EQ(textOf("a"), QStringLiteral("Part one\nPart two"));

  const ReplaceAllOutcome second = replaceAll("Chapter", "Part");
  // This query does match "c", but its backup is refused, so the document is skipped and left as
  // it was. Without that order a replace could not be undone.
  EXPECT_EQ(second.skippedDocumentIds, std::vector<std::string>{"c"});
  EXPECT_EQ(textOf("c"), QStringLiteral("the Chapter"));
  auto backups = snapshots->getSnapshots("a").value();
  // One backup covers both replacements of the first run, and the second run adds none because "a"
  // no longer contains the word.
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].name, "Pre-replace backup 2024-03-05T09:07:02");
  EXPECT_TRUE(backups[0].isAuto);
  EXPECT_EQ(backups[0].content, paragraphsJson({"Chapter one", "Chapter two"}));

  // A match across a paragraph break: backed up, not changed, not counted.
  const std::string across = entry("across").content;
  EXPECT_TRUE(replaceAll("chap\nter", "x", {.useRegex = true}).counts.empty());
  EXPECT_EQ(entry("across").content, across);
  EXPECT_EQ(snapshots->getSnapshots("across").value().size(), 1u);
  // A document without a match gets no backup.
  EXPECT_TRUE(snapshots->getSnapshots("b").value().empty());
}

TEST_F(DocumentSearchTest, AStoppedReplaceAllEndsAfterTheDocumentInHand) {
  for (int i = 0; i < 5; ++i) addText("d" + std::to_string(i), {"old old"});
  auto control = std::make_shared<RunControl>();
  std::vector<std::pair<int, int>> progress;
  // Captures the control by reference: the callback is stored inside the control, and a copied
  // pointer would make it keep itself alive.
  control->onProgress = [&](int done, int total) {
    progress.emplace_back(done, total);
    if (done == 2) control->stop();
  };
  const ReplaceAllOutcome outcome = replaceAll("old", "new", {}, control);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(outcome.counts, (ReplacementCounts{{"d0", 2}, {"d1", 2}}));
  // Progress is reported after a document is finished, so a stop at 2 lets the second one stand
  // and the third never begins; it gets no backup either.
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}}));
  EXPECT_EQ(textOf("d1"), QStringLiteral("new new"));
  EXPECT_EQ(textOf("d2"), QStringLiteral("old old"));
  EXPECT_EQ(snapshotCount(), 2);
}

TEST_F(DocumentSearchTest, AReplaceInADocumentOfEveryNodeKindChangesOnlyItsNode) {
  QFile file(QStringLiteral(":/fixtures/every_node_type.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string stored = file.readAll().toStdString();
  add({"every", stored});
  auto original = DocumentSerializer::fromJsonFlexible(stored);
  ASSERT_TRUE(original.ok());
  // What an editor save of the unchanged document writes.
  const auto saved = nlohmann::ordered_json::parse(DocumentSerializer::toJson(*original.value()))["nodes"];

  const SearchResultSet results = search("e");
  ASSERT_EQ(results.size(), 1u);
  // Takes the last match, so the position has to be right across the nodes that come before it.
  const SearchResult target = results[0].results.back();
  ASSERT_TRUE(replaceOne("every", target, "E"));
  const auto after = nlohmann::ordered_json::parse(entry("every").content)["nodes"];
  ASSERT_EQ(after.size(), saved.size());
  int changed = 0;
  // Counts the nodes that differ. ordered_json also compares the order of keys, so a node whose
  // keys were merely rearranged would count as changed.
  for (std::size_t i = 0; i < saved.size(); ++i) changed += after[i] == saved[i] ? 0 : 1;
  EXPECT_EQ(changed, 1);
}

}  // namespace
}  // namespace tellwick::find_replace
