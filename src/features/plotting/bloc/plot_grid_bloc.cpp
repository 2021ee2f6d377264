/*
 * Turns grid events into database calls and publishes the outcome as states. A successful write
 * emits nothing itself: it asks for a queued reload, and onLoad then reads plotlines, plot points
 * and documents back and emits one complete PlotGridLoaded. Commits to the same tables made
 * elsewhere reach that reload through the table watch. The project id set by the first load gates
 * the rest, since without it plot points are not saved and no reload is scheduled. Scene drops are
 * worked out against the scenes in the current state, so they count only while a PlotGridLoaded is
 * showing.
 */
#include "features/plotting/bloc/plot_grid_bloc.h"

#include <QMetaObject>
#include <QString>

#include <algorithm>
#include <memory>
#include <utility>

#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/plotline_operations.h"
#include "features/documents/domain/manuscript_order.h"
#include "features/documents/domain/node_id.h"
#include "features/plotting/data/models/plot_point_model.h"
#include "features/plotting/data/models/plotline_model.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"

namespace tellwick::plotting {

namespace {

constexpr char kLoadFailed[] = "Failed to load plot grid";
constexpr char kCreateFailed[] = "Failed to create plotline";
constexpr char kUpdateFailed[] = "Failed to update plotline";
constexpr char kDeleteFailed[] = "Failed to delete plotline";
constexpr char kReorderPlotlinesFailed[] = "Failed to reorder plotlines";
constexpr char kSavePointFailed[] = "Failed to save plot point";
constexpr char kDeletePointFailed[] = "Failed to delete plot point";
constexpr char kReorderScenesFailed[] = "Failed to reorder scenes";

// The fixed message is what the writer sees, and the same text heads the log line, so a logged
// failure can be matched to what was on screen.
PlotGridError gridError(const char* message, const database::DatabaseError& error) {
  logDebug(QStringLiteral("PlotGridBloc: %1: %2").arg(QLatin1String(message), QString::fromStdString(error.logText())));
  return PlotGridError{message, error.message()};
}

// Drops the success value and keeps the error, so writes with different result types can all end
// in finishWrite.
template <class T>
Result<void, database::DatabaseError> asVoid(const Result<T, database::DatabaseError>& outcome) {
  if (!outcome) return fail(outcome.error());
  return {};
}

// Siblings in the binder's order: sort order, then (createdAt, id).
void sortSiblings(std::vector<database::DocumentEntry>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const database::DocumentEntry& a, const database::DocumentEntry& b) {
    // Sort orders can tie, so creation time and then id decide. Two rows at sort order 2 come out
    // with the earlier one first, whatever order the query returned them in.
    if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
    if (const int c = a.createdAt.compareTo(b.createdAt); c != 0) return c < 0;
    return a.id < b.id;
  });
}

}  // namespace

std::vector<binder::DocumentEntity> plotGridScenes(const std::vector<database::DocumentEntry>& rows) {
  std::vector<binder::DocumentEntity> documents;
  documents.reserve(rows.size());
  for (const database::DocumentEntry& row : rows) {
    binder::DocumentEntity d = binder::DocumentEntity::fromEntry(row);
    // Cleared before canonicalOrder runs, because that call picks the scenes and must not see
    // folder metadata. PlotGridLoaded compares by value, so two loads whose rows differ only in
    // these three fields also give equal scene lists.
    d.metadata.reset();
    d.folderType.reset();
    d.contentVersion = 0;
    documents.push_back(std::move(d));
  }
  return canonicalOrder(documents, true);
}

