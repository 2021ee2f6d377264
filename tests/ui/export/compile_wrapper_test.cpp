// The compile route as a writer meets it: loading, the error view and its
// Retry, the hand-off (design theme, pre-compile snapshots, the dialog), and
// the export progress dialog in each state with its buttons, the file
// manager and the rule that only its buttons close it.

#include <gtest/gtest.h>

#include <QDir>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "core/utils/app_snack_bar.h"
#include "core/widgets/modal_layer.h"
#include "features/export/presentation/compile_screen.h"
#include "features/export/presentation/export_preview_screen.h"
#include "platform/paths/app_paths.h"
#include "ui/export/compile_route_support.h"

namespace tellwick::exporting {
namespace {

using testing::CompileRouteTest;
using testing::kChapterOneJson;
using tellwick::testing::waitUntil;

// Skips hidden bars, since one that has been dismissed can still be a child of the window.
QStringList snackBarTexts(const QWidget& window) {
  QStringList texts;
  for (const AppSnackBar* bar : window.findChildren<AppSnackBar*>()) {
    if (bar->isVisible()) texts << bar->text();
  }
  return texts;
}

TEST_F(CompileRouteTest, LoadingThenTheStudioOrTheErrorWithRetry) {
  // Built by hand because openRoute waits for the load to end, and this test has to see the
  // loading view before the event loop runs.
  wrapper = new CompileWrapper("missing", services(), &window);
  window.layout()->addWidget(wrapper);
  window.show();
  EXPECT_TRUE(wrapper->isLoading());
  EXPECT_EQ(wrapper->currentView(), wrapper->loadingView());
  ASSERT_TRUE(waitUntil([&] { return !wrapper->isLoading(); }));
  EXPECT_EQ(wrapper->currentView(), wrapper->errorView());
  EXPECT_EQ(wrapper->errorLabel()->text(), "Project not found");
  EXPECT_EQ(wrapper->retryButton()->text(), "Retry");

  // Retry shows the loading view first, then the outcome: the error again...
  QTest::mouseClick(wrapper->retryButton(), Qt::LeftButton);
  EXPECT_EQ(wrapper->currentView(), wrapper->loadingView());
  // Retry has to clear the old error at once, or it would still be reported while the new load is
  // running.
  EXPECT_FALSE(wrapper->error());
  ASSERT_TRUE(waitUntil([&] { return !wrapper->isLoading(); }));
  EXPECT_EQ(wrapper->currentView(), wrapper->errorView());

  // ...or, once the project exists, the studio with the loaded values.
  database::ProjectsTableCompanion project;
  // Uses the id the wrapper was built with, so the same page finds the project on its next Retry.
  project.id = "missing";
  project.title = "Found";
  project.projectType = "screenplay";
  ASSERT_TRUE(database::ProjectOperations(db()).insertProject(project).ok());
  QTest::mouseClick(wrapper->retryButton(), Qt::LeftButton);
  EXPECT_EQ(wrapper->currentView(), wrapper->loadingView());
  // Waits for the studio itself, because the end of loading would also be reached through the
  // error view.
  ASSERT_TRUE(waitUntil([&] { return wrapper->studio() != nullptr; }));
  EXPECT_EQ(wrapper->currentView(), wrapper->studio());
  EXPECT_EQ(wrapper->studio()->settings().customTitle, QStringLiteral("Found"));
  EXPECT_EQ(wrapper->studio()->settings().titlePageData->creditLine, QStringLiteral("Written by"));
}

TEST_F(CompileRouteTest, HandOffSnapshotsEveryIncludedDocumentWithContentThatChanged) {
  addProject("p1", "My Book");
  // One document for each case: included with content, included but empty, and excluded with
  // content. Only the first may get a snapshot.
  addDocument("full", "One", kChapterOneJson, true, 0);
  addDocument("empty", "Two", "", true, 1);
  addDocument("excluded", "Three", "Left out", false, 2);
  CompileWrapper& w = openRoute("p1");
  ASSERT_TRUE(w.studio());
  CompileSettings settings = w.studio()->settings();
  // An id without a document, as a deleted one might leave behind. It must neither stop the
  // compile nor be dropped from the settings the dialog receives.
  settings.includedDocumentIds.insert("no-such-document");

  // The dialog is up and the snapshots are stored when this returns, so the checks below need no
  // waiting.
  w.handleCompile(settings);
  ExportProgressDialog* first = dialog();
  ASSERT_TRUE(first);
  // Without a theme the dialog gets exactly the studio's settings, and every document.
  EXPECT_EQ(first->input().settings, settings);
  EXPECT_EQ(first->input().documents.size(), 3u);
  EXPECT_EQ(first->input().projectTitle, "My Book");
  // Reads the repository afresh at each call, so the same lambda serves before and after the
  // second compile.
  const auto names = [&](const char* id) {
    std::vector<std::string> out;
    auto stored = snapshotRepository->getSnapshots(id);
    for (const auto& s : stored.value()) out.push_back(s.name);
    return out;
  };
  EXPECT_EQ(names("full"), std::vector<std::string>{"Pre-compile Mar 5, 2031 at 9:07 PM"});
  EXPECT_TRUE(names("empty").empty());
  EXPECT_TRUE(names("excluded").empty());
  // The first dialog has to be finished and gone before the second compile, or dialog() could
  // return the old one.
  waitForOutcome();
  closeDialog();

  // Unchanged since that snapshot: the next compile takes none.
  w.handleCompile(settings);
  EXPECT_EQ(names("full").size(), 1u);
  EXPECT_TRUE(names("empty").empty());
  waitForOutcome();
}

TEST_F(CompileRouteTest, TheExportSavesWhereTheWriterChoosesAndTheNextDialogOpensThere) {
  addProject("p1", "My Book");
  addDocument("full", "One", kChapterOneJson, true, 0);
  QStringList suggested;
  // The reply of the save dialog, captured by reference so that it can change between compiles.
  // Empty stands for Cancel.
  std::optional<QString> answer;
  CompileWrapperServices s = services();
  // services() leaves the preferences unset; with them the route can remember the chosen folder,
  // and the third compile of this project depends on it.
  s.preferences = preferences;
  s.chooseSavePath = [&](QWidget*, const QString& path) {
    suggested << path;
    return answer;
  };
  wrapper = new CompileWrapper("p1", std::move(s), &window);
  window.layout()->addWidget(wrapper);
  window.show();
  ASSERT_TRUE(waitUntil([&] { return wrapper->studio() != nullptr; }));
  const CompileSettings settings = wrapper->studio()->settings();
  // Taken from the function that names exports, so the checks on the suggested path are about its
  // folder and do not repeat the naming rules.
  const QString name = exportFileNameFor(QStringLiteral("My Book"), settings.format, settings.markdownFlavor);

  // Cancelled: no export and no snapshot. The dialog opens in the exports'
  // own folder, made for it, never in the folder of the library's files.
  const QString exports = QDir(documentsDir()).filePath(QStringLiteral("Tellwick Exports"));
  wrapper->handleCompile(settings);
  ASSERT_EQ(suggested.size(), 1);
  EXPECT_EQ(suggested[0], QDir(exports).filePath(name));
  EXPECT_TRUE(QFileInfo(exports).isDir());
  EXPECT_FALSE(dialog());
  EXPECT_TRUE(snapshotRepository->getSnapshots("full").value().empty());

  const QString folder = path("Chosen");
  QDir().mkpath(folder);
  // Differs from the suggested name on purpose, to tell the name the writer typed from the one the
  // route proposes.
  answer = QDir(folder).filePath(QStringLiteral("For Ana.pdf"));
  wrapper->handleCompile(settings);
  ExportProgressDialog* d = waitForOutcome();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->shownState().savedFilePath, answer);
  EXPECT_TRUE(QFileInfo::exists(*answer));
  closeDialog();

