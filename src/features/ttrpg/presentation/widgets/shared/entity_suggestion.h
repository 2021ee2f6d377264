#pragma once

// A thing of the project that a link field of an entry can name: a
// character ("npc"), a location ("location") or a compendium entry (its
// kind's stored text). The search that finds them answers later, and a
// field or dialog that has gone by then drops the answer.

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tellwick::ttrpg {

struct EntitySuggestion {
  QString entityId;     // what a picker stores when the hit is picked
  QString displayName;  // shown for the hit
  QString entityType;   // "npc", "location" or a compendium kind's text
  QString icon;         // icon-font name

  // A hit is the same hit whatever it is called.
  friend bool operator==(const EntitySuggestion& a, const EntitySuggestion& b) {
    return a.entityId == b.entityId && a.entityType == b.entityType;
  }
};

inline size_t qHash(const EntitySuggestion& suggestion, size_t seed = 0) {
  return qHashMulti(seed, suggestion.entityId, suggestion.entityType);
}

using EntitySuggestions = std::vector<EntitySuggestion>;
// Called once with the hits, or with none when the search failed.
using EntitySearchAnswer = std::function<void(std::optional<EntitySuggestions>)>;
// The query, the kinds asked for (none: every kind) and where the hits go.
using EntitySearch = std::function<void(const QString& query, const QStringList& kinds, EntitySearchAnswer answer)>;

// A kind as a group heading: "_" as spaces, the first letter upper-cased
// ("room_entry" is "Room entry").
QString entityKindHeading(const QString& kind);
// A kind on a hit's badge: "_" as spaces ("room entry").
QString entityKindBadge(const QString& kind);

}  // namespace tellwick::ttrpg
