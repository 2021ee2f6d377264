/*
 * Drives the pin editor, the name dialog and the image picker the way a user would, through clicks
 * and key presses, and checks what they hand back. Two styles are covered: dialogs built on the
 * stack, whose widgets are used directly, and the show functions that open one over a window and
 * report through a callback or a return value. Texts must arrive as typed, and a cancelled dialog
 * must report nothing to save. The image picker blocks until it closes, so a timer started
 * beforehand has to operate it.
 */
#include "features/idea_boards/presentation/dialogs/pin_editor_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "features/idea_boards/presentation/screens/board_detail_screen.h"

namespace tellwick::idea_boards {
namespace {

// The caption has spaces on both sides on purpose, so that trimming anywhere on the way into the
// field would show. Without an argument the pin has no picture.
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
  // The starting text differs from the empty string, so an empty result proves that the callback
  // ran and passed it on.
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
  // A picture that cannot be decoded still gets its image area, with a placeholder in it; having
  // no picture at all gives a null pointer instead.
  ASSERT_NE(dialog.imageArea(), nullptr);
  EXPECT_TRUE(dialog.imageArea()->showsPlaceholder());
  dialog.deleteButton()->click();
  // The second click is deliberate: a quick double click must not delete twice.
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
  // No value means cancelled, which differs from an empty name. Neither the old name nor the
  // edited text may come back.
  EXPECT_EQ(cancelled.result(), std::nullopt);

  TextInputDialog ok("Rename Board", "Board name", "Old", AppTheme::lightTheme());
  ok.okButton()->click();
  // OK without any typing returns the text the dialog opened with.
  EXPECT_EQ(ok.result(), std::optional<QString>("Old"));
}

// Enter in the board's one-line fields submits the dialog over the window
// once; in the notes box it starts a new line.
TEST(PinDialogsTest, EnterInTheOneLineFieldSubmitsOnce) {
  enum class Kind { addNote, editNoteInNotes, nameBoard };
  struct Case {
    const char* name;
    Kind kind;
    int submits;
  };
  const Case cases[] = {
      {"Add Note's caption", Kind::addNote, 1},
      {"an item's notes box", Kind::editNoteInNotes, 0},
      {"a board's name", Kind::nameBoard, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(900, 700);
    window.show();
    window.activateWindow();
    // Keyboard focus needs an active window, so the case stops here if the window system does not
    // provide one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int submits = 0;
    QString typed;
    // Becomes null if the dialog is deleted when it closes, so the check at the end can tell a
    // deleted or hidden dialog from an open one without touching freed memory.
    QPointer<QDialog> dialog;
    QWidget* field = nullptr;
    if (c.kind == Kind::nameBoard) {
      auto* named = showTextInputDialog(
          &window, "New Board", "", [&](std::optional<QString> name) { submits += name ? 1 : 0, typed = name.value_or(""); },
          AppTheme::lightTheme());
      dialog = named;
      field = named->field();
    } else {
      IdeaBoardPinEntity pin;
      // An empty id makes this a new note; with an id the dialog edits an existing item.
      if (c.kind == Kind::editNoteInNotes) pin.id = "p";
      auto* editor = showPinEditorDialog(
          &window, pin, [&](QString caption, QString) { ++submits, typed = caption; }, [] {}, AppTheme::lightTheme());
      dialog = editor;
      field = c.kind == Kind::addNote ? static_cast<QWidget*>(editor->captionField()) : editor->notesField();
    }
    ASSERT_NE(dialog, nullptr);
    field->setFocus();
    QTest::keyClicks(field, "Harbour");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(submits, c.submits);
    if (c.submits) {
      EXPECT_EQ(typed, "Harbour");
      EXPECT_FALSE(dialog && dialog->isVisible());
    } else {
      // Reached just for the notes case, the one expecting no submit, so the dialog is a pin
      // editor and is still open.
      EXPECT_EQ(static_cast<PinEditorDialog*>(dialog.data())->notesField()->toPlainText(), "Harbour\n");
    }
  }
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
  // Runs inside the event loop of the blocking dialog below. It does nothing until the active
  // modal widget is the file dialog with the expected name, then stops itself so that it does not
  // act twice.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog->objectName() != "addPinFileDialog") return;
    poll.stop();
    shownAt = dialog->size();
    dialog->selectFile(path);
    // QFileDialog makes accept() protected while QDialog has it public. The cast allows the call,
    // which still runs the file dialog's own version because the function is virtual.
    static_cast<QDialog*>(dialog)->accept();
  });
  // Must start before the next call, which does not return until the file dialog has closed.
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
