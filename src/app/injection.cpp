/*
 * Registers in the service locator what the screens take, and drives start-up as a chain of
 * futures on the UI thread. The local database opens first; then its repairs, on a worker thread,
 * and the backend's connection run side by side, and the chain waits for both before it registers
 * the database, repositories, state holders and settings. The lambdas given to the locator run at
 * lookup, so one may ask for a type registered further down, provided nobody looks it up too
 * early. One static LibraryPreparation owns the worker and lets quitting end it.
 */
#ifdef TELLWICK_HAS_SPEECH
#include "features/research/bloc/research_bloc.h"
#include "features/read_aloud/bloc/tts_cubit.h"
#include "features/read_aloud_engine/qt_tts_engine.h"
#endif
#include "app/injection.h"

#include <QCoreApplication>
#include <QPromise>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "core/backend/supabase_service.h"
#include "core/database/app_database.h"
#include "core/database/operations/project_label_operations.h"
#include "core/database/operations/project_status_operations.h"
#include "app/legacy_preference_moves.h"
#include "core/router/navigation_memory.h"
#include "core/security/database_encryption_key_manager.h"
#include "core/security/local_database_encryption_bootstrapper.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_service.h"
#include "core/sync_net/network_information_connectivity.h"
#include "core/sync_net/streaming_sync_engine.h"
#include "core/sync_net/supabase_powersync_connector.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "core/versioning/rpc_app_config_source.h"
#include "core/versioning/version_check_repository.h"
#include "features/writing_aids/bloc/grammar_bloc.h"
#include "features/writing_aids/bloc/style_analysis_cubit.h"
#include "features/writing_aids/data/pro_writing_aid_service.h"
#include "features/auth/data/user_profile_repository.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/assets/data/repositories/asset_repository.h"
#include "features/auth/data/auth_service.h"
#include "features/backup/data/services/project_archive_service.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/characters/data/repositories/relationship_repository.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/organizations/data/repositories/organization_repository.h"
#include "features/comments/bloc/comments_cubit.h"
#include "features/comments/data/comment_repository.h"
#include "features/editor/bloc/pinned_toolbar_cubit.h"
#include "features/documents/domain/manuscript_order.h"
#include "features/export/bloc/export_run_cubit.h"
#include "features/export/bloc/ymra_export_run_cubit.h"
#include "features/export/domain/usecases/export_manuscript_writers.h"
#include "features/export/domain/usecases/pdf/pdf_preview_pipeline.h"
#include "features/export/data/preview/preview_compile_service.h"
#include "features/page_layout/data/repositories/layout_repository.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/ai/presentation/services/supabase_chat_backend.h"
#include "features/ai/bloc/ai_budget_cubit.h"
#include "features/ai/data/repositories/ai_config_repository.h"
#include "features/ai/bloc/ai_chat_bloc.h"
#include "features/ai/data/repositories/chat_history_repository.h"
#include "features/ai/data/services/ai_anchor_resolver.h"
#include "features/ai/data/services/ai_context_service.h"
#include "features/ai/data/services/ai_edit_coordinator.h"
#include "features/ai/domain/providers/ai_origins.h"
#include "features/ai/data/services/ai_session_service.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "features/ai/domain/tools/ai_tool_registry.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/bloc/binder_editor_memory.h"
#include "features/binder/bloc/custom_fields_cubit.h"
#include "features/binder/bloc/status_label_cubit.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/binder/data/auto_snapshot_service.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/binder/data/binder_history.h"
#include "features/binder/data/history_binder_edits.h"
#include "features/documents/data/named_styles_repository.h"
#include "features/editor/data/services/entity_ref_resolver.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/data/document_copies.h"
#include "features/editor/data/pending_saves.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/find_replace/data/repositories/document_search_repository_impl.h"
#include "features/goals/bloc/daily_goal_cubit.h"
#include "features/goals/data/repositories/goal_repository.h"
#include "core/database/search/search_index.h"
#include "core/errors/error_sanitizer.h"
#include "features/idea_boards/data/repositories/idea_board_repository.h"
#include "features/plotting/bloc/plot_grid_bloc.h"
#include "features/plotting/bloc/template_bloc.h"
#include "features/plotting/data/repositories/plot_point_repository_impl.h"
#include "features/plotting/data/repositories/plotline_repository_impl.h"
#include "features/scratchpad/data/repositories/scratchpad_repository.h"
#include "features/projects/data/services/story_template_scaffold_service.h"
#include "features/projects/bloc/projects_bloc.h"
#include "features/projects/bloc/sync_service_initial_sync.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/projects/data/services/project_scaffold_service.h"
#include "features/series/bloc/continuity_bloc.h"
#include "features/series/bloc/series_bloc.h"
#include "features/series/data/repositories/continuity_repository.h"
#include "features/series/data/repositories/series_repository.h"
#include "features/research/data/research_file_storage.h"
#include "features/research/data/research_repository.h"
#include "features/research/data/web_clipper_service.h"
#include "features/settings/bloc/dev_mode_cubit.h"
#include "features/collections/bloc/collections_bloc.h"
#include "features/collections/data/collection_repository.h"
#include "features/quick_insert/data/quick_insert_registry.h"
#include "features/quick_switcher/bloc/quick_switcher_cubit.h"
#include "features/quick_switcher/data/quick_switcher_service.h"
#include "features/tags/bloc/tags_bloc.h"
#include "features/bookmarks/bloc/bookmarks_bloc.h"
#include "features/bookmarks/data/repositories/bookmark_repository.h"
#include "features/collaboration/bloc/co_editing_cubit.h"
#include "features/collaboration/bloc/presence_cubit.h"
#include "features/collaboration/bloc/share_bloc.h"
#include "features/collaboration/data/services/crdt_document_adapter.h"
#include "features/collaboration/data/services/yjs_sync_service.h"
#include "features/collaboration/bloc/track_changes_bloc.h"
#include "features/collaboration/data/repositories/track_changes_repository_impl.h"
#include "features/collaboration/data/share_repository.h"
#include "features/cross_references/data/repositories/cross_reference_repository.h"
#include "features/tags/data/tag_repository.h"
#include "features/ttrpg/data/services/compendium_link_service.h"
#include "features/templates/data/template_repository.h"
#include "features/settings/bloc/dyslexia_settings_cubit.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/settings/bloc/reading_guide_settings_cubit.h"
#include "features/settings/bloc/sync_settings_cubit.h"
#include "features/calendar/bloc/calendar_bloc.h"
#include "features/calendar/data/repositories/calendar_repository.h"
#include "features/graph_view/bloc/graph_bloc.h"
#include "features/graph_view/data/graph_assembler.h"
#include "features/timeline/bloc/timeline_bloc.h"
#include "features/timeline/data/repositories/timeline_repository.h"
#include "features/tutorials/bloc/tutorial_cubit.h"
#include "platform/di/service_locator.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "features/feedback/data/feedback_repository.h"
#include "features/feedback/data/feedback_store.h"
#include "features/notifications/bloc/notifications_cubit.h"
#include "features/notifications/data/notification_repository.h"
#include "platform/log/redact.h"
#include "platform/prefs/preference_store.h"
#include "platform/secure/keychain_secure_store.h"
#include "platform/sql/database.h"
#include "platform/time/timer_source.h"

