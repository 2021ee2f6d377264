#include <gmock/gmock.h>

#include <map>
#include <set>

#include "core/database/app_database.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/data/repositories/editor_design_preferences.h"
#include "features/samples/data/seed_ids.h"
#include "features/samples/data/ymra_test_project.h"
#include "features/ttrpg/domain/compendium_hub_rules.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/sql/database.h"
#include "support/test_support.h"

namespace tellwick::samples {
namespace {

using ::testing::ElementsAre;

class YmraTestProjectTest : public tellwick::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    handle_ = sync::plaintextDatabaseFactory(sync::powerSyncSchema(), path("library.db"));
    ASSERT_TRUE(handle_->initialize());
    db_ = database::AppDatabase::powersync(handle_->connection(), handle_.get());
    ASSERT_TRUE(db_->ensureOpen());
  }
  void TearDown() override {
    db_.reset();
    handle_.reset();
    TempDirTest::TearDown();
  }

  std::string seed(const char* user = "u1") {
    auto seeded = createYmraTestProject(*db_, preferences_, QString::fromLatin1(user));
    EXPECT_TRUE(seeded.ok()) << (seeded.ok() ? "" : seeded.error().message.toStdString());
    return seeded.ok() ? seeded.value().projectId : std::string();
  }

  std::vector<database::DocumentEntry> rows(const std::string& projectId) {
    auto docs = binder::BinderDocumentQueries(*db_).getDocumentsByProject(projectId);
    EXPECT_TRUE(docs.ok());
    return docs.ok() ? docs.value() : std::vector<database::DocumentEntry>{};
  }

  std::string content(const std::string& id) {
    auto row = binder::BinderDocumentQueries(*db_).getDocumentById(id);
    EXPECT_TRUE(row.ok() && row.value());
    return row.ok() && row.value() ? row.value()->content : std::string();
  }

  // Id -> the node ids of its content.
  std::map<std::string, std::vector<std::string>> nodeIds(const std::string& projectId) {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& d : rows(projectId)) out[d.title] = extractAllNodeIds(content(d.id));
    return out;
  }

  std::int64_t scalar(const std::string& statement, const std::vector<sql::Value>& args = {}) {
    auto row = db_->connection().selectOne(statement, args);
    EXPECT_TRUE(row.ok() && row.value());
    return row.ok() && row.value() ? row.value()->at(0).asInt() : -1;
  }

  std::unique_ptr<sync::SyncDatabase> handle_;
  std::unique_ptr<database::AppDatabase> db_;
  std::shared_ptr<InMemoryPreferenceStore> preferences_ = std::make_shared<InMemoryPreferenceStore>();
};

void collectEntityRefs(const Json& value, std::set<std::pair<std::string, std::string>>& out) {
  if (value.is_object()) {
    if (value.contains("type") && value["type"] == "entity_ref") {
      out.insert({value.value("entityType", std::string()), value.value("entityId", std::string())});
    }
    for (const auto& [key, child] : value.items()) collectEntityRefs(child, out);
  } else if (value.is_array()) {
    for (const Json& child : value) collectEntityRefs(child, out);
  }
}

const Json* findNode(const Json& document, const std::string& type, const std::string& containing = {}) {
  for (const Json& node : document["nodes"]) {
    if (node["type"] != type) continue;
    if (containing.empty() || node.dump().find(containing) != std::string::npos) return &node;
  }
  return nullptr;
}

TEST(YmraSeedIdsTest, TheModuleNamespace) {
  SeedContext ids(ymraSeedNamespace(QStringLiteral("u1")));
  // uuid.uuid5(uuid.NAMESPACE_URL, "tellwick:ymra:test-project:u1/proj_the_shattered_crown")
  EXPECT_EQ(ids.seedUuid(std::string("proj_the_shattered_crown")), "2144f481-5c0e-519b-9a24-dec2a3536c3e");
}

