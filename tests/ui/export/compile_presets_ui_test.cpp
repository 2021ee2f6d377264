// The Preset step on a real encrypted database: saving, replacing, applying
// and deleting presets through the screen, the quick-export banner, the
// quick-start chips, the packaging card and the design-theme line.

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include "core/database/operations/export_preset_operations.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/database/table_test_support.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/vertical_stepper.h"
#include "features/export/data/repositories/compile_presets_repository.h"
#include "features/export/presentation/compile_documents_step.h"
#include "features/export/presentation/compile_preset_step.h"
#include "features/export/presentation/compile_screen.h"
#include "features/export/presentation/export_preview_screen.h"
#include "features/export/presentation/format_option_panels.h"
#include "platform/json/json.h"
#include "platform/fonts/font_registry.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::exporting {
namespace {

// Uses the id as the title too, so tests can find a tile by the same short word. The order is left
// to the caller, and the other values are the same for all documents.
binder::DocumentEntity presetsDoc(const char* id, int order) {
  binder::DocumentEntity d;
  d.id = id;
  d.projectId = "p1";
  d.title = id;
  d.sortOrder = order;
  d.wordCount = 10;
  d.content = "Text";
  return d;
}

class CompilePresetsUiTest : public testing::DatabaseTest {
 protected:
  // The base class opens the database first, since the table and the repository are built on it.
  void SetUp() override {
    DatabaseTest::SetUp();
    auto created = db().exportPresetsTable().createTable();
    ASSERT_TRUE(created.ok());
    repository = std::make_unique<CompilePresetsRepository>(db(), prefs);
  }
  // Taken down against the order of creation: the screen holds a plain pointer to the repository,
  // and the repository works on the database, so the user of each goes before the thing it uses.
  void TearDown() override {
    screen.reset();
    repository.reset();
    DatabaseTest::TearDown();
  }

  std::vector<binder::DocumentEntity> documents = {presetsDoc("d1", 0), presetsDoc("d2", 1)};

  // Documents, opener and theme name are read here, so a test must set them before calling. A
  // second call destroys the previous screen, which leaves references returned by earlier calls
  // dangling.
  CompileScreen& open(const QString& type = "novel") {
    CompileScreenArgs args;
    args.projectId = "p1";
    args.projectTitle = "Night Train";
    args.projectType = type;
    args.documents = documents;
    args.onCompile = [this](const CompileSettings& s) {
      compiled.push_back(s);
      // Starts a second quick export while the first is still inside its hand-off, for the test of
      // that case.
      if (reenter) screen->quickExport();
    };
    args.presetsRepository = repository.get();
    args.openModuleExport = opener;
    args.designThemeName = themeName;
    args.goToDesign = [this] { ++designVisits; };
    screen = std::make_unique<CompileScreen>(std::move(args));
    screen->resize(1000, 900);
    screen->show();
    return *screen;
  }

  // Types the name into the save dialog and presses Save; the dialog when it stays open.
  QPointer<SavePresetDialog> save(const QString& name) {
    // A QPointer turns null when the dialog is deleted, so callers read a false result as "the
    // dialog closed" and a true one as "it is still open".
    QPointer<SavePresetDialog> dialog = screen->showSavePresetDialog();
    // Selecting first makes the typed name replace whatever the field already holds.
    dialog->nameField()->selectAll();
    QTest::keyClicks(dialog->nameField(), name);
    // Typing an empty name sends no keys and would leave the old text in place, so the field is
    // cleared directly.
    if (name.isEmpty()) dialog->nameField()->clear();
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // deleteLater() takes effect only when the deferred delete event is handled. Without this line
    // a closed dialog would still look alive to the caller.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return dialog;
  }

  // Reads the table itself rather than the screen's list, so a check on these rows shows what was
  // really stored.
  std::vector<database::ExportPresetEntry> rows() {
    return database::ExportPresetOperations(db()).getPresetsByProject("p1").value();
  }

