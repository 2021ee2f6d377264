/*
 * Tests the seeding of sample projects, one per game system, against a real database file and an
 * in-memory preference store. The fixture opens a fresh database for each test and offers helpers
 * that seed a system, then count, list or hash the stored rows. The tests pin the derived ids,
 * call the writers directly for single entries and demo pages, and read whole projects back
 * through the repositories and parsers. A table of expected values, one row per system, drives the
 * broadest test. The last tests cover repeat seeding, separate users and a failure part way
 * through.
 */
#include <gmock/gmock.h>

#include <QCryptographicHash>
#include <QTimeZone>
#include <map>
#include <set>

#include "core/database/app_database.h"
#include "core/database/operations/layout_operations.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/data/repositories/editor_design_preferences.h"
#include "features/samples/data/sample_writers.h"
#include "features/samples/data/seed_ids.h"
#include "features/samples/data/system_samples.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/quick_insert/domain/stat_blocks/stat_block_utils.h"
#include "features/ttrpg/domain/compendium_hub_rules.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "platform/log/debug_log.h"
#include "platform/json/json.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/sql/database.h"
#include "support/test_support.h"

namespace tellwick::samples {
namespace {

using ::testing::ElementsAre;

// GoogleTest builds a new fixture object for each test, so no rows or preferences pass from one
// test to the next. A test that needs an earlier copy has to seed it itself.
class SystemSamplesTest : public tellwick::testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // The handle owns the connection that AppDatabase is then built on, so it has to be created
    // and initialised first. A failed ASSERT in SetUp makes GoogleTest skip the test body, which
    // therefore can rely on db_ being open.
    handle_ = sync::plaintextDatabaseFactory(sync::powerSyncSchema(), path("library.db"));
    ASSERT_TRUE(handle_->initialize());
    db_ = database::AppDatabase::powersync(handle_->connection(), handle_.get());
    ASSERT_TRUE(db_->ensureOpen());
  }
  void TearDown() override {
    // db_ holds a raw pointer to the handle and uses its connection, so it goes first. Both are
    // released before the base class tears down the directory that holds the file.
    db_.reset();
    handle_.reset();
    TempDirTest::TearDown();
  }
  // Reads the first column of the first row as an integer. A failed query or an empty result
  // records a test failure and gives -1, a value no COUNT(*) can produce, so a comparison made
  // with it fails as well.
  std::int64_t scalar(const std::string& statement, const std::vector<sql::Value>& args = {}) {
    auto row = db_->connection().selectOne(statement, args);
    // EXPECT is used because ASSERT returns without a value and so compiles only in void
    // functions. The same holds for the other helpers here that return something.
    EXPECT_TRUE(row.ok() && row.value());
    return row.ok() && row.value() ? row.value()->at(0).asInt() : -1;
  }

  // Seeds one system for one user and returns the project id, or an empty string after recording
  // the error. Callers that go on to use the id should check that it is not empty. Calling it
  // again with the same key and user replaces the earlier copy instead of adding a second.
  std::string seed(const char* key, const char* user = "u1") {
    auto seeded = createSystemTestProject(*db_, preferences_, QString::fromLatin1(key), QString::fromLatin1(user));
    EXPECT_TRUE(seeded.ok()) << key << ": " << (seeded.ok() ? "" : seeded.error().message.toStdString());
    return seeded.ok() ? seeded.value().projectId : std::string();
  }

  // Every table a system seeding writes to or deletes from.
  static constexpr const char* kTables[] = {"projects",   "documents",          "characters",
                                            "locations",  "scratchpad_entries", "layout_pages",
                                            "layout_elements"};

  // Row count per table over the whole database, not per project. Two such maps compare with ==,
  // so one check covers all the tables and a mismatch prints the table names.
  std::map<std::string, std::int64_t> counts() {
    std::map<std::string, std::int64_t> out;
    // Table names cannot be bound as SQL parameters, so they are joined into the text. They come
    // only from the fixed list above.
    for (const char* table : kTables) out[table] = scalar(std::string("SELECT COUNT(*) FROM ") + table);
    return out;
  }

  // Collects (table, id) pairs, for one project or, when projectId is empty, for all rows. The
  // table name is part of the pair so that equal ids in two tables stay two elements.
  std::set<std::pair<std::string, std::string>> ids(const std::string& projectId = {}) {
    std::set<std::pair<std::string, std::string>> out;
    for (const char* table : kTables) {
      // A project row is identified by its own id, while the rows of the other tables point to it
      // through project_id.
      const std::string column = std::string(table) == "projects" ? "id" : "project_id";
      auto rows = projectId.empty()
                      ? db_->connection().select(std::string("SELECT id FROM ") + table)
                      : db_->connection().select(std::string("SELECT id FROM ") + table + " WHERE " + column + " = ?",
                                                 {projectId});
      EXPECT_TRUE(rows.ok());
      for (const auto& row : rows.value()) out.insert({table, row.at(0).asText()});
    }
    return out;
  }

  // Every column of every row, in id order.
  QByteArray rowHash() {
    // Counts and ids cannot tell a rewritten row from the original, because seeding derives the
    // same ids each time. Hashing the values of the rows shows a change in any column.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The order of tables, and of rows within each, must be fixed, since the digest depends on the
    // order in which bytes are added.
    for (const char* table : kTables) {
      auto rows = db_->connection().select(std::string("SELECT * FROM ") + table + " ORDER BY id");
      EXPECT_TRUE(rows.ok());
      for (const auto& row : rows.value()) {
        for (std::size_t i = 0; i < row.size(); ++i) {
          // NULL gets a marker that starts with a control byte, so that it hashes differently from
          // an empty string and from the plain text "null".
          hash.addData(row.at(i).isNull() ? QByteArray("\x01null") : QByteArray::fromStdString(row.at(i).toString()));
          // The zero byte ends each value, so that the neighbours "ab","c" and "a","bc" give
          // different digests. The explicit length is needed because a C string would end at the
          // zero byte and add nothing.
          hash.addData(QByteArray("\x00", 1));
        }
      }
    }
    return hash.result();
  }

