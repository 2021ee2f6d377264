// The user's profile: its JSON form, then the repository against the test
// backend (a row per user, made with the user) and its offline copy.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "core/backend/auth_client.h"
#include "core/backend/supabase_service.h"
#include "features/auth/data/user_profile_repository.h"
#include "platform/json/json.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/secure/in_memory_secure_store.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace tellwick::auth {
namespace {

using tellwick::testing::TestServer;
using tellwick::testing::TestTenant;
using tellwick::testing::waitUntil;

// One fixed moment serves both as the fallback time handed to fromJson() and as the repository's
// clock, so times written under it can be compared exactly.
const DateTime kNow = DateTime::local(2026, 6, 1, 9, 30, 0);

using tellwick::testing::awaitResult;

// A profile is written out, read back and copied. The link's id and time get no key while unset,
// whereas the unset avatar is written as null and the linked flag as false.
TEST(UserProfileJson, KeysInOrderAndTheLinkKeysOnlyWhenPresent) {
  UserProfile profile;
  profile.id = QStringLiteral("u1");
  profile.email = QStringLiteral("ann@example.test");
  profile.displayName = QStringLiteral("Ann");
  profile.createdAt = DateTime::utc(2026, 1, 2, 3, 4, 5);
  profile.updatedAt = DateTime::utc(2026, 1, 3);
  // The comparison is made on the dumped text, not on parsed values, so a change in key order or
  // date format fails here too.
  EXPECT_EQ(dumpJson(profile.toJson()),
            R"({"id":"u1","email":"ann@example.test","display_name":"Ann","avatar_url":null,)"
            R"("created_at":"2026-01-02T03:04:05.000Z","updated_at":"2026-01-03T00:00:00.000Z","qob_linked":false})");
  profile.qobLinked = true;
  profile.linkedQobUid = QStringLiteral("q9");
  profile.qobLinkedAt = DateTime::utc(2026, 2, 1);
  const Json json = profile.toJson();
  // back() is the value of the last key, so this pins the link time to the end of the object,
  // written in UTC with milliseconds.
  EXPECT_EQ(json.back(), "2026-02-01T00:00:00.000Z");
  auto back = UserProfile::fromJson(json, kNow);
  ASSERT_TRUE(back);
  EXPECT_EQ(back.value().linkedQobUid, QStringLiteral("q9"));
  EXPECT_TRUE(back.value().qobLinkedAt->isSameInstant(*profile.qobLinkedAt));
  EXPECT_TRUE(back.value().createdAt.isSameInstant(profile.createdAt));
  // copyWith() replaces just the name and the update time. The address and the linked id must come
  // through unchanged.
  const UserProfile renamed = back.value().copyWith(QStringLiteral("Annie"), kNow);
  EXPECT_EQ(renamed.displayName, QStringLiteral("Annie"));
  EXPECT_EQ(renamed.updatedAt, kNow);
  EXPECT_EQ(renamed.email, back.value().email);
  EXPECT_EQ(renamed.linkedQobUid, back.value().linkedQobUid);
}

// The id is the one value that must be there. Other missing values fall back, the two dates to the
// time passed in, but a value that is present with the wrong type fails the whole read.
TEST(UserProfileJson, MissingValuesDefaultAndWrongTypesFail) {
  auto minimal = UserProfile::fromJson(Json{{"id", "u1"}}, kNow);
  ASSERT_TRUE(minimal);
  EXPECT_EQ(minimal.value().email, QString());
  EXPECT_EQ(minimal.value().displayName, std::nullopt);
  EXPECT_EQ(minimal.value().createdAt, kNow);
  EXPECT_EQ(minimal.value().updatedAt, kNow);
  EXPECT_FALSE(minimal.value().qobLinked);
  // Each entry breaks one rule: not an object, no id, a number as id, a number as name, a date
  // that does not parse, text for the flag, a number for the link time.
  const Json failing[] = {
      Json::array(), Json{{"email", "a@b"}}, Json{{"id", 7}}, Json{{"id", "u1"}, {"display_name", 3}},
      Json{{"id", "u1"}, {"created_at", "yesterday"}}, Json{{"id", "u1"}, {"qob_linked", "yes"}},
      Json{{"id", "u1"}, {"qob_linked_at", 12}},
  };
  for (const Json& json : failing) EXPECT_FALSE(UserProfile::fromJson(json, kNow)) << dumpJson(json);
}

// Each test gets a reset tenant with one user, an initialized service and an empty preference
// store. The store belongs to the fixture, not to the repository, so an offline copy outlives the
// repository that wrote it.
class UserProfileRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tenant = TestServer::tenant();
    ASSERT_NE(tenant, nullptr);
    tenant->reset();
    user = tenant->addUser(QStringLiteral("writer@example.test"));
    // The in-memory secure store and the tenant's settings are in place before initialize() runs.
    // If an assertion fails in SetUp(), the test body is skipped.
    SupabaseService::setDependencies({std::make_shared<InMemorySecureStore>(), nullptr, nullptr, nullptr});
    SupabaseService::resetForTesting();
    SupabaseService::loadEnvFromText(tenant->envText());
    ASSERT_TRUE(awaitResult(SupabaseService::initialize()).ok());
  }
  void TearDown() override {
    // The repository goes first, while the service it was built against is still set up. Emptying
    // the dependencies last drops this test's secure store.
    repository.reset();
    SupabaseService::resetForTesting();
    SupabaseService::setDependencies({});
  }
  // A failed assertion here ends this helper alone. The calling test runs on, signed out.
  void signIn() {
    auto client = SupabaseService::requireClient();
    ASSERT_TRUE(client);
    ASSERT_TRUE(awaitResult(client.value()->auth().signInWithPassword(user.email, user.password)).ok());
  }
  // Each call builds a new repository over the same preferences and destroys the previous one, so
  // a reference from an earlier call must not be used again.
  UserProfileRepository& make() {
    UserProfileDependencies deps = UserProfileDependencies::standard(preferences);
    deps.clock = [] { return kNow; };
    repository = std::make_unique<UserProfileRepository>(std::move(deps));
    return *repository;
  }
  // Gives the raw stored text, or nothing when the key is absent, without going through the
  // repository.
  std::optional<std::string> stored() const { return preferences->getString(kUserProfilePreference).value(); }
  // Plants an offline copy directly, bypassing the repository, so a test chooses whose copy is
  // found.
  void store(const UserProfile& profile) {
    ASSERT_TRUE(preferences->setString(kUserProfilePreference, dumpJson(profile.toJson())));
  }
  UserProfile profileOf(const QString& id, const QString& name) const {
    UserProfile profile;
    profile.id = id;
    profile.displayName = name;
    profile.createdAt = kNow;
    profile.updatedAt = kNow;
    return profile;
  }
  // Reads the row by SQL, independently of the repository. With no row the object is empty, and
  // its values are then undefined rather than null.
  QJsonObject backendRow() const {
    const QJsonArray rows =
        tenant->sql(QStringLiteral("SELECT display_name, email, updated_at FROM user_profiles WHERE id = $1"), {user.id});
    return rows.isEmpty() ? QJsonObject() : rows[0].toObject();
  }

  TestTenant* tenant = nullptr;
  testing::TestUser user;
  std::shared_ptr<InMemoryPreferenceStore> preferences = std::make_shared<InMemoryPreferenceStore>();
  std::unique_ptr<UserProfileRepository> repository;
};

