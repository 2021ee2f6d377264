/*
 * Sends keys, clicks and menu events to the binder panel and checks which item is focused, what
 * opens and what ends up in the documents. Keys become events of the bloc or dialogs over the
 * host, and edits come back as a newly loaded state, so a test settles or waits before it reads a
 * result. The panel's focused item is separate from Qt's focus widget: an item can stay focused
 * while the keyboard is elsewhere, and several tests check the two apart. Steps within a test
 * build on each other, so their order matters.
 */
#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

#include "core/database/operations/document_operations.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/binder/data/binder_history.h"
#include "features/binder/presentation/binder_item_dialogs.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/binder/presentation/binder_tree_list.h"
#include "core/widgets/modal_overlay.h"
#include "binder_panel_fixture.h"

namespace tellwick::projects::testing {
namespace {

using binder::BinderTree;
using database::DocumentsTableCompanion;
using BinderKeyboardTest = BinderPanelFixture;

// A load that fails shows the error page (made only then) with its text and
// a Retry that loads again once the documents can be read.
TEST_F(BinderKeyboardTest, AFailedLoadShowsTheErrorAndRetryLoadsAgain) {
  // With the table renamed away the load meets a real database error, and the data is kept for the
  // second half of the test.
  ASSERT_TRUE(db().connection().execute("ALTER TABLE documents RENAME TO documents_away"));
  bloc->add(binder::LoadBinderEvent(project));
  settle();
  ASSERT_TRUE(std::holds_alternative<binder::BinderError>(bloc->state()));
  QPushButton* retry = nullptr;
  for (auto* button : panel->findChildren<QPushButton*>()) {
    // Hidden buttons are passed over, so a Retry that exists but is not on show does not count.
    if (button->text() == QStringLiteral("Retry") && button->isVisible()) retry = button;
  }
  ASSERT_TRUE(retry) << "no Retry shown";
  bool saysWhy = false;
  for (auto* label : panel->findChildren<QLabel*>()) saysWhy = saysWhy || (label->isVisible() && !label->text().isEmpty());
  EXPECT_TRUE(saysWhy);

  // The table has to be back before the click, since Retry does no more than load again.
  ASSERT_TRUE(db().connection().execute("ALTER TABLE documents_away RENAME TO documents"));
  retry->click();
  settle();
  ASSERT_TRUE(loaded());
  // The button is asked after the reload, so the error page has to be hidden then and not
  // destroyed.
  EXPECT_FALSE(retry->isVisible());
}

TEST_F(BinderKeyboardTest, ArrowsWalkTheTreeAndItsFolders) {
  // "f" holds "g", and "g" holds the chapter "g1". Each press starts where the one before it
  // ended, so a step cannot be taken out or moved without changing the ones after it.
  focusItem("g");
  press(Qt::Key_Right);
  EXPECT_TRUE(expanded("g")) << "Right on a collapsed folder expands it";
  press(Qt::Key_Right);
  EXPECT_EQ(focused(), "g1") << "Right on an expanded folder moves to its first child";
  press(Qt::Key_Right);
  EXPECT_TRUE(panel->headingOutlines().isOpen("g1")) << "Right on a chapter opens its outline";
  // Sent as an event of its own so that its accepted flag can be read afterwards. A key the panel
  // has no use for must stay unaccepted, which lets Qt offer it to the parent widget.
  QKeyEvent again(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(panel, &again);
  EXPECT_FALSE(again.isAccepted()) << "Right on an open outline is ignored";
  // Left undoes one layer per press: it closes the outline of "g1", goes to "g", collapses it,
  // goes to "f" and collapses that. At the top there is nothing left to undo.
  press(Qt::Key_Left);
  EXPECT_FALSE(panel->headingOutlines().isOpen("g1")) << "Left closes the outline";
  EXPECT_EQ(focused(), "g1");
  press(Qt::Key_Left);
  EXPECT_EQ(focused(), "g") << "Left on a document with a closed outline moves to its folder";
  press(Qt::Key_Left);
  EXPECT_FALSE(expanded("g")) << "Left on an expanded folder collapses it";
  press(Qt::Key_Left);
  EXPECT_EQ(focused(), "f") << "Left on a collapsed folder inside another moves to the parent";
  press(Qt::Key_Left);
  EXPECT_FALSE(expanded("f"));
  press(Qt::Key_Left);
  EXPECT_EQ(focused(), "f") << "Left on a collapsed top-level folder is ignored";
  press(Qt::Key_Return);
  EXPECT_TRUE(expanded("f")) << "Enter on a folder toggles it";
  // Enter has just expanded "f" again, so "g" is the next visible row; with "f" collapsed it would
  // not be there to move to.
  press(Qt::Key_Down);
  EXPECT_EQ(focused(), "g");
  press(Qt::Key_Up);
  EXPECT_EQ(focused(), "f");
}

TEST_F(BinderKeyboardTest, HoldingDownMovesTheFocusOnce) {
  focusItem("f");
  QKeyEvent first(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(panel, &first);
  for (int i = 0; i < 3; ++i) {
    // The last argument marks the event as an auto-repeat of a held key. The repeats are refused,
    // so one press and three repeats move the focus one step, from "f" to "g".
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(panel, &repeat);
    EXPECT_FALSE(repeat.isAccepted());
  }
  settle();
  EXPECT_EQ(focused(), "g");
}

TEST_F(BinderKeyboardTest, EnterOpensADocumentAndKeepsTheSelection) {
  // Two documents are selected first, so that opening one of them has a selection it could wrongly
  // clear.
  bloc->add(binder::ToggleDocumentSelectionEvent("d1"));
  bloc->add(binder::ToggleDocumentSelectionEvent("d2"));
  focusItem("d1");
  press(Qt::Key_Return);
  EXPECT_EQ(opened, std::vector<std::string>{"d1"});
  EXPECT_EQ(loaded()->selectedDocumentIds.size(), 2u);
  // In Qt, Key_Return is the main key and Key_Enter the one on the number pad. The second press
  // therefore leaves the count of opened documents at 1.
  press(Qt::Key_Enter);
  EXPECT_EQ(opened.size(), 1u) << "only the main Enter key opens";
}

TEST_F(BinderKeyboardTest, EscapeHandsTheKeyboardToTheEditor) {
  focusItem("d1");
  press(Qt::Key_Escape);
  // Escape both clears the focused item and moves the keyboard; Tab, in a later test, does only
  // the second.
  EXPECT_EQ(focused(), std::nullopt);
  EXPECT_TRUE(editor->hasFocus());
  focusItem("d1");
  // A focused item alone does not make the arrows work: the editor has the keyboard now, so Down
  // leaves "d1" where it is.
  press(Qt::Key_Down);
  EXPECT_EQ(focused(), "d1") << "keys typed afterwards go to the editor";
}

TEST_F(BinderKeyboardTest, UndoAndRedoBeatTheWindowsShortcut) {
  // This rename is the step that gets undone and redone below. Each key is followed by a wait for
  // the title, because the change goes through the bloc before it can be read back.
  bloc->add(binder::RenameDocumentEvent("d1", "Renamed"));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return title("d1") == "Renamed"; }));
  press(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return title("d1") == "d1"; }));
  press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return title("d1") == "Renamed"; }));
  // Redo has two chords, so the rename is undone once more to leave something for Ctrl+Y to bring
  // back.
  press(Qt::Key_Z, Qt::ControlModifier);
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return title("d1") == "d1"; }));
  press(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return title("d1") == "Renamed"; }));
  // Counts how often the window's own undo shortcut fired. Zero means the panel claimed each chord
  // before the window could.
  EXPECT_EQ(windowUndos, 0);
  press(Qt::Key_Z);
  EXPECT_EQ(title("d1"), "Renamed") << "Z alone does nothing";

  // In the search field the keys are the field's.
  panel->searchField()->setFocus();
  QTest::keyClicks(panel->searchField(), "ab");
  press(Qt::Key_Z, Qt::ControlModifier);
  // The rename could still be undone here, so an unchanged title shows that the panel leaves the
  // chord alone while a text field has the focus.
  EXPECT_EQ(title("d1"), "Renamed");
  EXPECT_NE(panel->searchField()->text(), "ab") << "Ctrl+Z undid the typing";
}

