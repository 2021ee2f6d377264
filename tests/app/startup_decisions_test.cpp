/*
 * Checks the two startup decisions, whether sign-in and whether cloud sync are on, against a table
 * of .env texts and stored preferences. Each case loads its text into the static SupabaseService,
 * fills a fresh in-memory store, asks both questions in turn, and compares the answers, the logged
 * lines and what the store holds afterwards. The service keeps its state between calls, so it is
 * reset before each case and once at the end.
 */
#include "app/startup_decisions.h"

#include <gtest/gtest.h>

#include "core/backend/supabase_service.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick {
namespace {

QString env(const QString& url, const QString& key, const QString& powersync, const QString& syncSwitch) {
  QString text = QStringLiteral("SUPABASE_URL=%1\nSUPABASE_ANON_KEY=%2\nPOWERSYNC_URL=%3\n").arg(url, key, powersync);
  // A null switch leaves the line out altogether, while an empty but non-null one would still
  // write the name with nothing after it.
  if (!syncSwitch.isNull()) text += QStringLiteral("CLOUD_SYNC_ENABLED=") + syncSwitch + u'\n';
  return text;
}

const QString kUrl = QStringLiteral("https://abc.example.co");
const QString kKey = QStringLiteral("public-anon");
const QString kSync = QStringLiteral("https://sync.example.com");

TEST(StartupDecisionsTest, SignInAndCloudSyncFlagsFollowEnvAndPreference) {
  const char* authOn = "Supabase auth enabled: credentials configured";
  const char* authOff = "Supabase auth disabled: credentials not configured";
  const char* syncSwitchOff = "Cloud sync disabled: CLOUD_SYNC_ENABLED is not true in .env";
  const char* credentialsOff = "Cloud sync disabled: Credentials not fully configured in .env";
  const char* syncOn = "Cloud sync enabled: All checks passed";
  struct Case {
    const char* name;
    std::optional<QString> env;
    std::optional<PreferenceValue> stored;
    bool auth;
    bool sync;
    // One line for each decision, sign-in first, in the order the questions are asked.
    QStringList lines;
    std::optional<PreferenceValue> storedAfter;
    bool storeFails = false;
  };
  // The rows also fix the order of the checks. With no .env the reason given is the switch, not
  // the credentials, so the switch comes first. Any casing of "true" turns it on, while "yes" and
  // "1" do not. A rejected address or key turns both features off; a rejected sync address leaves
  // sign-in on. Only a run that passes those checks writes true for an absent preference, and a
  // stored false or a value of the wrong type is left as it was.
  const Case cases[] = {
      {"no .env", std::nullopt, std::nullopt, false, false, {authOff, syncSwitchOff}, std::nullopt},
      {"TRUE, preference absent is stored as true", env(kUrl, kKey, kSync, "TRUE"), std::nullopt, true, true,
       {authOn, syncOn}, true},
      {"True, preference true", env(kUrl, kKey, kSync, "True"), true, true, true, {authOn, syncOn}, true},
      {"true, preference false is kept", env(kUrl, kKey, kSync, "true"), false, true, false,
       {authOn, "Cloud sync disabled: User preference is false"}, false},
      {"yes", env(kUrl, kKey, kSync, "yes"), std::nullopt, true, false, {authOn, syncSwitchOff}, std::nullopt},
      {"1", env(kUrl, kKey, kSync, "1"), std::nullopt, true, false, {authOn, syncSwitchOff}, std::nullopt},
      {"switch absent", env(kUrl, kKey, kSync, QString()), std::nullopt, true, false, {authOn, syncSwitchOff},
       std::nullopt},
      {"placeholder in the address", env("https://your-project-id.supabase.co", kKey, kSync, "true"), std::nullopt,
       false, false, {authOff, credentialsOff}, std::nullopt},
      {"placeholder in the key", env(kUrl, "your-anon-key", kSync, "true"), std::nullopt, false, false,
       {authOff, credentialsOff}, std::nullopt},
      {"placeholder in the sync address", env(kUrl, kKey, "https://your-instance.example", "true"), std::nullopt,
       true, false, {authOn, credentialsOff}, std::nullopt},
      {"stored preference is not a boolean", env(kUrl, kKey, kSync, "true"), std::string("on"), true, false,
       {authOn, "Cloud sync disabled: Could not read preferences: preference \"cloud_sync_enabled\" holds a string, "
                "not a bool"},
       std::string("on")},
      {"store cannot be opened", env(kUrl, kKey, kSync, "true"), std::nullopt, true, false,
       {authOn, "Cloud sync disabled: Could not read preferences: unreadable"}, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SupabaseService::resetForTesting();
    SupabaseService::loadEnvFromText(c.env);
    InMemoryPreferenceStore store;
    // Without a stored value the key stays absent, which is a different case from holding false.
    if (c.stored) {
      ASSERT_TRUE(store.setValue("cloud_sync_enabled", *c.stored).ok());
    }
    // Created after the environment is loaded, so the exact comparison below sees just the lines
    // logged by the two decisions.
    LogCapture log;

    EXPECT_EQ(shouldEnableSupabaseAuth(), c.auth);
    // The store arrives through a callable that may fail. In the failing case its message
    // "unreadable" ends up in the logged reason, and sync stays off.
    EXPECT_EQ(shouldEnableCloudSync([&]() -> Result<PreferenceStore*, PreferenceError> {
                if (c.storeFails) return fail(PreferenceError{PreferenceErrorKind::ioFailure, "unreadable"});
                return &store;
              }),
              c.sync);
    EXPECT_EQ(log.lines(), c.lines);
    // The untouched store is compared even when the callable failed, so it must still be empty
    // then.
    EXPECT_EQ(store.value("cloud_sync_enabled"), c.storedAfter);
  }
  SupabaseService::resetForTesting();
}

}  // namespace
}  // namespace tellwick
