/*
 * Holds the fixed table of outliner columns and the writer's settings over it: order, visibility,
 * widths and sorting. Settings keep columns as text ids, which are turned into OutlinerColumn
 * values only when resolved, so an unknown id survives a load and save but is never shown. Reading
 * is all or nothing, with one malformed part giving the defaults for everything.
 */
#include "features/plotting/data/models/outliner_column_config.h"

#include <algorithm>
#include <array>

#include "platform/json/json.h"

namespace tellwick::plotting {

namespace {

struct ColumnInfo {
  OutlinerColumn column;
  const char* id;
  const char* label;
  double width;
};

// Rows must follow the enum's order, because infoOf uses the enum value as the index. The same
// order is the default column order. A row left out still compiles and leaves a null id at the
// end, which the id lookup would then read. The ids are written into stored settings, so changing
// one makes saved columns unrecognised.
constexpr std::array<ColumnInfo, kOutlinerColumnCount> kColumns{{
    {OutlinerColumn::title, "title", "Title", 200},
    {OutlinerColumn::type, "type", "Type", 80},
    {OutlinerColumn::synopsis, "synopsis", "Synopsis", 300},
    {OutlinerColumn::status, "status", "Status", 100},
    {OutlinerColumn::label, "label", "Label", 100},
    {OutlinerColumn::tags, "tags", "Tags", 160},
    {OutlinerColumn::wordCount, "wordCount", "Words", 80},
    {OutlinerColumn::targetWordCount, "targetWordCount", "Target", 80},
    {OutlinerColumn::progress, "progress", "Progress", 100},
    {OutlinerColumn::sectionType, "sectionType", "Section", 100},
    {OutlinerColumn::includeInCompile, "includeInCompile", "Compile", 80},
    {OutlinerColumn::pov, "pov", "POV", 120},
    {OutlinerColumn::createdDate, "createdDate", "Created", 130},
    {OutlinerColumn::modifiedDate, "modifiedDate", "Modified", 130},
}};

const ColumnInfo& infoOf(OutlinerColumn column) { return kColumns[static_cast<std::size_t>(column)]; }

// Keeps the first occurrence and its position, so a, b, a becomes a, b.
void addOnce(std::vector<std::string>& set, std::string id) {
  if (std::find(set.begin(), set.end(), id) == set.end()) set.push_back(std::move(id));
}

// The elements of an array of texts; none when it is not one.
std::optional<std::vector<std::string>> stringArray(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(value.size());
  for (const Json& element : value) {
    // One element of another type rejects the whole array; nothing is skipped or converted.
    if (!element.is_string()) return std::nullopt;
    out.push_back(element.get<std::string>());
  }
  return out;
}

// The stored text's settings, or none at the first part of the wrong kind.
std::optional<OutlinerColumnConfig> readConfig(const Json& root) {
  if (!root.is_object()) return std::nullopt;
  // Starting from the defaults means an absent key keeps its default value.
  OutlinerColumnConfig config = OutlinerColumnConfig::defaults();
  // A key holding null counts as absent. The returned pointer refers into root and is valid only
  // as long as it.
  const auto present = [&root](const char* key) -> const Json* {
    const auto it = root.find(key);
    return it == root.end() || it->is_null() ? nullptr : &*it;
  };
  if (const Json* order = present("columnOrder")) {
    auto ids = stringArray(*order);
    if (!ids) return std::nullopt;
    config.columnOrder = std::move(*ids);
  }
  if (const Json* visible = present("visibleColumns")) {
    auto ids = stringArray(*visible);
    if (!ids) return std::nullopt;
    // The defaults are already in the list and would otherwise stay visible beside the stored ids.
    config.visibleColumns.clear();
    for (auto& id : *ids) addOnce(config.visibleColumns, std::move(id));
  }
  if (const Json* widths = present("columnWidths")) {
    if (!widths->is_object()) return std::nullopt;
    // Widths are kept for unknown ids too, and whole numbers are accepted, so 120 is read as
    // 120.0. The values are not checked against a range.
    for (auto it = widths->begin(); it != widths->end(); ++it) {
      if (!it->is_number()) return std::nullopt;
      config.columnWidths[it.key()] = it->get<double>();
    }
  }
  if (const Json* sort = present("sortColumnId")) {
    if (!sort->is_string()) return std::nullopt;
    config.sortColumnId = sort->get<std::string>();
  }
  if (const Json* ascending = present("sortAscending")) {
    if (!ascending->is_boolean()) return std::nullopt;
    config.sortAscending = ascending->get<bool>();
  }
  return config;
}

}  // namespace

const std::vector<OutlinerColumn>& allOutlinerColumns() {
  // Built on the first call and kept for the life of the program, so callers may hold on to the
  // reference.
  static const std::vector<OutlinerColumn> all = [] {
    std::vector<OutlinerColumn> out;
    for (const ColumnInfo& info : kColumns) out.push_back(info.column);
    return out;
  }();
  return all;
}

const char* outlinerColumnId(OutlinerColumn column) { return infoOf(column).id; }

std::optional<OutlinerColumn> outlinerColumnFromId(std::string_view id) {
  // The match is exact, including case: "wordCount" is found, "wordcount" gives none.
  for (const ColumnInfo& info : kColumns) {
    if (id == info.id) return info.column;
  }
  return std::nullopt;
}

const char* outlinerColumnLabel(OutlinerColumn column) { return infoOf(column).label; }

double outlinerColumnDefaultWidth(OutlinerColumn column) { return infoOf(column).width; }

OutlinerColumnConfig OutlinerColumnConfig::defaults() {
  OutlinerColumnConfig config;
  for (const ColumnInfo& info : kColumns) config.columnOrder.emplace_back(info.id);
  config.visibleColumns = {"title", "synopsis", "status", "label", "wordCount", "pov"};
  return config;
}

// Does not report failure. Text that does not parse, or a part of the wrong kind such as
// "sortAscending": "yes", gives the defaults even if the other parts are well formed.
OutlinerColumnConfig OutlinerColumnConfig::fromJson(std::string_view text) {
  auto parsed = parseJson(text);
  if (!parsed) return defaults();
  return readConfig(parsed.value()).value_or(defaults());
}

std::string OutlinerColumnConfig::toJson() const {
  Json root = Json::object();
  root["columnOrder"] = columnOrder;
  root["visibleColumns"] = visibleColumns;
  Json widths = Json::object();
  // Written as floating-point numbers, 120.0 rather than 120.
  for (const auto& [id, width] : columnWidths) widths[id] = static_cast<double>(width);
  root["columnWidths"] = std::move(widths);
  // Left out when no sort column is set, and readConfig then keeps the default for it.
  if (sortColumnId) root["sortColumnId"] = *sortColumnId;
  root["sortAscending"] = sortAscending;
  return dumpJson(root);
}

// A change left unset keeps the current value. Visible ids pass through addOnce again, so the list
// stays free of duplicates here as it does when read.
OutlinerColumnConfig OutlinerColumnConfig::copyWith(const Changes& changes) const {
  OutlinerColumnConfig copy = *this;
  if (changes.columnOrder) copy.columnOrder = *changes.columnOrder;
  if (changes.visibleColumns) {
    copy.visibleColumns.clear();
    for (const auto& id : *changes.visibleColumns) addOnce(copy.visibleColumns, id);
  }
  if (changes.columnWidths) copy.columnWidths = *changes.columnWidths;
  if (changes.sortColumnId) copy.sortColumnId = changes.sortColumnId;
  if (changes.sortAscending) copy.sortAscending = *changes.sortAscending;
  return copy;
}

std::optional<OutlinerColumn> OutlinerColumnConfig::sortColumn() const {
  // An id that names no known column also gives none, though the stored text is kept.
  return sortColumnId ? outlinerColumnFromId(*sortColumnId) : std::nullopt;
}

bool OutlinerColumnConfig::isVisible(std::string_view id) const {
  return std::find(visibleColumns.begin(), visibleColumns.end(), id) != visibleColumns.end();
}

std::vector<OutlinerColumn> OutlinerColumnConfig::resolveVisibleColumns() const {
  std::vector<OutlinerColumn> out;
  // The order comes from columnOrder alone, and visibleColumns only filters it; a visible id
  // missing from columnOrder does not appear.
  for (const auto& id : columnOrder) {
    const auto column = outlinerColumnFromId(id);
    if (column && isVisible(id)) out.push_back(*column);
  }
  // Title is pulled out and put in front, so it leads even when hidden or placed elsewhere. Order
  // status, title, pov with status and pov visible gives title, status, pov.
  if (const auto title = std::find(out.begin(), out.end(), OutlinerColumn::title); title != out.end()) out.erase(title);
  out.insert(out.begin(), OutlinerColumn::title);
  return out;
}

std::map<OutlinerColumn, double> OutlinerColumnConfig::resolvedWidths() const {
  std::map<OutlinerColumn, double> out;
  // Only columns with a stored width get an entry; defaults are not filled in, and unknown ids are
  // passed over.
  for (const auto& [id, width] : columnWidths) {
    if (const auto column = outlinerColumnFromId(id)) out[*column] = width;
  }
  return out;
}

}  // namespace tellwick::plotting
