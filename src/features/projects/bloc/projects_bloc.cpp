/*
 * Binds each event type to a handler that calls the repositories and emits states. A load repairs
 * rows, restarts the watches and the wait for the first sync, then reads everything; a refresh
 * only repairs and reads again. Writes do not patch the shown list: they queue a
 * RefreshProjectsEvent, and the watches queue one when their rows differ from the last read kept
 * in readProjects_, readSeries_ and readSeriesBooks_. Filter, search and sort events work on the
 * current ProjectsLoaded state without a read, and leave their choice in members that loadedState
 * applies at the next refresh.
 */
#include "features/projects/bloc/projects_bloc.h"

#include <QString>

#include <utility>

#include "features/plotting/domain/templates/templates.h"
#include "features/projects/data/services/story_template_scaffold_service.h"
#include "features/projects/bloc/project_list_rules.h"
#include "features/projects/bloc/tabletop_auto_theme.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/projects/data/templates/document_format_template.h"
#include "features/projects/data/services/project_scaffold_service.h"
#include "features/series/data/repositories/series_catalog.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::projects {

namespace {

// Names the single wait timer, so that the start in subscribeToInitialSync and the cancels in
// onLoad and markInitialSyncDone mean the same one.
constexpr char kInitialSyncTimer[] = "initialSyncWait";
// The sections whose last sub-route is remembered per project.
constexpr const char* kNavigationSections[] = {"editor",        "characters", "locations",
                                               "organizations", "compendium", "boards"};

void log(const std::string& message) {
  logDebug(QStringLiteral("ProjectsBloc"), QString::fromStdString(message));
}

// Never a record's values: a refused write's own message carries the whole
// record (a project's description), and this text reaches the log and the state.
std::string errorText(const database::DatabaseError& error) { return error.logText(); }
// The error's type picks the overload, so handlers write the same call for scaffold, preference
// and database failures.
std::string errorText(const plotting::StoryScaffoldError& error) { return error.message; }
std::string errorText(const PreferenceError& error) { return error.message; }

}  // namespace

// The outcome of one joint read of series and their books. A default value stands for a failed
// read: no series and no memberships.
struct ProjectsBloc::SeriesData {
  ProjectSeriesMap projectSeriesMap;
  std::vector<series::SeriesEntity> series;
};