// The database is borrowed through a plain pointer and must outlive the bloc. Each handler builds
// its own short-lived operations object over it.
PlotGridBloc::PlotGridBloc(database::AppDatabase& db) : Bloc(PlotGridInitial{}), db_(&db) {
  on<LoadPlotGridEvent>([this](const LoadPlotGridEvent& e, Emit& emitter) { onLoad(e, emitter); });
  on<CreatePlotlineEvent>([this](const CreatePlotlineEvent& e, Emit& emitter) {
    finishWrite(kCreateFailed, asVoid(database::PlotlineOperations(*db_).insertPlotline(toCompanion(e.plotline))),
                emitter);
  });
  on<UpdatePlotlineEvent>([this](const UpdatePlotlineEvent& e, Emit& emitter) {
    finishWrite(kUpdateFailed, asVoid(database::PlotlineOperations(*db_).updatePlotline(toCompanion(e.plotline))),
                emitter);
  });
  on<DeletePlotlineEvent>([this](const DeletePlotlineEvent& e, Emit& emitter) { onDeletePlotline(e, emitter); });
  on<ReorderPlotlinesEvent>([this](const ReorderPlotlinesEvent& e, Emit& emitter) {
    finishWrite(kReorderPlotlinesFailed, database::PlotlineOperations(*db_).reorderPlotlines(e.plotlineIds), emitter);
  });
  on<UpsertPlotPointEvent>([this](const UpsertPlotPointEvent& e, Emit& emitter) { onUpsertPlotPoint(e, emitter); });
  on<DeletePlotPointEvent>([this](const DeletePlotPointEvent& e, Emit& emitter) {
    finishWrite(kDeletePointFailed, asVoid(database::PlotlineOperations(*db_).deletePlotPoint(e.plotPointId)), emitter);
  });
  on<ReorderScenesEvent>([this](const ReorderScenesEvent& e, Emit& emitter) { onReorderScenes(e, emitter); });
}

PlotGridBloc::~PlotGridBloc() = default;

// A reload already queued is not withdrawn here; its callback checks isClosed() and does nothing.
void PlotGridBloc::onClose() { watches_.cancelAll(); }

// On success the state stays as it is until the reload brings the stored rows. On failure the
// error replaces the loaded grid, so scene drops are ignored until a load succeeds, and that load
// passes through PlotGridLoading.
void PlotGridBloc::finishWrite(const char* message, const Result<void, database::DatabaseError>& outcome,
                               Emit& emitter) {
  if (!outcome) {
    emitter(gridError(message, outcome.error()));
    return;
  }
  scheduleReload();
}

void PlotGridBloc::scheduleReload() {
  // The flag merges requests. Deleting a plotline touches two tables and also reports through
  // finishWrite, yet whichever request comes first sets the flag and the others return here.
  if (reloadPending_ || isClosed() || !projectId_) return;
  reloadPending_ = true;
  // Queued behind the database's own delivery of the same commit, whose
  // watch callbacks then find the reload already on its way.
  QMetaObject::invokeMethod(
      context(),
      [this] {
        // Cleared before the event is added, so a change that arrives from now on can queue a
        // further reload instead of being swallowed by this one. The project is read here and not
        // when queuing, so a switch made in between reloads the newly opened project.
        reloadPending_ = false;
        if (!isClosed() && projectId_) add(LoadPlotGridEvent(*projectId_));
      },
      Qt::QueuedConnection);
}

void PlotGridBloc::subscribe(const std::string& projectId) {
  // The old project's listeners go first, otherwise each switch of project would leave one more
  // behind.
  watches_.cancelAll();
  watchedProjectId_ = projectId;
  // The three tables' committed changes, whoever wrote them. Their rows are
  // read once, by the reload; watch queries would read them a second time.
  const std::vector<std::string> watched = {std::string(db_->plotlinesTable().entityName()),
                                            std::string(db_->plotPointsTable().entityName()),
                                            std::string(db_->documentsTable().entityName())};
  // The listener holds its own copies of the project id and table names, as it outlives this call.
  // An update names tables and not rows, so a commit for another project in these tables also
  // causes a reload.
  watches_.add(db_->connection().tableUpdates().listen([this, projectId, watched](const sql::TableSet& tables) {
    const bool relevant = std::any_of(watched.begin(), watched.end(), [&](const std::string& t) { return tables.contains(t); });
    if (relevant && !isClosed() && projectId_ == projectId) scheduleReload();
  }));
}

