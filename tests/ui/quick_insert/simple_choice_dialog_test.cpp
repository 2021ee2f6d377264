// The choice dialog in the window's own layer: an option answers, Escape and
// a press outside answer none, and a long cast scrolls.

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/widgets/modal_layer.h"
#include "features/quick_insert/presentation/simple_choice_dialog.h"

namespace tellwick::quick_insert {
namespace {

// Runs several passes because handling one event can post another. Deferred deletions are sent by
// hand, since processEvents() leaves them waiting; a closed dialog would otherwise still be found.
void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Settling first clears away the previous dialog, so the search meets the new one. The result is
// null when no dialog is open, which callers assert against.
SimpleChoiceDialog* openDialog(QWidget& window) {
  settle();
  return window.findChild<SimpleChoiceDialog*>();
}

TEST(SimpleChoiceDialogTest, AnOptionAnswersEscapeAndAPressOutsideAnswerNone) {
  const ThemeData theme = AppTheme::themeFor(AppThemeMode::light, false);
  QWidget window;
  window.resize(800, 600);
  window.show();

  auto prompts = makeDialogPrompts(&window, [theme] { return theme; });
  QFuture<std::optional<QString>> picked = prompts->chooseName("Select POV Character", {"Mara", "Ilse"});
  SimpleChoiceDialog* dialog = openDialog(window);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->accessibleName(), "Select POV Character");
  // Two names, two buttons: a cancel or confirm button would raise the count.
  EXPECT_TRUE(dialog->findChildren<QAbstractButton*>().size() == 2) << "no buttons beside the options";
  QTest::mouseClick(dialog->optionButton(1), Qt::LeftButton);
  settle();
  // Asserted before result() is read, because result() waits for an unfinished future and would
  // block the test.
  ASSERT_TRUE(picked.isFinished());
  EXPECT_EQ(picked.result(), std::optional<QString>("Ilse"));

  QFuture<std::optional<QString>> escaped = prompts->chooseName("Select POV Character", {"Mara"});
  dialog = openDialog(window);
  ASSERT_TRUE(dialog);
  QTest::keyClick(dialog, Qt::Key_Escape);
  settle();
  ASSERT_TRUE(escaped.isFinished());
  EXPECT_EQ(escaped.result(), std::nullopt);

  QFuture<std::optional<QString>> outside = prompts->chooseName("Select POV Character", {"Mara"});
  dialog = openDialog(window);
  ASSERT_TRUE(dialog);
  auto* layer = window.findChild<ModalLayer*>();
  ASSERT_TRUE(layer);
  // The point (5, 5) is in the corner of the 800 by 600 window, on the layer and away from the
  // dialog.
  QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
  settle();
  ASSERT_TRUE(outside.isFinished());
  EXPECT_EQ(outside.result(), std::nullopt);

  // Nothing to choose from: answered at once, no dialog.
  EXPECT_EQ(prompts->chooseName("Select POV Character", {}).result(), std::nullopt);
}

TEST(SimpleChoiceDialogTest, ALongCastScrolls) {
  QStringList names;
  for (int i = 0; i < 2000; ++i) names << QStringLiteral("Character %1").arg(i);
  SimpleChoiceDialog dialog("Select POV Character", names, AppTheme::themeFor(AppThemeMode::dark, false));
  dialog.show();
  settle();
  auto* scroll = dialog.findChild<QScrollArea*>();
  ASSERT_TRUE(scroll);
  // The 2000 options must not stretch the dialog: its height stays bounded and the rest becomes
  // scroll range. The last option exists as a button although it is out of view.
  EXPECT_LE(dialog.height(), 600);
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
  ASSERT_TRUE(dialog.optionButton(1999));
}

TEST(SimpleChoiceDialogTest, ANameShowsOnOneLineCutShortAndAnswersAsStored) {
  const QString longName = QString(2000, QLatin1Char('x'));
  const QStringList names{"Harbour\nOffice", longName, "Fish & Chips"};
  SimpleChoiceDialog dialog("Select Location", names, AppTheme::themeFor(AppThemeMode::light, false));
  dialog.show();
  settle();
  EXPECT_EQ(dialog.optionButton(0)->text(), "Harbour Office");
  // In a button's text a single ampersand marks a shortcut letter, so it is doubled to be drawn as
  // one.
  EXPECT_EQ(dialog.optionButton(2)->text(), "Fish && Chips");
  const QString cut = dialog.optionButton(1)->text();
  // U+2026 is the ellipsis that marks the cut.
  EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.size();
  EXPECT_LT(cut.size(), 200);
  EXPECT_LE(dialog.width(), 600);
  QTest::mouseClick(dialog.optionButton(0), Qt::LeftButton);
  // The answer is the stored name with its line break, not the text on the button.
  EXPECT_EQ(dialog.chosen(), std::optional<QString>("Harbour\nOffice"));
}

}  // namespace
}  // namespace tellwick::quick_insert
