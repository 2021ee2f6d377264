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
#include "core/widgets/icon_button.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/characters/presentation/screens/character_profile_tabs.h"
#include "features/characters/presentation/widgets/character_avatar_picker.h"
#include "features/characters/presentation/widgets/character_form.h"
#include "features/projects/data/repositories/project_repository.h"
#include "platform/fonts/font_registry.h"
#include "platform/image/image_cache.h"

namespace tellwick::characters {
namespace {

using tellwick::testing::waitUntil;

class CharacterProfileTest : public tellwick::testing::TempDirTest {
 protected:
  static void SetUpTestSuite() { static fonts::FontRegistry registry(fonts::defaultFontsDir()); }

  void SetUp() override {
    auto opened = sql::Database::open(path("library.db"), key_);
    ASSERT_TRUE(opened.ok());
    connection_ = std::move(opened).value();
    db_ = std::make_unique<database::AppDatabase>(*connection_);
    tellwick::testing::forEachTable(*db_, [](const auto& table) { ASSERT_TRUE(table.createTable().ok()); });
    auto folder = database::DocumentsTableCompanion::insert("chars", "p", "Characters");
    folder.isFolder = true;
    ASSERT_TRUE(database::DocumentOperations(*db_).insertDocument(folder).ok());
    characters_ = std::make_shared<CharacterRepositoryImpl>(*db_);
    projects_ = std::make_shared<projects::ProjectRepository>(*db_);
    applyTheme(*qApp, AppTheme::lightTheme());
    setAppSnackBarColorSchemeProvider([] { return AppTheme::lightTheme().colorScheme; });
  }
  void TearDown() override {
    wrapper_.reset();
    QApplication::processEvents();
    db_.reset();
    connection_.reset();
  }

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

  CharacterProfileScreen& open(const std::string& characterId, const std::string& projectId = "p") {
    CharacterProfileServices services;
    services.characters = characters_;
    services.projects = projects_;
    services.theme = [] { return AppTheme::lightTheme(); };
    services.close = [this] { ++closed_; };
    services.forgetRemembered = [this](const QString& id) { forgotten_ << id; };
    services.reportConflict = [this](const ConflictInfo& info) { conflicts_.push_back(info); };
    services.avatars.images = std::make_shared<ImageCache>(QStringList{path()});
    services.avatars.avatarsFolder = path("avatars");
    services.avatars.chooseFromGallery = [this](QWidget*) { return picked_; };
    wrapper_ = std::make_unique<CharacterProfileWrapper>(QString::fromStdString(projectId),
                                                         QString::fromStdString(characterId), std::move(services));
    wrapper_->resize(1000, 800);
    wrapper_->show();
    wrapper_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(wrapper_.get()));
    EXPECT_TRUE(waitUntil([&] { return wrapper_->screen() != nullptr; }));
    return *wrapper_->screen();
  }

  template <class Editor>
  Editor* editorOf(const QString& label) const {
    for (CharacterTextField* f : wrapper_->findChildren<CharacterTextField*>()) {
      if (f->label() == label) return qobject_cast<Editor*>(f->editor());
    }
    return nullptr;
  }
  QLineEdit* line(const QString& label) const { return editorOf<QLineEdit>(label); }
  QPlainTextEdit* area(const QString& label) const { return editorOf<QPlainTextEdit>(label); }
  QComboBox* combo(const QString& objectName) const {
    auto* field = wrapper_->findChild<CharacterDropdownField*>(objectName);
    return field ? field->combo() : nullptr;
  }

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
  std::string twinTitle(const std::string& id) {
    return text("SELECT title FROM documents WHERE id = (SELECT document_id FROM characters WHERE id = ?)", {id});
  }
  std::string customFields(const std::string& id) {
    return text("SELECT custom_fields_json FROM characters WHERE id = ?", {id});
  }

