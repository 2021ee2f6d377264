#pragma once

// The built-in story structures, the lookup by id (with the one older id
// still found in stored projects) and the grouping by category.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "features/plotting/domain/templates/story_template.h"

namespace tellwick::plotting {

// The eight templates in the order every list shows them; lives for the run.
const std::vector<StoryTemplate>& allStoryTemplates();

// Older stored id -> current id.
const std::vector<std::pair<std::string, std::string>>& legacyStoryTemplateIds();

// Exact, case-sensitive id, else the id the older-id map gives; none
// otherwise. Points into allStoryTemplates().
const StoryTemplate* findTemplateById(std::string_view id);

// Categories in order of first appearance, each with its templates in
// catalogue order; built afresh on every call.
using TemplatesByCategory = std::vector<std::pair<std::string, std::vector<const StoryTemplate*>>>;
TemplatesByCategory templatesByCategory();

}  // namespace tellwick::plotting