  // Again into the same name: the earlier file stays, the new one is numbered.
  wrapper->handleCompile(settings);
  d = waitForOutcome();
  ASSERT_TRUE(d);
  // The save path callback answers with the same path again, and the saver adds " (1)" before the
  // extension so that the existing file is not overwritten.
  EXPECT_EQ(d->shownState().savedFilePath, QDir(folder).filePath(QStringLiteral("For Ana (1).pdf")));
  closeDialog();
  // What is remembered is the folder and not the file name: the dialog proposes the project's own
  // name again and not "For Ana.pdf".
  EXPECT_EQ(suggested.last(), QDir(folder).filePath(name));

  // The folder is this project's: another project still starts in the exports' folder.
  addProject("p2", "My Book");
  answer.reset();
  CompileWrapperServices other = services();
  other.preferences = preferences;
  other.chooseSavePath = [&](QWidget*, const QString& path) {
    suggested << path;
    return answer;
  };
  // The fixture deletes just the wrapper its pointer holds at the end, so the first one has to go
  // before the pointer is reused.
  delete wrapper;
  wrapper = new CompileWrapper("p2", std::move(other), &window);
  window.layout()->addWidget(wrapper);
  ASSERT_TRUE(waitUntil([&] { return wrapper->studio() != nullptr; }));
  // The answer is empty again, so no dialog opens and there is no run to wait for.
  wrapper->handleCompile(wrapper->studio()->settings());
  EXPECT_EQ(suggested.last(), QDir(exports).filePath(name));
}

// The device preview of a PDF is the file the export writes: its pages, as
// many as the saved file has, and no file of its own.
TEST_F(CompileRouteTest, ThePdfPreviewIsTheSavedFilesPages) {
  addProject("p1", "My Book");
  // One heading and 40 paragraphs, p0 to p39. Each paragraph brings its own leading comma, and the
  // closing brackets are added after the loop.
  std::string body = R"({"version":1,"nodes":[{"id":"h","type":"header1","text":{"text":"Chapter","spans":[]}})";
  for (int i = 0; i < 40; ++i) {
    body += R"(,{"id":"p)" + std::to_string(i) +
            R"(","type":"paragraph","text":{"text":"The tide came in over the sand and the lamps went out one by one along the harbour wall.","spans":[]}})";
  }
  body += "]}";
  // The same long text twice, with a title page, is enough for more than two pages; a page count
  // that small could agree with the saved file by chance.
  addDocument("one", "One", body, true, 0);
  addDocument("two", "Two", body, true, 1);
  CompileWrapper& w = openRoute("p1");
  ASSERT_TRUE(w.studio());
  w.studio()->updateSettings(w.studio()->settings().copyWith({.format = ExportFormat::pdf, .includeTitlePage = true}));
  ExportPreviewScreen* preview = w.studio()->openPreview();
  ASSERT_TRUE(preview);
  // The preview compiles a real PDF, so it is given up to a minute.
  ASSERT_TRUE(waitUntil([&] { return preview->showsCompiledPages(); }, 60000));
  const int shown = preview->pageCount();
  EXPECT_GT(shown, 2);
  EXPECT_EQ(preview->pageLabel()->text(), QStringLiteral("Page 1 of %1").arg(shown));
  EXPECT_TRUE(QDir(documentsFolder).entryList(QDir::Files).isEmpty()) << "the preview wrote a file";

  // Its Export hands on the same settings; the saved file has those pages.
  QTest::mouseClick(preview->exportButton(), Qt::LeftButton);
  ExportProgressDialog* d = waitForOutcome();
  ASSERT_TRUE(d);
  ASSERT_TRUE(d->shownState().savedFilePath);
  QPdfDocument saved;
  // The page count means something only once the file has loaded without an error, so a failed
  // load stops the test here.
  ASSERT_EQ(saved.load(*d->shownState().savedFilePath), QPdfDocument::Error::None);
  EXPECT_EQ(saved.pageCount(), shown);
  closeDialog();
}

