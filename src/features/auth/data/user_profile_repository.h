#pragma once

// The signed-in user's profile: read from the backend's `user_profiles` when
// it can be reached, else from the last copy kept under the preference
// "user_profile"; the display name changed on both. No call fails toward its
// caller: backend failures fall back to the local copy, local ones answer
// none, and each is logged by its kind (never with the profile's contents).

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "features/auth/domain/entities/user_profile.h"

namespace tellwick {
class PreferenceStore;
class RestClient;
struct AuthUser;
}  // namespace tellwick

namespace tellwick::auth {

inline constexpr char kUserProfilePreference[] = "user_profile";

struct UserProfileDependencies {
  std::shared_ptr<PreferenceStore> preferences;  // must be set
  std::function<bool()> backendAvailable;
  // The signed-in user's id and e-mail address, or none.
  std::function<std::optional<::tellwick::AuthUser>()> currentUser;
  // The backend's table calls; null when there is no client.
  std::function<RestClient*()> rest;
  // Local now; unset, the system clock.
  std::function<DateTime()> clock;

  // Over SupabaseService.
  static UserProfileDependencies standard(std::shared_ptr<PreferenceStore> preferences);
};

class UserProfileRepository {
 public:
  explicit UserProfileRepository(UserProfileDependencies dependencies);
  ~UserProfileRepository();

  QFuture<std::optional<UserProfile>> getProfile();
  // The updated profile, also when the backend could not be reached; none
  // (and nothing stored) when no profile is known anywhere.
  QFuture<std::optional<UserProfile>> updateDisplayName(const QString& displayName);

  const std::optional<UserProfile>& cachedProfile() const { return cached_; }

 private:
  std::optional<UserProfile> loadLocal(const std::optional<::tellwick::AuthUser>& user);
  void saveLocal(const UserProfile& profile);
  std::optional<::tellwick::AuthUser> signedInUser() const;
  RestClient* reachableBackend() const;
  DateTime now() const;

  UserProfileDependencies deps_;
  std::optional<UserProfile> cached_;
  // Continuations end with the repository.
  std::unique_ptr<QObject> context_;
};

}  // namespace tellwick::auth
