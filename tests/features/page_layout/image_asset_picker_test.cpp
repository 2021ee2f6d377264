/*
 * Drives the image picker dialog with real mouse clicks while its three services are replaced by
 * lambdas. A test sets chosen and importFails to steer those lambdas, and reads imports, finished
 * and result to learn what the dialog did. The open helper builds the services, shows the dialog
 * over host and returns once loading has ended, so a test may click straight after it. The lambdas
 * read the fixture's fields when they are called, which is why a test can change them between two
 * clicks on the same dialog.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gmock/gmock.h>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/theme/theme_data.h"
#include "core/utils/app_snack_bar.h"
#include "features/page_layout/presentation/widgets/image_asset_picker_dialog.h"
#include "platform/fonts/font_registry.h"
#include "support/test_support.h"

namespace tellwick::page_layout {
namespace {

class ImageAssetPickerTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    host.resize(900, 700);
    host.show();
  }
  // Saves a 60 × 40 PNG in the test's temporary folder. padTo is the wanted size of the whole file
  // in bytes, not the number of bytes to add; 0 leaves the file as encoded.
  QString picture(const QString& name, QColor colour, qint64 padTo = 0) {
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(colour);
    const QString file = path(name);
    EXPECT_TRUE(image.save(file, "PNG"));
    if (padTo > 0) {
      QFile out(file);
      EXPECT_TRUE(out.open(QIODevice::Append));
      // The size is read after opening and before writing, so the zeros added bring the file to
      // exactly padTo bytes.
      out.write(QByteArray(padTo - out.size(), '\0'));
    }
    return file;
  }
  // Does not check that the file exists, which lets a test list an asset whose picture is missing.
  assets::ProjectAsset asset(const QString& id, const QString& file) {
    return {id.toStdString(), "p1", QFileInfo(file).fileName().toStdString(), file.toStdString(), "image"};
  }
  ImageAssetPickerDialog* open(std::vector<assets::ProjectAsset> list, const ThemeData& theme = AppTheme::lightTheme()) {
    ImageAssetPickerServices services;
    // The list is captured by copy because the dialog may call this after open has returned.
    services.getAssets = [list](const QString&) -> Result<std::vector<assets::ProjectAsset>, QString> { return list; };
    // An unset chosen stands for a file dialog that was cancelled.
    services.chooseFile = [this](QWidget*) { return chosen; };
    services.importImage = [this](const QString& projectId, const QString& file) -> Result<assets::ProjectAsset, QString> {
      // Recorded before the failure check, so an empty imports proves that the service was not
      // called, not merely that it failed.
      imports.append(projectId + QLatin1Char(':') + QFileInfo(file).fileName());
      if (importFails) return fail(QStringLiteral("copy failed"));
      return asset(QStringLiteral("new-id"), file);
    };
    auto* dialog = showImageAssetPickerDialog(&host, QStringLiteral("p1"), theme, std::move(services),
                                              [this](std::optional<QString> id) {
                                                finished = true;
                                                result = std::move(id);
                                              });
    EXPECT_TRUE(testing::waitUntil([dialog] { return !dialog->isLoading(); }));
    return dialog;
  }
  // Asks for visibility relative to root, so the result does not depend on whether root itself is
  // on screen.
  QStringList visibleTexts(QWidget* root) {
    QStringList out;
    for (QLabel* label : root->findChildren<QLabel*>()) {
      if (label->isVisibleTo(root) && !label->text().isEmpty()) out.append(label->text());
    }
    return out;
  }
  // Returns the text of the first visible bar, looking in host's window and then in the other
  // top-level widgets. With no bar showing it returns an empty string, so a comparison fails
  // without a crash.
  QString snackText() {
    for (AppSnackBar* bar : host.window()->findChildren<AppSnackBar*>()) {
      if (bar->isVisible()) return bar->text();
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
      for (AppSnackBar* bar : w->findChildren<AppSnackBar*>()) {
        if (bar->isVisible()) return bar->text();
      }
    }
    return {};
  }

  QWidget host;
  std::optional<QString> chosen;
  bool importFails = false;
  QStringList imports;
  // Needed beside result: an unset result means a cancel once finished is true, but nothing at all
  // before that.
  bool finished = false;
  std::optional<QString> result;
};

TEST_F(ImageAssetPickerTest, AnEmptyProjectInvitesAnImportThatClosesWithTheNewId) {
  auto* dialog = open({});
  EXPECT_THAT(visibleTexts(dialog), ::testing::IsSupersetOf({QStringLiteral("Choose Image"),
                                                             QStringLiteral("No images in this project"),
                                                             QStringLiteral("Import an image to get started")}));
  EXPECT_TRUE(dialog->thumbnails().empty());

  // Cancelling the file dialog leaves the picker as it was.
  QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
  EXPECT_TRUE(dialog->importButton()->isEnabled());
  EXPECT_FALSE(finished);

  chosen = picture(QStringLiteral("map.png"), Qt::darkGreen);
  QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
  ASSERT_TRUE(testing::waitUntil([this] { return finished; }));
  EXPECT_EQ(result, QStringLiteral("new-id"));
  // A single entry shows that the cancelled attempt never reached the import service.
  EXPECT_EQ(imports, QStringList{QStringLiteral("p1:map.png")});
}

TEST_F(ImageAssetPickerTest, ATooLargeOrRefusedFileIsReportedAndTheButtonComesBack) {
  auto* dialog = open({});
  // Three million bytes exceed the limit whether 2 MB is counted as 2,000,000 or as 2,097,152.
  chosen = picture(QStringLiteral("big.png"), Qt::red, 3 * 1000 * 1000);
  QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
  EXPECT_EQ(snackText(), QStringLiteral("Image must be under 2 MB"));
  EXPECT_TRUE(dialog->importButton()->isEnabled());
  // The size is refused before the import service is asked.
  EXPECT_TRUE(imports.isEmpty());
  EXPECT_FALSE(finished);

  importFails = true;
  chosen = picture(QStringLiteral("small.png"), Qt::red);
  QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
  // The service failed with "copy failed", but the user is shown a general message in its place.
  EXPECT_EQ(snackText(), QStringLiteral("Failed to import image. Please try again."));
  EXPECT_TRUE(dialog->importButton()->isEnabled());
  EXPECT_FALSE(finished);
}

TEST_F(ImageAssetPickerTest, AssetsShowInAGridOfThreeAndATapChoosesOne) {
  auto* dialog = open({asset(QStringLiteral("a1"), picture(QStringLiteral("one.png"), Qt::red)),
                       asset(QStringLiteral("a2"), picture(QStringLiteral("a&b <i>two.png"), Qt::blue)),
                       asset(QStringLiteral("a3"), path(QStringLiteral("missing.png"))),
                       asset(QStringLiteral("a4"), picture(QStringLiteral("four.png"), Qt::green))});
  // The asset without a file still gets a thumbnail, hence four and not three.
  ASSERT_EQ(dialog->thumbnails().size(), 4u);
  EXPECT_FALSE(visibleTexts(dialog).contains(QStringLiteral("No images in this project")));
  // The first and third thumbnails share a row and the fourth lies lower, which together mean
  // three columns.
  EXPECT_EQ(dialog->thumbnails()[0]->y(), dialog->thumbnails()[2]->y());
  EXPECT_GT(dialog->thumbnails()[3]->y(), dialog->thumbnails()[0]->y());
  EXPECT_EQ(dialog->thumbnails()[0]->width(), dialog->thumbnails()[0]->height());
  // The file name is shown as written, never as markup.
  EXPECT_TRUE(dialog->thumbnails()[1]->toolTip().contains(QStringLiteral("a&amp;b &lt;i&gt;two.png")));
  QTest::mouseClick(dialog->thumbnails()[1], Qt::LeftButton);
  ASSERT_TRUE(testing::waitUntil([this] { return finished; }));
  EXPECT_EQ(result, QStringLiteral("a2"));

  // Only finished is reset. The result still holds "a2", so finding it unset below proves that the
  // cancel passed an empty id.
  finished = false;
  auto* again = open({asset(QStringLiteral("a1"), picture(QStringLiteral("one.png"), Qt::red))});
  QTest::mouseClick(again->cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(testing::waitUntil([this] { return finished; }));
  EXPECT_FALSE(result);
}

// Run by hand: --gtest_also_run_disabled_tests --gtest_filter='*ImageAssetPickerTest.DISABLED_Screenshots*'.
// Writes docs/screenshots/layout-image-picker-{light,dark}.png.
TEST_F(ImageAssetPickerTest, DISABLED_Screenshots) {
  const QString docs = QDir(fonts::sourceAssetsDir()).filePath(QStringLiteral("../docs/screenshots"));
  ASSERT_TRUE(QDir().mkpath(docs));
  // Static, so the registry outlives this test's body.
  static fonts::FontRegistry registry(fonts::defaultFontsDir());
  const std::vector<assets::ProjectAsset> list = {
      asset(QStringLiteral("a1"), picture(QStringLiteral("harbour.png"), QColor(0x3E, 0x7C, 0xB1))),
      asset(QStringLiteral("a2"), picture(QStringLiteral("forest.png"), QColor(0x4C, 0x8C, 0x4A))),
      asset(QStringLiteral("a3"), picture(QStringLiteral("sunset.png"), QColor(0xE0, 0x8E, 0x3C)))};
  for (const auto& [mode, theme] : {std::pair{"light", AppTheme::lightTheme()}, std::pair{"dark", AppTheme::darkTheme()}}) {
    applyTheme(*qApp, theme);
    auto* dialog = open(list, theme);
    // Loaded already (open waits for it); the grab renders what is laid out now.
    QApplication::processEvents();
    EXPECT_TRUE(host.window()->grab().save(
        QDir(docs).filePath(QStringLiteral("layout-image-picker-%1.png").arg(QLatin1String(mode)))));
    // Becomes null if the dialog is deleted once it closes, so the wait below never touches a dead
    // widget.
    QPointer<ImageAssetPickerDialog> closing(dialog);
    dialog->reject();
    EXPECT_TRUE(testing::waitUntil([&closing] { return closing.isNull() || !closing->isVisible(); }));
  }
}

}  // namespace
}  // namespace tellwick::page_layout
