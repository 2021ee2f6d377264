#pragma once

// What the tabletop insert dialogs are asked and answer: the stat-block
// dialog's request and result, the random-table dialog's configuration and
// the room-entry dialog's five texts.

#include <QString>

#include <optional>
#include <vector>

#include "features/characters/domain/entities/character_entity.h"
#include "features/documents/domain/entities/block_fields.h"

namespace tellwick::quick_insert {

struct StatBlockDialogRequest {
  std::vector<characters::CharacterEntity> characters;
  // The stored name of the system to preselect.
  std::optional<QString> system;
  // Given: the dialog edits this data.
  std::optional<editor::BlockFields> data;
  std::optional<QString> initialLinkedCharacterId;
};

struct StatBlockDialogResult {
  // `_system` first, then the stored entries in their order with the
  // template's keys written over them and the missing ones added.
  editor::BlockFields statBlockData;
  // The character chosen in the link list; none for "None", "Create New
  // Character" and a list left untouched.
  std::optional<QString> linkedCharacterId;
  bool createNewCharacter = false;
  // The writer chose "None": the caller clears an existing link.
  bool choseNone = false;
};

struct RandomTableConfig {
  QString dieType = QStringLiteral("d6");
  int rowCount = 6;
  // Trimmed; none when blank.
  std::optional<QString> title;

  bool operator==(const RandomTableConfig&) const = default;
};

// The faces of "d4" .. "d100"; 6 for any other text.
int randomTableRowCount(const QString& dieType);

// "roomName", "readAloud", "description", "monsters", "treasure", trimmed.
using RoomEntryValues = editor::BlockFields;

}  // namespace tellwick::quick_insert
