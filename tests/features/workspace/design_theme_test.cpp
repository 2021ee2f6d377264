/*
 * Pins down the theme record and the tables around it: its JSON form, copying, colour parsing,
 * trim sizes, ornaments, textures and presets. Themes go out through toJson or toJsonString and
 * come back through fromJson or fromJsonString, so key order, defaults and accepted value types
 * are all checked on that path. The presets serve as reference data for the round trips and are
 * themselves checked by count, by game system and by the fields in which two of them differ. The
 * tests share no state, and most walk a table of cases.
 */
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include "features/workspace/domain/entities/design_theme.h"
#include "features/workspace/domain/entities/design_theme_presets.h"
#include "features/workspace/domain/entities/trim_size.h"
#include "features/workspace/domain/entities/ttrpg_theme_defaults.h"
#include "platform/json/json.h"

namespace tellwick::workspace {
namespace {

// value() needs valid JSON, so a refusal seen through this helper comes from the record's own
// reading rules. Malformed text is tried through fromJsonString instead.
Result<DesignTheme, DesignThemeError> themeFrom(const char* json) {
  return DesignTheme::fromJson(parseJson(std::string_view(json)).value());
}

TEST(DesignTheme, EveryPresetRoundTripsWithKeysInFieldOrder) {
  const DesignTheme defaults;
  std::vector<std::string> fieldOrder;
  // Held in a variable because items() refers to the object it is called on. Called on the
  // temporary from toJson() in the loop header, it could outlive that object.
  const Json defaultJson = defaults.toJson();
  for (const auto& item : defaultJson.items()) fieldOrder.push_back(item.key());
  ASSERT_EQ(fieldOrder.size(), 54u);
  EXPECT_EQ(fieldOrder.front(), "name");
  // A check in the middle catches a key that was moved or inserted while the first and last stayed
  // in place.
  EXPECT_EQ(fieldOrder[20], "chapterTitleFontWeight");
  EXPECT_EQ(fieldOrder.back(), "entityBackgroundColorHex");
  ASSERT_EQ(allThemePresets().size(), 13u);
  for (const DesignTheme& preset : allThemePresets()) {
    SCOPED_TRACE(preset.id.toStdString());
    EXPECT_TRUE(preset.isBuiltIn);
    std::vector<std::string> keys;
    const Json json = preset.toJson();
    for (const auto& item : json.items()) keys.push_back(item.key());
    // Equal key lists also mean that an unset optional is still written, since leaving it out
    // would shorten a preset's list.
    EXPECT_EQ(keys, fieldOrder);
    auto read = DesignTheme::fromJsonString(preset.toJsonString());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, preset);
    EXPECT_EQ(qHash(*read), qHash(preset));
  }
  // Missing keys are no error and take the record's defaults. These are not the classic preset's
  // values: the title size is 18 here and 20 there, the sink 6 lines against 8.
  auto empty = themeFrom("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, DesignTheme{});
  EXPECT_EQ(empty->name, "Custom");
  EXPECT_EQ(empty->chapterTitleFontSize, 18);
  EXPECT_EQ(empty->chapterSinkLines, 6);
}

TEST(DesignTheme, ReadingTypes) {
  struct Case {
    const char* name;
    const char* json;
    bool readable;
    // Left null in the rows that do not read, where there is no theme to look at.
    std::function<void(const DesignTheme&)> check = nullptr;
  };
  // Numbers, texts and bools are strict, except that a real accepts an integer; a wrong kind
  // refuses the whole theme. Enums are lenient: a name or a position counts, and anything else
  // gives the default. With two paragraph styles, position 1 is blockParagraph, while 2, 1.0 and a
  // wrongly capitalised name all end at firstLineIndent.
  const Case cases[] = {
      {"integer 700", R"({"chapterTitleFontWeight":700})", true,
       [](auto& t) { EXPECT_EQ(t.chapterTitleFontWeight, 700); }},
      {"700.0 for an integer", R"({"chapterTitleFontWeight":700.0})", false},
      {"\"700\" for an integer", R"({"chapterTitleFontWeight":"700"})", false},
      {"an integer for a real", R"({"fontSize":11})", true,
       [](auto& t) {
         EXPECT_EQ(t.fontSize, 11.0);
         // The field is a real, so an 11 that was read as an integer is written back as 11.0.
         EXPECT_EQ(dumpJson(t.toJson()["fontSize"]), "11.0");
       }},
      {"unknown enum name", R"({"paragraphStyle":"BlockParagraph"})", true,
       [](auto& t) { EXPECT_EQ(t.paragraphStyle, ParagraphStyle::firstLineIndent); }},
      {"enum by name", R"({"paragraphStyle":"blockParagraph"})", true,
       [](auto& t) { EXPECT_EQ(t.paragraphStyle, ParagraphStyle::blockParagraph); }},
      {"enum by position", R"({"paragraphStyle":1})", true,
       [](auto& t) { EXPECT_EQ(t.paragraphStyle, ParagraphStyle::blockParagraph); }},
      {"enum position out of range", R"({"paragraphStyle":2})", true,
       [](auto& t) { EXPECT_EQ(t.paragraphStyle, ParagraphStyle::firstLineIndent); }},
      {"enum as a real", R"({"paragraphStyle":1.0})", true,
       [](auto& t) { EXPECT_EQ(t.paragraphStyle, ParagraphStyle::firstLineIndent); }},
      {"null text keeps the default", R"({"tocTitle":null})", true,
       [](auto& t) { EXPECT_EQ(t.tocTitle, "Table of Contents"); }},
      {"a number for a text", R"({"name":5})", false},
      {"a text for a real", R"({"fontSize":"big"})", false},
      {"a text for a bool", R"({"mirrorMargins":"yes"})", false},
      {"not an object", R"([])", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = themeFrom(c.json);
    // Must stop the test on a mismatch, because the check below dereferences the result.
    ASSERT_EQ(read.ok(), c.readable);
    if (c.check) c.check(*read);
  }
  EXPECT_FALSE(DesignTheme::fromJsonString("not json"));
}

TEST(DesignTheme, CopyWithClearsOptionalsOnlyWhenGiven) {
  DesignTheme base;
  base.marginTop = 1.0;
  base.accentColorHex = "FF112233";
  EXPECT_EQ(base.copyWith({}), base);
  EXPECT_EQ(base.copyWith({.fontSize = 12.0}).marginTop, 1.0);
  // An empty optional that is given clears the field, whereas the line above leaves the field out
  // and keeps 1.0.
  EXPECT_EQ(base.copyWith({.marginTop = std::optional<double>()}).marginTop, std::nullopt);
  EXPECT_EQ(base.copyWith({.accentColorHex = std::optional<QString>()}).accentColorHex, std::nullopt);
  EXPECT_EQ(base.copyWith({.marginTop = 0.5}).marginTop, 0.5);
  // Shows that marginTop takes part in the hash.
  EXPECT_NE(qHash(base.copyWith({.marginTop = 0.5})), qHash(base));
}

TEST(DesignTheme, ColorFromHex) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> expected;
  };
  // The "#" may be left out and letter case does not matter. Six digits get full opacity, so
  // ff8000 becomes 0xFFFF8000; eight carry the alpha first, so 80FF0000 stays as it is. Other
  // lengths give nothing, and "#F00" is not expanded.
  const Case cases[] = {
      {"#FF0000", 0xFFFF0000u}, {"80FF0000", 0x80FF0000u}, {"ff8000", 0xFFFF8000u}, {"FF00", std::nullopt},
      {"#GG0000", std::nullopt}, {"#", std::nullopt},       {"", std::nullopt},     {"#F00", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(colorFromHex(QString::fromUtf8(c.text)), c.expected);
  }
  EXPECT_EQ(colorFromHex(std::nullopt), std::nullopt);
}

TEST(TrimSize, FromDimensions) {
  struct Case {
    double width, height;
    std::optional<TrimSize> expected;
  };
  // Each side may be off by a little: 6.009 by 8.991 still matches 6 by 9, while 6.02 does not.
  // Width and height are not swapped, so 9 by 6 finds nothing.
  const Case cases[] = {
      {6.0, 9.0, TrimSize::trim6x9},    {8.5, 11.0, TrimSize::trim85x11},  // before trimLetter
      {5.83, 8.27, TrimSize::trimA5},   {6.009, 8.991, TrimSize::trim6x9},
      {6.02, 9.0, std::nullopt},        {9.0, 6.0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(trimSizeFromDimensions(c.width, c.height), c.expected);
  }
  // Looked up by its value, since 8.5 by 11 resolves to trim85x11 above.
  EXPECT_EQ(trimSizeInfo(TrimSize::trimLetter).label, "US Letter (8.5\" x 11\")");
  EXPECT_EQ(marginPresetInfo(MarginPreset::standard).inside, 0.875);
}

TEST(DesignTheme, OrnamentsAndTextures) {
  EXPECT_EQ(sceneBreakMarker(SceneBreakOrnament::fleuron), QString::fromUtf8("\u2767"));
  EXPECT_EQ(sceneBreakLabel(SceneBreakOrnament::diamondOpen), QString::fromUtf8("\u25C8 Open Diamond"));
  EXPECT_EQ(sceneBreakMarker(SceneBreakOrnament::centeredRule), QString::fromUtf8("\u2014\u2014\u2014"));
  EXPECT_EQ(sceneBreakMarker(SceneBreakOrnament::blankLine), "");
  EXPECT_EQ(textureAssetPath(PageBackgroundTexture::none), std::nullopt);
  EXPECT_EQ(textureAssetPath(PageBackgroundTexture::darkParchment), QString("assets/textures/dark_parchment.png"));
  // Has to run before the images below are opened from their resource paths.
  initPageTextures();
  // The value none is left out because it has no image.
  for (auto texture : {PageBackgroundTexture::parchment, PageBackgroundTexture::darkParchment,
                       PageBackgroundTexture::agedPaper, PageBackgroundTexture::slate, PageBackgroundTexture::metallic,
                       PageBackgroundTexture::linen}) {
    const QImage image(textureResourcePath(texture));
    // Tested before the size, since an image that failed to load is 0 by 0 and would pass as
    // square.
    EXPECT_FALSE(image.isNull()) << textureResourcePath(texture).toStdString();
    EXPECT_EQ(image.width(), image.height());
  }
}

TEST(DesignThemePresets, TabletopDefaults) {
  struct Case {
    std::optional<QString> system;
    const char* name;
  };
  // The match is exact, case included: "cypherSystem" gives the modern theme, but "CypherSystem"
  // falls back to fantasy, just as an empty or absent system does.
  const Case cases[] = {
      {QString("qob"), "Fantasy Module"},          {QString("dnd5e"), "Fantasy Module"},
      {QString("dnd2024"), "Fantasy Module"},      {QString("pathfinder2e"), "Fantasy Module"},
      {QString("osr"), "Fantasy Module"},          {QString("callOfCthulhu"), "Horror Module"},
      {QString("worldOfDarknessV5"), "Horror Module"}, {QString("worldOfDarknessV5Spc"), "Horror Module"},
      {QString("werewolfW5"), "Horror Module"},    {QString("hunterH5"), "Horror Module"},
      {QString("savageWorlds"), "Adventure Module"}, {QString("cypherSystem"), "Modern Module"},
      {QString("CypherSystem"), "Fantasy Module"}, {QString(""), "Fantasy Module"},
      {std::nullopt, "Fantasy Module"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.system.value_or("(none)").toStdString());
    const DesignTheme& theme = defaultThemeForTtrpgSystem(c.system);
    EXPECT_EQ(theme.name, c.name);
    // Guards the dereference in the next line, and shows that a system's default is one of the
    // presets.
    ASSERT_NE(findThemePreset(theme.id), nullptr);
    EXPECT_EQ(theme, *findThemePreset(theme.id));
  }
  // 3, 8 and 2 add up to the 13 presets of the full list.
  EXPECT_EQ(proseThemePresets().size(), 3u);
  EXPECT_EQ(tabletopThemePresets().size(), 8u);
  EXPECT_EQ(accessibilityThemePresets().size(), 2u);
  const DesignTheme& classic = classicTheme();
  EXPECT_EQ(classic.chapterTitleFontSize, 20);
  EXPECT_EQ(classic.chapterTitleFontWeight, 400);
  EXPECT_EQ(classic.chapterSinkLines, 8);
  EXPECT_EQ(classic.sceneBreakOrnament, SceneBreakOrnament::fleuron);
}

TEST(DesignThemePresets, CosmicHorrorDiffersFromHorrorOnlyWhereItShould) {
  const Json horror = findThemePreset("ttrpg_horror")->toJson();
  const Json cosmic = findThemePreset("ttrpg_cosmic_horror")->toJson();
  // Lists the cosmic values. A field that starts or stops differing from horror changes the
  // collected object and fails the comparison, so an edit to one of the two presets may need one
  // here.
  const Json expected{{"name", "Cosmic Horror"},
                      {"id", "ttrpg_cosmic_horror"},
                      {"textAlignment", "justified"},
                      {"pageBackgroundColorHex", "FF2D2B1F"},
                      {"headingTextColorHex", "FF6B8E6B"},
                      {"accentColorHex", "FF2F5D5D"},
                      {"entityAccentColorHex", "FF2F5D5D"},
                      {"entityBackgroundColorHex", "FF3A3828"}};
  Json differences = Json::object();
  for (const auto& [key, value] : cosmic.items()) {
    // at() needs the key in both objects, which holds because all presets write the same keys.
    if (horror.at(key) != value) differences[key] = value;
  }
  EXPECT_EQ(differences, expected);
}

// What the projects state holder stored for a new tabletop project before it
// used this record: a hand-written object of the same keys.
constexpr char kEarlierStoredCosmicHorror[] =
    R"({"name":"Cosmic Horror","id":"ttrpg_cosmic_horror","isBuiltIn":true,"bodyFontFamily":"Merriweather",)"
    R"("headingFontFamily":"Garamond","fontSize":10.5,"lineHeight":1.45,"paragraphStyle":"blockParagraph",)"
    R"("paragraphIndent":0.0,"textAlignment":"justified","paragraphSpacing":6.0,"pageWidth":null,"pageHeight":null,)"
    R"("marginInside":null,"marginOutside":null,"marginTop":null,"marginBottom":null,"mirrorMargins":true,)"
    R"("chapterNumberFormat":"roman","chapterTitleFontSize":20.0,"chapterTitleFontWeight":400,)"
    R"("chapterTitleAlignment":"left","chapterSinkLines":4,"openingParagraphStyle":"smallCapsLeadIn",)"
    R"("chapterTitleCase":"asWritten","dropCapLines":3,"dropCapFontFamily":null,"sceneBreakOrnament":"centeredRule",)"
    R"("applyOpeningStyleAfterSceneBreak":false,"customOrnamentAssetId":null,"customOrnamentMaxHeight":24.0,)"
    R"("headerLeft":"bookTitle","headerRight":"chapterTitle","footer":"pageNumber",)"
    R"("suppressHeaderOnChapterOpening":true,"autoKdpGutter":false,"widowOrphanControl":"preventBoth",)"
    R"("minLinesBeforeBreak":2,"minLinesAfterBreak":2,"tocDepth":3,"tocLeaderStyle":"dots",)"
    R"("tocTitle":"Table of Contents","tocFontSizeMultiplier":1.0,"chapterImageAssetId":null,)"
    R"("chapterImagePosition":"none","chapterImageMaxHeight":48.0,"pageBackgroundTexture":"darkParchment",)"
    R"("pageBackgroundColorHex":"FF2D2B1F","pageBackgroundOpacity":1.0,"bodyTextColorHex":"FFD4C5A9",)"
    R"("headingTextColorHex":"FF6B8E6B","accentColorHex":"FF2F5D5D","entityAccentColorHex":"FF2F5D5D",)"
    R"("entityBackgroundColorHex":"FF3A3828"})";

TEST(DesignThemePresets, AThemeStoredByTheEarlierAutoThemeStillReads) {
  auto read = DesignTheme::fromJsonString(QString::fromUtf8(kEarlierStoredCosmicHorror));
  ASSERT_TRUE(read);
  // Links the stored text to the preset: changing the preset's values breaks this comparison even
  // if reading still works.
  EXPECT_EQ(*read, *findThemePreset("ttrpg_cosmic_horror"));
  // Compares the text itself, so key order, explicit nulls and number forms such as 20.0 must come
  // out just as they were stored.
  EXPECT_EQ(read->toJsonString().toStdString(), kEarlierStoredCosmicHorror);
}

}  // namespace
}  // namespace tellwick::workspace
