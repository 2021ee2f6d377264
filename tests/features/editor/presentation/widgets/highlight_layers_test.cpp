/*
 * Checks what the comment and annotation highlight layers paint by comparing pictures.
 * HighlightedEditor shows a real view with both layers; a test grabs it before and after a change,
 * and changedBox and shareBlended tell where pixels differ and whether they carry the expected
 * colour. Two grabs can be compared only if the text beneath the fills is the same, so some tests
 * build a second, unmarked editor as the baseline. Pictures and layout have separate origins, so
 * tests that look at a given word first work out the shift between them from a fill whose place is
 * known.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/attribution_commands.h"
#include "brava_editor/default_editor/node_commands.h"
#include "brava_editor/default_editor/text_commands.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/views/brava_editor.h"
#include "features/annotations/domain/annotation_attribution.h"
#include "features/editor/presentation/widgets/annotation_highlight_overlay.h"
#include "features/editor/presentation/widgets/comment_highlight_overlay.h"
#include "features/editor/presentation/widgets/custom_block_builders.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

// Has to reach past offset 130, the end of the longest comment range used below, and has to wrap
// in a view 420 pixels wide.
const QString kLongLine = QStringLiteral(
    "The rain had not stopped for three days, and the river had risen over the stones of the old quay "
    "until the boats knocked against the doors of the houses that stood along the water.");

// A real editor view with both highlight layers, narrow enough that the
// first paragraph wraps.
struct HighlightedEditor {
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer = std::make_shared<MutableDocumentComposer>();
  std::unique_ptr<Editor> editor;
  ScrollController scrollController;
  // Shared with the comment layer's builder, so calling update() on it changes what that layer
  // paints without rebuilding the view. The annotation layer gets no such data: its spans are
  // attributions in the document's text.
  std::shared_ptr<comments::CommentHighlightData> data = std::make_shared<comments::CommentHighlightData>();
  // Declared last and so destroyed first, while the editor and the scroll controller that it was
  // given as raw pointers still exist.
  std::unique_ptr<BravaEditor> view;

  explicit HighlightedEditor(std::shared_ptr<MutableDocument> doc) : document(std::move(doc)) {
    editor = createTellwickDocumentEditor(document, composer);
    BravaEditorSettings settings;
    settings.editor = editor.get();
    settings.scrollController = &scrollController;
    settings.documentLayoutKey = std::make_shared<DocumentLayoutKey>();
    settings.stylesheet = defaultStylesheet();
    settings.selectionStyles = SelectionStyles{QColor::fromRgba(0xFFACCEF7)};
    settings.componentBuilders = defaultComponentBuilders();
    settings.overlayLayerBuilders = {std::make_shared<CommentHighlightLayerBuilder>(data),
                                     std::make_shared<AnnotationHighlightLayerBuilder>()};
    view = std::make_unique<BravaEditor>(std::move(settings));
    view->resize(420, 300);
    view->show();
    // Rectangles can be asked for only once a layout exists. ASSERT macros cannot be used in a
    // constructor, so a view that fails to lay out is reported here and the test goes on.
    EXPECT_TRUE(testing::waitUntil([&] { return view->layout().hasLayout(); }));
    settle();
  }
  void settle() {
    // Layout is brought up to date before events are handled, so that repaints use the new
    // positions. The second pass takes in work that the first may have queued.
    view->layout().layoutAll();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  QImage grab() {
    // Settling first gets an edit made just before into the picture. The fixed pixel format lets
    // any two grabs be compared value by value.
    settle();
    return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // Bounding box of the text from start up to, but not including, end, in layout coordinates and
  // across wrapped lines. If the layout has no rectangle for the range, the result is an empty
  // one.
  QRectF selectionRect(const QString& node, int start, int end) const {
    return view->layout()
        .getRectForSelection(DocumentPosition::text(node, start), DocumentPosition::text(node, end))
        .value_or(QRectF());
  }
};

// p1 is the wrapping paragraph and p2 the one that tests vary. The default text of p2 has 13
// characters.
std::shared_ptr<MutableDocument> twoParagraphs(SpannedText second = SpannedText(QStringLiteral("A short line."))) {
  return std::make_shared<MutableDocument>(
      std::vector<NodePtr>{ParagraphNode::make("p1", SpannedText(kLongLine)), ParagraphNode::make("p2", second)});
}

comments::CommentEntity comment(const std::string& id, const std::string& node, int start, int end) {
  // Only the id, the anchor node and the offsets matter to these tests; the body and the author
  // merely complete the record.
  comments::CommentEntity c;
  c.id = id;
  c.anchorNodeId = node;
  c.anchorStartOffset = start;
  c.anchorEndOffset = end;
  c.body = "note";
  c.authorName = "Ann";
  return c;
}

// The pixels that differ between two grabs, as their bounding box.
QRect changedBox(const QImage& before, const QImage& after) {
  // Both grabs must have the same size, since the loops take their bounds from `before`. Two
  // identical grabs leave the box null, which isEmpty() reports as true.
  QRect box;
  for (int y = 0; y < before.height(); ++y) {
    for (int x = 0; x < before.width(); ++x) {
      // Uniting with a null rectangle gives the other rectangle, so the first differing pixel sets
      // the box instead of stretching it from the origin.
      if (before.pixel(x, y) != after.pixel(x, y)) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// Share of the pixels inside `box` (its softened corners left out) that
// show `color` blended over the pixel below.
double shareBlended(const QImage& before, const QImage& after, const QRect& box, const QColor& color) {
  int matching = 0;
  int all = 0;
  const QRect inner = box.adjusted(2, 2, -2, -2);
  for (int y = inner.top(); y <= inner.bottom(); ++y) {
    for (int x = inner.left(); x <= inner.right(); ++x) {
      const QColor below = before.pixelColor(x, y);
      const QColor shown = after.pixelColor(x, y);
      const double a = color.alphaF();
      // Expected per channel is below * (1 - a) + colour * a, with 3 levels of slack for rounding.
      // With 0x30FFC107 on white, a is 48 / 255, about 0.188, so the green channel of 193 is
      // expected at 255 - 62 * 0.188, about 243.
      const auto near = [a](int b, int c, int s) { return std::abs(b * (1 - a) + c * a - s) <= 3; };
      ++all;
      if (near(below.red(), color.red(), shown.red()) && near(below.green(), color.green(), shown.green()) &&
          near(below.blue(), color.blue(), shown.blue()))
        ++matching;
    }
  }
  // A box of at most 4 pixels in width or height has no inside left after the trim. It counts as
  // 0, so a test that asks for a high share fails instead of passing on no pixels.
  return all == 0 ? 0 : static_cast<double>(matching) / all;
}

TEST(CommentHighlightLayerTest, ACommentOverWrappedLinesLightsEachLineFromItsOwnWords) {
  HighlightedEditor f(twoParagraphs());
  const QRectF firstLine = f.view->layout().getRectForPosition(DocumentPosition::text("p1", 0)).value();
  const QRectF range = f.selectionRect("p1", 10, 130);
  // On a single line the checks below would say nothing about wrapping, so the test stops if the
  // range is not clearly taller than one line.
  ASSERT_GT(range.height(), firstLine.height() * 1.5) << "the fixture's paragraph must wrap";

  const QImage before = f.grab();
  f.data->update(std::nullopt, {comment("c1", "p1", 10, 130)});
  const QImage after = f.grab();
  const QRect box = changedBox(before, after);
  // The outer edges of all the lit lines together must match the range's box, with 2 pixels
  // allowed for rounding and softened edges.
  EXPECT_NEAR(box.width(), range.width(), 2);
  EXPECT_NEAR(box.height(), range.height(), 2);
  // Layout to picture: the painted box stands where the range's box does.
  const QPointF shift = QPointF(box.topLeft()) - range.topLeft();
  const auto inPicture = [&](const QRectF& r) { return r.translated(shift).toRect(); };
  // The first line is lit from the comment's first word on; the words before it are not.
  const QRect words = inPicture(f.selectionRect("p1", 12, 20));
  EXPECT_GT(shareBlended(before, after, words, QColor::fromRgba(0x30FFC107)), 0.98);
  // Stops two characters short of the comment's start at offset 10, so the edge of the fill does
  // not fall into this box.
  const QRect lead = inPicture(f.selectionRect("p1", 0, 8));
  EXPECT_TRUE(changedBox(before.copy(lead), after.copy(lead)).isEmpty());

  // The active comment is stronger.
  f.data->update(std::string("c1"), {comment("c1", "p1", 10, 130)});
  // The first argument of update() names the active comment. Its alpha rises from 0x30 to 0x50,
  // from about 0.19 to 0.31, over the same colour, and it is still measured against the picture
  // without any comment.
  EXPECT_GT(shareBlended(before, f.grab(), words, QColor::fromRgba(0x50FFC107)), 0.98);
}

TEST(CommentHighlightLayerTest, RangesAreClampedToTheTextAndEmptyOrUnanchoredOnesAreNotPainted) {
  HighlightedEditor f(twoParagraphs());
  const QImage before = f.grab();
  const int length = QStringLiteral("A short line.").size();

  // The end at 400 lies far beyond the 13 characters of p2, so the fill must be as wide as the
  // text from 2 to 13.
  f.data->update(std::nullopt, {comment("past", "p2", 2, 400)});
  const QRect past = changedBox(before, f.grab());
  EXPECT_NEAR(past.width(), f.selectionRect("p2", 2, length).width(), 2);

  struct Case {
    const char* what;
    comments::CommentEntity comment;
  };
  const Case unpainted[] = {
      {"start equal to end", comment("same", "p2", 4, 4)},
      {"start after end", comment("back", "p2", 6, 2)},
      {"a document-level comment", comment("doc", "", 0, 5)},
      {"a node that is gone", comment("gone", "p9", 0, 5)},
  };
  for (const Case& c : unpainted) {
    // update() replaces the previous list, so each picture must equal the page without comments;
    // the clamped comment painted above has to vanish too.
    f.data->update(std::nullopt, {c.comment});
    EXPECT_TRUE(changedBox(before, f.grab()).isEmpty()) << c.what;
  }
}

TEST(AnnotationHighlightLayerTest, EachSpanIsFilledInItsColourAtAQuarterStrength) {
  SpannedText marked(QStringLiteral("Keep this, flag that, and an odd one."));
  // CharRange includes its last character, while the selection offsets below exclude their end:
  // {0, 8} covers the nine characters of "Keep this" and is measured as 0 to 9.
  marked.addAttribution(annotations::AnnotationAttribution::make("green", "g1"), CharRange{0, 8});
  marked.addAttribution(annotations::AnnotationAttribution::make("red", "g2"), CharRange{11, 19});
  marked.addAttribution(annotations::AnnotationAttribution::make("teal", "g3"), CharRange{26, 35});
  const auto paragraphs = [](const SpannedText& first) {
    return std::make_shared<MutableDocument>(
        std::vector<NodePtr>{ParagraphNode::make("p1", first), ParagraphNode::make("p2", SpannedText("unmarked"))});
  };
  // The same text without spans gives the pixels below the fills.
  const QImage unmarkedGrab = HighlightedEditor(paragraphs(SpannedText(marked.plainText()))).grab();
  HighlightedEditor f(paragraphs(marked));
  const QImage after = f.grab();
  // The first span opens the paragraph, so the top left corner of all changes is its corner.
  // Subtracting the layout's corner for the same words gives the shift from layout to picture.
  const QPointF origin = QPointF(changedBox(unmarkedGrab, after).topLeft()) - f.selectionRect("p1", 0, 9).topLeft();

  struct Case {
    int start, end;
    std::uint32_t argb;
  };
  // The last row is the span made with "teal", which is expected in amber, 0xFFFFC107, and not in
  // a teal of its own.
  const Case spans[] = {{0, 9, 0xFF43A047}, {11, 20, 0xFFE53935}, {26, 36, 0xFFFFC107}};
  for (const Case& c : spans) {
    const QRect box = f.selectionRect("p1", c.start, c.end).translated(origin).toRect();
    QColor color = QColor::fromRgba(c.argb);
    // The table holds opaque colours; with this alpha, shareBlended expects one quarter colour
    // over three quarters page.
    color.setAlphaF(0.25F);
    EXPECT_GT(shareBlended(unmarkedGrab, after, box, color), 0.9) << c.start;
  }
}

// The layer keeps which nodes hold annotations from one paint to the next:
// a node replaced by an annotated one is filled, a node put in before it
// shifts the list, and the annotation taken away again leaves the plain page.
TEST(AnnotationHighlightLayerTest, FillsFollowAnnotationsAddedAndRemovedAfterAPaint) {
  HighlightedEditor f(twoParagraphs());
  const QImage plain = f.grab();
  SpannedText marked(QStringLiteral("A short line."));
  marked.addAttribution(annotations::AnnotationAttribution::make("red", "g1"), CharRange{0, 6});
  // The id and the number of nodes stay the same while the node behind the id changes, so the
  // layer has to notice a swap that neither of them reveals.
  f.editor->execute(std::make_shared<ReplaceNodeRequest>(QStringLiteral("p2"), ParagraphNode::make("p2", marked)));
  const QImage annotated = f.grab();
  const QRect box = changedBox(plain, annotated);
  ASSERT_FALSE(box.isEmpty());
  // The mark covers offsets 0 to 6, "A short", so its fill must be narrower than all 13
  // characters.
  EXPECT_LT(box.width(), f.selectionRect("p2", 0, 13).width()) << "only the marked words";

  f.editor->execute(std::make_shared<InsertNodeAtIndexRequest>(0, ParagraphNode::make("p0", SpannedText("First."))));
  const QImage shifted = f.grab();
  EXPECT_GT(changedBox(plain, shifted).height(), 0);
  f.editor->execute(std::make_shared<ReplaceNodeRequest>(
      QStringLiteral("p2"), ParagraphNode::make("p2", SpannedText(QStringLiteral("A short line.")))));
  // A fresh baseline is needed: with p0 on top, the page no longer lines up with `plain`.
  const QImage unmarked = f.grab();
  f.editor->execute(std::make_shared<ReplaceNodeRequest>(QStringLiteral("p2"), ParagraphNode::make("p2", marked)));
  EXPECT_NE(f.grab(), unmarked);
  f.editor->execute(std::make_shared<ReplaceNodeRequest>(
      QStringLiteral("p2"), ParagraphNode::make("p2", SpannedText(QStringLiteral("A short line.")))));
  // Images are compared by content, so a single pixel left over from the removed fill would fail
  // this.
  EXPECT_EQ(f.grab(), unmarked);
}

// Words typed before an annotated span move its fill with the words, and an
// undo puts it back, each shown at the paint after the edit.
TEST(AnnotationHighlightLayerTest, TheFillMovesWithTheWordsAnEditShifts) {
  SpannedText marked(QStringLiteral("A short line."));
  // Offsets 8 to 11 are the word "line".
  marked.addAttribution(annotations::AnnotationAttribution::make("red", "g1"), CharRange{8, 11});
  HighlightedEditor f(twoParagraphs(marked));
  // Left edge of the fill, measured against a page with the same words and no mark. The baseline
  // has to match the current text, otherwise shifted letters would count as part of the fill.
  const auto fillLeft = [&f](const QImage& plain) { return changedBox(plain, f.grab()).left(); };
  const QImage plainBefore =
      HighlightedEditor(twoParagraphs(SpannedText(QStringLiteral("A short line.")))).grab();
  const int before = fillLeft(plainBefore);
  ASSERT_GE(before, 0);
  // Five characters go in front, so the mark moves from offset 8 to 13. The check below asks for a
  // shift of more than 10 pixels, well beyond rounding.
  f.editor->execute(std::make_shared<InsertTextRequest>(DocumentPosition::text("p2", 0), "Very "));
  ASSERT_EQ(std::dynamic_pointer_cast<const TextNode>(f.document->getNodeById("p2"))->text().plainText(),
            "Very A short line.");
  const QImage plainAfter =
      HighlightedEditor(twoParagraphs(SpannedText(QStringLiteral("Very A short line.")))).grab();
  EXPECT_GT(fillLeft(plainAfter), before + 10) << "the fill follows the marked word";
  f.editor->undo();
  // The undo restores the first text, so the first baseline fits again and the edge must return to
  // exactly the same pixel.
  EXPECT_EQ(fillLeft(plainBefore), before);
  // An annotation put on the plain paragraph through its request is filled at the next paint.
  const QImage onlySecond = f.grab();
  f.editor->execute(std::make_shared<AddTextAttributionsRequest>(
      DocumentRange(DocumentPosition::text("p1", 4), DocumentPosition::text("p1", 8)),
      AttributionSet{annotations::AnnotationAttribution::make("green", "g2")}));
  // The baseline already shows the fill on p2, so the new fill on p1 is the only difference left.
  const QRect added = changedBox(onlySecond, f.grab());
  ASSERT_FALSE(added.isEmpty());
  EXPECT_LT(added.bottom(), f.selectionRect("p2", 0, 1).top()) << "the fill lies on the first paragraph";
}

}  // namespace
}  // namespace tellwick::editor
