/*
 * Covers two side panels that read the live document: one lists scenes or headings and moves the
 * caret to them, the other counts dialogue per speaker. The counting is tested first as a plain
 * function, also with blocks kept between counts, and then through the panel. Edits show after
 * LiveEditor::turn, while changing the layout or attaching a view updates a panel directly. A
 * shared script with known word counts feeds the dialogue tests.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QToolButton>

#include "features/editor/presentation/side_panels/dialogue_stats_panel.h"
#include "features/editor/presentation/side_panels/scene_navigator_panel.h"
#include "side_panels_support.h"

namespace tellwick::editor {
namespace {

using side_panels_test::headingNode;
using side_panels_test::labelTexts;
using side_panels_test::LiveEditor;
using side_panels_test::scriptNode;
using exporting::WritingLayoutType;

QStringList sidePanelEmptyMessage(const QWidget& panel) { return labelTexts(&panel, QStringLiteral("emptyMessage")); }

TEST(SceneNavigatorPanelTest, ListsScenesOrHeadingsWithTheirMarks) {
  // The blank scene heading still counts as a scene and gets a substitute title. The action line
  // and the ordinary heading are ignored while the screenplay layout is on.
  LiveEditor script({scriptNode("s1", "sceneHeading", "INT. KITCHEN - NIGHT"), scriptNode("a1", "action", "Rain."),
                     scriptNode("s2", "sceneHeading", "   "), headingNode("h", 2, "Part Two")});
  SceneNavigatorPanel panel(&script.controller, true, {});
  EXPECT_EQ(panel.title()->text(), "2 Scenes");
  EXPECT_EQ(labelTexts(&panel, "entryText"), (QStringList{"INT. KITCHEN - NIGHT", "Untitled Scene"}));
  EXPECT_EQ(labelTexts(&panel, "sceneNumber"), (QStringList{"1", "2"}));
  EXPECT_EQ(labelTexts(&panel, "entryPage"), (QStringList{"p1", "p1"}));

  // The layout becomes prose: headings, tagged, indented by level and regular below level 1.
  panel.setScreenplay(false);
  // The title has no singular form, so one heading still reads 1 Headings.
  EXPECT_EQ(panel.title()->text(), "1 Headings");
  EXPECT_EQ(labelTexts(&panel, "headingTag"), QStringList{"H2"});
  auto* text = panel.findChild<QLabel*>(QStringLiteral("entryText"));
  EXPECT_FALSE(text->font().bold());
  // The base margin is 12, and a level 2 heading adds one step of 16.
  EXPECT_EQ(text->parentWidget()->layout()->contentsMargins().left(), 12 + 16);
}

TEST(SceneNavigatorPanelTest, EmptyMessagesAndPageLabels) {
  LiveEditor script({scriptNode("a", "action", "Nothing happens.")});
  // The same document serves both panels; the flag alone selects which of the two messages is
  // shown.
  SceneNavigatorPanel scenes(&script.controller, true, {});
  EXPECT_EQ(sidePanelEmptyMessage(scenes), QStringList{"No scene headings found.\nAdd a scene heading (INT./EXT.) to see it here."});
  SceneNavigatorPanel headings(&script.controller, false, {});
  EXPECT_EQ(sidePanelEmptyMessage(headings), QStringList{"No headings found.\nAdd H1, H2, or H3 headings to see them here."});

  // The page is rounded to the nearest whole number, so 3.6 reads p4 and 2.4 reads p2.
  for (const auto& [page, label] : {std::pair{1.0, "p1"}, std::pair{3.6, "p4"}, std::pair{2.4, "p2"}}) {
    EXPECT_EQ(scenePageLabel(page), QString::fromLatin1(label)) << page;
  }
  // A position of 0.5 gives no label at all.
  EXPECT_EQ(scenePageLabel(0.5), std::nullopt);
}

TEST(SceneNavigatorPanelTest, ATapPutsTheCaretAtTheEntryAndOnlyWithAView) {
  LiveEditor script({scriptNode("s1", "sceneHeading", "INT. KITCHEN"), scriptNode("s2", "sceneHeading", "EXT. ROAD")},
                    /*attach=*/false);
  SceneNavigatorPanel panel(&script.controller, true, {});
  // The entry is built by hand because the panel has no view yet and so lists nothing that could
  // be tapped.
  const editing::SceneEntry road{"s2", "EXT. ROAD", editing::SceneEntryType::sceneHeading, 0, 1, 2};
  panel.selectEntry(road);
  // Without a view there is no caret to move, so the row must not be remembered as selected
  // either.
  EXPECT_EQ(panel.selectedNodeId(), std::nullopt);

  script.controller.attach(script.view.get());
  // Attaching the view fills the list at once, with no turn needed.
  ASSERT_EQ(panel.entries().size(), 2U);
  auto rows = panel.findChildren<QFrame*>(QStringLiteral("sceneRow"));
  ASSERT_EQ(rows.size(), 2);
  QTest::mouseClick(rows[1], Qt::LeftButton);
  EXPECT_EQ(panel.selectedNodeId(), QStringLiteral("s2"));
  const auto& change = script.view->composer().latestSelectionChange();
  ASSERT_TRUE(change && change->selection);
  // Selecting a scene places a collapsed caret at the very start of its heading.
  EXPECT_EQ(*change->selection, DocumentSelection::collapsed(DocumentPosition::text("s2", 0)));
  EXPECT_EQ(change->reason, "sceneNavigator");

  // The selection lasts across refreshes; only the selected row is marked.
  script.type("s1", " - DAY");
  LiveEditor::turn();
  QStringList marked;
  // The rows are searched for again after the refresh, since the pointers taken before the edit
  // may no longer be valid.
  for (auto* row : panel.findChildren<QFrame*>(QStringLiteral("sceneRow"))) {
    if (row->property("selected").toBool()) marked << row->findChild<QLabel*>("entryText")->text();
  }
  EXPECT_EQ(marked, QStringList{"EXT. ROAD"});
  // The renamed first scene proves that the refresh really took place while the second one stayed
  // selected.
  EXPECT_EQ(labelTexts(&panel, "entryText").first(), "INT. KITCHEN - DAY");
}

