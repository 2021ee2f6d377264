/*
 * Seeds a sample project into a fresh database file and checks what was stored, through raw SQL,
 * the feature repositories, the document serializer and the export checks. The fixture opens the
 * database before a test and owns an in-memory preference store; most tests call seed() first,
 * then compare the rows with ids recomputed from the same user's namespace. Plain tests at the id
 * level need no database and pin how names turn into UUIDs and which JSON fields are rewritten.
 * Later tests seed twice, seed a second user and inject faults, so they depend on ids being
 * repeatable and on a failed run leaving earlier rows in place.
 */
#include <gmock/gmock.h>

#include <map>
#include <set>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_operations.h"
#include "features/calendar/data/repositories/calendar_repository.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/characters/data/repositories/relationship_repository.h"
#include "features/export/data/ymra/ymra_entity_ref.h"
#include "features/export/data/ymra/ymra_module_documents.h"
#include "features/export/data/ymra/ymra_validator.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/organizations/data/repositories/organization_repository.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/timeline/data/repositories/timeline_repository.h"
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

// Each test gets its own temporary directory, database and preference store, so row counts over
// whole tables start from zero. The helpers below read through db_ and need SetUp to have
// finished.
class YmraTestProjectTest : public tellwick::testing::TempDirTest {
 protected:
  // The base SetUp runs first because path() is asked for a file in the temporary directory. A
  // failed ASSERT leaves SetUp early with db_ possibly null, and googletest then skips the test
  // body.
  void SetUp() override {
    TempDirTest::SetUp();
    handle_ = sync::plaintextDatabaseFactory(sync::powerSyncSchema(), path("library.db"));
    ASSERT_TRUE(handle_->initialize());
    // db_ receives a raw pointer to the object handle_ owns, plus its connection, so handle_ has
    // to stay alive for as long as db_ does.
    db_ = database::AppDatabase::powersync(handle_->connection(), handle_.get());
    ASSERT_TRUE(db_->ensureOpen());
  }
  // Closes in the reverse order of opening: db_ refers to handle_, and the database file sits in
  // the directory that the base class manages.
  void TearDown() override {
    db_.reset();
    handle_.reset();
    TempDirTest::TearDown();
  }

  // Runs the seeding for one user and returns the project id. Failure is reported with EXPECT and
  // an empty string, because googletest's fatal ASSERT can't be used in a function that returns a
  // value. Tests therefore compare or assert on the result where it matters.
  std::string seed(const char* user = "u1") {
    auto seeded = createYmraTestProject(*db_, preferences_, QString::fromLatin1(user));
    EXPECT_TRUE(seeded.ok()) << (seeded.ok() ? "" : seeded.error().message.toStdString());
    return seeded.ok() ? seeded.value().projectId : std::string();
  }

  // A failed query marks the test as failed and yields an empty list, so a loop over the result
  // runs zero times. Tests that loop also check a count somewhere, which keeps an empty list from
  // passing as success.
  std::vector<database::DocumentEntry> rows(const std::string& projectId) {
    auto docs = binder::BinderDocumentQueries(*db_).getDocumentsByProject(projectId);
    EXPECT_TRUE(docs.ok());
    return docs.ok() ? docs.value() : std::vector<database::DocumentEntry>{};
  }

  // The outer result says whether the query worked and the inner optional whether the row exists;
  // both are needed before the content is read. An empty return can mean a failure, already
  // reported, or a document that has no content.
  std::string content(const std::string& id) {
    auto row = binder::BinderDocumentQueries(*db_).getDocumentById(id);
    EXPECT_TRUE(row.ok() && row.value());
    return row.ok() && row.value() ? row.value()->content : std::string();
  }

  // Id -> the node ids of its content.
  std::map<std::string, std::vector<std::string>> nodeIds(const std::string& projectId) {
    std::map<std::string, std::vector<std::string>> out;
    // The map is keyed by title, so two documents with one title would collapse into a single
    // entry. The reseeding test expects 43 entries, which also proves the titles distinct. Content
    // is fetched again by id for each row.
    for (const auto& d : rows(projectId)) out[d.title] = extractAllNodeIds(content(d.id));
    return out;
  }

  // Reads the first column of the first row as an integer. Values go in through args as bound
  // parameters, and -1 stands for a failed query or no row, which no COUNT can return.
  std::int64_t scalar(const std::string& statement, const std::vector<sql::Value>& args = {}) {
    auto row = db_->connection().selectOne(statement, args);
    EXPECT_TRUE(row.ok() && row.value()) << statement << ": " << (row.ok() ? "no row" : row.error().describe());
    return row.ok() && row.value() ? row.value()->at(0).asInt() : -1;
  }

  // Table -> its row ids, for the module's tables.
  std::map<std::string, std::set<std::string>> tableIds() {
    // Covers whole tables and not one project, so after a second user is seeded the sets hold both
    // users' rows. Comparing two snapshots shows added, removed and renamed rows alike, where a
    // count would miss a swap.
    std::map<std::string, std::set<std::string>> out;
    for (const char* table : {"documents", "characters", "locations", "organizations", "relationships",
                              "timeline_events", "calendar_systems"}) {
      // A table name can't be a bound SQL parameter, so it is joined into the text; the names come
      // from the fixed list above.
      auto ids = db_->connection().select(std::string("SELECT id FROM ") + table);
      EXPECT_TRUE(ids.ok()) << table;
      // The entry is created before the query result is looked at, so a later at(table) finds an
      // empty set and not a missing key.
      auto& set = out[table];
      if (ids.ok()) {
        for (const auto& row : ids.value()) set.insert(row.at(0).asText());
      }
    }
    return out;
  }

  // Declared before db_ because members are destroyed in reverse order: db_ goes first even when
  // TearDown has not reset them.
  std::unique_ptr<sync::SyncDatabase> handle_;
  std::unique_ptr<database::AppDatabase> db_;
  // Shared with the seeding code, so a test can read the theme it saved or make its writes fail
  // beforehand.
  std::shared_ptr<InMemoryPreferenceStore> preferences_ = std::make_shared<InMemoryPreferenceStore>();
};

// Walks objects and arrays to any depth and gathers (entityType, entityId) pairs from nodes typed
// entity_ref. The set folds repeats together. Strings are not searched, so marker text inside a
// plain string is not collected, a difference two tests rely on.
void collectEntityRefs(const Json& value, std::set<std::pair<std::string, std::string>>& out) {
  if (value.is_object()) {
    // The value is const, and reading an absent key with [] on a const JSON object is undefined,
    // so contains() has to come first.
    if (value.contains("type") && value["type"] == "entity_ref") {
      out.insert({value.value("entityType", std::string()), value.value("entityId", std::string())});
    }
    // Descends into a matched node as well, so a reference nested inside another one is still
    // found.
    for (const auto& [key, child] : value.items()) collectEntityRefs(child, out);
  } else if (value.is_array()) {
    for (const Json& child : value) collectEntityRefs(child, out);
  }
}

