/*
 * Walks the revision mode through toggling, starting new sets, locking and choosing the active
 * set, then checks how a set's colour and name come from its index. The state carries a list of
 * sets, an on/off flag and an optional active index, and the tests compare these after each call.
 * Steps within a test depend on the ones before, since locks and sets outlast switching the mode
 * off.
 */
#include "features/editor/bloc/revision_mode_cubit.h"

#include <gtest/gtest.h>

namespace tellwick::editing {
namespace {

std::vector<int> revisionIndexes(const RevisionModeState& state) {
  std::vector<int> indexes;
  for (const RevisionSet& set : state.revisionSets) indexes.push_back(set.index);
  return indexes;
}

TEST(RevisionModeCubitTest, ToggleCreatesTheFirstSetAndKeepsSetsWhenOff) {
  RevisionModeCubit cubit;
  cubit.toggleRevisionMode();
  ASSERT_EQ(revisionIndexes(cubit.state()), std::vector<int>{1});
  EXPECT_TRUE(cubit.state().isActive);
  EXPECT_EQ(cubit.state().activeRevisionIndex, 1);
  ASSERT_TRUE(cubit.state().activeRevision());
  EXPECT_EQ(cubit.state().activeRevision()->colorName, "Blue");
  EXPECT_EQ(cubit.state().activeRevision()->colorHex, "#AECBFA");
  EXPECT_FALSE(cubit.state().activeRevision()->isLocked);

  cubit.toggleRevisionMode();
  EXPECT_FALSE(cubit.state().isActive);
  EXPECT_EQ(cubit.state().activeRevisionIndex, std::nullopt);
  // The lookup gives a null pointer while no index is active, so callers must test it before
  // reading a colour or lock.
  EXPECT_EQ(cubit.state().activeRevision(), nullptr);
  EXPECT_EQ(revisionIndexes(cubit.state()), std::vector<int>{1});

  cubit.toggleRevisionMode();
  EXPECT_TRUE(cubit.state().isActive);
  EXPECT_EQ(cubit.state().activeRevisionIndex, 1);
}

TEST(RevisionModeCubitTest, NewRevisionsLockTheActiveSetAndOnlyUnlockedSetsBecomeActive) {
  RevisionModeCubit cubit;
  // Starting a set also turns the mode on.
  cubit.createNewRevision();
  EXPECT_TRUE(cubit.state().isActive);
  EXPECT_EQ(revisionIndexes(cubit.state()), std::vector<int>{1});
  cubit.createNewRevision();
  EXPECT_EQ(revisionIndexes(cubit.state()), (std::vector<int>{1, 2}));
  EXPECT_TRUE(cubit.state().revisionSets[0].isLocked);
  EXPECT_EQ(cubit.state().revisionSets[1].colorName, "Pink");
  EXPECT_EQ(cubit.state().revisionSets[1].colorHex, "#FDCFE8");
  EXPECT_EQ(cubit.state().activeRevisionIndex, 2);

  // Set 1 is locked and set 7 does not exist, so all three calls must leave the whole state equal
  // to this copy.
  const RevisionModeState before = cubit.state();
  cubit.setActiveRevision(1);
  cubit.setActiveRevision(7);
  cubit.unlockRevision(7);
  EXPECT_EQ(cubit.state(), before);

  // Unlocking only makes the set eligible again; set 2 stays active until setActiveRevision(1) is
  // called.
  cubit.unlockRevision(1);
  EXPECT_FALSE(cubit.state().revisionSets[0].isLocked);
  EXPECT_EQ(cubit.state().activeRevisionIndex, 2);
  cubit.setActiveRevision(1);
  EXPECT_EQ(cubit.state().activeRevisionIndex, 1);

  // Off and on again picks the last set, not the one active before.
  cubit.toggleRevisionMode();
  cubit.setActiveRevision(1);  // preselects while off
  EXPECT_FALSE(cubit.state().isActive);
  EXPECT_EQ(cubit.state().activeRevisionIndex, 1);
  cubit.toggleRevisionMode();
  EXPECT_EQ(cubit.state().activeRevisionIndex, 2);

  // The next index follows the highest, whichever set is active.
  cubit.createNewRevision();
  cubit.setActiveRevision(1);
  // Sets 1, 2 and 3 exist and 1 is active, so the new index is 3 + 1 = 4, not 2, and it is set 1
  // that gets locked.
  cubit.createNewRevision();
  EXPECT_EQ(revisionIndexes(cubit.state()), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(cubit.state().revisionSets[0].isLocked);
}

TEST(RevisionSetTest, ColoursAndNamesFollowTheIndex) {
  struct Case {
    int index;
    const char* name;
    const char* hex;
  };
  // The ten colours repeat, while the prefix follows index / 10: 9 gives none, 10 gives "Double",
  // 21 gives "Triple" and 30 gives "4x". That is why the first White, at 10, is already a double,
  // and why 21 shares its hex value with 1.
  const std::vector<Case> cases = {
      {1, "Blue", "#AECBFA"},          {2, "Pink", "#FDCFE8"},      {9, "Tan", "#D2B48C"},
      {10, "Double White", "#FFFFFF"}, {21, "Triple Blue", "#AECBFA"}, {30, "4x White", "#FFFFFF"},
  };
  for (const auto& c : cases) {
    const RevisionSet set = RevisionSet::create(c.index);
    EXPECT_EQ(set.colorName, c.name) << c.index;
    EXPECT_EQ(set.colorHex, c.hex) << c.index;
  }
}

}  // namespace
}  // namespace tellwick::editing
