/*
 * Drives the layout editor screen over a database file and checks what the user sees together with
 * what is stored. The fixture creates four tables and two empty documents; services() builds the
 * callbacks and the store handed to the editor, open() shows it in a shared window, and the tests
 * then act through toolbar, menus, keys and dialogs. Events have to be pumped with settle() after
 * an action before its result is read, because store writes come back as futures. Some results are
 * cross-checked with outside programs that read the database, the PDF or the exported JSON. Plain
 * tests at the end cover restacking, file names and template parsing without a window.
 */
#include <gmock/gmock.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/icon_button.h"
#include "features/page_layout/data/repositories/layout_repository.h"
#include "features/page_layout/presentation/screens/layout_editor_screen.h"
#include "features/page_layout/presentation/widgets/layout_properties_panel.h"
#include "features/page_layout/presentation/widgets/layout_toolbar.h"
#include "features/page_layout/presentation/widgets/template_picker_dialog/template_picker_dialog.h"
#include "features/workspace/domain/entities/design_theme_presets.h"
#include "layout_fixture_pages.h"
#include "layout_panel_test_support.h"
#include "support/outside_programs.h"

namespace tellwick::page_layout {
namespace {

using ::testing::ElementsAre;

// Holds one window per test, which owns the editor widgets as Qt children, and the fields through
// which the service callbacks report back. The callbacks capture this fixture, so they must not
// outlive it.
class LayoutEditorScreenTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    createTable(db().layoutPages());
    createTable(db().layoutElements());
    createTable(db().layoutTemplates());
    // Both documents start without pages, since opening one in the editor writes its first page. A
    // test that needs an untouched document a second time in the same database takes d2.
    for (const char* id : {"d1", "d2"}) {
      database::DocumentsTableCompanion c;
      c.id = id;
      c.projectId = "p1";
      c.title = "Chapter";
      c.content = "";
      // A failed assertion here leaves SetUp before the window is made; the test framework then
      // skips the test body but still runs TearDown, where resetting the null pointer does
      // nothing.
      ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
    }
    window_ = std::make_unique<QWidget>();
    window_->resize(1280, 800);
  }
  // The window goes first because its child widgets hold a store and callbacks that refer to db(),
  // which belongs to the base fixture and has to be there until they are destroyed.
  void TearDown() override {
    window_.reset();
    DatabaseTest::TearDown();
  }

