#pragma once

// A calendar_systems row made into the calendar the feature handles.

#include "features/calendar/domain/entities/calendar_system_entity.h"

namespace tellwick::database {
struct CalendarSystemEntry;
}

namespace tellwick::calendar {

struct CalendarSystemMapper {
  // Never fails: a list that does not read whole is empty, rules that do not
  // read are no leap years, and moons that do not read are absent.
  static CalendarSystemEntity fromEntry(const database::CalendarSystemEntry& row);
};

}  // namespace tellwick::calendar
