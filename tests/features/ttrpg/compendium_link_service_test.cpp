/*
 * Checks how compendium entries, stored as document rows with JSON metadata, stay in step with the
 * blocks that link to them. An entry's fields go into linked top-level blocks through
 * syncToInlineBlocks; a block's edit goes back through syncToCompendium or
 * syncBlockEditToCompendium, which first checks kind and project. A link index and the memory of
 * earlier writes let a later save read and rewrite less, and several tests compare those shortcuts
 * with a full read. Database tests mostly read results back as raw stored text.
 */
#include <gmock/gmock.h>

#include <QProcess>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/synced_table_registry.h"
#include "core/database/table_test_support.h"
#include "core/sync/download_apply.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "features/ttrpg/data/services/compendium_link_index.h"
#include "features/ttrpg/data/services/compendium_link_text.h"
#include "features/ttrpg/domain/compendium_field_bridge.h"
#include "features/ttrpg/data/services/compendium_link_service.h"
#include "platform/log/debug_log.h"

namespace tellwick::ttrpg {
namespace {

using database::DocumentOperations;
using database::DocumentsTableCompanion;

TEST(CompendiumFieldBridge, ValuesBecomeTextsAndListsComeBackInKeyOrder) {
  // The number, list, boolean and null each become text: the list turns into compact JSON, 15.0
  // keeps its decimal and null becomes an empty text. The keys stay in source order, not sorted.
  const Json custom = Json::parse(R"({"n":3,"l":["a"],"d":15.0,"b":true,"z":null})");
  const BlockFields fields = customFieldsToFields(custom);
  EXPECT_EQ(fields.keys(), (QStringList{"n", "l", "d", "b", "z"}));
  EXPECT_EQ(fields, (BlockFields{{"n", "3"}, {"l", R"(["a"])"}, {"d", "15.0"}, {"b", "true"}, {"z", ""}}));

  BlockFields edited = fields;
  edited.insert(QStringLiteral("o"), QStringLiteral("{}"));
  // On the way back, a text becomes JSON again when it holds a list or an object. A quoted string
  // stays text, quotes included, and 3 and 15.0 come back as "3" and "15.0", so a round trip does
  // not restore number types.
  edited.insert(QStringLiteral("s"), QStringLiteral(R"("quoted")"));
  // Brackets nested 300 deep are valid JSON, yet they stay text: input nested that far is not
  // turned into a list.
  edited.insert(QStringLiteral("deep"), QString(300, u'[') + QString(300, u']'));
  EXPECT_EQ(dumpJson(fieldsToCustomFields(edited)),
            R"({"n":"3","l":["a"],"d":"15.0","b":"true","z":"","o":{},"s":"\"quoted\"",)"
            R"("deep":")" + std::string(300, '[') + std::string(300, ']') + R"("})");
}

TEST(CompendiumFieldBridge, NewBlocksGiveTheirFirstFields) {
  EXPECT_EQ(dumpJson(npcDialogueToCustomFields(QStringLiteral("Mara"))), R"({"npcName":"Mara","dialogueText":""})");
  EXPECT_EQ(dumpJson(dmNoteToCustomFields(QStringLiteral("Hint"))), R"({"gmTitle":"Hint","noteText":""})");
  EXPECT_EQ(dumpJson(roomEntryToCustomFields("Crypt", "Cold.", "Dark", "Ghouls", "Gold")),
            R"({"roomName":"Crypt","readAloud":"Cold.","description":"Dark","monsters":"Ghouls","treasure":"Gold"})");
  // Ranges start at 1 and come from the position in the list. An empty description leaves its key
  // out; the next case shows the key placed before the entries.
  EXPECT_EQ(dumpJson(randomTableToCustomFields("d6", {"Rats", "Bats"}, QString())),
            R"({"dice_expression":"d6","entries":[{"range":"1","result":"Rats"},{"range":"2","result":"Bats"}]})");
  EXPECT_EQ(dumpJson(randomTableToCustomFields("d4", {}, QStringLiteral("Weather"))),
            R"({"dice_expression":"d4","description":"Weather","entries":[]})");
  // A "system" among the fields wins over the one passed as the second argument, and it moves to
  // the front. The text "[1,2]" becomes a real list.
  EXPECT_EQ(dumpJson(statBlockToCustomFields({{"name", "Goblin"}, {"system", "qob"}, {"hp", "[1,2]"}}, "dnd")),
            R"({"system":"qob","name":"Goblin","hp":[1,2]})");
}

// Gives a test the documents, bookmarks and projects tables and a service working on them. The
// helpers read raw columns with SQL, so a test sees the stored text and not what a decoder makes
// of it.
class CompendiumLinkServiceTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    createTable(db().bookmarksTable());
    createTable(db().projectsTable());
    // The service is built here because it needs the database from the base set-up. The lookup
    // returns recordIds as it stands when called, so a test can change the set afterwards.
    service.emplace(db(), [this](const std::string&) { return recordIds; });
  }

  void insert(const std::string& id, const std::string& content, const std::string& project = "P",
              std::optional<std::string> metadata = std::nullopt, bool deleted = false) {
    auto c = DocumentsTableCompanion::insert(id, project, "Doc " + id);
    c.content = content;
    if (metadata) c.metadata = *metadata;
    // The counter goes up with each row, so binder order within a test is the order of the insert
    // calls.
    c.sortOrder = static_cast<std::int64_t>(++inserted);
    c.isDeleted = deleted;
    // An ASSERT inside a helper leaves the helper alone, so a failed insert is reported while the
    // test goes on.
    ASSERT_TRUE(DocumentOperations(db()).insertDocument(c).ok());
  }
  std::string content(const std::string& id) { return rawRow("SELECT content FROM documents WHERE id = ?", {id}).at(0).asText(); }
  static Json nodeOfContent(const std::string& text, int index) { return Json::parse(text)["nodes"][index]; }
  std::string metadata(const std::string& id) {
    return rawRow("SELECT metadata_json FROM documents WHERE id = ?", {id}).at(0).asText();
  }
  // Meant for rows whose metadata decodes as an entry.
  QString entityIdOf(const std::string& id) { return compendiumMetadataOf(metadata(id))->ymraEntityId; }
  std::string created(CompendiumDocumentType kind, const QString& title, const std::string& project = "P") {
    auto id = service->createFromInlineBlock(kind, title, project, BlockFields{{"name", title}});
    EXPECT_TRUE(id.ok());
    // A failed creation has been reported above; the empty id lets the test carry on.
    return id.ok() ? id.value() : std::string();
  }
  QByteArray run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(program, arguments);
    // The message takes the place of the output, so the comparison in the test fails with the
    // program's name when a tool is not installed.
    if (!process.waitForStarted(10000)) return "(" + program.toUtf8() + " did not start)";
    process.write(input);
    // jq and sqlcipher read standard input to its end. Without this they would wait for more until
    // the time runs out.
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return process.readAllStandardOutput().trimmed();
  }

  std::set<QString> recordIds;
  std::optional<CompendiumLinkService> service;
  int inserted = 0;
};

