// The find bar driven with real keys on the widget that has the focus.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "core/theme/app_theme.h"
#include "features/find_replace/bloc/find_replace_bloc.h"
#include "features/find_replace/presentation/find_replace_bar.h"

namespace tellwick::find_replace {
namespace {

using namespace tellwick::editor;

// Drives the find bar through key presses and mouse clicks and checks both what it shows and what
// the bloc behind it holds. BarFixture opens the bloc on a one paragraph document, then builds and
// shows the bar on that bloc. Keys go to whichever widget has the focus, so the tests also cover
// where the focus is, and each test has to move it or let the bar move it before typing. Results
// are read from the count label, the bloc's state and the document text.
struct BarFixture {
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer = std::make_shared<MutableDocumentComposer>();
  std::unique_ptr<Editor> editor;
  FindReplaceBloc bloc;
  ThemeData theme = AppTheme::lightTheme();
  // Declared after the bloc and the theme it is built on, so it is destroyed before them.
  std::unique_ptr<FindReplaceBar> bar;

  explicit BarFixture(const QString& text) {
    document = std::make_shared<MutableDocument>(std::vector<NodePtr>{ParagraphNode::make("p", SpannedText(text))});
    editor = std::make_unique<Editor>(std::vector<EditContext::Entry>{{"document", document}, {"composer", composer}},
                                      defaultRequestHandlers());
    // The bloc gets its target before the bar exists, so the bar is built on a search that is
    // already open.
    bloc.add(FindOpened(*document, *editor, *composer));
    bar = std::make_unique<FindReplaceBar>(bloc, theme);
    bar->resize(700, bar->sizeHint().height());
    bar->show();
    // QApplication::focusWidget() gives a widget only while one of the application's windows is
    // active. Without this, focused() could return null and the keys would have no receiver.
    QApplication::setActiveWindow(bar.get());
    settle();
  }
  // Focus and visibility changes may arrive through queued events, and those can queue more, hence
  // several rounds.
  static void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  QWidget* focused() const { return QApplication::focusWidget(); }
  // The cast relies on the fixture's document holding a single paragraph, which replacements
  // change but do not remove.
  QString text() const {
    return static_cast<const TextNode&>(*document->nodes().front()).text().textWithPlaceholders();
  }
};

TEST(FindReplaceBarTest, TypingSearchesAndEnterStepsOncePerPress) {
  // Twelve matches leave room for all the steps below without wrapping round.
  BarFixture f(QStringLiteral("cat ").repeated(12));
  ASSERT_EQ(f.focused(), f.bar->findField()) << "the find field takes the keys when the bar shows";
  QTest::keyClicks(f.focused(), "cat");
  EXPECT_EQ(f.bar->countLabel()->text(), QStringLiteral("1 of 12"));
  // Counting the signal catches a press that is handled twice, for example once by the field and
  // once by the bar.
  QSignalSpy steps(f.bar.get(), &FindReplaceBar::matchStepRequested);
  QTest::keyClick(f.focused(), Qt::Key_Return);
  EXPECT_EQ(steps.count(), 1);
  // Key_Enter is the keypad key, distinct from Key_Return. Two steps from index 0 reach index 2,
  // shown as "3 of 12" because the label counts from one.
  QTest::keyClick(f.focused(), Qt::Key_Enter);
  EXPECT_EQ(steps.count(), 2);
  EXPECT_EQ(f.bar->countLabel()->text(), QStringLiteral("3 of 12"));

  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int expected;  // the active index after the key
  };
  // The cases build on each other and on the index 2 reached above: 2 to 3, back to 2, back to 1.
  // Reordering them changes the expected values.
  const Case cases[] = {
      {"F3 steps on", Qt::Key_F3, Qt::NoModifier, 3},
      {"Shift+F3 steps back", Qt::Key_F3, Qt::ShiftModifier, 2},
      {"Shift+Enter steps back", Qt::Key_Return, Qt::ShiftModifier, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTest::keyClick(f.focused(), c.key, c.modifiers);
    EXPECT_EQ(f.bloc.state().activeMatchIndex, c.expected);
  }
}

TEST(FindReplaceBarTest, NoMatchShowsNoResultsInTheErrorColourWithTheActionsOff) {
  BarFixture f(QStringLiteral("a cat"));
  EXPECT_TRUE(f.bar->countLabel()->text().isEmpty()) << "nothing is counted before a query";
  // Opening the row by this event must leave the focus in the find field, because the keys typed
  // next are meant as the query.
  f.bloc.add(ReplaceModeToggled());
  EXPECT_FALSE(f.bar->replaceRow()->isHidden());
  EXPECT_EQ(f.bar->replaceToggle()->toolTip(), QStringLiteral("Hide Replace"));
  QTest::keyClicks(f.focused(), "dog");
  EXPECT_EQ(f.bar->countLabel()->text(), QStringLiteral("No results"));
  EXPECT_EQ(f.bar->countLabel()->palette().color(QPalette::WindowText), f.theme.colorScheme.error);
  // The braced list needs one common type, so the first two buttons are cast to the
  // QAbstractButton pointer that the others already have.
  for (QAbstractButton* button : {static_cast<QAbstractButton*>(f.bar->replaceButton()),
                                  static_cast<QAbstractButton*>(f.bar->replaceAllButton()), f.bar->previousButton(),
                                  f.bar->nextButton()}) {
    EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
  }
  // One Backspace for each letter of "dog" empties the query, so that "cat" is typed into a clean
  // field and the error state has to be lifted.
  QTest::keyClick(f.focused(), Qt::Key_Backspace);
  QTest::keyClick(f.focused(), Qt::Key_Backspace);
  QTest::keyClick(f.focused(), Qt::Key_Backspace);
  QTest::keyClicks(f.focused(), "cat");
  EXPECT_NE(f.bar->countLabel()->palette().color(QPalette::WindowText), f.theme.colorScheme.error);
  EXPECT_TRUE(f.bar->replaceButton()->isEnabled());
}

TEST(FindReplaceBarTest, EnterInTheReplaceFieldStepsAndTheButtonsReplaceWithTheTextAsTyped) {
  BarFixture f(QStringLiteral("cat cat cat"));
  // The replace row has to be open first, since a hidden field cannot take the focus.
  f.bloc.add(ReplaceModeToggled());
  QTest::keyClicks(f.focused(), "cat");
  f.bar->replaceField()->setFocus();
  f.settle();
  ASSERT_EQ(f.focused(), f.bar->replaceField());
  // The spaces around the x show that the replacement is not trimmed.
  QTest::keyClicks(f.focused(), " x ");
  QTest::keyClick(f.focused(), Qt::Key_Return);
  EXPECT_EQ(f.text(), QStringLiteral("cat cat cat")) << "Enter replaces nothing";
  EXPECT_EQ(f.bloc.state().activeMatchIndex, 1);
  // Steps back to the first match, so the button below replaces the "cat" at offset 0.
  QTest::keyClick(f.focused(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(f.bloc.state().activeMatchIndex, 0);
  QTest::mouseClick(f.bar->replaceButton(), Qt::LeftButton);
  // The inserted " x " is followed by the space that was already in the text, which gives two
  // spaces before the next "cat".
  EXPECT_EQ(f.text(), QStringLiteral(" x  cat cat"));
  QTest::mouseClick(f.bar->replaceAllButton(), Qt::LeftButton);
  EXPECT_EQ(f.text(), QStringLiteral(" x   x   x "));
  // The bar searches again after the replacement, and no "cat" is left.
  EXPECT_EQ(f.bar->countLabel()->text(), QStringLiteral("No results"));
}

TEST(FindReplaceBarTest, CtrlHFromEitherFieldOpensTheReplaceRowWithoutTyping) {
  BarFixture f(QStringLiteral("cat cat"));
  QTest::keyClicks(f.focused(), "cat");
  ASSERT_FALSE(f.bloc.state().replaceMode);
  // The first press moves the focus to the replace field, so the second one starts from there. The
  // shortcut must open the row and not toggle it.
  for (int press = 0; press < 2; ++press) {
    SCOPED_TRACE(press == 0 ? "from the find field" : "again, from the replace field");
    QTest::keyClick(f.focused(), Qt::Key_H, Qt::ControlModifier);
    f.settle();
    EXPECT_TRUE(f.bloc.state().replaceMode) << "a second press keeps the row open";
    EXPECT_TRUE(f.bar->replaceField()->isVisible());
    EXPECT_EQ(f.focused(), f.bar->replaceField());
    // The find text is still whole and the replace field still empty, so the shortcut neither
    // typed nor erased a character in either field.
    EXPECT_EQ(f.bar->findField()->text(), QStringLiteral("cat"));
    EXPECT_EQ(f.bar->replaceField()->text(), QString());
  }
}

TEST(FindReplaceBarTest, TheChipsToggleTheSearchAndEscapeInEitherFieldCloses) {
  // A fresh fixture for each pass, because Escape closes the search and resets its options.
  for (const bool inReplace : {false, true}) {
    SCOPED_TRACE(inReplace ? "replace field" : "find field");
    BarFixture f(QStringLiteral("Cat cat cats"));
    QTest::keyClicks(f.focused(), "cat");
    // "Cat cat cats" has three matches at first. Matching case drops "Cat" and leaves two, and
    // whole word then drops "cats" and leaves one.
    QTest::mouseClick(f.bar->caseChip(), Qt::LeftButton);
    EXPECT_TRUE(f.bar->caseChip()->isChecked());
    EXPECT_EQ(f.bar->countLabel()->text(), QStringLiteral("1 of 2"));
    QTest::mouseClick(f.bar->wholeWordChip(), Qt::LeftButton);
    EXPECT_EQ(f.bar->countLabel()->text(), QStringLiteral("1 of 1"));
    if (inReplace) {
      f.bloc.add(ReplaceModeToggled());
      f.bar->replaceField()->setFocus();
      f.settle();
    }
    QTest::keyClick(f.focused(), Qt::Key_Escape);
    EXPECT_FALSE(f.bloc.state().isOpen);
    // The chip had turned this on, so false here shows that closing resets the options as well as
    // the open flag.
    EXPECT_FALSE(f.bloc.state().caseSensitive);
  }
}

}  // namespace
}  // namespace tellwick::find_replace
