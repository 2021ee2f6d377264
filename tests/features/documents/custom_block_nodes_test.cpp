/*
 * Checks the custom block nodes from three sides: the text copied for a selection, the values
 * derived from loosely typed fields and metadata, and what copyWith, equals and hash promise to
 * each other. The larger tests are tables of nodes walked by one loop, with SCOPED_TRACE naming
 * the row that failed. Nothing mutable is shared between the tests, so they can run in any order.
 */
#include <gmock/gmock.h>

#include "brava_editor/core/editor_exception.h"
#include "features/documents/domain/entities/ability_node.h"
#include "features/documents/domain/entities/affiliation_node.h"
#include "features/documents/domain/entities/callout_box_node.h"
#include "features/documents/domain/entities/dm_note_node.h"
#include "features/documents/domain/entities/document_separator_node.h"
#include "features/documents/domain/entities/dual_dialogue_node.h"
#include "features/documents/domain/entities/footnote_definition_node.h"
#include "features/documents/domain/entities/item_node.h"
#include "features/documents/domain/entities/npc_dialogue_node.h"
#include "features/documents/domain/entities/quest_node.h"
#include "features/documents/domain/entities/random_table_node.h"
#include "features/documents/domain/entities/recipe_node.h"
#include "features/documents/domain/entities/room_entry_node.h"
#include "features/documents/domain/entities/stat_block_node.h"

namespace tellwick::editor {
namespace {

// The two affinities differ, so the selection spans the whole node. The local static is built on
// the first call, and the returned reference stays valid for the rest of the run.
const UpstreamDownstreamNodeSelection& wholeNode() {
  static const UpstreamDownstreamNodeSelection s(TextAffinity::upstream, TextAffinity::downstream);
  return s;
}

TEST(CustomBlockNodes, CopyContent) {
  struct Case {
    const char* name;
    NodePtr node;
    std::optional<QString> expected;
  };
  // Rows with missing fields pin the fallback texts. For affiliations, "2" gains a plus sign, "-1"
  // keeps its own sign, "0" has none, and "lots" is treated as 0. An absent affiliation name
  // leaves an empty string between two spaces, so the double space in "[Renown]  (0)" is intended.
  // The random table count is not made singular: one row still reads "1 entries".
  const std::vector<Case> cases = {
      {"stat block without a name", std::make_shared<StatBlockNode>("s", "dnd5e", BlockFields{}), "Unnamed (dnd5e)"},
      {"random table without title",
       std::make_shared<RandomTableNode>("t", "d20", std::nullopt, QStringList{"a", "b", "c"}), "d20 Table: 3 entries"},
      {"random table with empty title", std::make_shared<RandomTableNode>("t", "d6", QString(), QStringList{}),
       "d6 Table: 0 entries"},
      {"random table titled", std::make_shared<RandomTableNode>("t", "d20", QStringLiteral("Loot"), QStringList{"a"}),
       "Loot (d20): 1 entries"},
      {"affiliation +2",
       std::make_shared<AffiliationNode>("a", BlockFields{{"change", "2"}, {"affiliation_name", "Harpers"}}),
       "[Renown] Harpers (+2)"},
      {"affiliation 0", std::make_shared<AffiliationNode>("a", BlockFields{{"change", "0"}}), "[Renown]  (0)"},
      {"affiliation -1",
       std::make_shared<AffiliationNode>("a", BlockFields{{"change", "-1"}, {"affiliation_type", "Fame"}}),
       "[Fame]  (-1)"},
      {"affiliation not a number", std::make_shared<AffiliationNode>("a", BlockFields{{"change", "lots"}}),
       "[Renown]  (0)"},
      {"callout note", std::make_shared<CalloutBoxNode>("c", "note", "Careful"), "[Info] Careful"},
      {"callout danger", std::make_shared<CalloutBoxNode>("c", "danger", "Hot"), "[Danger] Hot"},
      {"npc", std::make_shared<NpcDialogueNode>("n", "Mara", "Hello"), "Mara: \"Hello\""},
      {"dm note", std::make_shared<DmNoteNode>("d", "Lies", "Secret"), "[Secret] Lies"},
      {"dual dialogue", std::make_shared<DualDialogueNode>("d", "A", "x", "B", "y"), "A: x\nB: y"},
      {"footnote", std::make_shared<FootnoteDefinitionNode>("f", 3, "Body"), "[3] Body"},
      {"room", std::make_shared<RoomEntryNode>("r", "Hall", "", "", "", ""), "Hall"},
      {"item", std::make_shared<ItemNode>("i", BlockFields{}), "Unnamed Item"},
      {"quest", std::make_shared<QuestNode>("q", BlockFields{{"name", "Map"}}), "Map"},
      {"recipe", std::make_shared<RecipeNode>("r", BlockFields{}), "Unnamed Recipe"},
      {"ability", std::make_shared<AbilityNode>("a", BlockFields{}), "Unnamed Ability"},
  };
  // Equal affinities put both ends at the same side of the node, so nothing is selected.
  const UpstreamDownstreamNodeSelection collapsed(TextAffinity::downstream, TextAffinity::downstream);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.node->copyContent(wholeNode()), c.expected);
    // A collapsed selection has to give no value at all, which std::optional keeps distinct from
    // an empty string.
    EXPECT_EQ(c.node->copyContent(collapsed), std::nullopt);
  }
  // A block node has no text offsets, so a text selection is a caller error and throws instead of
  // returning nullopt.
  const StatBlockNode stat("s", "dnd5e", {});
  try {
    (void)stat.copyContent(TextNodeSelection(0, 1));
    // Reached only when copyContent returns normally; without it, a missing exception would let
    // the test pass.
    FAIL() << "expected an exception";
  } catch (const EditorException& e) {
    // The message carries the concrete class name, so renaming the class or rewording the text
    // breaks this check.
    EXPECT_EQ(e.message(), "StatBlockNode can only copy content from an UpstreamDownstreamNodeSelection.");
  }
}

