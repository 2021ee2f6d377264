// The tabletop catalogue's compendium-linked blocks over a real encrypted
// database: a block is filled from a picked entry or made together with a
// new one, keeps the entry's id, and a cancelled dialog changes nothing.

#include <QUuid>

#include <gmock/gmock.h>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/documents/domain/entities/dm_note_node.h"
#include "features/documents/domain/entities/item_node.h"
#include "features/documents/domain/entities/npc_dialogue_node.h"
#include "features/documents/domain/entities/quest_node.h"
#include "features/documents/domain/entities/random_table_node.h"
#include "features/documents/domain/entities/room_entry_node.h"
#include "features/documents/domain/entities/stat_block_node.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/quick_insert/data/items/ttrpg_items.h"
#include "features/quick_insert/markup_document.h"
#include "features/ttrpg/domain/compendium_field_bridge.h"
#include "features/ttrpg/data/services/compendium_link_service.h"
#include "platform/di/service_locator.h"
#include "platform/log/debug_log.h"

namespace tellwick::quick_insert {
namespace {

using editor::BlockFields;
using ttrpg::CompendiumDocumentType;
using ttrpg::CompendiumPickerResult;

// Every dialog answered from the script; the questions are kept.
class TabletopPrompts final : public QuickInsertPrompts {
 public:
  // Like the other prompts, it answers at once with a finished future, so an insert needs no event
  // loop. The title and the names on offer are recorded together, so a test can check both in one
  // string. The answer is empty, meaning dismissed, until a test sets one.
  QFuture<std::optional<QString>> chooseName(const QString& title, const QStringList& names) override {
    asked << title + ": " + names.join(", ");
    return QtFuture::makeReadyFuture(name);
  }
  QFuture<std::optional<RoomEntryValues>> roomEntry() override {
    asked << "room";
    return QtFuture::makeReadyFuture(room);
  }
  QFuture<std::optional<RandomTableConfig>> randomTable() override {
    asked << "table";
    return QtFuture::makeReadyFuture(table);
  }
  QFuture<std::optional<StatBlockDialogResult>> statBlock(const StatBlockDialogRequest& request) override {
    asked << "stat block";
    // Holds the latest request only; a later insert overwrites it.
    statRequest = request;
    return QtFuture::makeReadyFuture(stat);
  }
  // The titles offered go into the record, which lets a test check that entries of another kind
  // were left out.
  QFuture<std::optional<CompendiumPickerResult>> compendiumPicker(
      const QString& typeLabel, const std::vector<ttrpg::CompendiumEntryInfo>& entries) override {
    QStringList titles;
    for (const auto& e : entries) titles << e.title;
    asked << "picker " + typeLabel + ": " + titles.join(", ");
    // The fixed answer is wrapped as it is, an empty one included, and an empty answer is a
    // cancelled picker.
    if (pickIndex < 0) return QtFuture::makeReadyFuture(std::optional<CompendiumPickerResult>(pick));
    // at() throws when the place lies beyond the list, so a wrong index in a test does not pass
    // silently.
    const auto& chosen = entries.at(static_cast<std::size_t>(pickIndex));
    // The chosen entry's stored fields are turned into block fields here, so the item receives an
    // id, a set of fields and a title together.
    return QtFuture::makeReadyFuture(std::optional<CompendiumPickerResult>(CompendiumPickerResult::existing(
        chosen.documentId, ttrpg::customFieldsToFields(chosen.metadata.customFields), chosen.title)));
  }