  const std::string key_ = "profile-test-key";
  std::unique_ptr<sql::Database> connection_;
  std::unique_ptr<database::AppDatabase> db_;
  std::shared_ptr<CharacterRepositoryImpl> characters_;
  std::shared_ptr<projects::ProjectRepository> projects_;
  std::unique_ptr<CharacterProfileWrapper> wrapper_;
  std::optional<QString> picked_;
  int closed_ = 0;
  QStringList forgotten_;
  std::vector<ConflictInfo> conflicts_;
};

TEST_F(CharacterProfileTest, SavingWritesTheEditedCopyAndItsTwinThenCloses) {
  const CharacterEntity bob = add("Bob");
  CharacterProfileScreen& screen = open(bob.id);
  EXPECT_EQ(screen.titleLabel()->text(), "Bob");
  EXPECT_FALSE(screen.saveButton()->isEnabled());
  EXPECT_EQ(screen.tabs()->tabText(4), "Cross-References");
  EXPECT_FALSE(screen.tabs()->isTabEnabled(3));

  // Typing keeps the field, its focus and its caret; the title follows.
  QLineEdit* name = line("Name");
  ASSERT_NE(name, nullptr);
  name->setFocus();
  name->setCursorPosition(3);
  const int builds = screen.tabBuildCount();
  QTest::keyClicks(name, "by the Builder");
  EXPECT_EQ(line("Name"), name);
  EXPECT_TRUE(name->hasFocus());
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

TEST_F(CharacterProfileTest, ABlankNameOrAFailedWriteKeepsTheEditsAndTheQuestion) {
  const CharacterEntity bob = add("Bob");
  CharacterProfileScreen& screen = open(bob.id);
  const std::string before = rowDump(bob.id);
  line("Name")->setText("   ");
  screen.saveButton()->click();
  EXPECT_EQ(snackText(), "Character name is required");
  EXPECT_EQ(rowDump(bob.id), before);
  EXPECT_TRUE(screen.hasUnsavedChanges());

  line("Name")->setText("Robert");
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

TEST_F(CharacterProfileTest, LeavingWithEditsAsksAndDiscardWritesNothing) {
  const CharacterEntity bob = add("Bob");
  CharacterProfileScreen& screen = open(bob.id);
  const std::string before = rowDump(bob.id);
  // Without edits the profile leaves at once.
  screen.backButton()->click();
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
    QApplication::processEvents();
    EXPECT_EQ(closed_, 1);
    EXPECT_EQ(line("Occupation")->text(), "Baker");
  }
  screen.backButton()->click();
  QDialog* question = dialog("unsavedChangesDialog");
  ASSERT_NE(question, nullptr);
  button(question, "Discard")->click();
  QApplication::processEvents();
  EXPECT_EQ(closed_, 2);
  EXPECT_EQ(rowDump(bob.id), before);
}

TEST_F(CharacterProfileTest, AnUnknownIdIsANewCharacterStoredWithItsTwinOnSave) {
  CharacterProfileScreen& screen = open("nobody");
  EXPECT_EQ(screen.titleLabel()->text(), "New Character");
  EXPECT_FALSE(screen.deleteButton()->isVisible());
  line("Name")->setText("Mira");
  screen.saveButton()->click();
  EXPECT_EQ(closed_, 1);
  const std::string id = screen.editingCharacter().id;
  EXPECT_EQ(text("SELECT name FROM characters WHERE id = ?", {id}), "Mira");
  EXPECT_EQ(twinTitle(id), "Mira");
}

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

TEST_F(CharacterProfileTest, TabletopModulesGetAModuleIdOnSave) {
  auto project = projects_->createProject("Crypt", std::nullopt, projects::ProjectType::ttrpgModule);
  ASSERT_TRUE(project.ok());
  const std::string pid = project.value().id;
  struct Case {
    const char* fields;
    const char* expected;
  };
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

TEST_F(CharacterProfileTest, TheFormReadsAndLimitsWhatIsTyped) {
  CharacterEntity bob = add("Bob");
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
    line("Age")->setText("7");
    line("Age")->setText(c.typed);
    EXPECT_EQ(screen.editingCharacter().age, c.age);
  }
  line("Aliases (comma-separated)")->setText(",");
  EXPECT_TRUE(screen.editingCharacter().aliases.empty());
  line("Aliases (comma-separated)")->setText(" a, ,b,");
  EXPECT_EQ(screen.editingCharacter().aliases, (std::vector<std::string>{"a", "b"}));

  QLineEdit* name = line("Name");
  name->clear();
  name->insert(QString(300, QLatin1Char('n')));
  EXPECT_EQ(name->text().size(), 255);
  EXPECT_EQ(screen.editingCharacter().name, std::string(255, 'n'));

  // A stored text over the limit shows and saves whole.
  EXPECT_EQ(area("Backstory")->toPlainText().size(), 600);
  QTest::keyClicks(area("Motivation (What they want)"), "gold");
  EXPECT_EQ(screen.editingCharacter().backstory, longStory);

  // An unknown stored arc shows no choice; none shows Positive and stores nothing.
  EXPECT_EQ(combo("Arc Type")->currentIndex(), -1);
  screen.saveButton()->click();
  EXPECT_EQ(text("SELECT length(backstory) FROM characters WHERE id = ?", {bob.id}), "600");

  const CharacterEntity ann = add("Ann");
  CharacterProfileScreen& second = open(ann.id);
  EXPECT_EQ(combo("Arc Type")->currentText(), "Positive");
  EXPECT_FALSE(second.editingCharacter().arc.has_value());
  combo("Role")->setCurrentIndex(0);
  emit combo("Role")->activated(0);
  EXPECT_EQ(second.editingCharacter().role, CharacterRole::protagonist);
}

TEST_F(CharacterProfileTest, AnotherWriterOfTheRowIsTakenOverOrWarnedOf) {
  const CharacterEntity bob = add("Bob");
  CharacterProfileScreen& screen = open(bob.id);
  connection_->followOtherConnections(std::chrono::milliseconds(10));
  auto other = sql::Database::open(path("library.db"), key_);
  ASSERT_TRUE(other.ok());

  // Without edits the form follows silently.
  const int builds = screen.tabBuildCount();
  ASSERT_TRUE(other.value()->execute(
      "UPDATE characters SET occupation = 'Smith', updated_at = '2098-01-01T00:00:00.000Z' WHERE id = ?", {bob.id}));
  ASSERT_TRUE(waitUntil([&] { return line("Occupation") && line("Occupation")->text() == "Smith"; }));
  EXPECT_GT(screen.tabBuildCount(), builds);
  EXPECT_TRUE(snackText().isEmpty());

  // A write stamped before the form was filled changes nothing during an edit.
  QTest::keyClicks(area("Backstory"), "mine");
  ASSERT_TRUE(other.value()->execute(
      "UPDATE characters SET occupation = 'Miller', updated_at = '2097-01-01T00:00:00.000Z' WHERE id = ?", {bob.id}));
  QTest::qWait(100);
  EXPECT_EQ(area("Backstory")->toPlainText(), "mine");
  EXPECT_TRUE(conflicts_.empty());

  // A later one warns, and Reload takes it over.
  for (const char* stamp : {"2099-01-01T00:00:00.000Z", "2099-01-02T00:00:00.000Z"}) {
    ASSERT_TRUE(other.value()->execute(
        "UPDATE characters SET occupation = 'Weaver', updated_at = ? WHERE id = ?", {std::string(stamp), bob.id}));
    ASSERT_TRUE(waitUntil([&] { return conflicts_.size() >= 1 && snackBar(); }));
    QTest::qWait(50);
  }
  EXPECT_EQ(snackText(),
            "Another device updated \"Bob\". Tap Reload to accept their changes, or save to keep yours.");
  EXPECT_EQ(area("Backstory")->toPlainText(), "mine");
  EXPECT_EQ(conflicts_.front().table, "characters");
  EXPECT_EQ(conflicts_.front().entityId, QString::fromStdString(bob.id));
  snackBar()->actionButton()->click();
  QApplication::processEvents();
  EXPECT_EQ(area("Backstory")->toPlainText(), "");
  EXPECT_EQ(line("Occupation")->text(), "Weaver");
  EXPECT_FALSE(screen.saveButton()->isEnabled());
}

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
  screen.tabs()->setCurrentIndex(1);
  QApplication::processEvents();
  EXPECT_GT(fear->y(), flaw->y());
  wrapper_->resize(1000, 800);
  QApplication::processEvents();
  EXPECT_EQ(screen.tabs()->tabText(4), "Cross-References");
}

TEST_F(CharacterProfileTest, APickedPhotoIsStoredScaledAndRemovable) {
  const auto sheetButton = [&](const QString& text) -> QPushButton* {
    for (QPushButton* b : wrapper_->window()->findChildren<QPushButton*>()) {
      if (b->isVisible() && b->text() == text) return b;
    }
    return nullptr;
  };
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
  EXPECT_EQ(size, QSize(512, 384));

  // A file that is not whole changes nothing; neither does a camera that is not there.
  QFile whole(path("big.png"));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  QFile cut(path("cut.png"));
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  cut.write(whole.read(200));
  cut.close();
  picked_ = path("cut.png");
  choose("Choose from Gallery");
  EXPECT_EQ(snackText(), "Failed to pick image. Please try again.");
  EXPECT_EQ(screen.editingCharacter().avatarPath, stored.toStdString());
  choose("Take a Photo");
  EXPECT_EQ(snackText(), "Failed to pick image. Please try again.");
  EXPECT_EQ(screen.editingCharacter().avatarPath, stored.toStdString());

  choose("Remove Photo");
  EXPECT_EQ(screen.editingCharacter().avatarPath, std::string());
  EXPECT_FALSE(wrapper_->findChild<AvatarTile*>("avatarTile")->showsImage());
  EXPECT_TRUE(QFile::exists(stored));
}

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
  bytes.replace(16, 8, QByteArray(dims, 8));
  png.seek(0);
  png.write(bytes);
  png.close();
  EXPECT_FALSE(storeAvatarImage(path("huge.png"), path("avatars"), "bob").ok());
}

}  // namespace
}  // namespace tellwick::characters
