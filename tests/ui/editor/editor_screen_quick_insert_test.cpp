// The editor screen's quick insert over the real catalogue, menu and button
// in a novel: Ctrl+/, typing, Return and Escape hand the keyboard back to
// the page; the menu's layer takes presses beside the panel; the button
// collapses before the screen's other openers and hides in focus mode.

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/node_commands.h"
#include "brava_editor/default_editor/text_commands.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/presentation/layout_single_column/single_column_document_layout.h"
#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/editor_test_support.h"
#include "features/editor/fake_editor_timers.h"
#include "features/editor/presentation/screens/controllers/quick_insert_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/editor/presentation/screens/controllers/menu_controller.h"
#include "features/editor/presentation/view/brava_editor_widget.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/quick_insert/presentation/quick_insert_fab.h"
#include "features/quick_insert/presentation/quick_insert_holder_adapter.h"
#include "features/quick_insert/presentation/simple_choice_dialog.h"
#include "features/quick_insert/presentation/slash_command_overlay.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::editor {
namespace {

// Runs a real editor screen over a test database holding one novel, one document "d" with an empty
// paragraph "p", and one character. Preferences live in memory and the timers are faked. SetUp
// ends with the caret at offset 0 of "p" and the focus in the page, so a test can send its first
// key straight to the focus widget.
class EditorScreenQuickInsertTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // The inserts below need their tables to exist first.
    for (const database::TableBase* table : db().allTables()) createTable(*table);
    projects = std::make_shared<projects::ProjectRepository>(db());
    auto created = projects->createProject("Novel", std::nullopt, projects::ProjectType::novel);
    ASSERT_TRUE(created.ok());
    project = created.value().id;
    // The node id "p" is the address the tests use in DocumentPosition::text. Its text starts
    // empty, so text found there later was put in by the test.
    database::DocumentsTableCompanion c;
    c.id = "d";
    c.projectId = project;
    c.title = "Chapter";
    c.content = R"({"version":1,"nodes":[{"type":"paragraph","id":"p","text":{"text":"","spans":[]}}]})";
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
    // The point of view insert offers the project's characters; with only Mara stored, option 0 of
    // its dialog is known.
    characters::CharacterEntity mara;
    mara.id = "ch1";
    mara.projectId = project;
    mara.name = "Mara";
    mara.createdAt = mara.updatedAt = DateTime::now();
    ASSERT_TRUE(characters::CharacterRepositoryImpl(db()).createCharacter(mara).ok());
    // The registry is filled before the quick insert and the screen are built on it.
    registerQuickInsertCatalogues(*registry);
    quick = quick_insert::makeEditorQuickInsert(registry);
    EditorScreenServices services;
    // The factory captures the fixture and the services hold the database by address, so the
    // screen must be gone before either of them.
    services.createEditorBloc = [this] {
      return std::make_shared<editing::EditorBloc>(
          editing::testEditorBlocServices(db(), std::make_shared<InMemoryPreferenceStore>(), timers, nullptr, true));
    };
    services.timers = timers;
    services.projects = projects;
    services.database = &db();
    services.quickInsert = quick;
    screen = std::make_unique<EditorScreen>(QString::fromStdString(project), QStringLiteral("d"), std::nullopt,
                                            std::move(services));
    screen->resize(1200, 800);
    screen->show();
    // QApplication::focusWidget() is null while no window of the application is active, and the
    // tests type into whatever it returns.
    QApplication::setActiveWindow(screen.get());
    // view() dereferences the screen's editor widget, so queued work gets its turn before the
    // caret is placed.
    settle();
    view().editor().execute(std::make_shared<ChangeSelectionRequest>(
        DocumentSelection::collapsed(DocumentPosition::text("p", 0)), SelectionChangeType::placeCaret, "test"));
    view().editorView()->setFocus();
    settle();
  }
  void TearDown() override {
    // The screen goes first, then the deletions it postponed, and only then the base class's
    // database, which the screen uses by pointer.
    screen.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DatabaseTest::TearDown();
  }
  // Handling one event can post another, hence several passes. processEvents() called outside an
  // event loop does not deliver DeferredDelete events, so these are sent by hand; otherwise
  // widgets closed with deleteLater() would linger into the next check.
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  BravaEditorWidget& view() { return *screen->editorView(); }
  // The unchecked cast holds only while makeEditorQuickInsert supplies a QuickInsertHolderAdapter
  // as its holder; another holder type needs a change here.
  quick_insert::QuickInsertCubit& cubit() {
    return *static_cast<quick_insert::QuickInsertHolderAdapter&>(*quick->holder).cubit();
  }
  // Null stands for a closed menu, which is how the tests ask whether it is open.
  quick_insert::SlashCommandOverlay* menu() {
    return dynamic_cast<quick_insert::SlashCommandOverlay*>(screen->quickInsert().menu());
  }
  quick_insert::QuickInsertFab* fab() { return dynamic_cast<quick_insert::QuickInsertFab*>(screen->quickInsert().fab()); }
  // The key goes to whatever has the focus: the page at first, the filter field once the menu is
  // open. A second call therefore tries the shortcut from inside the menu. Returns null if no menu
  // is there afterwards.
  quick_insert::SlashCommandOverlay* pressCtrlSlash() {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Slash, Qt::ControlModifier);
    settle();
    return menu();
  }
  // The focus may sit on the inner editor view or on another widget inside the editor widget; both
  // count as the page.
  bool editorHasFocus() {
    QWidget* focused = QApplication::focusWidget();
    return focused && (focused == view().editorView() || view().isAncestorOf(focused));
  }
  // Serialises the whole document, so comparing two results catches a changed structure as well as
  // changed text.
  std::string json() { return DocumentSerializer::toJson(view().document()); }
  // The click is sent to the window, in the screen's coordinates, so Qt itself picks the widget
  // under the point. Sent straight to a widget, it would bypass the layer that is meant to catch
  // it.
  void clickWindowAt(const QPoint& point) {
    QTest::mouseClick(screen->windowHandle(), Qt::LeftButton, {}, point);
    settle();
  }

  std::shared_ptr<projects::ProjectRepository> projects;
  std::string project;
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
  std::shared_ptr<quick_insert::QuickInsertRegistry> registry = std::make_shared<quick_insert::QuickInsertRegistry>();
  // The same object is handed to the screen, so cubit() reads the state the screen acts on.
  std::shared_ptr<EditorQuickInsert> quick;
  std::unique_ptr<EditorScreen> screen;
};