TEST_F(BinderKeyboardTest, F2RenamesAndRefusesABlankTitle) {
  press(Qt::Key_F2);
  EXPECT_EQ(host->findChild<binder::RenameDialog*>(), nullptr) << "nothing is focused";
  focusItem("d1");
  press(Qt::Key_F2);
  auto* dialog = host->findChild<binder::RenameDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleField()->text(), "d1");
  // Spaces alone count as blank, just as an empty title does. The same dialog is used for both and
  // for the good title after them, so a refusal must leave it usable.
  for (const char* blank : {"", "   "}) {
    dialog->titleField()->setText(QString::fromLatin1(blank));
    dialog->submit();
    settle();
    ASSERT_NE(host->findChild<binder::RenameDialog*>(), nullptr) << "a blank title keeps the dialog open";
  }
  dialog->titleField()->setText(QStringLiteral("Opening"));
  // Return in the field submits it the way submit() does.
  QTest::keyClick(dialog->titleField(), Qt::Key_Return);
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return title("d1") == "Opening"; }));
}

TEST_F(BinderKeyboardTest, DeleteAsksFirstAndNamesAFoldersContents) {
  focusItem("g");
  press(Qt::Key_Delete);
  auto* folder = host->findChild<binder::DeleteConfirmation*>();
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->question(), "Are you sure you want to delete \"g\" and all its contents?");
  // Closing the overlay without pressing the delete button counts as a refusal.
  host->findChild<projects::ModalOverlay*>()->finish();  // dismissed: nothing is deleted
  settle();
  // Objects given to deleteLater stay children until their deferred delete is handled. Without
  // this line the next search could find the first confirmation again and read the question about
  // "g".
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_NE(loaded()->findDocument("g"), nullptr);

  focusItem("d2");
  press(Qt::Key_Delete);
  auto* document = host->findChild<binder::DeleteConfirmation*>();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->question(), "Are you sure you want to delete \"d2\"?");
  document->deleteButton()->click();
  // The state may not be a loaded one while the deletion is under way, so that is checked before
  // the document is looked up.
  EXPECT_TRUE(tellwick::testing::waitUntil([&] { return loaded() && loaded()->findDocument("d2") == nullptr; }));
}