TEST(YmraSeedIdsTest, CustomFieldReferencesBecomeSeedIdsInTheirOrder) {
  SeedContext ids(ymraSeedNamespace(QStringLiteral("u1")));
  const std::string uuid = "6F9619FF-8B86-4011-B42D-00C04FC964FF";
  const Json fields = Json::parse(R"({
    "map_ref": "map_w3", "source_npc": "char_brynn", "location_ref": "", "npc_ref": 7,
    "leader_ref": ")" + uuid + R"(", "file": "assets/a.png",
    "connects_to": ["doc_enc_spider_nest", 3, null], "headquarters_ref": "loc_thornhaven",
    "creatures": [{"entity_ref": "char_giant_spider", "count": 3}, {"count": 1}, {"entity_ref": ""}, "x"],
    "related_entities": {"npcs": ["char_aldric", 1], "note": "char_not_a_list"},
    "source_location": "loc_thornhaven", "notes": "char_brynn"})");
  const Json seeded = seedCustomFieldRefs(ids, fields);
  std::vector<std::string> keys;
  for (const auto& [key, value] : seeded.items()) keys.push_back(key);
  std::vector<std::string> expectedKeys;
  for (const auto& [key, value] : fields.items()) expectedKeys.push_back(key);
  EXPECT_EQ(keys, expectedKeys);
  const auto id = [&](const char* name) { return ids.seedUuid(std::string(name)); };
  EXPECT_EQ(seeded["map_ref"], "map_w3");
  EXPECT_EQ(seeded["file"], "assets/a.png");
  EXPECT_EQ(seeded["notes"], "char_brynn");
  EXPECT_EQ(seeded["source_npc"], id("char_brynn"));
  EXPECT_EQ(seeded["source_location"], id("loc_thornhaven"));
  EXPECT_EQ(seeded["headquarters_ref"], id("loc_thornhaven"));
  EXPECT_EQ(seeded["location_ref"], "");
  EXPECT_EQ(seeded["npc_ref"], 7);
  EXPECT_EQ(seeded["leader_ref"], uuid);
  EXPECT_EQ(seeded["connects_to"], Json::array({id("doc_enc_spider_nest"), 3, nullptr}));
  EXPECT_EQ(seeded["creatures"][0]["entity_ref"], id("char_giant_spider"));
  EXPECT_EQ(seeded["creatures"][0]["count"], 3);
  EXPECT_EQ(seeded["creatures"][1], fields["creatures"][1]);
  EXPECT_EQ(seeded["creatures"][2], fields["creatures"][2]);
  EXPECT_EQ(seeded["creatures"][3], "x");
  EXPECT_EQ(seeded["related_entities"]["npcs"], Json::array({id("char_aldric"), 1}));
  EXPECT_EQ(seeded["related_entities"]["note"], "char_not_a_list");
  EXPECT_EQ(fields["source_npc"], "char_brynn") << "the input is left as it was";
}

TEST_F(YmraTestProjectTest, TheBinderInItsOrder) {
  const std::string p = seed();
  ASSERT_EQ(p, "2144f481-5c0e-519b-9a24-dec2a3536c3e");
  auto roots = binder::BinderDocumentQueries(*db_).getRootDocuments(p);
  ASSERT_TRUE(roots.ok());
  std::vector<std::string> top;
  std::map<std::string, const database::DocumentEntry*> byTitle;
  for (const auto& d : roots.value()) {
    top.push_back(d.title);
  }
  const std::vector<std::string> binderTop = {"Prologue: The Fall of the Crown", "Introduction",
                                              "Chapter 2: Thornhaven", "Chapter 3: The Whispering Woods",
                                              "Chapter 4: The Sunken Fortress", "Appendices",
                                              "Appendix: Quick Reference Cards", "Epilogue: Seeds of the Future"};
  ASSERT_EQ(top.size(), binderTop.size() + 31);
  EXPECT_EQ(std::vector<std::string>(top.begin(), top.begin() + 8), binderTop);
  std::vector<std::int64_t> sorts;
  for (const auto& d : roots.value()) sorts.push_back(d.sortOrder);
  EXPECT_EQ(std::vector<std::int64_t>(sorts.begin(), sorts.begin() + 8),
            (std::vector<std::int64_t>{-1, 0, 1, 2, 3, 4, 5, 10}));
  for (std::size_t i = 8; i < sorts.size(); ++i) EXPECT_EQ(sorts[i], 100) << top[i];

  SeedContext ids(ymraSeedNamespace(QStringLiteral("u1")));
  struct Children {
    const char* parent;
    std::vector<std::pair<std::string, std::int64_t>> children;
  };
  const Children cases[] = {
      {"doc_sunken_fortress", {{"The Vault Encounter", 0}, {"The Crown Revealed", 1}}},
      {"doc_folder_appendices", {{"Design Notes", 1}, {"Appendix B: Tips & Warnings", 2}}},
  };
  for (const Children& c : cases) {
    auto children = binder::BinderDocumentQueries(*db_).getChildDocuments(ids.seedUuid(std::string(c.parent)));
    ASSERT_TRUE(children.ok());
    std::vector<std::pair<std::string, std::int64_t>> got;
    for (const auto& d : children.value()) got.push_back({d.title, d.sortOrder});
    EXPECT_EQ(got, c.children) << c.parent;
  }

  std::set<std::string> finals;
  std::set<std::string> leftOut;
  for (const auto& d : rows(p)) {
    if (d.status == "final") finals.insert(d.title);
    if (!d.includeInCompile && d.documentType != "note") leftOut.insert(d.title);
    if (d.documentType == "note" && d.sortOrder != 100) EXPECT_FALSE(d.includeInCompile) << d.title;
  }
  EXPECT_EQ(finals, (std::set<std::string>{"Prologue: The Fall of the Crown"}));
  EXPECT_EQ(leftOut, (std::set<std::string>{"Appendices"}));
  auto notes = db_->connection().selectOne(
      "SELECT include_in_compile, document_type FROM documents WHERE id = ?", {ids.seedUuid(std::string("doc_note_design_notes"))});
  ASSERT_TRUE(notes.ok() && notes.value());
  EXPECT_EQ(notes.value()->at(0).asInt(), 0);
  EXPECT_EQ(notes.value()->at(1).asText(), "note");

  auto project = db_->connection().selectOne("SELECT metadata, project_type, title FROM projects WHERE id = ?", {p});
  ASSERT_TRUE(project.ok() && project.value());
  EXPECT_TRUE(project.value()->at(0).asText().starts_with(
      R"({"ttrpgSystem":"qob","ymra":{"moduleId":"the-shattered-crown","type":"adventure",)"))
      << project.value()->at(0).asText();
  EXPECT_EQ(project.value()->at(1).asText(), "ttrpg_module");
  auto theme = workspace::DesignThemeRepository(*preferences_).getActiveTheme(p);
  ASSERT_TRUE(theme.has_value());
  EXPECT_EQ(theme->id, QStringLiteral("ttrpg_fantasy"));
  EXPECT_TRUE(editing::EditorDesignPreferences(preferences_).isDesignPreviewEnabled(QString::fromStdString(p)));
}