// Takes the menu through a repeated opening, a Return on a filtered entry and an Escape, checking
// after both ways of closing that the focus is back in the page.
TEST_F(EditorScreenQuickInsertTest, TheMenuInsertsAndGivesTheKeyboardBack) {
  quick_insert::SlashCommandOverlay* opened = pressCtrlSlash();
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->y(), 8);
  EXPECT_EQ(QApplication::focusWidget(), opened->filterField());
  EXPECT_EQ(opened->filterField()->placeholderText(), "Type to filter...");
  // With nothing typed yet the first entry is Heading 1; a screen reader hears its title and its
  // shortcut in one name.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(opened->shownEntries().front())->text(QAccessible::Name),
            "Heading 1, shortcut /h1");
  // Asked again while open, nothing new opens.
  screen->quickInsert().openMenu();
  // The direct call above and this key press are two routes to the same opening. The unchanged
  // pointer shows that the first menu was neither replaced nor rebuilt.
  pressCtrlSlash();
  EXPECT_EQ(menu(), opened);

  // The keypad's Enter inserts nothing; the main Return inserts and closes.
  QTest::keyClicks(opened->filterField(), QStringLiteral("h1"));
  const std::string before = json();
  // Qt gives the two keys different codes, Key_Enter and Key_Return, so they can be told apart.
  // The menu has to survive this one, as the Return below goes to the same filter field.
  QTest::keyClick(opened->filterField(), Qt::Key_Enter, Qt::KeypadModifier);
  settle();
  EXPECT_EQ(json(), before);
  ASSERT_EQ(menu(), opened);
  QTest::keyClick(opened->filterField(), Qt::Key_Return);
  settle();
  EXPECT_FALSE(menu());
  EXPECT_FALSE(screen->quickInsert().menuLayer());
  // The paragraph became a heading; the document was empty before, so "header1" can only come from
  // the insert.
  EXPECT_NE(json().find("header1"), std::string::npos) << json();
  EXPECT_TRUE(editorHasFocus());

  // Escape closes it, and the next letter lands in the document.
  ASSERT_TRUE(pressCtrlSlash());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(menu());
  ASSERT_TRUE(editorHasFocus());
  // Typed through the focus widget and not through the view, so a focus left elsewhere would lose
  // the letter.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Z"));
  settle();
  EXPECT_NE(json().find("Z"), std::string::npos) << json();
}

