// The layout canvas on a 612 x 792 page of 300 elements (120 shapes, 100 text
// frames of 50-200 words, 40 image frames over four pictures, 25 tabletop
// blocks, 15 rules) with the grid and the rulers shown, offscreen at
// 1400 x 900, at zoom 0.25, 1 and 4: a whole frame painted afresh, a frame
// during a move drag of one element and a frame during a handle resize with
// its size label. Beside each, the same scene as QGraphicsView items
// (rectangles, ellipses, text items, pixmaps, lines, the grid and the rulers
// drawn in the foreground) painting the same frame.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

#include "features/page_layout/presentation/widgets/layout_canvas/layout_canvas.h"
#include "median_reporter.h"

namespace {

using namespace tellwick;
using namespace tellwick::page_layout;

// Each benchmark runs this many times and the table in main prints the median. With an odd count
// the median is one of the measured runs, not a mean of two.
constexpr int kRepetitions = 9;
constexpr int kWidth = 1400;
constexpr int kHeight = 900;
// The benchmarks take an index into this array as their first argument, not the zoom itself.
// DenseRange(0, 2), the ArgsProduct list and the z loop in main all count on three entries, so a
// new zoom has to be added there too.
const double kZooms[] = {0.25, 1, 4};

// Picks words by arithmetic alone, so the same count and seed give the same text: words(4, 0)
// takes indices 0, 7, 2 and 10, "lantern the harbour salt". The i / 3 term stretches the cycle
// from 12 words to 36. The pool holds no quotes, backslashes or percent signs, because callers
// paste the result into JSON unescaped and through arg().
QString words(int count, int seed) {
  static const QStringList pool = {"lantern", "a",     "harbour", "of",  "quiet", "stones",
                                   "under",   "the",   "grey",    "morning", "salt", "wind"};
  QStringList out;
  for (int i = 0; i < count; ++i) out.append(pool[(i * 7 + seed + i / 3) % pool.size()]);
  return out.join(' ');
}

// Gives encoded PNG bytes, which is the form the image cache of the canvas inputs is filled with.
// Hues must stay below 360: i = 3 uses 240 and 280, while i = 4 would already reach 360 for the
// inner rectangle.
QByteArray picture(int i) {
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(QColor::fromHsv(i * 80, 120, 200));
  // The temporary painter ends with this statement, so no painter is active on the image when it
  // is saved below.
  QPainter(&image).fillRect(40, 40, 200, 150, QColor::fromHsv(i * 80 + 40, 200, 120));
  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  image.save(&out, "PNG");
  return bytes;
}

// Feeds both sides: the canvas takes the inputs with their encoded pictures, the peer reads the
// same elements and the decoded images.
struct Scene {
  LayoutCanvasInputs inputs;
  std::vector<QImage> images;
};

// The same 300 elements every run.
const Scene& scene() {
  // Built on the first call and kept for the whole run, so references and element addresses taken
  // from it stay valid. PeerRig relies on that when it finds the selected element by address.
  static const Scene made = [] {
    Scene s;
    s.inputs.page.id = "pg";
    s.inputs.page.pageWidthPt = 612;
    s.inputs.page.pageHeightPt = 792;
    s.inputs.gridVisible = true;
    s.inputs.gridSpacing = 18;
    s.inputs.rulersVisible = true;
    for (int i = 0; i < 4; ++i) {
      s.inputs.imageCache.insert(QStringLiteral("img%1").arg(i), picture(i));
      s.images.push_back(QImage::fromData(picture(i)));
    }
    // The seed fixes the generator's numbers, but the distributions are left to the standard
    // library, so another library may place the elements elsewhere. Adding or reordering draws
    // changes every element after them.
    std::mt19937 random(27);
    std::uniform_real_distribution<double> x(0, 520), y(0, 700), w(30, 160), h(20, 120);
    std::uniform_int_distribution<int> count(50, 200);
    // Id and z index both come from the list size before the push, so element n is "en" at z n and
    // later elements lie on top. The fill step runs after the random box is drawn and may
    // overwrite the size, as the text frames, blocks and rules do.
    auto add = [&](LayoutElementType type, int n, auto&& fill) {
      for (int i = 0; i < n; ++i) {
        LayoutElement e;
        e.id = QStringLiteral("e%1").arg(s.inputs.elements.size());
        e.pageId = "pg";
        e.type = type;
        e.x = x(random);
        e.y = y(random);
        e.width = w(random);
        e.height = h(random);
        e.zIndex = static_cast<std::int64_t>(s.inputs.elements.size());
        fill(e, i);
        s.inputs.elements.push_back(e);
      }
    };
    add(LayoutElementType::shapeRect, 60, [](LayoutElement& e, int i) {
      // name() gives "#rrggbb"; dropping the hash and putting FF in front makes the eight-digit
      // form with an opaque alpha.
      e.styleJson = QStringLiteral(R"({"fillColorHex":"FF%1","borderColorHex":"FF333333","borderWidth":1})")
                        .arg(QColor::fromHsv(i * 6, 90, 230).name().mid(1).toUpper());
    });
    add(LayoutElementType::shapeEllipse, 60, [](LayoutElement& e, int i) {
      e.styleJson = QStringLiteral(R"({"fillColorHex":"FF%1"})").arg(QColor::fromHsv(i * 6, 120, 200).name().mid(1).toUpper());
    });
    add(LayoutElementType::textFrame, 100, [&](LayoutElement& e, int i) {
      // The fixed 160 x 140 is also what the peer's resize benchmark starts from: it reads the
      // width back from its text item and writes 140.0 into its label.
      e.width = 160;
      e.height = 140;
      e.styleJson = QStringLiteral(R"({"fontSize":9})");
      // The quotes make the content a JSON string. PeerRig cuts off the first and last character
      // to get the plain text back.
      e.contentJson = QStringLiteral("\"%1\"").arg(words(count(random), i));
    });
    add(LayoutElementType::imageFrame, 40, [](LayoutElement& e, int i) {
      e.styleJson = QStringLiteral(R"({"imageAssetId":"img%1","imageFit":"cover"})").arg(i % 4);
    });
    add(LayoutElementType::ttrpgBlock, 25, [](LayoutElement& e, int i) {
      e.width = 180;
      e.height = 120;
      e.contentJson = QStringLiteral(
                          R"({"title":"Goblin %1","subtitle":"Small humanoid","attributes":[{"label":"AC","value":"15"},{"label":"HP","value":"7"}],"body":"%2"})")
                          .arg(i)
                          .arg(words(30, i));
    });
    add(LayoutElementType::ruleLine, 15, [](LayoutElement& e, int) {
      e.height = 2;
      e.styleJson = QStringLiteral(R"({"strokeWidth":1})");
    });
    // The shapes take indices 0 to 119 and the text frames 120 to 219, so 150 is the 31st text
    // frame. CanvasRig::selected, PeerRig and the cast in BM_PeerResizeFrame use the same index,
    // so changing the counts or the order above means changing them too.
    s.inputs.selectedElementId = s.inputs.elements[150].id;  // a text frame
    return s;
  }();
  return made;
}

// Ten times the elements on the same page: each of the 300 again nine times,
// shifted a little.
const Scene& crowdedScene() {
  static const Scene made = [] {
    Scene s = scene();
    // A separate copy, since the loop appends to the scene's own list: walking that list while it
    // grows would break the iteration.
    const std::vector<LayoutElement> base = s.inputs.elements;
    std::mt19937 random(91);
    std::uniform_real_distribution<double> shift(-40, 40);
    for (int copy = 1; copy < 10; ++copy) {
      for (const LayoutElement& e : base) {
        LayoutElement c = e;
        c.id = QStringLiteral("%1-%2").arg(e.id).arg(copy);
        // Keeps the top left corner on the page: an element at x = 20 shifted by -35 lands on 0,
        // not -15.
        c.x = std::clamp(e.x + shift(random), 0.0, 560.0);
        c.y = std::clamp(e.y + shift(random), 0.0, 740.0);
        c.zIndex = static_cast<std::int64_t>(s.inputs.elements.size());
        s.inputs.elements.push_back(c);
      }
    }
    return s;
  }();
  return made;
}

// The view at `zoom` centred on the page.
void centre(LayoutCanvas& canvas, LayoutViewTransform& view, double zoom) {
  // The fit comes first, so that the zoom asked for is the one that stands at the end.
  canvas.fitToViewWithSize(kWidth, kHeight);
  canvas.zoomTo(zoom);
  Q_UNUSED(view);
}

// Plays the host of a canvas: it owns the inputs, changes them and hands them back. The view is
// declared before the canvas, which holds a pointer to it, so it is destroyed after it. The resize
// callback captures this, so a rig must stay where it was built.
struct CanvasRig {
  LayoutViewTransform view;
  std::unique_ptr<LayoutCanvas> canvas;
  LayoutCanvasInputs inputs;
  // Allocated once and painted over, so the timed loops don't pay for a new image per frame.
  QImage frame{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};

