/*
 * Drives the cubit that holds the open reference panels and reads each result back from
 * cubit.state(), mostly through a lookup by panel id. Every test starts with a fresh cubit. The
 * steps of the first test build on each other, because a new panel's position comes from how many
 * are open, while its z-order comes from a count that keeps rising.
 */
#include "features/editor/bloc/quick_reference_cubit.h"

#include <gtest/gtest.h>

namespace tellwick::editing {
namespace {

const QuickReferenceDescriptor& referencePanel(const QuickReferenceCubit& cubit, const std::string& id) {
  for (const auto& panel : cubit.state().panels) {
    if (panel.id == id) return panel;
  }
  static const QuickReferenceDescriptor none;
  // ADD_FAILURE marks the test failed without ending it, so callers still need a valid object to
  // read; the static blank one outlives the call.
  ADD_FAILURE() << "no panel " << id;
  return none;
}

TEST(QuickReferenceCubitTest, PanelsCascadeAndStackByOrder) {
  QuickReferenceCubit cubit;
  for (const char* id : {"a", "b", "c"}) cubit.openPanel(std::string("{") + id + "}", id, QString::fromLatin1(id));
  const std::vector<std::pair<std::string, double>> places = {{"a", 100}, {"b", 130}, {"c", 160}};
  int order = 0;
  for (const auto& [id, at] : places) {
    const auto& panel = referencePanel(cubit, id);
    EXPECT_EQ(panel.position, QPointF(at, at)) << id;
    EXPECT_EQ(panel.size, QSizeF(400, 300));
    EXPECT_FALSE(panel.isEditable);
    EXPECT_EQ(panel.zOrder, ++order);
  }

  // A full copy of the state shows that reopening an open id changes neither its title, content
  // nor z-order, and that unknown ids are ignored.
  const QuickReferenceState before = cubit.state();
  cubit.openPanel("other", "a", "A again");
  cubit.movePanel("zz", QPointF(1, 1));
  cubit.bringToFront("zz");
  EXPECT_EQ(cubit.state(), before);

  cubit.bringToFront("a");
  EXPECT_EQ(referencePanel(cubit, "a").zOrder, 4);
  cubit.bringToFront("a");
  EXPECT_EQ(referencePanel(cubit, "a").zOrder, 5);
  EXPECT_EQ(cubit.state().panels.front().id, "a");  // the list keeps its order

  // Places come from the count open, so the new one lands on the third.
  cubit.closePanel("b");
  cubit.openPanel("", "d", "D");
  // With a and c open the offset is 100 + 2 * 30 = 160, the same spot c already has.
  EXPECT_EQ(referencePanel(cubit, "d").position, QPointF(160, 160));
  EXPECT_EQ(referencePanel(cubit, "d").zOrder, 6);
}

TEST(QuickReferenceCubitTest, MovesResizesAndEditableFlagTouchOnlyTheirPanel) {
  QuickReferenceCubit cubit;
  cubit.openPanel("x", "a", "A");
  cubit.openPanel("y", "b", "B");
  // Copied by value, so the comparison at the end is against b as it was before a changed.
  const QuickReferenceDescriptor untouched = referencePanel(cubit, "b");
  cubit.movePanel("a", QPointF(-20, 5));
  cubit.resizePanel("a", QSizeF(10, 0));
  cubit.toggleEditable("a");
  EXPECT_EQ(referencePanel(cubit, "a").position, QPointF(-20, 5));
  EXPECT_EQ(referencePanel(cubit, "a").size, QSizeF(10, 0));
  EXPECT_TRUE(referencePanel(cubit, "a").isEditable);
  EXPECT_EQ(referencePanel(cubit, "a").content, "x");
  cubit.toggleEditable("a");
  EXPECT_FALSE(referencePanel(cubit, "a").isEditable);
  EXPECT_EQ(referencePanel(cubit, "b"), untouched);
}

}  // namespace
}  // namespace tellwick::editing