TEST_F(CompendiumLinkServiceTest, ACreatedEntryIsStoredOnceEncodedInTheFormatsKeyOrder) {
  // The fields come ready as JSON in the last argument, so the argument for text fields is null;
  // `created` uses the other way.
  auto made = service->createFromInlineBlock(CompendiumDocumentType::roomEntry, QStringLiteral("The Crypt"), "P",
                                             std::nullopt, roomEntryToCustomFields("The Crypt", "", "", "", ""));
  ASSERT_TRUE(made.ok()) << made.error().message();
  const std::string id = made.value();

  // Read as outside tools read it; the key goes in on standard input.
  const QByteArray column = run(QStringLiteral("sqlcipher"), {path("tables.db")},
                                QByteArray::fromStdString(keyPragma()) +
                                    "\nSELECT metadata_json FROM documents WHERE id = '" +
                                    QByteArray::fromStdString(id) + "';\n")
                                .split('\n')
                                .last();
  // The column is the last line of the output, since setting the key may print a line first.
  // keys_unsorted shows the stored order, where jq's plain keys would sort. No ymraModuleId
  // appears, as none was given.
  EXPECT_EQ(run(QStringLiteral("jq"), {"-c", "keys_unsorted"}, column),
            R"(["ymraSourceProjectId","ymraSourceDocumentId","ymraEntityType","ymraEntityId","ymraRevision","ymraSource","customFields"])");
  // Metadata encoded twice would be a JSON string holding JSON, and its type would then be
  // "string".
  EXPECT_EQ(run(QStringLiteral("jq"), {"-e", "type==\"object\""}, column), "true");
  EXPECT_EQ(run(QStringLiteral("jq"), {"-r", ".ymraEntityId"}, column), "room_the_crypt");
  EXPECT_EQ(run(QStringLiteral("jq"), {"-r", ".ymraSourceDocumentId"}, column), QByteArray::fromStdString(id));
  EXPECT_EQ(run(QStringLiteral("/usr/bin/python3"),
                {"-c", "import sys, uuid; print(uuid.UUID(sys.argv[1]).version)", QString::fromStdString(id)}),
            "4");

  const auto row = DocumentOperations(db()).getDocumentById(id);
  ASSERT_TRUE(row.ok() && row.value());
  EXPECT_EQ(row.value()->title, "The Crypt");
  // An entry is stored as a chapter with no parent and empty content; its metadata is what marks
  // it as an entry.
  EXPECT_EQ(row.value()->parentId, std::nullopt);
  EXPECT_EQ(row.value()->content, "");
  EXPECT_EQ(row.value()->documentType, "chapter");
}

TEST_F(CompendiumLinkServiceTest, EntityIdsAreMadeFromTheStoredTitleAndNeverRepeated) {
  // The first use gets the plain id and later ones a number. "the  crypt" differs in case and
  // spacing but gives the same base, so with the plain form and _2 taken it becomes _3.
  EXPECT_EQ(entityIdOf(created(CompendiumDocumentType::roomEntry, "The Crypt")), "room_the_crypt");
  EXPECT_EQ(entityIdOf(created(CompendiumDocumentType::roomEntry, "The Crypt")), "room_the_crypt_2");
  EXPECT_EQ(entityIdOf(created(CompendiumDocumentType::roomEntry, "the  crypt")), "room_the_crypt_3");
  // Another project's ids do not count.
  EXPECT_EQ(entityIdOf(created(CompendiumDocumentType::roomEntry, "The Crypt", "Q")), "room_the_crypt");

  // An empty title is replaced before the id is made: "Untitled Recipe" is stored, and the id
  // follows from it.
  const std::string recipe = created(CompendiumDocumentType::recipe, "");
  EXPECT_EQ(entityIdOf(recipe), "recipe_untitled_recipe");
  EXPECT_EQ(rawRow("SELECT title FROM documents WHERE id = ?", {recipe}).at(0).asText(), "Untitled Recipe");
  // "!!!" leaves nothing that can go into an id, so the id is made from the kind's untitled name.
  EXPECT_EQ(entityIdOf(created(CompendiumDocumentType::encounter, "!!!")), "enc_untitled_encounter");

  // Trashed entries and the project's other records count too.
  const std::string goblin = created(CompendiumDocumentType::encounter, "Goblin");
  ASSERT_TRUE(DocumentOperations(db()).softDeleteDocument(goblin).ok());
  EXPECT_EQ(entityIdOf(created(CompendiumDocumentType::encounter, "Goblin")), "enc_goblin_2");
  // Set after the service was built, and the lookup still sees it: npc_mara is taken, so the new
  // entry gets _2.
  recordIds = {QStringLiteral("npc_mara")};
  EXPECT_EQ(entityIdOf(created(CompendiumDocumentType::npcDialogue, "Mara")), "npc_mara_2");
}

