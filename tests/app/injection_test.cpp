/*
 * Runs the composition root as a launch would, over a database in a temporary directory and
 * in-memory preferences and key store, then checks what it registered, logged and moved. The
 * fixture's start() is one launch and forgetProcess() one process exit, so a test can launch again
 * over the same stored data. The service locator, the sync service and the backend service are
 * shared by the whole process, which is why they are reset on both sides of a test. Tests that
 * depend on backend settings load the environment text before they start. The row id test at the
 * end needs none of this.
 */
#include "app/injection.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <functional>

#include "app/app_pages.h"
#include "core/backend/fake_backend.h"
#include "core/router/route_names.h"
#include "features/tags/bloc/tags_bloc.h"
#include "features/tags/data/tag_repository.h"
#include "features/export/presentation/compile_wrapper.h"
#include "core/backend/supabase_service.h"
#include "core/database/app_database.h"
#include "app/legacy_preference_moves.h"
#include "features/scratchpad/data/repositories/scratchpad_repository.h"
#include "features/binder/data/snapshot_repository.h"
#include "app/startup_decisions.h"
#include "core/sync/sync_service.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/characters/data/repositories/character_repository.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/data/services/entity_ref_resolver.h"
#include "features/binder/data/binder_history.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/data/auth_service.h"
#include "features/projects/bloc/projects_bloc.h"
#include "features/series/data/repositories/series_repository.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/export/bloc/export_run_cubit.h"
#include "features/ai/bloc/ai_budget_cubit.h"
#include "features/ai/data/repositories/ai_config_repository.h"
#include "features/ai/data/repositories/chat_history_repository.h"
#include "features/ai/presentation/screens/ai_settings_screen.h"
#include "platform/di/service_locator.h"
#include "platform/di/type_name.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/secure/in_memory_secure_store.h"
#include "platform/sql/database.h"
#include "support/test_support.h"

