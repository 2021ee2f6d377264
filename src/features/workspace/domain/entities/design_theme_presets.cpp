/*
 * Builds the preset themes once and hands out references to them for the rest of the run. Each row
 * of positional values passes through one conversion function into a full theme record, and the
 * finished records are then copied into grouped lists. A single shared object holds both records
 * and lists; the first call to an accessor constructs it, and later calls read from it. Lookup by
 * id walks the full list. Nothing is modified after construction, so a caller that wants a variant
 * has to work on its own copy.
 */
#include "features/workspace/domain/entities/design_theme_presets.h"

namespace tellwick::workspace {

namespace {

using PS = ParagraphStyle;
using BA = BodyTextAlignment;
using CN = ChapterNumberFormat;
using OP = OpeningParagraphStyle;
using CC = ChapterTitleCase;
using SB = SceneBreakOrnament;
using RC = RunningContentType;
using PT = PageBackgroundTexture;

// What the presets set; everything else keeps the record's defaults, which
// are the values all thirteen share.
struct PresetSpec {
  // Rows are filled by position, so the member order here is part of every row below. Neighbours
  // of one type, such as body and heading or titleWeight and sinkLines, can be swapped in a row
  // without a compile error; a new member in the middle shifts all values after it.
  const char* name;
  const char* id;
  const char* body;
  const char* heading;
  double fontSize, lineHeight;
  PS paragraph;
  double indent;
  BA alignment;
  double spacing;
  CN numbers;
  double titleSize;
  int titleWeight;
  int sinkLines;
  OP opening;
  CC titleCase;
  SB ornament;
  RC headerLeft, headerRight;
  // From this member on there are defaults, so a row may stop after headerRight, as the prose and
  // accessibility rows do. A row that sets colours must still write the texture first, even when
  // it is PT::none, because positions cannot be skipped.
  PT texture = PT::none;
  const char* page = nullptr;
  const char* bodyColor = nullptr;
  const char* headingColor = nullptr;
  const char* accent = nullptr;
  const char* entityAccent = nullptr;
  const char* entityBackground = nullptr;
};

// Keeps "no colour" distinct from an empty text: a null pointer gives an unset optional, which
// toJson writes as null, while a given text is stored unchanged as eight AARRGGBB digits without
// "#".
std::optional<QString> presetColor(const char* hex) {
  return hex ? std::optional<QString>(QString::fromLatin1(hex)) : std::nullopt;
}

// Starts from a default-constructed theme and overwrites what the spec names, so a changed default
// in DesignTheme also changes each preset whose row has no member for it, for example
// mirrorMargins or tocDepth.
DesignTheme presetTheme(const PresetSpec& s) {
  DesignTheme t;
  t.name = QString::fromUtf8(s.name);
  t.id = s.id;
  t.isBuiltIn = true;
  t.bodyFontFamily = s.body;
  t.headingFontFamily = s.heading;
  t.fontSize = s.fontSize;
  t.lineHeight = s.lineHeight;
  t.paragraphStyle = s.paragraph;
  t.paragraphIndent = s.indent;
  t.textAlignment = s.alignment;
  t.paragraphSpacing = s.spacing;
  t.chapterNumberFormat = s.numbers;
  t.chapterTitleFontSize = s.titleSize;
  t.chapterTitleFontWeight = s.titleWeight;
  t.chapterSinkLines = s.sinkLines;
  t.openingParagraphStyle = s.opening;
  t.chapterTitleCase = s.titleCase;
  t.sceneBreakOrnament = s.ornament;
  t.headerLeft = s.headerLeft;
  t.headerRight = s.headerRight;
  t.pageBackgroundTexture = s.texture;
  // The six colours may each be absent on their own. Members left out of a row arrive here as
  // nullptr and end up unset, never as black or as an empty text.
  t.pageBackgroundColorHex = presetColor(s.page);
  t.bodyTextColorHex = presetColor(s.bodyColor);
  t.headingTextColorHex = presetColor(s.headingColor);
  t.accentColorHex = presetColor(s.accent);
  t.entityAccentColorHex = presetColor(s.entityAccent);
  t.entityBackgroundColorHex = presetColor(s.entityBackground);
  return t;
}

// Members initialise in declaration order, and the lists at the end copy the themes above them. A
// list moved above a theme it names would copy an object that is not yet constructed.
struct Presets {
  // Read against PresetSpec: 11 is the font size, 1.5 the line height, 24 the indent, 0 the
  // paragraph spacing, 20 the title size, 400 its weight and 8 the sink lines. The row ends at
  // headerRight, so the texture is none and all colours are unset.
  DesignTheme classic = presetTheme({"Classic", "builtin_classic", "Garamond", "Garamond", 11, 1.5, PS::firstLineIndent,
                                     24, BA::justified, 0, CN::spelledOut, 20, 400, 8, OP::smallCapsLeadIn,
                                     CC::asWritten, SB::fleuron, RC::authorName, RC::chapterTitle});
  DesignTheme modern = presetTheme({"Modern", "builtin_modern", "Source Serif", "Montserrat", 11, 1.5,
                                    PS::firstLineIndent, 20, BA::justified, 0, CN::numeric, 22, 700, 6, OP::plain,
                                    CC::asWritten, SB::centeredRule, RC::bookTitle, RC::chapterTitle});
  DesignTheme minimal = presetTheme({"Minimal", "builtin_minimal", "Literata", "Literata", 11.5, 1.6,
                                     PS::firstLineIndent, 18, BA::left, 0, CN::none, 18, 600, 4, OP::plain,
                                     CC::asWritten, SB::threeAsterisks, RC::none, RC::none});
  DesignTheme largePrint = presetTheme({"Large Print", "builtin_large_print", "Atkinson Hyperlegible",
                                        "Atkinson Hyperlegible", 16, 1.8, PS::firstLineIndent, 32, BA::left, 0,
                                        CN::numeric, 24, 700, 4, OP::plain, CC::asWritten, SB::threeAsterisks,
                                        RC::none, RC::none});
  // Block paragraphs with a spacing of 6, like the module rows, but the indent is 24 where those
  // have 0.
  DesignTheme dyslexic = presetTheme({"Dyslexic-Friendly", "builtin_dyslexic", "Comic Neue", "Comic Neue", 14, 1.8,
                                      PS::blockParagraph, 24, BA::left, 6, CN::numeric, 22, 700, 4, OP::plain,
                                      CC::asWritten, SB::threeAsterisks, RC::none, RC::none});
  DesignTheme fantasy = presetTheme({"Fantasy Module", "ttrpg_fantasy", "Garamond", "Cinzel", 10.5, 1.4,
                                     PS::blockParagraph, 0, BA::justified, 6, CN::numeric, 22, 700, 2, OP::plain,
                                     CC::asWritten, SB::fleuron, RC::bookTitle, RC::chapterTitle, PT::parchment,
                                     "FFF5E6D3", "FF3E2723", "FF8B0000", "FF8B0000", "FF8B0000", "FFFAF0E6"});
  DesignTheme horror = presetTheme({"Horror Module", "ttrpg_horror", "Merriweather", "Garamond", 10.5, 1.45,
                                    PS::blockParagraph, 0, BA::left, 6, CN::roman, 20, 400, 4, OP::smallCapsLeadIn,
                                    CC::asWritten, SB::centeredRule, RC::bookTitle, RC::chapterTitle,
                                    PT::darkParchment, "FF2A2520", "FFD4C5A9", "FFA0522D", "FFA0522D", "FFA0522D",
                                    "FF3A3428"});
  DesignTheme adventure = presetTheme({"Adventure Module", "ttrpg_adventure", "Source Serif", "Montserrat", 11, 1.4,
                                       PS::blockParagraph, 0, BA::justified, 6, CN::numeric, 24, 700, 2, OP::plain,
                                       CC::asWritten, SB::threeAsterisks, RC::bookTitle, RC::chapterTitle, PT::linen,
                                       "FFF5F0E8", "FF2E2E2E", "FF4E342E", "FF6D4C41", "FF6D4C41", "FFFAF5EF"});
  // Gives four of the six colours (page, body, heading, accent), so entityAccentColorHex and
  // entityBackgroundColorHex stay unset for this theme.
  DesignTheme modernModule = presetTheme({"Modern Module", "ttrpg_modern", "Literata", "Montserrat", 10.5, 1.45,
                                          PS::blockParagraph, 0, BA::left, 6, CN::none, 22, 700, 1, OP::plain,
                                          CC::asWritten, SB::centeredRule, RC::bookTitle, RC::none, PT::none,
                                          "FFF8F9FA", "FF212529", "FF495057", "FF6C757D"});
  DesignTheme cosmic = presetTheme({"Cosmic Horror", "ttrpg_cosmic_horror", "Merriweather", "Garamond", 10.5, 1.45,
                                    PS::blockParagraph, 0, BA::justified, 6, CN::roman, 20, 400, 4,
                                    OP::smallCapsLeadIn, CC::asWritten, SB::centeredRule, RC::bookTitle,
                                    RC::chapterTitle, PT::darkParchment, "FF2D2B1F", "FFD4C5A9", "FF6B8E6B",
                                    "FF2F5D5D", "FF2F5D5D", "FF3A3828"});
  DesignTheme darkHorror = presetTheme({"Dark Horror", "ttrpg_generic_horror", "Merriweather", "Cinzel", 10.5, 1.45,
                                        PS::blockParagraph, 0, BA::left, 6, CN::roman, 22, 700, 4,
                                        OP::smallCapsLeadIn, CC::uppercase, SB::centeredRule, RC::bookTitle,
                                        RC::chapterTitle, PT::slate, "FF1A1A2E", "FFCCCCCC", "FFB22222", "FF8B0000",
                                        "FF8B0000", "FF262640"});
  DesignTheme scifi = presetTheme({"Sci-Fi Module", "ttrpg_scifi", "Source Serif", "Inter", 10.5, 1.45,
                                   PS::blockParagraph, 0, BA::justified, 6, CN::numeric, 22, 700, 2, OP::plain,
                                   CC::uppercase, SB::centeredRule, RC::bookTitle, RC::chapterTitle, PT::metallic,
                                   "FF0D1B2A", "FFE0E1DD", "FF00BCD4", "FF0097A7", "FF0097A7", "FF1B2838"});
  DesignTheme mystery = presetTheme({"Mystery / Noir", "ttrpg_mystery", "Libre Baskerville", "Garamond", 10.5, 1.45,
                                     PS::blockParagraph, 0, BA::justified, 6, CN::numeric, 20, 700, 4,
                                     OP::smallCapsLeadIn, CC::asWritten, SB::centeredRule, RC::bookTitle,
                                     RC::chapterTitle, PT::agedPaper, "FFFAF3E0", "FF212121", "FF5D4037",
                                     "FFB8860B", "FFB8860B", "FFFFF8E7"});