// Returns the first node of the given type whose serialized text contains the given fragment, or
// the first of that type when the fragment is empty. The pointer aims into document, which must
// outlive it. Every node visited needs a type key.
const Json* findNode(const Json& document, const std::string& type, const std::string& containing = {}) {
  for (const Json& node : document["nodes"]) {
    if (node["type"] != type) continue;
    // dump() without arguments writes compact JSON, so a fragment that spans a key and its value
    // must have no space after the colon, as in "ttrpgBlockType":"encounter".
    if (containing.empty() || node.dump().find(containing) != std::string::npos) return &node;
  }
  return nullptr;
}

TEST(YmraSeedIdsTest, TheModuleNamespace) {
  SeedContext ids(ymraSeedNamespace(QStringLiteral("u1")));
  // uuid.uuid5(uuid.NAMESPACE_URL, "tellwick:ymra:test-project:u1/proj_the_shattered_crown")
  EXPECT_EQ(ids.seedUuid(std::string("proj_the_shattered_crown")), "2144f481-5c0e-519b-9a24-dec2a3536c3e");
}

// Feeds one object with reference fields, look-alikes and odd values through seedCustomFieldRefs,
// to pin which ones become seed ids and which pass through unchanged.
TEST(YmraSeedIdsTest, CustomFieldReferencesBecomeSeedIdsInTheirOrder) {
  SeedContext ids(ymraSeedNamespace(QStringLiteral("u1")));
  // Upper-case digits are deliberate here: the value must come back exactly as typed, so a version
  // that parsed and reprinted the UUID in lower case would fail the leader_ref check.
  const std::string uuid = "6F9619FF-8B86-4011-B42D-00C04FC964FF";
  // The raw string is closed and reopened around uuid so that the value can be spliced in.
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
  // Compares keys in iteration order, so a field that was removed and appended again would be
  // noticed if the JSON type keeps insertion order.
  EXPECT_EQ(keys, expectedKeys);
  const auto id = [&](const char* name) { return ids.seedUuid(std::string(name)); };
  // The ending _ref alone does not trigger a rewrite, since map_ref keeps map_w3. Nor does the
  // value alone: notes holds char_brynn, the same text as source_npc, and stays text.
  EXPECT_EQ(seeded["map_ref"], "map_w3");
  EXPECT_EQ(seeded["file"], "assets/a.png");
  EXPECT_EQ(seeded["notes"], "char_brynn");
  EXPECT_EQ(seeded["source_npc"], id("char_brynn"));
  EXPECT_EQ(seeded["source_location"], id("loc_thornhaven"));
  EXPECT_EQ(seeded["headquarters_ref"], id("loc_thornhaven"));
  // Under a recognised key, an empty string and a number are left alone; hashing the empty string
  // would produce an id that names no row.
  EXPECT_EQ(seeded["location_ref"], "");
  EXPECT_EQ(seeded["npc_ref"], 7);
  EXPECT_EQ(seeded["leader_ref"], uuid);
  // Elements are handled one by one: the name is replaced, while 3 and null keep their value and
  // position.
  EXPECT_EQ(seeded["connects_to"], Json::array({id("doc_enc_spider_nest"), 3, nullptr}));
  EXPECT_EQ(seeded["creatures"][0]["entity_ref"], id("char_giant_spider"));
  EXPECT_EQ(seeded["creatures"][0]["count"], 3);
  // A creature without entity_ref, one with an empty entity_ref and a bare string must come
  // through unchanged, and none of them may stop the first element from being rewritten.
  EXPECT_EQ(seeded["creatures"][1], fields["creatures"][1]);
  EXPECT_EQ(seeded["creatures"][2], fields["creatures"][2]);
  EXPECT_EQ(seeded["creatures"][3], "x");
  // Inside related_entities the group name is free, but only list values are rewritten: npcs has
  // its name replaced, and the plain string under note is kept.
  EXPECT_EQ(seeded["related_entities"]["npcs"], Json::array({id("char_aldric"), 1}));
  EXPECT_EQ(seeded["related_entities"]["note"], "char_not_a_list");
  EXPECT_EQ(fields["source_npc"], "char_brynn") << "the input is left as it was";
}

// Checks titles, sort orders, nesting, compile flags and project settings after one seeding.
// Titles and sort values are compared in the order the queries return them, so the ordering of
// those queries is tested too.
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
  // 8 chapters and appendices plus 31 compendium entries make 39 root rows. The four children
  // checked further down bring the project to 43 documents.
  ASSERT_EQ(top.size(), binderTop.size() + 31);
  EXPECT_EQ(std::vector<std::string>(top.begin(), top.begin() + 8), binderTop);
  std::vector<std::int64_t> sorts;
  for (const auto& d : roots.value()) sorts.push_back(d.sortOrder);
  // The prologue sorts at -1, ahead of the introduction at 0, and the epilogue jumps to 10.
  EXPECT_EQ(std::vector<std::int64_t>(sorts.begin(), sorts.begin() + 8),
            (std::vector<std::int64_t>{-1, 0, 1, 2, 3, 4, 5, 10}));
  // The remaining 31 rows share the value 100, which puts them behind the binder proper. Other
  // tests use that number to tell compendium entries from chapters.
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
  // Parent ids are recomputed from their seed names, so this also shows that child rows point at
  // the derived id and not at the name.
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
    // Notes are excluded here because they are expected to be left out of the compile; what
    // remains is non-note documents with the flag off, which should be the appendix folder alone.
    if (!d.includeInCompile && d.documentType != "note") leftOut.insert(d.title);
    // Sort order 100 would bring in the compendium entries, which are notes as well and are
    // checked in their own test. This leaves notes inside the binder.
    if (d.documentType == "note" && d.sortOrder != 100) {
      EXPECT_FALSE(d.includeInCompile) << d.title;
    }
  }
  EXPECT_EQ(finals, (std::set<std::string>{"Prologue: The Fall of the Crown"}));
  EXPECT_EQ(leftOut, (std::set<std::string>{"Appendices"}));
  // Reads the columns directly, so the stored 0 and type text are checked without the mapping done
  // by the document queries.
  auto notes = db_->connection().selectOne(
      "SELECT include_in_compile, document_type FROM documents WHERE id = ?", {ids.seedUuid(std::string("doc_note_design_notes"))});
  ASSERT_TRUE(notes.ok() && notes.value());
  EXPECT_EQ(notes.value()->at(0).asInt(), 0);
  EXPECT_EQ(notes.value()->at(1).asText(), "note");

  auto project = db_->connection().selectOne("SELECT metadata, project_type, title FROM projects WHERE id = ?", {p});
  ASSERT_TRUE(project.ok() && project.value());
  // A prefix match on the raw text fixes the order of the leading keys as well as their values; a
  // parsed comparison would not depend on that order.
  EXPECT_TRUE(project.value()->at(0).asText().starts_with(
      R"({"ttrpgSystem":"qob","ymra":{"moduleId":"the-shattered-crown","type":"adventure",)"))
      << project.value()->at(0).asText();
  EXPECT_EQ(project.value()->at(1).asText(), "ttrpg_module");
  // The active theme and the design preview switch live in the preference store and not in the
  // project row, so they are read through their own classes with the same project id.
  auto theme = workspace::DesignThemeRepository(*preferences_).getActiveTheme(p);
  ASSERT_TRUE(theme.has_value());
  EXPECT_EQ(theme->id, QStringLiteral("ttrpg_fantasy"));
  EXPECT_TRUE(editing::EditorDesignPreferences(preferences_).isDesignPreviewEnabled(QString::fromStdString(p)));
}