// Only stores the collaborators and registers handlers; no table is read or watched until a
// LoadProjectsEvent arrives.
ProjectsBloc::ProjectsBloc(std::shared_ptr<ProjectRepository> projects, std::shared_ptr<ProjectScaffoldService> scaffold,
                           std::shared_ptr<series::SeriesCatalog> series,
                           std::shared_ptr<plotting::StoryTemplateScaffoldService> storyScaffold, InitialSyncSource sync,
                           std::shared_ptr<PreferenceStore> preferences, ProjectsBlocOptions options)
    : Bloc(ProjectsInitial{}),
      projects_(std::move(projects)),
      scaffold_(std::move(scaffold)),
      series_(std::move(series)),
      storyScaffold_(std::move(storyScaffold)),
      sync_(std::move(sync)),
      preferences_(std::move(preferences)),
      options_(std::move(options)) {
  // The purge calls the clock without checking it, and calling an empty std::function throws, so a
  // default is set here.
  if (!options_.clock) options_.clock = [] { return DateTime::now(); };

  on<LoadProjectsEvent>([this](const LoadProjectsEvent&, Emit& emitter) { onLoad(emitter); });
  on<RefreshProjectsEvent>([this](const RefreshProjectsEvent&, Emit& emitter) { onRefresh(emitter); });
  // The flag is already set when this event arrives. The refresh carries it into a ProjectsLoaded
  // state and picks up the rows the sync brought.
  on<InitialSyncCompletedEvent>([this](const InitialSyncCompletedEvent&, Emit&) { add(RefreshProjectsEvent{}); });
  on<CreateProjectEvent>([this](const CreateProjectEvent& e, Emit& emitter) { onCreate(e, emitter); });
  on<DeleteProjectEvent>([this](const DeleteProjectEvent& e, Emit& emitter) { onDelete(e, emitter); });
  on<ArchiveProjectEvent>([this](const ArchiveProjectEvent& e, Emit& emitter) { onArchive(e, emitter); });
  on<RestoreProjectEvent>([this](const RestoreProjectEvent& e, Emit& emitter) { onRestore(e, emitter); });
  on<OpenProjectEvent>([this](const OpenProjectEvent& e, Emit&) {
    // The projects watch brings the new stamp; a failed stamp is not worth an error.
    (void)projects_->updateLastOpened(e.projectId);
  });
  on<FilterProjectsEvent>([this](const FilterProjectsEvent& e, Emit& emitter) { onFilter(e, emitter); });
  on<SearchProjectsEvent>([this](const SearchProjectsEvent& e, Emit& emitter) { onSearch(e, emitter); });
  on<ChangeSortModeEvent>([this](const ChangeSortModeEvent& e, Emit& emitter) { onChangeSortMode(e, emitter); });

  // From here on, each event is a single repository call with no success state of its own; the
  // refreshed list is the only sign that it worked.
  registerOperation<UpdateProjectEvent>("Failed to update project", [this](const UpdateProjectEvent& e) {
    return projects_->updateProject(e.project);
  });
  registerOperation<AddProjectToSeriesEvent>("Failed to add project to series", [this](const AddProjectToSeriesEvent& e) {
    return series_->addBookToSeries(e.projectId, e.seriesId);
  });
  registerOperation<RemoveProjectFromSeriesEvent>(
      "Failed to remove project from series",
      [this](const RemoveProjectFromSeriesEvent& e) { return series_->removeBookFromSeries(e.seriesBookId); });
  registerOperation<ReorderProjectEvent>("Failed to reorder project", [this](const ReorderProjectEvent& e) {
    return projects_->updateProjectSortOrder(e.projectId, e.sortOrder);
  });
  registerOperation<BatchReorderProjectsEvent>("Failed to reorder projects", [this](const BatchReorderProjectsEvent& e) {
    return projects_->batchUpdateSortOrders(e.sortOrders);
  });
  registerOperation<ReorderBookInSeriesEvent>(
      "Failed to reorder books in series",
      [this](const ReorderBookInSeriesEvent& e) { return series_->batchReorderBooks(e.seriesBookIds); });
  registerOperation<ReorderSeriesEvent>("Failed to reorder series", [this](const ReorderSeriesEvent& e) {
    return series_->updateSeriesSortOrder(e.seriesId, e.sortOrder);
  });
  registerOperation<BatchReorderSeriesEvent>("Failed to reorder series", [this](const BatchReorderSeriesEvent& e) {
    return series_->batchUpdateSeriesSortOrders(e.sortOrders);
  });
  // The catalog is given plain text, so a missing description is passed as an empty one.
  registerOperation<CreateSeriesFromHomeEvent>("Failed to create series", [this](const CreateSeriesFromHomeEvent& e) {
    return series_->createSeries(e.name, e.description.value_or(std::string()));
  });
  registerOperation<DeleteSeriesFromHomeEvent>("Failed to delete series", [this](const DeleteSeriesFromHomeEvent& e) {
    return series_->deleteSeries(e.seriesId);
  });
  // Passes just the title and description, whereas UpdateProjectEvent hands over a whole entity;
  // both report failure with the same text.
  registerOperation<EditProjectDetailsEvent>("Failed to update project", [this](const EditProjectDetailsEvent& e) {
    return projects_->updateProjectDetails(e.projectId, e.title, e.description);
  });
  registerOperation<EditSeriesDetailsEvent>("Failed to update series", [this](const EditSeriesDetailsEvent& e) {
    return series_->updateSeriesDetails(e.seriesId, e.name, e.description);
  });
}

