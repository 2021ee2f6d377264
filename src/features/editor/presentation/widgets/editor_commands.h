#pragma once

// The editor of one open document: the app's block-change handlers answer
// their own requests before the framework's, and the script types advance
// after the framework's reactions have run.

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"

#include <memory>

namespace tellwick::editor {

// The app's fourteen handlers, then every framework handler in its own order.
std::vector<Editor::RequestHandler> tellwickDocumentRequestHandlers();
// The framework's reactions in their own order, then a new auto-advance reaction.
std::vector<std::shared_ptr<EditReaction>> tellwickDocumentReactions();

// Editables "document" and "composer"; the history keeps the editor's defaults.
// The editor view adds its layout itself.
std::unique_ptr<Editor> createTellwickDocumentEditor(std::shared_ptr<MutableDocument> document,
                                                     std::shared_ptr<MutableDocumentComposer> composer);

}  // namespace tellwick::editor
