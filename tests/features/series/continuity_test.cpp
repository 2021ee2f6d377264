/*
 * Follows continuity facts from the pairwise text check through the repository to the bloc that
 * shows them. The check compares keywords of facts in the same category and yields pairs, from
 * which notes are made; the repository stores facts and flags per series; the bloc loads them,
 * runs the check and applies a category filter and a search. The bloc handles an event before add
 * returns, so tests read its state at once, but they must wait for changes that arrive through the
 * watch.
 */
#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "features/series/bloc/continuity_bloc.h"
#include "features/series/data/repositories/continuity_repository.h"

namespace tellwick::series {
namespace {

using ::testing::ElementsAre;
using tellwick::testing::waitUntil;

TEST(ContinuityCheck, PairsAsTheCheckSeesThem) {
  struct Case {
    const char* a;
    const char* b;
    bool reported;
  };
  // A pair is reported when it shares at least two keywords and each side has one of its own left.
  // In the first row "elena" and "eyes" are shared, with "blue" against "green" left over. In the
  // second "eyes" and "blue" are shared, with "elena" against "elenas" left over, so a mere
  // rewording is reported too.
  const Case cases[] = {
      {"Elena has blue eyes.", "Elena has green eyes.", true},
      {"Elena has blue eyes", "Elena's eyes are blue", true},  // "elenas" is not "elena"
      {"The capital is Eldoria", "The capital is Varn", false},  // one shared keyword
      {"Elena has blue eyes", "  ELENA has Blue Eyes ", false},  // the same up to case and spaces
      {"It is in the way", "It is on the way", false},          // stop words and short words only
      {"Elena has blue eyes", "Elena eyes", false},             // nothing left on one side
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(continuityFactsMightContradict(c.a, c.b), c.reported);
  }
  // The apostrophe is removed without splitting the word, while the accented letter is lost and
  // leaves "lan". "the" is a stop word, and the repeated "river" counts once, at its first place.
  EXPECT_THAT(continuityKeywords("Don't the Élan river flow, river?"), ElementsAre("dont", "lan", "river", "flow"));
}

// Sets only what the check reads. The other members keep their defaults, so a fact starts without
// a flag.
ContinuityFactEntity fact(std::string id, std::string statement, ContinuityCategory category) {
  ContinuityFactEntity f;
  f.id = std::move(id);
  f.statement = std::move(statement);
  f.category = category;
  return f;
}

TEST(ContinuityCheck, ComparesWithinOneCategoryOnly) {
  // The categories alternate, so neighbours such as 1 and 2 would clash by their words but must
  // not be paired. Each pair lists the earlier fact first.
  const std::vector<ContinuityFactEntity> facts{
      fact("1", "Elena has blue eyes", ContinuityCategory::characters),
      fact("2", "Elena has green eyes", ContinuityCategory::other),
      fact("3", "Elena has grey eyes", ContinuityCategory::characters),
      fact("4", "Elena has red eyes", ContinuityCategory::other),
  };
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& [a, b] : findContinuityContradictions(facts)) found.emplace_back(a.id, b.id);
  EXPECT_THAT(found, ElementsAre(std::pair<std::string, std::string>{"1", "3"},
                                 std::pair<std::string, std::string>{"2", "4"}));
}

TEST(ContinuityCheck, NotesNameTheLastPartnerAndKeepEarlierFlags) {
  auto a = fact("a", "Elena has blue eyes", ContinuityCategory::characters);
  auto b = fact("b", "Elena has green eyes", ContinuityCategory::characters);
  auto c = fact("c", "Elena has grey eyes", ContinuityCategory::characters);
  c.hasContradiction = true;
  // The pairs are indexes into the list of facts. Fact a meets b and then c, and b meets a and
  // then c, so the later note about grey eyes replaces the earlier one for both. Fact c is already
  // flagged and gets no new note.
  const auto notes = contradictionNotesFor({a, b, c}, {{0, 1}, {0, 2}, {1, 2}});
  EXPECT_THAT(notes, ElementsAre(std::pair<std::string, std::string>{"a", "Potential conflict with: \"Elena has grey eyes\""},
                                 std::pair<std::string, std::string>{"b", "Potential conflict with: \"Elena has grey eyes\""}));
}

class ContinuityTest : public tellwick::testing::DatabaseTest {
 protected:
  // The bloc is not made here, so that a test can store facts before the first load.
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().continuityFactsTable());
    repo = std::make_shared<ContinuityRepository>(db());
  }
  // The bloc goes first because it uses the repository, and the repository goes before the
  // database under it.
  void TearDown() override {
    bloc.reset();
    repo.reset();
    DatabaseTest::TearDown();
  }
  ContinuityBloc& makeBloc() {
    bloc = std::make_unique<ContinuityBloc>(repo);
    return *bloc;
  }
  // Null in any state other than loaded. The pointer leads into the bloc's current state, so fetch
  // it again after each event.
  const ContinuityLoaded* loaded() const { return std::get_if<ContinuityLoaded>(&bloc->state()); }
  // Also empty when the bloc is not loaded, so an empty result alone does not prove that a filter
  // hid everything.
  std::vector<std::string> visible() const {
    std::vector<std::string> out;
    if (loaded()) {
      for (const auto& f : loaded()->visibleFacts) out.push_back(f.statement);
    }
    return out;
  }

  std::shared_ptr<ContinuityRepository> repo;
  std::unique_ptr<ContinuityBloc> bloc;
};

