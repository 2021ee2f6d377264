#pragma once

// One event on a project's story timeline: what happens, when it happens in
// story time (a free-text date and, optionally, a structured date in one of
// the project's calendars), which plotline, characters, locations and binder
// document it concerns, the events it leads to, and whether it is a required
// beat. Immutable: a change builds a new record with copyWith. An event is
// dated when it has a year; month, day and hour only refine a dated event.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "features/timeline/domain/entities/timeline_connection.h"
#include "platform/time/date_time.h"

namespace tellwick::timeline {

// Not given keeps a value; given as none clears it.
template <class T>
using Clearable = std::optional<std::optional<T>>;

struct TimelineEventChanges {
  std::optional<std::string> title{};
  std::optional<std::string> description{};
  std::optional<std::string> storyDate{};
  std::optional<std::int64_t> sortOrder{};
  std::optional<std::vector<std::string>> characterIds{};
  std::optional<std::vector<std::string>> locationIds{};
  std::optional<std::vector<TimelineConnection>> connections{};
  std::optional<bool> isRequired{};
  std::optional<Json> metadata{};
  Clearable<std::string> duration{};
  Clearable<std::string> plotlineId{};
  Clearable<std::string> linkedDocumentId{};
  Clearable<std::int64_t> color{};
  Clearable<std::int64_t> year{};
  Clearable<std::int64_t> month{};
  Clearable<std::int64_t> day{};
  Clearable<std::int64_t> hour{};
  Clearable<std::string> calendarSystemId{};
  Clearable<std::int64_t> endYear{};
  Clearable<std::int64_t> endMonth{};
  Clearable<std::int64_t> endDay{};
};

struct TimelineEventEntity {
  std::string id;
  std::string projectId;
  std::string title;
  std::string description;  // empty when none
  std::string storyDate;    // the date as the writer words it, empty when none
  std::int64_t sortOrder = 0;
  std::optional<std::string> duration;
  std::optional<std::string> plotlineId;
  std::vector<std::string> characterIds;
  std::vector<std::string> locationIds;
  std::optional<std::string> linkedDocumentId;
  std::vector<TimelineConnection> connections;  // in the order they were added
  bool isRequired = true;
  Json metadata = Json::object();  // other features keep their own keys here
  std::optional<std::int64_t> color;  // 0xAARRGGBB
  std::optional<std::int64_t> year;
  std::optional<std::int64_t> month;  // 0-based index into the calendar's months
  std::optional<std::int64_t> day;    // from 1
  std::optional<std::int64_t> hour;
  std::optional<std::string> calendarSystemId;
  std::optional<std::int64_t> endYear;
  std::optional<std::int64_t> endMonth;
  std::optional<std::int64_t> endDay;
  DateTime createdAt;
  DateTime updatedAt;

  bool isDated() const { return year.has_value(); }

  // Derived on every call; what the row's JSON columns hold, written compactly.
  std::vector<std::string> connectedEventIds() const;  // duplicates kept
  std::string characterIdsJson() const;
  std::string locationIdsJson() const;
  std::string connectedEventIdsJson() const;
  std::string connectionsJsonString() const;
  std::string metadataJsonString() const;

  // id, projectId and both times always stay.
  TimelineEventEntity copyWith(const TimelineEventChanges& changes) const;

  std::size_t hash() const;
  friend bool operator==(const TimelineEventEntity&, const TimelineEventEntity&) = default;
};

}  // namespace tellwick::timeline

template <>
struct std::hash<tellwick::timeline::TimelineEventEntity> {
  std::size_t operator()(const tellwick::timeline::TimelineEventEntity& e) const noexcept { return e.hash(); }
};
