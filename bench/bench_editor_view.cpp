// The editor widget against a QTextEdit twin on the shared manuscript, both
// 900 x 700 offscreen: a typed letter at the end of the middle paragraph,
// the open to the first painted frame, the caret by line and by page, each
// with its paint, and the peak memory of a process holding the book. The end
// prints our median, the twin's and their ratio, and Enter in the middle of
// the book beside a typed letter, both in the editing model alone (goal: at
// most 3 times the letter).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QTextBlock>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTextLayout>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>
#include <QTimer>
#include <QStaticText>
#include <QPainter>
#include <QPaintEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <ctime>
#include <string_view>
#include <tuple>
#include <map>
#include <memory>
#include <optional>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include "resident_memory.h"
#include "brava_editor/core/composer_commands.h"
#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/default_editor/newline_commands.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/presentation/repeating_timer.h"
#include "brava_editor/presentation/scrolling.h"
#include "brava_editor/views/brava_editor.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/writing_aids/bloc/grammar_bloc.h"
#include "features/writing_aids/presentation/grammar_underline_layer.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/time/timer_source.h"
#include "editor_view_harness.h"
#include "novel_document.h"
#include "platform/log/logger.h"

namespace {

using namespace tellwick;
using namespace tellwick::editor;

struct ViewSession {
  explicit ViewSession(std::vector<NodePtr> nodes, std::vector<BravaEditorLayerBuilderPtr> layers = {})
      : document(std::make_shared<MutableDocument>(std::move(nodes))),
        composer(std::make_shared<MutableDocumentComposer>()),
        editor({{"document", document}, {"composer", composer}}, defaultRequestHandlers(), defaultEditorReactions()) {
    BravaEditorSettings s = bench::plainViewSettings(editor, scrollController);
    s.contentTapDelegateFactories = {bravaEditorLaunchLinkTapHandlerFactory};
    for (auto& layer : layers) s.overlayLayerBuilders.push_back(std::move(layer));
    view = std::make_unique<BravaEditor>(std::move(s));
  }
  // Events run until the view has painted again.
  void untilPainted(int before) {
    for (int i = 0; i < 50 && view->view().passes() == before; ++i) QApplication::processEvents();
  }
  void caretAtEndOf(const QString& id) {
    const auto node = std::dynamic_pointer_cast<const TextNode>(document->getNodeById(id));
    editor.execute(std::make_shared<ChangeSelectionRequest>(
        DocumentSelection::collapsed(DocumentPosition::text(id, node->text().length())), SelectionChangeType::placeCaret,
        QStringLiteral("userInteraction")));
    bench::waitUntilCaretShown(*view, composer->selection()->extent());
  }
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  Editor editor;
  ScrollController scrollController;
  std::unique_ptr<BravaEditor> view;
};

std::unique_ptr<ViewSession> viewSessionHeld;
ViewSession* viewSession() {
  if (!viewSessionHeld) {
    auto nodes = bench::novelDocumentNodes();
    if (nodes.empty()) return nullptr;
    viewSessionHeld = std::make_unique<ViewSession>(std::move(nodes));
    viewSessionHeld->view->show();
    // The idle layout of the rest of the book runs once after the open; the
    // cases measure the writer's keys after it, as the twin's do.
    for (int i = 0; i < 100000 && viewSessionHeld->view->layout().hasPendingLayout(); ++i) {
      QApplication::processEvents();
    }
  }
  // The twins' windows took focus in between.
  QApplication::setActiveWindow(viewSessionHeld->view.get());
  viewSessionHeld->view->setFocus();
  QApplication::processEvents();
  return viewSessionHeld.get();
}

QString middleId(const ViewSession& s) { return s.document->getNodeAt(s.document->nodeCount() / 2)->id(); }

QString textOf(const ViewSession& s, const QString& id) {
  return std::dynamic_pointer_cast<const TextNode>(s.document->getNodeById(id))->text().plainText();
}

// The manuscript line of the middle paragraph: the reader skips blank lines,
// so both editors type at the end of the same text.
int middleTextLine(const QStringList& lines) {
  std::vector<int> texts;
  for (int i = 0; i < lines.size(); ++i) {
    if (!lines[i].trimmed().isEmpty()) texts.push_back(i);
  }
  return texts.empty() ? 0 : texts[texts.size() / 2];
}

template <class Step>
void timed(benchmark::State& state, Step step) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    step();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void BM_keystroke(benchmark::State& state) {
  auto* s = viewSession();
  if (!s) return state.SkipWithError("no manuscript: run ./dev bench");
  // Each repetition types into the paragraph as it was, like the twin's fresh
  // editor: the letters of the last one are undone first. A fresh editor has
  // nothing to redo, so the first letter would drop the entry of all 200
  // undone ones (typed in one run, they are one entry; about 1.5 ms): a letter
  // typed and undone first leaves an entry of one.
  const QString id = middleId(*s);
  static const QString original = textOf(*s, id);
  for (int i = 0; i < 10000 && textOf(*s, id) != original && !s->editor.history().empty(); ++i) s->editor.undo();
  s->caretAtEndOf(id);
  if (!s->editor.future().empty()) {
    const int passes = s->view->view().passes();
    QTest::keyClick(s->view.get(), Qt::Key_A);
    s->untilPainted(passes);
    s->editor.undo();
    s->caretAtEndOf(id);
  }
  QApplication::processEvents();
  // Only the letters count under callgrind --collect-atstart=no.
  CALLGRIND_TOGGLE_COLLECT;
  const int passesAtStart = s->view->view().passes();
  timed(state, [&] {
    const int before = s->view->view().passes();
    QTest::keyClick(s->view.get(), Qt::Key_A);
    s->untilPainted(before);
  });
  CALLGRIND_TOGGLE_COLLECT;
  state.counters["paints"] = double(s->view->view().passes() - passesAtStart) / double(state.iterations());
}

// The harness alone: the same key click and wait for a paint, into a widget
// that only repaints a letter's box. Printed beside ours as a floor, never
// subtracted from it.
class FloorWidget final : public QWidget {
 public:
  int passes = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    event->accept();
    update(kLetter);
  }
  void paintEvent(QPaintEvent*) override {
    ++passes;
    QPainter(this).fillRect(kLetter, Qt::white);
  }

 private:
  static constexpr QRect kLetter{300, 300, 12, 24};
};

// A floor widget shown and focused, then its letters typed until each is painted.
template <class Widget>
void typeIntoFloor(benchmark::State& state, Widget& widget) {
  widget.resize(900, 700);
  widget.setFocusPolicy(Qt::StrongFocus);
  widget.show();
  QApplication::setActiveWindow(&widget);
  widget.setFocus();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  timed(state, [&] {
    const int before = widget.passes;
    QTest::keyClick(&widget, Qt::Key_A);
    for (int i = 0; i < 50 && widget.passes == before; ++i) QApplication::processEvents();
  });
}

void BM_keystroke_floor(benchmark::State& state) {
  FloorWidget widget;
  typeIntoFloor(state, widget);
}

