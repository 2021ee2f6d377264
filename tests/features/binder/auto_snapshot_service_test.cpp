/*
 * Checks the service that saves automatic snapshots of a document, together with its text hash,
 * time format and settings. The fixture joins a real snapshot table, a repository that records its
 * writes, a hand-fired timer and a clock fixed at 3:07 PM. A test calls start() with a function
 * that returns the current text, changes that text and fires the timer. The service then pulls the
 * text and writes when it differs from what it last knew. Tests read the outcome from the recorded
 * names, which include only writes made through the override, or from the table itself.
 */
#include "features/binder/data/auto_snapshot_service.h"

#include <gtest/gtest.h>

#include "core/database/table_test_support.h"
#include "core/database/tables/document_snapshots_table.h"
#include "features/binder/data/snapshot_repository.h"
#include "platform/time/timer_source.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::binder {
namespace {

// Timers that fire only when the test says so.
class ManualTimers : public EditorTimerSource {
 public:
  // The service owns the handle and this class keeps a plain pointer to it, so destroying the
  // handle is what disarms the timer.
  struct Handle : EditorTimer {
    ManualTimers* owner;
    explicit Handle(ManualTimers* o) : owner(o) {}
    ~Handle() override {
      // A replaced handle may be destroyed after its successor is armed. Without this comparison
      // the old one would wipe out the new timer.
      if (owner->armed == this) owner->armed = nullptr;
    }
  };
  qint64 nowMs() const override { return 0; }
  std::unique_ptr<EditorTimer> startSingleShot(int ms, std::function<void()> fire) override {
    // The latest start wins: its handle, delay and callback overwrite the earlier ones, so one
    // timer can be fired at a time.
    auto handle = std::make_unique<Handle>(this);
    armed = handle.get();
    lastMs = ms;
    pending = std::move(fire);
    return handle;
  }
  // Runs the callback at once and answers false when no handle is alive. Firing does not disarm,
  // so a handle the service keeps can be fired again, even from inside its own callback.
  bool fire() {
    if (armed == nullptr) return false;
    // The callback may start a new timer, which assigns to pending. Running a copy keeps the
    // function alive until it returns.
    auto run = pending;
    run();
    return true;
  }
  Handle* armed = nullptr;
  int lastMs = 0;
  std::function<void()> pending;
};

// Counts writes; can run something in the middle of one.
class CountingRepository : public SnapshotRepository {
 public:
  using SnapshotRepository::SnapshotRepository;
  DbResult<SnapshotEntity> createSnapshot(const std::string& content, const std::string& documentId,
                                          const std::string& name, bool isAuto) override {
    // The name is recorded before the write, so an attempt counts even if the write then fails.
    names.push_back(name);
    // The hook is emptied before it runs, so a write started from inside it would not run it again
    // without end.
    if (duringWrite) std::exchange(duringWrite, nullptr)();
    return SnapshotRepository::createSnapshot(content, documentId, name, isAuto);
  }
  std::vector<std::string> names;
  std::function<void()> duringWrite;
};

class AutoSnapshotServiceTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentSnapshotsTable());
    repository = std::make_shared<CountingRepository>(db());
    // The settings share the preference store, so a test can still change preferences after this
    // and before start(). The fixed clock makes the snapshot names predictable.
    service = std::make_unique<AutoSnapshotService>(repository, AutoSnapshotSettings(preferences), timers,
                                                    [] { return DateTime::local(2024, 1, 5, 15, 7); });
  }

  std::shared_ptr<InMemoryPreferenceStore> preferences = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
  std::shared_ptr<CountingRepository> repository;
  std::unique_ptr<AutoSnapshotService> service;
  std::string content = "first";
};

TEST(AutoSnapshotFormatTest, HashAndTimeFormat) {
  // The hash starts at 5381 and takes each character as hash * 33 + code. For "abc": 5381 * 33 +
  // 97 = 177670, then 177670 * 33 + 98 = 5863208, then 5863208 * 33 + 99 = 193485963. The result
  // is kept to a bounded size: 43 characters still give nine digits.
  const std::pair<QString, std::string> hashes[] = {
      {"", "5381"},
      {"abc", "193485963"},
      {"The quick brown fox jumps over the lazy dog", "885799134"},
      {QString::fromUtf8("Café — naïve 😀"), "955131714"},
      {R"({"version":1,"nodes":[]})", "52947885"},
  };
  for (const auto& [text, hash] : hashes) EXPECT_EQ(snapshotContentHash(text), hash) << text.toStdString();
  // The hour is on a twelve-hour clock: 15 becomes 3 PM, 0 becomes 12 AM and 12 becomes 12 PM.
  // Minutes are padded to two digits, days are not.
  EXPECT_EQ(formatSnapshotTime(DateTime::local(2024, 1, 5, 15, 7)), "Jan 5, 2024 at 3:07 PM");
  EXPECT_EQ(formatSnapshotTime(DateTime::local(2024, 1, 5, 0, 5)), "Jan 5, 2024 at 12:05 AM");
  EXPECT_EQ(formatSnapshotTime(DateTime::local(2024, 12, 25, 12, 0)), "Dec 25, 2024 at 12:00 PM");
}

