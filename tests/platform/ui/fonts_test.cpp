/*
 * Checks the shipped fonts from the registry that loads them down to the glyphs they draw. One
 * registry over the default fonts folder is built before the first test of the main fixture, and
 * the lookups by name, text layouts and icon paintings there depend on it. Text is laid out into
 * glyph runs to learn how many glyphs came out and which family drew them, and icons are painted
 * on transparent images whose inked pixels are counted or compared. Other tests give the folder
 * search and the registry temporary directories, or compare .woff files with their unpacked forms.
 */
#include "platform/fonts/font_registry.h"
#include "platform/fonts/icon_code_points.h"
#include "platform/fonts/icon_font.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <memory>
#include <set>

#include "support/test_support.h"

namespace tellwick::fonts {
namespace {

// Faces a family ships, as regular / italic / bold / bold italic flags.
enum Face : unsigned { kRegular = 1, kItalic = 2, kBold = 4, kBoldItalic = 8 };
// All four bits, 15. EB Garamond below lists no bold italic, so it leaves out the 8 and expects 7.
constexpr unsigned kFour = kRegular | kItalic | kBold | kBoldItalic;

// Loads the file by itself, so the answer comes from the face's own weight and style and not from
// what matching by family name would pick. DemiBold and heavier count as bold, anything lighter
// does not. Returns a single bit, which lets the caller OR the results of several files.
unsigned faceOf(const QString& file) {
  const QRawFont raw(file, 12);
  const bool bold = raw.weight() >= QFont::DemiBold;
  const bool italic = raw.style() != QFont::StyleNormal;
  return bold ? (italic ? kBoldItalic : kBold) : (italic ? kItalic : kRegular);
}

// The glyphs a text lays out to, with the families that drew them.
struct Laid {
  int glyphs = 0;
  // A set, so several runs of one font give one entry, while a fallback font shows up as a second.
  std::set<QString> families;
};

// Shapes the text as one line without painting it. The line is given no width, so nothing wraps,
// and the runs then cover the whole text.
Laid layOut(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  Laid laid;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    // A ligature counts once: "description" adds 1 as an icon but would add 11 if it were drawn
    // letter by letter.
    laid.glyphs += static_cast<int>(run.glyphIndexes().size());
    laid.families.insert(run.rawFont().familyName());
  }
  return laid;
}

// Paints the icon alone on a transparent canvas, so a pixel with any alpha belongs to the icon and
// two results can be compared as whole images.
QImage drawIcon(const QString& name, bool outlined) {
  QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setPen(Qt::black);
  paintIcon(painter, QRectF(0, 0, 48, 48), name, outlined);
  // The painter would otherwise still be active on the image when the return value is made.
  painter.end();
  return image;
}

// Goes by alpha and not by colour, so a faint edge pixel counts as much as a solid one and an
// untouched canvas gives 0.
int inkedPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
  }
  return count;
}

// One registry serves the whole suite, from before its first test until after its last. Tests here
// must only read from it, or they would start to depend on their order.
class FontsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { registry_ = std::make_unique<FontRegistry>(defaultFontsDir()); }
  static void TearDownTestSuite() { registry_.reset(); }

  static std::unique_ptr<FontRegistry> registry_;
};

std::unique_ptr<FontRegistry> FontsTest::registry_;