  // Declared before db_ so that default destruction, which runs in reverse order, also releases
  // db_ before the handle it points to.
  std::unique_ptr<sync::SyncDatabase> handle_;
  std::unique_ptr<database::AppDatabase> db_;
  // Shared with the seeding code and with the preference readers in the tests, so what the seeding
  // stores can be read back from the same object.
  std::shared_ptr<InMemoryPreferenceStore> preferences_ = std::make_shared<InMemoryPreferenceStore>();
};

// A stored node's text, whether a plain string or a text object.
std::string nodeText(const Json& node) {
  // Both {"text":"One"} and {"text":{"text":"One"}} give "One". A missing text, or one of another
  // type, gives an empty string, so the caller's comparison fails instead of the read throwing.
  const Json* text = jsonFind(node, "text");
  if (!text) return {};
  if (text->is_string()) return text->get<std::string>();
  const Json* inner = text->is_object() ? jsonFind(*text, "text") : nullptr;
  return inner && inner->is_string() ? inner->get<std::string>() : std::string();
}

// Returns the keys in the order the object iterates them. The tests compare this with lists that
// are not alphabetical, so it relies on Json keeping keys in the order they were written or
// parsed.
std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// A version 5 UUID is a hash of a namespace and a name, so the same key, user and name give the
// same id on every run. Reseeding depends on this to find the earlier copy. A change to the text
// being hashed would change every id, which these literals would reveal.
TEST(SystemSeedIdsTest, TheSystemNamespace) {
  // uuid.uuid5(uuid.NAMESPACE_URL, "tellwick:system-test:<key>:u1/<name>")
  struct Case {
    const char* key;
    const char* name;
    const char* id;
  };
  // The name doc_stat_blocks appears under two system keys and must give two different ids, which
  // shows that the key takes part in the hash.
  const Case cases[] = {
      {"dnd5e", "proj_crypt-of-the-blood-knight", "abf56f7d-5be9-5669-ba87-34570fb46205"},
      {"dnd5e", "doc_stat_blocks", "b74aa2b0-4557-55dc-981e-11fb790a9735"},
      {"osr", "doc_stat_blocks", "22275af3-0941-5942-9bfd-ed77b46baef6"},
  };
  for (const Case& c : cases) {
    SeedContext ids(systemSeedNamespace(QString::fromLatin1(c.key), QStringLiteral("u1")));
    EXPECT_EQ(ids.seedUuid(std::string(c.name)), c.id) << c.key << " " << c.name;
  }
  // QStringList equality covers order as well as content, so moving a system within the list fails
  // here too.
  EXPECT_EQ(availableSeedSystemKeys(),
            (QStringList{"dnd5e", "dnd2024", "pathfinder2e", "callOfCthulhu", "worldOfDarknessV5",
                         "worldOfDarknessV5Spc", "werewolfW5", "hunterH5", "savageWorlds", "cypherSystem", "osr"}));
  EXPECT_EQ(seedSystemDisplayName(QStringLiteral("osr")), QStringLiteral("Tomb of the Iron God"));
}

// Follows one seeding into the project row and the preferences, then checks that an unknown key is
// refused without leaving any rows behind.
TEST_F(SystemSamplesTest, TheProjectRowThemeAndAnUnknownKey) {
  auto seeded = createSystemTestProject(*db_, preferences_, QStringLiteral("callOfCthulhu"), QStringLiteral("u1"));
  ASSERT_TRUE(seeded.ok()) << seeded.error().message.toStdString();
  const std::string p = seeded.value().projectId;
  auto row = db_->connection().selectOne(
      "SELECT project_type, author, metadata, title FROM projects WHERE id = ?", {p});
  ASSERT_TRUE(row.ok() && row.value());
  EXPECT_EQ(row.value()->at(0).asText(), "ttrpg_module");
  EXPECT_EQ(row.value()->at(1).asText(), "Test Author");
  // Compared as exact text, so an extra key or a space in the stored metadata would fail.
  EXPECT_EQ(row.value()->at(2).asText(), R"({"ttrpgSystem":"callOfCthulhu"})");
  EXPECT_EQ(row.value()->at(3).asText(), "The Whispering Gallery");
  // The theme and the preview flag are read first through the classes that use them and then,
  // below, under their raw preference keys. The second reading also pins the key format, a fixed
  // prefix followed by the project id.
  auto theme = workspace::DesignThemeRepository(*preferences_).getActiveTheme(p);
  ASSERT_TRUE(theme.has_value());
  EXPECT_EQ(theme->id, QStringLiteral("ttrpg_horror"));
  EXPECT_TRUE(editing::EditorDesignPreferences(preferences_).isDesignPreviewEnabled(QString::fromStdString(p)));
  // The stored preferences themselves.
  auto storedTheme = preferences_->getString("design_theme_" + p);
  ASSERT_TRUE(storedTheme.ok() && storedTheme.value().has_value());
  EXPECT_NE(storedTheme.value()->find(R"("ttrpg_horror")"), std::string::npos);
  auto storedPreview = preferences_->getBool("design_preview_editor_" + p);
  ASSERT_TRUE(storedPreview.ok());
  // The value is itself optional: an unset preference would come back as a successful read holding
  // nothing, so the comparison is made with a filled optional and not with a plain true.
  EXPECT_EQ(storedPreview.value(), std::optional<bool>(true));

  const std::int64_t projects = scalar("SELECT COUNT(*) FROM projects");
  // Taken after the successful seeding, so the tables are not empty and a refused key that deleted
  // rows would show up just as one that added them.
  const auto before = counts();
  // Neither key is in the list of available systems. The second differs from a real family of keys
  // by one digit, so matching on a loose prefix would be noticed.
  for (const char* key : {"qob", "dnd6"}) {
    auto unknown = createSystemTestProject(*db_, preferences_, QString::fromLatin1(key), QStringLiteral("u1"));
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().message, QStringLiteral("Unknown system key: ") + QString::fromLatin1(key));
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM projects"), projects);
  EXPECT_EQ(counts(), before);
}

