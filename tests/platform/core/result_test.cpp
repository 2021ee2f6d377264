/*
 * Checks that Result holds exactly one side, a value or an error, and manages that side's lifetime
 * through copies, moves and assignments. A counting type reveals leaks and double destruction at
 * run time, while static assertions check which results can be copied.
 */
#include "platform/result/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

namespace tellwick {
namespace {

// Counts live objects, so a side destroyed twice or never shows.
struct Tracked {
  // Shared by all Tracked objects, so the checks rely on it being zero when the test starts.
  static inline int alive = 0;
  std::string text;
  explicit Tracked(std::string t) : text(std::move(t)) { ++alive; }
  Tracked(const Tracked& other) : text(other.text) { ++alive; }
  Tracked(Tracked&& other) noexcept : text(std::move(other.text)) { ++alive; }
  // Assignment creates and destroys no Tracked, so it leaves the count alone.
  Tracked& operator=(const Tracked&) = default;
  Tracked& operator=(Tracked&&) = default;
  ~Tracked() { --alive; }
};

using TrackedResult = Result<Tracked, Tracked>;

TEST(ResultTest, CopiesMovesAndAssignmentsKeepEachSideAliveExactlyOnce) {
  {
    TrackedResult value(Tracked("value"));
    TrackedResult error(fail(Tracked("error")));
    EXPECT_EQ(Tracked::alive, 2);

    TrackedResult copy = value;
    TrackedResult moved = std::move(error);
    EXPECT_EQ(copy.value().text, "value");
    EXPECT_EQ(moved.error().text, "error");

    // Every pairing of sides, both ways.
    copy = moved;
    EXPECT_FALSE(copy.ok());
    EXPECT_EQ(copy.error().text, "error");
    copy = value;
    EXPECT_EQ(copy.value().text, "value");
    // copy holds a value again here, so this move switches sides, as the copy from moved did
    // before.
    copy = std::move(moved);
    EXPECT_EQ(copy.error().text, "error");
    copy = TrackedResult(Tracked("again"));
    EXPECT_EQ(copy.value().text, "again");
    // Assigned to itself through another name.
    const TrackedResult& self = copy;
    // Destroying the old side before reading the source would lose "again" here.
    copy = self;
    EXPECT_EQ(copy.value().text, "again");

    // Moves the text out; copy still owns a moved-from Tracked that must be destroyed once.
    Tracked taken = std::move(copy).value();
    EXPECT_EQ(taken.text, "again");
    EXPECT_EQ(value.valueOr(Tracked("fallback")).text, "value");
    EXPECT_EQ(TrackedResult(fail(Tracked("e"))).valueOr(Tracked("fallback")).text, "fallback");
  }
  // Checked outside the block, after its locals are gone.
  EXPECT_EQ(Tracked::alive, 0);
}

TEST(ResultTest, MoveOnlyValuesMakeAMoveOnlyResult) {
  using Owned = Result<std::unique_ptr<int>, std::string>;
  static_assert(!std::is_copy_constructible_v<Owned>);
  static_assert(std::is_move_constructible_v<Owned>);
  static_assert(std::is_copy_constructible_v<Result<int, std::string>>);

  Owned owned(std::make_unique<int>(7));
  Owned other = std::move(owned);
  ASSERT_TRUE(other.ok());
  // The first star yields the unique_ptr, the second the int.
  EXPECT_EQ(**other, 7);
  other = Owned(fail(std::string("gone")));
  EXPECT_EQ(other.error(), "gone");
}

TEST(ResultTest, OneTypeOnBothSidesStaysApart) {
  // With equal types, only the fail() wrapper marks the error side.
  Result<std::string, std::string> value(std::string("text"));
  Result<std::string, std::string> error(fail(std::string("text")));
  EXPECT_TRUE(value.ok());
  EXPECT_FALSE(error.ok());
  EXPECT_EQ(value.value(), error.error());
}

}  // namespace
}  // namespace tellwick