  // Grows over all inserts of a test, since the prompts live as long as the fixture.
  QStringList asked;
  std::optional<QString> name;
  std::optional<RoomEntryValues> room;
  std::optional<RandomTableConfig> table;
  std::optional<StatBlockDialogResult> stat;
  std::optional<StatBlockDialogRequest> statRequest;
  // The entry picked by its place; -1: `pick` is the answer (none: cancelled).
  int pickIndex = -1;
  // "Create new" is the answer unless a test changes it. A second insert of the same kind, which
  // does meet the picker because an entry now exists, therefore still goes down the creating path.
  std::optional<CompendiumPickerResult> pick = CompendiumPickerResult::createNewResult();
};

// insert() runs one catalogue item on a fresh document, with the prompts answering its dialogs.
// The tests then compare the block in the document, through block() and shape(), with the entry in
// the database, through entries() and storedMetadata(). Documents are new for each insert, while
// entries and characters pile up within a test.
class TabletopLinkedInsertsTest : public ::tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    ::tellwick::testing::DatabaseTest::SetUp();
    for (const database::TableBase* table : db().allTables()) createTable(*table);
    projects::ProjectRepository projects(db());
    project = QString::fromStdString(
        projects.createProject("Module", std::nullopt, projects::ProjectType::ttrpgModule).value().id);
    link = std::make_shared<ttrpg::CompendiumLinkService>(db());
    characterRepo = std::make_shared<characters::CharacterRepositoryImpl>(db());
    // One object is registered under two types, the service itself and the CompendiumEntries
    // interface, so a lookup by either type reaches the same database.
    getIt.registerSingleton<ttrpg::CompendiumLinkService>(link);
    getIt.registerSingleton<ttrpg::CompendiumEntries>(link);
    getIt.registerSingleton<characters::CharacterRepository>(characterRepo);
    prompts = std::make_shared<TabletopPrompts>();
  }
  void TearDown() override {
    // The locator is shared by the whole process. Anything left in it would reach the next test
    // with a pointer into a database that is gone, so all three are taken out before the base
    // class closes it.
    getIt.unregister<ttrpg::CompendiumLinkService>();
    getIt.unregister<ttrpg::CompendiumEntries>();
    getIt.unregister<characters::CharacterRepository>();
    ::tellwick::testing::DatabaseTest::TearDown();
  }

  // Runs the item on a document whose caret is in an empty paragraph after "Intro".
  // True when the action failed (the screen then shows its error notice).
  bool insert(const QString& id, std::optional<StatBlockSystem> system = std::nullopt) {
    // Replaces the document of the previous insert, so block() and shape() describe the latest one
    // only.
    doc = std::make_unique<testing::MarkupDocument>(QStringLiteral("Intro / |"));
    QuickInsertContext context = doc->context();
    context.projectId = project;
    context.prompts = prompts;
    context.statBlockSystem = system;
    // Null unless the test has set a list, and then the item has no characters to offer.
    context.projectCharacters = characters;
    for (const auto& item : ttrpgItems()) {
      // An id that no item has also ends in false, so the tests look at the document and not only
      // at this return value.
      if (item->id != id) continue;
      try {
        // waitForFinished() rethrows an exception stored in the future, so a failure is caught
        // here whether it happens at once or in a later step.
        item->onInsert(context).waitForFinished();
      } catch (const std::exception&) {
        return true;
      }
    }
    return false;
  }
  // Gives the first node of the wanted type, or null. One document sees one insert, so there is no
  // second block to confuse it with.
  template <class Node>
  std::shared_ptr<const Node> block() const {
    for (const editor::NodePtr& node : *doc->document) {
      if (auto typed = std::dynamic_pointer_cast<const Node>(node)) return typed;
    }
    return nullptr;
  }
  // Each node's type, a paragraph with its text.
  QStringList shape() const {
    QStringList out;
    for (const editor::NodePtr& node : *doc->document) {
      // The cast is null for anything but a paragraph, and then the type name stands alone, as in
      // "ItemNode".
      const auto* paragraph = dynamic_cast<const editor::ParagraphNode*>(node.get());
      out << (paragraph ? "p:" + paragraph->text().textWithPlaceholders() : node->typeName());
    }
    return out;
  }
  std::vector<ttrpg::CompendiumEntryInfo> entries(CompendiumDocumentType type) const {
    return link->getCompendiumEntriesOfType(type, project.toStdString()).value();
  }
  // Reads the document row itself, past the link service, so the keys written beside the custom
  // fields can be checked too. Null JSON when the query fails, the row is absent or it has no
  // metadata.
  Json storedMetadata(const QString& documentId) {
    auto row = database::DocumentOperations(db()).getDocumentById(documentId.toStdString());
    return row.ok() && row.value() && row.value()->metadata ? parseJson(*row.value()->metadata).value() : Json();
  }
  // Makes the entry through the same service the items use. The fields are given as JSON text,
  // which must parse.
  QString addEntry(CompendiumDocumentType type, const QString& title, const char* customFields) {
    return QString::fromStdString(
        link->createFromInlineBlock(type, title, project.toStdString(), std::nullopt, Json::parse(customFields)).value());
  }

