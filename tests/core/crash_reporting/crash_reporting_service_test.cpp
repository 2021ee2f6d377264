/*
 * Checks that crash reporting starts the app through a callback and keeps the user's opt-in flag
 * in a preference store. The first test holds the app open with a promise and watches the returned
 * future before and after the app ends. The second reads prepared stores, then writes and rereads
 * a fresh one.
 */
#include "core/crash_reporting/crash_reporting_service.h"
#include "platform/prefs/in_memory_preference_store.h"

#include <QPromise>
#include <gtest/gtest.h>

namespace tellwick {
namespace {

// The runner runs once, and the answer (always false) waits for the app.
TEST(CrashReportingService, RunsTheAppOnceAndAnswersFalseWhenItEnds) {
  int runs = 0;
  QPromise<void> app;
  app.start();
  // The callback has run by the time initialize() returns, which is why runs is checked before the
  // promise is finished.
  QFuture<bool> answer = CrashReportingService::initialize([&] {
    ++runs;
    return app.future();
  });
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(answer.isFinished());
  app.finish();
  answer.waitForFinished();
  EXPECT_FALSE(answer.result());
  EXPECT_EQ(runs, 1);
}

TEST(CrashReportingService, OptInIsStoredAndReadBack) {
  struct Case {
    const char* name;
    std::map<std::string, PreferenceValue> stored;
    std::optional<bool> expected;  // none: a read error
  };
  const Case cases[] = {
      {"nothing stored", {}, false},
      {"opted in", {{kCrashReportingOptInPreference, true}}, true},
      {"opted out", {{kCrashReportingOptInPreference, false}}, false},
      {"a text where a flag belongs", {{kCrashReportingOptInPreference, std::string("yes")}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InMemoryPreferenceStore store(c.stored);
    const auto read = CrashReportingService::isOptedIn(store);
    // A value of the wrong type must be reported as an error, not read as opted out.
    ASSERT_EQ(read.ok(), c.expected.has_value());
    if (c.expected) {
      EXPECT_EQ(read.value(), *c.expected);
    }
  }
  InMemoryPreferenceStore store;
  ASSERT_TRUE(CrashReportingService::setOptIn(store, true).ok());
  EXPECT_TRUE(CrashReportingService::isOptedIn(store).value());
  ASSERT_TRUE(CrashReportingService::setOptIn(store, false).ok());
  EXPECT_FALSE(CrashReportingService::isOptedIn(store).value());
}

}  // namespace
}  // namespace tellwick