// The least an editor on Qt's text stack does for a letter: the key's
// delivery, the letter added to its line, the line's last word shaped again
// (as ours shapes a tail of a few letters before the change), and the
// letter's box repainted from those glyphs. No document, no paragraph, no
// layers, no caret: a second floor, never subtracted.
class TextFloorWidget final : public QWidget {
 public:
  int passes = 0;
  explicit TextFloorWidget(QString start) : start_(std::move(start)), line_(start_) {
    font_.setPixelSize(18);
    shape();
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    event->accept();
    // The line starts again before it would wrap at the editor's 592 px.
    if (line_.size() > start_.size() + 40) line_ = start_;
    line_ += event->text();
    shape();
    const double x = layout_.lineAt(0).cursorToX(layout_.text().size());
    update(QRect(int(kOrigin.x() + x) - 14, int(kOrigin.y()), 16, 26));
  }
  void paintEvent(QPaintEvent* event) override {
    ++passes;
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    painter.setPen(Qt::black);
    layout_.draw(&painter, kOrigin, {}, QRectF(event->rect()));
  }

 private:
  void shape() {
    layout_.setText(line_.right(9));
    layout_.setFont(font_);
    layout_.beginLayout();
    layout_.createLine().setLineWidth(10000);
    layout_.endLayout();
  }
  static constexpr QPointF kOrigin{400, 300};
  QString start_;
  QString line_;
  QFont font_;
  QTextLayout layout_;
};

void BM_keystroke_text_floor(benchmark::State& state) {
  // A line's worth of the manuscript's middle paragraph, as the letter's line.
  const auto lines = bench::novelLines();
  const QString paragraph = lines.isEmpty() ? QString(60, QLatin1Char('x')) : lines[middleTextLine(lines)];
  TextFloorWidget widget(paragraph.left(std::min<qsizetype>(paragraph.size(), 45)));
  typeIntoFloor(state, widget);
}

