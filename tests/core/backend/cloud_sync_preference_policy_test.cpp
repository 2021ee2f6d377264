/*
 * Checks how a cloud sync answer is resolved from a stored preference and two facts, sync in the
 * environment and credentials. Each row seeds an in-memory store, asks the policy once, then
 * compares both the answer and what the store holds afterwards, so an unwanted or missing write
 * shows up too.
 */
#include "core/backend/cloud_sync_preference_policy.h"

#include <gtest/gtest.h>

#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick {
namespace {

TEST(CloudSyncPreferencePolicyTest, StoredChoiceWinsAndAbsentOneTurnsOnOnlyWithBothFacts) {
  struct Case {
    const char* name;
    std::optional<PreferenceValue> stored;
    bool syncInEnv;
    bool credentials;
    bool failWrites;
    std::optional<bool> expected;  // none: an error
    std::optional<PreferenceValue> storedAfter;
  };
  const Case cases[] = {
      {"stored false", false, true, true, false, false, false},
      {"stored true without the facts", true, false, false, false, true, true},
      {"absent with both facts is stored as true", std::nullopt, true, true, false, true, true},
      {"absent without sync in the configuration", std::nullopt, false, true, false, false, std::nullopt},
      {"absent without credentials", std::nullopt, true, false, false, false, std::nullopt},
      {"not a boolean", std::string("yes"), true, true, false, std::nullopt, std::string("yes")},
      {"write fails", std::nullopt, true, true, true, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InMemoryPreferenceStore store;
    if (c.stored) {
      ASSERT_TRUE(store.setValue(kCloudSyncEnabledPreference, *c.stored).ok());
    }
    // Armed only after the seeding above, which has to succeed for a row to start from its stored
    // value.
    if (c.failWrites) store.failWrites(PreferenceError{PreferenceErrorKind::ioFailure, "disk full"});

    const auto answer = CloudSyncPreferencePolicy::resolveUserPreference(c.syncInEnv, c.credentials, store);
    ASSERT_EQ(answer.ok(), c.expected.has_value());
    if (c.expected) {
      EXPECT_EQ(*answer, *c.expected);
    }
    // In the failed-write row the policy returns an error, yet the store still reads true. Rows
    // with nothing stored and a fact missing must leave the key absent.
    EXPECT_EQ(store.value(kCloudSyncEnabledPreference), c.storedAfter);
  }
}

}  // namespace
}  // namespace tellwick