  QString project;
  std::shared_ptr<ttrpg::CompendiumLinkService> link;
  std::shared_ptr<characters::CharacterRepositoryImpl> characterRepo;
  std::shared_ptr<TabletopPrompts> prompts;
  std::shared_ptr<const std::vector<characters::CharacterEntity>> characters;
  std::unique_ptr<testing::MarkupDocument> doc;
};

TEST_F(TabletopLinkedInsertsTest, ANewItemMakesItsEntryAndLinksIt) {
  insert("item");
  // The picker is skipped when the project has no entry of the kind, so the very first insert asks
  // nothing.
  EXPECT_EQ(prompts->asked, QStringList()) << "no entries, so no picker";
  // The empty paragraph that held the caret gives way to the block, and an empty paragraph follows
  // it for further typing.
  EXPECT_EQ(shape(), (QStringList{"p:Intro", "ItemNode", "p:"}));
  const auto item = block<editor::ItemNode>();
  ASSERT_TRUE(item);
  // The block's name stays empty for the user to fill in, while the entry gets a title of its own,
  // "Untitled Item".
  EXPECT_EQ(item->fields(), (BlockFields{{"name", ""}}));
  const auto made = entries(CompendiumDocumentType::item);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].title, "Untitled Item");
  EXPECT_EQ(item->linkedCompendiumId(), QString::fromStdString(made[0].documentId));
  const Json metadata = storedMetadata(QString::fromStdString(made[0].documentId));
  EXPECT_EQ(metadata["ymraEntityType"], "item");
  EXPECT_EQ(metadata["ymraSourceProjectId"], project.toStdString());
  // Made from a block, the entry names itself as its source document.
  EXPECT_EQ(metadata["ymraSourceDocumentId"], made[0].documentId);
  // The caret waits in the paragraph after the block.
  EXPECT_EQ(doc->composer->selection()->extent().nodeId(), doc->document->getNodeAt(2)->id());
}

TEST_F(TabletopLinkedInsertsTest, APickedEntryFillsTheBlockAndCancelChangesNothing) {
  // The fields differ from those of a new item, so their arrival in the block shows that they came
  // from the entry.
  const QString rope = addEntry(CompendiumDocumentType::item, "Rope", R"({"name":"Rope","weight":"5"})");
  // An entry of another kind, which would appear in the picker if the list were not limited to
  // items.
  addEntry(CompendiumDocumentType::ability, "Dash", R"({"name":"Dash"})");
  prompts->pickIndex = 0;
  insert("item");
  EXPECT_EQ(prompts->asked, QStringList{"picker Item: Rope"}) << "only entries of the kind are offered";
  ASSERT_TRUE(block<editor::ItemNode>());
  EXPECT_EQ(block<editor::ItemNode>()->fields(), (BlockFields{{"name", "Rope"}, {"weight", "5"}}));
  EXPECT_EQ(block<editor::ItemNode>()->linkedCompendiumId(), rope);
  // Still one: picking links the entry that exists and does not make a copy.
  EXPECT_EQ(entries(CompendiumDocumentType::item).size(), 1u);

  // Cancel on the picker: the document stays as it was, the paragraph under the caret included.
  prompts->pickIndex = -1;
  // Both lines are needed. The index of -1 hands the answer over to pick, and the reset makes that
  // answer a cancel.
  prompts->pick.reset();
  insert("item");
  EXPECT_EQ(shape(), (QStringList{"p:Intro", "p:"}));
  EXPECT_EQ(entries(CompendiumDocumentType::item).size(), 1u);
}

