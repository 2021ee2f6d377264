#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/views/document_host_window.h"
#include "brava_editor/views/overlay_scrollbar.h"
#include "platform/log/logger.h"
#include "support/test_support.h"

#include <QApplication>
#include <QScreen>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

// The layout's INFO lines would drown the output.
const bool kViewsLogsQuiet = [] {
  tellwick::Logger::root().setLevel(tellwick::Level::WARNING);
  return true;
}();

std::shared_ptr<MutableDocument> viewsManuscript(int paragraphs) {
  std::vector<NodePtr> nodes;
  for (int i = 0; i < paragraphs; ++i) {
    QString text;
    for (int w = 0; w < 30 + (i * 13) % 90; ++w) text += QStringLiteral("quiet%1 ").arg(w % 5);
    nodes.push_back(ParagraphNode::make(QStringLiteral("p%1").arg(i), SpannedText(text)));
  }
  return std::make_shared<MutableDocument>(std::move(nodes));
}

TEST(DocumentScrollableTest, TheFirstPaintComesBeforeTheLastComponentIsLaidOut) {
  DocumentHostWindow window(viewsManuscript(2000));
  window.show();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return window.view().passes() > 0; }));
  EXPECT_TRUE(window.view().hasOwnScrollView());
  EXPECT_FALSE(window.layout().isLaidOut(QStringLiteral("p1999")));
  EXPECT_EQ(window.layout().width(), window.view().viewport()->width());
  // Idle layout finishes on its own.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !window.layout().hasPendingLayout(); }, 20000));
  EXPECT_EQ(window.view().verticalScrollBar()->maximum(),
            static_cast<int>(std::ceil(window.layout().height())) - window.view().viewport()->height());
}

TEST(DocumentScrollableTest, TheScrollAidsMoveTheViewsOwnBar) {
  DocumentHostWindow window(viewsManuscript(60));
  window.show();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !window.layout().hasPendingLayout(); }));
  window.scroller().jumpBy(40);
  EXPECT_EQ(window.view().verticalScrollBar()->value(), 40);
  EXPECT_EQ(window.scrollController().offset(), 40);
  // A caret 30 below the viewport comes into view over 100 ms.
  const QPoint viewportTop = window.view().viewport()->mapToGlobal(QPoint(0, 0));
  const int height = window.view().viewport()->height();
  window.autoScroll().ensureGlobalRectIsVisible(QRectF(viewportTop.x() + 10, viewportTop.y() + height + 10, 2, 20));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return window.view().verticalScrollBar()->value() == 70; }));
  // The caret follows the selection.
  window.composer().selectionNotifier().setValue(
      DocumentSelection::collapsed(DocumentPosition(QStringLiteral("p3"), TextNodePosition::at(4))));
  ASSERT_TRUE(window.caret().caretRect());
  EXPECT_EQ(*window.caret().caretRect(),
            QRectF(window.layout().getEdgeForPosition(window.composer().selection()->extent())->translated(-1, 0).topLeft(),
                   QSizeF(2, window.caret().caretRect()->height())));
}

TEST(DocumentScrollableTest, InsideAnOuterScrollAreaTheOuterBarScrolls) {
  QScrollArea outer;
  outer.setWidgetResizable(true);
  auto* host = new DocumentHostWindow(viewsManuscript(60));
  outer.setWidget(host);
  outer.resize(900, 500);
  outer.show();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return host->view().passes() > 0; }));
  EXPECT_FALSE(host->view().hasOwnScrollView());
  EXPECT_FALSE(host->view().verticalScrollBar()->isVisible());
  host->layout().layoutAll();
  ASSERT_TRUE(tellwick::testing::waitUntil(
      [&] { return host->view().height() == static_cast<int>(std::ceil(host->layout().height())); }));
  // The outer area takes the new height on its own layout pass.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return outer.verticalScrollBar()->maximum() > 0; }));
  const QPoint top = outer.viewport()->mapToGlobal(QPoint(0, 0));
  host->autoScroll().ensureGlobalRectIsVisible(QRectF(top.x() + 10, top.y() + outer.viewport()->height() + 30, 2, 20));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return outer.verticalScrollBar()->value() == 50; }));
}

