/*
 * Turns timeline requests into repository calls and keeps one loaded list of events in step with
 * the table. LoadTimeline fixes the project, reads the list and starts the watch that feeds later
 * changes back as internal events. The other writes go to the repository and finish with a
 * re-read; a reorder also shows its new order before writing. A failed repository call replaces
 * the loaded state by an error, and lists are ignored from then until another load succeeds.
 */
#include "features/timeline/bloc/timeline_bloc.h"

#include <QString>

#include <algorithm>
#include <unordered_set>

#include "platform/log/debug_log.h"

namespace tellwick::timeline {

// Added by the watch, not by the screen. The number is that of the load whose watch delivered the
// list, so a leftover of an earlier load can be told apart.
struct TimelineBloc::RefreshTimelineData : TimelineBlocEvent {
  RefreshTimelineData(std::uint64_t l, std::vector<TimelineEventEntity> e) : load(l), events(std::move(e)) {}
  std::uint64_t load;
  std::vector<TimelineEventEntity> events;
};

struct TimelineBloc::TimelineStreamError : TimelineBlocEvent {
  TimelineStreamError(std::uint64_t l, std::string e) : load(l), error(std::move(e)) {}
  std::uint64_t load;
  std::string error;
};

TimelineLoaded TimelineLoaded::copyWith(std::optional<std::vector<TimelineEventEntity>> newEvents,
                                        std::optional<TimelineZoomLevel> newZoomLevel,
                                        std::optional<TimelineTrackMode> newTrackMode) const {
  TimelineLoaded copy = *this;
  if (newEvents) copy.events = std::move(*newEvents);
  if (newZoomLevel) copy.zoomLevel = *newZoomLevel;
  if (newTrackMode) copy.trackMode = *newTrackMode;
  return copy;
}

TimelineBloc::TimelineBloc(std::shared_ptr<TimelineRepository> repository)
    : Bloc(TimelineInitial{}), repository_(std::move(repository)) {
  on<LoadTimeline>([this](const LoadTimeline& e, Emit& emitter) { onLoad(e, emitter); });
  on<AddTimelineEvent>([this](const AddTimelineEvent& e, Emit& emitter) {
    auto created = repository_->createEvent(e.event);
    // A failed write ends here, without a re-read. When the write succeeds but the re-read fails,
    // the same kind of failure is reported, though the event is stored.
    if (!created) return failed("AddTimelineEvent", TimelineFailure::add, created.error(), emitter);
    if (auto reloaded = reload(emitter); !reloaded) failed("AddTimelineEvent", TimelineFailure::add, reloaded.error(), emitter);
  });
  on<UpdateTimelineEvent>([this](const UpdateTimelineEvent& e, Emit& emitter) {
    auto updated = repository_->updateEvent(e.event);
    if (!updated) return failed("UpdateTimelineEvent", TimelineFailure::update, updated.error(), emitter);
    if (auto reloaded = reload(emitter); !reloaded) failed("UpdateTimelineEvent", TimelineFailure::update, reloaded.error(), emitter);
  });
  on<DeleteTimelineEvent>([this](const DeleteTimelineEvent& e, Emit& emitter) {
    auto deleted = repository_->deleteEvent(e.eventId);
    if (!deleted) return failed("DeleteTimelineEvent", TimelineFailure::remove, deleted.error(), emitter);
    if (auto reloaded = reload(emitter); !reloaded) failed("DeleteTimelineEvent", TimelineFailure::remove, reloaded.error(), emitter);
  });
  on<ReorderTimelineEvent>([this](const ReorderTimelineEvent& e, Emit& emitter) { onReorder(e, emitter); });
  on<SetTimelineZoomLevel>([this](const SetTimelineZoomLevel& e, Emit& emitter) {
    // Outside the loaded state there is no zoom level to change, so the request is dropped and not
    // remembered for the next load.
    if (const auto* loaded = std::get_if<TimelineLoaded>(&state())) emitter(loaded->copyWith({}, e.zoomLevel));
  });
  on<SetTimelineTrackMode>([this](const SetTimelineTrackMode& e, Emit& emitter) {
    if (const auto* loaded = std::get_if<TimelineLoaded>(&state())) emitter(loaded->copyWith({}, {}, e.trackMode));
  });
  on<ConnectTimelineEvents>([this](const ConnectTimelineEvents& e, Emit& emitter) { onConnect(e, emitter); });
  on<RefreshTimelineData>([this](const RefreshTimelineData& e, Emit& emitter) {
    // Tested again although the listener did so: another load may have begun after the event was
    // added.
    if (e.load != load_) return;
    if (const auto* loaded = std::get_if<TimelineLoaded>(&state())) emitter(loaded->copyWith(e.events));
  });
  on<TimelineStreamError>([this](const TimelineStreamError& e, Emit& emitter) {
    if (e.load != load_) return;
    logDebug(QStringLiteral("TimelineBloc::onLoad watch error (%1 characters)").arg(e.error.size()));
    emitter(TimelineError{TimelineFailure::watch, e.error});
  });
}

TimelineBloc::~TimelineBloc() = default;

void TimelineBloc::onClose() { watch_.cancel(); }

void TimelineBloc::failed(const char* handler, TimelineFailure failure, const database::DatabaseError& error,
                          Emit& emitter) {
  logDebug(QStringLiteral("TimelineBloc %1 error: %2").arg(QLatin1String(handler), QString::fromStdString(error.logText())));
  emitter(TimelineError{failure, error.message()});
}

Result<void, database::DatabaseError> TimelineBloc::reload(Emit& emitter) {
  if (!projectId_) return {};
  auto events = repository_->getEvents(*projectId_);
  if (!events) return fail(events.error());
  // Only the list is exchanged, so zoom level and track mode survive. In any other state the list
  // just read is discarded.
  if (const auto* loaded = std::get_if<TimelineLoaded>(&state())) emitter(loaded->copyWith(std::move(events).value()));
  return {};
}

void TimelineBloc::onLoad(const LoadTimeline& event, Emit& emitter) {
  projectId_ = event.projectId;
  // Raised before anything is emitted, so that whatever the previous watch still delivers carries
  // an outdated number: once a second request sets load_ to 2, events marked 1 are dropped.
  const std::uint64_t load = ++load_;
  emitter(TimelineLoading{});
  watch_.cancel();
  auto events = repository_->getEvents(event.projectId);
  if (!events) return failed("onLoad", TimelineFailure::load, events.error(), emitter);
  // A fresh state, so zoom level and track mode return to their defaults. It must be emitted
  // before the watch starts, or a list delivered at once would be lost.
  emitter(TimelineLoaded{std::move(events).value()});
  // Deliveries are dropped once another load has begun; a list delivered in
  // any state but loaded is dropped too.
  watch_ = repository_->watchEvents(event.projectId)
               .listen(
                   [this, load](const std::vector<TimelineEventEntity>& delivered) {
                     if (load == load_ && std::holds_alternative<TimelineLoaded>(state())) {
                       add(RefreshTimelineData(load, delivered));
                     }
                   },
                   [this, load](const std::string& error) {
                     if (load == load_) add(TimelineStreamError(load, error));
                   });
}

void TimelineBloc::onConnect(const ConnectTimelineEvents& event, Emit& emitter) {
  const auto* loaded = std::get_if<TimelineLoaded>(&state());
  if (!loaded) return;
  // The iterator points into the current state and must not be used after an emit. An unknown
  // source id ends the request silently.
  const auto source = std::find_if(loaded->events.begin(), loaded->events.end(),
                                   [&](const TimelineEventEntity& e) { return e.id == event.sourceEventId; });
  if (source == loaded->events.end()) return;
  const std::vector<std::string> targets = source->connectedEventIds();
  // One connection per target, whatever its label.
  if (std::find(targets.begin(), targets.end(), event.targetEventId) != targets.end()) return;
  std::vector<TimelineConnection> connections = source->connections;
  connections.push_back({event.targetEventId, event.label});
  auto updated = repository_->updateEvent(source->copyWith({.connections = std::move(connections)}));
  if (!updated) return failed("onConnect", TimelineFailure::connect, updated.error(), emitter);
  if (auto reloaded = reload(emitter); !reloaded) failed("onConnect", TimelineFailure::connect, reloaded.error(), emitter);
}

void TimelineBloc::onReorder(const ReorderTimelineEvent& event, Emit& emitter) {
  const auto* loaded = std::get_if<TimelineLoaded>(&state());
  if (!loaded || event.scopeEventIds.size() < 2) return;
  if (std::find(event.scopeEventIds.begin(), event.scopeEventIds.end(), event.eventId) == event.scopeEventIds.end()) {
    return;
  }
  // The manual order is what moves, not the timeline order.
  std::vector<TimelineEventEntity> working = loaded->events;
  // Equal sort orders are settled by id, so the starting order does not depend on how the list
  // happened to be arranged.
  std::stable_sort(working.begin(), working.end(), [](const TimelineEventEntity& a, const TimelineEventEntity& b) {
    return a.sortOrder != b.sortOrder ? a.sortOrder < b.sortOrder : a.id < b.id;
  });
  const std::unordered_set<std::string> scope(event.scopeEventIds.begin(), event.scopeEventIds.end());
  std::vector<std::size_t> scopeSlots;  // positions in `working` that hold scope members
  std::vector<TimelineEventEntity> scoped;
  for (std::size_t i = 0; i < working.size(); ++i) {
    // Ids in the scope with no loaded event are passed over.
    if (scope.count(working[i].id)) {
      scopeSlots.push_back(i);
      scoped.push_back(working[i]);
    }
  }
  const auto at = std::find_if(scoped.begin(), scoped.end(), [&](const TimelineEventEntity& e) { return e.id == event.eventId; });
  if (at == scoped.end()) return;
  const int from = static_cast<int>(at - scoped.begin());
  const int length = static_cast<int>(scoped.size());
  // newIndex counts gaps with the event still in place, so a move towards the end loses one when
  // the event is taken out. From 0 in a track of 3, gap 3 becomes position 2, while gap 1 becomes
  // 0, which is no move. Values out of range are clamped first: -4 acts as 0.
  int target = std::clamp(event.newIndex, 0, length);
  if (target > from) --target;
  target = std::clamp(target, 0, length - 1);
  if (target == from) return;
  TimelineEventEntity moved = std::move(scoped[from]);
  scoped.erase(scoped.begin() + from);
  scoped.insert(scoped.begin() + target, std::move(moved));
  // Only the track's own slots are refilled, so events of other tracks keep their places: A X B C
  // with A moved last becomes B X C A.
  for (std::size_t i = 0; i < scopeSlots.size(); ++i) working[scopeSlots[i]] = scoped[i];
  bool changed = false;
  for (std::size_t i = 0; i < working.size(); ++i) {
    // The whole project is renumbered from 0, which closes gaps and duplicates in the old sort
    // orders.
    if (working[i].sortOrder == static_cast<std::int64_t>(i)) continue;
    working[i] = working[i].copyWith({.sortOrder = static_cast<std::int64_t>(i)});
    changed = true;
  }
  if (!changed) return;
  // Collected before working is moved into the state below.
  std::vector<std::string> ids;
  ids.reserve(working.size());
  for (const TimelineEventEntity& e : working) ids.push_back(e.id);
  // The new order shows at once, before the write. loaded points into the state replaced here, so
  // it is not used after this line.
  emitter(loaded->copyWith(std::move(working)));
  if (!projectId_) return;
  auto written = repository_->reorderEventsInOrder(*projectId_, ids);
  if (!written) return failed("onReorder", TimelineFailure::reorder, written.error(), emitter);
  if (auto reloaded = reload(emitter); !reloaded) failed("onReorder", TimelineFailure::reorder, reloaded.error(), emitter);
}

}  // namespace tellwick::timeline