TEST_F(CompendiumLinkServiceTest, AnEntryMadeInTheSectionCarriesTheProjectsModuleId) {
  const auto module = projectModuleId(Json::parse(R"({"ttrpgSystem":"qob","ymra":{"moduleId":"mod-crypt"}})"));
  EXPECT_EQ(module, "mod-crypt");
  // A module id that is not a string counts as none, and so do missing settings.
  EXPECT_EQ(projectModuleId(Json::parse(R"({"ymra":{"moduleId":7}})")), std::nullopt);
  EXPECT_EQ(projectModuleId(std::nullopt), std::nullopt);

  auto first = service->createEntry(CompendiumDocumentType::item, QStringLiteral("  Emerald Pendant "), "P", module);
  ASSERT_TRUE(first.ok());
  // Comparing the whole text pins the key order, with the module id between entity id and
  // revision. The title was given with blanks around it, and the id shows no trace of them.
  EXPECT_EQ(metadata(first.value()),
            R"({"ymraSourceProjectId":"P","ymraSourceDocumentId":")" + first.value() +
                R"(","ymraEntityType":"item","ymraEntityId":"item_emerald_pendant","ymraModuleId":"mod-crypt",)"
                R"("ymraRevision":1,"ymraSource":"tellwick","customFields":{}})");
  // Without a module the key is left out. The first entry still counts although it has a module,
  // so this id ends in _2.
  auto second = service->createEntry(CompendiumDocumentType::item, QStringLiteral("Emerald Pendant"), "P", std::nullopt);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(entityIdOf(second.value()), "item_emerald_pendant_2");
  EXPECT_FALSE(compendiumMetadataOf(metadata(second.value()))->ymraModuleId);
}

TEST_F(CompendiumLinkServiceTest, EntriesOfAKindAreTheLiveOnesInBinderOrder) {
  insert("chapter", R"({"version":1,"nodes":[]})");
  insert("spell", "", "P", R"({"ymraEntityType":"spell","ymraEntityId":"spell_a"})");
  insert("item-b", "", "P", R"({"ymraEntityType":"item","ymraEntityId":"item_b"})");
  insert("faction", "", "P", R"({"ymraEntityType":"faction"})");
  // Metadata encoded twice, a JSON string that holds the object, is still read as an entry.
  insert("item-twice", "", "P", dumpJson(Json(R"({"ymraEntityType":"item","ymraEntityId":"item_c"})")));
  insert("item-trashed", "", "P", R"({"ymraEntityType":"item"})", true);
  insert("item-other", "", "Q", R"({"ymraEntityType":"item"})");
  // A row whose metadata cannot be parsed is left out and does not make the whole call fail.
  insert("broken", "", "P", R"({"ymraEntityType":)");
  const auto items = service->getCompendiumEntriesOfType(CompendiumDocumentType::item, "P");
  ASSERT_TRUE(items.ok());
  std::vector<std::string> ids;
  for (const auto& e : items.value()) ids.push_back(e.documentId);
  EXPECT_THAT(ids, ::testing::ElementsAre("item-b", "item-twice"));
  EXPECT_EQ(items.value()[1].metadata.ymraEntityId, "item_c");
  EXPECT_EQ(items.value()[0].title, "Doc item-b");
}

// The kind is read from the metadata's text where that is certain; every
// other shape is decoded, so the entries of a kind are the ones a decode of
// every row finds.
TEST_F(CompendiumLinkServiceTest, EntriesOfAKindAreTheOnesADecodeOfEveryRowFinds) {
  // These are shapes where a look at the text could mislead: a key or value spelled with escapes,
  // a repeated key, the key inside another string, a value of the wrong type, a text cut short. No
  // answers are written down for them; the full decode decides.
  const char* const shapes[] = {
      R"({"ymraEntityType":"item"})",
      R"({"ymraEntityType" : "item"})",
      R"({"ymraEntityType":"it\u0065m"})",
      R"({"ymra\u0045ntityType":"item"})",
      R"({"ymraEntityType":"spell","ymraEntityType":"item"})",
      R"({"customFields":{"note":"ymraEntityType\":\"spell"},"ymraEntityType":"item"})",
      R"({"ymraEntityType":"spell","customFields":{"kind":"item"}})",
      R"({"ymraEntityType":"item )",
      R"({"ymraEntityType":"")",
      R"({"ymraEntityType":""})",
      R"({"ymraEntityType":7})",
      R"(["ymraEntityType","item"])",
      R"({"ymraEntityType":"Item"})",
      R"({"ymraEntityType":"itemized"})",
  };
  int n = 0;
  for (const char* shape : shapes) {
    // Fourteen shapes in three forms give 42 rows: as they are, encoded twice, and encoded twice
    // behind two blanks. The first insert raises the counter and the other two reuse its value, so
    // it has to come first.
    insert("plain" + std::to_string(++n), "", "P", std::string(shape));
    insert("twice" + std::to_string(n), "", "P", dumpJson(Json(std::string(shape))));
    insert("spaced" + std::to_string(n), "", "P", "  " + dumpJson(Json(std::string(shape))));
  }
  for (const CompendiumDocumentType kind : {CompendiumDocumentType::item, CompendiumDocumentType::spell}) {
    const auto all = service->getCompendiumEntries("P");
    const auto ofKind = service->getCompendiumEntriesOfType(kind, "P");
    ASSERT_TRUE(all.ok() && ofKind.ok());
    std::vector<std::string> expected;
    std::vector<std::string> ids;
    for (const auto& e : all.value()) {
      // The expected ids come from the call that is not told a kind, narrowed down here. Their
      // order is compared as well.
      if (e.metadata.ymraEntityType == kind) expected.push_back(e.documentId);
    }
    for (const auto& e : ofKind.value()) ids.push_back(e.documentId);
    EXPECT_EQ(ids, expected);
    // Two empty lists would also agree, so at least one entry of the kind has to be found.
    EXPECT_FALSE(expected.empty());
  }
  // SQLite refuses a statement whose INDEXED BY names an index that is missing or cannot serve the
  // query, so getting a plan shows that the index exists and fits this condition.
  const auto plan = rawRow(std::string("EXPLAIN QUERY PLAN SELECT id FROM documents INDEXED BY ") +
                           CompendiumLinkService::kEntryKindIndex +
                           " WHERE project_id = 'P' AND instr(metadata_json, 'ymraEntityType') > 0");
  EXPECT_FALSE(plan.at(0).isNull());
}

