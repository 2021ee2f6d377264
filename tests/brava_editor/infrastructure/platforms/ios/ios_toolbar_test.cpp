/*
 * Checks the iOS Cut, Copy and Paste bubble first as a plain widget, then inside the overlay that
 * places it around a focal point. The widget test reads labels, sizes and rendered pixels. The
 * overlay tests only change `show`, the leader of `focal` and the keyboard inset, and expect the
 * overlay to create, move, hide or drop the bubble in answer. Fades run on a hand-driven clock and
 * ticker, so each opacity is an exact fraction of 250 ms.
 */
#include "brava_editor/infrastructure/platforms/ios/ios_floating_toolbar.h"
#include "brava_editor/views/tap_sequence_gesture_recognizer.h"
#include "../../touch_fakes.h"

#include <QTest>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

TEST(IOSTextEditingFloatingToolbarTest, ButtonsInABubbleWithItsArrowAndFixedColours) {
  int cuts = 0, copies = 0, pastes = 0;
  // The callbacks come in the order cut, copy, paste. An empty one leaves its button out, as
  // `copyOnly` below shows.
  IOSTextEditingFloatingToolbar full({[&] { ++cuts; }, [&] { ++copies; }, [&] { ++pastes; }});
  EXPECT_EQ(full.labels(), (QStringList{"Cut", "Copy", "Paste"}));
  EXPECT_EQ(full.focusPolicy(), Qt::NoFocus);
  for (IOSToolbarButton* b : full.buttons()) {
    SCOPED_TRACE(b->text().toStdString());
    EXPECT_GE(b->sizeHint().width(), IOSToolbarButton::kMinWidth);
    EXPECT_EQ(b->sizeHint().height(), 39);
    EXPECT_EQ(b->font().pixelSize(), 12);
    EXPECT_EQ(b->font().weight(), QFont::Light);
    EXPECT_EQ(b->accessibleName(), b->text());
    EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
  }
  // Only Copy is required.
  IOSTextEditingFloatingToolbar copyOnly({{}, [] {}, {}});
  EXPECT_EQ(copyOnly.labels(), (QStringList{"Copy"}));
  EXPECT_EQ(copyOnly.bubbleSize().height(), 39 + 12);

  full.show();
  QTest::mouseClick(full.buttons()[0], Qt::LeftButton);
  QTest::mouseClick(full.buttons()[2], Qt::LeftButton);
  // The untouched `copies` shows that each clicked button ran its own callback and no neighbour's.
  EXPECT_EQ(std::tuple(cuts, copies, pastes), std::tuple(1, 0, 1));

  // Above its focal point the arrow hangs from the bottom, below it rises from the top.
  struct Case {
    const char* name;
    bool above;
    bool dark;
  };
  for (const Case& c : {Case{"above, light", true, false}, Case{"below, dark", false, true}}) {
    SCOPED_TRACE(c.name);
    full.setDark(c.dark);
    full.setArrow(c.above, 40);
    const QImage image = full.grab().toImage();
    const QRectF bubble = full.bubbleRect();
    // Both samples sit 3 px inside the bubble's outer edges, in the column 40 px from its left
    // where setArrow() put the tip. Above the focal point the tip is at the bottom, below it at
    // the top.
    const QPoint tipSide(qRound(bubble.left() + 40), qRound(c.above ? bubble.bottom() - 3 : bubble.top() + 3));
    const QPoint otherSide(qRound(bubble.left() + 40), qRound(c.above ? bubble.top() + 3 : bubble.bottom() - 3));
    const QColor fill = c.dark ? QColor(0x33, 0x33, 0x33) : QColor(Qt::white);
    EXPECT_EQ(image.pixelColor(tipSide), fill);
    EXPECT_EQ(image.pixelColor(otherSide).alpha(), fill.alpha()) << "the body reaches the far side";
    // Beside the arrow, at the same height, lies only shadow.
    const QPoint besideArrow(qRound(bubble.left() + 40 + 20), tipSide.y());
    // The arrow has no body 20 px to its side at the tip's height, so the pixel there must be
    // clearly less than opaque.
    EXPECT_LT(image.pixelColor(besideArrow).alpha(), 200);
    EXPECT_EQ(full.buttons()[0]->textColor, c.dark ? QColor(Qt::white) : QColor(Qt::black));
  }
}

struct IosOverlayHost {
  IosOverlayHost() {
    area.resize(400, 600);
    auto frames = std::make_unique<HandTicker>();
    // The overlay takes ownership of the ticker, so the raw pointer is kept before the move and is
    // valid only while the overlay lives.
    ticker = frames.get();
    overlay = std::make_unique<IosFloatingToolbarOverlay>(
        &area, &show, &focal,
        [](QWidget* parent, const QString&, LeaderLink*) -> QWidget* {
          return new IOSTextEditingFloatingToolbar({[] {}, [] {}, [] {}}, parent);
        },
        &clock, std::move(frames));
    area.show();
  }
  IOSTextEditingFloatingToolbar* bubble() const { return qobject_cast<IOSTextEditingFloatingToolbar*>(overlay->toolbar()); }
  // bubbleRect() is in the toolbar's own coordinates; adding its position gives coordinates of
  // `area`, its parent.
  QRectF bubbleInArea() const { return bubble()->bubbleRect().translated(bubble()->pos()); }
  void step(int ms) {
    // The clock moves before the ticker fires, so that the frame sees the new time.
    clock.advance(ms);
    ticker->fire();
  }
  QWidget area;
  ValueNotifier<bool> show{false};
  LeaderLink focal;
  ManualGestureClock clock;
  HandTicker* ticker = nullptr;
  // Declared last and so destroyed first, while the area, notifiers and clock it points to still
  // exist.
  std::unique_ptr<IosFloatingToolbarOverlay> overlay;
};

