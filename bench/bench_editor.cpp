// The editor's document holder: one content change of a 50 KB chapter (the
// shared manuscript's paragraphs with their italics, as document JSON) in an
// encrypted database file, saved, until the watched row has come back and
// been compared. The peer: Qt's text document saving the same chapter as
// Markdown to a file after one edit.
//
// The app editor view: one character typed in the middle of a 10,000-word
// chapter, from the key event until the document holder fed by the view's
// report has handled it (counts included). The peer: a QTextEdit taking the
// same key and writing its document as Markdown.
//
// The editor screen: a letter typed into the whole manuscript as one chapter,
// until painted, beside a bare editor view and a QTextEdit in the same run.

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTextEdit>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTest>
#include <QTextBlock>
#include <algorithm>
#include <thread>
#include <utility>
#include <chrono>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/sync/sync_database.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "brava_editor/core/composer_commands.h"
#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/views/brava_editor.h"
#include "editor_view_harness.h"
#include "platform/log/logger.h"
#include "platform/sql/database.h"

namespace {

using tellwick::editor::DocumentSerializer;

// One project's chapters in a library: an encrypted file with the
// application's connection settings, or a plain one in memory.
struct ChapterLibrary {
  QTemporaryDir dir;
  std::unique_ptr<tellwick::sql::Database> connection;
  std::unique_ptr<tellwick::database::AppDatabase> db;

  // `file` empty: in memory, without a key.
  bool open(benchmark::State& state, const QString& file, const std::string& passphrase) {
    using namespace tellwick;
    auto opened = file.isEmpty() ? sql::Database::open(QStringLiteral(":memory:"), std::nullopt)
                                 : sql::Database::open(dir.filePath(file), passphrase);
    if (!opened.ok()) {
      state.SkipWithError("could not open the database");
      return false;
    }
    connection = std::move(*opened);
    if (!file.isEmpty()) (void)sync::applyConnectionSettings(*connection);
    db = std::make_unique<database::AppDatabase>(*connection);
    (void)db->documentsTable().createTable();
    return true;
  }
  void add(const std::string& id, const std::string& title, const std::string& content) {
    tellwick::database::DocumentsTableCompanion row;
    row.id = id;
    row.projectId = "p";
    row.title = title;
    row.content = content;
    (void)tellwick::database::DocumentOperations(*db).insertDocument(row);
  }
};

// Whole paragraphs of the manuscript, from its start, until the JSON is 50 KB.
const QString& chapterMarkdown() {
  static const QString text = [] {
    QFile file(qEnvironmentVariable("TELLWICK_BENCH_NOVEL", QStringLiteral("novel.md")));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    QString out;
    int paragraphs = 0;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
      if (line.trimmed().isEmpty() || line.startsWith(u'#')) continue;
      out += line + QStringLiteral("\n\n");
      if (++paragraphs % 5 == 0 && DocumentSerializer::fromMarkdown(out).size() >= 50 * 1024) break;
    }
    return out;
  }();
  return text;
}