TEST_F(CompileRouteTest, TheDesignThemeOverridesTypographyAndKeepsUnsetMargins) {
  addProject("p1", "My Book");
  addDocument("full", "One", kChapterOneJson, true, 0);
  workspace::DesignTheme theme;
  theme.name = QStringLiteral("Gaslight");
  theme.bodyFontFamily = QStringLiteral("Lora");
  theme.fontSize = 11.5;
  theme.lineHeight = 1.3;
  theme.sceneBreakOrnament = workspace::SceneBreakOrnament::fleuron;
  // Unset margins, unlike zero ones, mean that the theme has no opinion and the studio's values
  // must survive.
  theme.marginTop = theme.marginBottom = theme.marginInside = theme.marginOutside = std::nullopt;
  // Stored before the page is opened, because the route takes up the active theme of the project
  // while it loads.
  ASSERT_TRUE(themes->saveActiveTheme("p1", theme).ok());
  CompileWrapper& w = openRoute("p1");
  ASSERT_TRUE(w.studio());
  // Four different margins, so that two of them swapped would be noticed. Scene breaks are off, so
  // finding them on later shows that the theme's ornament turned them on.
  w.studio()->updateSettings(w.studio()->settings().copyWith(
      {.margins = CompileMargins{10, 20, 30, 40}, .sceneBreaks = false}));
  // Copied before the export, so that the dialog's settings are compared with what the studio held
  // and not with anything the hand-off changed.
  const CompileSettings studio = w.studio()->settings();

  // Through the studio's own Export button.
  w.studio()->openStep(3);
  QTest::mouseClick(w.studio()->exportButton(), Qt::LeftButton);
  ExportProgressDialog* d = dialog();
  ASSERT_TRUE(d);
  const CompileSettings& got = d->input().settings;
  EXPECT_EQ(got.margins, studio.margins);
  EXPECT_EQ(got.fontFamily, "Lora");
  EXPECT_EQ(got.fontSize, 11.5);
  EXPECT_EQ(got.lineHeight, 1.3);
  // The fleuron ornament becomes the character U+2767 as the scene break marker. The marker would
  // not be printed with scene breaks off, which is why the flag has to change with it.
  EXPECT_EQ(got.sceneBreakMarker, QString::fromUtf8("\u2767"));
  EXPECT_TRUE(got.sceneBreaks);
  EXPECT_EQ(d->input().designTheme->name, "Gaslight");
  waitForOutcome();
}