  // Returns a fresh set on each call, so a test can replace a member before passing it to open().
  // The tabletop flag is copied into its callback and answers the same for any project.
  LayoutEditorScreenServices services(bool tabletop = false) {
    LayoutEditorScreenServices s;
    s.activeTheme = [](const QString&) -> std::optional<workspace::DesignTheme> { return std::nullopt; };
    s.isTabletop = [tabletop](const QString&) { return tabletop; };
    s.store = std::make_shared<RepositoryLayoutStore>(db());
    s.templates = [this](const QString& projectId) { return LayoutRepository(db()).getTemplatesForProject(projectId); };
    s.timers = clock_;
    s.backToDesign = [this](const QString& projectId) { wentBackTo_ = projectId; };
    // Stands in for the file dialog. It notes the suggested name and returns chosenPath_ as it is
    // at the time of the call, so a test can set the path after the screen is open; until then it
    // returns no path.
    s.chooseSavePath = [this](QWidget*, const QString&, const QString& suggested, const QString&) {
      suggested_ = suggested;
      return chosenPath_;
    };
    return s;
  }
  // Opens the route's page for a document and waits for the editor.
  LayoutEditorScreen* open(LayoutEditorScreenServices s, const QString& documentId = QStringLiteral("d1")) {
    // The window is the parent and therefore the owner, so callers don't delete what they get
    // back. The window has no layout, which is why the wrapper is given its size by hand.
    auto* wrapper = new LayoutEditorWrapper(QStringLiteral("p1"), documentId, std::move(s), window_.get());
    wrapper->resize(window_->size());
    window_->show();
    // Qt reports a focus widget only for the active window, and press() sends its keys to that
    // widget.
    QApplication::setActiveWindow(window_.get());
    settle();
    EXPECT_FALSE(wrapper->isLoading());
    // May be null if the editor never came up, so callers assert on it before use.
    return wrapper->screen();
  }
  // Pumps the event loop a fixed number of rounds instead of waiting for a signal. One round would
  // not do, since handling one event can queue others, such as a finished write that leads to a
  // reload and then to a repaint.
  static void settle() {
    for (int i = 0; i < 300; ++i) QCoreApplication::processEvents();
  }
  // Reads through a new repository over the database and not from the editor's state, so a change
  // that was shown but not written makes the test fail. stored() does the same for elements.
  std::vector<LayoutPage> pages(const QString& documentId = QStringLiteral("d1")) {
    return LayoutRepository(db()).getPagesForDocument(documentId).value();
  }
  std::vector<LayoutElement> stored(const QString& pageId) {
    return LayoutRepository(db()).getElementsForPage(pageId).value();
  }
  // Finds the messages that exist as descendants of the window right now, so it is called after
  // settle() and before anything that could take a message down.
  QStringList snackTexts() const {
    QStringList out;
    for (AppSnackBar* bar : window_->findChildren<AppSnackBar*>()) out << bar->text();
    return out;
  }
  // Triggers the action whose text equals the label. A label that matches nothing adds nothing and
  // raises no failure here; callers notice it by counting elements afterwards.
  void addFromMenu(LayoutEditorScreen* screen, const QString& label) {
    for (QAction* a : screen->toolbar()->addElementMenu()->actions()) {
      if (a->text() == label) a->trigger();
    }
    settle();
  }
  void press(LayoutEditorScreen* screen, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Keys go where a real keyboard would send them, to the focused widget, and to the canvas only
    // if nothing has focus. The text field test depends on this.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : screen->canvas();
    QTest::keyClick(target, key, modifiers);
    settle();
  }
  // Runs one counting query in a separate process, so the answer comes from the database file and
  // can't come from a cache or an open transaction of the test's own connection.
  int countOutside(const QString& sql) {
    const auto run = testing::runOutsideProgram(
        "sqlcipher", {"-cmd", QString::fromStdString(keyPragma()), path("tables.db"), sql}, "sqlcipher");
    EXPECT_TRUE(run);
    // No real count is negative, so -1 can't match an expected number by chance.
    if (!run) return -1;
    EXPECT_EQ(run->exitCode, 0) << run->errors.toStdString();
    return QString::fromUtf8(run->output).trimmed().toInt();
  }

  // Shared with the screen through services(), so both refer to the same clock.
  std::shared_ptr<panel_testing::HandClock> clock_ = std::make_shared<panel_testing::HandClock>();
  std::unique_ptr<QWidget> window_;
  QString wentBackTo_;
  QString suggested_;
  std::optional<QString> chosenPath_;
};

// Checks the frame the editor puts on a new document's first page. Each case uses its own
// document, as the first case leaves a page behind that would keep d1 from counting as empty.
TEST_F(LayoutEditorScreenTest, AnEmptyDocumentGetsItsFirstFlowFrameOnThePageOfItsProjectKind) {
  struct Case {
    const char* documentId;
    bool tabletop;
    const char* size;
    QRectF frame;
  };
  // Sizes are in points, 72 to the inch. A 6 x 9 inch page is 432 x 648, and margins of 63 and 54
  // across and 54 twice down leave 315 x 540. The 8.5 x 11 inch page is 612 x 792 and leaves 495 x
  // 684.
  for (const Case& c : {Case{"d1", false, "6.0 x 9.0 in", QRectF(63, 54, 315, 540)},
                        Case{"d2", true, "8.5 x 11.0 in", QRectF(63, 54, 612 - 63 - 54, 792 - 108)}}) {
    SCOPED_TRACE(c.size);
    LayoutEditorScreen* screen = open(services(c.tabletop), QString::fromLatin1(c.documentId));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->shownBody(), QStringLiteral("editor"));
    const auto all = pages(QString::fromLatin1(c.documentId));
    ASSERT_EQ(all.size(), 1u);
    const auto elements = stored(all[0].id);
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].type, LayoutElementType::flowContent);
    EXPECT_EQ(QRectF(elements[0].x, elements[0].y, elements[0].width, elements[0].height), c.frame);
    // The order of these texts matters to other tests, which pick them by position: 0 is the page,
    // 1 the size, 2 the selection and 3 the element count.
    EXPECT_THAT(screen->statusTexts(),
                ElementsAre(QStringLiteral("Page 1 of 1"), QString::fromLatin1(c.size), QStringLiteral("0 elements selected"),
                            QStringLiteral("1 element on page")));
    // Destroying the parent takes the screen with it, so the next case starts in an empty window
    // and the screen pointer must not be used after this.
    delete screen->parentWidget();
  }
}