namespace tellwick {

namespace {

using database::AppDatabase;
using sync::SyncError;
using Outcome = Result<void, SyncError>;

// Continuations of start-up run on the UI thread's event loop.
QObject* startupContext() { return QCoreApplication::instance(); }

// An object built over a collaborator it holds by reference keeps that
// collaborator alive for as long as it lives.
template <class T, class Owner>
std::shared_ptr<T> keepingAlive(Owner owner, std::unique_ptr<T> object) {
  // The shared pointer's deleter carries the owner. It deletes the object first, and the owner is
  // let go only when the deleter itself is destroyed, so the object's destructor can still use its
  // reference. A pair or tuple as owner keeps several collaborators alive.
  return std::shared_ptr<T>(object.release(), [owner = std::move(owner)](T* made) { delete made; });
}

// The text ends up in the log, so it goes through redactSecrets first.
QString lastErrorText() {
  // An absent error is written as the word null.
  return redactSecrets(SupabaseService::lastInitializationError().value_or(QStringLiteral("null")));
}

// The version check's remote procedure caller over the backend client.
RemoteProcedureCaller backendProcedureCaller() {
  // then() gets no context object, so the mapping may run on whichever thread finishes the call;
  // it uses nothing but its argument. A backend error crosses over as its text.
  return [](const QString& name, const Json& params) -> QFuture<Result<Json, AppConfigError>> {
    return SupabaseService::rpc(name, params).then([](const Result<Json, SupabaseError>& answer) {
      if (!answer) return Result<Json, AppConfigError>(fail(AppConfigError{answer.error().toString()}));
      return Result<Json, AppConfigError>(*answer);
    });
  };
}

void registerPlatform(const DependencyOptions& options) {
  // The store already exists and is registered as it is. It comes first because repositories,
  // blocs and settings further down look it up.
  getIt.registerSingleton<PreferenceStore>(options.preferences);
}

// Step 1.
void registerSecurity(const DependencyOptions& options) {
  auto secureStore = options.secureStore;
  // secureStore is a function, called at the first lookup, so registering does not touch the key
  // store. Without one the system keychain is used. The lambda holds its own copy, since options
  // is only a reference here.
  getIt.registerLazySingleton<security::DatabaseEncryptionKeyManager>([secureStore] {
    std::shared_ptr<SecureStore> store = secureStore ? secureStore() : std::make_shared<KeychainSecureStore>();
    return std::make_shared<security::DatabaseEncryptionKeyManager>(std::move(store));
  });
  // Looking this up also makes the key manager. registerSupabase does so before it opens the
  // database.
  getIt.registerLazySingleton<security::LocalDatabaseEncryptionBootstrapper>([] {
    return std::make_shared<security::LocalDatabaseEncryptionBootstrapper>(
        getIt.get<security::DatabaseEncryptionKeyManager>());
  });
}

// Registered whatever the backend did, so every screen can look it up; it
// reaches the backend client for as long as there is one.
void registerAuthService() {
  getIt.registerLazySingleton<auth::AuthService>([] {
    // The service gets a function that finds the client, not the client itself. It can therefore
    // be registered without a backend: the function answers null while there is none and gives the
    // client once there is.
    return std::make_shared<auth::AuthService>([]() -> std::shared_ptr<SupabaseClient> {
      auto client = SupabaseService::requireClient();
      return client ? client.value() : nullptr;
    });
  });
}

// The backend, after the local database is open.
QFuture<Outcome> connectBackend(const DependencyOptions& options) {
  // The backend is skipped only when both switches are off. With cloud sync on and sign-in off, or
  // the other way round, it is still initialized.
  if (!options.supabaseAuthEnabled && !options.cloudSyncEnabled) {
    SupabaseService::enterOfflineMode();
    logDebug(QStringLiteral("Running in offline-only mode (PowerSync local DB active)"));
    registerAuthService();
    return QtFuture::makeReadyFuture(Outcome());
  }
  // Three answers are possible: none when the time ran out, true when the client is up, false when
  // the attempt failed. All three end with the auth service registered and a successful outcome,
  // so a missing backend never stops start-up.
  return SupabaseService::tryInitializeWithin(options.backendInitTimeout)
      .then(startupContext(), [cloudSync = options.cloudSyncEnabled](std::optional<bool> answer) {
        if (!answer) {
          logDebug(QStringLiteral("Supabase initialization timed out, falling back to offline"));
          // The abandoned attempt runs on; offline mode's newer generation
          // keeps it from installing a client when it ends.
          SupabaseService::enterOfflineMode();
          logDebug(QStringLiteral("Supabase initialization failed: ") + lastErrorText());
        } else if (*answer) {
          logDebug(QStringLiteral("Supabase initialized successfully"));
          // With sign-in enabled and cloud sync off, the client is used without starting sync.
          if (cloudSync) {
            // Not awaited: start-up goes on while the connection comes up.
            (void)sync::SyncService::instance().enableCloudSync();
            logDebug(QStringLiteral("PowerSync cloud sync started (non-blocking)"));
          }
        } else {
          logDebug(QStringLiteral("Supabase initialization failed: ") + lastErrorText());
        }
        // Registered on this path too, once the attempt is over; the step counts as done only
        // after that.
        registerAuthService();
        return Outcome();
      });
}

// The backend client's auth events as sync hears them: an ended session is
// no sign-out, so it never clears local data.
std::optional<Stream<sync::SyncAuthEvent>> syncAuthEvents() {
  // Without a backend client there is no event source, and the caller gets no stream at all.
  std::optional<Stream<AuthEvent>> source = SupabaseService::authStateChanges();
  if (!source) return std::nullopt;
  // Both are static because the returned stream has to go on receiving after this call ends. A
  // later call shares the controller and stores its new subscription in feed.
  static StreamController<sync::SyncAuthEvent> mapped;
  static Subscription feed;
  feed = source->listen([](const AuthEvent& event) {
    // An event of any other kind is still passed on, with the kind a new SyncAuthEvent starts
    // with.
    sync::SyncAuthEvent heard;
    if (event.kind == AuthEventKind::signedOut) heard.kind = sync::SyncAuthEventKind::signedOut;
    if (event.kind == AuthEventKind::userDeleted) heard.kind = sync::SyncAuthEventKind::userDeleted;
    if (event.kind == AuthEventKind::signedIn) heard.kind = sync::SyncAuthEventKind::signedIn;
    mapped.add(heard);
  });
  return mapped.stream();
}

// Connects the sync service to the backend through callbacks that ask SupabaseService when they
// are called, so they see a client or a user that appears later. Nothing here opens a connection.
// registerSupabase calls this before it initializes the local database.
void configureSyncConnection(sync::SyncService& syncService) {
  syncService.isAuthenticated = [] { return SupabaseService::isAuthenticated(); };
  syncService.authStateChanges = [] { return syncAuthEvents(); };
  syncService.connectorFactory = [] { return std::make_shared<sync::SupabasePowerSyncConnector>(); };
  // The engine takes over the shared database handle; the user's id is read through a function, so
  // a sign-in after the engine is made is seen.
  syncService.engineFactory = [](std::shared_ptr<sync::SyncDatabase> database) -> std::unique_ptr<sync::SyncEngine> {
    sync::StreamingSyncEngineDependencies deps;
    deps.currentUserId = []() -> std::optional<std::string> {
      auto user = SupabaseService::currentUser();
      // A user with an empty id counts as no user.
      if (!user || user->id.isEmpty()) return std::nullopt;
      return user->id.toStdString();
    };
    return std::make_unique<sync::StreamingSyncEngine>(std::move(database), std::move(deps));
  };
  // A connectivity source that was set beforehand is kept.
  if (!syncService.connectivity) syncService.connectivity = std::make_shared<sync::NetworkInformationConnectivity>();
}

// Step 2 and 3: the typed database's open-time steps (a repair of an older
// library's rows takes seconds) run on a worker thread over a connection of
// its own, so the window stays live and shows how far they are; they start
// as the file is open and run beside the backend's connection. A stop ends
// them at the next batch, the statement running then rolled back whole, and
// waits for the thread.
struct LibraryPrepared {
  // True for a run that was refused at the start as well as for one that was interrupted.
  // configureDependencies then ends start-up with an error instead of registering the database.
  bool stopped = false;
  // None: the worker had no connection; the steps run at the first statement.
  std::optional<Result<void, database::DatabaseError>> outcome;
};

// Owns the worker thread and allows one run at a time. The thread executes only run(); the public
// methods belong to one controlling thread, which is why refused_ is a plain bool. What both sides
// touch is guarded: stopping_ and the live flag are atomic, and connection_ is put in, interrupted
// and taken out under mutex_.
class LibraryPreparation {
 public:
  // Destroying a std::thread that is still joinable ends the program, so the thread is joined here
  // through stop().
  ~LibraryPreparation() { stop(); }

  // A new start-up: preparations may run again.
  void allow() {
    // Ends and joins a run left over from an earlier start-up before new ones are let in.
    halt();
    refused_ = false;
  }
  bool refusing() const { return refused_; }

