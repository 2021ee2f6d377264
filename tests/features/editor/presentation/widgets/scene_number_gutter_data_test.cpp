/*
 * Checks that one update replaces the scene list and the enabled flag together and tells the
 * listener once.
 */
#include "features/editor/presentation/widgets/scene_number_gutter_data.h"

#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

using editing::SceneEntry;
using editing::SceneEntryType;

TEST(SceneNumberGutterDataTest, UpdateReplacesBothAndNotifiesWithANewList) {
  SceneNumberGutterData data;
  EXPECT_TRUE(data.entries()->empty());
  EXPECT_FALSE(data.enabled());

  int notified = 0;
  data.addListener([&] { ++notified; });
  const std::vector<SceneEntry> scenes = {{"n1", "INT. HALL", SceneEntryType::sceneHeading, 0, 1.0, 1}};
  data.update(scenes, true);
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(data.enabled());
  EXPECT_EQ(*data.entries(), scenes);

  // Equal contents still come as a new list, which the painter repaints for.
  const auto before = data.entries();
  data.update(scenes, true);
  EXPECT_EQ(notified, 2);
  // Compares the list pointers, not the contents. Holding the old list in before keeps it alive,
  // so a new list cannot reuse its address.
  EXPECT_NE(data.entries(), before);

  data.update({}, false);
  EXPECT_TRUE(data.entries()->empty());
  EXPECT_FALSE(data.enabled());
}

}  // namespace
}  // namespace tellwick::editor
