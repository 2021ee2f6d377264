/*
 * Checks how document nodes turn into card content, that is an icon name, a title and a body, by
 * calling one function on nodes built in place. Nodes without a card give no value, so a caller
 * has to test the result before reading it.
 */
#include "features/editor/presentation/view/bionic_block_cards.h"

#include <gtest/gtest.h>

#include "features/documents/domain/entities/affiliation_node.h"
#include "features/documents/domain/entities/callout_box_node.h"
#include "features/documents/domain/entities/document_separator_node.h"
#include "features/documents/domain/entities/quest_node.h"
#include "features/documents/domain/entities/room_entry_node.h"

namespace tellwick::editing {
namespace {

using editor::AffiliationNode;
using editor::BlockFields;
using editor::CalloutBoxNode;
using editor::DocumentSeparatorNode;
using editor::QuestNode;
using editor::RoomEntryNode;

TEST(BionicBlockCardsTest, CardContentLeavesOutEmptyLinesAndBlocksWithoutACard) {
  // The empty description and treasure add neither a label nor a blank line to the body.
  EXPECT_EQ(bionicBlockCard(RoomEntryNode("r", "Crypt", "Cold air.", "", "Ghoul", "")),
            (BionicCardContent{"door_front_outlined", "Crypt", "Cold air.\nMonsters: Ghoul"}));
  // No quest type reads as a side quest; an empty name stays empty.
  EXPECT_EQ(bionicBlockCard(QuestNode("q", BlockFields{})),
            (BionicCardContent{"assignment_outlined", "Unnamed Quest", "Type: side"}));
  EXPECT_EQ(bionicBlockCard(QuestNode("q", BlockFields{{"name", ""}, {"description", "Find it"}}))->title, "");
  EXPECT_EQ(bionicBlockCard(QuestNode("q", BlockFields{{"name", ""}, {"description", "Find it"}}))->body,
            "Type: side\nFind it");
  // The title comes from the callout's type, "tip" becoming "Tip", not from its text.
  EXPECT_EQ(bionicBlockCard(CalloutBoxNode("c", "tip", "Rest often"))->title, "Tip");
  // An unknown type still gets a card, with the info icon as its fallback.
  EXPECT_EQ(bionicBlockCard(CalloutBoxNode("c", "odd", "x"))->icon, "info_outlined");
  EXPECT_EQ(bionicBlockCard(AffiliationNode("a", BlockFields{{"name", "Guild"}})), std::nullopt);
  EXPECT_EQ(bionicBlockCard(DocumentSeparatorNode("s", "d2", "Chapter 2")), std::nullopt);
}

}  // namespace
}  // namespace tellwick::editing
