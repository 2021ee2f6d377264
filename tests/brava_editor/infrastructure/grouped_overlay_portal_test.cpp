#include "brava_editor/infrastructure/grouped_overlay_portal.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

// The window's children from the bottom up, by name.
QStringList stacking(const QWidget& window) {
  QStringList names;
  for (QObject* child : window.children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget && widget->isVisibleTo(&window)) names << widget->objectName();
  }
  return names;
}

QWidget* control(QWidget& window, const QString& name) {
  auto* widget = new QWidget(&window);
  widget->setObjectName(name);
  widget->setGeometry(10, 10, 40, 20);
  widget->hide();
  return widget;
}

TEST(GroupedOverlayPortalTest, TheHighestPriorityStaysOnTopWhicheverWasShownLast) {
  QWidget window;
  window.resize(300, 200);
  GroupedOverlayPortalController high({20000}, control(window, "high"));
  GroupedOverlayPortalController low({10000}, control(window, "low"));
  OverlayPortalController plain(control(window, "plain"));
  high.show();
  low.show();
  EXPECT_EQ(stacking(window), (QStringList{"low", "high"}));
  // Shown again while shown: nothing moves, even under a plain control shown since.
  plain.show();
  high.show();
  EXPECT_EQ(stacking(window), (QStringList{"low", "high", "plain"}));
  // A new grouped show re-shows the group in order.
  low.hide();
  low.show();
  EXPECT_EQ(stacking(window), (QStringList{"plain", "low", "high"}));
  // Hiding one never shown only hides it.
  GroupedOverlayPortalController never({15000}, control(window, "never"));
  never.hide();
  EXPECT_EQ(stacking(window), (QStringList{"plain", "low", "high"}));
  EXPECT_FALSE(never.isShowing());
  // The controls are the size of their content, not the window's.
  EXPECT_EQ(window.findChild<QWidget*>("high")->size(), QSize(40, 20));
}

}  // namespace
}  // namespace tellwick::editor
