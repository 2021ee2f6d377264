/*
 * Decides what happens when a stored version of the edited record arrives. The hooks supply the
 * form's state, and the checks run in order: host alive, unsaved edits, newer stamp, not yet
 * warned. Only a version that passes them all brings up the snack bar and a conflict report.
 */
#include "core/widgets/sync_conflict_mixin.h"

#include <chrono>

#include "core/utils/app_snack_bar.h"

namespace tellwick {

SyncConflictMixin::SyncConflictMixin(QWidget* host, QString tableName, SyncConflictHooks hooks)
    : host_(host), table_(std::move(tableName)), hooks_(std::move(hooks)) {}

SyncConflictMixin::Outcome SyncConflictMixin::checkForSyncConflict(const DateTime& remoteUpdatedAt) {
  // A screen already gone shows, takes and records nothing.
  if (!host_) return Outcome::ignored;
  // A missing hook counts as no unsaved edits. The stamp isn't compared on this path.
  if (!hooks_.hasUnsavedChanges || !hooks_.hasUnsavedChanges()) {
    if (hooks_.acceptRemoteVersion) hooks_.acceptRemoteVersion();
    return Outcome::accepted;
  }
  const DateTime local = hooks_.syncEntityUpdatedAt ? hooks_.syncEntityUpdatedAt() : DateTime();
  const qint64 remote = remoteUpdatedAt.toUtc().microsecondsSinceEpoch();
  if (remote <= local.toUtc().microsecondsSinceEpoch()) return Outcome::ignored;
  // Only the latest warned stamp is kept, so a repeat stays quiet while a still later version
  // warns again.
  if (warnedFor_ == remote) return Outcome::warned;
  warnedFor_ = remote;
  const QString name = hooks_.syncEntityDisplayName ? hooks_.syncEntityDisplayName() : QString();
  // The Reload action captures copies instead of this, because it can be pressed after this object
  // is gone.
  const QPointer<QWidget> host = host_;
  auto accept = hooks_.acceptRemoteVersion;
  showAppSnackBar(host_,
                  QStringLiteral("Another device updated \"%1\". Click Reload to accept their changes, or save to keep "
                                 "yours.")
                      .arg(name),
                  SnackBarLevel::warning, std::chrono::seconds(10), true,
                  SnackBarAction{QStringLiteral("Reload"), [host, accept] {
                                   if (host && accept) accept();
                                 }});
  if (hooks_.reportConflict) {
    hooks_.reportConflict({table_, hooks_.syncEntityId ? hooks_.syncEntityId() : QString(), name, local,
                           remoteUpdatedAt});
  }
  return Outcome::warned;
}

}  // namespace tellwick