// Two documents with linked top-level blocks, one that only mentions the
// entry, one with a linked block inside another block, and a linked random table.
class SyncToInlineBlocksTest : public CompendiumLinkServiceTest {
 protected:
  // The base set-up runs first, since the inserts need its tables.
  void SetUp() override {
    CompendiumLinkServiceTest::SetUp();
    insert("entry", "", "P", R"({"ymraEntityType":"room_entry","ymraEntityId":"room_crypt"})");
    // i1 is linked and i2 is not, so a rewrite has to leave i2 alone inside a document it does
    // change.
    insert("items",
           R"({"version":1,"nodes":[{"type":"item","id":"i1","linkedCompendiumId":"entry","isCollapsed":false,)"
           R"("fields":{"name":"Old","weight":"1"}},{"type":"item","id":"i2","fields":{"name":"Unlinked"}}]})");
    insert("rooms",
           R"({"version":1,"nodes":[{"type":"room_entry","id":"r1","linkedCompendiumId":"entry","isCollapsed":false,)"
           R"("roomName":"Old","readAloud":"Old","description":"Old","monsters":"Old","treasure":"Old"}]})");
    insert("mention", R"({"version":1,"nodes":[{"type":"paragraph","id":"p1","text":{"text":"see entry","spans":[]}}]})");
    insert("nested",
           R"({"version":1,"nodes":[{"type":"callout_box","id":"c1","calloutType":"info","text":"",)"
           R"("children":[{"type":"item","id":"i3","linkedCompendiumId":"entry","fields":{"name":"Old"}}]}]})");
    insert("table",
           R"({"version":1,"nodes":[{"type":"random_table","id":"t1","linkedCompendiumId":"entry","dieType":"d6",)"
           R"("title":"Old","rows":["a"]}]})");
    insert("plain", "plain text naming entry");
    // These four have to come through with their text unchanged, so it is kept for an exact
    // comparison.
    for (const char* id : {"mention", "nested", "table", "plain"}) before[id] = content(id);
  }

  Json nodeOf(const std::string& document, int index) { return Json::parse(content(document))["nodes"][index]; }

  // The stored room entry block has no "depth", and its value is a number, so this field shows how
  // the two kinds of block treat an extra one.
  const Json fields = Json::parse(
      R"({"roomName":"The Crypt","readAloud":"Cold air.","description":"Dark","monsters":"3 ghouls","treasure":"gold","depth":3})");
  std::map<std::string, std::string> before;
};

TEST_F(SyncToInlineBlocksTest, OnlyDocumentsWithLinkedTopLevelBlocksAreRewritten) {
  // The count is of documents written, here items and rooms, and not of blocks.
  EXPECT_EQ(service->syncToInlineBlocks("entry", fields, "P"), 2);

  const Json item = nodeOf("items", 0);
  // An item's fields are replaced as a whole, so the old name and weight are gone. The number 3
  // arrives as the text "3".
  EXPECT_EQ(dumpJson(item["fields"]),
            R"({"roomName":"The Crypt","readAloud":"Cold air.","description":"Dark","monsters":"3 ghouls","treasure":"gold","depth":"3"})");
  EXPECT_EQ(item["linkedCompendiumId"], "entry");
  EXPECT_EQ(nodeOf("items", 1)["fields"]["name"], "Unlinked");
  const Json room = nodeOf("rooms", 0);
  EXPECT_EQ(room["id"], "r1");
  EXPECT_EQ(room["roomName"], "The Crypt");
  EXPECT_EQ(room["readAloud"], "Cold air.");
  EXPECT_EQ(room["description"], "Dark");
  EXPECT_EQ(room["monsters"], "3 ghouls");
  EXPECT_EQ(room["treasure"], "gold");
  // A room entry block has its own fixed keys, so the extra field is dropped there.
  EXPECT_FALSE(room.contains("depth"));
  for (const auto& [id, text] : before) {
    SCOPED_TRACE(id);
    EXPECT_EQ(content(id), text);
  }
}

