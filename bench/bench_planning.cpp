// Speed of the planning reads on an encrypted library (synced schema, upload
// queue and all), median of repeated runs:
//   1. getBoards for a project of 20 boards with 50 pins each, every pin
//      holding 500 KB of base64 image text (bound: 5 ms). Beside it the same
//      list counted by reading every board's pins, which is what a count by
//      list would cost, and the bare COUNT(*) statements through the C API;
//   2. getPlotPointsForProject over 1,000 scenes by 12 plotlines, 12,000 rows
//      (bound: 20 ms), beside the same select read through the C API;
//   3. the plot grid over the same project (the 1,000 scenes as documents,
//      the 12 plotlines, a point in every cell): from a cell's Save to the
//      grid redrawn with the new text (bound: 100 ms), and one paint of a
//      1280 x 800 view of the grid's body (bound: 8 ms);
//   4. the outliner after one rename in a manuscript of 2,000 rows sorted by
//      Title: rows rebuilt from the binder's documents, filtered, sorted,
//      handed to the table and its visible rows painted (bound: 16 ms);
//   5. canonicalOrder of 10,000 documents in folders five deep (bound: 10 ms).
//   6. the scene status board of 500 cards over five custom statuses,
//      rebuilt and laid out after one card's status changed (bound: 30 ms).
// The run ends with the medians side by side and the bounds.

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "median_reporter.h"
#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/idea_board_operations.h"
#include "core/theme/app_theme.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "features/idea_boards/data/repositories/idea_board_repository.h"
#include "core/theme/app_theme.h"
#include "features/documents/domain/manuscript_order.h"
#include "features/plotting/bloc/plot_grid_bloc.h"
#include "features/plotting/data/repositories/plot_point_repository_impl.h"
#include "features/plotting/presentation/screens/outliner_rows.h"
#include "features/plotting/presentation/screens/plot_grid_screen.h"
#include "features/plotting/presentation/screens/scene_status_screen.h"
#include "features/plotting/presentation/widgets/outliner/outliner_table.h"
#include "features/plotting/presentation/widgets/plot_grid/plot_grid_widget.h"
#include "platform/fonts/font_registry.h"
#include "platform/sql/database.h"

namespace {

namespace database = tellwick::database;
namespace sync = tellwick::sync;

constexpr const char* kBenchKey = "YmVuY2gtb25seS1rZXktbm90LWEtcmVhbC1zZWNyZXQ";
constexpr const char* kProject = "bench-project";
// Serves as both created_at and updated_at of the filled rows, so their order has to come from
// sort_order or id.
constexpr const char* kStamp = "2024-03-01T08:30:00.000Z";
constexpr int kBoards = 20;
constexpr int kPinsPerBoard = 50;
// 512,000 characters per pin, so the 20 x 50 pins come to about 512 MB in all.
constexpr int kImageBytes = 500 * 1024;
constexpr int kScenes = 1000;
constexpr int kPlotlines = 12;
constexpr int kRepetitions = 7;

std::string boardId(int board) { return "board-" + std::to_string(board); }

// One library for the whole run: filling 500 MB of pins once is enough.
struct Library {
  // The order of these members matters: they are destroyed from the last up, so the database
  // object goes before the handle whose connection it uses, and the directory is deleted after
  // both.
  QTemporaryDir dir;
  std::unique_ptr<sync::SyncDatabase> handle;
  std::unique_ptr<database::AppDatabase> db;
  // Empty means the library opened and was filled. The constructor reports failure here instead of
  // throwing, and ready() turns the text into a skipped benchmark.
  std::string error;

  enum class Part { boards, plotPoints };

  // Opens the encrypted file, puts the application's database on the same connection, then fills
  // one part. Each step needs the one before it, so the first failure to open ends the constructor
  // early.
  explicit Library(Part part) {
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
    if (!(part == Part::boards ? fillBoards() : fillPlotPoints())) error = "filling the library failed: " + std::string(sqlite3_errmsg(raw()));
    (void)handle->connection().execute("DELETE FROM ps_crud");  // the fill is not what is measured
  }

