// The module export dialog over a real encrypted test database and a
// documents folder of the test's own: validation failures, a package saved
// with its warnings, Retry, Cancel before the save, a saver that cannot
// write, and the compile studio's packaging card opening it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_operations.h"
#include "core/database/table_test_support.h"
#include "core/theme/current_theme.h"
#include "core/widgets/modal_layer.h"
#include "features/calendar/data/repositories/calendar_repository.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/characters/data/repositories/relationship_repository.h"
#include "features/export/presentation/compile_preset_step.h"
#include "features/export/presentation/compile_screen.h"
#include "features/export/presentation/compile_wrapper.h"
#include "features/export/presentation/ymra_export_dialog.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/organizations/data/repositories/organization_repository.h"
#include "features/timeline/data/repositories/timeline_repository.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/test_support.h"

namespace tellwick::exporting {
namespace {

using tellwick::testing::waitUntil;

// A single paragraph node that holds text. A chapter with this content draws no "has no content"
// warning, while one stored with an empty string does.
const std::string kVaultChapter =
    R"({"version":1,"nodes":[{"id":"n1","type":"paragraph","text":{"text":"The door stands open.","spans":[]}}]})";

// Each test gets an encrypted database with its tables made, a window to host dialogs and a
// documents path of its own. Rows go in first, because open() shows a dialog that exports with no
// further press. Tests then wait for ended() and read the dialog's labels, its shown state and
// savedFiles().
class YmraExportDialogTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // The export reads through six repositories as well as the database itself, so every table
    // that db() lists is created rather than a chosen few.
    for (const database::TableBase* table : db().allTables()) createTable(*table);
    // Only the path is set; the fixture does not make the folder. savedFiles() works all the same,
    // since QDir lists a folder that does not exist as empty.
    documentsFolder = path("Documents");
    window.resize(1100, 900);
    // The layout installs itself on the window, which then owns it. The compile studio test adds
    // its wrapper through window.layout().
    new QHBoxLayout(&window);
  }
  void TearDown() override {
    // The layers go before the database does, because the services of the dialogs point at the
    // database without owning it.
    for (ModalLayer* layer : window.findChildren<ModalLayer*>()) delete layer;
    DatabaseTest::TearDown();
  }

