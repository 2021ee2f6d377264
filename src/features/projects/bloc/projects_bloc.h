#pragma once

// The state holder behind the projects home: the live projects with their
// series membership, sorted, filtered and searched; it follows the
// projects, series and series-books tables, waits for a signed-in user's
// first sync, and carries out the project and series operations of the
// home screen. Every failure becomes a ProjectsError with the operation's
// fixed text; successful operations emit ProjectOperationSuccess (where
// they have one) and then re-read the list.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/projects/bloc/projects_event.h"
#include "features/projects/bloc/projects_state.h"
#include "features/projects/domain/project_entity.h"
#include "features/series/domain/entities/series_book_entity.h"
#include "features/series/domain/entities/series_entity.h"
#include "platform/state/bloc.h"
#include "platform/stream/stream.h"
#include "platform/time/date_time.h"

namespace tellwick {
class PreferenceStore;
}
namespace tellwick::workspace {
class ActiveDesignThemes;
}
namespace tellwick::series {
class SeriesCatalog;
}
namespace tellwick::plotting {
class StoryTemplateScaffoldService;
}

namespace tellwick::projects {

class ProjectRepository;
class ProjectScaffoldService;

// What the projects list needs of cloud sync to tell when a signed-in
// user's first sync has ended. Empty functions read as offline (the wait is
// over at once). initialSyncSourceOf (sync_service_initial_sync.h) builds it
// over the process's sync service.
struct InitialSyncSource {
  std::function<bool()> isBackendAvailable;
  // The engine's current status carries a last-synced time.
  std::function<bool()> hasCompletedSync;
  // The connection is disconnected or in error.
  std::function<bool()> isConnectionDown;
  // Calls `ended` on every later status with a last-synced time and every
  // change to disconnected or error, until the subscription is cancelled.
  std::function<Subscription(std::function<void()> ended)> listenForEnd;
};

struct ProjectsBlocOptions {
  // The wait for the first sync also ends after this long without a signal.
  std::chrono::milliseconds initialSyncTimeout = std::chrono::seconds(30);
  // Local now; decides which deleted projects are old enough to purge.
  std::function<DateTime()> clock;
  // Forgets a deleted project's remembered sub-routes. By default the
  // "nav_memory_<projectId>_<section>" keys go from the preference store.
  std::function<void(const std::string& projectId)> clearNavigationMemory;
  // Where a new tabletop project's design theme is stored; unset, it gets
  // none (logged), as without a preference store.
  std::shared_ptr<workspace::ActiveDesignThemes> designThemes;
};

class ProjectsBloc final : public Bloc<ProjectsEvent, ProjectsState> {
 public:
  static constexpr std::chrono::seconds kDeletedRetention{604'800};  // 7 days in Recently Deleted
  static constexpr char kSortModeKey[] = "project_sort_mode";

  // Without a preference store the sort mode loads as manual, is not kept,
  // and new tabletop projects get no automatic design theme.
  ProjectsBloc(std::shared_ptr<ProjectRepository> projects, std::shared_ptr<ProjectScaffoldService> scaffold,
               std::shared_ptr<series::SeriesCatalog> series,
               std::shared_ptr<plotting::StoryTemplateScaffoldService> storyScaffold, InitialSyncSource sync = {},
               std::shared_ptr<PreferenceStore> preferences = nullptr, ProjectsBlocOptions options = {});
  ~ProjectsBloc() override;

  bool initialSyncComplete() const { return initialSyncComplete_; }

 protected:
  void onClose() override;

 private:
  using Emit = Emitter<ProjectsState>;
  struct SeriesData;

  void onLoad(Emit& emitter);
  void onRefresh(Emit& emitter);
  void onCreate(const CreateProjectEvent& event, Emit& emitter);
  void onDelete(const DeleteProjectEvent& event, Emit& emitter);
  void onArchive(const ArchiveProjectEvent& event, Emit& emitter);
  void onRestore(const RestoreProjectEvent& event, Emit& emitter);
  void onFilter(const FilterProjectsEvent& event, Emit& emitter);
  void onSearch(const SearchProjectsEvent& event, Emit& emitter);
  void onChangeSortMode(const ChangeSortModeEvent& event, Emit& emitter);
  // Runs one repository call, then re-reads the list; a failure is an
  // error state with `failureText`.
  template <class Event, class Operation>
  void registerOperation(const char* failureText, Operation operation);

  SeriesData buildSeriesData();
  ProjectSortMode loadSavedSortMode() const;
  ProjectsLoaded loadedState(std::vector<ProjectEntity> projects, SeriesData seriesData) const;
  void applyAutoThemeFor(const std::string& projectId, const std::string& system);
  void clearNavigationMemoryOf(const std::string& projectId);

  void cancelWatches();
  void watchTables();
  void onProjectsWatchError(const std::string& error);
  void purgeExpiredDeletedProjects();

  bool checkInitialSyncDone() const;
  void subscribeToInitialSync();
  void markInitialSyncDone();

  std::shared_ptr<ProjectRepository> projects_;
  std::shared_ptr<ProjectScaffoldService> scaffold_;
  std::shared_ptr<series::SeriesCatalog> series_;
  std::shared_ptr<plotting::StoryTemplateScaffoldService> storyScaffold_;
  InitialSyncSource sync_;
  std::shared_ptr<PreferenceStore> preferences_;
  ProjectsBlocOptions options_;

  // Kept across refreshes, so an operation's re-read shows the list as the
  // user arranged it.
  ProjectSortMode sortMode_ = ProjectSortMode::manual;
  ProjectFilter filter_ = ProjectFilter::all;
  std::string query_;
  bool initialSyncComplete_ = true;

  // What the list last read of each watched table: a watch that brings the
  // same rows (each watch's first run at a load does) changes nothing shown.
  std::optional<std::vector<ProjectEntity>> readProjects_;
  std::optional<std::vector<series::SeriesEntity>> readSeries_;
  std::optional<std::vector<series::SeriesBookEntity>> readSeriesBooks_;

  Subscription projectsWatch_;
  Subscription seriesWatch_;
  Subscription seriesBooksWatch_;
  Subscription deletedWatch_;
  Subscription initialSyncWait_;
};

}  // namespace tellwick::projects