  // The C API benchmarks use this handle of the very connection the application's database works
  // on, so both sides read the same open file and share its page cache.
  sqlite3* raw() { return handle->connection().handle(); }

  // Runs one statement that returns no rows. Every argument is bound as text, numbers included,
  // and the result is true only if the statement ran to its end, so a SELECT that yields a row
  // would count as a failure.
  bool run(const char* sql, const std::vector<std::string>& args) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(raw(), sql, -1, &stmt, nullptr) != SQLITE_OK) return false;
    // SQL parameters are numbered from 1, the vector from 0.
    for (std::size_t i = 0; i < args.size(); ++i) {
      sqlite3_bind_text(stmt, static_cast<int>(i + 1), args[i].c_str(), static_cast<int>(args[i].size()),
                        SQLITE_TRANSIENT);
    }
    // The outcome is taken before the statement is finalized, which happens on success and failure
    // alike so that no open statement is left on the connection.
    const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    return ok;
  }

  // Writes everything in one transaction, which spares a commit per row. The flag ok is part of
  // each loop condition, so the first failed insert stops both loops.
  bool fillBoards() {
    // One repeated character that is valid in base64. The pins all get this same text, but each
    // row stores its own full copy.
    const std::string image(kImageBytes, 'Q');
    bool ok = sqlite3_exec(raw(), "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (int b = 0; ok && b < kBoards; ++b) {
      ok =
          run("INSERT INTO idea_boards (id, project_id, title, description, sort_order, created_at, updated_at, "
              "view_mode) VALUES (?, ?, ?, '', ?, ?, ?, 'canvas')",
              {boardId(b), kProject, "Board " + std::to_string(b), std::to_string(b), kStamp, kStamp});
      for (int p = 0; ok && p < kPinsPerBoard; ++p) {
        ok = run(
            "INSERT INTO idea_board_pins (id, board_id, project_id, caption, notes, image_base64, sort_order, "
            "z_index, rotation, created_at, updated_at) VALUES (?, ?, ?, 'Pin', '', ?, ?, 0, 0.0, ?, ?)",
            {boardId(b) + "-pin-" + std::to_string(p), boardId(b), kProject, image, std::to_string(p), kStamp, kStamp});
      }
    }
    // The transaction is ended first and ok is tested second, so a failed fill is still rolled
    // back, and it returns false even when the rollback itself succeeds.
    return sqlite3_exec(raw(), ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
  }

  // Writes one folder, 1,000 scenes inside it, 12 plotlines and then 12,000 points, one for each
  // pair of scene and plotline. It follows the same pattern of one transaction and an ok flag as
  // fillBoards.
  bool fillPlotPoints() {
    bool ok = sqlite3_exec(raw(), "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    // The grid's scenes and columns.
    ok = ok && run("INSERT INTO documents (id, project_id, title, content, document_type, sort_order, depth, "
                   "is_folder, is_expanded, include_in_compile, status, word_count, character_count, is_deleted, "
                   "created_at, updated_at) VALUES ('folder', ?, 'Manuscript', '', 'folder', 0, 0, 1, 1, 1, "
                   "'draft', 0, 0, 0, ?, ?)",
                   {kProject, kStamp, kStamp});
    // Ids count from 0 and titles from 1: scene-500 is titled Scene 501 and has sort_order 500.
    // The grid benchmarks look a scene up by its id.
    for (int s = 0; ok && s < kScenes; ++s) {
      ok = run("INSERT INTO documents (id, project_id, parent_id, title, content, document_type, sort_order, depth, "
               "is_folder, is_expanded, include_in_compile, status, word_count, character_count, is_deleted, "
               "created_at, updated_at) VALUES (?, ?, 'folder', ?, '', 'scene', ?, 1, 0, 1, 1, 'draft', 0, 0, 0, "
               "?, ?)",
               {"scene-" + std::to_string(s), kProject, "Scene " + std::to_string(s + 1), std::to_string(s), kStamp,
                kStamp});
    }
    for (int l = 0; ok && l < kPlotlines; ++l) {
      ok = run("INSERT INTO plotlines (id, project_id, name, description, color, type, sort_order, is_visible, "
               "created_at, updated_at) VALUES (?, ?, ?, '', '#2196F3', 'subplot', ?, 1, ?, ?)",
               {"plotline-" + std::to_string(l), kProject, "Plotline " + std::to_string(l + 1), std::to_string(l),
                kStamp, kStamp});
    }
    // Points are inserted plotline by plotline, and the id holds both numbers: point-5-500 is the
    // cell for plotline-5 and scene-500, the one BM_PlotGridSaveToRedraw changes.
    for (int l = 0; ok && l < kPlotlines; ++l) {
      for (int s = 0; ok && s < kScenes; ++s) {
        ok =
            run("INSERT INTO plot_points (id, project_id, document_id, plotline_id, synopsis, notes, sort_order, "
                "is_key_moment, metadata_json, created_at, updated_at) VALUES (?, ?, ?, ?, ?, '', 0, 0, '{}', ?, ?)",
                {"point-" + std::to_string(l) + "-" + std::to_string(s), kProject, "scene-" + std::to_string(s),
                 "plotline-" + std::to_string(l), "What happens in scene " + std::to_string(s), kStamp, kStamp});
      }
    }
    return sqlite3_exec(raw(), ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
  }
};

// Each filled once for the whole run, on first use: 500 MB of pins are not
// written for a run that only reads plot points.
Library& boardsLibrary() {
  static Library shared(Library::Part::boards);
  return shared;
}
Library& plotLibrary() {
  static Library shared(Library::Part::plotPoints);
  return shared;
}

// Called at the top of each library benchmark. The library is built while the argument is
// evaluated, so filling it falls before the timed loop. On false the caller must return at once,
// since the benchmark is already marked as skipped.
bool ready(benchmark::State& state, Library& library) {
  if (library.error.empty()) return true;
  state.SkipWithError(library.error.c_str());
  return false;
}

void BM_GetBoards(benchmark::State& state) {
  state.counters["goal_ms"] = 5;
  if (!ready(state, boardsLibrary())) return;
  tellwick::idea_boards::IdeaBoardRepository repository(*boardsLibrary().db);
  for (auto _ : state) {
    auto boards = repository.getBoards(kProject);
    // The order of the tests matters: the result must hold a value before its size is read, and
    // have boards before the first is looked at. The pin count is checked too, so a list without
    // counts cannot pass as fast.
    if (!boards || boards.value().size() != kBoards || boards.value()[0].pinCount != kPinsPerBoard) {
      state.SkipWithError("getBoards gave the wrong result");
      return;
    }
    benchmark::DoNotOptimize(boards);
  }
}

// Counting each board's pins by reading them, images and all.
void BM_GetBoards_CountByReadingPins(benchmark::State& state) {
  if (!ready(state, boardsLibrary())) return;
  database::IdeaBoardOperations ops(*boardsLibrary().db);
  for (auto _ : state) {
    auto boards = ops.getBoardsForProject(kProject);
    std::size_t pins = 0;
    // Each board's pins are loaded, counted and released before the next board, so about 25 MB of
    // image text is held at a time, though every pass reads all 500 MB or so.
    for (const auto& board : boards.value()) pins += ops.getPinsForBoard(board.id).value().size();
    if (pins != static_cast<std::size_t>(kBoards * kPinsPerBoard)) {
      state.SkipWithError("wrong pin count");
      return;
    }
  }
}

// The board select and one COUNT(*) per board through the C API.
void BM_GetBoards_Raw(benchmark::State& state) {
  if (!ready(state, boardsLibrary())) return;
  sqlite3* db = boardsLibrary().raw();
  for (auto _ : state) {
    sqlite3_stmt* boards = nullptr;
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT id, project_id, title, description, cover_pin_id, sort_order, created_at, updated_at, "
                       "view_mode, viewport_x, viewport_y, viewport_scale FROM idea_boards WHERE project_id = ? "
                       "ORDER BY sort_order, created_at, id",
                       -1, &boards, nullptr);
    // Prepared once and reused for the 20 boards, so a pass pays for compiling two statements, not
    // one per board.
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM idea_board_pins WHERE board_id = ?", -1, &count, nullptr);
    // The text is a constant that outlives the statement, so SQLite need not copy it.
    sqlite3_bind_text(boards, 1, kProject, -1, SQLITE_STATIC);
    std::int64_t total = 0;
    while (sqlite3_step(boards) == SQLITE_ROW) {
      // The id's text belongs to the current row of the other statement and is gone after its next
      // step, so SQLite is told to take its own copy.
      sqlite3_bind_text(count, 1, reinterpret_cast<const char*>(sqlite3_column_text(boards, 0)), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(count) == SQLITE_ROW) total += sqlite3_column_int64(count, 0);
      // A statement that has been stepped must be reset before a new id can be bound to it for the
      // next board.
      sqlite3_reset(count);
    }
    sqlite3_finalize(boards);
    sqlite3_finalize(count);
    benchmark::DoNotOptimize(total);
  }
}

void BM_GetPlotPointsForProject(benchmark::State& state) {
  state.counters["goal_ms"] = 20;
  if (!ready(state, plotLibrary())) return;
  tellwick::plotting::PlotPointRepositoryImpl repository(*plotLibrary().db);
  for (auto _ : state) {
    auto points = repository.getPlotPointsForProject(kProject);
    // 1,000 scenes by 12 plotlines must give exactly 12,000 points. A failed read is caught first,
    // so the size is never taken from an error.
    if (!points || points.value().size() != static_cast<std::size_t>(kScenes * kPlotlines)) {
      state.SkipWithError("getPlotPointsForProject gave the wrong result");
      return;
    }
    benchmark::DoNotOptimize(points);
  }
}

// The rows as the SQL layer reads them, before the table maps them.
void BM_GetPlotPointsForProject_SqlLayer(benchmark::State& state) {
  if (!ready(state, plotLibrary())) return;
  auto& connection = plotLibrary().handle->connection();
  for (auto _ : state) {
    auto rows = connection.select(
        "SELECT id, project_id, document_id, plotline_id, synopsis, notes, color_override, beat_template_id, "
        "sort_order, is_key_moment, metadata_json, created_at, updated_at FROM plot_points WHERE project_id = ?",
        {std::string(kProject)});
    benchmark::DoNotOptimize(rows);
  }
}

void BM_GetPlotPointsForProject_Raw(benchmark::State& state) {
  if (!ready(state, plotLibrary())) return;
  sqlite3* db = plotLibrary().raw();
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT id, project_id, document_id, plotline_id, synopsis, notes, color_override, "
                       "beat_template_id, sort_order, is_key_moment, metadata_json, created_at, updated_at FROM "
                       "plot_points WHERE project_id = ?",
                       -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, kProject, -1, SQLITE_STATIC);
    std::vector<std::string> ids;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
      // Columns 1 to 12 are fetched as text but not kept, so SQLite has to produce each value
      // while only the id costs a string copy.
      for (int c = 1; c < 13; ++c) benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(ids);
  }
}

