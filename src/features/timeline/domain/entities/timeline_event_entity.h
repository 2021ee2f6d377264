#pragma once

// One event on a project's story timeline, as far as readers outside the
// timeline screens use it: what happens, its free-text date and length, its
// manual position and its structured start date. An event is dated when it
// has a year; month, day and hour only refine a dated event.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/time/date_time.h"

namespace tellwick::database {
struct TimelineEventEntry;
}

namespace tellwick::timeline {

struct TimelineEventEntity {
  std::string id;
  std::string projectId;
  std::string title;
  std::string description;  // empty when none
  std::string storyDate;    // the date as the writer words it, empty when none
  std::int64_t sortOrder = 0;
  std::optional<std::string> duration;
  std::optional<std::int64_t> year;
  std::optional<std::int64_t> month;  // 0-based index into the calendar's months
  std::optional<std::int64_t> day;
  std::optional<std::int64_t> hour;
  DateTime createdAt;
  DateTime updatedAt;

  bool isDated() const { return year.has_value(); }

  static TimelineEventEntity fromEntry(const database::TimelineEventEntry& row);

  friend bool operator==(const TimelineEventEntity&, const TimelineEventEntity&) = default;
};

}  // namespace tellwick::timeline
