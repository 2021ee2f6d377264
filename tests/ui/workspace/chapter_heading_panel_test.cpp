// The chapter heading and ornament panels over a real asset store: which
// controls show for which theme, the values they store, and the image picker's
// size limit, content check, import and bounded preview decoding.

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QBuffer>
#include <QComboBox>
#include <QSlider>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QUuid>
#include <QVBoxLayout>

#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "features/assets/data/repositories/asset_repository.h"
#include "features/editor/fake_editor_timers.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/workspace/presentation/cubit/design_theme_cubit.h"
#include "features/workspace/presentation/widgets/chapter_heading_panel.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::workspace {
namespace {

// Gives the upload tests a file that really decodes: Qt's own PNG writer encodes an 8 by 4 bitmap
// into memory. The result is tiny, so a test about size has to pad it.
QByteArray pngBytes() {
  QImage image(8, 4, QImage::Format_ARGB32);
  image.fill(Qt::darkRed);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The checksum that closes a PNG chunk, worked out bit by bit: the register starts as all ones and
// is inverted at the end. bombPng needs it because it assembles its chunks by hand.
quint32 crc32(const QByteArray& data) {
  quint32 crc = 0xFFFFFFFFu;
  for (char c : data) {
    // The cast to an unsigned byte matters where char is signed: a byte such as 0x89 would
    // otherwise be sign-extended and flip the upper 24 bits as well.
    crc ^= static_cast<quint8>(c);
    // The subtraction turns the low bit into a mask: 1 becomes all ones and applies the
    // polynomial, 0 becomes zero and leaves a plain shift.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// PNG stores its integers with the high byte first, whatever the machine's own order. 30000 is
// 0x7530, so it becomes 00 00 75 30.
QByteArray be32(quint32 v) {
  QByteArray out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
  return out;
}

// A valid PNG head declaring a 30,000 by 30,000 bitmap: gigabytes if decoded.
QByteArray bombPng() {
  // The chunk's type stays in front of its data because the checksum covers both, while the length
  // written next counts the data alone: 4 + 4 + 5 = 13. The explicit 5 keeps the zero bytes, at
  // which a plain literal would end.
  QByteArray ihdr = QByteArray("IHDR") + be32(30000) + be32(30000) + QByteArray("\x08\x06\x00\x00\x00", 5);
  QByteArray out("\x89PNG\r\n\x1a\n", 8);
  out += be32(13) + ihdr + be32(crc32(ihdr));
  QByteArray idat = QByteArray("IDAT") + QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
  out += be32(8) + idat + be32(crc32(idat));
  QByteArray iend("IEND");
  out += be32(0) + iend + be32(crc32(iend));
  return out;
}

// Each test gets its own database, project id and theme cubit. Panels made by make() live in
// window_ and work on the same cubit_ that theme() and update() use, so a test can drive either
// side and look at the other.
class ChapterHeadingPanelTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().projectAssetsTable());
    const ThemeData theme = AppTheme::lightTheme();
    applyTheme(*qApp, theme);
    // The provider holds a copy of the theme, since it is called long after this local has gone.
    setAppSnackBarColorSchemeProvider([theme] { return theme.colorScheme; });
    cubit_ = std::make_unique<DesignThemeCubit>(projectId_, themes_, false, timers_);
    // Loading comes before make(), so a panel is built on a theme that is already there.
    cubit_->load();
    services_.assets = std::make_shared<assets::AssetRepository>(db());
    // Stands in for the file dialog. It reads chosen_ at the moment of the click, so a test may
    // set the path after the panel has been built.
    services_.chooseFile = [this](QWidget*) { return chosen_; };
    window_ = std::make_unique<QWidget>();
    window_->resize(420, 900);
    new QVBoxLayout(window_.get());
  }
  void TearDown() override {
    // The window goes first because its panels were given a reference to the cubit. Events left in
    // the queue then run while the database is still open.
    window_.reset();
    cubit_.reset();
    QApplication::processEvents();
    DatabaseTest::TearDown();
  }

  template <typename Panel>
  Panel& make() {
    // The window is the parent and owns the panel, so the returned reference holds until TearDown.
    auto* panel = new Panel(*cubit_, services_, window_.get());
    window_->layout()->addWidget(panel);
    // isVisible() is false for every child of a window that is not shown, so the visibility checks
    // depend on this call.
    window_->show();
    QApplication::processEvents();
    return *panel;
  }
  const DesignTheme& theme() const { return cubit_->state().activeTheme; }
  // Changes the theme from outside the panel, as another control would, then runs the event loop
  // so that queued updates reach the widgets before the test looks.
  void update(const DesignTheme::Changes& changes) {
    cubit_->updateTheme([changes](const DesignTheme& t) { return t.copyWith(changes); });
    QApplication::processEvents();
  }
  // Returns the path of a file holding exactly these bytes. The local QFile closes as the function
  // returns, so everything is on disk before a picker opens it.
  QString file(const QString& name, const QByteArray& bytes) {
    const QString at = path(name);
    QFile out(at);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return at;
  }
  // The texts of the bars now visible anywhere below the window. Bars that are hidden but not yet
  // deleted are left out.
  QStringList snackBars() const {
    QStringList texts;
    for (const AppSnackBar* bar : window_->findChildren<AppSnackBar*>()) {
      if (bar->isVisible()) texts << bar->text();
    }
    return texts;
  }

  std::string projectId_ = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  InMemoryPreferenceStore preferences_;
  // Built from preferences_, so it has to stay declared after it.
  DesignThemeRepository themes_{preferences_};
  std::shared_ptr<editing::FakeEditorTimers> timers_ = std::make_shared<editing::FakeEditorTimers>();
  std::unique_ptr<DesignThemeCubit> cubit_;
  ThemeImageServices services_;
  QString chosen_;
  std::unique_ptr<QWidget> window_;
};

TEST_F(ChapterHeadingPanelTest, OpeningStyleDecidesWhichControlsShowAndHiddenValuesStay) {
  ChapterHeadingPanel& panel = make<ChapterHeadingPanel>();
  // Both values differ from what hiding a control might reset them to, and every round below
  // expects them unchanged.
  update({.dropCapLines = 2, .applyOpeningStyleAfterSceneBreak = true});
  const struct {
    OpeningParagraphStyle style;
    bool dropCapLines;
    bool afterBreaks;
  } cases[] = {
      {OpeningParagraphStyle::dropCap, true, true},
      {OpeningParagraphStyle::smallCapsLeadIn, false, true},
      {OpeningParagraphStyle::plain, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    // Emits the signal of a user's choice, which setCurrentIndex would not. The enum's number
    // serves as the row, so the list has to keep the enum's order.
    panel.openingField()->comboBox()->activated(static_cast<int>(c.style));
    QApplication::processEvents();
    EXPECT_EQ(theme().openingParagraphStyle, c.style);
    EXPECT_EQ(panel.dropCapGroup()->isVisible(), c.dropCapLines);
    EXPECT_EQ(panel.afterBreakSwitch()->isVisible(), c.afterBreaks);
    EXPECT_EQ(theme().dropCapLines, 2);
    EXPECT_TRUE(theme().applyOpeningStyleAfterSceneBreak);
  }
}

TEST_F(ChapterHeadingPanelTest, SegmentsStoreTheirValuesAndAnUnlistedValueHighlightsNone) {
  ChapterHeadingPanel& panel = make<ChapterHeadingPanel>();
  panel.weightChoice()->segment(0)->click();
  EXPECT_EQ(theme().chapterTitleFontWeight, 400);
  panel.weightChoice()->segment(1)->click();
  EXPECT_EQ(theme().chapterTitleFontWeight, 700);
  // 600 lies between the two segments' 400 and 700. It must not be rounded to either, so the
  // selected index is -1.
  update({.chapterTitleFontWeight = 600});
  EXPECT_EQ(panel.weightChoice()->selectedIndex(), -1);

  // A display face outside the eight shows "Garamond" and stays stored.
  update({.headingFontFamily = QStringLiteral("Cinzel Decorative")});
  EXPECT_EQ(panel.fontField()->currentText(), QStringLiteral("Garamond"));
  EXPECT_EQ(theme().headingFontFamily, QStringLiteral("Cinzel Decorative"));

  // Goes to whatever end the slider itself has; the next check then pins that end to 12 lines.
  panel.sinkRow()->slider()->setValue(panel.sinkRow()->slider()->maximum());
  EXPECT_EQ(theme().chapterSinkLines, 12);
  EXPECT_EQ(panel.sinkRow()->accessibleName(), QStringLiteral("Chapter sink: 12 lines from top"));
}

TEST_F(ChapterHeadingPanelTest, ThePickerFollowsThePositionAndKeepsTheImage) {
  ChapterHeadingPanel& panel = make<ChapterHeadingPanel>();
  EXPECT_EQ(panel.picker(), nullptr);
  chosen_ = file(QStringLiteral("head.png"), pngBytes());
  panel.imagePositionChoice()->segment(1)->click();
  ASSERT_NE(panel.picker(), nullptr);
  EXPECT_EQ(panel.picker()->uploadButton()->text(), QStringLiteral("Upload Image"));
  EXPECT_FALSE(panel.picker()->removeButton()->isVisible());
  panel.picker()->uploadButton()->click();
  // The import finishes later than the click, so the test waits for its effect on the theme.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return theme().chapterImageAssetId.has_value(); }));
  QApplication::processEvents();
  // A copy, because the theme's own id is cleared further down and the stored file is looked up by
  // it afterwards.
  const QString id = *theme().chapterImageAssetId;
  EXPECT_EQ(panel.picker()->uploadButton()->text(), QStringLiteral("Replace Image"));
  EXPECT_TRUE(panel.picker()->preview()->isVisible());
  EXPECT_FALSE(panel.picker()->previewBroken());

  panel.imagePositionChoice()->segment(0)->click();
  EXPECT_EQ(panel.picker(), nullptr);
  EXPECT_EQ(theme().chapterImageAssetId, id);
  // Position 0 closed the picker, so it is fetched from the panel again here. The id outlived it,
  // and the preview shows without another upload.
  panel.imagePositionChoice()->segment(2)->click();
  ASSERT_NE(panel.picker(), nullptr);
  EXPECT_TRUE(panel.picker()->preview()->isVisible());

  // Removing clears the id only.
  panel.picker()->removeButton()->click();
  QApplication::processEvents();
  EXPECT_FALSE(theme().chapterImageAssetId.has_value());
  EXPECT_FALSE(panel.picker()->preview()->isVisible());
  // Two separate answers: ok() says the lookup worked, has_value() that the asset still has its
  // file.
  auto stored = services_.assets->getAssetFile(id.toStdString());
  ASSERT_TRUE(stored.ok());
  EXPECT_TRUE(stored.value().has_value());
}

TEST_F(ChapterHeadingPanelTest, PickedFilesAreCheckedBeforeAndDuringTheImport) {
  ChapterHeadingPanel& panel = make<ChapterHeadingPanel>();
  update({.chapterImagePosition = ChapterImagePosition::aboveTitle});
  // The length is given because the fifth byte is zero. These are a JPEG's first bytes, saved
  // below under a .png name so that name and content disagree.
  const QByteArray jpeg("\xFF\xD8\xFF\xE0\0\x10JFIF", 10);
  // Fills up to an exact size with zeros after the PNG's last chunk, where a decoder no longer
  // reads, so the picture still opens.
  auto padded = [](QByteArray bytes, qint64 size) {
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
  };
  // The limit itself is accepted and one byte more is refused. The bomb is a small file with a
  // proper PNG head, so it is imported, and only its preview reports itself broken.
  const struct {
    const char* name;
    QByteArray bytes;
    bool imported;
    QString message;  // the snack bar, empty for none
    bool broken;
  } cases[] = {
      {"limit.png", padded(pngBytes(), kThemeImageMaxBytes), true, {}, false},
      {"over.png", padded(pngBytes(), kThemeImageMaxBytes + 1), false, QStringLiteral("Image must be under 2 MB"), false},
      {"photo.png", jpeg, false,
       QString::fromUtf8(assets::kContentMismatchMessage) + QStringLiteral(" Failed to import image. Please try again."),
       false},
      {"bomb.png", bombPng(), true, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the bars of the round before, which would otherwise be counted in this one.
    // findChildren returns a list of its own, so deleting during the loop does not disturb it.
    for (AppSnackBar* bar : window_->findChildren<AppSnackBar*>()) delete bar;
    // An empty optional is passed as the new value, which clears the id. Without this the id from
    // limit.png would make over.png look imported.
    update({.chapterImageAssetId = std::optional<QString>()});
    chosen_ = file(QString::fromLatin1(c.name), c.bytes);
    ThemeImagePicker* picker = panel.picker();
    ASSERT_NE(picker, nullptr);
    picker->uploadButton()->click();
    // Waits for the picker and not for an id, because a refused file never sets one.
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !picker->isBusy(); }));
    QApplication::processEvents();
    EXPECT_EQ(theme().chapterImageAssetId.has_value(), c.imported);
    if (c.message.isEmpty()) {
      EXPECT_TRUE(snackBars().isEmpty()) << snackBars().join('|').toStdString();
    } else {
      EXPECT_EQ(snackBars(), QStringList{c.message});
    }
    if (c.imported) {
      auto stored = services_.assets->getAssetFile(theme().chapterImageAssetId->toStdString());
      ASSERT_TRUE(stored.ok());
      ASSERT_TRUE(stored.value().has_value());
      // Equal sizes show that the file was stored with its padding and not encoded anew.
      EXPECT_EQ(QFileInfo(*stored.value()).size(), c.bytes.size());
      const auto row = rawRow("SELECT asset_type FROM project_assets WHERE id = ?",
                              {theme().chapterImageAssetId->toStdString()});
      EXPECT_EQ(row["asset_type"].asText(), "chapter_header");
      EXPECT_TRUE(picker->preview()->isVisible());
      EXPECT_EQ(picker->previewBroken(), c.broken);
    }
  }
}

