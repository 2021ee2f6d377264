// The editor widget against a QTextEdit twin on the shared manuscript, both
// 900 x 700 offscreen: a typed letter at the end of the middle paragraph,
// the open to the first painted frame, the caret by line and by page, each
// with its paint. The end prints our median, the twin's and their ratio.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <chrono>
#include <map>
#include <memory>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/views/brava_editor.h"
#include "novel_document.h"
#include "platform/log/logger.h"

namespace {

using namespace tellwick;
using namespace tellwick::editor;

struct ViewSession {
  explicit ViewSession(std::vector<NodePtr> nodes)
      : document(std::make_shared<MutableDocument>(std::move(nodes))),
        composer(std::make_shared<MutableDocumentComposer>()),
        editor({{"document", document}, {"composer", composer}}, defaultRequestHandlers(), defaultEditorReactions()) {
    BravaEditorSettings s;
    s.editor = &editor;
    s.scrollController = &scrollController;
    s.documentLayoutKey = std::make_shared<DocumentLayoutKey>();
    s.stylesheet = defaultStylesheet();
    s.selectionStyles = SelectionStyles{QColor(21, 101, 192, 77)};
    s.componentBuilders = defaultComponentBuilders();
    s.overlayLayerBuilders = {std::make_shared<CaretOverlayLayerBuilder>(
        DefaultCaretOverlayBuilder{CaretStyle{QColor(21, 101, 192), 2, 0}, BlinkTimingMode::ticker})};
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
  // editor: the letters of the last one are undone first.
  const QString id = middleId(*s);
  static const QString original = textOf(*s, id);
  for (int i = 0; i < 10000 && textOf(*s, id) != original && !s->editor.history().empty(); ++i) s->editor.undo();
  s->caretAtEndOf(id);
  QApplication::processEvents();
  timed(state, [&] {
    const int before = s->view->view().passes();
    QTest::keyClick(s->view.get(), Qt::Key_A);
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

void BM_open_first_paint(benchmark::State& state) {
  const auto lines = bench::novelLines();
  if (lines.isEmpty()) return state.SkipWithError("no manuscript: run ./dev bench");
  timed(state, [&] {
    ViewSession session(bench::readNovel(lines));
    session.view->show();
    session.untilPainted(0);
  });
}

void BM_open_first_paint_qtextedit(benchmark::State& state) {
  const auto text = bench::novelLines().join(QLatin1Char('\n'));
  timed(state, [&] {
    QTextEdit edit;
    edit.resize(900, 700);
    edit.setPlainText(text);
    edit.show();
    QApplication::processEvents();
  });
}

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

// Page Down to the animation's final frame; the figure is the processor
// time of the whole run (the 150 ms of waiting cost nothing).
void BM_caret_page(benchmark::State& state) {
  auto* s = viewSession();
  if (!s) return state.SkipWithError("no manuscript: run ./dev bench");
  auto& scroller = s->view->scroller();
  scroller.jumpTo(0);
  QApplication::processEvents();
  for (auto _ : state) {
    if (scroller.offset() + 2 * scroller.viewportDimension() > scroller.maxScrollExtent()) scroller.jumpTo(0);
    QTest::keyClick(s->view.get(), Qt::Key_PageDown);
    while (scroller.position().isAnimating()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
  }
  state.counters["offset"] = scroller.offset();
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

#define TELLWICK_VIEW_CASE(name) \
  BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)
TELLWICK_VIEW_CASE(BM_keystroke)->Iterations(200);
TELLWICK_VIEW_CASE(BM_keystroke_qtextedit)->Iterations(200);
TELLWICK_VIEW_CASE(BM_open_first_paint)->Iterations(3);
TELLWICK_VIEW_CASE(BM_open_first_paint_qtextedit)->Iterations(3);
TELLWICK_VIEW_CASE(BM_caret_line)->Iterations(200);
TELLWICK_VIEW_CASE(BM_caret_line_qtextedit)->Iterations(200);
BENCHMARK(BM_caret_page)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_caret_page_qtextedit)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);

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
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* name : {"keystroke", "open_first_paint", "caret_line", "caret_page"}) {
      const QString ours = QString::fromLatin1(name);
      if (!medians_.count(ours) || !medians_.count(ours + "_qtextedit")) continue;
      const double a = medians_[ours];
      const double b = medians_[ours + "_qtextedit"];
      std::printf("%-18s ours %9.3f ms   qtextedit %9.3f ms   ratio %.2f\n", name, a, b, b > 0 ? a / b : 0.0);
    }
  }

 private:
  std::map<QString, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  tellwick::enableHierarchicalLogging(true);
  for (const char* name : {"editor", "infrastructure", "document", "reader"}) {
    tellwick::Logger::get(QString::fromLatin1(name)).setLevel(tellwick::Level::WARNING);
  }
  ::benchmark::Initialize(&argc, argv);
  ViewRatioReporter reporter;
  ::benchmark::RunSpecifiedBenchmarks(&reporter);
  ::benchmark::Shutdown();
  viewSessionHeld.reset();
  return 0;
}
