/*
 * Drives the character profile screen through its real widgets and checks the outcome in three
 * places: what the widgets show, the copy being edited, and the rows read back by SQL. A shared
 * fixture puts the repositories over one database and hosts the profile in a wrapper whose
 * callbacks are recorded in fixture fields. A test adds its rows first, opens the profile, types
 * or clicks, and then compares. Edits stay in the copy until Save, while variants, board links and
 * relationships between characters of the project are written at once. Opening a second profile
 * replaces the wrapper, so widgets and screens held from the first one must not be used
 * afterwards.
 */
#include "features/characters/presentation/screens/character_profile_screen.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QTabBar>
#include <QTabWidget>
#include <QFileInfo>
#include <QTest>
#include <QUuid>

#include <gmock/gmock.h>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/profile_frame.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/home_dialog.h"
#include "core/widgets/suggestion_list.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/characters/data/repositories/relationship_repository.h"
#include "features/characters/presentation/screens/character_hub_wrapper.h"
#include "features/characters/presentation/screens/relationship_map_screen.h"
#include "features/characters/presentation/widgets/relationship_graph.h"
#include "features/characters/presentation/screens/character_links_tab.h"
#include "features/characters/presentation/screens/character_profile_tabs.h"
#include "features/characters/presentation/widgets/character_relationships_section.h"
#include "features/characters/presentation/widgets/qob_character_section.h"
#include "features/idea_boards/data/repositories/idea_board_repository.h"
#include "features/organizations/presentation/widgets/module_id_card.h"
#include "features/characters/presentation/widgets/character_avatar_picker.h"
#include "features/characters/presentation/widgets/character_form.h"
#include "features/projects/data/repositories/project_repository.h"
#include "platform/fonts/font_registry.h"
#include "platform/image/image_cache.h"
#include "ui/worldbuilding/library_test.h"

namespace tellwick::characters {
namespace {

using tellwick::testing::waitUntil;

// Holds the repositories, the open profile and the records its callbacks leave behind. The lookup
// helpers read wrapper_, so they work once open() has run, and they search afresh on each call,
// because a rebuild of the tabs or another open() replaces the widgets.
class CharacterProfileTest : public tellwick::testing::WorldbuildingLibraryTest {
 protected:
  void SetUp() override {
    // The base runs first, because the repositories below are built over the database it provides.
    WorldbuildingLibraryTest::SetUp();
    addRootFolder("chars", "Characters");
    characters_ = std::make_shared<CharacterRepositoryImpl>(*db_);
    relationships_ = std::make_shared<RelationshipRepositoryImpl>(*db_);
    projects_ = std::make_shared<projects::ProjectRepository>(*db_);
    boards_ = std::make_shared<idea_boards::IdeaBoardRepository>(*db_);
  }
  void TearDown() override {
    // The profile goes before the base tears down, since its services hold repositories built over
    // the base's database.
    wrapper_.reset();
    WorldbuildingLibraryTest::TearDown();
  }

  // Stores a character under a fresh UUID with equal creation and update stamps. If the insert
  // fails, the test is marked as failed and the entity is returned as it was built, so the caller
  // still gets a value to go on with.
  CharacterEntity add(const std::string& name, const std::string& projectId = "p") {
    CharacterEntity c;
    c.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    c.projectId = projectId;
    c.name = name;
    c.createdAt = c.updatedAt = DateTime::now();
    auto created = characters_->createCharacter(c);
    EXPECT_TRUE(created.ok());
    return created.ok() ? created.value() : c;
  }

  // Builds a fresh set of services and replaces the wrapper, which ends the screen returned by an
  // earlier call. The callbacks reach the fixture through this, so picked_ may change after
  // opening. statBlockDialog_ is copied here instead, so a test that needs it must set it before
  // the call.
  CharacterProfileScreen& open(const std::string& characterId, const std::string& projectId = "p") {
    CharacterProfileServices services;
    services.characters = characters_;
    services.projects = projects_;
    services.theme = [] { return AppTheme::lightTheme(); };
    // Closing is just counted. The wrapper stays alive, which lets a test go on using the screen
    // after a save or a leave.
    services.close = [this] { ++closed_; };
    services.forgetRemembered = [this](const QString& id) { forgotten_ << id; };
    services.reportConflict = [this](const ConflictInfo& info) { conflicts_.push_back(info); };
    services.avatars.images = std::make_shared<ImageCache>(QStringList{path()});
    services.avatars.avatarsFolder = path("avatars");
    services.avatars.chooseFromGallery = [this](QWidget*) { return picked_; };
    services.boards = boards_;
    services.relationships = relationships_;
    services.statBlockDialog = statBlockDialog_;
    wrapper_ = std::make_unique<CharacterProfileWrapper>(QString::fromStdString(projectId),
                                                         QString::fromStdString(characterId), std::move(services));
    wrapper_->resize(1000, 800);
    wrapper_->show();
    // Tests that type or check the focus need an active window, as Qt gives keyboard focus to
    // widgets of the active window.
    wrapper_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(wrapper_.get()));
    // The screen is null until the wrapper has made it, so this waits before the reference is
    // taken from it.
    EXPECT_TRUE(waitUntil([&] { return wrapper_->screen() != nullptr; }));
    return *wrapper_->screen();
  }

  // Finds a field by its visible label on whichever tab it stands, shown or not, and casts its
  // editor to the wanted type. The result is null when no field has the label and also when the
  // editor is of another kind, such as a multi-line box asked for as a single line.
  template <class Editor>
  Editor* editorOf(const QString& label) const {
    for (CharacterTextField* f : wrapper_->findChildren<CharacterTextField*>()) {
      if (f->label() == label) return qobject_cast<Editor*>(f->editor());
    }
    return nullptr;
  }
  QLineEdit* line(const QString& label) const { return editorOf<QLineEdit>(label); }
  QPlainTextEdit* area(const QString& label) const { return editorOf<QPlainTextEdit>(label); }
  // Looks the dropdown up by object name, unlike the text fields, which go by label. Returns null
  // when there is no such field.
  QComboBox* combo(const QString& objectName) const {
    auto* field = wrapper_->findChild<CharacterDropdownField*>(objectName);
    return field ? field->combo() : nullptr;
  }

  // Searches from the window down and skips hidden bars, so the result is a message on show now
  // and not one already dismissed. Without a visible bar the text is empty, which tests use to
  // check that nothing was announced.
  QString snackText() const {
    for (AppSnackBar* bar : wrapper_->window()->findChildren<AppSnackBar*>()) {
      if (bar->isVisible()) return bar->text();
    }
    return {};
  }
  AppSnackBar* snackBar() const {
    for (AppSnackBar* bar : wrapper_->window()->findChildren<AppSnackBar*>()) {
      if (bar->isVisible()) return bar;
    }
    return nullptr;
  }
  // Hidden dialogs are skipped, because a closed one can still be a child of the window until its
  // deletion has run. A null result therefore means that no such question is open.
  QDialog* dialog(const QString& name) const {
    for (QDialog* d : wrapper_->window()->findChildren<QDialog*>(name)) {
      if (d->isVisible()) return d;
    }
    return nullptr;
  }
  static QPushButton* button(QDialog* d, const QString& text) {
    for (QPushButton* b : d->findChildren<QPushButton*>()) {
      if (b->text() == text) return b;
    }
    return nullptr;
  }
  std::string text(const std::string& sql, const std::vector<sql::Value>& args = {}) {
    auto row = connection_->selectOne(sql, args);
    return row.ok() && row.value() && !row.value()->at(0).isNull() ? row.value()->at(0).asText() : std::string("<none>");
  }
  std::string rowDump(const std::string& id) {
    return text("SELECT name || '|' || coalesce(backstory, '') || '|' || updated_at FROM characters WHERE id = ?", {id});
  }
  // Follows the character's document_id to the document stored alongside it, whose title should
  // match the character's name after a save.
  std::string twinTitle(const std::string& id) {
    return text("SELECT title FROM documents WHERE id = (SELECT document_id FROM characters WHERE id = ?)", {id});
  }
  std::string customFields(const std::string& id) {
    return text("SELECT custom_fields_json FROM characters WHERE id = ?", {id});
  }
  // Writes the JSON past the repository, so tests can store shapes the form itself would not
  // produce. Call it before open(), so that the profile loads the value. The assertion leaves this
  // helper on failure, not the calling test.
  void setCustomFields(const std::string& id, const std::string& json) {
    ASSERT_TRUE(connection_->execute("UPDATE characters SET custom_fields_json = ? WHERE id = ?", {json, id}));
  }
  // Selects the tab at index 3 and returns its page, so the page is the visible one when a test
  // clicks in it.
  CharacterLinksTab* links(CharacterProfileScreen& screen) {
    screen.tabs()->setCurrentIndex(3);
    return qobject_cast<CharacterLinksTab*>(screen.tabs()->widget(3));
  }