TEST(DocumentScrollableTest, AScrolledLayerShowsAtItsDocumentPlaceAndThePassRunsOnce) {
  auto mark = std::make_shared<ContentLayerProxy>(
      [](QPainter& painter, const QRectF&) { painter.fillRect(QRectF(0, 400, 10, 10), Qt::red); });
  DocumentHostWindow window(viewsManuscript(60), defaultStylesheet(), {mark});
  window.show();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !window.layout().hasPendingLayout(); }));
  window.scroller().jumpBy(300);
  const QImage shown = window.view().viewport()->grab().toImage();
  EXPECT_EQ(shown.pixelColor(5, 105), QColor(Qt::red));
  EXPECT_NE(shown.pixelColor(5, 405), QColor(Qt::red));
  EXPECT_EQ(window.layers().size().height(), window.layout().height());
  // The "layout" entry answers this layout while the view lives.
  DocumentScaffold scaffold(window.presenter(), defaultComponentBuilders(), {}, {}, nullptr, nullptr, nullptr);
  auto editable = scaffold.layoutEditable();
  EXPECT_EQ(editable->documentLayout(), &scaffold.layout());
}

// Every area the view's passes paint from now on, but the bar's column.
struct ExposedSince : QObject {
  ExposedSince(DocumentScrollable& view, QWidget* bar) : view_(view), bar_(bar) { view.viewport()->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view_.viewport() && event->type() == QEvent::Paint) {
      region += static_cast<QPaintEvent*>(event)->region() - bar_->geometry();
    }
    return false;
  }
  QRegion region;

 private:
  DocumentScrollable& view_;
  QWidget* bar_;
};

TEST(DocumentScrollableTest, AScrollPaintsTheExposedStripAndAnEditItsComponentsArea) {
  auto document = viewsManuscript(60);
  DocumentHostWindow window(document);
  window.show();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !window.layout().hasPendingLayout(); }));
  QApplication::processEvents();
  int passes = window.view().passes();
  window.scroller().jumpBy(40);
  // The strip; the overlay bar's own column, while it shows, is apart from it.
  QWidget* bar = window.view().viewport()->findChild<QWidget*>(QStringLiteral("overlayScrollbar"));
  ASSERT_TRUE(bar);
  // Gathered over every pass since the scroll (two can run between two looks,
  // and the bar's fade can repaint its column alone in between).
  ExposedSince strip(window.view(), bar);
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return window.view().passes() > passes && !strip.region.isEmpty(); }));
  EXPECT_LE(strip.region.boundingRect().height(), 42);
  EXPECT_GE(strip.region.boundingRect().top(), window.view().viewport()->height() - 42);

  // One character more in a paragraph on show: only its changed lines.
  const QString id = QStringLiteral("p2");
  const auto node = std::dynamic_pointer_cast<const ParagraphNode>(document->getNodeById(id));
  ASSERT_TRUE(node);
  const QRectF bounds = *window.layout().componentBounds(id);
  passes = window.view().passes();
  document->replaceNodeById(id, ParagraphNode::make(id, SpannedText(node->text().plainText() + QStringLiteral("x"))));
  document->onTransactionEnd(EditEvents{DocumentEdit::of(std::make_shared<NodeChangeEvent>(id))});
  ExposedSince edited(window.view(), bar);
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return window.view().passes() > passes && !edited.region.isEmpty(); }));
  const QRectF shown = bounds.translated(0, -window.view().scrollOffset()).adjusted(-2, -2, 2, 2);
  EXPECT_TRUE(shown.contains(QRectF(edited.region.boundingRect()))) << edited.region.boundingRect().height();
  EXPECT_LT(edited.region.boundingRect().height(), bounds.height());
}

TEST(DocumentScrollableTest, TheGestureHandlerCoversTheViewportOnlyAtTheTopWithFillViewport) {
  struct Case {
    bool fill;
    double offset;
    QRectF area;
  };
  const Case cases[] = {
      {true, 0, QRectF(0, 0, 600, 700)},
      {true, 10, QRectF(0, -10, 600, 300)},
      {false, 0, QRectF(0, 0, 600, 300)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hybridGestureArea(c.fill, c.offset, QSizeF(600, 700), 300), c.area);
  }
}

}  // namespace
}  // namespace tellwick::editor