// The plot grid over the plot library, in a window of 1280 x 800 of body.
struct GridHarness {
  std::shared_ptr<tellwick::plotting::PlotGridBloc> bloc;
  std::unique_ptr<tellwick::plotting::PlotGridScreenContent> content;
  // Row of scene-500 in the loaded grid, or -1 if it was not found.
  int row = -1;
  std::string error;

  // Builds the bloc and the screen, then loads the project. The library must be open and filled,
  // so callers go through ready() first.
  explicit GridHarness(Library& library) {
    static tellwick::fonts::FontRegistry fonts(tellwick::fonts::defaultFontsDir());
    bloc = std::make_shared<tellwick::plotting::PlotGridBloc>(*library.db);
    tellwick::plotting::PlotGridScreenServices services;
    services.theme = [] { return tellwick::AppTheme::lightTheme(); };
    content = std::make_unique<tellwick::plotting::PlotGridScreenContent>(
        QStringLiteral("p"), bloc, services, tellwick::AppTheme::lightTheme());
    // The content is 1496 x 928, larger than the 1280 x 800 meant for the body. BM_PlotGridPaint
    // reports the viewport's actual size in its counters, so a change in the surrounding layout
    // shows up there.
    content->resize(200 + 1280 + 16, 64 + 48 + 800 + 16);
    content->show();
    bloc->add(tellwick::plotting::LoadPlotGridEvent(kProject));
    // The load is an event whose result arrives through the event loop, so the loop is turned a
    // fixed 20 times. If the rows are not there by then, the check below sets the error.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    const auto& model = grid().model();
    // The row is searched by id, so the benchmark does not depend on where the grid places the
    // scene.
    for (int r = 0; r < model.rows(); ++r) {
      if (model.scenes[static_cast<std::size_t>(r)].id == "scene-500") row = r;
    }
    if (model.rows() != kScenes || model.columns() != kPlotlines || row < 0) error = "the grid did not load";
  }
  tellwick::plotting::PlotGridWidget& grid() { return *content->grid(); }
};

