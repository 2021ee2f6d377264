/*
 * Holds the stored search index to one promise: a project search that goes through it returns what
 * reading and matching the documents themselves would return. The tests put documents in a test
 * database, search through a repository that shares the fixture's index, and compare the hits with
 * a plain scan, a count or fixed offsets. A project's first search writes the index entries and
 * later ones read them, so a test that tampers with entries searches once beforehand. Further
 * tests cover writes by other connections, damaged schema, stopped rebuilds and what reaches the
 * log.
 */
#include "core/database/search/search_index.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "features/documents/domain/usecases/document_serialization.h"
#include "features/find_replace/data/repositories/document_search_repository_impl.h"
#include "features/find_replace/domain/usecases/search_matching.h"
#include "find_replace_test_support.h"
#include "platform/log/debug_log.h"
#include "platform/time/timer_source.h"

namespace tellwick::find_replace {
namespace {

using database::SearchIndex;
using editor::DocumentSerializer;
using testing::awaitResult;
using testing::Hit;
using testing::hitsOf;
using testing::SteppingClock;
using testing::extractForIndex;
using testing::paragraphsJson;


class SearchIndexTest : public testing::SearchDatabaseTest {
 protected:
  void SetUp() override {
    SearchDatabaseTest::SetUp();
    // The refresh test counts on this clock: it makes each slice of work hold a single entry. An
    // index built without it, as some tests do later, slices by its default clock.
    index = std::make_shared<SearchIndex>(db(), &extractForIndex, std::make_shared<SteppingClock>());
    engine = std::make_unique<DocumentSearchRepositoryImpl>(db(), nullptr, index);
  }

  // A failed search is recorded as a test failure here and then returned as no hits, so a caller
  // that expects an empty list still fails.
  std::vector<Hit> indexed(const std::string& project, const QString& query, const SearchOptions& options) {
    auto result = awaitResult(engine->searchProject(project, query, options));
    EXPECT_TRUE(result.ok());
    return result.ok() ? hitsOf(result.value()) : std::vector<Hit>{};
  }

  // The scan every search must equal: every live row read and its stored
  // content made searchable, in the binder list's order.
  std::vector<Hit> scanned(const std::string& project, const QString& query, const SearchOptions& options) {
    std::vector<SearchableDocument> documents;
    auto rows = ops().getDocumentsByProject(project);
    EXPECT_TRUE(rows.ok());
    for (const database::DocumentEntry& row : rows.value()) {
      // Folders and rows without content have no searchable text. The index must skip the same
      // rows, or the two sides would differ in their hits.
      if (row.isFolder || row.content.empty()) continue;
      const QString text = DocumentSerializer::extractPlainText(row.content);
      if (!text.isEmpty()) documents.push_back({row.id, QString::fromStdString(row.title), text});
    }
    const auto pattern = buildSearchPattern(query, options);
    // A query that does not compile counts as no hits, so the indexed search has to succeed with
    // an empty result for it, not report an error.
    if (!pattern) return {};
    return hitsOf(matchDocuments(documents, *pattern).results);
  }

  // The condition is pasted into the SQL as it stands, so pass constant text; the default "1" is
  // true for every row and counts the whole table.
  std::int64_t entries(const std::string& where = "1") {
    return countOf("SELECT COUNT(*) FROM search_index_entries WHERE " + where);
  }