// Calls the writers directly, without createSystemTestProject. The ids it expects therefore come
// from a SeedContext with the same namespace as the writer's.
TEST_F(SystemSamplesTest, ACompendiumEntryAndADemoLayout) {
  SeedContext ids(systemSeedNamespace(QStringLiteral("pathfinder2e"), QStringLiteral("u1")));
  const SeedWriter writer{*db_, ids};
  const DateTime now = DateTime::now();
  const std::string p = ids.seedUuid(std::string("proj_shadows-of-grimhaven"));
  Json fields = Json::object();
  // A floating-point value on purpose: the expected text below has "level":3.0, whereas an integer
  // would be stored as 3.
  fields["level"] = 3.0;
  fields["school"] = "enchantment";
  ASSERT_TRUE(insertTtrpgDoc(writer, p, now, "spell_hold_person", "spell", fields, "doc_spell_hold", "shadows-of-grimhaven",
                             "Hold Person"));
  auto entry = db_->connection().selectOne(
      "SELECT metadata_json, sort_order, include_in_compile, document_type FROM documents WHERE id = ?",
      {ids.seedUuid(std::string("doc_spell_hold"))});
  ASSERT_TRUE(entry.ok() && entry.value());
  // The whole JSON text is compared, so key order, number format and the absence of spaces all
  // count. The two source ids are computed here from the same seed names that were given to the
  // writer.
  EXPECT_EQ(entry.value()->at(0).asText(),
            R"({"ymraEntityType":"spell","ymraEntityId":"spell_hold_person","ymraModuleId":"shadows-of-grimhaven",)"
            R"("ymraRevision":1,"ymraSource":"tellwick","ymraSourceProjectId":")" +
                p + R"(","ymraSourceDocumentId":")" + ids.seedUuid(std::string("doc_spell_hold")) +
                R"(","customFields":{"level":3.0,"school":"enchantment"}})");
  // Entries sort after the chapter and the reference, which use 0 and 1 in the full samples, and
  // stay out of the compiled book.
  EXPECT_EQ(entry.value()->at(1).asInt(), 100);
  EXPECT_EQ(entry.value()->at(2).asInt(), 0);
  EXPECT_EQ(entry.value()->at(3).asText(), "note");

  // Chapters of two and of six nodes: the frame ends at the last, or at the fourth.
  struct Case {
    const char* chapter;
    const char* markdown;
    // Zero-based index of the node the text frame must end at. With two nodes the last index is 1.
    // With six nodes, A to F, the frame stops at D, index 3, and leaves E and F out.
    std::size_t end;
  };
  const Case cases[] = {{"doc_chapter_short", "One.\n\nTwo.", 1}, {"doc_chapter_long", "A\n\nB\n\nC\n\nD\n\nE\n\nF", 3}};
  for (const Case& c : cases) {
    const SampleDocument doc{c.chapter, nullptr, "Chapter", 0, 0, "chapter", "draft", std::nullopt, std::nullopt,
                             std::nullopt};
    ASSERT_TRUE(writeSampleDocument(writer, p, now, doc, c.markdown));
    // The document must already be stored, because the layout is built from the node ids in its
    // saved content.
    ASSERT_TRUE(createTtrpgDemoLayouts(writer, c.chapter, now, p, "pathfinder2e"));
    const std::string documentId = ids.seedUuid(std::string(c.chapter));
    // The node ids are taken from the stored content and not written out in the test, so the frame
    // is checked against the ids that were really saved.
    auto content = writer.storedContent(c.chapter);
    ASSERT_TRUE(content.ok());
    const std::vector<std::string> nodes = extractAllNodeIds(content.value());
    auto pages = database::LayoutOperations(*db_).getPagesForDocument(documentId);
    ASSERT_TRUE(pages.ok());
    ASSERT_EQ(pages.value().size(), 1u);
    // The page id is derived from the chapter's seed name plus "_layout", so a later seeding of
    // the same chapter arrives at the same page id.
    EXPECT_EQ(pages.value()[0].id, ids.seedUuid(std::string(c.chapter) + "_layout"));
    // US Letter in points, at 72 to the inch: 8.5 x 72 = 612 wide and 11 x 72 = 792 high.
    EXPECT_EQ(pages.value()[0].pageWidth, 612.0);
    EXPECT_EQ(pages.value()[0].pageHeight, 792.0);
    auto frames = database::LayoutOperations(*db_).getElementsForPage(pages.value()[0].id);
    ASSERT_TRUE(frames.ok());
    ASSERT_EQ(frames.value().size(), 2u);
    EXPECT_EQ(frames.value()[0].type, "flowContent");
    // The flow frame stores no text of its own, only the document id and the first and last node
    // it shows.
    EXPECT_EQ(frames.value()[0].contentJson, R"({"documentId":")" + documentId + R"(","startNodeId":")" +
                                                 nodes.front() + R"(","endNodeId":")" + nodes.at(c.end) + R"("})");
    EXPECT_EQ(frames.value()[1].type, "ttrpgBlock");
    EXPECT_EQ(frames.value()[1].styleJson,
              R"({"blockType":"statBlock","system":"pathfinder2e","placeholder":true,"label":"Creature Stat Block"})");
  }
  // No row, or content that cannot be read: no layout, no error.
  ASSERT_TRUE(createTtrpgDemoLayouts(writer, "doc_missing", now, p, "pathfinder2e"));
  const SampleDocument unreadable{"doc_chapter_unreadable", nullptr, "Chapter", 0, 0, "chapter", "draft",
                                  std::nullopt, std::nullopt, std::nullopt};
  // The content is written as given, without conversion from markdown, which is how broken JSON
  // gets into the row.
  ASSERT_TRUE(writeSampleDocumentContent(writer, p, now, unreadable, "{\"nodes\": [oops"));
  ASSERT_TRUE(createTtrpgDemoLayouts(writer, "doc_chapter_unreadable", now, p, "pathfinder2e"));
  // Two pages, one from each readable chapter above. The missing and the unreadable document added
  // none.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM layout_pages"), 2);
}