// The letter again with grammar checking on: each change only restarts the
// holder's wait (the server address is never reached within a case).
void BM_keystroke_grammar(benchmark::State& state) {
  auto* s = viewSession();
  if (!s) return state.SkipWithError("no manuscript: run ./dev bench");
  auto preferences = std::make_shared<InMemoryPreferenceStore>();
  (void)preferences->setString(writing_aids::kGrammarServerUrlKey, "http://127.0.0.1:9/v2");
  auto service = std::make_shared<writing_aids::LanguageToolService>(writing_aids::LanguageToolServiceOptions{preferences, nullptr});
  writing_aids::GrammarBloc bloc(service, preferences, makeQtTimerSource());
  bloc.setDocumentSource([s] { return s->document.get(); });
  bloc.add(writing_aids::GrammarToggled{});
  std::uint64_t revision = 0;
  bool told = true;
  const int listener = s->document->addListener([&](const DocumentChangeLog&) {
    if (told) bloc.add(writing_aids::GrammarTextChanged(++revision));
  });
  const QString id = middleId(*s);
  static const QString original = textOf(*s, id);
  for (int i = 0; i < 10000 && textOf(*s, id) != original && !s->editor.history().empty(); ++i) s->editor.undo();
  s->caretAtEndOf(id);
  QApplication::processEvents();
  // Each iteration types one letter the checker is told of and one it is not,
  // so both halves meet the same load and the same paragraph: the ratio of
  // two separate cases was mostly the machine's drift between them.
  std::vector<double> on, off;
  auto keystroke = [&] {
    const auto start = std::chrono::steady_clock::now();
    const int before = s->view->view().passes();
    QTest::keyClick(s->view.get(), Qt::Key_A);
    s->untilPainted(before);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  bool onFirst = true;
  for (auto _ : state) {
    // The order alternates too: a letter typed right after another may find warm caches.
    double seconds = 0;
    for (const bool withChecker : {onFirst, !onFirst}) {
      told = withChecker;
      const double taken = keystroke();
      (withChecker ? on : off).push_back(taken);
      if (withChecker) seconds = taken;
    }
    onFirst = !onFirst;
    state.SetIterationTime(seconds);
  }
  s->document->removeListener(listener);
  std::sort(on.begin(), on.end());
  std::sort(off.begin(), off.end());
  if (!on.empty()) {
    state.counters["on_ms"] = on[on.size() / 2] * 1000;
    state.counters["off_ms"] = off[off.size() / 2] * 1000;
  }
}

// The book with 500 grammar issues spread over it, some in view, drawn by the underline layer.
std::shared_ptr<writing_aids::GrammarHighlightData> underlineData = std::make_shared<writing_aids::GrammarHighlightData>();
std::unique_ptr<ViewSession> underlinedHeld;

std::vector<writing_aids::GrammarIssue> spreadIssues(const writing_aids::DocumentTextMap& map, int count) {
  std::vector<writing_aids::GrammarIssue> issues;
  const auto& nodes = map.nodes();
  for (int i = 0; i < count && !nodes.empty(); ++i) {
    // Every tenth of them in the first screen, the rest spread evenly.
    const auto& node = i % 10 == 0 ? nodes[std::size_t(i / 10) % std::min<std::size_t>(nodes.size(), 8)]
                                   : nodes[std::size_t(i) * nodes.size() / std::size_t(count)];
    if (node.length < 4) continue;
    writing_aids::GrammarIssue issue;
    issue.offset = node.start + (i * 7) % (node.length - 3);
    issue.length = 3;
    issue.category = static_cast<writing_aids::GrammarCategory>(i % 3);
    issue.ruleId = QStringLiteral("R");
    issues.push_back(issue);
  }
  return issues;
}

ViewSession* underlinedSession() {
  if (!underlinedHeld) {
    auto nodes = bench::novelDocumentNodes();
    if (nodes.empty()) return nullptr;
    underlinedHeld = std::make_unique<ViewSession>(
        std::move(nodes), std::vector<BravaEditorLayerBuilderPtr>{
                              std::make_shared<writing_aids::GrammarUnderlineLayerBuilder>(underlineData)});
    underlinedHeld->view->show();
    for (int i = 0; i < 100000 && underlinedHeld->view->layout().hasPendingLayout(); ++i) QApplication::processEvents();
    auto map = std::make_shared<const writing_aids::DocumentTextMap>(
        writing_aids::buildGrammarOffsetMap(*underlinedHeld->document));
    underlineData->setIssues(spreadIssues(*map, 500), map);
    QApplication::processEvents();
  }
  QApplication::setActiveWindow(underlinedHeld->view.get());
  underlinedHeld->view->setFocus();
  QApplication::processEvents();
  return underlinedHeld.get();
}

// Each iteration types one letter into the book with the layer and one into
// the same book without it, in alternating order, so both meet the same load:
// two separate cases had differed by the machine's drift between them.
void BM_keystroke_underlines(benchmark::State& state) {
  auto* plain = viewSession();
  auto* s = underlinedSession();
  if (!s || !plain) return state.SkipWithError("no manuscript: run ./dev bench");
  // Each repetition types into the paragraphs as they were.
  static std::map<ViewSession*, QString> originals;
  for (ViewSession* session : {plain, s}) {
    const QString id = middleId(*session);
    const QString& original = originals.try_emplace(session, textOf(*session, id)).first->second;
    for (int i = 0; i < 10000 && textOf(*session, id) != original && !session->editor.history().empty(); ++i) {
      session->editor.undo();
    }
    session->caretAtEndOf(id);
  }
  const auto focus = [](ViewSession* session) {
    QApplication::setActiveWindow(session->view.get());
    session->view->setFocus();
    QApplication::processEvents();
  };
  const auto keystroke = [&](ViewSession* session) {
    const auto start = std::chrono::steady_clock::now();
    const int before = session->view->view().passes();
    QTest::keyClick(session->view.get(), Qt::Key_A);
    session->untilPainted(before);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::vector<double> on, off;
  bool onFirst = true;
  for (auto _ : state) {
    double seconds = 0;
    for (const bool layer : {onFirst, !onFirst}) {
      ViewSession* session = layer ? s : plain;
      focus(session);
      const double taken = keystroke(session);
      (layer ? on : off).push_back(taken);
      if (layer) seconds = taken;
    }
    onFirst = !onFirst;
    state.SetIterationTime(seconds);
  }
  std::sort(on.begin(), on.end());
  std::sort(off.begin(), off.end());
  if (!on.empty()) {
    state.counters["on_ms"] = on[on.size() / 2] * 1000;
    state.counters["off_ms"] = off[off.size() / 2] * 1000;
  }
}

// A new list of 500 issues: the offset table of the book, then one screen of underlines painted.
void BM_underlines_new_list(benchmark::State& state) {
  auto* s = underlinedSession();
  if (!s) return state.SkipWithError("no manuscript: run ./dev bench");
  timed(state, [&] {
    const int before = s->view->view().passes();
    auto map = std::make_shared<const writing_aids::DocumentTextMap>(writing_aids::buildGrammarOffsetMap(*s->document));
    underlineData->setIssues(spreadIssues(*map, 500), map);
    s->untilPainted(before);
  });
}

void BM_keystroke_qtextedit(benchmark::State& state) {
  const auto lines = bench::novelLines();
  QTextEdit edit;
  edit.setPlainText(lines.join(QLatin1Char('\n')));
  edit.resize(900, 700);
  edit.show();
  QTextCursor cursor(edit.document()->findBlockByNumber(middleTextLine(lines)));
  cursor.movePosition(QTextCursor::EndOfBlock);
  edit.setTextCursor(cursor);
  edit.setFocus();
  QApplication::processEvents();
  timed(state, [&] {
    QTest::keyClick(&edit, Qt::Key_A);
    QApplication::processEvents();
  });
}

// The editing model over the manuscript, without a view: what Enter and a
// letter cost before anything is laid out or painted.
struct ModelSession {
  explicit ModelSession(std::vector<NodePtr> nodes)
      : document(std::make_shared<MutableDocument>(std::move(nodes))),
        composer(std::make_shared<MutableDocumentComposer>()),
        editor({{"document", document}, {"composer", composer}}, defaultRequestHandlers(), defaultEditorReactions()),
        ops(*document, editor, *composer, [] { return nullptr; }) {}
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  Editor editor;
  CommonEditorOperations ops;
};

std::unique_ptr<ModelSession> modelSessionHeld;

// Caret in the middle of the middle paragraph; the step is undone after each
// timed run, so every run meets the same book.
void modelCase(benchmark::State& state, bool enter) {
  if (!modelSessionHeld) {
    auto nodes = bench::novelDocumentNodes();
    if (nodes.empty()) return state.SkipWithError("no manuscript: run ./dev bench");
    modelSessionHeld = std::make_unique<ModelSession>(std::move(nodes));
  }
  ModelSession& m = *modelSessionHeld;
  const QString id = m.document->getNodeAt(m.document->nodeCount() / 2)->id();
  const int middle = std::dynamic_pointer_cast<const TextNode>(m.document->getNodeById(id))->text().length() / 2;
  for (auto _ : state) {
    m.editor.execute(std::make_shared<ChangeSelectionRequest>(
        DocumentSelection::collapsed(DocumentPosition::text(id, middle)), SelectionChangeType::placeCaret,
        QStringLiteral("userInteraction")));
    const auto start = std::chrono::steady_clock::now();
    if (enter) {
      m.editor.execute(std::make_shared<InsertNewlineAtCaretRequest>(Editor::createNodeId()));
    } else {
      m.ops.insertCharacter(QStringLiteral("a"));
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    while (!m.editor.history().empty()) m.editor.undo();
  }
}

void BM_enter_model(benchmark::State& state) { modelCase(state, true); }
void BM_letter_model(benchmark::State& state) { modelCase(state, false); }

// The twin's open ends as ours does: once its viewport has painted.
using bench::PaintSeen;

// From the stored document JSON, as the editor screen opens a document: the
// read, the view and its first painted frame.
void BM_open_first_paint(benchmark::State& state) {
  const auto lines = bench::novelLines();
  if (lines.isEmpty()) return state.SkipWithError("no manuscript: run ./dev bench");
  static const std::string stored = DocumentSerializer::fromMarkdown(lines.join(QLatin1Char('\n')));
  timed(state, [&] {
    auto read = DocumentSerializer::fromJsonFlexible(stored);
    if (!read.ok()) return state.SkipWithError("the stored manuscript does not read");
    ViewSession session(read.value()->nodes());
    session.view->show();
    session.untilPainted(0);
  });
}

void BM_open_first_paint_qtextedit(benchmark::State& state) {
  const auto text = bench::novelLines().join(QLatin1Char('\n'));
  timed(state, [&] {
    QTextEdit edit;
    PaintSeen paint(edit.viewport());
    edit.resize(900, 700);
    edit.setPlainText(text);
    edit.show();
    paint.wait();
    if (!paint.painted()) state.SkipWithError("the QTextEdit twin never painted");
  });
}

// The stored JSON of the manuscript in a file, written once per run: the
// fresh processes read it as the editor screen reads a stored document.
QString storedManuscriptPath() {
  static QTemporaryDir dir;
  static QString path;
  if (path.isEmpty() && dir.isValid()) {
    const std::string stored = DocumentSerializer::fromMarkdown(bench::novelLines().join(QLatin1Char('\n')));
    QFile file(dir.filePath(QStringLiteral("manuscript.json")));
    if (file.open(QIODevice::WriteOnly) &&
        file.write(stored.data(), static_cast<qint64>(stored.size())) == static_cast<qint64>(stored.size())) {
      path = file.fileName();
    }
  }
  return path;
}

double processCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
}

using bench::residentMb;

// A child's run: the open from the stored JSON (ours) or the plain text (the
// twin) to the first paint, wall and processor time; with `hold`, the rest
// laid out and every page of the book shown once, top to bottom, and the
// resident memory then.
struct OnceFigures {
  double wallMs = -1;
  double cpuMs = -1;
  double peakMb = 0;
  double residentMb = 0;
};

OnceFigures openOnce(bool twin, bool hold, const QString& storedPath) {
  OnceFigures figures;
  if (twin) {
    const QString text = bench::novelLines().join(QLatin1Char('\n'));
    const double cpu = processCpuMs();
    const auto start = std::chrono::steady_clock::now();
    QTextEdit edit;
    PaintSeen paint(edit.viewport());
    edit.resize(900, 700);
    edit.setPlainText(text);
    edit.show();
    paint.wait();
    if (!paint.painted()) return figures;
    figures.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    figures.cpuMs = processCpuMs() - cpu;
    if (hold) {
      edit.document()->documentLayout()->documentSize();
      QScrollBar* bar = edit.verticalScrollBar();
      for (int at = 0; at <= bar->maximum(); at += bar->pageStep()) {
        bar->setValue(at);
        edit.viewport()->repaint();
      }
      bar->setValue(0);
      QApplication::processEvents();
      std::tie(figures.peakMb, figures.residentMb) = residentMb();
    }
    return figures;
  }
  QFile file(storedPath);
  if (!file.open(QIODevice::ReadOnly)) return figures;
  const QByteArray stored = file.readAll();
  const double cpu = processCpuMs();
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<ViewSession> held;
  {
    auto read = DocumentSerializer::fromJsonFlexible(std::string_view(stored.constData(), static_cast<std::size_t>(stored.size())));
    if (!read.ok()) return figures;
    held = std::make_unique<ViewSession>(read.value()->nodes());
  }
  ViewSession& session = *held;
  session.view->show();
  session.untilPainted(0);
  figures.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  figures.cpuMs = processCpuMs() - cpu;
  if (hold) {
    auto& layout = session.view->layout();
    for (int i = 0; i < 100000 && layout.hasPendingLayout(); ++i) QApplication::processEvents();
    auto& scroller = session.view->scroller();
    for (double at = 0; at <= scroller.maxScrollExtent(); at += scroller.viewportDimension()) {
      scroller.jumpTo(at);
      session.view->view().viewport()->repaint();
    }
    scroller.jumpTo(0);
    QApplication::processEvents();
    std::tie(figures.peakMb, figures.residentMb) = residentMb();
  }
  return figures;
}

// This program started again with "--once" and what to run, its figures
// read from its output.
std::optional<OnceFigures> runChild(bool twin, bool hold) {
  const QString stored = storedManuscriptPath();
  if (stored.isEmpty()) return std::nullopt;
  QProcess child;
  // What the child says of trouble shows with ours.
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--once"), twin ? QStringLiteral("qtextedit") : QStringLiteral("ours"),
               hold ? QStringLiteral("hold") : QStringLiteral("open"), stored});
  if (!child.waitForFinished(120000)) return std::nullopt;
  const QStringList parts = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
  if (parts.size() != 4) return std::nullopt;
  OnceFigures figures{parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(), parts[3].toDouble()};
  if (figures.wallMs < 0) return std::nullopt;
  return figures;
}