TEST_F(LayoutEditorScreenTest, UndoRedoAndDuplicateThroughTheKeys) {
  LayoutEditorScreen* screen = open(services());
  ASSERT_NE(screen, nullptr);
  const QString page = pages()[0].id;
  // The flow frame made on opening is the one element already there, so the counts below run 1, 2
  // after the add, 1 after undo and 2 after redo.
  ASSERT_EQ(stored(page).size(), 1u);
  addFromMenu(screen, QStringLiteral("Rule Line"));
  ASSERT_EQ(stored(page).size(), 2u);
  EXPECT_EQ(screen->toolbar()->undoButton()->toolTip(), QStringLiteral("Undo: Add element"));
  EXPECT_EQ(screen->statusTexts().value(3), QStringLiteral("2 elements on page"));

  press(screen, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(stored(page).size(), 1u);
  press(screen, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(stored(page).size(), 2u);

  // The rule line is selected after it is added back; Ctrl+D copies it 10 points off.
  const LayoutElement* rule = nullptr;
  for (const LayoutElement& e : screen->editor().state().elements) {
    if (e.type == LayoutElementType::ruleLine) rule = &e;
  }
  ASSERT_NE(rule, nullptr);
  // Copied because the pointer leads into the editor's element list, which the events sent below
  // may change.
  const LayoutElement original = *rule;
  screen->editor().add(SelectElement(original.id));
  settle();
  EXPECT_EQ(screen->statusTexts().value(2), QStringLiteral("1 element selected"));
  press(screen, Qt::Key_D, Qt::ControlModifier);
  const auto after = stored(page);
  ASSERT_EQ(after.size(), 3u);
  int copies = 0;
  for (const LayoutElement& e : after) {
    // The copy is recognised by being a rule line with a new id; the original stays where it was
    // and is skipped.
    if (e.type == LayoutElementType::ruleLine && e.id != original.id) {
      ++copies;
      EXPECT_DOUBLE_EQ(e.x, original.x + 10);
      EXPECT_DOUBLE_EQ(e.y, original.y + 10);
    }
  }
  EXPECT_EQ(copies, 1);
}

// Delete, Backspace, undo and paste belong to a text field while it has focus, whereas Escape and
// the grid key still reach the editor. The element count tells the two apart, as each of the four
// keys would change it if the editor acted on it.
TEST_F(LayoutEditorScreenTest, AFocusedTextFieldKeepsTheEditingKeysButNotEscapeOrTheGridKey) {
  LayoutEditorScreen* screen = open(services());
  ASSERT_NE(screen, nullptr);
  const QString page = pages()[0].id;
  addFromMenu(screen, QStringLiteral("Rule Line"));
  const auto selected = screen->editor().state().selectedElementId;
  ASSERT_TRUE(selected.has_value());
  // Fills the clipboard so that Ctrl+V would have something to paste. Without this the count would
  // stay at 2 even if the editor did take the key.
  screen->editor().add(CopyElements());
  settle();
  // A text field inside the editor, as the properties panel's are.
  auto* field = new QLineEdit(screen->editorBody());
  field->show();
  field->setFocus();
  settle();
  ASSERT_TRUE(LayoutEditorScreen::isTextFieldFocused());
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Delete, Qt::NoModifier},
                                                            {Qt::Key_Backspace, Qt::NoModifier},
                                                            {Qt::Key_Z, Qt::ControlModifier},
                                                            {Qt::Key_V, Qt::ControlModifier}};
  for (const auto& [key, modifiers] : keys) {
    press(screen, key, modifiers);
    // With the flow frame and the rule line on the page, a delete or undo that got through would
    // give 1 and a paste would give 3.
    EXPECT_EQ(stored(page).size(), 2u) << QKeySequence(key | modifiers).toString().toStdString();
  }
  // Confirms that the grid starts hidden and that none of the four keys touched it, so the next
  // key press is what turns it on.
  EXPECT_FALSE(screen->grid().state().gridVisible);
  // The apostrophe is where a US layout has it; other layouts type it elsewhere.
  press(screen, Qt::Key_Apostrophe, Qt::ControlModifier);
  EXPECT_TRUE(screen->grid().state().gridVisible);
  press(screen, Qt::Key_Escape);
  EXPECT_FALSE(screen->editor().state().selectedElementId.has_value());

  // Back on the canvas Delete does remove the selection.
  screen->editor().add(SelectElement(*selected));
  screen->canvas()->setFocus();
  settle();
  press(screen, Qt::Key_Delete);
  EXPECT_EQ(stored(page).size(), 1u);
  press(screen, Qt::Key_Delete);  // nothing selected: nothing happens
  EXPECT_EQ(stored(page).size(), 1u);
}

