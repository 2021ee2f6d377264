// The touch controls over the shared manuscript in the 900 x 700 host
// window: one repaint of the Android lens (its source rectangle of the
// document's layers, magnified, clipped, with its shadow) into an image at
// device pixel ratio 1 and 3. The goal is under 2 ms. The nearest peer is a
// grab of the same window's viewport, what a lens without its own source
// rectangle would take each frame.
//
// A long-press drag in the Android mode: each step is the pointer's move
// through the gesture arena, the selection change it makes and the
// viewport's paint (goal: p95 under 16 ms), and the same move at the end of
// one 50,000-character paragraph without the paint (goal: under 1 ms); the
// long-press drag runs in the iOS mode too (its word-by-word strategy).
//
// An Android handle drag: 1,000 updates of the downstream handle through the
// controls' overlay, p50 and p95 per update without paint (goal: p95 under
// 4 ms) and with the window's paint and the magnifier shown (under 16 ms),
// beside the nearest peer: QTextEdit extending its selection by a mouse drag
// over the same text, with and without its paint.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextEdit>
#include <algorithm>
#include <memory>
#include <vector>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/infrastructure/magnifiers.h"
#include "brava_editor/infrastructure/platforms/android/android_controls_overlay.h"
#include "brava_editor/infrastructure/platforms/android/android_touch_interactor.h"
#include "brava_editor/infrastructure/platforms/ios/ios_touch_interactor.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/views/brava_editor.h"
#include "brava_editor/views/tap_sequence_gesture_recognizer.h"
#include "brava_editor/views/document_host_window.h"
#include "novel_document.h"
#include "platform/log/logger.h"

