/*
 * Implements the fixture's typing step as an editor request, so the text goes in as an edit.
 */
#include "side_panels_support.h"

#include "brava_editor/default_editor/text_commands.h"

namespace tellwick::editor::side_panels_test {

// Inserts at the node's current length; nodeId must name a text node.
void LiveEditor::type(const QString& nodeId, const QString& text) {
  const auto node = std::dynamic_pointer_cast<const TextNode>(document().getNodeById(nodeId));
  view->editor().execute(
      std::make_shared<InsertTextRequest>(DocumentPosition::text(nodeId, node->text().length()), text));
}

}  // namespace tellwick::editor::side_panels_test