  // The default type is the one the exporter accepts, so a test names a type only when it wants
  // the project type check to fail.
  void addProject(const char* id, const char* title, const char* type = "ttrpg_module") {
    database::ProjectsTableCompanion project;
    project.id = id;
    project.title = title;
    project.projectType = type;
    // A failed ASSERT in a helper returns from the helper only. The calling test carries on with
    // the failure recorded, so later failures may just follow from this one.
    ASSERT_TRUE(database::ProjectOperations(db()).insertProject(project).ok());
  }
  // The content is stored as given, so a test can pass chapter JSON or an empty string. The
  // default project id matches the one open() uses.
  void addChapter(const char* id, const char* title, const std::string& content, int order = 0,
                  const char* projectId = "p1") {
    database::DocumentsTableCompanion d;
    d.id = id;
    d.projectId = projectId;
    d.title = title;
    d.content = content;
    d.sortOrder = order;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(d).ok());
  }
  void addCharacter(const char* id, const char* name, std::optional<std::string> avatar = std::nullopt,
                    const char* projectId = "p1") {
    characters::CharacterEntity c;
    c.id = id;
    c.projectId = projectId;
    c.name = name;
    // The path goes in without a look at the disk, which lets a test name an avatar file that was
    // never made.
    c.avatarPath = std::move(avatar);
    c.createdAt = c.updatedAt = DateTime::now();
    ASSERT_TRUE(characters::CharacterRepositoryImpl(db()).createCharacter(c).ok());
  }

  YmraExportRunServices services() {
    YmraExportRunServices s;
    // The fixture owns the database, so the deleter does nothing when the last copy of this
    // pointer goes. The pointer therefore does not keep the database alive for a dialog.
    s.db = std::shared_ptr<database::AppDatabase>(&db(), [](database::AppDatabase*) {});
    s.characters = std::make_shared<characters::CharacterRepositoryImpl>(db());
    s.locations = std::make_shared<locations::LocationRepositoryImpl>(db());
    s.organizations = std::make_shared<organizations::OrganizationRepositoryImpl>(db());
    s.timeline = std::make_shared<timeline::TimelineRepository>(db());
    s.relationships = std::make_shared<characters::RelationshipRepositoryImpl>(db());
    s.calendars = std::make_shared<calendar::CalendarRepository>(db());
    // documentsFolder is read when a saver is asked for, not when the services are built, and each
    // request makes a new saver.
    s.fileSaver = [this] { return std::make_unique<IOFileSaver>(documentsFolder); };
    // The clock stands still, so whatever the export takes from now() is the same in each run.
    s.now = [] { return std::time_t{1700000000}; };
    return s;
  }

  // The reference lasts only as long as the dialog. A test that closes the dialog and still needs
  // to ask about it keeps a QPointer.
  YmraExportProgressDialog& open(const QString& title = "The Vault", const QString& projectId = "p1") {
    auto* dialog = new YmraExportProgressDialog({projectId, title}, services());
    showYmraExportDialog(&window, dialog, currentAppTheme());
    window.show();
    return *dialog;
  }
  static bool ended(const YmraExportProgressDialog& d) {
    // Both halves count: the run must be idle and the state on show must have left the exporting
    // phase, so the labels are not read too early. Success and failure both end the wait, so tests
    // check the title next.
    return !d.run().isBusy() && d.shownState().phase != ExportPhase::exporting;
  }
  // Hidden files are listed too, so comparing with an exact list also catches a stray file whose
  // name starts with a dot.
  QStringList savedFiles() const { return QDir(documentsFolder).entryList(QDir::Files | QDir::Hidden); }
  static QStringList lines(const YmraExportProgressDialog& d) {
    return d.warningLines();
  }

  QWidget window;
  QString documentsFolder;
};

// Each case breaks one rule and keeps the others: a novel with a chapter, a module with no
// chapter, and a module whose characters Tom and tom both come out as npc_tom.
TEST_F(YmraExportDialogTest, ValidationErrorsEndInExportFailedAndWriteNothing) {
  const struct {
    const char* type;
    bool chapter;
    std::vector<const char*> characters;
    QString error;
  } cases[] = {
      {"novel", true, {}, "Project type must be ttrpgModule for YMRA export."},
      {"ttrpg_module", false, {}, "No chapters found. At least one chapter is required."},
      {"ttrpg_module", true, {"Tom", "tom"}, QString::fromUtf8("Duplicate YMRA entity ID \"npc_tom\" \u2014 \"tom\" collides with \"Tom\".")},
  };
  // All cases share one database, so the counter keeps their ids apart: the third project is p3,
  // with chapter p3d and characters p3c1 and p3c2.
  int project = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error.toStdString());
    const std::string id = "p" + std::to_string(++project);
    addProject(id.c_str(), "The Vault", c.type);
    if (c.chapter) addChapter((id + "d").c_str(), "Arrival", kVaultChapter, 0, id.c_str());
    int n = 0;
    for (const char* name : c.characters) addCharacter((id + "c" + std::to_string(++n)).c_str(), name, std::nullopt, id.c_str());
    YmraExportProgressDialog& d = open("The Vault", QString::fromStdString(id));
    // No wait comes between open() and these checks, so the first step has to be on show as soon
    // as open() returns.
    EXPECT_EQ(d.titleLabel()->text(), "Exporting YMRA...");
    EXPECT_EQ(d.statusLabel()->text(), "Loading project data...");
    EXPECT_TRUE(d.cancelButton()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return ended(d); }));
    EXPECT_EQ(d.titleLabel()->text(), "Export Failed");
    EXPECT_EQ(d.statusLabel()->text(), "Validation failed");
    EXPECT_TRUE(d.errorBox()->isVisible());
    // The label holds one error to a line. Looking for a whole line lets other errors stand beside
    // the expected one, but not a longer or shorter wording of it.
    EXPECT_TRUE(d.errorLabel()->text().split('\n').contains(c.error)) << d.errorLabel()->text().toStdString();
    EXPECT_FALSE(d.progressBar()->isVisible());
    EXPECT_TRUE(d.closeButton()->isVisible());
    EXPECT_TRUE(d.retryButton()->isVisible());
    EXPECT_FALSE(d.cancelButton()->isVisible());
    EXPECT_FALSE(d.doneButton()->isVisible());
    EXPECT_TRUE(savedFiles().isEmpty());
    // The dialog is closed before the next case opens its own over the same window; d is not used
    // after this.
    QTest::mouseClick(d.closeButton(), Qt::LeftButton);
  }
}

