/*
 * Pairs requests, which carry a node id and perhaps a list type, with the commands that do the
 * work; the handlers declared at the end translate one into the other. Commands store ids instead
 * of nodes, so the node is looked up when the command runs and may have been replaced since the
 * command was built. Conversion to a paragraph is the shared way out of a list, used by its own
 * request, by unindenting and by backspace. Splitting has a command but no request of its own
 * here, and is started by the command for Enter.
 */
#pragma once

// List items as blocks: indent, unindent, convert to and from a paragraph,
// switch the type, split. A node that is missing or of another kind is an
// error; nothing changes.

#include "brava_editor/core/list_item_node.h"
#include "brava_editor/default_editor/command_helpers.h"

#include <optional>

namespace tellwick::editor {

// The handlers take the editor by reference only, so a forward declaration is enough.
class Editor;

// Each of these classes exposes a nodeId member, which its handler passes on by pointer to member;
// renaming that member breaks the handlers.
TELLWICK_NODE_ID_REQUEST(IndentListItemRequest)
TELLWICK_NODE_ID_REQUEST(UnIndentListItemRequest)
TELLWICK_NODE_ID_REQUEST(ConvertListItemToParagraphRequest)

class ConvertParagraphToListItemRequest final : public EditRequest {
 public:
  // In the initializers the name in parentheses is the parameter and the name outside is the
  // member, so the equal names do not clash.
  ConvertParagraphToListItemRequest(QString nodeId, ListItemType type) : nodeId(std::move(nodeId)), type(type) {}
  const QString nodeId;
  const ListItemType type;
  QString typeName() const override { return QStringLiteral("ConvertParagraphToListItemRequest"); }
};

// Goes by node id and does not check that the node is a list item; that happens when the command
// runs.
class ChangeListItemTypeRequest final : public EditRequest {
 public:
  ChangeListItemTypeRequest(QString nodeId, ListItemType newType) : nodeId(std::move(nodeId)), newType(newType) {}
  const QString nodeId;
  const ListItemType newType;
  QString typeName() const override { return QStringLiteral("ChangeListItemTypeRequest"); }
};

// Six is the deepest level.
TELLWICK_NODE_ID_COMMAND(IndentListItemCommand)
// At indent 0 the item leaves the list.
TELLWICK_NODE_ID_COMMAND(UnIndentListItemCommand)

class ConvertListItemToParagraphCommand final : public EditCommand {
 public:
  // Without metadata the paragraph gets an empty map. With it, the given map is used, except that
  // a listItem block type is turned into paragraph on execution.
  ConvertListItemToParagraphCommand(QString nodeId, std::optional<MetadataMap> paragraphMetadata = std::nullopt)
      : nodeId_(std::move(nodeId)), paragraphMetadata_(std::move(paragraphMetadata)) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("ConvertListItemToParagraphCommand"); }
  // Gives back what the caller passed, before the block type is rewritten; execution works on a
  // copy.
  const std::optional<MetadataMap>& paragraphMetadata() const { return paragraphMetadata_; }

 private:
  QString nodeId_;
  std::optional<MetadataMap> paragraphMetadata_;
};

class ConvertParagraphToListItemCommand final : public EditCommand {
 public:
  // The new item is built from the paragraph's text and this type, and takes over the paragraph's
  // id.
  ConvertParagraphToListItemCommand(QString nodeId, ListItemType type) : nodeId_(std::move(nodeId)), type_(type) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("ConvertParagraphToListItemCommand"); }

 private:
  QString nodeId_;
  ListItemType type_;
};

class ChangeListItemTypeCommand final : public EditCommand {
 public:
  ChangeListItemTypeCommand(QString nodeId, ListItemType newType) : nodeId_(std::move(nodeId)), type_(newType) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("ChangeListItemTypeCommand"); }

 private:
  QString nodeId_;
  ListItemType type_;
};

// Leaves the caret to its caller.
class SplitListItemCommand final : public EditCommand {
 public:
  // The offset is not checked here but clamped on execution, when the length of the text is known.
  // The new id must not be in the document yet, as the tail of the text is inserted under it.
  SplitListItemCommand(QString nodeId, int splitOffset, QString newNodeId)
      : nodeId_(std::move(nodeId)), splitOffset_(splitOffset), newNodeId_(std::move(newNodeId)) {}
  void execute(EditContext& context, CommandExecutor& executor) override;
  QString typeName() const override { return QStringLiteral("SplitListItemCommand"); }

 private:
  QString nodeId_;
  int splitOffset_;
  // Fixed at construction, so running the command again creates the tail under the same id and
  // later steps that name it still match.
  QString newNodeId_;
};

// A handler gives a command only for its own type of request and otherwise null. It changes
// nothing itself.
EditCommandPtr handleIndentListItemRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleUnIndentListItemRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleChangeListItemTypeRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleConvertListItemToParagraphRequest(Editor& editor, const EditRequest& request);
EditCommandPtr handleConvertParagraphToListItemRequest(Editor& editor, const EditRequest& request);
// Backspace at the start of a list item: a paragraph keeping the item's metadata.
EditCommandPtr handleDeleteUpstreamAtBeginningOfListItemRequest(Editor& editor, const EditRequest& request);

}  // namespace tellwick::editor
