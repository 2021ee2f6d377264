#pragma once

// A chapter's, scene's or beat's outline under its binder row: its second-
// and third-level headings, or a screenplay's scene headings, as plain values
// the list paints and the tests read.

#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/documents/domain/document_entity.h"
#include "platform/time/date_time.h"

namespace tellwick::binder {

struct HeadingEntry {
  QString nodeId;
  // Trimmed; "Untitled" for an empty prose heading, "Untitled Scene" for an empty scene heading.
  QString text;
  int level = 0;  // 0 for a second-level or scene heading, 1 for a third-level one

  friend bool operator==(const HeadingEntry&, const HeadingEntry&) = default;
  std::size_t hash() const;
  QString toString() const;
};

// What a heading drag carries: never accepted by binder rows, and heading
// rows accept nothing else.
struct HeadingDragData {
  QString headingText;
  int occurrence = 0;  // earlier headings of the same document with the same text

  friend bool operator==(const HeadingDragData&, const HeadingDragData&) = default;
};

// Empty for empty or unreadable content; nothing is reported.
std::vector<HeadingEntry> extractHeadingsFromContent(const std::string& content, bool isScreenplay);

// Only chapters, scenes and beats have outlines.
bool canShowHeadings(const DocumentEntity& item);

inline constexpr int kHeadingRowsShownFirst = 30;

struct HeadingRow {
  HeadingEntry heading;
  int occurrence = 0;
  int depth = 0;  // the document's depth + the heading's level + 1
  bool canReorder = false;
};

// The item's cached outline: extracted again only when the document's
// `updatedAt` changes, which also folds it back to the first rows. The
// content is asked of `content` then (unset: the item's own field).
class HeadingOutline {
 public:
  const std::vector<HeadingEntry>& headings(const DocumentEntity& item, bool isScreenplay,
                                            const std::function<std::string(const std::string&)>& content = {});
  bool showAll() const { return showAll_; }
  void setShowAll() { showAll_ = true; }

 private:
  std::vector<HeadingEntry> headings_;
  std::optional<DateTime> version_;
  bool showAll_ = false;
};

struct HeadingRows {
  std::vector<HeadingRow> rows;
  bool noHeadings = false;         // "No headings found"
  std::optional<int> showAllCount;  // "Show all (<N>)" when set
};

// Rows of one document: the first 30 unless all are asked for; dragging only
// in the open document and when a move handler is given.
HeadingRows buildHeadingRows(const std::vector<HeadingEntry>& headings, int itemDepth, bool showAll, bool isOpenDocument,
                             bool canMoveSections);

QString headingBadge(const HeadingEntry& heading, bool isScreenplay);  // "SC", "H2", "H3"
QString headingAccessibleLabel(const HeadingEntry& heading, bool isScreenplay, const QString& documentTitle);
QString headingAccessibleHint(bool canReorder);
QString showAllHeadingsLabel(int count);             // "Show all (31)"
QString showAllHeadingsAccessibleLabel(int count);   // "Show all 31 headings"
// The debug line of a tap; the heading's length stands for its text, which stays out of the log file.
QString headingTapLogLine(const HeadingEntry& heading, const std::string& documentId);
using HeadingTapHandler = std::function<void(const std::string& documentId, const QString& nodeId, const QString& text)>;
// A heading row of the open document dropped on another: the dragged heading's
// text and occurrence, the target's, and whether it goes after the target.
using HeadingSectionMove = std::function<void(const QString& draggedText, int draggedOccurrence,
                                              const QString& targetText, int targetOccurrence, bool insertAfter)>;
// Logs the tap, then navigates when a handler is given.
void tapHeading(const HeadingEntry& heading, const std::string& documentId, const HeadingTapHandler& onHeadingTap);

// A heading row refuses the heading itself.
bool acceptsHeadingDrag(const HeadingDragData& dragged, const HeadingEntry& target, int targetOccurrence);
// True for the lower half of a row of height h.
bool headingDropAfter(double y, double h);

// The panel's open outlines and the all-outlines flag.
class HeadingOutlineSet {
 public:
  bool isOpen(const std::string& documentId) const { return open_.count(documentId) != 0; }
  bool allOpen() const { return allOpen_; }
  const std::set<std::string>& openIds() const { return open_; }
  // Closing one by hand clears the all-outlines flag.
  void toggle(const std::string& documentId);
  // Opens every chapter, scene and beat outline, or closes all once they are.
  void toggleAll(const std::vector<DocumentEntity>& documents);

 private:
  std::set<std::string> open_;
  bool allOpen_ = false;
};

}  // namespace tellwick::binder
