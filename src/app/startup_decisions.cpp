/*
 * Checks run from cheap to costly, and the first one that fails decides. Sync looks at the
 * environment switch, then the credentials, and only then at the stored user preference.
 */
#include "app/startup_decisions.h"

#include "core/backend/cloud_sync_preference_policy.h"
#include "core/backend/supabase_service.h"
#include "platform/log/debug_log.h"
#include "platform/log/redact.h"

namespace tellwick {

bool shouldEnableSupabaseAuth() {
  const bool configured = SupabaseService::areAuthCredentialsConfigured();
  logDebug(configured ? QStringLiteral("Supabase auth enabled: credentials configured")
                      : QStringLiteral("Supabase auth disabled: credentials not configured"));
  return configured;
}

bool shouldEnableCloudSync(const PreferenceOpener& openPreferences) {
  if (!SupabaseService::isCloudSyncEnabledInEnv()) {
    logDebug(QStringLiteral("Cloud sync disabled: CLOUD_SYNC_ENABLED is not true in .env"));
    return false;
  }
  if (!SupabaseService::areCredentialsConfigured()) {
    logDebug(QStringLiteral("Cloud sync disabled: Credentials not fully configured in .env"));
    return false;
  }
  // Shared by both store failures, opening and reading. The message goes through redactSecrets
  // before it is logged.
  const auto couldNotRead = [](const PreferenceError& error) {
    logDebug(QStringLiteral("Cloud sync disabled: Could not read preferences: ") +
             redactSecrets(QString::fromStdString(error.message)));
    return false;
  };
  auto preferences = openPreferences();
  if (!preferences) return couldNotRead(preferences.error());
  // Both flags are true because the two checks above have already passed. The double dereference
  // takes the pointer out of the result, so an opener that reports success must supply a store
  // that is not null.
  auto choice = CloudSyncPreferencePolicy::resolveUserPreference(true, true, **preferences);
  if (!choice) return couldNotRead(choice.error());
  if (!*choice) {
    logDebug(QStringLiteral("Cloud sync disabled: User preference is false"));
    return false;
  }
  logDebug(QStringLiteral("Cloud sync enabled: All checks passed"));
  return true;
}

}  // namespace tellwick