  // The lists hold copies, not references. A theme in a list equals the named member by value but
  // has a different address, so compare themes with == or by id, not by pointer.
  std::vector<DesignTheme> prose{classic, modern, minimal};
  std::vector<DesignTheme> tabletop{fantasy, horror, adventure, modernModule, cosmic, darkHorror, scifi, mystery};
  std::vector<DesignTheme> accessibility{largePrint, dyslexic};
  // A theme added above must be entered here as well as in its group, or findThemePreset will not
  // find it.
  std::vector<DesignTheme> all{classic,   modern,       minimal, largePrint, dyslexic, fantasy, horror,
                               adventure, modernModule, cosmic,  darkHorror, scifi,    mystery};
};

// A function-local static is built on first use, and C++ makes that initialisation thread-safe. It
// also spares other static objects from depending on the initialisation order between source
// files.
const Presets& presets() {
  static const Presets p;
  return p;
}

}  // namespace

const DesignTheme& classicTheme() { return presets().classic; }
const DesignTheme& fantasyModuleTheme() { return presets().fantasy; }
const DesignTheme& horrorModuleTheme() { return presets().horror; }
const DesignTheme& adventureModuleTheme() { return presets().adventure; }
const DesignTheme& modernModuleTheme() { return presets().modernModule; }

const std::vector<DesignTheme>& proseThemePresets() { return presets().prose; }
const std::vector<DesignTheme>& tabletopThemePresets() { return presets().tabletop; }
const std::vector<DesignTheme>& accessibilityThemePresets() { return presets().accessibility; }
const std::vector<DesignTheme>& allThemePresets() { return presets().all; }

// The id must match exactly, including case. The result points into the shared full list, so the
// caller must not delete it. Ids outside the list, such as the record's default "custom", give
// nullptr, which callers have to check.
const DesignTheme* findThemePreset(const QString& id) {
  for (const DesignTheme& theme : allThemePresets()) {
    if (theme.id == id) return &theme;
  }
  return nullptr;
}

}  // namespace tellwick::workspace