TEST_F(YmraTestProjectTest, MarkersFencedBlocksAndHandBuiltContentReadBack) {
  const std::string p = seed();
  SeedContext ids(ymraSeedNamespace(QStringLiteral("u1")));
  std::set<std::pair<std::string, std::string>> refs;
  LogCapture log;
  for (const auto& d : rows(p)) {
    const std::string stored = content(d.id);
    if (stored.empty()) continue;
    ASSERT_TRUE(editor::DocumentSerializer::fromJsonFlexible(stored).ok()) << d.title;
    auto parsed = parseJson(std::string_view(stored));
    ASSERT_TRUE(parsed.ok()) << d.title;
    collectEntityRefs(parsed.value(), refs);
  }
  EXPECT_EQ(log.lines(), QStringList()) << "reading the binder back warned";
  // Markers outside blocks: the kind and the module entity id, never a seed id.
  for (const auto& ref : std::vector<std::pair<std::string, std::string>>{
           {"location", "loc_thornhaven"},
           {"npc", "npc_valen_thorn"},
           {"organization", "org_cult_of_the_shattered_crown"},
           {"handout", "handout_mayors_letter"},
           {"shop", "shop_seras_forge"},
           {"table", "table_tavern_rumors"},
           {"recipe", "recipe_glow_salve"},
           {"ability", "ability_forgefire"},
           {"lore", "lore_founding_of_thornhaven"},
           {"encounter", "enc_spider_nest"},
           {"creature", "creature_giant_spider"},
           {"encounter", "enc_vault_guardians"},
           {"quest", "quest_stop_the_cult"},
       }) {
    EXPECT_EQ(refs.count(ref), 1u) << ref.first << " " << ref.second;
  }
  // Inside a fenced block a marker stays text: Farmer Holt only appears in Chapter 3's guide note.
  EXPECT_EQ(refs.count({"npc", "npc_farmer_giles"}), 0u);

  auto woods = parseJson(std::string_view(content(ids.seedUuid(std::string("doc_whispering_woods")))));
  ASSERT_TRUE(woods.ok());
  const Json* encounter = findNode(woods.value(), "quarto_fenced_div", "encounter");
  ASSERT_NE(encounter, nullptr);
  EXPECT_EQ((*encounter)["classes"], Json::array({"encounter"}));
  EXPECT_EQ((*encounter)["attributes"]["difficulty"], "moderate");
  EXPECT_EQ((*encounter)["attributes"]["tier"], "1");
  const Json* note = findNode(woods.value(), "quarto_fenced_div", "gm-note");
  ASSERT_NE(note, nullptr);
  EXPECT_NE((*note)["innerContent"].get<std::string>().find("{@npc npc_farmer_giles|Farmer Holt}"), std::string::npos);

  // The reference cards' quest names seeded rows; the footnote is a numbered definition.
  auto cards = parseJson(std::string_view(content(ids.seedUuid(std::string("doc_appendix_reference")))));
  ASSERT_TRUE(cards.ok());
  ASSERT_EQ(cards.value()["nodes"].size(), 23u);
  const Json& quest = cards.value()["nodes"][8];
  EXPECT_EQ(quest["id"], "node_quest_clear_spiders");
  EXPECT_EQ(quest["fields"]["source_npc"], ids.seedUuid(std::string("char_brynn")));
  EXPECT_EQ(quest["fields"]["source_location"], ids.seedUuid(std::string("loc_thornhaven")));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM documents WHERE id = ? AND project_id = ?",
                   {quest["fields"]["connects_to"].get<std::string>(), p}),
            1);
  auto tips = parseJson(std::string_view(content(ids.seedUuid(std::string("doc_appendix_showcase")))));
  ASSERT_TRUE(tips.ok());
  ASSERT_EQ(tips.value()["nodes"].size(), 11u);
  const Json& footnote = tips.value()["nodes"][10];
  EXPECT_EQ(footnote["type"], "footnote_def");
  EXPECT_EQ(footnote["footnoteNumber"], 1);
  EXPECT_NE(footnote["bodyText"].get<std::string>().find("(0\u2013799)"), std::string::npos);
}