TEST_F(CompileRouteTest, NothingIncludedFailsAndRetryStartsAgainFromTheBeginning) {
  addProject("p1", "My Book");
  addDocument("excluded", "One", kChapterOneJson, false, 0);
  CompileWrapper& w = openRoute("p1");
  w.handleCompile(w.studio()->settings());
  ExportProgressDialog* d = dialog();
  ASSERT_TRUE(d);
  // Describes the whole failed state once, so that the state after Retry is held to exactly the
  // same checks. The status stays at "Preparing export..." because the run stops before its next
  // stage.
  const auto expectFailed = [&] {
    EXPECT_EQ(d->titleLabel()->text(), "Export Failed");
    EXPECT_EQ(d->statusLabel()->text(), "Preparing export...");
    EXPECT_TRUE(d->errorBox()->isVisible());
    EXPECT_EQ(d->errorLabel()->text(), "No documents selected for export");
    EXPECT_TRUE(d->closeButton()->isVisible());
    EXPECT_TRUE(d->retryButton()->isVisible());
    EXPECT_FALSE(d->cancelButton()->isVisible());
    EXPECT_FALSE(d->showInFolderButton()->isVisible());
    EXPECT_FALSE(d->progressBar()->isVisible());
  };
  // No waiting here: with nothing to export, the first run has failed by the time the dialog is
  // shown.
  expectFailed();

  QTest::mouseClick(d->retryButton(), Qt::LeftButton);
  // Retry answers later than the first run did, so the starting state can be seen: the old error
  // is hidden, progress is back at 0 and Cancel has returned.
  EXPECT_EQ(d->titleLabel()->text(), "Exporting...");
  EXPECT_EQ(d->statusLabel()->text(), "Preparing export...");
  EXPECT_TRUE(d->progressBar()->isVisible());
  EXPECT_EQ(d->progressBar()->value(), 0);
  EXPECT_TRUE(d->cancelButton()->isVisible());
  EXPECT_FALSE(d->errorBox()->isVisible());
  ASSERT_TRUE(waitUntil([&] { return d->shownState().phase == ExportPhase::error; }));
  expectFailed();
}