ProjectsBloc::~ProjectsBloc() = default;

// The watch and sync callbacks capture this bloc, so they have to stop when it closes. The sync
// wait is cancelled separately because cancelWatches leaves it alone.
void ProjectsBloc::onClose() {
  cancelWatches();
  initialSyncWait_.cancel();
}

// The handler keeps the failureText pointer, not a copy of the text, so callers must pass
// something that outlives the bloc, such as a string literal. The operation may return any result
// type that tests as a bool and whose error has an errorText overload.
template <class Event, class Operation>
void ProjectsBloc::registerOperation(const char* failureText, Operation operation) {
  on<Event>([this, failureText, operation = std::move(operation)](const Event& event, Emit& emitter) {
    if (auto done = operation(event); !done) {
      emitter(ProjectsError{failureText, errorText(done.error())});
      return;
    }
    // Queued as an event of its own, so the re-read takes the same path as any other refresh,
    // including the row repair.
    add(RefreshProjectsEvent{});
  });
}

// Starts the list over and may run more than once. The old watches, sync wait and timer are
// cancelled before new ones are made, so a second load does not leave two sets running. When the
// repair fails, the return comes before those cancels and an earlier load's watches stay active.
void ProjectsBloc::onLoad(Emit& emitter) {
  emitter(ProjectsLoading{});
  log("Loading projects...");
  const auto failed = [&emitter](const std::string& error) {
    log("Failed to load projects: " + error);
    emitter(ProjectsError{"Failed to load projects", error});
  };

  if (auto repaired = projects_->repairProjectRows(); !repaired) return failed(errorText(repaired.error()));
  cancelWatches();
  initialSyncWait_.cancel();
  cancelTimer(QLatin1String(kInitialSyncTimer));
  initialSyncComplete_ = checkInitialSyncDone();
  if (!initialSyncComplete_) subscribeToInitialSync();
  // The watches start before the read. If the read then fails, they remain, and rows they bring
  // later can still queue a refresh that replaces the error state.
  watchTables();
  purgeExpiredDeletedProjects();

  auto projects = projects_->getAllProjects();
  if (!projects) return failed(errorText(projects.error()));
  // Copied before loadedState moves and sorts the list, because the projects watch compares its
  // rows with this copy in the order the repository gave them.
  readProjects_ = projects.value();
  SeriesData seriesData = buildSeriesData();
  // A load takes the sort mode from the preferences and drops the filter and search; a refresh
  // leaves all three as they are.
  sortMode_ = loadSavedSortMode();
  filter_ = ProjectFilter::all;
  query_.clear();
  log("Loaded " + std::to_string(projects.value().size()) + " projects");
  emitter(loadedState(std::move(projects).value(), std::move(seriesData)));
}

// Emits no ProjectsLoading, so the previous state stays up until the new list is ready. Watches
// and the sync wait are left running.
void ProjectsBloc::onRefresh(Emit& emitter) {
  const auto failed = [&emitter](const std::string& error) {
    emitter(ProjectsError{"Failed to refresh projects", error});
  };
  if (auto repaired = projects_->repairProjectRows(); !repaired) return failed(errorText(repaired.error()));
  auto projects = projects_->getAllProjects();
  if (!projects) return failed(errorText(projects.error()));
  readProjects_ = projects.value();
  emitter(loadedState(std::move(projects).value(), buildSeriesData()));
}

