/*
 * Converts a stored timeline row into the domain event. Plain columns are copied as they are,
 * while columns holding JSON text are parsed leniently: malformed or wrongly shaped text becomes
 * an empty list or object instead of an error. Connections come from two columns, the labelled
 * list first and the older id list as a substitute.
 */
#include "features/timeline/data/mappers/timeline_event_mapper.h"

#include "core/database/tables/timeline_events_table.h"
#include "platform/json/json.h"

namespace tellwick::timeline {
namespace {

std::optional<Json> parsedTimelineColumn(const std::string& text) {
  // Malformed text comes back as nullopt, so callers handle it together with text of the wrong
  // shape.
  auto parsed = parseJson(std::string_view(text));
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// The text elements of a JSON array; other elements are skipped.
std::optional<std::vector<std::string>> timelineIdList(const std::string& text) {
  const std::optional<Json> json = parsedTimelineColumn(text);
  // Nullopt means the text was no array, while an array without strings gives an empty list. ["a",
  // 3, "b"] gives a and b.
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
  // The older column has no labels, so they stay empty.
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
        // One unreadable element discards the whole labelled list: of three connections with a bad
        // second one, none is kept and the id column is used.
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
  // Also reached for "[]", so a writer that empties the labelled list must empty the id column
  // too, or the old targets return.
  return connectionsFromLegacyIds(row.connectedEventIds).value_or(std::vector<TimelineConnection>());
}

}  // namespace

TimelineEventEntity TimelineEventMapper::fromEntry(const database::TimelineEventEntry& row) {
  Json metadata = Json::object();
  // Only an object replaces the default, so later readers can rely on metadata being one, not an
  // array or null.
  if (std::optional<Json> json = parsedTimelineColumn(row.metadata); json && json->is_object()) metadata = std::move(*json);
  // The two timestamps are converted to local time; the story date and calendar fields pass
  // through untouched.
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

}  // namespace tellwick::timeline