TEST_F(CompileRouteTest, SuccessShowsTheSavedFileAndRevealsIt) {
  addProject("p1", "My Book");
  addDocument("full", "One", kChapterOneJson, true, 0);
  CompileWrapper& w = openRoute("p1");
  w.handleCompile(w.studio()->settings().copyWith({.format = ExportFormat::markdown}));
  ExportProgressDialog* d = waitForOutcome();
  ASSERT_TRUE(d);
  // The title "My Book" becomes My_Book, and Markdown without the Quarto flavor gives .md.
  const QString saved = QDir(documentsFolder).filePath("My_Book.md");
  EXPECT_EQ(d->titleLabel()->text(), "Export Complete");
  EXPECT_EQ(d->statusLabel()->text(), "Saved to " + saved);
  EXPECT_TRUE(d->savedBox()->isVisible());
  EXPECT_EQ(d->savedPathLabel()->text(), saved);
  EXPECT_TRUE(d->showInFolderButton()->isVisible());
  EXPECT_TRUE(d->closeButton()->isVisible());
  EXPECT_FALSE(d->retryButton()->isVisible());
  EXPECT_EQ(d->progressBar()->isVisible(), false);

  QTest::mouseClick(d->showInFolderButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return revealer->paths.size() == 1; }));
  EXPECT_EQ(revealer->paths[0], saved);
  // The revealer records the path at once but queues its answer, so this gives the answer time to
  // arrive before the absence of a message is checked.
  QTest::qWait(20);
  EXPECT_TRUE(snackBarTexts(window).isEmpty());
  EXPECT_EQ(dialog(), d) << "the dialog stays open";

  // Read at the next reveal, so the same dialog now gets a failure and has to tell the writer
  // where the file is.
  revealer->succeeds = false;
  QTest::mouseClick(d->showInFolderButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !snackBarTexts(window).isEmpty(); }));
  EXPECT_EQ(snackBarTexts(window),
            QStringList{"Unable to open the export folder automatically. File saved to: " + saved});
}

TEST_F(CompileRouteTest, ItsButtonsAndEscapeCloseTheFinishedDialog) {
  addProject("p1", "My Book");
  addDocument("full", "One", kChapterOneJson, true, 0);
  CompileWrapper& w = openRoute("p1");
  w.handleCompile(w.studio()->settings().copyWith({.format = ExportFormat::plainText}));
  ExportProgressDialog* d = waitForOutcome();
  ASSERT_TRUE(d);
  // The layer that lies over the window behind the dialog. It receives the presses that miss the
  // dialog, and the Escape key in the second half of the test.
  ModalLayer* layer = ModalLayer::openOver(d);
  ASSERT_TRUE(layer);
  // A press on the backdrop leaves it open.
  QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
  // Closing may take a turn of the event loop, so a dialog that did close would be gone after this
  // wait.
  QTest::qWait(20);
  EXPECT_EQ(dialog(), d);
  EXPECT_TRUE(d->isVisible());
  QTest::mouseClick(d->closeButton(), Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return dialog() == nullptr; }));

  // Escape closes "Export Complete", on the focused button and on the layer.
  for (const bool onLayer : {false, true}) {
    w.handleCompile(w.studio()->settings().copyWith({.format = ExportFormat::plainText}));
    ExportProgressDialog* done = waitForOutcome();
    ASSERT_TRUE(done);
    ASSERT_EQ(done->titleLabel()->text(), "Export Complete");
    QWidget* target = onLayer ? static_cast<QWidget*>(ModalLayer::openOver(done))
                              : (QApplication::focusWidget() ? QApplication::focusWidget() : done);
    ASSERT_TRUE(target);
    QTest::keyClick(target, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return dialog() == nullptr; })) << onLayer;
  }
}

