/*
 * Pins the word and character counts of plain text, and the stored names, labels and descriptions
 * of the typewriter sounds. Both parts are table-driven and keep no state between cases.
 */
#include <gtest/gtest.h>

#include "features/documents/domain/content_counts.h"
#include "features/editor/domain/typewriter_sound_profile.h"

namespace tellwick {
namespace {

TEST(ContentCountsTest, CountsWordsAndUtf16Units) {
  struct Case {
    QString text;
    int words;
    int characters;
  };
  // Characters are counted after trimming both ends, with inner white space kept: "hello   world"
  // is 5 + 3 + 5 = 13. The emoji takes two UTF-16 units, so "smile" plus it gives 7, and the byte
  // order marks at the ends are trimmed like spaces.
  const std::vector<Case> cases = {
      {"  hello   world \n", 2, 13},
      {"", 0, 0},
      {" \t\n \u00A0\u2003", 0, 0},
      {"smile\U0001F600", 1, 7},
      {"one\u2003two\u00A0three", 3, 13},
      {"\uFEFFword\uFEFF", 1, 4},
      {"a\n\nb", 2, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(countPlainText(c.text), (ContentCounts{c.words, c.characters})) << c.text.toStdString();
  }
}

TEST(TypewriterSoundProfileTest, StoredNamesRoundTrip) {
  for (auto profile : {TypewriterSoundProfile::classic, TypewriterSoundProfile::mechanical, TypewriterSoundProfile::soft,
                       TypewriterSoundProfile::vintage, TypewriterSoundProfile::real}) {
    EXPECT_EQ(typewriterSoundProfileFromName(typewriterSoundProfileName(profile)), profile);
  }
  EXPECT_EQ(typewriterSoundProfileName(TypewriterSoundProfile::classic), "classic");
  // Lookup is case-sensitive, and an unknown name gives an empty result.
  EXPECT_FALSE(typewriterSoundProfileFromName("Classic"));
}

TEST(TypewriterSoundProfileTest, LabelsAndDescriptionsInMenuOrder) {
  const std::vector<std::pair<QString, QString>> expected = {
      {"Classic", "Sharp mechanical click"}, {"Mechanical", "Heavy resonant thunk"}, {"Soft", "Light quiet tap"},
      {"Vintage", "Warm with character"},    {"Real", "A richer synthesised typewriter"}};
  // Stops here on a size mismatch, because the loop indexes both lists.
  ASSERT_EQ(kTypewriterSoundProfiles.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(typewriterSoundProfileLabel(kTypewriterSoundProfiles[i]), expected[i].first);
    EXPECT_EQ(typewriterSoundProfileDescription(kTypewriterSoundProfiles[i]), expected[i].second);
  }
}

}  // namespace
}  // namespace tellwick
