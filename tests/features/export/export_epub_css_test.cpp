/*
 * Checks the stylesheet text of an exported EPUB, both as whole sheets and as single declarations.
 * Base sheets and themed overrides are compared with golden files read from Qt resources, while
 * smaller cases search the output for one rule. Themes and named styles are built in memory and no
 * package is written. Equality checks are exact, so a changed space or line break in the CSS fails
 * until the golden file or expected string changes too.
 */
#include "features/export/domain/usecases/export_epub_css.h"

#include <QFile>
#include <gtest/gtest.h>

#include "features/export/domain/usecases/export_epub_xhtml.h"

namespace tellwick::exporting::epub {
namespace {

using workspace::DesignTheme;

// A file that cannot be opened yields a message instead of an empty string, so the failed
// comparison names the golden that was missing.
QString epubGolden(const QString& name) {
  QFile file(":/epub/fixtures/epub/" + name);
  if (!file.open(QIODevice::ReadOnly)) return "missing golden " + name;
  return QString::fromUtf8(file.readAll());
}

StyleDefinition namedStyle(QString id, Json formatting) {
  StyleDefinition style;
  style.id = std::move(id);
  style.formatting = std::move(formatting);
  return style;
}

TEST(EpubCss, BaseSheetsEqualTheirGoldenFiles) {
  EXPECT_EQ(createPresetStylesCss(WritingLayoutType::prose, nullptr, {}, false), epubGolden("prose.css"));
  EXPECT_EQ(createPresetStylesCss(WritingLayoutType::screenplay, nullptr, {}, false), epubGolden("screenplay.css"));
  EXPECT_EQ(createPresetStylesCss(WritingLayoutType::stagePlay, nullptr, {}, false), epubGolden("stage_play.css"));
  // One style with empty formatting is enough to append the override heading, though it adds no
  // rule; the empty lists above leave the sheet unchanged.
  EXPECT_EQ(createPresetStylesCss(WritingLayoutType::screenplay, nullptr, {namedStyle("a", Json::object())}, false),
            epubGolden("screenplay.css") + "\n/* Named Style Overrides */\n");
}

DesignTheme richTheme() {
  DesignTheme theme;
  theme.bodyFontFamily = "EB Garamond";
  theme.pageBackgroundTexture = workspace::PageBackgroundTexture::parchment;
  theme.pageBackgroundColorHex = "FFF5E6C8";
  theme.bodyTextColorHex = "#222222";
  theme.headingTextColorHex = "FF8B0000";
  theme.accentColorHex = "FF3949AB";
  theme.entityBackgroundColorHex = "FFFFF3CD";
  theme.openingParagraphStyle = workspace::OpeningParagraphStyle::dropCap;
  theme.applyOpeningStyleAfterSceneBreak = true;
  theme.paragraphSpacing = 6;
  return theme;
}

TEST(EpubCss, ThemedOverridesEqualTheirGoldenFile) {
  EXPECT_EQ(generateDesignThemeCss(richTheme(), true), epubGolden("themed_overrides.css"));
  // Without the image in the package nothing points at it.
  EXPECT_FALSE(generateDesignThemeCss(richTheme(), false).contains("background-image"));
}

TEST(EpubCss, ThemeValues) {
  DesignTheme block;
  block.paragraphStyle = workspace::ParagraphStyle::blockParagraph;
  EXPECT_TRUE(generateDesignThemeCss(block, false).contains("margin: 0 0 5.5pt 0;"));
  // With no spacing set the gap above was 5.5pt. An explicit 6 replaces it and is printed with one
  // decimal, as 6.0pt.
  block.paragraphSpacing = 6;
  EXPECT_TRUE(generateDesignThemeCss(block, false).contains("margin: 0 0 6.0pt 0;"));
  block.chapterTitleFontWeight = 600;
  EXPECT_TRUE(generateDesignThemeCss(block, false).contains("  font-weight: normal;\n"));
  block.openingParagraphStyle = workspace::OpeningParagraphStyle::dropCap;
  block.dropCapLines = 2;
  EXPECT_TRUE(generateDesignThemeCss(block, false).contains("font-size: 2.2em;"));
  block.dropCapLines = 4;
  EXPECT_TRUE(generateDesignThemeCss(block, false).contains("font-size: 3.2em;"));
  // An unusable entity accent gives no accent even beside a valid accent.
  DesignTheme accent;
  accent.entityAccentColorHex = "#12";
  accent.accentColorHex = "FF3949AB";
  EXPECT_FALSE(generateDesignThemeCss(accent, false).contains(".stat-block"));
  // Eight digits lose their first two and the rest is put in upper case, so FF8b0000 gives
  // #8B0000. A colour word gives no value.
  EXPECT_EQ(cssHex(QString("FF8b0000")), "#8B0000");
  EXPECT_EQ(cssHex(QString("#8B0000")), "#8B0000");
  EXPECT_EQ(cssHex(QString("red")), std::nullopt);
  EXPECT_EQ(cssHex(std::nullopt), std::nullopt);
}

TEST(EpubCss, HostileFontFamilyStaysOneString) {
  DesignTheme theme;
  // The quote in the name must come out as a backslash and a quote; unescaped, it would end the
  // CSS string and turn the rest into rules.
  theme.bodyFontFamily = "x\"; } body { background: url(http://example.invalid/) } p {";
  const QString css = generateDesignThemeCss(theme, false);
  EXPECT_TRUE(css.contains(
      "  font-family: \"x\\\"; } body { background: url(http://example.invalid/) } p {\", serif;\n"));
  // Counting list elements matches whole lines only, so the "body {" inside the quoted font name
  // is not counted.
  EXPECT_EQ(css.split(QLatin1Char(0x0A)).count("body {"), 1);
  // A line break would end a CSS string, so it is expected as the escape \a followed by a space.
  // The unusable alignment and size are dropped without an error.
  const QString styles = generateNamedStylesCss({namedStyle(
      "s", Json{{"fontFamily", "a\"}\nb"}, {"alignment", "center; background: url(x)"}, {"fontSize", "12; x"}})});
  EXPECT_EQ(styles, "p.ns-s, div.ns-s {\n  font-family: \"a\\\"}\\a b\", serif;\n}\n");
}

TEST(EpubCss, NamedStyleRules) {
  // The id loses its hyphen, and a false italic writes nothing. An integer 12 stays 12pt while
  // 12.0 keeps its decimal. The style without formatting gives no rule, and the five-digit colour
  // is left out.
  const QString css = generateNamedStylesCss(
      {namedStyle("a1-b2", Json{{"fontFamily", "Lora"},
                                {"fontSize", 12},
                                {"bold", true},
                                {"italic", false},
                                {"underline", true},
                                {"alignment", "center"},
                                {"lineHeight", 1.5},
                                {"indent", 0.5},
                                {"color", "#FF8B0000"}}),
       namedStyle("empty", Json::object()), namedStyle("c", Json{{"color", "12345"}, {"fontSize", 12.0}})});
  EXPECT_EQ(css,
            "p.ns-a1b2, div.ns-a1b2 {\n"
            "  font-family: \"Lora\", serif;\n"
            "  font-size: 12pt;\n"
            "  font-weight: bold;\n"
            "  text-decoration: underline;\n"
            "  text-align: center;\n"
            "  line-height: 1.5;\n"
            "  text-indent: 0.5in;\n"
            "  color: #8B0000;\n"
            "}\n"
            "p.ns-c, div.ns-c {\n"
            "  font-size: 12.0pt;\n"
            "}\n");
  // A colour of the wrong JSON type throws, unlike unusable colour text, which is only dropped.
  EXPECT_THROW(generateNamedStylesCss({namedStyle("x", Json{{"color", 5}})}), EpubRenderError);
}

}  // namespace
}  // namespace tellwick::exporting::epub
