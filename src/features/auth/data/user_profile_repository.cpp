/*
 * Keeps a user's profile in the backend table, as JSON in the preferences and in cached_.
 * getProfile() asks the backend when a user is signed in and a client exists, stores the row it
 * gets, and otherwise falls back to loadLocal(). updateDisplayName() starts from a fitting cached
 * profile or from getProfile(), tries the backend and then stores the changed copy locally
 * whatever the backend said. Backend answers are handled in continuations bound to context_, and
 * errors end in a log line, not in the caller's hands.
 */
#include "features/auth/data/user_profile_repository.h"

#include "core/backend/rest_client.h"
#include "core/backend/supabase_service.h"
#include "platform/json/json.h"
#include "platform/log/logger.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::auth {

namespace {

constexpr char kTable[] = "user_profiles";

const Logger& logger() { return Logger::get(QStringLiteral("UserProfileRepository")); }

QFuture<std::optional<UserProfile>> ready(std::optional<UserProfile> profile) {
  return QtFuture::makeReadyFuture(std::move(profile));
}

}  // namespace

UserProfileDependencies UserProfileDependencies::standard(std::shared_ptr<PreferenceStore> preferences) {
  UserProfileDependencies deps;
  deps.preferences = std::move(preferences);
  // These functions ask the service at each call, so a later sign-in or sign-out is seen without
  // building the repository again. The clock stays unset, which makes now() use the system time.
  deps.backendAvailable = [] { return SupabaseService::isAvailable(); };
  deps.currentUser = [] { return SupabaseService::currentUser(); };
  deps.rest = []() -> RestClient* {
    auto client = SupabaseService::requireClient();
    return client ? &client.value()->rest() : nullptr;
  };
  return deps;
}

UserProfileRepository::UserProfileRepository(UserProfileDependencies dependencies)
    : deps_(std::move(dependencies)), context_(std::make_unique<QObject>()) {}

// context_ is declared last and so destroyed first, while the members its continuations use still
// exist.
UserProfileRepository::~UserProfileRepository() = default;

DateTime UserProfileRepository::now() const { return deps_.clock ? deps_.clock() : DateTime::now(); }

std::optional<::tellwick::AuthUser> UserProfileRepository::signedInUser() const {
  return deps_.currentUser ? deps_.currentUser() : std::nullopt;
}

// An unset function counts as an unreachable backend, so null is the one answer callers need to
// test for.
RestClient* UserProfileRepository::reachableBackend() const {
  if (!deps_.backendAvailable || !deps_.backendAvailable() || !deps_.rest) return nullptr;
  return deps_.rest();
}

QFuture<std::optional<UserProfile>> UserProfileRepository::getProfile() {
  const std::optional<::tellwick::AuthUser> user = signedInUser();
  // Without a signed-in user there is no id to select by, so the backend is not asked and whatever
  // local copy exists is accepted.
  RestClient* rest = user ? reachableBackend() : nullptr;
  if (!rest) return ready(loadLocal(user));
  return rest->selectSingle(QLatin1String(kTable), {{QStringLiteral("id"), user->id}})
      .then(context_.get(), [this, user](const Result<std::optional<Json>, RestError>& row) {
        if (!row) {
          logger().warning(QStringLiteral("UserProfileRepository: Supabase fetch failed: ") + row.error().message);
          return loadLocal(user);
        }
        // A missing row is not an error: it falls back to the local copy without a warning.
        if (!row.value()) return loadLocal(user);
        Json copy = *row.value();
        // The signed-in user's address replaces whatever the row holds, before parsing. A row that
        // is not an object is left alone for fromJson() to refuse.
        if (copy.is_object()) copy["email"] = user->email.toStdString();
        auto profile = UserProfile::fromJson(copy, now());
        if (!profile) {
          logger().warning(QStringLiteral("UserProfileRepository: Supabase fetch failed: ") + profile.error());
          return loadLocal(user);
        }
        cached_ = profile.value();
        // Overwrites the stored copy, including one that belongs to another account. A failed save
        // is only logged and the fetched profile is still returned.
        saveLocal(*cached_);
        return cached_;
      });
}

