/*
 * Flattens the document tree into the list of visible rows and derives what each row says and how
 * it takes a drop. visibleBinderRows walks the tree depth first, so a row's visible descendants
 * follow it directly and end at its blockEnd. The text functions build the metadata line,
 * accessible name, hint and tooltip from the row's document. dropZoneFor and acceptsBinderDrag
 * answer where a drop would land and whether the target may take it. Rows point into the tree, so
 * they must not be used after its nodes are gone.
 */
#include "features/binder/presentation/binder_row_model.h"

#include <QStringList>
#include <algorithm>

#include "features/documents/domain/section_type.h"

namespace tellwick::binder {

namespace {

void binderAppendRows(const DocumentTree& nodes, int depth, std::vector<BinderRow>& out) {
  for (const auto& node : nodes) {
    const int index = static_cast<int>(out.size());
    out.push_back(BinderRow{node.get(), depth, index});
    // A document's own children (an imported chapter's scenes) show under it
    // as a folder's do: the binder's focus and selection already walk them.
    if (node->isExpanded) binderAppendRows(node->children, depth + 1, out);
    // The row is looked up again by index because the recursion may have grown the vector and
    // moved its elements. An expanded folder at index 0 with two childless items gets blockEnd 2;
    // a collapsed one gets its own index, 0.
    out[static_cast<std::size_t>(index)].blockEnd = static_cast<int>(out.size()) - 1;
  }
}

bool binderContains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

QString binderWords(std::int64_t n) { return QString::number(n) + QStringLiteral(" words"); }

}  // namespace

std::vector<BinderRow> visibleBinderRows(const DocumentTree& tree) {
  std::vector<BinderRow> rows;
  binderAppendRows(tree, 0, rows);
  return rows;
}

// A folder shows the total from its node, and nothing when that is 0. A document shows its section
// label, left out for plain chapters, and its word count, with the dot only when both are present.
QString rowMetadataLine(const BinderRow& row) {
  const DocumentEntity& d = row.document();
  if (d.isFolder) {
    const std::int64_t total = row.node->totalWordCount();
    return total > 0 ? binderWords(total) : QString();
  }
  QStringList parts;
  // Kept in a named local because the view made in the next statement points into this string.
  const auto section = d.sectionType();
  if (const auto type = sectionTypeFromString(section ? std::optional<std::string_view>(*section) : std::nullopt);
      type && *type != SectionType::chapter) {
    parts << QString::fromStdString(sectionTypeLabel(*type));
  }
  if (d.wordCount > 0) parts << binderWords(d.wordCount);
  return parts.join(QStringLiteral(" \u00B7 "));
}

QString documentTypeLabel(DocumentType type) { return QString::fromLatin1(documentTypeWord(type)); }

// Parts are added in a fixed order, as in "Drafts, Folder, collapsed". Export exclusion and word
// count are spoken for documents only.
QString rowAccessibleName(const BinderRow& row) {
  const DocumentEntity& d = row.document();
  QString name = QString::fromStdString(d.title) + QStringLiteral(", ") +
                 (d.isFolder ? QStringLiteral("Folder") : documentTypeLabel(d.documentType));
  if (!d.isFolder && !d.includeInCompile) name += QStringLiteral(", excluded from export");
  if (d.isFolder) name += row.node->isExpanded ? QStringLiteral(", expanded") : QStringLiteral(", collapsed");
  if (!d.isFolder && d.wordCount >= 1) name += QStringLiteral(", ") + binderWords(d.wordCount);
  return name;
}

QString rowAccessibleHint(const DocumentEntity& item, bool macShortcuts) {
  if (item.isFolder) {
    return QStringLiteral(
        "Press Enter or Space to expand or collapse this folder. Use the more actions menu button for folder "
        "actions.");
  }
  return QStringLiteral("Press Enter or Space to open. Hold ") +
         (macShortcuts ? QStringLiteral("Cmd") : QStringLiteral("Ctrl")) +
         QStringLiteral(" and click to multi-select. Use the more actions menu button for rename, duplicate, and "
                        "delete.");
}

QString rowTooltip(const DocumentEntity& item) {
  if (item.isFolder) return documentTypeLabel(item.documentType);
  if (item.documentType == DocumentType::beat) return QStringLiteral("Story beat");
  if (item.documentType == DocumentType::note) return QStringLiteral("Note \u2014 not compiled by default");
  return documentTypeLabel(item.documentType);
}

// From 1000 on, one decimal is always kept: 999 stays "999", 1540 becomes "1.5k" and 12000 becomes
// "12.0k".
QString formatBinderWordCount(std::int64_t count) {
  if (count < 1000) return QString::number(count);
  return QString::number(static_cast<double>(count) / 1000.0, 'f', 1) + QStringLiteral("k");
}

// For a folder of height 40, y below 10 is before, 10 to 30 is inside and above 30 is after. Other
// rows have no inside, so everything from 10 down is after.
DropZone dropZoneFor(double y, double h, bool isFolder) {
  if (y < 0.25 * h) return DropZone::before;
  if (y > 0.75 * h || !isFolder) return DropZone::after;
  return DropZone::inside;
}

bool acceptsBinderDrag(const std::string& draggedId, const std::string& targetId,
                       const std::vector<std::string>& selectedIds) {
  if (draggedId == targetId) return false;
  // A dragged row outside the selection ignores the selection. With a and b selected, c may be
  // dropped on b, but a may not, as b belongs to the same selection.
  if (!binderContains(selectedIds, draggedId)) return true;
  return !binderContains(selectedIds, targetId);
}

}  // namespace tellwick::binder
