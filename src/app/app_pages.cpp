// GCC 12 reports -Wmaybe-uninitialized inside <variant> for the account
// states moved through Bloc::add, a false positive of its inliner.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "app/app_pages.h"
#include "app/feedback_sheet_opener.h"
#include "core/errors/error_sanitizer.h"
#include "core/utils/app_error_snack_bar.h"
#include "features/notifications/bloc/notifications_cubit.h"
#include "features/notifications/presentation/notification_list.h"
#include "features/writing_aids/presentation/grammar_checks.h"
#include "features/writing_aids/grammar/grammar_bloc.h"
#include "features/writing_aids/presentation/grammar_style_settings.h"
#include "features/writing_aids/presentation/style_analysis_checks.h"
#include "features/writing_aids/style_analysis/pro_writing_aid_service.h"
#include "features/writing_aids/style_analysis/style_analysis_cubit.h"

#include "core/router/route_names.h"

// --- onboarding: includes ---
#include "app/app_scope.h"
#include "core/theme/app_theme.h"
#include "features/auth/data/auth_service.h"
#include "features/onboarding/presentation/onboarding_screen.h"
#include "features/projects/bloc/projects_bloc.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/settings/bloc/theme_cubit.h"
#include "platform/di/service_locator.h"
#include "platform/prefs/preference_store.h"

#include <QApplication>
#include <QPalette>
// --- end onboarding: includes ---

// --- project shell: includes ---
#include "app/app_scope.h"
#include "core/router/placeholder_page.h"
#include "core/theme/app_theme.h"
#include "features/auth/data/auth_service.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/projects/presentation/project_destination.h"
#include "features/shell/presentation/project_shell_screen.h"
#include "features/shell/presentation/recently_deleted_screen.h"
#include "features/shell/presentation/shell_services.h"
#include "features/editor/data/repositories/editor_design_preferences.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/settings/bloc/theme_cubit.h"
#include "features/tutorials/bloc/tutorial_cubit.h"
#include "features/tutorials/presentation/show_tutorial.h"
#include "features/templates/data/template_repository.h"
#include "features/templates/presentation/save_as_template_dialog.h"
#include "app/editor_side_panels.h"
#include "features/bookmarks/data/repositories/bookmark_repository.h"
#include "features/collaboration/bloc/co_editing_cubit.h"
#include "features/collaboration/bloc/presence_cubit.h"
#include "features/collaboration/bloc/track_changes_bloc.h"
#include "features/collaboration/data/share_repository.h"
#include "features/collaboration/presentation/screens/shared_viewer_screen.h"
#include "core/router/back_navigation.h"
#include "core/widgets/sync_indicator_widget.h"
#include "features/auth/data/user_profile_repository.h"
#include "features/collaboration/presentation/widgets/presence_overlay.h"
#include "features/collaboration/presentation/share_dialog.h"
#include "features/cross_references/data/repositories/cross_reference_repository.h"
#include "app/hosted_ai.h"
#include "features/ai/domain/providers/app_gemini_provider.h"
#include "features/editor/presentation/screens/editor_consistency_provider.h"
#include "features/editor/presentation/screens/editor_writing_checks.h"
#include "platform/di/service_locator.h"
#include "platform/prefs/preference_store.h"

#include <QApplication>
#include <QPalette>
// --- end project shell: includes ---

// --- binder: includes ---
#include "core/database/app_database.h"
#include "features/binder/data/auto_snapshot_service.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/goals/bloc/daily_goal_cubit.h"
#include "features/goals/presentation/goals_screen.h"
#include "features/analytics/data/document_tree_load.h"
#include "features/analytics/presentation/analytics_wrapper.h"
#include "features/goals/data/sessions/writing_session_operations.h"
#include "features/goals/data/sessions/writing_session_recorder.h"
#include "features/settings/bloc/dyslexia_settings_cubit.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/research/data/research_repository.h"
#include "features/research/data/web_clipper_service.h"
// The editor's dialogs and launchers.
#include "core/database/operations/document_operations.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/documents/data/named_styles_repository.h"
#include "features/editor/data/services/entity_ref_resolver.h"
// The editor screen's comments panel.
#include "features/comments/bloc/comments_cubit.h"
#include "core/accessibility/keyboard_shortcuts_dialog.h"
// --- end binder: includes ---
// --- project search: includes ---
#include "core/database/app_database.h"
#include "core/database/search/search_index.h"
#include "core/router/app_router_extension.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/find_replace/presentation/project_search_screen.h"
#include "features/quick_switcher/bloc/quick_switcher_cubit.h"
#include "features/tutorials/bloc/tutorial_cubit.h"
// --- end project search: includes ---
// --- planning: includes ---
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/bloc/binder_event.h"
#include "features/binder/bloc/status_label_cubit.h"
#include "features/plotting/bloc/plot_grid_bloc.h"
#include "features/plotting/bloc/template_bloc.h"
#include "features/plotting/presentation/screens/outliner_screen.h"
#include "features/plotting/presentation/screens/plot_grid_screen.h"
#include "features/plotting/presentation/screens/scene_status_screen.h"
#include "features/plotting/presentation/screens/template_selector_screen.h"
#include "features/shell/presentation/project_shell_scope.h"

#include <QPointer>
// --- end planning: includes ---
// --- calendar: includes ---
#include "features/calendar/bloc/calendar_bloc.h"
#include "features/calendar/presentation/screens/calendar_view_screen.h"
#include "features/plotting/data/repositories/plotline_repository.h"
#include "features/plotting/utils/color_utils.h"
#include "features/timeline/data/repositories/timeline_repository.h"
// --- end calendar: includes ---
// --- graph view: includes ---
#include "features/graph_view/presentation/screens/graph_view_screen.h"
// --- end graph view: includes ---
// --- character profile: includes ---
#include "core/theme/current_theme.h"
#include "features/cross_references/presentation/cross_reference_panel.h"
// --- end character profile: includes ---
// --- forced update: includes ---
#include "core/versioning/version_check_repository.h"
#include "features/update/presentation/force_update_screen.h"
// --- end forced update: includes ---

// --- projects home: includes ---
#include "app/app_scope.h"
#include "core/router/app_router.h"
#include "core/router/app_router_extension.h"
#include "core/router/placeholder_page.h"
#include "core/theme/app_theme.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/presentation/screens/auth_screen.h"
#include "features/auth/presentation/screens/reset_password_screen.h"
#include "features/auth/presentation/screens/sign_in_screen.h"
#include "features/auth/presentation/screens/sign_up_screen.h"
#include "features/onboarding/bloc/onboarding_cubit.h"
#include "features/projects/bloc/projects_bloc.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/projects/presentation/projects_screen.h"
#include "features/series/data/repositories/series_repository.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/settings/bloc/theme_cubit.h"
#include "features/tutorials/bloc/tutorial_cubit.h"
#include "features/tutorials/presentation/show_tutorial.h"
#include "platform/di/service_locator.h"
#include "platform/prefs/preference_store.h"
#include "platform/router/router.h"

#include <QApplication>
#include <QPalette>
// --- end projects home: includes ---
// --- get the app: includes ---
#include "core/backend/supabase_service.h"
#include "core/theme/current_theme.h"
#include "features/get_the_app/presentation/get_the_app_banner.h"
#include "features/get_the_app/presentation/get_the_app_page.h"
// --- end get the app: includes ---

// --- settings: includes ---
#include "app/app_scope.h"
#include "core/crash_reporting/crash_reporting_service.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_service.h"
#include "core/sync/upload_queue.h"
#include "platform/sql/database.h"
#include "core/versioning/version_check_repository.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/data/auth_service.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/research/data/research_file_storage.h"
#include "features/research/presentation/research_viewer_screen.h"
#include "features/settings/bloc/dev_mode_cubit.h"
#include "features/settings/bloc/dyslexia_settings_cubit.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/settings/bloc/reading_guide_settings_cubit.h"
#include "features/settings/bloc/sync_settings_cubit.h"
#include "features/settings/bloc/theme_cubit.h"
#include "features/settings/presentation/settings_screen.h"
#include "features/settings/presentation/widgets/seed_writing_project_tile.h"
#include "features/settings/presentation/widgets/seed_ttrpg_project_tile.h"
#include "features/samples/data/system_samples.h"
#include "features/samples/data/ymra_test_project.h"
#include <QVBoxLayout>
#include "features/samples/data/writing_samples.h"
#include "features/auth/domain/local_user.h"
#include "features/tutorials/bloc/tutorial_cubit.h"
#include "features/tutorials/presentation/show_tutorial.h"
#include "platform/di/service_locator.h"
#include "platform/prefs/preference_store.h"
#include "platform/router/router.h"
// --- end settings: includes ---
// --- ai settings: includes ---
#include "app/app_scope.h"
#include "features/ai/bloc/ai_chat_bloc.h"
#include "features/ai/bloc/ai_budget_cubit.h"
#include "features/ai/data/repositories/ai_config_repository.h"
#include "features/ai/presentation/screens/ai_settings_screen.h"
#include "features/tutorials/bloc/tutorial_cubit.h"
#include "features/tutorials/presentation/show_tutorial.h"
#include "platform/di/service_locator.h"
#include "platform/router/router.h"
// --- end ai settings: includes ---
// --- series detail: includes ---
#include "app/app_scope.h"
#include "core/router/app_router.h"
#include "core/router/app_router_extension.h"
#include "core/theme/app_theme.h"
#include "features/characters/data/repositories/character_repository.h"
#include "features/editor/bloc/pinned_toolbar_cubit.h"
#include "features/projects/bloc/projects_bloc.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/series/bloc/continuity_bloc.h"
#include "features/series/bloc/series_bloc.h"
#include "features/series/presentation/series_detail_route_screen.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/settings/bloc/theme_cubit.h"
#include "features/timeline/data/repositories/timeline_repository.h"
#include "features/timeline/presentation/screens/timeline_screen.h"
#include "features/calendar/data/repositories/calendar_repository.h"
#include "features/plotting/data/repositories/plotline_repository.h"
#include "features/documents/domain/project_type.h"
#include "features/timeline/presentation/widgets/event_edit_dialog.h"
#include "features/tutorials/presentation/show_tutorial.h"
#include "platform/di/service_locator.h"
#include "platform/router/router.h"

#include <QApplication>
#include <QPalette>
// --- end series detail: includes ---
// --- import: includes ---
#include "app/import_file_dialog.h"
#include "features/import/presentation/import_screen.h"
// --- end import: includes ---
// --- compile: includes ---
#include "core/database/app_database.h"
#include "features/binder/data/auto_snapshot_service.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/documents/data/named_styles_repository.h"
#include "features/export/data/repositories/compile_presets_repository.h"
#include "features/export/domain/usecases/pdf/pdf_font_loader.h"
#include "features/export/presentation/compile_wrapper.h"
#include "features/export/presentation/ymra_export_dialog.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/workspace/presentation/screens/design_wrapper.h"
#include <QFileDialog>

#include "features/page_layout/presentation/screens/layout_editor_screen.h"
#include <QSaveFile>
#include "features/page_layout/domain/usecases/proof_renderer.h"
#include "features/export/domain/usecases/pdf/pdf_preview_pipeline.h"
#include "features/export/domain/usecases/preview/preview_compile_service.h"
#include "features/workspace/domain/usecases/page_rasterizer.h"
#include "features/assets/data/repositories/asset_repository.h"
#include "platform/time/timer_source.h"
#include "features/shell/presentation/project_shell_scope.h"
#include "platform/reveal/file_revealer.h"
// --- end compile: includes ---
// --- scratchpad: includes ---
#include "features/scratchpad/data/repositories/scratchpad_repository.h"
#include "features/scratchpad/presentation/scratchpad_side_panel_source.h"
#include "features/scratchpad/presentation/screens/scratchpad_screen.h"
#include "features/shell/presentation/project_shell_scope.h"
#include "features/tags/bloc/tags_bloc.h"
#include "features/ttrpg/data/services/compendium_link_service.h"
#include "features/quick_insert/domain/entities/stat_block_template.h"
#include "features/quick_insert/presentation/block_node_edit_dialogs.h"
#include "features/quick_insert/presentation/quick_insert_holder_adapter.h"
#include "app/stat_block_routes.h"
#include "features/ttrpg/presentation/screens/compendium_hub_wrapper.h"
#include "features/ttrpg/presentation/screens/compendium_profile_wrapper.h"