  // Declared ahead of the repository and the screen, which are built on it and so must not outlive
  // it.
  InMemoryPreferenceStore prefs;
  std::unique_ptr<CompilePresetsRepository> repository;
  std::unique_ptr<CompileScreen> screen;
  std::vector<CompileSettings> compiled;
  std::function<void(const QString&, const QString&)> opener;
  std::optional<QString> themeName;
  int designVisits = 0;
  bool reenter = false;
};

TEST_F(CompilePresetsUiTest, SaveReplaceApplyAndDelete) {
  CompileScreen& s = open();
  EXPECT_FALSE(s.quickExportBanner()->isVisibleTo(&s));
  EXPECT_FALSE(save("Manuscript"));
  EXPECT_TRUE(s.quickExportBanner()->isVisibleTo(&s));
  EXPECT_EQ(s.quickExportBanner()->nameLabel()->text(), "Last used: Manuscript");

  // Saving again under the same name after a change must overwrite the row: one row remains, and
  // its JSON carries the new font size.
  s.updateSettings(s.settings().copyWith({.fontSize = 14}));
  EXPECT_FALSE(save("Manuscript"));
  auto stored = rows();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].sortOrder, 0);
  // The preset's name goes into the stored copy of the settings; the settings on the screen keep
  // their own.
  EXPECT_EQ(stored[0].settingsJson, dumpJson(s.settings().copyWith({.name = "Manuscript"}).toJson()));
  EXPECT_EQ(s.settings().name, "Default") << "saving keeps the settings' own name";

  EXPECT_FALSE(save("B"));
  EXPECT_EQ(s.quickExportBanner()->nameLabel()->text(), "Last used: B");
  ASSERT_EQ(s.presetStep()->presetCards().size(), 2u);
  // The newest preset comes first, so saving "B" pushes "Manuscript" to index 1. The card indexes
  // used below depend on this order.
  EXPECT_EQ(s.presets()[1].name, "Manuscript");

  // An empty name leaves the dialog open and stores nothing.
  QPointer<SavePresetDialog> empty = save("");
  EXPECT_TRUE(empty);
  EXPECT_EQ(rows().size(), 2u);
  // Closes the dialog that the empty name left open, so that it does not stay over the screen for
  // the rest of the test.
  ModalLayer::openOver(&s)->finish();

  // Applying keeps the current selection and opens the Preview step.
  QTest::mouseClick(s.documentsStep()->tile("d2"), Qt::LeftButton);
  QTest::mouseClick(s.presetStep()->presetCards()[1], Qt::LeftButton);
  EXPECT_EQ(s.currentStep(), 3);
  EXPECT_EQ(s.settings().fontSize, 14);
  EXPECT_EQ(s.settings().includedDocumentIds, DocumentIdSet({"d1"}));
  EXPECT_EQ(s.stepper()->header(0)->accessibleName(), "Preset, Manuscript");
  EXPECT_FALSE(s.presetStep()->chip("Manuscript (PDF)")->isSelected()) << "a saved preset is applied";

  // Deleting another keeps the subtitle; deleting the applied one clears it.
  QTest::mouseClick(static_cast<PresetCard*>(s.presetStep()->presetCards()[0])->deleteButton(), Qt::LeftButton);
  EXPECT_EQ(s.stepper()->header(0)->accessibleName(), "Preset, Manuscript");
  QTest::mouseClick(s.presetStep()->presetCards()[0]->deleteButton(), Qt::LeftButton);
  EXPECT_EQ(s.stepper()->header(0)->accessibleName(), "Preset, Choose a starting point");
  EXPECT_TRUE(rows().empty());
  EXPECT_FALSE(s.quickExportBanner()->isVisibleTo(&s));
  EXPECT_FALSE(s.presetStep()->savedSection()->isVisibleTo(&s));
}

TEST_F(CompilePresetsUiTest, AFailedSaveKeepsTheOldRowsAndTheDialog) {
  CompileScreen& s = open();
  EXPECT_FALSE(save("A"));
  // The trigger refuses new rows except those named "A", so writing the old preset would still
  // pass and the new one fails. ABORT undoes just the failing statement, so other steps of the
  // same save have to be rolled back by the save itself for the old row to survive.
  ASSERT_TRUE(connection()
                  .execute("CREATE TRIGGER refuse BEFORE INSERT ON export_presets WHEN NEW.name <> 'A' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                  .ok());
  // The quote and the SQL words are part of the name. They must reach the table as plain data, and
  // the last check finds them there unchanged.
  QPointer<SavePresetDialog> dialog = save("a'); DROP TABLE export_presets;--");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->nameField()->text(), "a'); DROP TABLE export_presets;--");
  EXPECT_FALSE(dialog->failureText().isEmpty());
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].name, "A");
  ASSERT_TRUE(connection().execute("DROP TRIGGER refuse").ok());
  // Presses Save again in the same dialog without typing: the name kept after the failure is
  // enough for the retry to succeed.
  QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
  ASSERT_EQ(rows().size(), 2u);
  EXPECT_EQ(s.presets()[0].name, "a'); DROP TABLE export_presets;--");
}

