/*
 * Shows a character's module id and its creature switch from a snapshot taken at construction. The
 * stored flag picks the id prefix, the caption and the icon together. Toggling hands a changed
 * copy to the callback and leaves the card's own texts as they are, so a new section has to be
 * built to show the new state.
 */
#include "features/characters/presentation/widgets/qob_character_section.h"

#include <QVBoxLayout>

#include "core/widgets/form_controls.h"
#include "features/organizations/presentation/widgets/module_id_card.h"

namespace tellwick::characters {

// Custom fields are free-form JSON: a missing key or a value such as 1 or "true" counts as false.
// The type test must come before get<bool>, which throws on another type.
bool isCreature(const CharacterEntity& character) {
  const Json& fields = character.customFields;
  if (!fields.is_object()) return false;
  const auto found = fields.find("isCreature");
  return found != fields.end() && found->is_boolean() && found->get<bool>();
}

std::string moduleIdPrefix(const CharacterEntity& character) { return isCreature(character) ? "creature" : "npc"; }

QobCharacterSection::QobCharacterSection(const CharacterEntity& character, bool isTtrpg,
                                         std::function<void(CharacterEntity)> onUpdate, const ThemeData& theme,
                                         QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("qobCharacterSection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // card_ and creature_ stay null here, so users of the two accessors must check them.
  if (!isTtrpg) return;
  card_ = new organizations::ModuleIdCard(
      organizations::moduleIdOf(character.customFields, moduleIdPrefix(character), character.name),
      {QStringLiteral("These fields control how this character is"),
       QStringLiteral("This ID is stable and will not change if you rename the character.")},
      theme, this);
  const bool creature = isCreature(character);
  creature_ = new SwitchRow(QStringLiteral("Creature"),
                            creature ? QStringLiteral("This character will be exported as a Creature entity.")
                                     : QStringLiteral("This character will be exported as an NPC entity."),
                            creature ? QStringLiteral("bug_report") : QStringLiteral("person"), creature);
  creature_->setObjectName(QStringLiteral("creatureSwitch"));
  // The lambda owns its copy of the character, so it doesn't depend on the caller's reference
  // outliving the constructor.
  connect(creature_, &SwitchRow::toggled, this, [character, onUpdate = std::move(onUpdate)](bool on) {
    if (!onUpdate) return;
    CharacterEntity changed = character;
    // A string key can't index an array or a number, so such a value gives way to an empty object.
    if (!changed.customFields.is_object()) changed.customFields = Json::object();
    changed.customFields["isCreature"] = on;
    onUpdate(std::move(changed));
  });
  card_->setLastRow(creature_);
  column->addWidget(card_);
}

}  // namespace tellwick::characters
