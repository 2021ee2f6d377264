/*
 * Checks how characters, locations and organizations are listed for one project, with rows written
 * by plain SQL so that the repositories are used only for reading. The full lists are compared by
 * name, and the shorter name reads of characters and locations must give the same rows in the same
 * order as the full lists. A last test removes a table to show that a read error stays an error.
 * The tables have to exist before any row is added, which the fixture's setup sees to.
 */
#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/organizations/data/repositories/organization_repository.h"

namespace tellwick {
namespace {

using ::testing::ElementsAre;

class EntityListReadsTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().characters());
    createTable(db().locations());
    createTable(db().organizations());
  }
  // The id is the table followed by the name, such as "charactersMarek", so a name can be added
  // only once per table, even across projects.
  void add(const std::string& table, const std::string& projectId, const std::string& name) {
    auto done = connection().execute("INSERT INTO " + table +
                                         " (id, project_id, name, created_at, updated_at) "
                                         "VALUES (?, ?, ?, '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
                                     {table + name, projectId, name});
    // A fatal assertion in a helper leaves only the helper; the calling test carries on.
    ASSERT_TRUE(done.ok()) << done.error().describe();
  }
  template <class Entity>
  static std::vector<std::string> names(const Result<std::vector<Entity>, database::DatabaseError>& read) {
    std::vector<std::string> out;
    // A failed read turns into a one-entry list holding its message, so the matcher's output shows
    // the cause.
    if (!read) return {"error: " + read.error().message()};
    for (const auto& e : read.value()) out.push_back(e.name);
    return out;
  }
};

TEST_F(EntityListReadsTest, EachKindListsOneProjectsRowsByName) {
  // Marek goes in before Elena, so insertion order would not pass. Anna would sort first if the
  // project filter let her through.
  for (const std::string table : {"characters", "locations", "organizations"}) {
    add(table, "p", "Marek");
    add(table, "p", "Elena");
    add(table, "other", "Anna");
  }
  EXPECT_THAT(names(characters::CharacterRepositoryImpl(db()).getCharacters("p")), ElementsAre("Elena", "Marek"));
  EXPECT_THAT(names(locations::LocationRepositoryImpl(db()).getLocations("p")), ElementsAre("Elena", "Marek"));
  EXPECT_THAT(names(organizations::OrganizationRepositoryImpl(db()).getOrganizations("p")),
              ElementsAre("Elena", "Marek"));
  EXPECT_TRUE(locations::LocationRepositoryImpl(db()).getLocations("none").value().empty());
}

// The names reads use an index of their own: the same rows as the full
// lists, in the same order, ties in name by creation time, then id.
TEST_F(EntityListReadsTest, TheNamesReadsFollowTheFullLists) {
  for (const std::string table : {"characters", "locations"}) {
    add(table, "p", "Marek");
    add(table, "p", "Elena");
    add(table, "other", "Anna");
    // Four rows per table now share the name Elena. twin-c is the oldest and leads although its id
    // is the last; the others share a creation time and follow by id: "charactersElena", "twin-a",
    // "twin-b".
    for (const char* id : {"twin-b", "twin-a", "twin-c"}) {
      ASSERT_TRUE(connection().execute("INSERT INTO " + table +
                                       " (id, project_id, name, created_at, updated_at) VALUES (?, 'p', 'Elena', ?, ?)",
                                       {std::string(id), std::string(id) == "twin-c" ? "2023-06-01T00:00:00.000Z"
                                                                                      : "2024-01-01T00:00:00.000Z",
                                        std::string("2024-01-01T00:00:00.000Z")}));
    }
  }
  // Reduces a full list to id and name, keeping its order, so it can be compared directly with a
  // names read.
  const auto pairs = [](const auto& read) {
    std::vector<database::EntityName> out;
    for (const auto& e : read.value()) out.push_back({e.id, e.name});
    return out;
  };
  characters::CharacterRepositoryImpl cast(db());
  locations::LocationRepositoryImpl places(db());
  auto castNames = cast.getCharacterNames("p");
  auto placeNames = places.getLocationNames("p");
  ASSERT_TRUE(castNames.ok() && placeNames.ok());
  EXPECT_EQ(castNames.value(), pairs(cast.getCharacters("p")));
  EXPECT_EQ(placeNames.value(), pairs(places.getLocations("p")));
  ASSERT_EQ(castNames.value().size(), 5u);
  EXPECT_EQ(castNames.value()[0].id, "twin-c");
  EXPECT_EQ(castNames.value()[4].name, "Marek");
}

TEST_F(EntityListReadsTest, AFailedReadReachesTheCaller) {
  // Without the table both queries fail, and neither may pass that off as an empty list.
  ASSERT_TRUE(connection().execute("DROP TABLE locations", {}).ok());
  EXPECT_FALSE(locations::LocationRepositoryImpl(db()).getLocations("p"));
  EXPECT_FALSE(locations::LocationRepositoryImpl(db()).getLocationNames("p"));
}

}  // namespace
}  // namespace tellwick
