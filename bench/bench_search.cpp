// Project search over an encrypted library (synced schema and all):
//   1. the query set over the shared manuscript as 43 chapter documents plus
//      1,000 generated documents of 200 to 500 words (bound: 20 ms median
//      each), beside the same searches without the index (every row read and
//      its document JSON parsed); each timed search follows a write, so the
//      texts are read again, and kept_texts_ms is one more search without;
//   2. the same queries over a project of 1,000,000 words in 2,500
//      documents (bound: 20 ms median each);
//   3. a rebuild of the manuscript project's index from nothing (bound: 2 s),
//      and the index's size per byte of searchable text;
//   4. replace-all of a common word over 500 documents with backups: time and
//      snapshot bytes written;
//   5. a content write of the manuscript's largest chapter with and without
//      the index's triggers (the autosave's statement).
// Generated text comes from a made-up vocabulary of 5,000 words with a fixed
// seed; a few rare names are planted.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/search/search_index.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/find_replace/data/repositories/document_search_repository_impl.h"
#include "platform/sql/database.h"

namespace {

namespace database = tellwick::database;
namespace find_replace = tellwick::find_replace;
namespace sync = tellwick::sync;
using tellwick::editor::DocumentSerializer;

constexpr const char* kBenchKey = "YmVuY2gtb25seS1rZXktbm90LWEtcmVhbC1zZWNyZXQ";
// Odd, so the median is one measured run, the fourth of seven.
constexpr int kRepetitions = 7;

// Waits on the loop as the application does (sleeping, not polling), so a
// worker's search is not slowed by this thread.
template <class T>
T awaitFuture(QFuture<T> future) {
  if (!future.isFinished()) {
    QEventLoop loop;
    QFutureWatcher<T> watcher;
    // Connected before the future is set, so a finish right after setFuture cannot be missed.
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    // The future can finish between the first test and this call, so it is tested again before the
    // loop is entered. If it finishes after that second test, the watcher's event is waiting in
    // the queue and ends the loop.
    watcher.setFuture(future);
    if (!future.isFinished()) loop.exec();
  }
  // Taken, not copied, as the search screen takes it.
  return future.takeResult();
}

// Gives the index a plain function to call for turning stored JSON into searchable text. The index
// made at the start and the one made again in runContentWrite both use it, so their texts agree.
QString extractForIndex(std::string_view content) { return DocumentSerializer::extractPlainText(content); }

// Pronounceable made-up words, fixed by the seed.
std::vector<std::string> makeVocabulary(std::mt19937& random) {
  // The upper bound of pick must stay one below the number of syllables, 20. A word has one to
  // four of them, so about a quarter of the draws give a bare syllable such as "ka". Repeats are
  // kept: the list has 5,000 entries but fewer distinct words, and short ones turn up more often
  // in the documents.
  static const char* const syllables[] = {"ka", "lo", "ven", "dra", "mi", "sor", "tal", "ne", "qui", "rho",
                                          "bel", "un", "os", "fer", "ga", "thi", "mar", "ze", "pol", "ish"};
  std::vector<std::string> words;
  std::uniform_int_distribution<int> pick(0, 19);
  std::uniform_int_distribution<int> length(1, 4);
  while (words.size() < 5000) {
    std::string w;
    // The length is drawn once, when the loop starts, and then one syllable is drawn for each
    // step.
    for (int n = length(random); n > 0; --n) w += syllables[pick(random)];
    words.push_back(w);
  }
  return words;
}

// Writes the editor's JSON with paragraphs of at most 60 drawn words. One planted term replaces
// the middle word, and then all planted terms are appended to the last paragraph. With 400 words
// and "vellum" planted, word 200 is "vellum", six paragraphs are full, and the seventh has 40
// words and a second "vellum".
std::string generatedDocument(std::mt19937& random, const std::vector<std::string>& vocabulary, int words,
                              const std::vector<std::string>& planted) {
  std::uniform_int_distribution<int> pick(0, static_cast<int>(vocabulary.size()) - 1);
  nlohmann::ordered_json nodes = nlohmann::ordered_json::array();
  std::string paragraph;
  int inParagraph = 0;
  int id = 0;
  // Closes the current paragraph and starts an empty one. The ids g0, g1 and so on are unique
  // within one document, not across documents.
  auto flush = [&] {
    nodes.push_back({{"type", "paragraph"}, {"id", "g" + std::to_string(id++)}, {"text", paragraph + "."}});
    paragraph.clear();
    inParagraph = 0;
  };
  for (int i = 0; i < words; ++i) {
    if (!paragraph.empty()) paragraph += ' ';
    // The planted word takes no random draw, so planting a term also shifts the words drawn after
    // it, in this document and in those that follow. With several terms the position picks one: at
    // word 200 with two terms it is the first.
    paragraph += (i == words / 2 && !planted.empty()) ? planted[i % planted.size()] : vocabulary[pick(random)];
    if (++inParagraph == 60) flush();
  }
  for (const std::string& p : planted) paragraph += " " + p;
  // Runs even when the last full paragraph has just been closed. A 300-word document has five full
  // paragraphs and a sixth that holds the planted terms alone.
  flush();
  return nlohmann::ordered_json{{"version", 1}, {"nodes", nodes}}.dump();
}

// One library shared by the benchmarks. Members are destroyed in reverse order, so the engines and
// the index go before the database they were built on, the database before its handle, and the
// temporary directory last, once the file is no longer open. Keep that order when adding a member.
struct Library {
  QTemporaryDir dir;
  std::unique_ptr<sync::SyncDatabase> handle;
  std::unique_ptr<database::AppDatabase> db;
  std::shared_ptr<database::SearchIndex> index;
  std::unique_ptr<find_replace::DocumentSearchRepositoryImpl> indexed;
  std::unique_ptr<find_replace::DocumentSearchRepositoryImpl> scanning;
  // Not empty means that the constructor stopped early and the pointers after that point are null,
  // so each benchmark tests this before it touches anything else.
  std::string error;
  std::string largestChapterId;
  std::string largestChapter;
  std::int64_t pagesBeforeIndex = 0;
  // Runs on across the projects, so no two documents of the library share a value.
  int sortOrder = 0;

