/*
 * Checks two operations on editor documents: finding the run of nodes that belongs to a heading,
 * and cloning a node under a new id. The search is tried on a prose document and a screenplay,
 * which mark their headings differently. For clones, the original's id is put back on the copy and
 * the two are compared, so that the id is the only difference allowed.
 */
#include "features/binder/domain/services/heading_sections.h"

#include <QUuid>
#include <gtest/gtest.h>

#include "brava_editor/core/document.h"
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/image_node.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/core/task_node.h"
#include "features/documents/domain/entities/ability_node.h"
#include "features/documents/domain/entities/affiliation_node.h"
#include "features/documents/domain/entities/callout_box_node.h"
#include "features/documents/domain/entities/dm_note_node.h"
#include "features/documents/domain/entities/dual_dialogue_node.h"
#include "features/documents/domain/entities/footnote_definition_node.h"
#include "features/documents/domain/entities/item_node.h"
#include "features/documents/domain/entities/npc_dialogue_node.h"
#include "features/documents/domain/entities/quest_node.h"
#include "features/documents/domain/entities/random_table_node.h"
#include "features/documents/domain/entities/recipe_node.h"
#include "features/documents/domain/entities/document_separator_node.h"
#include "features/documents/domain/entities/room_entry_node.h"
#include "features/documents/domain/entities/stat_block_node.h"
#include "platform/text/text_attribution.h"