namespace tellwick {
namespace {

using tellwick::testing::waitUntil;

// Every type the locator may hold, in the order the composition root
// registers them.
const QStringList kRegistrationOrder = {
    "PreferenceStore", "DatabaseEncryptionKeyManager", "LocalDatabaseEncryptionBootstrapper", "AuthService",
    "AppDatabase",
    // repositories and services
    "ProjectRepository", "ProjectScaffoldService", "StoryTemplateScaffoldService", "ProjectArchiveService",
    "CommentRepository", "TagRepository", "CollectionRepository", "WorldbuildingSyncService", "CharacterRepository",
    "LocationRepository", "OrganizationRepository", "IdeaBoardRepository", "AssetRepository", "ManuscriptWriters",
    "ExportRunServices", "YmraExportRunServices", "PreviewPdfPipeline", "LayoutRepository",
    "CompendiumLinkService", "CompendiumEntries", "AiConfigRepository", "ChatHistoryRepository", "AiContextService",
    "AiToolRegistry",
    "AiEditCoordinator", "AiOrigins", "AiAnchorResolver", "RelationshipRepository", "PlotlineRepository", "PlotPointRepository",
    "SearchIndex", "DocumentSearchRepository", "AiToolExecutor", "AiSessionService", "AiBudgetCubit", "ScratchpadRepository",
    "SnapshotRepository", "AutoSnapshotService", "TemplateRepository", "ResearchFileStorage", "ResearchRepository",
    "WebClipperService", "TimelineRepository", "CalendarRepository", "BookmarkRepository",
    "CrossReferenceRepository", "EntityRefResolver", "GraphAssembler", "QuickInsertRegistry", "ShareRepository",
    "YjsSyncService", "CrdtDocumentAdapter", "NotificationRepository", "TrackChangesRepository",
    "LanguageToolService", "ProWritingAidService", "SeriesRepository", "ContinuityRepository", "GoalRepository",
    "TtsService", "UserProfileRepository", "FeedbackRepository", "VersionCheckRepository", "DesignThemeRepository",
    "NamedStylesRepository", "PendingSaves", "EditorContentWriter",
    // state holders
    "AuthBloc", "ProjectsBloc", "EditorBloc", "BinderHistory", "BinderBloc", "CustomFieldsCubit",
    "StatusLabelCubit", "PlotGridBloc", "TemplateBloc", "CommentsCubit", "TagsBloc", "CollectionsBloc",
    "AiChatBloc", "ResearchBloc", "TimelineBloc", "CalendarBloc", "GraphBloc", "QuickSwitcherCubit",
    "BookmarksBloc", "GrammarBloc", "StyleAnalysisCubit", "NotificationsCubit", "ShareBloc", "CoEditingCubit",
    "PresenceCubit", "TrackChangesBloc", "SeriesBloc", "ContinuityBloc", "TtsCubit", "DailyGoalCubit",
    // settings state holders
    "DevModeCubit", "SyncSettingsCubit", "DyslexiaSettingsCubit", "FontCubit", "ReadingGuideSettingsCubit",
    "PinnedToolbarCubit", "TutorialCubit"};

// Whether `expected` appears in `lines` in this order, other lines between.
bool inOrder(const QStringList& lines, const QStringList& expected) {
  // Index of the first expected line not found yet. For lines a, x, b and expected a, b it goes 1,
  // 1, 2 and the answer is true; for lines b, a it ends at 1 and the answer is false. An empty
  // expected list is in order by definition.
  qsizetype next = 0;
  for (const QString& line : lines) {
    if (next < expected.size() && line == expected[next]) ++next;
  }
  return next == expected.size();
}

// One snapshot in the JSON form the old preference lists hold. The id fills both places of %1, so
// s1 gets the content "text of s1" and rows can be told apart by content as well as by id.
QString snapshotJson(const char* id, const char* documentId, const char* name) {
  return QStringLiteral(R"({"id":"%1","documentId":"%2","name":"%3","content":"text of %1",)"
                        R"("createdAt":"2023-05-01T10:15:30.250","isAuto":true})")
      .arg(QLatin1String(id), QLatin1String(documentId), QLatin1String(name));
}

// The two stores are created once per test and are held by the fixture, not only by the locator.
// That lets a second start in the same test find what the first one left, and lets a test look
// into them directly.
class InjectionTest : public tellwick::testing::TempDirTest {
 protected:
  void SetUp() override {
    forgetProcess();
    secureStore_ = std::make_shared<InMemorySecureStore>();
    preferences = std::make_shared<InMemoryPreferenceStore>();
  }
  void TearDown() override { forgetProcess(); }

  // What a process exit drops; files, key store and preferences stay.
  static void forgetProcess() {
    // All three are process-wide. One left out here would carry its state into the next start, and
    // a test of a second launch would then pass or fail on memory instead of on what was stored.
    getIt.reset();
    sync::SyncService::resetForTesting();
    SupabaseService::resetForTesting();
  }

  // Configures the dependencies and waits for the asynchronous result. The defaults give an
  // offline launch without sign-in or cloud sync, so tests that don't concern the backend can call
  // it with no arguments.
  Result<void, sync::SyncError> start(bool supabaseAuth = false, bool cloudSync = false,
                                      std::chrono::milliseconds backendTimeout = kBackendInitTimeout) {
    const QString db = path(QStringLiteral("tellwick_powersync.db"));
    // The path is set before configuring, because the database is opened during it. It is captured
    // by value since the service is a singleton and may call the provider after this function has
    // returned. The path is the same for each start within a test, so a second start opens the
    // same file.
    sync::SyncService::instance().dbPathProvider = [db] { return db; };
    DependencyOptions options;
    options.supabaseAuthEnabled = supabaseAuth;
    options.cloudSyncEnabled = cloudSync;
    options.preferences = preferences;
    // The options take a function that supplies the store. It holds a shared pointer of its own
    // and returns the fixture's store, so a test can check which keys were written.
    options.secureStore = [store = secureStore_] { return store; };
    options.backendInitTimeout = backendTimeout;
    QFuture<Result<void, sync::SyncError>> configured = configureDependencies(options);
    EXPECT_TRUE(waitUntil([&] { return configured.isFinished(); }, 60000));
    return configured.result();
  }

