// Every kind of entry has its form: the profile of each of the sixteen kinds,
// in a qob project and in another, shows the form its table names, and one
// edit and save of each stores its whole field map in its key order, as
// sqlcipher and jq read it back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include "support/outside_programs.h"
#include <QTest>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "features/ttrpg/data/services/compendium_link_service.h"
#include "features/ttrpg/presentation/screens/compendium_profile_screen.h"
#include "features/ttrpg/presentation/screens/compendium_profile_wrapper.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"

namespace tellwick::ttrpg {
namespace {

using K = CompendiumDocumentType;
using testing::waitUntil;

// A row drives both tests. Its fields text must be compact JSON holding "notes":"N" once, because
// the save test builds its expected result by replacing that text and then compares every byte.
struct KindCase {
  K kind;
  const char* form;     // the form of any project
  const char* qobForm;  // the form of a qob project
  const char* fields;   // stored customFields, with "notes":"N"
};

// Only spell and feat name a different form for a qob project, AbilityForm in both cases. A stat
// block has no form class of its own here and names ItemForm in both columns.
const KindCase kKinds[] = {
    {K::item, "ItemForm", "ItemForm", R"({"description":"A blade","rarity":"rare","weight":2.5,"notes":"N","tags":["a"]})"},
    {K::quest, "QuestForm", "QuestForm",
     R"({"description":"Go","source_npc":"ch_1","tasks":[{"description":"Walk","completion_criteria":""}],"connects_to":["q_2"],"notes":"N"})"},
    {K::encounter, "EncounterForm", "EncounterForm",
     R"({"overview":"Ambush","tier":2,"creatures":[{"entity_ref":"ch_spider","count":3}],"treasure":"item_a, gold","notes":"N"})"},
    {K::shop, "ShopForm", "ShopForm",
     R"({"description":"Stall","inventory_hints":[{"item_name":"Rope","prices":[{"currency_id":"gold","amount":2.5}],"stock_quantity":-1}],"notes":"N"})"},
    {K::table, "TableForm", "TableForm", R"({"dice_expression":"d4","entries":[{"range":"1","result":"Rain"}],"notes":"N"})"},
    {K::handout, "HandoutForm", "HandoutForm", R"({"content":"A map","handout_type":"map","notes":"N"})"},
    {K::ability, "AbilityForm", "AbilityForm", R"({"levels":1,"effect":"Step","notes":"N"})"},
    {K::recipe, "RecipeForm", "RecipeForm",
     R"({"description":"Brew","ingredients":[{"item_name":"Salt","quantity":2,"is_consumed":true}],"output":{"item_name":"Tonic","quantity":1},"notes":"N"})"},
    {K::spell, "SpellForm", "AbilityForm", R"({"description":"Bolt","notes":"N"})"},
    {K::hazard, "HazardForm", "HazardForm",
     R"({"description":"Water","damageEntries":[{"damageType":"cold","dice":"2d6"}],"isReusable":true,"notes":"N"})"},
    {K::feat, "FeatForm", "AbilityForm", R"({"description":"Breath","feat_level":"4th","notes":"N"})"},
    {K::statBlock, "ItemForm", "ItemForm", R"({"system":"qob","name":"Ghoul","hp":"22","notes":"N"})"},
    {K::affiliation, "AffiliationForm", "AffiliationForm",
     R"({"affiliation_name":"Watch","affiliation_type":"Standing","change":"+2","notes":"N"})"},
    {K::roomEntry, "RoomEntryForm", "RoomEntryForm", R"({"roomName":"Nave","readAloud":"Water","notes":"N"})"},
    {K::dmNote, "DmNoteForm", "DmNoteForm", R"({"gmTitle":"Timing","noteText":"Midnight","notes":"N"})"},
    {K::npcDialogue, "NpcDialogueForm", "NpcDialogueForm", R"({"npcName":"Hobb","dialogueText":"Mind the water","notes":"N"})"},
};

// Keeps one profile open at a time on a fresh database. A test inserts a row, opens it, and checks
// either the form widget or the stored text.
class CompendiumKindsTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    createTable(db().bookmarksTable());
    createTable(db().projectsTable());
    link.emplace(db());
    window.resize(900, 900);
  }
  void TearDown() override {
    // The profile holds pointers to the database and the link service, so it goes before the base
    // class tears the database down. Deleting it also takes it out of its parent window, which
    // would otherwise delete it later.
    delete profile;
    DatabaseTest::TearDown();
  }