// Seeds the same system twice for the same user. The checks run in full on both passes, so the
// second also proves that the earlier copy was replaced and not doubled: nine documents, one
// location and one page each time.
TEST_F(SystemSamplesTest, TheDnd5eSample) {
  std::set<std::pair<std::string, std::string>> first;
  for (int run = 0; run < 2; ++run) {
    auto seeded = createSystemTestProject(*db_, preferences_, QStringLiteral("dnd5e"), QStringLiteral("u1"));
    ASSERT_TRUE(seeded.ok()) << seeded.error().message.toStdString();
    const std::string p = seeded.value().projectId;
    EXPECT_EQ(p, "abf56f7d-5be9-5669-ba87-34570fb46205");
    auto docs = db_->connection().select(
        "SELECT sort_order, document_type, include_in_compile, metadata_json, title FROM documents WHERE project_id = ? "
        "ORDER BY sort_order, title",
        {p});
    ASSERT_TRUE(docs.ok());
    ASSERT_EQ(docs.value().size(), 9u);
    EXPECT_EQ(docs.value()[0].at(4).asText(), "Chapter 1: The Blood Crypt");
    EXPECT_EQ(docs.value()[1].at(4).asText(), "Creature Reference");
    // Rows 0 and 1 are the chapter and the reference. The seven after them share sort order 100,
    // so the title alone decides their order.
    for (std::size_t i = 2; i < 9; ++i) {
      EXPECT_EQ(docs.value()[i].at(0).asInt(), 100);
      EXPECT_EQ(docs.value()[i].at(1).asText(), "note");
      EXPECT_EQ(docs.value()[i].at(2).asInt(), 0);
      const std::string metadata = docs.value()[i].at(3).asText();
      EXPECT_TRUE(metadata.starts_with(R"({"ymraEntityType":)")) << metadata;
      EXPECT_NE(metadata.find(R"("ymraRevision":1,"ymraSource":"tellwick")"), std::string::npos) << metadata;
    }
    // The stat block names the antagonist's row.
    auto reference = db_->connection().selectOne("SELECT content FROM documents WHERE id = ?",
                                                 {std::string("b74aa2b0-4557-55dc-981e-11fb790a9735")});
    ASSERT_TRUE(reference.ok() && reference.value());
    auto parsed = parseJson(std::string_view(reference.value()->at(0).asText()));
    ASSERT_TRUE(parsed.ok());
    // Node 0 of the reference is its heading and node 1 the stat block. The link is checked by
    // looking up its id among the characters of this project, so a link to a row from another
    // project would not pass.
    const std::string linked = parsed.value()["nodes"][1]["linkedCharacterId"].get<std::string>();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM characters WHERE id = ? AND role = 'antagonist' AND project_id = ?",
                     {linked, p}),
              1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM locations WHERE project_id = ?", {p}), 1);
    auto page = db_->connection().selectOne("SELECT page_width, page_height FROM layout_pages WHERE project_id = ?", {p});
    ASSERT_TRUE(page.ok() && page.value());
    EXPECT_EQ(page.value()->at(0).asDouble(), 612.0);
    EXPECT_EQ(page.value()->at(1).asDouble(), 792.0);
    // Collected without a project filter, so a row left over from the first pass would stay in the
    // set and break the comparison, even if it no longer belonged to a project.
    std::set<std::pair<std::string, std::string>> ids;
    for (const char* table : {"projects", "documents", "characters", "locations", "layout_pages", "layout_elements"}) {
      auto rows = db_->connection().select(std::string("SELECT id FROM ") + table);
      ASSERT_TRUE(rows.ok());
      for (const auto& row : rows.value()) ids.insert({table, row.at(0).asText()});
    }
    // The first pass only records its ids and the second must repeat them exactly, frames and
    // pages included.
    if (run == 0) first = ids;
    else EXPECT_EQ(ids, first);
  }
}

// What each system's sample must hold: its antagonist, its place, its
// chapter's headings, its reference and the stat block's fields.
struct SystemCase {
  const char* key;
  // Must equal ymraModuleId in the metadata of each compendium entry.
  const char* slug;
  const char* antagonist;
  const char* place;
  const char* chapter;
  // The text of the only level-one heading in the chapter, which can differ from the chapter's
  // title.
  const char* levelOne;
  // Level-two headings in reading order. Both their number and their order are checked.
  std::vector<std::string> levelTwo;
  const char* reference;
  // The literal id stored on the stat-block node. It is not derived from the user or the project.
  const char* statNode;
  // Text of the heading above the stat block. It can differ from statName, the name inside the
  // block: "Professor Hargrove" against "Professor Edward Hargrove".
  const char* heading;
  const char* statName;
  std::vector<std::string> statKeys;  // the system's stat-block values, after "name" and "_system"
  // Whether seeding also builds a demo page. When false, the test demands that the project has no
  // page at all.
  bool layout;
};

