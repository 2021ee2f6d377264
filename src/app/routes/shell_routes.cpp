/*
 * Builds the project shell, the Recently Deleted page and the editor page. addProjectShellRoutes
 * defines one closure, shellServices, that gathers what these three share, and passes it on to
 * addEditorRoutes. For each editor page a new service struct is filled, co-editing and read-aloud
 * are wired into it, and it is moved into the screen. Only then can the hooks that need the
 * finished screen be attached. State holders of a single screen are mostly given as factories, and
 * objects that work on the database by reference are kept together with a shared pointer to it.
 */
#include "app/routes/route_builders.h"

#include "app/editor_side_panels.h"
#include "app/feedback_sheet_opener.h"
#include "app/hosted_ai.h"
#include "app/stat_block_routes.h"
#include "core/accessibility/keyboard_shortcuts_dialog.h"
#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/errors/error_sanitizer.h"
#include "core/utils/app_error_snack_bar.h"
#include "features/ai/bloc/ai_budget_cubit.h"
#include "features/ai/bloc/ai_chat_bloc.h"
#include "features/ai/data/repositories/ai_config_repository.h"
#include "features/ai/presentation/editor_ai_views.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/data/auth_service.h"
#include "features/binder/data/auto_snapshot_service.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/bookmarks/data/repositories/bookmark_repository.h"
#include "features/collaboration/bloc/co_editing_cubit.h"
#include "features/collaboration/bloc/presence_cubit.h"
#include "features/collaboration/bloc/track_changes_bloc.h"
#include "features/collaboration/data/share_repository.h"
#include "features/collaboration/presentation/share_dialog.h"
#include "features/collaboration/presentation/widgets/presence_overlay.h"
#include "features/comments/bloc/comments_cubit.h"
#include "features/cross_references/data/repositories/cross_reference_repository.h"
#include "features/documents/data/named_styles_repository.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/bloc/pinned_toolbar_cubit.h"
#include "features/editor/data/repositories/editor_design_preferences.h"
#include "features/editor/data/services/entity_ref_resolver.h"
#include "features/editor/presentation/screens/editor_consistency_provider.h"
#include "features/editor/presentation/screens/controllers/project_context_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/editor_writing_checks.h"
#include "features/goals/bloc/daily_goal_cubit.h"
#include "features/goals/data/sessions/writing_session_operations.h"
#include "features/goals/data/sessions/writing_session_recorder.h"
#include "features/notifications/bloc/notifications_cubit.h"
#include "features/notifications/presentation/notification_list.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/projects/presentation/project_destination.h"
#include "features/quick_insert/presentation/block_node_edit_dialogs.h"
#include "features/quick_insert/presentation/quick_insert_holder_adapter.h"
#include "features/quick_switcher/bloc/quick_switcher_cubit.h"
#include "features/read_aloud/presentation/editor_read_aloud.h"
#include "features/research/data/research_repository.h"
#include "features/research/data/web_clipper_service.h"
#include "features/scratchpad/presentation/scratchpad_side_panel_source.h"
#include "features/settings/bloc/dyslexia_settings_cubit.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/settings/bloc/reading_guide_settings_cubit.h"
#include "features/settings/bloc/sync_settings_cubit.h"
#include "features/shell/presentation/project_shell_scope.h"
#include "features/shell/presentation/project_shell_screen.h"
#include "features/shell/presentation/recently_deleted_screen.h"
#include "features/shell/presentation/shell_services.h"
#include "features/templates/data/template_repository.h"
#include "features/templates/presentation/save_as_template_dialog.h"
#include "features/ttrpg/data/services/compendium_link_service.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/writing_aids/bloc/grammar_bloc.h"
#include "features/writing_aids/presentation/grammar_checks.h"
#include "features/writing_aids/presentation/style_analysis_checks.h"
#include "features/writing_aids/bloc/style_analysis_cubit.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::app {

