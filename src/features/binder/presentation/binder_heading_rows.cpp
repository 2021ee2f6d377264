/*
 * Extracts a document's headings and turns them into the rows shown under its binder item.
 * HeadingOutline caches the result of extractHeadingsFromContent, and buildHeadingRows works out
 * depth, occurrence and the first-rows limit from that list. A heading is identified in drags by
 * its text and its occurrence among equal texts, so both sides must count in document order.
 * HeadingOutlineSet separately tracks which documents have their outline open.
 */
#include "features/binder/presentation/binder_heading_rows.h"

#include <QHash>

#include "features/editor/data/services/scene_navigator_service.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "platform/log/debug_log.h"

namespace tellwick::binder {

// Mixes the same three fields that equality compares, so equal entries hash alike.
std::size_t HeadingEntry::hash() const {
  return (::qHash(nodeId) * 31 + ::qHash(text)) * 31 + static_cast<std::size_t>(level);
}

QString HeadingEntry::toString() const {
  return QStringLiteral("HeadingEntry(nodeId: %1, text: %2, level: %3)").arg(nodeId, text).arg(level);
}

std::vector<HeadingEntry> extractHeadingsFromContent(const std::string& content, bool isScreenplay) {
  if (content.empty()) return {};
  auto document = editor::DocumentSerializer::fromJsonFlexible(std::string_view(content));
  if (!document) return {};
  std::vector<HeadingEntry> headings;
  try {
    for (const editing::SceneEntry& entry : editing::SceneNavigatorService::extractEntries(**document, isScreenplay)) {
      if (isScreenplay) {
        if (entry.type == editing::SceneEntryType::sceneHeading) headings.push_back({entry.nodeId, entry.text, 0});
      } else if (entry.type == editing::SceneEntryType::h2) {
        headings.push_back({entry.nodeId, entry.text, 0});
      } else if (entry.type == editing::SceneEntryType::h3) {
        headings.push_back({entry.nodeId, entry.text, 1});
      }
    }
  } catch (const std::exception&) {
    // Headings gathered before the exception are dropped too, so the caller gets a full outline or
    // none.
    return {};
  }
  return headings;
}

bool canShowHeadings(const DocumentEntity& item) {
  return !item.isFolder && (item.documentType == DocumentType::chapter || item.documentType == DocumentType::scene ||
                            item.documentType == DocumentType::beat);
}

// The cache is keyed by updatedAt alone, so one instance must serve one document, and a change of
// isScreenplay takes effect only with a new updatedAt. The returned reference is to the cached
// list, whose contents are replaced at the next extraction.
const std::vector<HeadingEntry>& HeadingOutline::headings(const DocumentEntity& item, bool isScreenplay,
                                                          const std::function<std::string(const std::string&)>& content) {
  if (!version_ || !(*version_ == item.updatedAt)) {
    headings_ = extractHeadingsFromContent(content ? content(item.id) : item.content, isScreenplay);
    version_ = item.updatedAt;
    showAll_ = false;
  }
  return headings_;
}

HeadingRows buildHeadingRows(const std::vector<HeadingEntry>& headings, int itemDepth, bool showAll, bool isOpenDocument,
                             bool canMoveSections) {
  HeadingRows result;
  if (headings.empty()) {
    result.noHeadings = true;
    return result;
  }
  QHash<QString, int> seen;
  const std::size_t shown = showAll ? headings.size() : std::min<std::size_t>(headings.size(), kHeadingRowsShownFirst);
  for (std::size_t i = 0; i < headings.size(); ++i) {
    // Counts earlier headings with the same text: for "Notes", "Scene", "Notes" the occurrences
    // are 0, 0 and 1. This tells equal headings apart when one is dragged.
    const int occurrence = seen[headings[i].text]++;
    if (i >= shown) continue;
    result.rows.push_back(
        {headings[i], occurrence, itemDepth + headings[i].level + 1, isOpenDocument && canMoveSections});
  }
  // Set only when rows were held back: 30 headings leave it unset, while 31 give 30 rows and a
  // count of 31.
  if (!showAll && headings.size() > kHeadingRowsShownFirst) result.showAllCount = static_cast<int>(headings.size());
  return result;
}

QString headingBadge(const HeadingEntry& heading, bool isScreenplay) {
  if (isScreenplay) return QStringLiteral("SC");
  return heading.level == 0 ? QStringLiteral("H2") : QStringLiteral("H3");
}

QString headingAccessibleLabel(const HeadingEntry& heading, bool isScreenplay, const QString& documentTitle) {
  const QString kind =
      isScreenplay ? QStringLiteral("scene heading") : QStringLiteral("heading level %1").arg(heading.level + 2);
  // The three texts are filled in by one call, so a "%2" inside a heading's text is not taken for
  // a placeholder.
  return QStringLiteral("%1, %2, in %3").arg(heading.text, kind, documentTitle);
}

QString headingAccessibleHint(bool canReorder) {
  return canReorder ? QStringLiteral("Press Enter to navigate. Drag to reorder section.")
                    : QStringLiteral("Press Enter to navigate to this heading");
}

QString showAllHeadingsLabel(int count) { return QStringLiteral("Show all (%1)").arg(count); }
QString showAllHeadingsAccessibleLabel(int count) { return QStringLiteral("Show all %1 headings").arg(count); }

QString headingTapLogLine(const HeadingEntry& heading, const std::string& documentId) {
  return QStringLiteral("[HeadingNav] TAP: heading of %1 characters in %2")
      .arg(heading.text.size())
      .arg(QString::fromStdString(documentId));
}

void tapHeading(const HeadingEntry& heading, const std::string& documentId, const HeadingTapHandler& onHeadingTap) {
  logDebug(headingTapLogLine(heading, documentId));
  if (onHeadingTap) onHeadingTap(documentId, heading.nodeId, heading.text);
}

// Equal text alone does not refuse the drop: the second "Notes" may be dropped on the first, as
// their occurrences differ.
bool acceptsHeadingDrag(const HeadingDragData& dragged, const HeadingEntry& target, int targetOccurrence) {
  return !(dragged.headingText == target.text && dragged.occurrence == targetOccurrence);
}

// The exact middle counts as the lower half: in a row of height 40, 19 gives false and 20 gives
// true.
bool headingDropAfter(double y, double h) { return !(y < 0.5 * h); }

void HeadingOutlineSet::toggle(const std::string& documentId) {
  // erase returns how many ids it removed, so one call both tests whether the outline was open and
  // closes it. Opening outlines one by one never sets the flag, even when the last one opens.
  if (open_.erase(documentId) != 0) {
    allOpen_ = false;
  } else {
    open_.insert(documentId);
  }
}

void HeadingOutlineSet::toggleAll(const std::vector<DocumentEntity>& documents) {
  // The flag decides, not the set: after one outline is closed by hand, the next call opens the
  // rest again instead of closing them.
  if (allOpen_) {
    open_.clear();
    allOpen_ = false;
    return;
  }
  for (const DocumentEntity& item : documents) {
    if (canShowHeadings(item)) open_.insert(item.id);
  }
  allOpen_ = true;
}

}  // namespace tellwick::binder