namespace tellwick::editor {
namespace {

TEST(DocumentScrollableTest, AScrolledViewLooksLikeOnePaintedWhole) {
  DocumentHostWindow window(viewsManuscript(60));
  window.show();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !window.layout().hasPendingLayout(); }));
  for (int step = 0; step < 5; ++step) {
    const int passes = window.view().passes();
    window.scroller().jumpBy(37);
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return window.view().passes() > passes; }));
  }
  QApplication::processEvents();
  // The overlay bar fades over time: compare the document column only.
  // What is on screen (the backing store), not a fresh render.
  QWidget* viewport = window.view().viewport();
  const QRect column(viewport->mapTo(&window, QPoint(0, 0)), viewport->size() - QSize(40, 0));
  auto onScreen = [&] {
    return QGuiApplication::primaryScreen()->grabWindow(window.winId(), column.x(), column.y(), column.width(),
                                                        column.height()).toImage();
  };
  const QImage scrolled = onScreen();
  ASSERT_FALSE(scrolled.isNull());
  viewport->repaint();
  EXPECT_TRUE(scrolled == onScreen());
}

// A region of several rectangles, painted in one pass or rect by rect,
// shows in each what a whole paint shows there: every pixel filled, no
// glyph drawn twice over itself.
TEST(DocumentScrollableTest, ARegionOfSeveralRectanglesPaintsWhatAWholePaintDraws) {
  DocumentHostWindow window(viewsManuscript(30));
  window.show();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !window.layout().hasPendingLayout(); }));
  QWidget* viewport = window.view().viewport();
  auto rendered = [&](const QRegion& region) {
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    // The region's top left lands at the offset given.
    viewport->render(&image, region.boundingRect().topLeft(), region, {});
    return image;
  };
  const QImage whole = rendered(QRegion(viewport->rect()));
  // The pixel rows of the third paragraph's first line.
  const QRectF line = *window.layout().getRectForPosition(DocumentPosition::text(QStringLiteral("p2"), 0));
  const int top = static_cast<int>(std::floor(line.top() - window.view().scrollOffset()));
  const int bottom = static_cast<int>(std::ceil(line.bottom() - window.view().scrollOffset()));
  struct Case {
    const char* name;
    std::vector<QRect> rects;
  };
  const std::vector<Case> cases = {
      {"a line's band cut by a taller caret box", {QRect(150, 200, 90, 24), QRect(200, 196, 3, 32)}},
      {"boxes side by side on one line", {QRect(120, 90, 40, 22), QRect(170, 88, 30, 26)}},
      {"strips far apart", {QRect(0, 20, viewport->width(), 15), QRect(0, 400, viewport->width(), 15)}},
      {"a strip and a column", {QRect(viewport->width() - 30, 0, 30, viewport->height()), QRect(0, 300, viewport->width(), 40)}},
      // A selection's end moving down a line: the rest of the line it left,
      // the start of the one it entered, each widened a pixel into the line
      // beside, and the strip a scroll exposed a few rows below them.
      {"two half-lines meeting and a strip", {QRect(200, top - 1, 300, bottom - top + 2),
                                              QRect(40, bottom - 1, 180, bottom - top + 2),
                                              QRect(40, 2 * bottom - top + 6, 460, 25)}},
      {"a pixel into a line's top", {QRect(0, top - 20, viewport->width(), 21)}},
      {"two pixels into a line's top", {QRect(0, top - 20, viewport->width(), 22)}},
      {"a pixel into a line's bottom", {QRect(0, bottom - 1, viewport->width(), 20)}},
      {"two pixels into a line's bottom", {QRect(0, bottom - 2, viewport->width(), 20)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QRegion region;
    for (const QRect& rect : c.rects) region += rect;
    const QImage part = rendered(region);
    int differing = 0;
    for (const QRect& rect : region) {
      for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) differing += part.pixel(x, y) != whole.pixel(x, y);
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

TEST(DocumentScrollableTest, AScrollLeavesNoThumbOfTheOverlayBarBehind) {
  DocumentHostWindow window(viewsManuscript(60));
  window.show();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !window.layout().hasPendingLayout(); }));
  OverlayScrollbar* bar = window.view().overlayScrollbar();
  ASSERT_TRUE(bar);
  // Held as while pressed, the bar stays at full strength, so only its place changes.
  bar->fade().onThumbPressStart();
  window.scroller().jumpBy(1);
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return bar->fade().opacity() == 1 && !bar->fade().isAnimating(); }));
  bar->update();
  QApplication::processEvents();
  QWidget* viewport = window.view().viewport();
  const QRect area(viewport->mapTo(&window, QPoint(0, 0)), viewport->size());
  auto onScreen = [&] {
    return QGuiApplication::primaryScreen()->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height())
        .toImage();
  };
  // Down and back up, by more and by less than the thumb's length, each
  // frame painted before the next.
  for (const int delta : {37, 37, 160, -50, 3, -120}) {
    const int passes = window.view().passes();
    window.scroller().jumpBy(delta);
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return window.view().passes() > passes; }));
  }
  QApplication::processEvents();
  const QImage scrolled = onScreen();
  ASSERT_FALSE(scrolled.isNull());
  viewport->repaint();
  EXPECT_TRUE(scrolled == onScreen());
}

}  // namespace
}  // namespace tellwick::editor