TEST_F(SyncToInlineBlocksTest, AWriteMadeBetweenTheReadAndTheWriteIsKept) {
  // In this text the linked item sits at index 1, behind the typed paragraph, so a write that
  // reused the old text or position would show.
  const std::string newer =
      R"({"version":1,"nodes":[{"type":"paragraph","id":"typed","text":{"text":"Typed meanwhile","spans":[]}},)"
      R"({"type":"item","id":"i1","linkedCompendiumId":"entry","fields":{"name":"Old"}}]})";
  bool wrote = false;
  service->setBeforeWriteHook([&](const std::string& documentId) {
    // The flag limits the hook to one write. The first attempt finds the content changed, and the
    // next starts from the newer text; without the flag the retry would meet a change again.
    if (documentId != "items" || wrote) return;
    wrote = true;
    ASSERT_TRUE(DocumentOperations(db()).updateDocumentContent("items", newer).ok());
  });
  EXPECT_EQ(service->syncToInlineBlocks("entry", fields, "P"), 2);
  EXPECT_TRUE(wrote);
  EXPECT_EQ(nodeOf("items", 0)["text"]["text"], "Typed meanwhile");
  EXPECT_EQ(nodeOf("items", 1)["fields"]["roomName"], "The Crypt");

  // A document that changes on every attempt is skipped, its last content kept.
  int writes = 0;
  const std::string rooms = content("rooms");
  service->setBeforeWriteHook([&](const std::string& documentId) {
    if (documentId != "rooms") return;
    // Trailing blanks keep the JSON's meaning but change the stored text, which is enough to stop
    // the write. The first attempt meets one added blank, the second two.
    ASSERT_TRUE(DocumentOperations(db()).updateDocumentContent("rooms", rooms + std::string(++writes, ' ')).ok());
  });
  LogCapture log;
  // items is still written, so the count is 1. rooms gets two attempts before it is given up.
  EXPECT_EQ(service->syncToInlineBlocks("entry", fields, "P"), 1);
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(content("rooms"), rooms + "  ");
  EXPECT_TRUE(log.contains(QStringLiteral("document rooms skipped")));
}

// A second save of an entry re-encodes only the linked nodes' entries of the
// documents it wrote; what it writes must be what reading and writing the whole
// document gives. Every linked kind, beside every other kind of node, and
// documents in older stored forms, which are read whole.
TEST_F(CompendiumLinkServiceTest, ASecondSaveWritesWhatAWholeRewriteWrites) {
  using Path = CompendiumLinkService::RewritePath;
  // The texts hold what a search for node borders could trip over: escaped quotes, brackets, even
  // the start of an item node. The nested item and the random table name the entry too, though the
  // sync leaves such blocks alone.
  const std::string neighbours =
      R"({"type":"paragraph","id":"p1","text":{"text":"Bold words here, and the entry named","spans":[)"
      R"({"start":0,"end":3,"attribution":{"type":"bold"}},{"start":5,"end":9,"attribution":)"
      R"({"type":"entity_ref","entityType":"character","entityId":"mara"}}]}},)"
      R"({"type":"header2","id":"h1","text":{"text":"Déjà vu \"quoted\" \\","spans":[]}},)"
      R"({"type":"paragraph","id":"p3","text":{"text":"\\\"}],{\"type\":\"item\"","spans":[]}},)"
      R"({"type":"orderedListItem","id":"l1","text":{"text":" two  words ","spans":[]},"indent":2},)"
      R"({"type":"task","id":"t1","isComplete":true,"text":{"text":"Check","spans":[]}},)"
      R"({"type":"callout_box","id":"c1","calloutType":"info","text":"",)"
      R"("children":[{"type":"item","id":"i9","linkedCompendiumId":"entry","fields":{"name":"Nested"}}]},)"
      R"({"type":"image","id":"im1","imageUrl":"map.png"},{"type":"hr","id":"hr1"},)"
      R"({"type":"footnote_def","id":"f1","footnoteNumber":1,"bodyText":"A note"},)"
      R"({"type":"table","id":"tb1","rows":[{"cells":["a","b"]}]},)"
      R"({"type":"quarto_code_block","id":"q1","language":"py","code":"x = 1"},)"
      R"({"type":"random_table","id":"r9","linkedCompendiumId":"entry","dieType":"d4","rows":["a"]},)"
      R"({"type":"paragraph","id":"p2","text":{"text":"  ","spans":[]}})";
  // The position in this list gives the document id: the stat block becomes d5 and the room entry
  // d6, which the last two checks of the test rely on.
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"item", R"({"type":"item","id":"n1","linkedCompendiumId":"entry","isCollapsed":true,"fields":{"name":"Old"}})"},
      {"quest", R"({"type":"quest","id":"n1","linkedCompendiumId":"entry","fields":{"name":"Old","stage":"1"}})"},
      {"recipe", R"({"type":"recipe","id":"n1","linkedCompendiumId":"entry","fields":{}})"},
      {"affiliation", R"({"type":"affiliation","id":"n1","linkedCompendiumId":"entry","fields":{"change":"2"}})"},
      {"ability", R"({"type":"ability","id":"n1","linkedCompendiumId":"entry","fields":{"name":"Old"},"expandedSections":["costs"]})"},
      {"stat block", R"({"type":"stat_block","id":"n1","system":"dnd5e","linkedCharacterId":"mara",)"
                     R"("linkedCompendiumId":"entry","fields":{"name":"Old","hp":"3"}})"},
      {"room entry", R"({"type":"room_entry","id":"n1","linkedCompendiumId":"entry","roomName":"Old","readAloud":"Hush"})"},
      {"npc dialogue", R"({"type":"npc_dialogue","id":"n1","linkedCompendiumId":"entry","npcName":"Old","dialogueText":"Hi"})"},
      {"gm note", R"({"type":"dm_note","id":"n1","linkedCompendiumId":"entry","gmTitle":"Old","noteText":"n"})"},
      {"two linked", R"({"type":"item","id":"n1","linkedCompendiumId":"entry","fields":{}},)"
                     R"({"type":"room_entry","id":"n2","linkedCompendiumId":"entry","roomName":"Old"})"},
  };
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ids.push_back("d" + std::to_string(i));
    insert(ids.back(), R"({"version":1,"nodes":[)" + neighbours + "," + cases[i].content + "]}");
  }
  // Older stored forms: no version, the old "document" list, blanks, a bare list.
  const std::string item = R"({"type":"item","id":"n1","linkedCompendiumId":"entry","fields":{"name":"Old"}})";
  for (const std::string& older : {R"({"nodes":[)" + item + "]}", R"({"version":1,"document":[)" + item + "]}",
                                   "{ \"version\": 1, \"nodes\": [ " + item + " ] }", "[" + item + "]"}) {
    // Ten documents exist by now, so these are named old10 to old13, and old13 is the bare list.
    ids.push_back("old" + std::to_string(ids.size()));
    insert(ids.back(), older);
  }

  std::map<std::string, Path> paths;
  service->setRewritePathHook([&](const std::string& id, Path path) { paths[id] = path; });
  const Json first = Json::parse(R"({"name":"First","system":"qob","roomName":"First","npcName":"First","gmTitle":"First","hp":7})");
  EXPECT_EQ(service->syncToInlineBlocks("entry", first, "P"), static_cast<int>(ids.size()));
  std::map<std::string, std::string> saved;
  for (const std::string& id : ids) {
    // The service has not written these documents before, so it has no earlier result to build on
    // and reads them whole.
    EXPECT_EQ(paths[id], Path::wholeDocument) << id;
    saved[id] = content(id);
  }
  // nodeOfContent looks under "nodes", so the bare list has been stored as an object in the
  // current form.
  EXPECT_EQ(nodeOfContent(saved["old13"], 0)["fields"]["name"], "First");

  // The next save: only linked entries re-encoded, except in a document edited since.
  const std::string edited = ids.front();
  // One blank makes the stored text differ from what the service wrote, which sends d0 down the
  // full route.
  ASSERT_TRUE(DocumentOperations(db()).updateDocumentContent(edited, saved[edited] + " ").ok());
  // Without this, a document skipped by the second save would still show its path from the first.
  paths.clear();
  const Json second = Json::parse(
      R"({"name":"Second","system":"pf2e","roomName":"Second Room","npcName":"Second","gmTitle":"Second","noteText":"N2","tags":["a"]})");
  EXPECT_EQ(service->syncToInlineBlocks("entry", second, "P"), static_cast<int>(ids.size()));
  // The counts are compared too, because a write that re-encodes just the linked nodes still has
  // to store totals for the whole document.
  const auto stored = [&](const std::string& id) {
    const sql::Row row = rawRow("SELECT content, word_count, character_count FROM documents WHERE id = ?", {id});
    return std::make_tuple(row.at(0).asText(), row.at(1).asInt(), row.at(2).asInt());
  };
  std::map<std::string, std::tuple<std::string, std::int64_t, std::int64_t>> fast;
  for (const std::string& id : ids) {
    EXPECT_EQ(paths[id], id == edited ? Path::wholeDocument : Path::linkedNodesOnly) << id;
    fast[id] = stored(id);
  }

  // The same save from what the first one wrote, by a service that reads every document whole.
  for (const std::string& id : ids) {
    // Both routes have to start from the text of the first save. d0 goes back to its form without
    // the added blank, and its result still has to match.
    ASSERT_TRUE(connection().execute("UPDATE documents SET content = ? WHERE id = ?", {saved[id], id}));
  }
  // A new service has no memory of earlier writes, so it cannot take the short route and gives the
  // result to compare with.
  CompendiumLinkService whole(db());
  paths.clear();
  whole.setRewritePathHook([&](const std::string& id, Path path) { paths[id] = path; });
  EXPECT_EQ(whole.syncToInlineBlocks("entry", second, "P"), static_cast<int>(ids.size()));
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    EXPECT_EQ(paths[id], Path::wholeDocument);
    EXPECT_EQ(stored(id), fast[id]);
  }
  // Guards against both routes leaving the blocks as they were, which would also compare as equal.
  EXPECT_NE(std::get<0>(fast["d6"]).find(R"("roomName":"Second Room")"), std::string::npos);
  EXPECT_NE(std::get<0>(fast["d5"]).find(R"("system":"pf2e")"), std::string::npos);
}

