// The download apply of the sync engine: 10,000 downloaded documents of
// about 2 KB of document JSON text each (as the backend holds it), applied to an encrypted library in
// slices on the UI thread (goals: the whole apply within 1.5 s, no slice
// over 16 ms). Beside it, the floor: the same rows inserted raw in one
// transaction on the same kind of file.
//
// The upload: 1,000 and 10,000 queued puts of such documents sent by the
// upload connector to a tenant of the loopback test backend until the queue
// is empty, in rows a second (goal: 2,000, and ten times the floor), beside
// the floor: the same upserts made one request per row, each after the one
// before, by a bare request loop to the same endpoint in the same run. The
// test backend is started for the run when no test run has one
// (TELLWICK_TEST_SERVER_FILE). bench/sync_upload_rounds.sh runs the paired
// rounds pinned to two cores, alone and beside two busy loops.
//
// The first sync: a fresh library's first connection to a tenant holding
// 10,000 documents, until they are all applied, with the longest UI-thread
// slice on the way (goal: none over 16 ms).

#include <benchmark/benchmark.h>

#include <map>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/backend/supabase_service.h"
#include "core/database/local_only_writes.h"
#include "core/sync_net/streaming_sync_engine.h"
#include "core/sync_net/supabase_powersync_connector.h"
#include "platform/net/network_access.h"
#include "platform/secure/in_memory_secure_store.h"
#include "support/test_server.h"
#include "test_backend.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_schema.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"

namespace {

namespace sync = tellwick::sync;
using tellwick::Json;

constexpr const char* kBenchKey = "YmVuY2gtb25seS1rZXktbm90LWEtcmVhbC1zZWNyZXQ=";
constexpr int kRows = 10'000;

// A document of about 2 KB: paragraphs of prose-like text.
Json documentJson(int seed) {
  static const char* const words[] = {"the", "of", "and", "to", "a", "in", "that", "it", "was", "he", "she",
                                      "his", "her", "had", "with", "for", "as", "at", "on", "not", "be", "by"};
  Json paragraphs = Json::array();
  unsigned state = static_cast<unsigned>(seed) * 2654435761u + 1;
  std::size_t size = 0;
  while (size < 2000) {
    std::string text;
    while (text.size() < 380) {
      state = state * 1103515245u + 12345u;
      text += words[(state >> 16) % (sizeof(words) / sizeof(words[0]))];
      text += ' ';
    }
    size += text.size() + 40;
    paragraphs.push_back(Json{{"type", "paragraph"}, {"content", Json::array({Json{{"type", "text"}, {"text", text}}})}});
  }
  return Json{{"type", "doc"}, {"content", std::move(paragraphs)}};
}

std::vector<sync::DownloadedRow> downloadedDocuments() {
  std::vector<sync::DownloadedRow> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    rows.push_back(sync::DownloadedRow{sync::DownloadedRow::Kind::put,
                                       "documents",
                                       "doc-" + std::to_string(i),
                                       Json{{"project_id", "project-1"},
                                            {"title", "Scene " + std::to_string(i)},
                                            {"content", tellwick::dumpJson(documentJson(i))},
                                            {"sort_order", i},
                                            {"word_count", 350},
                                            {"is_folder", 0},
                                            {"created_at", "2025-01-01T10:00:00.000Z"},
                                            {"updated_at", "2025-01-01T10:00:00.000Z"}}});
  }
  return rows;
}

std::shared_ptr<sync::SyncDatabase> openLibrary(const QString& path) {
  std::shared_ptr<sync::SyncDatabase> handle = sync::sqlCipherDatabaseFactory(sync::powerSyncSchema(), path, kBenchKey);
  if (!handle->initialize()) return nullptr;
  return handle;
}

