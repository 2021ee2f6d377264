/*
 * Runs location search, subtree deletion and partial updates against the locations table of a test
 * database. Rows go in through insertLocation with one fixed timestamp, so the outcomes depend on
 * ids, names, text and parent links. The deletion tests call deleteLocation on a subclass that
 * overrides the per-row delete, which exposes the order of the walk and lets a chosen row fail.
 * What is left is then read back from the table itself.
 */
#include "core/database/operations/location_operations.h"

#include <gmock/gmock.h>

#include "core/database/table_test_support.h"

namespace tellwick::database {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::DatabaseTest;

// Records the order of the walk's deletes, and can refuse one of them.
class RecordingLocations : public LocationOperations {
 public:
  using LocationOperations::LocationOperations;
  // Mutable because the const override appends to it. A refused id is not appended, and a rollback
  // does not clear the list, so it records the walk and not what is finally gone.
  mutable std::vector<std::string> deleted;
  std::string refuse;

 protected:
  Result<int, DatabaseError> deleteLocationRow(const std::string& id) const override {
    if (id == refuse) return fail(DatabaseError(ArgumentError{"refused"}));
    deleted.push_back(id);
    return LocationOperations::deleteLocationRow(id);
  }
};

class LocationOperationsTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().locations());
  }

  // The parent need not exist yet: the cycle test inserts x under y before y is there.
  void add(const std::string& id, const std::string& name, std::optional<std::string> parent = std::nullopt,
           std::optional<std::string> description = std::nullopt, std::optional<std::string> notes = std::nullopt,
           const std::string& project = "p") {
    const DateTime at = DateTime::utc(2024, 1, 1);
    auto c = LocationsCompanion::insert(id, project, name, at, at);
    c.parentLocationId = parent;
    c.description = description;
    c.notes = notes;
    ASSERT_TRUE(LocationOperations(db()).insertLocation(c).ok()) << id;
  }
  // Sorted by id, so expectations do not depend on insertion order.
  std::vector<std::string> remaining() {
    auto rows = db().locations().select(Query{.orderBy = "id ASC"});
    EXPECT_TRUE(rows.ok());
    std::vector<std::string> ids;
    if (rows.ok()) for (const auto& r : rows.value()) ids.push_back(r.id);
    return ids;
  }
  static std::vector<std::string> names(const Result<std::vector<LocationRow>, DatabaseError>& rows) {
    EXPECT_TRUE(rows.ok());
    std::vector<std::string> out;
    if (rows.ok()) for (const auto& r : rows.value()) out.push_back(r.name);
    return out;
  }
};

TEST_F(LocationOperationsTest, SearchMatchesNameDescriptionOrNotesWithinTheProject) {
  add("t", "old tower");
  add("n", "Keep", std::nullopt, std::nullopt, "a tower room");
  add("h", "Harbour");
  add("d", "Mill", std::nullopt, "grinds 50% of the corn");
  // The literal is split because a hex escape takes in each hex digit that follows, and the c of
  // "cole" is one.
  add("e", "\xC3\xA9" "cole du nord");
  // Holds "tower" but belongs to project q, so it would show up in the tower cases if the project
  // filter were lost.
  add("q", "tower of elsewhere", std::nullopt, std::nullopt, std::nullopt, "q");
  struct Case {
    const char* name;
    std::string query;
    std::vector<std::string> expected;
  };
  // "t_wer" finds "old tower" by its name and "Keep" by its notes, "a tower room". "50%corn" finds
  // Mill because the wildcard spans "% of the " in its description.
  const std::vector<Case> cases = {
      {"empty gives every location by name", "", {"Harbour", "Keep", "Mill", "old tower", "\xC3\xA9" "cole du nord"}},
      {"capitals find lower-case name and notes", "TOWER", {"Keep", "old tower"}},
      {"a NULL description or notes never matches", "harb", {"Harbour"}},
      {"underscore stays a wildcard", "t_wer", {"Keep", "old tower"}},
      {"percent stays a wildcard", "50%corn", {"Mill"}},
      {"quotes are bound", "o'", {}},
      {"non-ASCII capitals are lowered here", "\xC3\x89" "COLE", {"\xC3\xA9" "cole du nord"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(names(LocationOperations(db()).searchLocations("p", c.query)), c.expected);
  }
}

// Siblings are inserted against name order, b before a and a2 before a1, so insertion order would
// not give the expected list. Arena's stands go first, then Arena, then Bazaar's stall and Bazaar,
// and root last: a row goes only after its children.
TEST_F(LocationOperationsTest, DeleteWalksTheSubtreeDepthFirstInNameOrder) {
  add("parent", "Kingdom");
  add("root", "Capital", "parent");
  add("sibling", "Village", "parent");
  add("b", "Bazaar", "root");
  add("a", "Arena", "root");
  add("a2", "West stand", "a");
  add("a1", "East stand", "a");
  add("b1", "Stall", "b");
  RecordingLocations ops(db());
  ASSERT_TRUE(ops.deleteLocation("root").ok());
  EXPECT_THAT(ops.deleted, ElementsAre("a1", "a2", "a", "b1", "b", "root"));
  EXPECT_THAT(remaining(), ElementsAre("parent", "sibling"));
  EXPECT_THAT(names(ops.getChildLocations("sibling")), IsEmpty());
}

// From x the walk reaches y, whose child is x again. It has to stop there, delete y and then x.
// The self row is its own child and must still be deleted once.
TEST_F(LocationOperationsTest, DeleteEndsOnParentCyclesWithEachRowOnce) {
  add("x", "X", "y");
  add("y", "Y", "x");
  add("self", "Self", "self");
  add("other", "Other");
  RecordingLocations ops(db());
  ASSERT_TRUE(ops.deleteLocation("x").ok());
  ASSERT_TRUE(ops.deleteLocation("self").ok());
  EXPECT_THAT(ops.deleted, ElementsAre("y", "x", "self"));
  EXPECT_THAT(remaining(), ElementsAre("other"));
}

TEST_F(LocationOperationsTest, AFailedDeleteRollsTheWholeWalkBack) {
  add("root", "Capital");
  add("a", "Arena", "root");
  add("b", "Bazaar", "root");
  RecordingLocations ops(db());
  // Arena sorts before Bazaar, so a is already deleted when b is refused. Finding a afterwards
  // shows that the rollback brought it back.
  ops.refuse = "b";
  EXPECT_FALSE(ops.deleteLocation("root").ok());
  EXPECT_THAT(remaining(), ElementsAre("a", "b", "root"));
}

TEST_F(LocationOperationsTest, UpdateWritesThePresentColumnsOfTheCompanionsRow) {
  add("a", "Arena");
  // The companion below leaves climate unset, so this value must survive the update.
  ASSERT_TRUE(connection().execute("UPDATE locations SET climate = 'dry'"));
  LocationsCompanion c;
  c.id = std::string("a");
  c.name = std::string("Great Arena");
  auto updated = LocationOperations(db()).updateLocation(c);
  ASSERT_TRUE(updated.ok());
  EXPECT_EQ(updated.value(), 1);
  const auto row = LocationOperations(db()).getLocationById("a").value();
  ASSERT_TRUE(row);
  EXPECT_EQ(row->name, "Great Arena");
  EXPECT_EQ(row->climate, "dry");
  // Without an id there is no row to aim at, and the update has to fail.
  EXPECT_FALSE(LocationOperations(db()).updateLocation(LocationsCompanion{}).ok());
}

}  // namespace
}  // namespace tellwick::database