  std::shared_ptr<CharacterRepositoryImpl> characters_;
  std::shared_ptr<RelationshipRepositoryImpl> relationships_;
  std::shared_ptr<projects::ProjectRepository> projects_;
  std::shared_ptr<idea_boards::IdeaBoardRepository> boards_;
  // Empty by default, and the stat block then offers no edit button. It has to be assigned before
  // open().
  StatBlockDialog statBlockDialog_;
  std::unique_ptr<CharacterProfileWrapper> wrapper_;
  // The path the gallery callback returns, read at each pick. It holds no value until a test sets
  // one.
  std::optional<QString> picked_;
  int closed_ = 0;
  QStringList forgotten_;
  std::vector<ConflictInfo> conflicts_;
};

// Follows one edit from the keyboard to the database. Typing has to reuse the existing widgets,
// and a save has to write the character and its document together, disable the button and close
// once.
TEST_F(CharacterProfileTest, SavingWritesTheEditedCopyAndItsTwinThenCloses) {
  const CharacterEntity bob = add("Bob");
  CharacterProfileScreen& screen = open(bob.id);
  EXPECT_EQ(screen.titleLabel()->text(), "Bob");
  EXPECT_FALSE(screen.saveButton()->isEnabled());
  EXPECT_EQ(screen.tabs()->tabText(4), "Cross-References");
  EXPECT_TRUE(screen.tabs()->isTabEnabled(3));

  // Typing keeps the field, its focus and its caret; the title follows.
  QLineEdit* name = line("Name");
  ASSERT_NE(name, nullptr);
  name->setFocus();
  name->setCursorPosition(3);
  // Taken before typing and compared after it: an equal count shows that a keystroke did not
  // rebuild the tabs, which would have cost the field its focus and caret.
  const int builds = screen.tabBuildCount();
  QTest::keyClicks(name, "by the Builder");
  EXPECT_EQ(line("Name"), name);
  EXPECT_TRUE(name->hasFocus());
  // The caret starts at 3, behind "Bob", and 14 characters are typed, so it must end at 17. A
  // field that was refilled on each key could show the right text and still have lost this
  // position.
  EXPECT_EQ(name->cursorPosition(), 17);
  EXPECT_EQ(screen.tabBuildCount(), builds);
  EXPECT_EQ(screen.titleLabel()->text(), "Bobby the Builder");
  QPlainTextEdit* backstory = area("Backstory");
  ASSERT_NE(backstory, nullptr);
  backstory->setFocus();
  QTest::keyClicks(backstory, "Born in a barn, twenty");
  EXPECT_TRUE(backstory->hasFocus());
  EXPECT_EQ(backstory->textCursor().position(), 22);
  EXPECT_TRUE(screen.saveButton()->isEnabled());

  screen.saveButton()->click();
  EXPECT_EQ(snackText(), "Character saved");
  EXPECT_FALSE(screen.saveButton()->isEnabled());
  EXPECT_EQ(closed_, 1);
  EXPECT_EQ(text("SELECT name FROM characters WHERE id = ?", {bob.id}), "Bobby the Builder");
  EXPECT_EQ(text("SELECT backstory FROM characters WHERE id = ?", {bob.id}), "Born in a barn, twenty");
  EXPECT_EQ(twinTitle(bob.id), "Bobby the Builder");
  // A novel project adds no module id.
  EXPECT_EQ(customFields(bob.id), "{}");
}

// Covers two saves that fail, one by validation and one in the database. Both must leave the row
// as it was and the edits in the form, and leaving afterwards must still ask.
TEST_F(CharacterProfileTest, ABlankNameOrAFailedWriteKeepsTheEditsAndTheQuestion) {
  const CharacterEntity bob = add("Bob");
  CharacterProfileScreen& screen = open(bob.id);
  const std::string before = rowDump(bob.id);
  // Three spaces are not an empty string, so this passes only if the name is trimmed before it is
  // checked.
  line("Name")->setText("   ");
  screen.saveButton()->click();
  EXPECT_EQ(snackText(), "Character name is required");
  EXPECT_EQ(rowDump(bob.id), before);
  EXPECT_TRUE(screen.hasUnsavedChanges());

  line("Name")->setText("Robert");
  // The trigger aborts each update of a character row while reads go on working. The save
  // therefore fails in the database itself, and rowDump can still show that nothing changed.
  ASSERT_TRUE(connection_->execute(
      "CREATE TRIGGER refuse_update BEFORE UPDATE ON characters BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  screen.saveButton()->click();
  EXPECT_EQ(snackText(), "Failed to save character. Please try again.");
  EXPECT_EQ(closed_, 0);
  EXPECT_TRUE(screen.saveButton()->isEnabled());
  EXPECT_EQ(line("Name")->text(), "Robert");
  EXPECT_EQ(rowDump(bob.id), before);
  screen.backButton()->click();
  EXPECT_NE(dialog("unsavedChangesDialog"), nullptr);
}

// Ctrl+S has to follow the same rule as the Save button: it does nothing on an unedited profile
// and saves once there are edits, whichever field has the focus.
TEST_F(CharacterProfileTest, TheSaveKeySavesFromAnyFieldOnceThereAreEdits) {
  const CharacterEntity bob = add("Bob");
  CharacterProfileScreen& screen = open(bob.id);
  QLineEdit* name = line("Name");
  name->setFocus();
  QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(closed_, 0);  // nothing to save, as the button is disabled
  EXPECT_EQ(name->text(), "Bob");
  QTest::keyClicks(name, "by");
  // From the Role box too, which would take the key as a search.
  combo("Role")->setFocus();
  QTest::keyClick(combo("Role"), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(closed_, 1);
  EXPECT_FALSE(screen.hasUnsavedChanges());
  EXPECT_EQ(text("SELECT name FROM characters WHERE id = ?", {bob.id}), "Bobby");
}

// Walks the focus with real Tab presses and compares the accessible names it meets with the
// expected order. A control added to the profile without a place in the tab order, or without an
// accessible name, shows up here as a different list.
TEST_F(CharacterProfileTest, TabGoesThroughTheControlsInTheOrderTheyShow) {
  auto project = projects_->createProject("Crypt", std::nullopt, projects::ProjectType::ttrpgModule);
  ASSERT_TRUE(project.ok());
  const CharacterEntity tom = add("Tom", project.value().id);
  // Gives the Links tab one custom field to begin with, so the later check can see where an added
  // one lands beside it.
  setCustomFields(tom.id, R"({"rank":"3"})");
  CharacterProfileScreen& screen = open(tom.id, project.value().id);
  // The names Tab meets from the back arrow until it leaves the profile.
  const auto walk = [&] {
    QStringList seen;
    screen.backButton()->setFocus(Qt::TabFocusReason);
    // The bound ends the walk after 40 stops, so a focus chain that never leads back fails the
    // comparison and does not hang the test.
    for (int i = 0; i < 40; ++i) {
      QWidget* f = QApplication::focusWidget();
      // Stops when the focus is lost, leaves the profile or returns to the start. The test on i is
      // needed because the first stop is the back button itself.
      if (!f || !screen.isAncestorOf(f) || (i > 0 && f == screen.backButton())) break;
      seen << (qobject_cast<QTabBar*>(f) ? QStringLiteral("<tabs>") : f->accessibleName());
      QTest::keyClick(f, Qt::Key_Tab);
    }
    return seen.join(" | ").toStdString();
  };
  // The Save button is absent from this common part, since a disabled button takes no focus. The
  // edited case names it between the header and the tabs.
  const std::string header = "Back | Help | Delete character | ";
  struct Case {
    int tab;
    bool edited;  // a typed name draws the module card again
    std::string stops;
  };
  const std::string overview =
      "Change photo | Name | Full Name | Role | Aliases (comma-separated) | Age | Gender | Occupation | "
      "Physical Description | ";
  // The cases share one screen and run in this order for a reason: the edit in the last one stays,
  // and it would put the Save button into the walks of those after it. Its typed x turns Tom into
  // Tomx, and the id shown in the card from npc_tom into npc_tomx.
  for (const Case& c : std::vector<Case>{
           {0, false, header + "<tabs> | " + overview + "npc_tom | Creature"},
           {1, false, header + "<tabs> | Personality Traits (comma-separated) | Backstory | Motivation (What they want) | "
                          "Internal Need (What they actually need) | Flaw | Fear | Speech Pattern | "
                          "Catchphrases (comma-separated)"},
           {2, false, header + "<tabs> | Arc Type | What they believe | What they learn | "
                          "Ghost/Wound (Past trauma driving behavior)"},
           {0, true, header + "Save character | <tabs> | " + overview + "npc_tomx | Creature"}}) {
    SCOPED_TRACE(c.tab);
    if (c.edited) QTest::keyClicks(line("Name"), "x");
    screen.tabs()->setCurrentIndex(c.tab);
    QApplication::processEvents();
    EXPECT_EQ(walk(), c.stops);
  }
  // A custom field added on the Links tab stands before the notes, as it shows.
  links(screen)->addCustomField()->findChild<QLineEdit*>("customFieldName")->setText("mood");
  button(dialog("addCustomFieldDialog"), "Add")->click();
  QApplication::processEvents();
  const std::string links = walk();
  // Each custom field is followed by its own delete button. Only this stretch of the walk is
  // compared, so the other stops of the Links tab may change without breaking the check.
  EXPECT_THAT(links, ::testing::HasSubstr("rank | Delete rank | mood | Delete mood | Notes | Tags (comma-separated)"));
}

// Opens dialogs with mouse clicks and closes them with Escape. The focus must return to the
// control that opened the dialog, even where the click itself did not move it there.
TEST_F(CharacterProfileTest, ADialogOpenedByAClickGivesTheFocusBackToItsControl) {
  const CharacterEntity bob = add("Bob");
  CharacterProfileScreen& screen = open(bob.id);
  RelationshipsSection* list = links(screen)->relationships();
  projects::HomeDialog* add = list->showAddRelationshipDialog();
  add->findChild<QLineEdit*>("relationshipName")->setText("Ann");
  button(add, "Save")->click();
  QApplication::processEvents();
  auto* tile = list->findChild<QToolButton*>("relationshipTile");
  ASSERT_NE(tile, nullptr);
  // The tile takes no focus from a click: the focus stayed on the page around it.
  for (QWidget* opener : std::vector<QWidget*>{tile, screen.deleteButton()}) {
    SCOPED_TRACE(opener->accessibleName().toStdString());
    // Puts the focus somewhere else first, so the final check cannot pass merely because the
    // opener already had it.
    screen.backButton()->setFocus();
    QTest::mouseClick(opener, Qt::LeftButton);
    QApplication::processEvents();
    QWidget* inDialog = QApplication::focusWidget();
    ASSERT_NE(inDialog, nullptr);
    // Shows that the focus really moved out of the profile and into the dialog. Otherwise Escape
    // would go to the profile, which treats it as a request to leave.
    ASSERT_FALSE(screen.isAncestorOf(inDialog));
    QTest::keyClick(inDialog, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), opener);
  }
}

// The back arrow, Escape and Alt+Left must all lead to the same question once there are edits.
// Cancel keeps everything as it was, and Discard closes without touching the row.
TEST_F(CharacterProfileTest, LeavingWithEditsAsksAndDiscardWritesNothing) {
  const CharacterEntity bob = add("Bob");
  CharacterProfileScreen& screen = open(bob.id);
  const std::string before = rowDump(bob.id);
  // Without edits the profile leaves at once.
  screen.backButton()->click();
  // The close is only counted, so the same screen serves for the rest of the test, and the counts
  // below build on this first one.
  EXPECT_EQ(closed_, 1);

  line("Occupation")->setText("Baker");
  struct Way {
    const char* name;
    std::function<void()> leave;
  };
  const std::vector<Way> ways{
      {"back arrow", [&] { screen.backButton()->click(); }},
      {"Escape", [&] { QTest::keyClick(&screen, Qt::Key_Escape); }},
      {"Alt+Left", [&] { QTest::keyClick(&screen, Qt::Key_Left, Qt::AltModifier); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    way.leave();
    QDialog* question = dialog("unsavedChangesDialog");
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->findChildren<QLabel*>().size() >= 1);
    button(question, "Cancel")->click();
    // Lets the closing of the question finish before the next way of leaving is tried.
    QApplication::processEvents();
    EXPECT_EQ(closed_, 1);
    EXPECT_EQ(line("Occupation")->text(), "Baker");
  }
  screen.backButton()->click();
  QDialog* question = dialog("unsavedChangesDialog");
  ASSERT_NE(question, nullptr);
  button(question, "Discard")->click();
  QApplication::processEvents();
  // Two closes in all: the one without edits at the start and the one after Discard. The cancelled
  // questions added none.
  EXPECT_EQ(closed_, 2);
  EXPECT_EQ(rowDump(bob.id), before);
}

// An id with no row opens an empty form titled "New Character" and hides the delete button, as
// there is nothing stored to delete.
TEST_F(CharacterProfileTest, AnUnknownIdIsANewCharacterStoredWithItsTwinOnSave) {
  CharacterProfileScreen& screen = open("nobody");
  EXPECT_EQ(screen.titleLabel()->text(), "New Character");
  EXPECT_FALSE(screen.deleteButton()->isVisible());
  line("Name")->setText("Mira");
  screen.saveButton()->click();
  EXPECT_EQ(closed_, 1);
  // The id is taken from the edited copy, so the test does not assume that the new row is stored
  // under the id it was opened with.
  const std::string id = screen.editingCharacter().id;
  EXPECT_EQ(text("SELECT name FROM characters WHERE id = ?", {id}), "Mira");
  EXPECT_EQ(twinTitle(id), "Mira");
}

// After the question is confirmed the row is gone, the id has been passed on exactly once to be
// forgotten, and the profile has closed.
TEST_F(CharacterProfileTest, DeletingAsksThenRemovesTheRowAndForgetsIt) {
  const CharacterEntity bob = add("Bob");
  CharacterProfileScreen& screen = open(bob.id);
  screen.deleteButton()->click();
  QDialog* question = dialog("deleteCharacterDialog");
  ASSERT_NE(question, nullptr);
  button(question, "Delete")->click();
  QApplication::processEvents();
  EXPECT_EQ(text("SELECT count(*) FROM characters WHERE id = ?", {bob.id}), "0");
  EXPECT_EQ(forgotten_, QStringList{QString::fromStdString(bob.id)});
  EXPECT_EQ(closed_, 1);
}

// A save in a tabletop project fills in a missing module id from the name: "Old Tom" becomes
// old_tom, with npc_ in front, or creature_ when isCreature is true. An id that is already text
// stays, so renaming Tom to Old Tom leaves npc_tom alone.
TEST_F(CharacterProfileTest, TabletopModulesGetAModuleIdOnSave) {
  auto project = projects_->createProject("Crypt", std::nullopt, projects::ProjectType::ttrpgModule);
  ASSERT_TRUE(project.ok());
  const std::string pid = project.value().id;
  struct Case {
    const char* fields;
    const char* expected;
  };
  // The expected texts are compared byte for byte, so they also fix the key order: a new id goes
  // behind the keys already stored.
  const std::vector<Case> cases{
      {R"({})", R"({"ymraEntityId":"npc_old_tom"})"},
      {R"({"isCreature":true})", R"({"isCreature":true,"ymraEntityId":"creature_old_tom"})"},
      {R"({"ymraEntityId":"npc_tom"})", R"({"ymraEntityId":"npc_tom"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    const CharacterEntity tom = add("Tom", pid);
    ASSERT_TRUE(connection_->execute("UPDATE characters SET custom_fields_json = ? WHERE id = ?",
                                     {std::string(c.fields), tom.id}));
    CharacterProfileScreen& screen = open(tom.id, pid);
    EXPECT_TRUE(wrapper_->isTabletop());
    line("Name")->setText("Old Tom");
    screen.saveButton()->click();
    EXPECT_EQ(customFields(tom.id), c.expected);
  }
}

// Checks how typed text turns into values in the copy, and that limits on typing do not cut or
// replace what was stored before.
TEST_F(CharacterProfileTest, TheFormReadsAndLimitsWhatIsTyped) {
  CharacterEntity bob = add("Bob");
  // At 600 characters the story is over the typing limit of its field. The arc value is one the
  // dropdown does not know.
  const std::string longStory(600, 's');
  ASSERT_TRUE(connection_->execute("UPDATE characters SET backstory = ?, arc = 'Sideways' WHERE id = ?",
                                   {longStory, bob.id}));
  CharacterProfileScreen& screen = open(bob.id);
  struct AgeCase {
    const char* typed;
    std::optional<std::int64_t> age;
  };
  for (const AgeCase& c : std::vector<AgeCase>{{"40", 40}, {"12a", std::nullopt}, {"", std::nullopt},
                                                {"99999999999999999999", std::nullopt}}) {
    SCOPED_TRACE(c.typed);
    // A valid 7 goes in before each case, so an age left over from the previous text would show.
    // It also makes the empty text a real change. Of the cases, "12a" gives no age instead of 12,
    // and the long number gives none because it does not fit in 64 bits.
    line("Age")->setText("7");
    line("Age")->setText(c.typed);
    EXPECT_EQ(screen.editingCharacter().age, c.age);
  }
  // A lone comma splits into two empty pieces and yields no alias. The text below splits into "
  // a", " ", "b" and an empty end, from which trimming and dropping blanks leave a and b.
  line("Aliases (comma-separated)")->setText(",");
  EXPECT_TRUE(screen.editingCharacter().aliases.empty());
  line("Aliases (comma-separated)")->setText(" a, ,b,");
  EXPECT_EQ(screen.editingCharacter().aliases, (std::vector<std::string>{"a", "b"}));

  QLineEdit* name = line("Name");
  name->clear();
  // Inserts 300 characters in one go, as a paste would. Both the field and the copy must hold the
  // first 255.
  name->insert(QString(300, QLatin1Char('n')));
  EXPECT_EQ(name->text().size(), 255);
  EXPECT_EQ(screen.editingCharacter().name, std::string(255, 'n'));

  // A stored text over the limit shows and saves whole.
  EXPECT_EQ(area("Backstory")->toPlainText().size(), 600);
  // An edit in a different field must not pull the overlong backstory through the limit. The copy
  // still has all 600 characters, and the save below writes them.
  QTest::keyClicks(area("Motivation (What they want)"), "gold");
  EXPECT_EQ(screen.editingCharacter().backstory, longStory);

  // An unknown stored arc shows no choice; none shows Positive and stores nothing.
  EXPECT_EQ(combo("Arc Type")->currentIndex(), -1);
  screen.saveButton()->click();
  EXPECT_EQ(text("SELECT length(backstory) FROM characters WHERE id = ?", {bob.id}), "600");

  const CharacterEntity ann = add("Ann");
  CharacterProfileScreen& second = open(ann.id);
  EXPECT_EQ(combo("Arc Type")->currentText(), "Positive");
  // The box shows Positive as a default, but the copy has no arc, so merely opening and saving a
  // profile does not invent one.
  EXPECT_FALSE(second.editingCharacter().arc.has_value());
  combo("Role")->setCurrentIndex(0);
  // Setting the index from code does not emit activated, which Qt sends for a choice made by the
  // user. The test emits it by hand to act as that user.
  emit combo("Role")->activated(0);
  EXPECT_EQ(second.editingCharacter().role, CharacterRole::protagonist);
}

// Plays a second writer on the same row. Without edits its changes are taken over silently. During
// an edit, a change newer than the one the form was filled from raises a warning, and the typed
// text stays until Reload is clicked.
TEST_F(CharacterProfileTest, AnotherWriterOfTheRowIsTakenOverOrWarnedOf) {
  const CharacterEntity bob = add("Bob");
  CharacterProfileScreen& screen = open(bob.id);
  connection_->followOtherConnections(std::chrono::milliseconds(10));
  // A separate connection to the same file makes these writes come from outside, so the profile
  // can learn of them only by following other connections.
  auto other = sql::Database::open(path("library.db"), key_);
  ASSERT_TRUE(other.ok());

  // Without edits the form follows silently.
  const int builds = screen.tabBuildCount();
  // The stamps lie far in the future so that they are later than the one add() gave the row. Each
  // following write is ordered against this one.
  ASSERT_TRUE(other.value()->execute(
      "UPDATE characters SET occupation = 'Smith', updated_at = '2098-01-01T00:00:00.000Z' WHERE id = ?", {bob.id}));
  ASSERT_TRUE(waitUntil([&] { return line("Occupation") && line("Occupation")->text() == "Smith"; }));
  EXPECT_GT(screen.tabBuildCount(), builds);
  EXPECT_TRUE(snackText().isEmpty());

  // A write stamped before the form was filled changes nothing during an edit.
  QTest::keyClicks(area("Backstory"), "mine");
  // This stamp is later than the row's creation but earlier than the write the form has already
  // taken over, so it counts as old news.
  ASSERT_TRUE(other.value()->execute(
      "UPDATE characters SET occupation = 'Miller', updated_at = '2097-01-01T00:00:00.000Z' WHERE id = ?", {bob.id}));
  // Nothing is expected to happen, so there is no condition to wait for. The pause covers ten of
  // the 10 ms intervals set above, which gives a wrong reaction time to appear.
  QTest::qWait(100);
  EXPECT_EQ(area("Backstory")->toPlainText(), "mine");
  EXPECT_TRUE(conflicts_.empty());

  // A later one warns, and Reload takes it over.
  for (const char* stamp : {"2099-01-01T00:00:00.000Z", "2099-01-02T00:00:00.000Z"}) {
    ASSERT_TRUE(other.value()->execute(
        "UPDATE characters SET occupation = 'Weaver', updated_at = ? WHERE id = ?", {std::string(stamp), bob.id}));
    // On the second round this condition already holds from the first, so the short wait after it
    // is what gives the second write time to arrive.
    ASSERT_TRUE(waitUntil([&] { return conflicts_.size() >= 1 && snackBar(); }));
    QTest::qWait(50);
  }
  EXPECT_EQ(snackText(),
            "Another device updated \"Bob\". Click Reload to accept their changes, or save to keep yours.");
  EXPECT_EQ(area("Backstory")->toPlainText(), "mine");
  EXPECT_EQ(conflicts_.front().table, "characters");
  EXPECT_EQ(conflicts_.front().entityId, QString::fromStdString(bob.id));
  snackBar()->actionButton()->click();
  QApplication::processEvents();
  // The backstory is empty because "mine" was never saved: Reload drops the edits and fills the
  // form from the row.
  EXPECT_EQ(area("Backstory")->toPlainText(), "");
  EXPECT_EQ(line("Occupation")->text(), "Weaver");
  EXPECT_FALSE(screen.saveButton()->isEnabled());
}

// Resizes the same open profile below the mobile breakpoint and back, so both layouts must be
// reachable without opening it again.
TEST_F(CharacterProfileTest, TheMobileBreakpointShortensTheTabAndStacksPairs) {
  const CharacterEntity bob = add("Bob");
  CharacterProfileScreen& screen = open(bob.id);
  wrapper_->resize(400, 800);
  QApplication::processEvents();
  EXPECT_EQ(screen.tabs()->tabText(4), "Cross-Refs");
  EXPECT_TRUE(screen.tabs()->tabBar()->usesScrollButtons());
  CharacterTextField* flaw = nullptr;
  CharacterTextField* fear = nullptr;
  for (CharacterTextField* f : wrapper_->findChildren<CharacterTextField*>()) {
    if (f->label() == "Flaw") flaw = f;
    if (f->label() == "Fear") fear = f;
  }
  ASSERT_TRUE(flaw && fear);
  // Brings the page with the pair to the front, so that its narrow layout has been applied before
  // the positions are compared.
  screen.tabs()->setCurrentIndex(1);
  QApplication::processEvents();
  // In the wide layout the two fields form a pair. A larger y for Fear shows that it now stands
  // below Flaw and not beside it.
  EXPECT_GT(fear->y(), flaw->y());
  wrapper_->resize(1000, 800);
  QApplication::processEvents();
  EXPECT_EQ(screen.tabs()->tabText(4), "Cross-References");
}

// Goes through the photo sheet as a user would: pick an image, fail with a broken file and with
// the camera, then remove the photo. The picture path changes in the edited copy, and a failure
// must leave the earlier path in place.
TEST_F(CharacterProfileTest, APickedPhotoIsStoredScaledAndRemovable) {
  const auto sheetButton = [&](const QString& text) -> QPushButton* {
    for (QPushButton* b : wrapper_->window()->findChildren<QPushButton*>()) {
      if (b->isVisible() && b->text() == text) return b;
    }
    return nullptr;
  };
  // Opens the sheet from the avatar tile and presses the button with the given text. The assertion
  // inside leaves only this lambda, so the checks after a failed call still run.
  const auto choose = [&](const QString& text) {
    wrapper_->findChild<AvatarTile*>("avatarTile")->click();
    QPushButton* b = sheetButton(text);
    ASSERT_NE(b, nullptr) << text.toStdString();
    b->click();
    QApplication::processEvents();
  };
  QImage big(2000, 1500, QImage::Format_RGB32);
  big.fill(Qt::darkCyan);
  ASSERT_TRUE(big.save(path("big.png")));
  const CharacterEntity bob = add("Bob");
  CharacterProfileScreen& screen = open(bob.id);
  EXPECT_EQ(sheetButton("Remove Photo"), nullptr);

  picked_ = path("big.png");
  choose("Choose from Gallery");
  EXPECT_EQ(snackText(), "Photo updated");
  const QString stored = QString::fromStdString(screen.editingCharacter().avatarPath.value_or(""));
  EXPECT_TRUE(stored.startsWith(path("avatars") + "/" + QString::fromStdString(bob.id) + "_")) << stored.toStdString();
  EXPECT_TRUE(stored.endsWith(".jpg"));
  const QSize size = QImageReader(stored).size();
  // The longer side is brought to 512 and the shape is kept: 2000 × 1500 times 0.256 gives 512 ×
  // 384.
  EXPECT_EQ(size, QSize(512, 384));

  // A file that is not whole changes nothing; neither does a camera that is not there.
  QFile whole(path("big.png"));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  QFile cut(path("cut.png"));
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  // The first 200 bytes keep the PNG header but not the whole image data, so the file looks like
  // an image and fails only when it is decoded.
  cut.write(whole.read(200));
  cut.close();
  picked_ = path("cut.png");
  choose("Choose from Gallery");
  EXPECT_EQ(snackText(), "Failed to pick image. Please try again.");
  EXPECT_EQ(screen.editingCharacter().avatarPath, stored.toStdString());
  // open() supplies a gallery callback and none for the camera, so this choice ends in the same
  // message as a failed pick.
  choose("Take a Photo");
  EXPECT_EQ(snackText(), "Failed to pick image. Please try again.");
  EXPECT_EQ(screen.editingCharacter().avatarPath, stored.toStdString());

  choose("Remove Photo");
  // Removing sets the path to an empty string and not to no value. The image file itself stays on
  // disk, as the last check shows.
  EXPECT_EQ(screen.editingCharacter().avatarPath, std::string());
  EXPECT_FALSE(wrapper_->findChild<AvatarTile*>("avatarTile")->showsImage());
  EXPECT_TRUE(QFile::exists(stored));
}

// File names are made from the character id only when the id is plain. Path parts, a 65-character
// id and an empty id are each replaced by a generated UUID, and the stored file must lie directly
// in the avatars folder.
TEST_F(CharacterProfileTest, AvatarNamesNeverComeFromAnUnsafeId) {
  QImage small(40, 30, QImage::Format_RGB32);
  small.fill(Qt::red);
  ASSERT_TRUE(small.save(path("small.png")));
  EXPECT_EQ(avatarFileStem("bob_1-A"), "bob_1-A");
  for (const QString& id : {QString("../x"), QString("a/b"), QString(65, QLatin1Char('a')), QString()}) {
    SCOPED_TRACE(id.toStdString());
    const QString stem = avatarFileStem(id);
    EXPECT_FALSE(QUuid::fromString(stem).isNull());
    auto stored = storeAvatarImage(path("small.png"), path("avatars"), id);
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(QFileInfo(stored.value()).absolutePath(), QDir(path("avatars")).absolutePath());
  }
  // A header that asks for 30,000 × 30,000 pixels is refused by the reader.
  QImage huge(1, 1, QImage::Format_RGB32);
  ASSERT_TRUE(huge.save(path("huge.png")));
  QFile png(path("huge.png"));
  ASSERT_TRUE(png.open(QIODevice::ReadWrite));
  QByteArray bytes = png.readAll();
  // The IHDR width and height (the CRC is then wrong too, as a hostile file's may be).
  const char dims[] = {0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30};
  // A PNG starts with an 8-byte signature, then the 4-byte length and 4-byte type of its first
  // chunk, so the width begins at byte 16 and the height follows it. Both are big-endian, and
  // 0x7530 is 30,000. The length is passed along because the bytes contain zeros.
  bytes.replace(16, 8, QByteArray(dims, 8));
  // Reading left the position at the end of the file. Going back to the start overwrites the bytes
  // in place, and since the length is unchanged nothing old remains behind them.
  png.seek(0);
  png.write(bytes);
  png.close();
  EXPECT_FALSE(storeAvatarImage(path("huge.png"), path("avatars"), "bob").ok());
}

// --- Links tab ---

const QRegularExpression kUuidV4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

// Relationships with names that belong to no character of the project live as a list inside the
// custom fields. Adding, editing and deleting change the edited copy, and the row gets the list on
// Save. A tile reads as name, then type with an optional description, then icon.
TEST_F(CharacterProfileTest, TheRelationshipsListIsKeptInTheCustomFieldsUntilSave) {
  const CharacterEntity mara = add("Mara");
  setCustomFields(mara.id, R"({"rank":"3","isCreature":true})");
  CharacterProfileScreen& screen = open(mara.id);
  RelationshipsSection* list = links(screen)->relationships();
  EXPECT_EQ(list->tiles(), QStringList{});
  EXPECT_NE(list->findChild<QLabel*>("emptyText"), nullptr);

  projects::HomeDialog* add = list->showAddRelationshipDialog();
  EXPECT_EQ(add->titleLabel()->text(), "Add Relationship");
  EXPECT_EQ(button(add, "Delete"), nullptr);
  // The name is still empty, so saving reports the error and the dialog stays open for another
  // try.
  button(add, "Save")->click();
  EXPECT_EQ(snackText(), "Character name is required");
  EXPECT_TRUE(add->isVisible());
  add->findChild<QLineEdit*>("relationshipName")->setText("  Ann ");
  add->findChild<QComboBox*>("relationshipType")->setCurrentText("Enemy");
  // A description of spaces counts as none, so the tile below shows the type without a dash and
  // text behind it.
  add->findChild<QPlainTextEdit*>("relationshipDescription")->setPlainText("   ");
  button(add, "Save")->click();
  QApplication::processEvents();
  EXPECT_EQ(list->tiles(), QStringList{"Ann | Enemy | person_off"});
  EXPECT_TRUE(screen.hasUnsavedChanges());

  // A second entry, edited in place and then deleted at once.
  projects::HomeDialog* second = list->showAddRelationshipDialog();
  second->findChild<QLineEdit*>("relationshipName")->setText("Bo");
  button(second, "Save")->click();
  // Kept to show that later edits change the entry in place and do not give it a new id.
  const std::string annId = list->entries()[0].id;
  projects::HomeDialog* edit = list->showEditRelationshipDialog(0);
  EXPECT_EQ(edit->titleLabel()->text(), "Edit Relationship");
  edit->findChild<QPlainTextEdit*>("relationshipDescription")->setPlainText(" old foes ");
  button(edit, "Save")->click();
  EXPECT_EQ(list->entries()[0].id, annId);
  EXPECT_EQ(list->tiles(), (QStringList{"Ann | Enemy - old foes | person_off", "Bo | Friend | people"}));
  button(list->showEditRelationshipDialog(1), "Delete")->click();
  QApplication::processEvents();
  EXPECT_EQ(list->tiles(), QStringList{"Ann | Enemy - old foes | person_off"});
  projects::HomeDialog* plain = list->showEditRelationshipDialog(0);
  // Clearing the description must bring it back to null in the stored JSON, not to an empty
  // string.
  plain->findChild<QPlainTextEdit*>("relationshipDescription")->setPlainText("");
  button(plain, "Save")->click();

  screen.saveButton()->click();
  auto stored = parseJson(customFields(mara.id));
  ASSERT_TRUE(stored.ok());
  Json fields = stored.value();
  const std::string id = fields["_relationships"][0]["id"].get<std::string>();
  EXPECT_EQ(id, annId);
  EXPECT_TRUE(kUuidV4.match(QString::fromStdString(id)).hasMatch()) << id;
  // The id is random, so it is replaced by a fixed text once its form has been checked. The rest
  // of the JSON can then be compared exactly, including the older keys in front of the list.
  fields["_relationships"][0]["id"] = "<id>";
  EXPECT_EQ(dumpJson(fields),
            R"({"rank":"3","isCreature":true,"_relationships":[{"id":"<id>","characterName":"Ann","type":"enemy","description":null}]})");
  EXPECT_EQ(text("SELECT count(*) FROM relationships"), "0");
}

// The name decides where a relationship goes. One that matches a character of the same project
// becomes a row in the relationships table, written at once and shared with the map. Any other
// name goes into the profile's own list and waits for Save.
TEST_F(CharacterProfileTest, ARelationshipWithACharacterOfTheProjectIsTheMapsAndOtherNamesStayInTheProfile) {
  const CharacterEntity mara = add("Mara");
  const CharacterEntity tobias = add("Tobias");
  // These two are there for the suggestions: one shares the typed letters, and the other has the
  // same name in a different project and must not appear.
  add("Toby Blake");
  add("Tobias", "other-project");
  CharacterProfileScreen& screen = open(mara.id);
  RelationshipsSection* list = links(screen)->relationships();
  projects::HomeDialog* dialog = list->showAddRelationshipDialog();
  auto* name = dialog->findChild<QLineEdit*>("relationshipName");
  auto* offered = dialog->findChild<SuggestionList*>("relationshipNameSuggestions");
  ASSERT_NE(offered, nullptr);
  QTest::keyClicks(name, "tob");
  EXPECT_EQ(offered->suggestions(), (QStringList{"Tobias", "Toby Blake"}));  // the project's, not this one
  // Clicks the middle of the first suggestion on the list's viewport, the part of a Qt item view
  // that receives the mouse.
  QTest::mouseClick(offered->viewport(), Qt::LeftButton, {}, offered->visualItemRect(offered->item(0)).center());
  EXPECT_EQ(name->text(), "Tobias");
  dialog->findChild<QComboBox*>("relationshipType")->setCurrentText("Mentor");
  button(dialog, "Save")->click();
  QApplication::processEvents();
  EXPECT_EQ(text("SELECT count(*) FROM relationships"), "1");
  // The direction matters: the open profile is side a and the chosen character is side b.
  EXPECT_EQ(text("SELECT character_a_id || '>' || character_b_id || ' ' || type FROM relationships"),
            mara.id + ">" + tobias.id + " mentor");
  EXPECT_EQ(list->tiles(), QStringList{"Tobias | Mentor | school"});
  // tiles() shows both kinds of relationship, with those from the table first, while entries()
  // holds only the ones kept in the profile.
  EXPECT_TRUE(list->entries().empty());

  // A name that is no character's stays in the profile.
  projects::HomeDialog* other = list->showAddRelationshipDialog();
  other->findChild<QLineEdit*>("relationshipName")->setText("Old Hal");
  button(other, "Save")->click();
  EXPECT_EQ(list->tiles(), (QStringList{"Tobias | Mentor | school", "Old Hal | Friend | people"}));
  ASSERT_EQ(list->entries().size(), 1u);
  EXPECT_EQ(text("SELECT count(*) FROM relationships"), "1");

  // The map draws the one made in the tab.
  CharacterHubServices hubServices;
  hubServices.characters = characters_;
  hubServices.relationships = relationships_;
  hubServices.theme = [] { return AppTheme::lightTheme(); };
  CharacterHubWrapper hub("p", std::move(hubServices));
  hub.resize(1000, 700);
  hub.show();
  ASSERT_TRUE(waitUntil([&] { return !hub.isLoading(); }));
  hub.setViewMode(CharacterHubWrapper::ViewMode::map);
  ASSERT_NE(hub.relationshipMap(), nullptr);
  const auto drawn = hub.relationshipMap()->graph()->filteredRelationships();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0]->targetCharacterId, tobias.id);
  EXPECT_EQ(drawn[0]->type, RelationshipType::mentor);

  // Edited and deleted from the tab, the map's record changes with it.
  projects::HomeDialog* edit = list->showEditRelationshipDialog(0);
  edit->findChild<QPlainTextEdit*>("relationshipDescription")->setPlainText("taught her the trade");
  button(edit, "Save")->click();
  EXPECT_EQ(text("SELECT description FROM relationships"), "taught her the trade");
  button(list->showEditRelationshipDialog(0), "Delete")->click();
  QApplication::processEvents();
  EXPECT_EQ(text("SELECT count(*) FROM relationships"), "0");
  EXPECT_EQ(list->tiles(), QStringList{"Old Hal | Friend | people"});
}

// The stored list mixes readable entries with a bare number and an entry without a name. The last
// two get no tile, yet they must survive an edit in their places.
TEST_F(CharacterProfileTest, StoredRelationshipsTheListCannotReadAreKeptUnseen) {
  const CharacterEntity mara = add("Mara");
  setCustomFields(mara.id, R"({"_relationships":[7,{"id":"r1","characterName":"Bo","type":"Enemy"},{"id":"r2"},)"
                           R"({"id":"r3","characterName":"Cy","type":"foe","description":"x"}]})");
  CharacterProfileScreen& screen = open(mara.id);
  RelationshipsSection* list = links(screen)->relationships();
  // Type names are matched exactly as stored, in lower case. "Enemy" with a capital is therefore
  // as unknown as "foe", and both show as Neutral.
  EXPECT_EQ(list->tiles(), (QStringList{"Bo | Neutral | remove", "Cy | Neutral - x | remove"}));
  // Editing the second shown entry writes the unreadable ones back as they were.
  projects::HomeDialog* edit = list->showEditRelationshipDialog(1);
  edit->findChild<QComboBox*>("relationshipType")->setCurrentText("Ally");
  button(edit, "Save")->click();
  EXPECT_EQ(dumpJson(screen.editingCharacter().customFields),
            R"({"_relationships":[7,{"id":"r1","characterName":"Bo","type":"neutral","description":null},{"id":"r2"},)"
            R"({"id":"r3","characterName":"Cy","type":"ally","description":"x"}]})");

  // A stored value that is not a list starts an empty list.
  const CharacterEntity other = add("Other");
  setCustomFields(other.id, R"({"_relationships":{"id":"r1"}})");
  EXPECT_EQ(links(open(other.id))->relationships()->tiles(), QStringList{});
}

// Custom fields, notes and tags are edited in the copy, while keys with a meaning of their own are
// hidden from the list. Hidden keys must come through the save unchanged and in their order.
TEST_F(CharacterProfileTest, CustomFieldsNotesAndTagsChangeTheCopyAndSaveWhole) {
  const CharacterEntity mara = add("Mara");
  setCustomFields(mara.id, R"({"isCreature":true,"_x":1,"statBlockData":{"_system":"dnd5e","ac":"15"},)"
                           R"("parentCharacterId":"p","parentCharacterName":"Pa","_relationships":[],)"
                           R"("ymraEntityId":"npc_mara","rank":3})");
  const std::string note(600, 'n');
  ASSERT_TRUE(connection_->execute("UPDATE characters SET notes = ? WHERE id = ?", {note, mara.id}));
  CharacterProfileScreen& screen = open(mara.id);
  CharacterLinksTab* tab = links(screen);
  // Left out are keys that start with an underscore, the stat block and the two parent keys.
  // Values that are not text, such as true and 3, are shown as text.
  EXPECT_EQ(tab->customFieldLabels(), (QStringList{"isCreature", "ymraEntityId", "rank"}));
  EXPECT_EQ(line("isCreature")->text(), "true");
  EXPECT_EQ(line("rank")->text(), "3");
  EXPECT_EQ(area("Notes")->toPlainText().size(), 600);

  // Checks that the dialog closes after Add whether or not the name was accepted, since a refused
  // name gives no error here.
  const auto addField = [&](const QString& name) {
    projects::HomeDialog* d = tab->addCustomField();
    d->findChild<QLineEdit*>("customFieldName")->setText(name);
    button(d, "Add")->click();
    QApplication::processEvents();
    EXPECT_FALSE(d->isVisible());
  };
  // Of the four names only the first adds a field, trimmed to Ship. The next is a reserved key,
  // the third already exists, and the last is blank.
  addField("  Ship ");
  addField("statBlockData");
  addField("rank");
  addField("   ");
  EXPECT_EQ(tab->customFieldLabels(), (QStringList{"isCreature", "ymraEntityId", "rank", "Ship"}));
  EXPECT_EQ(line("Ship")->text(), "");
  line("Ship")->setText("Black Gull");
  // The third delete button belongs to rank, the third field shown. Hidden keys have no button and
  // do not count.
  tab->findChildren<IconButton*>("deleteCustomField")[2]->click();  // rank
  QApplication::processEvents();
  EXPECT_EQ(tab->customFieldLabels(), (QStringList{"isCreature", "ymraEntityId", "Ship"}));
  line("isCreature")->setText("no");
  line("Tags (comma-separated)")->setText(" a, ,b,");

  screen.saveButton()->click();
  // The edited isCreature is now the text "no" and no longer a boolean, because the field writes
  // what was typed. Ship, the new key, comes last.
  EXPECT_EQ(customFields(mara.id),
            R"({"isCreature":"no","_x":1,"statBlockData":{"_system":"dnd5e","ac":"15"},"parentCharacterId":"p",)"
            R"("parentCharacterName":"Pa","_relationships":[],"ymraEntityId":"npc_mara","Ship":"Black Gull"})");
  EXPECT_EQ(text("SELECT tags_json FROM characters WHERE id = ?", {mara.id}), R"(["a","b"])");
  EXPECT_EQ(text("SELECT notes FROM characters WHERE id = ?", {mara.id}), note);
}

// Covers reading a stat block, unlinking it, and replacing it through the dialog callback. These
// steps change only the edited copy, so opening the character again without saving brings the
// stored block back.
TEST_F(CharacterProfileTest, TheStatBlockShowsItsRowsAndIsUnlinkedOrEditedInTheCopy) {
  const CharacterEntity mara = add("Mara");
  setCustomFields(mara.id, R"({"statBlockData":{"_system":"dnd5e","name":"Mara","abilities":"STR 10, DEX 12",)"
                           R"("ac":"15","hp":null,"cr":"  ","shipTonnage":40},"keep":"k"})");
  CharacterProfileScreen& screen = open(mara.id);
  StatBlockSection* block = links(screen)->statBlock();
  EXPECT_TRUE(block->isVisibleTo(links(screen)));
  EXPECT_EQ(block->systemChip(), "Dungeons & Dragons 5e");
  // The system goes to the chip and the name gets no row. The null hp and the blank cr are
  // skipped, the commas in the abilities become bars, and an unfamiliar key is split before its
  // capital letter: shipTonnage reads "ship Tonnage".
  EXPECT_EQ(block->rows(), (QStringList{"Abilities: STR 10 | DEX 12", "AC: 15", "ship Tonnage: 40"}));
  // Without the dialog's seam there is no edit button.
  EXPECT_EQ(block->editButton(), nullptr);

  block->unlinkStatBlock();
  QDialog* question = dialog("unlinkStatBlockDialog");
  ASSERT_NE(question, nullptr);
  QStringList texts;
  for (QLabel* l : question->findChildren<QLabel*>()) texts << l->text();
  EXPECT_THAT(texts, ::testing::Contains(QStringLiteral(
                         "Remove the stat block data from this character? Any stat block in documents will be unaffected.")));
  button(question, "Unlink")->click();
  QApplication::processEvents();
  EXPECT_FALSE(block->isVisibleTo(links(screen)));
  // Unlinking takes out the stat block key and nothing else.
  EXPECT_EQ(dumpJson(screen.editingCharacter().customFields), R"({"keep":"k"})");

  // A block naming no known system: its rows, no chip, an edit that does nothing.
  std::optional<StatBlockDialogRequest> asked;
  // Stands in for the real dialog: it records the request and answers at once with a new block. It
  // is set before the next open(), which copies it into the services. An asked value that is still
  // empty shows that the dialog was not called.
  statBlockDialog_ = [&](QWidget*, const StatBlockDialogRequest& request, auto done) {
    asked = request;
    StatBlockDialogResult result;
    result.statBlockData = Json{{"_system", "dnd5e"}, {"name", "Mara"}, {"ac", "17"}};
    done(result);
  };
  const CharacterEntity odd = add("Odd");
  setCustomFields(odd.id, R"({"statBlockData":{"_system":"gurps","ST":"12"}})");
  StatBlockSection* unknown = links(open(odd.id))->statBlock();
  EXPECT_EQ(unknown->systemChip(), "");
  EXPECT_EQ(unknown->rows(), QStringList{"ST: 12"});
  ASSERT_NE(unknown->editButton(), nullptr);
  unknown->editButton()->click();
  EXPECT_FALSE(asked);

  // A known system opens the dialog with the characters and every entry as text.
  CharacterProfileScreen& again = open(mara.id);
  again.tabs()->widget(3)->findChild<StatBlockSection*>()->editButton()->click();
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->system, "dnd5e");
  EXPECT_EQ(asked->initialLinkedCharacterId, mara.id);
  EXPECT_EQ(asked->characters.size(), 2u);
  // A null entry is passed as an empty text. The fallback value tells that apart from an entry
  // that was left out.
  EXPECT_EQ(asked->values.value("hp", "<absent>"), "");
  EXPECT_EQ(asked->values.value("shipTonnage"), "40");
  EXPECT_EQ(asked->values.value("_system"), "dnd5e");
  // Seven is the number of keys in the stored block, so the hidden, null and blank ones are handed
  // over too.
  EXPECT_EQ(asked->values.size(), 7);
  // The answer replaces the block as a whole and is not merged into it: abilities and shipTonnage
  // are gone, and the other custom field stays.
  EXPECT_EQ(dumpJson(again.editingCharacter().customFields),
            R"({"statBlockData":{"_system":"dnd5e","name":"Mara","ac":"17"},"keep":"k"})");
  EXPECT_EQ(again.tabs()->widget(3)->findChild<StatBlockSection*>()->rows(), QStringList{"AC: 17"});
}

// Creating a variant inserts a new character straight away and leaves the parent's row and the
// open copy alone. The variant takes over story texts such as the backstory and points to its
// parent through two custom fields. Notes, tags, role, stat block and other custom fields are not
// carried over.
TEST_F(CharacterProfileTest, AVariantIsWrittenAtOnceAndListedUnderItsParent) {
  CharacterEntity dragon = add("Wyrm");
  dragon.backstory = "Slept a thousand years";
  dragon.ghostWound = "Lost its hoard";
  dragon.notes = "private";
  dragon.tags = {"boss"};
  dragon.role = CharacterRole::antagonist;
  dragon.customFields = Json{{"statBlockData", {{"_system", "dnd5e"}}}, {"rank", "1"}};
  ASSERT_TRUE(characters_->updateCharacter(dragon).ok());
  // Read after the update above, so it holds the row as the profile will find it. It is compared
  // again once the variant exists.
  const std::string before = text("SELECT custom_fields_json || backstory || updated_at FROM characters WHERE id = ?",
                                  {dragon.id});
  CharacterProfileScreen& screen = open(dragon.id);
  StatBlockSection* block = links(screen)->statBlock();
  EXPECT_EQ(links(screen)->variants()->rows(), QStringList{});
  // The blank name must create nothing, and the second is trimmed. With the parent that makes the
  // two characters counted below.
  for (const char* name : {"   ", "  Adult Dragon "}) {
    block->createVariant();
    QDialog* ask = dialog("createVariantDialog");
    ASSERT_NE(ask, nullptr);
    ask->findChild<QLineEdit*>("variantName")->setText(name);
    button(ask, "Create")->click();
    QApplication::processEvents();
  }
  EXPECT_EQ(snackText(), "Variant \"Adult Dragon\" created");
  EXPECT_FALSE(screen.hasUnsavedChanges());
  auto all = characters_->getCharacters("p");
  ASSERT_EQ(all.value().size(), 2u);
  // Relies on the repository listing the variant before Wyrm. The name check on the next line
  // would catch another order.
  const CharacterEntity variant = all.value()[0];
  EXPECT_EQ(variant.name, "Adult Dragon");
  EXPECT_EQ(variant.backstory, dragon.backstory);
  EXPECT_EQ(variant.ghostWound, dragon.ghostWound);
  EXPECT_EQ(variant.notes, std::nullopt);
  EXPECT_TRUE(variant.tags.empty());
  // The parent is an antagonist, so this shows that the role goes back to the default and is not
  // copied.
  EXPECT_EQ(variant.role, CharacterRole::supporting);
  EXPECT_EQ(dumpJson(variant.customFields), R"({"parentCharacterId":")" + dragon.id + R"(","parentCharacterName":"Wyrm"})");
  EXPECT_EQ(twinTitle(variant.id), "Adult Dragon");
  EXPECT_EQ(text("SELECT custom_fields_json || backstory || updated_at FROM characters WHERE id = ?", {dragon.id}),
            before);

  EXPECT_EQ(links(open(variant.id))->variantOf(), "Wyrm");
  EXPECT_EQ(links(open(dragon.id))->variantOf(), std::nullopt);
  EXPECT_EQ(links(open(dragon.id))->variants()->rows(), QStringList{"Adult Dragon"});
  CharacterEntity armed = variant;
  // A stat block of its own is what adds the note behind the variant's name in the parent's list.
  armed.customFields["statBlockData"] = Json{{"_system", "dnd5e"}};
  ASSERT_TRUE(characters_->updateCharacter(armed).ok());
  EXPECT_EQ(links(open(dragon.id))->variants()->rows(), QStringList{"Adult Dragon (Has stat block)"});

  // A refused write says so and stores nothing.
  ASSERT_TRUE(connection_->execute(
      "CREATE TRIGGER refuse_insert BEFORE INSERT ON characters BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  links(open(dragon.id))->statBlock()->createVariant();
  dialog("createVariantDialog")->findChild<QLineEdit*>("variantName")->setText("Hatchling");
  // Return in the name field must act like the Create button, which the earlier steps used.
  QTest::keyClick(dialog("createVariantDialog")->findChild<QLineEdit*>("variantName"), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(snackText(), "Failed to create variant. Please try again.");
  EXPECT_EQ(characters_->getCharacters("p").value().size(), 2u);
}

// Links to idea boards are rows of their own, written when a board is chosen and deleted when its
// chip is removed. The profile never counts them as unsaved edits.
TEST_F(CharacterProfileTest, IdeaBoardsAreLinkedAndUnlinkedAtOnce) {
  const CharacterEntity mara = add("Mara");
  // A pointer and not a reference, because the test opens the profile a second time and must then
  // refer to the new screen.
  CharacterProfileScreen* screen = &open(mara.id);
  BoardsSection* boards = links(*screen)->boards();
  boards->addButton()->click();
  EXPECT_EQ(snackText(), "No boards available to link.");
  EXPECT_EQ(dialog("linkBoardDialog"), nullptr);

  const auto maps = boards_->createBoard("p", "Maps").value();
  const auto faces = boards_->createBoard("p", "Faces").value();
  const auto gone = boards_->createBoard("p", "Gone").value();
  // Leaves a link whose board has since been deleted. The insert below adds one with an empty
  // board id. Neither may appear among the linked boards.
  ASSERT_TRUE(boards_->createLink(gone.id, mara.id, "character", "p").ok());
  ASSERT_TRUE(boards_->deleteBoard(gone.id).ok());
  ASSERT_TRUE(connection_->execute("INSERT INTO idea_board_links (id, board_id, entity_type, entity_id, created_at) "
                                   "VALUES ('blank', '', 'character', ?, '2026-01-01T00:00:00.000')",
                                   {mara.id}));
  // Opened again: the first screen is gone.
  screen = &open(mara.id);
  boards = links(*screen)->boards();
  EXPECT_TRUE(boards->linkedBoards().empty());
  boards->addButton()->click();
  QDialog* choose = dialog("linkBoardDialog");
  ASSERT_NE(choose, nullptr);
  QStringList offered;
  for (QToolButton* option : choose->findChildren<QToolButton*>("boardOption")) offered << option->text();
  EXPECT_EQ(offered, (QStringList{"Maps", "Faces"}));
  // The options follow the order of creation, so index 1 is Faces.
  choose->findChildren<QToolButton*>("boardOption")[1]->click();
  QApplication::processEvents();
  ASSERT_EQ(boards->linkedBoards().size(), 1u);
  EXPECT_EQ(boards->linkedBoards()[0].id, faces.id);
  EXPECT_EQ(text("SELECT entity_type || '|' || entity_id || '|' || project_id FROM idea_board_links WHERE board_id = ?",
                 {faces.id}),
            "character|" + mara.id + "|p");
  EXPECT_FALSE(screen->hasUnsavedChanges());

  boards->addButton()->click();
  // Faces is linked by now and no longer offered, which makes Maps the first option.
  dialog("linkBoardDialog")->findChild<QToolButton*>("boardOption")->click();  // Maps
  QApplication::processEvents();
  ASSERT_EQ(boards->linkedBoards().size(), 2u);
  // The chips stand in the order the boards were linked, so the first one is Faces.
  boards->findChildren<IconButton*>("chipDelete")[0]->click();
  QApplication::processEvents();
  EXPECT_EQ(text("SELECT count(*) FROM idea_board_links WHERE board_id = ?", {faces.id}), "0");
  ASSERT_EQ(boards->linkedBoards().size(), 1u);
  EXPECT_EQ(boards->linkedBoards()[0].id, maps.id);

  // A thousand boards scroll inside the dialog.
  ASSERT_TRUE(connection_->execute(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
      "INSERT INTO idea_boards (id, project_id, title, description, sort_order, created_at, updated_at, view_mode) "
      "SELECT 'many-' || i, 'p', 'Board ' || i, '', 10 + i, '2026-01-01T00:00:00.000', '2026-01-01T00:00:00.000', "
      "'canvas' FROM n"));
  boards->addButton()->click();
  QDialog* many = dialog("linkBoardDialog");
  ASSERT_NE(many, nullptr);
  // The thousand new boards plus Faces, which was unlinked above. Maps is still linked and Gone is
  // deleted, so neither is offered.
  EXPECT_EQ(many->findChildren<QToolButton*>("boardOption").size(), 1001);
  auto* scroll = many->findChild<QScrollArea*>("boardOptions");
  ASSERT_NE(scroll, nullptr);
  // The list scrolls in an area at most 360 high, so the dialog still fits in its window however
  // many boards there are.
  EXPECT_LE(scroll->height(), 360);
  EXPECT_LE(many->height(), wrapper_->window()->height());
}

// The card at the end of the Overview tab previews the module id that a save would store. It
// follows the name and the creature switch, and a project that is not a tabletop module has no
// card.
TEST_F(CharacterProfileTest, TabletopProfilesEndTheOverviewWithTheModuleCard) {
  auto project = projects_->createProject("Crypt", std::nullopt, projects::ProjectType::ttrpgModule);
  ASSERT_TRUE(project.ok());
  const std::string pid = project.value().id;
  const CharacterEntity tom = add("Tom", pid);
  // An id stored as a number does not count as an id, so the card shows a preview with the pending
  // mark, and the save replaces the number.
  setCustomFields(tom.id, R"({"ymraEntityId":7})");
  CharacterProfileScreen& screen = open(tom.id, pid);
  // Looked up on each use, because an edit draws the card again and a pointer kept from before
  // could be stale.
  const auto card = [&] { return screen.tabs()->widget(0)->findChild<organizations::ModuleIdCard*>(); };
  ASSERT_NE(card(), nullptr);
  EXPECT_EQ(card()->shownId(), "npc_tom");
  EXPECT_TRUE(card()->pendingMark()->isVisibleTo(card()));
  // The preview follows the name and the creature switch, and the switch keeps other edits.
  line("Name")->setText("Old Tom");
  EXPECT_EQ(card()->shownId(), "npc_old_tom");
  screen.tabs()->widget(0)->findChild<QobCharacterSection*>()->creatureSwitch()->toggle()->click();
  QApplication::processEvents();
  EXPECT_EQ(card()->shownId(), "creature_old_tom");
  // Flipping the switch must not refill the form from the stored row, or the new name would be
  // lost.
  EXPECT_EQ(screen.editingCharacter().name, "Old Tom");

  // The numeric id is replaced by a text id on save.
  screen.saveButton()->click();
  // The id keeps its place in the object because its value is replaced, while isCreature is new
  // and goes to the end.
  EXPECT_EQ(customFields(tom.id), R"({"ymraEntityId":"creature_old_tom","isCreature":true})");

  const CharacterEntity novel = add("Nell");
  EXPECT_EQ(open(novel.id).tabs()->widget(0)->findChild<organizations::ModuleIdCard*>(), nullptr);
}

}  // namespace
}  // namespace tellwick::characters
