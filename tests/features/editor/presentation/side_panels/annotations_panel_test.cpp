/*
 * Follows annotations from the document to the side panel. Ranges carrying an annotation are
 * gathered into one entry per group, and the panel shows these entries with a count, colour filter
 * and tiles that move the caret. Edits reach the panel after the current turn of the event loop,
 * so the tests call LiveEditor::turn before looking. Attaching a view or replacing the content
 * shows at once.
 */
#include <gtest/gtest.h>

#include <QToolButton>

#include "brava_editor/default_editor/attribution_commands.h"
#include "features/annotations/domain/annotation_attribution.h"
#include "features/editor/presentation/side_panels/annotations_panel.h"
#include "side_panels_support.h"

namespace tellwick::editor {
namespace {

using side_panels_test::LiveEditor;

// A paragraph whose ranges (inclusive ends) carry annotations.
struct AnnotationMark {
  const char* color;
  const char* group;
  int start, end;
};
NodePtr annotatedParagraph(const QString& id, const QString& text, std::initializer_list<AnnotationMark> marks) {
  SpannedText spanned(text);
  for (const AnnotationMark& m : marks)
    spanned.addAttribution(annotations::AnnotationAttribution::make(m.color, m.group), CharRange{m.start, m.end});
  return ParagraphNode::make(id, spanned);
}

// Gives the labels of the filter chips, or an empty list when the panel shows no filter bar.
QStringList annotationChipTexts(const AnnotationsPanel& panel) {
  QStringList out;
  for (auto* chip : panel.findChildren<QToolButton*>(QStringLiteral("filterChip"))) out << chip->text();
  return out;
}

// Looks the chip up again on every call, so that no pointer to a chip has to survive a refresh of
// the panel.
QToolButton* annotationChip(const AnnotationsPanel& panel, const QString& text) {
  for (auto* b : panel.findChildren<QToolButton*>(QStringLiteral("filterChip"))) {
    if (b->text() == text) return b;
  }
  return nullptr;
}

TEST(AnnotationEntriesTest, OneEntryPerGroupAtItsFirstRangeWithItsExcerpt) {
  // One character over the 50 that an excerpt keeps.
  const QString longText = QString(51, QLatin1Char('a'));
  // "x" then a pair of surrogates that the 50th code unit would split.
  const QString pair = QString(49, QLatin1Char('b')) + QString::fromUtf8("😀") + QStringLiteral("cc");
  // In p1 the group g1 is added first but starts at 5, after g2 at 0, so the order of adding and
  // the order in the text differ. The empty paragraph must add no entry.
  MutableDocument document({
      annotatedParagraph("p1", QStringLiteral("Rain over the quay."), {{"blue", "g1", 5, 8}, {"red", "g2", 0, 3}}),
      annotatedParagraph("p2", QStringLiteral("More rain."), {{"blue", "g1", 0, 3}}),
      ParagraphNode::make("empty", SpannedText()),
      annotatedParagraph("p3", longText, {{"teal", "g3", 0, 50}}),
      annotatedParagraph("p4", pair, {{"green", "g4", 0, static_cast<int>(pair.size() - 1)}}),
  });
  const std::vector<AnnotationEntry> entries = collectAnnotationEntries(document);
  // Four groups give four entries. Marks are written with inclusive ends and entries hold
  // exclusive ones, so 5 to 8 becomes 5 to 9.
  ASSERT_EQ(entries.size(), 4U);
  // Document order within a node is the order of the spans' starts.
  EXPECT_EQ(entries[0], (AnnotationEntry{"red", "Rain", "p1", 0, 4, "g2"}));
  // The group marked across two paragraphs is listed once, at its first range.
  EXPECT_EQ(entries[1], (AnnotationEntry{"blue", "over", "p1", 5, 9, "g1"}));
  EXPECT_EQ(entries[2].text, QString(50, QLatin1Char('a')) + "...");
  // The emoji takes code units 49 and 50, counted from 0. A cut after 50 units would keep half of
  // it, so the excerpt stops after the 49 letters.
  EXPECT_EQ(entries[3].text, QString(49, QLatin1Char('b')) + "...");

  // The state is built by hand from the entries, with no filter set, so the colour logic is tested
  // without a widget.
  const AnnotationsPanelState state{entries, std::nullopt};
  // Palette order, and a key outside the palette is never a filter.
  EXPECT_EQ(state.usedColors(), (std::vector<QString>{"red", "green", "blue"}));
  EXPECT_EQ(state.copyWith(QStringLiteral("blue")).filteredEntries(), (std::vector<AnnotationEntry>{entries[1]}));
}

TEST(AnnotationsPanelTest, HeaderFilterBarAndEmptyStateFollowTheEntries) {
  struct Case {
    const char* what;
    std::vector<NodePtr> nodes;
    QString title;
    QStringList chips;
  };
  // A single colour leaves nothing to choose, so no chips appear. In the last case the odd key
  // counts in the title but gets no chip, and General comes before Style although the purple range
  // is first in the text.
  const Case cases[] = {
      {"none", {ParagraphNode::make("p", SpannedText("Plain."))}, "0 Annotations", {}},
      {"one colour", {annotatedParagraph("p", "Rain over.", {{"blue", "g1", 0, 3}})}, "1 Annotation", {}},
      {"two colours, odd key left out",
       {annotatedParagraph("p", "Rain over the quay.", {{"purple", "g1", 0, 3}, {"yellow", "g2", 5, 8}, {"odd", "g3", 10, 12}})},
       "3 Annotations",
       {"All", "General", "Style"}},
  };
  for (const Case& c : cases) {
    LiveEditor live(c.nodes);
    AnnotationsPanel panel(&live.controller, {});
    EXPECT_EQ(panel.title()->text(), c.title) << c.what;
    EXPECT_EQ(annotationChipTexts(panel), c.chips) << c.what;
    // The expected empty state is derived from the title: it must be present exactly where the
    // count is 0.
    const bool empty = c.title.startsWith('0');
    EXPECT_EQ(panel.findChild<QWidget*>(QStringLiteral("emptyState")) != nullptr, empty) << c.what;
  }
}

TEST(AnnotationsPanelTest, FiltersJumpsAndFollowsTheDocumentOncePerTurn) {
  LiveEditor live({annotatedParagraph("p1", "Rain over the quay.", {{"red", "g1", 0, 3}, {"green", "g2", 5, 8}}),
                   ParagraphNode::make("p2", SpannedText("The boats knocked."))});
  int refreshes = 0;
  AnnotationsPanel panel(&live.controller, {});
  auto counted = panel.cubit().stream().listen([&](const AnnotationsPanelState&) { ++refreshes; });

  // Keep is the label of the green key. With the filter on, the title counts the entries shown,
  // here one of two.
  QTest::mouseClick(annotationChip(panel, "Keep"), Qt::LeftButton);
  EXPECT_EQ(panel.state().colorFilter, QStringLiteral("green"));
  EXPECT_EQ(panel.title()->text(), "1 Annotation");
  // The selected colour's chip clears the filter again.
  QTest::mouseClick(annotationChip(panel, "Keep"), Qt::LeftButton);
  EXPECT_EQ(panel.state().colorFilter, std::nullopt);
  // The filter is switched on again, so the first tile found below is the green one, g2, and not
  // the red one that comes earlier in the text.
  QTest::mouseClick(annotationChip(panel, "Keep"), Qt::LeftButton);

  // A jump sets a collapsed caret with its reason and marks its tile.
  auto* tile = panel.findChild<AnnotationTile*>(QStringLiteral("annotationTile"));
  ASSERT_NE(tile, nullptr);
  QTest::mouseClick(tile, Qt::LeftButton);
  EXPECT_EQ(panel.jumpedGroupId(), QStringLiteral("g2"));
  const auto& change = live.view->composer().latestSelectionChange();
  ASSERT_TRUE(change && change->selection);
  // The caret goes to offset 5, where the range of g2 starts in p1.
  EXPECT_EQ(*change->selection, DocumentSelection::collapsed(DocumentPosition::text("p1", 5)));
  EXPECT_EQ(change->reason, "annotationsPanel");
  // The tile is looked up anew, because the jump may have rebuilt the list.
  EXPECT_TRUE(panel.findChild<AnnotationTile*>(QStringLiteral("annotationTile"))->property("marked").toBool());

  // Three edits in one turn: one refresh after it.
  refreshes = 0;
  live.type("p2", " Again");
  live.type("p2", " and");
  live.view->editor().execute(std::make_shared<AddTextAttributionsRequest>(
      DocumentRange(DocumentPosition::text("p2", 0), DocumentPosition::text("p2", 3)),
      AttributionSet{annotations::AnnotationAttribution::make("green", "g3")}));
  // The edits have happened but the panel has not refreshed yet; it gathers them until the turn
  // ends.
  EXPECT_EQ(refreshes, 0);
  LiveEditor::turn();
  EXPECT_EQ(refreshes, 1);
  // The new green annotation passes the filter that is still set, so two of the three entries are
  // counted.
  EXPECT_EQ(panel.title()->text(), "2 Annotations");

  // The filter's colour gone: the filter goes with it, the list shows what is left.
  live.view->editor().execute(std::make_shared<RemoveTextAttributionsRequest>(
      DocumentRange(DocumentPosition::text("p1", 0), DocumentPosition::text("p2", 17)),
      AttributionSet{annotations::AnnotationAttribution::make("green", "g2"),
                     annotations::AnnotationAttribution::make("green", "g3")}));
  LiveEditor::turn();
  EXPECT_EQ(panel.state().colorFilter, std::nullopt);
  // Only the red annotation is left. It would be hidden if the green filter had stayed.
  EXPECT_EQ(panel.title()->text(), "1 Annotation");
}

TEST(AnnotationsPanelTest, ADocumentThatAppearsAfterThePanelOpenedIsFollowed) {
  // The controller starts without a view, so the panel has no document to read even though the
  // annotated one exists.
  LiveEditor live({annotatedParagraph("p", "Rain over.", {{"blue", "g1", 0, 3}})}, /*attach=*/false);
  AnnotationsPanel panel(&live.controller, {});
  EXPECT_EQ(panel.title()->text(), "0 Annotations");
  // Without a view a tap does nothing.
  panel.jumpTo(AnnotationEntry{"blue", "Rain", "p", 0, 4, "g1"});
  EXPECT_EQ(panel.jumpedGroupId(), std::nullopt);

  live.controller.attach(live.view.get());
  // Attaching updates the title without waiting for a turn.
  EXPECT_EQ(panel.title()->text(), "1 Annotation");
  live.type("p", " More");
  // An annotation added after the late attach must arrive as well, which shows that the panel
  // listens to the document and did not just read it once.
  live.view->editor().execute(std::make_shared<AddTextAttributionsRequest>(
      DocumentRange(DocumentPosition::text("p", 5), DocumentPosition::text("p", 8)),
      AttributionSet{annotations::AnnotationAttribution::make("red", "g2")}));
  LiveEditor::turn();
  EXPECT_EQ(panel.title()->text(), "2 Annotations");

  // New content from the owner replaces the document: the panel moves to it.
  BravaEditorWidgetInputs inputs = live.view->inputs();
  inputs.content = DocumentSerializer::toJson(MutableDocument({ParagraphNode::make("q", SpannedText("Fresh."))}));
  live.view->setInputs(inputs);
  // The new document has no annotations, so a panel still tied to the old one would keep showing
  // 2.
  EXPECT_EQ(panel.title()->text(), "0 Annotations");
}

}  // namespace
}  // namespace tellwick::editor
