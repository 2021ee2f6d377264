#pragma once

// The Account section, shown (with its own header and divider) only while
// the build carries usable backend addresses: sign in, who is signed in,
// the display name, sign out and account deletion. Signing in, out and
// deleting are AuthBloc's work; the section sends it events.

#include <QFuture>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "platform/stream/stream.h"

namespace tellwick::auth {
class AuthBloc;
class UserProfileRepository;
}

namespace tellwick::settings {

class SettingsTile;
class SyncSettingsCubit;

// The signed-in user's display name in the user profile.
struct DisplayNameStore {
  // The stored name; none without a profile or a name.
  std::function<QFuture<std::optional<QString>>()> load;
  // Stores the name and answers the profile's name afterwards; none when no
  // profile is known (nothing changed).
  std::function<QFuture<std::optional<QString>>(const QString& name)> update;

  // The signed-in user's profile: the backend's row, else the offline copy.
  static DisplayNameStore of(std::shared_ptr<auth::UserProfileRepository> profiles);
};

// "Display Name": loads once when made, edits in a dialog.
class ProfileDisplayNameTile : public QWidget {
  Q_OBJECT

 public:
  explicit ProfileDisplayNameTile(DisplayNameStore store, QWidget* parent = nullptr);

  SettingsTile* tile() const { return tile_; }
  // Opens the edit dialog.
  void editDisplayName();

 private:
  void render();

  DisplayNameStore store_;
  std::optional<QString> displayName_;
  bool loading_ = true;
  SettingsTile* tile_ = nullptr;
};

struct AccountSectionDeps {
  std::shared_ptr<auth::AuthBloc> authBloc;
  std::function<void(const QString& location)> push;
  // Unset: no display-name row.
  std::optional<DisplayNameStore> displayName;
};

class AccountSection : public QWidget {
  Q_OBJECT

 public:
  AccountSection(SyncSettingsCubit& sync, AccountSectionDeps deps, QWidget* parent = nullptr);

 private:
  void rebuild();
  void confirmSignOut();
  void confirmSignOutWithChangesWaiting(std::int64_t waiting);
  void confirmDeleteAccount();

  SyncSettingsCubit& sync_;
  AccountSectionDeps deps_;
  QWidget* content_ = nullptr;
  Subscription syncSubscription_;
  Subscription authSubscription_;
};

}  // namespace tellwick::settings
