/*
 * Turns each connection state into a fixed lower-case word.
 */
#include "core/sync/sync_connection_state.h"

namespace tellwick::sync {

std::string_view name(SyncConnectionState state) {
  switch (state) {
    case SyncConnectionState::disconnected:
      return "disconnected";
    case SyncConnectionState::connecting:
      return "connecting";
    case SyncConnectionState::connected:
      return "connected";
    case SyncConnectionState::paused:
      return "paused";
    case SyncConnectionState::error:
      return "error";
  }
  // Reached only by a value outside the enum, which then reads as disconnected.
  return "disconnected";
}

}  // namespace tellwick::sync