// Needs one row per available system key, so a new system needs a new row here. The test that uses
// the table compares only the number of rows with the number of keys before it starts.
const std::vector<SystemCase>& systemCases() {
  static const std::vector<SystemCase> cases = {
      {"dnd5e", "crypt-of-the-blood-knight", "Blood Knight", "The Blood Crypt", "Chapter 1: The Blood Crypt",
       "The Blood Crypt", {"C1. Entry Corridor", "C2. The Ossuary", "C3. The Blood Altar"}, "Creature Reference",
       "node_sb_blood_knight", "Blood Knight", "Blood Knight",
       {"size", "creatureType", "alignment", "ac", "hp", "speed", "STR", "DEX", "CON", "INT", "WIS", "CHA",
        "savingThrows", "damageImmunities", "conditionImmunities", "senses", "sensesDetail", "languages", "cr",
        "traits"},
       true},
      {"dnd2024", "siege-of-brightwall", "Siege Golem", "Brightwall Keep", "Chapter 1: The Siege",
       "The Siege of Brightwall", {"Phase 1: The Walls", "Phase 2: The Sortie"}, "Creature Reference",
       "node_sb_siege_golem", "Siege Golem", "Siege Golem",
       {"size", "creatureType", "alignment", "initiative", "ac", "hp", "speed", "STR", "DEX", "CON", "INT", "WIS",
        "CHA", "immunities", "senses", "sensesDetail", "cr", "gear", "habitat", "traits"},
       true},
      {"pathfinder2e", "shadows-of-grimhaven", "Shadow Drake", "Grimhaven Catacombs", "Chapter 1: The Catacombs",
       "Shadows of Grimhaven", {"S1. The Ossuary Entrance", "S2. The Shadow Gallery"}, "Creature Reference",
       "node_sb_shadow_drake", "Shadow Drake", "Shadow Drake",
       {"level", "rarity", "size", "creatureType", "perception", "specialSenses", "languages", "ac", "fortitude",
        "reflex", "will", "hp", "speed", "STR", "DEX", "CON", "INT", "WIS", "CHA", "abilities_special"},
       true},
      {"callOfCthulhu", "the-whispering-gallery", "Professor Hargrove", "The Hargrove Gallery",
       "Chapter 1: The Gallery", "The Whispering Gallery", {"The Main Gallery", "The Private Collection", "The Attic"},
       "NPC Reference", "node_sb_hargrove", "Professor Hargrove", "Professor Edward Hargrove",
       {"occupation", "STR", "CON", "SIZ", "DEX", "APP", "INT", "POW", "EDU", "hp", "mp", "san", "luck",
        "damageBonus", "build", "moveRate", "dodge", "attacksPerRound", "notes"},
       false},
      {"worldOfDarknessV5", "blood-and-silk", "Prince Vasquez", "The Neutral Ground", "Chapter 1: The Neutral Ground",
       "Blood and Silk", {"The Court", "The Back Rooms"}, "NPC Reference", "node_sb_vasquez", "Prince Vasquez",
       "Prince Alejandro Vasquez",
       {"concept", "clan", "generation", "bloodPotency", "predatorType", "faction", "STR", "DEX", "STA", "CHA", "MAN",
        "COM", "INT", "WIT", "RES", "health", "willpower", "humanity", "hunger", "disciplines"},
       false},
      {"worldOfDarknessV5Spc", "the-thin-red-line", "Cartel Enforcer", "The Underground",
       "Chapter 1: The Underground", "The Thin Red Line", {"The Station"}, "NPC Reference", "node_sb_enforcer",
       "Cartel Enforcer (SPC)", "Cartel Enforcer",
       {"concept", "physicalPool", "socialPool", "mentalPool", "exceptionalPools", "health", "willpower",
        "bloodPotency", "hunger", "disciplines", "notes"},
       false},
      {"werewolfW5", "rage-of-the-wyld", "Corruption-Tainted Bear", "The Poisoned Glen", "Chapter 1: The Poisoned Glen",
       "Rage of the Wyld", {"The Approach", "The Glen"}, "Creature Reference", "node_sb_tainted_bear",
       "Corruption-Tainted Bear", "Corruption-Tainted Bear",
       {"tribe", "auspice", "STR", "DEX", "STA", "CHA", "MAN", "COM", "INT", "WIT", "RES", "rage", "health",
        "willpower", "renown", "gifts", "forms"},
       false},
      {"hunterH5", "the-darkened-ward", "The Skulker", "St. Mercy Hospital", "Chapter 1: St. Mercy Hospital",
       "The Darkened Ward", {"The Lobby", "Ward B"}, "Monster Reference", "node_sb_skulker", "The Skulker",
       "The Skulker",
       {"creed", "drive", "STR", "DEX", "STA", "CHA", "MAN", "COM", "INT", "WIT", "RES", "desperation", "health",
        "willpower", "edges", "perks", "touchstones", "notes"},
       false},
      {"savageWorlds", "the-hex-stone-mine", "Rattlesnake Demon", "Widow's Shaft", "Chapter 1: The Mine",
       "The Hex-Stone Mine", {"Level 1: The Shaft", "Level 2: The Vein"}, "Creature Reference", "node_sb_rattler",
       "Rattlesnake Demon", "Rattlesnake Demon",
       {"wildCard", "agility", "smarts", "spirit", "strength", "vigor", "pace", "parry", "toughness", "edges",
        "hindrances", "gear", "specialAbilities"},
       false},
      {"cypherSystem", "the-amber-monolith", "Horned Brute Chieftain", "The Amber Monolith", "Chapter 1: The Monolith",
       "The Amber Monolith", {"The Base", "The Interior"}, "Creature Reference", "node_sb_margr_leader",
       "Horned Brute Chieftain", "Horned Brute Chieftain",
       {"level", "targetNumber", "health", "damageInflicted", "armor", "movement", "modifications", "combat",
        "interaction", "use", "loot", "gmIntrusion"},
       false},
      {"osr", "tomb-of-the-iron-god", "Iron Skeleton", "Tomb of the Iron God", "Level 1: The Iron Halls",
       "Tomb of the Iron God", {"Level 1: The Iron Halls", "Level 2: The Forge"}, "Monster Reference",
       "node_sb_iron_skeleton", "Iron Skeleton", "Iron Skeleton",
       {"ac", "hd", "hp", "attacks", "thaco", "movement", "morale", "saveAs", "alignment", "xp", "numberAppearing",
        "treasureType", "specialAbilities"},
       false},
  };
  return cases;
}