// Sorts first and filters the sorted list, since the filter keeps its input order. Sort orders 2,
// 0, 1 become 0, 1, 2 in manual mode, and a filter that rejects the middle project leaves 0, 2.
ProjectsLoaded ProjectsBloc::loadedState(std::vector<ProjectEntity> projects, SeriesData seriesData) const {
  ProjectsLoaded loaded;
  loaded.projects = applySortMode(std::move(projects), sortMode_);
  loaded.filteredProjects = applyFilter(loaded.projects, filter_, query_, seriesData.projectSeriesMap);
  loaded.currentFilter = filter_;
  loaded.searchQuery = query_;
  // Moved only now, because the filter above still needed the map for the search by series name.
  loaded.projectSeriesMap = std::move(seriesData.projectSeriesMap);
  loaded.series = std::move(seriesData.series);
  loaded.sortMode = sortMode_;
  loaded.initialSyncComplete = initialSyncComplete_;
  return loaded;
}

// A failed read is logged and gives empty series data, so the projects still show, just without
// memberships.
ProjectsBloc::SeriesData ProjectsBloc::buildSeriesData() {
  // Cleared first and filled only when both reads succeed. After a failure they stay empty, which
  // differs from any rows a watch brings, so the next delivery queues another try.
  readSeries_.reset();
  readSeriesBooks_.reset();
  auto books = series_->getAllSeriesBooks();
  if (!books) {
    log("Failed to build series data: " + errorText(books.error()));
    return {};
  }
  auto series = series_->getAllSeries();
  if (!series) {
    log("Failed to build series data: " + errorText(series.error()));
    return {};
  }
  readSeriesBooks_ = books.value();
  readSeries_ = series.value();
  // The order inside the braces matters: they are evaluated left to right, so the map is built
  // from the series before the series are moved out.
  return SeriesData{buildProjectSeriesMap(books.value(), series.value()), std::move(series).value()};
}

// Falls back to manual when there is no store, the read fails, nothing is stored, or the stored
// name is not a known mode.
ProjectSortMode ProjectsBloc::loadSavedSortMode() const {
  if (!preferences_) return ProjectSortMode::manual;
  const auto stored = preferences_->getString(kSortModeKey);
  if (!stored || !stored.value()) return ProjectSortMode::manual;
  return projectSortModeFromName(*stored.value()).value_or(ProjectSortMode::manual);
}

// Creates the row first, since every later step needs its id. Failures in the row, its documents,
// its metadata or its story beats end in a ProjectsError; failures in the theme or the series are
// only logged, and the project still counts as created.
void ProjectsBloc::onCreate(const CreateProjectEvent& e, Emit& emitter) {
  const auto failed = [&emitter](const std::string& error) {
    log("Failed to create project: " + error);
    emitter(ProjectsError{"Failed to create project", error});
  };

  // Logs the length and not the title itself. The count is in bytes: "Café" in UTF-8 gives 5.
  log("Creating project (title of " + std::to_string(e.title.size()) + " bytes)");
  auto created = projects_->createProject(e.title, e.description, e.projectType);
  if (!created) return failed(errorText(created.error()));
  const ProjectEntity& project = created.value();

  const DocumentFormatTemplate* format = findFormatTemplateById(e.formatTemplateId);
  // The template is used only when starter content is on and it has nodes. In all other cases, an
  // unknown template id included, the project gets the default binder for its type.
  if (e.starterContentEnabled && format && !format->nodes.empty()) {
    if (auto built = scaffold_->scaffoldProject(project.id, *format); !built) return failed(errorText(built.error()));
  } else if (auto built = projects_->ensureDefaultBinderStructure(project.id, projectTypeStoredName(e.projectType));
             !built) {
    return failed(errorText(built.error()));
  }

  // Builds on the metadata the new row already has, so keys set by createProject survive. The
  // format template id is written as null when absent, while the story template and game system
  // keys are left out.
  Json metadata = project.metadata.value_or(Json::object());
  metadata["starterContentEnabled"] = e.starterContentEnabled;
  metadata["formatTemplateId"] = e.formatTemplateId ? Json(*e.formatTemplateId) : Json(nullptr);
  const bool withStoryTemplate = e.starterContentEnabled && e.storyTemplateId;
  if (withStoryTemplate) metadata["storyTemplateId"] = *e.storyTemplateId;
  if (e.ttrpgSystem) metadata["ttrpgSystem"] = *e.ttrpgSystem;
  // The first argument of copyWith is the status; nullopt keeps the one the project has.
  if (auto written = projects_->updateProject(project.copyWith(std::nullopt, metadata)); !written) {
    return failed(errorText(written.error()));
  }

  if (withStoryTemplate) {
    // An id that matches no story template adds no beats and is not an error.
    if (const plotting::StoryTemplate* story = plotting::findTemplateById(*e.storyTemplateId)) {
      if (auto beats = storyScaffold_->scaffoldBeats(project.id, *story); !beats) {
        return failed(errorText(beats.error()));
      }
    }
  }

  if (e.projectType == ProjectType::ttrpgModule && e.ttrpgSystem) applyAutoThemeFor(project.id, *e.ttrpgSystem);

  if (e.seriesId) {
    if (auto added = series_->addBookToSeries(project.id, *e.seriesId); !added) {
      log("Failed to add project to series: " + errorText(added.error()));
    }
  }

  log("Project created successfully: " + project.id);
  // Carries the entity as createProject returned it; the metadata written above reaches the list
  // with the refresh.
  emitter(ProjectOperationSuccess{"Project created successfully", project, ProjectOperationType::other});
  add(RefreshProjectsEvent{});
}

