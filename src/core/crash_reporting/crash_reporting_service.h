#pragma once

// Runs the application and keeps the user's crash-report choice. No crash
// report is collected or sent anywhere, and the stored choice has no effect
// on start-up; the settings screen shows and changes it.

#include <QFuture>
#include <functional>

#include "platform/prefs/preference_store.h"
#include "platform/result/result.h"

namespace tellwick {

inline constexpr char kCrashReportingOptInPreference[] = "crash_reporting_opt_in";

class CrashReportingService {
 public:
  CrashReportingService() = delete;

  using AppRunner = std::function<QFuture<void>()>;

  // Calls the runner, waits for the future it gives, and answers false. Reads
  // no preference and installs no error hook.
  static QFuture<bool> initialize(const AppRunner& appRunner);

  // The stored "crash_reporting_opt_in"; false when absent.
  static Result<bool, PreferenceError> isOptedIn(const PreferenceStore& preferences);
  static Result<void, PreferenceError> setOptIn(PreferenceStore& preferences, bool optedIn);
};

}  // namespace tellwick
