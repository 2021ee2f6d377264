/*
 * Drives the two gestures on a page element, moving and resizing, without a window. A drag runs
 * through startDrag, updateDrag and endDrag on the cubit, which sums the steps and hands back old
 * and new positions held within reach of the page, or nothing if no drag is under way. A resize
 * runs through the selection overlay, which needs its element and zoom before startResize and
 * reports live bounds, end and cancel through callbacks. The last test checks the overlay's own
 * geometry and painting, which is laid out in page units but sized in screen pixels.
 */
#include <gmock/gmock.h>

#include <QImage>
#include <QPainter>

#include "features/page_layout/presentation/cubit/layout_transform_cubit.h"
#include "features/page_layout/presentation/widgets/selection_overlay.h"

namespace tellwick::page_layout {
namespace {

// The id is fixed at "el", the value the tests pass to startDrag and expect in results. Other
// fields keep their defaults unless a test sets them.
LayoutElement box(double x, double y, double w, double h, LayoutElementType type = LayoutElementType::textFrame) {
  LayoutElement e;
  e.id = QStringLiteral("el");
  e.type = type;
  e.x = x;
  e.y = y;
  e.width = w;
  e.height = h;
  return e;
}

TEST(LayoutTransform, ShiftKeepsTheLargerComponentOfTheWholeOffset) {
  struct Step {
    QPointF delta;
    bool shift;
    QPointF offset;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Steps add to the offset already shown, not to the raw pointer path. In "released later" the
  // first step (10, 50) is locked to (0, 50); the free step (5, 5) then gives (5, 55), not (15,
  // 55), since the dropped 10 does not return. "right wins" is a tie of 40 against 40, which goes
  // to the horizontal.
  const Case cases[] = {
      {"down wins", {{{30, 40}, true, {0, 40}}}},
      {"right wins", {{{40, -40}, true, {40, 0}}}},
      {"released later", {{{10, 50}, true, {0, 50}}, {{5, 5}, false, {5, 55}}}},
      {"free", {{{3, 4}, false, {3, 4}}, {{-1, 1}, false, {2, 5}}}},
  };
  for (const Case& c : cases) {
    LayoutTransformCubit cubit;
    cubit.startDrag(box(10, 20, 100, 50), QStringLiteral("el"), QPointF(5, 6));
    for (const Step& s : c.steps) {
      cubit.updateDrag(s.delta, s.shift);
      EXPECT_EQ(cubit.state().dragOffset, s.offset) << c.name;
      EXPECT_EQ(cubit.state().axisLocked, s.shift) << c.name;
    }
    const auto result = cubit.endDrag(100, 50, 612, 792);
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(result->oldX, 10);
    // The new position is the start plus the last offset; the grab point (5, 6) passed to
    // startDrag does not enter into it.
    EXPECT_EQ(result->newX, 10 + c.steps.back().offset.x()) << c.name;
    EXPECT_EQ(result->newY, 20 + c.steps.back().offset.y()) << c.name;
    EXPECT_FALSE(cubit.state().isDragging);
  }
}

TEST(LayoutTransform, ADropKeepsATenthOfTheElementOnThePage) {
  struct Case {
    double dropX;
    double expected;
  };
  // An element 100 wide must keep 10 on the page of 612, so x ranges from 10 - 100 = -90 to 612 -
  // 10 = 602. Drops at 700 and -150 are pulled back to those limits; 600 and -90 itself stay as
  // they are.
  for (const Case c : {Case{700, 602}, Case{-150, -90}, Case{600, 600}, Case{-90, -90}}) {
    LayoutTransformCubit cubit;
    cubit.startDrag(box(100, 100, 100, 40), QStringLiteral("el"), {});
    // The element starts at x = 100, so the step is the wanted drop position less 100.
    cubit.updateDrag(QPointF(c.dropX - 100, 0), false);
    const auto result = cubit.endDrag(100, 40, 612, 792);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->newX, c.expected) << c.dropX;
    EXPECT_EQ(result->elementId, QStringLiteral("el"));
  }
}

TEST(LayoutTransform, IdleLockedAndAbsorbedGesturesRecordNothing) {
  LayoutTransformCubit cubit;
  EXPECT_FALSE(cubit.endDrag(10, 10, 612, 792));
  cubit.updateDrag(QPointF(5, 5), false);
  cubit.cancelDrag();
  // None of the calls made without a drag counts as a change, so the version has not moved.
  EXPECT_EQ(cubit.state().version, 0);

  LayoutElement locked = box(0, 0, 10, 10);
  locked.locked = true;
  cubit.startDrag(locked, locked.id, {});
  EXPECT_FALSE(cubit.state().isDragging);
  EXPECT_FALSE(cubit.nudge(locked, 4.5, 0, 612, 792));

  // Already at the right bound: the step is absorbed.
  const LayoutElement atBound = box(602, 10, 100, 10);
  EXPECT_FALSE(cubit.nudge(atBound, 4.5, 0, 612, 792));
  // 600 + 4.5 would be 604.5, past the bound of 602, so the result records the 2 points really
  // moved and not the step asked for.
  const auto partly = cubit.nudge(box(600, 10, 100, 10), 4.5, 0, 612, 792);
  ASSERT_TRUE(partly);
  EXPECT_EQ(*partly, (NudgeResult{QStringLiteral("el"), 600, 10, 602, 10}));

  // A cancelled drag leaves no result behind, and a new one starts afresh.
  cubit.startDrag(box(10, 10, 20, 20), QStringLiteral("el"), {});
  cubit.updateDrag(QPointF(50, 0), false);
  // Taken in mid-drag: cancelling there must raise the version, unlike the idle cancel above.
  const auto before = cubit.state().version;
  cubit.cancelDrag();
  EXPECT_GT(cubit.state().version, before);
  EXPECT_FALSE(cubit.state().isDragging);
  EXPECT_EQ(cubit.state().dragOffset, QPointF());
  EXPECT_FALSE(cubit.endDrag(20, 20, 612, 792));
}

struct Reported {
  std::vector<ResizeHandle> starts;
  std::vector<QRectF> bounds;
  int ends = 0;
  int cancels = 0;
};

// The callbacks hold a reference to the record, so it must outlive the overlay; the tests declare
// it first for that reason.
SelectionOverlayCallbacks recordInto(Reported& r) {
  return {.onResizeStart = [&r](ResizeHandle h) { r.starts.push_back(h); },
          .onResizeUpdate = [&r](double x, double y, double w, double h) { r.bounds.emplace_back(x, y, w, h); },
          .onResizeEnd = [&r] { ++r.ends; },
          .onResizeCancel = [&r] { ++r.cancels; }};
}

TEST(SelectionOverlay, HandleDragsFollowTheResizeRules) {
  struct Case {
    const char* name;
    LayoutElement element;
    ResizeHandle handle;
    bool alt;
    double zoom;
    std::vector<QPointF> moves;  // screen pixels
    QRectF expected;
  };
  const auto image = LayoutElementType::imageFrame;
  // Worked through: an image of 200 by 100 keeps 2:1, so 250 wide means 125 high. The left handle
  // holds the right edge at 110, so the minimum width of 18 puts x at 92. Alt moves both sides by
  // 10, making 120 from x = 90. At zoom 2 the steps total 40 by 20 pixels, or 20 by 10 on the
  // page. The image's top-left drag holds the corner at (300, 200), so 250 by 125 starts at (50,
  // 75).
  const Case cases[] = {
      {"image keeps its aspect", box(0, 0, 200, 100, image), ResizeHandle::bottomRight, false, 1, {{50, 0}}, {0, 0, 250, 125}},
      {"text frame does not", box(0, 0, 200, 100), ResizeHandle::bottomRight, false, 1, {{50, 0}}, {0, 0, 250, 100}},
      {"right handle stops at 18", box(10, 0, 100, 50), ResizeHandle::bottomRight, false, 1, {{-200, 0}}, {10, 0, 18, 50}},
      {"left handle keeps the right edge", box(10, 0, 100, 50), ResizeHandle::topLeft, false, 1, {{200, 0}},
       {92, 0, 18, 50}},
      {"Alt resizes about the centre", box(100, 100, 100, 50), ResizeHandle::bottomRight, true, 1, {{10, 0}},
       {90, 100, 120, 50}},
      {"steps add up at zoom 2", box(0, 0, 100, 50), ResizeHandle::bottomRight, false, 2, {{20, 10}, {20, 10}},
       {0, 0, 120, 60}},
      {"image's top-left corner keeps the opposite one", box(100, 100, 200, 100, image), ResizeHandle::topLeft,
       false, 1, {{-50, 0}}, {50, 75, 250, 125}},
      {"a zero zoom counts as one", box(0, 0, 100, 50), ResizeHandle::bottomRight, false, 0, {{10, 10}},
       {0, 0, 110, 60}},
  };
  for (const Case& c : cases) {
    Reported r;
    ElementSelectionOverlay overlay(recordInto(r));
    overlay.setElement(c.element);
    overlay.setZoom(c.zoom);
    overlay.startResize(c.handle, c.alt);
    for (QPointF m : c.moves) overlay.updateResize(m);
    overlay.endResize();
    // Stops the case here when nothing was reported, because back() on an empty vector is
    // undefined.
    ASSERT_FALSE(r.bounds.empty()) << c.name;
    EXPECT_EQ(r.bounds.back(), c.expected) << c.name;
    EXPECT_EQ(r.starts, std::vector<ResizeHandle>{c.handle}) << c.name;
    EXPECT_EQ(r.ends, 1) << c.name;
    EXPECT_FALSE(overlay.isResizing());
  }
}

TEST(SelectionOverlay, EscapeReportsTheStartAgainAndEndsNothing) {
  Reported r;
  ElementSelectionOverlay overlay(recordInto(r));
  overlay.setElement(box(10, 20, 100, 50));
  overlay.startResize(ResizeHandle::bottomRight, false);
  overlay.updateResize(QPointF(30, 30));
  overlay.cancelResize();
  // The live bounds had grown to 130 by 80. Reporting the start once more lets a listener that
  // followed them return to it without an end being signalled.
  EXPECT_EQ(r.bounds.back(), QRectF(10, 20, 100, 50));
  EXPECT_EQ(r.ends, 0);
  EXPECT_EQ(r.cancels, 1);
  EXPECT_EQ(overlay.liveBounds(), QRectF(10, 20, 100, 50));
}

TEST(SelectionOverlay, HandlesLabelAndBorderKeepTheirScreenSize) {
  ElementSelectionOverlay overlay;
  overlay.setElement(box(0, 0, 150, 72.44));
  overlay.setZoom(2);
  // 8 screen pixels are 4 page units at zoom 2, centred on the corner at (150, 72.44).
  EXPECT_EQ(overlay.handleRect(ResizeHandle::bottomRight), QRectF(148, 70.44, 4, 4));
  // Hit squares are 48 screen pixels, centred on the handle.
  EXPECT_EQ(overlay.handleHitRect(ResizeHandle::topLeft), QRectF(-12, -12, 24, 24));
  EXPECT_EQ(overlay.handleAt(QPointF(-11, 11)), ResizeHandle::topLeft);
  // A hit reaches 12 page units from the corner here; this point is 10 and 7.56 away. The middle
  // of the element, tested next, is out of reach.
  EXPECT_EQ(overlay.handleAt(QPointF(160, 80)), ResizeHandle::bottomRight);
  EXPECT_FALSE(overlay.handleAt(QPointF(75, 36)));
  // One page unit at zoom 2, so the line is 2 pixels wide on screen.
  EXPECT_EQ(overlay.borderWidth(), 1);
  EXPECT_EQ(ElementSelectionOverlay::cursorFor(ResizeHandle::topRight), Qt::SizeBDiagCursor);
  EXPECT_EQ(ElementSelectionOverlay::cursorFor(ResizeHandle::bottomRight), Qt::SizeFDiagCursor);

  overlay.startResize(ResizeHandle::bottomRight, false);
  EXPECT_EQ(overlay.sizeLabelText(), QStringLiteral("150.0 x 72.4"));
  EXPECT_EQ(overlay.sizeLabelFontSize(), 5);
  const QRectF label = overlay.sizeLabelRect();
  EXPECT_DOUBLE_EQ(label.bottom(), 72.44 + 12);  // 24 screen pixels below
  // Centred under the element at x = 75, the label is 80 page units wide, or 160 screen pixels.
  EXPECT_DOUBLE_EQ(label.left(), 75 - 40);

  LayoutElement locked = box(0, 0, 100, 100);
  locked.locked = true;
  ElementSelectionOverlay lockedOverlay;
  lockedOverlay.setElement(locked);
  // The point is exactly the bottom-right corner, where an unlocked element would offer its
  // handle. Template elements are refused in the same way below.
  EXPECT_FALSE(lockedOverlay.handleAt(QPointF(100, 100)));
  LayoutElement fromTemplate = box(0, 0, 100, 100);
  fromTemplate.isTemplateElement = true;
  ElementSelectionOverlay templateOverlay;
  templateOverlay.setElement(fromTemplate);
  EXPECT_FALSE(templateOverlay.handleAt(QPointF(100, 100)));

  // The border is painted for a locked element too, its handles not.
  QImage image(140, 140, QImage::Format_ARGB32);
  // A new QImage has undefined contents, and the last check relies on unpainted pixels being
  // transparent.
  image.fill(Qt::transparent);
  {
    // The inner scope destroys the painter, which ends painting before the pixels are read.
    QPainter painter(&image);
    // Moves the element's corners to (20, 20) and (120, 120), leaving room around the border for
    // anything drawn outside it.
    painter.translate(20, 20);
    lockedOverlay.paint(painter);
  }
  EXPECT_EQ(image.pixel(70, 20), 0xFF2196F3u);  // top edge
  EXPECT_EQ(image.pixel(120, 120), 0xFF2196F3u);  // bottom-right corner, no white handle
  // The middle stays clear: the overlay lays no tint over the element.
  EXPECT_EQ(qAlpha(image.pixel(70, 70)), 0);
}

}  // namespace
}  // namespace tellwick::page_layout
