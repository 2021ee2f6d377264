/*
 * Checks the relationship queries through the ids of the rows they return. Rows go in through
 * insertRelationship and come back through the pair, character and project look-ups. SetUp creates
 * the relationships table before each test. The add helper sets a row's age by its day number, so
 * a test decides which row is older regardless of the order of insertion.
 */
#include "core/database/operations/relationship_operations.h"

#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "platform/log/debug_log.h"

namespace tellwick::database {
namespace {

using ::testing::ElementsAre;
using testing::DatabaseTest;

class RelationshipOperationsTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().relationships());
  }
  void add(const std::string& id, const std::string& source, const std::string& target, int day,
           const std::string& project = "p") {
    const DateTime at = DateTime::utc(2024, 1, day);
    RelationshipsCompanion c;
    c.id = id;
    c.projectId = project;
    c.sourceCharacterId = source;
    c.targetCharacterId = target;
    c.createdAt = at;
    c.updatedAt = at;
    ASSERT_TRUE(RelationshipOperations(db()).insertRelationship(c).ok()) << id;
  }
  std::optional<std::string> between(const std::string& a, const std::string& b) {
    auto row = RelationshipOperations(db()).getRelationshipBetween(a, b);
    EXPECT_TRUE(row.ok());
    // A missing row and a failed read both give nullopt here; the expectation above tells them
    // apart by failing the test in the second case.
    return row.ok() && row.value() ? std::optional<std::string>(row.value()->id) : std::nullopt;
  }
  static std::vector<std::string> ids(const Result<std::vector<Relationship>, DatabaseError>& rows) {
    EXPECT_TRUE(rows.ok());
    std::vector<std::string> out;
    if (rows.ok()) for (const auto& r : rows.value()) out.push_back(r.id);
    return out;
  }
};

TEST_F(RelationshipOperationsTest, ThePairLookUpIgnoresDirectionAndTakesTheOlderOfTwo) {
  add("ab", "a", "b", 1);
  add("cc", "c", "c", 2);
  EXPECT_EQ(between("a", "b"), "ab");
  EXPECT_EQ(between("b", "a"), "ab");
  EXPECT_EQ(between("c", "c"), "cc");
  EXPECT_EQ(between("a", "c"), std::nullopt);

  // Day 0 has to sort before day 1, so this row is the older of the pair although it is inserted
  // last. Both directions must now answer ba instead of ab.
  add("ba", "b", "a", 0);
  LogCapture log;
  EXPECT_EQ(between("a", "b"), "ba");
  EXPECT_EQ(between("b", "a"), "ba");
  EXPECT_TRUE(log.contains(QStringLiteral("more than one relationships row"))) << log.lines().join('\n').toStdString();
}

TEST_F(RelationshipOperationsTest, ACharactersRelationshipsInEitherRoleOldestFirst) {
  add("late", "x", "a", 9);
  add("early", "a", "y", 2);
  // Project q sets this row apart: the character look-up crosses projects and returns it, while
  // the look-up for project p leaves it out.
  add("middle", "z", "a", 5, "q");
  add("others", "x", "y", 1);
  EXPECT_THAT(ids(RelationshipOperations(db()).getRelationshipsForCharacter("a")),
              ElementsAre("early", "middle", "late"));
  EXPECT_THAT(ids(RelationshipOperations(db()).getRelationshipsForProject("p")), ElementsAre("others", "early", "late"));
  EXPECT_TRUE(ids(RelationshipOperations(db()).getRelationshipsForCharacter("nobody")).empty());
}

}  // namespace
}  // namespace tellwick::database
