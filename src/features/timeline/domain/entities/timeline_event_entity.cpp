#include "features/timeline/domain/entities/timeline_event_entity.h"

#include <functional>

#include "core/database/tables/timeline_events_table.h"
#include "platform/json/json.h"
#include "platform/json/stored_json.h"

namespace tellwick::timeline {
namespace {

std::optional<Json> parsedTimelineColumn(const std::string& text) {
  auto parsed = parseJson(std::string_view(text));
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// The text elements of a JSON array; other elements are skipped.
std::optional<std::vector<std::string>> timelineIdList(const std::string& text) {
  const std::optional<Json> json = parsedTimelineColumn(text);
  if (!json || !json->is_array()) return std::nullopt;
  std::vector<std::string> ids;
  for (const Json& element : *json) {
    if (element.is_string()) ids.push_back(element.get<std::string>());
  }
  return ids;
}

std::optional<std::vector<TimelineConnection>> connectionsFromLegacyIds(const std::string& text) {
  const auto ids = timelineIdList(text);
  if (!ids) return std::nullopt;
  std::vector<TimelineConnection> connections;
  connections.reserve(ids->size());
  for (const std::string& id : *ids) connections.push_back({id, {}});
  return connections;
}

// The labelled list when it reads whole; an empty list, or one that does not
// read, falls back to the older list of target ids.
std::vector<TimelineConnection> connectionsOf(const database::TimelineEventEntry& row) {
  if (const std::optional<Json> json = parsedTimelineColumn(row.connectionsJson); json && json->is_array()) {
    if (!json->empty()) {
      std::vector<TimelineConnection> connections;
      bool whole = true;
      for (const Json& element : *json) {
        std::optional<TimelineConnection> connection = TimelineConnection::fromJson(element);
        if (!connection) {
          whole = false;
          break;
        }
        connections.push_back(std::move(*connection));
      }
      if (whole) return connections;
    }
  }
  return connectionsFromLegacyIds(row.connectedEventIds).value_or(std::vector<TimelineConnection>());
}

template <class T>
void applyClearable(std::optional<T>& field, const Clearable<T>& change) {
  if (change) field = *change;
}

void hashCombine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

template <class T>
std::size_t hashOptional(const std::optional<T>& value) {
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
  return compactJson(metadata.is_object() ? metadata : Json::object());
}

TimelineEventEntity TimelineEventEntity::fromEntry(const database::TimelineEventEntry& row) {
  Json metadata = Json::object();
  if (std::optional<Json> json = parsedTimelineColumn(row.metadata); json && json->is_object()) metadata = std::move(*json);
  return TimelineEventEntity{.id = row.id,
                             .projectId = row.projectId,
                             .title = row.title,
                             .description = row.description,
                             .storyDate = row.storyDate,
                             .sortOrder = row.sortOrder,
                             .duration = row.duration,
                             .plotlineId = row.plotlineId,
                             .characterIds = timelineIdList(row.characterIds).value_or(std::vector<std::string>()),
                             .locationIds = timelineIdList(row.locationIds).value_or(std::vector<std::string>()),
                             .linkedDocumentId = row.linkedDocumentId,
                             .connections = connectionsOf(row),
                             .isRequired = row.isRequired,
                             .metadata = std::move(metadata),
                             .color = row.color,
                             .year = row.year,
                             .month = row.month,
                             .day = row.day,
                             .hour = row.hour,
                             .calendarSystemId = row.calendarSystemId,
                             .endYear = row.endYear,
                             .endMonth = row.endMonth,
                             .endDay = row.endDay,
                             .createdAt = row.createdAt.toLocal(),
                             .updatedAt = row.updatedAt.toLocal()};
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