TEST_F(YmraExportDialogTest, AWarningsOnlyProjectIsSavedWithEveryWarningAndANewNameEachTime) {
  addProject("p1", "The Vault");
  addChapter("d1", "Arrival", kVaultChapter, 0);
  addChapter("d2", "Empty Hall", "", 1);
  // Just a path: no file is made there, which is what brings the avatar warning.
  const QString gone = path("gone.png");
  addCharacter("c1", "Brynn", gone.toStdString());

  YmraExportProgressDialog& first = open("The Vault");
  ASSERT_TRUE(waitUntil([&] { return ended(first); }));
  ASSERT_EQ(first.titleLabel()->text(), "Export Complete") << first.errorLabel()->text().toStdString();
  EXPECT_EQ(first.statusLabel()->text(), "Export complete!");
  EXPECT_TRUE(first.savedBox()->isVisible());
  EXPECT_EQ(first.savedHeadingLabel()->text(), "Saved to:");
  EXPECT_EQ(first.savedPathLabel()->text(), QDir(documentsFolder).filePath("The_Vault.ymra.zip"));
  // Four warnings are due: two because the project row has no metadata, one for the empty second
  // chapter and one for the avatar. Arrival has text and adds none.
  EXPECT_TRUE(first.warningsBox()->isVisible());
  // The validator's warnings first, then the package's own.
  EXPECT_EQ(lines(first), (QStringList{
                              "No YMRA metadata found. Default values will be used.",
                              "No stable moduleId found. Module identity will be derived from project title "
                              "and may change on rename.",
                              "Chapter \"Empty Hall\" has no content.",
                              QStringLiteral("Avatar file missing from disk: %1 (referenced as assets/avatars/npc_brynn.png "
                                             "in entity JSON)").arg(gone)}));
  EXPECT_TRUE(first.doneButton()->isVisible());
  EXPECT_FALSE(first.closeButton()->isVisible());
  EXPECT_FALSE(first.retryButton()->isVisible());
  EXPECT_FALSE(first.cancelButton()->isVisible());
  EXPECT_FALSE(first.progressBar()->isVisible());
  EXPECT_EQ(savedFiles(), QStringList{"The_Vault.ymra.zip"});

  // A press beside it leaves it open; Escape closes the finished export.
  ModalLayer* layer = window.findChild<ModalLayer*>();
  ASSERT_TRUE(layer);
  // The window is 1100 by 900, so the point 3, 3 lies in the layer's corner and not on the dialog.
  QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_TRUE(first.isVisible());
  // The pointer turns null if closing deletes the dialog, so the wait below accepts a dialog that
  // is gone as well as one that is hidden.
  QPointer<YmraExportProgressDialog> closing(&first);
  QTest::keyClick(&first, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return closing.isNull() || !closing->isVisible(); }));

  YmraExportProgressDialog& second = open("The Vault");
  ASSERT_TRUE(waitUntil([&] { return ended(second); }));
  // The first package still holds its name. The number goes before the last suffix only, so
  // The_Vault.ymra.zip is followed by The_Vault.ymra (1).zip.
  EXPECT_EQ(second.savedPathLabel()->text(), QDir(documentsFolder).filePath("The_Vault.ymra (1).zip"));
}

