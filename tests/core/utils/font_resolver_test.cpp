/*
 * Checks the two mappings from a requested font name to a family, one for the toolkit and one for
 * PDF output, which may spell the same font differently. The first test compares names only; the
 * second looks the results up in the font registry.
 */
#include "features/documents/domain/font_resolver.h"

#include <gtest/gtest.h>

#include <QDir>

#include "platform/fonts/font_registry.h"

namespace tellwick {
namespace {

TEST(FontResolverTest, MapsExactNamesAndPassesEverythingElse) {
  struct Case {
    QString requested;
    QString toolkit;
    QString pdf;
  };
  // A lookup needs the exact name: another case or a trailing space passes through unchanged. So
  // does "EBGaramond", which the toolkit mapping gives as a result but does not change as a
  // request.
  const Case cases[] = {
      {"Times New Roman", "Merriweather", "Liberation Serif"},
      {"Garamond", "EBGaramond", "EB Garamond"},
      {"Literata", "EBGaramond", "EB Garamond"},
      {"Source Serif", "SourceSerif4", "Source Serif 4"},
      {"Verdana", "OpenSans", "Open Sans"},
      {"Courier New", "CourierPrime", "Courier Prime"},
      {"Book Antiqua", "CrimsonPro", "Crimson Pro"},
      {"Libre Baskerville", "LibreBaskerville", "Libre Baskerville"},
      {"Merriweather", "Merriweather", "Merriweather"},
      {"Lora", "Lora", "Lora"},
      {"Inter", "Inter", "Inter"},
      {"times new roman", "times new roman", "times new roman"},
      {"Garamond ", "Garamond ", "Garamond "},
      {"EBGaramond", "EBGaramond", "EBGaramond"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested.toStdString());
    EXPECT_EQ(resolveToolkitFontFamily(c.requested), c.toolkit);
    EXPECT_EQ(resolvePdfFontFamily(c.requested), c.pdf);
  }
  // An absent name stays absent instead of becoming a default family.
  EXPECT_EQ(resolveToolkitFontFamily(std::optional<QString>()), std::nullopt);
  EXPECT_EQ(resolvePdfFontFamily(std::optional<QString>("Arial")), "Inter");
}

// Every name the tables give must reach a font that actually ships.
TEST(FontResolverTest, EveryMappedFamilyIsAShippedFont) {
  const QString fontsDir = fonts::defaultFontsDir();
  // The font files are installed separately, so a checkout without them skips this test and does
  // not fail.
  if (!QDir(fontsDir).exists()) GTEST_SKIP() << "fonts not installed (./dev setup)";
  fonts::FontRegistry registry(fontsDir);
  for (const char* requested :
       {"Garamond", "Source Serif", "Montserrat", "Literata", "Atkinson Hyperlegible", "Comic Neue",
        "Libre Baskerville", "Times New Roman", "Times", "Georgia", "Baskerville", "Helvetica", "Arial", "Verdana",
        "Courier", "Courier New", "Palatino", "Palatino Linotype", "Book Antiqua"}) {
    SCOPED_TRACE(requested);
    EXPECT_TRUE(registry.isFamilyAvailable(resolveToolkitFontFamily(QString::fromLatin1(requested))));
    // Garamond, for example, must be available as "EBGaramond" and must also lead to font files
    // under "EB Garamond".
    const QString pdfFamily = resolvePdfFontFamily(QString::fromLatin1(requested));
    EXPECT_FALSE(registry.filesOf(pdfFamily).isEmpty()) << pdfFamily.toStdString();
  }
}

}  // namespace
}  // namespace tellwick
