#pragma once

// The manuscript's sections by length: the folders and documents of the
// binder in order, without notes, research and worldbuilding entries or the
// folders that hold no manuscript document, each marked against the average
// of its kind.

#include <cstdint>
#include <string>
#include <vector>

#include "features/binder/domain/document_tree_node.h"

namespace tellwick::analytics {

struct PacingEntry {
  std::string title;
  // A document's own count; a folder's whole subtree, of every type.
  std::int64_t wordCount = 0;
  std::int64_t depth = 0;
  bool isFolder = false;
  friend bool operator==(const PacingEntry&, const PacingEntry&) = default;
};

enum class PacingDeviation { normal, short_, long_ };

// Display order: a folder's line comes right before its contents. Each node
// is walked once, so a tree that repeats a node (a parent cycle from sync)
// ends.
std::vector<PacingEntry> buildPacingEntries(const binder::DocumentTree& roots);

// Against the average of the entry's kind: under 80 % short, over 120 % long;
// an average of 0 is normal.
PacingDeviation pacingDeviation(std::int64_t wordCount, double average);

struct PacingSummary {
  std::int64_t sections = 0;      // documents, at every depth
  std::int64_t totalWords = 0;    // of the documents
  double documentAverage = 0;
  double folderAverage = 0;
  std::int64_t largest = 0;       // of every entry, folders included
};
PacingSummary summarizePacing(const std::vector<PacingEntry>& entries);

}  // namespace tellwick::analytics
