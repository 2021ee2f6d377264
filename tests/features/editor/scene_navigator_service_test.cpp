/*
 * Checks how a document's nodes become navigator entries, in prose and in screenplay mode, and
 * which page each entry lands on. Small builders make paragraphs whose metadata carries the block
 * kind; a test puts them into a MutableDocument and extractEntries reads it with a flag that is
 * false for prose and true for screenplay. Expected pages are written as the lines before the
 * heading divided by 55, plus 1, so a heading with nothing before it is on page 1.0.
 */
#include "features/editor/data/services/scene_navigator_service.h"

#include <gmock/gmock.h>

#include "brava_editor/core/document.h"
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"

namespace tellwick::editing {
namespace {

using editor::MetadataMap;
using editor::MutableDocument;
using editor::NodePtr;
using editor::ParagraphNode;

// Shared by the tests of this file and never reset, so ids from para() do not repeat, but their
// numbers depend on which tests ran before. A test that needs an id reads it back from the
// document.
int sceneTestCounter = 0;

NodePtr para(const QString& text, MetadataMap metadata = {}) {
  return ParagraphNode::make(QStringLiteral("n%1").arg(++sceneTestCounter), SpannedText(text), 0, metadata);
}
NodePtr heading(const QString& level, const QString& text) {
  return para(text, {{"blockType", NamedTextAttribution::make(level)}});
}
NodePtr script(const QString& kind, const QString& text) { return para(text, {{"exportBlockType", kind}}); }

// Makes a new node on each pass, because pushing one node several times would repeat its id within
// the document.
std::vector<NodePtr> repeated(int count, const QString& text) {
  std::vector<NodePtr> nodes;
  for (int i = 0; i < count; ++i) nodes.push_back(para(text));
  return nodes;
}

// The nodes in front of a heading and the page expected for it. The heading itself is not part of
// the case; the test's loop appends it.
struct PageCase {
  const char* name;
  std::vector<NodePtr> before;
  double page;
};

TEST(SceneNavigatorTest, ProsePagesCountLinesBeforeTheHeading) {
  std::vector<NodePtr> afterH4 = {heading("header4", QString(63, 'x'))};  // two lines, no heading extra
  std::vector<NodePtr> listed = {editor::ListItemNode::unordered("li", SpannedText(QStringLiteral("  a  ")))};
  listed.push_back(std::make_shared<const editor::HorizontalRuleNode>("hr"));
  // Prose lines hold 62 characters: 620 characters make 10 lines, so the heading is at 10 / 55 +
  // 1, about 1.18, while 63 characters spill onto a second line. A level-two heading costs its own
  // line plus two, hence 3 / 55 + 1.
  const std::vector<PageCase> cases = {
      {"first heading", {}, 1.0},
      {"55 one-line paragraphs", repeated(55, "line"), 2.0},
      {"one 620-character paragraph", {para(QString(620, 'a'))}, 10.0 / 55 + 1},
      {"an empty paragraph is one line", {para("   ")}, 1.0 / 55 + 1},
      {"a heading adds two lines", {heading("header2", "Part")}, 3.0 / 55 + 1},
      {"a fourth-level heading counts as a paragraph", afterH4, 2.0 / 55 + 1},
      {"list items count untrimmed, rules nothing", listed, 1.0 / 55 + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<NodePtr> nodes = c.before;
    // Appended last, so back() finds it even when the case has a listed heading of its own, such
    // as "Part". The spaces around the text show that entries are trimmed.
    nodes.push_back(heading("header1", "  Target  "));
    const auto entries = SceneNavigatorService::extractEntries(MutableDocument(nodes), false);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().text, "Target");
    EXPECT_DOUBLE_EQ(entries.back().page, c.page);
  }
}

TEST(SceneNavigatorTest, ProseListsLevelsOneToThree) {
  const MutableDocument doc({heading("header1", "One"), heading("header2", "Two"), heading("header3", " "),
                             heading("header4", "Four"), heading("header6", "Six"), para("text"),
                             script("sceneHeading", "INT. HOUSE")});
  // Three of the seven nodes qualify. Heading levels four and six, the plain paragraph and the
  // script scene heading are passed over in prose mode.
  const auto entries = SceneNavigatorService::extractEntries(doc, false);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].toString(),
            "SceneEntry(nodeId: " + doc.getNodeAt(0)->id() +
                ", text: \"One\", type: SceneEntryType.h1, nestingLevel: 0, page: 1.0, sceneNumber: null)");
  EXPECT_EQ(entries[1].type, SceneEntryType::h2);
  EXPECT_EQ(entries[1].nestingLevel, 1);
  // A blank heading is still listed, under a fallback text, so it keeps its place in the
  // navigator.
  EXPECT_EQ(entries[2].text, "Untitled");
  EXPECT_EQ(entries[2].nestingLevel, 2);
  EXPECT_TRUE(SceneNavigatorService::extractEntries(MutableDocument(), false).empty());
  EXPECT_TRUE(SceneNavigatorService::extractEntries(MutableDocument(), true).empty());
}

