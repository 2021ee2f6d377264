/*
 * Covers custom fonts from the file name through import, storage and reloading, and the widgets
 * that choose among them. Files go into a temporary fonts folder, while the list of families and
 * the two chosen families go into a preference store. A restart is imitated by dropping the
 * registered fonts and reading that store again from disk. The picker sheet and the settings tiles
 * are driven by real mouse events, and the results are read from the widgets, the cubit and the
 * store.
 */
#include "core/utils/app_snack_bar.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/settings/presentation/font_picker_sheet.h"
#include "features/settings/presentation/font_preview_tile.h"
#include "features/settings/presentation/font_settings_tiles.h"
#include "platform/json/json.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/prefs/json_file_preference_store.h"
#include "support/focus_marks.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QRawFont>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace tellwick {
namespace {

// The rendering and import tests need real font files, which they read from this fixed location.
const QString kDejaVuSans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
const QString kDejaVuSansBold = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");

// A file that cannot be opened gives the same empty result as an empty file, so a test that
// depends on the contents has to check for that first.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same font under a family name no installed font has, so that
// rendering in it proves the imported file is what draws. The new name has
// the old one's length, which keeps every offset in the file valid.
QByteArray withFamilyName(QByteArray font, const QString& from, const QString& to) {
  // Compares characters, which equals bytes only for Latin-1 names such as those used here. The
  // check is compiled out in builds without Qt's assertions.
  Q_ASSERT(from.size() == to.size());
  // A font can store its names both as one-byte text and as big-endian UTF-16, so both forms are
  // replaced. If one were left, the font could still be reported under its old family.
  font.replace(from.toLatin1(), to.toLatin1());
  auto utf16be = [](const QString& s) {
    QByteArray out;
    // Writes the high byte first, so "Q" becomes 00 51, whatever byte order the machine uses.
    for (const QChar c : s) out.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    return out;
  };
  font.replace(utf16be(from), utf16be(to));
  return font;
}

// Treats a failed read and an absent key alike and returns an empty string for both. The outer
// test is for the read, the inner one for the value.
QString storedText(const PreferenceStore& store, const char* key) {
  const auto value = store.getString(key);
  return value && *value ? QString::fromStdString(**value) : QString();
}

// Skips bars that exist but are hidden, and gives null if none is showing.
AppSnackBar* snackBarOf(QWidget* window) {
  const auto bars = window->findChildren<AppSnackBar*>();
  for (AppSnackBar* bar : bars) {
    if (bar->isVisible()) return bar;
  }
  return nullptr;
}

// Whether the sheet has gone (it deletes itself later, which a test's own
// event processing does not run on its own).
bool gone(const QPointer<FontPickerSheet>& sheet) {
  // A null receiver means the deletions queued for all objects are carried out here, not only the
  // sheet's. Any raw pointer to a child of the sheet is invalid afterwards.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return sheet.isNull();
}

QStringList displayNames(const std::vector<AppFont>& fonts) {
  QStringList names;
  for (const AppFont& font : fonts) names << font.displayName;
  return names;
}

// One extension is removed, in upper or lower case, and then at most one style suffix, which must
// match exactly: "-bold" stays. "Font-Bold-Italic.ttf" loses only "-Italic". "Font-Bold.ttf.ttf"
// loses one extension, and the rest ends in ".ttf" rather than a style, so nothing more is cut.
TEST(CustomFontNames, FamilyFromFileName) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {"Garamond-Bold.ttf", "Garamond"},   {"MyFont.OTF", "MyFont"},
      {"Font-bold.ttf", "Font-bold"},      {"Font-Bold-Italic.ttf", "Font-Bold"},
      {"Font-BoldItalic.otf", "Font"},     {"Plain.ttf", "Plain"},
      {"Font-Regular", "Font"},            {"Font-Bold.ttf.ttf", "Font-Bold.ttf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(CustomFontLoader::familyFromFileName(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
  }
}