// The widths on either side of the limit are 950, where the panel shows, and 800, where it does
// not; the test doesn't fix the exact point between them.
TEST_F(LayoutEditorScreenTest, ThePropertiesPanelShowsOnDesktopWidthsOnly) {
  LayoutEditorScreenServices s = services();
  s.panel.timers = clock_;
  LayoutEditorScreen* screen = open(std::move(s));
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->propertiesPanel(), nullptr);
  struct Case {
    int width;
    bool shown;
  };
  for (const Case& c : {Case{1280, true}, Case{950, true}, Case{800, false}, Case{500, false}}) {
    window_->resize(c.width, 800);
    // The wrapper isn't in a layout and would keep its old width if only the window were resized.
    screen->parentWidget()->resize(c.width, 800);
    settle();
    // Asks whether the panel would be shown within the window, so a hidden parent between the two
    // counts as hidden as well.
    EXPECT_EQ(screen->propertiesPanel()->isVisibleTo(window_.get()), c.shown) << c.width;
  }
  // The panel follows the selection.
  window_->resize(1280, 800);
  screen->parentWidget()->resize(1280, 800);
  addFromMenu(screen, QStringLiteral("Rule Line"));
  ASSERT_TRUE(screen->propertiesPanel()->element().has_value());
  EXPECT_EQ(screen->propertiesPanel()->element()->type, LayoutElementType::ruleLine);
}

TEST_F(LayoutEditorScreenTest, TheContinuationMenuOpensForAChainedFrameOnly) {
  LayoutEditorScreen* screen = open(services());
  ASSERT_NE(screen, nullptr);
  const QString page = pages()[0].id;
  addFromMenu(screen, QStringLiteral("Rule Line"));
  // A copy of the list, so the elements found in it stay usable while the menu action changes the
  // editor's state.
  const std::vector<LayoutElement> elements = screen->editor().state().elements;
  const auto find = [&](LayoutElementType type) {
    // Dereferences the result without a check, which holds because both types looked for are on
    // the page: the flow frame from opening and the rule line added above.
    return *std::find_if(elements.begin(), elements.end(), [type](const LayoutElement& e) { return e.type == type; });
  };
  screen->showContinuationMenu(find(LayoutElementType::ruleLine));
  EXPECT_EQ(screen->findChild<QMenu*>(QStringLiteral("continuationMenu")), nullptr);

  const LayoutElement flow = find(LayoutElementType::flowContent);
  // The comparison of chain ids below relies on this. If the frame had no chain, elements without
  // one would compare equal to it and be counted too.
  ASSERT_TRUE(flow.flowChainId().has_value());
  screen->showContinuationMenu(flow);
  auto* menu = screen->findChild<QMenu*>(QStringLiteral("continuationMenu"));
  ASSERT_NE(menu, nullptr);
  QStringList labels;
  for (QAction* a : menu->actions()) labels << a->text();
  EXPECT_THAT(labels, ElementsAre(QStringLiteral("Add continuation frame on next page"),
                                  QStringLiteral("Add continuation frame on this page")));
  // Takes the entry for this page, since the count that follows reads only this page; a frame on
  // the next page would not show up in it.
  menu->actions().at(1)->trigger();
  settle();
  int chained = 0;
  for (const LayoutElement& e : stored(page)) chained += e.flowChainId() == flow.flowChainId() ? 1 : 0;
  // The original frame and its continuation share one chain id, while the rule line has none.
  EXPECT_EQ(chained, 2);
}