namespace tellwick::editor {
namespace {

// Paints a mark in the left margin beside every 50 pixels of the document,
// as a gutter does.
class MarginMarks final : public ContentLayer {
 public:
  void paint(QPainter& painter, const QRectF& exposed) const override {
    for (double y = std::floor(exposed.top() / 50) * 50; y < exposed.bottom(); y += 50) {
      painter.fillRect(QRectF(8, y, 20, 10), Qt::darkRed);
    }
  }
};

// Beside the column there is only the ground, so a scroll moves and paints
// the column alone; a layer that paints in the margin moves it all. Either
// way the scrolled pixels are what a whole repaint gives.
TEST(DocumentScrollableTest, AScrollMovesTheColumnAloneUnlessALayerPaintsBesideIt) {
  for (const bool marks : {false, true}) {
    SCOPED_TRACE(marks ? "a layer in the margin" : "the host's layers");
    std::vector<ContentLayerPtr> underlays;
    if (marks) underlays.push_back(std::make_shared<MarginMarks>());
    DocumentHostWindow window(viewsManuscript(60), defaultStylesheet(), underlays);
    window.show();
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !window.layout().hasPendingLayout(); }));
    OverlayScrollbar* bar = window.view().overlayScrollbar();
    ASSERT_TRUE(bar);
    bar->fade().onThumbPressStart();
    window.scroller().jumpBy(1);
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return bar->fade().opacity() == 1 && !bar->fade().isAnimating(); }));
    QApplication::processEvents();
    const auto [left, right] = window.layout().columnSpan();
    ASSERT_GT(left, 100);
    QRegion exposed;
    for (const int delta : {29, 29, 131, -40}) {
      const int passes = window.view().passes();
      ExposedSince strip(window.view(), bar);
      window.scroller().jumpBy(delta);
      ASSERT_TRUE(tellwick::testing::waitUntil([&] { return window.view().passes() > passes && !strip.region.isEmpty(); }));
      exposed += strip.region;
    }
    QWidget* viewport = window.view().viewport();
    if (marks) {
      EXPECT_EQ(exposed.boundingRect().left(), 0);
    } else {
      EXPECT_GT(exposed.boundingRect().left(), left - 40);
      EXPECT_LT(exposed.boundingRect().right(), right + 40);
    }
    QApplication::processEvents();
    const QRect area(viewport->mapTo(&window, QPoint(0, 0)), viewport->size());
    auto onScreen = [&] {
      return QGuiApplication::primaryScreen()->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height())
          .toImage();
    };
    const QImage scrolled = onScreen();
    ASSERT_FALSE(scrolled.isNull());
    viewport->repaint();
    EXPECT_TRUE(scrolled == onScreen());
  }
}

}  // namespace
}  // namespace tellwick::editor