namespace tellwick::binder {
namespace {

using editor::NodePtr;
using editor::ParagraphNode;

// Shared by the node makers below and raised before use, so ids stay unique across the documents
// built with them.
int sectionNodeId = 0;

// A prose heading is a paragraph whose blockType holds an attribution such as header2.
NodePtr heading(const char* type, const QString& text) {
  return ParagraphNode::make(QString::number(++sectionNodeId), SpannedText(text), 0,
                             {{QStringLiteral("blockType"), NamedTextAttribution::make(type)}});
}
// A scene heading is marked under another key, exportBlockType, and with a plain string, so
// neither search mode can take one kind for the other.
NodePtr scene(const QString& text) {
  return ParagraphNode::make(QString::number(++sectionNodeId), SpannedText(text), 0,
                             {{QStringLiteral("exportBlockType"), QStringLiteral("sceneHeading")}});
}
NodePtr body(const QString& text) { return ParagraphNode::make(QString::number(++sectionNodeId), SpannedText(text)); }
// A node that is not a paragraph, to show that a section runs on over such blocks.
NodePtr block() {
  return std::make_shared<const editor::RoomEntryNode>(QString::number(++sectionNodeId), "Hall", "", "", "", "");
}

TEST(HeadingSectionsTest, FindsTheNthHeadingAndWhereItsSectionEnds) {
  // 0 h2 Setup, 1 p, 2 h3 Detail, 3 p, 4 h1 Setup, 5 h2 Setup, 6 block, 7 h2 "" , 8 h3 Deep, 9 p, 10 h3 Next, 11 block
  const editor::MutableDocument prose({heading("header2", "Setup"), body("a"), heading("header3", "Detail"), body("b"),
                                       heading("header1", "Setup"), heading("header2", " Setup "), block(),
                                       heading("header2", ""), heading("header3", "Deep"), body("c"),
                                       heading("header3", "Next"), block()});
  // Node 2 is a prose heading with the same text as the scene at node 5, so a search that mixed up
  // the two kinds would stop too early.
  const editor::MutableDocument screenplay(
      {scene("INT. HOUSE"), body("x"), heading("header2", "EXT. ROAD"), scene(""), block(), scene("EXT. ROAD")});
  // The documents are held by pointer and must outlive the cases. The occurrence counts from zero
  // among the headings that match.
  struct Case {
    const char* name;
    const editor::MutableDocument* document;
    QString text;
    bool isScreenplay;
    int occurrence;
    std::optional<SectionRange> expected;
  };
  // A range holds the first and last node, both included, then 0 for an h2 or a scene and 1 for an
  // h3. The first Setup starts at 0, passes the deeper h3 at 2 and ends at 3, before the h1 at 4.
  // That h1 has the same text but is skipped, so occurrence 1 is node 5, whose spaces around
  // "Setup" do not matter; it ends at 6, before the h2 at 7. The last scene has nothing after it,
  // so its range is 5 to 5.
  const Case cases[] = {
      {"first Setup runs over its h3, stops before the h1", &prose, "Setup", false, 0, SectionRange{0, 3, 0}},
      {"the h1 is neither found nor counted", &prose, "Setup", false, 1, SectionRange{5, 6, 0}},
      {"a third Setup is none", &prose, "Setup", false, 2, std::nullopt},
      {"an h3 stops before the next h3", &prose, "Deep", false, 0, SectionRange{8, 9, 1}},
      {"the last heading runs to the last node, a block", &prose, "Next", false, 0, SectionRange{10, 11, 1}},
      {"an empty heading is Untitled", &prose, "Untitled", false, 0, SectionRange{7, 11, 0}},
      {"a scene runs over prose headings and blocks", &screenplay, "INT. HOUSE", true, 0, SectionRange{0, 2, 0}},
      {"an empty scene heading is Untitled Scene", &screenplay, "Untitled Scene", true, 0, SectionRange{3, 4, 0}},
      {"a screenplay ignores prose headings", &screenplay, "EXT. ROAD", true, 0, SectionRange{5, 5, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(findSectionByHeadingText(*c.document, c.text, c.isScreenplay, c.occurrence), c.expected) << c.name;
  }
}

void expectFreshV4Id(const NodePtr& copy, const NodePtr& original) {
  EXPECT_NE(copy->id(), original->id());
  // QUuid turns malformed text into a null id, so the first check covers the format and the second
  // the random version.
  const QUuid uuid(copy->id());
  EXPECT_FALSE(uuid.isNull()) << copy->id().toStdString();
  EXPECT_EQ(uuid.version(), QUuid::Random);
}

// Equal to the original in every field once the id is put back.
void expectSameButId(const NodePtr& original) {
  SCOPED_TRACE(original->typeName().toStdString());
  const NodePtr copy = cloneDocumentNode(original);
  // The checks below dereference the copy, so a null one has to stop here.
  ASSERT_TRUE(copy);
  expectFreshV4Id(copy, original);
  // A second clone of the same node gets yet another id, so the id cannot be derived from the
  // original's.
  EXPECT_NE(cloneDocumentNode(original)->id(), copy->id());
  const NodePtr back = copy->copyWithId(original->id());
  EXPECT_TRUE(editor::sameNode(back, original)) << copy->toString().toStdString();
  // Compared on the copy itself, so lost metadata is reported apart from the other fields.
  EXPECT_EQ(copy->metadata(), original->metadata());
}

TEST(HeadingSectionsTest, ClonesKeepEveryFieldUnderANewId) {
  SpannedText bold(QStringLiteral("Bold start"));
  // Covers only part of the text: a clone that kept the words but dropped or stretched the span
  // would no longer be equal.
  bold.addAttribution(NamedTextAttribution::make("bold"), CharRange{0, 3});
  // One attribution and one plain string, so both kinds of metadata value have to survive.
  editor::MetadataMap metadata{{QStringLiteral("blockType"), NamedTextAttribution::make("header2")},
                               {QStringLiteral("note"), QStringLiteral("kept")}};
  const NodePtr paragraph = ParagraphNode::make("p", bold, 2, metadata);
  const NodePtr task = std::make_shared<const editor::TaskNode>("t", true, SpannedText("Do"), 3, metadata);
  const NodePtr statBlock = std::make_shared<const editor::StatBlockNode>(
      "s", "dnd5e", editor::BlockFields{{"name", "Ogre"}}, QString("char-1"), QString("comp-1"), true, metadata);
  // Carries metadata of its own, to show that view state such as expandedSections is cloned along
  // with the rest.
  const NodePtr ability = std::make_shared<const editor::AbilityNode>(
      "a", editor::BlockFields{{"name", "Dash"}}, QString("comp-2"), false,
      editor::MetadataMap{{QStringLiteral("expandedSections"), QStringLiteral("all")}});
  // One node of each class that is covered; a new node class has to be added here. The NodePtr
  // wrappers give the list a single element type, which the loop needs because make_shared returns
  // a pointer to the concrete class.
  for (const NodePtr& node :
       {paragraph, task, statBlock, ability, NodePtr(editor::ListItemNode::ordered("l", SpannedText("One"), 1)),
        NodePtr(std::make_shared<const editor::HorizontalRuleNode>("hr")),
        NodePtr(std::make_shared<const editor::DocumentSeparatorNode>("sep", "doc-2", "Chapter 2")),
        NodePtr(std::make_shared<const editor::ImageNode>("img", "file:///a.png", metadata)),
        NodePtr(std::make_shared<const editor::AffiliationNode>("af", editor::BlockFields{{"name", "Guild"}},
                                                                QString("c3"), true, metadata)),
        NodePtr(std::make_shared<const editor::ItemNode>("it", editor::BlockFields{{"name", "Rope"}}, QString("c4"))),
        NodePtr(std::make_shared<const editor::QuestNode>("q", editor::BlockFields{{"name", "Find"}}, QString("c5"))),
        NodePtr(std::make_shared<const editor::RecipeNode>("r", editor::BlockFields{{"name", "Stew"}}, QString("c6"))),
        NodePtr(std::make_shared<const editor::CalloutBoxNode>("cb", "warning", "Careful", true, metadata)),
        NodePtr(std::make_shared<const editor::DmNoteNode>("dm", "Secret", "GM", QString("c7"), true, metadata)),
        NodePtr(std::make_shared<const editor::DualDialogueNode>("dd", "A", "Hi", "B", "Yo", true, metadata)),
        NodePtr(std::make_shared<const editor::FootnoteDefinitionNode>("fn", 4, "Source", metadata)),
        NodePtr(std::make_shared<const editor::NpcDialogueNode>("npc", "Bram", "Halt", QString("ch"), QString("c8"),
                                                                true, metadata)),
        NodePtr(std::make_shared<const editor::RandomTableNode>("rt", "d6", QString("Loot"), QStringList{"a", "b"},
                                                                QString("c9"), true, metadata)),
        NodePtr(std::make_shared<const editor::RoomEntryNode>("re", "Hall", "Read", "Desc", "Orcs", "Gold",
                                                              QString("c10"), true, metadata))}) {
    expectSameButId(node);
  }
  // Held in a variable because taskCopy is a bare pointer into it.
  const NodePtr taskClone = cloneDocumentNode(task);
  const auto* taskCopy = dynamic_cast<const editor::TaskNode*>(taskClone.get());
  // The cast succeeds only if the clone is still a task and not some more general node.
  ASSERT_NE(taskCopy, nullptr);
  // Cloning does not reset a finished task.
  EXPECT_TRUE(taskCopy->isComplete());
  EXPECT_EQ(taskCopy->indent(), 3);
}

}  // namespace
}  // namespace tellwick::binder