void BM_SyncApplyDownload(benchmark::State& state) {
  const std::vector<sync::DownloadedRow> rows = downloadedDocuments();
  double longestSliceMs = 0;
  int slices = 0;
  int slowSlices = 0;  // over 16 ms
  double closingMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    auto handle = openLibrary(dir.filePath(QStringLiteral("library.db")));
    if (!handle) {
      state.SkipWithError("could not open the library");
      return;
    }
    sync::LocalSyncEngine engine(handle);
    // The download arrives as the engine's own: copying ten thousand rows is not part of applying them.
    std::vector<sync::DownloadedRow> download = rows;
    QElapsedTimer sliceClock;
    engine.onSliceApplied = [&](std::size_t, std::size_t) {
      // From the end of one slice to the end of the next: the slice and the
      // event loop's turn between them.
      const double ms = static_cast<double>(sliceClock.nsecsElapsed()) / 1e6;
      longestSliceMs = std::max(longestSliceMs, ms);
      if (ms > 16) ++slowSlices;
      ++slices;
      sliceClock.restart();
    };
    state.ResumeTiming();
    sliceClock.start();
    auto done = engine.applyDownloaded(std::move(download));
    while (!done.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The last slice's step also copies the download's journal into the file.
    closingMs = std::max(closingMs, static_cast<double>(sliceClock.nsecsElapsed()) / 1e6);
    if (!done.result()) state.SkipWithError("the apply failed");
    state.PauseTiming();
    engine.onSliceApplied = nullptr;
    handle->close();
    state.ResumeTiming();
  }
  state.counters["longest_slice_ms"] = longestSliceMs;
  state.counters["slow_slices"] = slowSlices / static_cast<double>(state.iterations());
  state.counters["closing_checkpoint_ms"] = closingMs;
  state.counters["slices"] = slices / static_cast<double>(state.iterations());
  state.counters["goal_ms"] = 1'500;
  state.counters["slice_goal_ms"] = 16;
}
BENCHMARK(BM_SyncApplyDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The floor: the same rows, inserted raw in one transaction.
void BM_SyncApplyDownload_RawInsertFloor(benchmark::State& state) {
  const std::vector<sync::DownloadedRow> rows = downloadedDocuments();
  std::vector<std::string> contents;
  contents.reserve(rows.size());
  for (const auto& row : rows) contents.push_back(row.data["content"].get<std::string>());
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    auto handle = openLibrary(dir.filePath(QStringLiteral("library.db")));
    if (!handle) {
      state.SkipWithError("could not open the library");
      return;
    }
    tellwick::sql::Database& db = handle->connection();
    tellwick::database::LocalOnlyWriteScope quiet(handle.get());
    state.ResumeTiming();
    auto written = db.transaction([&]() -> tellwick::Result<void, tellwick::sql::SqlError> {
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const Json& data = rows[i].data;
        auto inserted = db.execute(
            "INSERT INTO documents (id, project_id, title, content, sort_order, word_count, is_folder, created_at, "
            "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {rows[i].id, data["project_id"].get<std::string>(), data["title"].get<std::string>(), contents[i],
             data["sort_order"].get<std::int64_t>(), data["word_count"].get<std::int64_t>(),
             data["is_folder"].get<std::int64_t>(), data["created_at"].get<std::string>(),
             data["updated_at"].get<std::string>()});
        if (!inserted) return inserted;
      }
      return {};
    });
    if (!written) state.SkipWithError("the insert failed");
    state.PauseTiming();
    handle->close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SyncApplyDownload_RawInsertFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ---- the upload ----


// Sleeps in the event loop until the future ends: a polling loop would take
// the cores from the backend the benchmark shares them with.
template <class T>
T waitFor(QFuture<T> future) {
  if (!future.isFinished()) {
    QEventLoop loop;
    QFutureWatcher<T> watcher;
    QObject::connect(&watcher, &QFutureWatcher<T>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished()) loop.exec();
  }
  return future.result();
}

// One signed-in writer on an emptied tenant, with a project of the writer's own.
struct UploadTenant {
  tellwick::testing::TestTenant* tenant = nullptr;
  std::string projectId = "8f5c2a34-1b7e-4c1a-9d3e-2f6a7b8c9d0e";
  QString accessToken;

