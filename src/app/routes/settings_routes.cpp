/*
 * Builds the settings page, its developer block and the AI settings page. State holders come from
 * the application scope, services from the locator, and the skipped sync changes from the sync
 * service's own database. A closure that works on one service for its whole life captures a shared
 * pointer to it; the developer block's callbacks ask the locator again on each call. A field whose
 * service is absent stays unset or null.
 */
#include "app/routes/route_builders.h"

#include <QVBoxLayout>

#include "app/feedback_sheet_opener.h"
#include "core/crash_reporting/crash_reporting_service.h"
#include "core/database/app_database.h"
#include "core/sync/sync_service.h"
#include "core/sync/upload_queue.h"
#include "core/versioning/version_check_repository.h"
#include "features/ai/bloc/ai_budget_cubit.h"
#include "features/ai/data/repositories/ai_config_repository.h"
#include "features/ai/presentation/screens/ai_settings_screen.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/data/auth_service.h"
#include "features/auth/data/user_profile_repository.h"
#include "features/auth/domain/local_user.h"
#include "features/projects/bloc/projects_bloc.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/research/data/research_file_storage.h"
#include "features/samples/data/system_samples.h"
#include "features/samples/data/writing_samples.h"
#include "features/samples/data/ymra_test_project.h"
#include "features/settings/bloc/dev_mode_cubit.h"
#include "features/settings/bloc/dyslexia_settings_cubit.h"
#include "features/settings/bloc/reading_guide_settings_cubit.h"
#include "features/settings/bloc/sync_settings_cubit.h"
#include "features/settings/presentation/settings_screen.h"
#include "features/settings/presentation/widgets/seed_ttrpg_project_tile.h"
#include "features/settings/presentation/widgets/seed_writing_project_tile.h"
#include "features/writing_aids/presentation/grammar_style_settings.h"
#include "features/writing_aids/data/pro_writing_aid_service.h"
#include "platform/prefs/preference_store.h"
#include "platform/sql/database.h"

