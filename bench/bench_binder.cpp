// Speed of the binder on a project of 5,000 items (250 folders on three
// levels, 4,750 documents of about 1 KB of document JSON each): loading it
// into the panel, an autosave that changes nothing the binder shows, and
// moving the keyboard focus.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/stream_transform.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/binder/domain/services/binder_history.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/binder/presentation/binder_tree_list.h"
#include "platform/fonts/font_registry.h"
#include "platform/sql/database.h"

namespace {

using namespace tellwick;

// Tells when the watch's list has gone through the binder.
class TimedQueries : public binder::BinderDocumentQueries {
 public:
  using BinderDocumentQueries::BinderDocumentQueries;
  std::shared_ptr<int> delivered = std::make_shared<int>(0);
  Stream<std::vector<database::DocumentEntry>> watchDocumentsByProject(const std::string& projectId) override {
    auto counter = delivered;
    return database::transformStream<std::vector<database::DocumentEntry>, std::vector<database::DocumentEntry>>(
        BinderDocumentQueries::watchDocumentsByProject(projectId),
        [counter](const std::vector<database::DocumentEntry>& rows,
                  StreamController<std::vector<database::DocumentEntry>>& out) {
          out.add(rows);  // the binder handles the list before this returns
          ++*counter;
        });
  }
};

std::string documentJson(int n) {
  std::string text = "{\"version\":1,\"nodes\":[";
  for (int p = 0; p < 6; ++p) {
    if (p) text += ",";
    text += "{\"id\":\"n" + std::to_string(n) + "_" + std::to_string(p) +
            "\",\"type\":\"paragraph\",\"text\":{\"text\":\"The harbour lights went out one by one while the "
            "ferry waited, and nobody on the pier said a word about it.\",\"spans\":[]}}";
  }
  return text + "]}";
}

struct LargeProject {
  QTemporaryDir dir;
  std::unique_ptr<sync::SyncDatabase> local;
  std::unique_ptr<database::AppDatabase> db;
  std::string documentId;