void PlotGridBloc::onLoad(const LoadPlotGridEvent& event, Emit& emitter) {
  // In place means the same project is already on screen, and the loading state is then skipped. A
  // different project, or an error state, goes through PlotGridLoading.
  const auto* shown = std::get_if<PlotGridLoaded>(&state());
  const bool inPlace = shown && shown->projectId == event.projectId;
  if (!inPlace) emitter(PlotGridLoading{});
  // Set before the reads, so that even after a failed load a later commit can schedule another
  // attempt. The watch is likewise in place before the first query, so a commit made between the
  // two is not missed.
  projectId_ = event.projectId;
  // The watches stay while the project does: each one lives as long as the database.
  if (watchedProjectId_ != event.projectId) subscribe(event.projectId);

  database::PlotlineOperations operations(*db_);
  // The first read that fails ends the load with an error; no partly filled grid is emitted.
  auto plotlineRows = operations.getPlotlinesForProject(event.projectId);
  if (!plotlineRows) return emitter(gridError(kLoadFailed, plotlineRows.error()));
  auto pointRows = operations.getPlotPointsForProject(event.projectId);
  if (!pointRows) return emitter(gridError(kLoadFailed, pointRows.error()));
  auto documentRows = database::DocumentOperations(*db_).getDocumentsByProject(event.projectId);
  if (!documentRows) return emitter(gridError(kLoadFailed, documentRows.error()));

  PlotGridLoaded loaded;
  loaded.projectId = event.projectId;
  loaded.plotlines.reserve(plotlineRows.value().size());
  for (const database::PlotlineEntry& row : plotlineRows.value()) loaded.plotlines.push_back(toEntity(row));
  loaded.plotPoints.reserve(pointRows.value().size());
  for (database::PlotPointEntry& row : pointRows.value()) loaded.plotPoints.push_back(toEntity(std::move(row)));
  loaded.scenes = plotGridScenes(documentRows.value());
  emitter(std::move(loaded));
}

void PlotGridBloc::onUpsertPlotPoint(const UpsertPlotPointEvent& event, Emit& emitter) {
  if (!projectId_) return;
  database::PlotlineOperations operations(*db_);
  // The first of the cell by (createdAt, id), as the grid shows it.
  auto existing = operations.getPlotPoint(event.sceneId, event.plotlineId);
  if (!existing) return emitter(gridError(kSavePointFailed, existing.error()));
  // One timestamp serves both fields, so a new point starts with createdAt equal to updatedAt.
  const DateTime now = DateTime::nowUtc();
  PlotPointEntity point;
  // An occupied cell keeps its point's id and creation time, which makes the upsert replace that
  // row. Only an empty cell gets a new id.
  point.id = existing.value() ? existing.value()->id : projects::createNodeId();
  point.projectId = *projectId_;
  point.sceneId = event.sceneId;
  point.plotlineId = event.plotlineId;
  point.synopsis = event.synopsis;
  point.notes = event.notes.value_or(std::string());
  point.isKeyMoment = event.isKeyMoment;
  point.createdAt = existing.value() ? existing.value()->createdAt : now;
  point.updatedAt = now;
  finishWrite(kSavePointFailed, operations.upsertPlotPoint(toCompanion(point)), emitter);
}

void PlotGridBloc::onDeletePlotline(const DeletePlotlineEvent& event, Emit& emitter) {
  database::PlotlineOperations operations(*db_);
  auto done = database::runInTransaction(*db_, [&]() -> Result<void, database::DatabaseError> {
    // Points go before the plotline they refer to. An error in either step leaves the lambda at
    // once and becomes the transaction's result.
    if (auto points = operations.deletePlotPointsForPlotline(event.plotlineId); !points) return fail(points.error());
    if (auto line = operations.deletePlotline(event.plotlineId); !line) return fail(line.error());
    return {};
  });
  finishWrite(kDeleteFailed, done, emitter);
}