  // A test that replaces the index must also build a new engine, because the engine goes on using
  // the index it was constructed with.
  std::shared_ptr<SearchIndex> index;
  std::unique_ptr<DocumentSearchRepositoryImpl> engine;
};

struct Query {
  QString text;
  SearchOptions options;
};

// A vocabulary whose case folding differs between naive and ECMAScript
// rules, with markup-like words a full-text syntax would read as operators.
const QStringList kWords = {
    QString::fromUtf8("caf\u00e9"),  QString::fromUtf8("Stra\u00dfe"), QString::fromUtf8("\u1e9e"),
    QString::fromUtf8("\u03c3\u03bf\u03c6\u03cc\u03c2"), QString::fromUtf8("\u0130stanbul"),
    QString::fromUtf8("\u0131rmak"), QString::fromUtf8("\u017fun"), QString::fromUtf8("5\u212a"),
    QString::fromUtf8("\u2126"),     QString::fromUtf8("\u00b5m"),  QString::fromUtf8("\u13a0\uab70"),
    QString::fromUtf8("\U0001F600"), QString::fromUtf8("\u65e5\u672c"), "OR", "NEAR", "-x", "\"q\"", "a*b",
    "Kelvin", "sun", "the", "it's", "istanbul", "ISTANBUL", "k",
};

// Draws one to four paragraphs of one to twelve words, then picks the stored form: one time in
// five plain text, one in five JSON with an extra block, otherwise plain paragraph JSON. The
// sequence of std::mt19937 is fixed by the standard but std::uniform_int_distribution is not, so
// one seed may give other documents under another standard library.
std::string randomContent(std::mt19937& random) {
  std::uniform_int_distribution<int> word(0, static_cast<int>(kWords.size()) - 1);
  std::uniform_int_distribution<int> count(1, 12);
  std::vector<QString> paragraphs;
  const int n = std::uniform_int_distribution<int>(1, 4)(random);
  for (int p = 0; p < n; ++p) {
    QStringList line;
    for (int w = count(random); w > 0; --w) line << kWords[word(random)];
    paragraphs.push_back(line.join(QLatin1Char(' ')));
  }
  switch (random() % 5) {
    case 0:  // plain text, as older rows and imports stored it
      return QStringList(QStringList(paragraphs.begin(), paragraphs.end())).join("\n# ").toStdString();
    case 1: {  // a block node between the paragraphs
      auto json = nlohmann::ordered_json::parse(paragraphsJson(paragraphs));
      // The block's content is made of words that the queries look for, so the index and the scan
      // must agree on whether such text is searchable.
      const nlohmann::ordered_json block = {
          {"type", "callout_box"}, {"id", "cb"}, {"calloutType", "note"}, {"content", "sun OR"}};
      json["nodes"].insert(json["nodes"].begin(), block);
      return json.dump();
    }
    default:
      return paragraphsJson(paragraphs);
  }
}

// Fixed queries come first, so the awkward ones run whatever the seed: an absent word, single
// letters, words that look like operators, and patterns that match at the start or end of the
// text. Forty queries cut from the vocabulary follow.
std::vector<Query> randomQueries(std::mt19937& random) {
  std::vector<Query> queries = {
      {"zzz absent", {}},  {"k", {}},          {"it", {}},          {"\"q\"", {}},      {"a*b", {}},
      {"OR", {.caseSensitive = true}},         {"NEAR", {.wholeWord = true}},           {"-x", {.wholeWord = true}},
      {"s", {}},           {"\\w+n\\b", {.useRegex = true}},        {"^\\S+", {.useRegex = true}},
      {"(?:sun|the) ", {.useRegex = true}},    {QString::fromUtf8("\u03a3"), {}},      {"i", {}},
      {QString::fromUtf8("\u0130"), {}},       {"ss", {}},          {"$", {.useRegex = true}},
  };
  std::uniform_int_distribution<int> word(0, static_cast<int>(kWords.size()) - 1);
  for (int i = 0; i < 40; ++i) {
    QString w = kWords[word(random)] + (random() % 3 == 0 ? QStringLiteral(" ") + kWords[word(random)] : QString());
    const int from = static_cast<int>(random() % w.size());
    // Cuts a piece of at least one UTF-16 unit: with four units and from = 1, the length is 1 to
    // 3. The cut may fall inside a surrogate pair, so a query can be half of an astral character,
    // and both sides must treat it alike.
    w = w.mid(from, 1 + static_cast<int>(random() % (w.size() - from)));
    QString cased;
    // Each unit changes case by itself, so the sharp s stays one character and does not become
    // "SS", and surrogates stay as they are.
    for (QChar c : w) cased += random() % 2 ? c.toUpper() : c.toLower();
    queries.push_back({cased, {.caseSensitive = random() % 3 == 0, .wholeWord = random() % 4 == 0}});
  }
  return queries;
}

TEST_F(SearchIndexTest, TheIndexNeverChangesAResultAfterAnyWriter) {
  std::mt19937 random(87);
  for (int i = 0; i < 200; ++i) {
    const std::string id = "d" + std::to_string(i);
    // Odd numbers go to p1 and even ones to p2. The remainders scatter rows without content (0,
    // 37, 74 and so on) and folders (0, 29, 58 and so on) among the others. The documents edited
    // below, d1 to d13 with odd numbers, hit none of these remainders, so each starts as an
    // ordinary p1 document.
    add({id, i % 37 == 0 ? std::string() : randomContent(random), i % 2 ? "p1" : "p2", i % 29 == 0, i % 31 == 0});
  }
  const std::vector<Query> queries = randomQueries(random);
  auto compareAll = [&](const char* after) {
    SCOPED_TRACE(after);
    for (const Query& q : queries) {
      SCOPED_TRACE(q.text.toStdString());
      for (const char* project : {"p1", "p2"}) EXPECT_EQ(indexed(project, q.text, q.options), scanned(project, q.text, q.options));
    }
  };
  compareAll("the first searches, which read every document");
  compareAll("searches from the index alone");
  // No entry may still be listed as stale after the searches. Otherwise the second comparison
  // would have read documents again and proved nothing about the entries.
  ASSERT_EQ(entries("document_id NOT IN (SELECT document_id FROM search_index_stale)"), entries());

  // Each way a row can change gets its own document: the repository's update, raw SQL that also
  // turns JSON into plain text, a soft delete, a delete undone, a final delete, a move to the
  // other project and a turn into a folder. The raw statements bypass the repository, so only
  // something inside the database can notice them.
  ASSERT_TRUE(ops().updateDocumentContent("d1", paragraphsJson({"sun NEAR the OR"})).ok());
  ASSERT_TRUE(connection().execute("UPDATE documents SET content = ? WHERE id = 'd3'", {std::string("plain sun")}));
  ASSERT_TRUE(ops().softDeleteDocument("d5").ok());
  ASSERT_TRUE(ops().softDeleteDocument("d7").ok());
  ASSERT_TRUE(ops().restoreDocument("d7").ok());
  ASSERT_TRUE(ops().permanentlyDeleteDocument("d9").ok());
  ASSERT_TRUE(connection().execute("UPDATE documents SET project_id = 'p2' WHERE id = 'd11'"));
  ASSERT_TRUE(connection().execute("UPDATE documents SET is_folder = 1 WHERE id = 'd13'"));
  compareAll("edits by every writer");
}

// Common and short queries find thousands of matches in a project large
// enough for the parallel match: the counts and every match equal the plain
// scan's, and each context, made when it is read, is the one cut from the
// match's whole line.
TEST_F(SearchIndexTest, ManyMatchesEqualThePlainScanAndTheirContextsAreMadeWhenShown) {
  std::mt19937 random(11);
  // The words overlap on purpose: "the" as a whole word is found in "the" and "the," but not in
  // "Kathe" or "thekla", while "ka" is found in "kale", "Kathe" and "ka". No word has a capital T,
  // so the case-sensitive "The" finds nothing.
  static const char* const words[] = {"the", "kale", "Kathe", "o", "the,", "ka", "stoke", "thekla", "an"};
  for (int i = 0; i < 100; ++i) {
    QStringList paragraphs;
    for (int p = 0; p < 12; ++p) {
      QStringList line;
      for (int w = 0; w < 60; ++w) line << QString::fromLatin1(words[random() % std::size(words)]);
      paragraphs << line.join(QLatin1Char(' '));
    }
    add({"d" + std::to_string(i), paragraphsJson(std::vector<QString>(paragraphs.begin(), paragraphs.end()))});
  }
  const Query queries[] = {{"o", {}},       {"ka", {}},  {"the", {}}, {"the", {.wholeWord = true}},
                           {"The", {.caseSensitive = true}}, {"k[ae]", {.useRegex = true}}, {"zzz", {}},
                           // Across the break between two paragraphs too.
                           {"[a-z]\\s[a-z]", {.useRegex = true}}};
  // The reference calls findTextMatches for one document after another and does not go through
  // matchDocuments, as scanned() does. Documents without a match are left out, which is the shape
  // a search returns.
  const auto plain = [&](const Query& q) {
    std::vector<SearchableDocument> documents;
    auto rows = ops().getDocumentsByProject("p1");
    EXPECT_TRUE(rows.ok());
    for (const database::DocumentEntry& row : rows.value()) {
      documents.push_back({row.id, QString::fromStdString(row.title), DocumentSerializer::extractPlainText(row.content)});
    }
    SearchResultSet out;
    const auto pattern = buildSearchPattern(q.text, q.options);
    for (const SearchableDocument& d : documents) {
      DocumentSearchResults entry{d.id, {}};
      const auto matches = findTextMatches(*pattern, d.text);
      // Dereferencing needs a pattern that stays below the match limit, because findTextMatches
      // gives no value beyond it. Keep runaway patterns out of the queries above.
      for (const TextMatch& m : *matches) entry.results.push_back(makeSearchResult(d, m.start, m.length));
      if (!entry.results.empty()) out.push_back(std::move(entry));
    }
    return out;
  };
  for (int round = 0; round < 2; ++round) {
    // The second round follows a write elsewhere in the file, as after an autosave.
    if (round == 1) {
      // Sets the title to itself, so no result may change although the file has been written to.
      ASSERT_TRUE(connection().execute("UPDATE documents SET title = title WHERE id = 'd3'"));
    }
    for (const Query& q : queries) {
      SCOPED_TRACE(q.text.toStdString() + " round " + std::to_string(round));
      auto found = awaitResult(engine->searchProject("p1", q.text, q.options));
      ASSERT_TRUE(found.ok());
      const SearchResultSet expected = plain(q);
      // Must stop the test on a difference: the loops below use the expected indexes on the found
      // results.
      ASSERT_EQ(hitsOf(found.value()), hitsOf(expected));
      std::size_t n = 0;
      for (std::size_t d = 0; d < expected.size(); ++d) {
        for (std::size_t r = 0; r < expected[d].results.size(); ++r, ++n) {
          // Each context is made from the shared text as the row reads it,
          // and equals the one cut from the match's whole line.
          const SearchResult& shown = found.value()[d].results[r];
          const SearchResult& e = expected[d].results[r];
          const QString& text = e.source()->text;
          const int start = e.matchStart();
          const int end = start + e.matchLength();
          // Looks for the break before the match; without one, -1 + 1 gives 0. The test for start
          // > 0 is needed because lastIndexOf takes -1 as the last character and would search the
          // whole text backwards.
          const qsizetype lineStart = start > 0 ? text.lastIndexOf(QLatin1Char('\n'), start - 1) + 1 : 0;
          // Searching from the end of the match, not its start, lets a match that spans a break
          // keep the rest of its second line as context.
          qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), end);
          if (lineEnd < 0) lineEnd = text.size();
          // The context is cut by the line or by the length, whichever is nearer. With a length of
          // 60, a match at 500 on a line that starts at 480 begins its context at max(480, 440) =
          // 480.
          const qsizetype from = std::max<qsizetype>(lineStart, start - kSearchContextLength);
          const qsizetype to = std::min<qsizetype>(lineEnd, end + kSearchContextLength);
          EXPECT_EQ(shown.matchedText(), text.mid(start, e.matchLength()));
          ASSERT_EQ(std::make_tuple(shown.context(), shown.contextBefore(), shown.contextAfter(), shown.documentTitle()),
                    std::make_tuple(text.mid(from, to - from), text.mid(from, start - from), text.mid(end, to - end),
                                    e.documentTitle()))
              << n;
        }
      }
      if (q.text == "o" || q.text == "ka") {
        // Guards the test data: if the documents shrank, the comparison would still pass but no
        // longer cover a large number of matches.
        EXPECT_GT(n, 400u);
      }
    }
  }
}

