/*
 * Runs the collections bloc over a real repository and database, with a switch that makes writes
 * fail. The bloc's own events show in the state before add returns, while writes made directly on
 * the repository arrive through the watch of the loaded project. Selecting a collection leaves the
 * matches empty until a refresh event brings the documents to filter. Searchable texts come from a
 * callback that is asked only when the criteria contain a text search. Until a project is loaded,
 * a create event changes neither state nor database.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "features/collections/bloc/collections_bloc.h"
#include "features/collections/data/collection_repository.h"

namespace tellwick::collections {
namespace {

using ::testing::ElementsAre;
using tellwick::testing::waitUntil;

// A repository whose writes can be made to fail, as a busy or full database would.
class FailingCollectionRepository : public CollectionRepository {
 public:
  using CollectionRepository::CollectionRepository;
  // Off at first, so a test can store collections before turning it on. The overrides then return
  // the error before reaching the real write, which leaves the table as it was; reads are not
  // overridden and go on working.
  bool failWrites = false;
  Result<CollectionEntity, database::DatabaseError> createCollection(const std::string& projectId,
                                                                     const std::string& name,
                                                                     const FilterCriteria& criteria) override {
    if (failWrites) return fail(database::DatabaseError{});
    return CollectionRepository::createCollection(projectId, name, criteria);
  }
  Result<void, database::DatabaseError> updateCollection(const std::string& id, const std::string& name,
                                                         const FilterCriteria& criteria) override {
    if (failWrites) return fail(database::DatabaseError{});
    return CollectionRepository::updateCollection(id, name, criteria);
  }
  Result<void, database::DatabaseError> deleteCollection(const std::string& id) override {
    if (failWrites) return fail(database::DatabaseError{});
    return CollectionRepository::deleteCollection(id);
  }
};

FilterCriteria drafts() {
  FilterCriteria c;
  c.statuses.insert(binder::DocumentStatus::draft);
  return c;
}

// The title repeats the id, so a search for "storm" can match these documents only through their
// searchable texts.
binder::DocumentEntity doc(const std::string& id, binder::DocumentStatus status) {
  binder::DocumentEntity d;
  d.id = id;
  d.title = id;
  d.status = status;
  return d;
}

class CollectionsBlocTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createSyncedShape(db().collections());
    // The clock stands still and the ids count up as c1, c2 in order of creation, so tests can
    // name times and ids beforehand.
    repository = std::make_shared<FailingCollectionRepository>(
        db(), [] { return DateTime::local(2026, 3, 4, 5, 6, 7); }, [this] { return "c" + std::to_string(++made); });
    bloc = std::make_shared<CollectionsBloc>(repository, [this](const std::string& project) {
      // Noting each call lets a test tell whether texts were read, and for which project. Only d2
      // has a text.
      readTextsFor.push_back(project);
      return std::optional<SearchableTexts>(SearchableTexts{{"d2", "a storm at sea"}});
    });
  }
  // Users go before what they use: the bloc, then the repository, then the database in the base
  // class.
  void TearDown() override {
    bloc->close();
    bloc.reset();
    repository.reset();
    DatabaseTest::TearDown();
  }
  // Uses EXPECT because ASSERT needs a function that returns void. In any other state it records a
  // failure and returns an empty object, static so that the reference stays valid. The usual
  // result points into the bloc's state and should be read before the next event.
  const CollectionsLoaded& loaded() {
    const auto* s = std::get_if<CollectionsLoaded>(&bloc->state());
    EXPECT_NE(s, nullptr);
    static const CollectionsLoaded none;
    return s ? *s : none;
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& c : loaded().collections) out.push_back(c.name);
    return out;
  }
  std::vector<std::string> matches() {
    std::vector<std::string> out;
    for (const auto& d : loaded().matchingDocuments) out.push_back(d.id);
    return out;
  }
  // Two drafts around one revised document: the drafts criteria match d1 and d3, and the text
  // search matches d2 alone.
  void refresh() {
    bloc->add(RefreshMatchingDocumentsEvent(
        {doc("d1", binder::DocumentStatus::draft), doc("d2", binder::DocumentStatus::revised),
         doc("d3", binder::DocumentStatus::draft)},
        {}));
  }

  int made = 0;
  std::vector<std::string> readTextsFor;
  std::shared_ptr<FailingCollectionRepository> repository;
  std::shared_ptr<CollectionsBloc> bloc;
};

TEST_F(CollectionsBlocTest, CreatedCollectionsAreStoredAndAnEditKeepsWhatTheEditorDoesNotShow) {
  bloc->add(LoadCollectionsEvent("p"));
  bloc->add(CreateCollectionEvent("Drafts", drafts()));
  EXPECT_THAT(names(), ElementsAre("Drafts"));
  const auto stored = repository->getCollectionsForProject("p").value();
  ASSERT_EQ(stored.size(), 1u);
  // The first id of the counter, with the fixed clock's time below and sort order 0 for the first
  // collection of a project.
  EXPECT_EQ(stored[0].id, "c1");
  EXPECT_EQ(stored[0].sortOrder, 0);
  EXPECT_EQ(stored[0].createdAt, DateTime::local(2026, 3, 4, 5, 6, 7));
  EXPECT_EQ(stored[0].criteria, drafts());

  FilterCriteria edited = drafts();
  // Added to the draft status already there, these three parts show that an update stores the
  // whole criteria; losing any of them would make the comparison below fail.
  edited.statusIds.insert("final");
  edited.labelIds.insert("red");
  edited.colorLabels.insert("blue");
  bloc->add(UpdateCollectionEvent("c1", "Final", edited));
  EXPECT_THAT(names(), ElementsAre("Final"));
  const auto after = repository->getCollectionsForProject("p").value();
  EXPECT_EQ(after[0].criteria, edited);
  EXPECT_EQ(after[0].name, "Final");
  // The watch brings the stored list too, without a second entry.
  ASSERT_TRUE(waitUntil([&] { return loaded().collections.size() == 1 && loaded().collections[0].criteria == edited; }));
}

TEST_F(CollectionsBlocTest, DeletingTheSelectedCollectionClearsItsMatchesAndDeletingAnotherKeepsThem) {
  bloc->add(LoadCollectionsEvent("p"));
  // Created in this order, Drafts becomes c1 and Other becomes c2, which the events below rely on.
  bloc->add(CreateCollectionEvent("Drafts", drafts()));
  bloc->add(CreateCollectionEvent("Other", {}));
  bloc->add(SelectCollectionEvent(std::string("c1")));
  refresh();
  EXPECT_THAT(matches(), ElementsAre("d1", "d3"));
  EXPECT_TRUE(readTextsFor.empty());  // no text, no read

  // c2 is not selected, so neither the selection nor the matches may change, and no new refresh is
  // sent to restore them.
  bloc->add(DeleteCollectionEvent("c2"));
  EXPECT_EQ(loaded().selectedCollectionId, std::optional<std::string>("c1"));
  EXPECT_THAT(matches(), ElementsAre("d1", "d3"));

  // Now the selection points at a collection that is gone, so the id and its matches are cleared
  // together.
  bloc->add(DeleteCollectionEvent("c1"));
  EXPECT_EQ(loaded().selectedCollectionId, std::nullopt);
  EXPECT_TRUE(loaded().matchingDocuments.empty());
  EXPECT_TRUE(loaded().collections.empty());
}

TEST_F(CollectionsBlocTest, ATextCriterionReadsTheSearchableTextsAndDeselectingEmptiesTheMatches) {
  bloc->add(LoadCollectionsEvent("p"));
  FilterCriteria storm;
  // Upper case on purpose: it has to find "a storm at sea", and no title contains the word.
  storm.textSearch = "STORM";
  bloc->add(CreateCollectionEvent("Storms", storm));
  bloc->add(SelectCollectionEvent(std::string("c1")));
  EXPECT_TRUE(loaded().matchingDocuments.empty());  // until the next refresh
  refresh();
  EXPECT_THAT(matches(), ElementsAre("d2"));
  // One entry only: creating and selecting read no texts, and the single refresh read them once,
  // for the loaded project.
  EXPECT_THAT(readTextsFor, ElementsAre("p"));
  bloc->add(SelectCollectionEvent(std::nullopt));
  EXPECT_EQ(loaded().selectedCollectionId, std::nullopt);
  EXPECT_TRUE(loaded().matchingDocuments.empty());
}

// A failed write keeps the loaded state and adds a message to it, while a failed load replaces the
// state with an error.
TEST_F(CollectionsBlocTest, FailedChangesKeepTheListAndSayWhich) {
  bloc->add(LoadCollectionsEvent("p"));
  bloc->add(CreateCollectionEvent("Drafts", drafts()));
  repository->failWrites = true;
  struct Case {
    const char* name;
    std::function<void()> send;
    const char* text;
  };
  // Each event is built when its lambda is called, after the writes have been set to fail. The
  // three texts differ, so a message left from the case before cannot pass for the new one.
  const Case cases[] = {
      {"create", [&] { bloc->add(CreateCollectionEvent("More", {})); }, "Failed to create collection"},
      {"update", [&] { bloc->add(UpdateCollectionEvent("c1", "Renamed", {})); }, "Failed to update collection"},
      {"delete", [&] { bloc->add(DeleteCollectionEvent("c1")); }, "Failed to delete collection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.send();
    EXPECT_EQ(loaded().errorMessage, std::optional<std::string>(c.text));
    // Neither the new name "More" nor "Renamed" may appear, and Drafts must survive the failed
    // delete.
    EXPECT_THAT(names(), ElementsAre("Drafts"));
  }
  repository->failWrites = false;
  bloc->add(UpdateCollectionEvent("c1", "Renamed", drafts()));
  // The next change that succeeds takes the old message away.
  EXPECT_EQ(loaded().errorMessage, std::nullopt);

  // Without a table the load fails as a whole.
  ASSERT_TRUE(db().connection().execute("DROP TABLE collections").ok());
  bloc->add(LoadCollectionsEvent("p"));
  // The project was loaded until now, yet its list is not kept, since nothing could be read.
  EXPECT_EQ(bloc->state(), CollectionsState(CollectionsError{"Failed to load collections"}));
}

TEST_F(CollectionsBlocTest, EventsBeforeALoadAreIgnoredAndAnOldProjectsWatchIsDropped) {
  bloc->add(CreateCollectionEvent("Early", {}));
  EXPECT_EQ(bloc->state(), CollectionsState(CollectionsInitial{}));
  // Looks in the database as well, because an unchanged state alone would not show that nothing
  // was written.
  EXPECT_TRUE(repository->getCollectionsForProject("p").value().empty());

  bloc->add(LoadCollectionsEvent("p"));
  bloc->add(LoadCollectionsEvent("q"));
  // Both are created past the bloc, so only a watch can bring them. The one for p comes first, and
  // the list must end up with q's collection alone.
  ASSERT_TRUE(repository->createCollection("p", "Elsewhere", {}).ok());
  ASSERT_TRUE(repository->createCollection("q", "Here", {}).ok());
  ASSERT_TRUE(waitUntil([&] { return names() == std::vector<std::string>{"Here"}; }));
  EXPECT_EQ(loaded().projectId, "q");
}

}  // namespace
}  // namespace tellwick::collections
