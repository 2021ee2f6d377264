// Speed of the binder panel:
// - first open of a project of 5,000 items (250 folders on three levels,
//   4,750 documents of about 1 KB of document JSON) on a new connection to
//   the library file (opened as the application opens it, outside the
//   timing), the panel made in a window already on screen, beside a bare SELECT of the same rows on a new connection (the
//   floor any list read pays); ids are UUID texts as the application makes
//   them, and each open prints the pages it read (pages_read);
// - one autosave of a chapter in projects of 300 and 1,000 chapters of about
//   30 KB each, the trash section on: the UI thread's work from the commit
//   until the panel has taken the new list;
// - moving the keyboard focus in the 5,000-item project;
// - in the same project with 20 tags spread over the documents: turning one
//   tag filter on (the display tree rebuilt and the visible rows laid out
//   and painted), and a tags state that changes nothing the tree shows;
// - the first start after the update that brought the list's two indexes,
//   which builds them, on libraries of 5,000 and 20,000 documents of 2 KB;
// - matching 1,000 documents of about 3 KB of words each against a smart
//   collection's criteria with two tags, two statuses and a text.
// Each figure prints its goal beside it (goal_ms).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <sqlcipher/sqlite3.h>
#include <QTemporaryDir>
#include <QUuid>
#include <functional>
#include <memory>
#include <string>

#include "core/database/app_database.h"
#include "core/database/operations/document_listing_indexes.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/stream_transform.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/binder/data/binder_history.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/binder/presentation/binder_tree_list.h"
#include "features/collections/domain/collection_matching.h"
#include "features/tags/bloc/tags_bloc.h"
#include "features/tags/data/tag_repository.h"
#include "platform/fonts/font_registry.h"
#include "platform/sql/database.h"

namespace {

using namespace tellwick;

constexpr const char* kBenchKey = "YmVuY2gtb25seS1rZXktbm90LWEtcmVhbC1zZWNyZXQ";

// Ids as the application makes them: UUID texts (36 characters each, which
// is what the list's index entries carry three of).
constexpr const char* kProject = "5b0e7c1a-9d7e-4c2b-8f3a-2d6e1f0a9b47";
std::string uuidOf(const std::string& name) {
  static const QUuid space = QUuid::fromString(QStringLiteral("0f6a3c52-7b1d-4e8a-9c20-5d4b3a2f1e0d"));
  return QUuid::createUuidV5(space, QString::fromStdString(name)).toString(QUuid::WithoutBraces).toStdString();
}
std::string docId(int n) { return uuidOf("d" + std::to_string(n)); }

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

// Document JSON of about `bytes` bytes: paragraphs of one sentence each.
std::string documentJson(int n, std::size_t bytes) {
  std::string text = "{\"version\":1,\"nodes\":[";
  for (int p = 0; text.size() < bytes; ++p) {
    if (p) text += ",";
    text += "{\"id\":\"n" + std::to_string(n) + "_" + std::to_string(p) +
            "\",\"type\":\"paragraph\",\"text\":{\"text\":\"The harbour lights went out one by one while the "
            "ferry waited, and nobody on the pier said a word about it.\",\"spans\":[]}}";
  }
  return text + "]}";
}

std::unique_ptr<sync::SyncDatabase> openLibrary(const QString& path, benchmark::State& state) {
  auto local = std::make_unique<sync::SyncDatabase>(sync::powerSyncSchema(), path, std::string(kBenchKey));
  if (auto opened = local->initialize(); !opened) {
    state.SkipWithError(opened.error().describe().c_str());
    return nullptr;
  }
  return local;
}

struct Library {
  std::unique_ptr<sync::SyncDatabase> local;
  std::unique_ptr<database::AppDatabase> db;

  bool open(const QString& path, benchmark::State& state) {
    local = openLibrary(path, state);
    if (!local) return false;
    db = database::AppDatabase::powersync(local->connection(), local.get());
    if (auto ready = db->ensureOpen(); !ready) {
      state.SkipWithError(ready.error().message().c_str());
      return false;
    }
    return true;
  }
  void close() {
    db.reset();
    if (local) local->close();
    local.reset();
  }
};

// Project kProject in a library file of its own. `chapters` documents of
// `bytes` of content each, under folders; `trashed` more in the trash.
struct BenchProject {
  QTemporaryDir dir;
  Library library;
  std::string documentId;