TEST(AutoSnapshotSettingsTest, IntervalAndSwitchReadWithTheirDefaults) {
  auto preferences = std::make_shared<InMemoryPreferenceStore>();
  AutoSnapshotSettings settings(preferences);
  EXPECT_TRUE(settings.enabled());
  EXPECT_EQ(settings.intervalMinutes(), 30);
  // 15 and 60 are accepted as they are. 45 is a number but not an accepted interval, and text or a
  // boolean has the wrong type, so these fall back to 30. One settings object sees every change,
  // so it must not cache.
  const std::pair<PreferenceValue, int> intervals[] = {
      {std::int64_t{15}, 15}, {std::int64_t{45}, 30}, {std::int64_t{60}, 60}, {std::string("60"), 30}, {true, 30}};
  for (const auto& [value, minutes] : intervals) {
    ASSERT_TRUE(preferences->setValue(kAutoSnapshotIntervalKey, value).ok());
    EXPECT_EQ(settings.intervalMinutes(), minutes) << minutes;
  }
  // Text is not a switch value, so the default, on, applies. Only a real false turns it off.
  ASSERT_TRUE(preferences->setValue(kAutoSnapshotEnabledKey, std::string("no")).ok());
  EXPECT_TRUE(settings.enabled());
  ASSERT_TRUE(preferences->setBool(kAutoSnapshotEnabledKey, false).ok());
  EXPECT_FALSE(settings.enabled());
}

TEST_F(AutoSnapshotServiceTest, TicksStoreOnlyChangedContent) {
  ASSERT_TRUE(preferences->setInt(kAutoSnapshotIntervalKey, 60).ok());
  // The last argument is the text the service takes as already known, so a first tick with the
  // same text writes nothing.
  service->start("d1", [this] { return content; }, content);
  EXPECT_EQ(timers->lastMs, 60 * 60 * 1000);

  ASSERT_TRUE(timers->fire());  // unchanged
  // The service looks at the text only when the timer fires, so an edit that is undone between two
  // ticks leaves no trace.
  content = "second";
  content = "first";
  ASSERT_TRUE(timers->fire());  // changed and changed back
  EXPECT_TRUE(repository->names.empty());

  content = "second";
  ASSERT_TRUE(timers->fire());
  EXPECT_EQ(repository->names, std::vector<std::string>{"Auto-save Jan 5, 2024 at 3:07 PM"});
  EXPECT_TRUE(repository->getSnapshots("d1").value().front().isAuto);

  // A tick arriving while one writes does nothing.
  content = "third";
  // The nested tick runs while "third" is being written and finds "fourth" as the text. Without a
  // guard against re-entry it would add a third name, but the count stays at two.
  repository->duringWrite = [this] { content = "fourth", timers->fire(); };
  ASSERT_TRUE(timers->fire());
  EXPECT_EQ(repository->names.size(), 2u);

  service->stop();
  // Nothing can fire because stop() let go of the handle, whose destructor disarmed the timer.
  EXPECT_FALSE(timers->fire());
  EXPECT_FALSE(service->watchedDocumentId().has_value());
}

TEST_F(AutoSnapshotServiceTest, SwitchedOffRunsNoTimerButCompilesSnapshotWhatChanged) {
  ASSERT_TRUE(preferences->setBool(kAutoSnapshotEnabledKey, false).ok());
  // Even with the switch off, start() notes which document is watched. It only leaves out the
  // timer.
  service->start("d1", [this] { return content; }, content);
  EXPECT_FALSE(service->isTimerRunning());
  EXPECT_EQ(service->watchedDocumentId(), std::optional<std::string>("d1"));
  // A compile's snapshot ignores the switch but still compares with the document's latest one: the
  // first call finds none and writes, the second finds the same text and does not.
  service->createAutoSnapshot("same", "d2");
  service->createAutoSnapshot("same", "d2");  // unchanged since its last snapshot
  EXPECT_EQ(repository->names, (std::vector<std::string>(1, "Pre-compile Jan 5, 2024 at 3:07 PM")));
  service->createAutoSnapshot("changed", "d2");
  // Any newer snapshot counts, a manual one included.
  ASSERT_TRUE(repository->SnapshotRepository::createSnapshot("kept by hand", "d3", "Mine", false).ok());
  service->createAutoSnapshot("kept by hand", "d3");
  EXPECT_EQ(repository->getSnapshots("d2").value().size(), 2u);
  EXPECT_EQ(repository->getSnapshots("d3").value().size(), 1u);
}

