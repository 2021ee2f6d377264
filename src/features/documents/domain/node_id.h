#pragma once

// New ids for projects and binder items: random UUID version 4 texts, from
// the same generator as the editor's new nodes (Editor::createNodeId).

#include <string>

namespace tellwick::projects {

std::string createNodeId();

}  // namespace tellwick::projects