namespace tellwick::app {

namespace {

// The settings screen's developer block: the tabletop samples' tile, then
// the writing samples'.
QWidget* developerTiles() {
  // Created without a parent, so whoever calls this has to place the widget. The two tiles become
  // its children through the layout.
  auto* tiles = new QWidget;
  auto* column = new QVBoxLayout(tiles);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  settings::SeedWritingProjectTileDeps deps;
  // The result is optional, but this function always gives an id: without the service or a
  // signed-in user it falls back to the local user.
  deps.userId = []() -> std::optional<QString> {
    if (registered<auth::AuthService>()) {
      if (auto user = getIt.get<auth::AuthService>()->currentUser()) return user->id;
    }
    // Signed out, the samples belong to the local user, like every row written then.
    return QString::fromLatin1(auth::kLocalUserId);
  };
  deps.seed = [](const QString& userId, const QString& type) -> Result<samples::SeedOutcome, samples::SeedError> {
    // Tested before the database is dereferenced below; the tile gets an error it can show.
    if (!registered<database::AppDatabase>()) {
      return fail(samples::SeedError{QStringLiteral("The library is not open."), std::nullopt});
    }
    std::shared_ptr<PreferenceStore> preferences;
    // May be null; the pointer is handed to the seeding function as it is.
    preferences = lookup<PreferenceStore>();
    return samples::createWritingSeedProject(*getIt.get<database::AppDatabase>(), preferences, userId, type);
  };
  deps.refreshProjects = [] {
    if (AppScope* scope = AppScope::currentOrNull()) {
      // This is the scope's shared bloc, the same one the projects home is given, so the refresh
      // reaches that page too.
      if (projects::ProjectsBloc* bloc = scope->projectsBloc()) bloc->add(projects::RefreshProjectsEvent{});
    }
  };
  deps.syncNow = [] { (void)sync::SyncService::instance().syncNow(); };
  settings::SeedTtrpgProjectTileDeps ttrpg;
  // Copied and not moved, because deps goes to the writing tile further down and needs the same
  // three callbacks there.
  ttrpg.userId = deps.userId;
  ttrpg.refreshProjects = deps.refreshProjects;
  ttrpg.syncNow = deps.syncNow;
  // This lambda and the next hold no state, so each seeding asks the locator afresh. The returned
  // pointer keeps the database alive while the samples are written.
  const auto library = []() -> std::shared_ptr<database::AppDatabase> {
    return registered<database::AppDatabase>() ? getIt.get<database::AppDatabase>() : nullptr;
  };
  const auto preferences = []() -> std::shared_ptr<PreferenceStore> {
    return registered<PreferenceStore>() ? getIt.get<PreferenceStore>() : nullptr;
  };
  ttrpg.seedModule = [library, preferences](const QString& userId) -> Result<samples::SeedOutcome, samples::SeedError> {
    auto db = library();
    if (!db) return fail(samples::SeedError{QStringLiteral("The library is not open."), std::nullopt});
    return samples::createYmraTestProject(*db, preferences(), userId);
  };
  ttrpg.seedSystem = [library, preferences](const QString& userId,
                                            const QString& key) -> Result<samples::SeedOutcome, samples::SeedError> {
    auto db = library();
    if (!db) return fail(samples::SeedError{QStringLiteral("The library is not open."), std::nullopt});
    // The callback gets the user id first and the key second, while this function takes the key
    // first. Both are strings, so a mix-up would compile.
    return samples::createSystemTestProject(*db, preferences(), key, userId);
  };
  column->addWidget(new settings::SeedTtrpgProjectTile(std::move(ttrpg)));
  column->addWidget(new settings::SeedWritingProjectTile(std::move(deps)));
  return tiles;
}

}  // namespace

void addSettingsRoutes(RouteTable& table) {
  // The builder below does not use AppDatabase itself; it is listed for the developer block, which
  // looks it up on each seeding.
  table.needs({routes::settings},
              {service<settings::DyslexiaSettingsCubit>(), service<settings::ReadingGuideSettingsCubit>(),
               service<auth::AuthService>(), service<auth::UserProfileRepository>(), service<PreferenceStore>(),
               service<writing_aids::ProWritingAidService>(), service<projects::ProjectRepository>(),
               service<research::ResearchFileStorage>(), service<VersionCheckRepository>(),
               service<database::AppDatabase>()});
  table.add(routes::settings, [](const router::RouterState&) -> QWidget* {
    settings::SettingsScreenDeps deps;
    AppScope* scope = AppScope::currentOrNull();
    if (scope) {
      // These two are plain addresses of objects the scope gives by reference. They carry no
      // ownership, so the scope must outlive the screen.
      deps.theme = &scope->themeCubit();
      deps.fonts = &scope->fontCubit();
      deps.sync = scope->handOn<settings::SyncSettingsCubit>();
      deps.tutorials = scope->handOn<tutorials::TutorialCubit>();
      deps.devMode = scope->handOn<settings::DevModeCubit>();
      deps.authBloc = scope->handOn<auth::AuthBloc>();
    }
    deps.dyslexia = lookup<settings::DyslexiaSettingsCubit>();
    if (registered<settings::ReadingGuideSettingsCubit>()) {
      deps.readingGuide = getIt.get<settings::ReadingGuideSettingsCubit>();
    }
    deps.authService = lookup<auth::AuthService>();
    if (registered<auth::UserProfileRepository>()) {
      deps.displayName = settings::DisplayNameStore::of(getIt.get<auth::UserProfileRepository>());
    }
    if (registered<PreferenceStore>()) {
      deps.preferences = getIt.get<PreferenceStore>();
      // The three closures below each share ownership of the store, which therefore stays valid
      // after deps has been moved into the screen.
      std::shared_ptr<PreferenceStore> preferences = deps.preferences;
      // "Grammar & Style": the grammar language and server.
      deps.grammarSettings = [preferences]() -> QWidget* {
        std::shared_ptr<writing_aids::ProWritingAidService> style;
        // Looked up when the section is built, not with the page. A missing service is passed on
        // as null.
        style = lookup<writing_aids::ProWritingAidService>();
        return new writing_aids::GrammarStyleSettings(preferences, std::move(style));
      };
      deps.crashReports.read = [preferences]() -> std::optional<bool> {
        // Three answers are possible: true, false, and nullopt when there is no stored choice to
        // read. A refusal is thus not the same as an open question.
        const auto stored = CrashReportingService::isOptedIn(*preferences);
        return stored ? std::optional<bool>(*stored) : std::nullopt;
      };
      deps.crashReports.write = [preferences](bool optedIn) {
        (void)CrashReportingService::setOptIn(*preferences, optedIn);
      };
    }
    if (registered<projects::ProjectRepository>()) {
      auto repository = getIt.get<projects::ProjectRepository>();
      deps.storage.projects = [repository]() -> std::optional<std::vector<settings::StorageProject>> {
        auto all = repository->getAllProjects();
        // A failed read gives nullopt and not an empty list, so the caller can tell a failure from
        // a library without projects.
        if (!all) return std::nullopt;
        std::vector<settings::StorageProject> projects;
        for (const auto& project : *all) {
          projects.push_back({QString::fromStdString(project.id), QString::fromStdString(project.title)});
        }
        return projects;
      };
    }
    deps.storage.storage = lookup<research::ResearchFileStorage>();
    if (registered<VersionCheckRepository>()) {
      auto versions = getIt.get<VersionCheckRepository>();
      // The closure owns a share of the repository, and the check runs only when the screen asks
      // for it.
      deps.isUpdateAvailable = [versions] { return versions->isUpdateAvailable(); };
    }
    // The sync service is asked on each call, so the answer is its current one and not that of the
    // moment the page was built.
    deps.databaseOpenResult = [] { return sync::SyncService::instance().localDatabaseOpenResult(); };
    // Three callbacks in order: list the changes, act on one, and name one. Each fetches the sync
    // database again, so no connection is held between calls, and each copes with there being
    // none.
    deps.skippedChanges = settings::SkippedChangesAccess{
        [] {
          auto database = sync::SyncService::instance().database();
          // No database and a failed read both end as an empty list, which looks the same as
          // having no skipped changes.
          if (!database) return std::vector<sync::SkippedChange>();
          auto listed = sync::readSkippedChanges(database.value()->connection());
          return listed ? listed.value() : std::vector<sync::SkippedChange>();
        },
        [](const sync::SkippedChange& change, bool sendAgain) {
          auto database = sync::SyncService::instance().database();
          if (!database) return;
          // sendAgain chooses between retrying and discarding. Both find the change by its table
          // and row id, and the outcome is not reported back to the screen.
          sql::Database& connection = database.value()->connection();
          (void)(sendAgain ? sync::retrySkippedChange(connection, change.table, change.rowId)
                           : sync::discardSkippedChange(connection, change.table, change.rowId));
        },
        [](const sync::SkippedChange& change) {
          auto database = sync::SyncService::instance().database();
          // Without a database the name is an empty string, so a caller that shows it has to be
          // ready for that.
          if (!database) return QString();
          return QString::fromStdString(sync::skippedChangeName(database.value()->connection(), change));
        }};
    deps.push = [](const QString& location) {
      if (router::Router* r = appRouter()) r->push(location);
    };
    deps.back = popOrGoHome;
    deps.showTutorial = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::settings); };
    // Passed as a function, so the tiles exist only once the screen asks for them.
    deps.developerTiles = developerTiles;
    deps.showFeedbackSheet = [](QWidget* context) { openFeedbackSheet(context); };
    return new settings::SettingsScreen(std::move(deps));
  });
}

// The repository is the only part taken from the locator. The budget and tutorial holders come
// from the scope, so without one the page is still built but lacks both, while going back and the
// help work as usual.
void addAiSettingsRoutes(RouteTable& table) {
  table.needs({routes::aiSettings},
              {service<ai::AiConfigRepository>()});
  table.add(routes::aiSettings, [](const router::RouterState&) -> QWidget* {
    ai::AiSettingsScreenDeps deps;
    deps.repository = lookup<ai::AiConfigRepository>();
    if (AppScope* scope = AppScope::currentOrNull()) {
      deps.budget = scope->handOn<ai::AiBudgetCubit>();
      deps.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    deps.back = popOrGoHome;
    deps.showHelp = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::aiSetup); };
    return new ai::AiSettingsScreen(std::move(deps));
  });
}

}  // namespace tellwick::app
