/*
 * Builds the table of built-in layouts once and answers lookups in it, and turns a layout or one
 * of its rules into JSON. The rule functions each fill one list of element rules through
 * presetRule, makeBuiltInPresets joins those lists to page and font values, and
 * builtInLayoutPresets keeps the result for the rest of the run. Lookups by id and the default
 * hand out pointers and references into that one shared list, so nothing is copied or freed by a
 * caller. The order of the list matters, because the default is its first entry.
 */
#include "features/export/domain/entities/writing_layout_preset.h"

#include <array>

#include "platform/json/json.h"

namespace tellwick::exporting {

namespace {

using Align = PresetTextAlignment;

// A rule written the way the preset tables read: styles, alignment, space
// before and after, then the optional values.
struct RuleSpec {
  // Designated initializers must name fields in declaration order, so moving a field here breaks
  // the tables below that use it. A field left out of a table entry keeps the default given here.
  bool bold = false, italic = false, underline = false, allCaps = false, pageBreakBefore = false;
  Align alignment = Align::left;
  double spaceBefore = 0, spaceAfter = 0;
  std::optional<double> leftMargin{}, rightMargin{}, firstLineIndent{}, fontSize{}, lineHeight{};
};

// Copies field by field because the two structs declare their fields in different orders. A new
// rule property has to be added to both structs, here and in ElementFormatRule::toJson, or it is
// silently lost on the way.
ElementFormatRule presetRule(const RuleSpec& s) {
  ElementFormatRule r;
  r.leftMargin = s.leftMargin;
  r.rightMargin = s.rightMargin;
  r.firstLineIndent = s.firstLineIndent;
  r.fontSize = s.fontSize;
  r.bold = s.bold;
  r.italic = s.italic;
  r.underline = s.underline;
  r.allCaps = s.allCaps;
  r.alignment = s.alignment;
  r.spaceBefore = s.spaceBefore;
  r.spaceAfter = s.spaceAfter;
  r.pageBreakBefore = s.pageBreakBefore;
  r.lineHeight = s.lineHeight;
  return r;
}

using Rules = std::vector<std::pair<QString, ElementFormatRule>>;

// Spacing is in points and indents in inches: a chapter heading starts a new page and drops 72
// points, one inch, before its text. No sizes are set, so headings take the preset's font size.
Rules proseRules() {
  return {
      {"paragraph", presetRule({.alignment = Align::left, .firstLineIndent = 0.5})},
      {"heading1", presetRule({.bold = true, .pageBreakBefore = true, .alignment = Align::center,
                               .spaceBefore = 72, .spaceAfter = 24})},
      {"heading2", presetRule({.bold = true, .spaceBefore = 24, .spaceAfter = 12})},
      {"heading3", presetRule({.bold = true, .spaceBefore = 12, .spaceAfter = 6})},
  };
}

// Unlike the prose rules, each heading carries its own size, 18, 14 and 12 points, so these stay
// fixed if the preset's body size of 10 is changed.
Rules tabletopRules() {
  return {
      {"paragraph", presetRule({.spaceAfter = 4})},
      {"heading1", presetRule({.bold = true, .pageBreakBefore = true, .spaceBefore = 24, .spaceAfter = 8,
                               .fontSize = 18})},
      {"heading2", presetRule({.bold = true, .spaceBefore = 18, .spaceAfter = 6, .fontSize = 14})},
      {"heading3", presetRule({.bold = true, .spaceBefore = 12, .spaceAfter = 4, .fontSize = 12})},
  };
}

enum class ScreenKind { screenplay, singleCam, multiCam };

// The three kinds share the first eleven rules, and multi-camera varies some of them. Indents
// count from the text area, not the page edge: with the 1.5 inch page margin of screenPreset, a
// character name at 2.2 stands 3.7 inches from the paper's edge. Dialogue, at 1.0 and 1.5 inside a
// 6 inch text area, is left a column of 3.5 inches.
Rules screenRules(ScreenKind kind) {
  const bool multi = kind == ScreenKind::multiCam;
  Rules rules{
      {"sceneHeading", presetRule({.bold = true, .underline = multi, .allCaps = true, .spaceBefore = 24,
                                   .spaceAfter = 12})},
      {"action", presetRule({.allCaps = multi, .spaceAfter = 12})},
      {"characterName", multi ? presetRule({.underline = true, .allCaps = true})
                              : presetRule({.allCaps = true, .leftMargin = 2.2})},
      {"parenthetical", presetRule({.leftMargin = 1.6, .rightMargin = 2.1})},
      {"dialogue", multi ? presetRule({.spaceAfter = 12, .leftMargin = 1.0, .rightMargin = 1.5, .lineHeight = 2.0})
                         : presetRule({.spaceAfter = 12, .leftMargin = 1.0, .rightMargin = 1.5})},
      {"transition", presetRule({.allCaps = true, .alignment = Align::right, .spaceBefore = 12, .spaceAfter = 12})},
      {"shot", presetRule({.allCaps = true, .spaceAfter = 12})},
      // A blank line below each, as below action; a run of lyric lines keeps
      // its lines together (the writers drop the space inside the run).
      {"centered", presetRule({.alignment = Align::center, .spaceAfter = 12})},
      {"lyric", presetRule({.spaceAfter = 12})},
      {"note", presetRule({.spaceAfter = 12})},
      {"titlePage", presetRule({.alignment = Align::center, .spaceBefore = 144})},
  };
  // The two teleplay kinds add five rules for act structure, which a plain screenplay lacks, so
  // ruleFor gives null there for these keys. They are appended, which leaves the order of the
  // shared rules unchanged.
  if (kind != ScreenKind::screenplay) {
    // One rule serves cold open, act break and tag, so each of them starts a new page. The end of
    // an act is left without the page break and underline, since it closes the page it stands on.
    const ElementFormatRule actRule = presetRule({.underline = true, .allCaps = true, .pageBreakBefore = true,
                                                  .alignment = Align::center, .spaceBefore = 24, .spaceAfter = 24});
    rules.emplace_back("coldOpen", actRule);
    rules.emplace_back("actBreak", actRule);
    rules.emplace_back("tag", actRule);
    rules.emplace_back("endOfAct",
                       presetRule({.allCaps = true, .alignment = Align::center, .spaceBefore = 24, .spaceAfter = 24}));
    rules.emplace_back("showHeader", presetRule({.bold = true, .spaceAfter = 24}));
  }
  return rules;
}

// The dialogue entry sets nothing, yet it is not the same as leaving it out: ruleFor then finds a
// rule with plain defaults, instead of the null that sends a writer to its own formatting.
Rules stagePlayRules() {
  const ElementFormatRule opening = presetRule({.italic = true, .spaceBefore = 12, .spaceAfter = 6});
  return {
      {"actBreak", presetRule({.underline = true, .allCaps = true, .pageBreakBefore = true,
                               .alignment = Align::center, .spaceBefore = 24, .spaceAfter = 24})},
      {"sceneHeading", presetRule({.underline = true, .allCaps = true, .alignment = Align::center,
                                   .spaceBefore = 24, .spaceAfter = 12})},
      {"characterName", presetRule({.allCaps = true, .alignment = Align::center, .spaceBefore = 12})},
      {"dialogue", presetRule({})},
      {"parenthetical", presetRule({.italic = true, .alignment = Align::center})},
      // Set apart from the speech around it: indented past the dialogue, a
      // blank line above and below, so a reader never takes it for speech.
      {"stageDirection", presetRule({.italic = true, .spaceBefore = 12, .spaceAfter = 12, .leftMargin = 2.0})},
      {"transition", presetRule({.allCaps = true, .alignment = Align::right, .spaceBefore = 12, .spaceAfter = 12})},
      {"endOfAct", presetRule({.allCaps = true, .alignment = Align::center, .spaceBefore = 24, .spaceAfter = 24})},
      {"atRise", opening},
      {"setting", opening},
  };
}

// Holds what the screen and stage presets have in common; page size and the other three margins
// stay at the struct's defaults. The left margin is wider than the right, leaving 8.5 - 1.5 - 1 =
// 6 inches for text. The name is decoded as UTF-8 because the teleplay names contain a dash
// outside ASCII.
WritingLayoutPreset screenPreset(const char* id, const char* name, const char* description, WritingLayoutType type,
                                 Rules rules) {
  WritingLayoutPreset p;
  p.id = id;
  p.name = QString::fromUtf8(name);
  p.description = description;
  p.type = type;
  p.marginLeft = 1.5;
  p.fontFamily = "Courier";
  p.fontSize = 12;
  p.lineHeight = 1.0;
  p.elementRules = std::move(rules);
  return p;
}

// The order of the push_back calls is the order callers see. The US prose preset has to stay
// first, because defaultLayoutPreset takes the front of the list.
std::vector<WritingLayoutPreset> makeBuiltInPresets() {
  std::vector<WritingLayoutPreset> presets;

  WritingLayoutPreset us;
  us.id = "prose_manuscript_us";
  us.name = "Prose Manuscript (US Letter)";
  us.description =
      "Standard prose manuscript format for US submissions. Times New Roman 12pt, double-spaced, 1-inch margins.";
  us.fontFamily = "Times New Roman";
  us.lineHeight = 2.0;
  us.elementRules = proseRules();
  presets.push_back(us);

  // Copied after the US preset is complete, so font, line height and rules carry over and a change
  // to those above reaches both. Only the side margins differ from one inch, leaving 8.27 - 2 *
  // 1.18 = 5.91 inches for text.
  WritingLayoutPreset a4 = us;
  a4.id = "prose_manuscript_a4";
  a4.name = "Prose Manuscript (A4)";
  a4.description = "Standard prose manuscript format for international submissions. A4 page size, double-spaced.";
  a4.pageWidth = 8.27;
  a4.pageHeight = 11.69;
  a4.marginLeft = a4.marginRight = 1.18;
  presets.push_back(a4);

  presets.push_back(screenPreset(
      "screenplay", "Screenplay",
      "Industry-standard screenplay format. Courier 12pt, specific margins and indentation per element type.",
      WritingLayoutType::screenplay, screenRules(ScreenKind::screenplay)));
  presets.push_back(screenPreset("teleplay_single_cam_us", "Teleplay \u2014 Single-Cam",
                                 "Single-camera teleplay format (hour-long drama). Standard screenplay margins with "
                                 "cold open, act break, and tag elements.",
                                 WritingLayoutType::screenplay, screenRules(ScreenKind::singleCam)));
  presets.push_back(screenPreset("teleplay_multi_cam_us", "Teleplay \u2014 Multi-Cam Sitcom",
                                 "Multi-camera sitcom format. Double-spaced dialogue, ALL CAPS action, left-aligned "
                                 "underlined character names.",
                                 WritingLayoutType::screenplay, screenRules(ScreenKind::multiCam)));
  presets.push_back(screenPreset("stage_play", "Stage Play",
                                 "Standard stage play format. Character names left-flush in caps, dialogue flush "
                                 "with text margins, stage directions italicized.",
                                 WritingLayoutType::stagePlay, stagePlayRules()));

  WritingLayoutPreset module;
  module.id = "ttrpg_module";
  module.name = "TTRPG Module";
  module.description =
      QString::fromUtf8("Compact layout for tabletop RPG modules. Merriweather 10pt, tight 1.15\u00d7 line spacing, "
                        "0.75-inch margins.");
  module.marginTop = module.marginBottom = module.marginLeft = module.marginRight = 0.75;
  module.fontFamily = "Merriweather";
  module.fontSize = 10;
  module.lineHeight = 1.15;
  module.elementRules = tabletopRules();
  presets.push_back(module);
  return presets;
}

}  // namespace

// The enum's value is the index into the names, so their order must follow the enumerators, and a
// new enumerator needs its name added at the same position.
QString writingLayoutTypeName(WritingLayoutType type) {
  static constexpr std::array<const char*, 3> names{"prose", "screenplay", "stagePlay"};
  return QString::fromLatin1(names[static_cast<std::size_t>(type)]);
}

// Indexed the same way: right has the value 2 and gives "right". The result goes into the rule's
// JSON, so renaming an entry changes that output.
QString presetTextAlignmentName(PresetTextAlignment alignment) {
  static constexpr std::array<const char*, 4> names{"left", "center", "right", "justify"};
  return QString::fromLatin1(names[static_cast<std::size_t>(alignment)]);
}

// An unset optional among the first four leaves its key out, so a reader can tell "not set" from
// zero. The prose paragraph rule, with just its first line indent set, comes out with ten keys.
Json ElementFormatRule::toJson() const {
  Json j = Json::object();
  if (leftMargin) j["leftMargin"] = *leftMargin;
  if (rightMargin) j["rightMargin"] = *rightMargin;
  if (firstLineIndent) j["firstLineIndent"] = *firstLineIndent;
  if (fontSize) j["fontSize"] = *fontSize;
  j["bold"] = bold;
  j["italic"] = italic;
  j["underline"] = underline;
  j["allCaps"] = allCaps;
  j["alignment"] = presetTextAlignmentName(alignment).toStdString();
  j["spaceBefore"] = spaceBefore;
  j["spaceAfter"] = spaceAfter;
  j["pageBreakBefore"] = pageBreakBefore;
  // Written as null when unset, so a rule always has its nine fixed keys.
  j["lineHeight"] = lineHeight ? Json(*lineHeight) : Json(nullptr);
  return j;
}

// A linear search, exact in case. The pointer leads into this preset's own vector, so it is valid
// only while the preset lives and its rules are not changed.
const ElementFormatRule* WritingLayoutPreset::ruleFor(QStringView elementKey) const {
  for (const auto& [key, rule] : elementRules) {
    if (key == elementKey) return &rule;
  }
  return nullptr;
}

Json WritingLayoutPreset::toJson() const {
  Json j = Json::object();
  j["id"] = id.toStdString();
  j["name"] = name.toStdString();
  j["description"] = description.toStdString();
  j["type"] = writingLayoutTypeName(type).toStdString();
  j["isBuiltIn"] = isBuiltIn;
  j["pageWidth"] = pageWidth;
  j["pageHeight"] = pageHeight;
  j["marginTop"] = marginTop;
  j["marginBottom"] = marginBottom;
  j["marginLeft"] = marginLeft;
  j["marginRight"] = marginRight;
  j["fontFamily"] = fontFamily.toStdString();
  j["fontSize"] = fontSize;
  j["lineHeight"] = lineHeight;
  Json rules = Json::object();
  // Keys are expected to be unique within a preset. Were one listed twice, the later rule would
  // overwrite the earlier in the JSON, while ruleFor would return the earlier.
  for (const auto& [key, rule] : elementRules) rules[key.toStdString()] = rule.toJson();
  j["elementRules"] = std::move(rules);
  return j;
}

// Built on the first call; the language guarantees that this happens once even when threads arrive
// together. The list is const afterwards, so pointers into it stay valid until the program ends.
const std::vector<WritingLayoutPreset>& builtInLayoutPresets() {
  static const std::vector<WritingLayoutPreset> presets = makeBuiltInPresets();
  return presets;
}

// Null for an unknown or empty id, with no fallback here: a caller that needs a preset in any case
// takes defaultLayoutPreset itself.
const WritingLayoutPreset* getPresetById(QStringView id) {
  for (const WritingLayoutPreset& preset : builtInLayoutPresets()) {
    if (preset.id == id) return &preset;
  }
  return nullptr;
}

// Relies on the list never being empty, which makeBuiltInPresets ensures.
const WritingLayoutPreset& defaultLayoutPreset() { return builtInLayoutPresets().front(); }

}  // namespace tellwick::exporting