TEST_F(ContinuityTest, FactsReadByCategoryNameThenAgeAndEditsKeepTheFlag) {
  // This fact is stored first but read last, because "timeline" sorts after "characters" and
  // "other". The order by category name comes before the order by age.
  const auto later = repo->addFact("s1", "The river runs north", ContinuityCategory::timeline).value();
  repo->addFact("s1", "Elena has blue eyes", ContinuityCategory::characters).value();
  repo->addFact("s1", "A fact", ContinuityCategory::other).value();
  repo->addFact("s2", "Elsewhere", ContinuityCategory::other).value();
  std::vector<std::string> statements;
  const auto facts = repo->getFacts("s1").value();
  for (const auto& f : facts) statements.push_back(f.statement);
  EXPECT_THAT(statements, ElementsAre("Elena has blue eyes", "A fact", "The river runs north"));

  ASSERT_TRUE(repo->flagContradiction(later.id, "Clashes").ok());
  // Read again because the earlier value was taken before the flag was set, and the edited copy
  // must carry the flag along.
  auto flagged = repo->getFacts("s1").value().back();
  ASSERT_TRUE(repo->updateFact(flagged.copyWith("The river runs south", DateTime::now(), ContinuityCategory::locations)).ok());
  // The new category moves the fact from the last place to index 1, since "locations" sorts
  // between "characters" and "other".
  const auto edited = repo->getFacts("s1").value()[1];
  EXPECT_EQ(edited.statement, "The river runs south");
  EXPECT_EQ(edited.category, ContinuityCategory::locations);
  EXPECT_TRUE(edited.hasContradiction);
  EXPECT_EQ(edited.contradictionNote, "Clashes");
  // An edit keeps the creation time, which also decides the order inside a category.
  EXPECT_EQ(edited.createdAt, later.createdAt);

  ASSERT_TRUE(repo->clearContradiction(later.id).ok());
  EXPECT_FALSE(repo->getFacts("s1").value()[1].hasContradiction);
  EXPECT_EQ(repo->getFacts("s1").value()[1].contradictionNote, std::nullopt);
  // Category names are matched with exact case, and an unknown name falls back to other instead of
  // failing.
  EXPECT_EQ(continuityCategoryFromString("Characters"), ContinuityCategory::other);
}

