/*
 * Tests the keyboard shortcuts dialog and the table of shortcuts it shows. Two plain tests check
 * the table's size and order and how a key string is split into alternatives and single keys. The
 * fixture tests open the dialog over a button in an active window, then read its rows and badges
 * by object name, measure it in a low window, and close it in three ways. The row tests expect the
 * same totals as the table test, so adding or removing a shortcut means changing both.
 */
#include "core/accessibility/keyboard_shortcuts_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "core/accessibility/keyboard_shortcuts_data.h"
#include "core/widgets/modal_layer.h"
#include "support/test_support.h"

namespace tellwick {
namespace {

// Flattens a row's keys into one list, taking separators by their text and badges by their
// accessible name. "Ctrl+Shift+Z / Ctrl+Y" comes back as Ctrl, Shift, Z, /, Ctrl, Y. A row without
// a badge container gives an empty list.
QStringList badgePieces(QWidget* row) {
  QStringList pieces;
  QWidget* badges = row->findChild<QWidget*>(QStringLiteral("keyBadges"));
  if (!badges) return pieces;
  // In the order the row shows them.
  for (QObject* child : badges->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    // The children of a widget include its layout, which is not a widget and is skipped here.
    if (!widget) continue;
    if (widget->objectName() == QLatin1String("keySeparator")) pieces << static_cast<QLabel*>(widget)->text();
    if (widget->objectName() == QLatin1String("keyBadge")) pieces << widget->accessibleName();
  }
  return pieces;
}

// Finds a row by the exact text of its action label; the first match wins, and null means no row
// has that action.
QWidget* rowFor(QWidget* dialog, const QString& action) {
  for (QWidget* row : dialog->findChildren<QWidget*>(QStringLiteral("shortcutRow"))) {
    if (row->findChild<QLabel*>(QStringLiteral("action"))->text() == action) return row;
  }
  return nullptr;
}

// Holds the dialog and its layer through QPointer, which turns null when the object is destroyed,
// so a test can tell that closing really deleted them.
class KeyboardShortcutsDialogTest : public ::testing::Test {
 protected:
  void open(int height) {
    window.resize(1000, height);
    opener = new QPushButton(QStringLiteral("Menu"), &window);
    window.show();
    window.activateWindow();
    // Focus only takes effect in an active window, and the Escape case later sends its key to the
    // focused widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    opener->setFocus();
    dialog = showKeyboardShortcuts(opener);
    ASSERT_NE(dialog, nullptr);
    layer = ModalLayer::openOver(opener);
    ASSERT_NE(layer, nullptr);
    // Lets pending layout and show events run, so sizes and scroll ranges are settled before a
    // test reads them.
    QApplication::processEvents();
  }
  bool closed() {
    // Objects released with deleteLater stay alive until their deferred delete event is delivered.
    // Delivering those events here makes the pointer checks below meaningful.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return layer.isNull() && dialog.isNull();
  }

