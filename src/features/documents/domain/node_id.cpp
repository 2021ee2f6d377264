#include "features/documents/domain/node_id.h"

#include "brava_editor/core/editor.h"

namespace tellwick::projects {

// The editor's generator, so project creation and editing draw ids one way.
std::string createNodeId() { return editor::Editor::createNodeId().toStdString(); }

}  // namespace tellwick::projects
