// The match highlights as a real editor view paints them, read back from an
// offscreen grab.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/views/brava_editor.h"
#include "brava_editor/views/document_scrollable.h"
#include "features/find_replace/bloc/find_replace_bloc.h"
#include "features/find_replace/presentation/find_highlight_layer.h"
#include "support/test_support.h"

namespace tellwick::find_replace {
namespace {

using namespace tellwick::editor;

// Builds a real editor view with the highlight layer as an overlay, then checks its pixels.
// HighlightView holds the document, editor and view, and each painting test grabs a picture before
// it hands matches to the shared FindHighlightData and another one after. Layout rectangles are
// mapped into the picture, where shareBlended measures how much of a box shows a highlight colour
// and unchanged shows that an area was left alone. The first picture has to be taken before
// matches are set, because it is the base for both comparisons. The last test sends a mouse click
// through a highlight instead.
const QString kLongLine = QStringLiteral(
    "The rain had not stopped for three days, and the river had risen over the stones of the old quay "
    "until the boats knocked against the doors of the houses that stood along the water.");

// Members are destroyed in reverse order, so the view goes before the data, scroll controller and
// editor that its settings point to. Keep the view last when adding members.
struct HighlightView {
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer = std::make_shared<MutableDocumentComposer>();
  std::unique_ptr<Editor> editor;
  ScrollController scrollController;
  std::shared_ptr<FindHighlightData> data = std::make_shared<FindHighlightData>();
  std::unique_ptr<BravaEditor> view;