// Reads every stored document back and checks two forms of it: markers that became entity_ref
// nodes, and blocks with their own attributes. Hand-built documents are then checked by node
// position.
TEST_F(YmraTestProjectTest, MarkersFencedBlocksAndHandBuiltContentReadBack) {
  const std::string p = seed();
  SeedContext ids(ymraSeedNamespace(QStringLiteral("u1")));
  std::set<std::pair<std::string, std::string>> refs;
  // Has to exist before the loop starts, since the check after the loop is that deserializing the
  // whole binder logged nothing.
  LogCapture log;
  for (const auto& d : rows(p)) {
    const std::string stored = content(d.id);
    if (stored.empty()) continue;
    // The editor's reader must accept the content; the plain parse after it gives the generic tree
    // that collectEntityRefs walks.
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
    // refs is a set, so a count of 1 means the marker occurs at least once in the binder, not
    // exactly once.
    EXPECT_EQ(refs.count(ref), 1u) << ref.first << " " << ref.second;
  }
  // Inside a GM note a marker stays text: Farmer Holt only appears in Chapter 3's guide note.
  EXPECT_EQ(refs.count({"npc", "npc_farmer_giles"}), 0u);

  // The string returned by content() lives until the end of this full expression, long enough for
  // the parse that reads it through the view.
  auto woods = parseJson(std::string_view(content(ids.seedUuid(std::string("doc_whispering_woods")))));
  ASSERT_TRUE(woods.ok());
  // The chapter's fenced blocks are the editor's own: a marked encounter
  // paragraph with its attributes, a GM note card naming its people.
  const Json* encounter = findNode(woods.value(), "paragraph", "\"ttrpgBlockType\":\"encounter\"");
  ASSERT_NE(encounter, nullptr);
  EXPECT_EQ((*encounter)["extraMetadata"]["difficulty"], "moderate");
  // The tier is stored as the text "1", so a number 1 would fail this comparison.
  EXPECT_EQ((*encounter)["extraMetadata"]["tier"], "1");
  EXPECT_EQ((*encounter)["text"]["text"], "Creatures: 3x Giant Spider (Tier 1)\nTerrain: Webs (difficult terrain), dim green light");
  const Json* note = findNode(woods.value(), "dm_note", "Farmer Holt");
  ASSERT_NE(note, nullptr);
  // rfind with start position 0 can match only at index 0, which makes this a prefix test; the
  // rest of the note is left open.
  EXPECT_EQ((*note)["noteText"].get<std::string>().rfind(
                "Guide Note: {@npc npc_farmer_giles|Farmer Holt} hangs cocooned in the webs and is", 0),
            0u);

  // The reference cards' quest names seeded rows; the footnote is a numbered definition.
  auto cards = parseJson(std::string_view(content(ids.seedUuid(std::string("doc_appendix_reference")))));
  ASSERT_TRUE(cards.ok());
  // Fatal on purpose: the next lines index node 8, and reading past the end of the array would be
  // undefined.
  ASSERT_EQ(cards.value()["nodes"].size(), 23u);
  const Json& quest = cards.value()["nodes"][8];
  EXPECT_EQ(quest["id"], "node_quest_clear_spiders");
  EXPECT_EQ(quest["fields"]["source_npc"], ids.seedUuid(std::string("char_brynn")));
  EXPECT_EQ(quest["fields"]["source_location"], ids.seedUuid(std::string("loc_thornhaven")));
  // connects_to is a single string in this card, unlike the list in the compendium entries.
  // Counting by both id and project shows that the target exists and belongs to this project.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM documents WHERE id = ? AND project_id = ?",
                   {quest["fields"]["connects_to"].get<std::string>(), p}),
            1);
  auto tips = parseJson(std::string_view(content(ids.seedUuid(std::string("doc_appendix_showcase")))));
  ASSERT_TRUE(tips.ok());
  ASSERT_EQ(tips.value()["nodes"].size(), 11u);
  // The last of the 11 nodes, which the size check above makes valid to read.
  const Json& footnote = tips.value()["nodes"][10];
  EXPECT_EQ(footnote["type"], "footnote_def");
  EXPECT_EQ(footnote["footnoteNumber"], 1);
  // The range is written with an en dash, U+2013; a plain hyphen in the stored text would not
  // match.
  EXPECT_NE(footnote["bodyText"].get<std::string>().find("(0\u2013799)"), std::string::npos);
}