  bool prepare() {
    tenant = tellwick::testing::TestServer::tenant();
    if (!tenant) return false;
    tenant->reset();
    const auto user = tenant->addUser(QStringLiteral("bench@example.test"));
    tellwick::SupabaseService::resetForTesting();
    tellwick::SupabaseService::setDependencies({std::make_shared<tellwick::InMemorySecureStore>(), {}, {}, {}});
    tellwick::SupabaseService::loadEnvFromText(tenant->envText());
    if (!waitFor(tellwick::SupabaseService::initialize()).ok()) return false;
    auto client = tellwick::SupabaseService::requireClient();
    auto signedIn = waitFor(client.value()->auth().signInWithPassword(user.email, user.password));
    if (!signedIn.ok()) return false;
    accessToken = signedIn.value().accessToken;
    tenant->sql(QStringLiteral("INSERT INTO projects (id, user_id, title) VALUES ($1, $2, 'Bench')"),
                {QString::fromStdString(projectId), user.id});
    return true;
  }
};

// A local library whose queue holds one put per document.
std::shared_ptr<sync::SyncDatabase> queuedLibrary(const QString& path, const std::string& projectId, int rows) {
  auto handle = openLibrary(path);
  if (!handle) return nullptr;
  tellwick::sql::Database& db = handle->connection();
  auto written = db.transaction([&]() -> tellwick::Result<void, tellwick::sql::SqlError> {
    for (int i = 0; i < rows; ++i) {
      auto inserted = db.execute(
          "INSERT INTO documents (id, project_id, title, content, sort_order, word_count, is_folder) "
          "VALUES (?, ?, ?, ?, ?, ?, ?)",
          {QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(), projectId, "Scene " + std::to_string(i),
           tellwick::dumpJson(documentJson(i)), static_cast<std::int64_t>(i), std::int64_t{350}, std::int64_t{0}});
      if (!inserted) return inserted;
    }
    return {};
  });
  return written ? handle : nullptr;
}

// The tenant and the queued library of one run; null (with the run marked failed) when either fails.
std::shared_ptr<sync::SyncDatabase> preparedUpload(benchmark::State& state, UploadTenant& backend, QTemporaryDir& dir,
                                                   int rows) {
  std::shared_ptr<sync::SyncDatabase> library;
  if (!backend.prepare() || !(library = queuedLibrary(dir.filePath("library.db"), backend.projectId, rows))) {
    state.SkipWithError("could not prepare the tenant or the queue");
    return nullptr;
  }
  return library;
}

// The floor's time by the number of rows, for the connector's run after it.
std::map<int, double> floorSeconds;
constexpr double kGoalRowsPerSecond = 2000;
constexpr double kGoalTimesFloor = 10;

// The floor: the queue's rows as the backend takes them, one request per row,
// each sent after the one before by a bare network access manager.
void BM_SyncUpload_BareRequestFloor(benchmark::State& state) {
  if (!tellwick::bench::testBackendReady()) {
    state.SkipWithError("no test backend (see tests/test_server/start.sh)");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    UploadTenant backend;
    QTemporaryDir dir;
    const int rows = static_cast<int>(state.range(0));
    std::shared_ptr<sync::SyncDatabase> library = preparedUpload(state, backend, dir, rows);
    if (!library) return;
    auto batch = sync::nextUploadBatch(library->connection(), sync::powerSyncSchema(), 0);
    std::vector<QByteArray> bodies;
    for (const auto& change : batch.value().changes) {
      Json row = change.values;
      row["id"] = change.rowId;
      row["content_markdown"] = row["content"];
      row["metadata_json"] = "{}";
      bodies.push_back(QByteArray::fromStdString(tellwick::dumpJson(row)));
    }
    auto network = tellwick::makeOwnedNetworkAccessManager();
    QNetworkRequest request(QUrl(backend.tenant->baseUrl() + QStringLiteral("/rest/v1/documents")));
    request.setRawHeader("apikey", backend.tenant->anonKey().toUtf8());
    request.setRawHeader("Authorization", "Bearer " + backend.accessToken.toUtf8());
    request.setRawHeader("Prefer", "resolution=merge-duplicates,return=minimal");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    for (const QByteArray& body : bodies) {
      QNetworkReply* reply = network->post(request, body);
      if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
      }
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      reply->deleteLater();
      if (status / 100 != 2) {
        state.SkipWithError("the backend refused a row");
        return;
      }
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    floorSeconds[rows] = seconds;
    state.counters["rows_per_second"] = rows / seconds;
  }
}
BENCHMARK(BM_SyncUpload_BareRequestFloor)->Arg(1000)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_SyncUpload(benchmark::State& state) {
  if (!tellwick::bench::testBackendReady()) {
    state.SkipWithError("no test backend (see tests/test_server/start.sh)");
    return;
  }
  double seconds = 0;
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    UploadTenant backend;
    QTemporaryDir dir;
    std::shared_ptr<sync::SyncDatabase> library = preparedUpload(state, backend, dir, rows);
    if (!library) return;
    sync::LocalSyncEngine engine(library);
    sync::SupabasePowerSyncConnector connector;
    // The connector's lines are part of its cost, but go nowhere.
    tellwick::configureLogFile(QString());
    tellwick::setLogToStderr(false);
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    while (engine.uploadQueueLength().value() > 0) {
      if (!waitFor(connector.uploadData(engine)).ok()) {
        state.SkipWithError("an upload failed");
        return;
      }
    }
    seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    tellwick::setLogToStderr(true);
  }
  state.counters["rows_per_second"] = rows / seconds;
  state.counters["goal_rows_per_second"] = kGoalRowsPerSecond;
  if (const auto floor = floorSeconds.find(rows); floor != floorSeconds.end()) {
    // The one-request-per-row floor in the same run, and how many times its rate ours is.
    state.counters["floor_rows_per_second"] = rows / floor->second;
    state.counters["times_floor"] = floor->second / seconds;
  }
  state.counters["goal_times_floor"] = kGoalTimesFloor;
  tellwick::SupabaseService::resetForTesting();
}
BENCHMARK(BM_SyncUpload)->Arg(1000)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// ---- the first sync of a fresh device ----

