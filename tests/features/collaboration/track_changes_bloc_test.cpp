/*
 * Runs the track-changes bloc against a real database through the real repository, which is
 * wrapped only to count what each document's watch delivers. Pass, toggle and decision events
 * change the state before add returns, while rows changed by plain SQL reach it later through the
 * watch. The fixture keeps the streamed states in seen, and load empties that record once the
 * document's first report has passed, so a test sees only what its own steps cause. Rows are
 * inserted before load, and the Qt event loop has to be pumped before judging what the watch
 * brought.
 */
#include <gmock/gmock.h>

#include <QCoreApplication>

#include <map>

#include "core/database/table_test_support.h"
#include "features/collaboration/bloc/track_changes_bloc.h"
#include "core/database/operations/stream_transform.h"
#include "features/collaboration/data/repositories/track_changes_repository_impl.h"

namespace tellwick::collaboration {
namespace {

using ::testing::ElementsAre;
using tellwick::testing::waitUntil;

// The real repository, counting what each document's watch delivers while
// someone listens to it.
class CountingRepository final : public TrackChangesRepository {
 public:
  explicit CountingRepository(database::AppDatabase& db) : inner_(db) {}
  Result<std::vector<TrackedChangeEntity>, database::DatabaseError> getChangesForDocument(
      const std::string& documentId) override {
    return inner_.getChangesForDocument(documentId);
  }
  Stream<std::vector<TrackedChangeEntity>> watchChangesForDocument(const std::string& documentId) override {
    return database::mapStream<std::vector<TrackedChangeEntity>, std::vector<TrackedChangeEntity>>(
        inner_.watchChangesForDocument(documentId), [this, documentId](const std::vector<TrackedChangeEntity>& list) {
          // Counting happens as a list passes through the mapped stream, so a stopped watch shows
          // as a number that no longer grows. The lambda holds this, so the repository has to
          // outlive the streams it hands out.
          ++delivered[documentId];
          return list;
        });
  }
  Result<void, database::DatabaseError> updateChangeStatus(const std::string& id, ChangeStatus status) override {
    return inner_.updateChangeStatus(id, status);
  }
  Result<void, database::DatabaseError> acceptAllForDocument(const std::string& documentId) override {
    return inner_.acceptAllForDocument(documentId);
  }
  Result<void, database::DatabaseError> rejectAllForDocument(const std::string& documentId) override {
    return inner_.rejectAllForDocument(documentId);
  }

  std::map<std::string, int> delivered;

 private:
  TrackChangesRepositoryImpl inner_;
};

// Stored texts are matched exactly, with case: "Insertion" reads as deletion and "Accepted" as
// pending, just like the empty text. The text functions checked last give a prefixed form,
// "ChangeType.insertion", which is not the form that is stored.
TEST(TrackedChangeEntityTest, UnknownStoredTextsReadAsDeletionAndPending) {
  const struct {
    const char* type;
    ChangeType changeType;
    const char* status;
    ChangeStatus changeStatus;
  } cases[] = {
      {"insertion", ChangeType::insertion, "accepted", ChangeStatus::accepted},
      {"deletion", ChangeType::deletion, "rejected", ChangeStatus::rejected},
      {"Insertion", ChangeType::deletion, "Accepted", ChangeStatus::pending},
      {"", ChangeType::deletion, "", ChangeStatus::pending},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(changeTypeFromStored(c.type), c.changeType);
    EXPECT_EQ(changeStatusFromStored(c.status), c.changeStatus);
  }
  EXPECT_EQ(changeTypeText(ChangeType::insertion), "ChangeType.insertion");
  EXPECT_EQ(changeStatusText(ChangeStatus::rejected), "ChangeStatus.rejected");
}

class TrackChangesBlocTest : public tellwick::testing::DatabaseTest {
 protected:
  // The base class goes first, since the next lines use its database, and the table is created
  // before the repository and bloc are built on it. Listening starts before any event is added.
  void SetUp() override {
    DatabaseTest::SetUp();
    createSyncedShape(db().trackedChangesTable());
    repository = std::make_shared<CountingRepository>(db());
    bloc = std::make_shared<TrackChangesBloc>(repository);
    watch = bloc->stream().listen([this](const TrackChangesState& state) { seen.push_back(state); });
  }
  // Runs from the listener inward to the database: the callback writes into this fixture, so it is
  // cancelled first, and the bloc is closed and released before the base class tears down.
  void TearDown() override {
    watch.cancel();
    bloc->close();
    bloc.reset();
    DatabaseTest::TearDown();
  }
  // The day fills one digit of the timestamp, so only 1 to 9 give a valid date; tests that expect
  // c1, c2, c3 in order give them days 1, 2, 3. A failed ASSERT here ends only this helper, not
  // the calling test.
  void change(const std::string& id, const std::string& document, const std::string& status = "pending",
              int day = 1) {
    ASSERT_TRUE(connection().execute(
        "INSERT INTO tracked_changes (id, document_id, type, node_id, \"offset\", length, author_id, author_name, "
        "revision_pass, status, created_at) VALUES (?, ?, 'insertion', 'n1', 0, 3, 'u', 'Ada', 2, ?, ?)",
        {id, document, status, "2026-01-0" + std::to_string(day) + "T00:00:00.000Z"}));
  }
  // Handling one event may post another, so a single round is not enough for a report that passes
  // through several steps. processEvents does not wait for events still to come; where something
  // must arrive, the tests use waitUntil.
  void settle() {
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
  }
  // Loads the document and lets its watch's first report pass.
  void load(const std::string& document) {
    bloc->add(LoadChangesForDocument(document));
    // When the document is already the current one, this condition holds at once and the rounds in
    // settle carry the new list through.
    ASSERT_TRUE(waitUntil([&] { return bloc->state().currentDocumentId == document; }));
    settle();
    seen.clear();
  }
  // Gives "id:status" texts in the order of the state's list, so one comparison covers order,
  // identity and status.
  std::vector<std::string> statuses() const {
    std::vector<std::string> out;
    for (const auto& c : bloc->state().changes) out.push_back(c.id + ":" + std::string(storedStatusText(c.status)));
    return out;
  }