TEST_F(CompilePresetsUiTest, QuickStartChipsAndTheTabletopExtras) {
  CompileScreen& plain = open();
  EXPECT_TRUE(plain.presetStep()->chip("Manuscript (PDF)")->isSelected());
  // chip() gives null for a label that is not offered, so a missing chip can be told from one that
  // is merely not selected.
  EXPECT_EQ(plain.presetStep()->chip("TTRPG Module (PDF)"), nullptr);
  EXPECT_EQ(plain.presetStep()->packagingCard(), nullptr);
  QTest::mouseClick(plain.presetStep()->chip("Quarto Document"), Qt::LeftButton);
  EXPECT_EQ(plain.settings().format, ExportFormat::markdown);
  EXPECT_EQ(plain.settings().markdownFlavor, MarkdownFlavor::quarto);
  EXPECT_EQ(plain.currentStep(), 3);
  // The format is Markdown in both cases, so it cannot decide alone which chip is selected; the
  // flavor has to be compared as well.
  EXPECT_FALSE(plain.presetStep()->chip("Markdown (.md)")->isSelected());
  EXPECT_TRUE(plain.presetStep()->chip("Quarto Document")->isSelected());
  EXPECT_EQ(plain.presetStep()->chip("Quarto Document")->toolTip(), "Quarto Document quick start preset");

  std::vector<std::pair<QString, QString>> opened;
  // Captures a local by reference, so no screen holding this opener may call it after the test
  // body ends. It must be set before open(), which copies it into the screen's arguments.
  opener = [&opened](const QString& id, const QString& title) { opened.emplace_back(id, title); };
  CompileScreen& tabletop = open("ttrpg_module");
  ASSERT_NE(tabletop.presetStep()->chip("TTRPG Module (PDF)"), nullptr);
  EXPECT_TRUE(tabletop.presetStep()->chip("TTRPG Module (PDF)")->isSelected());
  ASSERT_NE(tabletop.presetStep()->packagingButton(), nullptr);
  QTest::mouseClick(tabletop.presetStep()->packagingButton(), Qt::LeftButton);
  EXPECT_EQ(opened, (std::vector<std::pair<QString, QString>>{{"p1", "Night Train"}}));
  // Sets a font that no chip here would choose. The manuscript chip must change the layout and
  // leave "Lora", while the tabletop chip then overwrites it with its own font.
  tabletop.updateSettings(tabletop.settings().copyWith({.fontFamily = "Lora"}));
  QTest::mouseClick(tabletop.presetStep()->chip("Manuscript (PDF)"), Qt::LeftButton);
  EXPECT_EQ(tabletop.settings().layoutPresetId, "prose_manuscript_us");
  EXPECT_EQ(tabletop.settings().fontFamily, "Lora") << "only the tabletop chip sets a font";
  QTest::mouseClick(tabletop.presetStep()->chip("TTRPG Module (PDF)"), Qt::LeftButton);
  EXPECT_EQ(tabletop.settings().fontFamily, "Merriweather");

  opener = nullptr;
  EXPECT_EQ(open("ttrpg_module").presetStep()->packagingCard(), nullptr) << "no opener, no card";
}

TEST_F(CompilePresetsUiTest, QuickExportHandsOnTheNewestPresetOnce) {
  themeName = "Classic";
  CompileScreen& s = open();
  EXPECT_FALSE(save("Print"));
  // Changes the format after the save, so the preset says PDF and the screen says EPUB. The format
  // that arrives at the hand-off then tells which of the two was used.
  s.updateSettings(s.settings().copyWith({.format = ExportFormat::epub}));
  // Empties the selection on the screen. The hand-off takes the format from the preset but the
  // documents from the screen, so it arrives with no documents.
  QTest::mouseClick(s.documentsStep()->clearAllButton(), Qt::LeftButton);
  reenter = true;
  QTest::mouseClick(s.quickExportBanner()->quickExportButton(), Qt::LeftButton);
  ASSERT_EQ(compiled.size(), 1u) << "a second start from inside the hand-off does nothing";
  EXPECT_EQ(compiled[0].name, "Print");
  EXPECT_EQ(compiled[0].format, ExportFormat::pdf);
  EXPECT_TRUE(compiled[0].includedDocumentIds.isEmpty());
  EXPECT_EQ(s.settings().format, ExportFormat::epub) << "the screen's own settings stay";
  // Moves away from the first step, so that the Customize button has a visible change to make.
  s.openStep(2);
  QTest::mouseClick(s.quickExportBanner()->customizeButton(), Qt::LeftButton);
  EXPECT_EQ(s.currentStep(), 0);

  ASSERT_NE(s.designThemeLine(), nullptr);
  QTest::mouseClick(s.designThemeEditButton(), Qt::LeftButton);
  EXPECT_EQ(designVisits, 1);
}

