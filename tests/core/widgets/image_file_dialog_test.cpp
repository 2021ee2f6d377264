#include "core/widgets/image_file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace tellwick {
namespace {

// Every picture picker of the app (board, character gallery, chapter
// heading, layout, research) opens this dialog: at the windows writers use
// it opens at the size whose columns show whole, in a small window it stays
// inside it, and it hands back the file chosen (nothing on Cancel).
TEST(ImageFileDialogTest, OpensAtAReadableSizeInsideTheWindowAndReturnsTheChoice) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage picture(20, 20, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  const QString path = dir.filePath("harbour.png");
  ASSERT_TRUE(picture.save(path));
  struct Case {
    QSize window;
    QSize expected;
    bool choose;
  };
  const Case cases[] = {
      {{1280, 800}, {760, 480}, true},
      {{1920, 1080}, {760, 480}, false},
      {{600, 420}, {552, 372}, true},
      {{300, 300}, {360, 320}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window.width());
    QWidget window;
    window.resize(c.window);
    window.show();
    QSize shownAt;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || dialog->objectName() != "imageFileDialog") return;
      poll.stop();
      shownAt = dialog->size();
      if (c.choose) {
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
      } else {
        dialog->reject();
      }
    });
    poll.start(5);
    const std::optional<QString> picked =
        pickImageFile(&window, QStringLiteral("Choose image"), QStringLiteral("Images (*.png *.jpg)"));
    EXPECT_EQ(shownAt, c.expected);
    EXPECT_EQ(imagePickerSize(&window), c.expected);
    if (c.choose) {
      ASSERT_TRUE(picked);
      EXPECT_EQ(QFileInfo(*picked).fileName(), "harbour.png");
    } else {
      EXPECT_FALSE(picked);
    }
  }
}

}  // namespace
}  // namespace tellwick
