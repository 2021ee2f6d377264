/*
 * Assembles an Editor for one document from the app's own request handlers and reactions combined
 * with the framework's. Order carries the meaning in both lists: app handlers go in front, the
 * app's reaction goes last.
 */
#include "features/editor/presentation/widgets/editor_commands.h"

#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "features/editor/data/script_block_types.h"
#include "features/editor/domain/usecases/block_node_requests.h"

namespace tellwick::editor {

std::vector<Editor::RequestHandler> tellwickDocumentRequestHandlers() {
  std::vector<Editor::RequestHandler> handlers = blockNodeRequestHandlers();
  const auto& defaults = defaultRequestHandlers();
  // Appending keeps the app's handlers ahead; inserting at the front would let the framework's
  // defaults come first.
  handlers.insert(handlers.end(), defaults.begin(), defaults.end());
  return handlers;
}

std::vector<std::shared_ptr<EditReaction>> tellwickDocumentReactions() {
  std::vector<std::shared_ptr<EditReaction>> reactions = defaultEditorReactions();
  // Made anew on each call, so two editors do not share one reaction object.
  reactions.push_back(std::make_shared<BlockTypeAutoAdvanceReaction>());
  return reactions;
}

std::unique_ptr<Editor> createTellwickDocumentEditor(std::shared_ptr<MutableDocument> document,
                                                     std::shared_ptr<MutableDocumentComposer> composer) {
  std::vector<EditContext::Entry> editables{{QStringLiteral("document"), std::move(document)},
                                            {QStringLiteral("composer"), std::move(composer)}};
  // Handlers and reactions are built afresh for each editor.
  return std::make_unique<Editor>(std::move(editables), tellwickDocumentRequestHandlers(),
                                  tellwickDocumentReactions());
}

}  // namespace tellwick::editor