// Checks the 31 compendium entries: their source metadata, which ones the compendium accepts, and
// how their numbers and references are stored. It then compares entries with the blocks that show
// the same content in chapters.
TEST_F(YmraTestProjectTest, TheCompendiumEntries) {
  const std::string p = seed();
  SeedContext ids(ymraSeedNamespace(QStringLiteral("u1")));
  std::size_t accepted = 0;
  std::size_t factions = 0;
  std::map<std::string, std::string> rawByTitle;
  for (const auto& d : rows(p)) {
    if (d.sortOrder != 100) continue;
    ASSERT_TRUE(d.metadata.has_value());
    // The unparsed text is kept because later checks depend on spelling: 100.0 and 100 are the
    // same number once parsed but differ in the stored JSON.
    rawByTitle[d.title] = *d.metadata;
    EXPECT_EQ(d.documentType, "note");
    EXPECT_FALSE(d.includeInCompile);
    auto metadata = parseJson(std::string_view(*d.metadata));
    ASSERT_TRUE(metadata.ok());
    // Each entry's metadata repeats its own row id and project id. Both are derived from the user,
    // so a copy for another user must carry different values here.
    EXPECT_EQ(metadata.value()["ymraSourceDocumentId"], d.id);
    EXPECT_EQ(metadata.value()["ymraSourceProjectId"], p);
    EXPECT_EQ(metadata.value()["ymraModuleId"], "the-shattered-crown");
    EXPECT_TRUE(metadata.value()["ymraRevision"].is_number_integer());
    if (ttrpg::acceptCompendiumRow(d.id, QString::fromStdString(d.title), d.metadata, false)) ++accepted;
    if (ttrpg::isLegacyFactionMetadata(metadata.value())) ++factions;
  }
  // The map is keyed by title, so 31 also shows that no two entries share one. The [] lookups
  // below would otherwise add an empty string for a title that is absent.
  ASSERT_EQ(rawByTitle.size(), 31u);
  // "The Night Watch" is the legacy faction kind the compendium leaves to the organization.
  EXPECT_EQ(accepted, 30u);
  EXPECT_EQ(factions, 1u);
  // These fragments pin number formats and key order: amount is written 100.0 for the shop, yet
  // 500 without a decimal for the pendant.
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
    // The type is tested first so that extraMetadata is looked up on block quotes alone; the node
    // is const, and [] needs the key to be present.
    if (node["type"] == "blockquote" && node["extraMetadata"]["ttrpgBlockType"] == "readAloudBox") {
      readAloud.push_back(node["text"]["text"].get<std::string>());
    }
  }
  // The chapter has two read-aloud boxes in document order, and the second, index 1, belongs to
  // the ambush. One added earlier in the chapter would shift that index.
  ASSERT_EQ(readAloud.size(), 2u);
  auto ambush = parseJson(std::string_view(rawByTitle["Spider Nest Ambush"]));
  ASSERT_TRUE(ambush.ok());
  EXPECT_EQ(ambush.value()["customFields"]["read_aloud"], readAloud[1]);
  auto scene = parseJson(std::string_view(content(ids.seedUuid(std::string("doc_vault_scene")))));
  auto vault = parseJson(std::string_view(rawByTitle["The Sealed Vault"]));
  ASSERT_TRUE(scene.ok() && vault.ok());
  for (const char* key : {"roomName", "readAloud", "description", "monsters", "treasure"}) {
    // Node 1 of the scene holds the room block. The five shared fields are compared one at a time
    // so that a failure names the field that drifted.
    EXPECT_EQ(scene.value()["nodes"][1][key], vault.value()["customFields"][key]) << key;
  }
  // The block links to its entry by seeded row id, not by the name doc_room_sealed_vault.
  EXPECT_EQ(scene.value()["nodes"][1]["linkedCompendiumId"], ids.seedUuid(std::string("doc_room_sealed_vault")));

  auto stop = parseJson(std::string_view(rawByTitle["Stop the Cult"]));
  ASSERT_TRUE(stop.ok());
  const Json& fields = stop.value()["customFields"];
  ASSERT_EQ(fields["connects_to"].size(), 2u);
  for (const Json& id : fields["connects_to"]) {
    // Seeding turns a name into an id whether or not a row has it, so the lookup is what shows
    // that the quest's two targets exist.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM documents WHERE id = ? AND project_id = ?", {id.get<std::string>(), p}), 1);
  }
  EXPECT_EQ(fields["source_npc"], ids.seedUuid(std::string("char_brynn")));
  EXPECT_EQ(fields["related_entities"]["creatures"], Json::array({ids.seedUuid(std::string("char_hollow_sentinel"))}));
}

// Runs four seedings in one database: the same user twice, a second user, then the first user with
// a forced failure. Snapshots between the runs show what is replaced, what is added and what must
// stay untouched.
TEST_F(YmraTestProjectTest, SeedingAgainKeepsTheIdsAndAFailureKeepsTheEarlierCopy) {
  const std::string p = seed();
  const auto first = nodeIds(p);
  const auto firstRows = tableIds();
  ASSERT_EQ(seed(), p);
  const auto second = nodeIds(p);
  const auto secondRows = tableIds();
  // Equal id sets in seven tables mean that the second run replaced the rows in place: nothing was
  // added, and no row changed its id.
  EXPECT_EQ(secondRows, firstRows);
  const std::map<std::string, std::size_t> counts = {
      {"documents", 43},     {"characters", 8},      {"locations", 7},       {"organizations", 3},
      {"relationships", 8}, {"timeline_events", 5}, {"calendar_systems", 1}};
  // The 43 documents are 8 top-level binder items, 4 children and 31 compendium entries. Equal
  // snapshots alone would also hold for two empty ones, so the sizes are checked separately.
  for (const auto& [table, count] : counts) EXPECT_EQ(secondRows.at(table).size(), count) << table;

  // Stored as written: the real moon length, the module id first.
  auto moons = db_->connection().selectOne("SELECT moons_json FROM calendar_systems WHERE project_id = ?", {p});
  ASSERT_TRUE(moons.ok() && moons.value());
  const std::string moonText = moons.value()->at(0).asText();
  // Checked as text so that 28.5 is neither rounded nor moved to another key, and so that the
  // whole number keeps its decimal as 45.0.
  EXPECT_NE(moonText.find(R"("name":"Silver Moon","phaseLengthDays":28.5)"), std::string::npos) << moonText;
  EXPECT_NE(moonText.find(R"("name":"Blood Moon","phaseLengthDays":45.0)"), std::string::npos) << moonText;
  auto fields = db_->connection().select("SELECT custom_fields_json FROM characters WHERE project_id = ?", {p});
  ASSERT_TRUE(fields.ok());
  ASSERT_EQ(fields.value().size(), 8u);
  // Pins ymraEntityId as the first key of the stored object, opening brace included.
  for (const auto& row : fields.value()) EXPECT_TRUE(row.at(0).asText().starts_with(R"({"ymraEntityId":")"));
  ASSERT_EQ(first.size(), 12u + 31u);
  for (const auto& [title, nodes] : first) {
    const bool handBuilt = title == "The Vault Encounter" || title == "Appendix: Quick Reference Cards" ||
                           title == "Appendix B: Tips & Warnings";
    // Documents without nodes would give two equal empty lists and fail the inequality below, so
    // they are passed over.
    if (nodes.empty()) continue;
    // Hand-built documents carry fixed node ids and must repeat them; the others get new node ids
    // on each run although the document id stays the same. The fault check below makes use of that
    // difference.
    if (handBuilt) {
      EXPECT_EQ(second.at(title), nodes) << title;
    }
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
  const auto bothUsers = tableIds();
  // Exactly twice the single-user size, for example 86 documents, shows that the second user's run
  // neither removed nor took over rows of the first.
  for (const auto& [table, count] : counts) EXPECT_EQ(bothUsers.at(table).size(), 2 * count) << table;

  // A fault at the last row leaves the earlier copy.
  const auto beforeFault = tableIds();
  // A TEMP trigger belongs to the connection that created it, so it goes on the connection the
  // seeding uses. RAISE(ABORT) undoes just the failing statement; rows written earlier in the run
  // must be rolled back by the seeding itself.
  ASSERT_TRUE(db_->connection()
                  .execute("CREATE TEMP TRIGGER fail_last BEFORE INSERT ON documents WHEN NEW.title = "
                           "'Appendix B: Tips & Warnings' BEGIN SELECT RAISE(ABORT, 'injected fault'); END",
                           {})
                  .ok());
  // Called directly and not through seed(), whose EXPECT would report the wanted failure as a test
  // failure.
  auto failed = createYmraTestProject(*db_, preferences_, QStringLiteral("u1"));
  ASSERT_FALSE(failed.ok());
  // Generated node ids change on a successful run, so equality with the second run shows that the
  // old content is back, and not merely that rows with the same ids exist.
  EXPECT_EQ(nodeIds(p), second);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM documents WHERE project_id = ?", {p}), 43);
  // Compares all seven tables and both users' rows, which extends the check beyond the first
  // user's documents.
  EXPECT_EQ(tableIds(), beforeFault);
}

// Covers the case where the database work succeeds and the preference write does not: the caller
// gets an error, yet the 43 documents stay.
TEST_F(YmraTestProjectTest, AThemeThatCannotBeSavedFailsTheSeedingButKeepsTheRows) {
  // Set before the seeding because the theme is saved during that call; the preference store fails
  // while the database is unaffected.
  preferences_->failWrites(PreferenceError{PreferenceErrorKind::ioFailure, "disk full"});
  auto seeded = createYmraTestProject(*db_, preferences_, QStringLiteral("u1"));
  ASSERT_FALSE(seeded.ok());
  EXPECT_TRUE(seeded.error().message.contains(QStringLiteral("could not be saved")));
  // The id is written out because a failed seeding returns no project id to use.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM documents WHERE project_id = ?",
                   {std::string("2144f481-5c0e-519b-9a24-dec2a3536c3e")}),
            43);
}