// The link index read without decoding: a superset of the links a decode
// finds, never fewer.
TEST(CompendiumLinkIndex, LinksAreReadFromTheStoredTextAsADecodeReadsThem) {
  using Ids = std::set<std::string>;
  // A link in a nested block counts here although the sync does not rewrite such blocks: the index
  // tells which documents to look at, and the rewrite decides what changes. A number, a character
  // link and a string cut short give no id.
  const struct {
    const char* content;
    Ids ids;
  } cases[] = {
      {R"({"nodes":[{"type":"item","linkedCompendiumId":"a"},{"type":"quest","linkedCompendiumId":"b"}]})", {"a", "b"}},
      {R"({"nodes":[{"type":"callout_box","children":[{"linkedCompendiumId":"deep"}]}]})", {"deep"}},
      {"{\"nodes\":[{\"linkedCompendiumId\" :\n \"spaced\"}]}", {"spaced"}},
      {R"({"nodes":[{"linkedCompendiumId":"quo\"te\\d"}]})", {"quo\"te\\d"}},
      // The key spelled with escapes is still the key.
      {R"({"nodes":[{"linked\u0043ompendiumId":"escaped"}]})", {"escaped"}},
      {R"({"nodes":[{"linkedCompendiumId":7},{"linkedCharacterId":"mara"}]})", {}},
      {R"(plain text naming linkedCompendiumId and a)", {}},
      {R"({"nodes":[{"linkedCompendiumId":"cut)", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    // In these cases the quick reader finds exactly what the decode finds. Extra ids would cost a
    // needless look at a document; a missing one would leave a linked block with old fields.
    EXPECT_EQ(linkedEntryIdsInText(c.content), c.ids);
    EXPECT_EQ(decodedLinkedEntryIds(c.content), c.ids);
  }
}

