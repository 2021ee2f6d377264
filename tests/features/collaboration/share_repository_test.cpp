/*
 * Runs share links against a temporary database, first through the repository alone and then
 * through the ShareBloc above it. The fixture opens the synced schema and hands the repository a
 * clock that reads a member variable, so a test moves time by assigning to it. The bloc tests
 * record each state the stream sends while events are added, and turn the Qt event loop where a
 * watched list has to arrive. A subclass with failure switches, working on the same tables, shows
 * how database errors reach the user and that nothing was stored.
 */
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimeZone>

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "core/database/app_database.h"
#include "core/sync/sync_database.h"
#include "core/sync/upload_queue.h"
#include "features/collaboration/bloc/share_bloc.h"
#include "features/collaboration/data/share_repository.h"
#include "platform/sql/database.h"
#include "support/test_support.h"

namespace tellwick::collaboration {
namespace {

using tellwick::testing::waitUntil;

// A database laid out as the app's synced schema, with its upload queue, and
// a clock the test moves.
class ShareTest : public tellwick::testing::TempDirTest {
 protected:
  // The order is fixed: the connection can be used only after initialize() succeeds, and both the
  // AppDatabase and the repository are built on it. The local zone is pinned to one hour ahead of
  // UTC, so results don't depend on the machine's own zone.
  void SetUp() override {
    DateTime::setLocalTimeZone(QTimeZone(3600));
    handle_ = sync::plaintextDatabaseFactory(sync::powerSyncSchema(), path("share.db"));
    auto opened = handle_->initialize();
    ASSERT_TRUE(opened) << opened.error().describe();
    db_ = std::make_unique<database::AppDatabase>(handle_->connection());
    // The lambda reads the fixture's member at each call, so a new value takes effect on the next
    // repository operation without building the repository again.
    repository = std::make_shared<ShareRepository>(*db_, [this] { return now; });
  }
  // Users go before what they use: repository, then AppDatabase, then the handle that owns the
  // connection. Left to the destructor, the order would be wrong, because the repository is
  // declared first and would be destroyed last. The time zone is process-wide and has to be
  // restored for tests that run later.
  void TearDown() override {
    repository.reset();
    db_.reset();
    handle_.reset();
    DateTime::resetLocalTimeZone();
  }

  // A failed creation is recorded as a test failure and a default entity returned, so the calling
  // test goes on and may report further mismatches that follow from it.
  ShareLinkEntity make(const std::string& project = "p", std::optional<std::string> document = std::nullopt,
                       SharePermission permission = SharePermission::readOnly,
                       std::optional<DateTime> expiry = std::nullopt) {
    auto made = repository->createLink(project, document, permission, expiry);
    EXPECT_TRUE(made.ok());
    return made.ok() ? made.value() : ShareLinkEntity{};
  }
  // Writes the column directly with SQL, since the repository's own methods take the enum and
  // could not store an arbitrary spelling.
  void storePermission(const std::string& id, const std::string& text) {
    ASSERT_TRUE(handle_->connection().execute("UPDATE share_links SET permissions = ? WHERE id = ?", {text, id}));
  }
  // Keeps the order of the repository's answer, which lets tests check sorting by comparing ids
  // alone.
  std::vector<std::string> ids(const std::string& project = "p") {
    std::vector<std::string> out;
    auto links = repository->getLinksForProject(project);
    EXPECT_TRUE(links.ok());
    if (links.ok()) {
      for (const auto& link : links.value()) out.push_back(link.id);
    }
    return out;
  }
  sql::Database& connection() { return handle_->connection(); }
  database::AppDatabase& database() { return *db_; }

  DateTime now = DateTime::local(2024, 3, 1, 9, 30);
  std::shared_ptr<ShareRepository> repository;