// Renders three pages straight from entities, without screen or database, and lets independent PDF
// tools judge the saved file.
TEST_F(LayoutEditorScreenTest, TheProofOfAThreePageLayoutIsAValidPdfWithEveryFontEmbedded) {
  // The pages the seed tool lays out: a heading frame and a rule on each.
  LayoutToPdf renderer;
  pdf::PdfDocument document;
  for (int n = 1; n <= 3; ++n) {
    LayoutPage page;
    page.id = QStringLiteral("page%1").arg(n);
    page.documentId = QStringLiteral("d1");
    page.projectId = QStringLiteral("p1");
    page.pageNumber = n;
    std::vector<LayoutElement> elements;
    for (int k = 0; k < 2; ++k) {
      LayoutElement e;
      e.id = QStringLiteral("page%1-e%2").arg(n).arg(k);
      e.pageId = page.id;
      e.projectId = page.projectId;
      e.type = k == 0 ? LayoutElementType::textFrame : LayoutElementType::ruleLine;
      e.x = 63;
      e.y = k == 0 ? 54 : 120;
      e.width = 315;
      e.height = k == 0 ? 48 : 2;
      e.zIndex = k;
      // Only the text frame has content, and this text is what makes the renderer need a font at
      // all; the font check below would have nothing to look at without it.
      if (k == 0) e.contentJson = QStringLiteral("{\"text\":\"Page %1\"}").arg(n);
      elements.push_back(e);
    }
    document.addPage(renderer.renderPage(page, elements, layoutEditorTheme(workspace::classicTheme(), false), {}));
  }
  const auto bytes = document.save();
  ASSERT_TRUE(bytes);
  const QString file = path("proof.pdf");
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(*bytes);
  // Closing flushes the buffered bytes, so the tools started next see the complete file.
  out.close();
  const auto qpdf = testing::runOutsideProgram("qpdf", {"--check", file}, "qpdf");
  ASSERT_TRUE(qpdf);
  // The check exits with 0 only if it finds neither errors nor warnings.
  EXPECT_EQ(qpdf->exitCode, 0) << qpdf->errors.toStdString();
  const auto fonts = testing::runOutsideProgram("pdffonts", {file}, "poppler-utils");
  ASSERT_TRUE(fonts);
  const QStringList lines = QString::fromUtf8(fonts->output).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_GT(lines.size(), 2) << "no font in the proof";
  // The first two lines of the listing are the column titles and a row of dashes, so the fonts
  // start at index 2.
  for (int i = 2; i < lines.size(); ++i) {
    const QStringList columns = lines[i].split(u' ', Qt::SkipEmptyParts);
    ASSERT_GE(columns.size(), 5) << lines[i].toStdString();
    // Columns are counted from the end because the font type can itself contain a space. A row
    // ends with emb, sub, uni and the two numbers of the object ID, which puts the embedded flag
    // fifth from last.
    EXPECT_EQ(columns[columns.size() - 5], QStringLiteral("yes")) << lines[i].toStdString();
  }
  const auto info = testing::runOutsideProgram("pdfinfo", {file}, "poppler-utils");
  ASSERT_TRUE(info);
  // The word boundary keeps a count such as 30 from passing as 3.
  EXPECT_TRUE(QString::fromUtf8(info->output).contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\b"))));
}

// A result without a value means there is nothing to change, either because the element is already
// at that end or because the id is unknown.
TEST(LayoutRestack, EachActionFromEachEnd) {
  const auto element = [](const char* id, std::int64_t z) {
    LayoutElement e;
    e.id = QString::fromLatin1(id);
    e.zIndex = z;
    return e;
  };
  // Listed out of stacking order, so a function that went by position in the list instead of
  // zIndex would give wrong answers.
  const std::vector<LayoutElement> elements = {element("mid", 2), element("low", -1), element("top", 5)};
  struct Case {
    LayerAction action;
    const char* id;
    std::optional<std::int64_t> z;
  };
  // The indexes are -1, 2 and 5. Forward goes one past the nearest element above, so low lands on
  // 2 + 1 = 3; backward takes top to 2 - 1 = 1. To front gives 5 + 1 = 6, even for top, which is
  // already there, and to back gives -1 - 1 = -2.
  for (const Case& c : {Case{LayerAction::bringForward, "top", std::nullopt},
                        Case{LayerAction::sendBackward, "low", std::nullopt},
                        Case{LayerAction::bringToFront, "low", 6}, Case{LayerAction::bringToFront, "top", 6},
                        Case{LayerAction::bringForward, "low", 3}, Case{LayerAction::sendBackward, "top", 1},
                        Case{LayerAction::sendToBack, "mid", -2}, Case{LayerAction::bringForward, "gone", std::nullopt}}) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(restackedZIndex(c.action, QString::fromLatin1(c.id), elements), c.z);
  }
}