TEST_F(SearchIndexTest, TheTextsKeptBetweenSearchesGiveWayToEveryWrite) {
  add({"a", paragraphsJson({"alpha here"})});
  add({"b", paragraphsJson({"beta"}), "p2"});
  auto titleOf = [&](const QString& query) {
    auto found = awaitResult(engine->searchProject("p1", query, {}));
    EXPECT_TRUE(found.ok());
    // Yields an empty title when nothing is found, so the caller's comparison fails cleanly
    // instead of reading the front of an empty list.
    return found.ok() && !found->empty() ? found->front().results.front().documentTitle() : QString();
  };
  // Loads p1's texts, so the write that follows has something out of date to push aside.
  ASSERT_EQ(indexed("p1", "alpha", {}).size(), 1u);
  // Each write is seen by the very next search, before the loop runs again.
  ASSERT_TRUE(ops().updateDocumentContent("a", paragraphsJson({"gamma here"})).ok());
  EXPECT_EQ(indexed("p1", "gamma", {}), (std::vector<Hit>{{"a", 0, 5}}));
  EXPECT_TRUE(indexed("p1", "alpha", {}).empty());
  // Only the title changes here, so a check on content alone would go on showing the old one.
  ASSERT_TRUE(connection().execute("UPDATE documents SET title = 'Renamed' WHERE id = 'a'"));
  EXPECT_EQ(titleOf("gamma"), QStringLiteral("Renamed"));
  // Switching to p2 and back checks that neither project is answered from the texts of the other.
  EXPECT_EQ(indexed("p2", "beta", {}).size(), 1u);
  EXPECT_EQ(indexed("p1", "gamma", {}).size(), 1u);
  // A commit of another connection to the same file.
  auto other = sql::Database::open(path("tables.db"), key());
  ASSERT_TRUE(other.ok()) << other.error().describe();
  ASSERT_TRUE(other.value()->execute("UPDATE documents SET content = ? WHERE id = 'a'", {paragraphsJson({"delta"})}));
  EXPECT_EQ(indexed("p1", "delta", {}), (std::vector<Hit>{{"a", 0, 5}}));
  // A search inside a transaction that is then rolled back.
  (void)connection().transaction([&]() -> Result<void, sql::SqlError> {
    EXPECT_TRUE(ops().updateDocumentContent("b", paragraphsJson({"epsilon"})).ok());
    EXPECT_EQ(indexed("p2", "epsilon", {}).size(), 1u);
    return fail(sql::SqlError{});
  });
  EXPECT_TRUE(indexed("p2", "epsilon", {}).empty());
  EXPECT_EQ(indexed("p2", "beta", {}).size(), 1u);
  ASSERT_TRUE(other.value()->execute("DELETE FROM documents WHERE id = 'a'"));
  EXPECT_TRUE(indexed("p1", "delta", {}).empty());
  // A write in another project keeps the texts; a new order of this project's documents shows.
  add({"c", paragraphsJson({"zeta"})});
  add({"d", paragraphsJson({"zeta"})});
  EXPECT_EQ(indexed("p1", "zeta", {}), (std::vector<Hit>{{"c", 0, 4}, {"d", 0, 4}}));
  // Document "b" belongs to p2, so p1's hits and their order must stay the same.
  ASSERT_TRUE(connection().execute("UPDATE documents SET title = 'Elsewhere' WHERE id = 'b'"));
  EXPECT_EQ(indexed("p1", "zeta", {}), (std::vector<Hit>{{"c", 0, 4}, {"d", 0, 4}}));
  // No text changes, only the position: -1 puts "d" before "c", and the hits must follow the new
  // order.
  ASSERT_TRUE(connection().execute("UPDATE documents SET sort_order = -1 WHERE id = 'd'"));
  EXPECT_EQ(indexed("p1", "zeta", {}), (std::vector<Hit>{{"d", 0, 4}, {"c", 0, 4}}));
  ASSERT_TRUE(other.value()->execute("UPDATE documents SET content = ? WHERE id = 'c'", {paragraphsJson({"eta"})}));
  EXPECT_EQ(indexed("p1", "zeta", {}), (std::vector<Hit>{{"d", 0, 4}}));
}

