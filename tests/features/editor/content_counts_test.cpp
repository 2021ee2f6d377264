#include <gtest/gtest.h>

#include "features/editor/domain/content_counts.h"
#include "features/editor/domain/typewriter_sound_profile.h"

namespace tellwick {
namespace {

TEST(ContentCountsTest, CountsWordsAndUtf16Units) {
  struct Case {
    QString text;
    int words;
    int characters;
  };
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
  EXPECT_FALSE(typewriterSoundProfileFromName("Classic"));
}

}  // namespace
}  // namespace tellwick