namespace {

using namespace tellwick;
using namespace tellwick::editor;

struct TouchSession {
  TouchSession() : window(std::make_shared<MutableDocument>(bench::novelDocumentNodes())) {
    window.resize(900, 700);
    window.show();
    QApplication::processEvents();
    window.layout().layoutAll();
    QApplication::processEvents();
    window.scroller().jumpTo(window.layout().height() / 3);
    QApplication::processEvents();
  }
  DocumentHostWindow window;
};

std::unique_ptr<TouchSession> sessionHeld;
TouchSession& session() {
  if (!sessionHeld) sessionHeld = std::make_unique<TouchSession>();
  return *sessionHeld;
}

void BM_LensRepaint(benchmark::State& state) {
  TouchSession& s = session();
  if (s.window.layout().componentCount() == 0) {
    state.SkipWithError("no manuscript: run ./dev bench");
    return;
  }
  const double dpr = static_cast<double>(state.range(0));
  const MagnifierSource source = documentMagnifierSource(s.window.view());
  AndroidMagnifyingGlass lens(QPointF(0, -54));
  const double margin = lens.shadow().extent();
  const QSizeF size(AndroidMagnifyingGlass::kSize.width() + 2 * margin, AndroidMagnifyingGlass::kSize.height() + 2 * margin);
  QImage image((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  const QRectF lensRect(QPointF(margin, margin), AndroidMagnifyingGlass::kSize);
  // Over a line in the middle of the viewport.
  const QPointF lensTopLeft(400, 300);
  for (auto _ : state) {
    image.fill(Qt::transparent);
    QPainter painter(&image);
    lens.paint(painter, lensRect, lensTopLeft, source, dpr);
  }
  state.counters["dpr"] = dpr;
}
BENCHMARK(BM_LensRepaint)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PeerViewportGrab(benchmark::State& state) {
  TouchSession& s = session();
  for (auto _ : state) benchmark::DoNotOptimize(s.window.view().viewport()->grab());
}
BENCHMARK(BM_PeerViewportGrab)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

class SilentHaptics final : public HapticFeedback {
 public:
  void lightImpact() override {}
};

// An editor view in a touch mode on a manual clock, touched through its arena.
struct AndroidEditorSession {
  explicit AndroidEditorSession(std::vector<NodePtr> nodes, DocumentGestureMode mode = DocumentGestureMode::android)
      : document(std::make_shared<MutableDocument>(std::move(nodes))),
        composer(std::make_shared<MutableDocumentComposer>()),
        editor(std::make_unique<Editor>(std::vector<EditContext::Entry>{{"document", document}, {"composer", composer}},
                                        defaultRequestHandlers(), defaultEditorReactions())) {
    BravaEditorSettings s;
    s.editor = editor.get();
    s.scrollController = &scrollController;
    s.documentLayoutKey = std::make_shared<DocumentLayoutKey>();
    s.stylesheet = defaultStylesheet();
    s.selectionStyles = SelectionStyles{QColor(0, 0, 255, 77)};
    s.componentBuilders = defaultComponentBuilders();
    s.gestureMode = mode;
    s.gestureClock = &clock;
    s.haptics = &haptics;
    view = std::make_unique<BravaEditor>(std::move(s));
    view->resize(900, 700);
    view->show();
    QApplication::setActiveWindow(view.get());
    for (int i = 0; i < 50 && !view->layout().hasLayout(); ++i) QApplication::processEvents();
  }
  QWidget* viewport() const { return view->view().viewport(); }
  QPointF at(const QString& id, int offset) const {
    const auto rect = view->layout().getRectForPosition(DocumentPosition::text(id, offset));
    return view->view().viewportPointFromDocument(rect ? rect->center() : QPointF());
  }
  void pointer(PointerEventKind kind, QPointF local) {
    TouchGestureArena& arena =
        view->iosTouchInteractor() ? view->iosTouchInteractor()->arena() : view->androidTouchInteractor()->arena();
    arena.handlePointer({7, kind, PointerDeviceKind::touch, local, QPointF(viewport()->mapToGlobal(local)), clock.nowMs()});
  }
  // Down at `from` and held until the long press selects its word.
  void longPress(QPointF from) {
    pointer(PointerEventKind::down, from);
    clock.advance(AndroidDocumentTouchInteractor::kLongPressMs + 10);
  }

  ManualGestureClock clock;
  SilentHaptics haptics;
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  std::unique_ptr<Editor> editor;
  ScrollController scrollController;
  std::unique_ptr<BravaEditor> view;
};

// The first paragraph below the viewport's top third, and its length.
std::pair<QString, int> paragraphInView(AndroidEditorSession& s) {
  const QPointF probe = s.view->view().documentPointFromViewport(QPointF(300, 250));
  const auto position = s.view->layout().getDocumentPositionNearestToOffset(probe);
  if (!position) return {};
  const auto node = s.document->getNodeById(position->nodeId());
  auto* paragraph = dynamic_cast<const TextNode*>(node.get());
  return {position->nodeId(), paragraph ? static_cast<int>(paragraph->text().length()) : 0};
}

double percentile95(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[std::min(samples.size() - 1, static_cast<std::size_t>(samples.size() * 0.95))];
}

double percentile(std::vector<double> samples, double share) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[std::min(samples.size() - 1, static_cast<std::size_t>(samples.size() * share))];
}

// Arg 0: the Android mode; 1: the iOS mode.
void BM_LongPressDragFrame(benchmark::State& state) {
  AndroidEditorSession s(bench::novelDocumentNodes(), state.range(0) ? DocumentGestureMode::iOS : DocumentGestureMode::android);
  state.SetLabel(state.range(0) ? "iOS" : "android");
  if (s.document->nodeCount() < 2) {
    state.SkipWithError("no manuscript: run ./dev bench");
    return;
  }
  s.scrollController.jumpTo(s.scrollController.maxScrollExtent() / 3);
  QApplication::processEvents();
  const auto [id, length] = paragraphInView(s);
  if (id.isEmpty() || length < 40) {
    state.SkipWithError("no paragraph in view");
    return;
  }
  const QPointF start = s.at(id, 2);
  s.longPress(start);
  std::vector<double> frames;
  int step = 0;
  QElapsedTimer timer;
  for (auto _ : state) {
    // Back and forth over the paragraph's first words, one frame a step.
    const int offset = 4 + (step++ % 12) * 3;
    const QPointF to = s.at(id, std::min(offset, length - 1));
    timer.start();
    s.clock.advance(16);
    s.pointer(PointerEventKind::move, to);
    s.viewport()->repaint();
    const double ms = timer.nsecsElapsed() / 1e6;
    frames.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }
  // 1 when the drag extended a selection, as it must.
  state.counters["expanded"] = s.composer->selection() && !s.composer->selection()->isCollapsed();
  s.pointer(PointerEventKind::up, start);
  state.counters["p95_ms"] = percentile95(frames);
}
BENCHMARK(BM_LongPressDragFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

constexpr int kHandleUpdates = 1000;

// Arg 0: the updates alone; 1: each with the window's paint, the magnifier shown.
void BM_HandleDragUpdate(benchmark::State& state) {
  AndroidEditorSession s(bench::novelDocumentNodes());
  if (s.document->nodeCount() < 2) {
    state.SkipWithError("no manuscript: run ./dev bench");
    return;
  }
  s.scrollController.jumpTo(s.scrollController.maxScrollExtent() / 3);
  QApplication::processEvents();
  const auto [id, length] = paragraphInView(s);
  BravaEditorAndroidControlsOverlayManager* overlay = s.view->androidControlsOverlay();
  if (id.isEmpty() || length < 60 || !overlay) {
    state.SkipWithError("no paragraph in view");
    return;
  }
  const bool paint = state.range(0) != 0;
  std::vector<double> updates;
  int shownUpdates = 0;
  int movedUpdates = 0;
  QElapsedTimer timer;
  for (auto _ : state) {
    s.editor->execute(EditRequests{std::make_shared<ChangeSelectionRequest>(
        DocumentSelection(DocumentPosition::text(id, 2), DocumentPosition::text(id, 12)), SelectionChangeType::expandSelection,
        QStringLiteral("userInteraction"))});
    overlay->onHandlePanStart(HandleType::downstream);
    const QPointF origin = s.viewport()->mapToGlobal(s.at(id, 12));
    QPointF finger = origin;
    for (int i = 0; i < kHandleUpdates; ++i) {
      // Right over some forty characters and back, a few pixels a frame.
      const double x = origin.x() + 6 * ((i % 80) < 40 ? (i % 40) : 40 - (i % 40));
      const QPointF next(x, origin.y());
      timer.start();
      overlay->onHandlePanUpdate(DragUpdateDetails{next - finger, next, s.viewport()->mapFromGlobal(next.toPoint()), s.clock.nowMs()});
      if (paint) s.view->repaint();
      updates.push_back(timer.nsecsElapsed() / 1e6);
      if (overlay->magnifier() && overlay->magnifier()->isVisible()) ++shownUpdates;
      if (s.composer->selection() && !(s.composer->selection()->extent() == DocumentPosition::text(id, 12))) ++movedUpdates;
      finger = next;
      s.clock.advance(16);
    }
    overlay->onHandlePanEnd(HandleType::downstream);
  }
  // The share of updates with the magnifier on screen, 1 when it followed the whole drag.
  state.counters["magnifier"] = updates.empty() ? 0 : double(shownUpdates) / updates.size();
  // The share of updates whose selection end had left its start: the drag moved it.
  state.counters["moved"] = updates.empty() ? 0 : double(movedUpdates) / updates.size();
  state.counters["p50_ms"] = percentile(updates, 0.5);
  state.counters["p95_ms"] = percentile(updates, 0.95);
  state.SetLabel(paint ? "with paint and magnifier" : "without paint");
}
BENCHMARK(BM_HandleDragUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The peer: QTextEdit over the same text, its selection extended by a held mouse drag.
void BM_PeerQTextEditDragExtension(benchmark::State& state) {
  const std::vector<NodePtr> nodes = bench::novelDocumentNodes();
  if (nodes.size() < 2) {
    state.SkipWithError("no manuscript: run ./dev bench");
    return;
  }
  QString text;
  for (const NodePtr& node : nodes) {
    if (auto* paragraph = dynamic_cast<const TextNode*>(node.get())) text += paragraph->text().plainText() + QLatin1Char('\n');
  }
  QTextEdit edit;
  edit.setPlainText(text);
  edit.resize(900, 700);
  edit.show();
  QApplication::processEvents();
  edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum() / 3);
  QApplication::processEvents();
  QWidget* viewport = edit.viewport();
  const bool paint = state.range(0) != 0;
  const QPointF origin(120, 250);
  std::vector<double> updates;
  QElapsedTimer timer;
  for (auto _ : state) {
    QMouseEvent press(QEvent::MouseButtonPress, origin, viewport->mapToGlobal(origin), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    for (int i = 0; i < kHandleUpdates; ++i) {
      const QPointF at(origin.x() + 6 * ((i % 80) < 40 ? (i % 40) : 40 - (i % 40)), origin.y());
      QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      timer.start();
      QApplication::sendEvent(viewport, &move);
      if (paint) edit.repaint();
      updates.push_back(timer.nsecsElapsed() / 1e6);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, origin, viewport->mapToGlobal(origin), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
  }
  state.counters["p50_ms"] = percentile(updates, 0.5);
  state.counters["p95_ms"] = percentile(updates, 0.95);
  state.SetLabel(paint ? "QTextEdit with paint" : "QTextEdit without paint");
}
BENCHMARK(BM_PeerQTextEditDragExtension)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LongPressUpdateEndOfHugeParagraph(benchmark::State& state) {
  QString text;
  while (text.size() < 50000) text += QStringLiteral("the lantern swung over the road and the rain came on. ");
  text.truncate(50000);
  std::vector<NodePtr> nodes;
  nodes.push_back(ParagraphNode::make("huge", SpannedText(text)));
  AndroidEditorSession s(std::move(nodes));
  s.scrollController.jumpTo(s.scrollController.maxScrollExtent());
  QApplication::processEvents();
  const QPointF start = s.at("huge", 49950);
  s.longPress(start);
  int step = 0;
  for (auto _ : state) {
    const QPointF to = s.at("huge", 49960 + (step++ % 8) * 4);
    s.clock.advance(16);
    s.pointer(PointerEventKind::move, to);
  }
  state.counters["expanded"] = s.composer->selection() && !s.composer->selection()->isCollapsed();
  s.pointer(PointerEventKind::up, start);
}
BENCHMARK(BM_LongPressUpdateEndOfHugeParagraph)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  tellwick::enableHierarchicalLogging(true);
  for (const char* name : {"editor", "infrastructure", "document", "reader"}) {
    tellwick::Logger::get(QString::fromLatin1(name)).setLevel(tellwick::Level::WARNING);
  }
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  sessionHeld.reset();
  return 0;
}
