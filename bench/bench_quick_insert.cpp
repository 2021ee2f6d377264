// Quick insert over the editor screen (offscreen): a tabletop project on
// dnd5e with 5,000 entities (2,000 characters, 1,500 locations, 1,500
// compendium entries) and an open document of 5,000 blocks, paragraphs and
// cards of every kind.
//   (a) one keystroke in the open menu's filter, from the key event to the
//       repainted panel, typing "action sequence" and erasing it (median;
//       the worst keystroke is the counter worst_ms);
//   (b) Ctrl+/ to the first painted panel;
//   (c) a counting insert ("Chapter Heading") in a novel's document of the
//       same 5,000 blocks: the edit, the relayout and the paint.
// The peer: a QLineEdit filtering a QListWidget of the same 27 rows.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/paragraph_node.h"
#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/editor/bloc/editor_bloc.h"
#include "platform/time/timer_source.h"
#include "features/editor/presentation/screens/controllers/quick_insert_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/quick_insert/presentation/quick_insert_holder_adapter.h"
#include "features/quick_insert/presentation/slash_command_overlay.h"
#include "platform/json/json.h"
#include "platform/log/logger.h"
#include "platform/sql/database.h"

namespace {

using namespace tellwick;

// Runs the event loop until the time is up, not until the queue is empty, so callers choose a span
// long enough for the work they wait on. Each pass hands processEvents at most 5 ms, which keeps
// the overshoot small while events keep coming.
void processFor(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// 5,000 blocks: the cards of the editor's fixture between runs of paragraphs and headings.
std::string fiveThousandBlocks() {
  // If the fixture can't be opened or parsed, or holds no "nodes", cards stays an empty array and
  // the document is built from headings and paragraphs alone. It still reaches 5,000 blocks, since
  // the loop counts nodes and not cards.
  QFile fixture(QStringLiteral(TELLWICK_BENCH_SOURCE_DIR "/tests/features/editor/fixtures/block_cards.json"));
  Json cards = Json::array();
  if (fixture.open(QIODevice::ReadOnly)) {
    if (auto parsed = parseJson(fixture.readAll().toStdString()); parsed && parsed->contains("nodes")) {
      cards = (*parsed)["nodes"];
    }
  }
  Json nodes = Json::array();
  // The size is tested once per pass, though a pass where i is a multiple of 40 adds two nodes.
  // Forty passes thus give 41 nodes: 121 rounds make 4,961, and the 38 passes from i = 4840 to
  // 4877 add 39 more, so the loop stops at exactly 5,000.
  for (int i = 0; nodes.size() < 5000; ++i) {
    // There is no continue here: the heading is followed by the paragraph of the same i. For i =
    // 40 that is "h40" with the text "Chapter 2", then "p40".
    if (i % 40 == 0) nodes.push_back(Json{{"type", "header1"}, {"id", "h" + std::to_string(i)}, {"text", "Chapter " + std::to_string(i / 40 + 1)}});
    // i = 5 takes card 0, i = 15 card 1, and so on round the fixture. The test for an empty array
    // also keeps the modulo from dividing by zero.
    if (i % 10 == 5 && !cards.empty()) {
      Json card = cards[static_cast<std::size_t>(i / 10) % cards.size()];
      // The same card comes back many times, so the copy gets an id of its own; nodes are looked
      // up by id later.
      card["id"] = "card" + std::to_string(i);
      nodes.push_back(card);
      continue;
    }
    nodes.push_back(Json{{"type", "paragraph"}, {"id", "p" + std::to_string(i)},
                         {"text", "The lamps along the quay went out one by one as the tide came in."}});
  }
  return dumpJson(Json{{"version", 1}, {"nodes", nodes}});
}

// One library, one project of `type` with its entities, its document open in the editor screen.
struct QuickInsertBench {
  // The order of the members matters: they are destroyed from the last to the first, so the screen
  // goes before the database it holds a raw pointer to, and db goes before the connection it was
  // built on.
  std::unique_ptr<sql::Database> connection;
  std::unique_ptr<database::AppDatabase> db;
  std::shared_ptr<projects::ProjectRepository> projects;
  std::shared_ptr<quick_insert::QuickInsertRegistry> registry = std::make_shared<quick_insert::QuickInsertRegistry>();
  std::shared_ptr<editor::EditorQuickInsert> quick;
  std::unique_ptr<editor::EditorScreen> screen;
  // Set as the last step of the constructor. Each early return leaves it false, and the benchmarks
  // that use this bench skip with an error instead of timing a half-built screen.
  bool ready = false;

  // Builds the library, the project and the screen in one go, outside the timed loops. Write
  // results are mostly dropped; what counts is the check further down that the view really holds
  // the document.
  explicit QuickInsertBench(projects::ProjectType type) {
    auto opened = sql::Database::open(QStringLiteral(":memory:"), std::nullopt);
    if (!opened.ok()) return;
    connection = std::move(*opened);
    db = std::make_unique<database::AppDatabase>(*connection);
    for (const database::TableBase* table : db->allTables()) (void)table->createTable();
    projects = std::make_shared<projects::ProjectRepository>(*db);
    auto project = projects->createProject("Bench", std::nullopt, type);
    if (!project.ok()) return;
    const std::string id = project.value().id;
    // The entities belong to the tabletop project alone; a novel gets nothing but the document of
    // blocks.
    if (type == projects::ProjectType::ttrpgModule) {
      (void)projects->updateProjectMetadata(id, Json{{"ttrpgSystem", "dnd5e"}});
      characters::CharacterRepositoryImpl cast(*db);
      locations::LocationRepositoryImpl places(*db);
      const database::DocumentOperations documents(*db);
      for (int i = 0; i < 2000; ++i) {
        characters::CharacterEntity c;
        c.id = "c" + std::to_string(i);
        c.projectId = id;
        c.name = "Character " + std::to_string(i);
        c.createdAt = c.updatedAt = DateTime::now();
        (void)cast.createCharacter(c);
      }
      // Each pass writes a location and a compendium entry, which gives 1,500 of both. The entries
      // are rows of the documents table told apart by their documentType.
      for (int i = 0; i < 1500; ++i) {
        locations::LocationEntity l;
        l.id = "l" + std::to_string(i);
        l.projectId = id;
        l.name = "Place " + std::to_string(i);
        l.createdAt = l.updatedAt = DateTime::now();
        (void)places.createLocation(l);
        database::DocumentsTableCompanion entry;
        entry.id = "e" + std::to_string(i);
        entry.projectId = id;
        entry.title = "Entry " + std::to_string(i);
        entry.documentType = std::string("item");
        (void)documents.insertDocument(entry);
      }
    }
    database::DocumentsTableCompanion row;
    // This id is the one the screen is opened with below, so the two must stay the same.
    row.id = "doc";
    row.projectId = id;
    row.title = "Blocks";
    row.content = fiveThousandBlocks();
    (void)database::DocumentOperations(*db).insertDocument(row);

    // The registry is filled before the editor's quick insert is made from it;
    // BM_ChapterHeadingInsert later searches this same registry.
    registerQuickInsertCatalogues(*registry);
    quick = quick_insert::makeEditorQuickInsert(registry);
    editor::EditorScreenServices services;
    // The factory captures this, so the bench must not move while the screen lives. It is held
    // through a unique_ptr, and moving that pointer leaves the bench where it is.
    services.createEditorBloc = [this] {
      editing::EditorBlocServices s;
      s.database = db.get();
      s.timers = makeQtEditorTimerSource();
      return std::make_shared<editing::EditorBloc>(std::move(s));
    };
    services.projects = projects;
    services.database = db.get();
    services.quickInsert = quick;
    // Navigation is a no-op, as there is no other screen to go to.
    services.go = [](const QString&) {};
    screen = std::make_unique<editor::EditorScreen>(QString::fromStdString(id), QStringLiteral("doc"), std::nullopt,
                                                    std::move(services));
    screen->resize(1280, 800);
    screen->show();
    // The screen gets 300 ms of events to load and lay out the document. If that is too short, the
    // node count below falls under 5,000 and ready stays false.
    processFor(300);
    editor::BravaEditorWidget* view = screen->editorView();
    if (!view || view->document().nodeCount() < 5000) return;
    // Puts the caret near the middle, so an edit has blocks both above and below it. With 5,000
    // nodes this is index 2501, which is 61 rounds of 41 nodes: counted from zero, the heading
    // "Chapter 62".
    const QString middle = view->document().getNodeAt(view->document().nodeCount() / 2 + 1)->id();
    view->editor().execute(std::make_shared<editor::ChangeSelectionRequest>(
        editor::DocumentSelection::collapsed(editor::DocumentPosition::text(middle, 0)),
        editor::SelectionChangeType::placeCaret, QStringLiteral("bench")));
    view->requestFocus();
    processFor(50);
    ready = true;
  }

  // Gives null when no menu is open or when the open one is of another type, so callers test the
  // result before using it.
  quick_insert::SlashCommandOverlay* menu() const {
    return dynamic_cast<quick_insert::SlashCommandOverlay*>(screen->quickInsert().menu());
  }
  // sendEvent delivers the key at once and returns after the handlers have run, so a caller can
  // ask for menu() on the next line without turning the event loop.
  void pressCtrlSlash() {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Slash, Qt::ControlModifier, QStringLiteral("/"));
    QApplication::sendEvent(screen->editorView()->editorView(), &press);
  }
};

// Made on first use, gone before the application object.
std::unique_ptr<QuickInsertBench>& benchFor(projects::ProjectType type) {
  // The list in allBenches keeps the addresses of these slots. A std::map leaves its elements in
  // place when others are added, which a vector or a rehashing container of values would not
  // promise.
  static std::map<projects::ProjectType, std::unique_ptr<QuickInsertBench>> made;
  std::unique_ptr<QuickInsertBench>& bench = made[type];
  // A bench that failed to become ready is kept too, so a broken setup is paid for once and not at
  // every repetition.
  if (!bench) bench = std::make_unique<QuickInsertBench>(type);
  return bench;
}
// The slots main must empty while the application object still exists. Left to the static map, the
// widgets would be destroyed after main returns, when the QApplication is already gone.
std::vector<std::unique_ptr<QuickInsertBench>*>& allBenches() {
  static std::vector<std::unique_ptr<QuickInsertBench>*> all;
  return all;
}
QuickInsertBench& benchOf(projects::ProjectType type) {
  std::unique_ptr<QuickInsertBench>& bench = benchFor(type);
  // Benchmark functions run again for each repetition, so the slot is added only if it is not in
  // the list yet.
  if (std::find(allBenches().begin(), allBenches().end(), &bench) == allBenches().end()) allBenches().push_back(&bench);
  return *bench;
}
QuickInsertBench& tabletop() { return benchOf(projects::ProjectType::ttrpgModule); }

void BM_FilterKeystroke(benchmark::State& state) {
  QuickInsertBench& bench = tabletop();
  if (!bench.ready) {
    state.SkipWithError("the editor did not open the document");
    return;
  }
  bench.pressCtrlSlash();
  processFor(20);
  quick_insert::SlashCommandOverlay* menu = bench.menu();
  if (!menu) {
    state.SkipWithError("Ctrl+/ opened no menu");
    return;
  }
  const QString typed = QStringLiteral("action sequence");
  std::vector<std::pair<int, QString>> keys;
  // Works for lower-case letters and spaces: 'c' becomes Key_A + 2, which is Key_C. Other
  // characters would give a wrong key code.
  for (const QChar c : typed) keys.emplace_back(c == u' ' ? int(Qt::Key_Space) : int(Qt::Key_A) + (c.unicode() - 'a'), QString(c));
  // One Backspace for each of the 15 characters makes a cycle of 30 keys that starts and ends with
  // an empty filter.
  for (int i = 0; i < typed.size(); ++i) keys.emplace_back(int(Qt::Key_Backspace), QString());
  std::size_t next = 0;
  double worst = 0;
  for (auto _ : state) {
    const auto& [key, text] = keys[next];
    next = (next + 1) % keys.size();
    const auto start = std::chrono::steady_clock::now();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(menu->filterField(), &press);
    // repaint draws before it returns, whereas update would only queue the paint and leave it out
    // of the measured time.
    menu->repaint();
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    worst = std::max(worst, spent);
    // UseManualTime reports what is passed here, in seconds; the bookkeeping around the keystroke
    // is left out.
    state.SetIterationTime(spent);
  }
  state.counters["worst_ms"] = worst * 1000;
  // The bench is shared with the later repetitions and the next benchmark, each of which opens the
  // menu itself, so the run ends with Escape and 20 ms for the events it causes.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(menu->filterField(), &escape);
  processFor(20);
}
// 300 iterations are ten full cycles of 30 keys, so typing and erasing weigh the same.
BENCHMARK(BM_FilterKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CtrlSlashToFirstPaintedPanel(benchmark::State& state) {
  QuickInsertBench& bench = tabletop();
  if (!bench.ready) {
    state.SkipWithError("the editor did not open the document");
    return;
  }
  for (auto _ : state) {
    bench.pressCtrlSlash();
    quick_insert::SlashCommandOverlay* menu = bench.menu();
    if (!menu) {
      state.SkipWithError("Ctrl+/ opened no menu");
      return;
    }
    menu->repaint();
    // Closing the menu is needed before the next opening but is not part of what is measured, so
    // the clock stands still for it.
    state.PauseTiming();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(menu->filterField(), &escape);
    processFor(10);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CtrlSlashToFirstPaintedPanel)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(5)->ReportAggregatesOnly(true);

// The caret in a "header1" paragraph whose text is "Chapter N".
bool caretInChapterHeading(editor::BravaEditorWidget& view) {
  const std::optional<editor::DocumentSelection>& selection = view.composer().selection();
  if (!selection || !selection->isCollapsed()) return false;
  // The node is held in a NodePtr of its own, so the raw paragraph pointer taken from it stays
  // valid to the end of the function.
  const editor::NodePtr node = view.document().getNodeById(selection->extent().nodeId());
  const auto* paragraph = dynamic_cast<const editor::ParagraphNode*>(node.get());
  if (!paragraph) return false;
  const auto* kind = dynamic_cast<const NamedTextAttribution*>(
      paragraph->getMetadataValue(QStringLiteral("blockType")).asAttribution());
  return kind && kind->name() == QLatin1String("header1") &&
         paragraph->text().plainText().startsWith(QLatin1String("Chapter "));
}

void BM_ChapterHeadingInsert(benchmark::State& state) {
  QuickInsertBench& bench = benchOf(projects::ProjectType::novel);
  if (!bench.ready) {
    state.SkipWithError("the editor did not open the document");
    return;
  }
  // Found once before the timing starts; the loop then hands the item straight to choose, so
  // neither the menu nor its filter is in the figure.
  quick_insert::QuickInsertItemPtr heading;
  for (const auto& item : bench.registry->items()) {
    if (item->id == QLatin1String("chapter_heading")) heading = item;
  }
  if (!heading) {
    state.SkipWithError("no chapter heading in the catalogue");
    return;
  }
  editor::BravaEditorWidget* view = bench.screen->editorView();
  for (auto _ : state) {
    // The document is never reset: each counted insert adds at least one node, so the five
    // repetitions of 50 leave it 250 or more nodes longer.
    const int before = view->document().nodeCount();
    bench.screen->quickInsert().choose(*heading);
    view->editorView()->repaint();
    // An insert that did nothing would time a no-op: the caret must stand in
    // a new "Chapter N" heading.
    if (view->document().nodeCount() <= before || !caretInChapterHeading(*view)) {
      state.SkipWithError("no chapter heading was inserted at the caret");
      return;
    }
  }
}
BENCHMARK(BM_ChapterHeadingInsert)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(5)->ReportAggregatesOnly(true);

// The peer: a line edit hiding the rows of a 27-row list that do not hold its text.
void BM_PeerLineEditFilteringListWidget(benchmark::State& state) {
  QWidget panel;
  auto* column = new QVBoxLayout(&panel);
  auto* field = new QLineEdit(&panel);
  auto* list = new QListWidget(&panel);
  column->addWidget(field);
  column->addWidget(list);
  for (int i = 0; i < 27; ++i) list->addItem(QStringLiteral("Entry %1 /command%1").arg(i));
  QObject::connect(field, &QLineEdit::textChanged, list, [list](const QString& text) {
    // The match ignores case. "a" is found in "/command", so the 27 rows stay; "ac" is in none and
    // hides them all. An empty text is contained in every row and shows the list again.
    for (int i = 0; i < list->count(); ++i) list->item(i)->setHidden(!list->item(i)->text().contains(text, Qt::CaseInsensitive));
  });
  panel.resize(300, 320);
  panel.show();
  field->setFocus();
  processFor(50);
  const QString typed = QStringLiteral("action sequence");
  int next = 0;
  // The first 15 steps of 30 type and the others erase, the same cycle as in BM_FilterKeystroke.
  const int total = int(typed.size()) * 2;
  for (auto _ : state) {
    const bool typing = next < typed.size();
    const QChar c = typing ? typed[next] : QChar();
    QKeyEvent press(QEvent::KeyPress, typing ? (c == u' ' ? int(Qt::Key_Space) : int(Qt::Key_A) + (c.unicode() - 'a')) : int(Qt::Key_Backspace),
                    Qt::NoModifier, typing ? QString(c) : QString());
    QApplication::sendEvent(field, &press);
    panel.repaint();
    next = (next + 1) % total;
  }
}
BENCHMARK(BM_PeerLineEditFilteringListWidget)->Unit(benchmark::kMillisecond)->Iterations(300)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  tellwick::enableHierarchicalLogging(true);
  // Raises these loggers to WARNING so that writing lesser messages does not add to the timings.
  for (const char* name : {"editor", "infrastructure", "document", "reader"}) {
    tellwick::Logger::get(QString::fromLatin1(name)).setLevel(tellwick::Level::WARNING);
  }
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  // Must come before main returns, while app is alive; reset destroys the screens and then their
  // databases.
  for (auto* bench : allBenches()) bench->reset();
  ::benchmark::Shutdown();
  return 0;
}