// An empty result means the name is refused. Both kinds of slash separate folders, so
// "C:\Fonts\My:Font.OTF" is reduced to "My:Font.OTF" and the colon then becomes an underscore.
// Trailing dots go before the extension counts, which is why "Font.ttf.." is accepted, while
// ".ttf" is refused because no name is left in front of the extension.
TEST(CustomFontNames, SafeFileNameStaysInsideTheFolder) {
  struct Case {
    const char* name;
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {"plain", "Garamond-Bold.ttf", "Garamond-Bold.ttf"},
      {"parent folders dropped", "../../etc/evil.ttf", "evil.ttf"},
      {"windows path", "C:\\Fonts\\My:Font.OTF", "My_Font.OTF"},
      {"control characters", "Ev\nil\t.ttf", "Evil.ttf"},
      {"trailing dots", "Font.ttf..", "Font.ttf"},
      {"not a font name", "notes.txt", ""},
      {"only an extension", ".ttf", ""},
      {"only a folder", "fonts/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CustomFontLoader::safeFileName(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
  }
}

// Uses a preference store backed by a file in the temporary folder, because an in-memory store
// could not show what survives a restart.
class FontSettingsTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    store_ = std::make_shared<JsonFilePreferenceStore>(path(QStringLiteral("config")));
    ASSERT_TRUE(store_->load());
  }

  QString fontsFolder() const { return path(QStringLiteral("custom_fonts")); }
  // The cubit shares store_, so a test can look at the stored values while the cubit is alive.
  std::unique_ptr<FontCubit> makeCubit() {
    return std::make_unique<FontCubit>(store_, CustomFontLoader(fontsFolder()));
  }
  // A new process: registrations gone, the preference file read anew.
  std::unique_ptr<FontCubit> restart() {
    // Has to come before makeCubit(). The new cubit is what registers the imported fonts again,
    // and clearing afterwards would remove them.
    QFontDatabase::removeAllApplicationFonts();
    store_ = std::make_shared<JsonFilePreferenceStore>(path(QStringLiteral("config")));
    EXPECT_TRUE(store_->load());
    return makeCubit();
  }

  // Runs the import tile with `file` as the picked file; the snack bar shown.
  QString importThroughTile(FontCubit& cubit, std::optional<PickedFontFile> file) {
    // The window is local and owns the tiles, the layout and any snack bar, so everything goes
    // when the function returns. For that reason the text of the bar is returned and not the bar
    // itself. An empty string means that no bar appeared.
    QWidget window;
    auto* tiles = new FontSettingsTiles(
        cubit, [file](QWidget*) { return file; }, &window);
    (new QVBoxLayout(&window))->addWidget(tiles);
    window.resize(480, 320);
    // Needed because snackBarOf() accepts only visible bars, and a child of a window that is not
    // shown does not count as visible.
    window.show();
    QTest::mouseClick(tiles->importTile(), Qt::LeftButton);
    AppSnackBar* bar = snackBarOf(&window);
    return bar ? bar->text() : QString();
  }

  // Replaced by restart(), so checks made after a restart read the newly loaded store.
  std::shared_ptr<JsonFilePreferenceStore> store_;
};

