/*
 * Checks the arithmetic behind the home grid without any widget: sort orders, columns and cells,
 * scrolling near an edge, and the result of a drop. Series and loose projects are merged into one
 * list by sort order, a pointer position gives an index, and planDrop turns a dragged key and an
 * index into an event. A moved item takes an order between its new neighbours if an integer is
 * free there; otherwise the items of its own kind are renumbered in steps of 1000.
 */
#include <gtest/gtest.h>

#include "features/projects/presentation/home_grid_item.h"

namespace tellwick::projects {
namespace {

ProjectEntity project(const std::string& id, std::int64_t order) {
  ProjectEntity p;
  p.id = id;
  p.title = id;
  p.sortOrder = order;
  return p;
}

series::SeriesEntity seriesOf(const std::string& id, std::int64_t order) {
  series::SeriesEntity s;
  s.id = id;
  s.name = id;
  s.sortOrder = order;
  return s;
}

// A project gives its bare id and a series its id after "series:", so one list of strings shows
// both order and kind.
std::vector<std::string> ids(const std::vector<HomeGridItem>& items) {
  std::vector<std::string> out;
  for (const HomeGridItem& item : items) out.push_back(dragKeyOf(item));
  return out;
}

TEST(HomeGridModel, MidpointBetweenNeighbours) {
  using O = std::optional<std::int64_t>;
  struct Case {
    const char* name;
    O before, after, expected;
  };
  // With one neighbour the result lies 1000 beyond it: 500 gives -500. With two it must lie
  // strictly between them, so -1 and 0 give nothing, although (-1 + 0) / 2 truncates to 0. Near
  // INT64_MAX the sum of both neighbours would overflow, so it cannot be the way to the midpoint.
  const std::vector<Case> cases = {
      {"alone", {}, {}, 1000},
      {"before the first", {}, 500, -500},
      {"after the last", 7000, {}, 8000},
      {"room between", 1000, 3000, 2000},
      {"truncated midpoint", 1000, 1004, 1002},
      {"negative neighbours", -3, -1, -2},
      {"no room, adjacent", 1000, 1001, {}},
      {"no room, equal", 2000, 2000, {}},
      {"no room across zero", -1, 0, {}},
      {"huge orders do not overflow", INT64_MAX - 2, INT64_MAX, INT64_MAX - 1},
      {"past the end saturates", INT64_MAX - 10, {}, INT64_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(midpointSortOrder(c.before, c.after), c.expected);
  }
}

TEST(HomeGridModel, ColumnsAndPointerIndex) {
  struct Case {
    double width;
    int columns;
  };
  // Each limit belongs to the smaller count: 500 is still one column and 500.5 already two.
  for (const Case& c : {Case{500, 1}, Case{500.5, 2}, Case{800, 2}, Case{801, 3}, Case{1200, 3}, Case{1201, 4}}) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(gridColumnCount(c.width), c.columns);
  }
  // 3 columns of (1000 - 32 - 32) / 3 = 312 by 208, five items shown.
  const GridMetrics m = gridMetrics(1000, 5);
  struct Pointer {
    const char* name;
    double x, y, scroll;
    int index;
  };
  // With gaps of 16 a cell repeats every 328 across and 224 down. The point (900, 300) is in
  // column 2 of row 1, so 1 * 3 + 2 = 5, the place after the last item. Scrolling by 224 moves the
  // first cell's point down one row, to index 3.
  const std::vector<Pointer> pointers = {
      {"first cell", 20, 20, 0, 0},
      {"above and left of the grid", -50, -80, 0, 0},
      {"second row, third column", 900, 300, 0, 5},
      {"right of the last column", 5000, 20, 0, 2},
      {"below the last row gives the end", 20, 5000, 0, 5},
      {"scrolled one row down", 20, 20, 224, 3},
  };
  for (const Pointer& p : pointers) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(indexFromPointer(m, p.x, p.y, p.scroll), p.index);
  }
  EXPECT_EQ(indexFromPointer(gridMetrics(1000, 0), 500, 500, 0), 0);
}

TEST(HomeGridModel, AutoScrollSpeedFallsOffTowardsTheEdgeZone) {
  struct Case {
    const char* name;
    double y, offset;
    std::optional<double> target;
  };
  const std::vector<Case> cases = {
      {"30 below the top scrolls up by 4", 30, 100, 96},
      {"at the top edge itself by 8", 0, 100, 92},
      {"60 above the grid by 16", -60, 100, 84},
      {"exactly 60 from the top does not scroll", 60, 100, {}},
      {"clamped at the start", 30, 2, 0},
      {"near the bottom scrolls down", 570, 100, 104},
      {"clamped at the end", 599, 498, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(autoScrollTarget(c.y, 600, c.offset, 0, 500), c.target);
  }
}

TEST(HomeGridModel, SeriesAndLooseProjectsShareOneOrder) {
  const std::vector<ProjectEntity> projects = {project("p1", 2000), project("book", 500), project("p2", 1000)};
  const std::vector<series::SeriesEntity> series = {seriesOf("s1", 1500), seriesOf("s2", 1000)};
  // "book" belongs to a series, so it is left out although its order of 500 would put it first.
  // The last argument holds book counts, and s2, which is not in it, counts 0.
  const auto items = buildUnifiedGrid(projects, series, {"book"}, {{"s1", 2}});
  // Equal orders keep the build order: series before projects.
  EXPECT_EQ(ids(items), (std::vector<std::string>{"series:s2", "p2", "series:s1", "p1"}));
  EXPECT_EQ(std::get<SeriesHomeItem>(items[2]).bookCount, 2);
  EXPECT_EQ(std::get<SeriesHomeItem>(items[0]).bookCount, 0);
}

TEST(HomeGridModel, DropBecomesTheRightEvent) {
  const std::vector<series::SeriesEntity> series = {seriesOf("s1", 1001)};
  // The full list goes to planDrop beside the shown items, because renumbering must also cover
  // projects the search hides.
  const std::vector<ProjectEntity> loose = {project("a", 1000), project("hidden", 1500), project("b", 2000),
                                            project("c", 3000)};
  // What the grid shows under a search that hides "hidden".
  const auto items =
      buildUnifiedGrid({project("a", 1000), project("b", 2000), project("c", 3000)}, series, {}, {});
  ASSERT_EQ(ids(items), (std::vector<std::string>{"a", "series:s1", "b", "c"}));

  struct Case {
    const char* name;
    std::string key;
    int index;
    DropResult expected;
  };
  // The index counts places after the dragged item is taken out. Without "a" the list is s1, b, c,
  // so index 2 lies between 2000 and 3000 and gives 2500. Without "b", index 2 lies between 1001
  // and 3000, and the midpoint truncates to 2000.
  const std::vector<Case> cases = {
      {"between two projects", "a", 2, ReorderProjectEvent("a", 2500)},
      {"before the first", "c", 0, ReorderProjectEvent("c", 0)},
      {"after the last", "a", 3, ReorderProjectEvent("a", 4000)},
      {"back where it was", "b", 2, ReorderProjectEvent("b", 2000)},
      {"index beyond the end is clamped", "a", 99, ReorderProjectEvent("a", 4000)},
      {"series with room", "series:s1", 3, ReorderSeriesEvent("s1", 4000)},
      // a (1000) and s1 (1001) leave no room: every loose project is renumbered,
      // the hidden one too, and the series keeps its order.
      {"no room renumbers all loose projects", "c", 1,
       BatchReorderProjectsEvent({{"a", 1000}, {"c", 2000}, {"hidden", 3000}, {"b", 4000}})},
      {"series before the first", "series:s1", 0, ReorderSeriesEvent("s1", 0)},
      {"unknown series", "series:zz", 1, std::monostate{}},
      {"unknown project", "zz", 1, std::monostate{}},
      {"empty key", "", 1, std::monostate{}},
      {"empty series id", "series:", 1, std::monostate{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(planDrop(items, series, loose, c.key, c.index), c.expected);
  }

  // Two series at 1000 and 1001 with a project between: renumbering the
  // series alone, in the new order.
  const std::vector<series::SeriesEntity> tight = {seriesOf("x", 1000), seriesOf("y", 1001), seriesOf("z", 5000)};
  const auto seriesItems = buildUnifiedGrid({}, tight, {}, {});
  // With z taken out, index 1 falls between x at 1000 and y at 1001. No integer is free there, so
  // all three series are renumbered.
  EXPECT_EQ(planDrop(seriesItems, tight, {}, "series:z", 1),
            DropResult(BatchReorderSeriesEvent({{"x", 1000}, {"z", 2000}, {"y", 3000}})));
}

}  // namespace
}  // namespace tellwick::projects
