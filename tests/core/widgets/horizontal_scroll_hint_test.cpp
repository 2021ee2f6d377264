#include "core/widgets/horizontal_scroll_hint.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace tellwick {
namespace {

TEST(HorizontalScrollHintTest, FadesShowWhereMoreContentLies) {
  struct Case {
    const char* name;
    double position;
    double maxExtent;
    bool reverse;
    EdgeFades expected;
  };
  const Case cases[] = {
      {"at the start", 0, 300, false, {false, true}},
      {"within a pixel of the end", 299.5, 300, false, {true, false}},
      {"in the middle", 150, 300, false, {true, true}},
      {"fits without scrolling", 0, 0, false, {false, false}},
      {"reversed at the start", 0, 300, true, {true, false}},
      {"reversed near the end", 299.5, 300, true, {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(edgeFades(c.position, c.maxExtent, c.reverse), c.expected);
  }
}

TEST(HorizontalScrollHintTest, AWheelTurnScrollsSidewaysAndStopsAtTheStart) {
  auto* row = new QWidget;
  row->setFixedSize(1000, 40);
  HorizontalScrollHint hint(row);
  hint.resize(300, 40);
  hint.show();
  QScrollBar* bar = hint.horizontalScrollBar();
  ASSERT_GT(bar->maximum(), 0);

  const auto turn = [&](int angle) {
    QWheelEvent wheel(QPointF(10, 10), hint.mapToGlobal(QPointF(10, 10)), {}, QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(hint.viewport(), &wheel);
  };
  turn(120);
  EXPECT_EQ(bar->value(), 0);
  turn(-240);
  EXPECT_EQ(bar->value(), 30);
  EXPECT_EQ(hint.fades(), (EdgeFades{true, true}));
  bar->setValue(bar->maximum());
  EXPECT_EQ(hint.fades(), (EdgeFades{true, false}));
}

}  // namespace
}  // namespace tellwick