  // Paragraph ids follow the list position, so texts[0] is "p0" and texts[1] is "p1"; the tests
  // address nodes by these ids.
  explicit HighlightView(const QStringList& texts) {
    std::vector<NodePtr> nodes;
    for (int i = 0; i < texts.size(); ++i) nodes.push_back(ParagraphNode::make(QStringLiteral("p%1").arg(i), SpannedText(texts[i])));
    document = std::make_shared<MutableDocument>(std::move(nodes));
    editor = std::make_unique<Editor>(std::vector<EditContext::Entry>{{"document", document}, {"composer", composer}},
                                      defaultRequestHandlers());
    BravaEditorSettings settings;
    settings.editor = editor.get();
    settings.scrollController = &scrollController;
    settings.documentLayoutKey = std::make_shared<DocumentLayoutKey>();
    settings.stylesheet = defaultStylesheet();
    settings.selectionStyles = SelectionStyles{QColor::fromRgba(0xFFACCEF7)};
    settings.componentBuilders = defaultComponentBuilders();
    // The layer builder shares the data object with the fixture, so a later data->update reaches
    // the layer without rebuilding the view.
    settings.overlayLayerBuilders = {std::make_shared<FindHighlightLayerBuilder>(data)};
    view = std::make_unique<BravaEditor>(std::move(settings));
    // The fixed width decides where long paragraphs wrap, and the line break test needs kLongLine
    // to take more than one line here.
    view->resize(420, 300);
    view->show();
    // Layout is not there right after show, and box and inPicture need it, so the constructor
    // waits for it.
    EXPECT_TRUE(tellwick::testing::waitUntil([&] { return view->layout().hasLayout(); }));
  }
  // Runs the bloc's own search with case and whole word both off, so the painted offsets are real
  // search results. The active index counts over the whole list, not per paragraph.
  void search(const QString& query, int active = 0) {
    FindMatchList matches(FindReplaceBloc::searchDocument(*document, query, false, false));
    data->update(matches, active);
  }
  // Layout is forced and pending events are run first, so that updates still queued are in the
  // picture. The fixed RGB32 format lets two grabs be compared pixel by pixel.
  QImage grab() {
    view->layout().layoutAll();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // Gives the rectangle in document coordinates. A range without layout yields an empty rectangle,
  // for which shareBlended returns 0, so a missing box fails the colour checks instead of passing
  // them.
  QRectF box(const QString& node, int start, int end) const {
    return view->layout()
        .getRectForSelection(DocumentPosition::text(node, start), DocumentPosition::text(node, end))
        .value_or(QRectF());
  }
  // A layout rectangle in the grab's pixels.
  QRect inPicture(const QRectF& r) const {
    // Goes from document to viewport, which takes the scroll offset into account, and then from
    // viewport to the whole view, since the grab covers the view and not just its viewport.
    const DocumentScrollable& scroll = view->view();
    const QPoint topLeft = scroll.viewport()->mapTo(view.get(), scroll.viewportPointFromDocument(r.topLeft()).toPoint());
    return QRect(topLeft, r.size().toSize());
  }
};

// Share of the pixels inside `box` (its rounded corners left out) that show
// `color` blended over what the picture without highlights had there.
double shareBlended(const QImage& before, const QImage& after, const QRect& box, QRgb argb) {
  const QColor color = QColor::fromRgba(argb);
  const double a = color.alphaF();
  int matching = 0;
  int all = 0;
  // Two pixels are left out on each side, so a box 20 high is read over 16 rows. A box less than 5
  // pixels wide or high has nothing left to read.
  for (int y = box.top() + 2; y <= box.bottom() - 2; ++y) {
    for (int x = box.left() + 2; x <= box.right() - 2; ++x) {
      const QColor below = before.pixelColor(x, y);
      const QColor shown = after.pixelColor(x, y);
      // Tests one channel against plain alpha blending with a tolerance of 3 for rounding. With
      // alpha 0.5 over 255 and a highlight channel of 0 the blend is 127.5, so shown values from
      // 125 to 130 count.
      const auto near = [a](int b, int c, int s) { return std::abs(b * (1 - a) + c * a - s) <= 3; };
      ++all;
      if (near(below.red(), color.red(), shown.red()) && near(below.green(), color.green(), shown.green()) &&
          near(below.blue(), color.blue(), shown.blue()))
        ++matching;
    }
  }
  // Zero for an empty area makes every "greater than" check fail when there was nothing to
  // measure.
  return all == 0 ? 0 : double(matching) / all;
}

bool unchanged(const QImage& before, const QImage& after, const QRect& box) {
  return before.copy(box) == after.copy(box);
}

TEST(FindHighlightLayerTest, TheActiveMatchIsStrongerAndAWrappedMatchLightsOnlyItsLines) {
  HighlightView f({kLongLine, QStringLiteral("A short river.")});
  const QImage before = f.grab();
  f.search(QStringLiteral("river"), 0);  // p0 and p1
  QImage after = f.grab();
  // "river" begins at offset 49 of the long line and at offset 8 of "A short river.". Index 0 is
  // active, so the first has the active colour and the second the other one.
  EXPECT_GT(shareBlended(before, after, f.inPicture(f.box("p0", 49, 54)), kActiveMatchColor), 0.95);
  EXPECT_GT(shareBlended(before, after, f.inPicture(f.box("p1", 8, 13)), kOtherMatchColor), 0.95);
  // Between the matches nothing is painted.
  EXPECT_TRUE(unchanged(before, after, f.inPicture(f.box("p0", 0, 20))));
  // Next: the strength moves.
  f.data->update(f.data->matches(), 1);
  // Still compared with the first picture, which has no highlights. Blending is checked against
  // the bare background, not against the colour painted before.
  after = f.grab();
  EXPECT_GT(shareBlended(before, after, f.inPicture(f.box("p0", 49, 54)), kOtherMatchColor), 0.95);
  EXPECT_GT(shareBlended(before, after, f.inPicture(f.box("p1", 8, 13)), kActiveMatchColor), 0.95);

  // A match over the line break: the end of one line and the start of the
  // next, not the whole width of both.
  const QRectF firstLine = f.view->layout().getRectForPosition(DocumentPosition::text("p0", 0)).value();
  // Walks forward until a character's box starts below the first line; wrap is then the offset of
  // the first character on the second line. The one pixel of slack allows for line boxes that
  // touch or overlap slightly.
  int wrap = 1;
  while (f.box("p0", wrap, wrap + 1).top() < firstLine.bottom() - 1) ++wrap;
  // An eight character match built by hand, four on each side of the break, as no query is sure to
  // fall there.
  f.data->update(FindMatchList({{0, "p0", wrap - 4, wrap + 4, kLongLine.mid(wrap - 4, 8)}}), 0);
  after = f.grab();
  // Stops before the character at wrap - 1, the last one on the line, which is normally the space
  // where the text broke and may have no usual width.
  EXPECT_GT(shareBlended(before, after, f.inPicture(f.box("p0", wrap - 3, wrap - 1)), kActiveMatchColor), 0.9);
  EXPECT_GT(shareBlended(before, after, f.inPicture(f.box("p0", wrap, wrap + 3)), kActiveMatchColor), 0.9);
  // The start of the first line would change if the wrapped match were painted as one rectangle
  // around both lines.
  EXPECT_TRUE(unchanged(before, after, f.inPicture(f.box("p0", 0, 6))));
}

TEST(FindHighlightLayerTest, StaleMatchesAreClampedOrSkipped) {
  HighlightView f({QStringLiteral("one two three four"), QStringLiteral("gone soon"), QStringLiteral("last")});
  // The second paragraph goes after the search, and the first is shorter than a match in it.
  f.editor->execute(std::make_shared<DeleteNodeRequest>(QStringLiteral("p1")));
  // Taken after the deletion, so the two pictures differ by the highlights alone.
  const QImage before = f.grab();
  // Three stale cases: an end of 40 in a paragraph of 18 characters, a node that was deleted, and
  // an id that never existed. Active index 5 is beyond the three matches, so none is active and
  // the first is expected in the other colour.
  f.data->update(FindMatchList({{0, "p0", 14, 40, "four and more"}, {1, "p1", 0, 4, "gone"}, {2, "missing", 0, 3, "x"}}), 5);
  const QImage after = f.grab();
  // Painted from the match's start to the paragraph's end.
  EXPECT_GT(shareBlended(before, after, f.inPicture(f.box("p0", 14, 18)), kOtherMatchColor), 0.95);
  // Only that: the rest of the picture is as it was.
  QImage masked = after;
  // The margin of 2 takes in edge pixels that rounding may put just outside the box. These pixels
  // are copied back from the first picture, so a difference that remains lies elsewhere.
  const QRect lit = f.inPicture(f.box("p0", 14, 18)).adjusted(-2, -2, 2, 2);
  for (int y = lit.top(); y <= lit.bottom(); ++y)
    for (int x = lit.left(); x <= lit.right(); ++x) masked.setPixel(x, y, before.pixel(x, y));
  EXPECT_EQ(masked, before);
}

TEST(FindHighlightLayerTest, AClickOnAHighlightPlacesTheCaretUnderIt) {
  HighlightView f({QStringLiteral("find the word here")});
  f.search(QStringLiteral("word"));
  f.grab();
  const QRectF word = f.box("p0", 9, 13);
  const DocumentScrollable& scroll = f.view->view();
  // Offset 11 lies between "wo" and "rd" in "word" (9 to 13). Aiming half a pixel right of that
  // edge keeps 11 the nearest caret position, and the middle of the word's height keeps the click
  // inside the highlight.
  const QPoint at = scroll.viewportPointFromDocument(QPointF(f.box("p0", 11, 11).left() + 0.5, word.center().y())).toPoint();
  QTest::mouseClick(scroll.viewport(), Qt::LeftButton, {}, at);
  QCoreApplication::processEvents();
  // A highlight that kept the mouse press for itself would leave the caret unplaced, so the
  // selection is checked before it is read.
  const auto& selection = f.composer->selection();
  ASSERT_TRUE(selection);
  EXPECT_TRUE(selection->isCollapsed());
  const auto* caret = selection->extent().nodePositionAs<TextNodePosition>();
  ASSERT_TRUE(caret);
  EXPECT_EQ(caret->offset(), 11);
}

}  // namespace
}  // namespace tellwick::find_replace