TEST_F(YmraExportDialogTest, RetryClearsTheOldErrorAndWarningsAndRunsEverythingAgain) {
  addProject("p1", "The Vault");
  addChapter("d1", "Empty Hall", "", 0);
  addCharacter("c1", "Tom");
  addCharacter("c2", "tom");
  YmraExportProgressDialog& d = open();
  ASSERT_TRUE(waitUntil([&] { return ended(d); }));
  ASSERT_EQ(d.titleLabel()->text(), "Export Failed");
  // The failed run has to show warnings of its own, or finding none after Retry would prove
  // nothing.
  EXPECT_FALSE(d.shownState().warnings.isEmpty());

  // The row changes behind the open dialog, so Retry passes only if it reads the project again.
  // With a module id stored, both metadata warnings fall away and only the empty chapter's is
  // left.
  ASSERT_TRUE(connection().execute(R"(UPDATE projects SET metadata = '{"ymra": {"moduleId": "vault"}}')"));
  // With c2 gone, npc_tom belongs to one character and the collision is over.
  ASSERT_TRUE(connection().execute("DELETE FROM characters WHERE id = 'c2'"));
  QTest::mouseClick(d.retryButton(), Qt::LeftButton);
  // Read straight after the click, before the new run can finish: the old error and warnings must
  // already be cleared by then.
  EXPECT_EQ(d.titleLabel()->text(), "Exporting YMRA...");
  EXPECT_EQ(d.statusLabel()->text(), "Preparing export...");
  EXPECT_FALSE(d.errorBox()->isVisible());
  EXPECT_TRUE(d.shownState().warnings.isEmpty());
  EXPECT_EQ(d.progressBar()->value(), 0);
  // Waiting for success itself, not for ended(), makes a second failure stop the test here.
  ASSERT_TRUE(waitUntil([&] { return d.shownState().phase == ExportPhase::success; }));
  EXPECT_EQ(lines(d), QStringList{"Chapter \"Empty Hall\" has no content."});
  EXPECT_EQ(savedFiles(), QStringList{"The_Vault.ymra.zip"});
}

TEST_F(YmraExportDialogTest, CancelWhileBuildingLeavesTheFolderEmpty) {
  addProject("p1", "The Vault");
  addChapter("d1", "Arrival", kVaultChapter);
  YmraExportProgressDialog& d = open();
  QPointer<YmraExportProgressDialog> dialog(&d);
  std::vector<double> shown;
  bool pressed = false;
  // Cancel as the build step is shown, before its worker runs.
  Subscription watch = d.run().stream().listen([&](const YmraExportRunState& state) {
    shown.push_back(state.progress);
    if (!pressed && state.statusMessage == "Generating YMRA archive...") {
      // Set before the click, so a state that arrives during the cancel with the same message
      // cannot press the button again.
      pressed = true;
      QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    }
  });
  // The future is taken while the dialog is sure to exist. Cancelling may delete the dialog and
  // its run, so the wait goes by this copy and not by d.
  QFuture<void> running = d.run().running();
  ASSERT_TRUE(waitUntil([&] { return running.isFinished(); }));
  ASSERT_TRUE(pressed);
  // Guards the next line, which reads the first four values and would run past the end of a
  // shorter list.
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(std::vector<double>(shown.begin(), shown.begin() + 4), (std::vector<double>{0.2, 0.3, 0.4, 0.5}));
  EXPECT_LE(*std::max_element(shown.begin(), shown.end()), 0.5) << "no archive progress after the cancel";
  ASSERT_TRUE(waitUntil([&] { return dialog.isNull() || !dialog->isVisible(); }));
  // One more turn of the event loop lets queued work run, so a save that came late would show up
  // in the folder.
  QTest::qWait(0);
  EXPECT_TRUE(savedFiles().isEmpty());
  // The listener refers to locals of this test, so it is cancelled before they go.
  watch.cancel();
}

