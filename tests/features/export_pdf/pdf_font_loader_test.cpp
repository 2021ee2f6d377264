// The PDF fonts: the shipped table, the common-name mapping, the fallback
// chain with its warning, and the byte map for workers.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "features/documents/domain/font_resolver.h"
#include "features/export/domain/usecases/pdf/pdf_font_loader.h"
#include "platform/fonts/font_registry.h"

namespace tellwick::export_pdf {
namespace {

// Tests build a new loader for each scenario because the warning and the hasTtfFonts flag are
// state left by a load.
PdfFontLoader realLoader(const QString& fontsDir = {}) {
  return PdfFontLoader([](const QString& f) { return resolvePdfFontFamily(f); }, fontsDir);
}

// The regular face of Inter stands for the whole set. A set that lacks other files is therefore
// not skipped but fails in the table test. The first operand keeps a null table entry from being
// dereferenced.
bool haveShippedFonts() { return pdfFontAsset("Inter") && !pdfFontAssetFile(fonts::defaultFontsDir(), *pdfFontAsset("Inter"), 0).isEmpty(); }

// This has to be a macro: GTEST_SKIP returns from the function it is written in, so inside a
// helper it would leave the test running.
#define SKIP_WITHOUT_FONTS() \
  if (!haveShippedFonts()) GTEST_SKIP() << "the shipped fonts are not in place (tools/fetch_fonts.sh)"

TEST(PdfFontLoader, EveryTableFileRegistersUnderItsFamily) {
  SKIP_WITHOUT_FONTS();
  // 16 families with four faces make 64 files to check. Adding or removing a family means changing
  // this number too.
  ASSERT_EQ(pdfFontAssetTable().size(), 16u);
  for (const PdfFontAsset& asset : pdfFontAssetTable()) {
    for (int face = 0; face < 4; ++face) {
      const QString file = pdfFontAssetFile(fonts::defaultFontsDir(), asset, face);
      ASSERT_FALSE(file.isEmpty()) << asset.family.toStdString() << " " << face;
      auto font = pdf::PdfFont::fromFile(file);
      ASSERT_TRUE(font.ok()) << file.toStdString();
      EXPECT_EQ(font->family(), asset.family) << file.toStdString();
    }
  }
}

TEST(PdfFontLoader, EveryMappedFamilyIsInTheTable) {
  // These names are looked up in the table without opening a file, so the test runs without the
  // shipped fonts.
  for (const char* name : {"Garamond", "Source Serif", "Montserrat", "Literata", "Atkinson Hyperlegible",
                           "Comic Neue", "Times New Roman", "Times", "Georgia", "Baskerville", "Helvetica", "Arial",
                           "Verdana", "Courier", "Courier New", "Palatino", "Palatino Linotype", "Book Antiqua"}) {
    EXPECT_NE(pdfFontAsset(resolvePdfFontFamily(QString::fromLatin1(name))), nullptr) << name;
  }
}

TEST(PdfFontLoader, FamiliesFallbacksAndWarnings) {
  SKIP_WITHOUT_FONTS();
  struct Case {
    std::optional<QString> family;
    std::optional<QString> expectedFamily;  // of the regular face; none: basic fonts
    std::optional<QString> warning;
    bool ttf;
  };
  // A mapped name such as "Courier" is not a substitution and gives no warning. "Papyrus" has no
  // table entry, so it falls back to Inter and says so. With no family given, the basic fonts are
  // the expected result, again without a warning.
  const std::vector<Case> cases = {
      {"Times New Roman", "Liberation Serif", std::nullopt, true},
      {"Courier", "Courier Prime", std::nullopt, true},
      {"Papyrus", "Inter", QStringLiteral("Could not load \"Papyrus\". Used \"Inter\" as a substitute."), true},
      {QString(), std::nullopt, std::nullopt, false},
      {std::nullopt, std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    PdfFontLoader loader = realLoader();
    const auto theme = loader.loadFontTheme(c.family);
    const std::string name = c.family.value_or("<none>").toStdString();
    EXPECT_EQ(theme.has_value(), c.expectedFamily.has_value()) << name;
    // Both sides are checked so that a mismatch is reported above and an empty optional is not
    // dereferenced here.
    if (theme && c.expectedFamily) {
      EXPECT_EQ(theme->base.family(), *c.expectedFamily) << name;
      EXPECT_FALSE(theme->usesBasicFonts()) << name;
    }
    EXPECT_EQ(loader.fontWarning(), c.warning) << name;
    EXPECT_EQ(loader.hasTtfFonts(), c.ttf) << name;
  }
}

TEST(PdfFontLoader, ChainSkipsTheResolvedFamilyAndEndsInBasicFonts) {
  SKIP_WITHOUT_FONTS();
  QTemporaryDir dir;
  auto copyFamily = [&](const QString& folder) {
    // The folder must exist first, since QFile::copy does not create missing directories.
    QDir().mkpath(dir.filePath(folder));
    for (const QString& f : QDir(fonts::defaultFontsDir() + QLatin1Char('/') + folder).entryList(QDir::Files)) {
      QFile::copy(fonts::defaultFontsDir() + QLatin1Char('/') + folder + QLatin1Char('/') + f,
                  dir.filePath(folder + QLatin1Char('/') + f));
    }
  };
  // No Inter: Helvetica (resolved to Inter) takes Lora; no Lora either: Courier Prime.
  copyFamily(QStringLiteral("Lora"));
  copyFamily(QStringLiteral("CourierPrime"));
  {
    PdfFontLoader loader = realLoader(dir.path());
    EXPECT_EQ(loader.loadFontTheme(QStringLiteral("Helvetica"))->base.family(), QStringLiteral("Lora"));
    // The warning quotes the family that was asked for, not Inter, the name it resolved to.
    EXPECT_EQ(loader.fontWarning(), QStringLiteral("Could not load \"Helvetica\". Used \"Lora\" as a substitute."));
  }
  QDir(dir.filePath(QStringLiteral("Lora"))).removeRecursively();
  {
    PdfFontLoader loader = realLoader(dir.path());
    EXPECT_EQ(loader.loadFontTheme(QStringLiteral("Helvetica"))->base.family(), QStringLiteral("Courier Prime"));
  }
  QDir(dir.filePath(QStringLiteral("CourierPrime"))).removeRecursively();
  PdfFontLoader loader = realLoader(dir.path());
  // The directory now holds no fonts, so no theme comes back. Unlike a load with no family given,
  // this one warns, because a requested family was lost.
  EXPECT_FALSE(loader.loadFontTheme(QStringLiteral("Georgia")));
  EXPECT_EQ(loader.fontWarning(),
            QStringLiteral("Could not load \"Georgia\" or any fallback font. Using basic PDF fonts (limited Unicode support)."));
  EXPECT_FALSE(loader.hasTtfFonts());
  EXPECT_FALSE(loader.loadSingleFont(QStringLiteral("Georgia")));
}

TEST(PdfFontLoader, FreshLoaderFlagIsAProgrammerError) {
  PdfFontLoader loader = realLoader();
  try {
    (void)loader.hasTtfFonts();
    // Reaching this line means the getter did not throw. The try block is used in place of
    // EXPECT_THROW so that the message can be compared as well.
    FAIL() << "no error";
  } catch (const PdfFontLoaderStateError& e) {
    EXPECT_STREQ(e.what(), "PdfFontLoader.hasTtfFonts accessed before loadFontTheme() was called");
  }
  // Setting the flag by hand makes it readable without a call to loadFontTheme().
  loader.setHasTtfFonts(true);
  EXPECT_TRUE(loader.hasTtfFonts());
}

TEST(PdfFontLoader, BytesMapRebuildsTheThemeWithoutAssets) {
  SKIP_WITHOUT_FONTS();
  PdfFontLoader loader = realLoader();
  auto bytes = loader.loadFontBytesMap(QStringLiteral("Georgia"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->keys().size(), 4);
  auto theme = PdfFontLoader::themeFromBytes(*bytes);
  ASSERT_TRUE(theme);
  EXPECT_EQ(theme->bold.family(), QStringLiteral("Lora"));
  // The family is "Lora" for the regular face too, so this check is what shows that the bold slot
  // holds the bold face.
  EXPECT_TRUE(theme->bold.bold());
  // A theme needs the four faces together; with one entry gone, themeFromBytes returns nothing
  // instead of a partial theme.
  bytes->remove(QStringLiteral("boldItalic"));
  EXPECT_FALSE(PdfFontLoader::themeFromBytes(*bytes));
  // The byte map has no fallback chain: "Papyrus" gives no map here, whereas loadFontTheme would
  // substitute Inter.
  EXPECT_FALSE(loader.loadFontBytesMap(QStringLiteral("Papyrus")));
  EXPECT_EQ(loader.loadSingleFont(QStringLiteral("Georgia"))->family(), QStringLiteral("Lora"));
}

}  // namespace
}  // namespace tellwick::export_pdf
