/*
 * Converts a character between its table row and its domain record. One column list drives both
 * directions, expanded inside lambdas that are handed to the shared recordOf and rowOf helpers.
 * The role stands beside the list because it is converted to and from a name.
 */
#include "features/characters/data/models/character_model.h"

#include <nlohmann/json.hpp>

#include "features/worldbuilding/domain/profile_columns.h"

namespace tellwick::characters {

namespace {

// Lists written twice over read too.
constexpr worldbuilding::StoredRules kRules{StoredDecode::twice, false};

// X marks a column handled as a single value and L one handled as a list. An entry added here is
// both read and written.
#define TELLWICK_CHARACTER_COLUMNS(X, L)                                                                     \
  X(fullName) X(avatarPath) X(physicalDescription) X(age) X(birthday) X(gender) X(occupation) X(backstory) \
  X(motivation) X(internalNeed) X(flaw) X(fear) X(lie) X(truth) X(arc) X(ghostWound) X(speechPattern)      \
  X(vocabularyLevel) L(aliases) L(personalityTraits) L(catchphrases)

// Forwarding keeps the row's value category, so the && overload of toEntity can give up its texts
// while the const one leaves them intact.
template <class RowRef>
CharacterEntity characterOf(RowRef&& stored) {
  return worldbuilding::recordOf<CharacterEntity>(std::forward<RowRef>(stored), kRules, [](RowRef&& row, auto& record) {
    const worldbuilding::StoredRules& rules = kRules;
    TELLWICK_CHARACTER_COLUMNS(TELLWICK_COLUMN_TO_RECORD, TELLWICK_LIST_TO_RECORD)
    record.role = characterRoleFromName(row.role);
  });
}

}  // namespace

CharacterModel CharacterModel::fromEntity(const CharacterEntity& entity) {
  return CharacterModel{worldbuilding::rowOf<database::CharacterRow>(entity, [](const auto& record, auto& row) {
    TELLWICK_CHARACTER_COLUMNS(TELLWICK_COLUMN_FROM_RECORD, TELLWICK_LIST_FROM_RECORD)
    row.role = characterRoleName(record.role);
  })};
}

CharacterEntity CharacterModel::toEntity() const& { return characterOf(values); }

CharacterEntity CharacterModel::toEntity() && { return characterOf(std::move(values)); }

database::CharactersCompanion CharacterModel::toCompanion() const { return values.toCompanion(); }

}  // namespace tellwick::characters
