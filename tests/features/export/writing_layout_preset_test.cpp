/*
 * Checks the table of built-in layout presets: finding one by id, the format rules it holds for
 * each element, and the JSON it writes. Lookups return pointers, with null for an unknown preset
 * or for an element without a rule, so the tests can tell a missing entry from a wrong one. The
 * JSON checks look at key order as well as values.
 */
#include <gtest/gtest.h>

#include "features/export/domain/entities/writing_layout_preset.h"
#include "platform/json/json.h"

namespace tellwick::exporting {
namespace {

TEST(WritingLayoutPreset, LookUpById) {
  struct Case {
    const char* id;
    bool found;
  };
  // Ids match exactly: a capital letter or a space in place of the underscore finds nothing, and
  // neither does an empty id.
  const Case cases[] = {
      {"stage_play", true}, {"Stage_play", false}, {"stage play", false}, {"", false},
      {"prose_manuscript_us", true}, {"ttrpg_module", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const WritingLayoutPreset* preset = getPresetById(QString::fromUtf8(c.id));
    EXPECT_EQ(preset != nullptr, c.found);
    if (preset) {
      EXPECT_EQ(preset->id, c.id);
    }
  }
  // Stops here on a wrong count, so that index 3 below is in range. The table that follows names
  // all seven ids, so a new preset calls for a row there as well as a new count.
  ASSERT_EQ(builtInLayoutPresets().size(), 7u);
  EXPECT_EQ(builtInLayoutPresets()[3].name, QString::fromUtf8("Teleplay \u2014 Single-Cam"));
  const std::pair<const char*, WritingLayoutType> layouts[] = {
      {"prose_manuscript_us", WritingLayoutType::prose},       {"prose_manuscript_a4", WritingLayoutType::prose},
      {"screenplay", WritingLayoutType::screenplay},           {"teleplay_single_cam_us", WritingLayoutType::screenplay},
      {"teleplay_multi_cam_us", WritingLayoutType::screenplay}, {"stage_play", WritingLayoutType::stagePlay},
      {"ttrpg_module", WritingLayoutType::prose},
  };
  for (const auto& [id, layout] : layouts) {
    SCOPED_TRACE(id);
    const WritingLayoutPreset* preset = getPresetById(QString::fromUtf8(id));
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->type, layout);
  }
  EXPECT_EQ(getPresetById(u"prose_manuscript_a4")->marginLeft, 1.18);
}

// Gives null when the preset has no rule for the element. The preset id itself must be a known
// one, since the preset is used without a check.
const ElementFormatRule* ruleOf(const char* preset, const char* element) {
  return getPresetById(QString::fromUtf8(preset))->ruleFor(QString::fromUtf8(element));
}

TEST(WritingLayoutPreset, SharedAndMissingRules) {
  struct Same {
    const char* presetA;
    const char* elementA;
    const char* presetB;
    const char* elementB;
  };
  const Same same[] = {
      {"prose_manuscript_a4", "heading1", "prose_manuscript_us", "heading1"},
      {"screenplay", "shot", "teleplay_multi_cam_us", "action"},
      {"teleplay_single_cam_us", "coldOpen", "teleplay_multi_cam_us", "tag"},
  };
  for (const auto& s : same) {
    SCOPED_TRACE(std::string(s.presetA) + "." + s.elementA);
    ASSERT_NE(ruleOf(s.presetA, s.elementA), nullptr);
    // Rules are compared by value, so presets may share one rule or hold equal copies.
    EXPECT_EQ(*ruleOf(s.presetA, s.elementA), *ruleOf(s.presetB, s.elementB));
  }
  // Together with the comparison above, this also pins the multi-cam action rule: all caps, left
  // aligned, 12 after.
  const ElementFormatRule* shot = ruleOf("screenplay", "shot");
  EXPECT_TRUE(shot->allCaps);
  EXPECT_EQ(shot->alignment, PresetTextAlignment::left);
  EXPECT_EQ(shot->spaceAfter, 12);
  EXPECT_EQ(ruleOf("screenplay", "coldOpen"), nullptr);
  EXPECT_EQ(ruleOf("ttrpg_module", "dialogue"), nullptr);
  EXPECT_EQ(ruleOf("stage_play", "characterName")->alignment, PresetTextAlignment::center);
  EXPECT_EQ(ruleOf("teleplay_multi_cam_us", "characterName")->alignment, PresetTextAlignment::left);
  EXPECT_EQ(ruleOf("teleplay_multi_cam_us", "dialogue")->lineHeight, 2.0);
}

TEST(WritingLayoutPreset, Json) {
  // An unset line height is written as null, while a rule without a left margin leaves that key
  // out. The dialogue rule below has a margin and writes it first.
  const Json rule = ruleOf("screenplay", "transition")->toJson();
  EXPECT_EQ(dumpJson(rule), R"({"bold":false,"italic":false,"underline":false,"allCaps":true,"alignment":"right",)"
                            R"("spaceBefore":12.0,"spaceAfter":12.0,"pageBreakBefore":false,"lineHeight":null})");
  EXPECT_EQ(rule.size(), 9u);
  const Json dialogue = ruleOf("teleplay_multi_cam_us", "dialogue")->toJson();
  // Holds only while Json keeps keys in the order they were added; sorted keys would start with
  // alignment.
  EXPECT_EQ(dialogue.begin().key(), "leftMargin");
  EXPECT_EQ(dialogue.back(), 2.0);  // lineHeight comes last

  const Json preset = getPresetById(u"ttrpg_module")->toJson();
  std::vector<std::string> keys;
  for (const auto& item : preset.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "description", "type", "isBuiltIn", "pageWidth",
                                            "pageHeight", "marginTop", "marginBottom", "marginLeft", "marginRight",
                                            "fontFamily", "fontSize", "lineHeight", "elementRules"}));
  EXPECT_EQ(preset["elementRules"]["heading1"]["fontSize"], 18.0);
}

}  // namespace
}  // namespace tellwick::exporting