  QFuture<LibraryPrepared> start(std::unique_ptr<sync::SyncWorkerConnection> connection,
                                 AppDatabase::RepairProgress progress) {
    // Answers at once with stopped set, so a continuation that arrives after stop() neither opens
    // a connection nor looks like a success.
    if (refused_) return QtFuture::makeReadyFuture(LibraryPrepared{.stopped = true});
    // Assigning to a joinable std::thread also ends the program, so an earlier run is joined
    // first. halt() leaves stopping_ true, which is why it is reset only afterwards.
    halt();
    stopping_ = false;
    // Every run gets a flag of its own. Progress still queued from an earlier run holds the old
    // flag, already false, and cannot be taken for progress of this one.
    live_ = std::make_shared<std::atomic<bool>>(true);
    auto promise = std::make_shared<QPromise<LibraryPrepared>>();
    promise->start();
    QFuture<LibraryPrepared> future = promise->future();
    // No connection is not an error: the empty result, with neither stopped nor outcome set, tells
    // registerDatabase to leave the steps to the first statement.
    if (!connection) {
      promise->addResult(LibraryPrepared{});
      promise->finish();
      return future;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // Must be in place before the thread starts, because run() reads the pointer without taking
      // the lock.
      connection_ = std::move(connection);
    }
    // The thread gets its own hold on the promise and the live flag. It also uses this object
    // directly, which the join in the destructor allows.
    thread_ = std::thread([this, promise, live = live_, progress = std::move(progress)] {
      // run() has closed the worker's connection by the time its result is added, so whoever waits
      // on the future finds the connection gone.
      promise->addResult(run(live, progress));
      promise->finish();
    });
    return future;
  }

  // On the UI thread; progress the worker sent before is dropped unrun.
  // Later starts are refused until allow(): what was still out when start-up
  // was stopped must not begin anything.
  void stop() {
    refused_ = true;
    halt();
  }

 private:
  // Ends the current run, if there is one, and returns when its thread has finished. stopping_ is
  // raised before the interrupt: should the interrupt fall between two statements, the worker
  // still sees the flag at its next check. With no run it only sets the flags, so it may be called
  // repeatedly.
  void halt() {
    stopping_ = true;
    // From here on, progress already waiting in the event loop is dropped when its turn comes.
    if (live_) *live_ = false;
    {
      // The lock keeps the worker from taking the connection away while interrupt() runs. It has
      // to be released before the join: run() takes the same mutex at its end, and joining with it
      // held would leave both threads waiting for each other.
      const std::lock_guard<std::mutex> lock(mutex_);
      if (connection_) connection_->interrupt();
    }
    // Blocks the calling thread until the worker is done. There is nothing to join before the
    // first run, after an earlier join, or when start() got no connection.
    if (thread_.joinable()) thread_.join();
  }

  LibraryPrepared run(const std::shared_ptr<std::atomic<bool>>& live, const AppDatabase::RepairProgress& progress) {
    // Read without the lock: start() stored it before this thread began, and only this thread
    // moves it out. The member keeps ownership during the work, so halt() can reach the connection
    // to interrupt it.
    sync::SyncWorkerConnection* connection = connection_.get();
    LibraryPrepared prepared;
    // When the connection cannot be opened, outcome stays empty, the same answer as for no
    // connection at all: the steps are left to the first statement.
    if (connection->open()) {
      // Lives only inside this block, so the database object is let go before the connection under
      // it is closed below.
      auto db = AppDatabase::powersync(connection->connection(), connection);
      if (progress) {
        db->setRepairProgress([live, progress](std::int64_t done, std::int64_t total) {
          // The worker only posts and goes on; the callback itself runs on the UI thread. The
          // posted call holds copies of everything it uses, since it may run after the worker has
          // ended.
          QMetaObject::invokeMethod(
              startupContext(),
              [live, progress, done, total] {
                // Tested at delivery and not at sending, which is what silences a call posted just
                // before the stop.
                if (*live) progress(done, total);
              },
              Qt::QueuedConnection);
        });
      }
      // Lets the database's steps ask whether to go on, beside the interrupt that breaks off a
      // running statement.
      db->setStopRequested([this] { return stopping_.load(); });
      // Kept whatever it is: a failure, too, is an outcome, and registerDatabase passes it on.
      prepared.outcome = db->ensureOpen();
    }
    // Closed on the thread that used it.
    std::unique_ptr<sync::SyncWorkerConnection> closing;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // Taken out under the lock and closed outside it. After this a halt() finds no connection
      // and goes straight to the join, and it need not wait for the mutex while the connection
      // closes.
      closing = std::move(connection_);
    }
    closing.reset();
    // Read last, so a stop that arrives while the final step is finishing still counts, even when
    // outcome holds a success.
    prepared.stopped = stopping_.load();
    return prepared;
  }