// This entry asks for a character first, so the focus passes from the menu to a dialog before it
// can return to the page.
TEST_F(EditorScreenQuickInsertTest, AnInsertThatAskedGivesTheKeyboardBack) {
  quick_insert::SlashCommandOverlay* opened = pressCtrlSlash();
  ASSERT_TRUE(opened);
  QTest::keyClicks(opened->filterField(), QStringLiteral("pov"));
  QTest::keyClick(opened->filterField(), Qt::Key_Return);
  settle();
  auto* dialog = screen->findChild<quick_insert::SimpleChoiceDialog*>();
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(dialog->optionButton(0));
  EXPECT_EQ(dialog->optionButton(0)->text(), "Mara");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  // Escape declines the choice but not the insert: the text arrives with the placeholder CHARACTER
  // NAME instead of "Mara". It is polled for up to two seconds because it need not be there as
  // soon as the key is handled.
  ASSERT_TRUE(QTest::qWaitFor([&] { return json().find("CHARACTER NAME") != std::string::npos; }, 2000)) << json();
  settle();
  ASSERT_TRUE(editorHasFocus());
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Q"));
  settle();
  // The quotes are part of the search, so the letter must be a whole string value in the JSON. A
  // letter appended to other text, as in "CHARACTER NAMEQ", would not match.
  EXPECT_NE(json().find("\"Q\""), std::string::npos) << json();
}

TEST_F(EditorScreenQuickInsertTest, TheLayerTakesPressesBesideThePanel) {
  quick_insert::SlashCommandOverlay* opened = pressCtrlSlash();
  ASSERT_TRUE(opened);
  ASSERT_TRUE(screen->quickInsert().menuLayer());
  // A press on the panel keeps it open.
  clickWindowAt(opened->mapTo(screen.get(), QPoint(opened->width() / 2, opened->height() - 8)));
  ASSERT_EQ(menu(), opened);
  // Beside it: closed, and the page below saw nothing (the caret stays).
  const auto caret = view().composer().selection();
  QWidget* layer = screen->quickInsert().menuLayer();
  // The point lies in the middle of the layer, 40 pixels above its lower edge, and has to miss the
  // panel for the check to mean anything.
  clickWindowAt(layer->mapTo(screen.get(), QPoint(layer->width() / 2, layer->height() - 40)));
  EXPECT_FALSE(menu());
  // The widget and the cubit's state are checked separately, so neither can stay open without the
  // other.
  EXPECT_FALSE(cubit().state().isMenuOpen);
  EXPECT_EQ(view().composer().selection(), caret);
  EXPECT_TRUE(editorHasFocus());
}

TEST_F(EditorScreenQuickInsertTest, TheButtonCollapsesBeforeOtherOpenersAndHidesInFocusMode) {
  ASSERT_TRUE(fab());
  EXPECT_EQ(fab()->mainButton()->accessibleName(), "Quick insert menu");
  EXPECT_EQ(fab()->miniButton(0)->accessibleName(), "Insert Scene Break");
  // Pressed, the button fans out and the keyboard stays in the page, where
  // Escape folds it and leaves the text alone.
  clickWindowAt(fab()->mainButton()->mapTo(screen.get(), fab()->mainButton()->rect().center()));
  // The state is asked here, while fab()->isExpanded() further down asks the widget.
  ASSERT_TRUE(cubit().state().isFabExpanded);
  ASSERT_TRUE(editorHasFocus());
  const std::string before = json();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  settle();
  EXPECT_FALSE(cubit().state().isFabExpanded);
  EXPECT_EQ(json(), before);

  for (const char* opener : {"named_styles", "co_editing", "ai_chat", "consistency", "style_analysis"}) {
    // toggleFab() flips the state, so the assertion after it also depends on the previous opener
    // having folded the button: left open, it would be closed here and the loop would stop.
    cubit().toggleFab();
    ASSERT_TRUE(cubit().state().isFabExpanded);
    screen->menu().handleMenuAction(QString::fromLatin1(opener));
    settle();
    EXPECT_FALSE(cubit().state().isFabExpanded) << opener;
  }

  // The button enters focus mode fanned out, so it has to fold as well as hide. Coming back, it
  // must show again but stay folded.
  cubit().toggleFab();
  settle();
  ASSERT_TRUE(fab()->isExpanded());
  screen->setFocusMode(true);
  settle();
  EXPECT_FALSE(cubit().state().isFabExpanded);
  EXPECT_FALSE(fab()->isShown());
  EXPECT_FALSE(fab()->isExpanded());
  screen->setFocusMode(false);
  settle();
  EXPECT_TRUE(fab()->isShown());
  EXPECT_FALSE(fab()->isExpanded());
}

