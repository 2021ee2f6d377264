#pragma once

// What the compendium picker answers: an existing entry with its fields as
// block texts, or "create new". Kept apart from the dialog so the inserts
// that ask it need no widgets.

#include <QString>
#include <optional>
#include <string>

#include "features/documents/domain/entities/block_fields.h"

namespace tellwick::ttrpg {

struct CompendiumPickerResult {
  std::optional<std::string> entryId;         // the chosen entry's document id
  std::optional<editor::BlockFields> fields;  // its custom fields as texts
  bool createNew = false;
  // The entry's name (its document's title), which older entries keep
  // nowhere in their fields.
  std::optional<QString> name;

  static CompendiumPickerResult createNewResult() { return {std::nullopt, std::nullopt, true, std::nullopt}; }
  static CompendiumPickerResult existing(std::string entryId, editor::BlockFields fields,
                                         std::optional<QString> name = std::nullopt) {
    return {std::move(entryId), std::move(fields), false, std::move(name)};
  }

  friend bool operator==(const CompendiumPickerResult&, const CompendiumPickerResult&) = default;
};

}  // namespace tellwick::ttrpg