// Separates a family that is merely unknown from a value that cannot be read. "Gone Font" is kept
// as the chosen family, but a number under the app font key sends both families back to the
// default, although "Lora" under the writing key is readable. In the same way, one custom font
// without a display name empties the whole list.
TEST_F(FontSettingsTest, StoredSettingsLoadOrFallBack) {
  struct Case {
    const char* name;
    std::map<std::string, PreferenceValue> stored;
    QString app;
    QString writing;
    QStringList custom;
  };
  const QString merriweather = QStringLiteral("Merriweather");
  const Case cases[] = {
      {"fresh installation", {}, merriweather, merriweather, {}},
      {"chosen families", {{kAppFontKey, std::string("Lora")}, {kWritingFontKey, std::string("Gone Font")}},
       QStringLiteral("Lora"), QStringLiteral("Gone Font"), {}},
      {"custom list", {{kCustomFontsKey, std::string(R"([{"family":"A","displayName":"A"},{"family":"B","displayName":"B"}])")}},
       merriweather, merriweather, {QStringLiteral("A"), QStringLiteral("B")}},
      {"custom list not json", {{kCustomFontsKey, std::string("not json")}}, merriweather, merriweather, {}},
      {"element without a display name",
       {{kCustomFontsKey, std::string(R"([{"family":"A","displayName":"A"},{"family":"B"}])")}}, merriweather,
       merriweather, {}},
      {"family stored as a number", {{kAppFontKey, std::int64_t{7}}, {kWritingFontKey, std::string("Lora")}},
       merriweather, merriweather, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The in-memory store can start with a value of the wrong type, such as the integer 7 where a
    // text is expected.
    auto store = std::make_shared<InMemoryPreferenceStore>(c.stored);
    FontCubit cubit(store, CustomFontLoader(fontsFolder()));
    EXPECT_FALSE(cubit.state().isLoading);
    EXPECT_EQ(cubit.state().appFontFamily, c.app);
    EXPECT_EQ(cubit.state().writingFontFamily, c.writing);
    EXPECT_EQ(displayNames(cubit.state().customFonts), c.custom);
    // What could not be read stays stored as it was.
    for (const auto& [key, value] : c.stored) EXPECT_EQ(store->value(key), value) << key;
  }
}

// The imported font is known to the application by a name taken from its file name, "DejaVuSans",
// while the file itself declares another family. Text set in the first name has to be drawn with
// the font that declares the second, and this must still work after a restart.
TEST_F(FontSettingsTest, ImportedFontRendersAfterRestart) {
  struct Case {
    const char* name;
    QString fileName;
    QByteArray bytes;
    QString family;
    // The font's own name is not what text falls back to here.
    bool unlikeFallback;
  };
  const QByteArray dejaVu = readFile(kDejaVuSans);
  // Without this stop, a missing font would show up later as a confusing import failure.
  ASSERT_FALSE(dejaVu.isEmpty()) << "fonts-dejavu-core is not installed";
  const Case cases[] = {
      {"installed font file", QStringLiteral("DejaVuSans.ttf"), dejaVu, QStringLiteral("DejaVuSans"), false},
      {"font only the import knows", QStringLiteral("QuillProbe-Regular.ttf"),
       withFamilyName(dejaVu, QStringLiteral("DejaVu Sans"), QStringLiteral("Quill Probe")),
       QStringLiteral("QuillProbe"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both the files and the stored list must go, or the font of the first case would still be
    // listed and found in the second.
    QDir(fontsFolder()).removeRecursively();
    ASSERT_TRUE(store_->remove(kCustomFontsKey));
    // QRawFont reads the family directly from the bytes without registering the font, so the name
    // is known before the import and does not depend on it.
    const QString declared = QRawFont(c.bytes, 12).familyName();
    ASSERT_FALSE(declared.isEmpty());

    auto cubit = makeCubit();
    EXPECT_EQ(importThroughTile(*cubit, PickedFontFile{c.fileName, c.bytes}),
              QStringLiteral("Font \"%1\" imported").arg(c.family));
    // The file is kept byte for byte under its original name, since a restart has to load it from
    // there.
    EXPECT_EQ(readFile(QDir(fontsFolder()).filePath(c.fileName)), c.bytes);
    EXPECT_EQ(storedText(*store_, kCustomFontsKey),
              QStringLiteral(R"([{"family":"%1","displayName":"%1"}])").arg(c.family));
    // Stops here if the import did not reach the state, because the restart checks would then say
    // nothing useful.
    ASSERT_EQ(displayNames(cubit->state().customFonts), QStringList{c.family});

    cubit = restart();
    EXPECT_EQ(displayNames(cubit->state().customFonts), QStringList{c.family});
    QLabel label(QStringLiteral("Chapter One"));
    label.setFont(QFont(c.family));
    // QFontInfo reports the font that was actually matched, whereas QFont would only repeat the
    // requested name. The names are converted so that a failure prints them as readable text.
    EXPECT_EQ(QFontInfo(label.font()).family().toStdString(), declared.toStdString());
    // Text in an unknown family falls back to some installed font, possibly DejaVu Sans itself, in
    // which case the check above could pass without the import. The renamed font must differ from
    // that fallback, so only the imported file can satisfy it.
    if (c.unlikeFallback) {
      EXPECT_NE(QFontInfo(QFont(QStringLiteral("No Such Family Qz"))).family(), declared);
    }
  }
}

// The two cases fail for separate reasons: one has a good name and unusable bytes, the other
// usable bytes and a name with the wrong extension. In both, the state, the folder and the stored
// key must be as before.
TEST_F(FontSettingsTest, RefusedImportChangesNothing) {
  struct Case {
    const char* name;
    PickedFontFile file;
  };
  const Case cases[] = {
      {"bytes that are no font", {QStringLiteral("Broken.ttf"), QByteArray("definitely not a font file")}},
      {"a name that is no font file", {QStringLiteral("DejaVuSans.exe"), readFile(kDejaVuSans)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto cubit = makeCubit();
    const FontState before = cubit->state();
    EXPECT_EQ(importThroughTile(*cubit, c.file), QStringLiteral("Could not import font"));
    EXPECT_EQ(cubit->state(), before);
    // Listing a folder that does not exist also gives an empty list, so this holds whether or not
    // the refused import created the folder.
    EXPECT_TRUE(QDir(fontsFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(store_->containsKey(kCustomFontsKey));
  }
}

// Cancelling the picker and picking a file without contents are both silent: no snack bar appears.
// This differs from bytes that are no font, which report a failed import.
TEST_F(FontSettingsTest, NothingPickedDoesNothing) {
  auto cubit = makeCubit();
  EXPECT_EQ(importThroughTile(*cubit, std::nullopt), QString());
  EXPECT_EQ(importThroughTile(*cubit, PickedFontFile{QStringLiteral("Empty.ttf"), {}}), QString());
}

// The family comes from the file name, so two DejaVu files named as Garamond styles form one
// typeface. Both files stay on disk because each draws its own style, yet the list holds the
// family once, and so does the result of reloadAll().
TEST_F(FontSettingsTest, StylesOfOneTypefaceListOnce) {
  auto cubit = makeCubit();
  const QByteArray regular = readFile(kDejaVuSans);
  const QByteArray bold = readFile(kDejaVuSansBold);
  ASSERT_EQ(cubit->importCustomFont(regular, QStringLiteral("Garamond-Regular.ttf")), QStringLiteral("Garamond"));
  ASSERT_EQ(cubit->importCustomFont(bold, QStringLiteral("Garamond-Bold.ttf")), QStringLiteral("Garamond"));
  // Again: the file is replaced, the list stays.
  ASSERT_EQ(cubit->importCustomFont(regular, QStringLiteral("Garamond-Regular.ttf")), QStringLiteral("Garamond"));
  EXPECT_EQ(displayNames(cubit->state().customFonts), QStringList{QStringLiteral("Garamond")});
  // Sorted by name, which puts Bold before Regular no matter which was imported first.
  EXPECT_EQ(QDir(fontsFolder()).entryList(QDir::Files, QDir::Name),
            (QStringList{QStringLiteral("Garamond-Bold.ttf"), QStringLiteral("Garamond-Regular.ttf")}));
  EXPECT_EQ(CustomFontLoader(fontsFolder()).reloadAll(), QStringList{QStringLiteral("Garamond")});
}

// Opens the sheet once per case, selects a chip and checks which rows remain. Custom fonts are
// listed after the built-in ones under "All", and their own chip exists only if there are any.
TEST(FontPicker, ChipsAndLists) {
  const std::vector<AppFont> none;
  const std::vector<AppFont> imported{AppFont{QStringLiteral("Mine"), QStringLiteral("Mine"), FontCategory::custom, false}};
  struct Case {
    const char* name;
    std::vector<AppFont> extra;
    int chip;  // index into the chips
    QString chipText;
    QStringList expectedHead;  // the first rows (all rows when short)
    QStringList expectedTail;  // the last rows
  };
  const Case cases[] = {
      {"monospace", none, 3, QStringLiteral("Monospace"),
       {QStringLiteral("Courier Prime"), QStringLiteral("JetBrains Mono")}, {}},
      {"all ends with Cinzel", none, 0, QStringLiteral("All"), {QStringLiteral("Merriweather")},
       {QStringLiteral("Comic Neue"), QStringLiteral("Cinzel")}},
      {"serif ends with Cinzel", none, 1, QStringLiteral("Serif"), {QStringLiteral("Merriweather")},
       {QStringLiteral("Source Serif 4"), QStringLiteral("Cinzel")}},
      {"custom", imported, 5, QStringLiteral("Custom"), {QStringLiteral("Mine")}, {QStringLiteral("Mine")}},
      {"all ends with the imported", imported, 0, QStringLiteral("All"), {QStringLiteral("Merriweather")},
       {QStringLiteral("Cinzel"), QStringLiteral("Mine")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(800, 700);
    window.show();
    std::vector<QString> chosen;
    // Kept in a QPointer because the sheet deletes itself after a choice; the pointer then turns
    // null instead of dangling.
    QPointer<FontPickerSheet> sheet = showFontPickerSheet(
        &window, QStringLiteral("Lora"), [&](const QString& family) { chosen.push_back(family); },
        QStringLiteral("App Font"), c.extra);
    QStringList chips;
    for (QAbstractButton* chip : sheet->chips()) chips << chip->text();
    QStringList expectedChips{QStringLiteral("All"), QStringLiteral("Serif"), QStringLiteral("Sans-Serif"),
                              QStringLiteral("Monospace"), QStringLiteral("Accessibility")};
    if (!c.extra.empty()) expectedChips << QStringLiteral("Custom");
    EXPECT_EQ(chips, expectedChips);
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("App Font"));
    // The initial height is a fraction of the window, which is 700 pixels high here, rounded to
    // whole pixels.
    EXPECT_EQ(sheet->panel()->height(), qRound(700 * FontPickerSheet::kInitialHeight));
    // The chips and the rows are its Tab stops; the strips around them are none.
    EXPECT_EQ(tellwick::testing::unnamedTabStops(sheet), QStringList{});

    QAbstractButton* chip = sheet->chips().at(c.chip);
    // Confirms that the index in the case still points to the intended chip, so a changed chip
    // order fails here and not in the row checks.
    ASSERT_EQ(chip->text(), c.chipText);
    QTest::mouseClick(chip, Qt::LeftButton);
    QTest::mouseClick(chip, Qt::LeftButton);  // the selected chip stays selected
    EXPECT_TRUE(chip->isChecked());

    QStringList rows;
    for (FontPreviewTile* row : sheet->rows()) rows << row->font().displayName;
    EXPECT_EQ(rows.mid(0, c.expectedHead.size()), c.expectedHead);
    // The start position counts back from the end by the length of the expected tail. An empty
    // tail starts at rows.size() and compares two empty lists, so the monospace case checks only
    // its head.
    EXPECT_EQ(rows.mid(rows.size() - c.expectedTail.size()), c.expectedTail);

    FontPreviewTile* first = sheet->rows().constFirst();
    QTest::mouseClick(first, Qt::LeftButton);
    // The click closes the sheet, but its deletion is only queued, so the row can still be read
    // here. This has to stay ahead of gone(), which carries out the deletion. The comparison also
    // requires exactly one call of the callback.
    EXPECT_EQ(chosen, std::vector<QString>{first->font().family});
    EXPECT_TRUE(gone(sheet));
  }
}

// The window is 1000 pixels high, so a pointer at height y asks for a fraction of 1 - y / 1000.
// Dragging to 500 gives 0.5, while 0 asks for 1.0 and 990 for 0.01, and these are held at the
// largest and smallest allowed height.
TEST(FontPicker, ScrimClosesAndHandleDragStaysInBounds) {
  QWidget window;
  window.resize(800, 1000);
  window.show();
  bool chosen = false;
  QPointer<FontPickerSheet> sheet = showFontPickerSheet(
      &window, QStringLiteral("Lora"), [&](const QString&) { chosen = true; }, QStringLiteral("Writing Font"));
  struct Case {
    const char* name;
    int dragToY;
    double expected;
  };
  const Case cases[] = {
      {"up past the top", 0, FontPickerSheet::kMaxHeight},
      {"half way", 500, 0.5},
      {"down past the bottom", 990, FontPickerSheet::kMinHeight},
  };
  QWidget* handle = sheet->dragHandle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each drag presses the handle where it is now, since the previous case has moved it along
    // with the panel.
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
    // Built by hand so that the move reports the left button as held and no button as its cause,
    // as in a real drag. The target is given in window coordinates and converted to the handle's
    // own for each event.
    QMouseEvent move(QEvent::MouseMove, handle->mapFrom(&window, QPointF(400, c.dragToY)),
                     window.mapToGlobal(QPointF(400, c.dragToY)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFrom(&window, QPoint(400, c.dragToY)));
    // The tolerance of 0.01 equals 10 pixels in this window.
    EXPECT_NEAR(sheet->heightFraction(), c.expected, 0.01);
  }
  // The last drag left the panel at its smallest height, so a point 5 pixels from the top is
  // outside it.
  QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(400, 5));  // on the scrim above the panel
  EXPECT_TRUE(gone(sheet));
  EXPECT_FALSE(chosen);
}

// Follows a choice from the tile to the sheet and back: the clicked row must change the tile's
// text, the font that text is set in, the stored preference and the cubit's state.
TEST_F(FontSettingsTest, TilesShowAndChangeTheFamilies) {
  auto cubit = makeCubit();
  QWidget window;
  // The file picker is left empty because this test never clicks the import tile.
  auto* tiles = new FontSettingsTiles(*cubit, {}, &window);
  (new QVBoxLayout(&window))->addWidget(tiles);
  window.resize(700, 600);
  window.show();
  EXPECT_FALSE(tiles->loadingTile()->isVisibleTo(&window));
  EXPECT_EQ(tiles->importTile()->titleLabel()->text(), QStringLiteral("Import Custom Font"));
  EXPECT_EQ(tiles->importTile()->subtitleLabel()->text(), QStringLiteral("Add a .ttf or .otf file"));

  struct Case {
    const char* name;
    FontSettingsTile* tile;
    QString title;
    const char* key;
    QString choose;
  };
  const Case cases[] = {
      {"app font", tiles->appFontTile(), QStringLiteral("App Font"), kAppFontKey, QStringLiteral("Lora")},
      {"writing font", tiles->writingFontTile(), QStringLiteral("Writing Font"), kWritingFontKey,
       QStringLiteral("CourierPrime")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.tile->titleLabel()->text(), c.title);
    // In the second case the app font has already changed to Lora, so this also shows that the
    // writing font did not change with it.
    EXPECT_EQ(c.tile->subtitleLabel()->text(), QStringLiteral("Merriweather"));
    QTest::mouseClick(c.tile, Qt::LeftButton);
    // The first sheet may not be deleted yet when the second tile is clicked. The title check
    // below makes sure that the sheet returned is the one for the current tile.
    FontPickerSheet* sheet = tiles->openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel()->text(), c.title);
    FontPreviewTile* current = nullptr;
    FontPreviewTile* wanted = nullptr;
    for (FontPreviewTile* row : sheet->rows()) {
      if (row->isCurrent()) current = row;
      // Rows are matched by family and not by the displayed name, since the two can differ: the
      // family is "CourierPrime", while the list shows "Courier Prime".
      if (row->font().family == c.choose) wanted = row;
    }
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->font().family, QStringLiteral("Merriweather"));
    // Stops before a null row would be clicked.
    ASSERT_NE(wanted, nullptr);
    QTest::mouseClick(wanted, Qt::LeftButton);
    EXPECT_EQ(c.tile->subtitleLabel()->text(), c.choose);
    // QFont::family() returns the requested name, so this passes even where the font itself is not
    // installed.
    EXPECT_EQ(c.tile->subtitleLabel()->font().family(), c.choose);
    EXPECT_EQ(storedText(*store_, c.key), c.choose);
  }
  // Checked after both choices, so the second one must not have overwritten the first.
  EXPECT_EQ(cubit->state().appFontFamily, QStringLiteral("Lora"));
  EXPECT_EQ(cubit->state().writingFontFamily, QStringLiteral("CourierPrime"));
}

}  // namespace
}  // namespace tellwick