TEST_F(YmraExportDialogTest, FailuresSayWhyInTheWritersWords) {
  // A documents folder that cannot be made: the saver's own message.
  QFile blocker(path("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // blocker is a plain file, so no folder can be made beneath it, whatever rights the test runs
  // with.
  documentsFolder = path("blocker/Documents");
  addProject("p1", "The Vault");
  addChapter("d1", "Arrival", kVaultChapter);
  YmraExportProgressDialog& unwritable = open();
  ASSERT_TRUE(waitUntil([&] { return ended(unwritable); }));
  EXPECT_EQ(unwritable.titleLabel()->text(), "Export Failed");
  EXPECT_EQ(unwritable.statusLabel()->text(), "Export failed");
  // Only the start of the message is pinned; the text after it is left open.
  EXPECT_TRUE(unwritable.errorLabel()->text().startsWith("Failed to save file: "))
      << unwritable.errorLabel()->text().toStdString();

  // No project row has this id, so the error comes from loading and not from the folder, which
  // still cannot be written.
  auto* missing = new YmraExportProgressDialog({"nobody", "Nobody"}, services());
  showYmraExportDialog(&window, missing, currentAppTheme());
  ASSERT_TRUE(waitUntil([&] { return ended(*missing); }));
  EXPECT_EQ(missing->errorLabel()->text(), "Project not found");

  // A stored module setting of the wrong kind names what is wrong.
  ASSERT_TRUE(connection().execute(R"(UPDATE projects SET metadata = '{"ymra": {"moduleId": 7}}')"));
  // The folder is still blocked here, so this message also shows that the module id is checked
  // before saving. The stored 7 is a JSON number where text is wanted.
  YmraExportProgressDialog& wrongKind = open();
  ASSERT_TRUE(waitUntil([&] { return ended(wrongKind); }));
  EXPECT_EQ(wrongKind.errorLabel()->text(), "The project's module id is not text.");
}

TEST_F(YmraExportDialogTest, TheCompileStudiosPackagingCardOpensTheDialogForItsProject) {
  addProject("p1", "The Vault");
  addChapter("d1", "Arrival", kVaultChapter);
  auto preferences = std::make_shared<InMemoryPreferenceStore>();
  workspace::DesignThemeRepository themes(*preferences);
  CompileWrapperServices wrapperServices;
  wrapperServices.studio.db = &db();
  wrapperServices.studio.designThemes = &themes;
  // The studio hands over only a context widget, an id and a title; the dialog and its services
  // come from the fixture.
  wrapperServices.openModuleExport = [this](QWidget* context, const QString& projectId, const QString& title) {
    showYmraExportDialog(context, new YmraExportProgressDialog({projectId, title}, services()), currentAppTheme());
  };
  auto* wrapper = new CompileWrapper("p1", std::move(wrapperServices), &window);
  window.layout()->addWidget(wrapper);
  window.show();
  // The studio may not exist yet when the wrapper is shown, so the test waits for it before
  // reaching for its button.
  ASSERT_TRUE(waitUntil([&] { return wrapper->studio() != nullptr; }));
  QPushButton* button = wrapper->studio()->presetStep()->packagingButton();
  ASSERT_TRUE(button);
  EXPECT_EQ(button->text(), "Export YMRA (.ymra.zip)");
  QTest::mouseClick(button, Qt::LeftButton);
  // Looked up with no wait, so the click itself must open the dialog somewhere under the window.
  auto* d = window.findChild<YmraExportProgressDialog*>();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->run().input().projectId, "p1");
  // The wrapper was given only the id p1, so the title must have been read from the project row.
  EXPECT_EQ(d->run().input().projectTitle, "The Vault");
  ASSERT_TRUE(waitUntil([&] { return ended(*d); }));
  EXPECT_EQ(d->titleLabel()->text(), "Export Complete");
  EXPECT_EQ(savedFiles(), QStringList{"The_Vault.ymra.zip"});
}

}  // namespace
}  // namespace tellwick::exporting