// Runs stored connection lists through seedConnectionsJson and compares exact text, covering valid
// lists, malformed JSON, a non-list and the two ways a value can be missing.
TEST(YmraSeedIdsTest, ConnectionTargetsBecomeSeedIdsAndOtherTextIsKept) {
  SeedContext ids(ymraSeedNamespace(QStringLiteral("u1")));
  const std::string a = ids.seedUuid(std::string("event_a"));
  const std::string uuid = "6f9619ff-8b86-4011-b42d-00c04fc964ff";
  struct Case {
    std::string stored;
    std::string expected;
  };
  // In the first case the one string targetId is replaced in its place and the spaces go, since
  // the list is written out again; a missing targetId, a number, a bare string and null are kept.
  // The second shows that a UUID is not hashed again and that key order holds. Broken JSON and a
  // lone object return as given.
  const Case cases[] = {
      {R"([{"targetId": "event_a", "label": "caused by"}, {"label": "x"}, {"targetId": 3}, "event_a", null])",
       R"([{"targetId":")" + a + R"(","label":"caused by"},{"label":"x"},{"targetId":3},"event_a",null])"},
      {R"([{"label":"first","targetId":")" + uuid + R"("}])", R"([{"label":"first","targetId":")" + uuid + R"("}])"},
      {R"([{"targetId": "event_a")", R"([{"targetId": "event_a")"},
      {R"({"targetId":"event_a"})", R"({"targetId":"event_a"})"},
      {"[]", "[]"},
  };
  for (const Case& c : cases) EXPECT_EQ(ids.seedConnectionsJson(c.stored).value(), c.expected) << c.stored;
  // An absent value and an explicit null are different states of Value, and each must come back as
  // the state it went in.
  EXPECT_FALSE(ids.seedConnectionsJson(database::Value<std::string>()).present());
  EXPECT_TRUE(ids.seedConnectionsJson(database::Value<std::string>::null()).isNull());
}