// Narrowed until the text column reaches the corner the folded button sits
// in: the offset of `text` in "p" whose letter lies under the button's main
// circle, or -1 at every width from 640 down to 400.
int narrowUntilTextUnderTheButton(EditorScreen& screen, BravaEditorWidget& view,
                                  const std::function<quick_insert::QuickInsertFab*()>& fab, int length,
                                  const std::function<void()>& settle) {
  // The search stops at the first width with a hit and leaves the screen at that size, which the
  // callers rely on for their later checks. It tries 13 widths, 640 to 400 in steps of 20.
  for (int width = 640; width >= 400; width -= 20) {
    screen.resize(width, 800);
    settle();
    // The button is asked for again after each resize instead of being kept. Without one the
    // result is also -1.
    if (!fab()) return -1;
    QWidget* stack = fab()->parentWidget();
    // The button and the letters are both brought into the coordinates of the button's parent, so
    // contains() compares like with like.
    const QRect button(fab()->mapTo(stack, fab()->mainButton()->geometry().topLeft()), fab()->mainButton()->size());
    DocumentLayout* layout = view.documentLayout();
    for (int offset = 0; offset < length; ++offset) {
      const auto rect = layout->getRectForPosition(DocumentPosition::text("p", offset));
      // An offset without a rectangle has no place in the layout and is passed over.
      if (!rect) continue;
      // The layout answers in document coordinates; these go to global ones and from there to the
      // parent's.
      const QPoint at = stack->mapFromGlobal(layout->getGlobalOffsetFromDocumentOffset(rect->center()).toPoint());
      if (button.contains(at)) return offset;
    }
  }
  return -1;
}

TEST_F(EditorScreenQuickInsertTest, TheFoldedButtonStepsAsideWhileTheCaretIsUnderIt) {
  QString words;
  // "lantern " has 8 characters, so the paragraph holds 3200 and wraps into many lines whose ends
  // come close to the right edge.
  for (int i = 0; i < 400; ++i) words += QStringLiteral("lantern ");
  view().editor().execute(std::make_shared<InsertTextRequest>(DocumentPosition::text("p", 0), words));
  const int under = narrowUntilTextUnderTheButton(*screen, view(), [this] { return fab(); }, words.size(), settle);
  // Without a letter under the button the checks below would be about nothing, so the test stops
  // here.
  ASSERT_GE(under, 0) << "no text under the button at any width";
  const auto caretAt = [&](int offset) {
    view().editor().execute(std::make_shared<ChangeSelectionRequest>(
        DocumentSelection::collapsed(DocumentPosition::text("p", offset)), SelectionChangeType::placeCaret, "test"));
    settle();
  };
  caretAt(under);
  EXPECT_FALSE(fab()->isVisible());
  // The caret away, the lines' ends still reach under the circle.
  caretAt(0);
  EXPECT_FALSE(fab()->isVisible()) << "shown over the text at the corner";
  // Short again, the text leaves the corner free.
  view().editor().execute(std::make_shared<DeleteContentRequest>(
      DocumentRange(DocumentPosition::text("p", 7), DocumentPosition::text("p", words.size()))));
  caretAt(0);
  EXPECT_TRUE(fab()->isVisible());
}