TEST_F(SearchIndexTest, AfterAWriteOnlyTheEntriesOfAnotherGenerationAreReadAgain) {
  add({"a", paragraphsJson({"alpha"})});
  add({"b", paragraphsJson({"beta"})});
  add({"c", paragraphsJson({"gamma"})});
  // "alpha" and "gamma" have two matches each and "beta" has one, which makes five.
  ASSERT_EQ(indexed("p1", "a", {}).size(), 5u);  // writes the entries
  ASSERT_EQ(indexed("p1", "a", {}).size(), 5u);  // now read from them, and kept
  // Behind the index's back: "a" keeps its generation, "b" gets a new one.
  ASSERT_TRUE(connection().execute("UPDATE search_index_entries SET searchable_text = 'tampered' WHERE document_id = 'a'"));
  ASSERT_TRUE(connection().execute(
      "UPDATE search_index_entries SET searchable_text = 'fresh', generation = generation + 1 WHERE document_id = 'b'"));
  EXPECT_TRUE(indexed("p1", "tampered", {}).empty());  // "a" was not read again
  EXPECT_EQ(indexed("p1", "alpha", {}), (std::vector<Hit>{{"a", 0, 5}}));
  EXPECT_EQ(indexed("p1", "fresh", {}), (std::vector<Hit>{{"b", 0, 5}}));
  // A content change goes through the triggers as ever: read again from the content.
  ASSERT_TRUE(ops().updateDocumentContent("c", paragraphsJson({"delta"})).ok());
  EXPECT_EQ(indexed("p1", "delta", {}), (std::vector<Hit>{{"c", 0, 5}}));
  EXPECT_TRUE(indexed("p1", "gamma", {}).empty());
  // Every write gives its entry a new generation.
  EXPECT_EQ(countOf("SELECT COUNT(DISTINCT generation) FROM search_index_entries"),
            countOf("SELECT COUNT(*) FROM search_index_entries"));
}

