/*
 * Merges series and projects into one ordered list, converts between cells and pixels, and works
 * out the event for a drop. gridMetrics derives the cell size that the position functions share,
 * so they agree only when given the same metrics. planDrop takes the list and an insertion index,
 * asks midpointSortOrder for a value between the neighbours, and renumbers when there is none. No
 * state is kept between calls, and the caller has to dispatch the event it gets back.
 */
#include "features/projects/presentation/home_grid_item.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace tellwick::projects {

namespace {

constexpr char kSeriesPrefix[] = "series:";
// Length of the prefix without its terminating zero; the two must change together.
constexpr std::size_t kSeriesPrefixLength = 7;
// The gap leaves room for later drops: nine in a row directly after the item at 1000 fit before
// 2000 (1500, 1250, down to 1001), and the tenth needs renumbering.
constexpr std::int64_t kStep = 1000;

// Adds in 128 bits and clamps, so INT64_MAX plus 1000 stays INT64_MAX instead of overflowing.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  const __int128 sum = static_cast<__int128>(a) + b;
  if (sum > INT64_MAX) return INT64_MAX;
  if (sum < INT64_MIN) return INT64_MIN;
  return static_cast<std::int64_t>(sum);
}

// The position in the list becomes the order: a, b, c get 1000, 2000, 3000.
SortOrderChanges numbered(const std::vector<std::string>& ids) {
  SortOrderChanges changes;
  for (std::size_t j = 0; j < ids.size(); ++j) changes.emplace_back(ids[j], static_cast<std::int64_t>(j + 1) * kStep);
  return changes;
}

}  // namespace

std::int64_t sortOrderOf(const HomeGridItem& item) {
  return std::visit(
      [](const auto& v) {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, ProjectHomeItem>) return v.project.sortOrder;
        else return v.series.sortOrder;
      },
      item);
}

// The reference points into the item, so it must not outlive it.
const std::string& idOf(const HomeGridItem& item) {
  if (const auto* p = std::get_if<ProjectHomeItem>(&item)) return p->project.id;
  return std::get<SeriesHomeItem>(item).series.id;
}

bool isSeriesItem(const HomeGridItem& item) { return std::holds_alternative<SeriesHomeItem>(item); }

std::string dragKeyOf(const HomeGridItem& item) {
  return isSeriesItem(item) ? std::string(kSeriesPrefix) + idOf(item) : idOf(item);
}

// Compares ids without checking the kind, so it relies on a project and a series never sharing an
// id.
bool matchesDragKey(const HomeGridItem& item, const std::string& key) {
  return idOf(item) == key || std::string(kSeriesPrefix) + idOf(item) == key;
}

std::vector<HomeGridItem> buildUnifiedGrid(const std::vector<ProjectEntity>& projects,
                                           const std::vector<series::SeriesEntity>& series,
                                           const std::set<std::string>& memberIds,
                                           const std::map<std::string, int>& bookCounts, ProjectSortMode mode) {
  std::vector<HomeGridItem> items;
  for (const series::SeriesEntity& s : series) {
    const auto count = bookCounts.find(s.id);
    items.emplace_back(SeriesHomeItem{s, count == bookCounts.end() ? 0 : count->second});
  }
  for (const ProjectEntity& p : projects) {
    if (!memberIds.contains(p.id)) items.emplace_back(ProjectHomeItem{p});
  }
  switch (mode) {
    case ProjectSortMode::manual:
      // Stable, so that a series and a project both at 1000 don't swap places between rebuilds.
      std::stable_sort(items.begin(), items.end(),
                       [](const HomeGridItem& a, const HomeGridItem& b) { return sortOrderOf(a) < sortOrderOf(b); });
      break;
    case ProjectSortMode::alphabetical: {
      // Lower-cased once per item; a series sorts by its name, a project by its title.
      std::vector<std::pair<QString, HomeGridItem>> keyed;
      keyed.reserve(items.size());
      for (HomeGridItem& item : items) {
        const auto* p = std::get_if<ProjectHomeItem>(&item);
        const std::string& name = p ? p->project.title : std::get<SeriesHomeItem>(item).series.name;
        // The lower-cased copy is made before emplace_back moves the item, so name, which refers
        // into the item, is still intact when read.
        keyed.emplace_back(QString::fromStdString(name).toLower(), std::move(item));
      }
      // Compares the key alone, as the items have no ordering. The comparison goes by character
      // code, not by locale, so "é" comes after "z".
      std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      items.clear();
      for (auto& entry : keyed) items.push_back(std::move(entry.second));
      break;
    }
    case ProjectSortMode::lastModified:
    case ProjectSortMode::lastOpened:
    case ProjectSortMode::dateCreated: {
      // Newest first; a series is never opened itself, so its last change stands in.
      const auto instant = [mode](const HomeGridItem& item) -> DateTime {
        if (const auto* p = std::get_if<ProjectHomeItem>(&item)) {
          if (mode == ProjectSortMode::dateCreated) return p->project.createdAt;
          // A project without an opening time is placed by its last change.
          if (mode == ProjectSortMode::lastOpened) return p->project.lastOpenedAt.value_or(p->project.updatedAt);
          return p->project.updatedAt;
        }
        const series::SeriesEntity& s = std::get<SeriesHomeItem>(item).series;
        return mode == ProjectSortMode::dateCreated ? s.createdAt : s.updatedAt;
      };
      std::stable_sort(items.begin(), items.end(), [&instant](const HomeGridItem& a, const HomeGridItem& b) {
        return instant(a).isAfter(instant(b));
      });
      break;
    }
  }
  return items;
}