// Made on first use; main drops it while the application object and the
// library still exist.
std::unique_ptr<GridHarness>& gridHarnessSlot() {
  static std::unique_ptr<GridHarness> shared;
  return shared;
}
// Creates the harness when the slot is empty, so the two grid benchmarks share one loaded grid,
// and a run that filters both out never builds it.
GridHarness& gridHarness() {
  if (!gridHarnessSlot()) gridHarnessSlot() = std::make_unique<GridHarness>(plotLibrary());
  return *gridHarnessSlot();
}

void BM_PlotGridSaveToRedraw(benchmark::State& state) {
  state.counters["goal_ms"] = 100;
  if (!ready(state, plotLibrary())) return;
  GridHarness& harness = gridHarness();
  if (!harness.error.empty()) return state.SkipWithError(harness.error.c_str());
  int n = 0;
  for (auto _ : state) {
    // The number goes up with each pass, so the text left by the pass before cannot end the wait
    // below too early.
    const std::string text = "Changed " + std::to_string(++n);
    // What the cell dialog's Save sends.
    harness.bloc->add(tellwick::plotting::UpsertPlotPointEvent("scene-500", "plotline-5", text, std::nullopt, false));
    // Turns the event loop until the model shows the new text, looking before each turn so that no
    // extra one is timed. The limit of 1,000 turns keeps a lost update from hanging the run; the
    // check after the loop reports it.
    for (int spins = 0; spins < 1000; ++spins) {
      const auto* point = harness.grid().model().pointAt(harness.row, 5);
      if (point && point->synopsis == text) break;
      QCoreApplication::processEvents();
    }
    const auto* point = harness.grid().model().pointAt(harness.row, 5);
    if (!point || point->synopsis != text) return state.SkipWithError("the grid never showed the saved text");
    // repaint draws at once, where update would only queue the drawing and leave it outside the
    // measured pass.
    harness.grid().body()->viewport()->repaint();
  }
}