  // Stores the row's fields by joining strings rather than through a JSON object, so the keys
  // enter the database in the order the table gives. The entity type doubles as the title, and the
  // counter keeps ids distinct: entry_1, entry_2 and so on.
  std::string insert(const KindCase& c) {
    const std::string id = "entry_" + std::to_string(++inserted);
    const std::string kind(compendiumTypeEntityType(c.kind));
    auto row = database::DocumentsTableCompanion::insert(id, "P", kind);
    row.metadata = R"({"ymraEntityType":")" + kind + R"(","customFields":)" + c.fields + "}";
    EXPECT_TRUE(database::DocumentOperations(db()).insertDocument(row).ok());
    return id;
  }
  // Replaces the profile that is already open, so a form pointer from an earlier call dangles
  // after the next one. Returns null when no screen came up.
  QWidget* open(const std::string& id, bool qob) {
    delete profile;
    CompendiumProfileServices s;
    s.db = &db();
    s.link = &*link;
    // Answers in place of the project lookup, so a test picks the qob case without storing a
    // project row.
    s.readQobSystem = [qob](const std::string&) { return std::optional<bool>(qob); };
    profile = new CompendiumProfileWrapper(QStringLiteral("P"), QString::fromStdString(id), std::move(s), &window);
    profile->resize(window.size());
    profile->show();
    window.show();
    // EXPECT rather than ASSERT, since ASSERT can only be used in functions returning void. The
    // null check below covers a page that never came.
    EXPECT_TRUE(waitUntil([this] { return profile->shownPage() == QStringLiteral("profile"); }));
    return profile->screen() ? profile->screen()->form() : nullptr;
  }
  // The stored customFields as outside tools read them; the key goes in on standard input.
  QByteArray storedFields(const std::string& id) {
    const QByteArray column = run(QStringLiteral("sqlcipher"), {path("tables.db")},
                                  QByteArray::fromStdString(keyPragma()) +
                                      "\nSELECT metadata_json FROM documents WHERE id = '" +
                                      QByteArray::fromStdString(id) + "';\n")
                                  .split('\n')
                                  .last();
    // With -c, jq prints one compact line and leaves the keys in the order it read them, so a
    // reordered map shows up as a different text.
    return run(QStringLiteral("jq"), {"-c", ".customFields"}, column);
  }
  // A program that gives no result yields an empty array, which then fails the comparison in the
  // test instead of stopping it here.
  static QByteArray run(const QString& program, const QStringList& arguments, const QByteArray& input) {
    const auto done = testing::runOutsideProgram(program, arguments, program, 30000, input);
    return done ? done->output.trimmed() : QByteArray();
  }

  std::optional<CompendiumLinkService> link;
  CompendiumProfileWrapper* profile = nullptr;
  QWidget window;
  int inserted = 0;
};

TEST_F(CompendiumKindsTest, EveryKindShowsTheFormItsTableNames) {
  for (const KindCase& c : kKinds) {
    const std::string id = insert(c);
    // The same stored row is opened twice, so only the project's answer can account for a
    // different form.
    for (const bool qob : {false, true}) {
      SCOPED_TRACE(toString(c.kind) + (qob ? " qob" : ""));
      QWidget* form = open(id, qob);
      ASSERT_NE(form, nullptr);
      // Qt's class name carries the namespace and is that of the object's own class, so this is an
      // exact match; a cast would also accept a subclass.
      EXPECT_EQ(QString::fromLatin1(form->metaObject()->className()),
                QStringLiteral("tellwick::ttrpg::") + QString::fromLatin1(qob ? c.qobForm : c.form));
    }
  }
}

TEST_F(CompendiumKindsTest, OneEditAndSaveOfEachKindKeepsItsWholeMapInOrder) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(toString(c.kind));
    const std::string id = insert(c);
    auto* form = qobject_cast<TtrpgEntryForm*>(open(id, false));
    ASSERT_NE(form, nullptr);
    TtrpgTextField* notes = form->textField(QStringLiteral("notes"));
    ASSERT_NE(notes, nullptr);
    ASSERT_TRUE(waitUntil([notes] { return notes->editor()->isVisible(); }));
    notes->editor()->setFocus(Qt::OtherFocusReason);
    // Ctrl+End puts the cursor after the stored text, so the typed mark turns N into N! and does
    // not land in front of it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "!");
    profile->screen()->save();
    QByteArray expected(c.fields);
    expected.replace(R"("notes":"N")", R"("notes":"N!")");
    // Read straight after save() without waiting, so the write has to be committed by the time
    // save() returns. Apart from the one edited value, the text must equal the seeded one.
    EXPECT_EQ(storedFields(id), expected);
  }
}

}  // namespace
}  // namespace tellwick::ttrpg