TEST_F(UserProfileRepositoryTest, TheBackendRowCarriesTheSignedInAddressAndIsKeptOffline) {
  // Every user the backend makes has a row of their own.
  EXPECT_EQ(backendRow().value(QStringLiteral("email")).toString(), user.email);
  // The row's address is made to differ from the account's, so the check on the email shows which
  // wins: the signed-in address, both in the answer and in the stored copy.
  tenant->sql(QStringLiteral("UPDATE user_profiles SET email = 'old@example.test', display_name = 'Ann' WHERE id = $1"),
              {user.id});
  signIn();
  const std::optional<UserProfile> profile = awaitResult(make().getProfile());
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->id, user.id);
  EXPECT_EQ(profile->email, user.email);
  EXPECT_EQ(profile->displayName, QStringLiteral("Ann"));
  ASSERT_TRUE(stored());
  auto kept = UserProfile::fromJson(parseJson(*stored()).value(), kNow);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept.value().email, user.email);

  // The new name reaches the row and the offline copy.
  const std::optional<UserProfile> renamed = awaitResult(repository->updateDisplayName(QStringLiteral("Annie")));
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->displayName, QStringLiteral("Annie"));
  EXPECT_EQ(backendRow().value(QStringLiteral("display_name")).toString(), QStringLiteral("Annie"));
  // The times are compared as instants, because the backend may write the same moment in another
  // format or zone than the local clock.
  EXPECT_TRUE(DateTime::parseIso8601(backendRow().value(QStringLiteral("updated_at")).toString().toStdString())
                  ->isSameInstant(kNow));
  EXPECT_EQ(UserProfile::fromJson(parseJson(*stored()).value(), kNow).value().displayName, QStringLiteral("Annie"));
}