TEST(IosFloatingToolbarOverlayTest, TwentyPixelsAboveTheFocalPointBelowWithoutRoomAndInsideTheArea) {
  IosOverlayHost host;
  EXPECT_EQ(host.overlay->toolbar(), nullptr);
  host.focal.setLeader(QRectF(199, 300, 2, 20));
  host.show.setValue(true);
  ASSERT_NE(host.bubble(), nullptr);
  EXPECT_EQ(host.bubble()->objectName(), "document_mobile_toolbar");
  EXPECT_EQ(host.bubble()->parentWidget(), &host.area);
  const double height = host.bubble()->bubbleSize().height();
  struct Case {
    const char* name;
    QRectF focal;
    bool above;
    double edgeY;  // the bubble's bottom when above, its top when below
    double centreX;
  };
  // The gap to the focal point is 20 px: a top of 300 gives a bottom edge of 280. With a top of
  // height + 16 the bubble would start at -4, so it is moved to 0 and ends at `height`. One pixel
  // less and it goes below, past the 20 px high focal point and the gap.
  const std::vector<Case> cases{
      {"room above", {199, 300, 2, 20}, true, 280, 200},
      // top − height − 16 just at the area's top: still above, pushed down inside the area.
      {"just room", {199, height + 16, 2, 20}, true, height, 200},
      {"no room: below", {199, height + 15, 2, 20}, false, height + 15 + 20 + 20, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.focal.setLeader(c.focal);
    const QRectF b = host.bubbleInArea();
    EXPECT_EQ(host.bubble()->isAbove(), c.above);
    EXPECT_NEAR(c.above ? b.bottom() : b.top(), c.edgeY, 0.5);
    EXPECT_NEAR(b.center().x(), c.centreX, 0.5);
    // The arrow points at the focal point's centre.
    EXPECT_NEAR(b.left() + host.bubble()->arrowX(), c.centreX, 0.5);
  }
  // Near the left edge it stays inside, its arrow still at the focal point.
  host.focal.setLeader(QRectF(30, 300, 2, 20));
  // The focal centre is x = 31, too near the edge for a centred bubble. The bubble stops at 0 and
  // the arrow alone moves to 31.
  EXPECT_NEAR(host.bubbleInArea().left(), 0, 0.5);
  EXPECT_NEAR(host.bubble()->arrowX(), 31, 0.5);
  // No leader: hidden; not to show: gone.
  host.focal.setLeader(std::nullopt);
  // Losing the leader hides the widget but keeps it, while `show` turning false makes toolbar()
  // null.
  EXPECT_TRUE(host.bubble()->isHidden());
  host.focal.setLeader(QRectF(199, 300, 2, 20));
  EXPECT_FALSE(host.bubble()->isHidden());
  host.show.setValue(false);
  EXPECT_EQ(host.overlay->toolbar(), nullptr);
}

TEST(IosFloatingToolbarOverlayTest, FadesOutOver250MsWhileTheFocalPointIsOutsideAndBackIn) {
  IosOverlayHost host;
  host.focal.setLeader(QRectF(199, 300, 2, 20));
  host.show.setValue(true);
  // Shown where it belongs: opaque at once.
  EXPECT_DOUBLE_EQ(host.bubble()->opacity(), 1);
  // Scrolled out of the area.
  host.focal.setLeader(QRectF(199, -200, 2, 20));
  // Half of the 250 ms fade gives 0.5; on the way back, 50 ms gives 50 / 250 = 0.2.
  host.step(125);
  EXPECT_DOUBLE_EQ(host.bubble()->opacity(), 0.5);
  host.step(125);
  EXPECT_DOUBLE_EQ(host.bubble()->opacity(), 0);
  EXPECT_FALSE(host.ticker->isActive());
  // A fully faded bubble is still there, so it must let touches through to the text beneath.
  EXPECT_TRUE(host.bubble()->testAttribute(Qt::WA_TransparentForMouseEvents));
  // Back in: it fades in again.
  host.focal.setLeader(QRectF(199, 300, 2, 20));
  host.step(50);
  EXPECT_DOUBLE_EQ(host.bubble()->opacity(), 0.2);
  host.step(200);
  EXPECT_DOUBLE_EQ(host.bubble()->opacity(), 1);
  EXPECT_FALSE(host.bubble()->testAttribute(Qt::WA_TransparentForMouseEvents));
  // Under a keyboard that covers the bottom, the focal point there is outside too.
  host.overlay->keyboardInset = [] { return 300.0; };
  host.focal.setLeader(QRectF(199, 400, 2, 20));
  // An inset of 300 leaves the upper 300 of the area's 600 px. The bubble stays within that part
  // even though its focal point at 400 is covered.
  EXPECT_LE(host.bubbleInArea().bottom(), 300.5);
  host.step(250);
  EXPECT_DOUBLE_EQ(host.bubble()->opacity(), 0);
}

}  // namespace
}  // namespace tellwick::editor
