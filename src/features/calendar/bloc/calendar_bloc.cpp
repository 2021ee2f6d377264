/*
 * Turns calendar events into states. A load reads a project's calendars and default through the
 * repository, emits them, then starts a watch whose deliveries come back as private events. load_
 * numbers the loads and ties a delivery to the load that started its watch, while projectId_ tells
 * the create and update handlers which project to read again after storing. Those two, selection
 * and refreshes emit a list only when the state is already CalendarsLoaded, so a load has to come
 * first. Repository failures end in failed().
 */
#include "features/calendar/bloc/calendar_bloc.h"

#include <QString>

#include <algorithm>

#include "platform/log/debug_log.h"

namespace tellwick::calendar {

// Carries a watch delivery into the event flow, tagged with the number of the load that started
// the watch.
struct CalendarBloc::RefreshCalendarData : CalendarEvent {
  RefreshCalendarData(std::uint64_t l, std::vector<CalendarSystemEntity> c) : load(l), calendars(std::move(c)) {}
  std::uint64_t load;
  std::vector<CalendarSystemEntity> calendars;
};

struct CalendarBloc::CalendarStreamError : CalendarEvent {
  CalendarStreamError(std::uint64_t l, std::string e) : load(l), error(std::move(e)) {}
  std::uint64_t load;
  std::string error;
};

namespace {

// Each prefix ends in a colon and a space because the reason is appended directly to it.
constexpr char kCalendarLoadFailed[] = "Failed to load calendars: ";
constexpr char kCalendarCreateFailed[] = "Failed to create calendar: ";
constexpr char kCalendarUpdateFailed[] = "Failed to update calendar: ";
constexpr char kCalendarWatchFailed[] = "Failed to watch calendar updates: ";

// Returns a copy, so a selection does not depend on the list it was found in; an unknown id gives
// none.
std::optional<CalendarSystemEntity> calendarWithId(const std::vector<CalendarSystemEntity>& calendars,
                                                   const std::string& id) {
  const auto found =
      std::find_if(calendars.begin(), calendars.end(), [&](const CalendarSystemEntity& c) { return c.id == id; });
  if (found == calendars.end()) return std::nullopt;
  return *found;
}

}  // namespace

// Since no id means "keep the old one", this cannot take a default away. A state without a default
// has to be built directly, as onUpdate does.
CalendarsLoaded CalendarsLoaded::copyWith(std::vector<CalendarSystemEntity> newCalendars,
                                          std::optional<std::string> newDefaultCalendarId) const {
  CalendarsLoaded copy = *this;
  copy.calendars = std::move(newCalendars);
  if (newDefaultCalendarId) copy.defaultCalendarId = std::move(newDefaultCalendarId);
  return copy;
}

// The pointer leads into this state object, so it must not be kept after the state is replaced. A
// default id that matches nothing in the list falls through to the first calendar, and an empty
// list without a selection gives null.
const CalendarSystemEntity* CalendarsLoaded::shownCalendar() const {
  if (selectedCalendar) return &*selectedCalendar;
  if (defaultCalendarId) {
    for (const CalendarSystemEntity& c : calendars) {
      if (c.id == *defaultCalendarId) return &c;
    }
  }
  return calendars.empty() ? nullptr : &calendars.front();
}

CalendarBloc::CalendarBloc(std::shared_ptr<CalendarRepository> repository, ErrorReason reason)
    : Bloc(CalendarInitial{}), repository_(std::move(repository)), reason_(std::move(reason)) {
  on<LoadCalendars>([this](const LoadCalendars& e, Emit& emitter) { onLoad(e, emitter); });
  on<CreateCalendar>([this](const CreateCalendar& e, Emit& emitter) { onCreate(e, emitter); });
  on<UpdateCalendar>([this](const UpdateCalendar& e, Emit& emitter) { onUpdate(e, emitter); });
  on<SelectCalendarForView>([this](const SelectCalendarForView& e, Emit& emitter) {
    const auto* loaded = std::get_if<CalendarsLoaded>(&state());
    if (!loaded) return;
    // An id that is not in the list yields no selection, so picking an unknown calendar clears the
    // earlier pick.
    emitter(CalendarsLoaded{loaded->calendars, loaded->defaultCalendarId, calendarWithId(loaded->calendars, e.calendarId)});
  });
  on<RefreshCalendarData>([this](const RefreshCalendarData& e, Emit& emitter) {
    const auto* loaded = std::get_if<CalendarsLoaded>(&state());
    // The load may have been superseded while the event waited: one tagged 1 is dropped once load_
    // is 2. A refresh also leaves the loading and error states as they are.
    if (e.load != load_ || !loaded) return;
    // A selection deleted elsewhere (sync, another window) clears here.
    std::optional<CalendarSystemEntity> selection;
    // Looking the selection up by id also replaces its old copy with the delivered one, so a
    // renamed calendar shows its new name.
    if (loaded->selectedCalendar) selection = calendarWithId(e.calendars, loaded->selectedCalendar->id);
    std::optional<std::string> defaultId;
    // A delivery carries no separate default id, so the first flagged calendar supplies it, and
    // none flagged means no default.
    const auto flagged =
        std::find_if(e.calendars.begin(), e.calendars.end(), [](const CalendarSystemEntity& c) { return c.isDefault; });
    if (flagged != e.calendars.end()) defaultId = flagged->id;
    emitter(CalendarsLoaded{e.calendars, std::move(defaultId), std::move(selection)});
  });
  on<CalendarStreamError>([this](const CalendarStreamError& e, Emit& emitter) {
    if (e.load != load_) return;
    // Logs just the length of the error; the text itself goes into the state.
    logDebug(QStringLiteral("CalendarBloc watch error (%1 characters)").arg(e.error.size()));
    emitter(CalendarError{kCalendarWatchFailed + e.error});
  });
}

CalendarBloc::~CalendarBloc() = default;

// The watch callbacks hold a bare this, so the subscription must end with the bloc.
void CalendarBloc::onClose() { watch_.cancel(); }

// Returns void so that a handler can report and leave in one return statement. The log gets
// logText(), the state gets the prefix and the reason.
void CalendarBloc::failed(const char* handler, const char* prefix, const database::DatabaseError& error, Emit& emitter) {
  logDebug(QStringLiteral("CalendarBloc::%1 error: %2").arg(QLatin1String(handler), QString::fromStdString(error.logText())));
  // The parentheses make the choice of reason happen before the prefix is joined to it.
  emitter(CalendarError{prefix + (reason_ ? reason_(error) : error.message())});
}

void CalendarBloc::onLoad(const LoadCalendars& event, Emit& emitter) {
  projectId_ = event.projectId;
  // Raised before the old watch is cancelled, so a late delivery from it already fails the number
  // check.
  const std::uint64_t load = ++load_;
  emitter(CalendarLoading{});
  watch_.cancel();
  auto calendars = repository_->getCalendarsForProject(event.projectId);
  // A failed read leaves before a new watch is set up, so the project is not watched until another
  // load succeeds.
  if (!calendars) return failed("onLoad", kCalendarLoadFailed, calendars.error(), emitter);
  auto defaultCalendar = repository_->getDefaultCalendar(event.projectId);
  if (!defaultCalendar) return failed("onLoad", kCalendarLoadFailed, defaultCalendar.error(), emitter);
  std::optional<std::string> defaultId;
  // Success with an empty optional means the project has no default, which is not a failure.
  if (defaultCalendar.value()) defaultId = defaultCalendar.value()->id;
  emitter(CalendarsLoaded{std::move(calendars).value(), std::move(defaultId), std::nullopt});
  // Deliveries of an earlier load are dropped once another has begun.
  watch_ = repository_->watchCalendars(event.projectId)
               .listen(
                   [this, load](const std::vector<CalendarSystemEntity>& delivered) {
                     // Posts an event instead of changing the state here; the handler compares the
                     // number again because a newer load can begin in between.
                     if (load == load_) add(RefreshCalendarData(load, delivered));
                   },
                   [this, load](const std::string& error) {
                     if (load == load_) add(CalendarStreamError(load, error));
                   });
}

void CalendarBloc::onCreate(const CreateCalendar& event, Emit& emitter) {
  auto created = repository_->createCalendarFromEntity(event.calendar);
  if (!created) return failed("onCreate", kCalendarCreateFailed, created.error(), emitter);
  // Without an earlier load the calendar is stored, but there is no project whose list could be
  // shown.
  if (!projectId_) return;
  auto calendars = repository_->getCalendarsForProject(*projectId_);
  if (!calendars) return failed("onCreate", kCalendarCreateFailed, calendars.error(), emitter);
  auto defaultCalendar = repository_->getDefaultCalendar(*projectId_);
  if (!defaultCalendar) return failed("onCreate", kCalendarCreateFailed, defaultCalendar.error(), emitter);
  const auto* loaded = std::get_if<CalendarsLoaded>(&state());
  if (!loaded) return;
  std::optional<std::string> defaultId;
  if (defaultCalendar.value()) defaultId = defaultCalendar.value()->id;
  // copyWith keeps the writer's selection, so creating a calendar does not switch the month view
  // away from a picked one.
  emitter(loaded->copyWith(std::move(calendars).value(), std::move(defaultId)));
}

void CalendarBloc::onUpdate(const UpdateCalendar& event, Emit& emitter) {
  auto updated = repository_->updateCalendar(event.calendar);
  if (!updated) return failed("onUpdate", kCalendarUpdateFailed, updated.error(), emitter);
  if (!projectId_) return;
  auto calendars = repository_->getCalendarsForProject(*projectId_);
  if (!calendars) return failed("onUpdate", kCalendarUpdateFailed, calendars.error(), emitter);
  auto defaultCalendar = repository_->getDefaultCalendar(*projectId_);
  if (!defaultCalendar) return failed("onUpdate", kCalendarUpdateFailed, defaultCalendar.error(), emitter);
  const auto* loaded = std::get_if<CalendarsLoaded>(&state());
  if (!loaded) return;
  std::optional<CalendarSystemEntity> selection = loaded->selectedCalendar;
  // The selection is a copy and would keep the old values after an edit. If the edited calendar is
  // no longer in the project's list, the selection clears.
  if (selection && selection->id == event.calendar.id) selection = calendarWithId(calendars.value(), event.calendar.id);
  std::optional<std::string> defaultId;
  if (defaultCalendar.value()) defaultId = defaultCalendar.value()->id;
  // Built directly rather than with copyWith, so the default id can become none when the edit
  // removed the last default flag.
  emitter(CalendarsLoaded{std::move(calendars).value(), std::move(defaultId), std::move(selection)});
}

}  // namespace tellwick::calendar