  BenchProject(benchmark::State& state, int chapters, std::size_t bytes, bool nestedFolders, int trashed) {
    if (!library.open(path(), state)) return;
    database::AppDatabase& db = *library.db;
    database::DocumentOperations ops(db);
    std::vector<std::string> folders;
    int made = 0;
    auto done = db.connection().transaction([&]() -> Result<void, sql::SqlError> {
      const auto folder = [&](const std::string& id, const std::optional<std::string>& parent, int depth,
                              int order, const std::string& title) {
        auto c = database::DocumentsTableCompanion::insert(uuidOf(id), kProject, title);
        c.isFolder = true;
        c.parentId = parent ? std::optional<std::string>(uuidOf(*parent)) : std::nullopt;
        c.depth = depth;
        c.sortOrder = order;
        (void)ops.insertDocument(c);
        folders.push_back(uuidOf(id));
      };
      if (nestedFolders) {
        // 10 top folders, each with 4 folders holding 5 more: 250 folders.
        for (int a = 0; a < 10; ++a) {
          const std::string top = "f" + std::to_string(a);
          folder(top, std::nullopt, 0, a, "Part " + std::to_string(a));
          for (int b = 0; b < 4; ++b) {
            const std::string mid = top + "_" + std::to_string(b);
            folder(mid, top, 1, b, "Act " + std::to_string(b));
            for (int l = 0; l < 5; ++l) folder(mid + "_" + std::to_string(l), mid, 2, 100 + l, "Sequence");
          }
        }
      } else {
        // A manuscript of parts of 25 chapters.
        for (int a = 0; a * 25 < chapters; ++a) folder("f" + std::to_string(a), std::nullopt, 0, a, "Part");
      }
      for (int i = 0; i < chapters + trashed; ++i) {
        const std::size_t at = nestedFolders ? static_cast<std::size_t>(i) % folders.size()
                                             : std::min(folders.size() - 1, static_cast<std::size_t>(i / 25));
        auto d = database::DocumentsTableCompanion::insert(docId(i), kProject,
                                                           "Chapter " + std::to_string(i));
        d.parentId = folders[at];
        d.depth = nestedFolders ? 3 : 1;
        d.sortOrder = i;
        d.content = documentJson(i, bytes);
        d.wordCount = static_cast<std::int64_t>(bytes / 7);
        if (i % 5 == 0) d.metadata = std::string(R"({"sectionType":"scene"})");
        if (i % 10 == 0) d.colorLabel = std::string("teal");
        if (i % 10 == 5) d.status = std::string("revised");
        if (i >= chapters) {
          d.isDeleted = true;
          d.deletedAt = DateTime::nowUtc();
        }
        (void)ops.insertDocument(d);
        ++made;
      }
      return {};
    });
    if (!done || made != chapters + trashed) state.SkipWithError("the project could not be written");
    documentId = docId(chapters / 2);
  }

  QString path() const { return dir.filePath("bench.db"); }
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

  std::shared_ptr<tags::TagsBloc> tagsBloc;