TEST_F(TabletopLinkedInsertsTest, RandomTablesFromTheDialogAndFromEntries) {
  prompts->table = RandomTableConfig{"d100", 100, std::nullopt};
  insert("random_table");
  auto table = block<editor::RandomTableNode>();
  ASSERT_TRUE(table);
  // The die has a hundred faces, but the block is not given a hundred empty rows.
  EXPECT_EQ(table->rows(), QStringList(20, QString())) << "a d100 table starts with twenty rows";
  EXPECT_EQ(table->title(), std::nullopt);
  auto made = entries(CompendiumDocumentType::table);
  ASSERT_EQ(made.size(), 1u);
  // With no title from the dialog, the entry is named after its die.
  EXPECT_EQ(made[0].title, "d100 Table");
  EXPECT_EQ(table->linkedCompendiumId(), QString::fromStdString(made[0].documentId));
  const Json& fields = made[0].metadata.customFields;
  EXPECT_FALSE(fields.contains("description"));
  ASSERT_EQ(fields["entries"].size(), 20u);
  // The twenty rows take one face each, from 1 to 20; they are not spread over the hundred.
  EXPECT_EQ(fields["entries"][0]["range"], "1");
  EXPECT_EQ(fields["entries"][19]["range"], "20");

  // Cancelling the dialog inserts nothing and makes no entry.
  prompts->table.reset();
  insert("random_table");
  EXPECT_EQ(shape(), (QStringList{"p:Intro", "p:"}));
  EXPECT_EQ(entries(CompendiumDocumentType::table).size(), 1u);

  // Every shape the entry's own page reads: its list, the older lines of
  // "entries_text" (and no name among the fields), else a row for each face
  // of its die. The block is titled by the entry's name, never its description.
  struct Case {
    const char* entries;
    QStringList rows;
  };
  // In the first case each element becomes a row: an object gives its "result", a text itself, the
  // number 7 "7", and an object without a result or a null an empty row. In the next three
  // "entries" is no list, so the d8 gives eight empty rows. In the last, five lines give five rows
  // although the die has eight faces, and the range before the colon is dropped: "1-2: Dripping
  // water" becomes "Dripping water".
  const Case cases[] = {
      {R"("entries":[{"result":"Goblins"},"Wolves",{"range":"3"},null,7])", {"Goblins", "Wolves", "", "", "7"}},
      {R"("entries":"Rats, Bats")", QStringList(8, QString())},
      {R"("entries":{"result":"Goblins"})", QStringList(8, QString())},
      {R"("entries":"")", QStringList(8, QString())},
      {R"("entries_text":"1-2: Dripping water\n3: A distant bell\n4: Rats\n5: Cold draught\n6: Silence")",
       {"Dripping water", "A distant bell", "Rats", "Cold draught", "Silence"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    // The case's text is spliced in after a die and a description that all cases share. The
    // backslash-n in it is an escape inside JSON, so it turns into a line break only when parsed.
    const QString id = addEntry(CompendiumDocumentType::table, "Picked",
                                (std::string(R"({"dice_expression":"d8","description":"Loot",)") + c.entries + "}")
                                    .c_str());
    // The entry just added is taken to be the last of the list. In the first round there are two,
    // the d100 table and this one, so the index is 1.
    prompts->pickIndex = static_cast<int>(entries(CompendiumDocumentType::table).size()) - 1;
    insert("random_table");
    table = block<editor::RandomTableNode>();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows(), c.rows);
    EXPECT_EQ(table->dieType(), "d8");
    EXPECT_EQ(table->title(), std::optional<QString>("Picked"));
    // Confirms that the entry picked is the one added in this round, which the shared name
    // "Picked" could not show.
    EXPECT_EQ(table->linkedCompendiumId(), id);
  }

  // "entries" nested deeper than JSON is read gives six empty rows too.
  addEntry(CompendiumDocumentType::table, "Deep", "{}");
  const auto deep = entries(CompendiumDocumentType::table).back();
  prompts->pickIndex = -1;
  // The answer is built by hand so that the brackets, 300 deep, reach the block as the text of a
  // field. The fields name no die either, so the d6 and its six rows are what remains.
  prompts->pick = CompendiumPickerResult::existing(
      deep.documentId, BlockFields{{"entries", QString(300, u'[') + QString(300, u']')}});
  insert("random_table");
  ASSERT_TRUE(block<editor::RandomTableNode>());
  EXPECT_EQ(block<editor::RandomTableNode>()->rows(), QStringList(6, QString()));
  EXPECT_EQ(block<editor::RandomTableNode>()->dieType(), "d6");
}

TEST_F(TabletopLinkedInsertsTest, NotesDialogueAndRoomsTakeTheirNamesFromTheirDialogs) {
  // The title depends on the system: this one calls the note a "Keeper Note", and block and entry
  // both get that name.
  insert("dm_note", StatBlockSystem::callOfCthulhu);
  ASSERT_TRUE(block<editor::DmNoteNode>());
  EXPECT_EQ(block<editor::DmNoteNode>()->gmTitle(), "Keeper Note");
  EXPECT_EQ(block<editor::DmNoteNode>()->noteText(), "");
  EXPECT_EQ(entries(CompendiumDocumentType::dmNote).at(0).title, "Keeper Note");
  // Picked from an entry without "gmTitle": the system's title still.
  prompts->pickIndex = -1;
  // No row exists under the id "x". The block is filled from the fields in the answer alone.
  prompts->pick = CompendiumPickerResult::existing("x", BlockFields{{"noteText", "Hush."}});
  insert("dm_note", StatBlockSystem::callOfCthulhu);
  EXPECT_EQ(block<editor::DmNoteNode>()->gmTitle(), "Keeper Note");
  EXPECT_EQ(block<editor::DmNoteNode>()->noteText(), "Hush.");
  // Put back because the prompts are shared by the rest of the test. The later inserts that meet a
  // picker would otherwise be filled from the note.
  prompts->pick = CompendiumPickerResult::createNewResult();

  // With characters the NPC is chosen; dismissed, the name is "NPC NAME".
  characters::CharacterEntity mara;
  mara.name = "Mara";
  // The list goes to the item through the context and is not stored in the database; the item
  // needs only the name here.
  characters = std::make_shared<const std::vector<characters::CharacterEntity>>(std::vector{mara});
  insert("npc_dialogue");
  // Contains, and not an exact list, because the notes above have left their own questions in the
  // record.
  EXPECT_THAT(prompts->asked, ::testing::Contains(QStringLiteral("Select NPC: Mara")));
  ASSERT_TRUE(block<editor::NpcDialogueNode>());
  // Dismissing the choice still inserts the block, unlike a cancelled room dialog.
  EXPECT_EQ(block<editor::NpcDialogueNode>()->npcName(), "NPC NAME");
  EXPECT_EQ(entries(CompendiumDocumentType::npcDialogue).at(0).title, "NPC NAME");
  prompts->name = QStringLiteral("Mara");
  insert("npc_dialogue");
  EXPECT_EQ(block<editor::NpcDialogueNode>()->npcName(), "Mara");
  // The choice gives back a name and no id, so the block is not tied to the character.
  EXPECT_EQ(block<editor::NpcDialogueNode>()->linkedCharacterId(), std::nullopt);

  // The room's values trimmed into block and entry; a cancelled dialog inserts nothing.
  prompts->room = RoomEntryValues{{"roomName", "Crypt"}, {"readAloud", " Cold. "}, {"description", ""},
                                  {"monsters", "Ghouls"}, {"treasure", "Gold "}};
  insert("room_entry");
  const auto room = block<editor::RoomEntryNode>();
  ASSERT_TRUE(room);
  EXPECT_EQ(room->roomName(), "Crypt");
  EXPECT_EQ(room->readAloud(), "Cold.");
  EXPECT_EQ(room->treasure(), "Gold");
  const auto rooms = entries(CompendiumDocumentType::roomEntry);
  ASSERT_EQ(rooms.size(), 1u);
  EXPECT_EQ(rooms[0].title, "Crypt");
  // Compared as text, so the order of the keys counts as well. The empty description is stored too
  // and not left out.
  EXPECT_EQ(dumpJson(rooms[0].metadata.customFields),
            R"({"roomName":"Crypt","readAloud":"Cold.","description":"","monsters":"Ghouls","treasure":"Gold"})");
  // An entry exists by now, so the picker opens and answers "create new" before the room dialog is
  // cancelled.
  prompts->room.reset();
  insert("room_entry");
  EXPECT_EQ(shape(), (QStringList{"p:Intro", "p:"}));
}

// A room-entry block inserted from an entry, and one already linked to it
// when the entry is saved, carry the entry's values in every shape it holds
// them: the room entry's keys, the older snake-case ones, an encounter's
// lists, values that are no texts, and no name among the fields.
TEST_F(TabletopLinkedInsertsTest, RoomBlocksCarryTheirEntryInEveryStoredShape) {
  struct Case {
    const char* shape;
    const char* fields;
    QStringList values;  // room name, read-aloud text, description, monsters, treasure
  };
  // In the encounter case a count of 3 is written before the name and a count of 1 is left out,
  // giving "3 × Skeleton, Wight", and the list of treasure is joined with commas. An empty
  // "readAloud" yields to a filled "read_aloud". The number 4 becomes "4", and an object becomes
  // its key and value, "Currency: 200 gp".
  const Case cases[] = {
      {"the room entry's own keys",
       R"({"roomName":"Nave","readAloud":"Water laps.","description":"Flooded.","monsters":"Eels","treasure":"Bell"})",
       {"Nave", "Water laps.", "Flooded.", "Eels", "Bell"}},
      {"no name among the fields: the entry's name",
       R"({"readAloud":"Water laps.","description":"Flooded.","monsters":"Eels","treasure":"Bell","notes":"N"})",
       {"Crypt", "Water laps.", "Flooded.", "Eels", "Bell"}},
      {"an empty name: the entry's name", R"({"roomName":" ","readAloud":"Dust."})", {"Crypt", "Dust.", "", "", ""}},
      {"the older snake-case keys",
       R"({"room_name":"Nave","read_aloud":"Water laps.","description":"Flooded.","monsters":"Eels","treasure":"Bell"})",
       {"Nave", "Water laps.", "Flooded.", "Eels", "Bell"}},
      {"an encounter's shape: overview, creature and treasure lists",
       R"({"name":"Nave","read_aloud":"Bones click.","overview":"They guard the altar.",)"
       R"("creatures":[{"name":"Skeleton","count":3},{"name":"Wight","count":1}],"treasure":["12 gp","Longsword"]})",
       {"Nave", "Bones click.", "They guard the altar.", "3 \u00D7 Skeleton, Wight", "12 gp, Longsword"}},
      {"an empty new key beside a filled older one", R"({"roomName":"Nave","readAloud":"","read_aloud":"Dust."})",
       {"Nave", "Dust.", "", "", ""}},
      {"values that are no texts", R"({"roomName":"Nave","monsters":4,"treasure":{"currency":"200 gp"}})",
       {"Nave", "", "", "4", "Currency: 200 gp"}},
  };
  // Lists the block's texts in the same order as Case::values; the two must change together.
  const auto values = [](const editor::RoomEntryNode& room) {
    return QStringList{room.roomName(), room.readAloud(), room.description(), room.monsters(), room.treasure()};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    // The entry is called "Crypt" in each round and no case has that word among its fields, so
    // "Crypt" in a block can only be the entry's own name.
    const QString id = addEntry(CompendiumDocumentType::roomEntry, "Crypt", c.fields);
    prompts->pickIndex = static_cast<int>(entries(CompendiumDocumentType::roomEntry).size()) - 1;
    insert("room_entry");
    const auto room = block<editor::RoomEntryNode>();
    ASSERT_TRUE(room);
    EXPECT_EQ(values(*room), c.values) << "inserted from the entry";
    EXPECT_EQ(room->linkedCompendiumId(), id);
    // roomEntry() records "room", so an empty match means that the room dialog never opened. The
    // filter minds case, so a capital "Room" in the picker's question does not count.
    EXPECT_EQ(prompts->asked.filter("room"), QStringList()) << "a picked entry asks for nothing more";

    // A chapter holding an older copy of the block, linked to the entry: saving
    // the entry puts its values in.
    const std::string chapterId = "chapter-" + id.toStdString();
    auto chapter = database::DocumentsTableCompanion::insert(chapterId, project.toStdString(), "The Crypt Below");
    // Written as stored JSON and not through the editor, with "Old" as its name and the other
    // texts empty, so each value found after the sync is known to have come from the entry.
    chapter.content = R"({"version":1,"nodes":[{"type":"room_entry","id":"r1","roomName":"Old","readAloud":"",)"
                      R"("description":"","monsters":"","treasure":"","linkedCompendiumId":")" +
                      id.toStdString() + R"(","isCollapsed":false}]})";
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(chapter).ok());
    // One in each round, although the chapters of earlier rounds are still in the project: those
    // are linked to other entries.
    EXPECT_EQ(link->syncToInlineBlocks(id.toStdString(), Json::parse(c.fields), project.toStdString()), 1);
    const auto row = database::DocumentOperations(db()).getDocumentById(chapterId).value();
    ASSERT_TRUE(row);
    // Read back from the stored row, so the check covers what the sync wrote to the database.
    const auto read = editor::DocumentSerializer::fromJsonFlexible(std::string_view(row->content));
    ASSERT_TRUE(read);
    const auto* linked = dynamic_cast<const editor::RoomEntryNode*>(read.value()->nodes().front().get());
    ASSERT_TRUE(linked);
    // Here the two paths differ. Inserting knows the entry's title and falls back to it, while the
    // sync is given only the fields, so "Old" has to stay.
    QStringList expected = c.values;
    // The entry's name is not among its fields: the linked block keeps its own.
    if (expected[0] == "Crypt") expected[0] = "Old";
    EXPECT_EQ(values(*linked), expected) << "linked when the entry is saved";
  }
}