// Loads characters, locations, organizations, relationships, the calendar and events through their
// repositories, so the stored columns and their mapping are tested together. The lookup maps hold
// pointers into the loaded lists, which must therefore stay alive and unchanged.
TEST_F(YmraTestProjectTest, TheWorldReadsBackThroughTheRepositories) {
  const std::string p = seed();
  SeedContext ids(ymraSeedNamespace(QStringLiteral("u1")));
  const auto id = [&](const char* key) { return ids.seedUuid(std::string(key)); };

  auto cast = characters::CharacterRepositoryImpl(*db_).getCharacters(p);
  ASSERT_TRUE(cast.ok());
  ASSERT_EQ(cast.value().size(), 8u);
  // Points into cast, so cast has to outlive this map. Looking up an absent name with [] would
  // insert a null pointer.
  std::map<std::string, const characters::CharacterEntity*> who;
  for (const auto& c : cast.value()) who[c.name] = &c;
  using characters::CharacterRole;
  struct Member {
    const char* name;
    const char* key;
    CharacterRole role;
    bool creature;
  };
  // The id comes from the key and not from the display name: Farmer Holt is stored under
  // char_farmer_giles.
  const Member members[] = {
      {"Sera the Smith", "char_sera", CharacterRole::supporting, false},
      {"Mayor Aldric", "char_aldric", CharacterRole::supporting, false},
      {"Giant Spider", "char_giant_spider", CharacterRole::minor, true},
      {"The Stranger", "char_stranger", CharacterRole::supporting, false},
      {"Farmer Holt", "char_farmer_giles", CharacterRole::minor, false},
      {"Captain Brynn", "char_brynn", CharacterRole::supporting, false},
      {"Valen Thorn", "char_valen", CharacterRole::antagonist, false},
      {"Hollow Sentinel", "char_hollow_sentinel", CharacterRole::minor, true},
  };
  for (const Member& m : members) {
    // Fatal, because the next line dereferences the pointer found under this name.
    ASSERT_EQ(who.count(m.name), 1u) << m.name;
    const characters::CharacterEntity& c = *who[m.name];
    EXPECT_EQ(c.id, id(m.key)) << m.name;
    EXPECT_EQ(c.role, m.role) << m.name;
    // A missing isCreature counts as false, so people need not carry the key.
    EXPECT_EQ(c.customFields.value("isCreature", false), m.creature) << m.name;
    EXPECT_FALSE(c.documentId.has_value()) << m.name;
    // begin().key() on an empty object is invalid, so emptiness has to stop the test first.
    ASSERT_FALSE(c.customFields.empty()) << m.name;
    EXPECT_EQ(c.customFields.begin().key(), "ymraEntityId") << m.name;
  }
  const characters::CharacterEntity& sera = *who["Sera the Smith"];
  EXPECT_THAT(sera.aliases, ElementsAre("Sera", "the smith", "the blacksmith"));
  EXPECT_THAT(sera.catchphrases, ElementsAre("That'll cost ye.", "Sturdy as iron, or don't bother."));
  EXPECT_EQ(sera.avatarPath, "avatars/sera_the_smith.png");
  // The attributes are stored twice, at the top level and inside the stat block, and the two
  // copies have to agree.
  EXPECT_EQ(sera.customFields["attributes"], sera.customFields["statBlockData"]["attributes"]);
  EXPECT_EQ(sera.customFields["equipmentHints"][1],
            Json::parse(R"({"name":"Leather Apron","slot":"torso","type":"armor"})"));
  EXPECT_TRUE(who["Hollow Sentinel"]->personalityTraits.empty());
  EXPECT_THAT(who["Hollow Sentinel"]->tags, ElementsAre("tier:2", "role:monster", "construct"));
  EXPECT_EQ(who["Hollow Sentinel"]->customFields["resistances"], Json::parse(R"({"piercing":2,"corrosive":1})"));
  // The Stranger is the exception to that pairing: his attributes stand in the stat block only,
  // and Farmer Holt has no stat block.
  EXPECT_FALSE(who["The Stranger"]->customFields.contains("attributes"));
  EXPECT_EQ(who["The Stranger"]->customFields["statBlockData"]["attributes"]["INT"], 20);
  EXPECT_FALSE(who["Farmer Holt"]->customFields.contains("statBlockData"));

  auto places = locations::LocationRepositoryImpl(*db_).getLocations(p);
  ASSERT_TRUE(places.ok());
  ASSERT_EQ(places.value().size(), 7u);
  std::map<std::string, const locations::LocationEntity*> where;
  std::set<std::string> types;
  for (const auto& l : places.value()) {
    where[l.name] = &l;
    types.insert(l.type);
  }
  EXPECT_EQ(types, (std::set<std::string>{"town", "building", "outdoor"}));
  // Vectors are compared element by element, so the order of the connected places counts as well
  // as their ids.
  EXPECT_EQ(where["Thornhaven"]->connectedLocationIds,
            (std::vector<std::string>{id("loc_whispering_woods"), id("loc_barrow_farmstead")}));
  EXPECT_EQ(where["The Sealed Vault"]->parentLocationId, id("loc_sunken_fortress"));
  EXPECT_EQ(where["The Sealed Vault"]->characterIds,
            (std::vector<std::string>{id("char_valen"), id("char_hollow_sentinel")}));
  EXPECT_TRUE(where["The Gilded Tankard"]->connectedLocationIds.empty());
  EXPECT_FALSE(where["Thornhaven"]->parentLocationId.has_value());
  // Kept as JSON texts inside the object, as the module export reads them.
  for (const auto& [place, key] :
       {std::pair{"Thornhaven", "loreSections"}, {"The Sunken Fortress", "descriptionBlocks"}}) {
    // The field holds a string that contains JSON and not a nested array, so it has to be taken
    // out as text and parsed a second time.
    const Json& value = where[place]->customFields[key];
    ASSERT_TRUE(value.is_string()) << place;
    auto parsed = parseJson(std::string_view(value.get<std::string>()));
    ASSERT_TRUE(parsed.ok() && parsed.value().is_array()) << place;
    EXPECT_EQ(parsed.value().size(), 2u) << place;
  }

  auto factions = organizations::OrganizationRepositoryImpl(*db_).getOrganizations(p);
  ASSERT_TRUE(factions.ok());
  ASSERT_EQ(factions.value().size(), 3u);
  std::map<std::string, const organizations::OrganizationEntity*> org;
  for (const auto& o : factions.value()) org[o.name] = &o;
  using organizations::OrganizationType;
  EXPECT_EQ(org["The Thornhaven Council"]->type, OrganizationType::government);
  EXPECT_EQ(org["The Cult of the Shattered Crown"]->type, OrganizationType::secret);
  EXPECT_EQ(org["The Night Watch"]->type, OrganizationType::military);
  const organizations::OrganizationEntity& cult = *org["The Cult of the Shattered Crown"];
  EXPECT_THAT(cult.aliases, ElementsAre("The Cult", "Crown Seekers", "The Shattered"));
  // Names in the rival list were turned into organization ids in the stored order.
  EXPECT_EQ(cult.rivalOrganizationIds, (std::vector<std::string>{id("org_night_watch"), id("org_thornhaven_council")}));
  EXPECT_EQ(cult.leaderIds, (std::vector<std::string>{id("char_valen")}));
  EXPECT_TRUE(cult.memberIds.empty());
  EXPECT_TRUE(cult.territoryIds.empty());
  EXPECT_FALSE(cult.documentId.has_value());
  EXPECT_EQ(cult.customFields["ymraEntityId"], "org_cult_of_the_shattered_crown");
  // The optional above could hide how absence is stored; this query shows that the column is NULL
  // and not an empty string in all three rows.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM organizations WHERE project_id = ? AND document_id IS NULL", {p}), 3);

  auto ties = characters::RelationshipRepositoryImpl(*db_).getRelationships(p);
  ASSERT_TRUE(ties.ok());
  ASSERT_EQ(ties.value().size(), 8u);
  std::map<std::string, const characters::RelationshipEntity*> tie;
  for (const auto& r : ties.value()) tie[r.id] = &r;
  using characters::RelationshipType;
  struct Tie {
    const char* key;
    const char* source;
    const char* target;
    RelationshipType type;
    std::int64_t strength;
    bool both;
  };
  // source and target are kept apart from the direction flag: even a two-way tie has fixed ends,
  // so swapping them would fail.
  const Tie expected[] = {
      {"rel_sera_aldric", "char_sera", "char_aldric", RelationshipType::ally, 4, true},
      {"rel_aldric_giles", "char_aldric", "char_farmer_giles", RelationshipType::professional, 2, false},
      {"rel_brynn_aldric", "char_brynn", "char_aldric", RelationshipType::professional, 3, true},
      {"rel_stranger_sera", "char_stranger", "char_sera", RelationshipType::neutral, 2, true},
      {"rel_valen_aldric", "char_valen", "char_aldric", RelationshipType::enemy, 4, false},
      {"rel_brynn_sera", "char_brynn", "char_sera", RelationshipType::ally, 3, true},
      {"rel_valen_giles", "char_valen", "char_farmer_giles", RelationshipType::enemy, 5, false},
      {"rel_stranger_valen", "char_stranger", "char_valen", RelationshipType::rival, 3, false},
  };
  for (const Tie& t : expected) {
    ASSERT_EQ(tie.count(id(t.key)), 1u) << t.key;
    const characters::RelationshipEntity& r = *tie[id(t.key)];
    EXPECT_EQ(r.sourceCharacterId, id(t.source)) << t.key;
    EXPECT_EQ(r.targetCharacterId, id(t.target)) << t.key;
    EXPECT_EQ(r.type, t.type) << t.key;
    EXPECT_EQ(r.strength, t.strength) << t.key;
    EXPECT_EQ(r.isBidirectional, t.both) << t.key;
  }
  // A tie without a label of its own must read back as no value, not as an empty string.
  EXPECT_FALSE(tie[id("rel_aldric_giles")]->customLabel.has_value());
  EXPECT_EQ(tie[id("rel_valen_aldric")]->customLabel, "Blackmailer");

  auto calendar = calendar::CalendarRepository(*db_).getDefaultCalendar(p);
  ASSERT_TRUE(calendar.ok() && calendar.value());
  const calendar::CalendarSystemEntity& cal = *calendar.value();
  EXPECT_EQ(cal.id, id("cal_caldemerian"));
  EXPECT_EQ(cal.name, "Caldemerian Calendar");
  EXPECT_EQ(cal.months.size(), 12u);
  EXPECT_EQ(cal.weekdays.size(), 7u);
  EXPECT_EQ(cal.eras.size(), 2u);
  ASSERT_TRUE(cal.moons.has_value());
  EXPECT_EQ(cal.moons->size(), 2u);
  // A common year has 360 days and a leap year 362, so leap years add two days in total.
  EXPECT_EQ(cal.totalDaysInYear(), 360);
  EXPECT_EQ(cal.totalDaysInLeapYear(), 362);
  // The two leap samples divide by 4 and the other two do not; years outside these four are not
  // covered.
  for (const auto& [year, leap] : {std::pair{1196, true}, {1248, true}, {1197, false}, {1247, false}}) {
    EXPECT_EQ(cal.isLeapYear(year), leap) << year;
  }

  auto events = timeline::TimelineRepository(*db_).getEvents(p);
  ASSERT_TRUE(events.ok());
  std::vector<std::string> order;
  for (const auto& e : events.value()) {
    order.push_back(e.title);
    EXPECT_EQ(e.calendarSystemId, cal.id) << e.title;
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Founding of Thornhaven", "The Cult Arrives", "First Disappearance",
                                             "The Disappearances Begin", "The Heroes Arrive"}));
  // The order check above does not stop the test, so this fatal size check guards the fixed
  // indexes 0, 2 and 3.
  ASSERT_EQ(events.value().size(), 5u);
  const timeline::TimelineEventEntity& founding = events.value()[0];
  EXPECT_TRUE(founding.connections.empty());
  // A missing month falls back to 0 and a missing day to 1, while the year is dereferenced
  // directly and must be present.
  EXPECT_EQ(cal.formatDate(*founding.year, founding.month.value_or(0), founding.day.value_or(1)),
            "1 Bloomtide, Year 1197 AC");
  const timeline::TimelineEventEntity& first = events.value()[2];
  ASSERT_EQ(first.connections.size(), 1u);
  EXPECT_EQ(first.connections[0].targetId, id("event_cult_arrives"));
  EXPECT_EQ(first.connections[0].label, "caused by");
  const timeline::TimelineEventEntity& begin = events.value()[3];
  EXPECT_EQ(begin.metadata["dc_check"], 14);
  EXPECT_EQ(begin.characterIds, (std::vector<std::string>{id("char_aldric"), id("char_farmer_giles")}));
  EXPECT_EQ(begin.endDay, 1);
}

