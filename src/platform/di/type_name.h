#pragma once

// Readable C++ type names for error texts and log lines.

#include <string>
#include <typeindex>

namespace tellwick {

// The demangled name, e.g. "tellwick::ProjectRepository".
std::string typeName(std::type_index type);

// The name without namespaces, e.g. "ProjectsBloc" for "tellwick::ProjectsBloc".
std::string shortTypeName(std::type_index type);

}  // namespace tellwick
