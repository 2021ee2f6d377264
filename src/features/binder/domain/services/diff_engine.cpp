/*
 * Turns two lists of lines into hunks. compute settles the cases with an empty side at once, then
 * picks a walk by size: a longest-common-subsequence table, or a single pass over lines both sides
 * share. Either walk yields one operation per line, and diffMergeOps joins neighbours of the same
 * kind. The operations only point into the caller's lists, so both lists must stay alive and
 * unchanged until the merge has copied the texts.
 */
#include "features/binder/domain/services/diff_engine.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace tellwick::binder {

namespace {

// The outcome for one line; the index is -1 on the side that lacks it.
struct DiffOp {
  DiffHunkType type;
  const QString* line;
  int oldIndex;
  int newIndex;
};

// The first operation of a run gives the hunk its start indices. Equal 0/0, removed 1, removed 2,
// added 1 become three hunks, the middle one starting at 1 with two lines.
std::vector<DiffHunk> diffMergeOps(const std::vector<DiffOp>& ops) {
  std::vector<DiffHunk> hunks;
  std::size_t start = 0;
  while (start < ops.size()) {
    std::size_t end = start + 1;
    while (end < ops.size() && ops[end].type == ops[start].type) ++end;
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(end - start));
    for (std::size_t i = start; i < end; ++i) lines.append(*ops[i].line);
    hunks.emplace_back(ops[start].type, std::move(lines), ops[start].oldIndex, ops[start].newIndex);
    start = end;
  }
  return hunks;
}

std::vector<DiffOp> diffTableOps(const QStringList& a, const QStringList& b) {
  const int n = static_cast<int>(a.size());
  const int m = static_cast<int>(b.size());
  const std::size_t width = static_cast<std::size_t>(m) + 1;
  std::vector<int> table((static_cast<std::size_t>(n) + 1) * width, 0);
  auto cell = [&](int i, int j) -> int& { return table[static_cast<std::size_t>(i) * width + j]; };
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= m; ++j) {
      // cell(i, j) is the length of the longest common subsequence of the first i old and first j
      // new lines; row 0 and column 0 stay 0 for the empty prefix.
      cell(i, j) = a[i - 1] == b[j - 1] ? cell(i - 1, j - 1) + 1 : std::max(cell(i - 1, j), cell(i, j - 1));
    }
  }
  std::vector<DiffOp> ops;
  ops.reserve(static_cast<std::size_t>(n + m));
  int i = n;
  int j = m;
  while (i > 0 || j > 0) {
    if (i > 0 && j > 0 && a[i - 1] == b[j - 1]) {
      ops.push_back({DiffHunkType::equal, &a[i - 1], i - 1, j - 1});
      --i;
      --j;
    } else if (j > 0 && (i == 0 || cell(i, j - 1) >= cell(i - 1, j))) {
      // Ties go to added because the walk runs backwards: after the reversal the removed lines
      // come first. [x] against [y] gives removed x, then added y.
      ops.push_back({DiffHunkType::added, &b[j - 1], -1, j - 1});
      --j;
    } else {
      ops.push_back({DiffHunkType::removed, &a[i - 1], i - 1, -1});
      --i;
    }
  }
  std::reverse(ops.begin(), ops.end());
  return ops;
}

