#include "features/projects/bloc/tabletop_auto_theme.h"

#include <array>
#include <optional>

#include "platform/json/json.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::projects {

namespace {

constexpr char kFantasy[] = "ttrpg_fantasy";

struct SystemTheme {
  std::string_view system;
  std::string_view themeId;
};

constexpr std::array<SystemTheme, 12> kSystemThemes{{
    {"dnd5e", kFantasy},
    {"dnd2024", kFantasy},
    {"pathfinder2e", kFantasy},
    {"qob", kFantasy},
    {"osr", kFantasy},
    {"callOfCthulhu", "ttrpg_cosmic_horror"},
    {"worldOfDarknessV5", "ttrpg_horror"},
    {"worldOfDarknessV5Spc", "ttrpg_horror"},
    {"werewolfW5", "ttrpg_horror"},
    {"hunterH5", "ttrpg_horror"},
    {"savageWorlds", "ttrpg_adventure"},
    {"cypherSystem", "ttrpg_modern"},
}};

// What the five tabletop themes set differently; the rest is shared.
struct ThemeValues {
  const char* name;
  const char* id;
  const char* bodyFont;
  const char* headingFont;
  double fontSize;
  double lineHeight;
  const char* textAlignment;
  const char* chapterNumberFormat;
  double chapterTitleFontSize;
  int chapterTitleFontWeight;
  int chapterSinkLines;
  const char* openingParagraphStyle;
  const char* sceneBreakOrnament;
  const char* headerRight;
  const char* texture;
  const char* pageBackground;
  const char* bodyText;
  const char* headingText;
  const char* accent;
  const char* entityAccent;      // null: not set
  const char* entityBackground;  // null: not set
};

constexpr std::array<ThemeValues, 5> kThemes{{
    {"Fantasy Module", kFantasy, "Garamond", "Cinzel", 10.5, 1.4, "justified", "numeric", 22, 700, 2, "plain",
     "fleuron", "chapterTitle", "parchment", "FFF5E6D3", "FF3E2723", "FF8B0000", "FF8B0000", "FF8B0000", "FFFAF0E6"},
    {"Horror Module", "ttrpg_horror", "Merriweather", "Garamond", 10.5, 1.45, "left", "roman", 20, 400, 4,
     "smallCapsLeadIn", "centeredRule", "chapterTitle", "darkParchment", "FF2A2520", "FFD4C5A9", "FFA0522D",
     "FFA0522D", "FFA0522D", "FF3A3428"},
    {"Adventure Module", "ttrpg_adventure", "Source Serif", "Montserrat", 11, 1.4, "justified", "numeric", 24, 700,
     2, "plain", "threeAsterisks", "chapterTitle", "linen", "FFF5F0E8", "FF2E2E2E", "FF4E342E", "FF6D4C41",
     "FF6D4C41", "FFFAF5EF"},
    {"Modern Module", "ttrpg_modern", "Literata", "Montserrat", 10.5, 1.45, "left", "none", 22, 700, 1, "plain",
     "centeredRule", "none", "none", "FFF8F9FA", "FF212529", "FF495057", "FF6C757D", nullptr, nullptr},
    {"Cosmic Horror", "ttrpg_cosmic_horror", "Merriweather", "Garamond", 10.5, 1.45, "justified", "roman", 20, 400,
     4, "smallCapsLeadIn", "centeredRule", "chapterTitle", "darkParchment", "FF2D2B1F", "FFD4C5A9", "FF6B8E6B",
     "FF2F5D5D", "FF2F5D5D", "FF3A3828"},
}};

Json textOrNull(const char* text) { return text ? Json(text) : Json(nullptr); }

}  // namespace

std::string autoThemeIdForSystem(std::string_view system) {
  for (const auto& entry : kSystemThemes) {
    if (entry.system == system) return std::string(entry.themeId);
  }
  return kFantasy;
}

Json tabletopThemeJson(std::string_view themeId) {
  const ThemeValues* t = &kThemes.front();
  for (const auto& theme : kThemes) {
    if (themeId == theme.id) t = &theme;
  }
  Json j = Json::object();
  j["name"] = t->name;
  j["id"] = t->id;
  j["isBuiltIn"] = true;
  j["bodyFontFamily"] = t->bodyFont;
  j["headingFontFamily"] = t->headingFont;
  j["fontSize"] = t->fontSize;
  j["lineHeight"] = t->lineHeight;
  j["paragraphStyle"] = "blockParagraph";
  j["paragraphIndent"] = 0.0;
  j["textAlignment"] = t->textAlignment;
  j["paragraphSpacing"] = 6.0;
  for (const char* key : {"pageWidth", "pageHeight", "marginInside", "marginOutside", "marginTop", "marginBottom"}) {
    j[key] = nullptr;
  }
  j["mirrorMargins"] = true;
  j["chapterNumberFormat"] = t->chapterNumberFormat;
  j["chapterTitleFontSize"] = t->chapterTitleFontSize;
  j["chapterTitleFontWeight"] = t->chapterTitleFontWeight;
  j["chapterTitleAlignment"] = "left";
  j["chapterSinkLines"] = t->chapterSinkLines;
  j["openingParagraphStyle"] = t->openingParagraphStyle;
  j["chapterTitleCase"] = "asWritten";
  j["dropCapLines"] = 3;
  j["dropCapFontFamily"] = nullptr;
  j["sceneBreakOrnament"] = t->sceneBreakOrnament;
  j["applyOpeningStyleAfterSceneBreak"] = false;
  j["customOrnamentAssetId"] = nullptr;
  j["customOrnamentMaxHeight"] = 24.0;
  j["headerLeft"] = "bookTitle";
  j["headerRight"] = t->headerRight;
  j["footer"] = "pageNumber";
  j["suppressHeaderOnChapterOpening"] = true;
  j["autoKdpGutter"] = false;
  j["widowOrphanControl"] = "preventBoth";
  j["minLinesBeforeBreak"] = 2;
  j["minLinesAfterBreak"] = 2;
  j["tocDepth"] = 3;
  j["tocLeaderStyle"] = "dots";
  j["tocTitle"] = "Table of Contents";
  j["tocFontSizeMultiplier"] = 1.0;
  j["chapterImageAssetId"] = nullptr;
  j["chapterImagePosition"] = "none";
  j["chapterImageMaxHeight"] = 48.0;
  j["pageBackgroundTexture"] = t->texture;
  j["pageBackgroundColorHex"] = t->pageBackground;
  j["pageBackgroundOpacity"] = 1.0;
  j["bodyTextColorHex"] = t->bodyText;
  j["headingTextColorHex"] = t->headingText;
  j["accentColorHex"] = t->accent;
  j["entityAccentColorHex"] = textOrNull(t->entityAccent);
  j["entityBackgroundColorHex"] = textOrNull(t->entityBackground);
  return j;
}

std::string designThemeKey(const std::string& projectId) { return "design_theme_" + projectId; }
std::string designPreviewKey(const std::string& projectId) { return "design_preview_editor_" + projectId; }

Result<void, PreferenceError> applyAutoTheme(PreferenceStore& preferences, const std::string& projectId,
                                             std::string_view system) {
  const Json theme = tabletopThemeJson(autoThemeIdForSystem(system));
  if (auto saved = preferences.setString(designThemeKey(projectId), dumpJson(theme)); !saved) return saved;
  return preferences.setBool(designPreviewKey(projectId), true);
}

}  // namespace tellwick::projects