  explicit CanvasRig(double zoom) {
    canvas = std::make_unique<LayoutCanvas>(&view);
    canvas->resize(kWidth, kHeight);
    // Has to be set before show(): the widget then counts as visible without a window appearing.
    canvas->setAttribute(Qt::WA_DontShowOnScreen);
    canvas->show();
    inputs = scene().inputs;
    canvas->setInputs(inputs);
    centre(*canvas, view, zoom);
    LayoutCanvasCallbacks callbacks;
    // Closes the loop of a handle drag: the canvas reports the new box, the rig writes it into its
    // element and passes the inputs back, so that the next paint has the new size.
    callbacks.onResizeUpdate = [this](const QString& id, double x, double y, double w, double h) {
      for (LayoutElement& e : inputs.elements) {
        if (e.id == id) e = e.copyWith({.x = x, .y = y, .width = w, .height = h});
      }
      canvas->setInputs(inputs);
    };
    canvas->setCallbacks(std::move(callbacks));
    // The first paint happens here, outside the timed loops, so they measure a canvas that has
    // painted before. BM_LayoutCanvasColdFrame covers the first frame.
    paint();
  }
  void paint() { canvas->render(&frame); }
  // A reference into the inputs, so it shows the box as the resize callback last wrote it.
  const LayoutElement& selected() const { return inputs.elements[150]; }
};

// sendEvent delivers straight to the widget and returns after the handler has run, so a paint that
// follows sees its effect. `button` is the one that changed, NoButton for a move, and `buttons`
// those held down.
void send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

void BM_LayoutCanvasFullFrame(benchmark::State& state) {
  CanvasRig rig(kZooms[state.range(0)]);
  for (auto _ : state) {
    // Without this the later iterations could reuse what the first one painted.
    rig.canvas->invalidateLayers();
    rig.paint();
  }
}

// A canvas that has never painted: its inputs handed over, the view fitted
// and zoomed, and its first frame painted, with the frame's layout budget
// (limited) and without. The turns of the loop after it until every visible
// element shows as laid out, and the time until then, are given beside it.
void BM_LayoutCanvasColdFrame(benchmark::State& state) {
  const Scene& s = state.range(1) ? crowdedScene() : scene();
  const double zoom = kZooms[state.range(0)];
  QImage frame(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  int laterFrames = 0;
  double untilComplete = 0;
  for (auto _ : state) {
    // Building and showing the canvas, and copying the inputs, are left out of the measured time;
    // only the hand-over, the fit and zoom and the first paint count.
    state.PauseTiming();
    LayoutViewTransform view;
    auto canvas = std::make_unique<LayoutCanvas>(&view);
    // Unlimited: every visible element laid out before the first frame shows.
    if (!state.range(2)) canvas->setFrameLayoutBudget(0);
    canvas->resize(kWidth, kHeight);
    canvas->setAttribute(Qt::WA_DontShowOnScreen);
    canvas->show();
    LayoutCanvasInputs inputs = s.inputs;
    // A second clock, which keeps running while the benchmark's timing is paused, so it also takes
    // in the event loop turns after the first frame.
    QElapsedTimer clock;
    clock.start();
    state.ResumeTiming();
    canvas->setInputs(std::move(inputs));
    centre(*canvas, view, zoom);
    canvas->render(&frame);
    state.PauseTiming();
    laterFrames = 0;
    // The follow-up frames as the loop brings them.
    while (canvas->layoutsPending() && laterFrames < 5000) {
      QCoreApplication::processEvents();
      ++laterFrames;
    }
    untilComplete = double(clock.nsecsElapsed()) / 1e6;
    // Destroyed while timing is paused, and before the view it points to goes out of scope.
    canvas.reset();
    state.ResumeTiming();
  }
  // The two values below come from the last iteration of a run, not from a sum or mean over its
  // iterations.
  state.counters["elements"] = double(s.inputs.elements.size());
  state.counters["loop_turns_after"] = laterFrames;
  state.counters["ms_until_complete"] = untilComplete;
}

void BM_LayoutCanvasDragFrame(benchmark::State& state) {
  CanvasRig rig(kZooms[state.range(0)]);
  rig.inputs.isDragging = true;
  int step = 0;
  for (auto _ : state) {
    // What the host hands over for one pointer move.
    rig.inputs.dragOffset = QPointF(step % 40, step % 30);
    ++step;
    rig.canvas->setInputs(rig.inputs);
    rig.paint();
  }
}

void BM_LayoutCanvasResizeFrame(benchmark::State& state) {
  CanvasRig rig(kZooms[state.range(0)]);
  const LayoutElement& e = rig.selected();
  // The bottom right corner of the selected element, turned from page into widget coordinates, is
  // where the press grabs the resize handle.
  QPointF at = rig.canvas->pageToView(QPointF(e.x + e.width, e.y + e.height));
  send(rig.canvas.get(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  // A first move before the loop, so that the drag is under way when timing starts.
  at += QPointF(20, 20);
  send(rig.canvas.get(), QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
  int step = 0;
  for (auto _ : state) {
    // Steps -1, +1, -1 and so on: the pointer moves on every frame, yet the box doesn't drift
    // however many iterations run.
    const double d = (step++ % 2) ? 1 : -1;
    at += QPointF(d, d);
    send(rig.canvas.get(), QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    rig.paint();
  }
  // Checked before the release, which ends the drag. If no resize is running, the benchmark
  // reports an error in place of a time for something else.
  if (!rig.canvas->overlay().isResizing()) state.SkipWithError("the handle drag did not start");
  send(rig.canvas.get(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// The peer: the same page as graphics items.
class PeerView : public QGraphicsView {
 public:
  using QGraphicsView::QGraphicsView;

 protected:
  void drawForeground(QPainter* painter, const QRectF&) override {
    // The grid every 18 points and the two rulers with their ticks.
    painter->setPen(QPen(QColor(0, 0, 0, 32), 0));
    // The painter works in scene coordinates here, so the grid scales with the zoom, while the pen
    // of width 0 stays one pixel wide. The lines at the page edges are left out.
    for (double x = 18; x < 612; x += 18) painter->drawLine(QPointF(x, 0), QPointF(x, 792));
    for (double y = 18; y < 792; y += 18) painter->drawLine(QPointF(0, y), QPointF(612, y));
    painter->fillRect(QRectF(0, 0, 612, 20), QColor(0xF5, 0xF5, 0xF5, 0xE0));
    // Starts below the top ruler, so the two translucent bands don't overlap in the corner.
    painter->fillRect(QRectF(0, 20, 20, 772), QColor(0xF5, 0xF5, 0xF5, 0xE0));
    painter->setPen(QPen(QColor(0x66, 0x66, 0x66), 0.5));
    // A tick every 9 points, with every eighth one long, which is one per inch: i = 8 stands at x
    // = 72 and runs from y = 4 to 20, i = 1 only from 16 to 20.
    for (int i = 0; i * 9 <= 612; ++i) painter->drawLine(QPointF(i * 9, 20 - (i % 8 ? 4 : 16)), QPointF(i * 9, 20));
    for (int i = 0; i * 9 <= 792; ++i) painter->drawLine(QPointF(20 - (i % 8 ? 4 : 16), i * 9), QPointF(20, i * 9));
  }
};

// The scene owns the items, so the raw pointers are valid as long as it is. It is declared before
// the view and so outlives it.
struct PeerRig {
  QGraphicsScene graphics;
  std::unique_ptr<PeerView> view;
  QImage frame{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
  QGraphicsItem* selected = nullptr;
  QGraphicsRectItem* selectedBox = nullptr;
  QGraphicsSimpleTextItem* label = nullptr;

  explicit PeerRig(double zoom) {
    // Set explicitly, so the scene's extent doesn't grow when a benchmark moves items about.
    graphics.setSceneRect(-48, -48, 612 + 96, 792 + 96);
    // Added before the elements because it shares z 0 with the first one, and items of equal z
    // stack in the order of insertion.
    graphics.addRect(0, 0, 612, 792, Qt::NoPen, Qt::white);
    const Scene& s = scene();
    std::vector<QPixmap> pixmaps;
    for (const QImage& image : s.images) pixmaps.push_back(QPixmap::fromImage(image));
    // Counts image frames only, so the nth one gets picture n % 4, the same as "img%1" in scene().
    int index = 0;
    for (const LayoutElement& e : s.inputs.elements) {
      QGraphicsItem* item = nullptr;
      const QRectF box(0, 0, e.width, e.height);
      switch (e.type) {
        case LayoutElementType::shapeRect: item = graphics.addRect(box, QPen(Qt::darkGray), QColor(200, 220, 240)); break;
        case LayoutElementType::shapeEllipse: item = graphics.addEllipse(box, Qt::NoPen, QColor(220, 200, 240)); break;
        case LayoutElementType::textFrame:
        case LayoutElementType::ttrpgBlock: {
          // A text frame goes in without its JSON quotes, a block as its whole JSON source in
          // plain text.
          auto* text = graphics.addText(e.type == LayoutElementType::textFrame ? e.contentJson->mid(1).chopped(1)
                                                                              : e.contentJson.value());
          text->setTextWidth(e.width);
          QFont font = text->font();
          font.setPointSizeF(9);
          text->setFont(font);
          item = text;
          break;
        }
        case LayoutElementType::imageFrame: {
          // Scaled once here to cover the box: 400 x 300 in a 100 x 100 box becomes 133 x 100.
          // Painting then only applies the view's transform.
          auto* pix = graphics.addPixmap(pixmaps[index % 4].scaled(e.width, e.height, Qt::KeepAspectRatioByExpanding));
          pix->setTransformationMode(Qt::SmoothTransformation);
          item = pix;
          ++index;
          break;
        }
        // Rule lines end up here; y = 1 is the middle of their height of 2.
        default: item = graphics.addLine(0, 1, e.width, 1, QPen(Qt::black, 1)); break;
      }
      item->setPos(e.x, e.y);
      item->setZValue(static_cast<double>(e.zIndex));
      if (&e == &s.inputs.elements[150]) selected = item;
    }
    selectedBox = graphics.addRect(QRectF(), QPen(QColor(0x21, 0x96, 0xF3), 0));
    // Above the elements, whose z values run from 0 to 299.
    selectedBox->setZValue(1e6);
    label = graphics.addSimpleText(QString());
    label->setZValue(1e6);
    view = std::make_unique<PeerView>(&graphics);
    view->resize(kWidth, kHeight);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->show();
    // The scale is set before centring, as centerOn works out the scroll position from the current
    // transform. (306, 396) is the middle of the 612 x 792 page.
    view->setTransform(QTransform::fromScale(zoom, zoom));
    view->centerOn(306, 396);
    paint();
  }
  // The widget with its viewport, as the canvas is painted.
  void paint() { static_cast<QWidget*>(view.get())->render(&frame); }
};

void BM_PeerFullFrame(benchmark::State& state) {
  PeerRig rig(kZooms[state.range(0)]);
  // Needs no invalidation: a QGraphicsView caches neither items nor background unless told to, so
  // each render draws the scene again.
  for (auto _ : state) rig.paint();
}

void BM_PeerDragFrame(benchmark::State& state) {
  PeerRig rig(kZooms[state.range(0)]);
  const QPointF start = rig.selected->pos();
  int step = 0;
  for (auto _ : state) {
    // Counted from the starting position, with the same offsets as the canvas's drag benchmark, so
    // the steps don't add up.
    rig.selected->setPos(start + QPointF(step % 40, step % 30));
    rig.selectedBox->setRect(rig.selected->sceneBoundingRect());
    ++step;
    rig.paint();
  }
}

void BM_PeerResizeFrame(benchmark::State& state) {
  PeerRig rig(kZooms[state.range(0)]);
  // Valid because element 150 is a text frame, for which PeerRig made a text item.
  auto* text = static_cast<QGraphicsTextItem*>(rig.selected);
  const double width = text->textWidth();
  int step = 0;
  for (auto _ : state) {
    // Switches between 160 and 161, so the text is wrapped anew from frame to frame and the label
    // changes between "160.0 x 140.0" and "161.0 x 140.0".
    const double w = width + (step++ % 2);
    text->setTextWidth(w);
    rig.selectedBox->setRect(rig.selected->sceneBoundingRect());
    rig.label->setText(QStringLiteral("%1 x %2").arg(w, 0, 'f', 1).arg(140.0, 0, 'f', 1));
    rig.label->setPos(rig.selected->pos() + QPointF(w / 2 - 40, 150));
    rig.paint();
  }
}

// Registers one run per zoom index. main looks the results up by function name and index, so both
// must match its table.
#define LAYOUT_BENCH(name) \
  BENCHMARK(name)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)
LAYOUT_BENCH(BM_LayoutCanvasFullFrame);
// Twelve combinations of zoom, scene and budget. The iterations are fixed because the library
// otherwise repeats until the timed part alone fills its minimum time, and here each iteration
// also has a long untimed part.
BENCHMARK(BM_LayoutCanvasColdFrame)
    ->ArgNames({"zoom", "crowded", "limited"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
LAYOUT_BENCH(BM_PeerFullFrame);
LAYOUT_BENCH(BM_LayoutCanvasDragFrame);
LAYOUT_BENCH(BM_PeerDragFrame);
LAYOUT_BENCH(BM_LayoutCanvasResizeFrame);
LAYOUT_BENCH(BM_PeerResizeFrame);

}  // namespace

int main(int argc, char** argv) {
  // Has to exist before any widget or pixmap is made; the benchmarks make theirs only once they
  // run, further down.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  tellwick::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-24s %6s %10s %14s %8s %8s\n", "layout canvas", "zoom", "ours", "QGraphicsView", "ratio", "goal");
  // The names are looked up as text, so a renamed benchmark must be renamed here too. The goal is
  // only printed beside the result and doesn't affect the exit code.
  const struct {
    const char* ours;
    const char* peer;
    const char* label;
    double goalMs;
  } rows[] = {{"BM_LayoutCanvasFullFrame", "BM_PeerFullFrame", "(a) full frame", 16},
              {"BM_LayoutCanvasDragFrame", "BM_PeerDragFrame", "(b) drag frame", 8},
              {"BM_LayoutCanvasResizeFrame", "BM_PeerResizeFrame", "(c) resize frame", 8}};
  for (const auto& row : rows) {
    for (int z = 0; z < 3; ++z) {
      // Index 2 gives "BM_PeerDragFrame/2", the drag at zoom 4.
      const std::string arg = "/" + std::to_string(z);
      const double ours = reporter.medianOf(row.ours + arg) * 1e3;
      const double peer = reporter.medianOf(row.peer + arg) * 1e3;
      // The ratio is the canvas's time over the peer's, so 4 ms against 8 ms prints 0.50 and below
      // one the canvas is faster. It prints 0 when there is no peer time to divide by.
      std::printf("%-24s %6.2f %8.2fms %12.2fms %8.2f %6.1fms\n", row.label, kZooms[z], ours, peer,
                  peer > 0 ? ours / peer : 0.0, row.goalMs);
    }
  }
  benchmark::Shutdown();
  return 0;
}
