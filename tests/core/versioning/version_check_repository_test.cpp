/*
 * Checks how the fetched minimum and latest versions decide whether an update is required or
 * merely available for the running 1.0.0. FakeConfigSource leaves a request open until the test
 * calls answer(), so a test starts a fetch first and then chooses the order and lateness of the
 * replies. Results may arrive through the event loop, which is why the tests wait before they read
 * the repository.
 */
#include "core/versioning/version_check_repository.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QPromise>
#include <QFuture>
#include <memory>

#include "core/versioning/app_config_source.h"
#include "platform/log/debug_log.h"
#include "support/test_support.h"

namespace tellwick {
namespace {

using testing::waitUntil;

// Answers each key when the test says so, in the order the test chooses.
class FakeConfigSource final : public AppConfigSource {
 public:
  QFuture<FetchResult> fetchConfigValue(const QString& key) override {
    ++calls;
    // QPromise can be moved but not copied, and QHash needs values it can copy, so the promise is
    // held through a shared pointer.
    auto promise = std::make_shared<QPromise<FetchResult>>();
    promise->start();
    // A second request for the same key replaces the open one, so a test answers the first before
    // it fetches again.
    pending[key] = promise;
    return promise->future();
  }

  void answer(const QString& key, FetchResult result) {
    // Taking the entry out means a request can be answered once. A key that was not asked for
    // gives a null pointer and fails the test here.
    auto promise = pending.take(key);
    ASSERT_TRUE(promise) << key.toStdString();
    // The result goes in before finish, after which a promise accepts no more.
    promise->addResult(std::move(result));
    promise->finish();
  }
  void answerText(const QString& key, const QString& text) { answer(key, std::optional<QString>(text)); }