// Follows every kind of stored reference to a row or module id, then runs the export validator on
// the same data. Counters and non-empty checks accompany the loops, because a loop over nothing
// would otherwise pass.
TEST_F(YmraTestProjectTest, EveryReferenceResolvesAndTheExportChecksFindNoFault) {
  const std::string p = seed();
  SeedContext ids(ymraSeedNamespace(QStringLiteral("u1")));

  // Events: every connection target and linked event is an event of the project.
  auto links = db_->connection().select(
      "SELECT connections_json, connected_event_ids FROM timeline_events WHERE project_id = ?", {p});
  ASSERT_TRUE(links.ok());
  std::set<std::string> eventIds;
  auto idRows = db_->connection().select("SELECT id FROM timeline_events WHERE project_id = ?", {p});
  ASSERT_TRUE(idRows.ok());
  for (const auto& row : idRows.value()) eventIds.insert(row.at(0).asText());
  int connected = 0;
  for (const auto& row : links.value()) {
    auto connections = parseJson(std::string_view(row.at(0).asText()));
    auto linked = parseJson(std::string_view(row.at(1).asText()));
    ASSERT_TRUE(connections.ok() && linked.ok());
    // The two columns describe the same links in parallel: entry i of the connections must have
    // the id at position i of the plain list as its target.
    ASSERT_EQ(connections.value().size(), linked.value().size());
    for (std::size_t i = 0; i < linked.value().size(); ++i) {
      EXPECT_EQ(connections.value()[i]["targetId"], linked.value()[i]);
      EXPECT_EQ(eventIds.count(linked.value()[i].get<std::string>()), 1u);
      ++connected;
    }
  }
  // Four links in total, so the comparisons above are known to have run.
  EXPECT_EQ(connected, 4);

  // Every id a row names, by query: the relationship ends, the id arrays and parents.
  struct Ref {
    const char* table;
    const char* column;
    const char* target;
    bool list;
  };
  // One row per reference column: where it is stored, which table its ids must come from, and
  // whether the cell holds a JSON array or a single id.
  const Ref refs[] = {
      {"relationships", "character_a_id", "characters", false},
      {"relationships", "character_b_id", "characters", false},
      {"locations", "parent_location_id", "locations", false},
      {"locations", "connected_location_ids", "locations", true},
      {"locations", "character_ids_json", "characters", true},
      {"organizations", "leader_ids_json", "characters", true},
      {"organizations", "member_ids_json", "characters", true},
      {"organizations", "headquarter_ids_json", "locations", true},
      {"organizations", "allied_organization_ids_json", "organizations", true},
      {"organizations", "rival_organization_ids_json", "organizations", true},
      {"timeline_events", "character_ids", "characters", true},
      {"timeline_events", "location_ids", "locations", true},
      {"timeline_events", "calendar_system_id", "calendar_systems", false},
  };
  for (const Ref& r : refs) {
    std::set<std::string> targets;
    // Targets are limited to this project, so an id that exists but belongs to another project
    // would count as unresolved.
    auto targetRows =
        db_->connection().select(std::string("SELECT id FROM ") + r.target + " WHERE project_id = ?", {p});
    ASSERT_TRUE(targetRows.ok()) << r.target;
    for (const auto& row : targetRows.value()) targets.insert(row.at(0).asText());
    auto stored = db_->connection().select(
        std::string("SELECT ") + r.column + " FROM " + r.table + " WHERE project_id = ?", {p});
    ASSERT_TRUE(stored.ok()) << r.table << "." << r.column;
    std::vector<std::string> named;
    for (const auto& row : stored.value()) {
      // NULL means that the row makes no reference here, as with a location that has no parent.
      if (row.at(0).isNull()) continue;
      if (!r.list) {
        named.push_back(row.at(0).asText());
        continue;
      }
      auto list = parseJson(std::string_view(row.at(0).asText()));
      ASSERT_TRUE(list.ok() && list.value().is_array()) << r.table << "." << r.column;
      for (const Json& element : list.value()) {
        ASSERT_TRUE(element.is_string()) << r.table << "." << r.column;
        named.push_back(element.get<std::string>());
      }
    }
    // Requires at least one reference per column; otherwise a column the seeding stopped filling
    // would pass unnoticed.
    EXPECT_FALSE(named.empty()) << r.table << "." << r.column;
    for (const std::string& target : named) EXPECT_EQ(targets.count(target), 1u) << r.table << "." << r.column;
  }

  // The module ids the chapters' markers use, and every row id of the project.
  std::set<std::string> moduleIds;
  std::set<std::string> rowIds;
  for (const char* table : {"characters", "locations", "organizations"}) {
    auto stored = db_->connection().select(
        std::string("SELECT id, custom_fields_json FROM ") + table + " WHERE project_id = ?", {p});
    ASSERT_TRUE(stored.ok());
    for (const auto& row : stored.value()) {
      rowIds.insert(row.at(0).asText());
      auto fields = parseJson(std::string_view(row.at(1).asText()));
      ASSERT_TRUE(fields.ok()) << table;
      moduleIds.insert(fields.value().value("ymraEntityId", std::string()));
    }
  }
  auto metadata = db_->connection().select("SELECT metadata FROM timeline_events WHERE project_id = ?", {p});
  ASSERT_TRUE(metadata.ok());
  for (const auto& row : metadata.value()) {
    auto parsed = parseJson(std::string_view(row.at(0).asText()));
    ASSERT_TRUE(parsed.ok());
    moduleIds.insert(parsed.value().value("ymraEntityId", std::string()));
  }
  std::vector<Json> entryFields;
  std::set<std::pair<std::string, std::string>> markers;
  for (const auto& d : rows(p)) {
    rowIds.insert(d.id);
    if (d.metadata) {
      auto parsed = parseJson(std::string_view(*d.metadata));
      // Presence of ymraEntityId separates compendium entries from other documents that may also
      // carry metadata.
      if (parsed.ok() && parsed.value().contains("ymraEntityId")) {
        moduleIds.insert(parsed.value()["ymraEntityId"].get<std::string>());
        entryFields.push_back(parsed.value()["customFields"]);
      }
    }
    const std::string stored = content(d.id);
    if (stored.empty()) continue;
    // Searches the raw text, which reaches markers inside strings such as note text; the
    // structured walk below adds those stored as entity_ref nodes. Both feed one set.
    for (const auto& ref : exporting::ymra::findAllEntityRefs(QString::fromStdString(stored))) {
      markers.insert({ref.entityType, ref.entityId});
    }
    if (auto parsed = parseJson(std::string_view(stored)); parsed.ok()) collectEntityRefs(parsed.value(), markers);
  }
  // Matches the number of compendium entries, so the reference checks below are known to see each
  // one's fields.
  ASSERT_EQ(entryFields.size(), 31u);
  EXPECT_GT(markers.size(), 20u);
  // The lookup goes by module id; the kind appears only in the failure message.
  for (const auto& [kind, moduleId] : markers) EXPECT_EQ(moduleIds.count(moduleId), 1u) << kind << " " << moduleId;
  EXPECT_EQ(markers.count({"npc", "npc_farmer_giles"}), 1u) << "the marker inside the guide note is found too";

  // The entries' reference fields name rows of the project.
  int references = 0;
  // Returns nothing, so ASSERT is allowed, but it leaves just this lambda and the loop goes on.
  // The counter rises only for string values.
  const auto resolves = [&](const Json& value, const std::string& where) {
    ASSERT_TRUE(value.is_string()) << where;
    EXPECT_EQ(rowIds.count(value.get<std::string>()), 1u) << where << " " << value.dump();
    ++references;
  };
  for (const Json& fields : entryFields) {
    for (const auto& [key, value] : fields.items()) {
      // Lists the single-value keys that hold row ids. map_ref is absent because its value stays a
      // map name and would not be found among the rows.
      if (key == "source_npc" || key == "source_location" || key == "location_ref" || key == "npc_ref" ||
          key == "leader_ref" || key == "headquarters_ref") {
        resolves(value, key);
      } else if (key == "connects_to") {
        for (const Json& v : value) resolves(v, key);
      } else if (key == "creatures") {
        for (const Json& c : value) {
          // A creature may be listed without a linked row, so a missing entity_ref is not an
          // error.
          if (c.contains("entity_ref")) resolves(c["entity_ref"], key);
        }
      } else if (key == "related_entities") {
        for (const auto& [group, members] : value.items()) {
          for (const Json& v : members) resolves(v, key + "." + group);
        }
      }
    }
  }
  EXPECT_GT(references, 10);

  auto cast = characters::CharacterRepositoryImpl(*db_).getCharacters(p);
  ASSERT_TRUE(cast.ok());
  // Found by name in the repository and not recomputed from the seed key, so the quest is compared
  // with the row that was actually stored.
  std::string brynn;
  for (const auto& c : cast.value()) {
    if (c.name == "Captain Brynn") brynn = c.id;
  }
  bool stopTheCult = false;
  for (const auto& d : rows(p)) {
    if (d.title != "Stop the Cult") continue;
    auto parsed = parseJson(std::string_view(*d.metadata));
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value()["customFields"]["source_npc"], brynn);
    stopTheCult = true;
  }
  // Without this flag a renamed quest would skip the comparison inside the loop and still pass.
  EXPECT_TRUE(stopTheCult);

  // The module export's own checks, over what the export reads.
  auto project = database::ProjectOperations(*db_).getProjectById(p);
  ASSERT_TRUE(project.ok() && project.value());
  auto documentRows = database::DocumentOperations(*db_).getDocumentsByProject(p);
  ASSERT_TRUE(documentRows.ok());
  std::vector<binder::DocumentEntity> documents;
  for (const auto& row : documentRows.value()) documents.push_back(binder::DocumentEntity::fromEntry(row));
  auto places = locations::LocationRepositoryImpl(*db_).getLocations(p);
  auto factions = organizations::OrganizationRepositoryImpl(*db_).getOrganizations(p);
  auto events = timeline::TimelineRepository(*db_).getEvents(p);
  ASSERT_TRUE(places.ok() && factions.ok() && events.ok());
  // documents is moved into the call and must not be used afterwards. The validator gets the
  // entities as the repositories load them, so faults in the mapping would show here too.
  auto findings = exporting::ymra::YmraValidator::validate(
      cast.value(), exporting::ymra::moduleDocuments(std::move(documents)), places.value(), factions.value(),
      projects::ProjectRepository::mapToEntity(*project.value()), events.value());
  ASSERT_TRUE(findings.ok());
  // Findings below error severity are accepted, except for unresolved references, which fail the
  // test at whatever severity they are reported.
  for (const auto& issue : findings.value()) {
    EXPECT_NE(issue.severity, exporting::ymra::YmraValidationSeverity::error) << issue.toString().toStdString();
    EXPECT_FALSE(issue.message.startsWith(QStringLiteral("Unresolved entity reference")))
        << issue.toString().toStdString();
  }
}

}  // namespace
}  // namespace tellwick::samples
