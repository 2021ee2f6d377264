/*
 * Checks how document nodes turn into the view models that the block widgets display. Each test
 * builds a node, offers it to the whole list of block builders through blockViewModel and inspects
 * the answer. viewModelAs adds a cast to the expected class, so an answer from the wrong builder
 * shows up as a null pointer. The tests cover which builder answers, which defaults fill absent
 * fields, how callout types map to labels and icons, and when two view models count as equal.
 */
#include <gmock/gmock.h>

#include "brava_editor/core/paragraph_node.h"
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
#include "features/editor/presentation/widgets/ability_component.h"
#include "features/editor/presentation/widgets/callout_box_component.h"
#include "features/editor/presentation/widgets/custom_block_builders.h"
#include "features/editor/presentation/widgets/item_component.h"
#include "features/editor/presentation/widgets/quest_component.h"
#include "features/editor/presentation/widgets/recipe_component.h"
#include "features/editor/presentation/widgets/stat_block_component.h"

namespace tellwick::editor {
namespace {

// The builders are handed this default-constructed document, and the nodes under test are not put
// into it, so everything the tests expect has to come from the node itself.
const MutableDocument kBlockTestDocument;

// The view model the first answering builder makes, and how many answered.
std::pair<MutableComponentViewModelPtr, int> blockViewModel(const DocumentNode& node) {
  MutableComponentViewModelPtr first;
  int answers = 0;
  // The loop runs on after the first answer, so a second builder claiming the same node raises the
  // count instead of going unnoticed.
  for (const auto& builder : customBlockComponentBuilders()) {
    if (auto vm = builder->createViewModel(kBlockTestDocument, node)) {
      ++answers;
      if (!first) first = vm;
    }
  }
  return {first, answers};
}

// Null means either that no builder answered or that the first answer is of another class.
template <class VM>
std::shared_ptr<VM> viewModelAs(const DocumentNode& node) {
  return std::dynamic_pointer_cast<VM>(blockViewModel(node).first);
}

TEST(CustomBlockBuildersTest, EachBlockHasExactlyOneBuilder) {
  struct Case {
    NodePtr node;
    // Null marks a node that every builder has to decline.
    const char* viewModel;
  };
  // Given to the stat block alone, which is why the loop below expects a createdAt for id "s" and
  // for no other node.
  const MetadataMap created{{"createdAt", "2024-03-01T10:00:00.000Z"}};
  const std::vector<Case> cases = {
      {std::make_shared<StatBlockNode>("s", "5e", BlockFields{}, std::nullopt, std::nullopt, false, created),
       "StatBlockComponentViewModel"},
      {std::make_shared<ItemNode>("i", BlockFields{}), "ItemComponentViewModel"},
      {std::make_shared<QuestNode>("q", BlockFields{}), "QuestComponentViewModel"},
      {std::make_shared<AbilityNode>("a", BlockFields{}), "AbilityComponentViewModel"},
      {std::make_shared<RandomTableNode>("r", "d6", std::nullopt, QStringList{}), "RandomTableComponentViewModel"},
      {std::make_shared<RoomEntryNode>("e", "Hall", "", "", "", ""), "RoomEntryComponentViewModel"},
      {std::make_shared<DualDialogueNode>("d", "A", "x", "B", "y"), "DualDialogueComponentViewModel"},
      {std::make_shared<CalloutBoxNode>("c", "tip", "t"), "CalloutBoxComponentViewModel"},
      {std::make_shared<NpcDialogueNode>("n", "Olt", "Hi"), "NpcDialogueComponentViewModel"},
      {std::make_shared<DmNoteNode>("m", "secret", "GM"), "DmNoteComponentViewModel"},
      {std::make_shared<AffiliationNode>("f", BlockFields{}), "AffiliationComponentViewModel"},
      {std::make_shared<RecipeNode>("p", BlockFields{}), "RecipeComponentViewModel"},
      {std::make_shared<FootnoteDefinitionNode>("fn", 3, "Body"), "FootnoteDefinitionComponentViewModel"},
      {ParagraphNode::make("para", SpannedText(QStringLiteral("text"))), nullptr},
      {std::make_shared<DocumentSeparatorNode>("sep", "doc", "Chapter"), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node->typeName().toStdString());
    const auto [vm, answers] = blockViewModel(*c.node);
    // The paragraph and the separator get no answer, so there is no view model to look into and
    // the loop moves on.
    if (c.viewModel == nullptr) {
      EXPECT_EQ(answers, 0);
      continue;
    }
    // With zero answers vm is null, and the checks below would dereference it, so the test stops
    // here instead of going on.
    ASSERT_EQ(answers, 1);
    EXPECT_EQ(vm->typeName(), c.viewModel);
    EXPECT_EQ(vm->nodeId, c.node->id());
    EXPECT_EQ(vm->createdAt.has_value(), c.node->id() == "s");
    EXPECT_EQ(vm->opacity, 1.0);
    EXPECT_FALSE(vm->maxWidth);
  }
}

TEST(CustomBlockBuildersTest, MissingFieldsTakeTheirDefaults) {
  const auto item = viewModelAs<ItemComponentViewModel>(ItemNode("i", {}));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->name, "Unnamed Item");
  // Apart from the name, absent item fields come out as empty strings, not as placeholder text.
  for (const QString& empty :
       {item->rarity, item->itemType, item->description, item->flavorText, item->value, item->weight}) {
    EXPECT_EQ(empty, "");
  }

