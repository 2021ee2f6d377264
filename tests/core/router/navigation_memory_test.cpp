/*
 * Checks that NavigationMemory remembers one string per project and section. It is reached through
 * static calls, so the store handed to init is shared state. The fixture installs a fresh
 * in-memory store before each test and detaches it afterwards.
 */
#include "core/router/navigation_memory.h"
#include "platform/prefs/in_memory_preference_store.h"

#include <gtest/gtest.h>

namespace tellwick {
namespace {

class NavigationMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { NavigationMemory::init(prefs); }
  void TearDown() override { NavigationMemory::init(nullptr); }

  std::shared_ptr<InMemoryPreferenceStore> prefs = std::make_shared<InMemoryPreferenceStore>();
};

TEST_F(NavigationMemoryTest, KeepsOneItemPerProjectAndSectionUnderItsKey) {
  NavigationMemory::save("p1", NavigationMemory::editor, "d1");
  NavigationMemory::save("p1", NavigationMemory::editor, "d2");
  EXPECT_EQ(NavigationMemory::get("p1", NavigationMemory::editor), QStringLiteral("d2"));
  // The key is what survives a restart.
  EXPECT_EQ(*prefs->getString("nav_memory_p1_editor").value(), "d2");
  EXPECT_EQ(NavigationMemory::get("p1", NavigationMemory::characters), std::nullopt);
  EXPECT_EQ(NavigationMemory::get("p9", NavigationMemory::editor), std::nullopt);
}

TEST_F(NavigationMemoryTest, ClearingAProjectForgetsAllSixSectionsOfItOnly) {
  for (const char* section : NavigationMemory::sections) {
    NavigationMemory::save("p1", section, "one");
    NavigationMemory::save("p2", section, "two");
  }
  // Clearing one section of p2 before the whole of p1 tells the two scopes apart: p2 must lose
  // boards and keep its other sections.
  NavigationMemory::clear("p2", NavigationMemory::boards);
  NavigationMemory::clearProject("p1");
  for (const char* section : NavigationMemory::sections) {
    SCOPED_TRACE(section);
    EXPECT_EQ(NavigationMemory::get("p1", section), std::nullopt);
    const bool cleared = QLatin1String(section) == QLatin1String(NavigationMemory::boards);
    EXPECT_EQ(NavigationMemory::get("p2", section), cleared ? std::nullopt : std::optional(QStringLiteral("two")));
  }
}

TEST_F(NavigationMemoryTest, WithoutAStoreOrAReadableValueThereIsNothing) {
  // An int under the section's key has the wrong type for get, which must answer nothing and not a
  // converted "7".
  ASSERT_TRUE(prefs->setInt("nav_memory_p1_characters", 7));
  EXPECT_EQ(NavigationMemory::get("p1", NavigationMemory::characters), std::nullopt);

  NavigationMemory::init(nullptr);
  NavigationMemory::save("p1", NavigationMemory::editor, "d1");
  EXPECT_EQ(NavigationMemory::get("p1", NavigationMemory::editor), std::nullopt);
  // The fixture still holds the detached store, so this proves that save wrote nothing there, not
  // just that get returned nothing.
  EXPECT_FALSE(prefs->containsKey("nav_memory_p1_editor"));
}

}  // namespace
}  // namespace tellwick
