/*
 * Checks which toolbar actions are pinned, starting from what the preference store holds and
 * ending with what is written back. The cubit reads the store while it is constructed, so stored
 * values have to be in place before that. Unknown actions are filtered out on loading, not on
 * setting.
 */
#include "features/editor/bloc/pinned_toolbar_cubit.h"

#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::editing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

std::vector<std::string> pinnedTexts(const PinnedToolbarCubit& cubit) {
  std::vector<std::string> out;
  for (const auto& id : cubit.state().pinnedActions) out.push_back(id.toStdString());
  return out;
}

TEST(PinnedToolbarCubitTest, LoadsTheStoredListKeepingKnownActionsOnly) {
  struct Case {
    const char* name;
    std::function<void(InMemoryPreferenceStore&)> stored;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> defaults{"focus_mode", "comments", "scene_nav", "bookmarks"};
  const Case cases[] = {
      {"nothing stored", [](auto&) {}, defaults},
      {"an empty list", [](auto& s) { (void)s.setStringList("editor_pinned_toolbar", {}); }, {}},
      {"an action that no longer exists, and a duplicate",
       [](auto& s) { (void)s.setStringList("editor_pinned_toolbar", {"split_view", "gone", "split_view"}); },
       {"split_view", "split_view"}},
      {"a value of another kind", [](auto& s) { (void)s.setString("editor_pinned_toolbar", "focus_mode"); },
       defaults},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = std::make_shared<InMemoryPreferenceStore>();
    // Must run before the cubit is built, because the list is already loaded when the constructor
    // returns.
    c.stored(*store);
    PinnedToolbarCubit cubit(store);
    EXPECT_FALSE(cubit.state().isLoading);
    EXPECT_THAT(pinnedTexts(cubit), ElementsAreArray(c.expected));
  }
}

TEST(PinnedToolbarCubitTest, PinsAndStoresTheFirstSixUncheckedAndAnUnknownOneGoesAtTheNextStart) {
  auto store = std::make_shared<InMemoryPreferenceStore>();
  PinnedToolbarCubit cubit(store);
  // Eight actions are passed and the last two fall away. The unknown a_new_action counts toward
  // the six, since setting does not check names.
  cubit.setPinnedActions({QStringLiteral("a_new_action"), QStringLiteral("focus_mode"), QStringLiteral("comments"),
                          QStringLiteral("split_view"), QStringLiteral("read_through"),
                          QStringLiteral("scene_numbers"), QStringLiteral("reading_guide"),
                          QStringLiteral("bookmarks")});
  const std::vector<std::string> six{"a_new_action", "focus_mode",    "comments",
                                     "split_view",   "read_through", "scene_numbers"};
  EXPECT_THAT(pinnedTexts(cubit), ElementsAreArray(six));
  EXPECT_EQ(store->getStringList("editor_pinned_toolbar").value(), six);

  // A second cubit on the same store plays the next start. It drops the unknown action and leaves
  // five, without filling the free place from the two cut earlier.
  PinnedToolbarCubit restarted(store);
  EXPECT_THAT(pinnedTexts(restarted),
              ElementsAre("focus_mode", "comments", "split_view", "read_through", "scene_numbers"));
}

TEST(PinnedToolbarCubitTest, AFailedWriteKeepsTheListForThisRun) {
  auto store = std::make_shared<InMemoryPreferenceStore>();
  // From here on writes to the store fail, yet the cubit's state must still take the new list.
  store->failWrites(PreferenceError{PreferenceErrorKind::ioFailure, "read-only"});
  PinnedToolbarCubit cubit(store);
  cubit.setPinnedActions({QStringLiteral("comments")});
  EXPECT_THAT(pinnedTexts(cubit), ElementsAre("comments"));
}

}  // namespace
}  // namespace tellwick::editing