  // The order matters: open, fill, clear the upload queue, count the pages, and then make the
  // index and the engines. A failure at any step before that leaves its text in error and returns.
  Library() {
    handle = sync::sqlCipherDatabaseFactory(sync::powerSyncSchema(), dir.filePath("library.db"), kBenchKey);
    if (auto opened = handle->initialize(); !opened) {
      error = opened.error().describe();
      return;
    }
    db = database::AppDatabase::powersync(handle->connection(), handle.get());
    if (auto ready = db->ensureOpen(); !ready) {
      error = ready.error().message();
      return;
    }
    if (!fill()) return;
    (void)handle->connection().execute("DELETE FROM ps_crud");  // the fill is not what is measured
    // Counted while the file holds the documents but no index yet, so that BM_RebuildIndex can
    // take later growth as the index's size.
    pagesBeforeIndex = pages();
    index = std::make_shared<database::SearchIndex>(*db, &extractForIndex);
    // The two engines differ in the index alone. The null stands where BM_ReplaceAll500 passes its
    // snapshot repository; these two are used for searches and replace nothing.
    indexed = std::make_unique<find_replace::DocumentSearchRepositoryImpl>(*db, nullptr, index);
    scanning = std::make_unique<find_replace::DocumentSearchRepositoryImpl>(*db);
  }

  // The size of the database file in pages, or 0 if the query fails or gives no row.
  std::int64_t pages() {
    auto row = handle->connection().selectOne("PRAGMA page_count");
    return row.ok() && row.value() ? (*row.value()).at(0).asInt() : 0;
  }