void BM_PlotGridPaint(benchmark::State& state) {
  state.counters["goal_ms"] = 8;
  if (!ready(state, plotLibrary())) return;
  GridHarness& harness = gridHarness();
  if (!harness.error.empty()) return state.SkipWithError(harness.error.c_str());
  QWidget* viewport = harness.grid().body()->viewport();
  QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
  // Scrolls 400 rows down, so the paint starts well inside the 1,000 scenes and not at the top
  // edge.
  harness.grid().body()->verticalScrollBar()->setValue(400 * harness.grid().metrics().cellHeight);
  for (auto _ : state) {
    // Renders the whole 1280 x 800 region into the image on every pass, so the time does not
    // depend on which parts the widget considers out of date.
    viewport->render(&image, QPoint(), QRegion(0, 0, 1280, 800));
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["viewport_w"] = viewport->width();
  state.counters["viewport_h"] = viewport->height();
}

// An id as long as the application's (a UUID text), so copies cost what they do there.
std::string uuidLike(int n) {
  char text[40];
  // 24 fixed characters and 12 digits make 36, the length of a UUID text, and fit the buffer with
  // its ending zero. For n = 7 the last group is 000000000007.
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
  return text;
}

// A manuscript of `count` documents: part folders holding chapter folders
// holding scenes, `depth` folder levels above the scenes.
std::vector<tellwick::binder::DocumentEntity> manuscript(int count, int depth, int fanout) {
  using tellwick::binder::DocumentEntity;
  using tellwick::binder::DocumentType;
  std::vector<DocumentEntity> documents;
  documents.reserve(static_cast<std::size_t>(count));
  // The empty string stands for no parent: folders made from it keep parentId unset and become the
  // top level.
  std::vector<std::string> level{""};
  int made = 0;
  // Makes depth - 1 levels of folders, each folder of one level getting up to fanout children in
  // the next. With depth 3 and fanout 20 that is 20 and then 400 folders; the documents left up to
  // count become scenes.
  for (int d = 0; d < depth - 1; ++d) {
    std::vector<std::string> next;
    for (const auto& parent : level) {
      // The counter made runs on through folders and scenes alike, which keeps ids unique and
      // stops the folders at count.
      for (int i = 0; i < fanout && made < count; ++i, ++made) {
        DocumentEntity folder;
        folder.id = uuidLike(made);
        folder.title = "Book " + std::to_string(made);
        if (!parent.empty()) folder.parentId = parent;
        folder.isFolder = true;
        folder.documentType = DocumentType::folder;
        // Falls while i rises, so siblings stand in the list in the reverse of their sort order
        // and an ordering function has real work to do.
        folder.sortOrder = fanout - i;
        if (d == 0) folder.metadata = tellwick::Json{{"sectionType", "part"}};
        documents.push_back(folder);
        next.push_back(folder.id);
      }
    }
    level = std::move(next);
  }
  for (int i = 0; made < count; ++i, ++made) {
    DocumentEntity scene;
    scene.id = uuidLike(made);
    // Multiplying by 7919 scatters the titles: with 2,400 documents, document 420 is Scene 1980
    // and document 421 is Scene 299. 7919 shares no factor with the counts used here, so no two
    // scenes get the same title.
    scene.title = "Scene " + std::to_string((made * 7919) % count);
    // Deals the scenes out to the deepest folders in turn: 1,980 scenes over 400 folders give the
    // first 380 five each and the last 20 four.
    scene.parentId = level[static_cast<std::size_t>(i) % level.size()];
    scene.documentType = DocumentType::scene;
    scene.sortOrder = count - i;
    scene.wordCount = (made * 37) % 3000;
    scene.targetWordCount = 2000;
    scene.synopsis = "Where the story turns for the " + std::to_string(made) + "th time.";
    scene.colorLabel = made % 3 == 0 ? "red" : "blue";
    scene.metadata = tellwick::Json{{"pov", made % 2 ? "Mara" : "Ian"}};
    documents.push_back(scene);
  }
  return documents;
}

void BM_OutlinerRenameRedraw(benchmark::State& state) {
  using namespace tellwick::plotting;
  // 20 parts holding 400 chapter folders holding 1,980 scenes: 2,000 rows.
  auto documents = manuscript(2400, 3, 20);
  QWidget window;
  window.resize(1400, 900);
  // The table is a child of the window but lives on the stack. Declared after the window, it is
  // destroyed first and leaves its parent, so the window does not delete it a second time.
  OutlinerTable table(tellwick::ThemeData{}, &window);
  table.resize(1400, 900);
  const std::vector<OutlinerColumn> columns{OutlinerColumn::title,  OutlinerColumn::synopsis, OutlinerColumn::status,
                                            OutlinerColumn::label,  OutlinerColumn::wordCount, OutlinerColumn::progress,
                                            OutlinerColumn::pov};
  table.setColumns(columns);
  table.setSort(OutlinerColumn::title, true);
  window.show();
  QCoreApplication::processEvents();
  const OutlinerFilter filter{OutlinerStatus::draft, std::nullopt};  // keeps every row
  // A reference into the vector, valid because documents is not resized afterwards. The last
  // document made is a scene.
  auto& renamed = documents.back();
  int round = 0;
  std::size_t shown = 0;
  for (auto _ : state) {
    renamed.title = "Arrival " + std::to_string(++round);
    auto rows = sortOutlinerRows(filterOutlinerRows(outlinerRows(documents), filter), OutlinerColumn::title, true);
    // Taken before the rows are moved into the table, as the vector cannot be relied on after
    // that.
    shown = rows.size();
    table.setRows(std::move(rows));
    // The table draws through two views, one frozen and one scrolling, so both are repainted at
    // once to have the whole visible row in the time.
    table.frozenView()->viewport()->repaint();
    table.scrollingView()->viewport()->repaint();
  }
  if (shown == 0) state.SkipWithError("the outliner showed no rows");
  state.counters["rows"] = static_cast<double>(shown);
}

void BM_CanonicalOrder10000(benchmark::State& state) {
  // Depth 5 and fanout 5 give 5 + 25 + 125 + 625 = 780 folders and 9,220 scenes. The list is built
  // once outside the loop and is const, so each pass orders the same input.
  const auto documents = manuscript(10000, 5, 5);
  std::size_t kept = 0;
  for (auto _ : state) {
    auto ordered = tellwick::canonicalOrder(documents, true);
    kept = ordered.size();
    benchmark::DoNotOptimize(ordered);
  }
  // Reports how many documents the last pass returned, so a run that drops some can be seen beside
  // its time.
  state.counters["kept"] = static_cast<double>(kept);
}

constexpr int kBoardCards = 500;
constexpr int kBoardStatuses = 5;

// One card moves to the next column and the board follows, as it does for
// each binder state while the writer drags cards about.
void BM_StatusBoardRebuild(benchmark::State& state) {
  state.counters["goal_ms"] = 30;
  std::vector<tellwick::database::ProjectStatusEntry> statuses;
  for (int i = 0; i < kBoardStatuses; ++i) {
    tellwick::database::ProjectStatusEntry status;
    status.id = "status-" + std::to_string(i);
    status.name = "Stage " + std::to_string(i + 1);
    status.color = "#3949AB";
    status.sortOrder = i;
    statuses.push_back(status);
  }
  std::vector<tellwick::binder::DocumentEntity> cards;
  for (int i = 0; i < kBoardCards; ++i) {
    tellwick::binder::DocumentEntity card;
    card.id = "card-" + std::to_string(i);
    card.title = "Chapter " + std::to_string(i + 1) + ": The long way round the harbour";
    card.synopsis = "Mara follows the lamplighter along the quay and learns what the tide keeps.";
    card.wordCount = 1200 + i;
    // Cards are dealt to the statuses in turn, so each of the five columns starts with 100.
    card.statusText = statuses[i % kBoardStatuses].id;
    cards.push_back(card);
  }
  tellwick::plotting::SceneStatusBoard board(tellwick::AppTheme::lightTheme());
  board.resize(1600, 1000);
  board.show();
  board.rebuild(cards, statuses, std::nullopt);
  // Qt posts layout requests instead of laying out at once. Delivering them here finishes the
  // first layout before timing starts; the same call inside the loop makes each pass pay for its
  // own.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  int moves = 0;
  for (auto _ : state) {
    auto& moved = cards[moves % kBoardCards];
    // Card i starts in status i % 5, so on the first round through the cards each moves one column
    // on: card 7 goes from status-2 to status-3, and card 4 wraps from status-4 to status-0.
    moved.statusText = statuses[(moves + 1) % kBoardStatuses].id;
    ++moves;
    board.rebuild(cards, statuses, std::nullopt);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }
  if (board.columnCount() != kBoardStatuses) state.SkipWithError("the board lost its columns");
}

BENCHMARK(BM_GetBoards)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
// Three repetitions only, as every pass reads all the image text.
BENCHMARK(BM_GetBoards_CountByReadingPins)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_GetBoards_Raw)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_GetPlotPointsForProject)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_GetPlotPointsForProject_SqlLayer)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_GetPlotPointsForProject_Raw)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PlotGridSaveToRedraw)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlotGridPaint)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_OutlinerRenameRedraw)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_CanonicalOrder10000)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_StatusBoardRebuild)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// Prints the medians beside the bounds.
class SummaryReporter final : public tellwick::bench::MedianReporter {
 public:
  // Must be called after the benchmarks have run, since it reads the medians the base class
  // collected. They are in seconds, hence the factor of 1e3 to milliseconds.
  void printSummary() const {
    std::printf("\nMedian wall time per call\n%-28s %12s %14s %10s\n", "read", "ours", "C API floor", "bound");
    // The names are looked up as strings and must match the registered functions. A renamed
    // benchmark would still compile, but its row would lose its figures.
    const struct {
      const char* label;
      const char* ours;
      const char* floor;
      double boundMs;
    } rows[] = {{"getBoards (20 x 50 pins)", "BM_GetBoards", "BM_GetBoards_Raw", 5},
                {"getPlotPointsForProject", "BM_GetPlotPointsForProject", "BM_GetPlotPointsForProject_Raw", 20}};
    const struct {
      const char* label;
      const char* name;
      double boundMs;
    } timings[] = {{"plot grid: Save to redrawn", "BM_PlotGridSaveToRedraw", 100},
                   {"plot grid: one 1280x800 paint", "BM_PlotGridPaint", 8},
                   {"outliner rename, 2,000 rows", "BM_OutlinerRenameRedraw", 16},
                   {"canonicalOrder, 10,000 docs", "BM_CanonicalOrder10000", 10},
                   {"status board (500 cards)", "BM_StatusBoardRebuild", 30}};
    for (const auto& row : rows) {
      const double ours = median(row.ours) * 1e3;
      if (ours <= 0) continue;  // filtered out of this run
      // The bound is inclusive: with a bound of 5 ms a median of exactly 5 ms prints within, and
      // anything above it prints OVER. The verdict is only printed and does not change the exit
      // code.
      std::printf("%-28s %10.3fms %12.3fms %8.0fms %s\n", row.label, ours, median(row.floor) * 1e3, row.boundMs,
                  ours <= row.boundMs ? "within" : "OVER");
    }
    std::printf("getBoards counting by reading every pin: %.1fms\n", median("BM_GetBoards_CountByReadingPins") * 1e3);
    for (const auto& row : timings) {
      const double ours = median(row.name) * 1e3;
      if (ours <= 0) continue;
      std::printf("%-28s %10.3fms %12s %8.0fms %s\n", row.label, ours, "", row.boundMs,
                  ours <= row.boundMs ? "within" : "OVER");
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // As in bench_database: a long-running application keeps its heap, where a
  // fresh process hands each large result back to the kernel and faults it in
  // again on the next read.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
#endif
  // Change notifications go through an event loop; the grid, the outliner's table and the status board need widgets.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Runs after Initialize has taken out the library's own flags, so a mistyped flag ends the
  // program with 1 instead of starting a long run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The harness sits in a static that would otherwise outlive main, and its widgets must be
  // destroyed while the application object still exists. If no grid benchmark ran, the slot is
  // empty and this does nothing.
  gridHarnessSlot().reset();
  reporter.printSummary();
  benchmark::Shutdown();
  return 0;
}
