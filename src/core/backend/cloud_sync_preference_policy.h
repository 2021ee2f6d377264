#pragma once

// The user's cloud-sync choice, "cloud_sync_enabled" in the preference
// store. Sync is on by default once the build allows it: the first start
// that finds the configuration complete stores true.

#include "platform/prefs/preference_store.h"
#include "platform/result/result.h"

namespace tellwick {

inline constexpr char kCloudSyncEnabledPreference[] = "cloud_sync_enabled";

class CloudSyncPreferencePolicy {
 public:
  CloudSyncPreferencePolicy() = delete;

  // The stored boolean when there is one. None stored: with both facts true
  // it stores true and answers true, otherwise it answers false and writes
  // nothing. A stored value of another type, or a failed write, is the
  // store's error.
  static Result<bool, PreferenceError> resolveUserPreference(bool syncEnabledInEnv, bool credentialsConfigured,
                                                             PreferenceStore& preferences);
};

}  // namespace tellwick
