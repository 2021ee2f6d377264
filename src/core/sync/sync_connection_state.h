#pragma once

// The connection state of cloud sync and the sync engine's own status.

#include <optional>
#include <string_view>

#include "platform/time/date_time.h"

namespace tellwick::sync {

enum class SyncConnectionState { disconnected, connecting, connected, paused, error };

std::string_view name(SyncConnectionState state);

struct PowerSyncStatus {
  bool connected = false;
  bool uploading = false;
  bool downloading = false;
  std::optional<DateTime> lastSyncedAt;  // none before the first completed sync

  friend bool operator==(const PowerSyncStatus&, const PowerSyncStatus&) = default;
};

}  // namespace tellwick::sync