std::vector<DiffOp> diffAnchorOps(const QStringList& a, const QStringList& b) {
  // Each line is hashed once; texts are compared only where hashes meet.
  std::vector<std::size_t> oldHashes(static_cast<std::size_t>(a.size()));
  std::vector<std::size_t> newHashes(static_cast<std::size_t>(b.size()));
  QSet<std::size_t> oldSet;
  oldSet.reserve(a.size());
  for (qsizetype i = 0; i < a.size(); ++i) oldSet.insert(oldHashes[i] = qHash(a[i]));
  QSet<std::size_t> common;
  for (qsizetype j = 0; j < b.size(); ++j) {
    newHashes[j] = qHash(b[j]);
    if (oldSet.contains(newHashes[j])) common.insert(newHashes[j]);
  }
  std::vector<int> oldAnchors;
  std::vector<int> newAnchors;
  for (int i = 0; i < a.size(); ++i) {
    if (common.contains(oldHashes[i])) oldAnchors.push_back(i);
  }
  for (int j = 0; j < b.size(); ++j) {
    if (common.contains(newHashes[j])) newAnchors.push_back(j);
  }
  std::vector<DiffOp> ops;
  ops.reserve(static_cast<std::size_t>(a.size() + b.size()));
  std::size_t oa = 0;
  std::size_t na = 0;
  int l = 0;
  int k = 0;
  while (oa < oldAnchors.size() && na < newAnchors.size()) {
    const int oi = oldAnchors[oa];
    const int ni = newAnchors[na];
    if (oldHashes[oi] == newHashes[ni] && a[oi] == b[ni]) {
      // A match first writes out the unmatched lines before it, which brings l to oi and k to ni.
      // A B C against B C D gives removed A, equal B, equal C, and the last loop adds D.
      for (; l < oi; ++l) ops.push_back({DiffHunkType::removed, &a[l], l, -1});
      for (; k < ni; ++k) ops.push_back({DiffHunkType::added, &b[k], -1, k});
      ops.push_back({DiffHunkType::equal, &a[l], l, k});
      ++l;
      ++k;
      ++oa;
      ++na;
    } else if (oi < ni) {
      // Without a match the anchor with the smaller index is dropped, the new one on a tie. Its
      // line is still written later as removed or added.
      ++oa;
    } else {
      ++na;
    }
  }
  for (; l < a.size(); ++l) ops.push_back({DiffHunkType::removed, &a[l], l, -1});
  for (; k < b.size(); ++k) ops.push_back({DiffHunkType::added, &b[k], -1, k});
  return ops;
}

}  // namespace

QString diffHunkTypeName(DiffHunkType type) {
  switch (type) {
    case DiffHunkType::equal: return QStringLiteral("equal");
    case DiffHunkType::added: return QStringLiteral("added");
    case DiffHunkType::removed: return QStringLiteral("removed");
  }
  return {};
}

std::size_t DiffHunk::hash() const {
  std::size_t seed = static_cast<std::size_t>(type_);
  // Adding 1 turns the -1 of a missing side into 0. Only the number of lines is hashed, so hunks
  // that differ just in text collide and operator== tells them apart.
  seed = seed * 31 + static_cast<std::size_t>(oldStart_ + 1);
  seed = seed * 31 + static_cast<std::size_t>(newStart_ + 1);
  return seed * 31 + static_cast<std::size_t>(lines_.size());
}

QString DiffHunk::toString() const {
  return QStringLiteral("DiffHunk(%1, %2 lines, a:%3, b:%4)")
      .arg(diffHunkTypeName(type_))
      .arg(lines_.size())
      .arg(oldStart_)
      .arg(newStart_);
}

std::vector<DiffHunk> DiffEngine::compute(const QStringList& oldLines, const QStringList& newLines) {
  if (oldLines.isEmpty() && newLines.isEmpty()) return {};
  if (oldLines.isEmpty()) return {DiffHunk(DiffHunkType::added, newLines, -1, 0)};
  if (newLines.isEmpty()) return {DiffHunk(DiffHunkType::removed, oldLines, 0, -1)};
  // 2000 lines on both sides still use the table, about four million ints; 2001 on either side do
  // not.
  if (oldLines.size() > kMaxTableLines || newLines.size() > kMaxTableLines) {
    return diffMergeOps(diffAnchorOps(oldLines, newLines));
  }
  return diffMergeOps(diffTableOps(oldLines, newLines));
}

bool DiffEngine::isIdentical(const std::vector<DiffHunk>& hunks) {
  // True for an empty list too, which is what compute returns for two empty texts.
  return std::all_of(hunks.begin(), hunks.end(), [](const DiffHunk& h) { return h.type() == DiffHunkType::equal; });
}

int DiffEngine::countAdditions(const std::vector<DiffHunk>& hunks) {
  int total = 0;
  for (const DiffHunk& h : hunks) {
    // Counts lines, not hunks; a rewritten line counts once here and once in countRemovals.
    if (h.type() == DiffHunkType::added) total += static_cast<int>(h.lines().size());
  }
  return total;
}

int DiffEngine::countRemovals(const std::vector<DiffHunk>& hunks) {
  int total = 0;
  for (const DiffHunk& h : hunks) {
    if (h.type() == DiffHunkType::removed) total += static_cast<int>(h.lines().size());
  }
  return total;
}

}  // namespace tellwick::binder