// Seeds the systems one after another into the same database and reads each back through the
// classes the application uses. Earlier projects stay in place, so the queries must keep to the
// project just seeded.
TEST_F(SystemSamplesTest, EverySystemsProjectHoldsItsModule) {
  const std::vector<std::string> metadataKeys = {"ymraEntityType",      "ymraEntityId",        "ymraModuleId",
                                                 "ymraRevision",        "ymraSource",          "ymraSourceProjectId",
                                                 "ymraSourceDocumentId", "customFields"};
  std::set<std::string> statBlockIds;
  ASSERT_EQ(systemCases().size(), static_cast<std::size_t>(availableSeedSystemKeys().size()));
  for (const SystemCase& c : systemCases()) {
    // Adds the system key to any failure message inside the loop, where the same lines run for
    // every system.
    SCOPED_TRACE(c.key);
    const std::string p = seed(c.key);
    ASSERT_FALSE(p.empty());
    // Starts after seeding, so it holds only what is logged while the sample is read back. A new
    // capture is made on each pass.
    LogCapture log;

    // The binder: seven entries after the chapter and its reference, all at the top.
    auto docs = binder::BinderDocumentQueries(*db_).getDocumentsByProject(p);
    ASSERT_TRUE(docs.ok());
    ASSERT_EQ(docs.value().size(), 9u);
    std::set<std::string> kinds;
    // Both pointers refer to elements of docs, which stays alive and unchanged until the end of
    // the loop body.
    const database::DocumentEntry* chapter = nullptr;
    const database::DocumentEntry* reference = nullptr;
    for (const database::DocumentEntry& d : docs.value()) {
      EXPECT_FALSE(d.parentId.has_value()) << d.title;
      // Sort order tells the three sorts of document apart: 0 is the chapter, 1 the reference and
      // 100 a compendium entry. The checks below the continue apply to entries only.
      if (d.sortOrder == 0) chapter = &d;
      if (d.sortOrder == 1) reference = &d;
      if (d.sortOrder != 100) continue;
      EXPECT_EQ(d.documentType, "note");
      EXPECT_FALSE(d.includeInCompile);
      ASSERT_TRUE(d.metadata.has_value());
      EXPECT_TRUE(d.metadata->starts_with(R"({"ymraEntityType":)")) << *d.metadata;
      EXPECT_NE(d.metadata->find(R"("ymraRevision":1,"ymraSource":"tellwick")"), std::string::npos) << *d.metadata;
      auto metadata = parseJson(std::string_view(*d.metadata));
      ASSERT_TRUE(metadata.ok());
      // Checks the key order of the parsed object, where the two text checks above pin only how
      // the metadata begins and one run in its middle.
      EXPECT_EQ(keysOf(metadata.value()), metadataKeys);
      EXPECT_EQ(metadata.value()["ymraModuleId"], c.slug);
      EXPECT_EQ(metadata.value()["ymraSourceProjectId"], p);
      // Each entry names its own row as the source document.
      EXPECT_EQ(metadata.value()["ymraSourceDocumentId"], d.id);
      const Json& fields = metadata.value()["customFields"];
      const std::string kind = metadata.value()["ymraEntityType"].get<std::string>();
      kinds.insert(kind);
      // The V5 court scene has no creatures; the old-school one no difficulty.
      if (kind == "encounter") {
        EXPECT_EQ(fields.contains("creatures"), std::string(c.key) != "worldOfDarknessV5");
        EXPECT_EQ(fields.contains("difficulty"), std::string(c.key) != "osr");
      }
      if (kind == "table") {
        EXPECT_EQ(fields["dice_expression"], "d6");
        // A d6 table has one entry per face, so index 5 must start at 6. For range_max it is the
        // type that is checked: a value stored as 6.0 would be a float and fail.
        ASSERT_EQ(fields["entries"].size(), 6u);
        EXPECT_EQ(fields["entries"][5]["range_min"], 6);
        EXPECT_TRUE(fields["entries"][5]["range_max"].is_number_integer());
      }
      // Read as the compendium reads its rows.
      EXPECT_TRUE(ttrpg::acceptCompendiumRow(d.id, QString::fromStdString(d.title), d.metadata, true).has_value())
          << d.title;
    }
    // With nine documents, two of them being the chapter and the reference, seven remain. Seven
    // different kinds among them means that each kind occurs exactly once.
    EXPECT_EQ(kinds, (std::set<std::string>{"spell", "hazard", "feat", "encounter", "item", "quest", "table"}));
    ASSERT_NE(chapter, nullptr);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(chapter->title, c.chapter);
    EXPECT_TRUE(chapter->includeInCompile);
    EXPECT_EQ(reference->title, c.reference);
    // The id is worked out afresh from the key and user instead of being copied from the row,
    // which ties the stored reference to the seed name doc_stat_blocks.
    EXPECT_EQ(reference->id, SeedContext(systemSeedNamespace(QString::fromLatin1(c.key), QStringLiteral("u1")))
                                 .seedUuid(std::string("doc_stat_blocks")));
    statBlockIds.insert(reference->id);

    // The cast and the place, through their repositories.
    auto cast = characters::CharacterRepositoryImpl(*db_).getCharacters(p);
    ASSERT_TRUE(cast.ok());
    ASSERT_EQ(cast.value().size(), 1u);
    EXPECT_EQ(cast.value()[0].name, c.antagonist);
    EXPECT_EQ(characters::characterRoleName(cast.value()[0].role), "antagonist");
    auto places = locations::LocationRepositoryImpl(*db_).getLocations(p);
    ASSERT_TRUE(places.ok());
    ASSERT_EQ(places.value().size(), 1u);
    EXPECT_EQ(places.value()[0].name, c.place);

    // The chapter as the editor reads it: its headings in order.
    auto chapterRow = binder::BinderDocumentQueries(*db_).getDocumentById(chapter->id);
    auto referenceRow = binder::BinderDocumentQueries(*db_).getDocumentById(reference->id);
    ASSERT_TRUE(chapterRow.ok() && chapterRow.value() && referenceRow.ok() && referenceRow.value());
    const std::string chapterContent = chapterRow.value()->content;
    const std::string referenceContent = referenceRow.value()->content;
    // The serializer call shows only that the editor can open the content. The headings are then
    // read from the raw JSON, so the check does not depend on how the serializer represents nodes.
    auto opened = editor::DocumentSerializer::fromJsonFlexible(chapterContent);
    ASSERT_TRUE(opened.ok());
    auto stored = parseJson(std::string_view(chapterContent));
    ASSERT_TRUE(stored.ok());
    std::vector<std::string> levelOne;
    std::vector<std::string> levelTwo;
    for (const Json& node : stored.value()["nodes"]) {
      if (node["type"] == "header1") levelOne.push_back(nodeText(node));
      if (node["type"] == "header2") levelTwo.push_back(nodeText(node));
    }
    EXPECT_THAT(levelOne, ElementsAre(c.levelOne));
    EXPECT_EQ(levelTwo, c.levelTwo);

    // The stat block: its fields all texts, in the template's order, linked to the antagonist.
    ASSERT_TRUE(editor::DocumentSerializer::fromJsonFlexible(referenceContent).ok());
    auto statDoc = parseJson(std::string_view(referenceContent));
    ASSERT_TRUE(statDoc.ok());
    const Json& nodes = statDoc.value()["nodes"];
    ASSERT_EQ(nodes.size(), 2u);
    // Compared directly and not through nodeText, so the heading's text has to be stored as a
    // plain string here.
    EXPECT_EQ(nodes[0]["text"], c.heading);
    const Json& block = nodes[1];
    EXPECT_EQ(block["type"], "stat_block");
    EXPECT_EQ(block["id"], c.statNode);
    EXPECT_EQ(block["system"], c.key);
    // "name" and "_system", then the template's keys in its order, the
    // separate scores joined into its scores field.
    const auto statSystem = quick_insert::systemFromName(QString::fromLatin1(c.key));
    ASSERT_TRUE(statSystem.has_value());
    const quick_insert::StatBlockTemplate* statTemplate = quick_insert::templateForSystem(*statSystem);
    ASSERT_NE(statTemplate, nullptr);
    std::vector<std::string> templateKeys = {"name", "_system"};
    std::string scoresKey;
    // Builds the full key order from the template and notes which field, if there is one, holds
    // the joined ability scores. scoresKey stays empty for a template without such a field.
    for (const auto& field : statTemplate->fields) {
      templateKeys.push_back(field.key.toStdString());
      if (field.type == quick_insert::StatBlockFieldType::abilityScores) scoresKey = field.key.toStdString();
    }
    std::vector<std::string> inTemplateOrder;
    // Keeps the template keys that the block really has, each once, since a template may itself
    // list "name". If the template gives name, size, ac, hp and the block lacks size, the result
    // is name, _system, ac, hp. A block key unknown to the template never gets in, so the
    // comparison below fails for it.
    for (const std::string& key : templateKeys) {
      if (block["fields"].contains(key) && std::find(inTemplateOrder.begin(), inTemplateOrder.end(), key) ==
                                               inTemplateOrder.end()) {
        inTemplateOrder.push_back(key);
      }
    }
    EXPECT_EQ(keysOf(block["fields"]), inTemplateOrder);
    const QStringList labels = quick_insert::abilityLabels(*statSystem);
    QStringList scores;
    for (const std::string& key : c.statKeys) {
      // An ability label such as STR is gathered for the joined field when the template has one.
      // Any other key, or any key at all when scoresKey is empty, must be a field of its own.
      if (labels.contains(QString::fromStdString(key)) && !scoresKey.empty()) {
        scores << QString::fromStdString(key);
      } else {
        EXPECT_TRUE(block["fields"].contains(key)) << key;
      }
    }
    if (!scores.isEmpty()) {
      // Has to stop the test if the field is missing, because the lookup below reads through a
      // const Json, which cannot add an absent key.
      ASSERT_TRUE(block["fields"].contains(scoresKey)) << scoresKey;
      QStringList got;
      for (const auto& [label, score] : quick_insert::parseAbilityScores(
               QString::fromStdString(block["fields"][scoresKey].get<std::string>()))) {
        got << label;
        EXPECT_FALSE(score.isEmpty()) << label.toStdString();
      }
      // The joined text is split back into labels, which must match the expected ones in the same
      // order, with none missing or added.
      EXPECT_EQ(got, scores);
    }
    EXPECT_EQ(block["fields"]["name"], c.statName);
    EXPECT_EQ(block["fields"]["_system"], c.key);
    for (const auto& [key, value] : block["fields"].items()) EXPECT_TRUE(value.is_string()) << key;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM characters WHERE id = ? AND project_id = ? AND role = 'antagonist'",
                     {block["linkedCharacterId"].get<std::string>(), p}),
              1);

    // The demo page: one US Letter page, a text frame and a stat-block placeholder.
    auto pages = database::LayoutOperations(*db_).getPagesForDocument(chapter->id);
    ASSERT_TRUE(pages.ok());
    ASSERT_EQ(pages.value().size(), c.layout ? 1u : 0u);
    // Counts by project as well as by chapter, so a page attached to some other document of the
    // project would be noticed.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM layout_pages WHERE project_id = ?", {p}), c.layout ? 1 : 0);
    if (c.layout) {
      EXPECT_EQ(pages.value()[0].pageWidth, 612.0);
      EXPECT_EQ(pages.value()[0].pageHeight, 792.0);
      auto frames = database::LayoutOperations(*db_).getElementsForPage(pages.value()[0].id);
      ASSERT_TRUE(frames.ok());
      ASSERT_EQ(frames.value().size(), 2u);
      const auto& text = frames.value()[0];
      const auto& stat = frames.value()[1];
      EXPECT_EQ(text.type, "flowContent");
      // The frames leave a margin of 54 all round with a gap of 18 between them: 54 + 324 = 378,
      // the stat block starts at 396, and 396 + 162 = 558, which is 54 short of 612. In height, 54
      // + 684 = 738, which is 54 short of 792.
      EXPECT_EQ((std::vector<double>{text.x, text.y, text.width, text.height}),
                (std::vector<double>{54, 54, 324, 684}));
      EXPECT_EQ(stat.type, "ttrpgBlock");
      EXPECT_EQ((std::vector<double>{stat.x, stat.y, stat.width, stat.height}),
                (std::vector<double>{396, 54, 162, 360}));
      ASSERT_TRUE(stat.styleJson.has_value());
      EXPECT_NE(stat.styleJson->find(std::string(R"("system":")") + c.key + "\""), std::string::npos);
    }
    // Lines about accepted compendium rows are expected here and are dropped. Whatever remains
    // fails the test, and comparing lists prints the lines themselves.
    QStringList warnings;
    for (const QString& line : log.lines()) {
      if (!line.contains(QStringLiteral("CompendiumHub: ACCEPTED"))) warnings << line;
    }
    EXPECT_EQ(warnings, QStringList()) << "reading the sample back warned";
  }
  // The references share one seed name across systems, so a set as large as the table shows that
  // no two systems produced the same id.
  EXPECT_EQ(statBlockIds.size(), systemCases().size());
  // One project per system is still there at the end, so seeding one system did not remove
  // another's project.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM projects"), static_cast<std::int64_t>(systemCases().size()));
}