  QWidget window;
  QPushButton* opener = nullptr;
  QPointer<KeyboardShortcutsDialog> dialog;
  QPointer<ModalLayer> layer;
};

TEST(KeyboardShortcutsDataTest, TenAreasAndFortySixShortcuts) {
  // Stops the test on a wrong count, because the list is indexed by position further down.
  ASSERT_EQ(keyboardShortcutCategories.size(), 10u);
  std::size_t rows = 0;
  for (const ShortcutCategory& c : keyboardShortcutCategories) rows += c.shortcuts.size();
  EXPECT_EQ(rows, 46u);
  EXPECT_EQ(keyboardShortcutCategories.front().title, "File & Save");
  EXPECT_EQ(keyboardShortcutCategories.back().title, "Scratchpad");
  // The canvas's own keys.
  const ShortcutCategory& boards = keyboardShortcutCategories[7];
  ASSERT_EQ(boards.title, "Idea Boards");
  EXPECT_EQ(boards.shortcuts[0].action, "Move selected pin");
  EXPECT_EQ(boards.shortcuts[0].keys, "Arrow keys");
  EXPECT_EQ(boards.shortcuts[1].action, "Resize selected pin");
  EXPECT_EQ(boards.shortcuts[1].keys, "Alt+Arrow keys");
  EXPECT_EQ(boards.shortcuts.back().action, "Fit to pins");
  EXPECT_EQ(boards.shortcuts.back().keys, "Home");
}

// Only a slash with spaces around it separates alternatives, so "Ctrl+/" keeps the slash as a key.
// Spaces inside a key name survive: "Arrow Up / Down" gives "Arrow Up" and "Down".
TEST(KeyboardShortcutsDataTest, KeysSplitIntoAlternativesAndPressedKeys) {
  const struct {
    const char* keys;
    std::vector<QStringList> expected;
  } cases[] = {
      {"Ctrl+Shift+Z / Ctrl+Y", {{"Ctrl", "Shift", "Z"}, {"Ctrl", "Y"}}},
      {"Ctrl+/", {{"Ctrl", "/"}}},
      {"Arrow Up / Down", {{"Arrow Up"}, {"Down"}}},
      {"Esc", {{"Esc"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(shortcutKeyAlternatives(QString::fromUtf8(c.keys)), c.expected) << c.keys;
}

TEST_F(KeyboardShortcutsDialogTest, ShowsEveryAreaWithItsRowsAndBadges) {
  open(900);
  EXPECT_EQ(dialog->findChildren<QWidget*>(QStringLiteral("shortcutSection")).size(), 10);
  const auto rows = dialog->findChildren<QWidget*>(QStringLiteral("shortcutRow"));
  ASSERT_EQ(rows.size(), 46);
  // A second line under the action only where the entry has a note: the
  // switcher and the seven screenplay rows (which name their mode).
  QStringList withNotes;
  for (QWidget* row : rows) {
    if (auto* note = row->findChild<QLabel*>(QStringLiteral("note"))) {
      withNotes << row->findChild<QLabel*>(QStringLiteral("action"))->text();
      // Only the first note's wording is compared, which belongs to the quick switcher row; for
      // the others it is enough that a note exists.
      if (withNotes.size() == 1) {
        EXPECT_EQ(note->text(), "Also from the binder's search field");
      }
    }
  }
  EXPECT_EQ(withNotes, QStringList({"Quick switcher (search all entities)", "Scene Heading", "Action",
                                    "Character Name", "Dialogue", "Parenthetical", "Transition", "Cycle block type"}));

  const struct {
    const char* action;
    QStringList pieces;
  } badges[] = {
      {"Redo", {"Ctrl", "Shift", "Z", "/", "Ctrl", "Y"}},
      {"Open quick insert menu", {"Ctrl", "/"}},
      {"Navigate items", {"Arrow Up", "/", "Down"}},
  };
  for (const auto& c : badges) {
    QWidget* row = rowFor(dialog, QLatin1String(c.action));
    ASSERT_NE(row, nullptr) << c.action;
    EXPECT_EQ(badgePieces(row), c.pieces) << c.action;
  }
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("title"))->text(), "Keyboard Shortcuts");
}

TEST_F(KeyboardShortcutsDialogTest, StaysWithin70PercentOfALowWindowAndScrolls) {
  open(500);
  // 70 percent of the 500 pixel window is 350. The lower bound below catches a dialog that meets
  // the limit by collapsing.
  EXPECT_LE(dialog->height(), 350);
  EXPECT_GT(dialog->height(), 200);
  QScrollBar* bar = dialog->list()->verticalScrollBar();
  // A maximum above 0 means the list's content is taller than its visible part, so there is
  // something to scroll.
  EXPECT_GT(bar->maximum(), 0);
  // The last area is reachable by scrolling the list.
  QWidget* last = dialog->findChildren<QWidget*>(QStringLiteral("shortcutSection")).back();
  dialog->list()->ensureWidgetVisible(last);
  EXPECT_GT(bar->value(), 0);
  EXPECT_LE(dialog->height(), 350);
}

TEST_F(KeyboardShortcutsDialogTest, CloseEscapeAndAPressOutsideCloseIt) {
  for (const char* way : {"close", "escape", "outside"}) {
    SCOPED_TRACE(way);
    open(800);
    const QString w = QLatin1String(way);
    if (w == "close") {
      QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    } else if (w == "escape") {
      // The key goes to whichever widget holds the focus, as a real key press would.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else {
      QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
    }
    EXPECT_TRUE(closed());
    // The window is shared by all three passes while open() makes a new button each time, so the
    // old one is removed before the next pass.
    delete opener;
  }
}

}  // namespace
}  // namespace tellwick
