#pragma once

// The app's thirteen block builders in the order the editor and the reader
// list them, in front of the framework's. The reader passes no callbacks.
// On a design page whose ground is light under a dark look (or dark under a
// light one) the cards take the light (or dark) look's colours, as the
// page's text does, so they stay readable on it.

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

// The card colours for `designTheme`'s page under `look`: none where the
// page gives no ground of its own or its ground is as light as the look's.
std::optional<ColorScheme> designPageCardScheme(const workspace::DesignTheme* designTheme, const ColorScheme& look);

}  // namespace tellwick::editor
