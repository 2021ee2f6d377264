/*
 * Maps a connection state and a pending count to words, an icon and a colour, and words the
 * tooltip and the spoken value. SyncStatus reads its headline from syncStateLook(), so both follow
 * one table. The functions keep no state, and the current time is passed in, which makes the age
 * texts depend on their arguments alone.
 */
#include "core/widgets/sync_status.h"

#include <QPalette>

namespace tellwick {

namespace {

QString pendingText(int count) {
  // Only exactly 1 is singular, so 0 would read "0 pending changes".
  return QString::number(count) + QStringLiteral(" pending change") + (count == 1 ? QString() : QStringLiteral("s"));
}

// The unit is passed in the singular, and the plural "s" is added here.
QString ago(qint64 count, const char* unit) {
  return QString::number(count) + QLatin1Char(' ') + QLatin1String(unit) + (count == 1 ? QString() : QStringLiteral("s")) +
         QStringLiteral(" ago");
}

}  // namespace

SyncStateLook syncStateLook(sync::SyncConnectionState state, int pendingChanges) {
  using S = sync::SyncConnectionState;
  switch (state) {
    case S::disconnected:
      return {QStringLiteral("Offline"), QStringLiteral("Double-click to reconnect and sync."), QStringLiteral("cloud_off"),
              SyncLookColor::outline, false};
    case S::connecting:
      return {QStringLiteral("Connecting..."), QStringLiteral("Sync is in progress."), QStringLiteral("sync"),
              SyncLookColor::primary, true};
    case S::connected:
      // Connected is the one state where the count matters; elsewhere the look stays the same
      // whatever is pending.
      if (pendingChanges > 0) {
        return {QStringLiteral("Syncing..."), QStringLiteral("Double-click to sync now."), QStringLiteral("sync"),
                SyncLookColor::primary, true};
      }
      return {QStringLiteral("Synced"), QStringLiteral("Double-click to sync now."), QStringLiteral("cloud_done"),
              SyncLookColor::green, false};
    case S::paused:
      return {QStringLiteral("Paused"), QStringLiteral("Double-click to resume sync."),
              QStringLiteral("pause_circle_outline"), SyncLookColor::secondary, false};
    case S::error:
      return {QStringLiteral("Sync Error"), QStringLiteral("Double-click to retry sync."), QStringLiteral("error_outline"),
              SyncLookColor::error, false};
  }
  // Reached only by a value outside the enumerators. The call ends at once because disconnected
  // has its own case.
  return syncStateLook(S::disconnected);
}

QColor syncLookColor(SyncLookColor color, const QPalette& palette) {
  switch (color) {
    case SyncLookColor::outline: return palette.color(QPalette::Dark);
    case SyncLookColor::primary: return palette.color(QPalette::Highlight);
    // A fixed colour, so it doesn't follow the palette.
    case SyncLookColor::green: return QColor(0x4C, 0xAF, 0x50);
    case SyncLookColor::secondary: return palette.color(QPalette::Mid);
    case SyncLookColor::error: return palette.color(QPalette::BrightText);
  }
  return palette.color(QPalette::Dark);
}

// Lines without data are left out. Connected with one pending change and a sync 120 seconds ago
// gives "Syncing...", "Last sync: 2 minutes ago" and "1 pending change".
QString SyncStatus::tooltip(const DateTime& now) const {
  QString text = look().headline;
  if (lastSyncTime) text += QStringLiteral("\nLast sync: ") + formatTime(*lastSyncTime, now);
  if (pendingChanges > 0) text += QLatin1Char('\n') + pendingText(pendingChanges);
  if (errorMessage) text += QStringLiteral("\nError: ") + *errorMessage;
  return text;
}

std::optional<QString> SyncStatus::accessibleValue() const {
  // The order sets the priority: moving data hides an error, and an error hides "All changes
  // synced". An empty message counts as no error.
  if (pendingChanges > 0) return pendingText(pendingChanges);
  // Connected with uploads waiting for the sign-in: not "all synced".
  if (errorMessage && !errorMessage->isEmpty()) return *errorMessage;
  if (state == sync::SyncConnectionState::connected) return QStringLiteral("All changes synced");
  return std::nullopt;
}

QString SyncStatus::formatTime(const DateTime& time, const DateTime& now) {
  // Whole units are cut off, not rounded: 119 seconds read "1 minute ago", 7199 read "1 hour ago".
  // A time later than now gives zero or a negative number and reads "Just now".
  const qint64 seconds = (now.microsecondsSinceEpoch() - time.microsecondsSinceEpoch()) / 1'000'000;
  if (seconds < 60) return QStringLiteral("Just now");
  if (seconds < 60 * 60) return ago(seconds / 60, "minute");
  if (seconds < 24 * 60 * 60) return ago(seconds / 3600, "hour");
  return ago(seconds / 86400, "day");
}

}  // namespace tellwick