TEST_F(SearchIndexTest, ADocumentDeletedForGoodLeavesNoEntry) {
  add({"gone", paragraphsJson({"unique secret"})});
  EXPECT_EQ(indexed("p1", "secret", {}).size(), 1u);
  // Makes sure that there was an entry to remove; without this, the zero below would prove
  // nothing.
  ASSERT_EQ(entries("document_id = 'gone'"), 1);
  ASSERT_TRUE(ops().permanentlyDeleteDocument("gone").ok());
  EXPECT_EQ(entries(), 0);
  EXPECT_EQ(countOf("SELECT COUNT(*) FROM search_index_stale"), 0);
  // Another connection's delete goes through the same trigger.
  add({"other", paragraphsJson({"unique secret"})});
  EXPECT_EQ(indexed("p1", "secret", {}).size(), 1u);
  // SQLite can clear a table without visiting its rows when a DELETE has no WHERE, but not when
  // the table has a delete trigger, so the trigger still runs for each row.
  ASSERT_TRUE(connection().execute("DELETE FROM documents"));
  EXPECT_EQ(entries(), 0);
}

TEST_F(SearchIndexTest, MissingTriggersAreMadeAgainAndEveryDocumentMarkedStale) {
  add({"a", paragraphsJson({"alpha"})});
  add({"b", paragraphsJson({"beta"})});
  ASSERT_EQ(indexed("p1", "a", {}).size(), 3u);
  ASSERT_TRUE(connection().execute("DROP TRIGGER search_index_after_update"));
  // Written while the trigger was missing: the entry no longer matches.
  ASSERT_TRUE(connection().execute("UPDATE documents SET content = ? WHERE id = 'a'", {paragraphsJson({"gamma"})}));

  // The entry for "a" still says "alpha" and nothing marked it stale. Finding "gamma" therefore
  // needs the new index to notice the missing trigger and to distrust the entries written before.
  index = std::make_shared<SearchIndex>(db(), &extractForIndex);
  engine = std::make_unique<DocumentSearchRepositoryImpl>(db(), nullptr, index);
  EXPECT_EQ(indexed("p1", "gamma", {}), (std::vector<Hit>{{"a", 0, 5}}));
  EXPECT_EQ(countOf("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'search_index_%'"),
            static_cast<std::int64_t>(SearchIndex::triggerNames().size()));
}