// Three inserts follow on from each other: one makes the block, its entry and its character, one
// picks that entry and cancels, and one runs into a failing character write.
TEST_F(TabletopLinkedInsertsTest, AStatBlockWithANewCharacterLinksBoth) {
  StatBlockDialogResult result;
  // The answer's system differs from the one the screen passes in, so the checks below can tell
  // which of them the block took.
  result.statBlockData = BlockFields{{"_system", "qob"}, {"name", "Grell"}, {"hp", "12"}};
  result.createNewCharacter = true;
  prompts->stat = result;
  insert("stat_block", StatBlockSystem::dnd5e);
  ASSERT_TRUE(prompts->statRequest);
  // With nothing picked, the dialog opens on the screen's system and without data.
  EXPECT_EQ(prompts->statRequest->system, std::optional<QString>("dnd5e"));
  EXPECT_EQ(prompts->statRequest->data, std::nullopt);
  const auto node = block<editor::StatBlockNode>();
  ASSERT_TRUE(node);
  // The system chosen in the dialog wins over the screen's dnd5e.
  EXPECT_EQ(node->system(), "qob");
  EXPECT_EQ(node->fields(), result.statBlockData);
  ASSERT_TRUE(node->linkedCharacterId());
  const auto character = characterRepo->getCharacter(node->linkedCharacterId()->toStdString()).value();
  ASSERT_TRUE(character);
  EXPECT_EQ(character->name, "Grell");
  EXPECT_EQ(QString::fromStdString(character->projectId), project);
  EXPECT_EQ(character->customFields["statBlockData"], Json::parse(R"({"_system":"qob","name":"Grell","hp":"12"})"));
  const auto made = entries(CompendiumDocumentType::statBlock);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(node->linkedCompendiumId(), QString::fromStdString(made[0].documentId));
  EXPECT_EQ(storedMetadata(*node->linkedCompendiumId())["ymraEntityType"], "stat_block");
  // The entry's fields open with "system", without the underscore that the block's and the
  // character's map use.
  EXPECT_EQ(made[0].metadata.customFields.begin().key(), "system");

  // A picked entry's "_system" is asked for; cancelling the dialog inserts nothing.
  prompts->pickIndex = 0;
  // Copied before it is cleared, because the last insert answers with it again.
  const std::optional<StatBlockDialogResult> kept = prompts->stat;
  prompts->stat.reset();
  insert("stat_block", StatBlockSystem::dnd5e);
  // The screen still passes dnd5e; the picked entry's own system takes its place in the request.
  EXPECT_EQ(prompts->statRequest->system, std::optional<QString>("qob"));
  EXPECT_EQ(prompts->statRequest->data->value("name"), "Grell");
  EXPECT_EQ(shape(), (QStringList{"p:Intro", "p:"}));

  // A failing character write: no block, no entry, and the screen is told.
  prompts->pickIndex = -1;
  prompts->stat = kept;
  prompts->stat->createNewCharacter = false;
  // Links the character made at the start, so the insert has to update an existing one. The first
  // insert's node is still held here, although its document has been replaced twice.
  prompts->stat->linkedCharacterId = *node->linkedCharacterId();
  // Dropping the table makes the real repository fail, with no test double in between. Nothing
  // after this line can read characters.
  ASSERT_TRUE(connection().execute("DROP TABLE characters", {}).ok());
  EXPECT_TRUE(insert("stat_block", StatBlockSystem::dnd5e));
  EXPECT_EQ(shape(), (QStringList{"p:Intro", "p:"}));
  // Still the one entry from the first insert: the failed insert must not leave an entry behind
  // that no block is linked to.
  EXPECT_EQ(entries(CompendiumDocumentType::statBlock).size(), 1u);
}