// Needs both stores, as both are dereferenced below. Each way to fail ends in a log line, so a
// missing theme does not stop onCreate.
void ProjectsBloc::applyAutoThemeFor(const std::string& projectId, const std::string& system) {
  if (!preferences_) {
    log("Failed to apply auto-theme for " + system + ": no preference store");
    return;
  }
  if (!options_.designThemes) {
    log("Failed to apply auto-theme for " + system + ": no design theme store");
    return;
  }
  if (auto applied = applyAutoTheme(*options_.designThemes, *preferences_, projectId, system); !applied) {
    log("Failed to apply auto-theme for " + system + ": " + errorText(applied.error()));
  }
}

void ProjectsBloc::onDelete(const DeleteProjectEvent& e, Emit& emitter) {
  const auto failed = [&emitter](const std::string& error) {
    emitter(ProjectsError{"Failed to delete project", error});
  };
  // Read before the delete, because the success state carries the project as it was.
  auto project = projects_->getProjectById(e.projectId);
  if (!project) return failed(errorText(project.error()));
  if (auto deleted = projects_->deleteProject(e.projectId); !deleted) {
    // A refusal because the user is not the owner shows the repository's own message, with no
    // detail text and the state's flag set, in place of the general failure text.
    if (ProjectRepository::isOwnerOnlyRefusal(deleted.error())) {
      emitter(ProjectsError{deleted.error().message(), {}, true});
      return;
    }
    return failed(errorText(deleted.error()));
  }
  // Reached only after a successful delete, so a refused one keeps the remembered routes.
  clearNavigationMemoryOf(e.projectId);
  emitter(ProjectOperationSuccess{"Project moved to Recently Deleted", project.value(), ProjectOperationType::deleted});
  add(RefreshProjectsEvent{});
}

// A supplied function replaces the default entirely, even when there is a preference store.
// Otherwise project "p1" loses six keys, from nav_memory_p1_editor to nav_memory_p1_boards; a key
// that cannot be removed is logged and the loop goes on.
void ProjectsBloc::clearNavigationMemoryOf(const std::string& projectId) {
  if (options_.clearNavigationMemory) {
    options_.clearNavigationMemory(projectId);
    return;
  }
  if (!preferences_) return;
  for (const char* section : kNavigationSections) {
    const std::string key = "nav_memory_" + projectId + "_" + section;
    if (auto removed = preferences_->remove(key); !removed) {
      log("Failed to clear " + key + ": " + errorText(removed.error()));
    }
  }
}

