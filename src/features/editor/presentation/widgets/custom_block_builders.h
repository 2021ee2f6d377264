#pragma once

// The app's thirteen block builders in the order the editor and the reader
// list them, in front of the framework's. The reader passes no callbacks.

#include <memory>
#include <vector>

#include "features/editor/presentation/widgets/custom_block_component.h"

namespace tellwick::workspace {
struct DesignTheme;
}

namespace tellwick::editor {

std::vector<ComponentBuilderPtr> customBlockComponentBuilders(
    const ToggleCollapseCallback& onToggleCollapse = {}, const EditBlockCallback& onEdit = {},
    std::shared_ptr<const workspace::DesignTheme> designTheme = nullptr);

}  // namespace tellwick::editor