// The limits are exclusive: a width of exactly 1200 still gives 3 columns.
int gridColumnCount(double width) {
  if (width > 1200) return 4;
  if (width > 800) return 3;
  if (width > 500) return 2;
  return 1;
}

// A width of 832 gives 3 columns of (832 - 32 - 32) / 3 = 256, about 170.7 high. Too narrow a
// width gives cells of size 0, which indexFromPointer rejects.
GridMetrics gridMetrics(double width, int visibleCount) {
  GridMetrics m;
  m.columns = gridColumnCount(width);
  m.itemWidth = std::max(0.0, (width - 2 * kGridPadding - (m.columns - 1) * kGridSpacing) / m.columns);
  m.itemHeight = m.itemWidth / kGridAspect;
  m.visibleCount = visibleCount;
  return m;
}

double cellLeft(const GridMetrics& m, int index) {
  return kGridPadding + (index % m.columns) * (m.itemWidth + kGridSpacing);
}

double cellTop(const GridMetrics& m, int index) {
  return kGridPadding + (index / m.columns) * (m.itemHeight + kGridSpacing);
}

double contentHeight(const GridMetrics& m, int cellCount) {
  // Rounds up: 7 cells in 3 columns take (7 + 2) / 3 = 3 rows.
  const int rows = cellCount == 0 ? 0 : (cellCount + m.columns - 1) / m.columns;
  const double cells = rows == 0 ? 0 : rows * m.itemHeight + (rows - 1) * kGridSpacing;
  return 2 * kGridPadding + cells + kGridBottomSpace;
}

int indexFromPointer(const GridMetrics& m, double x, double y, double scrollOffset) {
  if (m.itemWidth <= 0 || m.itemHeight <= 0 || m.visibleCount == 0) return 0;
  // A cell and the gap after it form one slot, so a pointer in the gap belongs to the cell on its
  // left; the row below works likewise.
  const int column = std::clamp(static_cast<int>(std::floor((x - kGridPadding) / (m.itemWidth + kGridSpacing))), 0,
                                m.columns - 1);
  // One past the last full or partial row, so that pointing below the cells appends. With 7 cells
  // in 3 columns, row 3 and column 1 give 10, clamped to 7.
  const int lastRow = (m.visibleCount + m.columns - 1) / m.columns;
  const int row = std::clamp(
      static_cast<int>(std::floor((y + scrollOffset - kGridPadding) / (m.itemHeight + kGridSpacing))), 0, lastRow);
  return std::clamp(row * m.columns + column, 0, m.visibleCount);
}

std::optional<double> autoScrollTarget(double y, double viewportHeight, double offset, double minOffset,
                                       double maxOffset) {
  double target;
  if (y < kAutoScrollZone) {
    // The step grows towards the edge: 0 at 60, 4 at 30, 8 at 0, and more once the pointer is
    // above the view.
    target = offset - (1 - y / kAutoScrollZone) * kAutoScrollStep;
  } else if (y > viewportHeight - kAutoScrollZone) {
    target = offset + (1 - (viewportHeight - y) / kAutoScrollZone) * kAutoScrollStep;
  } else {
    return std::nullopt;
  }
  // The inner max keeps the range valid for clamp when maxOffset is below minOffset.
  return std::clamp(target, minOffset, std::max(minOffset, maxOffset));
}

