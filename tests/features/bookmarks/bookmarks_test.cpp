/*
 * Tests links between documents at two levels: the repository that validates and stores them, and
 * the bloc that shows the outgoing and incoming links of one open document. The fixture sets up
 * three documents in project p and one in q, a repository with a ticking clock, and a bloc on top
 * of it. Events sent to the bloc are checked straight after `add`, while rows written behind its
 * back with `syncedRow` arrive through a watch and have to be waited for. Two switches on the
 * repository produce the error states.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "features/bookmarks/bloc/bookmarks_bloc.h"
#include "features/bookmarks/data/repositories/bookmark_repository.h"

namespace tellwick::bookmarks {
namespace {

using ::testing::ElementsAre;
using tellwick::testing::waitUntil;

// A repository whose calls can be made to fail, as a busy or broken database would.
class FailingBookmarkRepository : public BookmarkRepository {
 public:
  using BookmarkRepository::BookmarkRepository;
  // Affects `getBookmarks` alone; reading backlinks, titles and existence goes on as usual.
  bool failReads = false;
  // Covers both creating and deleting. The call returns before the base class is reached, so the
  // table stays untouched.
  bool failWrites = false;
  Result<std::vector<BookmarkEntity>, BookmarkError> getBookmarks(const std::string& id) override {
    if (failReads) return fail(BookmarkError{.kind = BookmarkError::Kind::database, .database = std::nullopt});
    return BookmarkRepository::getBookmarks(id);
  }
  Result<BookmarkEntity, BookmarkError> createBookmark(const std::string& label, const std::string& source,
                                                       const std::string& target, const std::string& project) override {
    if (failWrites) return fail(BookmarkError{.kind = BookmarkError::Kind::database, .database = std::nullopt});
    return BookmarkRepository::createBookmark(label, source, target, project);
  }
  Result<void, BookmarkError> deleteBookmark(const std::string& id) override {
    if (failWrites) return fail(BookmarkError{.kind = BookmarkError::Kind::database, .database = std::nullopt});
    return BookmarkRepository::deleteBookmark(id);
  }
};

class BookmarksTest : public tellwick::testing::DatabaseTest {
 protected:
  // The tables must exist before the documents are inserted, and the documents before any link is
  // made, since `createBookmark` refuses ids it can't find.
  void SetUp() override {
    DatabaseTest::SetUp();
    createSyncedShape(db().bookmarksTable());
    createTable(db().documentsTable());
    for (const char* id : {"a", "b", "c"}) document(id, "p");
    document("x", "q");
    // One second apart, so "oldest first" is decided by the time.
    repository = std::make_shared<FailingBookmarkRepository>(
        db(), [this] { return DateTime::utc(2025, 1, 1, 9, 0, 0).addSeconds(++ticks).toLocal(); });
    bloc = std::make_shared<BookmarksBloc>(repository);
  }
  // The bloc is closed and both objects are released before the base class tears down the database
  // they work on.
  void TearDown() override {
    bloc->close();
    bloc.reset();
    repository.reset();
    DatabaseTest::TearDown();
  }

  void document(const std::string& id, const std::string& project) {
    ASSERT_TRUE(db().documentsTable().insert(database::DocumentsTableCompanion::insert(id, project, "Title " + id)).ok());
  }
  // As sync would write it: straight into the table.
  void syncedRow(const std::string& id, const std::string& source, const std::string& target) {
    // The 2030 time sorts these rows after those made through the repository, whose clock starts
    // in 2025. The ids aren't checked against the documents, so a test can also link to one that
    // doesn't exist.
    ASSERT_TRUE(connection()
                    .execute("INSERT INTO bookmarks (id, source_doc_id, target_doc_id, project_id, label, created_at) "
                             "VALUES (?, ?, ?, 'p', '', '2030-01-01T00:00:00.000000Z')",
                             {id, source, target})
                    .ok());
  }
  // Null while the bloc is in any other state, such as an error. The pointer leads into the bloc's
  // current state, so ask again after each event instead of keeping it.
  const BookmarksLoaded* loaded() const { return std::get_if<BookmarksLoaded>(&bloc->state()); }
  static std::vector<std::string> targets(const std::vector<BookmarkEntity>& list) {
    std::vector<std::string> out;
    for (const auto& b : list) out.push_back(b.targetDocId);
    return out;
  }
  static std::vector<std::string> sources(const std::vector<BookmarkEntity>& list) {
    std::vector<std::string> out;
    for (const auto& b : list) out.push_back(b.sourceDocId);
    return out;
  }
  // Counts the links of the whole table, whichever document or project they belong to.
  int rows() { return int(db().bookmarksTable().select().value().size()); }

  // Raised before each use, so the first link is stamped 09:00:01 and the second 09:00:02. The
  // repository's clock refers to this field through the fixture.
  int ticks = 0;
  std::shared_ptr<FailingBookmarkRepository> repository;
  std::shared_ptr<BookmarksBloc> bloc;
};

TEST_F(BookmarksTest, ALinkIsListedFromBothEndsOldestFirstAndKeepsItsProject) {
  ASSERT_TRUE(repository->createBookmark("", "a", "c", "p").ok());
  auto made = repository->createBookmark("see also", "a", "b", "p");
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(made.value().label, "see also");
  // c comes first because its link was made first; sorting by id would give b, c.
  EXPECT_THAT(targets(repository->getBookmarks("a").value()), ElementsAre("c", "b"));
  EXPECT_THAT(sources(repository->getBacklinks("b").value()), ElementsAre("a"));
  EXPECT_EQ(repository->getBookmarks("a").value()[1], made.value());
  EXPECT_EQ(rawRow("SELECT project_id FROM bookmarks WHERE id = ?", {made.value().id})["project_id"].asText(), "p");
  EXPECT_TRUE(repository->bookmarkExists("a", "b").value());
  // A link has a direction: a to b doesn't imply b to a.
  EXPECT_FALSE(repository->bookmarkExists("b", "a").value());
  ASSERT_TRUE(repository->deleteBookmark(made.value().id).ok());
  // Deleting an unknown id succeeds.
  ASSERT_TRUE(repository->deleteBookmark("no-such-id").ok());
  EXPECT_FALSE(repository->bookmarkExists("a", "b").value());
}

TEST_F(BookmarksTest, ALinkOutsideThePanelsProjectIsRefusedWithoutAWrite) {
  struct Case {
    const char* name;
    const char* source;
    const char* target;
    const char* project;
    BookmarkError::Kind kind;
  };
  // Documents a and b are in p, x is in q, and "gone" exists nowhere. In the third case both ends
  // share a project, but not the one passed in. A missing document is reported differently from
  // one in the wrong project.
  const Case cases[] = {
      {"target in another project", "a", "x", "p", BookmarkError::Kind::otherProject},
      {"source in another project", "x", "a", "p", BookmarkError::Kind::otherProject},
      {"both of another project than the panel's", "a", "b", "q", BookmarkError::Kind::otherProject},
      {"target missing", "a", "gone", "p", BookmarkError::Kind::noSuchDocument},
      {"source missing", "gone", "a", "p", BookmarkError::Kind::noSuchDocument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = repository->createBookmark("", c.source, c.target, c.project);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().kind, c.kind);
  }
  // Checked once after the loop: a row written by any refused case would show up here.
  EXPECT_EQ(rows(), 0);
}

TEST_F(BookmarksTest, TheTrashKeepsLinksAndTitlesWhileDeletingForGoodRemovesThem) {
  // Marks b as deleted without removing its row, which is what being in the trash means here.
  ASSERT_TRUE(connection().execute("UPDATE documents SET is_deleted = 1 WHERE id = 'b'").ok());
  // A target in the trash may still be linked to.
  ASSERT_TRUE(repository->createBookmark("", "a", "b", "p").ok());
  ASSERT_TRUE(repository->createBookmark("", "b", "c", "p").ok());
  ASSERT_TRUE(repository->createBookmark("", "a", "c", "p").ok());
  EXPECT_EQ(repository->getDocumentTitle("b").value(), std::optional<std::string>("Title b"));
  // A document that doesn't exist gives a successful result without a title.
  EXPECT_EQ(repository->getDocumentTitle("gone").value(), std::nullopt);

  // Removes the links at both ends of b, a to b and b to c. Only a to c is left, hence the single
  // row.
  ASSERT_TRUE(database::DocumentOperations(db()).permanentlyDeleteDocument("b").ok());
  EXPECT_THAT(targets(repository->getBookmarks("a").value()), ElementsAre("c"));
  EXPECT_TRUE(repository->getBookmarks("b").value().empty());
  EXPECT_EQ(rows(), 1);
}

TEST_F(BookmarksTest, AddingShowsBothEndsAndRemovingABacklinkRemovesTheBookmark) {
  bloc->add(LoadBookmarks("a"));
  ASSERT_TRUE(loaded());
  EXPECT_TRUE(loaded()->bookmarks.empty());
  EXPECT_TRUE(loaded()->backlinks.empty());

  bloc->add(AddBookmark("a", "b", "first", "p"));
  ASSERT_TRUE(loaded());
  EXPECT_THAT(targets(loaded()->bookmarks), ElementsAre("b"));
  // A second link of the same pair, with another label, writes nothing.
  bloc->add(AddBookmark("a", "b", "second", "p"));
  // The pair of source and target decides what counts as a duplicate, so the label of the first
  // link stays.
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(loaded()->bookmarks.front().label, "first");

  bloc->add(LoadBookmarks("b"));
  ASSERT_TRUE(loaded());
  ASSERT_THAT(sources(loaded()->backlinks), ElementsAre("a"));
  // A backlink carries the id of the bookmark itself, so removing it from b's side deletes the row
  // that a lists.
  bloc->add(RemoveBookmark(loaded()->backlinks.front().id));
  ASSERT_TRUE(loaded());
  EXPECT_TRUE(loaded()->backlinks.empty());
  EXPECT_TRUE(repository->getBookmarks("a").value().empty());
}

TEST_F(BookmarksTest, RowsWrittenBySyncShowWithoutAReloadAndOnlyForTheOpenDocument) {
  bloc->add(LoadBookmarks("a"));
  syncedRow("s1", "a", "b");
  // Nothing told the bloc about the row, so this passes only if its watch on the table delivers
  // the change.
  ASSERT_TRUE(waitUntil([&] { return loaded() && loaded()->bookmarks.size() == 1; }));
  syncedRow("s2", "c", "a");
  ASSERT_TRUE(waitUntil([&] { return loaded() && loaded()->backlinks.size() == 1; }));

  // After a switch to b, changes to a's links no longer reach the state.
  bloc->add(LoadBookmarks("b"));
  ASSERT_THAT(sources(loaded()->backlinks), ElementsAre("a"));
  // s3 touches a and c but not b, and s4 ends at b. Once s4 has arrived, b has two backlinks, from
  // s1 and s4, and still no bookmarks of its own.
  syncedRow("s3", "a", "c");
  syncedRow("s4", "c", "b");
  ASSERT_TRUE(waitUntil([&] { return loaded() && loaded()->backlinks.size() == 2; }));
  EXPECT_EQ(loaded()->documentId, "b");
  EXPECT_TRUE(loaded()->bookmarks.empty());
}

TEST_F(BookmarksTest, ALinkToADocumentThatIsGoneStillLoads) {
  // No document has the id "vanished". The load must list the link all the same, not drop it or
  // fail.
  syncedRow("s1", "a", "vanished");
  bloc->add(LoadBookmarks("a"));
  ASSERT_TRUE(loaded());
  EXPECT_THAT(targets(loaded()->bookmarks), ElementsAre("vanished"));
}

TEST_F(BookmarksTest, FailuresShowTheirMessageUntilTheNextLoad) {
  ASSERT_TRUE(repository->createBookmark("", "a", "b", "p").ok());
  bloc->add(LoadBookmarks("a"));
  // The id is copied now because the next event replaces the loaded state with an error.
  const std::string linkId = loaded()->bookmarks.front().id;
  repository->failWrites = true;
  bloc->add(AddBookmark("a", "c", "", "p"));
  ASSERT_TRUE(std::holds_alternative<BookmarksError>(bloc->state()));
  EXPECT_EQ(std::get<BookmarksError>(bloc->state()).message, "Failed to add bookmark: database error");
  // Sent while the bloc is already in an error state; it must still be handled and replace the
  // message with its own.
  bloc->add(RemoveBookmark(linkId));
  EXPECT_EQ(std::get<BookmarksError>(bloc->state()).message, "Failed to remove bookmark: database error");
  repository->failReads = true;
  bloc->add(LoadBookmarks("a"));
  EXPECT_EQ(std::get<BookmarksError>(bloc->state()).message, "Failed to load bookmarks: database error");
  // A watch result after an error changes nothing; the next load starts over.
  syncedRow("s1", "a", "c");
  // Gives a pending watch result the chance to arrive, so the check that the error stays isn't
  // passed just by being early.
  QCoreApplication::processEvents();
  EXPECT_TRUE(std::holds_alternative<BookmarksError>(bloc->state()));
  repository->failReads = false;
  bloc->add(LoadBookmarks("a"));
  ASSERT_TRUE(loaded());
  // b was linked in 2025 and c by the synced row dated 2030, so c comes last. The row written
  // during the error shows up with this load.
  EXPECT_THAT(targets(loaded()->bookmarks), ElementsAre("b", "c"));
}

}  // namespace
}  // namespace tellwick::bookmarks
