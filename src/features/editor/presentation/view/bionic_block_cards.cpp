/*
 * Turns a custom block into the plain text of a card by testing the node against each known type
 * in turn and reading its fields. Most bodies are gathered in a small line builder that skips
 * empty values and joins the rest with line breaks; the others are put together directly. Nothing
 * is kept between calls and the node is only read, so a caller must ask again after a block
 * changes.
 */
#include "features/editor/presentation/view/bionic_block_cards.h"

#include <QStringList>

#include "features/documents/domain/entities/ability_node.h"
#include "features/documents/domain/entities/callout_box_node.h"
#include "features/documents/domain/entities/dm_note_node.h"
#include "features/documents/domain/entities/dual_dialogue_node.h"
#include "features/documents/domain/entities/footnote_definition_node.h"
#include "features/documents/domain/entities/item_node.h"
#include "features/documents/domain/entities/npc_dialogue_node.h"
#include "features/documents/domain/entities/quest_node.h"
#include "features/documents/domain/entities/random_table_node.h"
#include "features/documents/domain/entities/recipe_node.h"
#include "features/documents/domain/entities/room_entry_node.h"

namespace tellwick::editing {

namespace {

// Lines whose value is empty are left out; a label goes only before a value.
class BionicCardLines {
 public:
  // Tests the value before the label is put on, so a missing value takes its label with it. A room
  // with only "Gold" as treasure gives the single line "Treasure: Gold", with no blank lines for
  // the rest.
  BionicCardLines& add(const QString& value, const QString& label = {}) {
    if (!value.isEmpty()) lines_.append(label + value);
    return *this;
  }
  // Skips the empty test, for lines that must keep their place even without a value.
  BionicCardLines& always(const QString& line) {
    lines_.append(line);
    return *this;
  }
  QString joined() const { return lines_.join(QLatin1Char('\n')); }

 private:
  QStringList lines_;
};

}  // namespace

// The first matching type wins, so a node class derived from another one tested here would have to
// be tested before its base.
std::optional<BionicCardContent> bionicBlockCard(const editor::DocumentNode& node) {
  using namespace editor;
  if (const auto* room = dynamic_cast<const RoomEntryNode*>(&node)) {
    // The shipped icon font has no "door_front_door": the room card's own door.
    return BionicCardContent{"door_front_outlined", room->roomName(),
                             BionicCardLines()
                                 .add(room->readAloud())
                                 .add(room->description())
                                 .add(room->monsters(), "Monsters: ")
                                 .add(room->treasure(), "Treasure: ")
                                 .joined()};
  }
  if (const auto* recipe = dynamic_cast<const RecipeNode*>(&node)) {
    return BionicCardContent{"science_outlined", recipe->field("name", "Unnamed Recipe"),
                             BionicCardLines()
                                 .add(recipe->field("difficulty"), "Difficulty: ")
                                 .add(recipe->field("output_item"), "Output: ")
                                 .add(recipe->field("description"))
                                 .joined()};
  }
  if (const auto* table = dynamic_cast<const RandomTableNode*>(&node)) {
    BionicCardLines rows;
    // An empty row still gets its line, since leaving it out would separate the numbers from the
    // table's positions. The number is filled in before the row's text, so a "%1" typed in a row
    // is shown as it is.
    for (int i = 0; i < table->rows().size(); ++i) rows.always(QStringLiteral("%1. %2").arg(i + 1).arg(table->rows()[i]));
    return BionicCardContent{"casino_outlined", table->displayTitle(), rows.joined()};
  }
  if (const auto* quest = dynamic_cast<const QuestNode*>(&node)) {
    return BionicCardContent{"assignment_outlined", quest->field("name", "Unnamed Quest"),
                             BionicCardLines()
                                 .always("Type: " + quest->field("quest_type", "side"))
                                 .add(quest->field("description"))
                                 .joined()};
  }
  if (const auto* npc = dynamic_cast<const NpcDialogueNode*>(&node)) {
    // The quotation marks are added here, so an empty speech shows as a bare pair of quotes.
    return BionicCardContent{"chat_bubble_outline", npc->npcName(), "\"" + npc->dialogueText() + "\""};
  }
  if (const auto* item = dynamic_cast<const ItemNode*>(&node)) {
    return BionicCardContent{"inventory_2_outlined", item->field("name", "Unnamed Item"),
                             BionicCardLines()
                                 .add(item->field("item_type"), "Type: ")
                                 .add(item->field("rarity"), "Rarity: ")
                                 .add(item->field("description"))
                                 .joined()};
  }
  if (const auto* footnote = dynamic_cast<const FootnoteDefinitionNode*>(&node)) {
    return BionicCardContent{"format_list_numbered", QStringLiteral("Footnote %1").arg(footnote->footnoteNumber()),
                             footnote->bodyText()};
  }
  if (const auto* dual = dynamic_cast<const DualDialogueNode*>(&node)) {
    // Both speakers are written out without an empty test, so the body has a line for each: Ann
    // saying "Hi" and Ben saying "No" gives "Ann: Hi" over "Ben: No".
    return BionicCardContent{"people_outlined", "Dual Dialogue",
                             dual->character1() + ": " + dual->dialogue1() + "\n" + dual->character2() + ": " +
                                 dual->dialogue2()};
  }
  if (const auto* note = dynamic_cast<const DmNoteNode*>(&node)) {
    return BionicCardContent{"sticky_note_2_outlined", note->gmTitle(), note->noteText()};
  }
  if (const auto* callout = dynamic_cast<const CalloutBoxNode*>(&node)) {
    // The comparison is exact and case-sensitive, and any other type, an empty one included, falls
    // through to the Info card. A new callout type therefore shows as Info until it has a branch
    // of its own.
    const QString& type = callout->calloutType();
    if (type == QLatin1String("warning")) return BionicCardContent{"warning_amber_outlined", "Warning", callout->text()};
    if (type == QLatin1String("tip")) return BionicCardContent{"lightbulb_outlined", "Tip", callout->text()};
    if (type == QLatin1String("danger")) return BionicCardContent{"dangerous_outlined", "Danger", callout->text()};
    return BionicCardContent{"info_outlined", "Info", callout->text()};
  }
  if (const auto* ability = dynamic_cast<const AbilityNode*>(&node)) {
    return BionicCardContent{"auto_fix_high", ability->field("name", "Unnamed Ability"),
                             BionicCardLines()
                                 .add(ability->field("usage_type"), "Usage: ")
                                 .add(ability->field("speed_type"), "Speed: ")
                                 .add(ability->field("effect"))
                                 .joined()};
  }
  // No value means that the block has no plain card, which differs from a card with an empty body.
  return std::nullopt;
}

}  // namespace tellwick::editing
