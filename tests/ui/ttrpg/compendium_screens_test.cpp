/*
 * Drives the compendium's hub list, entry profile and dialogs as a user would, then checks what
 * they show and what they wrote. Tests seed document rows, open a hub or profile whose services
 * are stubs from the fixture, and type, click or call the screen's actions. The stubs record
 * navigation and answer questions, while saves go to a real test database that raw SQL reads back.
 * Opening waits for the page to load, so rows and stub answers must be set up before openHub or
 * openProfile is called.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QTest>
#include <QTimer>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/theme/current_theme.h"
#include "core/utils/app_snack_bar.h"
#include "features/ttrpg/data/services/compendium_link_service.h"
#include "features/ttrpg/presentation/screens/compendium_hub_screen.h"
#include "features/ttrpg/presentation/screens/compendium_hub_wrapper.h"
#include "features/ttrpg/presentation/screens/compendium_profile_screen.h"
#include "features/ttrpg/presentation/screens/compendium_profile_wrapper.h"
#include "features/ttrpg/presentation/widgets/forms/ability_form.h"
#include "features/ttrpg/presentation/widgets/forms/compendium_form_table.h"
#include "features/ttrpg/presentation/widgets/forms/hazard_form.h"
#include "features/ttrpg/presentation/widgets/forms/item_form.h"
#include "features/ttrpg/presentation/widgets/forms/recipe_form.h"
#include "features/ttrpg/presentation/widgets/forms/shop_form.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"
#include "platform/fonts/font_registry.h"
#include "platform/log/debug_log.h"
#include "platform/log/logger.h"

namespace tellwick::ttrpg {
namespace {

using database::DocumentOperations;
using database::DocumentsTableCompanion;
using testing::waitUntil;

// Holds the window both wrappers live in, the answers the stubs give and the records they keep.
// The stubs capture the fixture itself, so a test can change an answer such as nextName after the
// hub is open.
class CompendiumScreensTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    createTable(db().bookmarksTable());
    createTable(db().projectsTable());
    link.emplace(db());
    window.resize(900, 700);
  }
  // Both wrappers use the database and the link service, so they are deleted before the base class
  // tears the database down. Deleting null is harmless, so a test may have opened either, both or
  // none.
  void TearDown() override {
    delete hub;
    delete profile;
    DatabaseTest::TearDown();
  }

  // Rows get a rising sort order, so they list in the order a test inserts them. With no metadata
  // given, the column is left unset, which differs from storing an empty object.
  void insert(const std::string& id, const std::string& title, std::optional<std::string> metadata,
              bool folder = false) {
    auto c = DocumentsTableCompanion::insert(id, "P", title);
    if (metadata) c.metadata = *metadata;
    c.isFolder = folder;
    c.sortOrder = static_cast<std::int64_t>(++inserted);
    ASSERT_TRUE(DocumentOperations(db()).insertDocument(c).ok());
  }
  // Reads the column with plain SQL, so a check sees what was written and not what a screen still
  // holds in memory.
  std::string metadata(const std::string& id) {
    return rawRow("SELECT metadata_json FROM documents WHERE id = ?", {id}).at(0).asText();
  }
  std::string title(const std::string& id) {
    return rawRow("SELECT title FROM documents WHERE id = ?", {id}).at(0).asText();
  }

  // Opens the hub for project P and returns once its page is up. Module id mod-7 comes from the
  // stub and is what a created entry must carry.
  CompendiumHubWrapper* openHub(bool qob = false) {
    CompendiumHubServices s;
    s.db = &db();
    s.link = &*link;
    s.readProject = [qob](const std::string&) {
      return std::optional<CompendiumProjectMeta>(CompendiumProjectMeta{QStringLiteral("mod-7"), qob});
    };
    s.openEntry = [this](const std::string& id) { opened.push_back(id); };
    s.askName = [this](QWidget*, CompendiumDocumentType) { return nextName; };
    // Stands in for the delay between creating an entry and opening it. With holdDelivery set, the
    // continuation is parked in held and does not run by itself; otherwise a timer runs it, and
    // giving the timer a context cancels it if that object dies first.
    s.wait = [this](int ms, QObject* context, std::function<void()> then) {
      if (holdDelivery) held = std::move(then);
      else QTimer::singleShot(ms, context, std::move(then));
    };
    hub = new CompendiumHubWrapper(QStringLiteral("P"), std::move(s), &window);
    hub->resize(window.size());
    window.show();
    EXPECT_TRUE(waitUntil([this] { return hub->shownPage() == QStringLiteral("hub"); }));
    return hub;
  }
  // Section headers and entries share one list, so both appear here in display order. An entry
  // with an entity id reads as title, line break, id.
  QStringList rows() const {
    QStringList texts;
    QListWidget* list = hub->screen()->sectionsList();
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
  }

  // Does not delete an earlier profile: a test that opens a second one must first delete the old
  // one and reset the pointer. Each way out of the profile is recorded as a string in navigated,
  // so order and target can be compared at once.
  CompendiumProfileWrapper* openProfile(const std::string& id, std::optional<bool> qob = false) {
    CompendiumProfileServices s;
    s.db = &db();
    s.link = &*link;
    s.readQobSystem = [qob](const std::string&) { return qob; };
    s.organizationOfDocument = [this](const std::string&) { return organization; };
    s.goToOrganizationProfile = [this](const std::string& id) { navigated << QString::fromStdString("org:" + id); };
    s.goToOrganizations = [this] { navigated << QStringLiteral("organizations"); };
    s.back = [this] { navigated << QStringLiteral("hub"); };
    s.leaveDeleted = [this](const std::string& id) { navigated << QString::fromStdString("deleted:" + id); };
    // Agrees to every deletion without showing a dialog and keeps the title it was asked about.
    // The real dialog has its own test.
    s.confirmDelete = [this](QWidget*, const QString& t) {
      askedDelete = t;
      return true;
    };
    profile = new CompendiumProfileWrapper(QStringLiteral("P"), QString::fromStdString(id), std::move(s), &window);
    profile->resize(window.size());
    window.show();
    // An entry may send the user elsewhere without showing a page, as a faction does, so a
    // recorded navigation also ends the wait. For the same reason navigated must be cleared before
    // reopening, or the wait ends at once.
    EXPECT_TRUE(waitUntil([this] { return profile->shownPage() != QStringLiteral("loading") || !navigated.isEmpty(); }));
    return profile;
  }
  // When several bars exist, the text of the last one found is returned; with none, the text is
  // empty.
  QString snack() const {
    QString text;
    for (AppSnackBar* bar : window.findChildren<AppSnackBar*>()) text = bar->text();
    return text;
  }

  QWidget window;
  std::optional<CompendiumLinkService> link;
  CompendiumHubWrapper* hub = nullptr;
  CompendiumProfileWrapper* profile = nullptr;
  std::vector<std::string> opened;
  // What the name question answers: no value stands for a cancelled dialog, which is also the
  // default.
  std::optional<QString> nextName;
  bool holdDelivery = false;
  std::function<void()> held;
  // The organization linked to any document asked about; without a value there is none.
  std::optional<std::string> organization;
  QStringList navigated;
  QString askedDelete;
  int inserted = 0;
};

// Three kinds of row that are not entries: no metadata, metadata without a type, and a type the
// compendium does not list. Each must log its own reason, and together they leave the hub empty.
TEST_F(CompendiumScreensTest, OtherRowsAreSkippedWithTheirReasonsAndLeaveTheEmptyState) {
  LogCapture log;
  const std::optional<Level> before = Logger::root().ownLevel();
  // The skip lines are expected in the log, so the level is lowered to FINE before the hub loads.
  // The former level is put back at the end because the root logger is shared with other tests.
  Logger::root().setLevel(Level::FINE);
  insert("chapter", "Chapter One", std::nullopt);
  insert("folder", "Part", R"({"sectionType":"part"})", true);
  insert("faction", "Old Guild", R"({"ymraEntityType":"faction"})");
  openHub();
  EXPECT_EQ(hub->screen()->shownState(), QStringLiteral("empty"));
  QStringList shown;
  for (QLabel* label : hub->screen()->findChildren<QLabel*>()) {
    // Hidden pages stay in the widget tree, so only texts visible relative to the hub count as
    // shown.
    if (label->isVisibleTo(hub)) shown << label->text();
  }
  for (QPushButton* button : hub->screen()->findChildren<QPushButton*>()) {
    if (button->isVisibleTo(hub)) shown << button->text();
  }
  EXPECT_TRUE(shown.contains(QStringLiteral("Compendium is empty"))) << shown.join(" | ").toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("Add First Entry"))) << shown.join(" | ").toStdString();
  // The log gives a title's length and not its words: Chapter One counts 11 characters. The check
  // further down that Old Guild is absent holds the same rule.
  EXPECT_TRUE(log.contains(QStringLiteral("SKIP doc=chapter titleLen=11 reason=no_parseable_metadata")));
  EXPECT_TRUE(log.contains(QStringLiteral("SKIP doc=folder titleLen=4 reason=no_ymraEntityType keys=[sectionType]")));
  EXPECT_TRUE(log.contains(QStringLiteral("SKIP doc=faction titleLen=9 reason=unknown_type(faction)")));
  EXPECT_TRUE(log.contains(QStringLiteral("0 compendium docs out of 3 total for project=P")));
  EXPECT_FALSE(log.contains(QStringLiteral("Old Guild")));
  Logger::root().setLevel(before);
}

TEST_F(CompendiumScreensTest, SectionsComeInLabelOrderAndTheSearchMatchesTitlesAndIds) {
  insert("i1", "Rope", R"({"ymraEntityType":"item","ymraEntityId":"item_rope"})");
  insert("sb", "Ogre", R"({"ymraEntityType":"stat_block","ymraEntityId":"sb_ogre"})");
  insert("e1", "Ambush", R"({"ymraEntityType":"encounter","ymraEntityId":"enc_ambush"})");
  insert("i2", "Lamp  Oil", R"({"ymraEntityType":"item","ymraEntityId":"item_lamp"})");
  insert("gm", "Secret", R"({"ymraEntityType":"dm_note","ymraEntityId":"note_secret"})");
  insert("ab", "Dash", R"({"ymraEntityType":"ability"})");
  openHub();
  // Sections sort by label, not by stored type: dm_note would come before encounter, but GM Notes
  // follows Encounters. Inside a section the insertion order stays, so Rope precedes Lamp Oil.
  // Dash has no entity id and so takes a single line.
  EXPECT_EQ(rows(), (QStringList{"Abilities (1)", "Dash", "Encounters (1)", "Ambush\nenc_ambush", "GM Notes (1)",
                                 "Secret\nnote_secret", "Items (2)", "Rope\nitem_rope", "Lamp  Oil\nitem_lamp",
                                 "Stat Blocks (1)", "Ogre\nsb_ogre"}));

  QLineEdit* search = hub->screen()->searchField();
  // No title contains this text, so the match must come from the id enc_ambush, and it must ignore
  // case.
  QTest::keyClicks(search, QStringLiteral("ENC_"));
  EXPECT_EQ(rows(), (QStringList{"Encounters (1)", "Ambush\nenc_ambush"}));
  search->setText(QStringLiteral(" oil"));
  // The header count follows the filter: Items falls from 2 to 1, and sections without a match
  // disappear.
  EXPECT_EQ(rows(), (QStringList{"Items (1)", "Lamp  Oil\nitem_lamp"}));
  search->setText(QStringLiteral("xyz"));
  EXPECT_EQ(hub->screen()->shownState(), QStringLiteral("noMatch"));
  EXPECT_EQ(hub->screen()->noMatchLabel()->text(), QStringLiteral("No entries match \"xyz\""));
}

// True when the icon paints at least one pixel.
bool drawsSomething(const QIcon& icon) {
  // A fixed 32-bit format gives each pixel an alpha value to test. An icon without a pixmap gives
  // an image of zero height, so the loops do not run and the result is false.
  const QImage image = icon.pixmap(20).toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) != 0) return true;
    }
  }
  return false;
}

TEST_F(CompendiumScreensTest, EveryKindsIconIsDrawnInItsSection) {
  // Created before the hub draws its icons, and static so that it is built once and stays until
  // the process ends.
  static fonts::FontRegistry registry(fonts::defaultFontsDir());
  for (int k = 0; k < kCompendiumDocumentTypeCount; ++k) {
    // The cast relies on the kinds being numbered from zero without gaps.
    const auto kind = static_cast<CompendiumDocumentType>(k);
    const std::string type(compendiumTypeEntityType(kind));
    insert("k" + std::to_string(k), "Entry", R"({"ymraEntityType":")" + type + R"("})");
  }
  openHub();
  QListWidget* list = hub->screen()->sectionsList();
  // Each kind has one entry, so it accounts for two list rows: its section header and that entry.
  // Both must carry a drawn icon.
  ASSERT_EQ(list->count(), 2 * kCompendiumDocumentTypeCount);
  for (int i = 0; i < list->count(); ++i) {
    EXPECT_TRUE(drawsSomething(list->item(i)->icon())) << list->item(i)->text().toStdString();
  }
}

// A qob project offers neither spells nor feats in its create sheet, but a spell that already
// exists still gets a section, and its header still offers a new one.
TEST_F(CompendiumScreensTest, AQobProjectCreatesFourteenKindsWhileASpellSectionKeepsItsButton) {
  insert("sp", "Fireball", R"({"ymraEntityType":"spell","ymraEntityId":"spell_fireball"})");
  openHub(true);
  QWidget* sheet = hub->screen()->showCreateMenu();
  const auto rowsOfSheet = sheet->findChildren<QPushButton*>();
  EXPECT_EQ(rowsOfSheet.size(), 14);
  for (QPushButton* b : rowsOfSheet) {
    EXPECT_NE(b->text(), QStringLiteral("Spell"));
    EXPECT_NE(b->text(), QStringLiteral("Feat"));
  }
  // The only entry is a spell, so row 0 is the header of the spell section.
  EXPECT_EQ(hub->screen()->sectionsList()->item(0)->toolTip(), QStringLiteral("New Spell"));
}

// The hub's icon buttons are named for a screen reader by what they do.
TEST_F(CompendiumScreensTest, TheHubsIconButtonsAreNamedForAScreenReader) {
  openHub();
  const std::pair<const char*, QString> buttons[] = {{"compendiumHelp", QStringLiteral("Help")},
                                                     {"compendiumAdd", QStringLiteral("Add to Compendium")}};
  for (const auto& [name, spoken] : buttons) {
    auto* button = hub->screen()->findChild<QToolButton*>(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    // Asks Qt's accessibility layer, the source a screen reader uses, rather than the button's own
    // properties.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr) << name;
    EXPECT_EQ(accessible->text(QAccessible::Name), spoken) << name;
  }
}

// The add button keeps to the lower right corner as the window grows or shrinks.
TEST_F(CompendiumScreensTest, TheAddButtonFollowsTheWindowsCorner) {
  insert("i1", "Rope", R"({"ymraEntityType":"item","ymraEntityId":"item_rope"})");
  openHub();
  CompendiumHubScreen* screen = hub->screen();
  auto* add = screen->findChild<QToolButton*>(QStringLiteral("compendiumAdd"));
  ASSERT_NE(add, nullptr);
  // One size is smaller and one larger than the 900 by 700 the fixture starts with, so the button
  // has to move both inwards and outwards.
  for (const QSize size : {QSize(520, 360), QSize(1400, 950)}) {
    window.resize(size);
    // The hub was placed in the window without a layout, so it does not follow the window and is
    // resized by hand.
    hub->resize(size);
    ASSERT_TRUE(waitUntil([screen, size] { return screen->size() == size; }));
    // The gap is 16 pixels on both sides: in a screen 520 wide the left edge lies at 520 minus the
    // button's width minus 16.
    const QRect expected(screen->width() - add->width() - 16, screen->height() - add->height() - 16, add->width(),
                         add->height());
    EXPECT_EQ(add->geometry(), expected) << size.width() << "x" << size.height();
  }
}

// The create sheet keeps its title and rows clear of its rounded edge, and
// the focused row is marked by one frame in the primary colour.
TEST_F(CompendiumScreensTest, TheCreateSheetHasItsMarginAndOneFrameMarksTheFocusedRow) {
  openHub();
  QWidget* sheet = hub->screen()->showCreateMenu();
  ASSERT_TRUE(waitUntil([sheet] { return sheet->isVisible(); }));
  const auto rowsOfSheet = sheet->findChildren<QPushButton*>();
  ASSERT_GE(rowsOfSheet.size(), 2);
  for (QWidget* part : {static_cast<QWidget*>(sheet->findChild<QLabel*>()), static_cast<QWidget*>(rowsOfSheet[0])}) {
    // A widget's position is relative to its direct parent, so it is mapped to the sheet before
    // being held against the margin.
    const QRect inSheet(part->mapTo(sheet, QPoint()), part->size());
    EXPECT_GE(inSheet.left(), 16);
    EXPECT_GE(inSheet.top(), 16);
    EXPECT_LE(inSheet.right(), sheet->width() - 16);
  }
  // Keyboard focus is only reported inside the active window, so the sheet is activated before the
  // row takes focus.
  sheet->activateWindow();
  rowsOfSheet[1]->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(waitUntil([&] { return rowsOfSheet[1]->hasFocus(); }));
  const QRgb primary = currentAppTheme().colorScheme.primary.rgb();
  const auto edge = [](QWidget* row) {
    const QImage face = row->grab().toImage();
    // Samples one pixel in from the left edge at half height, where a frame would run and rounded
    // corners do not reach.
    return face.pixelColor(1, face.height() / 2).rgb();
  };
  EXPECT_EQ(edge(rowsOfSheet[1]), primary);
  // The first row is drawn without the frame colour, so the colour marks focus and is not part of
  // every row.
  EXPECT_NE(edge(rowsOfSheet[0]), primary);
}

TEST_F(CompendiumScreensTest, CreatingAnEntryOpensItAndRepeatsNoEntityId) {
  openHub();
  nextName = QStringLiteral("   ");
  // Leaves an empty name that is still a value, unlike a cancelled question; the hub must create
  // and open nothing for it.
  nextName = nextName->trimmed();
  hub->screen()->createEntry(CompendiumDocumentType::item);
  EXPECT_TRUE(opened.empty());

  nextName = QStringLiteral("Emerald Pendant");
  hub->screen()->createEntry(CompendiumDocumentType::item);
  // Opening comes only after the wait service has run its continuation, so it is polled for. The
  // new id is read from the recorded navigation.
  ASSERT_TRUE(waitUntil([this] { return opened.size() == 1u; }));
  const auto meta = compendiumMetadataOf(metadata(opened[0]));
  ASSERT_TRUE(meta);
  // The entity id is the type followed by the name in lower case with underscores.
  EXPECT_EQ(meta->ymraEntityId, QStringLiteral("item_emerald_pendant"));
  EXPECT_EQ(meta->ymraModuleId, QStringLiteral("mod-7"));
  EXPECT_EQ(title(opened[0]), "Emerald Pendant");

  // A delivery later than the wait leaves the writer on the hub.
  holdDelivery = true;
  // nextName is unchanged, so this asks for a second item with the same name. Its id gets the
  // suffix _2 rather than repeating the first.
  hub->screen()->createEntry(CompendiumDocumentType::item);
  ASSERT_TRUE(held);
  // The continuation is held and never run, so the opened count stays at 1, while the new row
  // still reaches the hub's list.
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_TRUE(waitUntil([this] { return rows().contains(QStringLiteral("Emerald Pendant\nitem_emerald_pendant_2")); }));
}

TEST_F(CompendiumScreensTest, SavingKeepsOtherKeysAndAnEmptiedNameKeepsTheTitle) {
  // The seed carries keys the profile does not edit, such as the revision and the source project,
  // to show that a save merges into the stored metadata and does not rebuild it.
  insert("room", "Crypt",
         R"({"ymraEntityType":"room_entry","ymraEntityId":"room_crypt","ymraRevision":4,"ymraSourceProjectId":"P","customFields":{"boxed":"Dark"}})");
  openProfile("room");
  ASSERT_EQ(profile->shownPage(), QStringLiteral("profile"));
  CompendiumProfileScreen* screen = profile->screen();
  EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("Room Entry"));
  EXPECT_EQ(screen->chipTexts(), (QStringList{"room_crypt", "room_entry"}));
  EXPECT_FALSE(screen->saveButton()->isEnabled());

  screen->nameField()->selectAll();
  QTest::keyClick(screen->nameField(), Qt::Key_Backspace);
  // Reports the change the way a form would, which allows a key without looking for a field that
  // edits it.
  screen->onFieldChanged(QStringLiteral("boxed"), Json("Damp"));
  EXPECT_TRUE(screen->saveButton()->isEnabled());
  screen->save();
  EXPECT_EQ(snack(), QStringLiteral("Room Entry saved"));
  EXPECT_FALSE(screen->saveButton()->isEnabled());
  // An emptied name is not written: the title stays Crypt while the field change in the same save
  // goes through.
  EXPECT_EQ(title("room"), "Crypt");
  const Json stored = Json::parse(metadata("room"));
  EXPECT_EQ(stored["ymraSourceProjectId"], "P");
  EXPECT_EQ(stored["ymraRevision"], 4);
  // The seed had no source, so this key was added by the save; the revision beside it stays at 4.
  EXPECT_EQ(stored["ymraSource"], "tellwick");
  EXPECT_EQ(stored["customFields"]["boxed"], "Damp");
}

TEST_F(CompendiumScreensTest, AFailedSaveKeepsTheEdits) {
  insert("it", "Rope", R"({"ymraEntityType":"item"})");
  openProfile("it");
  CompendiumProfileScreen* screen = profile->screen();
  EXPECT_EQ(screen->chipTexts(), (QStringList{"(no ID)", "item"}));
  QTest::keyClicks(screen->nameField(), QStringLiteral(" Coil"));
  // Makes every update of the table abort inside SQLite, so the save fails at the database while
  // reading still works.
  ASSERT_TRUE(connection().execute("CREATE TRIGGER no_writes BEFORE UPDATE ON documents BEGIN "
                                   "SELECT RAISE(ABORT, 'read only'); END").ok());
  screen->save();
  EXPECT_EQ(snack(), QStringLiteral("Failed to save. Please try again."));
  // The button stays enabled and the typed name stays in place, so the user can try again without
  // retyping.
  EXPECT_TRUE(screen->saveButton()->isEnabled());
  EXPECT_EQ(screen->nameField()->text(), QStringLiteral("Rope Coil"));
}

TEST_F(CompendiumScreensTest, AChangeMadeElsewhereIsTakenOnlyWithoutEdits) {
  insert("q", "Rescue", R"({"ymraEntityType":"quest","customFields":{"goal":"Old"}})");
  openProfile("q");
  CompendiumProfileScreen* screen = profile->screen();
  // Writes past the open screen, as another part of the program would. The screen learns of it
  // through the database alone, so each call is followed by a wait.
  const auto writeGoal = [this](const char* goal) {
    ASSERT_TRUE(DocumentOperations(db())
                    .updateDocumentMetadata("q", Json::parse(std::string(R"({"ymraEntityType":"quest","customFields":{"goal":")") +
                                                             goal + "\"}}"))
                    .ok());
  };
  writeGoal("Block");
  // With nothing edited, the new value is taken over silently and no notice appears.
  ASSERT_TRUE(waitUntil([&] { return screen->customFields()["goal"] == "Block"; }));
  EXPECT_FALSE(screen->changedElsewhereNotice()->isVisibleTo(screen));

  screen->onFieldChanged(QStringLiteral("goal"), Json("Mine"));
  writeGoal("Sync");
  ASSERT_TRUE(waitUntil([&] { return screen->changedElsewhereNotice()->isVisibleTo(screen); }));
  // Once there is an unsaved edit, the outside value Sync is not taken: the notice appears and the
  // user's Mine stays.
  EXPECT_EQ(screen->customFields()["goal"], "Mine");
}

TEST_F(CompendiumScreensTest, DeleteRemovesTheEntryAndAGoneEntryShowsNotFound) {
  insert("h", "Letter", R"({"ymraEntityType":"handout"})");
  insert("other", "Map", R"({"ymraEntityType":"handout"})");
  openProfile("h");
  // The stub agrees, so the deletion runs at once. The screen must ask with the entry's title,
  // remove the row and leave through the route for deleted entries.
  profile->screen()->requestDelete();
  EXPECT_EQ(askedDelete, QStringLiteral("Letter"));
  EXPECT_EQ(navigated, QStringList{"deleted:h"});
  EXPECT_EQ(rawRow("SELECT count(*) FROM documents WHERE id = 'h'").at(0).asInt(), 0);

  delete profile;
  // openProfile overwrites the pointer without deleting, and TearDown deletes whatever it holds,
  // so a stale address here would be deleted twice.
  profile = nullptr;
  openProfile("other");
  // This row is removed behind the open profile, which must change to its error page rather than
  // navigate away.
  ASSERT_TRUE(DocumentOperations(db()).deleteDocument("other").ok());
  ASSERT_TRUE(waitUntil([this] { return profile->shownPage() == QStringLiteral("error"); }));
  EXPECT_EQ(profile->errorText(), QStringLiteral("Document not found"));
}

TEST_F(CompendiumScreensTest, TheDeleteQuestionNamesTheEntryAndOnlyDeleteConfirms) {
  window.show();
  for (const char* press : {"Cancel", "Delete"}) {
    SCOPED_TRACE(press);
    QStringList texts;
    // The question blocks until it is answered, so the press is queued first and runs in the
    // dialog's own event loop. Capturing by reference holds because the call below does not return
    // before the press.
    QTimer::singleShot(0, &window, [&] {
      QWidget* dialog = window.findChild<QWidget*>(QStringLiteral("compendiumDeleteDialog"));
      ASSERT_TRUE(dialog);
      for (QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
      for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        texts << button->text();
        if (button->text() == QLatin1String(press)) QTest::mouseClick(button, Qt::LeftButton);
      }
    });
    // The title holds markup on purpose: the tags must appear in the question as typed. Only the
    // Delete press may return true.
    EXPECT_EQ(confirmCompendiumDelete(&window, QStringLiteral("<b>Letter</b>")), QLatin1String(press) == "Delete");
    EXPECT_TRUE(texts.contains(QStringLiteral("Delete Entry?")));
    EXPECT_TRUE(texts.contains(QStringLiteral("This will permanently delete \"<b>Letter</b>\". This action cannot be undone.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Cancel")));
    // Lets events left over from the closed dialog run before the next round looks for one by
    // name.
    QCoreApplication::processEvents();
  }
}

TEST_F(CompendiumScreensTest, AFactionOpensItsOrganizationAndEmptyMetadataWaits) {
  insert("f", "Guild", R"({"ymraEntityType":"faction"})");
  insert("blank", "Blank", "{}");
  organization = "org-1";
  openProfile("f");
  ASSERT_TRUE(waitUntil([this] { return !navigated.isEmpty(); }));
  EXPECT_EQ(navigated, QStringList{"org:org-1"});
  // Changes the faction after it has already navigated; the profile sees new metadata and must not
  // navigate a second time.
  ASSERT_TRUE(DocumentOperations(db()).updateDocumentMetadata("f", Json::parse(R"({"ymraEntityType":"faction","x":1})")).ok());
  // Nothing is expected to happen, so there is no condition to poll. The pause gives a wrong
  // second navigation time to show up.
  QTest::qWait(50);
  EXPECT_EQ(navigated.size(), 1);

  delete profile;
  profile = nullptr;
  navigated.clear();
  // Without a linked organization the faction leads to the organizations list instead.
  organization.reset();
  openProfile("f");
  ASSERT_TRUE(waitUntil([this] { return !navigated.isEmpty(); }));
  EXPECT_EQ(navigated, QStringList{"organizations"});

  delete profile;
  profile = nullptr;
  navigated.clear();
  openProfile("blank");
  // Empty metadata names no type yet, so the profile waits instead of showing an error or a form.
  EXPECT_EQ(profile->shownPage(), QStringLiteral("waiting"));
}

TEST_F(CompendiumScreensTest, EscapeAltLeftAndTheBackButtonLeaveForTheHub) {
  insert("it", "Rope", R"({"ymraEntityType":"item"})");
  openProfile("it");
  CompendiumProfileScreen* screen = profile->screen();
  QTest::mouseClick(screen->backButton(), Qt::LeftButton);
  QTest::keyClick(screen, Qt::Key_Escape);
  QTest::keyClick(screen, Qt::Key_Left, Qt::AltModifier);
  // The stub only records the request and leaves the screen open, which is why one screen can
  // receive all three exits in turn.
  EXPECT_EQ(navigated, (QStringList{"hub", "hub", "hub"}));
}

TEST_F(CompendiumScreensTest, ABlankFeatDescriptionShowsRequiredAndStillSaves) {
  insert("feat", "Deep Lungs", R"({"ymraEntityType":"feat","customFields":{"feat_level":"4th"}})");
  openProfile("feat");
  auto* form = qobject_cast<TtrpgEntryForm*>(profile->screen()->form());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->textField(QStringLiteral("feat_level"))->text(), QStringLiteral("4th"));
  TtrpgTextField* description = form->textField(QStringLiteral("description"));
  // An absent description is not marked on opening; the mark appears only once something has been
  // typed.
  EXPECT_EQ(description->errorText(), QString());
  QTest::keyClicks(description->textEdit(), QStringLiteral("   "));
  EXPECT_EQ(description->errorText(), QStringLiteral("Required"));
  profile->screen()->save();
  EXPECT_EQ(snack(), QStringLiteral("Feat saved"));
  // Required is a hint here and does not block: the three spaces are stored just as typed. A shop
  // item's name is stricter and stops the save.
  EXPECT_EQ(Json::parse(metadata("feat"))["customFields"]["description"], "   ");
  QTest::keyClicks(description->textEdit(), QStringLiteral("Hold breath"));
  EXPECT_EQ(description->errorText(), QString());

}

// A shop item with a blank name (typed blank or added and left) keeps the
// whole entry from being written until it is named.
TEST_F(CompendiumScreensTest, AShopItemWithoutANameIsRefusedWithItsNameMarked) {
  insert("shop", "Forge",
         R"({"ymraEntityType":"shop","customFields":{"description":"Smithy","inventory_hints":[{"item_name":"Tongs"},{"item_name":"Nails"}]}})");
  openProfile("shop");
  CompendiumProfileScreen* screen = profile->screen();
  auto* shop = qobject_cast<ShopForm*>(screen->form());
  ASSERT_NE(shop, nullptr);
  const std::string before = metadata("shop");
  struct Blank {
    int item;
    bool added;  // else the stored name is typed away
  };
  // The rounds build on each other. The first blanks card 1 and leaves it so; the second adds card
  // 2, so two names are then blank.
  for (const Blank blank : {Blank{1, false}, Blank{2, true}}) {
    SCOPED_TRACE(blank.item);
    if (blank.added) {
      shop->addItemButton()->click();
    } else {
      QLineEdit* name = shop->card(blank.item).name->lineEdit();
      name->setFocus(Qt::OtherFocusReason);
      name->selectAll();
      QTest::keyClicks(name, QStringLiteral("  "));
    }
    // Moves the focus away from the cards first, so finding it on a card afterwards shows that the
    // refused save put it there.
    screen->nameField()->setFocus(Qt::OtherFocusReason);
    screen->save();
    EXPECT_EQ(snack(), QStringLiteral("Fill in the marked fields to save"));
    EXPECT_EQ(metadata("shop"), before);
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    EXPECT_EQ(shop->card(blank.item).name->errorText(), QStringLiteral("Item name is required"));
    // Card 1 in both rounds, as it is still blank when card 2 is added: the focus goes to the
    // first marked name, not the newest.
    EXPECT_EQ(QApplication::focusWidget(), shop->card(1).name->editor());
    EXPECT_EQ(shop->card(0).name->errorText(), QString());
  }
  for (const int i : {1, 2}) {
    QLineEdit* name = shop->card(i).name->lineEdit();
    name->selectAll();
    QTest::keyClicks(name, i == 1 ? QStringLiteral("Nails") : QStringLiteral("Anvil"));
    // Typing a name clears its mark at once, without another save.
    EXPECT_EQ(shop->card(i).name->errorText(), QString());
  }
  screen->save();
  EXPECT_EQ(snack(), QStringLiteral("Shop saved"));
  const Json stored = Json::parse(metadata("shop"))["customFields"]["inventory_hints"];
  // Two stored items plus the added one. The refused attempts left no extra rows behind.
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[1]["item_name"], "Nails");
  EXPECT_EQ(stored[2]["item_name"], "Anvil");
}

// The new entry's name dialog: an example of its own kind that the field
// shows whole, and Cancel before the filled Create.
TEST_F(CompendiumScreensTest, TheNameDialogShowsItsKindsExampleWholeAndCancelBeforeAFilledCreate) {
  QSet<QString> examples;
  for (int k = 0; k < kCompendiumDocumentTypeCount; ++k) {
    examples.insert(compendiumNameExample(static_cast<CompendiumDocumentType>(k)));
  }
  // A set drops repeats, so its size equals the number of kinds only if no two kinds share an
  // example.
  EXPECT_EQ(examples.size(), kCompendiumDocumentTypeCount);
  EXPECT_FALSE(examples.contains(QString()));

  window.show();
  struct Answer {
    bool create;
    std::optional<QString> expected;
  };
  for (const Answer& a : {Answer{true, QStringLiteral("Forge")}, Answer{false, std::nullopt}}) {
    // Queued before the blocking call, so it runs inside the dialog's own event loop, where it
    // checks the dialog and then answers it.
    QTimer::singleShot(0, &window, [this, a] {
      auto* dialog = window.findChild<QDialog*>(QStringLiteral("compendiumNameDialog"));
      ASSERT_NE(dialog, nullptr);
      ASSERT_TRUE(waitUntil([dialog] { return dialog->isVisible(); }));
      auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("compendiumNameField"));
      auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("compendiumNameCancel"));
      auto* create = dialog->findChild<QPushButton*>(QStringLiteral("compendiumNameCreate"));
      ASSERT_TRUE(field && cancel && create);
      EXPECT_EQ(field->placeholderText(), QStringLiteral("e.g. The Gilded Anvil"));
      // The field must hold the whole example plus 16 pixels to spare, or the hint would be cut
      // off.
      EXPECT_GE(field->width(), field->fontMetrics().horizontalAdvance(field->placeholderText()) + 16);
      EXPECT_LT(cancel->mapTo(dialog, QPoint()).x(), create->mapTo(dialog, QPoint()).x());
      const QImage face = create->grab().toImage();
      // Samples the middle near the bottom edge, under the caption, so the pixel shows the
      // button's fill and not a letter.
      EXPECT_EQ(face.pixelColor(face.width() / 2, face.height() - 3).rgb(), currentAppTheme().colorScheme.primary.rgb());
      QTest::keyClicks(field, QStringLiteral(" Forge "));
      (a.create ? create : cancel)->click();
    });
    // Typed as " Forge " with a space on both sides, the name comes back trimmed. Cancel returns
    // no value even though text was typed.
    EXPECT_EQ(askCompendiumEntryName(&window, CompendiumDocumentType::shop), a.expected);
    // Carries out pending deleteLater calls now, so the next round's search by name cannot find a
    // dialog from this one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(CompendiumScreensTest, SpellsAndFeatsOfAQobProjectOpenTheAbilityFormUnderTheirOwnTitles) {
  insert("feat", "Deep Lungs", R"({"ymraEntityType":"feat","customFields":{"feat_level":"4th"}})");
  insert("spell", "Brine Bolt", R"({"ymraEntityType":"spell","customFields":{"level":"2","school":"Water"}})");
  for (const auto& [id, title] : {std::pair{"feat", "Feat"}, std::pair{"spell", "Spell"}}) {
    SCOPED_TRACE(id);
    delete profile;
    profile = nullptr;
    openProfile(id, true);
    // The form class is shared with abilities, but the title must still name the entry's own kind.
    ASSERT_TRUE(waitUntil([this] { return qobject_cast<AbilityForm*>(profile->screen()->form()) != nullptr; }));
    EXPECT_EQ(profile->screen()->titleLabel()->text(), QString::fromUtf8(title));
    auto* form = qobject_cast<AbilityForm*>(profile->screen()->form());
    QTest::keyClicks(form->textField(QStringLiteral("effect"))->textEdit(), QStringLiteral("Burns"));
    profile->screen()->save();
    const Json fields = Json::parse(metadata(id))["customFields"];
    EXPECT_EQ(fields["effect"], "Burns");
    // The save adds effect and keeps what was stored: a feat goes from one key to two, a spell
    // from level and school to three.
    EXPECT_EQ(fields.size(), std::string(id) == "feat" ? 2u : 3u);
  }
}

TEST_F(CompendiumScreensTest, ASavedRoomEntryUpdatesBothBlocksLinkedToIt) {
  insert("room", "Nave", R"({"ymraEntityType":"room_entry","customFields":{"roomName":"Nave","monsters":"Bats"}})");
  auto chapter = DocumentsTableCompanion::insert("chapter", "P", "The Crypt Below");
  // The shared tail of a room block. It starts inside an open node object and ends with its
  // closing brace, so each use only puts the node's opening keys before it.
  const std::string block = R"("isCollapsed":false,"roomName":"Nave","readAloud":"","description":"","monsters":"Bats",)"
                            R"("treasure":""})";
  // Four nodes: r1 and r2 are linked to the entry, a paragraph stands between them, and r3 has the
  // same content without a link. An update that stops at the first match or goes by room name
  // would fail below.
  chapter.content = R"({"version":1,"nodes":[{"type":"room_entry","id":"r1","linkedCompendiumId":"room",)" + block +
                    R"(,{"type":"paragraph","id":"p","text":"Between."},)"
                    R"({"type":"room_entry","id":"r2","linkedCompendiumId":"room",)" + block +
                    R"(,{"type":"room_entry","id":"r3",)" + block + "]}";
  ASSERT_TRUE(DocumentOperations(db()).insertDocument(chapter).ok());
  openProfile("room");
  auto* form = qobject_cast<TtrpgEntryForm*>(profile->screen()->form());
  ASSERT_NE(form, nullptr);
  QWidget* name = form->textField(QStringLiteral("roomName"))->editor();
  QTest::keyClick(name, Qt::Key_End);
  QTest::keyClicks(name, QStringLiteral(" of Bells"));
  QTest::keyClicks(form->textField(QStringLiteral("readAloud"))->editor(), QStringLiteral("Water laps."));
  profile->screen()->save();
  const Json node =
      Json::parse(rawRow("SELECT content FROM documents WHERE id = 'chapter'").at(0).asText())["nodes"][0];
  EXPECT_EQ(node["roomName"], "Nave of Bells");
  EXPECT_EQ(node["readAloud"], "Water laps.");
  // Monsters was not edited and keeps its value, so the update does not empty the other fields of
  // the block.
  EXPECT_EQ(node["monsters"], "Bats");
  EXPECT_EQ(node["linkedCompendiumId"], "room");
  const Json nodes = Json::parse(rawRow("SELECT content FROM documents WHERE id = 'chapter'").at(0).asText())["nodes"];
  // The paragraph is node 1, so r2 is node 2 and the unlinked r3 is node 3.
  EXPECT_EQ(nodes[2]["roomName"], "Nave of Bells") << "the second linked block follows too";
  EXPECT_EQ(nodes[3]["roomName"], "Nave") << "an unlinked block stays";
}

TEST_F(CompendiumScreensTest, ASavedItemPutsItsFieldsAsTextsIntoItsLinkedBlockAndAStatBlockOpensTheItemForm) {
  // The value is an object here, while the linked block holds the plain text old, so the save has
  // to turn it into text.
  insert("sword", "Sword", R"({"ymraEntityType":"item","customFields":{"value":{"amount":250,"currency":"gp"}}})");
  insert("ogre", "Ogre", R"({"ymraEntityType":"stat_block","customFields":{}})");
  auto chapter = DocumentsTableCompanion::insert("chapter", "P", "The Armory");
  chapter.content = R"({"version":1,"nodes":[{"type":"item","id":"i1","linkedCompendiumId":"sword",)"
                    R"("isCollapsed":false,"fields":{"value":"old"}}]})";
  ASSERT_TRUE(DocumentOperations(db()).insertDocument(chapter).ok());
  openProfile("sword");
  auto* form = qobject_cast<ItemForm*>(profile->screen()->form());
  ASSERT_NE(form, nullptr);
  QTest::keyClicks(form->textField(QStringLiteral("weight"))->editor(), QStringLiteral("3.5"));
  profile->screen()->save();
  const Json fields =
      Json::parse(rawRow("SELECT content FROM documents WHERE id = 'chapter'").at(0).asText())["nodes"][0]["fields"];
  // Block fields are texts even for numbers, so the weight arrives as the string 3.5. The object
  // arrives as its compact JSON text.
  EXPECT_EQ(fields["weight"], "3.5");
  EXPECT_EQ(fields["value"], R"({"amount":250,"currency":"gp"})");

  delete profile;
  profile = nullptr;
  openProfile("ogre");
  EXPECT_NE(qobject_cast<ItemForm*>(profile->screen()->form()), nullptr);
}

TEST_F(CompendiumScreensTest, ARecipeWithOlderIngredientsOpensWithNothingToSaveAndSavesItsRowsOnceChanged) {
  // The older shape keeps all ingredients in one text, one per line. In this raw string the line
  // break is a JSON escape, which the parser turns into a real newline.
  insert("stew", "Stew", R"({"ymraEntityType":"recipe","customFields":{"ingredients_text":"2x Leek\nSalt"}})");
  openProfile("stew");
  auto* recipe = qobject_cast<RecipeForm*>(profile->screen()->form());
  ASSERT_NE(recipe, nullptr);
  ASSERT_EQ(recipe->ingredientRows(), 2);
  // Lets events queued while the form was built run first. The check would otherwise pass before a
  // change reported by the conversion into rows could enable the button.
  QCoreApplication::processEvents();
  EXPECT_FALSE(profile->screen()->saveButton()->isEnabled()) << "nothing changed";
  // Row 1 is the second line, Salt, which becomes Salt flakes.
  recipe->ingredientName(1)->editor()->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  QTest::keyClicks(QApplication::focusWidget(), " flakes");
  ASSERT_TRUE(waitUntil([this] { return profile->screen()->saveButton()->isEnabled(); }));
  profile->screen()->save();
  const Json fields = Json::parse(metadata("stew"))["customFields"];
  EXPECT_EQ(fields["ingredients"].size(), 2u);
  // The save adds the rows under their own key and leaves the older text as it was, without the
  // edit.
  EXPECT_EQ(fields["ingredients_text"], "2x Leek\nSalt");
}

// Calls the form choice directly, without a window or database. The qob flag changes the kind for
// spells and feats, while a stat block maps to the item form without it.
TEST(CompendiumFormTable, SpellsAndFeatsOfQobUseTheAbilityFormAndStatBlocksTheItemForm) {
  using K = CompendiumDocumentType;
  EXPECT_EQ(compendiumFormKind(K::spell, true), K::ability);
  EXPECT_EQ(compendiumFormKind(K::feat, true), K::ability);
  EXPECT_EQ(compendiumFormKind(K::spell, false), K::spell);
  EXPECT_EQ(compendiumFormKind(K::statBlock, false), K::item);
  // No parent is given, so the unique_ptr is the owner and deletes the form.
  const std::unique_ptr<QWidget> hazard(buildCompendiumForm(K::hazard, false, {}, nullptr));
  EXPECT_NE(qobject_cast<HazardForm*>(hazard.get()), nullptr);
}

}  // namespace
}  // namespace tellwick::ttrpg