TEST_F(YmraTestProjectTest, TheCompendiumEntries) {
  const std::string p = seed();
  SeedContext ids(ymraSeedNamespace(QStringLiteral("u1")));
  std::size_t accepted = 0;
  std::size_t factions = 0;
  std::map<std::string, std::string> rawByTitle;
  for (const auto& d : rows(p)) {
    if (d.sortOrder != 100) continue;
    ASSERT_TRUE(d.metadata.has_value());
    rawByTitle[d.title] = *d.metadata;
    EXPECT_EQ(d.documentType, "note");
    EXPECT_FALSE(d.includeInCompile);
    auto metadata = parseJson(std::string_view(*d.metadata));
    ASSERT_TRUE(metadata.ok());
    EXPECT_EQ(metadata.value()["ymraSourceDocumentId"], d.id);
    EXPECT_EQ(metadata.value()["ymraSourceProjectId"], p);
    EXPECT_EQ(metadata.value()["ymraModuleId"], "the-shattered-crown");
    EXPECT_TRUE(metadata.value()["ymraRevision"].is_number_integer());
    if (ttrpg::acceptCompendiumRow(d.id, QString::fromStdString(d.title), d.metadata, false)) ++accepted;
    if (ttrpg::isLegacyFactionMetadata(metadata.value())) ++factions;
  }
  ASSERT_EQ(rawByTitle.size(), 31u);
  // "The Night Watch" is the legacy faction kind the compendium leaves to the organization.
  EXPECT_EQ(accepted, 30u);
  EXPECT_EQ(factions, 1u);
  EXPECT_NE(rawByTitle["Sera's Forge Shop"].find(R"("amount":100.0)"), std::string::npos);
  EXPECT_NE(rawByTitle["Shadow Blade"].find(R"("weight":3.0)"), std::string::npos);
  EXPECT_NE(rawByTitle["Emerald Pendant"].find(R"("value":{"amount":500,"currency":"coin"},"weight":0.1)"),
            std::string::npos);
  EXPECT_NE(rawByTitle["Tavern Rumors"].find(R"("reroll_duplicates":true)"), std::string::npos);
  EXPECT_NE(rawByTitle["Mayor's Letter"].find(R"("file":"assets/handouts/letter_from_mayor.png")"), std::string::npos);
  EXPECT_NE(rawByTitle["Spider Nest Ambush"].find(R"("map_ref":"map_whispering_woods_w3")"), std::string::npos);
  EXPECT_NE(rawByTitle["Stop the Cult"].find(R"("ymraRevision":1,"ymraSource":"tellwick")"), std::string::npos);

  // An entry and the block that shows it in a chapter read the same.
  auto woods = parseJson(std::string_view(content(ids.seedUuid(std::string("doc_whispering_woods")))));
  ASSERT_TRUE(woods.ok());
  std::vector<std::string> readAloud;
  for (const Json& node : woods.value()["nodes"]) {
    if (node["type"] == "quarto_fenced_div" && node["classes"] == Json::array({"read-aloud"})) {
      readAloud.push_back(QString::fromStdString(node["innerContent"].get<std::string>()).trimmed().toStdString());
    }
  }
  ASSERT_EQ(readAloud.size(), 2u);
  auto ambush = parseJson(std::string_view(rawByTitle["Spider Nest Ambush"]));
  ASSERT_TRUE(ambush.ok());
  EXPECT_EQ(ambush.value()["customFields"]["read_aloud"], readAloud[1]);
  auto scene = parseJson(std::string_view(content(ids.seedUuid(std::string("doc_vault_scene")))));
  auto vault = parseJson(std::string_view(rawByTitle["The Sealed Vault"]));
  ASSERT_TRUE(scene.ok() && vault.ok());
  for (const char* key : {"roomName", "readAloud", "description", "monsters", "treasure"}) {
    EXPECT_EQ(scene.value()["nodes"][1][key], vault.value()["customFields"][key]) << key;
  }
  EXPECT_EQ(scene.value()["nodes"][1]["linkedCompendiumId"], ids.seedUuid(std::string("doc_room_sealed_vault")));

  auto stop = parseJson(std::string_view(rawByTitle["Stop the Cult"]));
  ASSERT_TRUE(stop.ok());
  const Json& fields = stop.value()["customFields"];
  ASSERT_EQ(fields["connects_to"].size(), 2u);
  for (const Json& id : fields["connects_to"]) {
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM documents WHERE id = ? AND project_id = ?", {id.get<std::string>(), p}), 1);
  }
  EXPECT_EQ(fields["source_npc"], ids.seedUuid(std::string("char_brynn")));
  EXPECT_EQ(fields["related_entities"]["creatures"], Json::array({ids.seedUuid(std::string("char_hollow_sentinel"))}));
}