TEST(CustomBlockNodes, DerivedProperties) {
  // Text that is not a number falls back to level 1, not 0.
  EXPECT_EQ(AbilityNode("a", {{"levels", "x"}}).levels(), 1);
  // Surrounding blanks are tolerated and the 0x prefix is honoured: " 0x10 " gives 16, not 10 or
  // the fallback 1.
  EXPECT_EQ(AbilityNode("a", {{"levels", " 0x10 "}}).levels(), 16);
  // The list is split at commas, the blank before 3 is ignored, and the unparsable x causes no
  // failure. Section 0 is in the result although the string does not name it.
  EXPECT_EQ(AbilityNode("a", {}, std::nullopt, false, {{"expandedSections", "1, 3,x"}}).expandedSections(),
            (std::set<qint64>{0, 1, 3}));
  EXPECT_EQ(AbilityNode("a", {}).expandedSections(), (std::set<qint64>{0}));
  // A metadata value of the wrong type, here a number instead of a string, acts like a missing
  // one: 7 is not taken as a section.
  EXPECT_EQ(AbilityNode("a", {}, std::nullopt, false, {{"expandedSections", 7}}).expandedSections(),
            (std::set<qint64>{0}));
  // The quantity is text, so the default is the string "1" and not a number.
  EXPECT_EQ(RecipeNode("r", {}).outputQuantity(), "1");
  EXPECT_EQ(FootnoteDefinitionNode("f", 12, "").marker(), "[12]");
}