// Unlike a failing character write, a failing compendium does not stop the insert. It is logged at
// both steps, and the block goes in without a link.
TEST_F(TabletopLinkedInsertsTest, AFailingCompendiumStillInserts) {
  // A compendium over a database without its tables: the query and the creation fail.
  auto broken = sql::Database::open(path("broken.db"), key()).value();
  database::AppDatabase brokenDb(*broken);
  // The working service is taken out under both types before the broken one goes in, since each
  // type holds a single registration.
  getIt.unregister<ttrpg::CompendiumLinkService>();
  getIt.unregister<ttrpg::CompendiumEntries>();
  auto brokenLink = std::make_shared<ttrpg::CompendiumLinkService>(brokenDb);
  getIt.registerSingleton<ttrpg::CompendiumLinkService>(brokenLink);
  getIt.registerSingleton<ttrpg::CompendiumEntries>(brokenLink);
  // Set up before the insert, so that both messages fall within its lifetime.
  LogCapture log;
  insert("quest");
  EXPECT_TRUE(log.contains("Compendium picker failed, falling back to create new: "));
  EXPECT_TRUE(log.contains("Failed to create compendium entry: "));
  ASSERT_TRUE(block<editor::QuestNode>());
  // The block still gets what a new quest starts with, an empty name and the type "side".
  EXPECT_EQ(block<editor::QuestNode>()->fields(), (BlockFields{{"name", ""}, {"quest_type", "side"}}));
  EXPECT_EQ(block<editor::QuestNode>()->linkedCompendiumId(), std::nullopt);
  // The broken service refers to a database that ends with this test, so it must not stay
  // registered. Putting the working one back also leaves TearDown the registrations it expects to
  // remove.
  getIt.unregister<ttrpg::CompendiumLinkService>();
  getIt.unregister<ttrpg::CompendiumEntries>();
  getIt.registerSingleton<ttrpg::CompendiumLinkService>(link);
  getIt.registerSingleton<ttrpg::CompendiumEntries>(link);
}

}  // namespace
}  // namespace tellwick::quick_insert
