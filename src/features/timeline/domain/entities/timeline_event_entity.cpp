/*
 * Turns an event's lists, links and metadata into the JSON text that its row stores, builds
 * changed copies and computes a hash. The connections list is the single source for links: the
 * plain id list and the full connection list are both derived from it on demand. Nothing here
 * alters the event itself, since copyWith works on a copy.
 */
#include "features/timeline/domain/entities/timeline_event_entity.h"

#include <functional>

#include "platform/json/json.h"
#include "platform/json/stored_json.h"

namespace tellwick::timeline {
namespace {

template <class T>
void applyClearable(std::optional<T>& field, const Clearable<T>& change) {
  // The outer optional says whether to change, the inner one is the new value. With a year of
  // 1200, no change keeps 1200, a given none leaves the event without a year, and a given 1300
  // replaces it.
  if (change) field = *change;
}

// Mixing in shifted copies of the running seed makes the result depend on the order of the values,
// not just on which values occur.
void hashCombine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

template <class T>
std::size_t hashOptional(const std::optional<T>& value) {
  // None gets a fixed number other than 0, so it differs from a stored 0 where the library hashes
  // integers to themselves.
  return value ? std::hash<T>{}(*value) : 0x51ed27;
}

}  // namespace

std::vector<std::string> TimelineEventEntity::connectedEventIds() const {
  std::vector<std::string> ids;
  ids.reserve(connections.size());
  for (const TimelineConnection& connection : connections) ids.push_back(connection.targetId);
  return ids;
}

std::string TimelineEventEntity::characterIdsJson() const { return compactJsonList(characterIds); }
std::string TimelineEventEntity::locationIdsJson() const { return compactJsonList(locationIds); }
std::string TimelineEventEntity::connectedEventIdsJson() const { return compactJsonList(connectedEventIds()); }

std::string TimelineEventEntity::connectionsJsonString() const {
  Json list = Json::array();
  for (const TimelineConnection& connection : connections) list.push_back(connection.toJson());
  return compactJson(list);
}

std::string TimelineEventEntity::metadataJsonString() const {
  // Any other kind of JSON, such as a list or null, is written as an empty object, so the column
  // holds an object.
  return compactJson(metadata.is_object() ? metadata : Json::object());
}

TimelineEventEntity TimelineEventEntity::copyWith(const TimelineEventChanges& c) const {
  TimelineEventEntity copy = *this;
  if (c.title) copy.title = *c.title;
  if (c.description) copy.description = *c.description;
  if (c.storyDate) copy.storyDate = *c.storyDate;
  if (c.sortOrder) copy.sortOrder = *c.sortOrder;
  if (c.characterIds) copy.characterIds = *c.characterIds;
  if (c.locationIds) copy.locationIds = *c.locationIds;
  if (c.connections) copy.connections = *c.connections;
  if (c.isRequired) copy.isRequired = *c.isRequired;
  if (c.metadata) copy.metadata = *c.metadata;
  applyClearable(copy.duration, c.duration);
  applyClearable(copy.plotlineId, c.plotlineId);
  applyClearable(copy.linkedDocumentId, c.linkedDocumentId);
  applyClearable(copy.color, c.color);
  applyClearable(copy.year, c.year);
  applyClearable(copy.month, c.month);
  applyClearable(copy.day, c.day);
  applyClearable(copy.hour, c.hour);
  applyClearable(copy.calendarSystemId, c.calendarSystemId);
  applyClearable(copy.endYear, c.endYear);
  applyClearable(copy.endMonth, c.endMonth);
  applyClearable(copy.endDay, c.endDay);
  return copy;
}

std::size_t TimelineEventEntity::hash() const {
  std::size_t seed = 0;
  const std::hash<std::string> text;
  for (const std::string* s : {&id, &projectId, &title, &description, &storyDate}) hashCombine(seed, text(*s));
  hashCombine(seed, std::hash<std::int64_t>{}(sortOrder));
  hashCombine(seed, hashOptional(duration));
  hashCombine(seed, hashOptional(plotlineId));
  for (const auto* list : {&characterIds, &locationIds}) {
    for (const std::string& item : *list) hashCombine(seed, text(item));
    // The size marks where each list ends. Characters [a] with locations [b] mix a, 1, b, 1, while
    // characters [a, b] with no locations mix a, b, 2, 0.
    hashCombine(seed, list->size());
  }
  hashCombine(seed, hashOptional(linkedDocumentId));
  for (const TimelineConnection& connection : connections) {
    hashCombine(seed, text(connection.targetId));
    hashCombine(seed, text(connection.label));
  }
  hashCombine(seed, isRequired);
  hashCombine(seed, text(compactJson(metadata)));
  for (const auto* value : {&color, &year, &month, &day, &hour, &endYear, &endMonth, &endDay}) {
    hashCombine(seed, hashOptional(*value));
  }
  hashCombine(seed, hashOptional(calendarSystemId));
  hashCombine(seed, createdAt.hash());
  hashCombine(seed, updatedAt.hash());
  return seed;
}

}  // namespace tellwick::timeline
