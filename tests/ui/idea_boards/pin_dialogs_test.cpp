#include "features/idea_boards/presentation/dialogs/pin_editor_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "features/idea_boards/presentation/screens/board_detail_screen.h"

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

// Without a picker of its own, "+" opens the app's file dialog over the
// window, at a size whose columns show whole, and the picture chosen in it
// becomes the pin's image.
TEST(PinDialogsTest, TheImagePickerOpensAtAReadableSizeAndTakesTheChosenPicture) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  const QString path = dir.filePath("harbour.png");
  ASSERT_TRUE(picture.save(path));
  QWidget window;
  window.resize(1280, 800);
  window.show();
  QSize shownAt;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog->objectName() != "addPinFileDialog") return;
    poll.stop();
    shownAt = dialog->size();
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();
  });
  poll.start(5);
  const auto picked = showAddPinDialog(&window, {});
  EXPECT_GE(shownAt.width(), 700);
  EXPECT_GE(shownAt.height(), 440);
  ASSERT_TRUE(picked);
  ASSERT_TRUE(picked->imageBase64);
  EXPECT_FALSE(picked->imageBase64->empty());
}

}  // namespace
}  // namespace tellwick::idea_boards
