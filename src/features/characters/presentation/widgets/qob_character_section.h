#pragma once

// The Overview tab's module card of a character in a tabletop-module project:
// its module id (fixed, or a preview from the name and the creature choice)
// and the "Creature" switch, which hands a changed copy to `onUpdate`.
// Outside such projects it shows nothing.

#include <QWidget>

#include <functional>

#include "core/theme/theme_data.h"
#include "features/characters/domain/entities/character_entity.h"

namespace tellwick {
class SwitchRow;
}
namespace tellwick::organizations {
class ModuleIdCard;
}

namespace tellwick::characters {

// "isCreature" is the boolean true.
bool isCreature(const CharacterEntity& character);
// "creature" or "npc".
std::string moduleIdPrefix(const CharacterEntity& character);

class QobCharacterSection : public QWidget {
  Q_OBJECT

 public:
  QobCharacterSection(const CharacterEntity& character, bool isTtrpg, std::function<void(CharacterEntity)> onUpdate,
                      const ThemeData& theme, QWidget* parent = nullptr);

  organizations::ModuleIdCard* card() const { return card_; }
  SwitchRow* creatureSwitch() const { return creature_; }

 private:
  organizations::ModuleIdCard* card_ = nullptr;
  SwitchRow* creature_ = nullptr;
};

}  // namespace tellwick::characters