// cached_ changes only when the stored text parses and fits the user; every other way out returns
// none and leaves it as it was.
std::optional<UserProfile> UserProfileRepository::loadLocal(const std::optional<::tellwick::AuthUser>& user) {
  auto stored = deps_.preferences->getString(kUserProfilePreference);
  if (!stored) {
    logger().warning(QStringLiteral("UserProfileRepository: Local load failed: ") +
                     QString::fromStdString(stored.error().message));
    return std::nullopt;
  }
  // A preference that was never written or is empty just means no profile yet, so nothing is
  // logged.
  if (!stored.value() || stored.value()->empty()) return std::nullopt;
  auto json = parseJson(std::string_view(*stored.value()));
  if (!json) {
    logger().warning(QStringLiteral("UserProfileRepository: Local load failed: ") + json.error().message);
    return std::nullopt;
  }
  auto profile = UserProfile::fromJson(json.value(), now());
  if (!profile) {
    logger().warning(QStringLiteral("UserProfileRepository: Local load failed: ") + profile.error());
    return std::nullopt;
  }
  // Another account's copy stays where it is, unused.
  if (user && profile.value().id != user->id) return std::nullopt;
  cached_ = profile.value();
  return cached_;
}

void UserProfileRepository::saveLocal(const UserProfile& profile) {
  auto saved = deps_.preferences->setString(kUserProfilePreference, dumpJson(profile.toJson()));
  if (!saved) {
    logger().warning(QStringLiteral("UserProfileRepository: Local save failed: ") +
                     QString::fromStdString(saved.error().message));
  }
}

QFuture<std::optional<UserProfile>> UserProfileRepository::updateDisplayName(const QString& displayName) {
  const std::optional<::tellwick::AuthUser> user = signedInUser();
  // With user "b" signed in, a cached profile of "a" is passed over and getProfile() is asked
  // instead. With nobody signed in, the cached one is used as it is.
  const bool cacheFits = cached_ && (!user || cached_->id == user->id);
  QFuture<std::optional<UserProfile>> known = cacheFits ? ready(cached_) : getProfile();
  return known
      .then(context_.get(),
            [this, displayName](const std::optional<UserProfile>& profile) -> QFuture<std::optional<UserProfile>> {
              if (!profile) return ready(std::nullopt);
              // One time is taken for both places, so the local copy and the row carry the same
              // update time.
              const DateTime at = now();
              const UserProfile updated = profile->copyWith(displayName, at);
              // Captures the profile by value because it may run in the backend's continuation,
              // after this function has returned.
              const auto keep = [this, updated] {
                cached_ = updated;
                saveLocal(updated);
                return std::optional<UserProfile>(updated);
              };
              // Asked again because getProfile() may have taken a while. The answer decides only
              // whether the backend is tried.
              const std::optional<::tellwick::AuthUser> user = signedInUser();
              const bool wanted = user && deps_.backendAvailable && deps_.backendAvailable();
              // Being signed out or without a backend is an ordinary offline change, kept locally
              // without a warning. An available backend that gives no client is logged below.
              if (!wanted) return ready(keep());
              RestClient* rest = deps_.rest ? deps_.rest() : nullptr;
              if (!rest) {
                logger().warning(QStringLiteral("UserProfileRepository: Supabase update failed: ") +
                                 QString::fromLatin1(kSupabaseNotAvailableMessage));
                return ready(keep());
              }
              // Only the two changed columns are sent, not the whole profile.
              Json values = Json::object();
              values["display_name"] = displayName.toStdString();
              values["updated_at"] = at.toIso8601();
              return rest->update(QLatin1String(kTable), values, {{QStringLiteral("id"), updated.id}})
                  .then(context_.get(), [keep](const Result<void, RestError>& done) {
                    // A failed update is logged and the new name is still kept locally; the next
                    // getProfile() that reads a row replaces it with the backend's value.
                    if (!done) {
                      logger().warning(QStringLiteral("UserProfileRepository: Supabase update failed: ") +
                                       done.error().message);
                    }
                    return keep();
                  });
            })
      .unwrap();
}

}  // namespace tellwick::auth