// The same open in a fresh process, whose fonts and caches are cold; the
// processor time beside it, as the machine is shared.
void openInFreshProcess(benchmark::State& state, bool twin) {
  if (bench::novelLines().isEmpty()) return state.SkipWithError("no manuscript: run ./dev bench");
  for (auto _ : state) {
    const auto figures = runChild(twin, false);
    if (!figures) return state.SkipWithError("the child printed no figure");
    state.SetIterationTime(figures->wallMs / 1000);
    state.counters["cpu_ms"] = figures->cpuMs;
  }
}

void BM_open_fresh_process(benchmark::State& state) { openInFreshProcess(state, false); }
void BM_open_fresh_process_qtextedit(benchmark::State& state) { openInFreshProcess(state, true); }

// The peak resident memory of a process that opened the manuscript, laid it
// all out and showed every page once.
void holdInFreshProcess(benchmark::State& state, bool twin) {
  if (bench::novelLines().isEmpty()) return state.SkipWithError("no manuscript: run ./dev bench");
  for (auto _ : state) {
    const auto figures = runChild(twin, true);
    if (!figures || figures->peakMb <= 0) return state.SkipWithError("the child printed no memory figure");
    state.SetIterationTime(figures->wallMs / 1000);
    state.counters["peak_mb"] = figures->peakMb;
    state.counters["resident_mb"] = figures->residentMb;
  }
}

void BM_memory_held(benchmark::State& state) { holdInFreshProcess(state, false); }
void BM_memory_held_qtextedit(benchmark::State& state) { holdInFreshProcess(state, true); }

template <class Press>
void alternate(benchmark::State& state, Press press) {
  bool down = true;
  timed(state, [&] {
    press(down ? Qt::Key_Down : Qt::Key_Up);
    down = !down;
  });
}

void BM_caret_line(benchmark::State& state) {
  auto* s = viewSession();
  if (!s) return state.SkipWithError("no manuscript: run ./dev bench");
  s->caretAtEndOf(middleId(*s));
  QApplication::processEvents();
  alternate(state, [&](Qt::Key key) {
    const int before = s->view->view().passes();
    QTest::keyClick(s->view.get(), key);
    s->untilPainted(before);
  });
}

void BM_caret_line_qtextedit(benchmark::State& state) {
  QTextEdit edit;
  edit.setPlainText(bench::novelLines().join(QLatin1Char('\n')));
  edit.resize(900, 700);
  edit.show();
  edit.setTextCursor(QTextCursor(edit.document()->findBlockByNumber(edit.document()->blockCount() / 2)));
  QApplication::processEvents();
  alternate(state, [&](Qt::Key key) {
    QTest::keyClick(&edit, key);
    QApplication::processEvents();
  });
}

// What the animation's frames cost with nothing drawn: as many 16 ms
// waits in the event loop as the page's frames.
double idleFramesMs(int frames) {
  int ticks = 0;
  QTimer timer;
  timer.setInterval(16);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  const std::clock_t began = std::clock();
  timer.start();
  while (ticks < frames) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return 1000.0 * static_cast<double>(std::clock() - began) / CLOCKS_PER_SEC;
}

