/*
 * Checks the plain value helpers for plotlines: reading and writing colour texts, mapping types to
 * stored names and labels, and copying an entity with changes. None of it needs a database, and
 * most checks run from small tables of cases.
 */
#include <gmock/gmock.h>

#include "features/plotting/domain/entities/plotline_entity.h"
#include "features/plotting/utils/color_utils.h"

namespace tellwick::plotting {
namespace {

TEST(PlotlineColorTest, TextsReadAndWriteAsTheStoredFormSays) {
  struct Case {
    const char* name;
    std::string text;
    std::uint32_t expected;
  };
  // The expected values fit one rule: drop the first hash, put FF in front, read the hex digits as
  // a 64-bit number and keep the low 32 bits. "80112233" becomes FF80112233 and is cut to
  // 80112233. Seventeen digits overflow 64 bits and, like a non-digit, give the fallback
  // 0xFF9E9E9E.
  const Case cases[] = {
      {"with a hash", "#4CAF50", 0xFF4CAF50},
      {"without one", "4CAF50", 0xFF4CAF50},
      {"lower case", "#4caf50", 0xFF4CAF50},
      {"eight digits keep their alpha", "80112233", 0x80112233},
      {"only the first hash goes", "4C#AF50", 0xFF4CAF50},
      {"a second hash is no digit", "##4CAF50", 0xFF9E9E9E},
      {"a letter beyond F", "#G00000", 0xFF9E9E9E},
      {"a blank", "#4CAF5 ", 0xFF9E9E9E},
      {"seventeen digits with the FF", std::string(15, '1'), 0xFF9E9E9E},
      {"sixteen digits with the FF", std::string(14, '1'), 0x11111111},
      {"empty: the FF alone", "", 0x000000FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(colorFromHex(c.text), c.expected);
  }

  EXPECT_EQ(colorToHex(0xFF4CAF50), "#4CAF50");
  // The alpha 0F is dropped, while the leading zero of 0A has to stay to keep six digits.
  EXPECT_EQ(colorToHex(0x0F0A0B0C), "#0A0B0C");
  // Alpha does not survive the round trip: 80 goes in and FF comes back.
  EXPECT_EQ(colorFromHex(colorToHex(0x800A0000)), 0xFF0A0000);
}

TEST(PlotlineTypeTest, StoredTextsAndLabels) {
  struct Case {
    const char* text;
    PlotlineType expected;
  };
  // Matching is exact, so a capital letter or a trailing blank gives custom.
  const Case cases[] = {
      {"main", PlotlineType::main}, {"Main", PlotlineType::custom},         {"romance", PlotlineType::romance},
      {"", PlotlineType::custom},   {"character", PlotlineType::character}, {"subplot ", PlotlineType::custom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(plotlineTypeFromString(c.text), c.expected);
  }
  // Listed by hand, so a new type has to be added here to be covered.
  for (const auto type : {PlotlineType::main, PlotlineType::subplot, PlotlineType::character, PlotlineType::thematic,
                          PlotlineType::romance, PlotlineType::mystery, PlotlineType::custom}) {
    EXPECT_EQ(plotlineTypeFromString(plotlineTypeName(type)), type);
  }
  EXPECT_EQ(plotlineTypeLabel(PlotlineType::main), "Main Plot");
  EXPECT_EQ(plotlineTypeLabel(PlotlineType::character), "Character Arc");
}

TEST(PlotlineEntityTest, CopyWithChangesOnlyWhatItIsGiven) {
  const PlotlineEntity line{.id = "a",
                            .projectId = "p",
                            .name = "Quest",
                            .description = "d",
                            .color = "#4CAF50",
                            .type = PlotlineType::main,
                            .sortOrder = 2,
                            .isVisible = true,
                            .createdAt = DateTime::utc(2024, 1, 1),
                            .updatedAt = DateTime::utc(2024, 1, 2)};
  PlotlineEntity expected = line;
  expected.isVisible = false;
  // A given false must count as a change and not be mistaken for a field left out.
  EXPECT_EQ(line.copyWith({.isVisible = false}), expected);
  EXPECT_EQ(line.copyWith({}), line);
}

}  // namespace
}  // namespace tellwick::plotting
