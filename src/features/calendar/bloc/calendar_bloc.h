#pragma once

// The calendars one project sees, for the month view and the calendar
// editor: loaded through the repository and kept current by its watch, new
// and changed calendars stored, and the calendar the writer picked for the
// month view remembered. One per calendar route (a factory registration).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "features/calendar/data/repositories/calendar_repository.h"
#include "platform/state/bloc.h"

namespace tellwick::calendar {

struct CalendarInitial {
  friend bool operator==(const CalendarInitial&, const CalendarInitial&) = default;
};
struct CalendarLoading {
  friend bool operator==(const CalendarLoading&, const CalendarLoading&) = default;
};
struct CalendarsLoaded {
  std::vector<CalendarSystemEntity> calendars;
  std::optional<std::string> defaultCalendarId;
  std::optional<CalendarSystemEntity> selectedCalendar;  // none until the writer picks one

  // A new list; the default id only when one is given; the selection always kept.
  CalendarsLoaded copyWith(std::vector<CalendarSystemEntity> newCalendars,
                           std::optional<std::string> newDefaultCalendarId = std::nullopt) const;
  // What the month view shows: the selection, else the default, else the first.
  const CalendarSystemEntity* shownCalendar() const;
  friend bool operator==(const CalendarsLoaded&, const CalendarsLoaded&) = default;
};
struct CalendarError {
  std::string message;  // shown to the writer
  friend bool operator==(const CalendarError&, const CalendarError&) = default;
};

using CalendarState = std::variant<CalendarInitial, CalendarLoading, CalendarsLoaded, CalendarError>;

struct CalendarEvent {
  virtual ~CalendarEvent() = default;
};

struct LoadCalendars : CalendarEvent {
  explicit LoadCalendars(std::string id) : projectId(std::move(id)) {}
  std::string projectId;
};
struct CreateCalendar : CalendarEvent {
  explicit CreateCalendar(CalendarSystemEntity c) : calendar(std::move(c)) {}
  CalendarSystemEntity calendar;
};
struct UpdateCalendar : CalendarEvent {
  explicit UpdateCalendar(CalendarSystemEntity c) : calendar(std::move(c)) {}
  CalendarSystemEntity calendar;
};
struct SelectCalendarForView : CalendarEvent {
  explicit SelectCalendarForView(std::string id) : calendarId(std::move(id)) {}
  std::string calendarId;
};

class CalendarBloc : public Bloc<CalendarEvent, CalendarState> {
 public:
  // Turns a repository failure into the words after a message's prefix;
  // none gives the error's own text.
  using ErrorReason = std::function<std::string(const database::DatabaseError&)>;

  explicit CalendarBloc(std::shared_ptr<CalendarRepository> repository, ErrorReason reason = {});
  ~CalendarBloc() override;

 protected:
  void onClose() override;

 private:
  using Emit = Emitter<CalendarState>;
  struct RefreshCalendarData;
  struct CalendarStreamError;

  void onLoad(const LoadCalendars& event, Emit& emitter);
  void onCreate(const CreateCalendar& event, Emit& emitter);
  void onUpdate(const UpdateCalendar& event, Emit& emitter);
  void failed(const char* handler, const char* prefix, const database::DatabaseError& error, Emit& emitter);

  std::shared_ptr<CalendarRepository> repository_;
  ErrorReason reason_;
  std::optional<std::string> projectId_;
  std::uint64_t load_ = 0;
  Subscription watch_;
};

}  // namespace tellwick::calendar
