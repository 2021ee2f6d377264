/*
 * Pins the built-in story templates: their order, names and categories, and how their beats spread
 * over three acts. The first test walks the list beside a table of expected rows; the other two
 * check the lookup by id and the grouping by category against the same ids. Adding or moving a
 * template means changing both the first table and the expected groups.
 */
#include <gmock/gmock.h>

#include <set>

#include "features/plotting/domain/templates/templates.h"

namespace tellwick::plotting {
namespace {

TEST(StoryTemplateCatalogue, EveryEntryHasNumberedBeatsInThreeActs) {
  struct Case {
    std::string id;
    std::string name;
    std::string category;
    std::vector<int> beatsPerAct;  // acts 1, 2, 3
  };
  const std::vector<Case> expected = {
      {"heros_journey", "Hero's Journey", "General", {5, 5, 2}},
      {"three_act", "Three-Act Structure", "General", {3, 3, 2}},
      {"fifteen_beat_structure", "15-Beat Structure", "General", {6, 6, 3}},
      {"story_circle", "Story Circle (8 Beats)", "General", {2, 4, 2}},
      {"seven_point", "Seven-Point Story (7 Beats)", "General", {2, 3, 2}},
      {"romance", "Romance Beat Sheet (20 Beats)", "Romance", {6, 10, 4}},
      {"mystery", "Mystery Structure (12 Beats)", "Mystery/Thriller", {4, 5, 3}},
      {"thriller", "Thriller Structure (10 Beats)", "Mystery/Thriller", {3, 5, 2}},
  };
  const auto& all = allStoryTemplates();
  // Stops the test on a different count, because the loop below uses one index for both lists.
  ASSERT_EQ(all.size(), expected.size());
  std::set<std::string> ids;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const StoryTemplate& t = all[i];
    SCOPED_TRACE(expected[i].id);
    EXPECT_TRUE(ids.insert(t.id).second) << "duplicate id";
    EXPECT_EQ(t.id, expected[i].id);
    EXPECT_EQ(t.name, expected[i].name);
    EXPECT_EQ(t.category, expected[i].category);
    EXPECT_FALSE(t.description.empty());
    ASSERT_FALSE(t.beats.empty());

    std::vector<int> perAct(3, 0);
    // Starting below zero lets a first beat sit at 0.0. After that positions must strictly rise,
    // so two beats at 0.5 would fail.
    double lastPosition = -1.0;
    for (std::size_t b = 0; b < t.beats.size(); ++b) {
      const StoryBeat& beat = t.beats[b];
      SCOPED_TRACE(beat.name);
      EXPECT_EQ(beat.number, static_cast<int>(b) + 1);
      EXPECT_FALSE(beat.name.empty());
      EXPECT_FALSE(beat.description.empty());
      EXPECT_GT(beat.position, lastPosition);
      EXPECT_LE(beat.position, 1.0);
      lastPosition = beat.position;
      // Has to stop the test here: act 0 or act 4 would index outside the three counters on the
      // next line.
      ASSERT_TRUE(beat.actNumber >= 1 && beat.actNumber <= 3);
      ++perAct[beat.actNumber - 1];
    }
    // For romance the counters end at 6, 10 and 4, which add up to the 20 beats in its name.
    EXPECT_EQ(perAct, expected[i].beatsPerAct);
  }
}

TEST(StoryTemplateCatalogue, LookupIsExactWithTheOlderAlias) {
  struct Case {
    const char* name;
    std::string id;
    const char* expected;  // nullptr: none
  };
  const Case cases[] = {
      {"catalogue id", "romance", "romance"},
      {"older id", "save_the_cat", "fifteen_beat_structure"},
      {"other case", "Heros_Journey", nullptr},
      {"leading blank", " heros_journey", nullptr},
      {"trailing blank", "heros_journey ", nullptr},
      {"empty", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StoryTemplate* found = findTemplateById(c.id);
    if (!c.expected) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->id, c.expected);
  }
}

TEST(StoryTemplateCatalogue, GroupsByCategoryInOrderOfFirstAppearance) {
  // A vector of pairs rather than a map, so the comparison also covers the order of the categories
  // and of the ids within them.
  std::vector<std::pair<std::string, std::vector<std::string>>> got;
  for (const auto& [category, templates] : templatesByCategory()) {
    std::vector<std::string> ids;
    for (const auto* t : templates) ids.push_back(t->id);
    got.emplace_back(category, ids);
  }
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"General", {"heros_journey", "three_act", "fifteen_beat_structure", "story_circle", "seven_point"}},
      {"Romance", {"romance"}},
      {"Mystery/Thriller", {"mystery", "thriller"}},
  };
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace tellwick::plotting
