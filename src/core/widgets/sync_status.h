#pragma once

// What both sync indicators show of a connection state: one table of
// headlines, screen-reader hints, icons and colours, so the project top bar
// and the projects home never disagree. `SyncStatus` is the value the
// projects home's indicator displays.

#include <QColor>
#include <QString>

#include <optional>

#include "core/sync/sync_connection_state.h"
#include "platform/time/date_time.h"

class QPalette;

namespace tellwick {

// The theme role an indicator's icon is drawn in; `green` is fixed.
enum class SyncLookColor { outline, primary, green, secondary, error };

struct SyncStateLook {
  QString headline;  // "Offline", "Syncing...", …
  QString hint;      // for screen readers: what a tap does
  QString iconName;  // Material icon name
  SyncLookColor color = SyncLookColor::outline;
  bool spins = false;
};

// Connected with data moving reads "Syncing..." and spins; the compact
// indicator never counts activity and asks with 0.
SyncStateLook syncStateLook(sync::SyncConnectionState state, int pendingChanges = 0);

// The palette roles the application theme sets for outline, primary,
// secondary and error.
QColor syncLookColor(SyncLookColor color, const QPalette& palette);

struct SyncStatus {
  sync::SyncConnectionState state = sync::SyncConnectionState::disconnected;
  std::optional<DateTime> lastSyncTime;
  std::optional<QString> errorMessage;
  int pendingChanges = 0;

  SyncStateLook look() const { return syncStateLook(state, pendingChanges); }
  // The headline, then "Last sync: …", "<n> pending change(s)", "Error: …" lines.
  QString tooltip(const DateTime& now) const;
  // "<n> pending change(s)", "All changes synced", the error, or none.
  std::optional<QString> accessibleValue() const;

  // "Just now", "<n> minute(s) ago", "<n> hour(s) ago", "<n> day(s) ago".
  static QString formatTime(const DateTime& time, const DateTime& now);

  friend bool operator==(const SyncStatus&, const SyncStatus&) = default;
};

}  // namespace tellwick