  std::atomic<bool> stopping_{false};
  bool refused_ = false;
  std::mutex mutex_;
  std::unique_ptr<sync::SyncWorkerConnection> connection_;  // under mutex_
  std::shared_ptr<std::atomic<bool>> live_;  // false once stopped: queued progress goes unheard
  std::thread thread_;
};

// The one instance that the start-up chain and stopLibraryPreparation() share. It is made at first
// use, and its destructor at the end of the process joins a thread that is still running.
LibraryPreparation& libraryPreparation() {
  static LibraryPreparation preparation;
  return preparation;
}

QFuture<LibraryPrepared> prepareLibrary(AppDatabase::RepairProgress repairProgress) {
  auto handle = sync::SyncService::instance().database();
  // Reports only that nothing was prepared; the missing database comes out as an error when
  // AppDatabase is first looked up.
  if (!handle) return QtFuture::makeReadyFuture(LibraryPrepared{});
  // The connection may be null; start() then finishes at once with an empty result.
  return libraryPreparation().start((*handle)->takeWorkerConnection(), std::move(repairProgress));
}

// Step 2.
QFuture<Outcome> registerSupabase(const DependencyOptions& options,
                                  const std::shared_ptr<QFuture<LibraryPrepared>>& prepared) {
  auto& syncService = sync::SyncService::instance();
  // This wiring comes before initializeLocalOnly() below, which opens the database with it. The
  // lookup makes the bootstrapper and its key manager, so registerSecurity has to have run.
  syncService.bindEncryptionBootstrapper(getIt.get<security::LocalDatabaseEncryptionBootstrapper>());
  syncService.configureEncryptedDatabaseFactory();
  syncService.backendAvailable = [] { return SupabaseService::isAvailable(); };
  // Without a timer in the options the service keeps the one it has. keyStoreWaiting is assigned
  // either way, so an unset callback replaces an earlier one.
  if (options.keyStoreTimer) syncService.keyStoreTimer = options.keyStoreTimer;
  syncService.keyStoreWaiting = options.keyStoreWaiting;
  configureSyncConnection(syncService);

  // The continuation returns a future itself; unwrap() flattens the two into one that finishes
  // when the inner one does.
  return syncService.initializeLocalOnly()
      .then(startupContext(),
            [options, prepared](const Outcome& opened) -> QFuture<Outcome> {
              if (!opened) {
                logDebug(QStringLiteral("CRITICAL: PowerSync initialization failed after recovery: ") +
                         redactSecrets(QString::fromStdString(opened.error().describe())));
                // A failed local open ends the step with its error: neither the repairs nor the
                // backend are started.
                return QtFuture::makeReadyFuture(opened);
              }
              logDebug(QStringLiteral("PowerSync local database initialized"));
              *prepared = prepareLibrary(options.libraryRepairProgress);
              // This step's future follows the backend alone. The repairs' future waits in the
              // shared slot, where configureDependencies picks it up once this step is over.
              return connectBackend(options);
            })
      .unwrap();
}

// Over the database step 2 opened, with the worker's outcome as its open;
// without one the open-time steps run at the first statement.
void registerDatabase(const LibraryPrepared& prepared, AppDatabase::RepairProgress repairProgress) {
  // Holds copies of the outcome and the callback, since it runs at the first lookup, after both
  // arguments are gone.
  getIt.registerLazySingleton<AppDatabase>([prepared, repairProgress]() -> std::shared_ptr<AppDatabase> {
    auto handle = sync::SyncService::instance().database();
    // A lookup returns a pointer and has no other way to report an error, so a missing database is
    // thrown.
    if (!handle) throw LocatorError(handle.error().describe());
    std::shared_ptr<AppDatabase> db;
    if (prepared.outcome) {
      // The outcome may be an error and is handed over as it stands.
      db = AppDatabase::powersyncOpened((*handle)->connection(), *handle, *prepared.outcome);
    } else {
      db = AppDatabase::powersync((*handle)->connection(), *handle);
      // Only on this path can the steps still run on this connection, so only here is the progress
      // callback needed.
      db->setRepairProgress(repairProgress);
    }
    // Rows another connection commits (sync's worker, a second copy) reach the open screens' watches.
    (*handle)->connection().followOtherConnections(std::chrono::milliseconds(25));
    return db;
  });
}

// The editor's writer of a document's text off the UI thread; none for a library in memory.
struct EditorContentWriter {
  // Null when there is no separate connection. The wrapper gives the locator an object to keep in
  // that case too, so a lookup always has an answer and the null is seen only by whoever reads the
  // member.
  std::shared_ptr<editing::ContentWriter> writer;
};

// The editor route's memory, as the binder forgets a trashed document.
class NavigationEditorMemory final : public binder::BinderEditorMemory {
 public:
  std::optional<std::string> rememberedDocument(const std::string& projectId) const override {
    // Both methods use the same project and editor key, so forget() clears exactly what this one
    // reads.
    auto id = NavigationMemory::get(QString::fromStdString(projectId), QString::fromLatin1(NavigationMemory::editor));
    if (!id) return std::nullopt;
    return id->toStdString();
  }
  void forget(const std::string& projectId) override {
    NavigationMemory::clear(QString::fromStdString(projectId), QString::fromLatin1(NavigationMemory::editor));
  }
};

// The signed-in user's id; none while nobody is.
std::optional<std::string> signedInUserId() {
  // Repositories receive this function itself and not its result, so a record made after a later
  // sign-in carries that user's id. The test covers a call made before connectBackend has
  // registered the service.
  if (!getIt.isRegistered<auth::AuthService>()) return std::nullopt;
  const auto user = getIt.get<auth::AuthService>()->currentUser();
  if (!user) return std::nullopt;
  return user->id.toStdString();
}

// Built over AppDatabase alone, which it keeps alive.
template <class T>
void registerOverDatabase() {
  // T's constructor has to accept an AppDatabase reference. The first lookup also makes the
  // database object if nobody asked for it before.
  getIt.registerLazySingleton<T>([] {
    auto db = getIt.get<AppDatabase>();
    return keepingAlive(db, std::make_unique<T>(*db));
  });
}
// The same for an interface and the implementation behind it.
template <class Interface, class Impl>
void registerOverDatabaseAs() {
  // keepingAlive works on Impl here, so the object is deleted as an Impl. The result converts to a
  // pointer to Interface, which is why the lambda states its return type.
  getIt.registerLazySingleton<Interface>([]() -> std::shared_ptr<Interface> {
    auto db = getIt.get<AppDatabase>();
    return keepingAlive(db, std::make_unique<Impl>(*db));
  });
}

// The same over the shared WorldbuildingSyncService as well.
template <class Interface, class Impl>
void registerOverWorldbuildingSync() {
  // Every repository registered this way gets the same WorldbuildingSyncService instance.
  getIt.registerLazySingleton<Interface>([]() -> std::shared_ptr<Interface> {
    auto db = getIt.get<AppDatabase>();
    return keepingAlive(db, std::make_unique<Impl>(*db, getIt.get<WorldbuildingSyncService>()));
  });
}

// Step 4, in this order. Types not built yet keep their place as a comment.
void registerRepositories(const DependencyOptions& options) {
  getIt.registerLazySingleton<projects::ProjectRepository>([] {
    auto db = getIt.get<AppDatabase>();
    // New projects carry the signed-in user's id, and a project another
    // writer owns is not deleted here.
    return keepingAlive(db, std::make_unique<projects::ProjectRepository>(*db, &signedInUserId));
  });
  registerOverDatabase<projects::ProjectScaffoldService>();
  getIt.registerLazySingleton<plotting::StoryTemplateScaffoldService>([] {
    auto db = getIt.get<AppDatabase>();
    auto projects = getIt.get<projects::ProjectRepository>();
    // Built over two references, so both collaborators go into the owner as a pair; the database
    // alone would not keep the project repository alive.
    auto made = std::make_unique<plotting::StoryTemplateScaffoldService>(*db, *projects);
    return keepingAlive(std::make_pair(db, projects), std::move(made));
  });
  registerOverDatabase<backup::ProjectArchiveService>();
  getIt.registerLazySingleton<comments::CommentRepository>([]() -> std::shared_ptr<comments::CommentRepository> {
    auto db = getIt.get<AppDatabase>();
    return keepingAlive(db, std::make_unique<comments::CommentRepositoryImpl>(*db));
  });
  registerOverDatabase<tags::TagRepository>();
  registerOverDatabase<collections::CollectionRepository>();
  registerOverDatabase<WorldbuildingSyncService>();
  registerOverWorldbuildingSync<characters::CharacterRepository, characters::CharacterRepositoryImpl>();
  registerOverWorldbuildingSync<locations::LocationRepository, locations::LocationRepositoryImpl>();
  registerOverWorldbuildingSync<organizations::OrganizationRepository, organizations::OrganizationRepositoryImpl>();
  registerOverDatabase<idea_boards::IdeaBoardRepository>();
  registerOverDatabase<assets::AssetRepository>();
  // The compile's writers (every format but EPUB so far) and what an export
  // run needs besides its input; the dialog makes the run from these.
  getIt.registerLazySingleton<exporting::ManuscriptWriters>([] {
    return std::make_shared<exporting::TextManuscriptWriters>(
        // Stored content (document JSON, or older text as it is) through the
        // document model's Markdown view, entity references as plain text.
        [](const std::string& content) { return editor::DocumentSerializer::toMarkdown(content, true); });
  });
  // A factory, so every export run gets a services object of its own. The writers, assets and
  // layouts inside it are the shared singletons.
  getIt.registerFactory<exporting::ExportRunServices>([] {
    auto services = std::make_shared<exporting::ExportRunServices>();
    services->writers = getIt.get<exporting::ManuscriptWriters>();
    services->orderDocuments = [](const std::vector<binder::DocumentEntity>& items) {
      return canonicalCompileOrder(items);
    };
    // The repository is looked up once and captured, so the function keeps it alive. Its answer
    // has three cases: an error text, no file for that id, or the file's path.
    services->assetFile = [assets = getIt.get<assets::AssetRepository>()](
                              const QString& assetId) -> Result<std::optional<QString>, QString> {
      auto file = assets->getAssetFile(assetId.toStdString());
      if (!file) return fail(QString::fromStdString(file.error().message));
      return *file;
    };
    // Passed on as a pointer to const, so the preview layout can read pages through it but not
    // change them.
    services->layouts = std::make_shared<exporting::StoredPreviewLayout>(
        std::shared_ptr<const page_layout::LayoutPageReader>(getIt.get<page_layout::LayoutRepository>()));
    return services;
  });
  // A module export's reads: the database and the world's repositories over it.
  getIt.registerFactory<exporting::YmraExportRunServices>([] {
    // The timeline, relationship and calendar repositories are registered further down; that works
    // because this body runs only at a lookup.
    auto services = std::make_shared<exporting::YmraExportRunServices>();
    services->db = getIt.get<AppDatabase>();
    services->characters = getIt.get<characters::CharacterRepository>();
    services->locations = getIt.get<locations::LocationRepository>();
    services->organizations = getIt.get<organizations::OrganizationRepository>();
    services->timeline = getIt.get<timeline::TimelineRepository>();
    services->relationships = getIt.get<characters::RelationshipRepository>();
    services->calendars = getIt.get<calendar::CalendarRepository>();
    return services;
  });
  // The design preview's compile reaches the PDF writer through this.
  getIt.registerLazySingleton<exporting::PreviewPdfPipeline>(
      [] { return std::make_shared<export_pdf::PdfPreviewPipeline>(); });
  registerOverDatabase<page_layout::LayoutRepository>();
  getIt.registerLazySingleton<ttrpg::CompendiumLinkService>([] {
    auto db = getIt.get<AppDatabase>();
    auto characters = getIt.get<characters::CharacterRepository>();
    auto locations = getIt.get<locations::LocationRepository>();
    auto organizations = getIt.get<organizations::OrganizationRepository>();
    auto timeline = getIt.get<timeline::TimelineRepository>();
    // A new entry's module id must not repeat one of the project's other records.
    auto recordIds = [characters, locations, organizations, timeline](const std::string& projectId) {
      // Collected anew at each call, so records added since the last one count. An id that occurs
      // in several tables takes one place in the set.
      std::set<QString> ids;
      const auto add = [&ids](const Json& holder) {
        const QString id = jsonString(holder, "ymraEntityId");
        // Records without an id are left out, so the set never holds an empty one.
        if (!id.isEmpty()) ids.insert(id);
      };
      // A read that fails adds nothing and does not keep the other kinds from being read.
      if (auto read = characters->getCharacters(projectId)) {
        for (const auto& c : read.value()) add(c.customFields);
      }
      if (auto read = locations->getLocations(projectId)) {
        for (const auto& l : read.value()) add(l.customFields);
      }
      if (auto read = organizations->getOrganizations(projectId)) {
        for (const auto& o : read.value()) add(o.customFields);
      }
      // Events carry the id in their metadata, where the three kinds above carry it in
      // customFields.
      if (auto read = timeline->getEvents(projectId)) {
        for (const auto& e : read.value()) add(e.metadata);
      }
      return ids;
    };
    auto made = std::make_unique<ttrpg::CompendiumLinkService>(*db, std::move(recordIds));
    // The database went in as a reference, so the owner tuple must hold it. The repositories are
    // copied into the tuple beside it, although recordIds holds them as well.
    return keepingAlive(std::make_tuple(db, characters, locations, organizations, timeline), std::move(made));
  });
  // Quick insert's tabletop items reach the same service through its interface.
  getIt.registerLazySingleton<ttrpg::CompendiumEntries>(
      []() -> std::shared_ptr<ttrpg::CompendiumEntries> { return getIt.get<ttrpg::CompendiumLinkService>(); });
  // API keys in the system key store (the tests' own store where one is given), the rest in the preferences.
  getIt.registerLazySingleton<ai::AiConfigRepository>([secureStore = options.secureStore] {
    std::shared_ptr<SecureStore> keys = secureStore ? secureStore() : std::make_shared<KeychainSecureStore>();
    ai::AiProviderEnvironment environment;
    // The origins are taken at the first lookup of this repository. AiOrigins is registered
    // further down, so that lookup must come after this function has finished.
    environment.origins = *getIt.get<ai::AiOrigins>();
    return std::make_shared<ai::AiConfigRepository>(std::move(keys), getIt.get<PreferenceStore>(), std::move(environment));
  });
  getIt.registerLazySingleton<ai::ChatHistoryRepository>([] {
    auto db = getIt.get<AppDatabase>();
    return keepingAlive(db, std::make_unique<ai::ChatHistoryRepository>(*db));
  });
  getIt.registerLazySingleton<ai::AiContextService>([] {
    auto db = getIt.get<AppDatabase>();
    // The database goes in as a raw pointer, so the deleter has to hold db. The repositories are
    // handed over as shared pointers.
    auto made = std::make_unique<ai::AiContextService>(
        db.get(), getIt.get<characters::CharacterRepository>(), getIt.get<locations::LocationRepository>(),
        getIt.get<plotting::PlotlineRepository>(), getIt.get<plotting::PlotPointRepository>());
    return keepingAlive(db, std::move(made));
  });
  getIt.registerLazySingleton<ai::AiToolRegistry>([] { return std::make_shared<ai::AiToolRegistry>(); });
  getIt.registerLazySingleton<ai::AiEditCoordinator>([] { return std::make_shared<ai::AiEditCoordinator>(); });
  // Where the keyed AI providers send their requests.
  getIt.registerLazySingleton<ai::AiOrigins>([] { return std::make_shared<ai::AiOrigins>(ai::AiOrigins::forThisRun()); });
  getIt.registerLazySingleton<ai::AiAnchorResolver>([] {
    auto db = getIt.get<AppDatabase>();
    return keepingAlive(db, std::make_unique<ai::AiAnchorResolver>(*db));
  });
  registerOverDatabaseAs<characters::RelationshipRepository, characters::RelationshipRepositoryImpl>();
  registerOverDatabaseAs<plotting::PlotlineRepository, plotting::PlotlineRepositoryImpl>();
  registerOverDatabaseAs<plotting::PlotPointRepository, plotting::PlotPointRepositoryImpl>();
  // The assistant's search: the shared engine keeps no snapshots; the index
  // is checked once per session, at its first search.
  getIt.registerLazySingleton<database::SearchIndex>([] {
    auto db = getIt.get<AppDatabase>();
    // The extractor turns stored content into its words, so the index is built from the text and
    // not from the markup around it.
    return keepingAlive(db, std::make_unique<database::SearchIndex>(*db, [](std::string_view content) {
                          return editor::DocumentSerializer::extractPlainText(content);
                        }));
  });
  getIt.registerLazySingleton<find_replace::DocumentSearchRepository>(
      []() -> std::shared_ptr<find_replace::DocumentSearchRepository> {
        auto db = getIt.get<AppDatabase>();
        // Searches through the same SearchIndex instance that the collections below read from, so
        // both see one index.
        return keepingAlive(db, std::make_unique<find_replace::DocumentSearchRepositoryImpl>(
                                    *db, nullptr, getIt.get<database::SearchIndex>()));
      });
  getIt.registerLazySingleton<ai::AiToolExecutor>([] {
    auto db = getIt.get<AppDatabase>();
    ai::AiToolExecutorServices services;
    // A raw pointer; the owner given to keepingAlive below keeps the database alive for the
    // executor.
    services.database = db.get();
    services.coordinator = getIt.get<ai::AiEditCoordinator>();
    services.snapshots = getIt.get<binder::SnapshotRepository>();
    services.worldbuilding = getIt.get<WorldbuildingSyncService>();
    // Uses the same BinderHistory as the binder's blocs, so the assistant's edits and the writer's
    // share one history. That type is registered only in step 6, so the executor cannot be looked
    // up before then. services.worldbuilding must already be set, because it is passed on here.
    services.binderEdits = std::make_shared<binder::HistoryBinderEdits>(*db, getIt.get<binder::BinderHistory>(),
                                                                        services.worldbuilding);
    services.comments = getIt.get<comments::CommentRepository>();
    services.bookmarks = getIt.get<bookmarks::BookmarkRepository>();
    services.anchors = getIt.get<ai::AiAnchorResolver>();
    services.search = getIt.get<find_replace::DocumentSearchRepository>();
    services.goals = getIt.get<goals::GoalRepository>();
    services.tags = getIt.get<tags::TagRepository>();
    services.scratchpad = getIt.get<scratchpad::ScratchpadRepository>();
    services.characters = getIt.get<characters::CharacterRepository>();
    services.ideaBoards = getIt.get<idea_boards::IdeaBoardRepository>();
    services.plotlines = getIt.get<plotting::PlotlineRepository>();
    services.plotPoints = getIt.get<plotting::PlotPointRepository>();
    return keepingAlive(db, std::make_unique<ai::AiToolExecutor>(std::move(services)));
  });
  registerOverDatabase<ai::AiSessionService>();
  // One budget for the whole run, created with nothing used of 1000000 and not loaded.
  getIt.registerLazySingleton<ai::AiBudgetCubit>([] { return std::make_shared<ai::AiBudgetCubit>(); });
  getIt.registerLazySingleton<scratchpad::ScratchpadRepository>([] {
    auto db = getIt.get<AppDatabase>();
    auto preferences = getIt.get<PreferenceStore>();
    // Both are passed by reference, hence the pair as owner.
    return keepingAlive(std::make_pair(db, preferences),
                        std::make_unique<scratchpad::ScratchpadRepository>(*db, *preferences));
  });
  registerOverDatabase<binder::SnapshotRepository>();
  getIt.registerLazySingleton<binder::AutoSnapshotService>([] {
    return std::make_shared<binder::AutoSnapshotService>(getIt.get<binder::SnapshotRepository>(),
                                                         binder::AutoSnapshotSettings(getIt.get<PreferenceStore>()),
                                                         makeQtEditorTimerSource());
  });
  registerOverDatabase<templates::TemplateRepository>();
  getIt.registerLazySingleton<research::ResearchFileStorage>([] { return std::make_shared<research::ResearchFileStorage>(); });
  getIt.registerLazySingleton<research::ResearchRepository>([] {
    // The database is handed over as a shared pointer, so keepingAlive is not needed here.
    return std::make_shared<research::ResearchRepository>(getIt.get<AppDatabase>(),
                                                          getIt.get<research::ResearchFileStorage>());
  });
  // The web clipper: the system's name lookup and trust, the production address rule.
  getIt.registerLazySingleton<research::WebClipperService>([] { return std::make_shared<research::WebClipperService>(); });
  registerOverDatabase<timeline::TimelineRepository>();
  registerOverDatabase<calendar::CalendarRepository>();
  registerOverDatabase<bookmarks::BookmarkRepository>();
  registerOverDatabase<cross_references::CrossReferenceRepository>();
  getIt.registerLazySingleton<editing::EntityRefResolver>([] {
    auto db = getIt.get<AppDatabase>();
    auto characters = getIt.get<characters::CharacterRepository>();
    auto locations = getIt.get<locations::LocationRepository>();
    auto organizations = getIt.get<organizations::OrganizationRepository>();
    // Three repositories by reference and document operations over the database: the owner tuple
    // below holds all four.
    auto made = std::make_unique<editing::EntityRefResolver>(*characters, *locations, *organizations,
                                                             database::DocumentOperations(*db));
    return keepingAlive(std::make_tuple(db, characters, locations, organizations), std::move(made));
  });
  registerOverDatabase<graph_view::GraphAssembler>();
  getIt.registerLazySingleton<quick_insert::QuickInsertRegistry>([] {
    auto registry = std::make_shared<quick_insert::QuickInsertRegistry>();
    // Filled before it is handed out, so no caller meets an empty registry.
    quick_insert::registerQuickInsertCatalogues(*registry);
    return registry;
  });
  registerOverDatabase<collaboration::ShareRepository>();
  // One co-editing transport for the process, over the backend client's channels.
  getIt.registerLazySingleton<collaboration::YjsSyncService>([] {
    return std::make_shared<collaboration::YjsSyncService>(collaboration::YjsSyncService::supabaseChannels(),
                                                           makeSystemWallClock());
  });
  getIt.registerLazySingleton<collaboration::CrdtDocumentAdapter>(
      [] { return std::make_shared<collaboration::CrdtDocumentAdapter>(getIt.get<collaboration::YjsSyncService>()); });
  registerOverDatabase<notifications::NotificationRepository>();
  registerOverDatabaseAs<collaboration::TrackChangesRepository, collaboration::TrackChangesRepositoryImpl>();
  // One grammar client (and one rate window) for the process.
  getIt.registerLazySingleton<writing_aids::LanguageToolService>([] {
    // Shared by every grammar bloc, so their requests go through the same client and count against
    // the same limit.
    return std::make_shared<writing_aids::LanguageToolService>(
        writing_aids::LanguageToolServiceOptions{getIt.get<PreferenceStore>(), makeQtTimerSource()});
  });
  // The writer's own style-analysis key lives in the key store (the tests' own store where one is given).
  getIt.registerLazySingleton<writing_aids::ProWritingAidService>([secureStore = options.secureStore] {
    std::shared_ptr<SecureStore> keys = secureStore ? secureStore() : std::make_shared<KeychainSecureStore>();
    return std::make_shared<writing_aids::ProWritingAidService>(
        writing_aids::ProWritingAidServiceOptions{std::move(keys), getIt.get<PreferenceStore>()});
  });
  getIt.registerLazySingleton<series::SeriesRepository>([] {
    auto db = getIt.get<AppDatabase>();
    // New series carry the signed-in user's id; none while nobody is.
    return keepingAlive(db, std::make_unique<series::SeriesRepository>(*db, &signedInUserId));
  });
  registerOverDatabase<series::ContinuityRepository>();
  registerOverDatabaseAs<goals::GoalRepository, goals::GoalRepositoryImpl>();
#ifdef TELLWICK_HAS_SPEECH
  // The one speech client; each editor screen makes its own state holder over it.
  getIt.registerLazySingleton<read_aloud::TtsService>([] {
#ifdef TELLWICK_TEST_HOOKS
    // A check pictures the editor as a machine without a speech engine shows it.
    if (qEnvironmentVariableIsSet("TELLWICK_TEST_NO_SPEECH_ENGINE")) {
      return std::make_shared<read_aloud::TtsService>(std::make_shared<read_aloud::QtTtsEngine>(QStringList{}), nullptr);
    }
#endif
    return std::make_shared<read_aloud::TtsService>(std::make_shared<read_aloud::QtTtsEngine>(), nullptr);
  });
#endif
  getIt.registerLazySingleton<auth::UserProfileRepository>([] {
    return std::make_shared<auth::UserProfileRepository>(
        auth::UserProfileDependencies::standard(getIt.get<PreferenceStore>()));
  });
  // Feedback waits in the encrypted database until it can be sent.
  getIt.registerLazySingleton<feedback::FeedbackRepository>([] {
    auto db = getIt.get<AppDatabase>();
    // The store works on the database's own connection and belongs to the repository, so the
    // database must outlive both. The deleter sees to that by holding db.
    auto store = std::make_shared<feedback::DatabaseFeedbackStore>(db->connection());
    return keepingAlive(db, std::make_unique<feedback::FeedbackRepository>(std::move(store),
                                                                           feedback::FeedbackBackend::standard()));
  });
  getIt.registerLazySingleton<VersionCheckRepository>([] {
    // Availability is a function, so it can be asked again after the backend comes up or goes
    // away.
    return std::make_shared<VersionCheckRepository>([] { return SupabaseService::isAvailable(); },
                                                    std::make_shared<RpcAppConfigSource>(backendProcedureCaller()));
  });
  getIt.registerLazySingleton<workspace::DesignThemeRepository>([] {
    auto preferences = getIt.get<PreferenceStore>();
    // The only collaborator held by reference is the preference store, so that is what the deleter
    // keeps.
    return keepingAlive(preferences, std::make_unique<workspace::DesignThemeRepository>(*preferences));
  });
  registerOverDatabase<editing::NamedStylesRepository>();
  getIt.registerLazySingleton<editing::PendingSaves>([] {
    auto db = getIt.get<AppDatabase>();
    // One instance for all editors: each EditorBloc registered below is given this same object.
    return keepingAlive(db, std::make_unique<editing::PendingSaves>(editing::documentContentWriter(*db),
                                                                    makeQtEditorTimerSource()));
  });
  getIt.registerLazySingleton<EditorContentWriter>([] {
    auto made = std::make_shared<EditorContentWriter>();
    auto handle = sync::SyncService::instance().database();
    // As a lazy singleton the answer is kept: a wrapper made without a writer stays without one
    // for the rest of the run.
    if (!handle) return made;
    // Turned into a shared pointer because two parties hold it: the function below and the
    // database pointer that function returns.
    std::shared_ptr<sync::SyncWorkerConnection> connection = (*handle)->takeWriterConnection();
    if (!connection) return made;  // a library in memory: the editor writes on the UI thread
    // Made after the library's open-time steps, which the writer's writes need done.
    auto db = getIt.get<AppDatabase>();
    // The connection is not opened here. The writer gets a function that opens it, logs a failure
    // and then returns null.
    made->writer = keepingAlive(
        db, std::make_unique<editing::ContentWriter>([connection]() -> std::shared_ptr<sql::Database> {
          if (auto opened = connection->open(); !opened) {
            logDebug(QStringLiteral("the editor's writer connection could not be opened: ") +
                     redactSecrets(QString::fromStdString(opened.error().describe())));
            return nullptr;
          }
          // The aliasing constructor: the pointer leads to the Database inside the connection but
          // shares ownership of the connection. Whoever holds the Database thus keeps the
          // connection alive.
          return std::shared_ptr<sql::Database>(connection, &connection->connection());
        }));
    return made;
  });
}

// Step 5: the first lookup of AppDatabase, so its open-time steps run here.
// Moved chat rows take their ids from the chat history store's one sequence.
void runSharedPrefsMigrations() {
  // These lookups make the database and the repositories now, so step 4 has to be complete.
  // References are enough for the call, as the locator keeps its singletons.
  runLegacyPreferenceMoves(*getIt.get<AppDatabase>(), *getIt.get<PreferenceStore>(),
                           *getIt.get<binder::SnapshotRepository>(), *getIt.get<scratchpad::ScratchpadRepository>(),
                           *getIt.get<ai::ChatHistoryRepository>());
}

// Step 6, in this order.
void registerBlocs() {
  // One instance for the application, unlike the factories below, so every screen sees the same
  // sign-in state. AuthService is registered by connectBackend on each of its paths.
  getIt.registerLazySingleton<auth::AuthBloc>(
      [] { return std::make_shared<auth::AuthBloc>(getIt.get<auth::AuthService>()); });
  // A factory: each lookup makes a new bloc, and the caller has to hold on to the one it got,
  // since a second lookup would not find it again.
  getIt.registerFactory<projects::ProjectsBloc>([] {
    projects::ProjectsBlocOptions options;
    options.designThemes = getIt.get<workspace::DesignThemeRepository>();
    return std::make_shared<projects::ProjectsBloc>(
        getIt.get<projects::ProjectRepository>(), getIt.get<projects::ProjectScaffoldService>(),
        getIt.get<series::SeriesRepository>(), getIt.get<plotting::StoryTemplateScaffoldService>(),
        projects::initialSyncSourceOf(sync::SyncService::instance()), getIt.get<PreferenceStore>(),
        std::move(options));
  });
  getIt.registerFactory<editing::EditorBloc>([] {
    auto db = getIt.get<AppDatabase>();
    editing::EditorBlocServices services;
    // A raw pointer, kept valid by the owner that the bloc is returned with.
    services.database = db.get();
    services.preferences = getIt.get<PreferenceStore>();
    services.timers = makeQtEditorTimerSource();
    services.pendingSaves = getIt.get<editing::PendingSaves>();
    // May be null, which means that there is no writer off the UI thread.
    services.contentWriter = getIt.get<EditorContentWriter>()->writer;
    // Captures the shared pointer and not the raw one, so the database stays alive for as long as
    // the function does.
    services.keepSnapshot = [db](const binder::DocumentEntity& document, const QString& name,
                                 const std::string& content) {
      return editing::keepDocumentCopy(*db, document, name, content);
    };
    services.reportConflict = [](const std::string& table, const std::string& id) {
      // Names only the table and the row; the other fields of the report are left empty.
      sync::SyncService::instance().conflictResolver().report(
          {QString::fromStdString(table), QString::fromStdString(id), {}, {}, {}});
    };
    return keepingAlive(db, std::make_unique<editing::EditorBloc>(std::move(services)));
  });
  // A history registered beforehand is kept. Otherwise one instance serves all binder blocs, so
  // the history does not end with a single bloc.
  if (!getIt.isRegistered<binder::BinderHistory>()) {
    getIt.registerLazySingleton<binder::BinderHistory>([] { return std::make_shared<binder::BinderHistory>(); });
  }
  getIt.registerFactory<binder::BinderBloc>([] {
    auto db = getIt.get<AppDatabase>();
    // The queries hold the database by reference, so the wrapping sits on them and the bloc can be
    // made with a plain make_shared.
    auto queries = keepingAlive(db, std::make_unique<binder::BinderDocumentQueries>(*db));
    return std::make_shared<binder::BinderBloc>(std::move(queries), getIt.get<binder::BinderHistory>(),
                                                getIt.get<WorldbuildingSyncService>(),
                                                std::make_shared<NavigationEditorMemory>());
  });
  getIt.registerFactory<binder::CustomFieldsCubit>([] {
    auto db = getIt.get<AppDatabase>();
    return keepingAlive(db, std::make_unique<binder::CustomFieldsCubit>(*db));
  });
  getIt.registerFactory<binder::StatusLabelCubit>([] {
    auto db = getIt.get<AppDatabase>();
    return std::make_shared<binder::StatusLabelCubit>(
        keepingAlive(db, std::make_unique<database::ProjectStatusOperations>(*db)),
        keepingAlive(db, std::make_unique<database::ProjectLabelOperations>(*db)));
  });
  getIt.registerFactory<plotting::PlotGridBloc>([] {
    auto db = getIt.get<AppDatabase>();
    return keepingAlive(db, std::make_unique<plotting::PlotGridBloc>(*db));
  });
  getIt.registerFactory<plotting::TemplateBloc>([] {
    // The sanitizer works on QString while the bloc works on std::string, hence the conversion
    // there and back.
    return std::make_shared<plotting::TemplateBloc>(
        getIt.get<projects::ProjectRepository>(), getIt.get<plotting::StoryTemplateScaffoldService>(),
        [](const std::string& errorText) { return sanitizeErrorForDisplay(QString::fromStdString(errorText)).toStdString(); });
  });
  getIt.registerFactory<comments::CommentsCubit>(
      [] { return std::make_shared<comments::CommentsCubit>(getIt.get<comments::CommentRepository>()); });
  getIt.registerFactory<tags::TagsBloc>(
      [] { return std::make_shared<tags::TagsBloc>(getIt.get<tags::TagRepository>()); });
  getIt.registerFactory<collections::CollectionsBloc>([] {
    // A text criterion is matched against the words of each document, read
    // through the search index, which brings stale entries up to date first.
    auto index = getIt.isRegistered<database::SearchIndex>() ? getIt.get<database::SearchIndex>() : nullptr;
    collections::CollectionsBloc::SearchableTextReader texts;
    // Without a search index the reader stays an empty function, and the bloc is made all the
    // same.
    if (index) {
      texts = [index](const std::string& projectId) -> std::optional<collections::SearchableTexts> {
        auto rows = index->searchableDocuments(projectId);
        // A failed read gives no value, which differs from a project without documents: that one
        // gives an empty map.
        if (!rows) return std::nullopt;
        collections::SearchableTexts out;
        // The texts are moved and not copied, as rows is local and not used again.
        for (auto& row : rows.value()) out.emplace(row.id, std::move(row.searchableText));
        return out;
      };
    }
    return std::make_shared<collections::CollectionsBloc>(getIt.get<collections::CollectionRepository>(),
                                                          std::move(texts));
  });
  getIt.registerFactory<ai::AiChatBloc>([] {
    ai::AiChatBlocServices services;
    services.config = getIt.get<ai::AiConfigRepository>();
    services.budget = getIt.get<ai::AiBudgetCubit>();
    // The backend is made anew for each chat. The other services are singletons, so several chats
    // draw on one budget and one history.
    services.backend = ai::makeSupabaseChatBackend();
    services.context = getIt.get<ai::AiContextService>();
    services.history = getIt.get<ai::ChatHistoryRepository>();
    services.sessions = getIt.get<ai::AiSessionService>();
    services.executor = getIt.get<ai::AiToolExecutor>();
    services.registry = getIt.get<ai::AiToolRegistry>();
    return std::make_shared<ai::AiChatBloc>(std::move(services));
  });
  getIt.registerFactory<research::ResearchBloc>(
      [] { return std::make_shared<research::ResearchBloc>(getIt.get<research::ResearchRepository>()); });
  getIt.registerFactory<timeline::TimelineBloc>(
      [] { return std::make_shared<timeline::TimelineBloc>(getIt.get<timeline::TimelineRepository>()); });
  getIt.registerFactory<calendar::CalendarBloc>([] {
    return std::make_shared<calendar::CalendarBloc>(
        getIt.get<calendar::CalendarRepository>(), [](const database::DatabaseError& error) {
          // The screens get the sanitized text of a database error and not the original one.
          return sanitizeErrorForDisplay(QString::fromStdString(error.message())).toStdString();
        });
  });
  getIt.registerFactory<graph_view::GraphBloc>(
      [] { return std::make_shared<graph_view::GraphBloc>(getIt.get<graph_view::GraphAssembler>()); });
  getIt.registerFactory<quick_switcher::QuickSwitcherCubit>([] {
    // A new service for each cubit, over the shared repositories.
    auto service = std::make_shared<quick_switcher::QuickSwitcherService>(
        getIt.get<characters::CharacterRepository>(), getIt.get<locations::LocationRepository>(),
        getIt.get<idea_boards::IdeaBoardRepository>());
    return std::make_shared<quick_switcher::QuickSwitcherCubit>(std::move(service));
  });
  // The bookmarks panel makes its own; this one is for other callers.
  getIt.registerFactory<bookmarks::BookmarksBloc>(
      [] { return std::make_shared<bookmarks::BookmarksBloc>(getIt.get<bookmarks::BookmarkRepository>()); });
  // A grammar holder per editor screen.
  getIt.registerFactory<writing_aids::GrammarBloc>([] {
    // The bloc gets a timer source of its own, while the service behind it is the one for the
    // process.
    return std::make_shared<writing_aids::GrammarBloc>(getIt.get<writing_aids::LanguageToolService>(),
                                                       getIt.get<PreferenceStore>(), makeQtTimerSource());
  });
  getIt.registerFactory<writing_aids::StyleAnalysisCubit>(
      [] { return std::make_shared<writing_aids::StyleAnalysisCubit>(getIt.get<writing_aids::ProWritingAidService>()); });
  getIt.registerFactory<notifications::NotificationsCubit>([] {
    return std::make_shared<notifications::NotificationsCubit>(getIt.get<notifications::NotificationRepository>());
  });
  // The share dialog builds its own; this one is for other callers.
  getIt.registerFactory<collaboration::ShareBloc>(
      [] { return std::make_shared<collaboration::ShareBloc>(getIt.get<collaboration::ShareRepository>()); });
  // Every editor screen gets a holder of its own over the one transport and adapter.
  getIt.registerFactory<collaboration::CoEditingCubit>([] {
    return std::make_shared<collaboration::CoEditingCubit>(getIt.get<collaboration::YjsSyncService>(),
                                                           getIt.get<collaboration::CrdtDocumentAdapter>());
  });
  getIt.registerFactory<collaboration::PresenceCubit>([] { return std::make_shared<collaboration::PresenceCubit>(); });
  getIt.registerFactory<collaboration::TrackChangesBloc>([] {
    return std::make_shared<collaboration::TrackChangesBloc>(getIt.get<collaboration::TrackChangesRepository>());
  });
  getIt.registerFactory<series::SeriesBloc>(
      [] { return std::make_shared<series::SeriesBloc>(getIt.get<series::SeriesRepository>()); });
  getIt.registerFactory<series::ContinuityBloc>(
      [] { return std::make_shared<series::ContinuityBloc>(getIt.get<series::ContinuityRepository>()); });
#ifdef TELLWICK_HAS_SPEECH
  getIt.registerFactory<read_aloud::TtsCubit>(
      [] { return std::make_shared<read_aloud::TtsCubit>(getIt.get<read_aloud::TtsService>()); });
#endif
  getIt.registerFactory<goals::DailyGoalCubit>(
      [] { return std::make_shared<goals::DailyGoalCubit>(getIt.get<goals::GoalRepository>()); });
}

// Step 7: lazy singletons, in this order.
void registerSettingsCubits() {
  // Developer mode: TELLWICK_DEV_MODE=1 at start, read once; nothing else turns it on.
  const bool devMode = qEnvironmentVariable("TELLWICK_DEV_MODE") == QLatin1String("1");
  // Only the exact value 1 counts, so "true" leaves developer mode off. The result is captured
  // here, so a change of the environment before the first lookup has no effect.
  getIt.registerLazySingleton<settings::DevModeCubit>(
      [devMode] { return std::make_shared<settings::DevModeCubit>(devMode); });
  getIt.registerLazySingleton<settings::SyncSettingsCubit>([] {
    // The dependencies are drawn from the process's sync service, so the settings act on the same
    // instance that start-up configured.
    return std::make_shared<settings::SyncSettingsCubit>(
        settings::SyncSettingsDependencies::of(sync::SyncService::instance(), getIt.get<PreferenceStore>()));
  });
  getIt.registerLazySingleton<settings::DyslexiaSettingsCubit>(
      [] { return std::make_shared<settings::DyslexiaSettingsCubit>(getIt.get<PreferenceStore>()); });
  getIt.registerLazySingleton<FontCubit>(
      [] { return std::make_shared<FontCubit>(getIt.get<PreferenceStore>()); });
  getIt.registerLazySingleton<settings::ReadingGuideSettingsCubit>(
      [] { return std::make_shared<settings::ReadingGuideSettingsCubit>(getIt.get<PreferenceStore>()); });
  getIt.registerLazySingleton<editing::PinnedToolbarCubit>(
      [] { return std::make_shared<editing::PinnedToolbarCubit>(getIt.get<PreferenceStore>()); });
  getIt.registerLazySingleton<tutorials::TutorialCubit>([] {
    // Takes the auth service beside the preferences; it is there by now because the backend step
    // registers it even when offline.
    return std::make_shared<tutorials::TutorialCubit>(getIt.get<PreferenceStore>(), getIt.get<auth::AuthService>());
  });
}

}  // namespace

