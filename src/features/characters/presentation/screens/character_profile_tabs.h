#pragma once

// The profile's Overview, Personality and Arc tabs. Each change hands the
// profile a copy of the record it reads through `current` at that moment,
// so edits in several fields build on each other without rebuilding any field.

#include <QWidget>

#include <functional>

#include "core/theme/theme_data.h"
#include "features/characters/domain/entities/character_entity.h"
#include "features/characters/presentation/widgets/character_avatar_picker.h"

namespace tellwick::characters {

using CharacterGetter = std::function<const CharacterEntity&()>;
using CharacterUpdate = std::function<void(const CharacterEntity&)>;

// "a, ,b," gives {"a", "b"}.
std::vector<std::string> splitCommaList(const QString& text);
// A whole number that fits in 64 bits, else none.
std::optional<std::int64_t> parseAge(const QString& text);

// The five arc texts, in menu order.
const std::vector<QString>& arcTypes();

// The avatar tile's press opens the photo sheet (see AvatarPicking). In a
// tabletop-module project the tab ends with the character's module card.
QWidget* buildOverviewTab(const CharacterGetter& current, const CharacterUpdate& onUpdate, bool narrow, bool isTtrpg,
                          const AvatarPicking& picking, const ThemeData& theme, QWidget* parent);
QWidget* buildPersonalityTab(const CharacterGetter& current, const CharacterUpdate& onUpdate, bool narrow,
                             QWidget* parent);
QWidget* buildArcTab(const CharacterGetter& current, const CharacterUpdate& onUpdate, bool narrow, QWidget* parent);

}  // namespace tellwick::characters