std::optional<std::int64_t> midpointSortOrder(std::optional<std::int64_t> before, std::optional<std::int64_t> after) {
  if (!before && !after) return kStep;
  if (!before) return saturatingAdd(*after, -kStep);
  if (!after) return saturatingAdd(*before, kStep);
  // Wide arithmetic: the sum of two large orders must not overflow.
  const auto m = static_cast<std::int64_t>((static_cast<__int128>(*before) + *after) / 2);
  // Both sides are tested because the division truncates towards zero: 1000 and 1001 give 1000,
  // the lower neighbour, while -3 and -2 give -2, the upper one.
  if (m == *before || m == *after) return std::nullopt;
  return m;
}

// The index counts cells without the dragged one. With A, B, C at 1000, 2000, 3000, dropping A at
// index 1 puts it between B and C, at 2500.
DropResult planDrop(const std::vector<HomeGridItem>& items, const std::vector<series::SeriesEntity>& allSeries,
                    const std::vector<ProjectEntity>& allLooseProjects, const std::string& key, int index) {
  if (key.empty()) return std::monostate{};
  const bool seriesDrag = key.rfind(kSeriesPrefix, 0) == 0;
  const std::string id = seriesDrag ? key.substr(kSeriesPrefixLength) : key;
  if (id.empty()) return std::monostate{};

  std::vector<const HomeGridItem*> others;
  for (const HomeGridItem& item : items) {
    if (idOf(item) != id) others.push_back(&item);
  }
  const int k = std::clamp(index, 0, static_cast<int>(others.size()));
  const std::optional<std::int64_t> before =
      k >= 1 ? std::optional<std::int64_t>(sortOrderOf(*others[k - 1])) : std::nullopt;
  const std::optional<std::int64_t> after =
      k < static_cast<int>(others.size()) ? std::optional<std::int64_t>(sortOrderOf(*others[k])) : std::nullopt;
  const std::optional<std::int64_t> next = midpointSortOrder(before, after);

  if (seriesDrag) {
    const bool known = std::any_of(allSeries.begin(), allSeries.end(), [&](const auto& s) { return s.id == id; });
    if (!known) return std::monostate{};
    if (next) return ReorderSeriesEvent(id, *next);
    std::vector<std::string> list;
    // Counts the series ahead of the drop position, which is the dragged one's place in a list
    // without projects. For S1, P1, S2 and k = 2 it is 1.
    std::size_t n = 0;
    for (int i = 0; i < static_cast<int>(others.size()); ++i) {
      if (!isSeriesItem(*others[i])) continue;
      list.push_back(idOf(*others[i]));
      if (i < k) ++n;
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(n, list.size())), id);
    return BatchReorderSeriesEvent(numbered(list));
  }

  const bool shown = std::any_of(items.begin(), items.end(),
                                 [&](const HomeGridItem& item) { return !isSeriesItem(item) && idOf(item) == id; });
  if (!shown) return std::monostate{};
  if (next) return ReorderProjectEvent(id, *next);

  // Every loose project takes part, the hidden ones too; the dragged one
  // goes right after the last project shown before the drop position.
  std::vector<std::string> list;
  std::size_t original = 0;
  for (const ProjectEntity& p : allLooseProjects) {
    if (p.id == id) {
      // The number of ids ahead of the dragged project, kept as its place if no shown project can
      // anchor it.
      original = list.size();
      continue;
    }
    list.push_back(p.id);
  }
  auto positionOf = [&](const std::string& projectId) -> std::optional<std::size_t> {
    const auto it = std::find(list.begin(), list.end(), projectId);
    if (it == list.end()) return std::nullopt;
    return static_cast<std::size_t>(it - list.begin());
  };
  std::optional<std::size_t> n;
  // Searches backwards for the nearest anchor. If the full list is A, H, B with H hidden, a drop
  // between A and B gives A, dragged, H, B.
  for (int i = k - 1; i >= 0 && !n; --i) {
    if (isSeriesItem(*others[i])) continue;
    if (auto p = positionOf(idOf(*others[i]))) n = *p + 1;
  }
  // Reached without a result only if no listed project precedes the drop; then it goes right
  // before the next one that follows.
  for (int i = k; i < static_cast<int>(others.size()) && !n; ++i) {
    if (isSeriesItem(*others[i])) continue;
    if (auto p = positionOf(idOf(*others[i]))) n = *p;
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(n.value_or(original), list.size())), id);
  return BatchReorderProjectsEvent(numbered(list));
}

}  // namespace tellwick::projects
