#include "core/widgets/menu_placement.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QWidget>

namespace tellwick {
namespace {

// A window at (100, 50), 800 by 600; the menu is 200 by 300.
TEST(MenuPlacementTest, MenusStayInsideTheWindow) {
  const QRect window(100, 50, 800, 600);
  const QSize menu(200, 300);
  struct Case {
    const char* name;
    QRect anchor;
    QPoint expected;
  };
  const Case cases[] = {
      {"room everywhere: below the point", QRect(QPoint(300, 100), QSize()), QPoint(300, 100)},
      {"near the right edge: it ends at the point", QRect(QPoint(850, 100), QSize()), QPoint(650, 100)},
      {"near the bottom edge: it ends at the point", QRect(QPoint(300, 600), QSize()), QPoint(300, 300)},
      {"a button at the right end: it ends on the button's end", QRect(860, 60, 40, 40), QPoint(700, 100)},
      {"a button low down: above it", QRect(300, 500, 40, 40), QPoint(300, 200)},
      {"a point left of the window: clamped in", QRect(QPoint(40, 100), QSize()), QPoint(100, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(menuPositionInside(c.anchor, menu, window), c.expected);
  }
  // No room below or above the point: as low as it fits; taller than the window: from its top.
  EXPECT_EQ(menuPositionInside(QRect(QPoint(300, 300), QSize()), QSize(200, 500), window).y(), 150);
  EXPECT_EQ(menuPositionInside(QRect(QPoint(300, 400), QSize()), QSize(200, 900), window).y(), 50);
}

// A real menu opened at the bottom-right corner of a window lies inside it.
TEST(MenuPlacementTest, APoppedUpMenuLiesInsideItsWindow) {
  QWidget window;
  window.resize(640, 480);
  window.show();
  QMenu menu(&window);
  for (int i = 0; i < 6; ++i) menu.addAction(QStringLiteral("An entry with some width %1").arg(i));
  const QRect frame(window.mapToGlobal(QPoint(0, 0)), window.size());
  popupInsideWindow(menu, frame.bottomRight() - QPoint(4, 4), window);
  EXPECT_TRUE(frame.contains(menu.geometry())) << menu.geometry().x() << "," << menu.geometry().y();
  menu.close();
}

}  // namespace
}  // namespace tellwick
