#pragma once

// The model of the home grid, free of widgets: its cells (series and loose
// projects in one sequence ordered by sort order), the responsive layout,
// the cell under a pointer, the auto-scroll step, and what a drop turns into.
//
// Projects and series share one sort-order space on the grid. Drag keys: a
// project tile carries its project id, a series card "series:" and its id.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "features/projects/bloc/projects_event.h"
#include "features/projects/domain/project_entity.h"
#include "features/series/domain/entities/series_entity.h"

namespace tellwick::projects {

struct ProjectHomeItem {
  ProjectEntity project;
  friend bool operator==(const ProjectHomeItem&, const ProjectHomeItem&) = default;
};

struct SeriesHomeItem {
  series::SeriesEntity series;
  int bookCount = 0;
  friend bool operator==(const SeriesHomeItem&, const SeriesHomeItem&) = default;
};

using HomeGridItem = std::variant<ProjectHomeItem, SeriesHomeItem>;

std::int64_t sortOrderOf(const HomeGridItem& item);
const std::string& idOf(const HomeGridItem& item);
bool isSeriesItem(const HomeGridItem& item);
// The key a drag of the item carries.
std::string dragKeyOf(const HomeGridItem& item);
// Whether the item is the one a drag with `key` carries.
bool matchesDragKey(const HomeGridItem& item, const std::string& key);

// Series first (in the list's order, with their counts, 0 when absent), then
// the projects that are not books of a series, sorted by the home's sort
// mode: manual by sort order, alphabetical by lower-cased title or series
// name, the date modes newest first (a series by its own created or changed
// stamp). Equal keys keep that build order.
std::vector<HomeGridItem> buildUnifiedGrid(const std::vector<ProjectEntity>& projects,
                                           const std::vector<series::SeriesEntity>& series,
                                           const std::set<std::string>& memberIds,
                                           const std::map<std::string, int>& bookCounts,
                                           ProjectSortMode mode = ProjectSortMode::manual);

inline constexpr double kGridPadding = 16;
inline constexpr double kGridSpacing = 16;
inline constexpr double kGridAspect = 1.5;     // cells are 1.5 times as wide as high
inline constexpr double kGridBottomSpace = 80;  // room for the floating button
inline constexpr double kAutoScrollZone = 60;
inline constexpr double kAutoScrollStep = 8;
inline constexpr int kAutoScrollIntervalMs = 16;

// 4 above 1200, 3 above 800, 2 above 500, else 1.
int gridColumnCount(double width);

struct GridMetrics {
  int columns = 1;
  double itemWidth = 0;
  double itemHeight = 0;
  int visibleCount = 0;
  friend bool operator==(const GridMetrics&, const GridMetrics&) = default;
};

GridMetrics gridMetrics(double width, int visibleCount);
// Top-left of cell `index`, in content coordinates.
double cellLeft(const GridMetrics& metrics, int index);
double cellTop(const GridMetrics& metrics, int index);
// Height of the whole content for `cellCount` cells.
double contentHeight(const GridMetrics& metrics, int cellCount);

// The insertion index under a pointer at (x, y) of the grid's view, with the
// view scrolled by `scrollOffset`; 0 without a usable layout.
int indexFromPointer(const GridMetrics& metrics, double x, double y, double scrollOffset);

// The new scroll offset for one auto-scroll tick with the pointer at height
// `y` of a view `viewportHeight` high, scrolled to `offset` within
// [minOffset, maxOffset]; none when the pointer is outside both edge zones.
std::optional<double> autoScrollTarget(double y, double viewportHeight, double offset, double minOffset,
                                       double maxOffset);

// Between two neighbours' sort orders: 1000 alone, 1000 before the first or
// after the last, else the truncated midpoint; none when no integer lies
// strictly between them.
std::optional<std::int64_t> midpointSortOrder(std::optional<std::int64_t> before, std::optional<std::int64_t> after);

using DropResult = std::variant<std::monostate, ReorderProjectEvent, BatchReorderProjectsEvent, ReorderSeriesEvent,
                                BatchReorderSeriesEvent>;

// What dropping the item with `key` at insertion index `index` of `items`
// sends. Renumbering, when no integer is left between the neighbours, covers
// every series of `allSeries` (in grid order) or every loose project of
// `allLooseProjects` (all of them in manual order, also those a search or
// filter hides), in steps of 1000; the other kind keeps its orders. An
// unknown or empty key sends nothing.
DropResult planDrop(const std::vector<HomeGridItem>& items, const std::vector<series::SeriesEntity>& allSeries,
                    const std::vector<ProjectEntity>& allLooseProjects, const std::string& key, int index);

}  // namespace tellwick::projects
