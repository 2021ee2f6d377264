/*
 * Tests the two-pane view by itself: how its divider shares out the space, and how keys, drags and
 * accessibility actions change the ratio. Each test builds its own fixture, which starts at a
 * ratio of 0.5 and records the requests to close or turn the split. The ratio is the state all
 * inputs meet in, so the tests read it back or derive the pane geometry from it.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <vector>

#include "features/editor/presentation/panels/split_editor_view.h"

namespace tellwick::editor {
namespace {

// The callbacks capture this, so a fixture must stay where it was created. The view is declared
// last and thus destroyed first, while the members its callbacks write to still exist.
struct SplitViewFixture {
  std::vector<SplitOrientation> asked;
  int closes = 0;
  SplitEditorView view{new QLabel("primary"), new QLabel("secondary"), SplitOrientation::horizontal,
                       [this] { ++closes; }, [this](SplitOrientation o) { asked.push_back(o); }};
};

// Delivers the key press directly and synchronously, so the divider needs neither focus nor a
// shown window.
void splitKey(QWidget* target, int key, bool autoRepeat = false) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
  QApplication::sendEvent(target, &press);
}

TEST(SplitEditorView, DividerKeysByOrientation) {
  struct Case {
    SplitOrientation orientation;
    std::vector<std::pair<int, bool>> keys;  // key, auto-repeat
    double ratio;
  };
  using O = SplitOrientation;
  // One step is 0.05 and the range is 0.2 to 0.8. Home jumps to 0.2, where a further Left changes
  // nothing. Auto-repeated presses are ignored, so three Rights with two repeats move 0.5 only to
  // 0.55.
  const std::vector<Case> cases{
      {O::horizontal, {{Qt::Key_Home, false}, {Qt::Key_Left, false}}, 0.2},
      {O::horizontal, {{Qt::Key_End, false}}, 0.8},
      {O::horizontal, {{Qt::Key_Right, false}, {Qt::Key_Right, true}, {Qt::Key_Right, true}}, 0.55},
      // Keys across the axis do nothing.
      {O::horizontal, {{Qt::Key_Up, false}, {Qt::Key_Down, false}}, 0.5},
      {O::vertical, {{Qt::Key_Up, false}}, 0.45},
      {O::vertical, {{Qt::Key_Down, false}, {Qt::Key_Left, false}}, 0.55},
  };
  for (const Case& c : cases) {
    SplitViewFixture f;
    f.view.setOrientation(c.orientation);
    for (auto [key, repeat] : c.keys) splitKey(f.view.divider(), key, repeat);
    EXPECT_NEAR(f.view.ratio(), c.ratio, 1e-9) << int(c.orientation) << " after " << c.keys.size() << " keys";
  }
}

TEST(SplitEditorView, LaysPanesOutAndDragsAlongTheAxis) {
  SplitViewFixture f;
  f.view.resize(1024, 600);
  f.view.show();
  // The divider takes 24 of the 1024 pixels; the other 1000 are split in half.
  EXPECT_EQ(f.view.primaryPane()->geometry(), QRect(0, 0, 500, 600));
  EXPECT_EQ(f.view.divider()->geometry(), QRect(500, 0, 24, 600));
  EXPECT_EQ(f.view.secondaryPane()->geometry(), QRect(524, 0, 500, 600));
  // The controls sit 4 in from the secondary pane's top-right corner.
  const QRect controls = f.view.paneControls()->geometry();
  EXPECT_EQ(controls.top(), 4);
  // QRect::right() is left + width - 1, hence the extra 1: the expected value is 495 in the pane's
  // coordinates.
  EXPECT_EQ(controls.right(), 500 - 4 - 1);

  QTest::mousePress(f.view.divider(), Qt::LeftButton, Qt::NoModifier, QPoint(12, 300));
  // Moving 100 pixels out of the 1000 shared ones adds 0.1 to the ratio.
  QTest::mouseMove(f.view.divider(), QPoint(112, 300));
  QTest::mouseRelease(f.view.divider(), Qt::LeftButton, Qt::NoModifier, QPoint(112, 300));
  EXPECT_NEAR(f.view.ratio(), 0.6, 1e-9);
  // Focus can only be reported in an active window, so the check is waived where the platform
  // activates none.
  EXPECT_TRUE(f.view.divider()->hasFocus() || !QApplication::activeWindow());

  // Stacking keeps the ratio and moves the divider by height.
  f.view.orientationButton()->click();
  ASSERT_EQ(f.asked.size(), 1u);
  EXPECT_EQ(f.asked[0], SplitOrientation::vertical);
  // The click only reports the wanted orientation through the callback; applying it is left to the
  // owner, here the test.
  f.view.setOrientation(SplitOrientation::vertical);
  EXPECT_NEAR(f.view.ratio(), 0.6, 1e-9);
  // The height leaves 600 - 24 = 576 to share, and 0.6 of that is 345.6, rounded to 346.
  EXPECT_EQ(f.view.divider()->geometry(), QRect(0, 346, 1024, 24));
  EXPECT_EQ(f.view.orientationButton()->toolTip(), "Split horizontally");

  f.view.closeButton()->click();
  EXPECT_EQ(f.closes, 1);
}

TEST(SplitEditorView, TooNarrowAViewIgnoresDrags) {
  SplitViewFixture f;
  // The width equals the divider's, so nothing is left to share and a drag can't be turned into a
  // ratio.
  f.view.resize(24, 300);
  f.view.dragBy(100);
  EXPECT_DOUBLE_EQ(f.view.ratio(), 0.5);
}

TEST(SplitEditorView, AssistiveTechnologySeesASlider) {
  SplitViewFixture f;
  QAccessibleInterface* divider = QAccessible::queryAccessibleInterface(f.view.divider());
  ASSERT_TRUE(divider);
  EXPECT_EQ(divider->role(), QAccessible::Slider);
  EXPECT_EQ(divider->text(QAccessible::Name), "Split pane resize handle");
  EXPECT_EQ(divider->text(QAccessible::Value), "Primary pane 50 percent");
  EXPECT_TRUE(divider->text(QAccessible::Description).contains("Increase to Primary pane 55 percent"));
  EXPECT_TRUE(divider->text(QAccessible::Description).contains("decrease to Primary pane 45 percent"));
  EXPECT_TRUE(divider->text(QAccessible::Help).startsWith("Drag left or right"));
  ASSERT_TRUE(divider->valueInterface());
  EXPECT_DOUBLE_EQ(divider->valueInterface()->currentValue().toDouble(), 0.5);

  divider->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_EQ(divider->text(QAccessible::Value), "Primary pane 55 percent");
  // Two decreases from 55 percent end at 45, by the same 0.05 step as the keys. The interface
  // queried at the start keeps reporting current values.
  divider->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
  divider->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
  EXPECT_EQ(divider->text(QAccessible::Value), "Primary pane 45 percent");
}

}  // namespace
}  // namespace tellwick::editor
