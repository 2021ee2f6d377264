// The editor's presentation on the shared manuscript: the presenter's update
// after one character typed in the middle paragraph, by the incremental
// path and, beside it, by the full rerun of every phase. The peer is
// QTextDocument keeping its layout at the column's width through the same
// keystroke.

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <chrono>
#include <memory>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/default_editor/text_commands.h"
#include "brava_editor/presentation/layout_single_column/style_phases.h"
#include "novel_document.h"
#include "platform/log/logger.h"

namespace {

using namespace tellwick;
using namespace tellwick::editor;

struct PipelineSession {
  PipelineSession()
      : document(std::make_shared<MutableDocument>(bench::novelDocumentNodes())),
        composer(std::make_shared<MutableDocumentComposer>()) {
    editor = std::make_unique<Editor>(
        std::vector<EditContext::Entry>{{QStringLiteral("document"), document}, {QStringLiteral("composer"), composer}},
        std::vector<Editor::RequestHandler>{handleChangeSelectionRequest, handleInsertTextRequest},
        std::vector<std::shared_ptr<EditReaction>>{}, [this] { return now; });
    auto selection =
        std::make_shared<SingleColumnLayoutSelectionStyler>(document, composer->selectionNotifier(),
                                                            SelectionStyles{QColor::fromRgba(0xFFACCEF7)});
    presenter = std::make_unique<SingleColumnLayoutPresenter>(
        defaultComponentBuilders(), document,
        std::vector<StylePhasePtr>{std::make_shared<SingleColumnStylesheetStyler>(defaultStylesheet()),
                                   std::make_shared<SingleColumnLayoutCustomComponentStyler>(),
                                   std::make_shared<CustomUnderlineStyler>(), selection});
    if (document->isEmpty()) return;
    middle = document->getNodeAt(document->nodeCount() / 2)->id();
    offset = static_cast<const TextNode&>(*document->getNodeById(middle)).text().length() / 2;
    editor->execute(std::make_shared<ChangeSelectionRequest>(
        DocumentSelection::collapsed(DocumentPosition::text(middle, offset)), SelectionChangeType::placeCaret,
        QStringLiteral("userInteraction")));
    presenter->updateViewModel();
  }

  // A character at the caret and the caret after it, as typing does.
  void keystroke() {
    now += 200000;
    editor->execute({std::make_shared<InsertTextRequest>(DocumentPosition::text(middle, offset), QStringLiteral("x")),
                     std::make_shared<ChangeSelectionRequest>(
                         DocumentSelection::collapsed(DocumentPosition::text(middle, offset + 1)),
                         SelectionChangeType::insertContent, QStringLiteral("userInteraction"))});
    ++offset;
  }

  qint64 now = 1000000;
  QString middle;
  int offset = 0;
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  std::unique_ptr<Editor> editor;
  std::unique_ptr<SingleColumnLayoutPresenter> presenter;
};

template <class Update>
void timePresenterUpdates(benchmark::State& state, bool full, Update&& update) {
  PipelineSession session;
  if (session.document->isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench");
    return;
  }
  for (auto _ : state) {
    session.keystroke();
    if (full) session.presenter->forceFullRun();
    const auto start = std::chrono::steady_clock::now();
    update(*session.presenter);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["nodes"] = session.document->nodeCount();
}

void BM_PresenterUpdateAfterKeystrokeIncremental(benchmark::State& state) {
  timePresenterUpdates(state, false, [](SingleColumnLayoutPresenter& p) { p.updateViewModel(); });
}
BENCHMARK(BM_PresenterUpdateAfterKeystrokeIncremental)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_PresenterUpdateAfterKeystrokeFullRerun(benchmark::State& state) {
  timePresenterUpdates(state, true, [](SingleColumnLayoutPresenter& p) { p.updateViewModel(); });
}
BENCHMARK(BM_PresenterUpdateAfterKeystrokeFullRerun)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The peer: the same paragraphs in a QTextDocument laid out 640 wide, a
// character typed in the middle one and that block laid out again.
void BM_PeerQTextDocumentKeystrokeWithLayout(benchmark::State& state) {
  QTextDocument document;
  {
    QTextCursor cursor(&document);
    bool first = true;
    for (const QString& line : bench::novelLines()) {
      if (line.trimmed().isEmpty()) continue;
      if (!first) cursor.insertBlock();
      cursor.insertText(line);
      first = false;
    }
  }
  if (document.isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench");
    return;
  }
  document.setTextWidth(640);
  document.setUndoRedoEnabled(false);
  document.documentLayout()->documentSize();
  const QTextBlock block = document.findBlockByNumber(document.blockCount() / 2);
  QTextCursor caret(&document);
  caret.setPosition(block.position() + block.length() / 2);
  for (auto _ : state) {
    caret.insertText(QStringLiteral("x"));
    benchmark::DoNotOptimize(document.documentLayout()->blockBoundingRect(caret.block()));
  }
}
BENCHMARK(BM_PeerQTextDocumentKeystrokeWithLayout)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // As the shell runs it.
  tellwick::enableHierarchicalLogging(true);
  tellwick::Logger::get(QStringLiteral("editor")).setLevel(tellwick::Level::WARNING);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
