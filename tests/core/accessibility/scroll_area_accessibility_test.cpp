#include "core/accessibility/scroll_area_accessibility.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace tellwick {
namespace {

// A reader counts a scroll area's children, then the page under it shrinks
// and its scroll bar hides before the reader asks for the last one: the
// index that is gone answers nothing, and the others still answer.
TEST(ScrollAreaAccessibilityTest, AChildReadAfterItsScrollBarHidAnswersNothing) {
  installScrollAreaAccessibility();
  const bool wasActive = QAccessible::isActive();
  QAccessible::setActive(true);
  QScrollArea area;
  area.resize(200, 100);
  auto* page = new QLabel(QStringLiteral("words"));
  page->setFixedSize(150, 600);
  area.setWidget(page);
  area.show();
  area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&area);
  ASSERT_NE(made, nullptr);
  const int counted = made->childCount();
  ASSERT_EQ(counted, 2) << "the viewport and the shown vertical bar";
  ASSERT_NE(made->child(1), nullptr);

  area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(made->childCount(), 1);
  EXPECT_EQ(made->child(counted - 1), nullptr) << "the bar that hid";
  EXPECT_EQ(made->child(counted), nullptr);
  EXPECT_EQ(made->child(-1), nullptr);
  QAccessibleInterface* viewport = made->child(0);
  ASSERT_NE(viewport, nullptr);
  EXPECT_EQ(viewport->object(), area.viewport());
  EXPECT_EQ(made->indexOfChild(viewport), 0);
  QAccessible::setActive(wasActive);
}

}  // namespace
}  // namespace tellwick
