#pragma once

// How the encounter and quest forms read their stored values, older shapes
// included: comma texts or lists of entries, creatures, the tier, tasks from
// a list or an older one-text form, and rewards from a map or the older
// loose reward keys. Pure functions over the field map, so every input and
// every test reads them the same way.

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/json/json.h"

namespace tellwick::ttrpg {

// A list's members by their text forms; a text that is not blank split at
// ",", each part trimmed, empty parts dropped; anything else no entries.
QStringList ttrpgCommaList(const Json* value);
// Entries written back as one text.
QString ttrpgJoinedEntries(const QStringList& entries);

// Creature maps of a stored list (a member that is no map reads as an empty
// creature); anything else gives none.
std::vector<Json> encounterCreatures(const Json* value);
// The name a creature row shows: its `name`, or its `entity_ref` when it has
// no name at all.
QString encounterCreatureName(const Json& creature);
QString encounterCreatureCount(const Json& creature);  // "1" when absent
// A typed count: its integer, 1 when it reads as none.
qint64 encounterTypedCount(const QString& text);
// The stored tier of a typed text: an integer when it is one, else a real
// number when it reads as one (digits beyond the integer range), else the
// text itself (the empty text for an emptied field).
Json encounterTierValue(const QString& text);

inline constexpr const char* kNewQuestChangeType = "Renown";
// The tasks: a stored list (a present empty list included) gives its maps
// as they are and other members as a task of their text form; else the
// lines of the older "tasks_text", trimmed, blank ones dropped.
std::vector<Json> questTasks(const Json* fields);
// The rewards: a stored map as it is; else one made of the older
// "reward_upgrade_points", "reward_currency" and "reward_reputation" (one
// "Reputation" change named by its trimmed text).
Json questRewards(const Json* fields);
// A number as it is; a text in integer or decimal notation (C locale) as its
// number; 0 for anything else.
Json questNumber(const Json* value);
// Typed rewards: an integer, or any number for the currency; 0 otherwise.
qint64 questTypedInteger(const QString& text);
Json questTypedCurrency(const QString& text);
// The rewards' changes, a member that is no map read as an empty change.
std::vector<Json> questAffiliationChanges(const Json& rewards);
Json questNewChange();
Json questNewTask();

}  // namespace tellwick::ttrpg
