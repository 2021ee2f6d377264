/*
 * Drives a TagsBloc with events and compares its state with the tables beneath it. Events are
 * handled before add() returns, so a test can read the new state at once, while changes made
 * behind the bloc's back arrive through database watches and need the event loop to turn. The
 * fixture puts a real repository on a test database, with switches for failing writes. Filters
 * live in the bloc's state, and each load starts them afresh.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "features/tags/bloc/tags_bloc.h"
#include "features/tags/data/tag_repository.h"
#include "platform/log/debug_log.h"

namespace tellwick::tags {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;
using tellwick::testing::waitUntil;

// A repository whose writes can be made to fail, as a busy or full database would.
class FailingTagRepository : public TagRepository {
 public:
  using TagRepository::TagRepository;
  // Affects creating and renaming, the two methods overridden here; linking, deleting and
  // recolouring still go to the database.
  bool failWrites = false;
  int creates = 0;
  Result<TagEntity, TagError> createTag(const std::string& name, const std::optional<std::string>& color,
                                        const std::string& projectId) override {
    // Counted before the failure check, so a refused attempt counts too. The tag() helper also
    // passes through here, so a test that expects 0 has to look before using it.
    ++creates;
    if (failWrites) return fail(TagError{});
    return TagRepository::createTag(name, color, projectId);
  }
  Result<void, TagError> renameTag(const std::string& tagId, const std::string& name) override {
    if (failWrites) return fail(TagError{});
    return TagRepository::renameTag(tagId, name);
  }
};

// Every test starts with documents d1, d2 and d3 in project "p" and x1 in project "q", and with no
// tags. The base SetUp() has to run first because db() is used right after it.
class TagsBlocTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().tags());
    createSyncedShape(db().documentTags());
    createTable(db().documentsTable());
    for (const char* id : {"d1", "d2", "d3"}) document(id, "p");
    document("x1", "q");
    repository = std::make_shared<FailingTagRepository>(db());
    bloc = std::make_shared<TagsBloc>(repository);
  }
  void TearDown() override {
    // The bloc is closed and released before the repository, and both before the database, so that
    // no watch is left on a database that is being taken down.
    bloc->close();
    bloc.reset();
    repository.reset();
    DatabaseTest::TearDown();
  }

  void document(const std::string& id, const std::string& project) {
    ASSERT_TRUE(db().documentsTable().insert(database::DocumentsTableCompanion::insert(id, project, id)).ok());
  }
  // Writes through the repository and not through the bloc, so a bloc that is already loaded hears
  // of the tag from its watch. It uses EXPECT because the ASSERT macros need a function returning
  // void.
  std::string tag(const std::string& name, const std::string& project = "p") {
    auto made = repository->createTag(name, std::nullopt, project);
    EXPECT_TRUE(made.ok());
    return made.ok() ? made.value().id : std::string();
  }
  void link(const std::string& documentId, const std::string& tagId) {
    ASSERT_TRUE(repository->addTagToDocument(documentId, tagId).ok());
  }
  void load(const std::string& project = "p") {
    bloc->add(LoadTagsEvent(project));
    ASSERT_TRUE(loaded());
    // The watches' first runs.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  // Points into the state the bloc holds now and is null in any other state. An event may replace
  // that state, so fetch the pointer again after each add() instead of keeping it.
  const TagsLoaded* loaded() const { return std::get_if<TagsLoaded>(&bloc->state()); }
  // Needs a loaded state, since the pointer is not checked here.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& t : loaded()->tags) out.push_back(t.name);
    return out;
  }
  int linkRows() { return static_cast<int>(db().documentTags().select().value().size()); }

  std::shared_ptr<FailingTagRepository> repository;
  std::shared_ptr<TagsBloc> bloc;
};

// The tags come back by name, not in the order they were made. The ids in the map are compared
// without order, while tagsForDocument() follows the order of the tags. A document without tags
// has no entry in the map and gives an empty list.
TEST_F(TagsBlocTest, LoadsTagsAndLinksAndEveryLoadClearsTheFilters) {
  const std::string draft = tag("Draft");
  const std::string act = tag("Act");
  link("d1", draft);
  link("d1", act);
  link("d2", draft);
  load();
  EXPECT_THAT(names(), ElementsAre("Act", "Draft"));
  EXPECT_THAT(*loaded()->documentTagIds,
              UnorderedElementsAre(Pair("d1", UnorderedElementsAre(draft, act)), Pair("d2", ElementsAre(draft))));
  EXPECT_THAT(loaded()->tagsForDocument("d1"), ElementsAre(::testing::Field(&TagEntity::name, "Act"),
                                                           ::testing::Field(&TagEntity::name, "Draft")));
  EXPECT_TRUE(loaded()->tagsForDocument("d3").empty());

  bloc->add(ToggleTagFilterEvent("no-such-tag"));  // not checked against the tags
  EXPECT_THAT(*loaded()->activeFilterTagIds, ElementsAre("no-such-tag"));
  load();
  EXPECT_FALSE(loaded()->isFiltering());
}

TEST_F(TagsBlocTest, ClearingWithoutFiltersEmitsNothing) {
  tag("Draft");
  load();
  int emitted = 0;
  // Listening starts after the load, so its states are not counted. The first clear adds nothing,
  // then the toggle and the second clear add one each, which makes 2.
  Subscription s = bloc->stream().listen([&](const TagsState&) { ++emitted; });
  bloc->add(ClearTagFiltersEvent{});
  EXPECT_EQ(emitted, 0);
  bloc->add(ToggleTagFilterEvent(loaded()->tags[0].id));
  bloc->add(ClearTagFiltersEvent{});
  EXPECT_EQ(emitted, 2);
  EXPECT_FALSE(loaded()->isFiltering());
}

// Of three links, two belong to the deleted tag. d1 had no other tag, so its whole entry goes; d2
// keeps one, which leaves a single row in the table.
TEST_F(TagsBlocTest, DeletingTheLastActiveFilterTagEndsFilteringAndDropsItsLinks) {
  const std::string draft = tag("Draft");
  const std::string keep = tag("Keep");
  link("d1", draft);
  link("d2", draft);
  link("d2", keep);
  load();
  bloc->add(ToggleTagFilterEvent(draft));
  ASSERT_TRUE(loaded()->isFiltering());
  bloc->add(DeleteTagEvent(draft));
  EXPECT_FALSE(loaded()->isFiltering());
  EXPECT_THAT(*loaded()->documentTagIds, ElementsAre(Pair("d2", ElementsAre(keep))));
  EXPECT_THAT(names(), ElementsAre("Keep"));
  EXPECT_EQ(linkRows(), 1);
}

// The comparisons are by pointer, so a set or map rebuilt with equal contents would fail. This
// lets whoever holds the old pointer tell cheaply whether anything changed.
TEST_F(TagsBlocTest, TheSetAndTheMapKeepTheirIdentityAcrossChangesThatDoNotTouchThem) {
  const std::string draft = tag("Draft");
  link("d1", draft);
  load();
  const auto filters = loaded()->activeFilterTagIds;
  const auto links = loaded()->documentTagIds;

  bloc->add(RenameTagEvent(draft, "Second draft"));
  ASSERT_THAT(names(), ElementsAre("Second draft"));
  // The watch's delivery of the renamed tag re-reads the same links.
  ASSERT_TRUE(waitUntil([&] { return loaded()->tags[0].name == "Second draft"; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(loaded()->activeFilterTagIds, filters);
  EXPECT_EQ(loaded()->documentTagIds, links);

  bloc->add(AddTagToDocumentEvent("d1", draft));  // already linked
  EXPECT_EQ(loaded()->documentTagIds, links);
  bloc->add(AddTagToDocumentEvent("d2", draft));
  EXPECT_NE(loaded()->documentTagIds, links);
  EXPECT_EQ(loaded()->activeFilterTagIds, filters);

  // Taken anew, because linking d2 has just replaced the map.
  const auto linksNow = loaded()->documentTagIds;
  bloc->add(ToggleTagFilterEvent(draft));
  EXPECT_NE(loaded()->activeFilterTagIds, filters);
  EXPECT_EQ(loaded()->documentTagIds, linksNow);
}

TEST_F(TagsBlocTest, ALinkWrittenStraightIntoTheTableReachesTheMap) {
  const std::string draft = tag("Draft");
  load();
  // Plain SQL goes round both the bloc and the repository, so the map can learn of the row only
  // through the watch.
  ASSERT_TRUE(connection()
                  .execute("INSERT INTO document_tags (id, document_id, tag_id) VALUES ('d3_" + draft + "', 'd3', '" +
                           draft + "')")
                  .ok());
  ASSERT_TRUE(waitUntil([&] { return loaded()->tagIdsOf("d3") != nullptr; }));
  EXPECT_THAT(*loaded()->tagIdsOf("d3"), ElementsAre(draft));
  ASSERT_TRUE(connection().execute("DELETE FROM document_tags").ok());
  ASSERT_TRUE(waitUntil([&] { return loaded()->documentTagIds->empty(); }));
}

TEST_F(TagsBlocTest, AFailedWatchShowsTheErrorStateAndIsLogged) {
  tag("Draft");
  load();
  LogCapture log;
  ASSERT_TRUE(connection().execute("DROP TABLE tags").ok());
  // Makes the tags watch run its query again, now against a table that is gone.
  connection().notifyTablesChanged({"tags"});
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<TagsError>(bloc->state()); }));
  EXPECT_EQ(std::get<TagsError>(bloc->state()).message, "Failed to load tags");
  EXPECT_TRUE(log.contains(QStringLiteral("TagsBloc::onLoad: watch error")));
}

// An event sent before the first load is dropped without reaching the repository, and the state
// stays TagsInitial.
TEST_F(TagsBlocTest, ChangesWaitForALoadAndADeliveryForAnotherProjectIsDropped) {
  bloc->add(CreateTagEvent("Early", std::nullopt));
  EXPECT_EQ(repository->creates, 0);
  EXPECT_TRUE(std::holds_alternative<TagsInitial>(bloc->state()));

  tag("Mine");
  tag("Theirs", "q");
  // Loading "q" first gives the bloc an earlier project to leave behind; the later load of "p"
  // must replace it fully.
  load("q");
  load("p");
  // A change to the earlier project's tags reaches nobody.
  tag("Theirs too", "q");
  // There is no condition to wait for when nothing should happen, so the loop is turned as often
  // as in load() to give a stray delivery its chance.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(loaded()->projectId, "p");
  EXPECT_THAT(names(), ElementsAre("Mine"));
}

// Each failure replaces the text of the one before, and a successful change removes it. The name "
// " is accepted as it stands.
TEST_F(TagsBlocTest, AFailedChangeKeepsTheStateAndSetsItsTextUntilTheNextSuccess) {
  const std::string draft = tag("Draft");
  load();
  repository->failWrites = true;
  bloc->add(CreateTagEvent("Lost", std::nullopt));
  EXPECT_EQ(loaded()->errorMessage, std::optional<std::string>("Failed to create tag"));
  bloc->add(RenameTagEvent(draft, "Lost"));
  EXPECT_EQ(loaded()->errorMessage, std::optional<std::string>("Failed to rename tag"));
  EXPECT_THAT(names(), ElementsAre("Draft"));
  bloc->add(ToggleTagFilterEvent(draft));  // filters leave the text in place
  EXPECT_TRUE(loaded()->errorMessage.has_value());
  repository->failWrites = false;
  bloc->add(CreateTagEvent(" ", std::string("#43A047")));
  EXPECT_EQ(loaded()->errorMessage, std::nullopt);
  // Appended until the watch delivers the name order.
  EXPECT_THAT(names(), ElementsAre("Draft", " "));
  // A space sorts before "D", so the new tag moves to the front once the watch has delivered.
  ASSERT_TRUE(waitUntil([&] { return names() == std::vector<std::string>{" ", "Draft"}; }));
}

TEST_F(TagsBlocTest, ACrossProjectLinkIsRefusedAndNothingIsWritten) {
  const std::string draft = tag("Draft");
  load();
  struct Case {
    const char* name;
    std::string documentId;
    std::string tagId;
    TagError::Kind kind;
  };
  const Case cases[] = {
      {"another project's document", "x1", draft, TagError::Kind::otherProject},
      {"a document that does not exist", "nope", draft, TagError::Kind::noSuchDocument},
      {"a tag that does not exist", "d1", "nope", TagError::Kind::noSuchTag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The repository is asked directly because only its error tells the three reasons apart; the
    // bloc turns a refusal into one text.
    auto refused = repository->addTagToDocument(c.documentId, c.tagId);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, c.kind);
  }
  bloc->add(AddTagToDocumentEvent("x1", draft));
  EXPECT_EQ(loaded()->errorMessage, std::optional<std::string>("Failed to add tag"));
  EXPECT_TRUE(loaded()->documentTagIds->empty());
  EXPECT_EQ(linkRows(), 0);
}

TEST_F(TagsBlocTest, RemovingADocumentsLastTagRemovesItsEntry) {
  const std::string draft = tag("Draft");
  load();
  bloc->add(AddTagToDocumentEvent("d1", draft));
  ASSERT_NE(loaded()->tagIdsOf("d1"), nullptr);
  bloc->add(RemoveTagFromDocumentEvent("d1", draft));
  // A null pointer here means the entry itself is gone, not that an empty list was left behind.
  EXPECT_EQ(loaded()->tagIdsOf("d1"), nullptr);
  EXPECT_EQ(linkRows(), 0);
  bloc->add(RecolorTagEvent(draft, std::string("#1e88e5")));
  EXPECT_EQ(loaded()->tags[0].colorValue(), std::optional<Argb>(0xFF1E88E5u));
  // In this event nullopt means no colour, unlike copyWith(), where leaving the colour out keeps
  // it.
  bloc->add(RecolorTagEvent(draft, std::nullopt));
  EXPECT_EQ(loaded()->tags[0].color, std::nullopt);
}

}  // namespace
}  // namespace tellwick::tags
