#pragma once

// The only way the app's block nodes and a paragraph's metadata change: one
// request per node class, answered by a command that puts in the node's copy.
// The commands run inside the editor's transaction, so every such change is
// undone and redone like typing.
//
// A replace request carries its node class's copy values (`Node::Changes`):
// a value left empty keeps the node's own. Two replace requests of one class
// are equal when they address the same node, whatever values they carry.

#include "brava_editor/core/editor.h"
#include "brava_editor/core/paragraph_node.h"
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
#include "features/documents/domain/entities/room_entry_node.h"
#include "features/documents/domain/entities/stat_block_node.h"

namespace tellwick::editor {

// The node class's short name in request and command names ("StatBlock").
template <class Node>
struct BlockNodeKind;
#define TELLWICK_BLOCK_NODE_KIND(Node, Kind)                             \
  template <>                                                            \
  struct BlockNodeKind<Node> {                                           \
    static QString name() { return QStringLiteral(#Kind); }              \
  };
TELLWICK_BLOCK_NODE_KIND(StatBlockNode, StatBlock)
TELLWICK_BLOCK_NODE_KIND(RandomTableNode, RandomTable)
TELLWICK_BLOCK_NODE_KIND(RoomEntryNode, RoomEntry)
TELLWICK_BLOCK_NODE_KIND(NpcDialogueNode, NpcDialogue)
TELLWICK_BLOCK_NODE_KIND(DmNoteNode, DmNote)
TELLWICK_BLOCK_NODE_KIND(ItemNode, Item)
TELLWICK_BLOCK_NODE_KIND(QuestNode, Quest)
TELLWICK_BLOCK_NODE_KIND(AbilityNode, Ability)
TELLWICK_BLOCK_NODE_KIND(RecipeNode, Recipe)
TELLWICK_BLOCK_NODE_KIND(AffiliationNode, Affiliation)
TELLWICK_BLOCK_NODE_KIND(DualDialogueNode, DualDialogue)
TELLWICK_BLOCK_NODE_KIND(CalloutBoxNode, CalloutBox)
TELLWICK_BLOCK_NODE_KIND(FootnoteDefinitionNode, FootnoteDefinition)
#undef TELLWICK_BLOCK_NODE_KIND

template <class Node>
class ReplaceBlockNodeRequest final : public EditRequest {
 public:
  using Changes = typename Node::Changes;
  explicit ReplaceBlockNodeRequest(QString nodeId, Changes changes = {})
      : nodeId(std::move(nodeId)), changes(std::move(changes)) {}

  const QString nodeId;
  const Changes changes;

  QString typeName() const override {
    return QStringLiteral("Replace") + BlockNodeKind<Node>::name() + QStringLiteral("NodeRequest");
  }
  friend bool operator==(const ReplaceBlockNodeRequest& a, const ReplaceBlockNodeRequest& b) {
    return a.nodeId == b.nodeId;
  }
  std::size_t hash() const { return qHash(nodeId) ^ qHash(typeName()); }
};

// A node that is missing or of another class is left alone: no change, no
// log, no error (a dialog may answer after its block was deleted).
template <class Node>
class ReplaceBlockNodeCommand final : public EditCommand {
 public:
  using Changes = typename Node::Changes;
  ReplaceBlockNodeCommand(QString nodeId, Changes changes) : nodeId_(std::move(nodeId)), changes_(std::move(changes)) {}

  void execute(EditContext& context, CommandExecutor& executor) override {
    MutableDocument& document = context.document();
    const auto node = std::dynamic_pointer_cast<const Node>(document.getNodeById(nodeId_));
    if (!node) return;
    NodePtr copy = node->copyWith(changes_);
    // A dialog saved untouched: nothing stored changes, nothing is reported.
    if (sameNode(copy, node)) return;
    document.replaceNodeById(nodeId_, std::move(copy));
    executor.logChange(DocumentEdit::of(std::make_shared<NodeChangeEvent>(nodeId_)));
  }
  QString typeName() const override {
    return QStringLiteral("Replace") + BlockNodeKind<Node>::name() + QStringLiteral("NodeCommand");
  }
  const QString& nodeId() const { return nodeId_; }
  const Changes& changes() const { return changes_; }

 private:
  QString nodeId_;
  Changes changes_;
};

using ReplaceStatBlockNodeRequest = ReplaceBlockNodeRequest<StatBlockNode>;
using ReplaceRandomTableNodeRequest = ReplaceBlockNodeRequest<RandomTableNode>;
using ReplaceRoomEntryNodeRequest = ReplaceBlockNodeRequest<RoomEntryNode>;
using ReplaceNpcDialogueNodeRequest = ReplaceBlockNodeRequest<NpcDialogueNode>;
using ReplaceDmNoteNodeRequest = ReplaceBlockNodeRequest<DmNoteNode>;
using ReplaceItemNodeRequest = ReplaceBlockNodeRequest<ItemNode>;
using ReplaceQuestNodeRequest = ReplaceBlockNodeRequest<QuestNode>;
using ReplaceAbilityNodeRequest = ReplaceBlockNodeRequest<AbilityNode>;
using ReplaceRecipeNodeRequest = ReplaceBlockNodeRequest<RecipeNode>;
using ReplaceAffiliationNodeRequest = ReplaceBlockNodeRequest<AffiliationNode>;
using ReplaceDualDialogueNodeRequest = ReplaceBlockNodeRequest<DualDialogueNode>;
using ReplaceCalloutBoxNodeRequest = ReplaceBlockNodeRequest<CalloutBoxNode>;
using ReplaceFootnoteDefinitionNodeRequest = ReplaceBlockNodeRequest<FootnoteDefinitionNode>;

using ReplaceStatBlockNodeCommand = ReplaceBlockNodeCommand<StatBlockNode>;
using ReplaceRandomTableNodeCommand = ReplaceBlockNodeCommand<RandomTableNode>;
using ReplaceRoomEntryNodeCommand = ReplaceBlockNodeCommand<RoomEntryNode>;
using ReplaceNpcDialogueNodeCommand = ReplaceBlockNodeCommand<NpcDialogueNode>;
using ReplaceDmNoteNodeCommand = ReplaceBlockNodeCommand<DmNoteNode>;
using ReplaceItemNodeCommand = ReplaceBlockNodeCommand<ItemNode>;
using ReplaceQuestNodeCommand = ReplaceBlockNodeCommand<QuestNode>;
using ReplaceAbilityNodeCommand = ReplaceBlockNodeCommand<AbilityNode>;
using ReplaceRecipeNodeCommand = ReplaceBlockNodeCommand<RecipeNode>;
using ReplaceAffiliationNodeCommand = ReplaceBlockNodeCommand<AffiliationNode>;
using ReplaceDualDialogueNodeCommand = ReplaceBlockNodeCommand<DualDialogueNode>;
using ReplaceCalloutBoxNodeCommand = ReplaceBlockNodeCommand<CalloutBoxNode>;
using ReplaceFootnoteDefinitionNodeCommand = ReplaceBlockNodeCommand<FootnoteDefinitionNode>;

// Sets one metadata entry of a paragraph ("exportBlockType", "namedStyleId",
// "textAlign", ...); a none value removes the key. The value is stored as it
// comes: the key's readers decide what they accept.
class SetParagraphMetadataRequest final : public EditRequest {
 public:
  SetParagraphMetadataRequest(QString nodeId, QString key, MetadataValue value = {})
      : nodeId(std::move(nodeId)), key(std::move(key)), value(std::move(value)) {}

  const QString nodeId;
  const QString key;
  const MetadataValue value;

  QString typeName() const override { return QStringLiteral("SetParagraphMetadataRequest"); }
  friend bool operator==(const SetParagraphMetadataRequest& a, const SetParagraphMetadataRequest& b) {
    return a.nodeId == b.nodeId && a.key == b.key && a.value == b.value;
  }
  // Values do not enter the hash; equal requests still hash alike.
  std::size_t hash() const { return qHash(nodeId) * 31 + qHash(key); }
};

// Paragraphs only: a list item, task, block node or missing id is left alone.
class SetParagraphMetadataCommand final : public EditCommand {
 public:
  SetParagraphMetadataCommand(QString nodeId, QString key, MetadataValue value)
      : nodeId_(std::move(nodeId)), key_(std::move(key)), value_(std::move(value)) {}

  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("SetParagraphMetadataCommand"); }
  const QString& nodeId() const { return nodeId_; }
  const QString& key() const { return key_; }
  const MetadataValue& value() const { return value_; }

 private:
  QString nodeId_;
  QString key_;
  MetadataValue value_;
};

// The command for a replace request of node class `Node`; none for any other request.
template <class Node>
EditCommandPtr handleReplaceBlockNodeRequest(Editor& editor, const EditRequest& request) {
  (void)editor;
  const auto* replace = requestAs<ReplaceBlockNodeRequest<Node>>(request);
  if (!replace) return nullptr;
  return std::make_shared<ReplaceBlockNodeCommand<Node>>(replace->nodeId, replace->changes);
}
EditCommandPtr handleSetParagraphMetadataRequest(Editor& editor, const EditRequest& request);

// The fourteen handlers of the requests above, which the document editor puts
// ahead of the framework's own.
const std::vector<Editor::RequestHandler>& blockNodeRequestHandlers();

}  // namespace tellwick::editor