TEST_F(ChapterHeadingPanelTest, AnImportEndingAfterThePickerClosedStillSetsTheTheme) {
  ChapterHeadingPanel& panel = make<ChapterHeadingPanel>();
  update({.chapterImagePosition = ChapterImagePosition::belowTitle});
  chosen_ = file(QStringLiteral("late.png"), pngBytes());
  panel.picker()->uploadButton()->click();
  // Closes the picker while its import is under way; the null check proves it is gone before the
  // wait starts. The result must therefore reach the theme without the picker.
  update({.chapterImagePosition = ChapterImagePosition::none});
  ASSERT_EQ(panel.picker(), nullptr);
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return theme().chapterImageAssetId.has_value(); }));
}

TEST_F(ChapterHeadingPanelTest, OrnamentChipsSetTheOrnamentAndCustomImageShowsItsPicker) {
  OrnamentPanel& panel = make<OrnamentPanel>();
  ASSERT_EQ(panel.chips().size(), 13u);
  EXPECT_EQ(panel.chips()[4]->text(), QStringLiteral("\u25C6 Diamond"));
  panel.chips()[4]->click();
  EXPECT_EQ(theme().sceneBreakOrnament, SceneBreakOrnament::fourDiamond);
  // A second click on the chosen chip must not switch it off: the ornament stays and the chip
  // stays selected.
  panel.chips()[4]->click();
  EXPECT_EQ(theme().sceneBreakOrnament, SceneBreakOrnament::fourDiamond);
  EXPECT_TRUE(panel.chips()[4]->isSelected());
  EXPECT_EQ(panel.picker(), nullptr);
  panel.chips()[12]->click();
  ASSERT_NE(panel.picker(), nullptr);
  EXPECT_EQ(panel.picker()->uploadButton()->text(), QStringLiteral("Upload Image"));
  EXPECT_FALSE(panel.picker()->preview()->isVisible());
  EXPECT_EQ(panel.picker()->heightRow()->accessibleName(), QStringLiteral("Ornament image max height: 24 pt"));
  chosen_ = file(QStringLiteral("orn.png"), pngBytes());
  panel.picker()->uploadButton()->click();
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return theme().customOrnamentAssetId.has_value(); }));
  // The same picker code serves both images, so the row's type and the untouched chapter image
  // show that this upload went to the ornament.
  const auto row = rawRow("SELECT asset_type FROM project_assets WHERE id = ?", {theme().customOrnamentAssetId->toStdString()});
  EXPECT_EQ(row["asset_type"].asText(), "ornament");
  EXPECT_FALSE(theme().chapterImageAssetId.has_value());
}

}  // namespace
}  // namespace tellwick::workspace