void ProjectsBloc::onArchive(const ArchiveProjectEvent& e, Emit& emitter) {
  if (auto archived = projects_->archiveProject(e.projectId); !archived) {
    emitter(ProjectsError{"Failed to archive project", errorText(archived.error())});
    return;
  }
  emitter(ProjectOperationSuccess{"Project archived successfully", std::nullopt, ProjectOperationType::other});
  add(RefreshProjectsEvent{});
}

// Unlike archiving, this reads the project, sets its status to active on a copy and writes the
// whole copy back; the success state carries that copy.
void ProjectsBloc::onRestore(const RestoreProjectEvent& e, Emit& emitter) {
  const auto failed = [&emitter](const std::string& error) {
    emitter(ProjectsError{"Failed to restore project", error});
  };
  auto project = projects_->getProjectById(e.projectId);
  if (!project) return failed(errorText(project.error()));
  std::optional<ProjectEntity> restored;
  if (project.value()) {
    restored = project.value()->copyWith(ProjectStatus::active);
    if (auto written = projects_->updateProject(*restored); !written) return failed(errorText(written.error()));
  }
  emitter(ProjectOperationSuccess{"Project restored", restored, ProjectOperationType::restored});
  add(RefreshProjectsEvent{});
}

// Does nothing unless a list is showing, and then filter_ keeps its old value too. The filter runs
// over the full list, not the filtered one, so a wider filter brings hidden projects back.
void ProjectsBloc::onFilter(const FilterProjectsEvent& e, Emit& emitter) {
  const auto* loaded = std::get_if<ProjectsLoaded>(&state());
  if (!loaded) return;
  filter_ = e.filter;
  emitter(loaded->copyWith(applyFilter(loaded->projects, e.filter, loaded->searchQuery, loaded->projectSeriesMap),
                           std::nullopt, e.filter));
}

void ProjectsBloc::onSearch(const SearchProjectsEvent& e, Emit& emitter) {
  const auto* loaded = std::get_if<ProjectsLoaded>(&state());
  if (!loaded) return;
  query_ = e.query;
  // Starts from the full list for the same reason: going from "map" back to "ma" must let "Market"
  // in again. A nullopt passed to copyWith leaves that field as it was.
  emitter(loaded->copyWith(applyFilter(loaded->projects, loaded->currentFilter, e.query, loaded->projectSeriesMap),
                           std::nullopt, std::nullopt, e.query));
}

void ProjectsBloc::onChangeSortMode(const ChangeSortModeEvent& e, Emit& emitter) {
  const auto* loaded = std::get_if<ProjectsLoaded>(&state());
  if (!loaded) return;
  sortMode_ = e.sortMode;
  // Sorts a copy of the shown list, so ties keep their order from the previous mode until a
  // refresh sorts the repository's order afresh.
  auto sorted = applySortMode(loaded->projects, e.sortMode);
  // The filtered list has to be derived again from the sorted one, and before that one is moved
  // into the state, or the two would disagree in order.
  auto filtered = applyFilter(sorted, loaded->currentFilter, loaded->searchQuery, loaded->projectSeriesMap);
  emitter(loaded->copyWith(std::move(filtered), std::move(sorted), std::nullopt, std::nullopt, e.sortMode));
}

void ProjectsBloc::cancelWatches() {
  projectsWatch_.cancel();
  seriesWatch_.cancel();
  seriesBooksWatch_.cancel();
  deletedWatch_.cancel();
}

// Expects the previous watches to be cancelled already, as onLoad does.
void ProjectsBloc::watchTables() {
  projectsWatch_ = projects_->watchAllProjects().listen(
      [this](const std::vector<ProjectEntity>& rows) {
        // An empty optional differs from any rows, even from none, so a delivery before the first
        // successful read also queues a refresh.
        if (readProjects_ != rows) add(RefreshProjectsEvent{});
      },
      [this](const std::string& error) { onProjectsWatchError(error); });
  seriesWatch_ = series_->watchAllSeries().listen([this](const std::vector<series::SeriesEntity>& rows) {
    if (readSeries_ != rows) add(RefreshProjectsEvent{});
  });
  seriesBooksWatch_ = series_->watchAllSeriesBooks().listen([this](const std::vector<series::SeriesBookEntity>& rows) {
    if (readSeriesBooks_ != rows) add(RefreshProjectsEvent{});
  });
}