  // In a window of its own, or in `host`, a window already on screen (as a
  // project opens in the application's window).
  Panel(database::AppDatabase& db, bool withTrash, std::shared_ptr<tags::TagsBloc> tagsHolder = nullptr,
        QWidget* host = nullptr)
      : tagsBloc(std::move(tagsHolder)) {
    queries = std::make_shared<TimedQueries>(db);
    bloc = std::make_shared<binder::BinderBloc>(queries, std::make_shared<binder::BinderHistory>(),
                                                std::make_shared<WorldbuildingSyncService>(db));
    if (!host) {
      window = std::make_unique<QWidget>();
      window->resize(1200, 720);
    }
    binder::BinderTreeInputs inputs;
    inputs.projectId = kProject;
    if (withTrash) inputs.trashQueries = std::make_shared<binder::BinderDocumentQueries>(db);
    inputs.tagsBloc = tagsBloc;
    tree = new binder::BinderTree(*bloc, nullptr, AppTheme::sepiaTheme(), std::move(inputs),
                                  host ? host : window.get());
    tree->setGeometry(0, 0, 280, 720);
    if (window) window->show();
    else tree->show();
  }
  ~Panel() {
    if (!window) delete tree;
  }
};

void prepareLook() {
  static fonts::FontRegistry registry(fonts::defaultFontsDir());
  applyTheme(*qApp, AppTheme::sepiaTheme());
}

// From a new connection to the file: the load event until the panel's
// visible rows are laid out and painted, and the reads the watches then
// make have run.
// Arguments: chapters, bytes of text each (a project of many short
// documents in nested folders, or a novel of long chapters in parts).
void BM_FirstOpenFromNewConnection(benchmark::State& state) {
  const int chapters = static_cast<int>(state.range(0));
  BenchProject project(state, chapters, static_cast<std::size_t>(state.range(1)), chapters > 2000, 0);
  if (!project.library.db) return;
  project.library.close();
  prepareLook();
  // The application's window is on screen before a project opens in it.
  QWidget window;
  window.resize(1200, 720);
  window.show();
  QApplication::processEvents();
  double pagesRead = 0;
  for (auto _ : state) {
    // The library opens once at the start (its key derivation is not the binder's).
    state.PauseTiming();
    Library library;
    if (!library.open(project.path(), state)) return;
    sqlite3* handle = library.db->connection().handle();
    int pages = 0, highest = 0;
    sqlite3_db_status(handle, SQLITE_DBSTATUS_CACHE_MISS, &pages, &highest, 1);
    state.ResumeTiming();
    Panel panel(*library.db, true, nullptr, &window);
    panel.bloc->add(binder::LoadBinderEvent(kProject));
    if (!waitFor([&] { return !panel.tree->list()->rows().empty(); })) {
      state.SkipWithError("the binder did not load");
      return;
    }
    panel.tree->list()->viewport()->repaint();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();  // the watches' first runs
    state.PauseTiming();
    sqlite3_db_status(handle, SQLITE_DBSTATUS_CACHE_MISS, &pages, &highest, 1);
    pagesRead += pages;
    panel.bloc->close();
    delete panel.tree;
    panel.tree = nullptr;
    library.close();
    state.ResumeTiming();
  }
  // Pages the file gave the new connection (each one decrypted) per open.
  state.counters["pages_read"] = pagesRead / static_cast<double>(state.iterations());
  state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_FirstOpenFromNewConnection)
    ->Args({4750, 1024})
    ->Args({4750, 2048})
    ->Args({1000, 30 * 1024})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The peer of the first open: a bare SELECT of the project's rows (without
// content) on a new connection, nothing mapped or shown. The second form
// runs the list's own two statements, every column but the text.
void BM_FirstOpenPeerBareSelect(benchmark::State& state) {
  const int chapters = static_cast<int>(state.range(0));
  const bool listColumns = state.range(2) != 0;
  BenchProject project(state, chapters, static_cast<std::size_t>(state.range(1)), chapters > 2000, 0);
  if (!project.library.db) return;
  project.library.close();
  for (auto _ : state) {
    state.PauseTiming();
    Library library;
    if (!library.open(project.path(), state)) return;
    state.ResumeTiming();
    if (listColumns) {
      // The list's own two statements, one over each listing index.
      for (const std::string& select : database::listingIndexSelects(library.db->documentsTable())) {
        auto rows = library.db->connection().select(select, {std::string(kProject), std::int64_t{0}});
        if (!rows || static_cast<int>(rows.value().size()) < chapters) {
          state.SkipWithError("the bare read failed");
          return;
        }
      }
    } else {
      auto rows = library.db->connection().select(
          "SELECT id, parent_id, title, sort_order, depth, is_folder, label, status, word_count, "
          "metadata_json, updated_at FROM documents WHERE project_id = ? AND is_deleted = 0 ORDER BY sort_order",
          {std::string(kProject)});
      if (!rows || static_cast<int>(rows.value().size()) < chapters) {
        state.SkipWithError("the bare read failed");
        return;
      }
    }
    state.PauseTiming();
    library.close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstOpenPeerBareSelect)
    ->Args({4750, 1024, 0})
    ->Args({4750, 1024, 1})
    ->Args({4750, 2048, 1})
    ->Args({1000, 30 * 1024, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The first start after the update that brought the two listing indexes
// (core/database/operations/document_listing_indexes.h): the library's open,
// which builds them once, on the thread that opens it (the UI thread at
// start), beside the same open of a library that has them (second argument
// 0). Arguments: documents of 2 KB, whether the indexes are missing.
void BM_ListingIndexBuildAtFirstStart(benchmark::State& state) {
  const int documents = static_cast<int>(state.range(0));
  const bool missing = state.range(1) != 0;
  BenchProject project(state, documents, 2048, true, 0);
  if (!project.library.db) return;
  project.library.close();
  for (auto _ : state) {
    state.PauseTiming();
    if (missing) {
      Library library;
      if (!library.open(project.path(), state)) return;
      for (const char* index : {database::kDocumentListingIndex, database::kDocumentListingDetailsIndex}) {
        if (!library.db->connection().execute(std::string("DROP INDEX IF EXISTS \"") + index + "\"")) {
          state.SkipWithError("the index could not be dropped");
          return;
        }
      }
      library.close();
    }
    state.ResumeTiming();
    auto local = openLibrary(project.path(), state);
    if (!local) return;
    state.PauseTiming();
    local->close();
    local.reset();
    state.ResumeTiming();
  }
  state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_ListingIndexBuildAtFirstStart)
    ->Args({5000, 1})
    ->Args({5000, 0})
    ->Args({20000, 1})
    ->Args({20000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// One autosave of a chapter (its content and word count): from its commit
// until the binder has taken the new list and the panel has shown it.
void BM_AutosaveRealisticChapters(benchmark::State& state) {
  const int chapters = static_cast<int>(state.range(0));
  BenchProject project(state, chapters, 30 * 1024, false, 20);
  if (!project.library.db) return;
  prepareLook();
  Panel panel(*project.library.db, true);
  panel.bloc->add(binder::LoadBinderEvent(kProject));
  waitFor([&] { return !panel.tree->list()->rows().empty(); });
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  database::DocumentOperations ops(*project.library.db);
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++n;
    const std::string content = documentJson(chapters + n, 30 * 1024);
    const int before = *panel.queries->delivered;
    state.ResumeTiming();
    (void)ops.updateDocumentContent(project.documentId, content, std::nullopt, 4000 + n);
    if (!waitFor([&] { return *panel.queries->delivered > before; })) {
      state.SkipWithError("the watch did not deliver");
      return;
    }
    for (int i = 0; i < 3; ++i) QApplication::processEvents();  // the trash section's watch too
  }
  state.counters["goal_ms"] = 16;
}
BENCHMARK(BM_AutosaveRealisticChapters)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

// One focus move until the panel has repainted.
void BM_MoveFocusRepaint(benchmark::State& state) {
  BenchProject project(state, 4750, 1024, true, 0);
  if (!project.library.db) return;
  prepareLook();
  Panel panel(*project.library.db, false);
  panel.bloc->add(binder::LoadBinderEvent(kProject));
  waitFor([&] { return !panel.tree->list()->rows().empty(); });
  for (auto _ : state) {
    panel.bloc->add(binder::MoveFocusEvent(1));
    panel.tree->list()->viewport()->repaint();
  }
  state.counters["goal_ms"] = 5;
}
BENCHMARK(BM_MoveFocusRepaint)->Unit(benchmark::kMillisecond);

// The 5,000-item project with 20 tags, each on every 20th document from its
// own offset (so each document has one tag), loaded into the panel.
struct TaggedPanel {
  std::unique_ptr<BenchProject> project;
  std::shared_ptr<tags::TagRepository> repository;
  std::unique_ptr<Panel> panel;
  std::vector<std::string> tagIds;

  explicit TaggedPanel(benchmark::State& state) {
    project = std::make_unique<BenchProject>(state, 4750, 1024, true, 0);
    if (!project->library.db) return;
    database::AppDatabase& db = *project->library.db;
    repository = std::make_shared<tags::TagRepository>(db);
    auto written = db.connection().transaction([&]() -> Result<void, sql::SqlError> {
      for (int t = 0; t < 20; ++t) {
        auto tag = repository->createTag("Tag " + std::to_string(t), std::string(tags::tagColorPalette()[t % 10].hex), kProject);
        if (!tag) return fail(sql::SqlError{.code = 1, .extendedCode = 1, .message = "tag"});
        tagIds.push_back(tag.value().id);
      }
      for (int i = 0; i < 4750; ++i) {
        if (!repository->addTagToDocument(docId(i), tagIds[static_cast<std::size_t>(i % 20)]))
          return fail(sql::SqlError{.code = 1, .extendedCode = 1, .message = "link"});
      }
      return {};
    });
    if (!written) {
      state.SkipWithError("the tags could not be written");
      return;
    }
    prepareLook();
    auto bloc = std::make_shared<tags::TagsBloc>(repository);
    bloc->add(tags::LoadTagsEvent(kProject));
    panel = std::make_unique<Panel>(db, false, bloc);
    panel->bloc->add(binder::LoadBinderEvent(kProject));
    waitFor([&] { return !panel->tree->list()->rows().empty(); });
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  ~TaggedPanel() {
    if (panel) {
      panel->bloc->close();
      panel->tagsBloc->close();
    }
  }
};

// One tag filter on: the event until the narrowed rows are painted.
void BM_TagFilterOn(benchmark::State& state) {
  TaggedPanel tagged(state);
  if (!tagged.panel) return;
  Panel& panel = *tagged.panel;
  const std::string tag = tagged.tagIds[3];
  for (auto _ : state) {
    state.PauseTiming();
    panel.tagsBloc->add(tags::ClearTagFiltersEvent{});
    panel.tree->list()->viewport()->repaint();
    state.ResumeTiming();
    panel.tagsBloc->add(tags::ToggleTagFilterEvent(tag));
    panel.tree->list()->viewport()->repaint();
  }
  if (panel.tree->list()->rows().size() >= 5000) state.SkipWithError("the filter narrowed nothing");
  state.counters["goal_ms"] = 16;
}
BENCHMARK(BM_TagFilterOn)->Unit(benchmark::kMillisecond);

// A tags state whose filter set and link map are the same objects (a failed
// rename's text): the panel must not rebuild its tree.
void BM_TagDeliveryWithoutChange(benchmark::State& state) {
  TaggedPanel tagged(state);
  if (!tagged.panel) return;
  Panel& panel = *tagged.panel;
  tags::TagsLoaded next = std::get<tags::TagsLoaded>(panel.tagsBloc->state());
  const int builds = panel.tree->displayBuilds();
  int n = 0;
  for (auto _ : state) {
    next.errorMessage = (++n % 2) ? std::optional<std::string>("Failed to rename tag") : std::nullopt;
    panel.tree->applyTagsState(next);
  }
  if (panel.tree->displayBuilds() != builds) state.SkipWithError("the tree was rebuilt");
  state.counters["goal_ms"] = 0.5;
}
BENCHMARK(BM_TagDeliveryWithoutChange)->Unit(benchmark::kMillisecond);

// The pure match of a collection over the binder's list and the searchable
// texts (as the index gives them), the text found in about one in ten.
void BM_CollectionMatch(benchmark::State& state) {
  std::vector<binder::DocumentEntity> documents;
  collections::DocumentTagMap tags;
  collections::SearchableTexts texts;
  const QString filler = QStringLiteral("The tide came in over the stones and the gulls rose from the harbour wall. ");
  for (int i = 0; i < 1000; ++i) {
    binder::DocumentEntity d;
    d.id = "doc-" + std::to_string(i);
    d.title = "Chapter " + std::to_string(i);
    d.status = i % 3 == 0 ? binder::DocumentStatus::draft : i % 3 == 1 ? binder::DocumentStatus::revised : binder::DocumentStatus::finalVersion;
    tags[d.id] = {"tag-" + std::to_string(i % 20)};
    QString text = filler.repeated(40);
    if (i % 10 == 0) text += QStringLiteral("A Lantern burned in the window.");
    texts.emplace(d.id, std::move(text));
    documents.push_back(std::move(d));
  }
  collections::FilterCriteria criteria;
  criteria.tagIds = {"tag-0", "tag-10"};
  criteria.statuses = {binder::DocumentStatus::draft, binder::DocumentStatus::revised};
  criteria.textSearch = "lantern";
  std::size_t kept = 0;
  for (auto _ : state) {
    auto matches = collections::filterDocumentsStatic(documents, criteria, tags, texts);
    kept = matches.size();
    benchmark::DoNotOptimize(matches);
  }
  state.counters["matches"] = double(kept);
  state.counters["goal_ms"] = 16;
}
BENCHMARK(BM_CollectionMatch)->Unit(benchmark::kMillisecond);



}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