// The studio comes a turn after its page, opened by a key from the window's
// top bar: the keys go to its first step, with the ring. Escape on "Export
// Complete", opened while the save dialog (another window) had the keys,
// gives them back to the control that was focused, ring and all.
TEST_F(CompileRouteTest, TheStudioTakesTheKeysAndExportCompleteGivesThemBack) {
  addProject("p1", "My Book");
  addDocument("full", "One", kChapterOneJson, true, 0);
  auto* topBar = new QPushButton(QStringLiteral("Back to Projects"), &window);
  window.layout()->addWidget(topBar);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  topBar->setFocus();
  // Pressed before the wrapper exists, so the studio arrives in a window that was last used by
  // keyboard, which is what the focus ring depends on.
  QTest::keyClick(topBar, Qt::Key_Control);
  CompileWrapperServices s = services();
  const QString folder = path("Chosen");
  QDir().mkpath(folder);
  // Opens a real second window that takes the activation and the focus, then destroys it on
  // return, since it lives on the stack. The export dialog therefore opens while the main window
  // does not have the keys.
  s.chooseSavePath = [folder](QWidget*, const QString&) -> std::optional<QString> {
    QWidget saveDialog;
    auto* name = new QLineEdit(&saveDialog);
    saveDialog.show();
    saveDialog.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&saveDialog));
    name->setFocus();
    return QDir(folder).filePath(QStringLiteral("book.txt"));
  };
  wrapper = new CompileWrapper("p1", std::move(s), &window);
  window.layout()->addWidget(wrapper);
  wrapper->show();
  ASSERT_TRUE(waitUntil([&] { return wrapper->studio() != nullptr; }));
  // Kept as a pointer so that the end of the test can ask for this very widget and not merely one
  // like it.
  QWidget* firstStep = QApplication::focusWidget();
  ASSERT_TRUE(firstStep);
  EXPECT_EQ(firstStep->accessibleName(), QStringLiteral("Preset, Choose a starting point"));
  EXPECT_TRUE(window.testAttribute(Qt::WA_KeyboardFocusChange));

  wrapper->handleCompile(wrapper->studio()->settings().copyWith({.format = ExportFormat::plainText}));
  // The save dialog's window is gone but the main one is not active by itself, and without an
  // active window there would be no focus widget to send Escape to.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ExportProgressDialog* done = waitForOutcome();
  ASSERT_TRUE(done);
  ASSERT_EQ(done->titleLabel()->text(), "Export Complete");
  ASSERT_TRUE(QApplication::focusWidget());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr; }));
  EXPECT_EQ(QApplication::focusWidget(), firstStep);
  EXPECT_TRUE(window.testAttribute(Qt::WA_KeyboardFocusChange));
}

TEST_F(CompileRouteTest, CancelClosesWhileTheRunGoesOnAndSaves) {
  addProject("p1", "My Book");
  addDocument("full", "One", kChapterOneJson, true, 0);
  CompileWrapper& w = openRoute("p1");
  // Set before the compile starts, so the writer is sure to stop at the gate and the dialog stays
  // at "Generating Markdown..." long enough to be read.
  writers->gated = true;
  w.handleCompile(w.studio()->settings().copyWith({.format = ExportFormat::markdown}));
  ExportProgressDialog* d = dialog();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->titleLabel()->text(), "Exporting...");
  EXPECT_EQ(d->statusLabel()->text(), "Generating Markdown...");
  EXPECT_EQ(d->progressBar()->value(), 200);
  EXPECT_TRUE(d->cancelButton()->isVisible());
  EXPECT_FALSE(d->closeButton()->isVisible());
  QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr; }));

  // Released only after the dialog has gone, so the file that appears next must come from a run
  // that outlived it.
  writers->gate.release();
  const QString saved = QDir(documentsFolder).filePath("My_Book.md");
  EXPECT_TRUE(waitUntil([&] { return QFile::exists(saved); }, 10000));
  // A message about the finished run would come after the file, so the check allows a moment for
  // one. A writer who cancelled is told nothing.
  QTest::qWait(50);
  EXPECT_TRUE(snackBarTexts(window).isEmpty());
}

TEST_F(CompileRouteTest, AFontWarningShowsAsAWarningWhileTheDialogIsOpen) {
  addProject("p1", "My Book");
  addDocument("full", "One", kChapterOneJson, true, 0);
  // Set before the run; exportPdf of the wrapped writers puts it on the finished result. The
  // compile below keeps the studio's default format, PDF, the only one that carries this warning
  // here.
  writers->fontWarning = QStringLiteral("\"Nowhere Sans\" is not available; the book uses Inter.");
  CompileWrapper& w = openRoute("p1");
  w.handleCompile(w.studio()->settings());
  ExportProgressDialog* d = waitForOutcome();
  ASSERT_TRUE(d);
  // The warning does not turn the export into a failure: the dialog reports success and the
  // message appears beside it.
  EXPECT_EQ(d->titleLabel()->text(), "Export Complete");
  ASSERT_TRUE(waitUntil([&] { return !snackBarTexts(window).isEmpty(); }));
  EXPECT_EQ(snackBarTexts(window), QStringList{*writers->fontWarning});
  const auto bars = window.findChildren<AppSnackBar*>();
  EXPECT_EQ(bars.back()->level(), SnackBarLevel::warning);
}

}  // namespace
}  // namespace tellwick::exporting