namespace {

// The editor's writing-session recorder over the library, which it keeps alive.
std::unique_ptr<goals::WritingSessionRecorder> makeSessionRecorder() {
  // Fetched without a test, so this function may be used as a factory only where the database is
  // registered; addEditorRoutes checks that before it sets it.
  auto db = getIt.get<database::AppDatabase>();
  // The operations work on the database by reference. The deleter holds db, so the database cannot
  // go first: the operations are deleted, and the captured pointer is released afterwards.
  std::shared_ptr<goals::WritingSessionOperations> sessions(new goals::WritingSessionOperations(*db),
                                                            [db](goals::WritingSessionOperations* made) { delete made; });
  return std::make_unique<goals::WritingSessionRecorder>(
      goals::WritingSessionRecorder::Dependencies{.sessions = std::move(sessions)});
}

// The editor app bar's view of a screen's co-editing session.
class CoEditingStatusSource final : public editor::CoEditingSource {
 public:
  explicit CoEditingStatusSource(std::shared_ptr<collaboration::CoEditingCubit> cubit) : cubit_(std::move(cubit)) {}
  // Reads the cubit on each call and keeps no status of its own. The switch translates between two
  // separate enums whose values share their names.
  editor::CoEditingStatus status() const override {
    switch (cubit_->state().status) {
      case collaboration::CoEditingStatus::connecting: return editor::CoEditingStatus::connecting;
      case collaboration::CoEditingStatus::active: return editor::CoEditingStatus::active;
      case collaboration::CoEditingStatus::error: return editor::CoEditingStatus::error;
      // Leaves the switch for the return below, which also answers for a value that has no case.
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
  // Without the cubit none of the fields below are filled, not even the presence holder or
  // signedInUserId. The null result makes followCoEditing return early.
  if (!registered<collaboration::CoEditingCubit>()) return nullptr;
  // Fetched once and shared by all the closures below. Asking the locator again in one of them
  // could give a different holder, with a session of its own.
  auto cubit = getIt.get<collaboration::CoEditingCubit>();
  services.coEditingActive = [cubit] {
    // A session that is still connecting already counts as active; one that ended in an error does
    // not.
    const auto status = cubit->state().status;
    return status == collaboration::CoEditingStatus::active || status == collaboration::CoEditingStatus::connecting;
  };
  services.startCoEditing = [cubit](editor::MutableDocument& document, const std::string& documentId,
                                    editor::Editor& editor, const std::string& userId) {
    cubit->startSession(document, QString::fromStdString(documentId), editor, QString::fromStdString(userId));
  };
  // The screen's presence holder goes with its services, leaving the document.
  services.presence = lookup<collaboration::PresenceCubit>();
  services.endCoEditing = [cubit] { cubit->endSession(); };
  services.presenceLayer = std::make_shared<collaboration::PresenceOverlayBuilder>();
  services.coEditingContentChanged = [cubit] { cubit->onLocalDocumentChanged(); };
  services.neighbours.coEditing = std::make_shared<CoEditingStatusSource>(cubit);
  if (AppScope* scope = AppScope::currentOrNull()) {
    if (auto authBloc = scope->handOn<auth::AuthBloc>()) {
      services.signedInUserId = [authBloc]() -> std::optional<std::string> {
        // get_if gives null for any other account state, so only an authenticated user has an id
        // here. The state is read on each call and follows a later sign-in.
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
  // Null means that wireCoEditing found no cubit, so there is no status to follow and the hook
  // stays as it was.
  if (!cubit) return;
  auto follow = std::make_shared<Subscription>(
      cubit->stream().listen([screen](const collaboration::CoEditingState&) { screen->coEditingStatusChanged(); }));
  // follow is captured although the body does not use it: it keeps the subscription for as long as
  // the hook exists. That ties the listener, which holds a raw pointer to the screen, to the
  // screen's own hooks. Without the capture the subscription would be released when this function
  // returns.
  screen->hooks().isCoEditingConnecting = [cubit, follow] {
    return cubit->state().status == collaboration::CoEditingStatus::connecting;
  };
}

}  // namespace

void addEditorRoutes(RouteTable& table, std::function<projects::ShellServices()> shellServices) {
  // A service missing from the locator is reported four times, once for each route named here. The
  // read-aloud service is not listed because it is optional and tested where it is used.
  table.needs({routes::projectDetail, routes::projectEditor, routes::projectEditorDoc, routes::editor},
              {service<PreferenceStore>(), service<collaboration::ShareRepository>(), service<database::AppDatabase>(),
               service<editing::EditorBloc>(), service<quick_insert::QuickInsertRegistry>(),
               service<binder::AutoSnapshotService>(), service<settings::DyslexiaSettingsCubit>(),
               service<editing::PinnedToolbarCubit>(), service<goals::DailyGoalCubit>(),
               service<ttrpg::CompendiumLinkService>(), service<workspace::DesignThemeRepository>(),
               service<settings::ReadingGuideSettingsCubit>(), service<ai::AiChatBloc>(),
               service<ai::AiConfigRepository>(), service<writing_aids::GrammarBloc>(),
               service<writing_aids::LanguageToolService>(), service<writing_aids::StyleAnalysisCubit>(),
               service<comments::CommentsCubit>(), service<collaboration::TrackChangesBloc>(),
               service<research::ResearchRepository>(), service<research::WebClipperService>(),
               service<templates::TemplateRepository>(), service<editing::NamedStylesRepository>(),
               service<editing::EntityRefResolver>(), service<binder::SnapshotRepository>(),
               service<quick_switcher::QuickSwitcherCubit>(), service<bookmarks::BookmarkRepository>(),
               service<cross_references::CrossReferenceRepository>(), service<collaboration::CoEditingCubit>(),
               service<collaboration::PresenceCubit>(), service<exporting::YmraExportRunServices>(),
               service<scratchpad::ScratchpadRepository>()});
  // The Write destination's routes show the editor screen, the binder beside the page.
  for (const char* name : {routes::projectDetail, routes::projectEditor, routes::projectEditorDoc, routes::editor}) {
    table.add(name, [shellServices](const router::RouterState& state) -> QWidget* {
      // The editor bloc is the one service without which no screen is built. The tests further
      // down only leave out the part they guard.
      if (!registered<editing::EditorBloc>()) return new PlaceholderPage(QStringLiteral("Editor"));
      // A new set is gathered for this page. The editor uses its theme, projects, user id and
      // tutorial call.
      const projects::ShellServices shell = shellServices();
      editor::EditorScreenServices services;
      services.theme = shell.theme;
      services.projects = shell.projects;
      // A factory and not an instance, so the screen obtains its bloc itself when it needs one.
      services.createEditorBloc = [] { return getIt.get<editing::EditorBloc>(); };
      // Each screen its own menu state over the one registry.
      if (registered<quick_insert::QuickInsertRegistry>()) {
        services.quickInsert =
            quick_insert::makeEditorQuickInsert(getIt.get<quick_insert::QuickInsertRegistry>(), shell.theme);
      }
      services.autoSnapshots = lookup<binder::AutoSnapshotService>();
      services.dyslexia = lookup<settings::DyslexiaSettingsCubit>();
      if (AppScope* scope = AppScope::currentOrNull()) services.fonts = scope->handOn<FontCubit>();
      services.pinnedToolbar = lookup<editing::PinnedToolbarCubit>();
      // Navigation and project context.
      if (registered<database::AppDatabase>()) services.database = getIt.get<database::AppDatabase>().get();
      // Today's goal under the page, and the writing sessions the analytics count.
      if (registered<goals::DailyGoalCubit>()) {
        // The locator is asked at the screen's call, so no goal holder is made for a page that
        // does not ask.
        services.createDailyGoalCubit = [] { return getIt.get<goals::DailyGoalCubit>(); };
      }
      // makeSessionRecorder fetches the database without a test of its own, so this check has to
      // stay in front of it.
      if (registered<database::AppDatabase>()) services.createSessionRecorder = makeSessionRecorder;
      // A block card's Edit opens its dialog; the banner's "Open in Compendium" goes through the router.
      services.blockEditDialogs = quick_insert::blockNodeEditDialogs(shell.theme);
      services.editStatBlock = makeEditorStatBlockEdit(shell.theme);
      // The project id is read from the route now and bound into the returned function, so later
      // edits keep using the project this page was opened for.
      if (registered<ttrpg::CompendiumLinkService>()) {
        // Posted and never waited on; the service logs what fails or is skipped.
        services.syncToCompendium = ttrpg::postedBlockEditCopy(getIt.get<ttrpg::CompendiumLinkService>(),
                                                               state.param(QStringLiteral("projectId")).toStdString());
      }
      if (registered<PreferenceStore>()) {
        // Each screen gets its own preferences object, all over the same store.
        services.designPreferences = std::make_shared<editing::EditorDesignPreferences>(getIt.get<PreferenceStore>());
      }
      if (registered<workspace::DesignThemeRepository>()) {
        services.designThemes = getIt.get<workspace::DesignThemeRepository>();
      }
      if (registered<settings::ReadingGuideSettingsCubit>()) {
        services.readingGuide = getIt.get<settings::ReadingGuideSettingsCubit>();
      }
      if (AppScope* scope = AppScope::currentOrNull()) services.tutorials = scope->handOn<tutorials::TutorialCubit>();
      if (AppScope* scope = AppScope::currentOrNull()) services.syncNotifications = scope->syncNotificationCubit();
      // The screen's own chat holder over the run's budget, in the assistant's panels.
      if (registered<ai::AiChatBloc>()) {
        // The bloc factory and the panels are set under one test, so the screen has either both or
        // neither.
        services.createAiChatBloc = [] { return getIt.get<ai::AiChatBloc>(); };
        services.aiChatPanels = ai::makeEditorChatPanels();
      }
      if (AppScope* scope = AppScope::currentOrNull()) services.aiBudget = scope->handOn<ai::AiBudgetCubit>();
      services.aiConfig = lookup<ai::AiConfigRepository>();
      // A signed-in writer has the hosted assistant; anyone else needs a provider of their own.
      services.isAiConfigured = [user = shell.currentUserId]() -> QFuture<bool> {
        // The function may be empty, because shellServices sets it only when the account service
        // is registered. It is therefore tested before it is called.
        const bool signedIn = user && user().has_value();
        // Two cases are answered at once by the same value: signed in gives true, and signed out
        // without a repository gives false. Only a signed-out user with a repository goes on to
        // the asynchronous question, where an error counts as not configured.
        if (signedIn || !registered<ai::AiConfigRepository>()) return QtFuture::makeReadyFuture(signedIn);
        return getIt.get<ai::AiConfigRepository>()->isConfigured().then(
            [](const Result<bool, ai::AiConfigError>& configured) { return configured.ok() && configured.value(); });
      };
      services.showTutorialIfNeeded = shell.showTutorialIfNeeded;
      if (registered<ai::AiConfigRepository>()) {
        // The consistency check's provider and the assistant's dialogs; the hosted provider there goes without a
        // session refresher.
        auto checks = std::make_shared<editor::EditorWritingChecks>();
        // The provider function is only stored here; a hosted provider is made when the choice
        // calls for one.
        checks->chooseProvider = editor::chooseConsistencyProvider(
            getIt.get<ai::AiConfigRepository>(),
            []() -> std::shared_ptr<ai::AiProvider> { return makeHostedAiProvider(false); });
        checks->consistencyViews = ai::makeConsistencyCheckDialogs();
        // This assignment has to come before the grammar and style blocks. They add to the object
        // if it exists and create it otherwise, so assigning after them would throw away what they
        // had wired.
        services.writingChecks = std::move(checks);
      }
      if (registered<writing_aids::GrammarBloc>()) {
        // A fresh grammar holder for this screen.
        if (!services.writingChecks) services.writingChecks = std::make_shared<editor::EditorWritingChecks>();
        // LanguageToolService is fetched under the test for GrammarBloc alone, so the two must be
        // registered together.
        writing_aids::wireGrammarChecks(*services.writingChecks, services.neighbours, getIt.get<writing_aids::GrammarBloc>(),
                                        getIt.get<writing_aids::LanguageToolService>());
      }
      if (registered<writing_aids::StyleAnalysisCubit>()) {
        // Its own analysis holder; the text is the grammar check's.
        if (!services.writingChecks) services.writingChecks = std::make_shared<editor::EditorWritingChecks>();
        // Comes after the grammar wiring, whose text it uses. Both write into the same
        // writingChecks and neighbours, which is why the object is reused here and not replaced.
        writing_aids::wireStyleAnalysis(*services.writingChecks, services.neighbours,
                                        getIt.get<writing_aids::StyleAnalysisCubit>());
      }
      if (registered<comments::CommentsCubit>())
        services.createCommentsCubit = [] { return getIt.get<comments::CommentsCubit>(); };
      if (registered<collaboration::TrackChangesBloc>())
        services.createTrackChangesBloc = [] { return getIt.get<collaboration::TrackChangesBloc>(); };
      // Runs when the editor calls it with inputs to complete, so the lookups inside happen then.
      // The tutorial function is copied into the closure because shell is a local of the page
      // builder.
      services.completeBinderInputs = [tutorials = shell.showTutorialIfNeeded](binder::BinderTreeInputs& inputs) {
        inputs.showTutorialIfNeeded = tutorials;
        if (registered<database::AppDatabase>()) {
          // The trash section's own queries, keeping the database open while they live.
          auto db = getIt.get<database::AppDatabase>();
          // The same deleter pattern as in makeSessionRecorder: the queries are deleted before the
          // captured db is released.
          inputs.trashQueries = std::shared_ptr<binder::BinderDocumentQueries>(
              new binder::BinderDocumentQueries(*db), [db](binder::BinderDocumentQueries* q) { delete q; });
        }
        inputs.research = lookup<research::ResearchRepository>();
        inputs.webClipper = lookup<research::WebClipperService>();
        inputs.templates = lookup<templates::TemplateRepository>();
      };
      if (registered<templates::TemplateRepository>()) {
        // The repository is captured and stays the same for this screen, while the theme is asked
        // for each time the dialog opens.
        services.showSaveAsTemplate = [templates = getIt.get<templates::TemplateRepository>()](
                                          QWidget* context, const editor::SaveAsTemplateArguments& arguments) {
          templates::showSaveAsTemplateDialog(context, templates, arguments.blockType, arguments.content,
                                              arguments.suggestedName, currentAppTheme());
        };
      }
      // The editor's dialogs and launchers.
      services.namedStyles = lookup<editing::NamedStylesRepository>();
      services.entityRefs = lookup<editing::EntityRefResolver>();
      services.snapshots = lookup<binder::SnapshotRepository>();
      if (registered<database::AppDatabase>()) {
        services.readDocument = [db = getIt.get<database::AppDatabase>()](const std::string& id) {
          // There are three outcomes. A failed query sets failed; a missing row or one marked as
          // deleted leaves failed false and the document unset; a live row is converted. The
          // caller can so tell an error from a document that is gone.
          editor::EditorDocumentRead read;
          auto row = database::DocumentOperations(*db).getDocumentById(id);
          read.failed = !row.ok();
          // The order of the tests matters: the result must be ok before its value is read, and
          // the row must be there before its deleted mark is.
          if (row.ok() && row.value() && !row.value()->isDeleted) read.document = binder::DocumentEntity::fromEntry(*row.value());
          return read;
        };
      }
      // The document last open in each project, and the notices shown once.
      services.preferences = lookup<PreferenceStore>();
      if (registered<quick_switcher::QuickSwitcherCubit>()) {
        services.quickSwitcher = [] { return getIt.get<quick_switcher::QuickSwitcherCubit>(); };
      }
      // Both services are tested because the panel source is built from the repository and a
      // reference to the database.
      if (registered<bookmarks::BookmarkRepository>() && registered<database::AppDatabase>()) {
        services.neighbours.bookmarks = makeBookmarksPanelSource(getIt.get<bookmarks::BookmarkRepository>(),
                                                                 *getIt.get<database::AppDatabase>());
      }
      if (registered<cross_references::CrossReferenceRepository>()) {
        services.neighbours.crossReferences =
            makeCrossReferencePanelSource(getIt.get<cross_references::CrossReferenceRepository>());
      }
      // Takes the screen as an argument because the shell is looked up from a widget, and the
      // screen does not exist yet when this closure is made.
      services.hostBinder = [](const QWidget* screen) {
        editor::EditorScreenServices::HostBinder host;
        projects::ProjectShellScope* scope = projects::ProjectShellScope::of(screen);
        // An editor outside a project shell gets the empty struct, so the caller has to accept
        // unset fields.
        if (!scope) return host;
        host.tags = scope->tagsBloc();
        host.collections = scope->collectionsBloc();
        // Tags and collections are handed over before this test and so do not depend on the
        // binder. The bloc and the status labels are reached only when the binder is available.
        if (!projects::ProjectShellScope::binderAvailable()) return host;
        // This address and the next point to objects the shell's scope gives by reference; they
        // are valid only while that scope is.
        host.bloc = &scope->binderBloc();
        host.statusLabels = &scope->statusLabelCubit();
        return host;
      };
      // Passes the function itself and not its result, so the panel's services can be gathered for
      // the widget that hosts it.
      services.neighbours.scratchpad = std::make_shared<scratchpad::ScratchpadSidePanelSource>(&scratchpadServices);
      // Must run while services is still ours, as it fills fields of the struct that is moved into
      // the screen below. The returned cubit is kept for followCoEditing, which needs the screen.
      auto coEditing = wireCoEditing(services);
      // Stays null when the build has no speech support or the speech service is not registered;
      // the attach call further down tests for that.
      std::shared_ptr<read_aloud::EditorReadAloud> readAloud;
#ifdef TELLWICK_HAS_SPEECH
      if (registered<read_aloud::TtsService>()) {
        // services.theme is empty without an application scope. The fallback makes sure that there
        // is a function to call, as the accent colour is read from it right away.
        const std::function<ThemeData()> theme = services.theme ? services.theme : [] { return currentAppTheme(); };
        readAloud = std::make_shared<read_aloud::EditorReadAloud>(read_aloud::EditorReadAloud::Inputs{
            [] { return getIt.get<read_aloud::TtsService>(); }, nullptr, theme().colorScheme.primary, theme});
        // The same object serves as the panel's source and as the maker of the text layer, and is
        // later attached to the screen, so all three share one state.
        services.neighbours.readAloud = readAloud;
        services.readAloudLayer = readAloud->layerBuilder();
      }
#endif
      // Empty when the route names no document, which the constructor call below turns into
      // nullopt; an id such as "d1" is passed on as it is.
      const QString documentId = state.param(QStringLiteral("documentId"));
      // Nothing may read services after this call, since it has been moved from. What still has to
      // be connected goes through the screen's hooks.
      auto* screen = new editor::EditorScreen(state.param(QStringLiteral("projectId")),
                                              documentId.isEmpty() ? std::nullopt : std::optional<QString>(documentId),
                                              state.query(QStringLiteral("scrollToNodeId")), std::move(services));
      // The hook belongs to the screen whose pointer it captures, so it does not need to own the
      // screen.
      screen->hooks().showKeyboardShortcuts = [screen] { showKeyboardShortcuts(screen); };
      // The title as the editor loaded it; none yet: the module's generic name.
      screen->hooks().showYmraExport = [screen] {
        openYmraExport(screen, screen->projectId(), screen->project().title().value_or(QStringLiteral("TTRPG Module")));
      };
      followCoEditing(screen, coEditing);
      // Done last because it needs the finished screen; the object was already handed over through
      // services above.
      if (readAloud) readAloud->attach(screen);
      if (registered<collaboration::ShareRepository>()) {
        // The project and document ids are read when the dialog opens, so it concerns the document
        // shown at that moment and not the one the page started with.
        screen->hooks().showShareDialog = [screen] {
          collaboration::showShareDialog(screen, getIt.get<collaboration::ShareRepository>(), screen->projectId(),
                                         screen->documentId(), currentAppTheme());
        };
      }
      return screen;
    });
  }
}

void addProjectShellRoutes(RouteTable& table) {
  // The shell is set on the table without a route name, so its services are reported under
  // projectDetail. That route's editor page lists its own needs in addEditorRoutes.
  table.needs({routes::recentlyDeleted, routes::projectDetail},
              {service<projects::ProjectRepository>(), service<PreferenceStore>(), service<auth::AuthService>(),
               service<collaboration::ShareRepository>(), service<notifications::NotificationsCubit>(),
               service<database::AppDatabase>()});
  // What the shell and the Recently Deleted screen take from the rest of
  // the application, looked up when a screen is built.
  const auto shellServices = []() -> projects::ShellServices {
    projects::ShellServices services;
    services.projects = lookup<projects::ProjectRepository>();
    services.preferences = lookup<PreferenceStore>();
    // Without the service the function itself is empty, and with nobody signed in it returns
    // nullopt. Users of currentUserId have to handle both.
    if (registered<auth::AuthService>()) {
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
    if (registered<collaboration::ShareRepository>()) {
      services.showShareDialog = [](QWidget* context, const QString& projectId) {
        // The nullopt stands for the document: from the shell the dialog is opened for the
        // project, while the editor's hook passes a document id as well.
        collaboration::showShareDialog(context, getIt.get<collaboration::ShareRepository>(), projectId, std::nullopt,
                                       currentAppTheme());
      };
    }
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      // The top bar's sync status follows the one sync settings holder, as the home's button does.
      if (auto syncSettings = scope->handOn<settings::SyncSettingsCubit>()) {
        // Reduces the settings to the three flags the top bar uses. Both the stream and the direct
        // read go through it, so the two cannot disagree.
        const auto indicatorOf = [](const settings::SyncSettingsState& state) {
          return projects::SyncIndicatorState{state.isLoading, state.cloudSyncEnabled, state.credentialsConfigured};
        };
        // The feed lives as long as the shell's services hold `syncState`.
        struct Feed {
          StreamController<projects::SyncIndicatorState> controller;
          // Members are destroyed in reverse order, so the subscription declared here goes before
          // the controller that it feeds.
          Subscription following;
        };
        auto feed = std::make_shared<Feed>();
        // The listener must not hold the feed strongly: the feed owns the subscription and the
        // subscription owns the listener, so a shared pointer there would close a circle and the
        // feed would not be freed.
        std::weak_ptr<Feed> weakFeed = feed;
        feed->following = syncSettings->stream().listen([weakFeed, indicatorOf](const settings::SyncSettingsState& state) {
          // If the feed is already gone the event is dropped.
          if (auto alive = weakFeed.lock()) alive->controller.add(indicatorOf(state));
        });
        services.syncStates = feed->controller.stream();
        // The feed is captured without being used. It is the one strong reference left after this
        // block, so removing it would end the updates on syncStates.
        services.syncState = [syncSettings, indicatorOf, feed] { return indicatorOf(syncSettings->state()); };
      }
      const auto tutorial = [](const QString& id) {
        // Any id other than the Recently Deleted one gives the projects tutorial. The home page
        // has its own mapping, which also knows "welcome".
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
    // An empty function and an empty result both mean that nobody is signed in; the services then
    // go back unchanged.
    const std::optional<QString> userId = services.currentUserId ? services.currentUserId() : std::nullopt;
    if (userId && registered<notifications::NotificationsCubit>()) {
      // Fetched once for this shell. The count, the list and the feed's source all use this
      // holder, and the closures keep it alive.
      auto cubit = getIt.get<notifications::NotificationsCubit>();
      // Starts before the listener below is attached. A state set in between is still seen,
      // because unreadCount reads the cubit directly.
      cubit->loadForUser(userId->toStdString());
      struct UnreadFeed {
        StreamController<int> controller;
        Subscription following;
      };
      // The same arrangement as for the sync status: the listener holds the feed weakly, and
      // unreadCount holds the strong reference that keeps it running.
      auto feed = std::make_shared<UnreadFeed>();
      std::weak_ptr<UnreadFeed> weakFeed = feed;
      // The bell shows "99+" from 100 on: a count past an int's range draws the same.
      const auto shown = [](std::int64_t count) { return static_cast<int>(std::min<std::int64_t>(count, 1 << 30)); };
      feed->following = cubit->stream().listen([weakFeed, shown](const notifications::NotificationsState& state) {
        // The 64-bit count is capped before the cast: 12 stays 12, while 5000000000 becomes
        // 1073741824, which is 1 << 30, and so always fits an int.
        if (auto alive = weakFeed.lock()) alive->controller.add(shown(state.unreadCount));
      });
      services.unreadNotifications = feed->controller.stream();
      services.unreadCount = [cubit, feed, shown] { return shown(cubit->state().unreadCount); };
      services.notificationList = [cubit](std::function<void(const QString& documentId)> onTap) -> QWidget* {
        return new notifications::NotificationList(
            cubit, [onTap = std::move(onTap)](const notifications::NotificationEntity& tapped) {
              // The callback may be empty and is tested first. A notification without a document
              // still calls it, with an empty string, so the receiver must not take the id for
              // granted.
              if (onTap) onTap(tapped.documentId ? QString::fromStdString(*tapped.documentId) : QString());
            }, currentAppTheme());
      };
      if (registered<database::AppDatabase>()) {
        auto db = getIt.get<database::AppDatabase>();
        services.documentProject = [db](const QString& documentId) -> std::optional<QString> {
          // Documents marked as deleted are left out, so a notification about one has no project
          // to open.
          auto row = db->connection().selectOne("SELECT project_id FROM documents WHERE id = ? AND is_deleted = 0",
                                                {documentId.toStdString()});
          // Tested from left to right: the query must have succeeded, a row must exist, and its
          // project must not be null before the text is read. Each failure gives nullopt.
          if (!row || !row.value() || (*row.value())["project_id"].isNull()) return std::nullopt;
          return QString::fromStdString((*row.value())["project_id"].asText());
        };
      }
    }
    return services;
  };
  // Only the shell's services pass through withNotifications. The Recently Deleted page and the
  // editor call shellServices alone, so they do not load a second notification holder.
  table.setProjectShell([shellServices, withNotifications](const router::RouterState& state,
                                                           QWidget* navigator) -> QWidget* {
    return new projects::ProjectShellScreen(state.param(QStringLiteral("projectId")), navigator,
                                            withNotifications(shellServices()));
  });
  table.add(routes::recentlyDeleted, [shellServices](const router::RouterState&) -> QWidget* {
    return new projects::RecentlyDeletedScreen(shellServices());
  });
  // Destinations whose screens are not built yet show their own title; the
  // router's placeholder names one of them differently. A feature that
  // registers its screen takes the route over.
  for (const auto& [name, destination] : {std::pair{routes::boards, projects::ProjectDestination::boards}}) {
    // The test sees only pages added so far, so a feature keeps its own page here only if its
    // builder has run before this one.
    if (table.has(name)) continue;
    table.add(name, [title = projects::destinationLabel(destination)](const router::RouterState&)
                                                 -> QWidget* { return new PlaceholderPage(title); });
  }
  // The editor's routes are added from here because they need the shellServices closure, which is
  // local to this function. Each of their page builders keeps its own copy.
  addEditorRoutes(table, shellServices);
}

}  // namespace tellwick::app