TEST_F(YmraTestProjectTest, SeedingAgainKeepsTheIdsAndAFailureKeepsTheEarlierCopy) {
  const std::string p = seed();
  const auto first = nodeIds(p);
  ASSERT_EQ(seed(), p);
  const auto second = nodeIds(p);
  ASSERT_EQ(first.size(), 12u + 31u);
  for (const auto& [title, nodes] : first) {
    const bool handBuilt = title == "The Vault Encounter" || title == "Appendix: Quick Reference Cards" ||
                           title == "Appendix B: Tips & Warnings";
    if (nodes.empty()) continue;
    if (handBuilt) EXPECT_EQ(second.at(title), nodes) << title;
    else EXPECT_NE(second.at(title), nodes) << title;
  }
  const std::int64_t documents = scalar("SELECT COUNT(*) FROM documents");
  EXPECT_EQ(documents, 43);

  // Another user: nothing shared.
  const std::string other = seed("u2");
  ASSERT_NE(other, p);
  std::set<std::string> mine;
  for (const auto& d : rows(p)) mine.insert(d.id);
  for (const auto& d : rows(other)) EXPECT_EQ(mine.count(d.id), 0u) << d.title;

  // A fault at the last row leaves the earlier copy.
  ASSERT_TRUE(db_->connection()
                  .execute("CREATE TEMP TRIGGER fail_last BEFORE INSERT ON documents WHEN NEW.title = "
                           "'Appendix B: Tips & Warnings' BEGIN SELECT RAISE(ABORT, 'injected fault'); END",
                           {})
                  .ok());
  auto failed = createYmraTestProject(*db_, preferences_, QStringLiteral("u1"));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(nodeIds(p), second);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM documents WHERE project_id = ?", {p}), 43);
}

TEST_F(YmraTestProjectTest, AThemeThatCannotBeSavedFailsTheSeedingButKeepsTheRows) {
  preferences_->failWrites(PreferenceError{PreferenceErrorKind::ioFailure, "disk full"});
  auto seeded = createYmraTestProject(*db_, preferences_, QStringLiteral("u1"));
  ASSERT_FALSE(seeded.ok());
  EXPECT_TRUE(seeded.error().message.contains(QStringLiteral("could not be saved")));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM documents WHERE project_id = ?",
                   {std::string("2144f481-5c0e-519b-9a24-dec2a3536c3e")}),
            43);
}

}  // namespace
}  // namespace tellwick::samples
