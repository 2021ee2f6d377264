#include <gmock/gmock.h>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/organizations/data/repositories/organization_repository.h"
#include "features/editor/data/services/entity_ref_resolver.h"
#include "features/ttrpg/domain/ymra_slug.h"

namespace tellwick::editing {
namespace {

TEST(YmraSlugify, KeepsLettersDigitsAndSingleDashes) {
  // A run of other characters becomes one dash and none is left at either end, so "a ! b" gives
  // "a-b". The two UTF-8 bytes of the accented letter yield no letters, and text of symbols alone
  // gives an empty slug.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Kara Voss", "kara-voss"},
      {"Old Mill!", "old-mill"},
      {"  --The   Red--Key-- ", "the-red-key"},
      {"a ! b", "a-b"},
      {"Caf\xC3\xA9 9", "caf-9"},
      {"!!!", ""},
  };
  for (const auto& [text, slug] : cases) EXPECT_EQ(ttrpg::ymraSlugify(text), slug) << text;
}

TEST(EntityRefStripArticles, DropsWholeArticleWordsOnly) {
  // An article goes only when it is a whole word between underscores or ends: "key_of_a_king"
  // loses its "a", while "theatre" and "anvil" keep their opening letters. A slug that is just an
  // article becomes empty.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"the_red_key", "red_key"},
      {"key_of_a_king", "key_of_king"},
      {"an", ""},
      {"theatre_anvil", "theatre_anvil"},
      // Matches do not overlap: the "_" taken by the first leaves "a" whole.
      {"the_a_key", "a_key"},
  };
  for (const auto& [slug, stripped] : cases) EXPECT_EQ(entityRefStripArticles(slug), stripped) << slug;
}

TEST(EntityRefNavigation, EachTypeOpensItsScreen) {
  using T = EntityRefNavigationTarget;
  // Several types share a screen, and an unknown or empty type falls back to the editor instead of
  // failing.
  const std::vector<std::pair<std::string, T>> cases{
      {"character", T::characterProfile}, {"npc", T::characterProfile}, {"creature", T::characterProfile},
      {"location", T::locationProfile},
      {"organization", T::organizationProfile}, {"faction", T::organizationProfile}, {"item", T::compendiumProfile},
      {"recipe", T::compendiumProfile}, {"spell", T::editor},               {"", T::editor},
  };
  for (const auto& [type, target] : cases) EXPECT_EQ(entityRefNavigationTarget(type), target) << type;
  EXPECT_EQ(entityRefNavigationTargetName(T::compendiumProfile), "EntityRefNavigationTarget.compendiumProfile");
}

class EntityRefResolverTest : public testing::DatabaseTest {
 protected:
  // The base fixture is set up before db() is used, and the tables must exist before a test
  // inserts rows.
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().characters());
    createTable(db().locations());
    createTable(db().organizations());
    createTable(db().documentsTable());
    characters_ = std::make_unique<characters::CharacterRepositoryImpl>(db());
    locations_ = std::make_unique<locations::LocationRepositoryImpl>(db());
    organizations_ = std::make_unique<organizations::OrganizationRepositoryImpl>(db());
    resolver_ = std::make_unique<EntityRefResolver>(*characters_, *locations_, *organizations_,
                                                    database::DocumentOperations(db()));
  }
  // A failed ASSERT here leaves only this helper; the test goes on and its later expectations fail
  // too.
  void exec(const std::string& sql, const std::vector<sql::Value>& args) {
    auto done = connection().execute(sql, args);
    ASSERT_TRUE(done.ok()) << done.error().describe();
  }
  void character(const std::string& id, const std::string& name, const std::string& fields = "{}") {
    exec("INSERT INTO characters (id, project_id, name, custom_fields_json, created_at, updated_at) "
         "VALUES (?, 'p1', ?, ?, '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
         {id, name, fields});
  }
  // Serves locations and organizations, which share these columns. SQL cannot bind a table name,
  // so it is joined into the text, while the values are bound.
  void place(const std::string& table, const std::string& id, const std::string& name,
             sql::Value documentId = sql::Value()) {
    exec("INSERT INTO " + table +
             " (id, project_id, name, document_id, created_at, updated_at) "
             "VALUES (?, 'p1', ?, ?, '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
         {id, name, documentId});
  }
  void document(const std::string& id, const std::string& title, const std::string& content = "",
                std::optional<std::string> metadata = std::nullopt) {
    database::DocumentsTableCompanion c;
    c.id = id;
    c.projectId = "p1";
    c.title = title;
    c.content = content;
    // Documents are numbered 0, 1, 2 in the order a test inserts them, so the "last" entry is the
    // one inserted last.
    c.sortOrder = sort_++;
    if (metadata) c.metadata = *metadata;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  // Looks in project p1 only, and also checks that the answer repeats the type asked for.
  std::string resolved(const std::string& type, const std::string& id) {
    const auto found = resolver_->resolve("p1", type, id);
    if (!found) return "<none>";
    EXPECT_EQ(found->entityType, type);
    return found->id;
  }

  std::unique_ptr<characters::CharacterRepository> characters_;
  std::unique_ptr<locations::LocationRepository> locations_;
  std::unique_ptr<organizations::OrganizationRepository> organizations_;
  // Built from the three repositories, so it is declared after them and destroyed before them.
  std::unique_ptr<EntityRefResolver> resolver_;
  std::int64_t sort_ = 0;
};

