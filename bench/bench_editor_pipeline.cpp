// The editor's presentation on the shared manuscript: the presenter's update
// after one character typed in the middle paragraph, by the incremental
// path and, beside it, by the full rerun of every phase; the re-layout of
// that paragraph's text component; and the paint of the lines the keystroke
// made dirty into an image of the view's size. The peers are QTextDocument
// keeping its layout at the column's width through the same keystroke, and
// a bare QTextLayout laying out and drawing the same paragraph.

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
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
#include "brava_editor/presentation/text_component.h"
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

// The middle paragraph's text component, styled by the presenter, 592 wide
// (the default stylesheet's 640 less its side padding).
struct ComponentSession {
  static constexpr double kWidth = 592;
  ComponentSession() {
    if (session.document->isEmpty()) return;
    const auto vm = session.presenter->viewModel().getComponentViewModelByNodeId(session.middle);
    const auto& text = dynamic_cast<const TextComponentViewModel&>(*vm);
    values = TextComponentValues::fromViewModel(text);
    component.update(values, kWidth);
  }
  // The next keystroke's values, made outside the timed part: a character
  // typed, then taken back, so the paragraph keeps its size.
  TextComponentValues typed() {
    TextComponentValues next = values;
    if (pending) {
      next.text.removeRange(session.offset, session.offset + 1);
    } else {
      next.text.insertString(session.offset, QStringLiteral("x"));
    }
    pending = !pending;
    values = next;
    return next;
  }
  bool pending = false;
  PipelineSession session;
  TextComponentValues values;
  TextComponent component;
};

void BM_RelayoutOfTypedParagraph(benchmark::State& state) {
  ComponentSession c;
  if (c.session.document->isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench");
    return;
  }
  for (auto _ : state) {
    const TextComponentValues next = c.typed();
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(c.component.update(next, ComponentSession::kWidth));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["lines"] = c.component.lineCount();
}
BENCHMARK(BM_RelayoutOfTypedParagraph)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A view 640 by 800 showing the paragraph at (24, 200): its background and
// the dirty lines' glyphs, as a paint event for that area does.
void BM_PaintOfKeystrokeDirtyLines(benchmark::State& state) {
  ComponentSession c;
  if (c.session.document->isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench");
    return;
  }
  QImage view(640, 800, QImage::Format_ARGB32_Premultiplied);
  view.fill(Qt::white);
  const QPointF origin(24, 200);
  double dirtyHeight = 0;
  for (auto _ : state) {
    const QRectF dirty = c.component.update(c.typed(), ComponentSession::kWidth);
    dirtyHeight = dirty.height();
    const auto start = std::chrono::steady_clock::now();
    QPainter painter(&view);
    painter.fillRect(dirty.translated(origin), Qt::white);
    c.component.paint(painter, origin, dirty);
    painter.end();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["dirty_px"] = dirtyHeight;

  state.counters["height_px"] = c.component.size().height();
}
BENCHMARK(BM_PaintOfKeystrokeDirtyLines)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The floor: a bare QTextLayout of the same text in the paragraph's font,
// laid out 592 wide, and drawn whole.
struct PeerLayout {
  explicit PeerLayout(const ComponentSession& c) : text(c.values.text.textWithPlaceholders()) {
    font = c.values.textStyleBuilder({}).toFont();
  }
  void layOut() {
    layout.setText(text);
    layout.setFont(font);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(ComponentSession::kWidth);
      line.setPosition(QPointF(0, y));
      y += line.height();
    }
    layout.endLayout();
  }
  QString text;
  QFont font;
  QTextLayout layout;
};

void BM_PeerQTextLayoutRelayout(benchmark::State& state) {
  ComponentSession c;
  if (c.session.document->isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench");
    return;
  }
  PeerLayout peer(c);
  const int at = static_cast<int>(peer.text.size()) / 2;
  bool pending = false;
  for (auto _ : state) {
    if (pending) {
      peer.text.remove(at, 1);
    } else {
      peer.text.insert(at, QLatin1Char('x'));
    }
    pending = !pending;
    peer.layOut();
  }
}
BENCHMARK(BM_PeerQTextLayoutRelayout)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PeerQTextLayoutPaintWholeParagraph(benchmark::State& state) {
  ComponentSession c;
  if (c.session.document->isEmpty()) {
    state.SkipWithError("no manuscript: run ./dev bench");
    return;
  }
  PeerLayout peer(c);
  peer.layOut();
  QImage view(640, 800, QImage::Format_ARGB32_Premultiplied);
  view.fill(Qt::white);
  for (auto _ : state) {
    QPainter painter(&view);
    painter.fillRect(QRectF(24, 200, ComponentSession::kWidth, peer.layout.boundingRect().height()), Qt::white);
    peer.layout.draw(&painter, QPointF(24, 200));
  }
}
BENCHMARK(BM_PeerQTextLayoutPaintWholeParagraph)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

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
