/*
 * Carries out paragraph metadata changes and lists the handlers that turn block node requests into
 * commands. A handler only builds the command; the document changes when that command executes.
 */
#include "features/editor/domain/usecases/block_node_requests.h"

namespace tellwick::editor {

void SetParagraphMetadataCommand::execute(EditContext& context, CommandExecutor& executor) {
  MutableDocument& document = context.document();
  // The cast gives null both for a missing node and for one of another class, so either ends
  // without a change or a log entry.
  const auto paragraph = std::dynamic_pointer_cast<const ParagraphNode>(document.getNodeById(nodeId_));
  if (!paragraph) return;
  // Works on a copy, so the paragraph's other entries carry over and the old node stays as it was.
  MetadataMap metadata = paragraph->copyMetadata();
  if (value_.isNone()) {
    metadata.remove(key_);
  } else {
    metadata.set(key_, value_);
  }
  document.replaceNodeById(nodeId_, paragraph->copyParagraphWith({.metadata = metadata}));
  // Logged after the replacement, so the log names a node that is already in place.
  executor.logChange(DocumentEdit::of(std::make_shared<NodeChangeEvent>(nodeId_)));
}

EditCommandPtr handleSetParagraphMetadataRequest(Editor& editor, const EditRequest& request) {
  (void)editor;
  // Null means the request belongs to another handler.
  const auto* set = requestAs<SetParagraphMetadataRequest>(request);
  if (!set) return nullptr;
  return std::make_shared<SetParagraphMetadataCommand>(set->nodeId, set->key, set->value);
}

// Built once, on the first call. A new block node class needs its entry here, or this list will
// not answer its replace request.
const std::vector<Editor::RequestHandler>& blockNodeRequestHandlers() {
  static const std::vector<Editor::RequestHandler> handlers = {
      handleSetParagraphMetadataRequest,
      handleReplaceBlockNodeRequest<StatBlockNode>,
      handleReplaceBlockNodeRequest<RandomTableNode>,
      handleReplaceBlockNodeRequest<RoomEntryNode>,
      handleReplaceBlockNodeRequest<DualDialogueNode>,
      handleReplaceBlockNodeRequest<CalloutBoxNode>,
      handleReplaceBlockNodeRequest<NpcDialogueNode>,
      handleReplaceBlockNodeRequest<DmNoteNode>,
      handleReplaceBlockNodeRequest<ItemNode>,
      handleReplaceBlockNodeRequest<QuestNode>,
      handleReplaceBlockNodeRequest<AbilityNode>,
      handleReplaceBlockNodeRequest<RecipeNode>,
      handleReplaceBlockNodeRequest<AffiliationNode>,
      handleReplaceBlockNodeRequest<FootnoteDefinitionNode>,
  };
  return handlers;
}

}  // namespace tellwick::editor