TEST_F(EntityRefResolverTest, CharactersByKindAndPlacesBySlug) {
  character("c1", "Kara Voss");
  character("c2", "Grim Maw", R"({"isCreature": true})");
  place("locations", "l1", "Old Mill!");
  place("organizations", "o1", "The Iron Hand");
  EXPECT_EQ(resolved("npc", "npc_kara_voss"), "c1");
  // Without the isCreature flag a character answers only to npc, and with it only to creature,
  // even when the name matches.
  EXPECT_EQ(resolved("creature", "creature_kara_voss"), "<none>");
  EXPECT_EQ(resolved("creature", "creature_grim_maw"), "c2");
  EXPECT_EQ(resolved("npc", "npc_grim_maw"), "<none>");
  EXPECT_EQ(resolved("location", "loc_old_mill"), "l1");
  EXPECT_EQ(resolved("organization", "org_the_iron_hand"), "o1");
  // The article counts in an organization's name; compare item_the_red_key below, which finds the
  // title "Red Key".
  EXPECT_EQ(resolved("organization", "org_iron_hand"), "<none>");
}

TEST_F(EntityRefResolverTest, ReferencesByRowIdOpenTheProjectsRowOfThatKind) {
  character("c1", "Kara Voss");
  place("locations", "l1", "Old Mill");
  place("organizations", "o1", "The Iron Hand");
  // Written out in full because character() always uses project p1.
  exec("INSERT INTO characters (id, project_id, name, custom_fields_json, created_at, updated_at) "
       "VALUES ('c9', 'p2', 'Elsewhere', '{}', '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
       {});
  // A bare row id works for these three types, each looking only in its own table. An npc
  // reference needs the slug form, so "c1" finds nothing there.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases{
      {"character", "c1", "c1"},     {"location", "l1", "l1"},     {"organization", "o1", "o1"},
      {"character", "l1", "<none>"}, {"location", "c1", "<none>"}, {"organization", "l1", "<none>"},
      {"character", "c9", "<none>"},  // another project's row
      {"character", "gone", "<none>"}, {"npc", "c1", "<none>"},
  };
  for (const auto& [type, id, expected] : cases) EXPECT_EQ(resolved(type, id), expected) << type << " " << id;
}

TEST_F(EntityRefResolverTest, FactionsOpenTheOrganizationMirroringTheirEntry) {
  // The reference matches this entry's ymraEntityId, and o1 points to the entry through
  // document_id. The answer is the organization's id, not f1.
  document("f1", "Guild Entry", "text", R"({"ymraEntityType": "faction", "ymraEntityId": "faction_guild"})");
  place("organizations", "o1", "Guild", std::string("f1"));
  place("organizations", "o2", "Wardens");
  EXPECT_EQ(resolved("faction", "faction_guild"), "o1");
  // No entry: the organization by name.
  EXPECT_EQ(resolved("faction", "org_wardens"), "o2");
}

