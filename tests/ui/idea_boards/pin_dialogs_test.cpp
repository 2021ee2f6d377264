#include "features/idea_boards/presentation/dialogs/pin_editor_dialog.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "core/theme/app_theme.h"

namespace tellwick::idea_boards {
namespace {

IdeaBoardPinEntity pinWith(std::optional<std::string> base64 = std::nullopt) {
  IdeaBoardPinEntity pin;
  pin.id = "p";
  pin.caption = "  Map ";
  pin.notes = "north";
  pin.imageBase64 = std::move(base64);
  return pin;
}

TEST(PinDialogsTest, EditorReportsTextsAsTyped) {
  int saves = 0;
  QString caption = "unset", notes = "unset";
  PinEditorDialog dialog(
      pinWith(), [&](QString c, QString n) { ++saves, caption = c, notes = n; }, [] {}, AppTheme::lightTheme());
  EXPECT_EQ(dialog.captionField()->text(), "  Map ");
  EXPECT_EQ(dialog.notesField()->toPlainText(), "north");
  EXPECT_EQ(dialog.imageArea(), nullptr);  // no picture, no image area
  dialog.captionField()->clear();
  dialog.notesField()->clear();
  dialog.saveButton()->click();
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(caption, "");
  EXPECT_EQ(notes, "");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(PinDialogsTest, DeleteReportsOnceAndNeverSaves) {
  int saves = 0, deletes = 0;
  PinEditorDialog dialog(
      pinWith("@@not base64@@"), [&](QString, QString) { ++saves; }, [&] { ++deletes; }, AppTheme::lightTheme());
  ASSERT_NE(dialog.imageArea(), nullptr);
  EXPECT_TRUE(dialog.imageArea()->showsPlaceholder());
  dialog.deleteButton()->click();
  dialog.deleteButton()->click();
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(saves, 0);
  PinEditorDialog cancelled(
      pinWith(), [&](QString, QString) { ++saves; }, [&] { ++deletes; }, AppTheme::lightTheme());
  cancelled.cancelButton()->click();
  EXPECT_EQ(saves, 0);
}

TEST(PinDialogsTest, NameDialogReturnsTheTextUntrimmed) {
  TextInputDialog entered("New Board", "Board name", "", AppTheme::lightTheme());
  EXPECT_EQ(entered.field()->placeholderText(), "Board name");
  QTest::keyClicks(entered.field(), "  name  ");
  QTest::keyClick(entered.field(), Qt::Key_Return);
  EXPECT_EQ(entered.result(), std::optional<QString>("  name  "));

  TextInputDialog cancelled("Rename Board", "Board name", "Old", AppTheme::lightTheme());
  QTest::keyClicks(cancelled.field(), " more");
  cancelled.cancelButton()->click();
  EXPECT_EQ(cancelled.result(), std::nullopt);

  TextInputDialog ok("Rename Board", "Board name", "Old", AppTheme::lightTheme());
  ok.okButton()->click();
  EXPECT_EQ(ok.result(), std::optional<QString>("Old"));
}

}  // namespace
}  // namespace tellwick::idea_boards
