/*
 * Checks two lookups that the editor relies on: which actions the registry offers for a project
 * type and layout, and how a character count becomes a page label. The registry test filters the
 * action table, then looks for ids in the result through the two helpers. The estimator test runs
 * counts through the label function and compares the text.
 */
#include "features/editor/data/editor_action_registry.h"

#include <gtest/gtest.h>

#include "features/editor/data/services/page_count_estimator.h"

namespace tellwick::editing {
namespace {

using exporting::WritingLayoutType;
using projects::ProjectType;

std::vector<QString> registryIds(const std::vector<EditorActionMeta>& actions) {
  std::vector<QString> ids;
  for (const auto& a : actions) ids.push_back(a.id);
  return ids;
}

bool registryHas(const std::vector<EditorActionMeta>& actions, const char* id) {
  const auto ids = registryIds(actions);
  return std::find(ids.begin(), ids.end(), QString::fromLatin1(id)) != ids.end();
}

TEST(EditorActionRegistryTest, ActionsApplyByLayoutAndProjectType) {
  const auto novel = EditorActionRegistry::availableActions(ProjectType::novel, WritingLayoutType::prose);
  EXPECT_EQ(novel.size(), 24u);
  // Absence would also hold for a misspelt id; the cases below expect each of these three present
  // in at least one row.
  for (const char* id : {"dialogue_stats", "scene_numbers", "export_ymra"}) EXPECT_FALSE(registryHas(novel, id)) << id;
  // Table order is kept.
  EXPECT_EQ(novel.front().id, "focus_mode");
  EXPECT_EQ(novel.back().id, "solo_review");

  const struct {
    const char* name;
    std::optional<ProjectType> type;
    WritingLayoutType layout;
    // Covers dialogue_stats and scene_numbers together; a general project in the stagePlay layout
    // has both, so the screenplay type is not required.
    bool screenplayPanels;
    bool ymra;
  } cases[] = {
      {"screenplay", ProjectType::screenplay, WritingLayoutType::screenplay, true, false},
      {"stage play", ProjectType::general, WritingLayoutType::stagePlay, true, false},
      {"tabletop module in prose", ProjectType::ttrpgModule, WritingLayoutType::prose, false, true},
      {"no project type", std::nullopt, WritingLayoutType::prose, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto actions = EditorActionRegistry::availableActions(c.type, c.layout);
    EXPECT_EQ(registryHas(actions, "dialogue_stats"), c.screenplayPanels);
    EXPECT_EQ(registryHas(actions, "scene_numbers"), c.screenplayPanels);
    EXPECT_EQ(registryHas(actions, "export_ymra"), c.ymra);
  }
  // A toggle with an active icon has both forms; unknown ids give nothing.
  const EditorActionMeta* comments = EditorActionRegistry::find("comments");
  // Stops the test on null, because the next line dereferences the pointer.
  ASSERT_TRUE(comments);
  EXPECT_TRUE(comments->isToggle && comments->activeIcon);
  EXPECT_EQ(EditorActionRegistry::find("nope"), nullptr);
  // A pinned id must resolve through find, so renaming an action means updating the pinned list
  // too.
  for (const QString& id : EditorActionRegistry::defaultPinned())
    EXPECT_TRUE(EditorActionRegistry::find(id)) << qPrintable(id);
  EXPECT_EQ(toString(ActivePane::secondary), "ActivePane.secondary");
}

TEST(PageCountEstimatorTest, LabelsRoundToOneDecimalWithATenthAtLeast) {
  const struct {
    qint64 characters;
    const char* label;
  } cases[] = {{0, "~0 pg"},    {-5, "~0 pg"},     {100, "~0.1 pg"}, {3409, "~1 pg"},
               {3240, "~1 pg"}, {3200, "~0.9 pg"}, {3410, "~1 pg"},  {5115, "~1.5 pg"}};
  // The rows fit 3410 characters to a page: 3240 gives 0.950, which rounds to 1.0 and drops its
  // decimal, while 3200 gives 0.938 and shows 0.9. 100 would round to 0.0 and is raised to 0.1;
  // zero and negative counts show 0.
  for (const auto& c : cases) EXPECT_EQ(PageCountEstimator::label(c.characters), c.label) << c.characters;
}

}  // namespace
}  // namespace tellwick::editing
