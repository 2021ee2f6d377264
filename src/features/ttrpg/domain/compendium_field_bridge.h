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

// "handout_type" as a label: "Handout type".
QString compendiumFieldLabel(const std::string& key);
// A field value as a line shows it: a text trimmed, a number as written, a
// list by its elements' names ("3 \u00D7 Skeleton", joined by ", "), a map by
// its filled values ("Currency: 200 gp"); null and flags give "".
QString compendiumFieldLine(const Json& value);

// The room-entry block's five values from an entry, under the block's keys,
// in every shape an entry holds them: the room entry's own keys, the older
// snake-case ones, and an encounter's ("read_aloud", "overview", "creatures",
// "treasure" as lists). A key is present only when the entry holds a value
// for it; a blank "roomName" gives way to `title` (the entry's name), and is
// left out when that is blank too.
BlockFields roomEntryBlockFields(const Json& customFields, const QString& title = {});

}  // namespace tellwick::ttrpg