  // On failure the reason is kept in error and false is returned, which the caller turns into a
  // failed transaction.
  bool add(const std::string& project, const std::string& id, const std::string& content) {
    auto c = database::DocumentsTableCompanion::insert(id, project, id);
    c.content = content;
    c.sortOrder = sortOrder++;
    if (auto r = database::DocumentOperations(*db).insertDocument(c); !r) {
      error = "insert failed: " + r.error().logText();
      return false;
    }
    return true;
  }

  // Loads four sets of documents into three projects: the chapters and 1,000 notes in "novel",
  // 2,500 documents in "large" and 500 in "replace". The default manuscript path is relative to
  // the working directory.
  bool fill() {
    QFile novel(qEnvironmentVariable("TELLWICK_BENCH_NOVEL", QStringLiteral("novel.md")));
    if (!novel.open(QIODevice::ReadOnly)) {
      error = "no shared manuscript (set TELLWICK_BENCH_NOVEL)";
      return false;
    }
    // Splitting removes the heading marker, so it is put back before each part is converted. Text
    // before the first heading would become a chapter of its own.
    const QStringList chapters = QString::fromUtf8(novel.readAll()).split(QStringLiteral("# Chapter "), Qt::SkipEmptyParts);
    // One generator feeds the vocabulary and then the documents in order, so changing a count or a
    // range changes all the text generated after it. The generator's sequence is fixed by the
    // standard but the distributions' results are not, so another standard library may give other
    // words from the same seed.
    std::mt19937 random(87);
    const std::vector<std::string> vocabulary = makeVocabulary(random);
    std::uniform_int_distribution<int> length(200, 500);
    // All inserts share one transaction, which spares thousands of separate commits. The error
    // returned from inside carries no text, since add has already recorded the reason.
    bool ok = handle->connection()
                  .transaction([&]() -> tellwick::Result<void, tellwick::sql::SqlError> {
                    int n = 0;
                    for (const QString& chapter : chapters) {
                      const std::string json = DocumentSerializer::fromMarkdown(QStringLiteral("# Chapter ") + chapter);
                      const std::string id = "chapter-" + std::to_string(n++);
                      // Compared by JSON bytes, not by words. On a tie the earlier chapter stays.
                      if (json.size() > largestChapter.size()) {
                        largestChapter = json;
                        largestChapterId = id;
                      }
                      if (!add("novel", id, json)) return tellwick::fail(tellwick::sql::SqlError{});
                    }
                    for (int i = 0; i < 1000; ++i) {
                      std::vector<std::string> planted;
                      // True for 7, 257, 507 and 757, which gives the query list its name in four
                      // documents. The even numbers give 500 documents with "vellum", and 3, 23,
                      // 43 and so on give 50 with the phrase. No note meets two of these
                      // conditions.
                      if (i % 250 == 7) planted.push_back("Zorvathine");
                      if (i % 2 == 0) planted.push_back("vellum");
                      if (i % 20 == 3) planted.push_back("silver lantern");
                      if (!add("novel", "note-" + std::to_string(i),
                               generatedDocument(random, vocabulary, length(random), planted))) {
                        return tellwick::fail(tellwick::sql::SqlError{});
                      }
                    }
                    for (int i = 0; i < 2500; ++i) {
                      std::vector<std::string> planted;
                      // Again four documents: 11, 636, 1261 and 1886. The two even ones also get
                      // "vellum", so there the rare name takes the middle word and both terms
                      // stand at the end.
                      if (i % 625 == 11) planted.push_back("Zorvathine");
                      if (i % 2 == 0) planted.push_back("vellum");
                      if (i % 20 == 3) planted.push_back("silver lantern");
                      if (!add("large", "large-" + std::to_string(i),
                               generatedDocument(random, vocabulary, 400, planted))) {
                        return tellwick::fail(tellwick::sql::SqlError{});
                      }
                    }
                    for (int i = 0; i < 500; ++i) {
                      // Each document has "vellum" twice, at word 150 and at the end, so the
                      // project starts with 1,000 of them to replace.
                      if (!add("replace", "r-" + std::to_string(i),
                               generatedDocument(random, vocabulary, 300, {"vellum"}))) {
                        return tellwick::fail(tellwick::sql::SqlError{});
                      }
                    }
                    return {};
                  })
                  .ok();
    // Covers a failure that add did not report, such as one at the commit; a reason already
    // recorded is kept.
    if (!ok && error.empty()) error = "filling the library failed";
    return ok;
  }
};

Library& library() {
  // Built on first use, so a run whose filter matches nothing does not pay for the fill. Later
  // benchmarks see what earlier ones wrote to it.
  static Library lib;
  return lib;
}

struct NamedQuery {
  const char* label;
  const char* query;
  find_replace::SearchOptions options;
};

// The position in this list is the benchmark's argument and the key of its row in the summary.
// Both take the length from the array, so a new query needs no other change.
const NamedQuery kQueries[] = {
    {"name in four documents", "Zorvathine", {}},
    {"word in half the documents", "vellum", {}},
    {"the", "the", {}},
    {"two-word phrase", "silver lantern", {}},
    {"absent word", "qqxyzzy", {}},
    {"two letters", "ka", {}},
    {"whole word", "the", {.wholeWord = true}},
    {"case-sensitive", "The", {.caseSensitive = true}},
    {"regular expression", "v[ae]llum\\b", {.useRegex = true}},
};

// Times one query on one project. A search before the loop keeps the first-time work on the
// entries out of the figures.
void runSearch(benchmark::State& state, bool useIndex, const char* project) {
  Library& lib = library();
  if (!lib.error.empty()) {
    state.SkipWithError(lib.error.c_str());
    return;
  }
  const NamedQuery& q = kQueries[state.range(0)];
  find_replace::DocumentSearchRepositoryImpl& engine = useIndex ? *lib.indexed : *lib.scanning;
  (void)awaitFuture(engine.searchProject(project, q.query, q.options));  // the first search writes the entries
  std::size_t hits = 0;
  for (auto _ : state) {
    // The write is kept out of the timing. It touches a document of the "replace" project and sets
    // the title to itself, so the matches stay the same.
    state.PauseTiming();
    // A write the texts do not depend on, so the engine reads them again as after any edit.
    (void)lib.handle->connection().execute("UPDATE documents SET title = title WHERE id = 'r-0'");
    state.ResumeTiming();
    auto result = awaitFuture(engine.searchProject(project, q.query, q.options));
    if (!result.ok()) {
      state.SkipWithError("search failed");
      return;
    }
    // Reset each time, so the counter shows the matches of one search and not the sum over the
    // iterations.
    hits = 0;
    for (const auto& d : result.value()) hits += d.results.size();
  }
  // Once more with no write since: over the texts the engine kept.
  QElapsedTimer kept;
  kept.start();
  (void)awaitFuture(engine.searchProject(project, q.query, q.options));
  // Nanoseconds to milliseconds. This is a single measurement in each repetition, taken outside
  // the timed loop.
  state.counters["kept_texts_ms"] = static_cast<double>(kept.nsecsElapsed()) / 1e6;
  state.SetLabel(q.label);
  state.counters["matches"] = static_cast<double>(hits);
}

void BM_Search(benchmark::State& state) { runSearch(state, true, "novel"); }
void BM_SearchWithoutIndex(benchmark::State& state) { runSearch(state, false, "novel"); }
void BM_SearchLargeProject(benchmark::State& state) { runSearch(state, true, "large"); }

// Times the manuscript project's rebuild alone. The large project is rebuilt after the loop, so
// the size figures cover both projects even when a filter runs this benchmark by itself.
void BM_RebuildIndex(benchmark::State& state) {
  Library& lib = library();
  if (!lib.error.empty()) {
    state.SkipWithError(lib.error.c_str());
    return;
  }
  for (auto _ : state) {
    auto rebuilt = awaitFuture(lib.index->rebuild("novel"));
    if (!rebuilt.ok()) state.SkipWithError("rebuild failed");
  }
  (void)awaitFuture(lib.index->rebuild("large"));
  // SQLite's LENGTH counts characters for text and bytes for a blob, hence the cast: an "é" counts
  // as 1 without it and as 2 with it.
  auto text = lib.handle->connection().selectOne(
      "SELECT SUM(LENGTH(CAST(searchable_text AS BLOB))) FROM search_index_entries");
  const double textBytes = text.ok() && text.value() ? static_cast<double>((*text.value()).at(0).asInt()) : 0;
  auto pageSize = lib.handle->connection().selectOne("PRAGMA page_size");
  // All growth of the file since the fill is put down to the index: 100 more pages of 4,096 bytes
  // count as 409,600. Work that writes other data must therefore come later, as BM_ReplaceAll500
  // does by being registered after this one.
  const double indexBytes = static_cast<double>(lib.pages() - lib.pagesBeforeIndex) *
                            static_cast<double>(pageSize.ok() && pageSize.value() ? (*pageSize.value()).at(0).asInt() : 0);
  state.counters["index_bytes_per_text_byte"] = textBytes > 0 ? indexBytes / textBytes : 0;
  state.counters["text_MB"] = textBytes / 1e6;
}

void BM_ReplaceAll500(benchmark::State& state) {
  Library& lib = library();
  if (!lib.error.empty()) {
    state.SkipWithError(lib.error.c_str());
    return;
  }
  auto snapshots = std::make_shared<tellwick::binder::SnapshotRepository>(*lib.db);
  // An engine of its own, because the shared ones have no snapshot repository and the backups are
  // part of what is timed.
  find_replace::DocumentSearchRepositoryImpl engine(*lib.db, snapshots, lib.index);
  int round = 0;
  int replaced = 0;
  for (auto _ : state) {
    // Back and forth, so each round replaces the same number of words.
    const bool forth = round++ % 2 == 0;
    auto outcome = awaitFuture(engine.replaceAllInProject("replace", forth ? "vellum" : "parchment",
                                                          forth ? "parchment" : "vellum", {}));
    if (!outcome.ok()) state.SkipWithError("replace-all failed");
    else replaced = outcome->totalReplacements();
  }
  auto bytes = lib.handle->connection().selectOne("SELECT SUM(LENGTH(CAST(content AS BLOB))) FROM document_snapshots");
  state.counters["replacements"] = replaced;
  // The sum covers the whole snapshot table and is divided by the number of rounds, so it gives
  // the average for one replace-all.
  state.counters["snapshot_MB_per_run"] =
      bytes.ok() && bytes.value() ? static_cast<double>((*bytes.value()).at(0).asInt()) / 1e6 / round : 0;
}

// Times the same update with the index's triggers in place or dropped. The index is made ready
// first, so the two cases start alike.
void runContentWrite(benchmark::State& state, bool withTriggers) {
  Library& lib = library();
  if (!lib.error.empty()) {
    state.SkipWithError(lib.error.c_str());
    return;
  }
  (void)lib.index->ensureReady();
  if (!withTriggers) {
    for (const std::string& trigger : database::SearchIndex::triggerNames()) {
      (void)lib.handle->connection().execute("DROP TRIGGER IF EXISTS " + trigger);
    }
  }
  database::DocumentOperations ops(*lib.db);
  const std::string content = lib.largestChapter;
  // The writes alternate between the two texts, so no two writes in a row store the same content.
  // JSON allows blanks after the value, so the longer text still parses.
  const std::string spaced = content + " ";  // still the same document JSON
  int n = 0;
  for (auto _ : state) {
    if (auto r = ops.updateDocumentContent(lib.largestChapterId, (n++ % 2) ? content : spaced, 1); !r) {
      state.SkipWithError("write failed");
    }
  }
  if (!withTriggers) {
    // Made again for the benchmarks after this one.
    lib.index = std::make_shared<database::SearchIndex>(*lib.db, &extractForIndex);
    (void)lib.index->ensureReady();
  }
}

void BM_ChapterWriteWithTriggers(benchmark::State& state) { runContentWrite(state, true); }
void BM_ChapterWriteWithoutTriggers(benchmark::State& state) { runContentWrite(state, false); }

// Registers one benchmark per query; the argument comes back in runSearch as state.range(0).
void queryArgs(benchmark::internal::Benchmark* b) {
  for (int i = 0; i < static_cast<int>(std::size(kQueries)); ++i) b->Arg(i);
  b->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Search)->Apply(queryArgs);
BENCHMARK(BM_SearchWithoutIndex)->Apply(queryArgs);
BENCHMARK(BM_SearchLargeProject)->Apply(queryArgs);
// One rebuild per repetition, so the median is taken over five single rebuilds.
BENCHMARK(BM_RebuildIndex)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
// Two iterations make one replacement forth and one back, which leaves the project with its first
// wording. Without repetitions there is no median, so the summary does not list it.
BENCHMARK(BM_ReplaceAll500)->Unit(benchmark::kMillisecond)->Iterations(2);
// Registered before the variant that drops the triggers, so it runs on the index as the earlier
// benchmarks left it.
BENCHMARK(BM_ChapterWriteWithTriggers)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_ChapterWriteWithoutTriggers)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// Keeps the medians and prints the query figures beside the road without the index.
class SearchReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Failed runs and the other aggregates, such as mean and deviation, are passed over here but
      // still reach the console through the base class.
      if (run.error_occurred || run.aggregate_name != "median") continue;
      // The key is the function's name, a slash and the arguments, such as "BM_Search/0"; without
      // arguments it ends in the slash. The time comes in the run's own unit, is divided down to
      // seconds and stored in milliseconds: 12 ms becomes 0.012 and then 12 again.
      medians_[run.run_name.function_name + "/" + run.run_name.args] =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Must be called after the run, since it reads the medians gathered by ReportRuns.
  void printSummary() const {
    std::printf("\nMedian per search (ms)  bound 20 ms\n%-28s %10s %14s %14s\n", "query", "indexed", "without index",
                "1,000,000 words");
    for (int i = 0; i < static_cast<int>(std::size(kQueries)); ++i) {
      const std::string arg = std::to_string(i);
      const double ours = median("BM_Search/" + arg);
      const double large = median("BM_SearchLargeProject/" + arg);
      // No median means that a filter left the query out or that it failed, so its row is skipped.
      if (ours <= 0) continue;
      // The verdict needs both indexed figures at or under the bound: 12.00 and 21.50 give OVER.
      // The time without the index is shown for comparison and not judged.
      std::printf("%-28s %10.2f %14.2f %14.2f %s\n", kQueries[i].label, ours, median("BM_SearchWithoutIndex/" + arg),
                  large, ours <= 20 && large <= 20 ? "within" : "OVER");
    }
    const double rebuild = median("BM_RebuildIndex");
    if (rebuild > 0) std::printf("rebuild from nothing: %.0f ms (bound 2000 ms) %s\n", rebuild, rebuild <= 2000 ? "within" : "OVER");
    std::printf("chapter write with the triggers: %.2f ms, without: %.2f ms\n", median("BM_ChapterWriteWithTriggers"),
                median("BM_ChapterWriteWithoutTriggers"));
  }

 private:
  // Tries the exact key first, then a key that goes on with a slash, so "BM_RebuildIndex" finds
  // "BM_RebuildIndex/". The slash keeps "BM_Search/1" from matching "BM_Search/10". The result is
  // 0 if nothing is found.
  double median(const std::string& name) const {
    const auto found = medians_.find(name);
    if (found != medians_.end()) return found->second;
    for (const auto& [key, value] : medians_) {
      if (key.rfind(name + "/", 0) == 0 || key == name + "/") return value;
    }
    return 0;
  }
  // Milliseconds by benchmark key; a later median for the same key replaces the earlier one.
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the engine's steps and the index's slices run on the loop
  benchmark::Initialize(&argc, argv);
  // Initialize has taken out the options it knows, so whatever is left is a mistyped one, and the
  // run stops before the library is filled.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SearchReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printSummary();
  benchmark::Shutdown();
  return 0;
}
