/*
 * Checks the small state holders behind the page view: selection, clipboard and grid. Each test
 * calls a holder's methods in sequence and compares the state it then exposes, so the order of the
 * calls within a test matters. The selection test also counts emitted states, and the clipboard is
 * given its own id maker and clock so that pasted elements are predictable.
 */
#include <gmock/gmock.h>

#include "features/page_layout/presentation/cubit/layout_view_cubits.h"

namespace tellwick::page_layout {
namespace {

// Counts the states a holder emits.
template <class Holder>
struct Emits {
  // The listener captures this, so the object must stay where it was built. count is declared
  // before subscription and is therefore already zero when listening begins.
  explicit Emits(Holder& holder) : subscription(holder.stream().listen([this](const auto&) { ++count; })) {}
  int count = 0;
  Subscription subscription;
};

TEST(LayoutSelection, OneElementAtATimeAndOnlyRealChangesEmit) {
  LayoutSelectionCubit selection;
  Emits emits(selection);
  selection.startResize(ResizeHandle::topLeft);  // nothing selected
  selection.endResize();
  selection.deselect();
  EXPECT_EQ(emits.count, 0);

  selection.select(QStringLiteral("a"));
  selection.select(QStringLiteral("a"));
  EXPECT_EQ(emits.count, 1);
  selection.startResize(ResizeHandle::bottomRight);
  EXPECT_TRUE(selection.state().isResizing);
  EXPECT_EQ(selection.state().activeHandle, ResizeHandle::bottomRight);
  // The same id was ignored above, but here it closes a running resize, which is a real change and
  // emits.
  selection.select(QStringLiteral("a"));  // ends the gesture
  EXPECT_FALSE(selection.state().isResizing);
  EXPECT_FALSE(selection.state().activeHandle);
  selection.endResize();
  selection.select(QStringLiteral("b"));
  EXPECT_EQ(selection.state().selectedIds, QStringList{QStringLiteral("b")});
  // The four are the first select, startResize, the select that ended the gesture, and the select
  // of "b". The endResize in between found nothing to end.
  EXPECT_EQ(emits.count, 4);
  EXPECT_EQ(selection.state().version, 4);
  EXPECT_EQ(toString(ResizeHandle::middleLeft), QStringLiteral("ResizeHandle.middleLeft"));
  EXPECT_TRUE(isLeftHandle(ResizeHandle::middleLeft) && !isTopHandle(ResizeHandle::middleLeft));
}

class ClipboardTest : public ::testing::Test {
 protected:
  // ids is declared after the clipboard and so is initialised later; the id maker may be called
  // only once the fixture is fully built.
  LayoutClipboardCubit clipboard{[this] { return QStringLiteral("new-%1").arg(++ids); },
                                 [] { return DateTime::utc(2031, 3, 5); }};
  int ids = 0;
  // Sets the lock and the template link on purpose, since a pasted copy must shed them while
  // keeping style and z index.
  static LayoutElement source() {
    LayoutElement e;
    e.id = QStringLiteral("src");
    e.pageId = QStringLiteral("pg1");
    e.projectId = QStringLiteral("p1");
    e.type = LayoutElementType::shapeRect;
    e.x = 100;
    e.y = 50;
    e.width = 20;
    e.height = 30;
    e.zIndex = 5;
    e.locked = true;
    e.isTemplateElement = true;
    e.templateElementId = QStringLiteral("tmpl::t::0");
    e.styleJson = QStringLiteral(R"({"fillColorHex":"FF00FF00"})");
    return e;
  }
};

TEST_F(ClipboardTest, PastesStepTenPointsEachAndANewCopyStartsOver) {
  clipboard.copy({source()});
  std::vector<double> xs;
  for (int i = 0; i < 3; ++i) {
    const auto made = clipboard.paste(QStringLiteral("pg2"), QStringLiteral("p1"));
    ASSERT_EQ(made.size(), 1u);
    xs.push_back(made[0].x);
    // The shift grows with each paste, 10, 20, then 30 points on both axes, always measured from
    // the copied element.
    EXPECT_EQ(made[0].y, 50 + 10 * (i + 1));
    EXPECT_EQ(made[0].id, QStringLiteral("new-%1").arg(i + 1));
    EXPECT_EQ(made[0].pageId, QStringLiteral("pg2"));
    EXPECT_FALSE(made[0].locked);
    EXPECT_FALSE(made[0].isTemplateElement);
    EXPECT_FALSE(made[0].templateElementId);
    EXPECT_EQ(made[0].styleJson, source().styleJson);
    EXPECT_EQ(made[0].zIndex, 5);
  }
  EXPECT_EQ(xs, (std::vector<double>{110, 120, 130}));
  // A duplicate neither replaces the clipboard nor moves the next paste.
  EXPECT_EQ(clipboard.duplicate({source()}, QStringLiteral("pg1"), QStringLiteral("p1"))[0].x, 110);
  EXPECT_EQ(clipboard.paste(QStringLiteral("pg1"), QStringLiteral("p1"))[0].x, 140);
  // Cutting returns the ids it took and restarts the steps as copying does, so the following paste
  // is back at 110.
  EXPECT_EQ(clipboard.cut({source()}), QStringList{QStringLiteral("src")});
  EXPECT_EQ(clipboard.paste(QStringLiteral("pg1"), QStringLiteral("p1"))[0].x, 110);
}

TEST_F(ClipboardTest, EmptyCallsChangeNothingAndACopiedFlowFrameStartsItsOwnChain) {
  EXPECT_TRUE(clipboard.paste(QStringLiteral("pg"), QStringLiteral("p1")).empty());
  EXPECT_TRUE(clipboard.cut({}).empty());
  clipboard.copy({});
  EXPECT_EQ(clipboard.state(), LayoutClipboardState{});

  // The chain id sits inside styleJson, so for a flow frame that text is partly rewritten: the
  // chain is new and the order returns to 0, but the source document stays.
  LayoutElement flow = source();
  flow.type = LayoutElementType::flowContent;
  flow.flowOrder = 3;
  flow.styleJson = QStringLiteral(R"({"flowChainId":"chain-1","sourceDocumentId":"d1"})");
  const auto made = clipboard.duplicate({flow}, QStringLiteral("pg"), QStringLiteral("p1"));
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].flowOrder, 0);
  ASSERT_TRUE(made[0].flowChainId());
  EXPECT_NE(*made[0].flowChainId(), QStringLiteral("chain-1"));
  EXPECT_EQ(made[0].sourceDocumentId(), QStringLiteral("d1"));
}

