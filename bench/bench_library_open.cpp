// A start's open of the library: the key, the encrypted open, the synced
// schema and the typed database's open-time steps, until the first read of
// the projects. Timed on an empty library and, side by side, on one of about
// 430 MB (100,000 documents of some 4 KB). The large file is built once and
// kept in the build folder (bench/cache), since building it takes minutes.
// Also the first start after an older version: 20,000 documents of 20 KB
// whose rows lack values the current rows require, mended by the open
// (goal: under 10 s).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "core/database/app_database.h"
#include "core/database/local_only_writes.h"
#include "core/database/operations/project_operations.h"
#include "core/security/local_database_encryption_bootstrapper.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "core/sync/sync_service.h"
#include "platform/secure/in_memory_secure_store.h"
#include "platform/sql/database.h"

namespace {

namespace database = tellwick::database;
namespace security = tellwick::security;
namespace sync = tellwick::sync;

// buildLibrary encrypts with this key and benchKeyStore hands the same one to the service. The
// cached large file stays encrypted with it too, and largeLibrary checks only that file's size, so
// after a change of key the cache must be deleted by hand.
constexpr const char* kBenchKey = "YmVuY2gtb25seS1rZXktbm90LWEtcmVhbC1zZWNyZXQ=";
constexpr int kLargeDocuments = 100'000;
constexpr int kLargeProjects = 200;
// The documents' text alone passes this mark: 100,000 times at least 4,200 bytes is 420,000,000,
// against 419,430,400 here. With fewer or shorter documents a finished file could fall below it
// and would be built again at each run.
constexpr qint64 kLargeBytes = 400LL * 1024 * 1024;  // what counts as a finished cache file

// Prose-like text of about `bytes` bytes, different for each document.
std::string documentText(int seed, std::size_t bytes) {
  static const char* const words[] = {"the", "of", "and", "to", "a", "in", "that", "it", "was", "he", "she",
                                      "his", "her", "had", "with", "for", "as", "at", "on", "not", "be", "by",
                                      "but", "this", "they", "from", "which", "said", "could", "would"};
  std::string out;
  // The last word may overshoot: from bytes - 1, a five-letter word and ". " end at bytes + 6, so
  // 16 spare bytes avoid a second allocation.
  out.reserve(bytes + 16);
  // Unsigned arithmetic wraps without undefined behaviour, and an odd factor maps different seeds
  // to different states. Seed 0 starts at 1. The same seed gives the same text in every run.
  unsigned state = static_cast<unsigned>(seed) * 2654435761u + 1;
  while (out.size() < bytes) {
    state = state * 1103515245u + 12345u;
    // The word comes from the upper bits, because the low bits of such a generator repeat after a
    // short cycle.
    out += words[(state >> 16) % (sizeof(words) / sizeof(words[0]))];
    // Three bits must all be zero, so about one word in eight ends a sentence.
    out += (state & 0x70) == 0 ? ". " : " ";
  }
  return out;
}

// Keeps this thread's event loop turning while it waits, so that work posted back to the thread
// can still finish the future. A plain blocking wait could hang on such work.
template <class T>
T waitFor(QFuture<T> future) {
  while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return future.result();
}

// Creates the file with its schema, then the projects, then the documents, and gives up at the
// first failure, which may leave a half-filled file behind. Zero documents and projects leave just
// the schema. With documents, projects must be above zero, because document i goes to project i %
// projects: with 200 projects, doc-205 lands in project-5.
bool buildLibrary(const QString& path, int documents, int projects) {
  auto handle = sync::sqlCipherDatabaseFactory(sync::powerSyncSchema(), path, kBenchKey);
  if (!handle->initialize()) return false;
  auto db = database::AppDatabase::powersync(handle->connection(), handle.get());
  if (!db->ensureOpen()) return false;
  tellwick::sql::Database& c = handle->connection();
  database::LocalOnlyWriteScope quiet(handle.get());  // the fill is nobody's edit
  for (int p = 0; p < projects; ++p) {
    database::ProjectsTableCompanion project;
    project.id = "project-" + std::to_string(p);
    project.title = "Book " + std::to_string(p);
    if (!database::ProjectOperations(*db).insertProject(project)) return false;
  }
  // One transaction per batch spares a commit for each row and keeps a transaction to about 21 MB
  // of text. 100,000 documents take 20 batches, and std::min cuts a last batch that is not full.
  constexpr int kBatch = 5'000;
  for (int from = 0; from < documents; from += kBatch) {
    auto written = c.transaction([&]() -> tellwick::Result<void, tellwick::sql::SqlError> {
      for (int i = from; i < std::min(documents, from + kBatch); ++i) {
        // These rows carry the counts, metadata, markdown, local version and deletion flag that
        // BM_OpenLibrary_RepairOldRows leaves out, so the large library does not time the mending
        // of missing values.
        auto done = c.execute(
            "INSERT INTO documents (id, project_id, title, content, content_version, document_type, sort_order, "
            "depth, is_expanded, is_folder, include_in_compile, status, word_count, character_count, metadata_json, "
            "content_markdown, local_version, is_deleted, created_at, updated_at) VALUES (?, ?, ?, ?, 1, "
            "'chapter', ?, 0, 1, 0, 1, 'draft', 700, 4200, '{}', '', 1, 0, '2024-03-01T08:30:00.000Z', "
            "'2024-03-01T08:30:00.000Z')",
            {"doc-" + std::to_string(i), "project-" + std::to_string(i % projects), "Scene " + std::to_string(i),
             documentText(i, 4'200), std::int64_t{i}});
        if (!done) return done;
      }
      return {};
    });
    if (!written) return false;
  }
  // Callers rename the file or open it again right after this, so the connection must be closed
  // first.
  handle->close();
  return true;
}

// The large library, built at the first run and kept.
QString largeLibrary() {
  const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("cache"));
  QDir().mkpath(folder);
  const QString file = QDir(folder).filePath(QStringLiteral("library-430mb.db"));
  // A missing file has size 0 and so goes on to the build.
  if (QFileInfo(file).size() >= kLargeBytes) return file;
  // The build runs under another name and is renamed at the end, so an interrupted build is never
  // taken for the finished library.
  const QString partial = file + QStringLiteral(".partial");
  // A leftover -wal file belongs to the earlier database and must not be found beside the new one.
  for (const QString& stale : {partial, partial + "-wal", partial + "-shm"}) QFile::remove(stale);
  std::fprintf(stderr, "Building the 430 MB library once in %s ...\n", qPrintable(file));
  if (!buildLibrary(partial, kLargeDocuments, kLargeProjects)) return {};
  // QFile::rename does not replace an existing file, so a too small one has to go first. An empty
  // result tells the caller that the build or the rename failed.
  QFile::remove(file);
  return QFile::rename(partial, file) ? file : QString();
}

// One start's open of the library at `path`; false when it failed.
bool openAsAStartDoes(const QString& path, const std::shared_ptr<tellwick::InMemorySecureStore>& store) {
  // The service is a singleton, so without this reset a later iteration would meet the state of
  // the one before. It also clears what an early return below left behind.
  sync::SyncService::resetForTesting();
  auto& service = sync::SyncService::instance();
  service.bindEncryptionBootstrapper(std::make_shared<security::LocalDatabaseEncryptionBootstrapper>(
      std::make_shared<security::DatabaseEncryptionKeyManager>(store)));
  service.configureEncryptedDatabaseFactory();
  // The path is captured by value, since the service keeps the provider after an early return from
  // this function.
  service.dbPathProvider = [path] { return path; };
  if (!waitFor(service.initializeLocalOnly())) return false;
  auto handle = service.database();
  if (!handle) return false;
  auto db = database::AppDatabase::powersync((*handle)->connection(), *handle);
  auto projects = database::ProjectOperations(*db).getAllProjects();
  // A successful read is not enough: the open must also have ended as an encrypted one, or the
  // time would belong to another path.
  const bool ok = projects.ok() &&
                  service.localDatabaseOpenResult()->status == sync::LocalDatabaseOpenStatus::encryptedOpened;
  // The typed database was built on the service's connection, so it is let go before the service
  // is reset.
  db.reset();
  sync::SyncService::resetForTesting();
  return ok;
}

// Filled in advance, so that the start finds the key the files were built with; a newly made key
// could not open them.
std::shared_ptr<tellwick::InMemorySecureStore> benchKeyStore() {
  return std::make_shared<tellwick::InMemorySecureStore>(std::map<std::string, std::string>{
      {security::kKeyMaterialEntry, kBenchKey}, {security::kKeyVersionEntry, "1"},
      {security::kKeyGeneratedAtEntry, "2024-03-01T08:30:00.000Z"}});
}

void BM_OpenLibrary_Empty(benchmark::State& state) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("tellwick_powersync.db"));
  if (!buildLibrary(file, 0, 0)) {
    state.SkipWithError("could not build the empty library");
    return;
  }
  auto store = benchKeyStore();
  for (auto _ : state) {
    if (!openAsAStartDoes(file, store)) state.SkipWithError("the open failed");
  }
}
// Wall time counts, since waitFor may be waiting for work on another thread.
BENCHMARK(BM_OpenLibrary_Empty)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenLibrary_430MB(benchmark::State& state) {
  const QString file = largeLibrary();
  if (file.isEmpty()) {
    state.SkipWithError("could not build the large library");
    return;
  }
  auto store = benchKeyStore();
  (void)openAsAStartDoes(file, store);  // a first open after the build settles the file
  for (auto _ : state) {
    if (!openAsAStartDoes(file, store)) state.SkipWithError("the open failed");
  }
  state.counters["MB"] = static_cast<double>(QFileInfo(file).size()) / (1024.0 * 1024.0);
}
// A fixed count keeps the library from choosing its own number of these long opens.
BENCHMARK(BM_OpenLibrary_430MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// 20,000 documents of about 20 KB written by an older version: no
// content_markdown, word or character count, local version, deletion flag
// or metadata. Built once and copied for each run, outside the timing.
void BM_OpenLibrary_RepairOldRows(benchmark::State& state) {
  QTemporaryDir dir;
  const QString built = dir.filePath(QStringLiteral("old-rows.db"));
  constexpr int kOldRows = 20'000;
  {
    // One project and no documents: the rows below all name project-0.
    if (!buildLibrary(built, 0, 1)) {
      state.SkipWithError("could not build the library");
      return;
    }
    // Opened through the factory alone, without an AppDatabase, so its open-time steps do not run
    // here and the gaps in the rows stay for the timed open.
    auto handle = sync::sqlCipherDatabaseFactory(sync::powerSyncSchema(), built, kBenchKey);
    if (!handle->initialize()) {
      state.SkipWithError("could not reopen the library");
      return;
    }
    tellwick::sql::Database& c = handle->connection();
    database::LocalOnlyWriteScope quiet(handle.get());
    auto written = c.transaction([&]() -> tellwick::Result<void, tellwick::sql::SqlError> {
      for (int i = 0; i < kOldRows; ++i) {
        auto done = c.execute(
            "INSERT INTO documents (id, project_id, title, content, content_version, document_type, sort_order, "
            "depth, is_expanded, is_folder, include_in_compile, status, created_at, updated_at) VALUES (?, "
            "'project-0', ?, ?, 1, 'chapter', ?, 0, 1, 0, 1, 'draft', '2021-03-01T08:30:00.000Z', "
            "'2021-03-01T08:30:00.000Z')",
            {"old-" + std::to_string(i), "Scene " + std::to_string(i), documentText(i, 20 * 1024), std::int64_t{i}});
        if (!done) return done;
      }
      return {};
    });
    // Closed before the result is checked and before the copies are made, so that the database
    // file is complete when it is copied.
    handle->close();
    if (!written) {
      state.SkipWithError("could not write the old rows");
      return;
    }
  }
  auto store = benchKeyStore();
  const QString file = dir.filePath(QStringLiteral("tellwick_powersync.db"));
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration needs the unmended rows again, since the previous open has mended its copy.
    // QFile::copy does not overwrite, and an old -wal must not be applied to the fresh copy.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(file + suffix);
    const bool copied = QFile::copy(built, file);
    state.ResumeTiming();
    if (!copied || !openAsAStartDoes(file, store)) state.SkipWithError("the open failed");
  }
  // Printed beside the measured time for comparison; nothing here fails when the goal is missed.
  state.counters["goal_ms"] = 10'000;
  state.counters["MB"] = static_cast<double>(QFileInfo(built).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_OpenLibrary_RepairOldRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // The application object must exist before the benchmarks run: largeLibrary asks for its folder
  // and waitFor uses its event loop.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
