/*
 * Checks the rules behind the project list and the automatic tabletop theme without a bloc or a
 * database. Plain entities go into the sort, filter and series-map functions, and the order of the
 * returned ids or the finished map is compared. The theme test writes through a theme repository
 * into an in-memory preference store and reads the result back from that store.
 */
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "features/projects/bloc/project_list_rules.h"
#include "features/projects/bloc/tabletop_auto_theme.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/workspace/domain/entities/design_theme_presets.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::projects {
namespace {

using ::testing::ElementsAreArray;

ProjectEntity project(std::string id, std::string title) {
  ProjectEntity p;
  p.id = std::move(id);
  p.title = std::move(title);
  return p;
}

// Consecutive days are exact 24-hour steps in UTC, so the order of these values holds in whatever
// time zone the test runs.
DateTime day(int d) { return DateTime::utc(2024, 3, d).toLocal(); }

std::vector<std::string> ids(const std::vector<ProjectEntity>& projects) {
  std::vector<std::string> out;
  for (const auto& p : projects) out.push_back(p.id);
  return out;
}

// Manual order rises with sortOrder; the three date modes put the newest first. For lastOpened, b
// has no opening time and uses its update on day 9, which beats c on 7 and a on 5. Alphabetical
// order ignores case: by raw characters "alpha" would come after "Beta".
TEST(ProjectListRules, EachSortModeHasItsOwnKey) {
  // a: created first, modified last, opened on day 5.
  // b: never opened, modified on day 9 (so it counts as opened then).
  // c: created last, opened on day 7.
  auto a = project("a", "Beta");
  a.sortOrder = 3000;
  a.createdAt = day(1);
  a.updatedAt = day(10);
  a.lastOpenedAt = day(5);
  auto b = project("b", "alpha");
  b.sortOrder = 1000;
  b.createdAt = day(2);
  b.updatedAt = day(9);
  auto c = project("c", "Alpha2");
  c.sortOrder = 2000;
  c.createdAt = day(3);
  c.updatedAt = day(4);
  c.lastOpenedAt = day(7);

  struct Case {
    ProjectSortMode mode;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {ProjectSortMode::manual, {"b", "c", "a"}},
      {ProjectSortMode::lastModified, {"a", "b", "c"}},
      {ProjectSortMode::lastOpened, {"b", "c", "a"}},
      {ProjectSortMode::alphabetical, {"b", "c", "a"}},  // alpha, Alpha2, Beta
      {ProjectSortMode::dateCreated, {"c", "b", "a"}},
  };
  const std::vector<ProjectEntity> input{a, b, c};
  for (const auto& kase : cases) {
    SCOPED_TRACE(projectSortModeName(kase.mode));
    EXPECT_THAT(ids(applySortMode(input, kase.mode)), ElementsAreArray(kase.expected));
  }
}

// A project must pass the status filter and then match the query in its title, author, description
// or series name. The results keep the input's order, since sorting is a separate step.
TEST(ProjectListRules, FilterThenSearchKeepsTheInputOrder) {
  auto active = project("active", "Winter Tale");
  active.author = "Quill";
  auto archived = project("archived", "Summer");
  archived.status = ProjectStatus::archived;
  archived.description = "A beach story";
  auto completed = project("completed", "Autumn");
  completed.status = ProjectStatus::completed;
  const std::vector<ProjectEntity> input{active, archived, completed};
  // Just one project belongs to a series, so a "saga" match can come from nowhere but this map.
  const ProjectSeriesMap seriesMap{{"completed", {"s", "Saga Cycle", "link", 0}}};

  struct Case {
    const char* name;
    ProjectFilter filter;
    std::string query;
    std::vector<std::string> expected;
  };
  // Two cases start the query with a space: " saga" is not part of "Saga Cycle", so it finds
  // nothing, where "saga" would. In the last case the filter leaves the archived project, which
  // has no series, so the search empties the list.
  const Case cases[] = {
      {"all keeps archived projects", ProjectFilter::all, "", {"active", "archived", "completed"}},
      {"completed only", ProjectFilter::completed, "", {"completed"}},
      {"active only", ProjectFilter::active, "", {"active"}},
      {"title, any case", ProjectFilter::all, "WINTER", {"active"}},
      {"author", ProjectFilter::all, "quill", {"active"}},
      {"description", ProjectFilter::all, "beach", {"archived"}},
      {"series name", ProjectFilter::all, "saga", {"completed"}},
      {"the query is not trimmed", ProjectFilter::all, " saga", {}},
      {"nor for authors", ProjectFilter::all, " quill", {}},
      {"filter and search together", ProjectFilter::archived, "saga", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(ids(applyFilter(input, c.filter, c.query, seriesMap)), ElementsAreArray(c.expected));
  }
}

TEST(ProjectListRules, SeriesMapSkipsMissingSeriesAndKeepsTheLastBook) {
  const std::vector<series::SeriesEntity> series{{"s1", "First", "", std::nullopt, 0, {}, {}},
                                                 {"s2", "Second", "", std::nullopt, 0, {}, {}}};
  const std::vector<series::SeriesBookEntity> books{
      {"l1", "s1", "p", 0, {}},
      {"l2", "s2", "p", 2, {}},
      {"l3", "gone", "q", 1, {}},
  };
  // Project p is in two series and the later book wins, giving s2 with link l2 and position 2.
  // Project q points to a series that is not in the list and gets no entry.
  const ProjectSeriesMap expected{{"p", {"s2", "Second", "l2", 2}}};
  EXPECT_EQ(buildProjectSeriesMap(books, series), expected);
}

TEST(ProjectListRules, SortModeNames) {
  for (auto mode : {ProjectSortMode::manual, ProjectSortMode::lastModified, ProjectSortMode::lastOpened,
                    ProjectSortMode::alphabetical, ProjectSortMode::dateCreated}) {
    EXPECT_EQ(projectSortModeFromName(projectSortModeName(mode)), mode);
  }
  // Pins one name as text, because the round trip above would also pass if a name were changed on
  // both sides, and names already saved would then no longer be read.
  EXPECT_EQ(projectSortModeName(ProjectSortMode::lastOpened), "lastOpened");
  // Names are matched with their case, and the empty string is no mode.
  for (const char* other : {"xyz", "LastOpened", ""}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(projectSortModeFromName(other).has_value());
  }
}

TEST(TabletopAutoTheme, GameSystemsStoreTheirPreset) {
  struct Case {
    const char* system;
    const char* themeId;
  };
  // The last row holds the fallback: a system name that is not known, including "CypherSystem"
  // with a capital C and the empty string, gets the fantasy preset.
  const Case cases[] = {
      {"dnd5e", "ttrpg_fantasy"},         {"dnd2024", "ttrpg_fantasy"},
      {"pathfinder2e", "ttrpg_fantasy"},  {"qob", "ttrpg_fantasy"},
      {"osr", "ttrpg_fantasy"},           {"callOfCthulhu", "ttrpg_horror"},
      {"worldOfDarknessV5", "ttrpg_horror"}, {"worldOfDarknessV5Spc", "ttrpg_horror"},
      {"werewolfW5", "ttrpg_horror"},     {"hunterH5", "ttrpg_horror"},
      {"savageWorlds", "ttrpg_adventure"}, {"cypherSystem", "ttrpg_modern"},
      {"CypherSystem", "ttrpg_fantasy"},  {"", "ttrpg_fantasy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.system);
    // A store per system, so a theme left by the previous case cannot satisfy this one.
    InMemoryPreferenceStore preferences;
    workspace::DesignThemeRepository themes(preferences);
    ASSERT_TRUE(applyAutoTheme(themes, preferences, "p1", c.system));
    // Read through a second repository, which shows that the theme reached the store and was not
    // just remembered by the first.
    const auto stored = workspace::DesignThemeRepository(preferences).getActiveTheme("p1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->id, c.themeId);
    // The preset itself, so the project shows as unmodified.
    ASSERT_NE(workspace::findThemePreset(stored->id), nullptr);
    EXPECT_EQ(*stored, *workspace::findThemePreset(stored->id));
    EXPECT_EQ(preferences.getBool(designPreviewKey("p1")).value(), true);
  }
}

}  // namespace
}  // namespace tellwick::projects
