/*
 * Checks how the tool settings are read, copied and written, and fixes the order and some of the
 * wording of the instruction presets.
 */
#include <gtest/gtest.h>

#include "features/ai/domain/models/ai_tool_settings.h"
#include "features/ai/domain/models/instruction_preset.h"
#include "platform/json/json.h"

namespace tellwick::ai {
namespace {

Json parsed(std::string_view text) { return parseJson(text).value(); }

TEST(AiToolSettingsTest, ReadsWithDefaultsAndRefusesAnUnknownTrustLevel) {
  const auto empty = AiToolSettings::fromJson(parsed("{}"));
  ASSERT_TRUE(empty.ok());
  // The literal is positional, in the order turns, calls per turn, trust level, safeguard.
  // Reordering the fields would change what these values mean.
  EXPECT_EQ(empty.value(), (AiToolSettings{3, 10, AiTrustLevel::confirmAll, true}));
  EXPECT_EQ(dumpJson(AiToolSettings{}.toJson()),
            R"({"maxTurns":3,"maxToolCallsPerTurn":10,"trustLevel":"confirmAll","customBlockSafeguard":true})");

  // 0 is a real value and replaces the 3, while nullopt keeps the 10. The choice depends on
  // presence, not on whether the number is zero.
  const AiToolSettings changed = AiToolSettings{}.copyWith(0, std::nullopt, AiTrustLevel::autoApprove, false);
  EXPECT_EQ(changed, (AiToolSettings{0, 10, AiTrustLevel::autoApprove, false}));
  const auto back = AiToolSettings::fromJson(changed.toJson());
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value(), changed);
  // A key set to null is treated as if it were absent and gets its default.
  const auto nulls = AiToolSettings::fromJson(parsed(R"({"maxTurns":null,"trustLevel":null})"));
  ASSERT_TRUE(nulls.ok());
  EXPECT_EQ(nulls.value(), AiToolSettings{});

  // Nothing is converted: "3" is no number and 1 is no truth value. A list in place of the object
  // is refused too.
  for (const char* broken : {R"({"trustLevel":"always"})", R"({"trustLevel":1})", R"({"maxTurns":"3"})",
                             R"({"customBlockSafeguard":1})", "[]"}) {
    SCOPED_TRACE(broken);
    EXPECT_FALSE(AiToolSettings::fromJson(parsed(broken)).ok());
  }
}

TEST(InstructionPresetTest, EightPresetsInMenuOrderWithTheirQuotes) {
  const auto& presets = instructionPresets();
  QStringList names;
  for (const InstructionPreset& preset : presets) names << preset.name;
  EXPECT_EQ(names, (QStringList{"Writing Coach", "Critique Only", "Fantasy Author", "Mystery Writer", "Literary Fiction",
                                "Screenwriter", "Editor / Proofreader", "General Creative Writing"}));
  // These fragments hold inner quotes, an apostrophe and an accented letter, where a wrong escape
  // or encoding would show.
  EXPECT_TRUE(presets[0].instructions.contains(QStringLiteral("When I ask \"does this work?\", give honest")));
  EXPECT_TRUE(presets[2].instructions.endsWith(QStringLiteral("Favor \"show don't tell\" for character emotions.")));
  EXPECT_TRUE(presets[4].instructions.contains(QStringLiteral("Avoid clich\u00e9s and genre conventions.")));
  EXPECT_EQ(presets[1].instructions,
            QStringLiteral("Never write prose for me. Only provide critique, suggestions, and analysis. Point out "
                           "weaknesses and suggest improvements without rewriting my text."));
}

}  // namespace
}  // namespace tellwick::ai
