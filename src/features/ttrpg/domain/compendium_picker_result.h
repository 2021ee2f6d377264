#pragma once

// What the compendium picker answers: an existing entry with its fields as
// block texts, or "create new". Kept apart from the dialog so the inserts
// that ask it need no widgets.

#include <optional>
#include <string>

#include "features/documents/domain/entities/block_fields.h"

namespace tellwick::ttrpg {

struct CompendiumPickerResult {
  std::optional<std::string> entryId;         // the chosen entry's document id
  std::optional<editor::BlockFields> fields;  // its custom fields as texts
  bool createNew = false;

  static CompendiumPickerResult createNewResult() { return {std::nullopt, std::nullopt, true}; }
  static CompendiumPickerResult existing(std::string entryId, editor::BlockFields fields) {
    return {std::move(entryId), std::move(fields), false};
  }

  friend bool operator==(const CompendiumPickerResult&, const CompendiumPickerResult&) = default;
};

}  // namespace tellwick::ttrpg
