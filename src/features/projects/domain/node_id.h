#pragma once

// New ids for projects and binder items: random UUID version 4 texts.

#include <string>

namespace tellwick::projects {

std::string createNodeId();

}  // namespace tellwick::projects