TEST_F(ContinuityTest, TheCheckFlagsBothPartnersAndTheBadgeCountsThem) {
  repo->addFact("s1", "Elena has blue eyes", ContinuityCategory::characters).value();
  repo->addFact("s1", "Elena has green eyes", ContinuityCategory::characters).value();
  repo->addFact("s1", "The capital is Eldoria", ContinuityCategory::locations).value();
  repo->addFact("s1", "The capital is Varn", ContinuityCategory::locations).value();
  makeBloc().add(LoadFacts{"s1"});
  ASSERT_NE(loaded(), nullptr);
  // Loading does not run the check, so the clashing facts are not flagged yet.
  EXPECT_EQ(loaded()->contradictionCount, 0);

  bloc->add(RunContradictionCheck{"s1"});
  ASSERT_NE(loaded(), nullptr);
  // The badge counts flagged facts, not pairs: one clashing pair gives 2. The two capital facts
  // share just one keyword and stay unflagged.
  EXPECT_EQ(loaded()->contradictionCount, 2);
  std::vector<std::pair<std::string, std::optional<std::string>>> notes;
  for (const auto& f : loaded()->allFacts) notes.emplace_back(f.statement, f.contradictionNote);
  EXPECT_THAT(notes, ElementsAre(std::pair<std::string, std::optional<std::string>>{"Elena has blue eyes", "Potential conflict with: \"Elena has green eyes\""},
                                 std::pair<std::string, std::optional<std::string>>{"Elena has green eyes", "Potential conflict with: \"Elena has blue eyes\""},
                                 std::pair<std::string, std::optional<std::string>>{"The capital is Eldoria", std::nullopt},
                                 std::pair<std::string, std::optional<std::string>>{"The capital is Varn", std::nullopt}));

  // A hidden flagged fact still counts.
  bloc->add(FilterByCategory{ContinuityCategory::locations});
  EXPECT_EQ(loaded()->contradictionCount, 2);
  EXPECT_THAT(visible(), ElementsAre("The capital is Eldoria", "The capital is Varn"));
}

TEST_F(ContinuityTest, FilterAndSearchSurviveWatchUpdatesUntilTheNextLoad) {
  repo->addFact("s1", "The capital is Eldoria", ContinuityCategory::locations).value();
  repo->addFact("s1", "Elena lives in the capital", ContinuityCategory::characters).value();
  makeBloc().add(LoadFacts{"s1"});
  // The filter and the search apply together. The fact about Elena contains the searched word but
  // has the wrong category, so it stays hidden.
  bloc->add(FilterByCategory{ContinuityCategory::locations});
  bloc->add(SearchFacts{"CAPITAL"});
  EXPECT_THAT(visible(), ElementsAre("The capital is Eldoria"));

  // Written elsewhere: the watch brings it in, under the same filter.
  repo->addFact("s1", "The old capital lies in ruins", ContinuityCategory::locations).value();
  // This fact passes the filter but not the search, which shows that the query too is applied to
  // facts brought in by the watch.
  repo->addFact("s1", "Elsewhere entirely", ContinuityCategory::locations).value();
  // Waits on the full list because one of the two new facts never becomes visible: 2 loaded + 2
  // added = 4.
  ASSERT_TRUE(waitUntil([&] { return loaded() && loaded()->allFacts.size() == 4; }));
  EXPECT_THAT(visible(), ElementsAre("The capital is Eldoria", "The old capital lies in ruins"));
  EXPECT_EQ(loaded()->categoryFilter, ContinuityCategory::locations);

  bloc->add(LoadFacts{"s1"});
  EXPECT_EQ(loaded()->categoryFilter, std::nullopt);
  EXPECT_EQ(loaded()->searchQuery, "");
  EXPECT_EQ(visible().size(), 4u);
}

TEST_F(ContinuityTest, FailuresBecomeTheOperationsText) {
  makeBloc().add(LoadFacts{"s1"});
  // The table goes only after the load, so the failure belongs to the next operation and not to
  // loading.
  ASSERT_TRUE(connection().execute("DROP TABLE continuity_facts").ok());
  bloc->add(AddFact{"s1", "Elena has blue eyes", ContinuityCategory::characters});
  const auto* error = std::get_if<ContinuityError>(&bloc->state());
  ASSERT_NE(error, nullptr);
  EXPECT_THAT(error->message, ::testing::StartsWith("Failed to add fact: "));
  // An error state does not block further events. The check runs, fails on its own and replaces
  // the message with one under its own prefix.
  bloc->add(RunContradictionCheck{"s1"});
  EXPECT_THAT(std::get<ContinuityError>(bloc->state()).message, ::testing::StartsWith("Contradiction check failed: "));
}

}  // namespace
}  // namespace tellwick::series
