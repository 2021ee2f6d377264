// The editor with the input method as its text-input source against a
// QTextEdit twin, both 900 x 700 offscreen over the shared manuscript, each
// event processed until painted: a preedit that grows by one character, a
// two-character commit that ends a composition, a letter key in input-method
// mode, and the input method's query of the surrounding text and caret; and,
// with no twin, the serializer over a select-all of the book. The end prints
// our median beside the twin's with the ratio, and each goal.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <chrono>
#include <map>
#include <memory>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/default_editor/document_ime/document_ime_serializer.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/views/brava_editor.h"
#include "editor_view_harness.h"
#include "novel_document.h"
#include "platform/log/logger.h"

namespace {

using namespace tellwick;
using namespace tellwick::editor;

// The input method is ours to drive here: nothing reaches the platform's.
class SilentTextInput final : public PlatformTextInput {
 public:
  // The calls do nothing and return at once, so no platform round trip enters the times.
  void open() override {}
  void show() override {}
  void close() override {}
  void update(Qt::InputMethodQueries) override {}
  void commit() override {}
  QRectF keyboardRectangle() const override { return {}; }
};

// Member order matters. The editor is built from the document and composer, so they come first;
// the view is built last, from the editor and scroll controller, and being declared last it is
// destroyed while both still live.
struct ImeSession {
  explicit ImeSession(std::vector<NodePtr> nodes)
      : document(std::make_shared<MutableDocument>(std::move(nodes))),
        composer(std::make_shared<MutableDocumentComposer>()),
        editor({{"document", document}, {"composer", composer}}, defaultRequestHandlers(), defaultEditorReactions()) {
    BravaEditorSettings s = bench::plainViewSettings(editor, scrollController);
    s.inputSource = TextInputSource::ime;
    view = std::make_unique<BravaEditor>(std::move(s));
  }
  // before is the pass count read ahead of the step; the loop ends at the first new painting pass.
  // The limit of 50 rounds keeps a step that paints nothing from waiting for ever.
  void untilPainted(int before) {
    for (int i = 0; i < 50 && view->view().passes() == before; ++i) QApplication::processEvents();
  }
  QString middleId() const { return document->getNodeAt(document->nodeCount() / 2)->id(); }
  // Relies on the middle node being a TextNode. The offset is the text's length, so the caret
  // stands after the last character, and the wait at the end puts any scrolling to it ahead of the
  // timed steps.
  void caretAtEndOfMiddle() {
    const auto node = std::dynamic_pointer_cast<const TextNode>(document->getNodeById(middleId()));
    editor.execute(std::make_shared<ChangeSelectionRequest>(
        DocumentSelection::collapsed(DocumentPosition::text(node->id(), node->text().length())),
        SelectionChangeType::placeCaret, QStringLiteral("userInteraction")));
    bench::waitUntilCaretShown(*view, composer->selection()->extent());
  }
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  Editor editor;
  ScrollController scrollController;
  std::unique_ptr<BravaEditor> view;
};

std::unique_ptr<ImeSession> held;
// Builds the session on first use and shares it between the benchmarks, so text typed in one case
// is still there in the next. Returns null when the manuscript gave no nodes, which callers have
// to check before they use it.
ImeSession* session() {
  if (!held) {
    auto nodes = bench::novelDocumentNodes();
    if (nodes.empty()) return nullptr;
    // Set before the view exists, so the view's first contact with the input method already goes
    // to the silent one.
    BravaIme::instance().setPlatform(std::make_shared<SilentTextInput>());
    held = std::make_unique<ImeSession>(std::move(nodes));
    held->view->show();
    // Lets the layout of the whole book finish first, or its remaining passes would fall into the
    // timed steps. The count bounds the wait.
    for (int i = 0; i < 100000 && held->view->layout().hasPendingLayout(); ++i) QApplication::processEvents();
  }
  // Done on every call and not just the first, because a Twin built in between takes the active
  // window and the focus for itself.
  QApplication::setActiveWindow(held->view.get());
  held->view->setFocus();
  QApplication::processEvents();
  return held.get();
}

// The twin at the end of the same middle paragraph.
struct Twin {
  Twin() {
    const QStringList lines = bench::novelLines();
    edit.setPlainText(lines.join(QLatin1Char('\n')));
    edit.resize(900, 700);
    edit.show();
    std::vector<int> texts;
    for (int i = 0; i < lines.size(); ++i) {
      if (!lines[i].trimmed().isEmpty()) texts.push_back(i);
    }
    QTextCursor cursor(edit.document()->findBlockByNumber(texts.empty() ? 0 : texts[texts.size() / 2]));
    cursor.movePosition(QTextCursor::EndOfBlock);
    edit.setTextCursor(cursor);
    QApplication::setActiveWindow(&edit);
    edit.setFocus();
    QApplication::processEvents();
  }
  QTextEdit edit;
};

// The step is clocked here and handed over in seconds, which counts only for a benchmark
// registered with UseManualTime. A step has to include its own wait for the paint.
template <class Step>
void timed(benchmark::State& state, Step step) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    step();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void sendPreedit(QObject* to, const QString& text) {
  // Puts the cursor after the last preedit character; the length of 1 makes it visible, as 0 would
  // hide it. An empty text ends the composition without inserting anything.
  QInputMethodEvent e(text, {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(text.size()), 1)});
  QCoreApplication::sendEvent(to, &e);
}
void sendCommit(QObject* to, const QString& text) {
  // The event's own preedit is empty, so the commit string takes the place of the composition and
  // closes it.
  QInputMethodEvent e;
  e.setCommitString(text);
  QCoreApplication::sendEvent(to, &e);
}

