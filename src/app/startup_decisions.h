#pragma once

// The two decisions start-up takes from the ".env" configuration (already
// loaded by SupabaseService::loadEnv) before it fills the locator: whether
// backend sign-in is available and whether cloud sync is on. Each logs its
// reason as one line.

#include <functional>

#include "platform/prefs/preference_store.h"
#include "platform/result/result.h"

namespace tellwick {

// SupabaseService::areAuthCredentialsConfigured(), logged as "Supabase auth
// enabled: credentials configured" or "Supabase auth disabled: credentials
// not configured".
bool shouldEnableSupabaseAuth();

// Opens the preference store; asked only once the configuration allows sync.
using PreferenceOpener = std::function<Result<PreferenceStore*, PreferenceError>()>;

// On only when CLOUD_SYNC_ENABLED is "true", all three addresses and keys are
// configured and the user's "cloud_sync_enabled" is not false (an absent one
// is stored as true). Never fails: a store failure turns sync off.
bool shouldEnableCloudSync(const PreferenceOpener& openPreferences);

}  // namespace tellwick
