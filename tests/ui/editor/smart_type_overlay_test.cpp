/*
 * Sends keys to a focused line edit, not to the suggestion overlay, so the tests can tell which
 * keys the overlay takes and which ones the editor still gets. A test calls show() to put an
 * overlay into the fixture's window; its callbacks add picks to chosen and count dismissals but
 * close nothing. The tests then compare the highlighted row, the picks and the editor's text.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>

#include "core/theme/app_theme.h"
#include "features/editor/presentation/panels/smart_type_overlay.h"

namespace tellwick::editor {
namespace {

class SmartTypeOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor = new QLineEdit(&stack);
    stack.resize(600, 400);
    stack.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stack));
    // The window must be active before setFocus(), because hasFocus() is false in an inactive
    // window. The editor was created before stack.show(), so it became visible together with its
    // parent.
    QApplication::setActiveWindow(&stack);
    editor->setFocus();
  }
  SmartTypeOverlay* show(QStringList suggestions) {
    overlay = new SmartTypeOverlay(contextWith(std::move(suggestions)), [this](const QString& s) { chosen << s; },
                                   [this] { ++dismissed; }, AppTheme::lightTheme(), &stack, &stack);
    overlay->show();
    return overlay;
  }
  // The replaced range follows the length of partial: "k" gives 0 to 1, "ka" gives 0 to 2.
  static SmartTypeContext contextWith(QStringList suggestions, QString partial = "k") {
    return {.type = SmartTypeContextType::characterName,
            .partial = partial,
            .replaceFrom = 0,
            .replaceTo = int(partial.size()),
            .suggestions = std::move(suggestions)};
  }
  QWidget stack;
  QLineEdit* editor = nullptr;
  SmartTypeOverlay* overlay = nullptr;
  QStringList chosen;
  int dismissed = 0;
};

TEST_F(SmartTypeOverlayTest, ArrowsStopAtTheEndsAndEnterOrTabAccept) {
  show({"KARA", "KAI", "KEN"});
  struct Step {
    Qt::Key key;
    int highlighted;
  };
  for (Step step : {Step{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}, {Qt::Key_Up, 0},
                    {Qt::Key_Up, 0}, {Qt::Key_Up, 0}}) {
    QTest::keyClick(editor, step.key);
    EXPECT_EQ(overlay->highlighted(), step.highlighted) << step.key;
  }
  // The overlay keeps handling keys after a pick. Tab on row 0 yields "KARA", then Down and Return
  // on row 1 yield "KAI".
  QTest::keyClick(editor, Qt::Key_Tab);
  QTest::keyClick(editor, Qt::Key_Down);
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(chosen, QStringList({"KARA", "KAI"}));
  // The keys it took never reached the editor, nor moved the focus.
  EXPECT_TRUE(editor->hasFocus());
  EXPECT_EQ(editor->text(), "");
  EXPECT_FALSE(overlay->hasFocus());

  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(dismissed, 1);
  EXPECT_EQ(overlay->kindLabel()->text(), "Character");
}

TEST_F(SmartTypeOverlayTest, LettersReachTheEditorAndANewListStartsAtTheTop) {
  show({"KARA", "KAI"});
  QTest::keyClick(editor, Qt::Key_Down);
  QTest::keyClick(editor, Qt::Key_A);
  EXPECT_EQ(editor->text(), "a");
  // What the screen does after that letter: a new context.
  overlay->setContext(contextWith({"KARA", "KAI"}, "ka"));
  // Only partial changed, from "k" to "ka", with equal suggestions; that is enough to send the row
  // back from 1 to 0.
  EXPECT_EQ(overlay->highlighted(), 0);
  // The same context again (a resize showing it anew) keeps the row.
  QTest::keyClick(editor, Qt::Key_Down);
  overlay->setContext(contextWith({"KARA", "KAI"}, "ka"));
  EXPECT_EQ(overlay->highlighted(), 1);
}

TEST_F(SmartTypeOverlayTest, WithoutSuggestionsEnterAndTabStayTheEditors) {
  show({});
  QTest::keyClick(editor, Qt::Key_Down);
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_TRUE(chosen.isEmpty());
  // Tab goes on to the editor, which moves the focus on as it always does.
  QTest::keyClick(editor, Qt::Key_Tab);
  EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(SmartTypeOverlayTest, ScrollsOnlyAsFarAsTheSelectedRowNeeds) {
  show({"A1", "A2", "A3", "A4", "A5"});
  const int visible = overlay->list()->viewport()->height();
  ASSERT_LT(visible, 5 * SmartTypeOverlay::kRowHeight);
  for (int i = 0; i < 4; ++i) QTest::keyClick(editor, Qt::Key_Down);
  EXPECT_EQ(overlay->highlighted(), 4);
  // Row 4 is aligned with the bottom edge of the viewport. With rows of 40 and a viewport of 160,
  // the target would be 200 - 160 = 40.
  EXPECT_EQ(overlay->scrollTarget(), 5 * SmartTypeOverlay::kRowHeight - visible);
  QTest::qWait(150);
  EXPECT_EQ(overlay->list()->verticalScrollBar()->value(), overlay->scrollTarget());

  QListWidget* list = overlay->list();
  // visualItemRect() is in viewport coordinates and follows the scroll position, so the click has
  // to come after the scroll has ended.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(4)).center());
  EXPECT_EQ(chosen, QStringList{"A5"});
}

}  // namespace
}  // namespace tellwick::editor