TEST_F(UserProfileRepositoryTest, WithoutABackendRowOnlyTheSignedInUsersCopyIsAnswered) {
  // The row made with the user is removed, so the offline copy is the only source left.
  tenant->sql(QStringLiteral("DELETE FROM user_profiles WHERE id = $1"), {user.id});
  signIn();
  store(profileOf(QStringLiteral("someone-else"), QStringLiteral("Bo")));
  // The stored id is not the signed-in user's, so the copy is withheld instead of being shown
  // under the wrong account.
  EXPECT_EQ(awaitResult(make().getProfile()), std::nullopt);
  // The other account's copy stays as it was.
  EXPECT_TRUE(stored()->find("someone-else") != std::string::npos);

  // The same steps with a matching id give the copy's name, which shows that the id alone decided
  // the case above.
  store(profileOf(user.id, QStringLiteral("Mine")));
  const std::optional<UserProfile> own = awaitResult(make().getProfile());
  ASSERT_TRUE(own);
  EXPECT_EQ(own->displayName, QStringLiteral("Mine"));
}

TEST_F(UserProfileRepositoryTest, AnUnreachableBackendStillChangesTheNameHere) {
  signIn();
  // This first read leaves an offline copy, which the failed update can then change.
  ASSERT_TRUE(awaitResult(make().getProfile()));
  // The rule names the path and PATCH, so it is aimed at the write of the name and not at reads of
  // the profile.
  tenant->script({{"path", "/rest/v1/user_profiles"}, {"method", "PATCH"}, {"close", true}});
  const std::optional<UserProfile> renamed = awaitResult(repository->updateDisplayName(QStringLiteral("Offline Ann")));
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->displayName, QStringLiteral("Offline Ann"));
  EXPECT_EQ(renamed->updatedAt, kNow);
  EXPECT_EQ(UserProfile::fromJson(parseJson(*stored()).value(), kNow).value().displayName, QStringLiteral("Offline Ann"));
  // A null here proves two things: the new name never reached the backend, and the row still
  // exists, since a missing row would give an undefined value, for which isNull() is false.
  EXPECT_TRUE(backendRow().value(QStringLiteral("display_name")).isNull());
}

// No test step signs in here, so the preference store is the only source. Valid JSON of the wrong
// shape and broken JSON are both answered as no profile, not as an error.
TEST_F(UserProfileRepositoryTest, SignedOutTheLocalCopyRules) {
  // Not a JSON object: none.
  ASSERT_TRUE(preferences->setString(kUserProfilePreference, "[1, 2]"));
  EXPECT_EQ(awaitResult(make().getProfile()), std::nullopt);
  ASSERT_TRUE(preferences->setString(kUserProfilePreference, "{broken"));
  EXPECT_EQ(awaitResult(make().getProfile()), std::nullopt);

  // Nothing anywhere: the update answers none and stores nothing.
  ASSERT_TRUE(preferences->remove(kUserProfilePreference));
  // Without a copy there is no profile to rename, and none is made up from the name alone.
  EXPECT_EQ(awaitResult(make().updateDisplayName(QStringLiteral("Nobody"))), std::nullopt);
  EXPECT_FALSE(stored());

  // A stored copy is changed here only.
  store(profileOf(QStringLiteral("u7"), QStringLiteral("Old")));
  const std::optional<UserProfile> renamed = awaitResult(make().updateDisplayName(QStringLiteral("New")));
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->id, QStringLiteral("u7"));
  EXPECT_EQ(UserProfile::fromJson(parseJson(*stored()).value(), kNow).value().displayName, QStringLiteral("New"));
}

}  // namespace
}  // namespace tellwick::auth
