/*
 * Turns binder documents into plain outliner rows and converts status, label and point-of-view
 * values between the row's form and the binder's stored text. A redraw goes through outlinerRows,
 * filterOutlinerRows and sortOutlinerRows in that order, each returning a new vector, so the
 * sort's ties fall back on the reading order set by the first step. An edit goes the other way:
 * outlinerRowChanges compares the stored row with the edited one and keeps just the fields that
 * differ, in the binder's own text. The functions share no state, so the caller holds the filter,
 * the sort column and the stored documents.
 */
#include "features/plotting/presentation/screens/outliner_rows.h"

#include <cctype>
#include <algorithm>
#include <cstdio>

#include "features/documents/domain/manuscript_order.h"

namespace tellwick::plotting {

namespace {

template <class T>
int threeWay(const T& a, const T& b) {
  // Uses nothing but operator<, so one template serves strings, integers and doubles; two values
  // neither of which is less than the other count as equal.
  return a < b ? -1 : (b < a ? 1 : 0);
}

std::string lowered(const std::string& text) {
  std::string out = text;
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // the bytes of non-ASCII UTF-8 text would give where char is signed.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Lower-cased, then by character code. Only ASCII letters change case,
// which keeps the comparison cheap and the same on every machine.
int compareTexts(const std::string& a, const std::string& b) { return threeWay(lowered(a), lowered(b)); }

// A missing metadata object, a missing key and a value that is not a string all give the empty
// string, so later code needs just one test for "no point of view".
std::string povOf(const binder::DocumentEntity& document) {
  if (!document.metadata || !document.metadata->is_object()) return {};
  const auto it = document.metadata->find("pov");
  return it != document.metadata->end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

const char* outlinerStatusName(OutlinerStatus status) {
  switch (status) {
    case OutlinerStatus::todo: return "To Do";
    case OutlinerStatus::draft: return "Draft";
    case OutlinerStatus::revised: return "Revised";
    case OutlinerStatus::final_: return "Final";
  }
  // Reached just when the value is none of the enumerators; a new status needs its own case in
  // each of these switches, or it will pass as Draft here.
  return "Draft";
}

std::string outlinerStatusStoredText(OutlinerStatus status) {
  switch (status) {
    case OutlinerStatus::revised: return "revised";
    case OutlinerStatus::final_: return "final";
    // Two row statuses share one stored text, so the trip is not reversible: To Do is written as
    // "draft" and outlinerStatusOf reads that back as Draft.
    case OutlinerStatus::todo:
    case OutlinerStatus::draft: return "draft";
  }
  return "draft";
}

OutlinerStatus outlinerStatusOf(binder::DocumentStatus status) {
  switch (status) {
    case binder::DocumentStatus::revised: return OutlinerStatus::revised;
    case binder::DocumentStatus::finalVersion: return OutlinerStatus::final_;
    case binder::DocumentStatus::draft: return OutlinerStatus::draft;
  }
  return OutlinerStatus::draft;
}

const char* outlinerLabelName(OutlinerLabel label) {
  switch (label) {
    case OutlinerLabel::none: return "None";
    case OutlinerLabel::red: return "Red";
    case OutlinerLabel::orange: return "Orange";
    case OutlinerLabel::yellow: return "Yellow";
    case OutlinerLabel::green: return "Green";
    case OutlinerLabel::blue: return "Blue";
    case OutlinerLabel::purple: return "Purple";
  }
  return "None";
}

std::optional<std::string> outlinerLabelStoredText(OutlinerLabel label) {
  if (label == OutlinerLabel::none) return std::nullopt;
  // The stored text is derived from the display name, so rewording a name in outlinerLabelName
  // also changes what is written and which stored labels outlinerLabelOf recognises.
  return lowered(outlinerLabelName(label));
}

OutlinerLabel outlinerLabelOf(const std::optional<std::string>& colorLabel) {
  if (!colorLabel) return OutlinerLabel::none;
  const std::string text = lowered(*colorLabel);
  for (const OutlinerLabel label : kOutlinerLabels) {
    // The test for none must come first: its stored text is an empty optional, which must not be
    // dereferenced. "Blue" is lowered to "blue" and matches the blue entry, while an unknown word
    // runs through the loop and ends as none.
    if (label != OutlinerLabel::none && text == *outlinerLabelStoredText(label)) return label;
  }
  return OutlinerLabel::none;
}

const char* outlinerStatusColor(OutlinerStatus status) {
  switch (status) {
    case OutlinerStatus::todo: return "#9E9E9E";
    case OutlinerStatus::draft: return "#FF9800";
    case OutlinerStatus::revised: return "#2196F3";
    case OutlinerStatus::final_: return "#4CAF50";
  }
  return "#9E9E9E";
}

std::optional<const char*> outlinerLabelColor(OutlinerLabel label) {
  switch (label) {
    case OutlinerLabel::none: return std::nullopt;
    case OutlinerLabel::red: return "#F44336";
    case OutlinerLabel::orange: return "#FF9800";
    case OutlinerLabel::yellow: return "#FFC107";
    case OutlinerLabel::green: return "#4CAF50";
    case OutlinerLabel::blue: return "#2196F3";
    case OutlinerLabel::purple: return "#9C27B0";
  }
  return std::nullopt;
}

std::optional<double> OutlinerRowData::progress() const {
  // A zero target is treated like a missing one, which also keeps the division below from dividing
  // by zero.
  if (!targetWordCount || *targetWordCount == 0) return std::nullopt;
  const double ratio = static_cast<double>(wordCount) / static_cast<double>(*targetWordCount);
  // 1500 words against a target of 2000 give 0.75; 2500 against 2000 give 1.25, which is cut to
  // 1.0.
  return std::clamp(ratio, 0.0, 1.0);
}

// An unset field keeps the current value, while a field set to an empty string really empties it.
// Just the five fields in Changes can differ from the original; id, counts and dates carry over.
OutlinerRowData OutlinerRowData::copyWith(const Changes& changes) const {
  OutlinerRowData copy = *this;
  if (changes.title) copy.title = *changes.title;
  if (changes.synopsis) copy.synopsis = *changes.synopsis;
  if (changes.status) copy.status = *changes.status;
  if (changes.label) copy.label = *changes.label;
  if (changes.pov) copy.pov = *changes.pov;
  return copy;
}

const char* outlinerTypeLabel(binder::DocumentType type) { return binder::documentTypeWord(type); }

OutlinerRowData outlinerRowOf(const binder::DocumentEntity& document) {
  OutlinerRowData row;
  row.id = document.id;
  row.title = document.title;
  row.typeLabel = outlinerTypeLabel(document.documentType);
  // A missing synopsis and an empty one look the same from here on, so comparing two rows cannot
  // tell them apart.
  row.synopsis = document.synopsis.value_or(std::string());
  row.status = outlinerStatusOf(document.status);
  row.label = outlinerLabelOf(document.colorLabel);
  row.wordCount = document.wordCount;
  row.targetWordCount = document.targetWordCount;
  row.sectionType = document.sectionType().value_or(std::string());
  row.includeInCompile = document.includeInCompile;
  row.pov = povOf(document);
  row.createdAt = document.createdAt;
  row.updatedAt = document.updatedAt;
  row.sortOrder = document.sortOrder;
  return row;
}

std::vector<OutlinerRowData> outlinerRows(const std::vector<binder::DocumentEntity>& documents) {
  // The order is settled here once; filtering keeps it and the stable sort uses it to break ties.
  const auto ordered = canonicalOrder(documents, true);
  std::vector<OutlinerRowData> rows;
  rows.reserve(ordered.size());
  for (const auto& document : ordered) rows.push_back(outlinerRowOf(document));
  return rows;
}

std::vector<OutlinerRowData> filterOutlinerRows(const std::vector<OutlinerRowData>& rows, const OutlinerFilter& filter) {
  if (!filter.isSet()) return rows;
  std::vector<OutlinerRowData> out;
  for (const auto& row : rows) {
    // Both conditions must hold when both are set. A filter label of None is still a set optional,
    // so it keeps just the rows without a label.
    if (filter.status && *filter.status != row.status) continue;
    if (filter.label && *filter.label != row.label) continue;
    out.push_back(row);
  }
  return out;
}

int compareOutlinerRows(const OutlinerRowData& a, const OutlinerRowData& b, OutlinerColumn column) {
  switch (column) {
    case OutlinerColumn::title: return compareTexts(a.title, b.title);
    case OutlinerColumn::type: return compareTexts(a.typeLabel, b.typeLabel);
    case OutlinerColumn::synopsis: return compareTexts(a.synopsis, b.synopsis);
    case OutlinerColumn::sectionType: return compareTexts(a.sectionType, b.sectionType);
    case OutlinerColumn::pov: return compareTexts(a.pov, b.pov);
    // Statuses and labels sort by their place in the enum, not by name: To Do, Draft, Revised,
    // Final. Reordering the enumerators changes the sort.
    case OutlinerColumn::status: return threeWay(static_cast<int>(a.status), static_cast<int>(b.status));
    case OutlinerColumn::label: return threeWay(static_cast<int>(a.label), static_cast<int>(b.label));
    // Every pair compares equal, so a stable sort by this column leaves the rows as they came.
    case OutlinerColumn::tags: return 0;
    case OutlinerColumn::wordCount: return threeWay(a.wordCount, b.wordCount);
    case OutlinerColumn::targetWordCount: return threeWay(a.targetWordCount.value_or(0), b.targetWordCount.value_or(0));
    // Rows without progress count as -1, below the 0.0 of a row with a target and no words, so
    // they come first ascending and last descending.
    case OutlinerColumn::progress: return threeWay(a.progress().value_or(-1.0), b.progress().value_or(-1.0));
    case OutlinerColumn::includeInCompile:
      return threeWay(static_cast<int>(a.includeInCompile), static_cast<int>(b.includeInCompile));
    case OutlinerColumn::createdDate: return threeWay(a.createdAt.microsecondsSinceEpoch(), b.createdAt.microsecondsSinceEpoch());
    case OutlinerColumn::modifiedDate: return threeWay(a.updatedAt.microsecondsSinceEpoch(), b.updatedAt.microsecondsSinceEpoch());
  }
  return 0;
}

std::vector<OutlinerRowData> sortOutlinerRows(std::vector<OutlinerRowData> rows, std::optional<OutlinerColumn> column,
                                              bool ascending) {
  if (!column) return rows;
  // These text columns take the keyed path below; the rest go through compareOutlinerRows. Both
  // must order text alike, by lowered text and then by character code.
  if (*column == OutlinerColumn::title || *column == OutlinerColumn::type || *column == OutlinerColumn::synopsis ||
      *column == OutlinerColumn::sectionType || *column == OutlinerColumn::pov) {
    // The lower-cased keys once per row, not once per comparison.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const OutlinerRowData& r = rows[i];
      // The final branch catches whatever the tests above it do not name, so a text column added
      // to the condition above also needs a branch here, or it would sort by section type. The
      // reference stays valid because rows is not changed in this loop.
      const std::string& text = *column == OutlinerColumn::title      ? r.title
                                : *column == OutlinerColumn::type     ? r.typeLabel
                                : *column == OutlinerColumn::synopsis ? r.synopsis
                                : *column == OutlinerColumn::pov      ? r.pov
                                                                      : r.sectionType;
      keys.emplace_back(lowered(text), i);
    }
    std::stable_sort(keys.begin(), keys.end(), [ascending](const auto& a, const auto& b) {
      // Descending swaps the operands instead of reversing the result, so equal keys keep their
      // incoming order. With "b", "a", "A" the order is "a", "A", "b" ascending and "b", "a", "A"
      // descending.
      return ascending ? a.first < b.first : b.first < a.first;
    });
    std::vector<OutlinerRowData> out;
    out.reserve(rows.size());
    // Each index occurs once in keys, so no row is read after it has been moved from.
    for (const auto& key : keys) out.push_back(std::move(rows[key.second]));
    return out;
  }
  std::stable_sort(rows.begin(), rows.end(), [column, ascending](const OutlinerRowData& a, const OutlinerRowData& b) {
    const int order = compareOutlinerRows(a, b, *column);
    // Both directions use a strict comparison, as std::stable_sort requires; returning true for
    // equal rows would break that rule.
    return ascending ? order < 0 : order > 0;
  });
  return rows;
}

OutlinerRowChanges outlinerRowChanges(const OutlinerRowData& stored, const OutlinerRowData& edited) {
  OutlinerRowChanges changes;
  if (edited.title != stored.title) changes.title = edited.title;
  if (edited.synopsis != stored.synopsis) changes.synopsis = edited.synopsis;
  if (edited.status != stored.status) changes.status = outlinerStatusStoredText(edited.status);
  // The outer optional says the label changed and the inner one holds the new text. Going from Red
  // to None gives a set outer value with an empty inner one, which means "clear the label".
  if (edited.label != stored.label) changes.label = outlinerLabelStoredText(edited.label);
  if (edited.pov != stored.pov) {
    // Both branches have the type std::optional<std::string>, so the outer optional is set even
    // when the text is empty. Assigning a bare std::nullopt would instead unset the outer one and
    // read as "unchanged".
    changes.pov = edited.pov.empty() ? std::nullopt : std::optional<std::string>(edited.pov);
  }
  return changes;
}

std::string outlinerDateText(const DateTime& time) {
  char text[24];
  // Month and day are padded to two digits, so March 7 gives "03-07"; snprintf never writes past
  // the buffer.
  std::snprintf(text, sizeof text, "%d-%02d-%02d", time.year(), time.month(), time.day());
  return text;
}

}  // namespace tellwick::plotting