// Run by hand: TELLWICK_SCREENSHOT_DIR=docs/screenshots ./test_export_ui --gtest_also_run_disabled_tests
TEST_F(CompilePresetsUiTest, DISABLED_Screenshots) {
  const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
  // Without a target folder the test skips itself, even when disabled tests are switched on.
  if (dir.isEmpty()) GTEST_SKIP();
  QDir().mkpath(dir);
  // Static, so the fonts stay registered until the program ends rather than until this test body
  // returns.
  static fonts::FontRegistry registry(fonts::defaultFontsDir());
  const auto doc = [](const char* id, const char* title, int order, binder::DocumentType type, int words,
                      const char* parent = nullptr) {
    binder::DocumentEntity d = presetsDoc(id, order);
    d.title = title;
    d.documentType = type;
    d.wordCount = words;
    // Having a parent also sets the depth to 1; the two have to agree for the entry to be nested
    // one level down.
    if (parent) {
      d.parentId = parent;
      d.depth = 1;
    }
    return d;
  };
  using binder::DocumentType;
  // The lines below change these entries by index, so a new document belongs at the end or those
  // indexes must be moved with it.
  documents = {doc("p1", "Part One: The Descent", 0, DocumentType::folder, 0),
               doc("c1", "The Gate Below", 0, DocumentType::chapter, 3200, "p1"),
               doc("s1", " Untitled Scene ", 1, DocumentType::scene, 0, "p1"),
               doc("c2", "Halls of Ash", 2, DocumentType::chapter, 2875, "p1"),
               doc("c3", "Appendix: Maps", 1, DocumentType::chapter, 410),
               doc("e1", "Ember Drake", 2, DocumentType::note, 120),
               doc("e2", "The Lantern Quest", 3, DocumentType::note, 260)};
  documents[0].isFolder = true;
  documents[0].metadata = nlohmann::json{{"sectionType", "part"}};
  documents[2].content = "";
  documents[3].status = binder::DocumentStatus::revised;
  documents[4].metadata = nlohmann::json{{"formatInclusion", "printOnly"}};
  documents[5].metadata = nlohmann::json{{"ymraEntityType", "stat_block"}};
  documents[6].metadata = nlohmann::json{{"ymraEntityType", "quest"}};
  // Gives text to entries 1 to 4 and keeps entry 2 empty. The folder and the two notes keep the
  // text from presetsDoc().
  for (int i = 1; i < 5; ++i) {
    documents[i].content = i == 2 ? "" : "The stair wound down into a dark that smelled of old smoke.\n"
                                         "Mara counted the steps, lost count, and began again.";
  }
  themeName = "Ember and Ash";
  opener = [](const QString&, const QString&) {};
  for (const auto& [name, mode] : {std::pair{"sepia", AppThemeMode::sepia}, std::pair{"dark", AppThemeMode::dark}}) {
    applyTheme(*qApp, AppTheme::getTheme(mode));
    // The second pass uses the same database, so the presets saved for the first theme are removed
    // and both sets of pictures start alike.
    ASSERT_TRUE(connection().execute("DELETE FROM export_presets").ok());
    CompileScreen& s = open("ttrpg_module");
    EXPECT_FALSE(save("Manuscript"));
    s.updateSettings(s.settings().copyWith({.format = ExportFormat::epub}));
    EXPECT_FALSE(save("eBook"));
    // "eBook" was saved last and is first in the list, so index 1 is "Manuscript". Applying it
    // opens the Preview step, and the next line goes back to the presets.
    s.applyPreset(s.presets()[1]);
    s.openStep(0);
    // The name is captured by an explicit copy because a structured binding cannot be captured
    // directly before C++20.
    const auto shot = [&, name = name](const char* what) {
      for (auto* bar : s.window()->findChildren<AppSnackBar*>()) bar->hide();
      s.setFocus();
      QTest::qWait(50);
      // Grows the screen to fit the open step: a stepper hint of 900 gives a height of 1100, and a
      // hint of 400 gives 600, which is raised to 700. The waits around it let the layout settle
      // before the picture is taken.
      s.resize(1000, std::max(700, s.stepper()->sizeHint().height() + 200));
      QTest::qWait(50);
      s.grab().save(QString("%1/compile-%2-%3.png").arg(dir, what, name));
    };
    shot("presets");
    s.updateSettings(s.settings().copyWith({.statusFilter = QStringList{"draft"}}));
    s.openStep(1);
    QTest::mouseClick(s.documentsStep()->compendiumHeader(), Qt::LeftButton);
    shot("documents");
    // Lifts the draft filter again, which was meant for the documents picture and would otherwise
    // narrow the next one.
    s.updateSettings(s.settings().copyWith({.statusFilter = QStringList{}}));
    s.openStep(3);
    shot("health");
    // shot() may have made the screen much taller, so a fixed size is restored before the preview
    // opens.
    s.resize(1000, 800);
    ExportPreviewScreen* preview = s.openPreview();
    preview->nextPage();
    preview->nextPage();
    preview->setFocus();
    QTest::qWait(50);
    preview->grab().save(QString("%1/compile-device-preview-%2.png").arg(dir, name));
    preview->closePage();
  }
}

}  // namespace
}  // namespace tellwick::exporting