TEST_F(AutoSnapshotServiceTest, ASecondStartReplacesTheFirstWatch) {
  service->start("d1", [this] { return content; }, content);
  std::string other = "other";
  // The known text "x" differs from "other", so the first tick has something to write.
  service->start("d2", [&other] { return other; }, "x");
  // The first watch's handle is gone by now, and its destructor must not have disarmed the second
  // one's timer.
  EXPECT_NE(timers->armed, nullptr);
  EXPECT_EQ(timers->lastMs, 30 * 60 * 1000);
  ASSERT_TRUE(timers->fire());
  ASSERT_EQ(repository->getSnapshots("d2").value().size(), 1u);
  EXPECT_TRUE(repository->getSnapshots("d1").value().empty());
}

TEST_F(AutoSnapshotServiceTest, TheSessionBaseIsKeptInMemoryAndStoredWhenTheTextChanges) {
  service->start("d1", [this] { return content; }, content);
  service->takeSessionBase("d1", content);
  const std::string opened = content;
  content = "changed";
  // The text has already changed, so replacing the base here would lose what the session began
  // with.
  service->takeSessionBase("d1", content);  // a second open keeps the first base
  EXPECT_TRUE(repository->names.empty()) << "opening writes nothing";
  // The base is offered as a ready snapshot with name and automatic flag, although no row exists
  // for it yet.
  auto base = service->unstoredSessionBase("d1");
  ASSERT_TRUE(base);
  EXPECT_EQ(base->content, opened);
  EXPECT_TRUE(base->isAuto);
  EXPECT_EQ(base->name, "Auto-save Jan 5, 2024 at 3:07 PM");

  // The tick stores the base first, then the changed text.
  ASSERT_TRUE(timers->fire());
  const auto stored = repository->getSnapshots("d1").value();
  ASSERT_EQ(stored.size(), 2u);
  // Snapshots are listed newest first, so the base, written before the changed text, is at the
  // back.
  EXPECT_EQ(stored.back().content, opened);
  EXPECT_EQ(stored.front().content, "changed");
  EXPECT_FALSE(service->unstoredSessionBase("d1"));
  // The base is stored and the text unchanged, so a further tick adds nothing.
  ASSERT_TRUE(timers->fire());
  EXPECT_EQ(repository->names.size(), 2u);

  struct Case {
    const char* name;
    std::function<void()> before;
    std::vector<std::string> contents;  // stored after the tick, newest first
  };
  const std::vector<Case> cases = {
      {"unchanged text: nothing at all", [] {}, {}},
      {"the newest automatic snapshot holds the base: only the change",
       [this] { ASSERT_TRUE(repository->SnapshotRepository::createSnapshot("base", "d2", "earlier", true).ok()); },
       {"edited", "base"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(connection().execute("DELETE FROM document_snapshots WHERE document_id = 'd2'").ok());
    // The fixture's service shares the timer source. Stopping it leaves the fresh service's timer
    // as the one that fires.
    service->stop();
    // A new service has no base or known text from the previous case, as after a restart of the
    // app.
    AutoSnapshotService fresh(repository, AutoSnapshotSettings(preferences), timers,
                              [] { return DateTime::local(2024, 1, 5, 15, 7); });
    c.before();
    std::string text = "base";
    fresh.start("d2", [&text] { return text; }, text);
    fresh.takeSessionBase("d2", text);
    // A case that expects no rows keeps the text as opened, so its base must never be written.
    if (!c.contents.empty()) text = "edited";
    ASSERT_TRUE(timers->fire());
    std::vector<std::string> contents;
    const auto snapshots = repository->getSnapshots("d2");
    ASSERT_TRUE(snapshots.ok());
    for (const SnapshotEntity& s : snapshots.value()) contents.push_back(s.content);
    EXPECT_EQ(contents, c.contents);
  }

  // Switched off: no base at all.
  ASSERT_TRUE(preferences->setBool(kAutoSnapshotEnabledKey, false).ok());
  service->takeSessionBase("d3", "text");
  EXPECT_FALSE(service->unstoredSessionBase("d3"));
  EXPECT_TRUE(repository->getSnapshots("d3").value().empty());
}

}  // namespace
}  // namespace tellwick::binder