// Holds the awkward cases on purpose: an image between two lines of one speech, a cue in lower
// case, and the same speaker with (V.O.), (CONT'D) and ^ added. Other tests rely on the positions
// in this list and on its word counts, so changing a line means changing their numbers.
std::vector<NodePtr> dialogueScript() {
  return {scriptNode("s1", "sceneHeading", "INT. FLAT - DAY"),
          scriptNode("c1", "characterName", "BOB"),
          scriptNode("d1", "dialogue", "Where were you?"),
          std::make_shared<ImageNode>("img", "https://example.com/a.png"),
          scriptNode("d2", "dialogue", "Tell me."),
          scriptNode("c2", "characterName", "ann"),
          scriptNode("d3", "dialogue", "Out."),
          scriptNode("s2", "sceneHeading", "EXT. ROAD - DAY"),
          scriptNode("c3", "characterName", "Bob (V.O.)"),
          scriptNode("d4", "dialogue", "Fine."),
          scriptNode("c4", "characterName", "BOB (CONT'D) ^"),
          scriptNode("d5", "dialogue", "Be that way, then.")};
}

TEST(DialogueStatsTest, CuesOfOneSpeakerCountTogetherAcrossScenesAndImages) {
  MutableDocument document(dialogueScript());
  const auto stats = computeDialogueStats(document, WritingLayoutType::screenplay,
                                          editing::DialogueStatsSortOrder::byWordCount);
  // The four spellings with and without additions come down to two speakers, BOB and ANN.
  ASSERT_EQ(stats.size(), 2U);
  EXPECT_EQ(stats[0].name, "BOB");
  EXPECT_EQ(stats[0].lines, 4);  // the image between two lines breaks nothing
  // The terms are the words of d1, d2, d4 and d5, 10 in all.
  EXPECT_EQ(stats[0].words, 3 + 2 + 1 + 4);
  // A speaker's scenes are counted once each: BOB speaks twice in the second scene and still has
  // 2.
  EXPECT_EQ(stats[0].scenes, 2);
  EXPECT_EQ(stats[1].name, "ANN");
  // Shares are fractions of the whole, compared with a tolerance because they are floating point.
  EXPECT_NEAR(stats[0].share + stats[1].share, 1.0, 1e-9);

  // The nodes as the serializer reads them: headings by level, scalar metadata, other nodes empty.
  EXPECT_EQ(dialogueStatsNodeJson(*headingNode("h", 1, "Act One")),
            (Json{{"type", "header1"}, {"text", {{"text", "Act One"}}}}));
  EXPECT_EQ(dialogueStatsNodeJson(*scriptNode("c", "characterName", "BOB")),
            (Json{{"type", "paragraph"}, {"text", {{"text", "BOB"}}}, {"metadata", {{"exportBlockType", "characterName"}}}}));
  // An image becomes a paragraph with a plain empty string as its text, so it holds its place
  // without adding words.
  EXPECT_EQ(dialogueStatsNodeJson(ImageNode("img", "https://example.com/a.png")),
            (Json{{"type", "paragraph"}, {"text", ""}}));
}