TEST(SceneNavigatorTest, ScreenplayPagesFollowTheBlockKinds) {
  // The kind decides both the wrap width and the blank lines. A 26-character parenthetical breaks
  // at 25 into two lines and adds no blank; a 36-character cue takes two lines plus one blank, so
  // the next heading is at 3 / 55 + 1.
  const std::vector<PageCase> cases = {
      {"a 40-character scene heading: one line and three blank",
       {script("sceneHeading", QString(40, 'S'))},
       4.0 / 55 + 1},
      {"a cue of 36 characters: two lines and one blank", {script("characterName", QString(36, 'C'))}, 3.0 / 55 + 1},
      {"a parenthetical wraps at 25", {script("parenthetical", QString(26, 'p'))}, 2.0 / 55 + 1},
      {"an unknown kind counts as a paragraph", {script("noSuchKind", QString(62, 'u'))}, 1.0 / 55 + 1},
      {"no kind counts as action", {para(QString(63, 'a'))}, 2.0 / 55 + 1},
      {"transition", {script("transition", "CUT TO:")}, 4.0 / 55 + 1},
      {"centered", {script("centered", "THE END")}, 2.0 / 55 + 1},
      {"act break", {script("actBreak", "ACT ONE")}, 4.0 / 55 + 1},
      {"list items count as action",
       {editor::ListItemNode::unordered("li", SpannedText(QString(63, 'l')))},
       2.0 / 55 + 1},
      {"rules add nothing", {std::make_shared<const editor::HorizontalRuleNode>("hr")}, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<NodePtr> nodes = c.before;
    nodes.push_back(script("sceneHeading", "EXT. FIELD - DAY"));
    const auto entries = SceneNavigatorService::extractEntries(MutableDocument(nodes), true);
    ASSERT_FALSE(entries.empty());
    // Numbers start at 1, so the last entry's number equals the entry count: 2 when the case
    // itself holds a scene heading, otherwise 1.
    EXPECT_EQ(entries.back().sceneNumber, static_cast<int>(entries.size()));
    EXPECT_DOUBLE_EQ(entries.back().page, c.page);
  }
}

TEST(SceneNavigatorTest, ScreenplayNumbersOnlySceneHeadings) {
  const MutableDocument doc({script("sceneHeading", "INT. A"), heading("header1", "Not a scene"),
                             script("characterName", "ANNA"), script("sceneHeading", "   ")});
  // The prose heading and the cue between the two scenes use up no number, so the blank scene
  // heading is scene 2 although it is the fourth node.
  const auto entries = SceneNavigatorService::extractEntries(doc, true);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (SceneEntry{doc.getNodeAt(0)->id(), "INT. A", SceneEntryType::sceneHeading, 0, 1.0, 1}));
  EXPECT_EQ(entries[1].text, "Untitled Scene");
  EXPECT_EQ(entries[1].sceneNumber, 2);
  EXPECT_NE(entries[0].hash(), entries[1].hash());
}

}  // namespace
}  // namespace tellwick::editing
