#pragma once

// The outliner's rows: one per chapter, scene, beat and part folder of a
// binder, in reading order, and the filters and sorts over them. Plain
// values, rebuilt from the binder's documents at every redraw.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/documents/domain/document_entity.h"
#include "features/plotting/data/models/outliner_column_config.h"
#include "platform/time/date_time.h"

namespace tellwick::plotting {

enum class OutlinerStatus { todo, draft, revised, final_ };
enum class OutlinerLabel { none, red, orange, yellow, green, blue, purple };

inline constexpr OutlinerStatus kOutlinerStatuses[] = {OutlinerStatus::todo, OutlinerStatus::draft,
                                                       OutlinerStatus::revised, OutlinerStatus::final_};
inline constexpr OutlinerLabel kOutlinerLabels[] = {OutlinerLabel::none,  OutlinerLabel::red,  OutlinerLabel::orange,
                                                    OutlinerLabel::yellow, OutlinerLabel::green, OutlinerLabel::blue,
                                                    OutlinerLabel::purple};

// "To Do", "Draft", "Revised", "Final".
const char* outlinerStatusName(OutlinerStatus status);
// The binder's status text: To Do and Draft both write "draft".
std::string outlinerStatusStoredText(OutlinerStatus status);
OutlinerStatus outlinerStatusOf(binder::DocumentStatus status);
// "None", "Red" ...
const char* outlinerLabelName(OutlinerLabel label);
// The binder's colour label: none for None, else the lower-case name.
std::optional<std::string> outlinerLabelStoredText(OutlinerLabel label);
// Any letter case, never trimmed: "RED" is red, "red " is none.
OutlinerLabel outlinerLabelOf(const std::optional<std::string>& colorLabel);
// The dot and swatch colours as #RRGGBB; None has none.
const char* outlinerStatusColor(OutlinerStatus status);
std::optional<const char*> outlinerLabelColor(OutlinerLabel label);

struct OutlinerRowData {
  std::string id;
  std::string title;
  std::string typeLabel;
  std::string synopsis;  // empty when the document has none
  OutlinerStatus status = OutlinerStatus::draft;
  OutlinerLabel label = OutlinerLabel::none;
  std::vector<std::string> tags;  // not filled yet: every row has none
  std::int64_t wordCount = 0;
  std::optional<std::int64_t> targetWordCount;
  std::string sectionType;
  bool includeInCompile = true;
  std::string pov;  // the metadata text under "pov"
  DateTime createdAt;
  DateTime updatedAt;
  std::int64_t sortOrder = 0;

  // Words over target, 0..1; none without a target above 0.
  std::optional<double> progress() const;

  struct Changes {
    std::optional<std::string> title{};
    std::optional<std::string> synopsis{};
    std::optional<OutlinerStatus> status{};
    std::optional<OutlinerLabel> label{};
    std::optional<std::string> pov{};
  };
  OutlinerRowData copyWith(const Changes& changes) const;

  friend bool operator==(const OutlinerRowData&, const OutlinerRowData&) = default;
};

// "Chapter", "Scene" ...
const char* outlinerTypeLabel(binder::DocumentType type);
OutlinerRowData outlinerRowOf(const binder::DocumentEntity& document);
// Every row of the binder's documents, in reading order.
std::vector<OutlinerRowData> outlinerRows(const std::vector<binder::DocumentEntity>& documents);

struct OutlinerFilter {
  std::optional<OutlinerStatus> status;  // none: every status
  std::optional<OutlinerLabel> label;    // none: every label; None itself: rows without one
  bool isSet() const { return status.has_value() || label.has_value(); }
};
std::vector<OutlinerRowData> filterOutlinerRows(const std::vector<OutlinerRowData>& rows, const OutlinerFilter& filter);

// Below zero when `a` comes first by the column, ascending.
int compareOutlinerRows(const OutlinerRowData& a, const OutlinerRowData& b, OutlinerColumn column);
// Stable: rows that compare equal keep their reading order, either way.
std::vector<OutlinerRowData> sortOutlinerRows(std::vector<OutlinerRowData> rows, std::optional<OutlinerColumn> column,
                                              bool ascending);

// What an edited row asks of the binder, in the order it is sent.
struct OutlinerRowChanges {
  std::optional<std::string> title;
  std::optional<std::string> synopsis;
  std::optional<std::string> status;
  std::optional<std::optional<std::string>> label;
  std::optional<std::optional<std::string>> pov;  // none removes the key
  bool empty() const { return !title && !synopsis && !status && !label && !pov; }
};
OutlinerRowChanges outlinerRowChanges(const OutlinerRowData& stored, const OutlinerRowData& edited);

// "2024-03-07", in the time's own zone.
std::string outlinerDateText(const DateTime& time);

}  // namespace tellwick::plotting