// SetUp inserts no document with this id, so loading fails. Retry runs into the same failure, and
// the error page has to come back instead of an empty editor.
TEST_F(LayoutEditorScreenTest, AnUnreadableLayoutShowsTheErrorPageAndBackLeadsToTheDesign) {
  LayoutEditorScreen* screen = open(services(), QStringLiteral("missing"));
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->shownBody(), QStringLiteral("error"));
  EXPECT_EQ(screen->errorLabel()->text(), QStringLiteral("Failed to load layout"));
  ASSERT_NE(screen->retryButton(), nullptr);
  EXPECT_EQ(screen->retryButton()->text(), QStringLiteral("Retry"));
  screen->retryButton()->click();
  settle();
  EXPECT_EQ(screen->shownBody(), QStringLiteral("error"));
  ASSERT_NE(screen->backButton(), nullptr);
  EXPECT_EQ(screen->backButton()->toolTip(), QStringLiteral("Back to Design"));
  screen->backButton()->click();
  // Set by the backToDesign callback, which is handed the project's id and not the document's.
  EXPECT_EQ(wentBackTo_, QStringLiteral("p1"));
}

TEST_F(LayoutEditorScreenTest, PagesComeBlankOrFromATemplateThroughThePicker) {
  LayoutEditorScreen* screen = open(services());
  ASSERT_NE(screen, nullptr);
  // Assertions inside a lambda return only from the lambda, so a failed pick doesn't stop the test
  // by itself; the page count checked after each call does.
  const auto pick = [&](const QString& title) {
    screen->toolbar()->button(QStringLiteral("Add page"))->click();
    settle();
    auto* picker = window_->findChild<TemplatePickerDialog*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->cardTitles().value(0), QStringLiteral("Blank Page"));
    // The blank card plus eight built-in ones. No custom template is stored in this test, so there
    // is only one heading.
    EXPECT_EQ(picker->cardTitles().size(), 9);
    EXPECT_THAT(picker->headings(), ElementsAre(QStringLiteral("Built-in Templates")));
    ASSERT_NE(picker->card(title), nullptr);
    picker->card(title)->click();
    settle();
  };
  pick(QStringLiteral("Two-Column"));
  ASSERT_EQ(pages().size(), 2u);
  // Joins on the page number, which shows that both text frames were stored on the new second page
  // and not on the first.
  EXPECT_EQ(countOutside(QStringLiteral("SELECT count(*) FROM layout_elements e JOIN layout_pages p ON e.page_id = p.id "
                                        "WHERE p.page_number = 2 AND e.type = 'textFrame';")),
            2);
  EXPECT_EQ(screen->statusTexts().value(0), QStringLiteral("Page 2 of 2"));
  pick(QStringLiteral("Blank Page"));
  ASSERT_EQ(pages().size(), 3u);
  // A page added as blank gets no flow frame, unlike the one created when an empty document is
  // opened.
  EXPECT_TRUE(stored(pages()[2].id).empty());
  EXPECT_EQ(screen->statusTexts().value(3), QStringLiteral("0 elements on page"));
}