// A library as the application opens it, with the sync layer's tables: the
// second save of an entry after edits made in every way a document changes.
class LinkIndexOverSyncTest : public tellwick::testing::TempDirTest {
 protected:
  enum class Triggers { kept, droppedBeforeTheEdits };
  // No save can return -1, so a count that was not set differs from a save that wrote nothing.
  struct Outcome {
    int firstWritten = -1;
    int secondWritten = -1;
    std::map<std::string, std::string> contents;
  };

  // The name goes into the JSON as it is, so it must not need escaping.
  static std::string linkedItem(const std::string& name) {
    return R"({"version":1,"nodes":[{"type":"item","id":"i1","linkedCompendiumId":"entry","fields":{"name":")" + name +
           R"("}}]})";
  }

  // Fills a library, saves the entry, changes documents in several ways, saves again and reads the
  // contents back. The two trigger settings differ in one step, so their outcomes can be compared
  // directly.
  Outcome run(const QString& file, Triggers triggers) {
    Outcome out;
    auto handle = sync::plaintextDatabaseFactory(sync::powerSyncSchema(), path(file));
    EXPECT_TRUE(handle->initialize());
    auto db = database::AppDatabase::powersync(handle->connection(), handle.get());
    EXPECT_TRUE(db->ensureOpen());
    database::DocumentOperations documents(*db);
    int order = 0;
    const auto insert = [&](const std::string& id, const std::string& content, const std::string& project = "P") {
      auto c = DocumentsTableCompanion::insert(id, project, "Doc " + id);
      c.content = content;
      c.sortOrder = ++order;
      EXPECT_TRUE(documents.insertDocument(c).ok()) << id;
    };
    insert("entry", "");
    insert("items", linkedItem("Old"));
    insert("rooms", R"({"version":1,"nodes":[{"type":"room_entry","id":"r1","linkedCompendiumId":"entry","roomName":"Old"}]})");
    insert("mention", R"({"version":1,"nodes":[{"type":"paragraph","id":"p1","text":{"text":"see entry","spans":[]}}]})");
    insert("nested", R"({"version":1,"nodes":[{"type":"callout_box","id":"c1","calloutType":"info","text":"",)"
                     R"("children":[{"type":"item","id":"i3","linkedCompendiumId":"entry","fields":{}}]}]})");
    insert("table", R"({"version":1,"nodes":[{"type":"random_table","id":"t1","linkedCompendiumId":"entry","dieType":"d6","rows":[]}]})");
    insert("plain", "plain text naming entry");
    // Here "entry" is the id of a linked character, not a compendium link, so neither save may
    // touch this document.
    insert("character", R"({"version":1,"nodes":[{"type":"npc_dialogue","id":"n1","linkedCharacterId":"entry"}]})");
    insert("escaped", R"({"version":1,"nodes":[{"type":"item","id":"i4","linked\u0043ompendiumId":"entry","fields":{}}]})");
    insert("trashed", linkedItem("Old"));
    insert("elsewhere", linkedItem("Old"), "Q");
    // The row keeps its link in the trash. It is left out of the first save and comes back for the
    // second.
    EXPECT_TRUE(documents.softDeleteDocument("trashed").ok());

    CompendiumLinkService service(*db);
    out.firstWritten = service.syncToInlineBlocks("entry", Json::parse(R"({"name":"First"})"), "P");

    if (triggers == Triggers::droppedBeforeTheEdits) {
      // As a rebuild of the documents table leaves it.
      for (const std::string& trigger : CompendiumLinkIndex::triggerNames()) {
        // DROP TRIGGER without IF EXISTS fails for an unknown name, so this also checks that the
        // triggers were there.
        EXPECT_TRUE(handle->connection().execute("DROP TRIGGER " + trigger));
      }
    }
    // Another device's edits arrive through the sync download (after this
    // device's changes went up): one document gains a linked block, another
    // loses its link.
    EXPECT_TRUE(handle->connection().execute(std::string("DELETE FROM ") + database::kUploadQueueTable));
    // The rows carry content alone. The second save finds mention in project P, so the download
    // has to leave the other columns of the row as they were.
    std::vector<sync::DownloadedRow> rows{
        {sync::DownloadedRow::Kind::put, "documents", "mention", Json{{"content", linkedItem("Remote")}}},
        {sync::DownloadedRow::Kind::put, "documents", "rooms",
         Json{{"content", R"({"version":1,"nodes":[{"type":"room_entry","id":"r1","roomName":"Unlinked"}]})"}}},
    };
    std::set<std::string> logged;
    // The budget of 30 seconds leaves ample time for both rows to go through in one slice, which
    // the check below requires.
    sync::DownloadPace pace;
    auto applied =
        sync::applyDownloadedSlice(*handle, rows, 0, sync::DownloadSlice{.budget = std::chrono::seconds(30)}, logged, pace);
    EXPECT_TRUE(applied && applied.value() == rows.size());
    // An editor save, a row written by plain SQL, and a document back from the trash.
    EXPECT_TRUE(documents.updateDocumentContent("plain", linkedItem("Typed")).ok());
    // This insert goes past DocumentOperations, so the service can learn of the row from nothing
    // but the database itself.
    EXPECT_TRUE(handle->connection().execute(
        "INSERT INTO documents (id, project_id, title, content, sort_order, is_deleted) VALUES (?, 'P', 'Fresh', ?, 99, 0)",
        {std::string("fresh"), linkedItem("Fresh")}));
    EXPECT_TRUE(documents.restoreDocument("trashed").ok());

    out.secondWritten = service.syncToInlineBlocks("entry", Json::parse(R"({"name":"Second"})"), "P");
    auto all = handle->connection().select("SELECT id, content FROM documents ORDER BY id");
    EXPECT_TRUE(all);
    if (all) {
      for (const sql::Row& row : all.value()) out.contents[row.at(0).asText()] = row.at(1).asText();
    }
    // The database object was built on the handle's connection, so it goes before the handle is
    // closed.
    db.reset();
    handle->close();
    return out;
  }
};