  std::shared_ptr<CountingRepository> repository;
  std::shared_ptr<TrackChangesBloc> bloc;
  std::vector<TrackChangesState> seen;
  // Declared after seen, so it is destroyed before the vector its callback fills.
  Subscription watch;
};

// A pass outside 1 to 5 moves to the nearest end: 9 becomes 5, 0 and -4 become 1, and 3 stays. No
// event loop runs between add and the check.
TEST_F(TrackChangesBlocTest, ANewHolderIsOffOnPassOneAndThePassStaysInRange) {
  EXPECT_EQ(bloc->state(), TrackChangesState{});
  EXPECT_FALSE(bloc->state().isEnabled);
  EXPECT_EQ(bloc->state().revisionPass, 1);
  const struct {
    std::int64_t asked;
    std::int64_t pass;
  } cases[] = {{0, 1}, {9, 5}, {3, 3}, {-4, 1}};
  for (const auto& c : cases) {
    bloc->add(SetRevisionPass(c.asked));
    EXPECT_EQ(bloc->state().revisionPass, c.pass) << c.asked;
  }
  bloc->add(ToggleTrackChanges());
  EXPECT_TRUE(bloc->state().isEnabled);
}

TEST_F(TrackChangesBlocTest, ADecisionShowsAtOnceAndTheWatchConfirmsIt) {
  change("c1", "d1", "pending", 1);
  change("c2", "d1", "pending", 2);
  change("c3", "d1", "pending", 3);
  load("d1");
  EXPECT_EQ(bloc->state().pendingCount(), 3u);

  bloc->add(AcceptChange("c2"));
  ASSERT_FALSE(seen.empty());  // before the watch reports
  // Three pending less the accepted one gives 2. Since load emptied seen, its front is the first
  // state after the accept.
  EXPECT_EQ(seen.front().pendingCount(), 2u);
  // The watch's refresh reads back the same list.
  ASSERT_TRUE(waitUntil([&] { return repository->delivered["d1"] >= 2; }));
  // The count is 1 from the load and 2 from the report after the write. It rises inside the
  // repository's mapping, so these rounds let that list get on to the bloc before the state is
  // compared.
  settle();
  EXPECT_THAT(statuses(), ElementsAre("c1:pending", "c2:accepted", "c3:pending"));
  // Reads the row past the bloc, which shows that the decision was stored and not only displayed.
  EXPECT_EQ(rawRow("SELECT status FROM tracked_changes WHERE id = 'c2'")["status"].asText(), "accepted");

  bloc->add(RejectChange("c1"));
  EXPECT_THAT(statuses(), ElementsAre("c1:rejected", "c2:accepted", "c3:pending"));
}

// Only pending changes are decided. Each case gives c2 the opposite decision beforehand, rejected
// for accept all and accepted for reject all, so an update that touched every row would show.
TEST_F(TrackChangesBlocTest, DecidingAllLeavesDecidedChangesAsTheyAre) {
  const struct {
    const char* name;
    bool accept;
    std::vector<std::string> expected;
  } cases[] = {
      {"accept all", true, {"c1:accepted", "c2:rejected", "c3:accepted"}},
      {"reject all", false, {"c1:rejected", "c2:accepted", "c3:rejected"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one database and reuse the ids c1 to c3, so the former case's rows have to
    // go first.
    ASSERT_TRUE(connection().execute("DELETE FROM tracked_changes"));
    change("c1", "d1", "pending", 1);
    change("c2", "d1", c.accept ? "rejected" : "accepted", 2);
    change("c3", "d1", "pending", 3);
    load("d1");
    if (c.accept) {
      bloc->add(AcceptAllChanges());
    } else {
      bloc->add(RejectAllChanges());
    }
    EXPECT_EQ(statuses(), c.expected);
    settle();
    EXPECT_EQ(statuses(), c.expected);  // as stored
  }
}

TEST_F(TrackChangesBlocTest, ARowDecidedElsewhereArrivesThroughTheWatch) {
  change("c1", "d1");
  load("d1");
  // As sync writes it: plain SQL on the same connection.
  ASSERT_TRUE(connection().execute("UPDATE tracked_changes SET status = 'accepted' WHERE id = 'c1'"));
  ASSERT_TRUE(waitUntil([&] { return bloc->state().pendingCount() == 0; }));
  EXPECT_THAT(statuses(), ElementsAre("c1:accepted"));
}

TEST_F(TrackChangesBlocTest, LoadingAnotherDocumentStopsTheFirstOnesWatch) {
  change("a1", "A");
  change("b1", "B");
  load("A");
  ASSERT_TRUE(waitUntil([&] { return repository->delivered["A"] > 0; }));
  load("B");
  EXPECT_THAT(statuses(), ElementsAre("b1:pending"));
  // Taken after the switch to B, so any later growth could come only from a watch on A that still
  // runs.
  const int deliveredToA = repository->delivered["A"];
  ASSERT_TRUE(connection().execute("UPDATE tracked_changes SET status = 'accepted' WHERE id = 'a1'"));
  // A later write to B shows the watch still runs, and only B's.
  ASSERT_TRUE(connection().execute("UPDATE tracked_changes SET author_name = 'Bo' WHERE id = 'b1'"));
  // The write to A came before this one, so once B's new author name has arrived, a report about A
  // would have had its chance to be counted.
  ASSERT_TRUE(waitUntil([&] { return bloc->state().changes.front().authorName == "Bo"; }));
  settle();
  EXPECT_EQ(repository->delivered["A"], deliveredToA);
  for (const auto& state : seen) EXPECT_EQ(state.currentDocumentId, "B");
}

TEST_F(TrackChangesBlocTest, AFailingReadOrWriteLeavesTheStateAsItWas) {
  change("c1", "d1");
  load("d1");
  // Holds d1 as the current document with c1 still pending, which each failure below has to leave
  // untouched.
  const TrackChangesState before = bloc->state();
  ASSERT_TRUE(connection().execute(
      "CREATE TRIGGER refuse BEFORE UPDATE ON tracked_changes BEGIN SELECT RAISE(ABORT, 'read only'); END"));
  // The trigger aborts each update of the table, so both decisions fail in the database and
  // neither may show as accepted.
  bloc->add(AcceptChange("c1"));
  bloc->add(AcceptAllChanges());
  EXPECT_EQ(bloc->state(), before);
  // With the table renamed, the read for d2 fails, and the bloc must stay on d1 instead of
  // switching to an empty d2.
  ASSERT_TRUE(connection().execute("ALTER TABLE tracked_changes RENAME TO gone"));
  bloc->add(LoadChangesForDocument("d2"));
  settle();
  EXPECT_EQ(bloc->state(), before);
  // An equal state streamed again would pass the comparison above but not this one.
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace tellwick::collaboration