// Page Down to the animation's final frame; the figure is the processor
// time of the whole run (the 150 ms of waiting cost nothing). The counters
// give the frames painted per page and what that many empty frames cost.
void BM_caret_page(benchmark::State& state) {
  auto* s = viewSession();
  if (!s) return state.SkipWithError("no manuscript: run ./dev bench");
  auto& scroller = s->view->scroller();
  scroller.jumpTo(0);
  QApplication::processEvents();
  int frames = 0;
  for (auto _ : state) {
    if (scroller.offset() + 2 * scroller.viewportDimension() > scroller.maxScrollExtent()) scroller.jumpTo(0);
    const int before = s->view->view().passes();
    QTest::keyClick(s->view.get(), Qt::Key_PageDown);
    while (scroller.position().isAnimating()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    frames += s->view->view().passes() - before;
  }
  const int perPage = qRound(static_cast<double>(frames) / state.iterations());
  state.counters["frames"] = perPage;
  double idle = 0;
  for (int i = 0; i < 10; ++i) idle += idleFramesMs(perPage);
  state.counters["idle_frames_ms"] = idle / 10;
}

void BM_caret_page_qtextedit(benchmark::State& state) {
  QTextEdit edit;
  edit.setPlainText(bench::novelLines().join(QLatin1Char('\n')));
  edit.resize(900, 700);
  edit.show();
  QApplication::processEvents();
  for (auto _ : state) {
    if (edit.verticalScrollBar()->value() + 1400 > edit.verticalScrollBar()->maximum()) {
      edit.moveCursor(QTextCursor::Start);
    }
    QTest::keyClick(&edit, Qt::Key_PageDown);
    QApplication::processEvents();
  }
}

// A drag from a chapter heading down to the next one, one line height per
// step, each step with its paint; the iteration is the whole drag and the
// counters give the median step and how far each view followed. The twin
// lays its plain text out in our paragraphs' font, line box and text width.
// As a writer's hand does, the pointer stops near the viewport's bottom edge
// and the text moves under it: from there each step scrolls the view by a
// line, then moves the pointer where it rests (what an auto-scroll tick
// does, without waiting for the tick). A pointer sent ever deeper below the
// edge would make the auto-scroll, uncapped there by design, run away.
constexpr double kDragEdgeRest = 40;
struct DragFigures {
  std::vector<double> steps;
  double pixels = 0;
  void add(double seconds) { steps.push_back(seconds); }
  void scrolled(double by) { pixels += by; }
  void report(benchmark::State& state) {
    if (steps.empty()) return;
    std::sort(steps.begin(), steps.end());
    state.counters["step_median_ms"] = steps[steps.size() / 2] * 1000;
    state.counters["steps"] = static_cast<double>(steps.size()) / state.iterations();
    state.counters["scrolled_px"] = pixels / state.iterations();
  }
};

void dragMouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, QPointF(target->mapToGlobal(at.toPoint())), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// The drag within one screen stops above the auto-scroll's bottom zone, so
// nothing scrolls: the selection and its paint alone.
constexpr double kAutoScrollZone = 100;

// Under callgrind (`--toggle-collect='*dragScrollStep*'`) a profile of a few
// scrolling steps of each drag is enough: TELLWICK_DRAG_STEPS caps the steps
// that scroll there. Unset, the drag is whole.
int dragScrollStepsCap() {
  static const int cap = qEnvironmentVariableIntValue("TELLWICK_DRAG_STEPS");
  return cap > 0 ? cap : std::numeric_limits<int>::max();
}
bool dragProfiled() { return dragScrollStepsCap() != std::numeric_limits<int>::max(); }

// While profiled, the auto-scroll's ticks never come: a tick is due every
// 16 ms, about once in thirty steps of the real drag, but in nearly every
// step of one slowed fifty times, which would count its scrolls and paints
// as the step's and vary with the machine.
void stillAutoScroll(ViewSession& s) {
  struct NoTicks final : RepeatingTimer {
    void start(int, std::function<void()>) override {}
    void stop() override {}
    bool isActive() const override { return false; }
  };
  QWidget* box = s.view->view().viewport();
  ScrollPosition* position = s.view->view().scrollPosition();
  s.view->autoScrollController().attachScrollable(
      [box] { return ViewportBox{QPointF(box->mapToGlobal(QPoint(0, 0))), QSizeF(box->size())}; },
      [position] { return position; }, std::make_unique<NoTicks>());
}

// The ids of the book's first three chapter headings.
std::vector<QString> firstChapterHeadings(const ViewSession& s) {
  std::vector<QString> chapters;
  for (int i = 0; i < s.document->nodeCount() && chapters.size() < 3; ++i) {
    const auto& node = s.document->getNodeAt(i);
    const MetadataValue type = node->getMetadataValue(QStringLiteral("blockType"));
    const auto* named = dynamic_cast<const NamedTextAttribution*>(type.asAttribution());
    if (named && named->id() == QLatin1String("header1")) chapters.push_back(node->id());
  }
  return chapters;
}

// The pointer moves and the view follows, until painted.
void dragStepOurs(ViewSession& s, QWidget* viewport, double x, double pointerY, std::optional<double> scrollBy) {
  const int before = s.view->view().passes();
  if (scrollBy) s.view->scroller().jumpTo(s.view->scroller().offset() + *scrollBy);
  dragMouse(viewport, QEvent::MouseMove, QPointF(x, pointerY), Qt::LeftButton);
  s.untilPainted(before);
}

// A step that scrolls, in a function of its own that a profiler counts alone.
[[gnu::noinline]] void dragScrollStepOurs(ViewSession& s, QWidget* viewport, double x, double pointerY, double line) {
  dragStepOurs(s, viewport, x, pointerY, line);
}

void dragChapter(benchmark::State& state, bool withinScreen) {
  auto* s = viewSession();
  if (!s) return state.SkipWithError("no manuscript: run ./dev bench");
  const std::vector<QString> chapters = firstChapterHeadings(*s);
  if (chapters.size() < 3) return state.SkipWithError("the manuscript has too few chapters");
  auto& layout = s->view->layout();
  const QRectF from = *layout.getRectForPosition(DocumentPosition::text(chapters[1], 0));
  const QRectF to = *layout.getRectForPosition(DocumentPosition::text(chapters[2], 0));
  const double line = layout.getRectForPosition(DocumentPosition::text(middleId(*s), 0))->height();
  QWidget* viewport = s->view->view().viewport();
  if (dragProfiled()) stillAutoScroll(*s);
  DragFigures figures;
  for (auto _ : state) {
    s->view->scroller().jumpTo(from.top() - 10);
    s->editor.execute(std::make_shared<ClearSelectionRequest>());
    QApplication::processEvents();
    const QPointF start = s->view->view().viewportPointFromDocument(QPointF(from.left() + 4, from.center().y()));
    const auto began = std::chrono::steady_clock::now();
    dragMouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
    const double rest = viewport->height() - kDragEdgeRest;
    const double distance = withinScreen ? viewport->height() - kAutoScrollZone - line - start.y()
                                         : to.center().y() - from.center().y();
    double pointerY = start.y();
    int scrolls = 0;
    for (double y = start.y() + line; y <= start.y() + distance && scrolls < dragScrollStepsCap(); y += line) {
      const auto stepStart = std::chrono::steady_clock::now();
      if (pointerY + line > rest) {
        dragScrollStepOurs(*s, viewport, start.x() + 200, pointerY, line);
        ++scrolls;
      } else {
        pointerY += line;
        dragStepOurs(*s, viewport, start.x() + 200, pointerY, std::nullopt);
      }
      figures.add(std::chrono::duration<double>(std::chrono::steady_clock::now() - stepStart).count());
    }
    figures.scrolled(s->view->scroller().offset() - (from.top() - 10));
    dragMouse(viewport, QEvent::MouseButtonRelease, QPointF(start.x() + 200, start.y()), Qt::NoButton);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    // Apart from the next drag's first press.
    QTest::qWait(350);
  }
  figures.report(state);
}

void BM_drag_chapter(benchmark::State& state) { dragChapter(state, false); }
void BM_drag_screen(benchmark::State& state) { dragChapter(state, true); }

// Our paragraphs' font, line box and text width, which the drag's twin
// takes so that both cross the same lines of the chapter.
struct ParagraphLook {
  QFont font;
  double lineHeight = 0;
  double textWidth = 0;
};

std::optional<ParagraphLook> paragraphLook() {
  auto* s = viewSession();
  if (!s) return std::nullopt;
  const QString id = middleId(*s);
  const StyleMap styles = defaultStylesheet()->stylesFor(*s->document, *s->document->getNodeById(id));
  const auto bounds = s->view->layout().componentBounds(id);
  if (!styles.textStyle || !bounds) return std::nullopt;
  ParagraphLook look;
  look.font = styles.textStyle->toFont();
  look.lineHeight = s->view->layout().getRectForPosition(DocumentPosition::text(id, 0))->height();
  look.textWidth = bounds->width();
  return look;
}

void dragChapterQTextEdit(benchmark::State& state, bool withinScreen) {
  const auto lines = bench::novelLines();
  const auto look = paragraphLook();
  if (!look) return state.SkipWithError("no manuscript: run ./dev bench");
  QTextEdit edit;
  edit.setFont(look->font);
  edit.setLineWrapMode(QTextEdit::FixedPixelWidth);
  edit.setLineWrapColumnOrWidth(qRound(look->textWidth));
  edit.document()->setDocumentMargin(0);
  edit.setPlainText(lines.join(QLatin1Char('\n')));
  {
    QTextCursor all(edit.document());
    all.select(QTextCursor::Document);
    QTextBlockFormat lineBox;
    lineBox.setLineHeight(look->lineHeight, QTextBlockFormat::FixedHeight);
    all.mergeBlockFormat(lineBox);
  }
  edit.resize(900, 700);
  edit.show();
  QApplication::processEvents();
  std::vector<int> chapters;
  for (QTextBlock block = edit.document()->begin(); block.isValid() && chapters.size() < 3; block = block.next()) {
    if (block.text().startsWith(QLatin1String("# "))) chapters.push_back(block.position());
  }
  if (chapters.size() < 3) return state.SkipWithError("the manuscript has too few chapters");
  const double line = look->lineHeight;
  QWidget* viewport = edit.viewport();
  auto rectAt = [&](int position) {
    QTextCursor cursor(edit.document());
    cursor.setPosition(position);
    return QRectF(edit.cursorRect(cursor));
  };
  DragFigures figures;
  for (auto _ : state) {
    edit.moveCursor(QTextCursor::Start);
    edit.verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    edit.verticalScrollBar()->setValue(static_cast<int>(rectAt(chapters[1]).top()) - 10);
    QApplication::processEvents();
    const int scrolledFrom = edit.verticalScrollBar()->value();
    const QRectF from = rectAt(chapters[1]);
    const QPointF start(from.left() + 4, from.center().y());
    const double distance = withinScreen ? viewport->height() - kAutoScrollZone - line - start.y()
                                         : rectAt(chapters[2]).center().y() - from.center().y();
    const auto began = std::chrono::steady_clock::now();
    dragMouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
    const double rest = viewport->height() - kDragEdgeRest;
    double pointerY = start.y();
    for (double y = start.y() + line; y <= start.y() + distance; y += line) {
      const auto stepStart = std::chrono::steady_clock::now();
      if (pointerY + line > rest) {
        edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->value() + qRound(line));
      } else {
        pointerY += line;
      }
      dragMouse(viewport, QEvent::MouseMove, QPointF(start.x() + 200, pointerY), Qt::LeftButton);
      QApplication::processEvents();
      figures.add(std::chrono::duration<double>(std::chrono::steady_clock::now() - stepStart).count());
    }
    figures.scrolled(edit.verticalScrollBar()->value() - scrolledFrom);
    dragMouse(viewport, QEvent::MouseButtonRelease, QPointF(start.x() + 200, start.y()), Qt::NoButton);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    QTest::qWait(350);
  }
  figures.report(state);
}