  QHash<QString, std::shared_ptr<QPromise<FetchResult>>> pending;
  int calls = 0;
};

constexpr char kMin[] = "min_app_version";
constexpr char kLatest[] = "latest_app_version";

class VersionCheckRepositoryTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeConfigSource> source = std::make_shared<FakeConfigSource>();
  bool available = true;
  // Declared last because members are initialised in order and this one copies source. The lambda
  // reads available through this at call time, so a test can switch it off later.
  VersionCheckRepository repo{[this] { return available; }, source};
};

TEST_F(VersionCheckRepositoryTest, UpdateRulesFollowTheFetchedValues) {
  struct Case {
    const char* name;
    std::optional<QString> min;
    std::optional<QString> latest;
    bool required;
    bool updateAvailable;
  };
  // One repository runs through the rows, so a row must overwrite what the last one stored. The
  // third row, for instance, has to clear the minimum 1.0.1 left by the second, or the update
  // would still be required.
  const Case cases[] = {
      {"same as running", "1.0.0", "1.0.0", false, false},
      {"one patch above", "1.0.1", "1.0.1", true, true},
      {"only a newer release", std::nullopt, "1.1.0", false, true},
      {"older minimum", "0.9.9", "0.9.9", false, false},
      {"unparsable texts count as absent", "1.2", "1.2.3-beta", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFuture<void> done = repo.fetchVersionConfig();
    source->answer(kMin, c.min);
    source->answer(kLatest, c.latest);
    ASSERT_TRUE(waitUntil([&] { return done.isFinished(); }));
    EXPECT_EQ(repo.isUpdateRequired(), c.required);
    EXPECT_EQ(repo.isUpdateAvailable(), c.updateAvailable);
  }
}

TEST_F(VersionCheckRepositoryTest, EachAnswerIsStoredWhenItArrivesAndAFailureClearsOnlyItsKey) {
  QFuture<void> first = repo.fetchVersionConfig();
  source->answerText(kLatest, "2.0.0");
  ASSERT_TRUE(waitUntil([&] { return repo.latestVersion().has_value(); }));
  // The latest version is already stored while the fetch as a whole still waits for the minimum.
  EXPECT_FALSE(first.isFinished());
  source->answerText(kMin, "1.5.0");
  ASSERT_TRUE(waitUntil([&] { return first.isFinished(); }));
  EXPECT_EQ(repo.minVersion(), AppVersion(1, 5, 0));

  // Started after the first fetch, so it holds only what the second one logs.
  LogCapture log;
  QFuture<void> second = repo.fetchVersionConfig();
  source->answer(kMin, fail(AppConfigError{"boom"}));
  source->answerText(kLatest, "2.1.0");
  ASSERT_TRUE(waitUntil([&] { return second.isFinished(); }));
  // The failure removes the 1.5.0 stored earlier, and with it the required update, while the other
  // key still moves on to 2.1.0.
  EXPECT_EQ(repo.minVersion(), std::nullopt);
  EXPECT_FALSE(repo.isUpdateRequired());
  EXPECT_EQ(repo.latestVersion(), AppVersion(2, 1, 0));
  EXPECT_EQ(log.lines(), QStringList{"VersionCheckRepository: Failed to fetch min_app_version: boom"});
}

TEST_F(VersionCheckRepositoryTest, WithoutBackendNothingIsAskedOrChanged) {
  QFuture<void> fetched = repo.fetchVersionConfig();
  source->answerText(kMin, "9.0.0");
  source->answerText(kLatest, "9.0.0");
  ASSERT_TRUE(waitUntil([&] { return fetched.isFinished(); }));

  available = false;
  LogCapture log;
  QFuture<void> skipped = repo.fetchVersionConfig();
  EXPECT_TRUE(skipped.isFinished());
  // Both calls belong to the first fetch, one for each key; the skipped fetch adds none, and the
  // 9.0.0 values stay in force.
  EXPECT_EQ(source->calls, 2);
  EXPECT_TRUE(repo.isUpdateRequired());
  EXPECT_TRUE(log.lines().isEmpty());

  VersionCheckRepository noSource([] { return true; }, nullptr);
  // Without a source the future is finished on return, so no waiting is needed.
  EXPECT_TRUE(noSource.fetchVersionConfig().isFinished());
  EXPECT_FALSE(noSource.isUpdateRequired());
}

TEST_F(VersionCheckRepositoryTest, PrefetchStopsWaitingAtItsBoundButALateAnswerStillLands) {
  // Nothing has been answered when the 20 milliseconds run out, so only the bound can finish this
  // future. The fetch itself stays open and can still be answered below.
  QFuture<void> waited = prefetchVersionCheck(repo, std::chrono::milliseconds(20));
  ASSERT_TRUE(waitUntil([&] { return waited.isFinished(); }));
  EXPECT_FALSE(repo.isUpdateRequired());

  source->answerText(kMin, "1.0.1");
  source->answerText(kLatest, "1.0.1");
  ASSERT_TRUE(waitUntil([&] { return repo.isUpdateRequired(); }));
}

TEST_F(VersionCheckRepositoryTest, PrefetchFinishesWithTheFetchWhenItIsFaster) {
  // With an hour as the bound, only the two answers can finish the future within the test.
  QFuture<void> waited = prefetchVersionCheck(repo, std::chrono::hours(1));
  source->answerText(kMin, "1.0.1");
  source->answerText(kLatest, "1.0.1");
  ASSERT_TRUE(waitUntil([&] { return waited.isFinished(); }));
  EXPECT_TRUE(repo.isUpdateRequired());
}

TEST(VersionCheckRepositoryLifetimeTest, AnAnswerAfterTheRepositoryIsGoneIsDropped) {
  auto source = std::make_shared<FakeConfigSource>();
  auto repo = std::make_unique<VersionCheckRepository>([] { return true; }, source);
  QFuture<void> fetched = repo->fetchVersionConfig();
  // Both requests are still open here. The test's own pointer keeps the source alive, so they can
  // be answered afterwards, and the caller's future must still finish without touching the
  // destroyed repository.
  repo.reset();
  source->answerText(kMin, "1.0.1");
  source->answerText(kLatest, "1.0.1");
  EXPECT_TRUE(waitUntil([&] { return fetched.isFinished(); }));
}

}  // namespace
}  // namespace tellwick
