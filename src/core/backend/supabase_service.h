#pragma once

// The backend's configuration and client, held process-wide (static members
// only). The configuration comes from the ".env" file compiled into the
// application's resources; without one it is empty and the application runs
// offline. The client is the backend's address and public key, checked once
// against the backend's health endpoint, and the remote procedure calls made
// through it.
//
// A generation counter, advanced by every initialisation and by every switch
// to offline mode, keeps an initialisation that finishes after the switch
// from installing its client. Everything runs on the UI thread.

#include <QFuture>
#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "core/backend/auth_client.h"
#include "core/backend/rest_client.h"
#include "platform/json/json_fwd.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

class QNetworkAccessManager;

namespace tellwick {

class BackendHttp;
class RealtimeClient;
class TimerSource;

inline constexpr char kEnvResourcePath[] = ":/backend/.env";

inline constexpr char kSupabaseUrlKey[] = "SUPABASE_URL";
inline constexpr char kSupabaseAnonKeyKey[] = "SUPABASE_ANON_KEY";
inline constexpr char kPowerSyncUrlKey[] = "POWERSYNC_URL";
inline constexpr char kCloudSyncEnabledKey[] = "CLOUD_SYNC_ENABLED";

// A value counts as unset when it contains its key's placeholder anywhere.
inline constexpr char kSupabaseUrlPlaceholder[] = "your-project-id";
inline constexpr char kSupabaseAnonKeyPlaceholder[] = "your-anon-key";
inline constexpr char kPowerSyncUrlPlaceholder[] = "your-instance";
inline constexpr char kPowerSyncUrlNotConfigured[] = "not-configured";

inline constexpr char kSupabaseNotAvailableMessage[] =
    "Supabase client is not available. Either initialize with credentials or check isAvailable first.";

enum class SupabaseErrorKind {
  config,        // configuration missing, or the client could not be set up
  notAvailable,  // the client was asked for while none exists
  request,       // a call through the client failed; the text carries the backend's code
};

struct SupabaseError {
  SupabaseErrorKind kind = SupabaseErrorKind::request;
  QString message;

  // "SupabaseConfigException: <message>", "SupabaseNotAvailableException:
  // <message>", or the message alone for a failed request. May echo what the
  // backend said: redact before logging.
  QString toString() const;
};

// What the client runs on; each unset one takes the real thing (the
// system key store, Qt timers, the system clock, the desktop's browser).
struct SupabaseDependencies {
  std::shared_ptr<SecureStore> secureStore;
  std::shared_ptr<TimerSource> timers;
  std::shared_ptr<WallClock> wallClock;
  std::shared_ptr<BrowserLauncher> browser;
};

// The backend's address and public key, with the calls made through them:
// auth and its session, tables, server functions, remote procedures.
class SupabaseClient {
 public:
  SupabaseClient(QString url, QString anonKey, QNetworkAccessManager* network,
                 const SupabaseDependencies& dependencies = {});
  SupabaseClient(const SupabaseClient&) = delete;
  SupabaseClient& operator=(const SupabaseClient&) = delete;

  // Without a trailing "/".
  const QString& url() const { return url_; }

  // POSTs `params` as JSON to "<url>/rest/v1/rpc/<name>" with the public key
  // as "apikey" and as the bearer token; answers the decoded JSON result
  // (null for an empty body). Finishes on this thread; never throws.
  QFuture<Result<Json, SupabaseError>> rpc(const QString& name, const Json& params) const;

  AuthClient& auth() const { return *auth_; }
  // Table calls and server functions with the current session's token.
  RestClient& rest() const { return *rest_; }
  // Broadcast channels, joined with the current session's token.
  const std::shared_ptr<RealtimeClient>& realtime() const { return realtime_; }

 private:
  QString url_;
  QString anonKey_;
  QPointer<QNetworkAccessManager> network_;
  std::shared_ptr<BackendHttp> http_;
  std::shared_ptr<AuthClient> auth_;
  std::unique_ptr<RestClient> rest_;
  std::shared_ptr<RealtimeClient> realtime_;
  Subscription tokenUpdates_;
};

class SupabaseService {
 public:
  SupabaseService() = delete;

  // Reads the compiled-in ".env" once per process; later calls return at
  // once. In a build with TELLWICK_TEST_HOOKS, the file named by
  // TELLWICK_TEST_ENV_FILE takes the resource's place when it is set. No file: an empty configuration, silently. An unusable file (an
  // empty one, say): "SupabaseService: Failed to load .env, offline mode:
  // <error>" and an empty configuration. Never fails.
  static void loadEnv();
  // The same with the file's text given directly; nullopt stands for no
  // file. Replaces whatever was loaded (tests).
  static void loadEnvFromText(const std::optional<QString>& text);
  static bool isEnvLoaded();

  // The key's value; none before loading, for a missing key and for an
  // empty value.
  static std::optional<QString> readConfigValue(const QString& key);
  // SUPABASE_URL and SUPABASE_ANON_KEY set and free of their placeholders.
  static bool areAuthCredentialsConfigured();
  // The same, and POWERSYNC_URL set and free of "your-instance".
  static bool areCredentialsConfigured();
  // CLOUD_SYNC_ENABLED, lower-cased, is "true".
  static bool isCloudSyncEnabledInEnv();
  // POWERSYNC_URL, or none when unset or holding either placeholder.
  static std::optional<QString> powersyncUrl();

  // Sets up the client: the configuration is checked, the backend's health
  // endpoint must answer 2xx, and the stored session is restored before the
  // attempt succeeds. Concurrent calls share one attempt; a ready client
  // answers at once. A failure is recorded as the last initialisation error.
  static QFuture<Result<void, SupabaseError>> initialize();
  // initialize() that never fails: on failure it logs "SupabaseService:
  // Initialization failed, falling back to offline mode: <error>", switches
  // to offline mode and answers false. Also false when the attempt was
  // overtaken by offline mode.
  static QFuture<bool> tryInitialize();
  // tryInitialize()'s answer, or none when `bound` passes first. While the
  // stored session is read from the key store, the bound starts over: the
  // restore's wait for the key store has a bound of its own.
  static QFuture<std::optional<bool>> tryInitializeWithin(std::chrono::milliseconds bound);
  // Advances the generation, marks the service decided and drops the client
  // (with its session, also one still being restored).
  static void enterOfflineMode();

  // Decided and holding a client.
  static bool isAvailable();
  // The signed-in user of the client's session; none without either.
  static std::optional<AuthUser> currentUser();
  static bool isAuthenticated();
  // The client's auth events, the latest first; none without a client.
  static std::optional<Stream<AuthEvent>> authStateChanges();
  // An initialisation attempt is still running (also one that will be dropped).
  static bool isInitializing();
  static Result<std::shared_ptr<SupabaseClient>, SupabaseError> requireClient();
  // requireClient() followed by its rpc().
  static QFuture<Result<Json, SupabaseError>> rpc(const QString& name, const Json& params);

  // The text of the latest initialisation failure; none after a success or
  // before any attempt.
  static std::optional<QString> lastInitializationError();

  // Used by the clients made from now on (tests; the real ones otherwise).
  static void setDependencies(SupabaseDependencies dependencies);

  // Forgets configuration, client and attempts (tests); keeps the dependencies.
  static void resetForTesting();
};

}  // namespace tellwick