// The floor under any view's drag step: a bare widget of the same size whose
// step moves the pointer over it, scrolls our text column's width of its
// store by a line (`QWidget::scroll`, as our view's scroll does) and paints
// the strip that exposes with the lines of glyphs that fall in it (laid out
// once, as our kept line boxes are), waiting until painted. No document, no
// selection, no layers: what is left of a step beyond it is our own work.
// With `selecting`, the pointer's move also extends a selection from the
// press and the widget repaints the two half-lines it changed, highlight
// under glyphs: the least any view that shows the selection must paint.
class DragFloorWidget final : public QWidget {
 public:
  DragFloorWidget(const ParagraphLook& look, const QStringList& texts, std::pair<double, double> column, bool selecting)
      : line_(look.lineHeight), left_(column.first), right_(column.second), selecting_(selecting) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setFont(look.font);
    // As many laid-out lines as a screen and a half shows, reused down the chapter.
    const int count = static_cast<int>(1.5 * 700 / line_) + 1;
    for (int i = 0; i < count && i < texts.size(); ++i) {
      QStaticText text(texts[i].left(90));
      text.setTextFormat(Qt::PlainText);
      text.prepare(QTransform(), look.font);
      lines_.push_back(text);
    }
    constexpr int kOverhang = 32;
    columnRect_ = QRect(QPoint(static_cast<int>(std::floor(column.first)) - kOverhang, 0),
                        QPoint(static_cast<int>(std::ceil(column.second)) + kOverhang, 699));
  }
  int passes() const { return passes_; }
  // Scrolls by the pixels the fractional offset crossed, as the scroll bar's rounding does.
  void scrollBy(double by) {
    const int before = static_cast<int>(std::lround(offset_));
    offset_ += by;
    const int dy = static_cast<int>(std::lround(offset_)) - before;
    if (dy != 0) scroll(0, -dy, columnRect_.intersected(rect()));
  }
  void reset() {
    offset_ = 0;
    anchor_ = end_ = {};
    update();
  }

 protected:
  // A place in the text: the line (from the top of the text) and the x in it.
  struct Place {
    int line = -1;
    double x = 0;
    bool operator<(const Place& o) const { return line != o.line ? line < o.line : x < o.x; }
  };
  Place placeAt(QPointF at) const {
    return {static_cast<int>(std::floor((at.y() + std::lround(offset_)) / line_)), std::clamp(at.x(), left_, right_)};
  }
  QRectF lineRect(int line, double from, double to) const {
    return QRectF(from, line * line_ - static_cast<double>(std::lround(offset_)), to - from, line_);
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (selecting_) anchor_ = end_ = placeAt(event->position());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!selecting_ || anchor_.line < 0) return;
    const Place to = placeAt(event->position());
    const Place from = end_;
    end_ = to;
    // What changed between the old end and the new: the rest of the first
    // line, whole lines between, the start of the last.
    const auto [a, b] = from < to ? std::pair{from, to} : std::pair{to, from};
    if (a.line == b.line) return update(lineRect(a.line, a.x, b.x).toAlignedRect());
    update(lineRect(a.line, a.x, right_).toAlignedRect());
    for (int l = a.line + 1; l < b.line; ++l) update(lineRect(l, left_, right_).toAlignedRect());
    update(lineRect(b.line, left_, b.x).toAlignedRect());
  }
  void paintEvent(QPaintEvent* event) override {
    ++passes_;
    QPainter painter(this);
    const int shown = static_cast<int>(std::lround(offset_));
    const auto [first, last] = anchor_ < end_ ? std::pair{anchor_, end_} : std::pair{end_, anchor_};
    for (const QRect& r : event->region()) {
      painter.fillRect(r, Qt::white);
      const int top = static_cast<int>(std::floor((r.top() + shown) / line_));
      const int bottom = static_cast<int>(std::floor((r.bottom() + shown) / line_));
      for (int i = top; i <= bottom && !lines_.empty(); ++i) {
        if (selecting_ && first.line >= 0 && i >= first.line && i <= last.line) {
          const double from = i == first.line ? first.x : left_;
          const double to = i == last.line ? last.x : right_;
          if (to > from) painter.fillRect(lineRect(i, from, to).intersected(QRectF(r)), QColor(0xB3, 0xD4, 0xFF));
        }
        painter.drawStaticText(QPointF(left_, i * line_ - shown), lines_[static_cast<std::size_t>(i) % lines_.size()]);
      }
    }
  }

 private:
  double line_;
  double left_;
  double right_;
  bool selecting_;
  double offset_ = 0;
  int passes_ = 0;
  Place anchor_;
  Place end_;
  QRect columnRect_;
  std::vector<QStaticText> lines_;
};