// Every custom node: the copy keeps id and metadata, changes what it is
// given, and metadata takes no part in equality.
TEST(CustomBlockNodes, CopyWithEqualityAndHash) {
  // Each node built with this map is compared with a twin lacking it, and the copies must still
  // carry it.
  const MetadataMap meta{{"expandedSections", "1"}};
  struct Case {
    const char* name;
    NodePtr node;
    NodePtr sameButMetadata;
    NodePtr changed;  // the node's copyWith with one value given
  };
  // These stay typed as their concrete classes because copyWith takes a different set of named
  // arguments for each class; through the NodePtr stored in the table it could not be called this
  // way.
  const auto stat =
      std::make_shared<StatBlockNode>("s", "dnd5e", BlockFields{{"name", "Wolf"}}, "c1", "cmp", false, meta);
  const auto table = std::make_shared<RandomTableNode>("t", "d6", "Loot", QStringList{"a"}, "cmp", false, meta);
  const auto room = std::make_shared<RoomEntryNode>("r", "Hall", "a", "b", "c", "d", "cmp", false, meta);
  const auto dual = std::make_shared<DualDialogueNode>("d", "A", "x", "B", "y", false, meta);
  const auto callout = std::make_shared<CalloutBoxNode>("c", "tip", "t", false, meta);
  const auto npc = std::make_shared<NpcDialogueNode>("n", "Mara", "Hi", "c1", "cmp", false, meta);
  const auto note = std::make_shared<DmNoteNode>("m", "n", "T", "cmp", false, meta);
  const auto item = std::make_shared<ItemNode>("i", BlockFields{{"name", "x"}}, "cmp", false, meta);
  const auto quest = std::make_shared<QuestNode>("q", BlockFields{}, "cmp", false, meta);
  const auto recipe = std::make_shared<RecipeNode>("r", BlockFields{}, "cmp", false, meta);
  const auto ability = std::make_shared<AbilityNode>("a", BlockFields{}, "cmp", false, meta);
  const auto affiliation = std::make_shared<AffiliationNode>("f", BlockFields{}, "cmp", false, meta);
  const auto footnote = std::make_shared<FootnoteDefinitionNode>("fn", 2, "body", meta);
  // The twin in each row omits both the trailing false and the metadata, so its equality also
  // depends on the omitted flag defaulting to false. The separator row builds its changed node
  // with the constructor instead of copyWith.
  const std::vector<Case> cases = {
      {"stat block", stat, std::make_shared<StatBlockNode>("s", "dnd5e", BlockFields{{"name", "Wolf"}}, "c1", "cmp"),
       stat->copyWith({.isCollapsed = true})},
      {"random table", table, std::make_shared<RandomTableNode>("t", "d6", "Loot", QStringList{"a"}, "cmp"),
       table->copyWith({.clearTitle = true})},
      {"room entry", room, std::make_shared<RoomEntryNode>("r", "Hall", "a", "b", "c", "d", "cmp"),
       room->copyWith({.treasure = "gold"})},
      {"dual dialogue", dual, std::make_shared<DualDialogueNode>("d", "A", "x", "B", "y"),
       dual->copyWith({.dialogue2 = "z"})},
      {"callout", callout, std::make_shared<CalloutBoxNode>("c", "tip", "t"),
       callout->copyWith({.calloutType = "info"})},
      {"npc dialogue", npc, std::make_shared<NpcDialogueNode>("n", "Mara", "Hi", "c1", "cmp"),
       npc->copyWith({.dialogueText = "Bye"})},
      {"dm note", note, std::make_shared<DmNoteNode>("m", "n", "T", "cmp"), note->copyWith({.gmTitle = "U"})},
      {"item", item, std::make_shared<ItemNode>("i", BlockFields{{"name", "x"}}, "cmp"),
       item->copyWith({.fields = BlockFields{{"name", "y"}}})},
      {"quest", quest, std::make_shared<QuestNode>("q", BlockFields{}, "cmp"), quest->copyWith({.isCollapsed = true})},
      {"recipe", recipe, std::make_shared<RecipeNode>("r", BlockFields{}, "cmp"),
       recipe->copyWith({.isCollapsed = true})},
      {"ability", ability, std::make_shared<AbilityNode>("a", BlockFields{}, "cmp"),
       ability->copyWith({.isCollapsed = true})},
      {"affiliation", affiliation, std::make_shared<AffiliationNode>("f", BlockFields{}, "cmp"),
       affiliation->copyWith({.isCollapsed = true})},
      {"footnote definition", footnote, std::make_shared<FootnoteDefinitionNode>("fn", 2, "body"),
       footnote->copyWith({.bodyText = "new"})},
      {"separator", std::make_shared<DocumentSeparatorNode>("s", "d", "T", meta),
       std::make_shared<DocumentSeparatorNode>("s", "d", "T"), std::make_shared<DocumentSeparatorNode>("s", "d", "U")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.node->equals(*c.sameButMetadata));
    // Equal nodes must hash alike, so metadata has to stay out of the hash as well as out of
    // equals.
    EXPECT_EQ(c.node->hash(), c.sameButMetadata->hash());
    // Only inequality is required here. Hashes of changed nodes are not compared, since a field
    // change may leave the hash as it was.
    EXPECT_FALSE(c.node->equals(*c.changed));
    EXPECT_EQ(c.changed->id(), c.node->id());
    // The changed separator was constructed without metadata, so there is nothing carried over to
    // compare.
    if (c.changed->typeName() != "DocumentSeparatorNode") {
      EXPECT_EQ(c.changed->metadata(), meta);
    }
  }

  // What each copy keeps and clears.
  EXPECT_EQ(stat->copyWith({.clearLinkedCharacterId = true})->linkedCharacterId(), std::nullopt);
  EXPECT_EQ(stat->copyWith({.linkedCharacterId = "c2"})->linkedCharacterId(), QStringLiteral("c2"));
  // Changing the system leaves the compendium link alone; only values named in the call change.
  EXPECT_EQ(stat->copyWith({.system = "pf2e"})->linkedCompendiumId(), QStringLiteral("cmp"));
  // The clear flag wins when a new title is given in the same call: "New" is dropped and the title
  // ends up absent.
  EXPECT_EQ(table->copyWith({.title = "New", .clearTitle = true})->title(), std::nullopt);
  // Given fields replace the whole map and are not merged into it: five entries go in, and only z
  // remains.
  const BlockFields five{{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}};
  EXPECT_EQ(ItemNode("i", five).copyWith({.fields = BlockFields{{"z", "9"}}})->fields(), (BlockFields{{"z", "9"}}));
  EXPECT_EQ(npc->copyWith({.npcName = "Bo"})->linkedCharacterId(), QStringLiteral("c1"));
  EXPECT_EQ(footnote->copyWith({.bodyText = "new"})->footnoteNumber(), 2);
  // Nodes differing only in their field maps share a hash but are not equal.
  const ItemNode a("i", {{"k", "1"}});
  const ItemNode b("i", {{"k", "2"}});
  EXPECT_FALSE(a.equals(b));
  // This pins that the field map does not feed the hash. Adding it there would be legal for
  // equality but would break this expectation.
  EXPECT_EQ(a.hash(), b.hash());
  // Different classes with the same fields never compare equal.
  EXPECT_FALSE(ItemNode("x", {}).equals(QuestNode("x", {})));
}

}  // namespace
}  // namespace tellwick::editor
