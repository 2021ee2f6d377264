/*
 * Turns the runner's finished future into a constant false and reads or writes a single
 * preference; a failed read reaches the caller as an error, while an absent value counts as not
 * opted in.
 */
#include "core/crash_reporting/crash_reporting_service.h"

namespace tellwick {

QFuture<bool> CrashReportingService::initialize(const AppRunner& appRunner) {
  return appRunner().then([] { return false; });
}

Result<bool, PreferenceError> CrashReportingService::isOptedIn(const PreferenceStore& preferences) {
  auto stored = preferences.getBool(kCrashReportingOptInPreference);
  if (!stored) return fail(stored.error());
  return stored->value_or(false);
}

Result<void, PreferenceError> CrashReportingService::setOptIn(PreferenceStore& preferences, bool optedIn) {
  return preferences.setBool(kCrashReportingOptInPreference, optedIn);
}

}  // namespace tellwick