void BM_AutosaveChapter50KB(benchmark::State& state) {
  using namespace tellwick;
  if (chapterMarkdown().isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench (TELLWICK_BENCH_NOVEL)");
    return;
  }
  // Two versions one word apart, made before timing: the view hands the holder its content.
  const std::string first = DocumentSerializer::fromMarkdown(chapterMarkdown());
  const std::string second = DocumentSerializer::fromMarkdown(chapterMarkdown() + QStringLiteral("Then."));
  const QString firstText = DocumentSerializer::extractPlainText(first);
  const QString secondText = DocumentSerializer::extractPlainText(second);

  ChapterLibrary library;
  if (!library.open(state, QStringLiteral("bench.db"), "bench-passphrase-38")) return;
  library.add("ch", "Chapter", first);
  database::AppDatabase& db = *library.db;

  editing::EditorBlocServices services;
  services.database = &db;
  services.timers = makeQtEditorTimerSource();
  editing::EditorBloc bloc(std::move(services));
  bloc.add(editing::LoadDocumentEvent("ch"));
  // A watch of our own tells when the row has come back; the holder's was
  // subscribed first, so it has compared the row by then.
  int delivered = 0;
  Subscription seen =
      database::DocumentOperations(db).watchDocument("ch").listen([&](const auto&) { ++delivered; });
  QCoreApplication::processEvents();

  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    const int before = delivered;
    bloc.add(editing::UpdateContentEvent(flip ? second : first, flip ? secondText : firstText));
    bloc.add(editing::SaveDocumentEvent{});
    while (delivered == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  const auto* loaded = bloc.loaded();
  if (!loaded || loaded->hasUnsavedChanges || loaded->saveError) state.SkipWithError("the save did not complete");
  state.counters["KB"] = static_cast<double>(first.size()) / 1024.0;
}
BENCHMARK(BM_AutosaveChapter50KB)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PeerQTextDocumentSaveChapter50KB(benchmark::State& state) {
  if (chapterMarkdown().isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench (TELLWICK_BENCH_NOVEL)");
    return;
  }
  QTemporaryDir dir;
  QTextDocument doc;
  doc.setMarkdown(chapterMarkdown());
  QTextCursor cursor(&doc);
  cursor.movePosition(QTextCursor::End);
  for (auto _ : state) {
    cursor.insertText(QStringLiteral("x"));
    QSaveFile file(dir.filePath(QStringLiteral("chapter.md")));
    if (!file.open(QIODevice::WriteOnly)) break;
    file.write(doc.toMarkdown().toUtf8());
    benchmark::DoNotOptimize(file.commit());
  }
}
BENCHMARK(BM_PeerQTextDocumentSaveChapter50KB)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The manuscript's first four chapters as one text.
const QString& fourChapters() {
  static const QString text = [] {
    QFile file(qEnvironmentVariable("TELLWICK_BENCH_NOVEL", QStringLiteral("novel.md")));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    QString out;
    int chapters = 0;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
      if (line.startsWith(QLatin1String("# ")) && ++chapters > 4) break;
      out += line + u'\n';
    }
    return out;
  }();
  return text;
}