TEST(DialogueStatsTest, BlocksKeptFromTheLastCountFollowReplacedMovedAndRemovedNodes) {
  // Counts from nothing on each call and serves as the reference for the counts that reuse kept
  // blocks.
  const auto fresh = [](const std::vector<NodePtr>& nodes, WritingLayoutType layout) {
    return computeDialogueStats(MutableDocument(nodes), layout, editing::DialogueStatsSortOrder::alphabetical);
  };
  // Passed to every reusing count in this test, so what one call leaves in it is there for the
  // next. Reuse must not change a result.
  DialogueStatsNodeBlocks kept;
  const auto counted = [&](const std::vector<NodePtr>& nodes, WritingLayoutType layout) {
    return computeDialogueStats(MutableDocument(nodes), layout, editing::DialogueStatsSortOrder::alphabetical, &kept);
  };
  std::vector<NodePtr> nodes = dialogueScript();
  // The first count starts with nothing kept and fills the blocks for those that follow.
  ASSERT_EQ(counted(nodes, WritingLayoutType::screenplay), fresh(nodes, WritingLayoutType::screenplay));

  std::vector<NodePtr> edited = nodes;
  // The id stays d1 while the node is a new one, so blocks matched by id alone would give the old
  // word count.
  edited[2] = scriptNode("d1", "dialogue", "Now the line is much longer than it was.");  // replaced
  std::swap(edited[3], edited[4]);                                                   // moved
  edited.pop_back();                                                                 // removed
  edited.push_back(scriptNode("c9", "characterName", "CLEO"));                       // added
  edited.push_back(scriptNode("d9", "dialogue", "Hello."));
  // The same kept blocks go through three layouts in a row, so a block built for one layout must
  // not be used wrongly in another.
  for (WritingLayoutType layout : {WritingLayoutType::screenplay, WritingLayoutType::stagePlay, WritingLayoutType::prose}) {
    EXPECT_EQ(counted(edited, layout), fresh(edited, layout)) << int(layout);
  }
  // Back to the first list: d1 has its old text again and d5 returns, after the blocks have been
  // through other nodes and layouts.
  EXPECT_EQ(counted(nodes, WritingLayoutType::screenplay), fresh(nodes, WritingLayoutType::screenplay));
}

TEST(DialogueStatsPanelTest, TilesSortBarAndEmptyState) {
  LiveEditor prose({ParagraphNode::make("p", SpannedText("It was a dark night."))});
  DialogueStatsPanel empty(&prose.controller, WritingLayoutType::prose, {});
  EXPECT_EQ(empty.title()->text(), "Dialogue Statistics");
  // The panel is not shown here, so isVisible would be false in any case. isHidden tells whether
  // the bar itself was hidden.
  EXPECT_TRUE(empty.sortBar()->isHidden());
  EXPECT_EQ(sidePanelEmptyMessage(empty),
            QStringList{"No dialogue found.\nAdd character names and dialogue blocks to see statistics here."});

  LiveEditor script(dialogueScript());
  DialogueStatsPanel panel(&script.controller, WritingLayoutType::screenplay, {});
  EXPECT_EQ(panel.title()->text(), "Dialogue Statistics (2)");
  EXPECT_FALSE(panel.sortBar()->isHidden());
  EXPECT_EQ(labelTexts(&panel, "name"), (QStringList{"BOB", "ANN"}));
  // BOB has 10 of the 11 words and ANN has 1, which gives 90.9 and 9.1 percent.
  EXPECT_EQ(labelTexts(&panel, "share"), (QStringList{"90.9%", "9.1%"}));
  EXPECT_EQ(labelTexts(&panel, "lines"), (QStringList{"4 lines", "1 lines"}));
  // Words divided by lines: 10 / 4 = 2.5 for BOB and 1 / 1 for ANN.
  EXPECT_EQ(labelTexts(&panel, "average"), (QStringList{"2.5 avg", "1.0 avg"}));

  // A-Z: the ranks follow the names, not the amount spoken.
  for (auto* chip : panel.sortBar()->findChildren<QToolButton*>("sortChip")) {
    if (chip->text() == "A-Z") QTest::mouseClick(chip, Qt::LeftButton);
  }
  EXPECT_EQ(panel.sortOrder(), editing::DialogueStatsSortOrder::alphabetical);
  EXPECT_EQ(labelTexts(&panel, "name"), (QStringList{"ANN", "BOB"}));
  EXPECT_EQ(labelTexts(&panel, "rank"), (QStringList{"1", "2"}));

  // Dialogue before any cue is not counted; the panel follows the edit.
  script.type("d3", " Now.");
  LiveEditor::turn();
  // The edited line belongs to ANN, who is first in A-Z order, and it has grown from one word to
  // two.
  EXPECT_EQ(labelTexts(&panel, "words").first(), "2 words");

  // Narrower than its title, the header cuts it with an ellipsis, says the
  // whole of it as a tooltip and keeps the close button inside the panel.
  panel.setFixedWidth(160);
  panel.show();
  // The width of the title is settled by the layout, so the panel is shown and its events are
  // processed before anything is measured.
  QApplication::processEvents();
  panel.grab();
  QLabel* title = panel.title();
  // The label's text stays whole and only its drawing is shortened, so the full text can be
  // measured against the narrower label.
  EXPECT_LT(title->width(), title->fontMetrics().horizontalAdvance(title->text()));
  EXPECT_EQ(title->toolTip(), "Dialogue Statistics (2)");
  auto* close = panel.findChild<QWidget*>("panelClose");
  ASSERT_TRUE(close);
  // Maps the button's right edge into the panel's coordinates, where it must not lie beyond the
  // panel's width.
  EXPECT_LE(close->mapTo(&panel, QPoint(close->width(), 0)).x(), panel.width());
  // Wide enough for the whole title, so the tooltip set while it was cut has to go again.
  panel.setFixedWidth(400);
  QApplication::processEvents();
  panel.grab();
  EXPECT_TRUE(title->toolTip().isEmpty()) << "whole, no tooltip";
}

}  // namespace
}  // namespace tellwick::editor