 private:
  std::unique_ptr<sync::SyncDatabase> handle_;
  std::unique_ptr<database::AppDatabase> db_;
};

// Tokens are 32 hex digits without dashes, while row ids are dashed version 4 UUIDs. A token still
// has the UUID layout: 8 + 4 = 12 digits stand before the version digit, hence index 12, and 8 + 4
// + 4 = 16 before the variant digit, hence index 16.
TEST_F(ShareTest, TokensAreRandomHexAndKeysAreSeparateUuids) {
  const QRegularExpression tokenForm(QStringLiteral("^[0-9a-f]{32}$"));
  const QRegularExpression keyForm(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
  // Two links in one instant: the clock does not move.
  const ShareLinkEntity a = make();
  const ShareLinkEntity b = make();
  for (const auto& link : {a, b}) {
    EXPECT_TRUE(tokenForm.match(QString::fromStdString(link.token)).hasMatch()) << link.token;
    EXPECT_EQ(link.token[12], '4');
    // The matcher is used in reverse: the permitted digits are the text searched, and the token's
    // one digit is the substring to find.
    EXPECT_THAT(std::string("89ab"), ::testing::HasSubstr(std::string(1, link.token[16])));
    EXPECT_TRUE(keyForm.match(QString::fromStdString(link.id)).hasMatch()) << link.id;
    // With the dashes removed the id has the same form as a token, so this comparison can show
    // that the token is not the row id written another way.
    std::string bare = link.id;
    std::erase(bare, '-');
    EXPECT_NE(bare, link.token);
    EXPECT_EQ(link.createdBy, "local_user");
    EXPECT_FALSE(link.isRevoked);
    EXPECT_EQ(link.createdAt, now);
  }
  EXPECT_NE(a.id, b.id);
  EXPECT_NE(a.token, b.token);
  // What comes back from the table is what was returned.
  EXPECT_THAT(repository->getLinksForProject("p").value(), ::testing::UnorderedElementsAre(a, b));
}

TEST_F(ShareTest, ValidateTokenMatchesExactlyAndOnlyActiveLinks) {
  // An expiry equal to the current time still counts as active; the next link, one millisecond
  // earlier, is already past. Revocation is tested on a link with no expiry, so nothing but the
  // flag can refuse it.
  const ShareLinkEntity live = make("p", "d1", SharePermission::readComment, now);
  const ShareLinkEntity passed = make("p", std::nullopt, SharePermission::readOnly, now.addMilliseconds(-1));
  const ShareLinkEntity revoked = make();
  ASSERT_TRUE(repository->revokeLink(revoked.id).ok());
  std::string upper = live.token;
  // std::toupper is undefined for negative values, which a plain char can hold, so the character
  // passes through unsigned char first.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  struct Case {
    const char* name;
    std::string token;
    bool resolves;
  } cases[] = {
      {"exact, expiry equal to now", live.token, true},
      {"upper case", upper, false},
      {"surrounding spaces", " " + live.token + " ", false},
      {"expired a millisecond ago", passed.token, false},
      {"revoked", revoked.token, false},
      {"unknown", std::string(32, '0'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto found = repository->validateToken(c.token);
    // A token that doesn't resolve is a successful call with an empty optional. The error side of
    // the result is left for database failures.
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value().has_value(), c.resolves);
    if (c.resolves) {
      EXPECT_EQ(*found.value(), live);
    }
  }
  // One microsecond past the expiry is enough to end the link, so the comparison has to keep finer
  // precision than milliseconds.
  now = now.addMicroseconds(1);
  EXPECT_FALSE(repository->validateToken(live.token).value().has_value());
}

// Anything but the exact, case-sensitive text falls back to the lesser right, so an unknown or
// empty value can never grant commenting. The loop rewrites one row, and front() is that row each
// time.
TEST_F(ShareTest, PermissionReadsOnlyExactReadComment) {
  const ShareLinkEntity link = make();
  struct Case {
    const char* stored;
    SharePermission expected;
  } cases[] = {{"readComment", SharePermission::readComment},
               {"ReadComment", SharePermission::readOnly},
               {"", SharePermission::readOnly},
               {"readOnly", SharePermission::readOnly},
               {"comment", SharePermission::readOnly}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    storePermission(link.id, c.stored);
    EXPECT_EQ(repository->getLinksForProject("p").value().front().permission, c.expected);
  }
  // The writing direction must use the same spelling that reading accepts, or a stored comment
  // right would come back as read-only.
  EXPECT_EQ(storedPermissionText(SharePermission::readComment), "readComment");
  EXPECT_EQ(storedPermissionText(SharePermission::readOnly), "readOnly");
}

// Revoking is idempotent: a second call succeeds and changes nothing more, and an id without a row
// is no error either.
TEST_F(ShareTest, RevokeSetsOnlyTheFlagAndIgnoresUnknownIds) {
  const ShareLinkEntity link = make("p", "d1", SharePermission::readComment, now.addDays(7));
  const ShareLinkEntity other = make();
  ASSERT_TRUE(repository->revokeLink(link.id).ok());
  ASSERT_TRUE(repository->revokeLink(link.id).ok());
  ASSERT_TRUE(repository->revokeLink("no-such-link").ok());

  auto links = repository->getLinksForProject("p").value();
  ASSERT_EQ(links.size(), 2u);
  // Comparing the whole entity with a copy that differs in one field shows that token, document,
  // permission, expiry and creation time survived the update.
  ShareLinkEntity expected = link;
  expected.isRevoked = true;
  // Both links were made at the same instant, so newest-first says nothing about which comes
  // first; they are looked up by id.
  const auto stored = std::find_if(links.begin(), links.end(), [&](const auto& l) { return l.id == link.id; });
  EXPECT_EQ(*stored, expected);
  const auto untouched = std::find_if(links.begin(), links.end(), [&](const auto& l) { return l.id == other.id; });
  EXPECT_EQ(*untouched, other);
}

// Unlike token validation, the list keeps expired and revoked links. The three are created at
// 9:30:00, 9:30:10 and 9:30:20; the second expires at 9:30:05, before its own creation. Sorting by
// creation time gives revoked, expired, first, and the link of project "q" stays out.
TEST_F(ShareTest, ProjectListHoldsEveryLinkNewestFirst) {
  const std::string first = make("p").id;
  now = now.addSeconds(10);
  const std::string expired = make("p", std::nullopt, SharePermission::readOnly, now.addSeconds(-5)).id;
  now = now.addSeconds(10);
  const std::string revoked = make("p", "d2").id;
  ASSERT_TRUE(repository->revokeLink(revoked).ok());
  make("q");
  EXPECT_THAT(ids("p"), ::testing::ElementsAre(revoked, expired, first));
  EXPECT_TRUE(ids("none").empty());
}

// The queue row is identified by the link's id, not its token, and one creation makes exactly one
// entry.
TEST_F(ShareTest, NewLinkEntersTheUploadQueueAsAPut) {
  const ShareLinkEntity link = make();
  auto queue = sync::readUploadQueue(connection());
  ASSERT_TRUE(queue.ok());
  ASSERT_EQ(queue.value().size(), 1u);
  EXPECT_EQ(queue.value().front().table, "share_links");
  EXPECT_EQ(queue.value().front().rowId, link.id);
  EXPECT_EQ(queue.value().front().operation, sync::UploadOperation::put);
}

// The address adds "/shared/" itself, so an origin ending in a slash would produce a double one.
TEST_F(ShareTest, AddressIsTheOriginSharedAndTheToken) {
  EXPECT_EQ(shareAddress("abc"), shareOrigin() + "/shared/abc");
  EXPECT_FALSE(shareOrigin().empty());
  EXPECT_NE(shareOrigin().back(), '/');
}

// The state holder over the same database.
class ShareBlocTest : public ShareTest {
 protected:
  // The base part runs first because the bloc needs its repository. The listener appends to a
  // member through this, so the subscription is kept in order to be cancelled before the fixture
  // goes away.
  void SetUp() override {
    ShareTest::SetUp();
    bloc = std::make_shared<ShareBloc>(repository);
    watch = bloc->stream().listen([this](const ShareState& state) { seen.push_back(state); });
  }
  // Cancelling first stops further states from being recorded while the bloc closes. The bloc is
  // released before the base part takes down the repository and database under it.
  void TearDown() override {
    watch.cancel();
    bloc->close();
    bloc.reset();
    ShareTest::TearDown();
  }
  // Points into the bloc's current state and is null for any other kind of state. Call it again
  // after each event instead of keeping the pointer, since a new state replaces the old one.
  const ShareLoaded* loaded() const { return std::get_if<ShareLoaded>(&bloc->state()); }
  // Gives already queued deliveries a few turns of the event loop. It is bounded and waits for no
  // condition, so use waitUntil where a particular state is required.
  void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
  }

  std::shared_ptr<ShareBloc> bloc;
  std::vector<ShareState> seen;
  Subscription watch;
};

TEST_F(ShareBlocTest, CreateTintsTheNewTokenUntilTheWatchDelivers) {
  make("p", "d9");
  bloc->add(LoadShareLinks("p"));
  ASSERT_TRUE(waitUntil([&] { return loaded() != nullptr; }));
  // Lets any list still on its way from the load arrive before the record is cleared; otherwise it
  // could pass for the first state of the creation.
  settle();
  seen.clear();

  // A second later, the new link sorts ahead of the one for "d9", which fixes which is front and
  // which is back.
  now = now.addSeconds(1);
  bloc->add(CreateShareLink("p", std::nullopt, SharePermission::readComment, std::nullopt));
  // Checked without turning the event loop, so the creation must be handled inside add(). Its
  // first state is already the loaded list with the token, with no loading state before it.
  ASSERT_FALSE(seen.empty());
  const auto* created = std::get_if<ShareLoaded>(&seen.front());
  ASSERT_NE(created, nullptr);
  ASSERT_EQ(created->links.size(), 2u);
  EXPECT_EQ(created->lastCreatedToken, created->links.front().token);
  EXPECT_FALSE(created->links.front().documentId.has_value());
  EXPECT_EQ(created->links.back().documentId, "d9");

  // The watch's next list replaces the state without the token.
  ASSERT_TRUE(waitUntil([&] { return loaded() && !loaded()->lastCreatedToken; }));
  EXPECT_EQ(loaded()->links, created->links);
}

TEST_F(ShareBlocTest, RevokeShowsLoadingThenTheRevokedLink) {
  const ShareLinkEntity link = make();
  bloc->add(LoadShareLinks("p"));
  ASSERT_TRUE(waitUntil([&] { return loaded() != nullptr; }));
  settle();
  seen.clear();

  bloc->add(RevokeShareLink(link.id));
  ASSERT_TRUE(waitUntil([&] { return loaded() && loaded()->links.front().isRevoked; }));
  // At least two, since the watched list may deliver more than once; only the first state and the
  // final outcome are fixed.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<ShareLoading>(seen.front()));
}

// A repository whose calls fail as a broken database would.
class FailingShareRepository : public ShareRepository {
 public:
  using ShareRepository::ShareRepository;
  // Each switch blocks its kind of call before the base method runs, so a simulated failure
  // touches no table. With both off, calls go through to the real repository, which lets a test
  // prepare data and recover on the same object.
  bool failReads = false;
  bool failWrites = false;
  Result<ShareLinkEntity, database::DatabaseError> createLink(const std::string& p, const std::optional<std::string>& d,
                                                              SharePermission s,
                                                              const std::optional<DateTime>& e) override {
    if (failWrites) return fail(database::DatabaseError(database::FormatError{"disk full"}));
    return ShareRepository::createLink(p, d, s, e);
  }
  Result<void, database::DatabaseError> revokeLink(const std::string& id) override {
    if (failWrites) return fail(database::DatabaseError(database::FormatError{"disk full"}));
    return ShareRepository::revokeLink(id);
  }
  Result<std::vector<ShareLinkEntity>, database::DatabaseError> getLinksForProject(const std::string& p) override {
    if (failReads) return fail(database::DatabaseError(database::FormatError{"busy"}));
    return ShareRepository::getLinksForProject(p);
  }
};

TEST_F(ShareTest, FailuresBecomeTheirErrorTextsAndWriteNothing) {
  // Shares the fixture's database and clock but not its repository, so the checks at the end can
  // read the tables through an object that never fails.
  auto failing = std::make_shared<FailingShareRepository>(database(), [this] { return now; });
  const ShareLinkEntity link = make();
  ShareBloc bloc(failing);
  // Gives an empty string when the state is not an error, so a missing error fails the prefix
  // check instead of dereferencing null.
  const auto message = [&]() -> std::string {
    const auto* error = std::get_if<ShareError>(&bloc.state());
    return error ? error->message : std::string();
  };
  failing->failReads = true;
  bloc.add(LoadShareLinks("p"));
  EXPECT_THAT(message(), ::testing::StartsWith("Failed to load share links: "));

  // Reads work again while writes fail, so the next two errors can only come from the writes, and
  // each must carry the text of its own action.
  failing->failReads = false;
  failing->failWrites = true;
  bloc.add(CreateShareLink("p", std::nullopt, SharePermission::readOnly, std::nullopt));
  EXPECT_THAT(message(), ::testing::StartsWith("Failed to create share link: "));
  bloc.add(RevokeShareLink(link.id));
  EXPECT_THAT(message(), ::testing::StartsWith("Failed to revoke share link: "));
  // One id means the refused creation left no row, and the flag checked next shows that the
  // refused revocation didn't change the existing one.
  EXPECT_THAT(ids(), ::testing::ElementsAre(link.id));
  EXPECT_FALSE(repository->getLinksForProject("p").value().front().isRevoked);

  // A later load shows the list again.
  failing->failWrites = false;
  bloc.add(LoadShareLinks("p"));
  ASSERT_NE(std::get_if<ShareLoaded>(&bloc.state()), nullptr);
  bloc.close();
}

}  // namespace
}  // namespace tellwick::collaboration
