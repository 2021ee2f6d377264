#pragma once

// The one stat-block dialog behind the editor screen's stat block edit and
// the character profile's stat-block section.

#include <functional>

#include "core/theme/theme_data.h"
#include "features/characters/presentation/widgets/character_link_sections.h"
#include "features/editor/presentation/screens/editor_screen.h"

namespace tellwick {

// The character repository is taken from the locator when an edit is saved;
// without one the block still changes and the screen says the character did not.
decltype(editor::EditorScreenServices::editStatBlock) makeEditorStatBlockEdit(std::function<ThemeData()> theme);
characters::StatBlockDialog makeProfileStatBlockDialog(std::function<ThemeData()> theme);

}  // namespace tellwick