TEST_F(LayoutEditorScreenTest, APageSavedAsTemplateIsAnnouncedOnceStoredAndExportsToTheChosenFileOnly) {
  LayoutEditorScreen* screen = open(services());
  ASSERT_NE(screen, nullptr);
  screen->toolbar()->button(QStringLiteral("Save page as template"))->click();
  settle();
  auto* dialog = window_->findChild<QDialog*>(QStringLiteral("saveAsTemplateDialog"));
  ASSERT_NE(dialog, nullptr);
  auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("templateNameField"));
  QPushButton* save = nullptr;
  for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
    if (b->text() == QStringLiteral("Save")) save = b;
  }
  ASSERT_NE(save, nullptr);
  // Spaces only, so a check for an empty string without trimming would let this name through.
  field->setText(QStringLiteral("   "));
  save->click();  // a blank name keeps the dialog open
  settle();
  EXPECT_TRUE(dialog->isVisible());
  field->setText(QStringLiteral("Tavern: Floor/Plan Two"));
  save->click();
  settle();
  EXPECT_EQ(countOutside(QStringLiteral("SELECT count(*) FROM layout_templates WHERE name = 'Tavern: Floor/Plan Two';")), 1);
  EXPECT_TRUE(snackTexts().contains(QStringLiteral("Template saved")));

  // Its export from the picker's custom card menu.
  const QString folder = path("out");
  ASSERT_TRUE(QDir().mkpath(folder));
  chosenPath_ = folder + QStringLiteral("/chosen.json");
  screen->toolbar()->button(QStringLiteral("Add page"))->click();
  settle();
  auto* picker = window_->findChild<TemplatePickerDialog*>();
  ASSERT_NE(picker, nullptr);
  EXPECT_THAT(picker->headings(), ElementsAre(QStringLiteral("Built-in Templates"), QStringLiteral("Custom")));
  const auto templates = LayoutRepository(db()).getTemplatesForProject(QStringLiteral("p1")).value();
  const auto custom = std::find_if(templates.begin(), templates.end(), [](const LayoutTemplate& t) { return !t.isBuiltIn; });
  ASSERT_NE(custom, templates.end());
  picker->exportTemplate(*custom);
  // The colon and slash are dropped without a replacement, which joins Floor and Plan, and each
  // space becomes an underscore.
  EXPECT_EQ(suggested_, QStringLiteral("Tavern_FloorPlan_Two.tellwick-layout-template.json"));
  // The callback returned another name than the suggested one, so a single chosen.json shows that
  // the returned path is used and that no second or temporary file is left beside it.
  EXPECT_THAT(QDir(folder).entryList(QDir::Files), ElementsAre(QStringLiteral("chosen.json")));
  // With -e the exit code follows the filter's result, so 0 means that the file is valid JSON and
  // its version is 1.
  const auto jq = testing::runOutsideProgram("jq", {"-e", ".version == 1", chosenPath_.value()}, "jq");
  ASSERT_TRUE(jq);
  EXPECT_EQ(jq->exitCode, 0) << jq->errors.toStdString();
}

// The database's store, but every template write is refused.
class RefusingTemplateStore final : public LayoutEditorStore {
 public:
  explicit RefusingTemplateStore(database::AppDatabase& db) : inner_(db) {}
  LayoutResult<bool> documentInProject(const QString& d, const QString& p) const override {
    return inner_.documentInProject(d, p);
  }
  LayoutResult<std::vector<LayoutPage>> getPagesForDocument(const QString& d) const override {
    return inner_.getPagesForDocument(d);
  }
  LayoutResult<std::vector<LayoutElement>> getElementsForPage(const QString& p) const override {
    return inner_.getElementsForPage(p);
  }
  QFuture<void> createPage(const LayoutPage& page) override { return inner_.createPage(page); }
  QFuture<void> deletePage(const QString& id) override { return inner_.deletePage(id); }
  QFuture<void> createElement(const LayoutElement& e) override { return inner_.createElement(e); }
  QFuture<void> updateElement(const LayoutElement& e) override { return inner_.updateElement(e); }
  QFuture<void> deleteElement(const QString& id) override { return inner_.deleteElement(id); }
  // The failure travels inside the returned future, as a refused database write would, so the
  // caller has to look at the result and can't take the call itself as success.
  QFuture<void> createTemplate(const LayoutTemplate&) override { return finishedWrite(fail(LayoutError{})); }
  QFuture<void> deleteTemplate(const QString&) override { return finishedWrite(fail(LayoutError{})); }

 private:
  RepositoryLayoutStore inner_;
};