// The entries' keys and texts, without the key hints after the tab.
std::vector<std::string> menuEntries(const QMenu* menu) {
  std::vector<std::string> out;
  for (const QAction* a : menu->actions()) {
    // Separators have no text and would add empty entries to the lists and counts compared below.
    if (a->isSeparator()) continue;
    out.push_back(a->text().section(QLatin1Char('\t'), 0, 0).toStdString());
  }
  return out;
}

// A reader hears a row's focus and selection as states that follow the real
// focus, never as words of its name: once Tab leaves the list no row is focused.
TEST_F(BinderKeyboardTest, RowsTellFocusAndSelectionAsStatesThatFollowTheFocus) {
  panel->searchField()->setFocus(Qt::TabFocusReason);
  binder::BinderTreeList* list = panel->list();
  // The number of stops before the list is left open, so Tab is pressed until the list has the
  // focus. The bound of 20 ends the loop when it is never reached, and the assertion after it
  // reports that.
  for (int i = 0; i < 20 && QApplication::focusWidget() != list; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  ASSERT_EQ(QApplication::focusWidget(), list);
  settle();
  QAccessibleInterface* lines = QAccessible::queryAccessibleInterface(list);
  ASSERT_NE(lines, nullptr);
  // Takes a plain function pointer, so the tests passed in cannot capture anything. It returns the
  // names of the matching lines, which lets one comparison check both which rows match and that no
  // others do.
  const auto rowsWhere = [&](bool (*has)(const QAccessible::State&)) {
    QStringList names;
    for (int i = 0; i < lines->childCount(); ++i) {
      if (has(lines->child(i)->state())) names << lines->child(i)->text(QAccessible::Name);
    }
    return names;
  };
  // The return type is written out because the state's fields are bit fields of a wide integer;
  // left to deduction, the lambda would return that integer and not convert to the pointer type.
  const auto focusedRows = [&] { return rowsWhere([](const QAccessible::State& s) -> bool { return s.focused; }); };
  const auto selectedRows = [&] { return rowsWhere([](const QAccessible::State& s) -> bool { return s.selected; }); };
  ASSERT_GE(list->rows().size(), 2u);
  EXPECT_EQ(focusedRows(), QStringList{list->accessibleName(0)});
  press(Qt::Key_Down);
  EXPECT_EQ(focusedRows(), QStringList{list->accessibleName(1)});
  // Accessible children are numbered by line and the list's data by row, hence rowLine.
  EXPECT_EQ(lines->focusChild(), lines->child(list->rowLine(1)));

  // The second of these rows is also the focused one, so a row must be able to carry both states
  // at once.
  bloc->add(binder::ToggleDocumentSelectionEvent(list->rows()[0].document().id));
  bloc->add(binder::ToggleDocumentSelectionEvent(list->rows()[1].document().id));
  settle();
  EXPECT_EQ(selectedRows(), (QStringList{list->accessibleName(0), list->accessibleName(1)}));
  for (int i = 0; i < lines->childCount(); ++i) {
    const QString name = lines->child(i)->text(QAccessible::Name);
    SCOPED_TRACE(name.toStdString());
    for (const char* word : {"focused", "selected"}) EXPECT_FALSE(name.contains(QLatin1String(word)));
  }

  press(Qt::Key_Tab);
  ASSERT_NE(QApplication::focusWidget(), list);
  // With the keyboard gone no row may report focus, even though the panel remembers its focused
  // item.
  EXPECT_EQ(focusedRows(), QStringList{});
  EXPECT_EQ(lines->focusChild(), nullptr);
  EXPECT_EQ(selectedRows().size(), 2) << "the selection outlives the focus";
}

// The rows are one Tab stop: Tab comes onto them from the toolbar, lands on
// a row, and the next Tab leaves them; there the keys of the hint work.
TEST_F(BinderKeyboardTest, TabReachesTheRowsAsOneStopWhereTheKeysWork) {
  panel->searchField()->setFocus(Qt::TabFocusReason);
  QWidget* list = panel->list();
  for (int i = 0; i < 20 && QApplication::focusWidget() != list; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  ASSERT_EQ(QApplication::focusWidget(), list) << "Tab never reached the rows";
  settle();
  const auto& rows = panel->list()->rows();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(focused(), rows[0].document().id) << "the first row takes the keyboard";
  // Copied out because rows is a reference into the list, whose contents may change as keys are
  // handled.
  const std::string second = rows[1].document().id;
  press(Qt::Key_Down);
  EXPECT_EQ(focused(), second);
  focusItem("d1");
  press(Qt::Key_Return);
  EXPECT_EQ(opened, std::vector<std::string>{"d1"});

  // The menu key opens the focused row's menu.
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(4, 4), QCursor::pos());
  QApplication::sendEvent(list, &menuKey);
  settle();
  auto* menu = panel->findChild<QMenu*>("binderContextMenu");
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(menuEntries(menu).front(), "Rename");
  menu->close();
  settle();

  press(Qt::Key_F2);
  auto* rename = host->findChild<binder::RenameDialog*>();
  ASSERT_NE(rename, nullptr);
  EXPECT_EQ(rename->titleField()->text(), "d1");
  // The dialog is dismissed before the Tab check, since while open it would keep the keyboard.
  QTest::keyClick(rename->titleField(), Qt::Key_Escape);
  settle();

  list->setFocus(Qt::TabFocusReason);
  QTest::keyClick(list, Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), list) << "the next Tab leaves the rows";
  // A child of the list taking the focus would make the rows two stops and not one.
  EXPECT_FALSE(list->isAncestorOf(QApplication::focusWidget()));
  EXPECT_EQ(focused(), "d1") << "and the focused row stays";
}

