/*
 * Checks that a body caps its child's width, centres it, and lays it out again when the cap
 * changes.
 */
#include "core/widgets/constrained_body.h"

#include <gtest/gtest.h>

namespace tellwick {
namespace {

TEST(ConstrainedBodyTest, CentresTheChildAndCapsItsWidth) {
  struct Case {
    int bodyWidth;
    QRect expected;
  };
  const Case cases[] = {
      {1200, QRect(150, 0, 900, 400)},
      {900, QRect(0, 0, 900, 400)},
      {500, QRect(0, 0, 500, 400)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bodyWidth);
    auto* child = new QWidget;
    ConstrainedBody body(child, 900);
    body.resize(c.bodyWidth, 400);
    body.show();
    // The body has adopted the child, so the child is destroyed with it at the end of each pass.
    EXPECT_EQ(child->parentWidget(), &body);
    EXPECT_EQ(child->geometry(), c.expected);
  }
}

TEST(ConstrainedBodyTest, ANewMaximumReplacesTheChildAtOnce) {
  auto* child = new QWidget;
  ConstrainedBody body(child, 900);
  body.resize(1000, 300);
  body.show();
  // No event loop runs before the check. The new left edge is (1000 - 680) / 2 = 160.
  body.setMaxWidth(680);
  EXPECT_EQ(child->geometry(), QRect(160, 0, 680, 300));
}

}  // namespace
}  // namespace tellwick