TEST_F(LayoutEditorScreenTest, ARefusedTemplateWriteSaysSoAndNeverAnnouncesSuccess) {
  LayoutEditorScreenServices s = services();
  s.store = std::make_shared<RefusingTemplateStore>(db());
  LayoutEditorScreen* screen = open(std::move(s));
  ASSERT_NE(screen, nullptr);
  screen->handleSaveAsTemplate();
  settle();
  auto* dialog = window_->findChild<QDialog*>(QStringLiteral("saveAsTemplateDialog"));
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QLineEdit*>(QStringLiteral("templateNameField"))->setText(QStringLiteral("Plan"));
  // Confirms the dialog with the Return key in the name field, where the earlier test clicks Save.
  QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("templateNameField")), Qt::Key_Return);
  settle();
  EXPECT_EQ(countOutside(QStringLiteral("SELECT count(*) FROM layout_templates;")), 0);
  // Both messages are checked, since an announcement made before the write had finished would
  // appear next to the error.
  EXPECT_FALSE(snackTexts().contains(QStringLiteral("Template saved")));
  EXPECT_TRUE(snackTexts().contains(QStringLiteral("Failed to save template. Please try again."))) << snackTexts().join(u'|').toStdString();
}

TEST(TemplateFileName, ForbiddenCharactersGoAndSpacesBecomeOneUnderscore) {
  struct Case {
    const char* name;
    const char* file;
  };
  // A name made up only of forbidden characters ends up empty and falls back to "template", just
  // as an empty name does. Outer spaces are trimmed, and a run of inner ones gives a single
  // underscore.
  for (const Case& c : {Case{"Tavern: Floor/Plan Two", "Tavern_FloorPlan_Two"}, Case{"<>:\"/\\|?*", "template"},
                        Case{"  spaced   out  ", "spaced_out"}, Case{"", "template"}}) {
    EXPECT_EQ(suggestedTemplateFileName(QString::fromUtf8(c.name)),
              QString::fromLatin1(c.file) + QStringLiteral(".tellwick-layout-template.json"))
        << c.name;
  }
}

TEST(TemplateFileName, ALongNameIsCutToAFileTheDiskTakesAtAWholeCharacter) {
  const QString ending = QStringLiteral(".tellwick-layout-template.json");
  struct Case {
    QString name;
    QString stem;
  };
  const QString wave = QString::fromUtf8("\xF0\x9F\x8C\x8A");  // four bytes each
  const QString shin = QString::fromUtf8("\xD7\xA9");           // two bytes each
  // Common file systems allow 255 bytes in a name and the ending takes 30, which leaves 225 for
  // the stem. That is 225 letters of one byte, 56 waves (224 bytes, a 57th would make 228) or 112
  // shins (224 bytes, a 113th would make 226).
  const std::vector<Case> cases = {
      {QString(500, u'a'), QString(225, u'a')},
      {wave.repeated(300), wave.repeated(56)},
      {shin.repeated(300), shin.repeated(112)},
      // The cut falls on a space: no underscore is left at the end.
      {QString(224, u'b') + QStringLiteral(" tail"), QString(224, u'b')},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  LayoutTemplate t;
  t.name = QStringLiteral("Long");
  for (const Case& c : cases) {
    const QString file = suggestedTemplateFileName(c.name);
    EXPECT_EQ(file.toStdString(), (c.stem + ending).toStdString());
    // Writes a real file under each name, so the limit is tested against the disk and not only
    // against the arithmetic.
    EXPECT_TRUE(writeTemplateFile(t, folder.filePath(file))) << c.name.left(12).toStdString();
  }
}

TEST(TemplateFile, AnUnwritablePathFailsAndLeavesNothing) {
  LayoutTemplate t;
  t.name = QStringLiteral("T");
  // The parent folder doesn't exist, so the file can't be created and the failure has to come back
  // as the return value.
  EXPECT_FALSE(writeTemplateFile(t, QStringLiteral("/nonexistent-folder-of-the-test/x.json")));
}

TEST(TemplatePicker, AnUnreadableCustomTemplateGivesNoElements) {
  // The height is missing. One incomplete element makes the whole list unreadable; it is neither
  // skipped nor given a default.
  EXPECT_FALSE(parseCustomTemplateElements(QStringLiteral(R"([{"type":"textFrame","x":1,"y":2,"width":3}])")));
  EXPECT_FALSE(parseCustomTemplateElements(QStringLiteral("not json")));
  const auto read = parseCustomTemplateElements(
      QStringLiteral(R"([{"type":"textFrame","x":1,"y":2,"width":3,"height":4}])"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), 1u);
}

}  // namespace
}  // namespace tellwick::page_layout