// Asks in several ways whether a family is ours: the registry's own answer, the families Qt
// reports for the registry's font ids, and the family a plain QFont ends up with. An installed
// system font of the same name could satisfy the last, so the file paths are checked as well.
TEST_F(FontsTest, EveryShippedFamilyDrawsFromOurOwnFiles) {
  ASSERT_FALSE(defaultFontsDir().isEmpty()) << "no assets/fonts folder: run ./dev setup";
  EXPECT_TRUE(registry_->rejectedFiles().isEmpty()) << registry_->rejectedFiles().join('\n').toStdString();

  QStringList ourFamilies;
  for (int id : registry_->fontIds()) ourFamilies << QFontDatabase::applicationFontFamilies(id);

  struct Case {
    const char* family;
    // The exact set of face bits: an extra face fails just as a missing one does.
    unsigned faces;
  };
  const Case cases[] = {
      {"Merriweather", kFour},
      {"Lora", kFour},
      {"EB Garamond", kRegular | kItalic | kBold},
      {"Libre Baskerville", kFour},
      {"Crimson Pro", kFour},
      {"Source Serif 4", kFour},
      {"Inter", kFour},
      {"Nunito", kFour},
      {"Open Sans", kFour},
      // Its Debian files report one style for all four, which once collapsed
      // bold and italic into the regular face.
      {"Courier Prime", kFour},
      {"JetBrains Mono", kFour},
      {"OpenDyslexic", kFour},
      {"Lexend", kRegular | kBold},
      {"Atkinson Hyperlegible", kFour},
      {"Comic Neue", kFour},
      {"Cinzel", kRegular | kBold},
      {"Material Icons", kRegular},
      {"Material Icons Outlined", kRegular},
  };
  // The closing slash keeps a sibling folder such as fonts-old from passing the prefix check
  // below.
  const QString fontsDir = QDir(defaultFontsDir()).absolutePath() + QLatin1Char('/');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    const QString family = QString::fromLatin1(c.family);
    EXPECT_TRUE(registry_->isFamilyAvailable(family));
    EXPECT_TRUE(ourFamilies.contains(family));
    // QFont only repeats the family that was asked for; QFontInfo tells which one is really used.
    EXPECT_EQ(QFontInfo(QFont(family)).family(), family) << "drawn with a fallback";

    unsigned faces = 0;
    for (const QString& file : registry_->filesOf(family)) {
      EXPECT_TRUE(QFileInfo(file).absoluteFilePath().startsWith(fontsDir)) << file.toStdString();
      // Four proper files give 1 | 2 | 4 | 8 = 15, while four files that all report the regular
      // style would stay at 1.
      faces |= faceOf(file);
    }
    EXPECT_EQ(faces, c.faces);
  }
}

