#pragma once

// Four ready-made calendars that the event editor offers when a writer makes
// a calendar without leaving the event. The factories neither store nor look
// anything up: the caller picks the id, may adjust the result and stores it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/calendar/domain/entities/calendar_system_entity.h"

namespace tellwick::calendar {

using CalendarFactory = std::function<CalendarSystemEntity(
    const std::string& id, const std::string& userId, const std::optional<std::string>& projectId)>;

struct CalendarPresetEntry {
  std::string name;
  std::string description;  // without the calendar's closing full stop
  CalendarFactory create;
};

class CalendarPresets {
 public:
  // A new list on every call, always in the same order.
  static std::vector<CalendarPresetEntry> all();

  static CalendarSystemEntity gregorian(const std::string& id, const std::string& userId,
                                        const std::optional<std::string>& projectId = std::nullopt);
  static CalendarSystemEntity lunar13(const std::string& id, const std::string& userId,
                                      const std::optional<std::string>& projectId = std::nullopt);
  static CalendarSystemEntity simpleFantasy(const std::string& id, const std::string& userId,
                                            const std::optional<std::string>& projectId = std::nullopt);
  // Twelve months of 30 days with one-day festivals between them and a
  // festival day that only leap years have; ten-day weeks.
  static CalendarSystemEntity festivalReckoning(const std::string& id, const std::string& userId,
                                                const std::optional<std::string>& projectId = std::nullopt);
};

}  // namespace tellwick::calendar