// Runs the whole start-up and returns one future for its outcome. It fails when the local database
// cannot be opened or when the preparation was stopped; an unreachable backend is no failure. The
// later steps are continuations on the application object, so the call returns early and needs a
// running event loop to finish. They hold copies of options for that reason.
QFuture<Outcome> configureDependencies(DependencyOptions options) {
  registerPlatform(options);
  registerSecurity(options);
  // Lifts the refusal that an earlier stopLibraryPreparation() left behind; without this each
  // start() would answer stopped.
  libraryPreparation().allow();
  // Begins as a finished, empty result, so there is a valid future to wait on in any case. It sits
  // behind a shared pointer because registerSupabase replaces it in a continuation, after this
  // function has returned.
  auto prepared = std::make_shared<QFuture<LibraryPrepared>>(QtFuture::makeReadyFuture(LibraryPrepared{}));
  return registerSupabase(options, prepared)
      .then(startupContext(),
            [options, prepared](const Outcome& backend) -> QFuture<Outcome> {
              // Only a failed local open arrives here as an error; then nothing further is
              // registered.
              if (!backend) return QtFuture::makeReadyFuture(backend);
              // The backend step is over at this point, and this waits for the repairs too, so
              // registration begins when the slower of the two is done. With a backend that
              // answers after 2 seconds and repairs that take 5, it begins after about 5.
              return prepared->then(startupContext(), [options](const LibraryPrepared& prepared) -> Outcome {
                    // Two tests for two moments: stopped covers a run that was broken off, and
                    // refusing() covers a stop that came after the run had finished but before
                    // this continuation got its turn.
                    if (prepared.stopped || libraryPreparation().refusing()) {
                      return fail(sync::SyncError::state("the library open was stopped: the application is quitting"));
                    }
                    // From here on everything runs in one go on the UI thread. The database and
                    // the repositories must be registered before the preference moves, which look
                    // several of them up at once.
                    registerDatabase(prepared, options.libraryRepairProgress);
                    registerRepositories(options);
                    runSharedPrefsMigrations();
                    // Only the open's repairs are shown; later ones run behind the screens.
                    getIt.get<AppDatabase>()->setRepairProgress(nullptr);
                    // Comes after the moves, so no state holder can be made over preferences that
                    // have not been moved yet.
                    registerBlocs();
                    registerSettingsCubits();
                    // Feedback kept while offline goes at the first signed-in start; not awaited.
                    (void)getIt.get<feedback::FeedbackRepository>()->sendStoredEntries();
                    return Outcome();
                  });
            })
      .unwrap();
}

// Blocks until the worker thread has ended. Preparations stay refused until the next
// configureDependencies(), and a start-up still under way ends with an error.
void stopLibraryPreparation() { libraryPreparation().stop(); }

}  // namespace tellwick