void PlotGridBloc::onReorderScenes(const ReorderScenesEvent& event, Emit& emitter) {
  const auto* loaded = std::get_if<PlotGridLoaded>(&state());
  if (!loaded) return;
  const auto count = static_cast<std::int64_t>(loaded->scenes.size());
  // newIndex may equal the count, meaning below the last scene, while oldIndex must name an
  // existing one.
  if (event.oldIndex < 0 || event.oldIndex >= count || event.newIndex < 0 || event.newIndex > count) return;
  // Taking the scene out shifts later places up by one. With scenes A B C D E, moving 1 to 4 gives
  // to = 3 and A C D B E; moving 3 to 1 needs no shift and gives A D B C E. A newIndex of oldIndex
  // or oldIndex + 1 changes nothing.
  const std::int64_t to = event.newIndex > event.oldIndex ? event.newIndex - 1 : event.newIndex;
  if (to == event.oldIndex) return;

  std::vector<binder::DocumentEntity> order = loaded->scenes;
  const binder::DocumentEntity moved = order[static_cast<std::size_t>(event.oldIndex)];
  order.erase(order.begin() + event.oldIndex);
  order.insert(order.begin() + to, moved);
  // The new neighbours, pointing into order, which must not be modified after this. They decide
  // the parent the scene lands under.
  const binder::DocumentEntity* above = to > 0 ? &order[static_cast<std::size_t>(to - 1)] : nullptr;
  const binder::DocumentEntity* below = to + 1 < count ? &order[static_cast<std::size_t>(to + 1)] : nullptr;

  // One neighbour with the same parent is enough to stay, so a drop at the edge between two
  // folders does not change the scene's parent.
  const bool staysHome = (above && above->parentId == moved.parentId) || (below && below->parentId == moved.parentId);
  if (!staysHome) {
    // Among another parent's scenes: the binder's own undoable move.
    if (!sceneMover_) {
      logDebug(QStringLiteral("PlotGridBloc: a scene dropped in another folder, and no binder to move it"));
      return;
    }
    // The scene takes the place of the one below it, or goes one past the one above when dropped
    // last. above cannot be null there: a lone scene has no other place to go and returned
    // earlier. No finishWrite follows, as the documents watch picks up the committed move.
    if (below) {
      sceneMover_(moved.id, below->parentId, below->sortOrder);
    } else {
      sceneMover_(moved.id, above->parentId, above->sortOrder + 1);
    }
    return;
  }

  // Within its own parent: every child of that parent keeps its relative
  // order and is numbered 0..n, so notes and folders between scenes stay put.
  database::DocumentOperations documents(*db_);
  auto siblings = moved.parentId ? documents.getChildDocuments(*moved.parentId)
                                 : documents.getRootDocuments(moved.projectId);
  if (!siblings) return emitter(gridError(kReorderScenesFailed, siblings.error()));
  std::vector<database::DocumentEntry> children = std::move(siblings).value();
  sortSiblings(children);
  std::vector<std::string> ids;
  ids.reserve(children.size());
  for (const database::DocumentEntry& child : children) {
    if (child.id != moved.id) ids.push_back(child.id);
  }
  // The neighbour below is preferred, and the one above is used only when the one below has
  // another parent or does not exist. For children S1, note, S2, S3, dropping S1 between S2 and S3
  // inserts it before S3: note, S2, S1, S3. A neighbour no longer among the freshly read children
  // leaves at at the end, so the scene goes last.
  auto at = ids.end();
  if (below && below->parentId == moved.parentId) {
    at = std::find(ids.begin(), ids.end(), below->id);
  } else if (above) {
    at = std::find(ids.begin(), ids.end(), above->id);
    if (at != ids.end()) ++at;
  }
  ids.insert(at, moved.id);
  finishWrite(kReorderScenesFailed, documents.reorderDocuments(ids), emitter);
}

}  // namespace tellwick::plotting
