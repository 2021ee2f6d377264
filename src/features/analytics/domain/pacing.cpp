/*
 * Flattens the document tree into a list of entries and derives the averages they are judged by.
 * buildPacingEntries walks the tree depth first and adds one entry for each node it keeps;
 * summarizePacing reduces such a list to totals, and pacingDeviation compares one count with an
 * average. The recursive walks keep sets of visited nodes, so a repeated node cannot trap them.
 */
#include "features/analytics/domain/pacing.h"

#include <algorithm>
#include <unordered_set>

namespace tellwick::analytics {

namespace {

using binder::DocumentTreeNode;
using binder::DocumentType;
using Visited = std::unordered_set<const DocumentTreeNode*>;

bool isExcludedType(DocumentType type) {
  return type == DocumentType::note || type == DocumentType::character || type == DocumentType::location ||
         type == DocumentType::organization || type == DocumentType::research;
}

// Stops at the first match. The set is shared by the whole recursion, so a node reached twice is
// searched once.
bool hasManuscriptDescendants(const DocumentTreeNode& node, Visited& seen) {
  for (const auto& child : node.children) {
    if (!child || !seen.insert(child.get()).second) continue;
    const auto& d = child->document();
    if (!d.isFolder) {
      if (!isExcludedType(d.documentType)) return true;
      continue;
    }
    // A folder is searched whatever its own type.
    if (hasManuscriptDescendants(*child, seen)) return true;
  }
  return false;
}

bool isManuscriptRelevant(const DocumentTreeNode& node) {
  const auto& d = node.document();
  // Tested before the folder check, so a folder of an excluded type is dropped whatever it
  // contains.
  if (isExcludedType(d.documentType)) return false;
  if (!d.isFolder) return true;
  Visited seen{&node};
  return hasManuscriptDescendants(node, seen);
}

// totalWordCount with a guard against a repeated node.
std::int64_t subtreeWords(const DocumentTreeNode& node, Visited& seen) {
  std::int64_t total = node.document().wordCount;
  for (const auto& child : node.children) {
    if (child && seen.insert(child.get()).second) total += subtreeWords(*child, seen);
  }
  return total;
}

void collectPacingEntries(const binder::DocumentTree& nodes, std::vector<PacingEntry>& out, Visited& walked) {
  for (const auto& node : nodes) {
    if (!node || !walked.insert(node.get()).second) continue;
    if (!isManuscriptRelevant(*node)) continue;
    const auto& d = node->document();
    if (!d.isFolder) {
      out.push_back(PacingEntry{d.title, d.wordCount, d.depth, false});
      continue;
    }
    // Each folder counts with a fresh set, since the words of a nested folder belong to its own
    // entry and to that of its parent. The walked set only prevents repeated entries.
    Visited counted{node.get()};
    out.push_back(PacingEntry{d.title, subtreeWords(*node, counted), d.depth, true});
    collectPacingEntries(node->children, out, walked);
  }
}

}  // namespace

std::vector<PacingEntry> buildPacingEntries(const binder::DocumentTree& roots) {
  std::vector<PacingEntry> out;
  Visited walked;
  collectPacingEntries(roots, out, walked);
  return out;
}

PacingDeviation pacingDeviation(std::int64_t wordCount, double average) {
  // Avoids dividing by zero; summarizePacing leaves an average at 0 when its kind has no entries.
  if (average == 0) return PacingDeviation::normal;
  const double ratio = double(wordCount) / average;
  // Both limits count as normal: against an average of 1000, 799 is short, 800 to 1200 normal and
  // 1201 long.
  if (ratio < 0.8) return PacingDeviation::short_;
  if (ratio > 1.2) return PacingDeviation::long_;
  return PacingDeviation::normal;
}

PacingSummary summarizePacing(const std::vector<PacingEntry>& entries) {
  PacingSummary s;
  // Kept apart from the document totals because a folder's count already includes its contents;
  // adding both would count words twice.
  std::int64_t folders = 0, folderWords = 0;
  for (const PacingEntry& e : entries) {
    s.largest = std::max(s.largest, e.wordCount);
    if (e.isFolder) {
      ++folders;
      folderWords += e.wordCount;
    } else {
      ++s.sections;
      s.totalWords += e.wordCount;
    }
  }
  if (s.sections > 0) s.documentAverage = double(s.totalWords) / double(s.sections);
  if (folders > 0) s.folderAverage = double(folderWords) / double(folders);
  return s;
}

}  // namespace tellwick::analytics