  // The query must name its result n and have exactly one placeholder, which is bound as text. A
  // failed query gives -1, which no row count can equal, so the caller's comparison fails too.
  std::int64_t count(const char* sql, const std::string& arg) {
    auto rows = getIt.get<database::AppDatabase>()->connection().select(sql, {sql::Value(arg)});
    EXPECT_TRUE(rows.ok());
    return rows.ok() ? (*rows)[0]["n"].asInt() : -1;
  }

  std::shared_ptr<InMemoryPreferenceStore> preferences;
  std::shared_ptr<InMemorySecureStore> secureStore_;
};

TEST_F(InjectionTest, NothingConfiguredStartsOfflineWithEveryTypeInItsPlace) {
  // No environment text at all, so there are no credentials and cloud sync is not switched on.
  SupabaseService::loadEnvFromText(std::nullopt);
  // Capturing begins before the two decisions, because the first two lines expected below give
  // their reasons.
  LogCapture log;
  const bool auth = shouldEnableSupabaseAuth();
  const bool sync = shouldEnableCloudSync([this]() -> Result<PreferenceStore*, PreferenceError> {
    return preferences.get();
  });
  ASSERT_TRUE(start(auth, sync).ok());

  EXPECT_TRUE(inOrder(log.lines(), {"Supabase auth disabled: credentials not configured",
                                    "Cloud sync disabled: CLOUD_SYNC_ENABLED is not true in .env",
                                    "PowerSync local database initialized",
                                    "Running in offline-only mode (PowerSync local DB active)"}))
      << log.lines().join(u'\n').toStdString();
  EXPECT_FALSE(SupabaseService::isAvailable());

  // The registered names are compared with the full list cut down to the names that are
  // registered. With a list A, B, C, the registrations A, C pass, C, A fail on order, and A, X
  // fail because X is not in the list.
  QStringList registered;
  for (const auto& type : getIt.registrationOrder()) registered << QString::fromStdString(shortTypeName(type));
  QStringList expectedPlaces;
  for (const QString& name : kRegistrationOrder) {
    if (registered.contains(name)) expectedPlaces << name;
  }
  EXPECT_EQ(registered, expectedPlaces) << "registered: " << registered.join(", ").toStdString();
  // The comparison above accepts a type that is in the list but not registered, so the types a
  // start can't do without are asked for by name.
  for (const char* present : {"AuthService", "AppDatabase", "ProjectRepository", "VersionCheckRepository", "AuthBloc",
                              "ProjectsBloc", "FontCubit", "ManuscriptWriters", "ExportRunServices",
                              "YmraExportRunServices"}) {
    EXPECT_TRUE(registered.contains(QLatin1String(present))) << present;
  }

  // Comparing two shared pointers compares the objects they point to: equal means one shared
  // instance, unequal means a new one per request.
  auto bloc = getIt.get<auth::AuthBloc>();
  EXPECT_EQ(bloc, getIt.get<auth::AuthBloc>());
  EXPECT_EQ(bloc->state(), auth::AuthBlocState(auth::AuthUnauthenticated{}));
  EXPECT_EQ(getIt.get<FontCubit>(), getIt.get<FontCubit>());
  // One reference cache for every screen.
  EXPECT_EQ(getIt.get<editing::EntityRefResolver>(), getIt.get<editing::EntityRefResolver>());
  // Every screen gets a state holder of its own.
  EXPECT_NE(getIt.get<projects::ProjectsBloc>(), getIt.get<projects::ProjectsBloc>());
  // Both objects live until the end of the statement, so the second can't be given the freed
  // address of the first and look equal by chance.
  EXPECT_NE(getIt.get<editing::EditorBloc>(), getIt.get<editing::EditorBloc>());
  EXPECT_NE(getIt.get<tags::TagsBloc>(), getIt.get<tags::TagsBloc>());
  EXPECT_EQ(getIt.get<tags::TagRepository>(), getIt.get<tags::TagRepository>());
  EXPECT_EQ(getIt.get<editing::EditorBloc>()->state(), editing::EditorState(editing::EditorInitial{}));
  // Every project's binder records into the one history.
  EXPECT_NE(getIt.get<binder::BinderBloc>(), getIt.get<binder::BinderBloc>());
  // The addresses are compared, not the contents, since two separate empty histories could look
  // alike. The binder's state holder is a temporary that lives just long enough for its history to
  // be compared.
  EXPECT_EQ(&getIt.get<binder::BinderBloc>()->history(), getIt.get<binder::BinderHistory>().get());
  // An export run gets the one set of writers, the binder order and the asset look-up.
  auto exportServices = getIt.get<exporting::ExportRunServices>();
  EXPECT_EQ(exportServices->writers, getIt.get<exporting::ManuscriptWriters>());
  EXPECT_TRUE(exportServices->orderDocuments && exportServices->assetFile && exportServices->fileSaver);
  // An unknown asset is a successful look-up with an empty result, not an error.
  const auto noAsset = exportServices->assetFile(QStringLiteral("no-such-asset"));
  ASSERT_TRUE(noAsset.ok());
  EXPECT_FALSE(noAsset->has_value());
  // The Markdown writer converts stored document JSON, entity references as plain text.
  binder::DocumentEntity chapter;
  chapter.id = "c1";
  chapter.title = "One";
  // Span ends are inclusive: in "Kara wins", 0 to 3 is "Kara" and 5 to 8 is "wins". A converter
  // that took the end as exclusive would lose the last letter of each.
  chapter.content =
      R"({"version":1,"nodes":[{"type":"header2","text":{"text":"Intro","spans":[]}},)"
      R"({"type":"paragraph","text":{"text":"Kara wins","spans":[{"start":0,"end":3,"attribution":)"
      R"({"type":"entity_ref","entityType":"character","entityId":"kara"}},{"start":5,"end":8,)"
      R"("attribution":{"type":"bold"}}]}}]})";
  const auto markdown = exportServices->writers->exportMarkdown({{chapter}, QStringLiteral("Tide")});
  ASSERT_TRUE(markdown.ok());
  // The manuscript title is the level 1 heading and the document title a level 2 heading, and the
  // document's own header2 stays at level 2. The reference leaves just the name "Kara", while the
  // bold span gets its asterisks.
  EXPECT_EQ(markdown->toStdString(), "# Tide\n\n## One\n\n## Intro\n\nKara **wins**\n\n");

  // The compile route's page takes all it needs from what is registered.
  router::RouterState route;
  // A project id with no row is enough here: the page has to obtain its services and ask the
  // database before it can report that the project was not found.
  route.pathParameters.insert(QStringLiteral("projectId"), QStringLiteral("no-such-project"));
  std::unique_ptr<QWidget> page(app::appPages().pages.value(QLatin1String(routes::compile))(route));
  auto* wrapper = qobject_cast<exporting::CompileWrapper*>(page.get());
  ASSERT_TRUE(wrapper);
  // The page loads asynchronously, and its error means something only once loading has ended.
  ASSERT_TRUE(waitUntil([&] { return !wrapper->isLoading(); }));
  EXPECT_EQ(wrapper->error(), QStringLiteral("Project not found"));

  // The assistant's settings keep keys in the process's key store, one budget serves the run, and
  // the AI settings route builds its screen.
  auto config = getIt.get<ai::AiConfigRepository>();
  EXPECT_EQ(config, getIt.get<ai::AiConfigRepository>());
  EXPECT_EQ(getIt.get<ai::AiBudgetCubit>(), getIt.get<ai::AiBudgetCubit>());
  EXPECT_EQ(getIt.get<ai::AiBudgetCubit>()->state(), ai::AiBudgetState{});
  auto keyWritten = config->setApiKey(QStringLiteral("openai"), QStringLiteral("sk-test-injection"));
  ASSERT_TRUE(waitUntil([&] { return keyWritten.isFinished(); }));
  ASSERT_TRUE(keyWritten.result().ok());
  // The key has to be in the key store and must not appear in the preferences, not even as a copy.
  EXPECT_EQ(secureStore_->entries().count("ai_key_openai"), 1u);
  EXPECT_FALSE(preferences->containsKey("ai_key_openai"));
  // This route has no path parameters, so a default route state is enough to build its page.
  std::unique_ptr<QWidget> aiPage(app::appPages().pages.value(QLatin1String(routes::aiSettings))(router::RouterState()));
  EXPECT_TRUE(qobject_cast<ai::AiSettingsScreen*>(aiPage.get()));
}

// Every service a route's page takes is registered by the composition root;
// with one registration taken away, the start-up check names the route and
// the service, for each route that takes it.
TEST_F(InjectionTest, AMissingRegistrationARouteTakesIsNamedAtStartUp) {
  SupabaseService::loadEnvFromText(std::nullopt);
  // The service's name as the report must print it, the call that unregisters it, and the routes
  // that must be reported. The type to unregister is a template argument and can't be chosen from
  // the name at run time, so each case brings its own function.
  struct Case {
    const char* removed;
    std::function<void()> remove;
    QStringList routes;
  };
  const Case cases[] = {
      {"CharacterRepository", [] { getIt.unregister<characters::CharacterRepository>(); },
       {QLatin1String(routes::characters), QLatin1String(routes::characterProfile), QLatin1String(routes::timeline)}},
      {"EditorBloc", [] { getIt.unregister<editing::EditorBloc>(); },
       {QLatin1String(routes::projectDetail), QLatin1String(routes::projectEditorDoc), QLatin1String(routes::editor)}},
      {"DesignThemeRepository", [] { getIt.unregister<workspace::DesignThemeRepository>(); },
       {QLatin1String(routes::compile), QLatin1String(routes::design)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    // A new start for each case puts back the registration the case before it removed; otherwise
    // the reports would add up.
    forgetProcess();
    ASSERT_TRUE(start().ok());
    // With all registrations in place the report must be empty, which ties the lines found below
    // to the one removal.
    EXPECT_EQ(app::missingRouteServices(), QString());
    c.remove();
    // The report is a single text with one finding per line. Empty parts are skipped so that a
    // closing line break doesn't count as a finding.
    const QStringList lines = app::missingRouteServices().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // This direction catches a finding that blames some other service; the loop after it catches a
    // listed route that is not reported. A route beyond the listed ones may appear, as long as it
    // names the removed service.
    for (const QString& line : lines) {
      EXPECT_TRUE(line.contains(QStringLiteral("\u201c%1\u201d, which is not registered").arg(QLatin1String(c.removed))))
          << line.toStdString();
    }
    for (const QString& route : c.routes) {
      const QString named = QStringLiteral("The route \u201c%1\u201d needs the service \u201c%2\u201d")
                                .arg(route, QLatin1String(c.removed));
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.startsWith(named); }))
          << named.toStdString();
    }
  }
}

// New series carry the signed-in user's id, and none while nobody is signed in.
TEST_F(InjectionTest, SeriesTakeTheSignedInUsersId) {
  // An account service whose user the test can change while other objects already hold it.
  struct SignedIn : auth::AuthService {
    std::optional<auth::AuthUser> user;
    std::optional<auth::AuthUser> currentUser() const override { return user; }
  };
  SupabaseService::loadEnvFromText(std::nullopt);
  ASSERT_TRUE(start().ok());
  auto account = std::make_shared<SignedIn>();
  // The type is already registered by the start, so it is unregistered first. The swap comes
  // before the series repository is requested, so that a repository built on request is given this
  // account.
  getIt.unregister<auth::AuthService>();
  getIt.registerSingleton<auth::AuthService>(account);
  auto series = getIt.get<series::SeriesRepository>();
  // Reads the column straight from the table, so the check does not rest on how the repository
  // maps its rows.
  const auto userOf = [](const std::string& id) {
    auto row = getIt.get<database::AppDatabase>()->connection().selectOne("SELECT user_id FROM series WHERE id = ?",
                                                                           {sql::Value(id)});
    // When the row can't be read, the function returns a default value that a null check might
    // accept. This expectation has failed the test by then, so such a null can't pass for "nobody
    // is signed in".
    EXPECT_TRUE(row.ok() && row.value().has_value());
    return row.ok() && row.value() ? (*row.value())["user_id"] : sql::Value();
  };
  auto offline = series->createSeries("Offline", "");
  ASSERT_TRUE(offline.ok());
  // Without a user the column is a real null, not an empty text.
  EXPECT_TRUE(userOf(offline.value().id).isNull());
  // The user changes after the repository was obtained. The second series must therefore get its
  // id from the account at the moment of creation, not from a value remembered when the repository
  // was built.
  account->user = auth::AuthUser{QStringLiteral("user-7"), QStringLiteral("a@b.c")};
  auto online = series->createSeries("Online", "");
  ASSERT_TRUE(online.ok());
  EXPECT_EQ(userOf(online.value().id).asText(), "user-7");
}

TEST_F(InjectionTest, ABackendWithCloudSyncOnStartsSyncWithoutWaitingForIt) {
  tellwick::testing::FakeBackend backend;
  // Both %1 places are filled by the one argument, so the backend and the sync address lead to the
  // same fake server.
  SupabaseService::loadEnvFromText(QStringLiteral("SUPABASE_URL=%1\nSUPABASE_ANON_KEY=public-anon\nPOWERSYNC_URL=%1\n")
                                       .arg(backend.url()));
  LogCapture log;
  ASSERT_TRUE(start(true, true).ok());
  EXPECT_TRUE(inOrder(log.lines(), {"PowerSync local database initialized", "Supabase initialized successfully",
                                    "PowerSync cloud sync started (non-blocking)"}))
      << log.lines().join(u'\n').toStdString();
  auto& service = sync::SyncService::instance();
  // The start returns without waiting for sync, so the connector may be set only some time later.
  ASSERT_TRUE(waitUntil([&] { return service.hasConnector(); }));
  // Nobody is signed in: the service waits, disconnected, for a sign-in.
  EXPECT_EQ(service.connectionState(), sync::SyncConnectionState::disconnected);
}

TEST_F(InjectionTest, BackendThatNeverAnswersTimesOutAndStaysOfflineWhenItAnswersLate) {
  tellwick::testing::FakeBackend backend;
  // The fake server accepts the request but keeps back its answer until answerHeld() is called,
  // which puts the test in control of when the late answer arrives.
  backend.hold = true;
  SupabaseService::loadEnvFromText(QStringLiteral("SUPABASE_URL=%1\nSUPABASE_ANON_KEY=public-anon\n").arg(backend.url()));
  LogCapture log;
  // The wait for the backend is cut to 50 ms to keep the test quick. A timeout is not a failed
  // start: the result must still be ok, with the local database in use.
  ASSERT_TRUE(start(true, false, std::chrono::milliseconds(50)).ok());

  EXPECT_TRUE(inOrder(log.lines(), {"PowerSync local database initialized",
                                    "Supabase initialization timed out, falling back to offline",
                                    "Supabase initialization failed: null"}))
      << log.lines().join(u'\n').toStdString();
  // Falling back to offline must still leave an account service and a signed-out state holder,
  // since screens ask for them whether or not there is a backend.
  EXPECT_TRUE(getIt.isRegistered<auth::AuthService>());
  EXPECT_EQ(getIt.get<auth::AuthBloc>()->state(), auth::AuthBlocState(auth::AuthUnauthenticated{}));

  // The start can give up before the request has reached the server, and there is nothing to
  // answer until it has.
  ASSERT_TRUE(waitUntil([&] { return backend.requests.size() == 1; }, 10000));
  backend.answerHeld(200, "{}");
  // The late answer has to be fully handled before the last check. Until then the backend is
  // unavailable in any case, and the check would prove nothing.
  ASSERT_TRUE(waitUntil([] { return !SupabaseService::isInitializing(); }, 10000));
  EXPECT_FALSE(SupabaseService::isAvailable());
}

TEST_F(InjectionTest, LegacySnapshotsMoveOnceAndUnreadableKeysStay) {
  // Written before the first start, as an earlier installation would have left it: one key per
  // document, holding a list of its snapshots.
  ASSERT_TRUE(preferences
                  ->setString("snapshots_d1", QStringLiteral("[%1,%2]")
                                                  .arg(snapshotJson("s1", "d1", "First"), snapshotJson("s2", "d1", "Second"))
                                                  .toStdString())
                  .ok());
  // This value can't be parsed, so it must stay in the preferences, where its content is not lost.
  ASSERT_TRUE(preferences->setString("snapshots_d2", "not json").ok());

  // The second pass is a new launch over the same database and preferences. The same counts after
  // it show that nothing was moved twice.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first start" : "second start");
    if (run > 0) forgetProcess();
    // A new capture for each pass, so the unreadable key has to be reported on both starts and a
    // line from the first can't satisfy the second.
    LogCapture log;
    ASSERT_TRUE(start().ok());

    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM document_snapshots WHERE document_id = ?", "d1"), 2);
    // Both stored snapshots say isAuto true, yet no row may match the flag "1" after the move.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM document_snapshots WHERE is_auto = ?", "1"), 0);
    // No rows for other documents, so the unreadable list for d2 has not left a partial or empty
    // snapshot behind.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM document_snapshots WHERE document_id != ?", "d1"), 0);
    EXPECT_FALSE(preferences->containsKey("snapshots_d1"));
    EXPECT_TRUE(preferences->containsKey("snapshots_d2"));
    EXPECT_TRUE(log.contains(QStringLiteral("\"snapshots_d2\"")));
  }
}