#include <QTimer>
// --- end scratchpad: includes ---
// --- character hub: includes ---
#include "features/characters/data/repositories/relationship_repository.h"
#include "features/characters/presentation/screens/character_hub_wrapper.h"
#include "features/idea_boards/data/repositories/idea_board_repository.h"
#include "features/idea_boards/presentation/idea_boards_wrapper.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/locations/presentation/screens/location_profile_wrapper.h"
#include "core/router/navigation_memory.h"
// --- end character hub: includes ---
// --- character profile: includes ---
#include "core/router/navigation_memory.h"
#include "core/sync/sync_service.h"
#include "features/characters/presentation/screens/character_profile_screen.h"
// --- end character profile: includes ---
// --- organizations: includes ---
#include "features/organizations/data/repositories/organization_repository.h"
#include "core/router/navigation_memory.h"
#include "features/organizations/presentation/screens/organization_profile_wrapper.h"
#include "features/read_aloud/presentation/editor_read_aloud.h"
// --- end organizations: includes ---

namespace tellwick::app {

namespace {

// A screen's "Back" where it may have been opened on its own: the screen below it, or the projects.
void popOrGoHome() {
  router::Router* r = appRouter();
  if (!r) return;
  if (r->canPop()) {
    r->pop();
  } else {
    r->go(QStringLiteral("/app"));
  }
}

// The settings screen's developer block: the tabletop samples' tile, then
// the writing samples'.
QWidget* developerTiles() {
  auto* tiles = new QWidget;
  auto* column = new QVBoxLayout(tiles);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  settings::SeedWritingProjectTileDeps deps;
  deps.userId = []() -> std::optional<QString> {
    if (getIt.isRegistered<auth::AuthService>()) {
      if (auto user = getIt.get<auth::AuthService>()->currentUser()) return user->id;
    }
    // Signed out, the samples belong to the local user, like every row written then.
    return QString::fromLatin1(auth::kLocalUserId);
  };
  deps.seed = [](const QString& userId, const QString& type) -> Result<samples::SeedOutcome, samples::SeedError> {
    if (!getIt.isRegistered<database::AppDatabase>()) {
      return fail(samples::SeedError{QStringLiteral("The library is not open."), std::nullopt});
    }
    std::shared_ptr<PreferenceStore> preferences;
    if (getIt.isRegistered<PreferenceStore>()) preferences = getIt.get<PreferenceStore>();
    return samples::createWritingSeedProject(*getIt.get<database::AppDatabase>(), preferences, userId, type);
  };
  deps.refreshProjects = [] {
    if (AppScope* scope = AppScope::currentOrNull()) {
      if (projects::ProjectsBloc* bloc = scope->projectsBloc()) bloc->add(projects::RefreshProjectsEvent{});
    }
  };
  deps.syncNow = [] { (void)sync::SyncService::instance().syncNow(); };
  settings::SeedTtrpgProjectTileDeps ttrpg;
  ttrpg.userId = deps.userId;
  ttrpg.refreshProjects = deps.refreshProjects;
  ttrpg.syncNow = deps.syncNow;
  const auto library = []() -> std::shared_ptr<database::AppDatabase> {
    return getIt.isRegistered<database::AppDatabase>() ? getIt.get<database::AppDatabase>() : nullptr;
  };
  const auto preferences = []() -> std::shared_ptr<PreferenceStore> {
    return getIt.isRegistered<PreferenceStore>() ? getIt.get<PreferenceStore>() : nullptr;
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
    return samples::createSystemTestProject(*db, preferences(), key, userId);
  };
  column->addWidget(new settings::SeedTtrpgProjectTile(std::move(ttrpg)));
  column->addWidget(new settings::SeedWritingProjectTile(std::move(deps)));
  return tiles;
}

// The editor's writing-session recorder over the library, which it keeps alive.
std::unique_ptr<goals::WritingSessionRecorder> makeSessionRecorder() {
  auto db = getIt.get<database::AppDatabase>();
  std::shared_ptr<goals::WritingSessionOperations> sessions(new goals::WritingSessionOperations(*db),
                                                            [db](goals::WritingSessionOperations* made) { delete made; });
  return std::make_unique<goals::WritingSessionRecorder>(
      goals::WritingSessionRecorder::Dependencies{.sessions = std::move(sessions)});
}

// The look the root shows: the chosen mode (for "system", whichever of light
// and dark the applied palette is) with the interface font.
std::function<ThemeData()> rootTheme(AppScope* scope) {
  return [scope] {
    const bool dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
    return AppTheme::themeFor(scope->themeCubit().state().themeMode, dark)
        .withFontFamily(scope->fontCubit().state().appFontFamily);
  };
}

// The module export over `context`, its reads from the locator.
void openYmraExport(QWidget* context, const QString& projectId, const QString& projectTitle) {
  if (!context || !getIt.isRegistered<exporting::YmraExportRunServices>()) return;
  auto* dialog = new exporting::YmraExportProgressDialog({projectId, projectTitle},
                                                         *getIt.get<exporting::YmraExportRunServices>());
  exporting::showYmraExportDialog(context, dialog, currentAppTheme());
}

// The editor app bar's view of a screen's co-editing session.
class CoEditingStatusSource final : public editor::CoEditingSource {
 public:
  explicit CoEditingStatusSource(std::shared_ptr<collaboration::CoEditingCubit> cubit) : cubit_(std::move(cubit)) {}
  editor::CoEditingStatus status() const override {
    switch (cubit_->state().status) {
      case collaboration::CoEditingStatus::connecting: return editor::CoEditingStatus::connecting;
      case collaboration::CoEditingStatus::active: return editor::CoEditingStatus::active;
      case collaboration::CoEditingStatus::error: return editor::CoEditingStatus::error;
      case collaboration::CoEditingStatus::inactive: break;
    }
    return editor::CoEditingStatus::inactive;
  }

