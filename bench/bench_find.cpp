// In-document find on the shared manuscript as one editor document:
// searchDocument for a rare word ("chapter", the headings) and for "e" (tens
// of thousands of matches); one paint of the match highlights over a 900 x 700
// viewport in the middle of the laid-out book with the "e" matches; and the
// replace-all of "would" (some 1,700 matches) as one undoable step, with the
// search that follows it. The peer is QTextDocument's own find over the same
// text, repeated to the last match.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/views/document_host_window.h"
#include "features/find_replace/bloc/find_replace_bloc.h"
#include "features/find_replace/presentation/find_highlight_layer.h"
#include "novel_document.h"
#include "platform/log/logger.h"

namespace {

using namespace tellwick;
using namespace tellwick::editor;
using namespace tellwick::find_replace;

// The function-local static is built on the first call and then handed to every caller, so the
// search and paint benchmarks share one document and leave it unedited.
const std::shared_ptr<MutableDocument>& novel() {
  static const auto document = std::make_shared<MutableDocument>(bench::novelDocumentNodes());
  return document;
}

// Body of both search benchmarks. An empty document ends the run before the timed loop, because an
// empty search would report a meaninglessly fast time.
void search(benchmark::State& state, const QString& query) {
  const MutableDocument& document = *novel();
  if (document.nodeCount() == 0) {
    state.SkipWithError("no manuscript: run ./dev bench");
    return;
  }
  // Overwritten on each pass, so the counter shows the matches of one search and not a sum over
  // the iterations.
  std::size_t found = 0;
  for (auto _ : state) {
    const auto matches = FindReplaceBloc::searchDocument(document, query, false, false);
    found = matches.size();
    // Keeps the compiler from dropping a search whose result is otherwise used only for its size.
    benchmark::DoNotOptimize(matches.data());
  }
  state.counters["matches"] = static_cast<double>(found);
}

void BM_SearchRareWord(benchmark::State& state) { search(state, QStringLiteral("chapter")); }
BENCHMARK(BM_SearchRareWord)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_SearchE(benchmark::State& state) {
  state.counters["goal_ms"] = 16;
  search(state, QStringLiteral("e"));
}
BENCHMARK(BM_SearchE)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

// The same lines as one QTextDocument, found from the start to the last match.
void peerFind(benchmark::State& state, const QString& query) {
  // Filled once outside the loop, so only the finding is timed. Each joined line becomes one text
  // block.
  QTextDocument document;
  document.setPlainText(bench::novelLines().join(QLatin1Char('\n')));
  int found = 0;
  for (auto _ : state) {
    found = 0;
    QTextCursor cursor(&document);
    while (true) {
      // Searching on from the cursor that selects the last match starts after that match, so "eee"
      // gives three finds. A null cursor means nothing is left and ends the loop. Without flags
      // this find ignores case.
      cursor = document.find(query, cursor);
      if (cursor.isNull()) break;
      ++found;
    }
  }
  state.counters["matches"] = found;
}

void BM_PeerQTextDocumentFindRareWord(benchmark::State& state) { peerFind(state, QStringLiteral("chapter")); }
BENCHMARK(BM_PeerQTextDocumentFindRareWord)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_PeerQTextDocumentFindE(benchmark::State& state) { peerFind(state, QStringLiteral("e")); }
BENCHMARK(BM_PeerQTextDocumentFindE)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_PaintHighlightsOfEInMiddleViewport(benchmark::State& state) {
  if (novel()->nodeCount() == 0) {
    state.SkipWithError("no manuscript: run ./dev bench");
    return;
  }
  DocumentHostWindow window(novel());
  window.show();
  QApplication::processEvents();
  // The layout has to be complete before its height is read below, since the viewport is placed at
  // half of that height.
  window.layout().layoutAll();
  QApplication::processEvents();
  auto data = std::make_shared<FindHighlightData>();
  data->update(FindMatchList(FindReplaceBloc::searchDocument(*novel(), QStringLiteral("e"), false, false)), 0);
  FindHighlightOverlay overlay(*novel(), data);
  overlay.computeLayout(&window.layout(), QSizeF(window.layout().width(), window.layout().height()));
  // In layout coordinates. With a height of 200,000 the top is 100,000, and the translation by
  // -100,000 in the loop puts that row on row 0 of the picture.
  const QRectF viewport(0, window.layout().height() / 2, 900, 700);
  QImage picture(900, 700, QImage::Format_ARGB32_Premultiplied);
  std::size_t fills = 0;
  for (auto _ : state) {
    // A new painter each pass starts from an untranslated state, so the offsets do not add up.
    QPainter painter(&picture);
    painter.translate(0, -viewport.top());
    overlay.paint(painter, viewport);
  }
  // Counted after the loop by a separate painter over the same data and viewport, so the counting
  // costs no measured time.
  fills = FindHighlightPainter(*data, *novel(), window.layout()).fills(viewport).size();
  state.counters["boxes"] = static_cast<double>(fills);
}
BENCHMARK(BM_PaintHighlightsOfEInMiddleViewport)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_ReplaceAllWould(benchmark::State& state) {
  // A document of its own, because this benchmark edits it and the shared one must stay as it was
  // for the others.
  auto document = std::make_shared<MutableDocument>(bench::novelDocumentNodes());
  if (document->nodeCount() == 0) {
    state.SkipWithError("no manuscript: run ./dev bench");
    return;
  }
  auto composer = std::make_shared<MutableDocumentComposer>();
  Editor editor({{QStringLiteral("document"), document}, {QStringLiteral("composer"), composer}},
                defaultRequestHandlers(), defaultEditorReactions());
  FindReplaceBloc bloc;
  // The bloc gets the same document and composer that the editor holds, which is why undoing on
  // the editor takes back what the bloc replaced.
  bloc.add(FindOpened(*document, editor, *composer));
  int replaced = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bloc.add(QueryChanged(QStringLiteral("would")));
    replaced = bloc.state().matches.size();
    state.ResumeTiming();
    bloc.add(ReplaceAllRequested(QStringLiteral("should")));
    state.PauseTiming();
    // Undo brings every "would" back; without it the second iteration would have nothing to
    // replace. Clearing the query makes the next QueryChanged a real change again. The timer must
    // be running when the loop body ends.
    editor.undo();
    bloc.add(QueryChanged(QString()));
    state.ResumeTiming();
  }
  state.counters["matches"] = replaced;
}
BENCHMARK(BM_ReplaceAllWould)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // As the shell runs it.
  tellwick::enableHierarchicalLogging(true);
  tellwick::Logger::get(QStringLiteral("editor")).setLevel(tellwick::Level::WARNING);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