  explicit LargeProject(benchmark::State& state) {
    local = std::make_unique<sync::SyncDatabase>(sync::powerSyncSchema(), dir.filePath("bench.db"),
                                                 std::string("YmVuY2gtb25seS1rZXktbm90LWEtcmVhbC1zZWNyZXQ"));
    if (auto opened = local->initialize(); !opened) {
      state.SkipWithError(opened.error().describe().c_str());
      return;
    }
    db = database::AppDatabase::powersync(local->connection(), local.get());
    if (auto ready = db->ensureOpen(); !ready) {
      state.SkipWithError(ready.error().message().c_str());
      return;
    }
    database::DocumentOperations ops(*db);
    std::vector<std::string> folders;
    int made = 0;
    auto done = db->connection().transaction([&]() -> Result<void, sql::SqlError> {
      // 10 top folders, each with 4 folders holding 5 more: 250 folders.
      for (int a = 0; a < 10; ++a) {
        const std::string top = "f" + std::to_string(a);
        auto c = database::DocumentsTableCompanion::insert(top, "p", "Part " + std::to_string(a));
        c.isFolder = true;
        c.sortOrder = a;
        (void)ops.insertDocument(c);
        folders.push_back(top);
        for (int b = 0; b < 4; ++b) {
          const std::string mid = top + "_" + std::to_string(b);
          auto m = database::DocumentsTableCompanion::insert(mid, "p", "Act " + std::to_string(b));
          m.isFolder = true;
          m.parentId = top;
          m.depth = 1;
          m.sortOrder = b;
          (void)ops.insertDocument(m);
          folders.push_back(mid);
          for (int l = 0; l < 5; ++l) {
            const std::string leaf = mid + "_" + std::to_string(l);
            auto f = database::DocumentsTableCompanion::insert(leaf, "p", "Sequence " + std::to_string(l));
            f.isFolder = true;
            f.parentId = mid;
            f.depth = 2;
            f.sortOrder = 100 + l;
            (void)ops.insertDocument(f);
            folders.push_back(leaf);
          }
        }
      }
      for (int i = 0; i < 4750; ++i) {
        const std::string& parent = folders[static_cast<std::size_t>(i) % folders.size()];
        auto d = database::DocumentsTableCompanion::insert("d" + std::to_string(i), "p",
                                                           "Chapter " + std::to_string(i));
        d.parentId = parent;
        d.sortOrder = i;
        d.content = documentJson(i);
        d.wordCount = 150;
        if (i % 5 == 0) d.metadata = std::string(R"({"sectionType":"scene"})");
        if (i % 10 == 0) d.colorLabel = std::string("teal");
        if (i % 10 == 5) d.status = std::string("revised");
        (void)ops.insertDocument(d);
        ++made;
      }
      return {};
    });
    if (!done || made != 4750) state.SkipWithError("the project could not be written");
    documentId = "d42";
  }
};

bool waitFor(const std::function<bool()>& done) {
  for (int spins = 0; spins < 100000; ++spins) {
    if (done()) return true;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return done();
}

struct Panel {
  std::shared_ptr<TimedQueries> queries;
  std::shared_ptr<binder::BinderBloc> bloc;
  std::unique_ptr<QWidget> window;
  binder::BinderTree* tree = nullptr;

  explicit Panel(database::AppDatabase& db) {
    queries = std::make_shared<TimedQueries>(db);
    bloc = std::make_shared<binder::BinderBloc>(queries, std::make_shared<binder::BinderHistory>(),
                                                std::make_shared<WorldbuildingSyncService>(db));
    window = std::make_unique<QWidget>();
    window->resize(1200, 720);
    binder::BinderTreeInputs inputs;
    inputs.projectId = "p";
    tree = new binder::BinderTree(*bloc, nullptr, AppTheme::sepiaTheme(), std::move(inputs), window.get());
    tree->setGeometry(0, 0, 280, 720);
    window->show();
  }
};

// From the load event to the panel's visible rows laid out and painted.
void BM_LoadBinderIntoPanel(benchmark::State& state) {
  LargeProject project(state);
  if (!project.db) return;
  static fonts::FontRegistry registry(fonts::defaultFontsDir());
  applyTheme(*qApp, AppTheme::sepiaTheme());
  for (auto _ : state) {
    Panel panel(*project.db);
    panel.bloc->add(binder::LoadBinderEvent("p"));
    if (!waitFor([&] { return !panel.tree->list()->rows().empty(); })) {
      state.SkipWithError("the binder did not load");
      return;
    }
    panel.tree->list()->viewport()->repaint();
    state.PauseTiming();
    panel.bloc->close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadBinderIntoPanel)->Unit(benchmark::kMillisecond);

// An autosave of one document: from its commit until the binder has seen
// the new list and found nothing to show.
void BM_AutosaveDecidedUnchanged(benchmark::State& state) {
  LargeProject project(state);
  if (!project.db) return;
  Panel panel(*project.db);
  panel.bloc->add(binder::LoadBinderEvent("p"));
  waitFor([&] { return *panel.queries->delivered > 0; });
  database::DocumentOperations ops(*project.db);
  int n = 0;
  for (auto _ : state) {
    const int before = *panel.queries->delivered;
    ++n;
    (void)ops.updateDocumentContent(project.documentId, documentJson(n), std::nullopt, 150 + n % 3);
    if (!waitFor([&] { return *panel.queries->delivered > before; })) {
      state.SkipWithError("the watch did not deliver");
      return;
    }
  }
}
BENCHMARK(BM_AutosaveDecidedUnchanged)->Unit(benchmark::kMillisecond);

// One focus move until the panel has repainted.
void BM_MoveFocusRepaint(benchmark::State& state) {
  LargeProject project(state);
  if (!project.db) return;
  Panel panel(*project.db);
  panel.bloc->add(binder::LoadBinderEvent("p"));
  waitFor([&] { return !panel.tree->list()->rows().empty(); });
  for (auto _ : state) {
    panel.bloc->add(binder::MoveFocusEvent(1));
    panel.tree->list()->viewport()->repaint();
  }
}
BENCHMARK(BM_MoveFocusRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