TEST(LayoutGrid, StartsHiddenAtAQuarterInchAndTogglesOneFieldAtATime) {
  LayoutGridCubit grid;
  EXPECT_EQ(grid.state(), LayoutGridState{});
  // With 72 points to the inch, a quarter is 18 and a half, checked at the end, 36.
  EXPECT_EQ(gridSpacingPoints(grid.state().gridSpacing), 18);
  grid.toggleGrid();
  grid.setGridSpacing(GridSpacing::eighth);
  EXPECT_EQ(grid.state(), (LayoutGridState{true, GridSpacing::eighth, false}));
  grid.toggleRulers();
  grid.toggleGrid();
  // Hiding the grid keeps the chosen spacing, and the rulers are switched independently of it.
  EXPECT_EQ(grid.state(), (LayoutGridState{false, GridSpacing::eighth, true}));
  const std::vector<std::pair<GridSpacing, QString>> labels = {
      {GridSpacing::eighth, QStringLiteral("1/8\"")}, {GridSpacing::quarter, QStringLiteral("1/4\"")},
      {GridSpacing::half, QStringLiteral("1/2\"")}};
  for (const auto& [spacing, label] : labels) EXPECT_EQ(gridSpacingLabel(spacing), label);
  EXPECT_EQ(gridSpacingPoints(GridSpacing::half), 36);
}

}  // namespace
}  // namespace tellwick::page_layout