void dragStepFloor(DragFloorWidget& floor, double x, double pointerY, std::optional<double> scrollBy) {
  const int before = floor.passes();
  if (scrollBy) floor.scrollBy(*scrollBy);
  dragMouse(&floor, QEvent::MouseMove, QPointF(x, pointerY), Qt::LeftButton);
  for (int i = 0; i < 50 && floor.passes() == before; ++i) QApplication::processEvents();
}

[[gnu::noinline]] void dragScrollStepFloor(DragFloorWidget& floor, double x, double pointerY, double line) {
  dragStepFloor(floor, x, pointerY, line);
}

// The same steps as our drag (same start, line and count), on the floor widget.
void dragFloor(benchmark::State& state, bool selecting) {
  auto* s = viewSession();
  const auto look = paragraphLook();
  if (!s || !look) return state.SkipWithError("no manuscript: run ./dev bench");
  const std::vector<QString> chapters = firstChapterHeadings(*s);
  if (chapters.size() < 3) return state.SkipWithError("the manuscript has too few chapters");
  auto& layout = s->view->layout();
  const QRectF from = *layout.getRectForPosition(DocumentPosition::text(chapters[1], 0));
  const QRectF to = *layout.getRectForPosition(DocumentPosition::text(chapters[2], 0));
  const double line = look->lineHeight;
  const QStringList lines = bench::novelLines();
  QStringList texts;
  for (const QString& l : lines) {
    if (!l.trimmed().isEmpty()) texts.push_back(l);
    if (texts.size() > 200) break;
  }
  DragFloorWidget floor(*look, texts, layout.columnSpan(), selecting);
  floor.resize(s->view->view().viewport()->size());
  floor.show();
  QApplication::processEvents();
  const QPointF start(from.left() + 4, 10 + from.height() / 2);
  DragFigures figures;
  for (auto _ : state) {
    floor.reset();
    QApplication::processEvents();
    const auto began = std::chrono::steady_clock::now();
    dragMouse(&floor, QEvent::MouseButtonPress, start, Qt::LeftButton);
    const double rest = floor.height() - kDragEdgeRest;
    const double distance = to.center().y() - from.center().y();
    double pointerY = start.y();
    int scrolls = 0;
    double scrolled = 0;
    for (double y = start.y() + line; y <= start.y() + distance && scrolls < dragScrollStepsCap(); y += line) {
      const auto stepStart = std::chrono::steady_clock::now();
      if (pointerY + line > rest) {
        dragScrollStepFloor(floor, start.x() + 200, pointerY, line);
        ++scrolls;
        scrolled += line;
      } else {
        pointerY += line;
        dragStepFloor(floor, start.x() + 200, pointerY, std::nullopt);
      }
      figures.add(std::chrono::duration<double>(std::chrono::steady_clock::now() - stepStart).count());
    }
    figures.scrolled(scrolled);
    dragMouse(&floor, QEvent::MouseButtonRelease, start, Qt::NoButton);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    QTest::qWait(350);
  }
  figures.report(state);
}

void BM_drag_floor(benchmark::State& state) { dragFloor(state, false); }
void BM_drag_floor_selecting(benchmark::State& state) { dragFloor(state, true); }

void BM_drag_chapter_qtextedit(benchmark::State& state) { dragChapterQTextEdit(state, false); }
void BM_drag_screen_qtextedit(benchmark::State& state) { dragChapterQTextEdit(state, true); }

#define TELLWICK_VIEW_CASE(name) \
  BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)
TELLWICK_VIEW_CASE(BM_keystroke)->Iterations(200);
TELLWICK_VIEW_CASE(BM_keystroke_floor)->Iterations(200);
TELLWICK_VIEW_CASE(BM_keystroke_text_floor)->Iterations(200);
TELLWICK_VIEW_CASE(BM_keystroke_qtextedit)->Iterations(200);
TELLWICK_VIEW_CASE(BM_keystroke_grammar)->Iterations(200);
TELLWICK_VIEW_CASE(BM_keystroke_underlines)->Iterations(200);
TELLWICK_VIEW_CASE(BM_underlines_new_list)->Iterations(5);
TELLWICK_VIEW_CASE(BM_open_first_paint)->Iterations(3);
TELLWICK_VIEW_CASE(BM_open_first_paint_qtextedit)->Iterations(3);
TELLWICK_VIEW_CASE(BM_open_fresh_process)->Iterations(1);
TELLWICK_VIEW_CASE(BM_open_fresh_process_qtextedit)->Iterations(1);
BENCHMARK(BM_memory_held)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_memory_held_qtextedit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
TELLWICK_VIEW_CASE(BM_caret_line)->Iterations(200);
TELLWICK_VIEW_CASE(BM_caret_line_qtextedit)->Iterations(200);
BENCHMARK(BM_caret_page)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_caret_page_qtextedit)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);
TELLWICK_VIEW_CASE(BM_drag_chapter)->Iterations(5);
BENCHMARK(BM_enter_model)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_letter_model)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300)->Repetitions(5)->ReportAggregatesOnly(true);
TELLWICK_VIEW_CASE(BM_drag_chapter_qtextedit)->Iterations(5);
TELLWICK_VIEW_CASE(BM_drag_floor)->Iterations(5);
TELLWICK_VIEW_CASE(BM_drag_floor_selecting)->Iterations(5);
TELLWICK_VIEW_CASE(BM_drag_screen)->Iterations(5);
TELLWICK_VIEW_CASE(BM_drag_screen_qtextedit)->Iterations(5);