// Seeds the same system for two users in one database. Were the user not part of the ids, the
// second seeding would meet the first one's rows.
TEST_F(SystemSamplesTest, TwoUsersShareNoIds) {
  const std::string first = seed("dnd5e", "u1");
  const std::string second = seed("dnd5e", "u2");
  ASSERT_NE(first, second);
  // Read only after both seedings, so the equal sizes below also show that the second user's
  // seeding took nothing from the first.
  const auto a = ids(first);
  const auto b = ids(second);
  EXPECT_EQ(a.size(), b.size());
  // The table name is dropped here, so an id of the first user that turned up in a different table
  // for the second would count as shared too.
  std::set<std::string> idsOfA;
  for (const auto& [table, id] : a) idsOfA.insert(id);
  for (const auto& [table, id] : b) EXPECT_EQ(idsOfA.count(id), 0u) << table << " " << id;
}

// Checks that seeding is all or nothing: when a late insert fails, the deletion of the earlier
// copy and the inserts made so far must all be undone. The sample needs a demo page for the fault
// to be reached, which dnd5e has.
TEST_F(SystemSamplesTest, AFaultHalfwayLeavesTheEarlierCopyRowForRow) {
  seed("dnd5e");
  const auto before = counts();
  const QByteArray hash = rowHash();
  // The fault strikes when the demo page's frames are written, after the
  // earlier copy was deleted and most of the new one written.
  const std::string trigger = "CREATE TEMP TRIGGER fail_frames BEFORE INSERT ON layout_elements "
                              "BEGIN SELECT RAISE(ABORT, 'injected fault'); END";
  // A TEMP trigger lives on its own connection, so it is created on the one that the seeding uses.
  // RAISE(ABORT) undoes only the failing statement, so restoring the earlier rows is left to the
  // seeding code's own transaction.
  ASSERT_TRUE(db_->connection().execute(trigger, {}).ok());
  auto failed = createSystemTestProject(*db_, preferences_, QStringLiteral("dnd5e"), QStringLiteral("u1"));
  ASSERT_FALSE(failed.ok());
  EXPECT_FALSE(failed.error().message.isEmpty());
  EXPECT_EQ(counts(), before);
  // The hash is the stronger check: a half-replaced copy could have the same counts and ids while
  // its column values differ.
  EXPECT_EQ(rowHash(), hash);
  // The trigger must go before the next seeding, which would otherwise fail in the same way. That
  // last run shows that the database still accepts work after the failure and ends with the same
  // number of rows.
  ASSERT_TRUE(db_->connection().execute("DROP TRIGGER fail_frames", {}).ok());
  seed("dnd5e");
  EXPECT_EQ(counts(), before);
}

}  // namespace
}  // namespace tellwick::samples