TEST_F(FontsTest, SpacelessNamesReachTheShippedFamilies) {
  struct Case {
    const char* name;
    const char* family;  // empty: not one of ours
  };
  const Case cases[] = {
      {"EBGaramond", "EB Garamond"},
      {"SourceSerif4", "Source Serif 4"},
      {"LibreBaskerville", "Libre Baskerville"},
      {"AtkinsonHyperlegible", "Atkinson Hyperlegible"},
      {"CourierPrime", "Courier Prime"},
      {"JetBrainsMono", "JetBrains Mono"},
      {"MaterialIcons", "Material Icons"},
      {"merriweather", "Merriweather"},
      {"Times New Roman", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = QString::fromLatin1(c.name);
    const QString family = QString::fromLatin1(c.family);
    EXPECT_EQ(registry_->isFamilyAvailable(name), !family.isEmpty());
    if (family.isEmpty()) {
      EXPECT_TRUE(registry_->filesOf(name).isEmpty());
      // Qt would pick some fallback for an unknown name, so there is no family to compare.
      continue;
    }
    EXPECT_FALSE(registry_->filesOf(name).isEmpty());
    EXPECT_EQ(QFontInfo(QFont(name)).family(), family);
    // Fontconfig happens to ignore spaces; other platforms need the substitution.
    if (name.compare(family, Qt::CaseInsensitive) != 0) {
      // "EBGaramond" has to be a registered substitution for "EB Garamond". "merriweather" differs
      // from its family in case alone and does not get here.
      EXPECT_TRUE(QFont::substitutes(name).contains(family, Qt::CaseInsensitive));
    }
  }
}

// The icon fonts turn a whole name into one glyph by ligature. The glyph count, the family that
// drew it and the ink on the canvas together tell a drawn icon from a spelled-out word.
TEST_F(FontsTest, IconLigatureDrawsOneGlyphOfTheIconFont) {
  for (const bool outlined : {false, true}) {
    SCOPED_TRACE(outlined ? "outlined" : "filled");
    const QFont font = iconFont(outlined, 24);
    // One glyph from the icon font: the name became the icon, not a word.
    const Laid laid = layOut(QStringLiteral("description"), font);
    EXPECT_EQ(laid.glyphs, 1);
    const QString family = QString::fromLatin1(outlined ? kMaterialIconsOutlinedFamily : kMaterialIconsFamily);
    EXPECT_EQ(laid.families, std::set<QString>{family});
    // A low floor out of 48 * 48 = 2304 pixels: it tells an icon from a blank canvas without
    // fixing its shape.
    EXPECT_GT(inkedPixels(drawIcon(QStringLiteral("description"), outlined)), 40);
  }
  EXPECT_NE(drawIcon(QStringLiteral("description"), false), drawIcon(QStringLiteral("description"), true))
      << "outlined and filled icons look the same";
  // An unknown name must leave the canvas empty instead of spelling itself out.
  EXPECT_EQ(inkedPixels(drawIcon(QStringLiteral("not_an_icon_name"), false)), 0);
  // The names the cards and menus use with the outlined suffix draw the outlined glyph, centred.
  for (const char* name : {"inventory_2", "casino", "assignment", "people", "info"}) {
    SCOPED_TRACE(name);
    const QString bare = QString::fromLatin1(name);
    const QImage suffixed = drawIcon(bare + QStringLiteral("_outlined"), false);
    EXPECT_GT(inkedPixels(suffixed), 40);
    // The suffix wins over the flag: "casino_outlined" with false must give the very pixels of
    // "casino" with true.
    EXPECT_EQ(suffixed, drawIcon(bare, true));
  }
  EXPECT_EQ(inkedPixels(drawIcon(QStringLiteral("_outlined"), false)), 0);
  // The block cards' header icons are glyphs of both fonts.
  for (const char* name : {"assignment", "auto_fix_high", "casino", "chat_bubble_outline", "door_front", "groups",
                           "inventory_2", "people", "science", "shield", "sticky_note_2"}) {
    SCOPED_TRACE(name);
    for (const bool outlined : {false, true}) {
      EXPECT_EQ(layOut(QString::fromLatin1(name), iconFont(outlined, 24)).glyphs, 1);
    }
  }
  // Characters the icon font lacks stay in it rather than showing up as text.
  EXPECT_EQ(layOut(QStringLiteral("Note \u0416"), iconFont(false, 24)).families,
            std::set<QString>{QString::fromLatin1(kMaterialIconsFamily)});
}

// Uppercase or letter spacing inherited from a widget could keep the name from forming its
// ligature. resolve() takes from its argument only what the icon font has not set, so iconFont
// must set both properties itself for the name to stay one glyph.
TEST_F(FontsTest, IconWidgetFontCannotBreakTheLigature) {
  QFont shouting(QStringLiteral("Inter"));
  shouting.setCapitalization(QFont::AllUppercase);
  shouting.setLetterSpacing(QFont::AbsoluteSpacing, 3);
  const QFont font = iconFont(false, 24).resolve(shouting);
  EXPECT_EQ(layOut(QStringLiteral("folder_open"), font).glyphs, 1);
}

TEST(StoredIconTest, StoredNumbersMapToIconNames) {
  struct Case {
    int codePoint;
    const char* name;  // empty: not a known number
    // The icon's name for a known number, the character itself for another valid one, and no text
    // for the rest.
    QString drawn;
  };
  // 0x1F600 lies above 0xFFFF, so its text is two UTF-16 units. 0xD800 is half of a surrogate pair
  // and 0x110000 is one past the last Unicode code point, so neither is a character.
  const Case cases[] = {
      {57791, "description", QStringLiteral("description")},
      {58020, "folder_open", QStringLiteral("folder_open")},
      {58513, "person", QStringLiteral("person")},
      // The icon font's own code point for description is not a stored number.
      {0xE873, "", QString(QChar(0xE873))},
      {0x1F600, "", QString::fromUcs4(U"\U0001F600", 1)},
      {0xD800, "", QString()},
      {0, "", QString()},
      {-5, "", QString()},
      {0x110000, "", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePoint);
    const QString name = QString::fromLatin1(c.name);
    EXPECT_EQ(iconNameForCodePoint(c.codePoint), name);
    EXPECT_EQ(iconTextForCodePoint(c.codePoint), c.drawn);
    if (!name.isEmpty()) {
      EXPECT_EQ(codePointForIconName(name), c.codePoint);
    }
  }
  EXPECT_EQ(codePointForIconName(u"no_such_icon"), std::nullopt);
}

// insert() reports false in its second member when the value is already there. A repeated number
// or name would leave one direction of the lookup with two answers.
TEST_F(FontsTest, EveryStoredIconIsAGlyphOfBothIconFonts) {
  std::set<int> numbers;
  std::set<QString> names;
  for (const StoredIcon& icon : storedIcons()) {
    const QString name = QString::fromLatin1(icon.name);
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(numbers.insert(icon.codePoint).second) << "number listed twice";
    EXPECT_TRUE(names.insert(name).second) << "name listed twice";
    EXPECT_EQ(layOut(name, iconFont(false, 24)).glyphs, 1);
    EXPECT_EQ(layOut(name, iconFont(true, 24)).glyphs, 1);
  }
}

class FontsDirTest : public testing::TempDirTest {
 protected:
  // Returns the assets folder and not the fonts folder inside it, because the search takes assets
  // folders as its candidates.
  QString assets(const QString& name, bool withFonts) {
    const QString dir = path(name);
    QDir().mkpath(withFonts ? dir + QStringLiteral("/fonts") : dir);
    return dir;
  }
};

// The first two folders both hold fonts, so only their place in the list decides between them.
TEST_F(FontsDirTest, FirstAssetsFolderWithFontsWins) {
  const QString besideExe = assets(QStringLiteral("exe/assets"), true);
  const QString aboveExe = assets(QStringLiteral("above/assets"), true);
  const QString fontless = assets(QStringLiteral("bare/assets"), false);
  const QString missing = path(QStringLiteral("missing/assets"));

  struct Case {
    const char* name;
    QStringList candidates;
    QString expected;
  };
  const Case cases[] = {
      {"beside the executable first", {besideExe, aboveExe}, besideExe + QStringLiteral("/fonts")},
      {"missing folders are passed over", {missing, aboveExe}, aboveExe + QStringLiteral("/fonts")},
      {"an assets folder without fonts is passed over", {fontless, aboveExe}, aboveExe + QStringLiteral("/fonts")},
      {"none found", {missing, fontless, QString()}, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // QDir takes an empty path for the current directory, so the case with no result is compared
    // with an empty string directly.
    EXPECT_EQ(findFontsDir(c.candidates), c.expected.isEmpty() ? QString() : QDir(c.expected).absolutePath());
  }
}

// The broken file lies one folder down and the good one at the top, so the registry has to look at
// both levels and go on after a failure.
TEST_F(FontsDirTest, RegistryOfAFolderWithABrokenFileKeepsTheRest) {
  const QString dir = path(QStringLiteral("fonts"));
  QDir().mkpath(dir + QStringLiteral("/Broken"));
  QFile broken(dir + QStringLiteral("/Broken/Broken-Regular.ttf"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a font");
  // Puts the bytes on disk before the registry reads the file.
  broken.close();
  const QString source = QDir(defaultFontsDir()).filePath(QStringLiteral("Lexend/Lexend-Regular.woff"));
  ASSERT_TRUE(QFile::copy(source, dir + QStringLiteral("/Lexend-Regular.woff")));

  FontRegistry registry(dir);
  EXPECT_EQ(registry.rejectedFiles(), QStringList{broken.fileName()});
  EXPECT_EQ(registry.families(), QStringList{QStringLiteral("Lexend")});
  EXPECT_TRUE(FontRegistry(path(QStringLiteral("none"))).families().isEmpty());
}

// Three files are copied but two fonts come out: regular is there in both forms and registers
// once, through its .ttf.
TEST_F(FontsDirTest, AWoffBesideItsUnpackedFormRegistersThroughThatOne) {
  const QString dir = path(QStringLiteral("fonts"));
  QDir().mkpath(dir);
  const QDir shipped(QDir(defaultFontsDir()).filePath(QStringLiteral("Lexend")));
  for (const char* name : {"Lexend-Regular.woff", "Lexend-Regular.ttf", "Lexend-Bold.woff"}) {
    ASSERT_TRUE(QFile::copy(shipped.filePath(QLatin1String(name)), dir + QLatin1Char('/') + QLatin1String(name)))
        << name;
  }

  FontRegistry registry(dir);
  // The bold face has no unpacked form here: its .woff registers itself.
  EXPECT_EQ(registry.fontIds().size(), 2u);
  // Lists compare in order, so this also fixes that the files come sorted by name, bold before
  // regular.
  EXPECT_EQ(registry.filesOf(QStringLiteral("Lexend")),
            (QStringList{dir + QStringLiteral("/Lexend-Bold.woff"), dir + QStringLiteral("/Lexend-Regular.ttf")}));
  // A .woff passed over for its unpacked form is not a rejected file.
  EXPECT_TRUE(registry.rejectedFiles().isEmpty());
}

// Font setup writes each shipped .woff's tables out unpacked beside it, and
// the registry takes that file instead: it must draw exactly as the .woff.
TEST(ShippedFontsTest, EveryWoffHasAnUnpackedFormThatDrawsTheSame) {
  // The escapes are a long dash, curly quotes and two Nordic letters, which take the comparison
  // beyond ASCII.
  const QString text = QStringLiteral("The quick brown fox \u2014 \u201c\u00c6r\u00f8\u201d 0123 fi fl &?!");
  QDirIterator it(defaultFontsDir(), {QStringLiteral("*.woff")}, QDir::Files, QDirIterator::Subdirectories);
  // Without this count a folder with no .woff in it would pass with nothing compared.
  int checked = 0;
  while (it.hasNext()) {
    const QString woff = it.next();
    SCOPED_TRACE(woff.toStdString());
    // Drops the five characters of ".woff" and keeps the folder, so the other extensions can be
    // put on the same stem.
    const QString stem = woff.chopped(5);
    const QString plain = QFile::exists(stem + QStringLiteral(".otf")) ? stem + QStringLiteral(".otf")
                                                                      : stem + QStringLiteral(".ttf");
    ASSERT_TRUE(QFile::exists(plain)) << "no unpacked form: run tools/fetch_fonts.sh";
    // Both are loaded at one size, so metrics and outlines can be compared exactly.
    const QRawFont a(woff, 32);
    const QRawFont b(plain, 32);
    ASSERT_TRUE(a.isValid());
    ASSERT_TRUE(b.isValid());
    EXPECT_EQ(a.familyName(), b.familyName());
    EXPECT_EQ(a.styleName(), b.styleName());
    EXPECT_EQ(a.weight(), b.weight());
    EXPECT_EQ(a.style(), b.style());
    EXPECT_EQ(a.ascent(), b.ascent());
    EXPECT_EQ(a.descent(), b.descent());
    const QList<quint32> glyphs = a.glyphIndexesForString(text);
    // Fatal on a mismatch, because the advances and outlines below are looked up in both fonts by
    // these same indexes.
    ASSERT_EQ(glyphs, b.glyphIndexesForString(text));
    EXPECT_EQ(a.advancesForGlyphIndexes(glyphs), b.advancesForGlyphIndexes(glyphs));
    for (const quint32 glyph : glyphs) EXPECT_EQ(a.pathForGlyph(glyph), b.pathForGlyph(glyph)) << glyph;
    ++checked;
  }
  EXPECT_GT(checked, 0) << "no .woff shipped under " << defaultFontsDir().toStdString();
}

}  // namespace
}  // namespace tellwick::fonts