TEST_F(SearchIndexTest, ASearchAnswersWhenItsEntriesCannotBeWritten) {
  add({"a", paragraphsJson({"alpha"})});
  // SQLite refuses a trigger on a table that does not exist, so the index tables have to be made
  // before the next statement.
  ASSERT_TRUE(index->ensureReady().ok());
  ASSERT_TRUE(connection().execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON search_index_entries BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  EXPECT_EQ(indexed("p1", "alpha", {}), (std::vector<Hit>{{"a", 0, 5}}));
  // Shows that the inserts really were refused, so the hit above came from the document itself.
  EXPECT_EQ(entries(), 0);
}

TEST_F(SearchIndexTest, AnotherVersionBuildsTheIndexAnew) {
  add({"a", paragraphsJson({"alpha"})});
  ASSERT_EQ(indexed("p1", "alpha", {}).size(), 1u);
  ASSERT_TRUE(connection().execute("UPDATE search_index_version SET version = 99"));
  // The false text exposes any reuse of old entries: "alpha" can be found only if they are thrown
  // away and written again.
  ASSERT_TRUE(connection().execute("UPDATE search_index_entries SET searchable_text = 'wrong'"));
  index = std::make_shared<SearchIndex>(db(), &extractForIndex);
  engine = std::make_unique<DocumentSearchRepositoryImpl>(db(), nullptr, index);
  EXPECT_EQ(indexed("p1", "alpha", {}).size(), 1u);
  EXPECT_EQ(countOf("SELECT version FROM search_index_version"), SearchIndex::kVersion);
}

// The listing names the entries' listing index: a file without it (an
// older build's, or one a tool pruned) gets the index anew, and a search
// after a write still answers from the texts.
TEST_F(SearchIndexTest, AMissingListingIndexBuildsTheIndexAnew) {
  add({"a", paragraphsJson({"alpha"})});
  ASSERT_EQ(indexed("p1", "alpha", {}).size(), 1u);
  // SQLite does not fall back to another plan for a statement that names a missing index; it fails
  // to prepare, so the index must be back before the listing runs.
  ASSERT_TRUE(connection().execute("DROP INDEX search_index_entries_listing"));
  index = std::make_shared<SearchIndex>(db(), &extractForIndex);
  engine = std::make_unique<DocumentSearchRepositoryImpl>(db(), nullptr, index);
  EXPECT_EQ(indexed("p1", "alpha", {}).size(), 1u);
  EXPECT_EQ(countOf("SELECT COUNT(*) FROM sqlite_master WHERE name = 'search_index_entries_listing'"), 1);
  add({"b", paragraphsJson({"alpha beta"})});
  EXPECT_EQ(indexed("p1", "alpha", {}).size(), 2u);
}

TEST_F(SearchIndexTest, RefreshAndRebuildWorkInSlicesAndAStoppedOneLeavesSearchesExact) {
  for (int i = 0; i < 6; ++i) add({"d" + std::to_string(i), paragraphsJson({"word " + QString::number(i)})});
  add({"folder", "", "p1", true});
  auto control = std::make_shared<RunControl>();
  std::vector<std::pair<int, int>> progress;
  control->onProgress = [&](int done, int total) { progress.emplace_back(done, total); };
  auto refreshed = awaitResult(index->refresh("p1", control));
  ASSERT_TRUE(refreshed.ok());
  // Six, not seven: the folder gets no entry.
  EXPECT_EQ(refreshed->written, 6);
  EXPECT_EQ(progress.size(), 6u);  // one entry per slice on this clock
  EXPECT_EQ(progress.back(), std::make_pair(6, 6));
  EXPECT_EQ(entries(), 6);

  control = std::make_shared<RunControl>();
  control->onProgress = [&](int done, int) {
    // The callback refers to the local variable. A copy of the shared pointer, stored inside the
    // object it points to, would keep that object alive for good.
    if (done == 2) control->stop();
  };
  auto stopped = awaitResult(index->rebuild("p1", control));
  ASSERT_TRUE(stopped.ok());
  EXPECT_TRUE(stopped->stopped);
  // Six entries stood before, so a rebuild drops the old ones first, and the two written before
  // the stop are kept.
  EXPECT_EQ(entries(), 2);
  // The project now mixes written, absent and outdated entries, and a search has to give exact
  // results over all of them.
  ASSERT_TRUE(connection().execute("UPDATE documents SET content = ? WHERE id = 'd0'", {paragraphsJson({"changed"})}));
  EXPECT_EQ(indexed("p1", "word", {}), scanned("p1", "word", {}));
  EXPECT_EQ(indexed("p1", "changed", {}), (std::vector<Hit>{{"d0", 0, 7}}));
}

TEST_F(SearchIndexTest, NoLogLineCarriesTheQueryOrTheText) {
  add({"d", paragraphsJson({"the zanzibarine word"})});
  add({"p", "plain zanzibarine text"});
  LogCapture log;
  EXPECT_EQ(indexed("p1", "zanzibarine", {}).size(), 2u);
  EXPECT_EQ(indexed("p1", "zanz[a-z]+", {.useRegex = true}).size(), 2u);
  auto rebuilt = awaitResult(index->rebuild("p1"));
  ASSERT_TRUE(rebuilt.ok());
  auto replaced = awaitResult(engine->replaceAllInProject("p1", "zanzibarine", "quixotical", {}));
  ASSERT_TRUE(replaced.ok());
  EXPECT_EQ(replaced->totalReplacements(), 2);
  EXPECT_EQ(indexed("p1", "(a+)+$", {.useRegex = true}).size(), 0u);
  // The short stem covers the word in the documents, the plain query and the regular expression
  // alike.
  EXPECT_FALSE(log.contains("zanz"));
  EXPECT_FALSE(log.contains("quixotical"));
  // An empty capture would satisfy the two checks above, so some line must have been logged.
  EXPECT_FALSE(log.lines().isEmpty());
}

}  // namespace
}  // namespace tellwick::find_replace