// Scrolling brings lines that reach the corner under the button and takes
// them away again: it hides and shows again, whatever the caret does.
TEST_F(EditorScreenQuickInsertTest, TheFoldedButtonHidesWhileAnyTextIsScrolledUnderIt) {
  QString words;
  for (int i = 0; i < 400; ++i) words += QStringLiteral("lantern ");
  view().editor().execute(std::make_shared<InsertTextRequest>(DocumentPosition::text("p", 0), words));
  // Called for the width it leaves behind; the offset only has to exist.
  ASSERT_GE(narrowUntilTextUnderTheButton(*screen, view(), [this] { return fab(); }, words.size(), settle), 0);
  // Short paragraphs before the long one: at the top only they stand at the corner.
  for (int i = 0; i < 60; ++i) {
    // Each paragraph goes in at index 0, so they end up in reverse: short59 stands at the top and
    // "p" comes last, after all sixty.
    view().editor().execute(std::make_shared<InsertNodeAtIndexRequest>(
        0, ParagraphNode::make(QStringLiteral("short%1").arg(i), SpannedText(QStringLiteral("lantern")))));
  }
  // The caret is parked in the top paragraph, away from the long one, so the changes that follow
  // come from scrolling alone.
  view().editor().execute(std::make_shared<ChangeSelectionRequest>(
      DocumentSelection::collapsed(DocumentPosition::text("short59", 0)), SelectionChangeType::placeCaret, "test"));
  ScrollController& scroll = view().scrollController();
  scroll.jumpTo(0);
  settle();
  EXPECT_TRUE(fab()->isVisible()) << "hidden with only short lines at the corner";
  // The far end of the document shows the long paragraph's lines.
  scroll.jumpTo(scroll.maxScrollExtent());
  settle();
  EXPECT_FALSE(fab()->isVisible()) << "shown over the long paragraph's lines scrolled under it";
  scroll.jumpTo(0);
  settle();
  EXPECT_TRUE(fab()->isVisible()) << "still hidden with the long paragraph scrolled away";
}

TEST_F(EditorScreenQuickInsertTest, TheFoldedButtonStandsInTheMarginBesideTheTextWhereTheMarginHoldsIt) {
  QString words;
  for (int i = 0; i < 400; ++i) words += QStringLiteral("lantern ");
  view().editor().execute(std::make_shared<InsertTextRequest>(DocumentPosition::text("p", 0), words));
  settle();
  int moved = 0;
  int narrow = 0;
  // The sweep covers 101 widths, so that it meets margins too narrow for the button as well as
  // ones that just hold it.
  for (int width = 600; width <= 1600; width += 10) {
    SCOPED_TRACE(width);
    screen->resize(width, 800);
    settle();
    ASSERT_TRUE(fab());
    QWidget* stack = fab()->parentWidget();
    DocumentLayout* layout = view().documentLayout();
    const auto bounds = static_cast<SingleColumnDocumentLayout*>(layout)->componentBounds("p");
    ASSERT_TRUE(bounds);
    // This is the right edge of the paragraph's box, not of its longest line, so the result does
    // not depend on where words wrap.
    const int textRight =
        stack->mapFromGlobal(layout->getGlobalOffsetFromDocumentOffset(bounds->topRight()).toPoint()).x();
    const QRect button(fab()->mapTo(stack, fab()->mainButton()->geometry().topLeft()), fab()->mainButton()->size());
    const int margin = stack->width() - textRight;
    // The button needs 56 + 8 + 4 = 68 pixels beside the text; the 8 and the 4 return in the
    // checks below as the gap to the text and the allowance at the edge.
    if (margin < 56 + 8 + 4) {
      // No room: the button keeps its corner (and hides over the caret, above).
      ++narrow;
      // QRect::right() is the last column inside the rectangle, one less than left plus width,
      // hence the extra 1 in the distance to the edge.
      EXPECT_EQ(stack->width() - button.right() - 1, 16);
      continue;
    }
    EXPECT_TRUE(fab()->isVisible());
    EXPECT_GE(button.left(), textRight + 8) << "over the text";
    EXPECT_LE(button.right(), stack->width() - 4);
    // Counts the widths where the button left its usual 16 pixels to fit. In a margin of 70, a 56
    // pixel circle kept 8 from the text has 6 left at the edge.
    if (stack->width() - button.right() - 1 < 16) ++moved;
  }
  // Both counters must have moved, or the loop could pass without ever reaching one of its two
  // cases.
  EXPECT_GT(moved, 0) << "never stepped into a margin narrower than its corner's";
  EXPECT_GT(narrow, 0);
}

}  // namespace
}  // namespace tellwick::editor