TEST_F(LinkIndexOverSyncTest, AnEntrysSaveFindsTheDocumentsAScanOfEveryDocumentFinds) {
  const Outcome kept = run(QStringLiteral("kept.db"), Triggers::kept);
  // Edits made while the triggers were missing: every document is read again.
  const Outcome rebuilt = run(QStringLiteral("rebuilt.db"), Triggers::droppedBeforeTheEdits);
  for (const Outcome* outcome : {&kept, &rebuilt}) {
    EXPECT_EQ(outcome->firstWritten, 3);  // items, rooms, escaped
    // items and escaped again, plus mention, plain, fresh and trashed. rooms has lost its link and
    // drops out.
    EXPECT_EQ(outcome->secondWritten, 6);
    // When the first node has no fields object, the whole text is returned, so a failure shows
    // what the document holds.
    const auto name = [&](const std::string& id) {
      const Json fields = Json::parse(outcome->contents.at(id))["nodes"][0]["fields"];
      return fields.is_object() ? fields.value("name", std::string("(none)")) : outcome->contents.at(id);
    };
    for (const char* id : {"items", "escaped", "mention", "plain", "fresh", "trashed"}) {
      EXPECT_EQ(name(id), "Second") << id;
    }
    // The same link in project Q stays as it was, since a save reaches just the project it is
    // given.
    EXPECT_EQ(name("elsewhere"), "Old");
    EXPECT_EQ(Json::parse(outcome->contents.at("rooms"))["nodes"][0]["roomName"], "Unlinked");
    EXPECT_EQ(outcome->contents.at("nested").find("Second"), std::string::npos);
    EXPECT_EQ(outcome->contents.at("table").find("Second"), std::string::npos);
    EXPECT_EQ(outcome->contents.at("character"),
              R"({"version":1,"nodes":[{"type":"npc_dialogue","id":"n1","linkedCharacterId":"entry"}]})");
  }
  // Missing triggers may cost extra reading, but they must not change a single stored text.
  EXPECT_EQ(kept.contents, rebuilt.contents);
}

TEST_F(CompendiumLinkServiceTest, ABlockEditReplacesTheEntrysFieldsAndStoresItEncodedOnce) {
  const std::string object =
      R"({"ymraSourceProjectId":"P","ymraEntityType":"item","ymraEntityId":"item_a","ymraRevision":5,"ymraSource":"other",)"
      R"("customFields":{"name":"Old","weight":"2","keep":"gone"}})";
  // The metadata starts out encoded twice; the write below leaves it as a plain object.
  insert("entry", "", "P", dumpJson(Json(object)));
  service->syncToCompendium("entry", BlockFields{{"name", "New"}, {"tags", R"(["a","b"])"}, {"n", "3"}});
  // customFields is replaced, not merged, so weight and keep are gone. The other keys stay as they
  // were, and the revision is still 5. The text "3" stays text while the list is stored as a list.
  EXPECT_EQ(metadata("entry"),
            R"({"ymraSourceProjectId":"P","ymraEntityType":"item","ymraEntityId":"item_a","ymraRevision":5,"ymraSource":"other",)"
            R"("customFields":{"name":"New","tags":["a","b"],"n":"3"}})");

  // Nothing to write to: no row, or metadata that is no object.
  insert("list", "", "P", "[1]");
  service->syncToCompendium("list", BlockFields{{"name", "x"}});
  service->syncToCompendium("missing", BlockFields{{"name", "x"}});
  // The list is left as stored, and the call for the missing row passes without effect on it.
  EXPECT_EQ(metadata("list"), "[1]");
}

TEST_F(CompendiumLinkServiceTest, ABlockEditIsCopiedOnlyToAnEntryOfItsKindInItsProject) {
  // item and other-project get the same text, so the project alone decides between them.
  const std::string fields = R"({"ymraEntityType":"item","customFields":{"name":"Old"}})";
  insert("item", "", "P", fields);
  insert("other-project", "", "Q", fields);
  insert("quest", "", "P", R"({"ymraEntityType":"quest","customFields":{"name":"Old"}})");
  insert("chapter", R"({"version":1,"nodes":[]})", "P", R"({"sectionType":"chapter"})");
  LogCapture log;
  // The same edit is offered to five targets. item is the one that is an item entry of P; the
  // others differ in project or kind, have no entry metadata or do not exist.
  for (const char* id : {"item", "other-project", "quest", "chapter", "missing"}) {
    service->syncBlockEditToCompendium(id, "P", CompendiumDocumentType::item, BlockFields{{"name", "New Name"}});
  }
  EXPECT_EQ(compendiumMetadataOf(metadata("item"))->customFields["name"], "New Name");
  EXPECT_EQ(metadata("other-project"), fields);
  EXPECT_EQ(compendiumMetadataOf(metadata("quest"))->customFields["name"], "Old");
  EXPECT_EQ(metadata("chapter"), R"({"sectionType":"chapter"})");
  for (const char* id : {"other-project", "quest", "chapter", "missing"}) {
    EXPECT_TRUE(log.contains(QStringLiteral("block edit not copied: %1 is no item entry of project P").arg(id))) << id;
  }
  // The log names the target, kind and project of a refused edit, but not the text the user typed.
  EXPECT_FALSE(log.contains(QStringLiteral("New Name")));
}

}  // namespace
}  // namespace tellwick::ttrpg
