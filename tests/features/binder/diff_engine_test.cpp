/*
 * Checks a line diff in three ways: exact hunk lists for small inputs, the helpers that sum up a
 * hunk list, and counts compared with the system's diff program. Inputs on both sides of a length
 * limit show which strategy ran, because the two keep different lines of a swapped pair. Hunks
 * come back in reading order, and a replaced line gives its removal before its addition.
 */
#include "features/binder/domain/services/diff_engine.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

namespace tellwick::binder {
namespace {

using T = DiffHunkType;

// Hunk positions are zero-based, old side first, with -1 for the side that lacks the lines. In
// "one removed", "c" is at old 2 and new 1 because "b" is gone.
struct DiffCase {
  const char* name;
  QStringList oldLines;
  QStringList newLines;
  std::vector<DiffHunk> expected;
};

QStringList numberedLines(int count, const QString& prefix) {
  QStringList lines;
  for (int i = 0; i < count; ++i) lines << prefix + QString::number(i);
  return lines;
}

TEST(DiffEngineTest, EachCaseGivesItsHunks) {
  // With the two swapped lines in front, both sides have 2002 lines, enough to leave the table.
  const QStringList shared = numberedLines(2000, QStringLiteral("line "));
  const std::vector<DiffCase> cases = {
      {"both empty", {}, {}, {}},
      {"old empty", {}, {"a", "b"}, {DiffHunk(T::added, {"a", "b"}, -1, 0)}},
      {"new empty", {"a", "b"}, {}, {DiffHunk(T::removed, {"a", "b"}, 0, -1)}},
      {"replaced", {"a"}, {"b"}, {DiffHunk(T::removed, {"a"}, 0, -1), DiffHunk(T::added, {"b"}, -1, 0)}},
      {"one removed",
       {"a", "b", "c"},
       {"a", "c"},
       {DiffHunk(T::equal, {"a"}, 0, 0), DiffHunk(T::removed, {"b"}, 1, -1), DiffHunk(T::equal, {"c"}, 2, 1)}},
      {"one changed",
       {"a", "b", "c"},
       {"a", "x", "c"},
       {DiffHunk(T::equal, {"a"}, 0, 0), DiffHunk(T::removed, {"b"}, 1, -1), DiffHunk(T::added, {"x"}, -1, 1),
        DiffHunk(T::equal, {"c"}, 2, 2)}},
      {"earlier twin removed", {"x", "x"}, {"x"}, {DiffHunk(T::removed, {"x"}, 0, -1), DiffHunk(T::equal, {"x"}, 1, 0)}},
      {"swapped",
       {"a", "b"},
       {"b", "a"},
       {DiffHunk(T::removed, {"a"}, 0, -1), DiffHunk(T::equal, {"b"}, 1, 0), DiffHunk(T::added, {"a"}, -1, 1)}},
      {"identical", {"a", "b"}, {"a", "b"}, {DiffHunk(T::equal, {"a", "b"}, 0, 0)}},
      {"swapped before 2000 shared lines (anchor walk)",
       QStringList{"a", "b"} + shared,
       QStringList{"b", "a"} + shared,
       {DiffHunk(T::added, {"b"}, -1, 0), DiffHunk(T::equal, {"a"}, 0, 1), DiffHunk(T::removed, {"b"}, 1, -1),
        DiffHunk(T::equal, shared, 2, 2)}},
  };
  for (const DiffCase& c : cases) {
    EXPECT_EQ(DiffEngine::compute(c.oldLines, c.newLines), c.expected) << c.name;
  }
}

TEST(DiffEngineTest, TwoThousandLinesStillUseTheTableAndOneMoreTheAnchorWalk) {
  // The table pairs the later "a" of the old side; the walk pairs the first it meets.
  for (int filler : {1998, 1999}) {
    QStringList oldLines = QStringList{"a", "b"} + numberedLines(filler, QStringLiteral("f"));
    // Only the old side crosses the limit, at 2000 and then 2001 lines; the new side stays at two.
    QStringList newLines{"b", "a"};
    const auto hunks = DiffEngine::compute(oldLines, newLines);
    // Stops the test here, as front() on an empty result is undefined.
    ASSERT_FALSE(hunks.empty());
    if (oldLines.size() <= DiffEngine::kMaxTableLines) {
      EXPECT_EQ(hunks.front(), DiffHunk(T::removed, {"a"}, 0, -1)) << oldLines.size();
    } else {
      EXPECT_EQ(hunks.front(), DiffHunk(T::added, {"b"}, -1, 0)) << oldLines.size();
    }
  }
}

TEST(DiffEngineTest, IdenticalAndCounts) {
  const auto same = DiffEngine::compute({"a", "b"}, {"a", "b"});
  EXPECT_TRUE(DiffEngine::isIdentical(same));
  EXPECT_EQ(DiffEngine::countAdditions(same), 0);
  EXPECT_EQ(DiffEngine::countRemovals(same), 0);
  // No hunks counts as identical, which is also what two empty inputs produce.
  EXPECT_TRUE(DiffEngine::isIdentical({}));
  // Only "b" is kept: "a" and "c" go, and "x", "y" and "z" come in.
  const auto changed = DiffEngine::compute({"a", "b", "c"}, {"x", "b", "y", "z"});
  EXPECT_FALSE(DiffEngine::isIdentical(changed));
  EXPECT_EQ(DiffEngine::countAdditions(changed), 3);
  EXPECT_EQ(DiffEngine::countRemovals(changed), 2);
  EXPECT_EQ(DiffHunk(T::added, {"x", "y"}, -1, 4).toString(), "DiffHunk(added, 2 lines, a:-1, b:4)");
}

// The table diff is minimal, so its counts agree with the system's minimal diff.
TEST(DiffEngineTest, CountsAgreeWithTheMinimalSystemDiff) {
  QTemporaryDir dir;
  QRandomGenerator random(20240105);
  // Twelve different words at most, so long inputs are full of repeats and tied matches.
  auto randomLines = [&](int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i) lines << QStringLiteral("w%1").arg(random.bounded(12));
    return lines;
  };
  auto write = [&](const QString& name, const QStringList& lines) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // Declared after the file, so it is destroyed first and flushes its text before the file
    // closes.
    QTextStream out(&file);
    for (const QString& line : lines) out << line << '\n';
    return file.fileName();
  };
  for (int size : {1, 7, 60, 400, 2000}) {
    const QStringList oldLines = randomLines(size);
    // bounded(size) gives 0 to size - 1, so the new side has between 1 and size lines and stays
    // within the table's limit.
    const QStringList newLines = randomLines(size - random.bounded(size));
    QProcess diff;
    diff.start("diff", {"--minimal", write("old", oldLines), write("new", newLines)});
    // Also false if the program cannot be started, so a system without diff fails here.
    ASSERT_TRUE(diff.waitForFinished(30000));
    int less = 0;
    int greater = 0;
    for (const QByteArray& line : diff.readAllStandardOutput().split('\n')) {
      if (line.startsWith("< ")) ++less;
      if (line.startsWith("> ")) ++greater;
    }
    const auto hunks = DiffEngine::compute(oldLines, newLines);
    // Only counts are compared: minimal diffs may keep different twins, yet the number of kept
    // lines is the same.
    EXPECT_EQ(DiffEngine::countRemovals(hunks), less) << size;
    EXPECT_EQ(DiffEngine::countAdditions(hunks), greater) << size;
  }
}

}  // namespace
}  // namespace tellwick::binder
