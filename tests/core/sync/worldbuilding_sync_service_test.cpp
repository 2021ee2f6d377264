#include "core/sync/worldbuilding_sync_service.h"

#include <gtest/gtest.h>

#include "core/database/table_test_support.h"

namespace tellwick {
namespace {

class WorldbuildingSyncServiceTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().characters());
    createTable(db().locations());
    createTable(db().organizations());
  }
  int count(const std::string& sql) { return static_cast<int>(rawRow(sql).at(0).asInt()); }
};

TEST_F(WorldbuildingSyncServiceTest, EnsuresOneEntityPerDocumentWithItsDefaults) {
  WorldbuildingSyncService service(db());
  ASSERT_TRUE(service.ensureCharacterForDoc("d1", "p1", "Mara").ok());
  ASSERT_TRUE(service.ensureCharacterForDoc("d1", "p1", "Other").ok());
  ASSERT_TRUE(service.ensureLocationForDoc("d2", "p1", "Harbour").ok());
  ASSERT_TRUE(service.ensureOrganizationForDoc("d3", "p1", "Guild").ok());
  EXPECT_EQ(count("SELECT COUNT(*) FROM characters"), 1);
  const auto character = rawRow("SELECT name, role, aliases_json, custom_fields_json, project_id FROM characters");
  EXPECT_EQ(character["name"].asText(), "Mara");
  EXPECT_EQ(character["role"].asText(), "supporting");
  EXPECT_EQ(character["aliases_json"].asText(), "[]");
  EXPECT_EQ(character["custom_fields_json"].asText(), "{}");
  EXPECT_EQ(rawRow("SELECT type, scenes_set_here_json FROM locations")["type"].asText(), "other");
  EXPECT_EQ(rawRow("SELECT type, rival_organization_ids_json FROM organizations")["rival_organization_ids_json"]
                .asText(),
            "[]");
}

TEST_F(WorldbuildingSyncServiceTest, RenamesOnlyTheLinkedEntityAndTakesTheFirstOfDuplicates) {
  WorldbuildingSyncService service(db());
  ASSERT_TRUE(service.syncDocNameToLocation("nobody", "X").ok());
  ASSERT_TRUE(service.ensureLocationForDoc("d2", "p1", "Harbour").ok());
  ASSERT_TRUE(connection().execute("UPDATE locations SET created_at = '2020-01-01 00:00:00.000000Z', "
                                   "updated_at = '2020-01-01 00:00:00.000000Z'"));
  ASSERT_TRUE(connection().execute(
      "INSERT INTO locations (id, project_id, document_id, name, type, image_paths_json, connected_location_ids, "
      "scenes_set_here_json, character_ids_json, custom_fields_json, tags_json, created_at, updated_at) "
      "VALUES ('zz', 'p1', 'd2', 'Copy', 'other', '[]', '[]', '[]', '[]', '{}', '[]', "
      "'2021-01-01 00:00:00.000000Z', '2021-01-01 00:00:00.000000Z')"));
  ASSERT_TRUE(service.syncDocNameToLocation("d2", " New Harbour ").ok());
  EXPECT_EQ(count("SELECT COUNT(*) FROM locations WHERE name = ' New Harbour '"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM locations WHERE name = 'Copy'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM locations WHERE updated_at > '2020-06-01'"), 2);
}

}  // namespace
}  // namespace tellwick
