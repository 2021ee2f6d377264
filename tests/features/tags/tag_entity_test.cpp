/*
 * Pins how a tag's colour text becomes an ARGB number and which fields copyWith() leaves alone.
 * Both work on plain TagEntity values, with no database or bloc.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "features/tags/domain/tag_entity.h"

namespace tellwick::tags {
namespace {

// One "#" is taken out before the digits are read, so "##1E88E5" still holds another and gives no
// value. Six digits get the alpha FF; eight bring their own, like the 80 in "#801E88E5".
TEST(TagEntityTest, ColorValueReadsSixOrEightHexDigitsAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<Argb> expected;
  };
  const Case cases[] = {
      {"#1E88E5", 0xFF1E88E5u},   {"1E88E5", 0xFF1E88E5u},  {"#801E88E5", 0x801E88E5u},
      {"#1e88e5", 0xFF1E88E5u},   {"1E#88E5", 0xFF1E88E5u},  // the first "#" wherever it stands
      {"#1E88E", std::nullopt},  {"#GGGGGG", std::nullopt}, {"", std::nullopt},
      {"##1E88E5", std::nullopt}, {"+1E88E5", std::nullopt}, {" 1E88E5", std::nullopt},
      {"0x1E88E5", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TagEntity tag{"t", "p", "Name", std::string(c.text), 0, {}};
    EXPECT_EQ(tag.colorValue(), c.expected);
  }
  EXPECT_EQ(TagEntity{}.colorValue(), std::nullopt);
}

TEST(TagEntityTest, CopyWithKeepsIdentityAndClearColorWins) {
  const TagEntity tag{"t1", "p", "Draft", std::string("#E53935"), 3, DateTime::utc(2024, 1, 2)};
  const TagEntity renamed = tag.copyWith(std::string("  "));
  EXPECT_EQ(renamed.name, "  ");
  EXPECT_EQ(renamed.color, tag.color);
  // The last argument asks for the colour to be cleared and beats the new colour passed beside it.
  const TagEntity cleared = tag.copyWith(std::nullopt, std::string("#43A047"), true);
  EXPECT_EQ(cleared.color, std::nullopt);
  EXPECT_EQ(cleared.colorValue(), std::nullopt);
  EXPECT_EQ(cleared.id, tag.id);
  EXPECT_EQ(cleared.sortOrder, 3);
  EXPECT_EQ(cleared.createdAt, tag.createdAt);
}

}  // namespace
}  // namespace tellwick::tags