 private:
  std::shared_ptr<collaboration::CoEditingCubit> cubit_;
};

// One co-editing holder per editor screen; it ends its session when the
// screen's services go with the screen.
std::shared_ptr<collaboration::CoEditingCubit> wireCoEditing(editor::EditorScreenServices& services) {
  if (!getIt.isRegistered<collaboration::CoEditingCubit>()) return nullptr;
  auto cubit = getIt.get<collaboration::CoEditingCubit>();
  services.coEditingActive = [cubit] {
    const auto status = cubit->state().status;
    return status == collaboration::CoEditingStatus::active || status == collaboration::CoEditingStatus::connecting;
  };
  services.startCoEditing = [cubit](editor::MutableDocument& document, const std::string& documentId,
                                    editor::Editor& editor, const std::string& userId) {
    cubit->startSession(document, QString::fromStdString(documentId), editor, QString::fromStdString(userId));
  };
  // The screen's presence holder goes with its services, leaving the document.
  if (getIt.isRegistered<collaboration::PresenceCubit>()) services.presence = getIt.get<collaboration::PresenceCubit>();
  services.endCoEditing = [cubit] { cubit->endSession(); };
  services.presenceLayer = std::make_shared<collaboration::PresenceOverlayBuilder>();
  services.coEditingContentChanged = [cubit] { cubit->onLocalDocumentChanged(); };
  services.neighbours.coEditing = std::make_shared<CoEditingStatusSource>(cubit);
  if (AppScope* scope = AppScope::currentOrNull()) {
    if (auto authBloc = scope->handOn<auth::AuthBloc>()) {
      services.signedInUserId = [authBloc]() -> std::optional<std::string> {
        if (const auto* signedIn = std::get_if<auth::AuthAuthenticated>(&authBloc->state())) {
          return signedIn->user.id.toStdString();
        }
        return std::nullopt;
      };
    }
  }
  return cubit;
}

// The screen's entry follows its holder: it is redrawn at each status and
// does nothing while connecting.
void followCoEditing(editor::EditorScreen* screen, const std::shared_ptr<collaboration::CoEditingCubit>& cubit) {
  if (!cubit) return;
  auto follow = std::make_shared<Subscription>(
      cubit->stream().listen([screen](const collaboration::CoEditingState&) { screen->coEditingStatusChanged(); }));
  screen->hooks().isCoEditingConnecting = [cubit, follow] {
    return cubit->state().status == collaboration::CoEditingStatus::connecting;
  };
}

}  // namespace

// What a scratchpad panel takes from the application, for the page or the
// editor's side panel inside `host`'s project shell.
scratchpad::ScratchpadPanelServices scratchpadServices(const QWidget* host) {
  scratchpad::ScratchpadPanelServices services;
  if (getIt.isRegistered<scratchpad::ScratchpadRepository>()) {
    services.repository = getIt.get<scratchpad::ScratchpadRepository>();
  }
  if (projects::ProjectShellScope* scope = projects::ProjectShellScope::of(host)) services.tags = scope->tagsBloc();
  if (AppScope* scope = AppScope::currentOrNull()) services.theme = rootTheme(scope)();
  return services;
}

AppPages appPages() {
  AppPages result;
  installFeedbackReporting();
  // One block per feature, each adding its own routes' screens.

  // --- shared viewer ---
  result.pages.insert(QLatin1String(routes::sharedViewer), [](const router::RouterState& state) -> QWidget* {
    collaboration::SharedViewerServices services;
    if (getIt.isRegistered<collaboration::ShareRepository>()) services.shares = getIt.get<collaboration::ShareRepository>();
    if (getIt.isRegistered<database::AppDatabase>()) services.database = getIt.get<database::AppDatabase>();
    services.theme = currentAppTheme();
    if (getIt.isRegistered<comments::CommentsCubit>())
      services.createCommentsCubit = [] { return getIt.get<comments::CommentsCubit>(); };
    if (getIt.isRegistered<PreferenceStore>()) services.preferences = getIt.get<PreferenceStore>();
    services.showTutorial = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::sharedViewer); };
    services.back = [] {
      if (router::Router* r = appRouter()) goBack(*r);
    };
    if (AppScope* scope = AppScope::currentOrNull()) {
      if (auto cubit = scope->handOn<tutorials::TutorialCubit>()) {
        services.showTutorialIfNeeded = [cubit](QWidget* context) {
          tutorials::showTutorialIfNeeded(context, cubit, tutorials::TutorialId::sharedViewer);
        };
      }
    }
    return new collaboration::SharedViewerScreen(state.param(QStringLiteral("token")), std::move(services));
  });
  // --- end shared viewer ---
  // --- research viewer ---
  result.pages.insert(QLatin1String(routes::researchViewer), [](const router::RouterState& state) -> QWidget* {
    research::ResearchViewerDeps deps;
    if (getIt.isRegistered<database::AppDatabase>()) deps.database = getIt.get<database::AppDatabase>();
    if (getIt.isRegistered<research::ResearchFileStorage>()) deps.storage = getIt.get<research::ResearchFileStorage>();
    deps.back = [] {
      if (router::Router* r = appRouter()) goBack(*r);
    };
    deps.showTutorial = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::research); };
    if (AppScope* scope = AppScope::currentOrNull()) {
      if (auto cubit = scope->handOn<tutorials::TutorialCubit>()) {
        deps.showTutorialIfNeeded = [cubit](QWidget* context) {
          tutorials::showTutorialIfNeeded(context, cubit, tutorials::TutorialId::research);
        };
      }
    }
    return new research::ResearchViewerScreen(state.param(QStringLiteral("projectId")),
                                              state.param(QStringLiteral("documentId")), std::move(deps));
  });
  // --- end research viewer ---
  // --- onboarding ---
  result.pages.insert(QLatin1String(routes::onboarding), [](const router::RouterState&) -> QWidget* {
    onboarding::OnboardingScreenDependencies deps;
    deps.preferences = getIt.get<PreferenceStore>();
    if (getIt.isRegistered<auth::AuthService>()) deps.auth = getIt.get<auth::AuthService>();
    if (AppScope* scope = AppScope::currentOrNull()) {
      if (projects::ProjectsBloc* bloc = scope->projectsBloc()) deps.projects = onboarding::OnboardingProjects::of(*bloc);
      deps.theme = rootTheme(scope);
    }
    return new onboarding::OnboardingScreen(std::move(deps));
  });
  // --- end onboarding ---
  // --- project shell ---
  {
    // What the shell and the Recently Deleted screen take from the rest of
    // the application, looked up when a screen is built.
    const auto shellServices = []() -> projects::ShellServices {
      projects::ShellServices services;
      if (getIt.isRegistered<projects::ProjectRepository>()) services.projects = getIt.get<projects::ProjectRepository>();
      if (getIt.isRegistered<PreferenceStore>()) services.preferences = getIt.get<PreferenceStore>();
      if (getIt.isRegistered<auth::AuthService>()) {
        auto auth = getIt.get<auth::AuthService>();
        services.currentUserId = [auth]() -> std::optional<QString> {
          const auto user = auth->currentUser();
          return user ? std::optional<QString>(user->id) : std::nullopt;
        };
      }
      services.showFeedbackSheet = [](QWidget* context) { openFeedbackSheet(context); };
      services.showReportableError = [](QWidget* context, const ErrorInfo& error, const QString& message) {
        showReportableErrorSnackBar(context, error, message, {});
      };
      if (getIt.isRegistered<collaboration::ShareRepository>()) {
        services.showShareDialog = [](QWidget* context, const QString& projectId) {
          collaboration::showShareDialog(context, getIt.get<collaboration::ShareRepository>(), projectId, std::nullopt,
                                         currentAppTheme());
        };
      }
      if (AppScope* scope = AppScope::currentOrNull()) {
        services.theme = rootTheme(scope);
        // The top bar's sync status follows the one sync settings holder, as the home's button does.
        if (auto syncSettings = scope->handOn<settings::SyncSettingsCubit>()) {
          const auto indicatorOf = [](const settings::SyncSettingsState& state) {
            return projects::SyncIndicatorState{state.isLoading, state.cloudSyncEnabled, state.credentialsConfigured};
          };
          // The feed lives as long as the shell's services hold `syncState`.
          struct Feed {
            StreamController<projects::SyncIndicatorState> controller;
            Subscription following;
          };
          auto feed = std::make_shared<Feed>();
          std::weak_ptr<Feed> weakFeed = feed;
          feed->following = syncSettings->stream().listen([weakFeed, indicatorOf](const settings::SyncSettingsState& state) {
            if (auto alive = weakFeed.lock()) alive->controller.add(indicatorOf(state));
          });
          services.syncStates = feed->controller.stream();
          services.syncState = [syncSettings, indicatorOf, feed] { return indicatorOf(syncSettings->state()); };
        }
        const auto tutorial = [](const QString& id) {
          return id == QLatin1String(projects::kRecentlyDeletedTutorial) ? tutorials::TutorialId::recentlyDeleted
                                                                         : tutorials::TutorialId::projects;
        };
        services.showTutorial = [tutorial](QWidget* context, const QString& id) {
          tutorials::showTutorial(context, tutorial(id));
        };
        if (auto cubit = scope->handOn<tutorials::TutorialCubit>()) {
          services.showTutorialIfNeeded = [tutorial, cubit](QWidget* context, const QString& id) {
            tutorials::showTutorialIfNeeded(context, cubit, tutorial(id));
          };
        }
      }
      return services;
    };
    // The signed-in writer's notifications: one state holder per shell, closed with it.
    const auto withNotifications = [](projects::ShellServices services) -> projects::ShellServices {
      const std::optional<QString> userId = services.currentUserId ? services.currentUserId() : std::nullopt;
      if (userId && getIt.isRegistered<notifications::NotificationsCubit>()) {
        auto cubit = getIt.get<notifications::NotificationsCubit>();
        cubit->loadForUser(userId->toStdString());
        struct UnreadFeed {
          StreamController<int> controller;
          Subscription following;
        };
        auto feed = std::make_shared<UnreadFeed>();
        std::weak_ptr<UnreadFeed> weakFeed = feed;
        // The bell shows "99+" from 100 on: a count past an int's range draws the same.
        const auto shown = [](std::int64_t count) { return static_cast<int>(std::min<std::int64_t>(count, 1 << 30)); };
        feed->following = cubit->stream().listen([weakFeed, shown](const notifications::NotificationsState& state) {
          if (auto alive = weakFeed.lock()) alive->controller.add(shown(state.unreadCount));
        });
        services.unreadNotifications = feed->controller.stream();
        services.unreadCount = [cubit, feed, shown] { return shown(cubit->state().unreadCount); };
        services.notificationList = [cubit](std::function<void(const QString& documentId)> onTap) -> QWidget* {
          return new notifications::NotificationList(
              cubit, [onTap = std::move(onTap)](const notifications::NotificationEntity& tapped) {
                if (onTap) onTap(tapped.documentId ? QString::fromStdString(*tapped.documentId) : QString());
              }, currentAppTheme());
        };
        if (getIt.isRegistered<database::AppDatabase>()) {
          auto db = getIt.get<database::AppDatabase>();
          services.documentProject = [db](const QString& documentId) -> std::optional<QString> {
            auto row = db->connection().selectOne("SELECT project_id FROM documents WHERE id = ? AND is_deleted = 0",
                                                  {documentId.toStdString()});
            if (!row || !row.value() || (*row.value())["project_id"].isNull()) return std::nullopt;
            return QString::fromStdString((*row.value())["project_id"].asText());
          };
        }
      }
      return services;
    };
    result.projectShell = [shellServices, withNotifications](const router::RouterState& state,
                                                             QWidget* navigator) -> QWidget* {
      return new projects::ProjectShellScreen(state.param(QStringLiteral("projectId")), navigator,
                                              withNotifications(shellServices()));
    };
    result.pages.insert(QLatin1String(routes::recentlyDeleted), [shellServices](const router::RouterState&) -> QWidget* {
      return new projects::RecentlyDeletedScreen(shellServices());
    });
    // Destinations whose screens are not built yet show their own title; the
    // router's placeholder names one of them differently. A feature that
    // registers its screen takes the route over.
    for (const auto& [name, destination] : {std::pair{routes::boards, projects::ProjectDestination::boards}}) {
      if (result.pages.contains(QLatin1String(name))) continue;
      result.pages.insert(QLatin1String(name), [title = projects::destinationLabel(destination)](const router::RouterState&)
                                                   -> QWidget* { return new PlaceholderPage(title); });
    }
    // --- binder ---
    // The Write destination's routes show the editor screen, the binder beside the page.
    for (const char* name : {routes::projectDetail, routes::projectEditor, routes::projectEditorDoc, routes::editor}) {
      result.pages.insert(QLatin1String(name), [shellServices](const router::RouterState& state) -> QWidget* {
        if (!getIt.isRegistered<editing::EditorBloc>()) return new PlaceholderPage(QStringLiteral("Editor"));
        const projects::ShellServices shell = shellServices();
        editor::EditorScreenServices services;
        services.theme = shell.theme;
        services.projects = shell.projects;
        services.createEditorBloc = [] { return getIt.get<editing::EditorBloc>(); };
        // Each screen its own menu state over the one registry.
        if (getIt.isRegistered<quick_insert::QuickInsertRegistry>()) {
          services.quickInsert =
              quick_insert::makeEditorQuickInsert(getIt.get<quick_insert::QuickInsertRegistry>(), shell.theme);
        }
        if (getIt.isRegistered<binder::AutoSnapshotService>()) services.autoSnapshots = getIt.get<binder::AutoSnapshotService>();
        if (getIt.isRegistered<settings::DyslexiaSettingsCubit>()) services.dyslexia = getIt.get<settings::DyslexiaSettingsCubit>();
        if (AppScope* scope = AppScope::currentOrNull()) services.fonts = scope->handOn<FontCubit>();
        if (getIt.isRegistered<editing::PinnedToolbarCubit>()) services.pinnedToolbar = getIt.get<editing::PinnedToolbarCubit>();
        // Navigation and project context.
        if (getIt.isRegistered<database::AppDatabase>()) services.database = getIt.get<database::AppDatabase>().get();
        // Today's goal under the page, and the writing sessions the analytics count.
        if (getIt.isRegistered<goals::DailyGoalCubit>()) {
          services.createDailyGoalCubit = [] { return getIt.get<goals::DailyGoalCubit>(); };
        }
        if (getIt.isRegistered<database::AppDatabase>()) services.createSessionRecorder = makeSessionRecorder;
        // A block card's Edit opens its dialog; the banner's "Open in Compendium" goes through the router.
        services.blockEditDialogs = quick_insert::blockNodeEditDialogs(shell.theme);
        services.editStatBlock = makeEditorStatBlockEdit(shell.theme);
        if (getIt.isRegistered<ttrpg::CompendiumLinkService>()) {
          // Posted and never waited on; the service logs what fails or is skipped.
          services.syncToCompendium = ttrpg::postedBlockEditCopy(getIt.get<ttrpg::CompendiumLinkService>(),
                                                                 state.param(QStringLiteral("projectId")).toStdString());
        }
        if (getIt.isRegistered<PreferenceStore>()) {
          services.designPreferences = std::make_shared<editing::EditorDesignPreferences>(getIt.get<PreferenceStore>());
        }
        if (getIt.isRegistered<workspace::DesignThemeRepository>()) {
          services.designThemes = getIt.get<workspace::DesignThemeRepository>();
        }
        if (getIt.isRegistered<settings::ReadingGuideSettingsCubit>()) {
          services.readingGuide = getIt.get<settings::ReadingGuideSettingsCubit>();
        }
        if (AppScope* scope = AppScope::currentOrNull()) services.tutorials = scope->handOn<tutorials::TutorialCubit>();
        if (AppScope* scope = AppScope::currentOrNull()) services.syncNotifications = scope->syncNotificationCubit();
        // The screen's own chat holder over the run's budget.
        if (getIt.isRegistered<ai::AiChatBloc>()) services.createAiChatBloc = [] { return getIt.get<ai::AiChatBloc>(); };
        if (AppScope* scope = AppScope::currentOrNull()) services.aiBudget = scope->handOn<ai::AiBudgetCubit>();
        if (getIt.isRegistered<ai::AiConfigRepository>()) services.aiConfig = getIt.get<ai::AiConfigRepository>();
        // A signed-in writer has the hosted assistant; anyone else needs a provider of their own.
        services.isAiConfigured = [user = shell.currentUserId]() -> QFuture<bool> {
          const bool signedIn = user && user().has_value();
          if (signedIn || !getIt.isRegistered<ai::AiConfigRepository>()) return QtFuture::makeReadyFuture(signedIn);
          return getIt.get<ai::AiConfigRepository>()->isConfigured().then(
              [](const Result<bool, ai::AiConfigError>& configured) { return configured.ok() && configured.value(); });
        };
        services.showTutorialIfNeeded = shell.showTutorialIfNeeded;
        if (getIt.isRegistered<ai::AiConfigRepository>()) {
          // The consistency check's provider; the hosted one there goes without a session refresher.
          auto checks = std::make_shared<editor::EditorWritingChecks>();
          checks->chooseProvider = editor::chooseConsistencyProvider(
              getIt.get<ai::AiConfigRepository>(),
              []() -> std::shared_ptr<ai::AiProvider> { return makeHostedAiProvider(false); });
          services.writingChecks = std::move(checks);
        }
        if (getIt.isRegistered<writing_aids::GrammarBloc>()) {
          // A fresh grammar holder for this screen.
          if (!services.writingChecks) services.writingChecks = std::make_shared<editor::EditorWritingChecks>();
          writing_aids::wireGrammarChecks(*services.writingChecks, services.neighbours, getIt.get<writing_aids::GrammarBloc>(),
                                          getIt.get<writing_aids::LanguageToolService>());
        }
        if (getIt.isRegistered<writing_aids::StyleAnalysisCubit>()) {
          // Its own analysis holder; the text is the grammar check's.
          if (!services.writingChecks) services.writingChecks = std::make_shared<editor::EditorWritingChecks>();
          writing_aids::wireStyleAnalysis(*services.writingChecks, services.neighbours,
                                          getIt.get<writing_aids::StyleAnalysisCubit>());
        }
        if (getIt.isRegistered<comments::CommentsCubit>())
          services.createCommentsCubit = [] { return getIt.get<comments::CommentsCubit>(); };
        if (getIt.isRegistered<collaboration::TrackChangesBloc>())
          services.createTrackChangesBloc = [] { return getIt.get<collaboration::TrackChangesBloc>(); };
        services.completeBinderInputs = [tutorials = shell.showTutorialIfNeeded](binder::BinderTreeInputs& inputs) {
          inputs.showTutorialIfNeeded = tutorials;
          if (getIt.isRegistered<database::AppDatabase>()) {
            // The trash section's own queries, keeping the database open while they live.
            auto db = getIt.get<database::AppDatabase>();
            inputs.trashQueries = std::shared_ptr<binder::BinderDocumentQueries>(
                new binder::BinderDocumentQueries(*db), [db](binder::BinderDocumentQueries* q) { delete q; });
          }
          if (getIt.isRegistered<research::ResearchRepository>()) inputs.research = getIt.get<research::ResearchRepository>();
          if (getIt.isRegistered<research::WebClipperService>()) inputs.webClipper = getIt.get<research::WebClipperService>();
          if (getIt.isRegistered<templates::TemplateRepository>()) inputs.templates = getIt.get<templates::TemplateRepository>();
        };
        if (getIt.isRegistered<templates::TemplateRepository>()) {
          services.showSaveAsTemplate = [templates = getIt.get<templates::TemplateRepository>()](
                                            QWidget* context, const editor::SaveAsTemplateArguments& arguments) {
            templates::showSaveAsTemplateDialog(context, templates, arguments.blockType, arguments.content,
                                                arguments.suggestedName, currentAppTheme());
          };
        }
        // The editor's dialogs and launchers.
        if (getIt.isRegistered<editing::NamedStylesRepository>()) services.namedStyles = getIt.get<editing::NamedStylesRepository>();
        if (getIt.isRegistered<editing::EntityRefResolver>()) services.entityRefs = getIt.get<editing::EntityRefResolver>();
        if (getIt.isRegistered<binder::SnapshotRepository>()) services.snapshots = getIt.get<binder::SnapshotRepository>();
        if (getIt.isRegistered<database::AppDatabase>()) {
          services.readDocument = [db = getIt.get<database::AppDatabase>()](const std::string& id) {
            editor::EditorDocumentRead read;
            auto row = database::DocumentOperations(*db).getDocumentById(id);
            read.failed = !row.ok();
            if (row.ok() && row.value() && !row.value()->isDeleted) read.document = binder::DocumentEntity::fromEntry(*row.value());
            return read;
          };
        }
        // The document last open in each project, and the notices shown once.
        if (getIt.isRegistered<PreferenceStore>()) services.preferences = getIt.get<PreferenceStore>();
        if (getIt.isRegistered<quick_switcher::QuickSwitcherCubit>()) {
          services.quickSwitcher = [] { return getIt.get<quick_switcher::QuickSwitcherCubit>(); };
        }
        if (getIt.isRegistered<bookmarks::BookmarkRepository>() && getIt.isRegistered<database::AppDatabase>()) {
          services.neighbours.bookmarks = makeBookmarksPanelSource(getIt.get<bookmarks::BookmarkRepository>(),
                                                                   *getIt.get<database::AppDatabase>());
        }
        if (getIt.isRegistered<cross_references::CrossReferenceRepository>()) {
          services.neighbours.crossReferences =
              makeCrossReferencePanelSource(getIt.get<cross_references::CrossReferenceRepository>());
        }
        services.hostBinder = [](const QWidget* screen) {
          editor::EditorScreenServices::HostBinder host;
          projects::ProjectShellScope* scope = projects::ProjectShellScope::of(screen);
          if (!scope) return host;
          host.tags = scope->tagsBloc();
          host.collections = scope->collectionsBloc();
          if (!projects::ProjectShellScope::binderAvailable()) return host;
          host.bloc = &scope->binderBloc();
          host.statusLabels = &scope->statusLabelCubit();
          return host;
        };
        services.neighbours.scratchpad = std::make_shared<scratchpad::ScratchpadSidePanelSource>(&scratchpadServices);
        auto coEditing = wireCoEditing(services);
        std::shared_ptr<read_aloud::EditorReadAloud> readAloud;
#ifdef TELLWICK_HAS_SPEECH
        if (getIt.isRegistered<read_aloud::TtsService>()) {
          const std::function<ThemeData()> theme = services.theme ? services.theme : [] { return currentAppTheme(); };
          readAloud = std::make_shared<read_aloud::EditorReadAloud>(read_aloud::EditorReadAloud::Inputs{
              [] { return getIt.get<read_aloud::TtsService>(); }, nullptr, theme().colorScheme.primary, theme});
          services.neighbours.readAloud = readAloud;
          services.readAloudLayer = readAloud->layerBuilder();
        }
#endif
        const QString documentId = state.param(QStringLiteral("documentId"));
        auto* screen = new editor::EditorScreen(state.param(QStringLiteral("projectId")),
                                                documentId.isEmpty() ? std::nullopt : std::optional<QString>(documentId),
                                                state.query(QStringLiteral("scrollToNodeId")), std::move(services));
        screen->hooks().showKeyboardShortcuts = [screen] { showKeyboardShortcuts(screen); };
        // The title as the editor loaded it; none yet: the module's generic name.
        screen->hooks().showYmraExport = [screen] {
          openYmraExport(screen, screen->projectId(), screen->projectTitle().value_or(QStringLiteral("TTRPG Module")));
        };
        followCoEditing(screen, coEditing);
        if (readAloud) readAloud->attach(screen);
        if (getIt.isRegistered<collaboration::ShareRepository>()) {
          screen->hooks().showShareDialog = [screen] {
            collaboration::showShareDialog(screen, getIt.get<collaboration::ShareRepository>(), screen->projectId(),
                                           screen->documentId(), currentAppTheme());
          };
        }
        return screen;
      });
    }
    // --- end binder ---
  }
  // --- end project shell ---
  // --- projects home ---
  result.pages.insert(QLatin1String(routes::projects), [](const router::RouterState&) -> QWidget* {
    projects::ProjectsScreenDeps deps;
    AppScope* scope = AppScope::currentOrNull();
    if (getIt.isRegistered<projects::ProjectRepository>()) deps.projects = getIt.get<projects::ProjectRepository>();
    if (getIt.isRegistered<series::SeriesRepository>()) deps.series = getIt.get<series::SeriesRepository>();
    if (getIt.isRegistered<PreferenceStore>()) deps.preferences = getIt.get<PreferenceStore>();
    if (scope) deps.bloc = scope->projectsBloc();
    if (!deps.bloc) return new PlaceholderPage(QStringLiteral("Projects"));

    if (scope) {
      deps.theme = rootTheme(scope);
    }
    deps.openProject = [](const QString& projectId) {
      // Replaces the home by the project's shell.
      if (router::Router* r = appRouter()) r->go(QStringLiteral("/app/project/") + encodePathSegment(projectId));
    };
    deps.goToOnboarding = [] {
      if (auto nav = AppRouterExtension::current()) nav->goToOnboarding();
    };
    deps.openSeries = [](const QString& seriesId) {
      if (router::Router* r = appRouter()) r->pushNamed(QLatin1String(routes::seriesDetail), {{QStringLiteral("seriesId"), seriesId}});
    };
    deps.push = [](const QString& location) {
      if (router::Router* r = appRouter()) r->push(location);
    };

    // First run: onboarding, then the welcome and projects tutorials.
    if (deps.preferences) {
      std::shared_ptr<PreferenceStore> preferences = deps.preferences;
      deps.hasCompletedOnboarding = [preferences] { return onboarding::OnboardingCubit::hasCompletedOnboarding(*preferences); };
      deps.markOnboardingCompleted = [preferences] { onboarding::OnboardingCubit::markCompleted(*preferences); };
    }
    if (scope) {
      if (auto authBloc = scope->handOn<auth::AuthBloc>()) {
        // The account's metadata booleans are not read yet; a signed-in user
        // counts with an empty map.
        deps.signedInUserMetadata = [authBloc]() -> std::optional<QVariantMap> {
          if (std::holds_alternative<auth::AuthAuthenticated>(authBloc->state())) return QVariantMap();
          return std::nullopt;
        };
      }
      const auto tutorialOf = [](const QString& id) {
        return id == QLatin1String("welcome") ? tutorials::TutorialId::welcome : tutorials::TutorialId::projects;
      };
      deps.showTutorial = [tutorialOf](QWidget* context, const QString& id) {
        tutorials::showTutorial(context, tutorialOf(id));
      };
      if (auto cubit = scope->handOn<tutorials::TutorialCubit>()) {
        deps.applyTutorialsFromServer = [cubit](std::optional<bool> enabled) { cubit->applyFromServer(enabled); };
        deps.showTutorialIfNeeded = [tutorialOf, cubit](QWidget* context, const QString& id) {
          return tutorials::showTutorialIfNeeded(context, cubit, tutorialOf(id));
        };
      }
    }
    // The sync button of the app bar, while cloud sync is on and configured.
    if (scope) {
      if (auto syncSettings = scope->handOn<settings::SyncSettingsCubit>()) {
        deps.showSyncIndicator = [syncSettings] {
          const settings::SyncSettingsState& state = syncSettings->state();
          return state.cloudSyncEnabled && state.credentialsConfigured;
        };
        deps.syncIndicator = [](QWidget* parent, std::function<void()> onTap) -> QWidget* {
          return new SyncIndicatorWidget(SyncIndicatorSource::of(sync::SyncService::instance()), std::move(onTap), 22,
                                         {}, {}, parent);
        };
      }
    }
    // The get-the-app banner at the top of the body.
    const std::function<ThemeData()> bannerTheme = deps.theme;
    deps.installBanner = [bannerTheme](QWidget* parent) -> QWidget* {
      return new get_the_app::GetTheAppBanner(currentAppTheme(bannerTheme), [] {
        if (router::Router* r = appRouter()) r->push(QStringLiteral("/app/get-the-app"));
      }, parent);
    };
    return new projects::ProjectsScreen(std::move(deps));
  });
  // --- end projects home ---
  // --- account screens ---
  // Each account page's way back: the page below it, else the sign-in screen.
  const auto goTo = [](const QString& location) {
    if (router::Router* r = appRouter()) r->go(location);
  };
  const auto backOrSignIn = [goTo] {
    router::Router* r = appRouter();
    if (r && r->canPop()) {
      r->pop();
    } else {
      goTo(QStringLiteral("/auth/sign-in"));
    }
  };
  result.pages.insert(QLatin1String(routes::resetPassword), [goTo, backOrSignIn](const router::RouterState&) -> QWidget* {
    auth::ResetPasswordDeps deps;
    if (AppScope* scope = AppScope::currentOrNull()) {
      deps.bloc = scope->handOn<auth::AuthBloc>();
      deps.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    deps.back = backOrSignIn;
    deps.goToSignIn = [goTo] { goTo(QStringLiteral("/auth/sign-in")); };
    return new auth::ResetPasswordScreen(std::move(deps));
  });
  result.pages.insert(QLatin1String(routes::signIn), [goTo](const router::RouterState&) -> QWidget* {
    auth::SignInScreenDeps deps;
    if (AppScope* scope = AppScope::currentOrNull()) {
      deps.bloc = scope->handOn<auth::AuthBloc>();
      deps.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    deps.pushResetPassword = [] {
      if (router::Router* r = appRouter()) r->push(QStringLiteral("/auth/reset-password"));
    };
    deps.pushSignUp = [] {
      if (router::Router* r = appRouter()) r->push(QStringLiteral("/auth/sign-up"));
    };
    deps.goToProjects = [goTo] { goTo(QStringLiteral("/app")); };
    return new auth::SignInScreen(std::move(deps));
  });
  result.pages.insert(QLatin1String(routes::signUp), [goTo, backOrSignIn](const router::RouterState&) -> QWidget* {
    auth::SignUpScreenDeps deps;
    if (AppScope* scope = AppScope::currentOrNull()) {
      deps.bloc = scope->handOn<auth::AuthBloc>();
      deps.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    deps.back = backOrSignIn;
    deps.goToSignIn = [goTo] { goTo(QStringLiteral("/auth/sign-in")); };
    return new auth::SignUpScreen(std::move(deps));
  });
  result.pages.insert(QLatin1String(routes::auth), [](const router::RouterState&) -> QWidget* {
    auth::AuthScreenDeps deps;
    if (AppScope* scope = AppScope::currentOrNull()) {
      deps.bloc = scope->handOn<auth::AuthBloc>();
      deps.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    if (getIt.isRegistered<auth::AuthService>()) deps.service = getIt.get<auth::AuthService>();
    return new auth::AuthScreen(std::move(deps));
  });
  // --- end account screens ---
  // --- get the app ---
  result.pages.insert(QLatin1String(routes::getTheApp), [](const router::RouterState&) -> QWidget* {
    get_the_app::GetTheAppPageDeps deps;
    if (AppScope* scope = AppScope::currentOrNull()) deps.theme = rootTheme(scope);
    SupabaseService::loadEnv();
    deps.downloadsBaseUrl = SupabaseService::readConfigValue(QStringLiteral("DOWNLOADS_BASE_URL"));
    deps.back = popOrGoHome;
    return new get_the_app::GetTheAppPage(std::move(deps));
  });
  // --- end get the app ---
  // --- settings ---
  result.pages.insert(QLatin1String(routes::settings), [](const router::RouterState&) -> QWidget* {
    settings::SettingsScreenDeps deps;
    AppScope* scope = AppScope::currentOrNull();
    if (scope) {
      deps.theme = &scope->themeCubit();
      deps.fonts = &scope->fontCubit();
      deps.sync = scope->handOn<settings::SyncSettingsCubit>();
      deps.tutorials = scope->handOn<tutorials::TutorialCubit>();
      deps.devMode = scope->handOn<settings::DevModeCubit>();
      deps.authBloc = scope->handOn<auth::AuthBloc>();
    }
    if (getIt.isRegistered<settings::DyslexiaSettingsCubit>()) deps.dyslexia = getIt.get<settings::DyslexiaSettingsCubit>();
    if (getIt.isRegistered<settings::ReadingGuideSettingsCubit>()) {
      deps.readingGuide = getIt.get<settings::ReadingGuideSettingsCubit>();
    }
    if (getIt.isRegistered<auth::AuthService>()) deps.authService = getIt.get<auth::AuthService>();
    if (getIt.isRegistered<auth::UserProfileRepository>()) {
      deps.displayName = settings::DisplayNameStore::of(getIt.get<auth::UserProfileRepository>());
    }
    if (getIt.isRegistered<PreferenceStore>()) {
      deps.preferences = getIt.get<PreferenceStore>();
      std::shared_ptr<PreferenceStore> preferences = deps.preferences;
      // "Grammar & Style": the grammar language and server.
      deps.grammarSettings = [preferences]() -> QWidget* {
        std::shared_ptr<writing_aids::ProWritingAidService> style;
        if (getIt.isRegistered<writing_aids::ProWritingAidService>()) style = getIt.get<writing_aids::ProWritingAidService>();
        return new writing_aids::GrammarStyleSettings(preferences, std::move(style));
      };
      deps.crashReports.read = [preferences]() -> std::optional<bool> {
        const auto stored = CrashReportingService::isOptedIn(*preferences);
        return stored ? std::optional<bool>(*stored) : std::nullopt;
      };
      deps.crashReports.write = [preferences](bool optedIn) {
        (void)CrashReportingService::setOptIn(*preferences, optedIn);
      };
    }
    if (getIt.isRegistered<projects::ProjectRepository>()) {
      auto repository = getIt.get<projects::ProjectRepository>();
      deps.storage.projects = [repository]() -> std::optional<std::vector<settings::StorageProject>> {
        auto all = repository->getAllProjects();
        if (!all) return std::nullopt;
        std::vector<settings::StorageProject> projects;
        for (const auto& project : *all) {
          projects.push_back({QString::fromStdString(project.id), QString::fromStdString(project.title)});
        }
        return projects;
      };
    }
    if (getIt.isRegistered<research::ResearchFileStorage>()) deps.storage.storage = getIt.get<research::ResearchFileStorage>();
    if (getIt.isRegistered<VersionCheckRepository>()) {
      auto versions = getIt.get<VersionCheckRepository>();
      deps.isUpdateAvailable = [versions] { return versions->isUpdateAvailable(); };
    }
    deps.databaseOpenResult = [] { return sync::SyncService::instance().localDatabaseOpenResult(); };
    deps.skippedChanges = settings::SkippedChangesAccess{
        [] {
          auto database = sync::SyncService::instance().database();
          if (!database) return std::vector<sync::SkippedChange>();
          auto listed = sync::readSkippedChanges(database.value()->connection());
          return listed ? listed.value() : std::vector<sync::SkippedChange>();
        },
        [](const sync::SkippedChange& change, bool sendAgain) {
          auto database = sync::SyncService::instance().database();
          if (!database) return;
          sql::Database& connection = database.value()->connection();
          (void)(sendAgain ? sync::retrySkippedChange(connection, change.table, change.rowId)
                           : sync::discardSkippedChange(connection, change.table, change.rowId));
        }};
    deps.push = [](const QString& location) {
      if (router::Router* r = appRouter()) r->push(location);
    };
    deps.back = popOrGoHome;
    deps.showTutorial = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::settings); };
    deps.developerTiles = developerTiles;
    deps.showFeedbackSheet = [](QWidget* context) { openFeedbackSheet(context); };
    return new settings::SettingsScreen(std::move(deps));
  });
  // --- end settings ---
  // --- ai settings ---
  result.pages.insert(QLatin1String(routes::aiSettings), [](const router::RouterState&) -> QWidget* {
    ai::AiSettingsScreenDeps deps;
    if (getIt.isRegistered<ai::AiConfigRepository>()) deps.repository = getIt.get<ai::AiConfigRepository>();
    if (AppScope* scope = AppScope::currentOrNull()) {
      deps.budget = scope->handOn<ai::AiBudgetCubit>();
      deps.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    deps.back = popOrGoHome;
    deps.showHelp = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::aiSetup); };
    return new ai::AiSettingsScreen(std::move(deps));
  });
  // --- end ai settings ---
  // --- series detail ---
  result.pages.insert(QLatin1String(routes::seriesDetail), [](const router::RouterState& state) -> QWidget* {
    series::SeriesDetailServices services;
    services.makeSeriesBloc = [] { return getIt.get<series::SeriesBloc>(); };
    services.makeContinuityBloc = [] { return getIt.get<series::ContinuityBloc>(); };
    if (getIt.isRegistered<projects::ProjectRepository>()) services.projects = getIt.get<projects::ProjectRepository>();
    if (getIt.isRegistered<characters::CharacterRepository>()) {
      services.characters = getIt.get<characters::CharacterRepository>();
    }
    if (getIt.isRegistered<timeline::TimelineRepository>()) services.timeline = getIt.get<timeline::TimelineRepository>();
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.projectsBloc = scope->projectsBloc();
      services.theme = rootTheme(scope);
      services.showHelp = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::seriesBible); };
    }
    services.goBack = [] {
      router::Router* r = appRouter();
      if (r && !r->pop()) r->go(QStringLiteral("/app"));
    };
    services.openProject = [](const QString& projectId) {
      if (auto nav = AppRouterExtension::current()) nav->goToProject(projectId);
    };
    services.openTimeline = [](const QString& projectId) {
      if (router::Router* r = appRouter()) r->goNamed(QLatin1String(routes::timeline), {{QStringLiteral("projectId"), projectId}});
    };
    return new series::SeriesDetailRouteScreen(state.param(QStringLiteral("seriesId")), std::move(services));
  });
  // --- end series detail ---
  // --- compile ---
  result.pages.insert(QLatin1String(routes::compile), [](const router::RouterState& state) -> QWidget* {
    // Everything the studio, the hand-off and the export dialog use, taken
    // here once; nothing below looks anything up.
    exporting::CompileWrapperServices services;
    auto db = getIt.get<database::AppDatabase>();
    auto preferences = getIt.get<PreferenceStore>();
    auto themes = getIt.get<workspace::DesignThemeRepository>();
    auto presets = std::make_shared<exporting::CompilePresetsRepository>(*db, *preferences);
    services.studio.db = db.get();
    services.studio.designThemes = themes.get();
    if (getIt.isRegistered<editing::NamedStylesRepository>()) {
      auto styles = getIt.get<editing::NamedStylesRepository>();
      services.studio.namedStyles = styles.get();
      services.owned.push_back(styles);
    }
    services.presets = presets.get();
    services.owned.insert(services.owned.end(), {db, preferences, themes, presets});
    services.snapshots = getIt.get<binder::AutoSnapshotService>();
    if (AppScope* scope = AppScope::currentOrNull()) services.tutorials = scope->handOn<tutorials::TutorialCubit>();
    std::shared_ptr<exporting::ExportRunServices> run = getIt.get<exporting::ExportRunServices>();
    services.runServices = [run] { return *run; };
    services.revealer = createSystemFileRevealer();
    services.chooseSavePath = exporting::chooseExportSavePath;
    services.preferences = preferences;
    services.openModuleExport = openYmraExport;
    return new exporting::CompileWrapper(state.param(QStringLiteral("projectId")), std::move(services));
  });
  // --- end compile ---
  // --- design ---
  result.pages.insert(QLatin1String(routes::design), [](const router::RouterState& state) -> QWidget* {
    if (!getIt.isRegistered<workspace::DesignThemeRepository>()) return new PlaceholderPage(QStringLiteral("Design"));
    workspace::DesignWrapperServices services;
    services.themes = getIt.get<workspace::DesignThemeRepository>();
    if (getIt.isRegistered<projects::ProjectRepository>()) {
      services.isTabletop = [projects = getIt.get<projects::ProjectRepository>()](const QString& projectId) {
        const auto project = projects->getProjectById(projectId.toStdString());
        return project.ok() && project.value() && project.value()->projectType == projects::ProjectType::ttrpgModule;
      };
    }
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      if (auto cubit = scope->handOn<tutorials::TutorialCubit>()) {
        services.showTutorialIfNeeded = [cubit](QWidget* context) {
          tutorials::showTutorialIfNeeded(context, cubit, tutorials::TutorialId::designPanel);
        };
      }
    }
    if (getIt.isRegistered<database::AppDatabase>() && getIt.isRegistered<PreferenceStore>()) {
      // The live preview: the real PDF compile of the book, pages drawn by QtPdf.
      auto db = getIt.get<database::AppDatabase>();
      auto preferences = getIt.get<PreferenceStore>();
      std::shared_ptr<editing::NamedStylesRepository> styles;
      if (getIt.isRegistered<editing::NamedStylesRepository>()) styles = getIt.get<editing::NamedStylesRepository>();
      std::shared_ptr<assets::AssetRepository> assetStore;
      if (getIt.isRegistered<assets::AssetRepository>()) assetStore = getIt.get<assets::AssetRepository>();
      services.images.assets = assetStore;
      services.previewCompiler = [db, preferences, styles, assetStore, themes = services.themes] {
        exporting::PreviewCompileServices parts;
        parts.db = db.get();
        parts.preferences = preferences.get();
        parts.designThemes = themes.get();
        parts.namedStyles = styles.get();
        parts.pdf = std::make_shared<export_pdf::PdfPreviewPipeline>();
        if (assetStore) {
          parts.images = std::make_shared<exporting::AssetPreviewImageLoader>(
              [assetStore](const QString& assetId) -> Result<std::optional<QString>, QString> {
                auto file = assetStore->getAssetFile(assetId.toStdString());
                if (!file) return fail(QString::fromStdString(file.error().message));
                return *file;
              });
        }
        parts.layouts = std::make_shared<exporting::StoredPreviewLayout>(*db);
        auto service = std::make_shared<exporting::PreviewCompileService>(parts);
        // The service points into these: they live as long as it does.
        auto keep = std::make_shared<std::tuple<decltype(db), decltype(preferences), decltype(styles), decltype(themes)>>(
            db, preferences, styles, themes);
        workspace::DesignPreviewCompiler compiler;
        compiler.prefetch = [service, keep](const QString& projectId) { return service->prefetch(projectId); };
        compiler.compile = [service, keep](const exporting::PreviewCompileBundle& bundle, CancelToken cancel) {
          return service->compile(bundle, std::move(cancel));
        };
        return compiler;
      };
      services.readDocuments = [db](const QString& projectId)
          -> Result<std::vector<workspace::PreviewSourceDocument>, QString> {
        auto rows = database::DocumentOperations(*db).getDocumentsByProject(projectId.toStdString());
        if (!rows) return fail(QString::fromStdString(rows.error().message()));
        std::vector<workspace::PreviewSourceDocument> out;
        out.reserve(rows.value().size());
        for (const auto& row : rows.value()) {
          out.push_back(
              {row.includeInCompile, row.isDeleted, row.isFolder, row.sortOrder, row.content, row.id, row.title, row.documentType});
        }
        return out;
      };
      services.focusedDocument = [](const QWidget* screen) -> std::optional<QString> {
        projects::ProjectShellScope* scope = projects::ProjectShellScope::of(screen);
        if (!scope || !projects::ProjectShellScope::binderAvailable()) return std::nullopt;
        const auto* loaded = std::get_if<binder::BinderLoaded>(&scope->binderBloc().state());
        if (!loaded || !loaded->focusedDocumentId) return std::nullopt;
        return QString::fromStdString(*loaded->focusedDocumentId);
      };
      services.openLayoutEditor = [](const QString& projectId, const QString& documentId) {
        if (auto nav = AppRouterExtension::current()) nav->goToLayoutEditor(projectId, documentId);
      };
      services.rasterizer =
          std::make_shared<workspace::TimeLimitedRasterizer>(std::make_shared<workspace::QtPdfRasterizer>(), makeQtTimerSource());
      if (getIt.isRegistered<page_layout::LayoutRepository>()) services.layouts = getIt.get<page_layout::LayoutRepository>();
#ifdef TELLWICK_TEST_HOOKS
      // The real-binary checks read each compiled preview's PDF here.
      if (const QString path = qEnvironmentVariable("TELLWICK_TEST_PREVIEW_PDF"); !path.isEmpty()) {
        services.previewCompiled = [path](const QByteArray& pdf) {
          QSaveFile file(path);
          if (file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size()) file.commit();
        };
      }
#endif
    }
    return new workspace::DesignWrapper(state.param(QStringLiteral("projectId")), std::move(services));
  });
  // --- end design ---
  // --- layout editor ---
  result.pages.insert(QLatin1String(routes::layoutEditor), [](const router::RouterState& state) -> QWidget* {
    if (!getIt.isRegistered<database::AppDatabase>()) return new PlaceholderPage(QStringLiteral("Layout"));
    auto db = getIt.get<database::AppDatabase>();
    page_layout::LayoutEditorScreenServices services;
    if (getIt.isRegistered<workspace::DesignThemeRepository>()) {
      services.activeTheme = [themes = getIt.get<workspace::DesignThemeRepository>()](const QString& projectId) {
        return themes->getActiveTheme(projectId.toStdString());
      };
    }
    if (getIt.isRegistered<projects::ProjectRepository>()) {
      services.isTabletop = [projects = getIt.get<projects::ProjectRepository>()](const QString& projectId) {
        const auto project = projects->getProjectById(projectId.toStdString());
        return project.ok() && project.value() && project.value()->projectType == projects::ProjectType::ttrpgModule;
      };
    }
    services.store = std::shared_ptr<page_layout::LayoutEditorStore>(new page_layout::RepositoryLayoutStore(*db),
                                                                     [db](page_layout::LayoutEditorStore* s) { delete s; });
    services.templates = [db](const QString& projectId) {
      return page_layout::LayoutRepository(*db).getTemplatesForProject(projectId);
    };
    services.panel = page_layout::defaultLayoutPanelServices();
    services.assetFile = services.panel.assetFile;
    services.timers = makeQtTimerSource();
    // The proof sets text in the shipped families, as the compile does.
    services.proofRenderer =
        std::make_shared<page_layout::ProofRenderer>(services.timers, export_pdf::shippedSingleFontLoader());
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      if (auto cubit = scope->handOn<tutorials::TutorialCubit>()) {
        services.showTutorialIfNeeded = [cubit](QWidget* context) {
          tutorials::showTutorialIfNeeded(context, cubit, tutorials::TutorialId::layoutEditor);
        };
      }
    }
    services.showTutorial = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::layoutEditor); };
    services.backToDesign = [](const QString& projectId) {
      if (auto nav = AppRouterExtension::current()) nav->goToDesign(projectId);
    };
    services.chooseSavePath = [](QWidget* context, const QString& title, const QString& suggested,
                                 const QString& extension) -> std::optional<QString> {
      // The dialog adds the suffix and asks before replacing the final path.
      QFileDialog dialog(context, title);
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      dialog.setNameFilter(QStringLiteral("JSON (*.%1)").arg(extension));
      dialog.setDefaultSuffix(extension);
      dialog.selectFile(suggested);
      if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
      return dialog.selectedFiles().constFirst();
    };
    return new page_layout::LayoutEditorWrapper(state.param(QStringLiteral("projectId")),
                                                state.param(QStringLiteral("documentId")), std::move(services));
  });
  // --- end layout editor ---
  // --- import ---
  result.pages.insert(QLatin1String(routes::importDocx), [](const router::RouterState& state) -> QWidget* {
    const QString projectId = state.param(QStringLiteral("projectId"));
    importing::ImportScreenServices services;
    auto db = getIt.get<database::AppDatabase>();
    services.bloc.db = db.get();
    services.bloc.projectId = projectId;
    services.bloc.picker = std::make_shared<QtImportFilePicker>();
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      if (auto cubit = scope->handOn<tutorials::TutorialCubit>()) {
        services.showTutorialIfNeeded = [cubit](QWidget* context) {
          tutorials::showTutorialIfNeeded(context, cubit, tutorials::TutorialId::importDocx);
        };
      }
    }
    services.showTutorial = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::importDocx); };
    // Back to the page below, or to the project's editor when the screen was reached directly.
    services.close = [projectId] {
      router::Router* r = appRouter();
      if (r && r->canPop()) {
        r->pop();
      } else if (auto nav = AppRouterExtension::current()) {
        nav->goToProject(projectId);
      }
    };
    return new importing::ImportScreen(std::move(services));
  });
  // --- end import ---
  // --- goals ---
  // "Writing Goals", from the shell or the editor's goal bar; its back returns where the writer came from.
  result.pages.insert(QLatin1String(routes::goals), [](const router::RouterState& state) -> QWidget* {
    if (!getIt.isRegistered<database::AppDatabase>()) return new PlaceholderPage(QStringLiteral("Writing Goals"), popOrGoHome);
    auto db = getIt.get<database::AppDatabase>();
    goals::GoalsScreenServices services;
    services.repository = std::shared_ptr<goals::GoalRepository>(new goals::GoalRepositoryImpl(*db),
                                                                 [db](goals::GoalRepository* made) { delete made; });
    services.onBack = popOrGoHome;
    if (getIt.isRegistered<auth::AuthService>()) {
      auto auth = getIt.get<auth::AuthService>();
      services.signedInUserId = [auth]() -> std::optional<std::string> {
        const auto user = auth->currentUser();
        return user ? std::optional<std::string>(user->id.toStdString()) : std::nullopt;
      };
    }
    services.showTutorial = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::goals); };
    if (AppScope* scope = AppScope::currentOrNull()) {
      if (auto cubit = scope->handOn<tutorials::TutorialCubit>()) {
        services.showTutorialIfNeeded = [cubit](QWidget* context) {
          tutorials::showTutorialIfNeeded(context, cubit, tutorials::TutorialId::goals);
        };
      }
    }
    return new goals::GoalsScreen(state.param(QStringLiteral("projectId")), std::move(services));
  });
  // --- end goals ---
  // --- analytics ---
  // "Writing Analytics": its own repository over the library, not the locator's; its back returns where the writer came from.
  result.pages.insert(QLatin1String(routes::analytics), [](const router::RouterState& state) -> QWidget* {
    if (!getIt.isRegistered<database::AppDatabase>()) {
      return new PlaceholderPage(QStringLiteral("Writing Analytics"), popOrGoHome);
    }
    auto db = getIt.get<database::AppDatabase>();
    analytics::AnalyticsWrapperServices services;
    services.repository = std::shared_ptr<goals::AnalyticsRepository>(
        new goals::AnalyticsRepositoryImpl(*db), [db](goals::AnalyticsRepository* made) { delete made; });
    services.loadTree = [db](const std::string& projectId) { return analytics::loadDocumentTreeInWorker(*db, projectId); };
    // Back to where the writer came from, else to the project.
    const QString projectId = state.param(QStringLiteral("projectId"));
    services.screen.onBack = [projectId] {
      router::Router* r = appRouter();
      if (!r) return;
      if (r->canPop()) {
        r->pop();
      } else {
        r->go(QStringLiteral("/app/project/") + projectId);
      }
    };
    services.screen.showTutorial = [](QWidget* context) {
      tutorials::showTutorial(context, tutorials::TutorialId::analytics);
    };
    if (AppScope* scope = AppScope::currentOrNull()) {
      if (auto cubit = scope->handOn<tutorials::TutorialCubit>()) {
        services.screen.showTutorialIfNeeded = [cubit](QWidget* context) {
          tutorials::showTutorialIfNeeded(context, cubit, tutorials::TutorialId::analytics);
        };
      }
    }
    return new analytics::AnalyticsWrapper(projectId, std::move(services));
  });
  // --- end analytics ---
  // --- scratchpad ---
  result.pages.insert(QLatin1String(routes::scratchpad), [](const router::RouterState& state) -> QWidget* {
    if (!getIt.isRegistered<scratchpad::ScratchpadRepository>()) return new PlaceholderPage(QStringLiteral("Scratchpad"));
    scratchpad::ScratchpadScreenServices services;
    services.panel = scratchpadServices(nullptr);
    if (getIt.isRegistered<projects::ProjectRepository>()) services.projects = getIt.get<projects::ProjectRepository>();
    services.binder = [](const QWidget* screen) -> binder::BinderBloc* {
      projects::ProjectShellScope* scope = projects::ProjectShellScope::of(screen);
      if (!scope || !projects::ProjectShellScope::binderAvailable()) return nullptr;
      return &scope->binderBloc();
    };
    if (AppScope* scope = AppScope::currentOrNull()) {
      if (auto cubit = scope->handOn<tutorials::TutorialCubit>()) {
        services.showTutorialIfNeeded = [cubit](QWidget* context) {
          tutorials::showTutorialIfNeeded(context, cubit, tutorials::TutorialId::scratchpad);
        };
      }
    }
    auto* screen = new scratchpad::ScratchpadScreen(state.param(QStringLiteral("projectId")).toStdString(),
                                                    std::move(services));
    // The shell's tags are found once the page sits in the shell.
    QTimer::singleShot(0, screen, [screen] {
      if (projects::ProjectShellScope* scope = projects::ProjectShellScope::of(screen)) {
        screen->setTags(scope->tagsBloc());
      }
    });
    return screen;
  });
  // --- end scratchpad ---
  // --- planning ---
  result.pages.insert(QLatin1String(routes::documentStatus), [](const router::RouterState& state) -> QWidget* {
    if (!getIt.isRegistered<binder::BinderBloc>()) return new PlaceholderPage(QStringLiteral("Document Status"));
    plotting::SceneStatusServices services;
    services.createBinderBloc = [] { return getIt.get<binder::BinderBloc>(); };
    services.createStatusLabelCubit = [] { return getIt.get<binder::StatusLabelCubit>(); };
    services.hostBinder = [](const QWidget* screen) -> binder::BinderBloc* {
      projects::ProjectShellScope* scope = projects::ProjectShellScope::of(screen);
      if (!scope || !projects::ProjectShellScope::binderAvailable()) return nullptr;
      return &scope->binderBloc();
    };
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      services.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    return new plotting::SceneStatusScreen(state.param(QStringLiteral("projectId")), std::move(services));
  });
  result.pages.insert(QLatin1String(routes::templates), [](const router::RouterState& state) -> QWidget* {
    if (!getIt.isRegistered<plotting::TemplateBloc>()) return new PlaceholderPage(QStringLiteral("Story Structures"));
    plotting::TemplateSelectorServices services;
    services.createTemplateBloc = [] { return getIt.get<plotting::TemplateBloc>(); };
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      services.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    return new plotting::TemplateSelectorScreen(state.param(QStringLiteral("projectId")), std::move(services));
  });
  // --- end planning ---
  // --- project search ---
  result.pages.insert(QLatin1String(routes::search), [](const router::RouterState& state) -> QWidget* {
    if (!getIt.isRegistered<database::AppDatabase>()) return new PlaceholderPage(QStringLiteral("Search"));
    find_replace::ProjectSearchScreenServices services;
    services.database = getIt.get<database::AppDatabase>();
    if (getIt.isRegistered<binder::SnapshotRepository>()) services.snapshots = getIt.get<binder::SnapshotRepository>();
    if (getIt.isRegistered<database::SearchIndex>()) services.index = getIt.get<database::SearchIndex>();
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      services.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    services.openDocument = [](const QString& projectId, const QString& documentId) {
      if (auto nav = AppRouterExtension::current()) nav->pushToEditor(projectId, documentId);
    };
    services.openRecord = [](const QString& projectId, const find_replace::TitleMatch& record) {
      router::Router* r = appRouter();
      if (!r) return;
      const QString id = QString::fromStdString(record.id);
      using Kind = find_replace::TitleMatch::Kind;
      switch (record.kind) {
        case Kind::character:
          r->pushNamed(QLatin1String(routes::characterProfile),
                       {{QStringLiteral("projectId"), projectId}, {QStringLiteral("characterId"), id}});
          break;
        case Kind::location:
          r->pushNamed(QLatin1String(routes::locationProfile),
                       {{QStringLiteral("projectId"), projectId}, {QStringLiteral("locationId"), id}});
          break;
        case Kind::organization:
          r->pushNamed(QLatin1String(routes::organizationProfile),
                       {{QStringLiteral("projectId"), projectId}, {QStringLiteral("organizationId"), id}});
          break;
        case Kind::event:
          r->pushNamed(QLatin1String(routes::timeline), {{QStringLiteral("projectId"), projectId}});
          break;
        case Kind::document: break;
      }
    };
    return new find_replace::ProjectSearchScreen(state.param(QStringLiteral("projectId")), std::move(services));
  });
  // --- end project search ---
  // --- plot grid ---
  result.pages.insert(QLatin1String(routes::plotGrid), [](const router::RouterState& state) -> QWidget* {
    if (!getIt.isRegistered<plotting::PlotGridBloc>()) return new PlaceholderPage(QStringLiteral("Plot Grid"));
    plotting::PlotGridScreenServices services;
    services.createBloc = [] { return getIt.get<plotting::PlotGridBloc>(); };
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      services.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    services.openScene = [](const QString& projectId, const QString& documentId) {
      if (auto nav = AppRouterExtension::current()) nav->goToEditor(projectId, documentId);
    };
    // Scenes dropped in another folder move through the shell's binder, undoable there.
    services.sceneMover = [](QWidget* screen) -> plotting::SceneMover {
      projects::ProjectShellScope* scope = projects::ProjectShellScope::of(screen);
      if (!scope || !projects::ProjectShellScope::binderAvailable()) return {};
      const QPointer<QWidget> alive(screen);
      return [scope, alive](const std::string& id, const std::optional<std::string>& parent, std::int64_t order) {
        if (alive) scope->binderBloc().add(binder::MoveDocumentEvent(id, parent, order));
      };
    };
    return new plotting::PlotGridScreen(state.param(QStringLiteral("projectId")), std::move(services));
  });
  // --- end plot grid ---
  // --- outliner ---
  result.pages.insert(QLatin1String(routes::outliner), [](const router::RouterState& state) -> QWidget* {
    if (!getIt.isRegistered<binder::BinderBloc>()) return new PlaceholderPage(QStringLiteral("Outliner"));
    plotting::OutlinerScreenServices services;
    services.createBinderBloc = [] { return getIt.get<binder::BinderBloc>(); };
    if (getIt.isRegistered<PreferenceStore>()) services.preferences = getIt.get<PreferenceStore>();
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      services.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    return new plotting::OutlinerScreen(state.param(QStringLiteral("projectId")), std::move(services));
  });
  // --- end outliner ---
  // --- calendar ---
  result.pages.insert(QLatin1String(routes::calendar), [](const router::RouterState& state) -> QWidget* {
    if (!getIt.isRegistered<calendar::CalendarBloc>()) return new PlaceholderPage(QStringLiteral("Calendar"));
    const QString projectId = state.param(QStringLiteral("projectId"));
    calendar::CalendarViewServices services;
    // The route's own state holder, loading at once; the page closes it when the route goes.
    services.bloc = getIt.get<calendar::CalendarBloc>();
    services.bloc->add(calendar::LoadCalendars(projectId.toStdString()));
    if (getIt.isRegistered<timeline::TimelineRepository>() && getIt.isRegistered<plotting::PlotlineRepository>()) {
      auto events = getIt.get<timeline::TimelineRepository>();
      auto plotlines = getIt.get<plotting::PlotlineRepository>();
      services.watchEventMarks = [events, plotlines](const std::string& id,
                                                     std::function<void(std::vector<calendar::CalendarEventMark>)> deliver) {
        return events->watchEvents(id).listen([plotlines, id, deliver](const std::vector<timeline::TimelineEventEntity>& list) {
          std::unordered_map<std::string, QColor> colors;
          if (auto read = plotlines->getPlotlinesForProject(id)) {
            for (const plotting::PlotlineEntity& p : read.value()) {
              colors.emplace(p.id, QColor::fromRgba(plotting::colorFromHex(p.color)));
            }
          }
          deliver(calendar::calendarEventMarks(list, colors));
        });
      };
    }
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      if (auto authBloc = scope->handOn<auth::AuthBloc>()) {
        // Read once per save, without listening.
        services.signedInUserId = [authBloc]() -> std::optional<std::string> {
          if (const auto* signedIn = std::get_if<auth::AuthAuthenticated>(&authBloc->state())) {
            return signedIn->user.id.toStdString();
          }
          return std::nullopt;
        };
      }
    }
    services.showHelp = [](QWidget* context) {
      (void)tutorials::showTutorial(context, tutorials::TutorialId::calendarSystems);
    };
    return new calendar::CalendarViewScreen(projectId, std::move(services));
  });
  // --- end calendar ---
  // --- graph view ---
  result.pages.insert(QLatin1String(routes::graph), [](const router::RouterState& state) -> QWidget* {
    if (!getIt.isRegistered<graph_view::GraphBloc>()) return new PlaceholderPage(QStringLiteral("Graph"));
    graph_view::GraphViewScreenServices services;
    services.createBloc = [] { return getIt.get<graph_view::GraphBloc>(); };
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      services.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    services.openEntity = [](graph_view::GraphNodeType type, const QString& projectId, const QString& id) {
      auto nav = AppRouterExtension::current();
      if (!nav) return;
      switch (type) {
        case graph_view::GraphNodeType::document: nav->goToEditor(projectId, id); break;
        case graph_view::GraphNodeType::character: nav->goToCharacterProfile(projectId, id); break;
        case graph_view::GraphNodeType::location: nav->goToLocationProfile(projectId, id); break;
        case graph_view::GraphNodeType::organization: nav->goToOrganizationProfile(projectId, id); break;
        default: break;
      }
    };
    return new graph_view::GraphViewScreen(state.param(QStringLiteral("projectId")), std::move(services));
  });
  // --- end graph view ---
  // --- idea boards ---
  result.pages.insert(QLatin1String(routes::boards), [](const router::RouterState& state) -> QWidget* {
    if (!getIt.isRegistered<idea_boards::IdeaBoardRepository>()) return new PlaceholderPage(QStringLiteral("Boards"));
    idea_boards::IdeaBoardsServices services;
    services.boards = getIt.get<idea_boards::IdeaBoardRepository>();
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      services.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    services.showTutorial = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::ideaBoards); };
    const auto names = [](auto&& read) -> std::optional<std::vector<idea_boards::LinkableEntity>> {
      auto rows = read();
      if (!rows.ok()) return std::nullopt;
      std::vector<idea_boards::LinkableEntity> out;
      for (const auto& row : rows.value()) out.push_back({row.id, row.name});
      return out;
    };
    if (getIt.isRegistered<characters::CharacterRepository>()) {
      services.characters = [names, repo = getIt.get<characters::CharacterRepository>()](const std::string& id) {
        return names([&] { return repo->getCharacters(id); });
      };
    }
    if (getIt.isRegistered<locations::LocationRepository>()) {
      services.locations = [names, repo = getIt.get<locations::LocationRepository>()](const std::string& id) {
        return names([&] { return repo->getLocations(id); });
      };
    }
    return new idea_boards::IdeaBoardsWrapper(state.param(QStringLiteral("projectId")), std::move(services));
  });
  // --- end idea boards ---
  // --- character hub ---
  result.pages.insert(QLatin1String(routes::characters), [](const router::RouterState& state) -> QWidget* {
    if (!getIt.isRegistered<characters::CharacterRepository>()) return new PlaceholderPage(QStringLiteral("Characters"));
    const QString projectId = state.param(QStringLiteral("projectId"));
    characters::CharacterHubServices services;
    services.characters = getIt.get<characters::CharacterRepository>();
    services.relationships = getIt.get<characters::RelationshipRepository>();
    services.showTutorial = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::characters); };
    services.showMapTutorial = [](QWidget* context) {
      tutorials::showTutorial(context, tutorials::TutorialId::relationshipMap);
    };
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      if (auto cubit = scope->handOn<tutorials::TutorialCubit>()) {
        services.showTutorialIfNeeded = [cubit](QWidget* context) {
          tutorials::showTutorialIfNeeded(context, cubit, tutorials::TutorialId::characters);
        };
        services.showMapTutorialIfNeeded = [cubit](QWidget* context) {
          tutorials::showTutorialIfNeeded(context, cubit, tutorials::TutorialId::relationshipMap);
        };
      }
    }
    services.openProfile = [projectId](const QString& characterId, std::function<void()> onPopped) {
      if (router::Router* r = appRouter()) {
        r->pushNamed(QLatin1String(routes::characterProfile),
                     {{QStringLiteral("projectId"), projectId}, {QStringLiteral("characterId"), characterId}},
                     std::move(onPopped));
      }
    };
    return new characters::CharacterHubWrapper(projectId, std::move(services));
  });
  // --- end character hub ---
  // --- timeline ---
  result.pages.insert(QLatin1String(routes::timeline), [](const router::RouterState& state) -> QWidget* {
    if (!getIt.isRegistered<timeline::TimelineBloc>() || !getIt.isRegistered<database::AppDatabase>()) {
      return new PlaceholderPage(QStringLiteral("Timeline"));
    }
    const QString projectId = state.param(QStringLiteral("projectId"));
    timeline::TimelineScreenServices services;
    services.makeBloc = [] { return getIt.get<timeline::TimelineBloc>(); };
    services.database = getIt.get<database::AppDatabase>().get();
    services.calendars = getIt.get<calendar::CalendarRepository>();
    services.plotlines = getIt.get<plotting::PlotlineRepository>();
    services.characters = getIt.get<characters::CharacterRepository>();
    services.locations = getIt.get<locations::LocationRepository>();
    if (getIt.isRegistered<projects::ProjectRepository>()) {
      std::shared_ptr<projects::ProjectRepository> projects = getIt.get<projects::ProjectRepository>();
      services.readProjectType = [projects](const std::string& id) -> Result<std::optional<std::string>, std::string> {
        auto project = projects->getProjectById(id);
        if (!project) return fail(project.error().message());
        if (!project->has_value()) return std::optional<std::string>();
        return std::optional<std::string>(projects::projectTypeStoredName((*project)->projectType));
      };
    }
    // The sign-in state read once, without listening.
    auth::AuthBlocState signedIn = auth::AuthUnauthenticated{};
    services.showTutorial = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::timeline); };
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      if (auto authBloc = scope->handOn<auth::AuthBloc>()) signedIn = authBloc->state();
      if (auto cubit = scope->handOn<tutorials::TutorialCubit>()) {
        services.showTutorialIfNeeded = [cubit](QWidget* context) {
          tutorials::showTutorialIfNeeded(context, cubit, tutorials::TutorialId::timeline);
        };
      }
    }
    services.userId = [userId = timeline::calendarUserIdOf(signedIn)] { return userId; };
    services.openDocument = [](const std::string& project, const std::string& document) {
      if (router::Router* r = appRouter()) {
        r->pushNamed(QLatin1String(routes::projectEditorDoc), {{QStringLiteral("projectId"), QString::fromStdString(project)},
                                                              {QStringLiteral("documentId"), QString::fromStdString(document)}});
      }
    };
    return new timeline::TimelineScreen(projectId, std::move(services));
  });
  // --- end timeline ---
  // --- locations ---
  const auto locationsPage = [](const router::RouterState& state) -> QWidget* {
    if (!getIt.isRegistered<locations::LocationRepository>()) return new PlaceholderPage(QStringLiteral("Locations"));
    const QString projectId = state.param(QStringLiteral("projectId"));
    std::optional<QString> locationId;
    if (state.pathParameters.contains(QStringLiteral("locationId"))) locationId = state.param(QStringLiteral("locationId"));
    locations::LocationWrapperServices services;
    services.section.locations = getIt.get<locations::LocationRepository>();
    services.reportConflict = [](const ConflictInfo& conflict) {
      sync::SyncService::instance().conflictResolver().report(conflict);
    };
    if (getIt.isRegistered<projects::ProjectRepository>()) {
      std::shared_ptr<projects::ProjectRepository> projects = getIt.get<projects::ProjectRepository>();
      services.section.readTabletop = [projects](const std::string& id) -> Result<bool, std::string> {
        auto project = projects->getProjectById(id);
        if (!project) return fail(project.error().message());
        return project->has_value() && (*project)->projectType == projects::ProjectType::ttrpgModule;
      };
    }
    if (getIt.isRegistered<idea_boards::IdeaBoardRepository>()) services.boards = getIt.get<idea_boards::IdeaBoardRepository>();
    services.showTutorial = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::locationProfile); };
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      if (auto cubit = scope->handOn<tutorials::TutorialCubit>()) {
        services.showTutorialIfNeeded = [cubit](QWidget* context) {
          tutorials::showTutorialIfNeeded(context, cubit, tutorials::TutorialId::locationProfile);
        };
      }
    }
    const auto params = [projectId](const std::string& id) {
      return router::Parameters{{QStringLiteral("projectId"), projectId},
                                {QStringLiteral("locationId"), QString::fromStdString(id)}};
    };
    services.routing.open = [params](const std::string& id) {
      if (router::Router* r = appRouter()) r->pushNamed(QLatin1String(routes::locationProfile), params(id));
    };
    services.routing.replaceWith = [params](const std::string& id) {
      if (router::Router* r = appRouter()) r->replaceNamed(QLatin1String(routes::locationProfile), params(id));
    };
    services.routing.pop = [projectId] {
      router::Router* r = appRouter();
      // Opened from the sidebar there is nothing beneath: the list then.
      if (r && !r->pop()) {
        r->goNamed(QLatin1String(routes::locations), {{QStringLiteral("projectId"), projectId}},
                   {{QStringLiteral("list"), QStringLiteral("1")}});
      }
    };
    // The Cross-References tab: what refers to this location.
    if (getIt.isRegistered<cross_references::CrossReferenceRepository>()) {
      services.crossReferences = [projectId, repository = getIt.get<cross_references::CrossReferenceRepository>()](
                                     const std::string& locationId, QWidget* parent) -> QWidget* {
        return new cross_references::CrossReferencePanel(locationId, cross_references::CrossReferenceEntityType::location,
                                                         projectId.toStdString(), repository, currentAppTheme(), {},
                                                         parent);
      };
    }
    services.showCrossReferenceTutorial = [](QWidget* context) {
      tutorials::showTutorial(context, tutorials::TutorialId::crossReferencePanel);
    };
    services.routing.remembered = [projectId] { return NavigationMemory::get(projectId, NavigationMemory::locations); };
    services.routing.forget = [projectId] { NavigationMemory::clear(projectId, NavigationMemory::locations); };
    return new locations::LocationProfileWrapper(projectId, locationId, std::move(services));
  };
  result.pages.insert(QLatin1String(routes::locations), locationsPage);
  result.pages.insert(QLatin1String(routes::locationProfile), locationsPage);
  // --- end locations ---
  // --- character profile ---
  result.pages.insert(QLatin1String(routes::characterProfile), [](const router::RouterState& state) -> QWidget* {
    if (!getIt.isRegistered<characters::CharacterRepository>()) return new PlaceholderPage(QStringLiteral("Character"));
    const QString projectId = state.param(QStringLiteral("projectId"));
    characters::CharacterProfileServices services;
    services.characters = getIt.get<characters::CharacterRepository>();
    // The Cross-References tab: what refers to this character.
    if (getIt.isRegistered<cross_references::CrossReferenceRepository>()) {
      services.crossReferences = [projectId, repository = getIt.get<cross_references::CrossReferenceRepository>()](
                                     const QString& characterId, QWidget* parent) -> QWidget* {
        return new cross_references::CrossReferencePanel(characterId.toStdString(),
                                                         cross_references::CrossReferenceEntityType::character,
                                                         projectId.toStdString(), repository, currentAppTheme(), {},
                                                         parent);
      };
    }
    if (getIt.isRegistered<projects::ProjectRepository>()) services.projects = getIt.get<projects::ProjectRepository>();
    if (getIt.isRegistered<idea_boards::IdeaBoardRepository>()) services.boards = getIt.get<idea_boards::IdeaBoardRepository>();
    if (getIt.isRegistered<characters::RelationshipRepository>())
      services.relationships = getIt.get<characters::RelationshipRepository>();
    services.showTutorial = [](QWidget* context) {
      tutorials::showTutorial(context, tutorials::TutorialId::characterProfile);
    };
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      if (auto cubit = scope->handOn<tutorials::TutorialCubit>()) {
        services.showTutorialIfNeeded = [cubit](QWidget* context) {
          tutorials::showTutorialIfNeeded(context, cubit, tutorials::TutorialId::characterProfile);
        };
      }
    }
    services.statBlockDialog = makeProfileStatBlockDialog(services.theme);
    services.close = [] {
      if (router::Router* r = appRouter()) r->pop();
    };
    services.forgetRemembered = [projectId](const QString& characterId) {
      const QString section = QLatin1String(NavigationMemory::characters);
      if (NavigationMemory::get(projectId, section) == characterId) NavigationMemory::clear(projectId, section);
    };
    services.reportConflict = [](const ConflictInfo& conflict) {
      sync::SyncService::instance().conflictResolver().report(conflict);
    };
    return new characters::CharacterProfileWrapper(projectId, state.param(QStringLiteral("characterId")),
                                                   std::move(services));
  });
  // --- end character profile ---
  // --- organizations ---
  // One page for both routes; only the profile's route names the organization
  // (the list's page lies under the profile's and is handed the same state).
  const auto organizationsPage = [](const router::RouterState& state, bool chosen) -> QWidget* {
    if (!getIt.isRegistered<organizations::OrganizationRepository>()) {
      return new PlaceholderPage(QStringLiteral("Organizations"));
    }
    const QString projectId = state.param(QStringLiteral("projectId"));
    const QString organizationId = chosen ? state.param(QStringLiteral("organizationId")) : QString();
    organizations::OrganizationProfileWrapperServices services;
    services.organizations = getIt.get<organizations::OrganizationRepository>();
    services.reportConflict = [](const ConflictInfo& conflict) {
      sync::SyncService::instance().conflictResolver().report(conflict);
    };
    if (getIt.isRegistered<projects::ProjectRepository>()) {
      std::shared_ptr<projects::ProjectRepository> projectsRepo = getIt.get<projects::ProjectRepository>();
      services.isTabletopProject = [projectsRepo](const std::string& id) -> std::optional<bool> {
        auto project = projectsRepo->getProjectById(id);
        if (!project) return std::nullopt;
        return project.value() && project.value()->projectType == projects::ProjectType::ttrpgModule;
      };
    }
    if (AppScope* scope = AppScope::currentOrNull()) services.theme = rootTheme(scope);
    services.openOrganization = [projectId](const std::string& id) {
      if (router::Router* r = appRouter()) {
        r->pushNamed(QLatin1String(routes::organizationProfile),
                     {{QStringLiteral("projectId"), projectId},
                      {QStringLiteral("organizationId"), QString::fromStdString(id)}});
      }
    };
    // The Cross-References tab: what refers to this organization.
    if (getIt.isRegistered<cross_references::CrossReferenceRepository>()) {
      services.crossReferences = [projectId, repository = getIt.get<cross_references::CrossReferenceRepository>()](
                                     const std::string& organizationId, QWidget* parent) -> QWidget* {
        return new cross_references::CrossReferencePanel(organizationId,
                                                         cross_references::CrossReferenceEntityType::organization,
                                                         projectId.toStdString(), repository, currentAppTheme(), {},
                                                         parent);
      };
    }
    // Leaving a profile closes the section's item, so the list does not send
    // straight back to it; one reached by a link of its own has nothing below
    // it: back is the list.
    services.leave = [projectId] {
      NavigationMemory::clear(projectId, QLatin1String(NavigationMemory::organizations));
      router::Router* r = appRouter();
      if (r && !r->pop()) r->goNamed(QLatin1String(routes::organizations), {{QStringLiteral("projectId"), projectId}});
    };
    return new organizations::OrganizationProfileWrapper(
        projectId, organizationId.isEmpty() ? std::nullopt : std::optional<QString>(organizationId),
        std::move(services));
  };
  result.pages.insert(QLatin1String(routes::organizations),
                      [organizationsPage](const router::RouterState& state) { return organizationsPage(state, false); });
  result.pages.insert(QLatin1String(routes::organizationProfile),
                      [organizationsPage](const router::RouterState& state) { return organizationsPage(state, true); });
  // --- end organizations ---
  // --- compendium ---
  const auto compendiumTutorials = [](tutorials::TutorialId id, std::function<void(QWidget*)>& onDemand,
                                      std::function<void(QWidget*)>& ifNeeded) {
    onDemand = [id](QWidget* context) { tutorials::showTutorial(context, id); };
    if (AppScope* scope = AppScope::currentOrNull()) {
      if (auto cubit = scope->handOn<tutorials::TutorialCubit>()) {
        ifNeeded = [id, cubit](QWidget* context) { tutorials::showTutorialIfNeeded(context, cubit, id); };
      }
    }
  };
  const auto compendiumProject = [](const std::string& projectId) -> std::optional<projects::ProjectEntity> {
    if (!getIt.isRegistered<projects::ProjectRepository>()) return std::nullopt;
    auto project = getIt.get<projects::ProjectRepository>()->getProjectById(projectId);
    if (!project || !project.value()) return std::nullopt;
    return *project.value();
  };
  result.pages.insert(QLatin1String(routes::compendium), [compendiumTutorials, compendiumProject](
                                                             const router::RouterState& state) -> QWidget* {
    if (!getIt.isRegistered<database::AppDatabase>()) return new PlaceholderPage(QStringLiteral("Compendium"));
    const QString projectId = state.param(QStringLiteral("projectId"));
    ttrpg::CompendiumHubServices services;
    services.db = getIt.get<database::AppDatabase>().get();
    if (getIt.isRegistered<ttrpg::CompendiumLinkService>()) services.link = getIt.get<ttrpg::CompendiumLinkService>().get();
    services.readProject = [compendiumProject](const std::string& id) -> std::optional<ttrpg::CompendiumProjectMeta> {
      const auto project = compendiumProject(id);
      if (!project) return std::nullopt;
      const auto system = quick_insert::systemFromName(project->ttrpgSystem() ? std::optional<QString>(QString::fromStdString(*project->ttrpgSystem())) : std::nullopt);
      return ttrpg::CompendiumProjectMeta{ttrpg::projectModuleId(project->metadata),
                                          system == quick_insert::StatBlockSystem::qob};
    };
    services.openEntry = [projectId](const std::string& documentId) {
      if (router::Router* r = appRouter()) {
        r->pushNamed(QLatin1String(routes::compendiumProfile),
                     {{QStringLiteral("projectId"), projectId},
                      {QStringLiteral("documentId"), QString::fromStdString(documentId)}});
      }
    };
    compendiumTutorials(tutorials::TutorialId::compendiumHub, services.showTutorial, services.showTutorialIfNeeded);
    return new ttrpg::CompendiumHubWrapper(projectId, std::move(services));
  });
  result.pages.insert(QLatin1String(routes::compendiumProfile), [compendiumTutorials, compendiumProject](
                                                                    const router::RouterState& state) -> QWidget* {
    if (!getIt.isRegistered<database::AppDatabase>()) return new PlaceholderPage(QStringLiteral("Compendium Entry"));
    const QString projectId = state.param(QStringLiteral("projectId"));
    ttrpg::CompendiumProfileServices services;
    services.db = getIt.get<database::AppDatabase>().get();
    if (getIt.isRegistered<ttrpg::CompendiumLinkService>()) services.link = getIt.get<ttrpg::CompendiumLinkService>().get();
    // The entity search skips a source that is not registered.
    if (getIt.isRegistered<characters::CharacterRepository>()) services.characters = getIt.get<characters::CharacterRepository>();
    if (getIt.isRegistered<locations::LocationRepository>()) services.locations = getIt.get<locations::LocationRepository>();
    services.readQobSystem = [compendiumProject](const std::string& id) -> std::optional<bool> {
      const auto project = compendiumProject(id);
      if (!project) return std::nullopt;
      const auto system = quick_insert::systemFromName(project->ttrpgSystem() ? std::optional<QString>(QString::fromStdString(*project->ttrpgSystem())) : std::nullopt);
      return system == quick_insert::StatBlockSystem::qob;
    };
    services.organizationOfDocument = [](const std::string& documentId) -> std::optional<std::string> {
      if (!getIt.isRegistered<organizations::OrganizationRepository>()) return std::nullopt;
      auto found = getIt.get<organizations::OrganizationRepository>()->getOrganizationByDocumentId(documentId);
      if (!found || !found.value()) return std::nullopt;
      return found.value()->id;
    };
    services.goToOrganizationProfile = [projectId](const std::string& organizationId) {
      if (router::Router* r = appRouter()) {
        r->goNamed(QLatin1String(routes::organizationProfile),
                   {{QStringLiteral("projectId"), projectId},
                    {QStringLiteral("organizationId"), QString::fromStdString(organizationId)}});
      }
    };
    services.goToOrganizations = [projectId] {
      if (router::Router* r = appRouter()) r->goNamed(QLatin1String(routes::organizations), {{QStringLiteral("projectId"), projectId}});
    };
    // The hub below stays the hub ("?list"); the section still remembers the entry for the sidebar.
    const auto toHub = [projectId] {
      router::Router* r = appRouter();
      if (r && !r->pop()) {
        r->goNamed(QLatin1String(routes::compendium), {{QStringLiteral("projectId"), projectId}},
                   {{QStringLiteral("list"), QStringLiteral("1")}});
      }
    };
    services.back = toHub;
    services.leaveDeleted = [projectId, toHub](const std::string& documentId) {
      const auto remembered = NavigationMemory::get(projectId, QLatin1String(NavigationMemory::compendium));
      if (remembered && remembered->toStdString() == documentId) {
        NavigationMemory::clear(projectId, QLatin1String(NavigationMemory::compendium));
      }
      toHub();
    };
    compendiumTutorials(tutorials::TutorialId::compendiumProfile, services.showTutorial, services.showTutorialIfNeeded);
    return new ttrpg::CompendiumProfileWrapper(projectId, state.param(QStringLiteral("documentId")), std::move(services));
  });
  // --- end compendium ---
  // --- forced update ---
  result.pages.insert(QLatin1String(routes::forceUpdate), [](const router::RouterState&) -> QWidget* {
    if (!getIt.isRegistered<VersionCheckRepository>()) return new PlaceholderPage(QStringLiteral("Update Required"));
    // The repository is a locator singleton: it outlives every page.
    std::shared_ptr<VersionCheckRepository> versions = getIt.get<VersionCheckRepository>();
    AppScope* scope = AppScope::currentOrNull();
    ThemeData theme = AppTheme::sepiaTheme();
    ForceUpdateTutorial tutorial;
    if (scope) {
      theme = rootTheme(scope)();
      tutorial.show = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::forceUpdate); };
      if (auto cubit = scope->handOn<tutorials::TutorialCubit>()) {
        tutorial.showIfNeeded = [cubit](QWidget* context) {
          tutorials::showTutorialIfNeeded(context, cubit, tutorials::TutorialId::forceUpdate);
        };
      }
    }
    return new ForceUpdateScreen(*versions, theme, std::move(tutorial));
  });
  // --- end forced update ---
  return result;
}

}  // namespace tellwick::app