TEST_F(BinderKeyboardTest, ContextMenusOfFoldersAndDocuments) {
  auto chars = DocumentsTableCompanion::insert("chars", project, "Characters");
  chars.isFolder = true;
  chars.sortOrder = 5;
  // The folder's type decides its first menu entry: "Add Character" here, where the plain folder
  // "f" has "Add Document".
  chars.folderType = std::string("characters");
  ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(chars).ok());
  auto odd = DocumentsTableCompanion::insert("odd", project, "odd");
  odd.sortOrder = 6;
  // A section type outside the known ones. The item's menu shows it as the default, while the
  // section menu checks no entry for it.
  odd.metadata = std::string(R"({"sectionType":"nonsense"})");
  ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(odd).ok());
  // The rows were written straight to the database and not through the bloc, so the test waits
  // until the loaded state has picked them up.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return loaded() && loaded()->findDocument("odd"); }));

  // A right click, released over the row, opens the menu and focuses the item.
  const int row = panel->list()->rowIndexOf("f");
  ASSERT_GE(row, 0);
  QTest::mouseClick(panel->list()->viewport(), Qt::RightButton, {}, panel->list()->rowRect(row).center());
  settle();
  auto* folderMenu = panel->findChild<QMenu*>("binderContextMenu");
  ASSERT_NE(folderMenu, nullptr);
  EXPECT_EQ(menuEntries(folderMenu),
            (std::vector<std::string>{"Add Document", "Add Folder", "Folder Appearance", "Rename", "Section Type",
                                      "Duplicate", "Delete"}));
  folderMenu->close();
  settle();
  EXPECT_EQ(focused(), "f") << "closed without a choice, the item stays focused";

  QMenu* charactersMenu = panel->showContextMenu("chars", QPoint(10, 10));
  ASSERT_NE(charactersMenu, nullptr);
  EXPECT_EQ(menuEntries(charactersMenu).front(), "Add Character");
  charactersMenu->close();

  QMenu* documentMenu = panel->showContextMenu("odd", QPoint(10, 10));
  ASSERT_NE(documentMenu, nullptr);
  EXPECT_EQ(menuEntries(documentMenu),
            (std::vector<std::string>{"Rename", "Include in Export", "Section: Default", "Duplicate", "Delete"}));
  documentMenu->close();

  QMenu* sections = panel->showSectionTypeMenu("odd", std::string("nonsense"), QPoint(10, 10));
  // The default entry and 20 section types.
  ASSERT_EQ(menuEntries(sections).size(), 21u);
  EXPECT_EQ(menuEntries(sections).front(), "Default (Chapter)");
  // An unknown type is not taken for the default here: even the "Default (Chapter)" entry stays
  // unchecked.
  for (const QAction* a : sections->actions()) EXPECT_FALSE(a->isChecked()) << a->text().toStdString();
  sections->actions().last()->trigger();  // colophon
  EXPECT_TRUE(tellwick::testing::waitUntil([&] {
    return loaded()->findDocument("odd")->sectionType() == std::optional<std::string>("colophon");
  }));
  sections->close();

  // The menu is opened anew because its check marks come from the type passed in; the earlier menu
  // was made with the old one.
  QMenu* current = panel->showSectionTypeMenu("odd", std::string("colophon"), QPoint(10, 10));
  EXPECT_TRUE(current->actions().last()->isChecked());
  EXPECT_FALSE(current->actions().first()->isChecked());
  current->close();

  // Callers have to expect null, as an item can be deleted between the click and the menu.
  EXPECT_EQ(panel->showContextMenu("gone", QPoint(10, 10)), nullptr) << "an id no longer loaded opens nothing";
}

}  // namespace
}  // namespace tellwick::projects::testing
