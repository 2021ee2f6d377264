#pragma once

// Between an entry's typed field values and a block's field texts. Both keep
// their keys in the order given.

#include <QString>
#include <QStringList>
#include <optional>

#include "features/documents/domain/entities/block_fields.h"
#include "platform/json/json.h"

namespace tellwick::ttrpg {

using editor::BlockFields;

// Texts as they are; numbers as their decimal text as held ("3", "15.0");
// booleans "true" or "false"; null ""; lists and objects as their JSON text.
BlockFields customFieldsToFields(const Json& customFields);
// A text holding a JSON list or object becomes that list or object; every
// other text (numbers, booleans and JSON strings included) stays as it is.
Json fieldsToCustomFields(const BlockFields& fields);

// The first field values of an entry made from a new block of each kind.
Json npcDialogueToCustomFields(const QString& npcName);
Json dmNoteToCustomFields(const QString& noteTitle);
Json roomEntryToCustomFields(const QString& roomName, const QString& readAloud, const QString& description,
                             const QString& monsters, const QString& treasure);
// One {"range": "<n>", "result": <text>} per result, numbered from 1.
Json randomTableToCustomFields(const QString& dieExpression, const QStringList& results,
                               const std::optional<QString>& description = std::nullopt);
// "system" first; a block field of that name replaces it in its place.
Json statBlockToCustomFields(const BlockFields& fields, const QString& system);

}  // namespace tellwick::ttrpg
