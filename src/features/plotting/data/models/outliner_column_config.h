#pragma once

// The outliner's columns and one project's column settings: which columns
// show, in which order, how wide, and the sort. The stored text is JSON in a
// fixed key order with widths as floating-point numbers; a text that cannot
// be read in every part gives the defaults as a whole.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellwick::plotting {

// Declared order is the default column order and the order in which the
// picker appends columns a stored order lacks.
enum class OutlinerColumn {
  title,
  type,
  synopsis,
  status,
  label,
  tags,
  wordCount,
  targetWordCount,
  progress,
  sectionType,
  includeInCompile,
  pov,
  createdDate,
  modifiedDate,
};

inline constexpr int kOutlinerColumnCount = 14;

const std::vector<OutlinerColumn>& allOutlinerColumns();
// The stored id, equal to the value's name: "wordCount".
const char* outlinerColumnId(OutlinerColumn column);
std::optional<OutlinerColumn> outlinerColumnFromId(std::string_view id);
// The header's text: "Words".
const char* outlinerColumnLabel(OutlinerColumn column);
double outlinerColumnDefaultWidth(OutlinerColumn column);

class OutlinerColumnConfig {
 public:
  std::vector<std::string> columnOrder;     // may hold unknown ids and lack known ones
  std::vector<std::string> visibleColumns;  // a set, in insertion order
  std::map<std::string, double> columnWidths;
  std::optional<std::string> sortColumnId;  // none keeps the binder order
  bool sortAscending = true;

  static OutlinerColumnConfig defaults();
  // Never fails: any part of the wrong kind gives the defaults.
  static OutlinerColumnConfig fromJson(std::string_view text);
  std::string toJson() const;

  // A field left out keeps its value, so a set sort column stays set.
  struct Changes {
    std::optional<std::vector<std::string>> columnOrder{};
    std::optional<std::vector<std::string>> visibleColumns{};
    std::optional<std::map<std::string, double>> columnWidths{};
    std::optional<std::string> sortColumnId{};
    std::optional<bool> sortAscending{};
  };
  OutlinerColumnConfig copyWith(const Changes& changes) const;

  // The column named by sortColumnId; none when unset or unknown.
  std::optional<OutlinerColumn> sortColumn() const;
  // The known columns of the order that are visible, Title always first.
  std::vector<OutlinerColumn> resolveVisibleColumns() const;
  // The widths of known columns.
  std::map<OutlinerColumn, double> resolvedWidths() const;
  bool isVisible(std::string_view id) const;

  friend bool operator==(const OutlinerColumnConfig&, const OutlinerColumnConfig&) = default;
};

}  // namespace tellwick::plotting
