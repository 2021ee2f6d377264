/*
 * Checks that an on/off switch is stored per project, reads as off until it is set or when the
 * stored value is of another type, and keeps a new value even when writing it fails.
 */
#include "features/editor/data/repositories/editor_design_preferences.h"

#include <gtest/gtest.h>

#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::editing {
namespace {

TEST(EditorDesignPreferencesTest, RemembersTheSwitchPerProject) {
  auto store = std::make_shared<InMemoryPreferenceStore>();
  EditorDesignPreferences prefs(store);
  EXPECT_FALSE(prefs.isDesignPreviewEnabled("p1"));

  ASSERT_TRUE(prefs.setDesignPreviewEnabled("p1", true));
  EXPECT_TRUE(prefs.isDesignPreviewEnabled("p1"));
  EXPECT_FALSE(prefs.isDesignPreviewEnabled("p2"));
  // Reads the store directly to pin the key, which is the prefix plus the project id, and the bool
  // type; changing either would orphan switches already saved.
  EXPECT_EQ(store->getBool("design_preview_editor_p1").value(), std::optional<bool>(true));

  ASSERT_TRUE(prefs.setDesignPreviewEnabled("p1", false));
  EXPECT_FALSE(prefs.isDesignPreviewEnabled("p1"));
}

TEST(EditorDesignPreferencesTest, OtherTypesReadAsOffAndWriteFailuresAreReported) {
  // The key endings "text" and "number" act as project ids below. Neither the string "true" nor
  // the integer 1 is converted to a bool.
  auto store = std::make_shared<InMemoryPreferenceStore>(std::map<std::string, PreferenceValue>{
      {"design_preview_editor_text", std::string("true")}, {"design_preview_editor_number", std::int64_t{1}}});
  EditorDesignPreferences prefs(store);
  EXPECT_FALSE(prefs.isDesignPreviewEnabled("text"));
  EXPECT_FALSE(prefs.isDesignPreviewEnabled("number"));

  store->failWrites(PreferenceError{PreferenceErrorKind::ioFailure, "disk full"});
  const auto written = prefs.setDesignPreviewEnabled("p", true);
  EXPECT_FALSE(written);
  EXPECT_TRUE(prefs.isDesignPreviewEnabled("p"));  // in effect for this session all the same
}

}  // namespace
}  // namespace tellwick::editing