  const auto quest = viewModelAs<QuestComponentViewModel>(QuestNode("q", {{"name", "Find the bell"}}));
  EXPECT_EQ(quest->name, "Find the bell");
  EXPECT_EQ(quest->questType, "side");

  const auto recipe = viewModelAs<RecipeComponentViewModel>(RecipeNode("r", {{"output_item", "Bread"}}));
  // The name is not derived from what the recipe makes: it stays the default although output_item
  // is "Bread".
  EXPECT_EQ(recipe->name, "Unnamed Recipe");
  EXPECT_EQ(recipe->outputItem, "Bread");
  EXPECT_EQ(recipe->outputQuantity, "1");

  const auto stat = viewModelAs<StatBlockComponentViewModel>(StatBlockNode("s", "5e", {}, QString("c1")));
  EXPECT_EQ(stat->name, "Unnamed");
  EXPECT_EQ(stat->linkedCharacterId, QString("c1"));

  // A stored "expandedSections" that is not text opens the first section only.
  const AbilityNode ability("a", {{"levels", "3"}}, std::nullopt, true, {{"expandedSections", qint64{2}}});
  const auto abilityVm = viewModelAs<AbilityComponentViewModel>(ability);
  EXPECT_EQ(abilityVm->name, "Unnamed Ability");
  // The field is stored as the text "3"; the view model holds it as a number.
  EXPECT_EQ(abilityVm->levels, 3);
  EXPECT_EQ(abilityVm->expandedSections, (std::set<qint64>{0}));
  EXPECT_TRUE(abilityVm->isCollapsed);
}

TEST(CustomBlockBuildersTest, CalloutLabelsAndIcons) {
  struct Case {
    const char* type;
    const char* label;
    const char* icon;
  };
  // The last two rows pin the fallback. "note" has no entry of its own, and "Warning" differs from
  // "warning" only in case, so matching is case-sensitive and both are labelled "Info".
  const std::vector<Case> cases = {
      {"warning", "Warning", "warning_amber"},
      {"tip", "Tip", "lightbulb"},
      {"danger", "Danger", "dangerous"},
      {"info", "Info", "info"},
      {"note", "Info", "info"},
      {"Warning", "Info", "info"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const auto vm = viewModelAs<CalloutBoxComponentViewModel>(CalloutBoxNode("c", c.type, "Mind the gap"));
    ASSERT_TRUE(vm);
    EXPECT_EQ(vm->typeLabel, c.label);
    EXPECT_EQ(vm->typeIcon, c.icon);
    // The type is kept as given even when the label falls back, so "note" stays "note" beside the
    // label "Info".
    EXPECT_EQ(vm->calloutType, c.type);
  }
}

TEST(CustomBlockViewModelsTest, CopiesCompareAndHashByEveryDisplayValue) {
  const auto original = viewModelAs<ItemComponentViewModel>(ItemNode("i", {{"name", "Lamp"}, {"value", "5 gp"}}));
  // The static cast relies on copy() returning an object of the same class as its source.
  const auto copy = std::static_pointer_cast<ItemComponentViewModel>(original->copy());
  EXPECT_NE(copy.get(), original.get());
  EXPECT_EQ(*copy, *original);
  // Equal view models must hash alike. The reverse is not checked after the edits below, since
  // unequal objects may share a hash.
  EXPECT_EQ(copy->hash(), original->hash());

  // An edited value must redraw the card, so it must end equality.
  copy->value = "6 gp";
  EXPECT_FALSE(*copy == *original);
  // Each altered value is put back before the next one changes, so every inequality has a single
  // cause.
  copy->value = original->value;
  copy->selectionColor = Qt::blue;
  EXPECT_FALSE(*copy == *original);
  copy->selectionColor = original->selectionColor;
  copy->opacity = 0.5;
  EXPECT_FALSE(*copy == *original);

  // Same values in another class are not equal.
  const auto quest = viewModelAs<QuestComponentViewModel>(QuestNode("i", {}));
  EXPECT_FALSE(*quest == *original);
}

}  // namespace
}  // namespace tellwick::editor
