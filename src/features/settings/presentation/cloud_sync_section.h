#pragma once

// The Cloud Sync section: the switch (or why there is none), the notice
// cards, the sign-in hint, "Sync Now" / "Force Reconnect", "Reset Sync
// Cache", the changes the backend refused for access (each sent again or let
// go) and, while the database runs unencrypted, a warning card. It is
// rebuilt on every sync-settings and sign-in state; a new state carrying an
// error shows it once in an error bar with "Dismiss".

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/sync/local_database_open_result.h"
#include "core/sync/upload_queue.h"
#include "platform/stream/stream.h"

class QVBoxLayout;

namespace tellwick::auth {
class AuthBloc;
}

namespace tellwick::settings {

class SyncSettingsCubit;
struct SyncSettingsState;

// The changes the backend refused for access: listed with "Send Again"
// (queued anew) and "Let Go" (forgotten; the local row stays).
struct SkippedChangesAccess {
  std::function<std::vector<sync::SkippedChange>()> list;
  std::function<void(const sync::SkippedChange& change, bool sendAgain)> settle;
  // The row's title or name as the writer knows it; empty when it has none.
  std::function<QString(const sync::SkippedChange& change)> name;
};

// "Chapter One (document, change): not allowed for your account".
QString describeSkippedChange(const sync::SkippedChange& change, const QString& name);

struct CloudSyncSectionDeps {
  // Null: nobody is signed in.
  std::shared_ptr<auth::AuthBloc> authBloc;
  // Opens a location ("/auth/sign-in").
  std::function<void(const QString& location)> push;
  // How the local database was opened; none while not known.
  std::function<std::optional<sync::LocalDatabaseOpenResult>()> databaseOpenResult;
  std::optional<SkippedChangesAccess> skippedChanges;
};

class CloudSyncSection : public QWidget {
  Q_OBJECT

 public:
  CloudSyncSection(SyncSettingsCubit& cubit, CloudSyncSectionDeps deps, QWidget* parent = nullptr);

 private:
  void rebuild();
  void onState(const SyncSettingsState& state);
  bool signedIn() const;
  void confirmResetSyncCache();
  void confirmResetWithChangesWaiting(std::int64_t waiting);
  void showSetupDialog();

  SyncSettingsCubit& cubit_;
  CloudSyncSectionDeps deps_;
  QWidget* content_ = nullptr;
  Subscription syncSubscription_;
  Subscription authSubscription_;
};

}  // namespace tellwick::settings