// Keeps each case's median and prints ours beside the twin's at the end.
class ViewRatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.aggregate_name != "median") continue;
      QString name = QString::fromStdString(run.run_name.function_name).mid(3);
      const bool cpu = name.startsWith(QLatin1String("caret_page"));
      medians_[name] = cpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
      const auto step = run.counters.find("step_median_ms");
      if (step != run.counters.end()) {
        const QString stepName = QString(name)
                                     .replace(QLatin1String("drag_chapter"), QLatin1String("drag_step"))
                                     .replace(QLatin1String("drag_screen"), QLatin1String("drag_screen_step"));
        if (stepName != name) medians_[stepName] = step->second.value;
      }
      for (const auto& [counter, value] : run.counters) counters_[name + QLatin1Char('.') + QString::fromStdString(counter)] = value.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* name : {"keystroke", "open_first_paint", "open_fresh_process", "caret_line", "caret_page", "drag_step", "drag_chapter",
                             "drag_screen_step", "drag_screen"}) {
      const QString ours = QString::fromLatin1(name);
      if (!medians_.count(ours) || !medians_.count(ours + "_qtextedit")) continue;
      const double a = medians_[ours];
      const double b = medians_[ours + "_qtextedit"];
      std::printf("%-18s ours %9.3f ms   qtextedit %9.3f ms   ratio %.2f\n", name, a, b, b > 0 ? a / b : 0.0);
    }
    if (medians_.count("keystroke_floor")) {
      std::printf("keystroke_floor    the harness alone %9.3f ms (a key click and a paint into an empty widget; not subtracted)\n",
                  medians_["keystroke_floor"]);
    }
    if (medians_.count("keystroke_text_floor")) {
      std::printf("keystroke_text_floor a line's last word shaped and its letter painted %9.3f ms (Qt's text stack alone; not subtracted)\n",
                  medians_["keystroke_text_floor"]);
    }
    if (counters_.count("keystroke_grammar.on_ms") && counters_.count("keystroke_grammar.off_ms")) {
      // Interleaved in one case: each "on" letter beside an "off" one.
      const double on = counters_["keystroke_grammar.on_ms"];
      const double off = counters_["keystroke_grammar.off_ms"];
      std::printf("keystroke_grammar  on %9.3f ms   off %9.3f ms   ratio %.2f (goal <= 1.05)\n", on, off,
                  off > 0 ? on / off : 0.0);
    }
    if (counters_.count("keystroke_underlines.on_ms") && counters_.count("keystroke_underlines.off_ms")) {
      // Interleaved in one case: each letter under the layer beside one without it.
      const double off = counters_["keystroke_underlines.off_ms"];
      const double on = counters_["keystroke_underlines.on_ms"];
      std::printf("keystroke_underlines 500 issues %9.3f ms   without the layer %9.3f ms   ratio %.2f (goal <= 1.10)\n",
                  on, off, off > 0 ? on / off : 0.0);
    }
    if (medians_.count("underlines_new_list")) {
      std::printf("underlines_new_list offset table and one screen for 500 issues %9.3f ms (goal < 8 ms)\n",
                  medians_["underlines_new_list"]);
    }
    if (counters_.count("open_fresh_process.cpu_ms") && counters_.count("open_fresh_process_qtextedit.cpu_ms")) {
      std::printf("open_fresh_process ours %9.3f ms cpu   qtextedit %9.3f ms cpu   (goal: under 100 ms)\n",
                  counters_["open_fresh_process.cpu_ms"], counters_["open_fresh_process_qtextedit.cpu_ms"]);
    }
    if (counters_.count("memory_held.peak_mb") && counters_.count("memory_held_qtextedit.peak_mb")) {
      const double ours = counters_["memory_held.peak_mb"];
      const double twin = counters_["memory_held_qtextedit.peak_mb"];
      std::printf("memory_peak        ours %9.1f MB   qtextedit %9.1f MB   ratio %.2f (goal <= 1.5)\n", ours, twin,
                  twin > 0 ? ours / twin : 0.0);
      std::printf("memory_resident    ours %9.1f MB   qtextedit %9.1f MB   after every page shown once\n",
                  counters_["memory_held.resident_mb"], counters_["memory_held_qtextedit.resident_mb"]);
    }
    if (medians_.count("enter_model") && medians_.count("letter_model")) {
      // Both in microseconds, the unit of their cases.
      const double enter = medians_["enter_model"];
      const double letter = medians_["letter_model"];
      std::printf("enter_model        ours %9.3f us   a typed letter %9.3f us   ratio %.2f (goal <= 3)\n", enter,
                  letter, letter > 0 ? enter / letter : 0.0);
    }
    if (counters_.count("caret_page.frames")) {
      std::printf("caret_page         %.0f frames a page; that many empty frames cost %.3f ms\n",
                  counters_["caret_page.frames"], counters_["caret_page.idle_frames_ms"]);
      // The animation's frames cost timer wake-ups of their own: our figure
      // is what the frames cost beyond a bare window's, against the twin's one frame.
      if (medians_.count("caret_page") && medians_.count("caret_page_qtextedit")) {
        const double beyond = medians_["caret_page"] - counters_["caret_page.idle_frames_ms"];
        const double twin = medians_["caret_page_qtextedit"];
        std::printf("caret_page frames  ours beyond empty frames %9.3f ms   qtextedit %9.3f ms   %s\n", beyond, twin,
                    beyond <= twin ? "within its one frame" : "above its one frame");
      }
    }
    if (medians_.count("drag_floor") && medians_.count("drag_chapter")) {
      // The bare widget's scroll and strip: what no view's step can go below.
      std::printf("drag_floor         bare widget %9.3f ms (step %.3f ms)   ours %9.3f ms (step %.3f ms)   "
                  "ours beyond the floor %.3f ms a step (goal 40 ms: 0.18 ms a step)\n",
                  medians_["drag_floor"], counters_["drag_floor.step_median_ms"], medians_["drag_chapter"],
                  counters_["drag_chapter.step_median_ms"],
                  counters_["drag_chapter.step_median_ms"] - counters_["drag_floor.step_median_ms"]);
    }
    if (medians_.count("drag_floor_selecting")) {
      // The same widget also painting the selection's changed half-lines.
      std::printf("drag_floor_sel     bare widget with a selection %9.3f ms (step %.3f ms)   goal 40 ms\n",
                  medians_["drag_floor_selecting"], counters_["drag_floor_selecting.step_median_ms"]);
    }
    for (const char* drag : {"drag_chapter", "drag_screen"}) {
      for (const char* counter : {"steps", "scrolled_px"}) {
        const QString ours = QLatin1String(drag) + QLatin1Char('.') + QLatin1String(counter);
        const QString twin = QLatin1String(drag) + QStringLiteral("_qtextedit.") + QLatin1String(counter);
        if (!counters_.count(ours) || !counters_.count(twin)) continue;
        std::printf("%-12s %-11s ours %6.0f   qtextedit %6.0f\n", drag, counter, counters_[ours], counters_[twin]);
      }
    }
  }

 private:
  std::map<QString, double> medians_;
  std::map<QString, double> counters_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc == 5 && QByteArray(argv[1]) == "--once") {
    // The levels the app sets: the editor's loggers inherit warnings only.
    tellwick::enableHierarchicalLogging(true);
    for (const char* name : {"editor", "infrastructure", "document", "reader"}) {
      tellwick::Logger::get(QString::fromLatin1(name)).setLevel(tellwick::Level::WARNING);
    }
    const OnceFigures f = openOnce(QByteArray(argv[2]) == "qtextedit", QByteArray(argv[3]) == "hold",
                                   QString::fromLocal8Bit(argv[4]));
    std::printf("%.3f %.3f %.3f %.3f\n", f.wallMs, f.cpuMs, f.peakMb, f.residentMb);
    return 0;
  }
  tellwick::enableHierarchicalLogging(true);
  for (const char* name : {"editor", "infrastructure", "document", "reader"}) {
    tellwick::Logger::get(QString::fromLatin1(name)).setLevel(tellwick::Level::WARNING);
  }
  ::benchmark::Initialize(&argc, argv);
  ViewRatioReporter reporter;
  ::benchmark::RunSpecifiedBenchmarks(&reporter);
  ::benchmark::Shutdown();
  viewSessionHeld.reset();
  underlinedHeld.reset();
  modelSessionHeld.reset();
  return 0;
}
