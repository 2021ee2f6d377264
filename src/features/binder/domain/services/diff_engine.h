#pragma once

// Line-by-line comparison of two texts split into lines (or words): runs of
// equal, added and removed lines. Stateless; safe on any thread.

#include <QString>
#include <QStringList>
#include <vector>

namespace tellwick::binder {

enum class DiffHunkType { equal, added, removed };

QString diffHunkTypeName(DiffHunkType type);

class DiffHunk {
 public:
  DiffHunk(DiffHunkType type, QStringList lines, int oldStart, int newStart)
      : type_(type), lines_(std::move(lines)), oldStart_(oldStart), newStart_(newStart) {}

  DiffHunkType type() const { return type_; }
  // Old-side texts for equal and removed hunks, new-side texts for added ones.
  const QStringList& lines() const { return lines_; }
  // -1 for an added hunk.
  int oldStart() const { return oldStart_; }
  // -1 for a removed hunk.
  int newStart() const { return newStart_; }

  friend bool operator==(const DiffHunk& a, const DiffHunk& b) {
    return a.type_ == b.type_ && a.oldStart_ == b.oldStart_ && a.newStart_ == b.newStart_ && a.lines_ == b.lines_;
  }
  std::size_t hash() const;
  QString toString() const;

 private:
  DiffHunkType type_;
  QStringList lines_;
  int oldStart_;
  int newStart_;
};

class DiffEngine {
 public:
  // Beyond this many lines on either side the quadratic table gives way to
  // a greedy walk over lines both sides share.
  static constexpr int kMaxTableLines = 2000;

  // Every line of both sides exactly once, in document order.
  static std::vector<DiffHunk> compute(const QStringList& oldLines, const QStringList& newLines);
  static bool isIdentical(const std::vector<DiffHunk>& hunks);
  static int countAdditions(const std::vector<DiffHunk>& hunks);
  static int countRemovals(const std::vector<DiffHunk>& hunks);
};

}  // namespace tellwick::binder
