/*
 * Settles whether cloud sync is on: a stored choice is read first, and the configuration counts
 * only when there is none.
 */
#include "core/backend/cloud_sync_preference_policy.h"

namespace tellwick {

Result<bool, PreferenceError> CloudSyncPreferencePolicy::resolveUserPreference(bool syncEnabledInEnv,
                                                                               bool credentialsConfigured,
                                                                               PreferenceStore& preferences) {
  auto stored = preferences.getBool(kCloudSyncEnabledPreference);
  if (!stored) return fail(stored.error());
  if (stored->has_value()) return **stored;
  if (!syncEnabledInEnv || !credentialsConfigured) return false;
  // The answer is true only after the write succeeds, so a failed write surfaces as an error.
  if (auto written = preferences.setBool(kCloudSyncEnabledPreference, true); !written) return fail(written.error());
  return true;
}

}  // namespace tellwick
