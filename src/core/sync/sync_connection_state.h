#pragma once

// The connection state of cloud sync and the sync engine's own status.

#include <optional>
#include <string>
#include <string_view>

#include "platform/time/date_time.h"

namespace tellwick::sync {

enum class SyncConnectionState { disconnected, connecting, connected, paused, error };

std::string_view name(SyncConnectionState state);

struct PowerSyncStatus {
  bool connected = false;
  bool connecting = false;
  bool uploading = false;
  bool downloading = false;
  std::optional<DateTime> lastSyncedAt;  // none before the first completed sync
  bool hasSynced = false;                // a whole download has been applied
  std::optional<std::string> uploadError;
  std::optional<std::string> downloadError;

  friend bool operator==(const PowerSyncStatus&, const PowerSyncStatus&) = default;
};

}  // namespace tellwick::sync