void processUntil(const std::function<bool()>& done, int maxRounds = 200) {
  for (int i = 0; i < maxRounds && !done(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void BM_KeystrokeChapter10kWords(benchmark::State& state) {
  using namespace tellwick;
  if (fourChapters().isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench (TELLWICK_BENCH_NOVEL)");
    return;
  }
  const std::string content = DocumentSerializer::fromMarkdown(fourChapters());
  ChapterLibrary library;
  if (!library.open(state, QString(), {})) return;
  library.add("ch", "Chapters", content);
  database::AppDatabase& db = *library.db;
  editing::EditorBlocServices services;
  services.database = &db;
  services.timers = makeQtEditorTimerSource();
  editing::EditorBloc bloc(std::move(services));
  bloc.add(editing::LoadDocumentEvent("ch"));

  int handled = 0;
  editor::BravaEditorWidget* viewPtr = nullptr;
  editor::BravaEditorWidgetInputs inputs;
  inputs.content = content;
  inputs.onContentChanged = [&](const std::string& text) {
    bloc.add(editing::UpdateContentEvent(text, viewPtr->getPlainText()));
    ++handled;
  };
  editor::BravaEditorWidget view(inputs);
  viewPtr = &view;
  view.resize(900, 700);
  view.show();
  view.requestFocus();
  processUntil([&] { return view.editorView()->hasFocus() && view.editorView()->layout().hasLayout(); });

  const auto& document = view.document();
  const auto middle = std::dynamic_pointer_cast<const editor::TextNode>(document.getNodeAt(document.nodeCount() / 2));
  if (!middle) {
    state.SkipWithError("no text in the middle");
    return;
  }
  view.editor().execute(std::make_shared<editor::ChangeSelectionRequest>(
      editor::DocumentSelection::collapsed(editor::DocumentPosition::text(middle->id(), middle->text().length() / 2)),
      editor::SelectionChangeType::placeCaret, QStringLiteral("bench")));
  processUntil([] { return false; }, 20);

  for (auto _ : state) {
    const int before = handled;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(view.editorView(), &press);
    if (handled != before + 1) state.SkipWithError("the keystroke was not reported");
    state.PauseTiming();
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(view.editorView(), &release);
    QCoreApplication::processEvents();  // the repaint, outside the measured span
    state.ResumeTiming();
  }
  const auto* loaded = bloc.loaded();
  if (!loaded || !loaded->hasUnsavedChanges) state.SkipWithError("the holder did not take the edits");
  state.counters["words"] = static_cast<double>(loaded ? loaded->wordCount : 0);
}
BENCHMARK(BM_KeystrokeChapter10kWords)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PeerQTextEditKeystrokeChapter10kWords(benchmark::State& state) {
  if (fourChapters().isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench (TELLWICK_BENCH_NOVEL)");
    return;
  }
  QTextEdit edit;
  edit.setMarkdown(fourChapters());
  edit.resize(900, 700);
  edit.show();
  edit.setFocus();
  QTextCursor cursor(edit.document());
  cursor.setPosition(edit.document()->characterCount() / 2);
  edit.setTextCursor(cursor);
  processUntil([] { return false; }, 20);
  for (auto _ : state) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(&edit, &press);
    benchmark::DoNotOptimize(edit.document()->toMarkdown());
    state.PauseTiming();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PeerQTextEditKeystrokeChapter10kWords)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The whole manuscript (101,733 words) as one chapter.
const QString& wholeManuscript() {
  static const QString text = [] {
    QFile file(qEnvironmentVariable("TELLWICK_BENCH_NOVEL", QStringLiteral("novel.md")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }();
  return text;
}

// The editor screen: from the route change to another chapter (encrypted
// database file), what a binder click does, until its first frame is painted
// offscreen with the document laid out. The peer: a QTextEdit given the same
// chapter as Markdown and painted.
void openChapter(benchmark::State& state, const QString& markdown) {
  using namespace tellwick;
  if (markdown.isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench (TELLWICK_BENCH_NOVEL)");
    return;
  }
  const std::string content = DocumentSerializer::fromMarkdown(markdown);
  ChapterLibrary library;
  if (!library.open(state, QStringLiteral("open.db"), "bench-passphrase-40")) return;
  for (const char* id : {"a", "b"}) library.add(id, id, content);
  database::AppDatabase& db = *library.db;
  editor::EditorScreenServices services;
  services.createEditorBloc = [&db] {
    editing::EditorBlocServices s;
    s.database = &db;
    s.timers = makeQtEditorTimerSource();
    return std::make_shared<editing::EditorBloc>(std::move(s));
  };
  services.go = [](const QString&) {};
  editor::EditorScreen screen(QStringLiteral("p"), QStringLiteral("a"), std::nullopt, std::move(services));
  screen.resize(1280, 800);
  screen.show();
  processUntil([] { return false; }, 20);
  bool toB = true;
  for (auto _ : state) {
    screen.changeRoute(QStringLiteral("p"), QString::fromLatin1(toB ? "b" : "a"), std::nullopt);
    benchmark::DoNotOptimize(screen.grab());
    const auto* loaded = screen.editorBloc().loaded();
    if (!loaded || loaded->document.id != (toB ? "b" : "a")) state.SkipWithError("the chapter did not open");
    toB = !toB;
    state.PauseTiming();
    processUntil([] { return false; }, 5);
    state.ResumeTiming();
  }
}
void BM_OpenChapter10kWords(benchmark::State& state) { openChapter(state, fourChapters()); }
BENCHMARK(BM_OpenChapter10kWords)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
void BM_OpenChapter100kWords(benchmark::State& state) {
  state.counters["goal_ms"] = 150;
  openChapter(state, wholeManuscript());
}
BENCHMARK(BM_OpenChapter100kWords)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void peerOpenChapter(benchmark::State& state, const QString& markdown) {
  if (markdown.isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench (TELLWICK_BENCH_NOVEL)");
    return;
  }
  QTextEdit edit;
  edit.resize(900, 700);
  edit.show();
  for (auto _ : state) {
    edit.setMarkdown(markdown);
    benchmark::DoNotOptimize(edit.grab());
  }
}
void BM_PeerQTextEditOpenChapter10kWords(benchmark::State& state) { peerOpenChapter(state, fourChapters()); }
BENCHMARK(BM_PeerQTextEditOpenChapter10kWords)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
void BM_PeerQTextEditOpenChapter100kWords(benchmark::State& state) { peerOpenChapter(state, wholeManuscript()); }
BENCHMARK(BM_PeerQTextEditOpenChapter100kWords)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A letter typed at the end of the middle paragraph of the whole manuscript
// as one chapter: in the editor screen over an encrypted library file (the
// screen's reactions and its holder's state included), in a bare editor view
// of the same book, and in a QTextEdit twin. Each iteration types one letter
// in each, the order turning, each until its next paint, so the three meet
// the same load. Counters: each one's median, and the screen's mean and
// slowest letter (an autosave falls within some letters).
using tellwick::bench::PaintSeen;

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// `writesOffThread`: the autosave writes off the UI thread, as in the app; else
// on the UI thread, as the holder does without a writer.
void screenKeystroke(benchmark::State& state, bool writesOffThread) {
  using namespace tellwick;
  using namespace tellwick::editor;
  if (wholeManuscript().isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench (TELLWICK_BENCH_NOVEL)");
    return;
  }
  const std::string content = DocumentSerializer::fromMarkdown(wholeManuscript());
  ChapterLibrary library;
  if (!library.open(state, QStringLiteral("type.db"), "bench-passphrase-41")) return;
  library.add("a", "Book", content);
  database::AppDatabase& db = *library.db;
  // As in the app: the autosave writes over a connection of its own, whose
  // commits the screen's connection hears of.
  library.connection->followOtherConnections(std::chrono::milliseconds(25));
  std::shared_ptr<editing::ContentWriter> writer;
  if (writesOffThread) {
    writer = std::make_shared<editing::ContentWriter>([file = library.dir.filePath(QStringLiteral("type.db"))] {
      auto opened = sql::Database::open(file, std::string("bench-passphrase-41"));
      if (!opened.ok()) return std::shared_ptr<sql::Database>();
      std::shared_ptr<sql::Database> connection = std::move(*opened);
      (void)sync::applyConnectionSettings(*connection);
      return connection;
    });
  }
  EditorScreenServices services;
  services.createEditorBloc = [&db, writer] {
    editing::EditorBlocServices s;
    s.database = &db;
    s.timers = makeQtEditorTimerSource();
    s.contentWriter = writer;
    return std::make_shared<editing::EditorBloc>(std::move(s));
  };
  services.timers = makeQtEditorTimerSource();
  services.go = [](const QString&) {};
  EditorScreen screen(QStringLiteral("p"), QStringLiteral("a"), std::nullopt, std::move(services));
  screen.resize(1280, 800);
  screen.show();
  processUntil([&] { return screen.editorView() && screen.editorView()->editorView(); }, 200);
  BravaEditor* screenView = screen.editorView() ? screen.editorView()->editorView() : nullptr;
  if (!screenView) {
    state.SkipWithError("the chapter did not open");
    return;
  }
  for (int i = 0; i < 100000 && screenView->layout().hasPendingLayout(); ++i) QApplication::processEvents();

  // The bare view: the framework's editor over the same nodes, its defaults.
  auto document = DocumentSerializer::fromJsonFlexible(std::string_view(content));
  if (!document) {
    state.SkipWithError("the manuscript did not read");
    return;
  }
  std::shared_ptr<MutableDocument> bareDocument = std::move(document).value();
  auto bareComposer = std::make_shared<MutableDocumentComposer>();
  Editor bareEditor({{"document", bareDocument}, {"composer", bareComposer}}, defaultRequestHandlers(),
                    defaultEditorReactions());
  ScrollController bareScroll;
  BravaEditor bare(bench::plainViewSettings(bareEditor, bareScroll));
  // The size of the screen's own view (its panels leave it smaller than the
  // window), so both lay out and paint the same area.
  bare.resize(screenView->size());
  bare.show();
  for (int i = 0; i < 100000 && bare.layout().hasPendingLayout(); ++i) QApplication::processEvents();

  QTextEdit twin;
  twin.setMarkdown(wholeManuscript());
  twin.resize(900, 700);
  twin.show();
  // QTextEdit lays a long text out on timers after it is shown: done here, or
  // its steps run inside the first letters timed, the screen's as well.
  twin.document()->documentLayout()->documentSize();
  PaintSeen twinPaint(twin.viewport());

  // The caret at the end of the middle paragraph in each, in view as a writer
  // finds it: the screen scrolls to it as it does to a caret it restores, the
  // bare view is put there alike, and QTextEdit's caret brings itself into view.
  auto caretAtMiddle = [](Editor& editor, const MutableDocument& doc) -> std::optional<DocumentPosition> {
    const auto node = std::dynamic_pointer_cast<const TextNode>(doc.getNodeAt(doc.nodeCount() / 2));
    if (!node) return std::nullopt;
    const DocumentPosition caret = DocumentPosition::text(node->id(), node->text().length());
    editor.execute(std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(caret),
                                                            SelectionChangeType::placeCaret,
                                                            QStringLiteral("userInteraction")));
    return caret;
  };
  const auto screenCaret = caretAtMiddle(screen.editorView()->editor(), screen.editorView()->document());
  const auto bareCaret = caretAtMiddle(bareEditor, *bareDocument);
  if (!screenCaret || !bareCaret) {
    state.SkipWithError("no text in the middle");
    return;
  }
  // Far paragraphs' heights are estimates until laid out, so the jump is
  // repeated until the caret's line stands where the last one put it.
  auto bringIntoView = [](BravaEditor& view, const DocumentPosition& caret) {
    ScrollPosition* position = view.view().scrollPosition();
    for (int round = 0; position && round < 20; ++round) {
      const auto rect = view.layout().getRectForPosition(caret);
      if (!rect) return;
      const double target =
          std::clamp(rect->top() - 0.3 * position->viewportDimension(), 0.0, std::max(0.0, position->maxScrollExtent()));
      if (std::abs(target - position->pixels()) < 1) return;
      position->jumpTo(target);
      for (int i = 0; i < 100000 && view.layout().hasPendingLayout(); ++i) QApplication::processEvents();
      QApplication::processEvents();
    }
  };
  bringIntoView(*screenView, *screenCaret);
  bringIntoView(bare, *bareCaret);
  QTextBlock block = twin.document()->findBlockByNumber(twin.document()->blockCount() / 2);
  while (block.isValid() && block.text().trimmed().isEmpty()) block = block.next();
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock);
  twin.setTextCursor(cursor);
  processUntil([] { return false; }, 20);

  auto focusOn = [](QWidget* window, QWidget* target) {
    QApplication::setActiveWindow(window);
    target->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
  };
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); };
  // Untimed: each view's paints after the caret's move and the focus coming
  // to it, until a few rounds pass without one, so the first letter timed is
  // the letter alone. The screen's is kept as a figure of its own.
  auto settlePaints = [&](QWidget* window, QWidget* target, const DocumentScrollable* view) {
    focusOn(window, target);
    for (int quiet = 0, i = 0; quiet < 3 && i < 1000; ++i) {
      const int before = view ? view->passes() : 0;
      QApplication::processEvents();
      quiet = view && view->passes() != before ? 0 : quiet + 1;
    }
  };
  settlePaints(&bare, &bare, &bare.view());
  settlePaints(&twin, &twin, nullptr);
  const auto paintStart = Clock::now();
  settlePaints(&screen, screenView, &screenView->view());
  const double firstPaintSeconds = seconds(paintStart);
  std::vector<double> onScreen, onView, onTwin, onSave, onSaveStart, onSaveSettle;
  // The holder's stored text grows with each save: a letter that saw it grow,
  // or saw a save start, had the autosave's work in its turn.
  auto storedSize = [&screen] {
    const auto* now = screen.editorBloc().loaded();
    return now ? std::pair(now->document.content.size(), now->isSaving) : std::pair(std::size_t{0}, false);
  };
  int turn = 0;
  bool written = false;  // an autosave started in a letter's turn, its write not settled yet
  for (auto _ : state) {
    double screenSeconds = 0;
    for (int k = 0; k < 3; ++k) {
      switch ((turn + k) % 3) {
        case 0: {
          focusOn(&screen, screenView);
          // Every hundredth letter starts an autosave in its own turn, as its
          // timer can, and the screen's next letter once the write is done
          // has its outcome settled in its turn: the two turns of the UI
          // thread that an autosave takes, each with a letter.
          const bool startsSave = turn % 100 == 50;
          const bool settlesSave = std::exchange(written, false);
          if (settlesSave && writer) {
            while (writer->pending() > 0) std::this_thread::yield();
          }
          const int before = screenView->view().passes();
          const auto storedBefore = storedSize();
          const auto start = Clock::now();
          if (startsSave) screen.editorBloc().add(editing::AutoSaveEvent{});
          QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : screenView, Qt::Key_A);
          for (int i = 0; i < 50 && screenView->view().passes() == before; ++i) QApplication::processEvents();
          screenSeconds = seconds(start);
          onScreen.push_back(screenSeconds);
          written = startsSave;
          if (startsSave || settlesSave || storedSize() != storedBefore) onSave.push_back(screenSeconds);
          if (startsSave) onSaveStart.push_back(screenSeconds);
          if (settlesSave) onSaveSettle.push_back(screenSeconds);
          break;
        }
        case 1: {
          focusOn(&bare, &bare);
          const int before = bare.view().passes();
          const auto start = Clock::now();
          QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &bare, Qt::Key_A);
          for (int i = 0; i < 50 && bare.view().passes() == before; ++i) QApplication::processEvents();
          onView.push_back(seconds(start));
          break;
        }
        default: {
          focusOn(&twin, &twin);
          twinPaint.reset();
          const auto start = Clock::now();
          QTest::keyClick(&twin, Qt::Key_A);
          twinPaint.wait();
          onTwin.push_back(seconds(start));
          break;
        }
      }
    }
    ++turn;
    state.SetIterationTime(screenSeconds);
  }
  const auto* loaded = screen.editorBloc().loaded();
  if (!loaded || loaded->wordCount <= 0) state.SkipWithError("the holder did not follow the typing");
  state.counters["screen_ms"] = median(onScreen) * 1000;
  state.counters["view_ms"] = median(onView) * 1000;
  state.counters["qtextedit_ms"] = median(onTwin) * 1000;
  double total = 0;
  for (const double s : onScreen) total += s;
  state.counters["screen_mean_ms"] = onScreen.empty() ? 0 : total / onScreen.size() * 1000;
  state.counters["screen_max_ms"] = onScreen.empty() ? 0 : *std::max_element(onScreen.begin(), onScreen.end()) * 1000;
  state.counters["words"] = loaded ? loaded->wordCount : 0;
  state.counters["autosave_letters"] = static_cast<double>(onSave.size());
  const auto slowest = [](const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end()) * 1000;
  };
  state.counters["autosave_max_ms"] = slowest(onSave);
  state.counters["autosave_start_max_ms"] = slowest(onSaveStart);
  state.counters["autosave_settle_max_ms"] = slowest(onSaveSettle);
  state.counters["first_letter_ms"] = onScreen.empty() ? 0 : onScreen.front() * 1000;
  state.counters["first_paint_ms"] = firstPaintSeconds * 1000;
}
void BM_screen_keystroke(benchmark::State& state) { screenKeystroke(state, true); }
BENCHMARK(BM_screen_keystroke)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(400)
    ->Repetitions(3)
    // The slowest repetition's counters too: a letter over the line in any of them counts.
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);
// The first letter typed into a freshly opened screen, a fresh screen for
// each repetition: enough of them to see the slowest.
void BM_screen_first_letter(benchmark::State& state) { screenKeystroke(state, true); }
BENCHMARK(BM_screen_first_letter)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(12)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);
void BM_screen_keystroke_save_on_ui_thread(benchmark::State& state) { screenKeystroke(state, false); }
BENCHMARK(BM_screen_keystroke_save_on_ui_thread)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(400)
    ->Repetitions(3)
    // The slowest repetition's counters too: a letter over the line in any of them counts.
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // As the other editing benchmarks: the editor's per-transaction log lines off.
  tellwick::enableHierarchicalLogging(true);
  for (const char* name : {"editor", "infrastructure", "document", "reader"}) {
    tellwick::Logger::get(QString::fromLatin1(name)).setLevel(tellwick::Level::WARNING);
  }
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