TEST_F(EntityRefResolverTest, CompendiumEntriesPreferContentThenTheLastBlankOne) {
  const std::string key = R"({"ymraEntityType": "item", "ymraEntityId": "item_lamp"})";
  document("blank1", "Lamp A", "  ", key);
  document("full", "Lamp B", "lit", key);
  document("blank2", "Lamp C", "", key);
  // The filled entry wins although it sits between two blank ones, so content counts before
  // position. Two spaces count as blank.
  EXPECT_EQ(resolved("item", "item_lamp"), "full");

  // The second names itself by its title's slug.
  document("q1", "Ring", "", R"({"ymraEntityType": "quest", "ymraEntityId": "quest_lost_ring"})");
  // Unparsable metadata makes this document no candidate, despite its matching title, and does not
  // stop the search.
  document("broken", "Lost Ring", "", "{not json");
  document("q2", "Lost Ring", " ", R"({"ymraEntityType": "quest"})");
  // Both q1 and q2 are blank, so the later one wins.
  EXPECT_EQ(resolved("quest", "quest_lost_ring"), "q2");
}

TEST_F(EntityRefResolverTest, BlocksInsideDocumentsAndTitleFallbacks) {
  // The block's type and name form shop_bent_nail, and the answer is the document that holds the
  // block. Leading spaces do not keep the content from being read as JSON.
  document("room", "Dungeon", R"(  {"nodes": [{"type": "shop", "fields": {"name": "Bent Nail"}}]})");
  document("dawn1", "Sword of Dawn Reforged");
  document("dawn2", "Sword of Dawn Item");
  document("key", "Red Key");
  EXPECT_EQ(resolved("shop", "shop_bent_nail"), "room");
  // The kind named last in a title wins over a slug that merely starts alike.
  EXPECT_EQ(resolved("item", "item_sword_of_dawn"), "dawn2");
  // The slug the_red_key matches once its article is dropped.
  EXPECT_EQ(resolved("item", "item_the_red_key"), "key");
  // A reference needs text on both sides of its first underscore. "Red Key" exists, so a looser
  // reading of "_red_key" could find it, and an empty slug would begin every title.
  EXPECT_EQ(resolved("item", "nounderscore"), "<none>");
  EXPECT_EQ(resolved("item", "_red_key"), "<none>");
  EXPECT_EQ(resolved("item", "item_"), "<none>");
}

TEST_F(EntityRefResolverTest, TitleSlugWhenNoTitleNamesTheKind) {
  // The slug sword-of-dawn only begins this title's slug, which is enough when no title ends in
  // the kind.
  document("dawn", "Sword of Dawn Reforged");
  EXPECT_EQ(resolved("item", "item_sword_of_dawn"), "dawn");
}

TEST_F(EntityRefResolverTest, CachedAnswersLastOnlyWhileTheRecordExists) {
  character("c1", "Kara Voss");
  document("d1", "Lamp", "lit", R"({"ymraEntityType": "item"})");
  // These first lookups fill the cache, so they must come before the edits below.
  EXPECT_EQ(resolved("npc", "npc_kara_voss"), "c1");
  EXPECT_EQ(resolved("item", "item_lamp"), "d1");
  // Renamed: the cached id still answers, so no name walk was needed.
  exec("UPDATE characters SET name = 'Someone Else' WHERE id = 'c1'", {});
  // Title and metadata both change, leaving nothing in the row that matches item_lamp; only the
  // cached id can lead here.
  exec("UPDATE documents SET title = 'Other', metadata_json = NULL WHERE id = 'd1'", {});
  EXPECT_EQ(resolved("npc", "npc_kara_voss"), "c1");
  EXPECT_EQ(resolved("item", "item_lamp"), "d1");
  // Deleted or trashed after caching: never handed out again.
  exec("DELETE FROM characters WHERE id = 'c1'", {});
  // A soft delete counts as gone, just like the deleted character row.
  ASSERT_TRUE(database::DocumentOperations(db()).softDeleteDocument("d1").ok());
  EXPECT_EQ(resolved("npc", "npc_kara_voss"), "<none>");
  EXPECT_EQ(resolved("item", "item_lamp"), "<none>");
  // A fresh record of that name resolves anew.
  character("c9", "Kara Voss");
  EXPECT_EQ(resolved("npc", "npc_kara_voss"), "c9");
}

TEST_F(EntityRefResolverTest, AnUnreadableProjectResolvesNothing) {
  // Queries on a dropped table fail, and the resolver turns that failure into "not found".
  exec("DROP TABLE characters", {});
  exec("DROP TABLE documents", {});
  EXPECT_EQ(resolved("npc", "npc_kara_voss"), "<none>");
  EXPECT_EQ(resolved("item", "item_lamp"), "<none>");
}

}  // namespace
}  // namespace tellwick::editing