// A fresh library's first connection to a tenant holding kRows documents:
// from connect until the whole first checkpoint is applied, and the longest
// time the event loop was kept from a zero-delay tick on the way (goal: no
// slice over 16 ms), beside the local apply figure above.
void BM_SyncFirstSync(benchmark::State& state) {
  if (!tellwick::bench::testBackendReady()) {
    state.SkipWithError("no test backend (see tests/test_server/start.sh)");
    return;
  }
  double longestSliceMs = 0;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    UploadTenant backend;
    if (!backend.prepare()) {
      state.SkipWithError("could not prepare the tenant");
      return;
    }
    backend.tenant->sql(QStringLiteral("INSERT INTO documents (id, project_id, title, content, sort_order, word_count) "
                                       "SELECT gen_random_uuid(), $1, 'Scene ' || i, "
                                       "repeat('the of and to a in that it was he she his her ', 45), i, 350 "
                                       "FROM generate_series(1, %1) AS i")
                            .arg(kRows),
                        {QString::fromStdString(backend.projectId)});
    QTemporaryDir dir;
    auto library = openLibrary(dir.filePath(QStringLiteral("library.db")));
    if (!library) {
      state.SkipWithError("could not open the library");
      return;
    }
    auto engine = std::make_unique<sync::StreamingSyncEngine>(library);
    tellwick::configureLogFile(QString());
    tellwick::setLogToStderr(false);
    QElapsedTimer sinceTick;
    double longest = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      longest = std::max(longest, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
      sinceTick.restart();
    });
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    ticker.start();
    auto connected = engine->connect(std::make_shared<sync::SupabasePowerSyncConnector>());
    while (!engine->status().hasSynced && clock.elapsed() < 120000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    ticker.stop();
    longestSliceMs = std::max(longestSliceMs, longest);
    tellwick::setLogToStderr(true);
    state.PauseTiming();
    const bool synced = engine->status().hasSynced && connected.isFinished() && connected.result();
    const auto held = library->connection().selectOne("SELECT COUNT(*) FROM documents");
    if (!synced || !held || !held.value() || (*held.value()).at(0).asInt() != kRows) {
      state.SkipWithError("the first sync did not bring every row");
    }
    (void)engine->disconnect();
    engine.reset();
    library->close();
    state.ResumeTiming();
  }
  state.counters["connect_to_synced_ms"] = seconds * 1000;
  state.counters["longest_ui_slice_ms"] = longestSliceMs;
  state.counters["slice_goal_ms"] = 16;
  tellwick::SupabaseService::resetForTesting();
}
BENCHMARK(BM_SyncFirstSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  tellwick::bench::stopTestBackend();
  benchmark::Shutdown();
  return 0;
}
