/*
 * Builds the ordered table through which a request object finds the command that carries it out.
 * An entry is a function of the editor and a request; the deletion handlers show the contract,
 * giving a command for a request they know and null for another, which leaves it to a later entry.
 * Handlers for one kind of node therefore stand ahead of broader ones: a newline request meets the
 * list item, code block and task handlers before handleInsertNewlineRequest. Moving an entry can
 * change which command runs.
 */
#include "brava_editor/default_editor/default_request_handlers.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/default_editor/attribution_commands.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/list_item_commands.h"
#include "brava_editor/default_editor/newline_commands.h"
#include "brava_editor/default_editor/node_commands.h"
#include "brava_editor/default_editor/paragraph_commands.h"
#include "brava_editor/default_editor/paste_command.h"
#include "brava_editor/default_editor/task_commands.h"
#include "brava_editor/default_editor/text_commands.h"

namespace tellwick::editor {

// The table is a function-local static: it is filled on the first call, which the language guards
// against two threads doing at once, and later calls return the same object. The reference stays
// valid until static destruction.
const std::vector<Editor::RequestHandler>& defaultRequestHandlers() {
  // The live slots in their order; the order decides which handler answers
  // the newline and Backspace-at-start requests.
  static const std::vector<Editor::RequestHandler> handlers = {
      handleChangeSelectionRequest,
      handleClearSelectionRequest,
      handleChangeComposingRegionRequest,
      handleClearComposingRegionRequest,
      handleChangeInteractionModeRequest,
      handleRemoveComposerPreferenceStylesRequest,
      handleInsertTextRequest,
      handleInsertSoftNewlineAtCaretRequest,
      handleInsertNewlineInListItemRequest,
      handleInsertNewlineInCodeBlockRequest,
      handleInsertNewlineInTaskRequest,
      handleInsertNewlineRequest,
      handleInsertNodeAtIndexRequest,
      handleCombineParagraphsRequest,
      handleReplaceNodeRequest,
      handleReplaceNodeWithEmptyParagraphWithCaretRequest,
      handleDeleteContentRequest,
      handleDeleteSelectionRequest,
      handleDeleteUpstreamAtBeginningOfListItemRequest,
      handleDeleteUpstreamAtBeginningOfParagraphRequest,
      handleDeleteUpstreamAtBeginningOfBlockNodeRequest,
      handleDeleteNodeRequest,
      handleDeleteUpstreamCharacterRequest,
      handleInsertPlainTextAtCaretRequest,
      handleInsertTextRequest,
      handleIndentParagraphRequest,
      handleUnIndentParagraphRequest,
      handleChangeParagraphBlockTypeRequest,
      handleDeleteUpstreamAtBeginningOfTaskRequest,
      handleIndentTaskRequest,
      handleUnIndentTaskRequest,
      handleSetTaskIndentRequest,
      handleIndentListItemRequest,
      handleUnIndentListItemRequest,
      handleChangeListItemTypeRequest,
      handleConvertListItemToParagraphRequest,
      handleConvertParagraphToListItemRequest,
      handleAddTextAttributionsRequest,
      handleToggleTextAttributionsRequest,
      handleRemoveTextAttributionsRequest,
      handleConvertTextNodeToParagraphRequest,
      handlePasteEditorRequest,
  };
  return handlers;
}

}  // namespace tellwick::editor
