// What the dialogs remember, without the screen: only presses in the editor
// area or the focus page place the pop-over, and a remembered selection
// serves only the document it was made in.

#include <gtest/gtest.h>

#include <QTest>

#include "features/editor/presentation/screens/controllers/dialogs_controller.h"

namespace tellwick::editor {
namespace {

TEST(DialogsControllerTest, OnlyPressesInTheAreaOrTheFocusPageAreRemembered) {
  QWidget window;
  auto* area = new QWidget(&window);
  auto* inArea = new QWidget(area);
  auto* focusPage = new QWidget(&window);
  auto* elsewhere = new QWidget(&window);
  for (QWidget* w : {area, inArea, focusPage, elsewhere}) w->resize(40, 40);
  // The three widgets stand side by side with gaps of 10 pixels, so a global position belongs to
  // at most one of them. inArea lies at the corner of area and shares its origin.
  area->move(0, 0);
  focusPage->move(50, 0);
  elsewhere->move(100, 0);
  window.resize(200, 60);
  window.show();
  DialogsController dialogs(DialogsController::Inputs{});
  dialogs.setUp(area, focusPage);
  EXPECT_FALSE(dialogs.lastPointerDownPosition());
  EXPECT_EQ(dialogs.namedStylesCubit(), nullptr);
  struct Case {
    const char* name;
    QWidget* target;
    bool recorded;
  };
  const Case cases[] = {{"elsewhere", elsewhere, false}, {"the area", area, true}, {"inside the area", inArea, true},
                        {"the focus page", focusPage, true}, {"elsewhere again", elsewhere, false}};
  std::optional<QPoint> last;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A press at the same local point in area and in inArea would have the same global position,
    // and a missed press would go unnoticed. The extra 3 gives (8, 7) instead of (5, 7).
    const QPoint at(5 + (c.target == inArea ? 3 : 0), 7);
    QTest::mousePress(c.target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(c.target, Qt::LeftButton, {}, at);
    // last keeps its value through a press elsewhere, so the check also proves that such a press
    // does not clear the remembered position.
    if (c.recorded) last = c.target->mapToGlobal(at);
    EXPECT_EQ(dialogs.lastPointerDownPosition(), last);
  }
  dialogs.tearDown();
  // After tearDown() a press in the area is no longer heard, and the position from before remains
  // readable.
  QTest::mousePress(area, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(dialogs.lastPointerDownPosition(), last);
}

TEST(DialogsControllerTest, ARememberedSelectionServesOnlyItsDocument) {
  DialogsController dialogs(DialogsController::Inputs{});
  EXPECT_FALSE(dialogs.selectionFor(QStringLiteral("d1")));
  const DocumentSelection selection(DocumentPosition::text("p", 1), DocumentPosition::text("p", 4));
  dialogs.rememberSelection(selection, QStringLiteral("d1"));
  EXPECT_EQ(dialogs.selectionFor(QStringLiteral("d1")), selection);
  EXPECT_FALSE(dialogs.selectionFor(QStringLiteral("d2")));
  // Having no document open counts as a different document, so the remembered selection is not
  // handed out.
  EXPECT_FALSE(dialogs.selectionFor(std::nullopt));
}

}  // namespace
}  // namespace tellwick::editor
