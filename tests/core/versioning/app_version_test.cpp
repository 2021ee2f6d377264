/*
 * Checks the version value: reading it from text, comparing, printing and hashing. The parsing
 * table runs tryParse and parse over the same texts, so the two must agree on what is valid.
 */
#include "core/versioning/app_version.h"

#include <gtest/gtest.h>

#include <QSet>

namespace tellwick {
namespace {

TEST(AppVersionTest, ParsesThreeDottedIntegersOnly) {
  struct Case {
    const char* name;
    QString text;
    std::optional<AppVersion> expected;
  };
  // The whole text is refused if one part fails. 99999999999 does not fit a 32-bit integer, and it
  // is rejected instead of wrapping round.
  const Case cases[] = {
      {"plain", "1.2.0", AppVersion(1, 2, 0)},
      {"leading zeros read as numbers", "01.002.3", AppVersion(1, 2, 3)},
      {"signs allowed", "+1.-2.3", AppVersion(1, -2, 3)},
      {"two parts", "1.2", std::nullopt},
      {"four parts", "1.2.3.4", std::nullopt},
      {"leading v", "v1.2.3", std::nullopt},
      {"pre-release suffix", "1.2.3-beta", std::nullopt},
      {"empty part", "1..3", std::nullopt},
      {"sign alone", "1.+.3", std::nullopt},
      {"surrounding space", " 1.2.3", std::nullopt},
      {"inner space", "1. 2.3", std::nullopt},
      {"out of range", "1.2.99999999999", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AppVersion::tryParse(c.text), c.expected);
    auto parsed = AppVersion::parse(c.text);
    ASSERT_EQ(parsed.ok(), c.expected.has_value());
    // The message quotes the text exactly as given, spaces included.
    if (!parsed) {
      EXPECT_EQ(parsed.error().message, "Invalid version format: \"" + c.text + "\"");
    }
  }
}

TEST(AppVersionTest, OrdersNumerically) {
  struct Case {
    const char* name;
    AppVersion lower;
    AppVersion higher;
  };
  const Case cases[] = {
      {"minor compares as a number", {1, 10, 0}, {1, 9, 9}},
      {"major outweighs the rest", {2, 0, 0}, {1, 99, 99}},
      {"patch decides last", {1, 0, 1}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Named for readability: the first is the larger one.
    EXPECT_TRUE(c.higher < c.lower);
    // The parts compare as numbers: 1.10.0 against 1.9.9 gives 1 because 10 is above 9, where a
    // text comparison would say the opposite.
    EXPECT_EQ(c.lower.compareTo(c.higher), 1);
    EXPECT_EQ(c.higher.compareTo(c.lower), -1);
    EXPECT_EQ(c.lower.compareTo(c.lower), 0);
  }
}

// Pins the running version, so raising it means changing this test and the update rules table of
// the repository test, which compares against 1.0.0.
TEST(AppVersionTest, CurrentIsOneZeroZeroAndRoundTripsThroughText) {
  EXPECT_EQ(AppVersion::parse("1.0.0").value(), AppVersion::current());
  EXPECT_EQ(AppVersion::current().toString(), "1.0.0");
  EXPECT_EQ(AppVersion::parse("01.010.0").value().toString(), "1.10.0");
}

TEST(AppVersionTest, EqualValuesHashAlikeAndOrderMatters) {
  const QSet<AppVersion> set{AppVersion(1, 2, 3), AppVersion::parse("1.2.3").value(), AppVersion(3, 2, 1)};
  // Three entries leave two, because the parsed 1.2.3 equals the constructed one.
  EXPECT_EQ(set.size(), 2);
  EXPECT_NE(qHash(AppVersion(1, 2, 3)), qHash(AppVersion(3, 2, 1)));
}

}  // namespace
}  // namespace tellwick