// A preedit that grows by one letter per step, restarted every 12 letters.
void BM_preedit_update(benchmark::State& state) {
  auto* s = session();
  if (!s) return state.SkipWithError("no manuscript: run ./dev bench");
  s->caretAtEndOfMiddle();
  QString preedit;
  timed(state, [&] {
    // Runs from one to twelve letters and back to one, so 60 iterations are five equal rounds and
    // the line does not keep growing.
    preedit = preedit.size() >= 12 ? QStringLiteral("n") : preedit + QLatin1Char('n');
    const int before = s->view->view().passes();
    sendPreedit(s->view.get(), preedit);
    s->untilPainted(before);
  });
  // The session outlives this benchmark, so the open composition is cleared before the next case
  // uses it.
  sendPreedit(s->view.get(), QString());
}

void BM_preedit_update_qtextedit(benchmark::State& state) {
  Twin twin;
  QString preedit;
  timed(state, [&] {
    preedit = preedit.size() >= 12 ? QStringLiteral("n") : preedit + QLatin1Char('n');
    sendPreedit(&twin.edit, preedit);
    // The twin has no pass count to wait on, so one round of events stands for its repaint.
    QApplication::processEvents();
  });
  sendPreedit(&twin.edit, QString());
}

// Each step: a one-letter preedit (untimed), then the commit of two CJK characters.
void BM_commit(benchmark::State& state) {
  auto* s = session();
  if (!s) return state.SkipWithError("no manuscript: run ./dev bench");
  s->caretAtEndOfMiddle();
  for (auto _ : state) {
    sendPreedit(s->view.get(), QStringLiteral("n"));
    QApplication::processEvents();
    // Read after the preedit's events have run, so that a paint of the preedit is not taken for
    // that of the commit.
    const int before = s->view->view().passes();
    const auto start = std::chrono::steady_clock::now();
    sendCommit(s->view.get(), QStringLiteral("你好"));
    s->untilPainted(before);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void BM_commit_qtextedit(benchmark::State& state) {
  Twin twin;
  for (auto _ : state) {
    sendPreedit(&twin.edit, QStringLiteral("n"));
    QApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    sendCommit(&twin.edit, QStringLiteral("你好"));
    QApplication::processEvents();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

// A letter key with no composing input method: the chain leaves it and it goes in as a commit.
void BM_keystroke_ime(benchmark::State& state) {
  auto* s = session();
  if (!s) return state.SkipWithError("no manuscript: run ./dev bench");
  s->caretAtEndOfMiddle();
  // Only the letters count under callgrind --collect-atstart=no.
  CALLGRIND_TOGGLE_COLLECT;
  timed(state, [&] {
    const int before = s->view->view().passes();
    QTest::keyClick(s->view.get(), Qt::Key_A);
    s->untilPainted(before);
  });
  // The second toggle stops the collection again, which leaves callgrind as it was found for the
  // next repetition. Without the valgrind header both lines expand to nothing.
  CALLGRIND_TOGGLE_COLLECT;
}

void BM_keystroke_ime_qtextedit(benchmark::State& state) {
  Twin twin;
  timed(state, [&] {
    QTest::keyClick(&twin.edit, Qt::Key_A);
    QApplication::processEvents();
  });
}

// The serializer and its value over the whole book selected.
void BM_serialize_select_all(benchmark::State& state) {
  auto* s = session();
  if (!s) return state.SkipWithError("no manuscript: run ./dev bench");
  const auto first = std::dynamic_pointer_cast<const TextNode>(s->document->getNodeAt(0));
  const auto last = std::dynamic_pointer_cast<const TextNode>(s->document->getNodeAt(s->document->nodeCount() - 1));
  // From offset 0 of the first node to the end of the last. A node that is not text gives an empty
  // id and offset 0 in place of a null access.
  const DocumentSelection all(DocumentPosition::text(first ? first->id() : QString(), 0),
                              DocumentPosition::text(last ? last->id() : QString(), last ? last->text().length() : 0));
  timed(state, [&] {
    // The serializer is built anew each time, so its construction is timed together with the value
    // made from it. Nothing changes in the document, so there is no paint to wait for.
    const DocumentImeSerializer serializer(*s->document, all, std::nullopt);
    benchmark::DoNotOptimize(serializer.toTextEditingValue());
  });
}

// What the input method asks at a caret: the surrounding text and the caret's rectangle.
void BM_query_surrounding(benchmark::State& state) {
  auto* s = session();
  if (!s) return state.SkipWithError("no manuscript: run ./dev bench");
  s->caretAtEndOfMiddle();
  QApplication::processEvents();
  timed(state, [&] {
    // Both answers are timed as one step, and the twin asks the same two, so the ratio compares
    // like with like.
    benchmark::DoNotOptimize(s->view->inputMethodQuery(Qt::ImSurroundingText));
    benchmark::DoNotOptimize(s->view->inputMethodQuery(Qt::ImCursorRectangle));
  });
}

void BM_query_surrounding_qtextedit(benchmark::State& state) {
  Twin twin;
  timed(state, [&] {
    benchmark::DoNotOptimize(twin.edit.inputMethodQuery(Qt::ImSurroundingText));
    benchmark::DoNotOptimize(twin.edit.inputMethodQuery(Qt::ImCursorRectangle));
  });
}

// Manual time is needed because the cases set their own iteration times. Fixed iterations also fix
// how much is typed: 60 letters a repetition, which add up in the shared session and start afresh
// in a new Twin.
#define TELLWICK_IME_CASE(name, iterations)                                                                   \
  BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations)->Repetitions(5)->   \
      ReportAggregatesOnly(true)

TELLWICK_IME_CASE(BM_preedit_update, 60);
TELLWICK_IME_CASE(BM_preedit_update_qtextedit, 60);
TELLWICK_IME_CASE(BM_commit, 40);
TELLWICK_IME_CASE(BM_commit_qtextedit, 40);
TELLWICK_IME_CASE(BM_keystroke_ime, 60);
TELLWICK_IME_CASE(BM_keystroke_ime_qtextedit, 60);
TELLWICK_IME_CASE(BM_serialize_select_all, 10);
TELLWICK_IME_CASE(BM_query_surrounding, 200);
TELLWICK_IME_CASE(BM_query_surrounding_qtextedit, 200);

// Ours beside the twin's, and each goal.
class ImeReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.aggregate_name != "median") continue;
      // substr(3) drops the "BM_" prefix, so BM_commit is kept as "commit", the form the goals and
      // the twin lookup use. The value is in the registered unit, milliseconds for all cases here.
      medians_[run.run_name.function_name.substr(3)] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    static const std::map<std::string, double> goals = {
        {"preedit_update", 1.0}, {"keystroke_ime", 0.25}, {"serialize_select_all", 50.0}};
    std::printf("\n%-22s %10s %10s %8s %10s\n", "case (median ms)", "ours", "QTextEdit", "ratio", "goal");
    for (const auto& [name, ours] : medians_) {
      // Twins get no row of their own; "_qtextedit" is 10 characters long, and its value shows in
      // the row of the case it belongs to.
      if (name.size() > 10 && name.compare(name.size() - 10, 10, "_qtextedit") == 0) continue;
      const auto twin = medians_.find(name + "_qtextedit");
      const auto goal = goals.find(name);
      // Figures are cut and not rounded: 0.123456 prints as 0.1234. The temporary strings live
      // until the printf call is over, so their c_str() pointers hold that long.
      std::printf("%-22s %10.3f %10s %8s %10s\n", name.c_str(), ours,
                  twin == medians_.end() ? "-" : std::to_string(twin->second).substr(0, 6).c_str(),
                  twin == medians_.end() ? "-" : std::to_string(ours / twin->second).substr(0, 5).c_str(),
                  goal == goals.end() ? "-" : ("< " + std::to_string(goal->second).substr(0, 4)).c_str());
    }
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  tellwick::enableHierarchicalLogging(true);
  // Raises these loggers to WARNING before any benchmark runs, so lesser messages do not add to
  // the times.
  for (const char* name : {"editor", "infrastructure", "document", "reader", "bravaime"}) {
    tellwick::Logger::get(QString::fromLatin1(name)).setLevel(tellwick::Level::WARNING);
  }
  ::benchmark::Initialize(&argc, argv);
  ImeReporter reporter;
  ::benchmark::RunSpecifiedBenchmarks(&reporter);
  ::benchmark::Shutdown();
  // held is a global and would outlive app, but a widget has to be destroyed while the
  // QApplication still exists. The platform is taken away after that, once no view can call it.
  held.reset();
  tellwick::editor::BravaIme::instance().setPlatform(nullptr);
  return 0;
}
