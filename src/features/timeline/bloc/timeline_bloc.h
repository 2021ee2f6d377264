#pragma once

// The state of one open timeline screen: the project's events in timeline
// order, the zoom level and the track mode. Requests become repository calls;
// a watch of the events table keeps the list current whoever writes to it.
// One per screen (a factory registration).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "features/timeline/data/repositories/timeline_repository.h"
#include "features/timeline/domain/models/timeline_view_mode.h"
#include "platform/state/bloc.h"

namespace tellwick::timeline {

enum class TimelineZoomLevel { actOverview, chapterLevel, sceneDetail };

struct TimelineInitial {
  friend bool operator==(const TimelineInitial&, const TimelineInitial&) = default;
};
struct TimelineLoading {
  friend bool operator==(const TimelineLoading&, const TimelineLoading&) = default;
};
struct TimelineLoaded {
  std::vector<TimelineEventEntity> events;
  TimelineZoomLevel zoomLevel = TimelineZoomLevel::chapterLevel;
  TimelineTrackMode trackMode = TimelineTrackMode::byPlotline;

  TimelineLoaded copyWith(std::optional<std::vector<TimelineEventEntity>> events = std::nullopt,
                          std::optional<TimelineZoomLevel> zoomLevel = std::nullopt,
                          std::optional<TimelineTrackMode> trackMode = std::nullopt) const;
  friend bool operator==(const TimelineLoaded&, const TimelineLoaded&) = default;
};
// What failed; the screen words it (timelineErrorText).
enum class TimelineFailure { load, add, update, remove, reorder, connect, watch };
struct TimelineError {
  TimelineFailure failure = TimelineFailure::load;
  std::string detail;  // the failure's own text
  friend bool operator==(const TimelineError&, const TimelineError&) = default;
};

using TimelineState = std::variant<TimelineInitial, TimelineLoading, TimelineLoaded, TimelineError>;

struct TimelineBlocEvent {
  virtual ~TimelineBlocEvent() = default;
};

struct LoadTimeline : TimelineBlocEvent {
  explicit LoadTimeline(std::string id) : projectId(std::move(id)) {}
  std::string projectId;
};

// A new event never starts with connections: connectedEventIds is not written.
struct AddTimelineEvent : TimelineBlocEvent {
  explicit AddTimelineEvent(NewTimelineEvent e, std::vector<std::string> connected = {})
      : event(std::move(e)), connectedEventIds(std::move(connected)) {}
  NewTimelineEvent event;
  std::vector<std::string> connectedEventIds;
};

struct UpdateTimelineEvent : TimelineBlocEvent {
  explicit UpdateTimelineEvent(TimelineEventEntity e) : event(std::move(e)) {}
  TimelineEventEntity event;
};

struct DeleteTimelineEvent : TimelineBlocEvent {
  explicit DeleteTimelineEvent(std::string id) : eventId(std::move(id)) {}
  std::string eventId;
};

// newIndex counts the gaps of the track before the move (0: before its first event).
struct ReorderTimelineEvent : TimelineBlocEvent {
  ReorderTimelineEvent(std::string id, int index, std::vector<std::string> scope)
      : eventId(std::move(id)), newIndex(index), scopeEventIds(std::move(scope)) {}
  std::string eventId;
  int newIndex;
  std::vector<std::string> scopeEventIds;
};

struct SetTimelineZoomLevel : TimelineBlocEvent {
  explicit SetTimelineZoomLevel(TimelineZoomLevel level) : zoomLevel(level) {}
  TimelineZoomLevel zoomLevel;
};

struct SetTimelineTrackMode : TimelineBlocEvent {
  explicit SetTimelineTrackMode(TimelineTrackMode mode) : trackMode(mode) {}
  TimelineTrackMode trackMode;
};

struct ConnectTimelineEvents : TimelineBlocEvent {
  ConnectTimelineEvents(std::string source, std::string target, std::string l)
      : sourceEventId(std::move(source)), targetEventId(std::move(target)), label(std::move(l)) {}
  std::string sourceEventId;
  std::string targetEventId;
  std::string label;  // empty: no label
};

class TimelineBloc : public Bloc<TimelineBlocEvent, TimelineState> {
 public:
  explicit TimelineBloc(std::shared_ptr<TimelineRepository> repository);
  ~TimelineBloc() override;

 protected:
  void onClose() override;

 private:
  using Emit = Emitter<TimelineState>;
  struct RefreshTimelineData;
  struct TimelineStreamError;

  void onLoad(const LoadTimeline& event, Emit& emitter);
  void onReorder(const ReorderTimelineEvent& event, Emit& emitter);
  void onConnect(const ConnectTimelineEvents& event, Emit& emitter);
  // After a write: the project's events into the state loaded then, if any.
  Result<void, database::DatabaseError> reload(Emit& emitter);
  void failed(const char* handler, TimelineFailure failure, const database::DatabaseError& error, Emit& emitter);

  std::shared_ptr<TimelineRepository> repository_;
  std::optional<std::string> projectId_;
  std::uint64_t load_ = 0;
  Subscription watch_;
};

}  // namespace tellwick::timeline