TEST_F(InjectionTest, LegacyMovesHandleEachKeyOnItsOwn) {
  // This start already runs over empty preferences. The cases below call the move directly, which
  // spares a full launch for each of them.
  ASSERT_TRUE(start().ok());
  // The reference is valid as long as the locator holds the database, so the process must not be
  // reset before the cases are done.
  auto& db = *getIt.get<database::AppDatabase>();
  ai::ChatHistoryRepository chats(db);

  // The preferences in set are written first and the move runs. Then the keys in kept must still
  // exist, those in gone must not, and countSql bound to countArg must give rows.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, PreferenceValue>> set;
    std::vector<std::string> kept;
    std::vector<std::string> gone;
    const char* countSql;
    std::string countArg;
    std::int64_t rows;
  };
  // The first list holds s1 alone, the second s1 again and s2. Run one after the other they must
  // give 2 rows, not 3, because s1 is recognised by its id.
  const std::string oneSnapshot = QStringLiteral("[%1]").arg(snapshotJson("s1", "d3", "A")).toStdString();
  const std::string twoSnapshots =
      QStringLiteral("[%1,%2]").arg(snapshotJson("s1", "d3", "A"), snapshotJson("s2", "d3", "B")).toStdString();
  // Two messages, one with a role that is not known. Both must be moved, and a later case checks
  // that the unknown one was stored as system.
  const std::string chat = R"([{"role":"user","content":"Hi","timestamp":"2024-01-02T03:04:05.000"},)"
                           R"({"role":"narrator","content":"Hello","timestamp":"2024-01-02T03:04:06.000"}])";
  const char* snapshotCount = "SELECT COUNT(*) AS n FROM document_snapshots WHERE document_id = ?";
  const char* chatCount = "SELECT COUNT(*) AS n FROM chat_messages WHERE project_id = ?";
  // A project id in UUID form. It separates a real scratchpad key from "scratchpad_layout", and
  // since the tip flag's key ends in the same id, looking at the end of a key alone is not enough.
  const std::string kPad = "7d444840-9dc0-41dc-9f52-3c2a1c6e4b1a";
  // Each row runs after the ones before it, on the same database.
  const Case cases[] = {
      {"snapshot list", {{"snapshots_d3", oneSnapshot}}, {}, {"snapshots_d3"}, snapshotCount, "d3", 1},
      {"a stored snapshot id is skipped, a new one added", {{"snapshots_d3", twoSnapshots}}, {}, {"snapshots_d3"},
       snapshotCount, "d3", 2},
      {"a snapshot value that is not a text stays", {{"snapshots_d5", std::int64_t{5}}}, {"snapshots_d5"}, {},
       snapshotCount, "d5", 0},
      {"scratchpad moves, its tip flag and another feature's key stay",
       {{"scratchpad_" + kPad, std::string("notes")}, {"scratchpad_tip_seen_" + kPad, true},
        {"scratchpad_layout", std::string("wide")}},
       {"scratchpad_tip_seen_" + kPad, "scratchpad_layout"}, {"scratchpad_" + kPad},
       "SELECT COUNT(*) AS n FROM scratchpad_entries WHERE content = 'notes' AND project_id = ?", kPad, 1},
      {"a project's stored scratchpad is not replaced", {{"scratchpad_" + kPad, std::string("other")}}, {},
       {"scratchpad_" + kPad}, "SELECT COUNT(*) AS n FROM scratchpad_entries WHERE content = 'notes' AND project_id = ?",
       kPad, 1},
      {"chat history moves, the panel width stays",
       {{"ai_chat_p3", chat}, {"ai_chat_panel_width", std::int64_t{320}}}, {"ai_chat_panel_width"}, {"ai_chat_p3"},
       chatCount, "p3", 2},
      {"unknown roles read as system", {}, {}, {},
       "SELECT COUNT(*) AS n FROM chat_messages WHERE role = 'system' AND project_id = ?", "p3", 1},
      {"chat message with an unreadable time stays",
       {{"ai_chat_p2", std::string(R"([{"role":"user","content":"Hi","timestamp":"soon"}])")}}, {"ai_chat_p2"}, {},
       chatCount, "p2", 0},
      {"empty chat history is dropped", {{"ai_chat_p4", std::string()}}, {}, {"ai_chat_p4"}, chatCount, "p4", 0},
  };
  // Keys that stay behind are still there for the later cases, so each move also has to pass over
  // them again without harm.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case about unknown roles sets nothing: it only queries the messages that the case before
    // it moved.
    for (const auto& [key, value] : c.set) ASSERT_TRUE(preferences->setValue(key, value).ok());
    // These two are built anew for each case, so a known snapshot id or a stored scratchpad has to
    // be found in the database rather than in an object kept from the case before.
    binder::SnapshotRepository snapshots(db);
    scratchpad::ScratchpadRepository scratchpads(db, *preferences);
    runLegacyPreferenceMoves(db, *preferences, snapshots, scratchpads, chats);
    for (const auto& key : c.kept) EXPECT_TRUE(preferences->containsKey(key)) << key;
    for (const auto& key : c.gone) EXPECT_FALSE(preferences->containsKey(key)) << key;
    EXPECT_EQ(count(c.countSql, c.countArg), c.rows);
  }
  // A chat row's id is the decimal text of its row id.
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM chat_messages WHERE id != CAST(row_id AS TEXT) AND project_id = ?", "p3"),
            0);
}

TEST(SyncSafeRowIdsTest, TimeBasedAndAlwaysIncreasing) {
  // A fixed clock makes the expected id computable. Shifted left by 12 bits, this time is
  // 6,963,200,000,000,000,000, which still fits a signed 64-bit integer.
  const DateTime now = DateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);
  ai::SyncSafeRowIds ids([now] { return now; }, [] { return 7; });
  const std::int64_t first = ids.next();
  // The microseconds sit above the low 12 bits, and the second function supplies those low bits, 7
  // here. Ids made in later microseconds are therefore larger, whatever their low bits are.
  EXPECT_EQ(first, (now.microsecondsSinceEpoch() << 12) + 7);
  // The clock stands still and the low bits would be 7 again, so computing the id afresh would
  // repeat the first one. The generator has to go on from the last id instead, giving a value that
  // ends in 8 rather than 7.
  EXPECT_EQ(ids.next(), first + 1);
}

}  // namespace
}  // namespace tellwick
