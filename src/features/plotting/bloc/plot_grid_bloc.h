#pragma once

// The state of one open plot grid: the project's plotlines, plot points and
// manuscript scenes, kept current by watching the three tables, and every
// write the grid and its dialogs make. One per screen (a factory
// registration), over the database itself.
//
// A write costs one reload: the write's own and the watch deliveries it
// causes in the same event-loop turn are coalesced. After the first load a
// reload goes straight to a new PlotGridLoaded, so the view can update in
// place.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "features/documents/domain/document_entity.h"
#include "features/plotting/domain/entities/plot_point_entity.h"
#include "features/plotting/domain/entities/plotline_entity.h"
#include "platform/state/bloc.h"
#include "platform/stream/stream.h"

namespace tellwick::database {
class AppDatabase;
class DatabaseError;
struct DocumentEntry;
}  // namespace tellwick::database

namespace tellwick::plotting {

struct PlotGridInitial {
  friend bool operator==(const PlotGridInitial&, const PlotGridInitial&) = default;
};
struct PlotGridLoading {
  friend bool operator==(const PlotGridLoading&, const PlotGridLoading&) = default;
};
struct PlotGridLoaded {
  std::string projectId;
  std::vector<PlotlineEntity> plotlines;  // by sortOrder
  std::vector<PlotPointEntity> plotPoints;
  std::vector<binder::DocumentEntity> scenes;  // manuscript order
  friend bool operator==(const PlotGridLoaded&, const PlotGridLoaded&) = default;
};
struct PlotGridError {
  std::string message;  // shown to the writer
  std::string error;    // the failure's own text, for the log
  friend bool operator==(const PlotGridError&, const PlotGridError&) = default;
};

using PlotGridState = std::variant<PlotGridInitial, PlotGridLoading, PlotGridLoaded, PlotGridError>;

struct PlotGridEvent {
  virtual ~PlotGridEvent() = default;
};

struct LoadPlotGridEvent : PlotGridEvent {
  explicit LoadPlotGridEvent(std::string id) : projectId(std::move(id)) {}
  std::string projectId;
  bool operator==(const LoadPlotGridEvent&) const = default;
};
struct CreatePlotlineEvent : PlotGridEvent {
  explicit CreatePlotlineEvent(PlotlineEntity p) : plotline(std::move(p)) {}
  PlotlineEntity plotline;
  bool operator==(const CreatePlotlineEvent&) const = default;
};
struct UpdatePlotlineEvent : PlotGridEvent {
  explicit UpdatePlotlineEvent(PlotlineEntity p) : plotline(std::move(p)) {}
  PlotlineEntity plotline;
  bool operator==(const UpdatePlotlineEvent&) const = default;
};
// Its plot points and the plotline go in one transaction.
struct DeletePlotlineEvent : PlotGridEvent {
  explicit DeletePlotlineEvent(std::string id) : plotlineId(std::move(id)) {}
  std::string plotlineId;
  bool operator==(const DeletePlotlineEvent&) const = default;
};
struct ReorderPlotlinesEvent : PlotGridEvent {
  explicit ReorderPlotlinesEvent(std::vector<std::string> ids) : plotlineIds(std::move(ids)) {}
  std::vector<std::string> plotlineIds;  // in the new order
  bool operator==(const ReorderPlotlinesEvent&) const = default;
};
struct UpsertPlotPointEvent : PlotGridEvent {
  UpsertPlotPointEvent(std::string scene, std::string plotline, std::string text,
                       std::optional<std::string> noteText, bool keyMoment)
      : sceneId(std::move(scene)),
        plotlineId(std::move(plotline)),
        synopsis(std::move(text)),
        notes(std::move(noteText)),
        isKeyMoment(keyMoment) {}
  std::string sceneId;
  std::string plotlineId;
  std::string synopsis;
  std::optional<std::string> notes;
  bool isKeyMoment = false;
  bool operator==(const UpsertPlotPointEvent&) const = default;
};
struct DeletePlotPointEvent : PlotGridEvent {
  explicit DeletePlotPointEvent(std::string id) : plotPointId(std::move(id)) {}
  std::string plotPointId;
  bool operator==(const DeletePlotPointEvent&) const = default;
};
// The scene column's drop: newIndex counts the places before the moved
// scene is taken out, so a drop below the last scene is the scene count.
struct ReorderScenesEvent : PlotGridEvent {
  ReorderScenesEvent(std::int64_t from, std::int64_t to) : oldIndex(from), newIndex(to) {}
  std::int64_t oldIndex;
  std::int64_t newIndex;
  bool operator==(const ReorderScenesEvent&) const = default;
};

// Where a scene dropped among another parent's scenes goes: the binder's
// own undoable move (parent none: the top level; the binder makes room at
// sortOrder).
using SceneMover =
    std::function<void(const std::string& documentId, const std::optional<std::string>& parentId, std::int64_t sortOrder)>;

// The scene list of the grid: the live chapters, scenes and beats in binder
// reading order, built without metadata, so no folder is ever a scene.
std::vector<binder::DocumentEntity> plotGridScenes(const std::vector<database::DocumentEntry>& rows);

class PlotGridBloc : public Bloc<PlotGridEvent, PlotGridState> {
 public:
  explicit PlotGridBloc(database::AppDatabase& db);
  ~PlotGridBloc() override;

  // The shell's binder, for scenes moved into another folder; without one
  // such a drop does nothing.
  void setSceneMover(SceneMover mover) { sceneMover_ = std::move(mover); }

 private:
  using Emit = Emitter<PlotGridState>;

  void onLoad(const LoadPlotGridEvent& event, Emit& emitter);
  void onUpsertPlotPoint(const UpsertPlotPointEvent& event, Emit& emitter);
  void onDeletePlotline(const DeletePlotlineEvent& event, Emit& emitter);
  void onReorderScenes(const ReorderScenesEvent& event, Emit& emitter);
  void subscribe(const std::string& projectId);
  // After a write, and on a watch delivery: one reload per event-loop turn.
  void scheduleReload();
  // Emits the error, or schedules the reload.
  void finishWrite(const char* message, const Result<void, database::DatabaseError>& outcome, Emit& emitter);

  void onClose() override;

  database::AppDatabase* db_;
  std::optional<std::string> projectId_;
  std::optional<std::string> watchedProjectId_;
  SubscriptionBag watches_;
  SceneMover sceneMover_;
  bool reloadPending_ = false;
};

}  // namespace tellwick::plotting