// Treats the error as a sign of rows that cannot be read: repairs them, then re-reads. If the
// repair fails, it only logs, and the state on screen stays.
void ProjectsBloc::onProjectsWatchError(const std::string& error) {
  log("Watch projects error: " + error);
  if (auto repaired = projects_->repairProjectRows(); !repaired) {
    log("Failed to repair project rows after watch error: " + repaired.error().logText());
    return;
  }
  add(RefreshProjectsEvent{});
}

void ProjectsBloc::purgeExpiredDeletedProjects() {
  // One look at Recently Deleted per load; the watch is the repository's only
  // read of deleted projects.
  deletedWatch_ = projects_->watchDeletedProjects().listen(
      [this](const std::vector<ProjectEntity>& deleted) {
        // Cancelled before the deletions below, since each of them changes the watched rows and
        // could bring this callback round again.
        deletedWatch_.cancel();
        const DateTime cutoff = options_.clock() - kDeletedRetention;
        for (const auto& project : deleted) {
          // The comparison is strict: a project deleted exactly seven days ago stays, one deleted
          // a second earlier goes. A row without a deletion time is skipped.
          if (!project.deletedAt || !project.deletedAt->isBefore(cutoff)) continue;
          auto purged = projects_->permanentlyDeleteProject(project.id);
          // Another writer's project waits for its owner's purge: no line at every load.
          if (!purged && !ProjectRepository::isOwnerOnlyRefusal(purged.error())) {
            log("Failed to purge deleted project " + project.id + ": " + purged.error().logText());
          }
        }
      },
      [this](const std::string& error) {
        deletedWatch_.cancel();
        log("Failed to read deleted projects: " + error);
      });
}

// True means there is nothing to wait for: no backend, a sync already completed, or the connection
// down. With a backend, no sync yet and a live connection it is false and onLoad starts the wait.
// Each function is tested before its call, as an empty one would throw.
bool ProjectsBloc::checkInitialSyncDone() const {
  if (!sync_.isBackendAvailable || !sync_.isBackendAvailable()) return true;
  if (sync_.hasCompletedSync && sync_.hasCompletedSync()) return true;
  return sync_.isConnectionDown && sync_.isConnectionDown();
}

void ProjectsBloc::subscribeToInitialSync() {
  if (sync_.listenForEnd) {
    initialSyncWait_ = sync_.listenForEnd([this] {
      // The signal and the timer can both fire; the check lets only the first one queue the
      // completion event.
      if (!initialSyncComplete_) markInitialSyncDone();
    });
    // A source may report the end while subscribing.
    if (initialSyncComplete_) {
      // In that case markInitialSyncDone ran before the new subscription was assigned, so its own
      // cancel could not reach it. It is cancelled here, and no timer is started.
      initialSyncWait_.cancel();
      return;
    }
  }
  // Runs even when the source has no listenForEnd, so the wait still ends, by default after 30,000
  // milliseconds.
  startTimer(QLatin1String(kInitialSyncTimer), static_cast<int>(options_.initialSyncTimeout.count()), [this] {
    if (!initialSyncComplete_) markInitialSyncDone();
  });
}

// Sets the flag before queueing the event, because the refresh that follows copies it into the
// state. Whichever of signal and timer came first, the other is cancelled.
void ProjectsBloc::markInitialSyncDone() {
  initialSyncComplete_ = true;
  initialSyncWait_.cancel();
  cancelTimer(QLatin1String(kInitialSyncTimer));
  add(InitialSyncCompletedEvent{});
}

}  // namespace tellwick::projects
