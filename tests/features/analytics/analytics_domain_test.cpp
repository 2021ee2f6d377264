// The activity calendar's days and levels, the pacing entries and the
// number texts of the analytics views.

#include <gtest/gtest.h>

#include <set>

#include "features/analytics/domain/analytics_format.h"
#include "features/analytics/domain/heatmap_grid.h"
#include "features/analytics/domain/pacing.h"

namespace tellwick::analytics {
namespace {

using binder::DocumentEntity;
using binder::DocumentType;

// The grid has one column a week and one row a weekday, with row 0 as Sunday. Cells before the
// start or after today stay empty, so a column keeps its seven rows even when the range covers
// only part of its week.
TEST(HeatmapGridTest, WeekColumnsRunSundayToSaturdayFromTheStartThroughToday) {
  // Wednesday 6 March 2024, two weeks: from Wednesday 21 February.
  const HeatmapGrid two = buildHeatmapGrid(QDate(2024, 3, 6), 2);
  EXPECT_EQ(two.start, QDate(2024, 2, 21));
  // The range touches the weeks that begin on 18 February, 25 February and 3 March, hence three
  // columns for two weeks. Both ends count, so there are 14 + 1 = 15 days.
  ASSERT_EQ(two.columns.size(), 3u);
  EXPECT_EQ(two.dayCount(), 15);
  for (int r = 0; r < 3; ++r) EXPECT_FALSE(two.columns.front()[size_t(r)]) << r;
  EXPECT_EQ(two.columns.front()[3], QDate(2024, 2, 21));
  EXPECT_EQ(two.columns.back()[3], QDate(2024, 3, 6));
  for (int r = 4; r < 7; ++r) EXPECT_FALSE(two.columns.back()[size_t(r)]) << r;
  // Three columns but two labels: a month is named once, not again for each of its weeks.
  EXPECT_EQ(two.monthLabels, (std::vector<QString>{"Feb", "Mar"}));
  // Fifty-two weeks always take 53 columns, whichever weekday today is; a
  // Sunday holds today alone in the last column.
  for (int d = 0; d < 7; ++d) {
    // 3 March 2024 is a Sunday, so the seven values of d try each weekday once.
    const QDate today = QDate(2024, 3, 3).addDays(d);
    SCOPED_TRACE(today.toString(Qt::ISODate).toStdString());
    const HeatmapGrid year = buildHeatmapGrid(today, 52);
    // The range holds 365 days and starts on today's weekday. From a Saturday, 6 empty cells + 365
    // days = 371 = 53 * 7 fill the grid to its last cell; from a Sunday, 365 = 52 * 7 + 1 leaves
    // one day for the last column.
    EXPECT_EQ(year.columns.size(), 53u);
    EXPECT_EQ(year.dayCount(), 52 * 7 + 1);
    std::set<QDate> seen;
    for (const auto& column : year.columns) {
      for (const auto& day : column) {
        if (day) {
          // insert reports false for a date already in the set, so a day shown in two cells fails
          // here even if the total is right.
          EXPECT_TRUE(seen.insert(*day).second);
        }
      }
    }
  }
  const HeatmapGrid sunday = buildHeatmapGrid(QDate(2024, 3, 3), 52);
  EXPECT_EQ(sunday.columns.back()[0], QDate(2024, 3, 3));
  for (int r = 1; r < 7; ++r) EXPECT_FALSE(sunday.columns.back()[size_t(r)]);
}

TEST(HeatmapGridTest, LevelsTooltipsAndDayKeys) {
  struct Case {
    std::int64_t net;
    int level;
  };
  // The cases sit on both sides of the steps at 100, 500 and 1000. A day of net deletion (-20)
  // still counts as level 1, while exactly 0 is level 0 although the day has two sessions.
  for (const Case c : {Case{-20, 1}, {99, 1}, {100, 2}, {499, 2}, {500, 3}, {999, 3}, {1000, 4}, {0, 0}}) {
    goals::DailyStats day{.date = QDate(2024, 3, 5), .netWords = c.net, .sessionCount = 2};
    EXPECT_EQ(heatmapLevel(&day), c.level) << c.net;
  }
  // A null pointer stands for a day without stats, which is also what find returns for such a day
  // below.
  EXPECT_EQ(heatmapLevel(nullptr), 0);
  // Net words decide the text, not sessions: three sessions that come to 0 words read the same as
  // a day without stats.
  goals::DailyStats zero{.date = QDate(2024, 3, 5), .netWords = 0, .sessionCount = 3};
  EXPECT_EQ(heatmapTooltip(QDate(2024, 3, 5), &zero), "Mar 5, 2024\nNo writing");
  EXPECT_EQ(heatmapTooltip(QDate(2024, 3, 5), nullptr), "Mar 5, 2024\nNo writing");
  goals::DailyStats some{.date = QDate(2024, 3, 5), .netWords = 420, .sessionCount = 2};
  EXPECT_EQ(heatmapTooltip(QDate(2024, 3, 5), &some), "Mar 5, 2024\n420 words\n2 sessions");
  // Month and day are not padded with zeros, so the key is not an ISO date and does not sort as
  // one.
  EXPECT_EQ(heatmapDayKey(QDate(2024, 3, 7)), "2024-3-7");
  const HeatmapDays days({some});
  EXPECT_EQ(days.find(QDate(2024, 3, 5)), days.find(QDate(2024, 3, 5)));
  ASSERT_NE(days.find(QDate(2024, 3, 5)), nullptr);
  EXPECT_EQ(days.find(QDate(2024, 3, 5))->netWords, 420);
  EXPECT_EQ(days.find(QDate(2024, 3, 6)), nullptr);
}

TEST(AnalyticsFormatTest, CompactNumbersAndWordCounts) {
  struct Case {
    std::int64_t value;
    const char* number;
    const char* words;
  };
  // 1250 is 1.25 thousand and rounds up to 1.3K. The unit is chosen before rounding, so 999999
  // becomes 1000.0K and not 1.0M. Word counts have no millions step, and a negative value stays
  // unshortened whatever its size.
  for (const Case c : {Case{999, "999", "999 words"}, {1000, "1.0K", "1.0K words"}, {1250, "1.3K", "1.3K words"},
                       {12345, "12.3K", "12.3K words"}, {999999, "1000.0K", "1000.0K words"},
                       {1500000, "1.5M", "1500.0K words"}, {-2500, "-2500", "-2500 words"}}) {
    EXPECT_EQ(formatCompactNumber(c.value), c.number) << c.value;
    EXPECT_EQ(formatWordCount(c.value), c.words) << c.value;
  }
  struct Duration {
    int minutes;
    const char* text;
  };
  // A negative duration is shown as 0m. 125 minutes split into 2 * 60 + 5, and the hours part is
  // left out below one hour.
  for (const Duration d : {Duration{59, "59m"}, {90, "1h 30m"}, {-5, "0m"}, {125, "2h 5m"}, {0, "0m"}}) {
    EXPECT_EQ(formatDuration(std::chrono::minutes(d.minutes)), d.text) << d.minutes;
  }
  EXPECT_EQ(dayDetailsTitle(QDate(2024, 3, 5)), "March 5, 2024");
  EXPECT_EQ(dayDetailsTitle(QDate(2023, 12, 31)), "December 31, 2023");
  // The negative half shows the rule: adding 0.5 and rounding down would turn -3.5 into -3.
  EXPECT_EQ(roundHalfAwayFromZero(3.5), 4);
  EXPECT_EQ(roundHalfAwayFromZero(-3.5), -4);
}

// A binder of documents in the order given, each one's parent named by id.
struct Doc {
  const char* id;
  // Null makes the document a root; an id that is not in the list is allowed too, as the cycle
  // test uses one.
  const char* parent;
  DocumentType type;
  bool folder;
  std::int64_t words;
  // Written by hand and copied into the entity, not worked out from parent, so a new row must
  // state a depth that fits its place.
  std::int64_t depth;
};

binder::DocumentTree tree(std::initializer_list<Doc> docs) {
  auto list = std::make_shared<binder::DocumentList>();
  // The position in the list becomes sortOrder, so the order in which a test writes its rows is
  // the binder order it expects back.
  std::int64_t order = 0;
  for (const Doc& d : docs) {
    DocumentEntity e;
    e.id = d.id;
    e.projectId = "p";
    if (d.parent) e.parentId = d.parent;
    // The title differs from the id, so a result that mixed up the two would show in the expected
    // titles.
    e.title = std::string("T ") + d.id;
    e.documentType = d.type;
    e.isFolder = d.folder;
    e.wordCount = d.words;
    e.depth = d.depth;
    e.sortOrder = order++;
    list->push_back(e);
  }
  return binder::buildDocumentTree(list);
}

std::vector<std::string> titles(const std::vector<PacingEntry>& entries) {
  std::vector<std::string> out;
  for (const PacingEntry& e : entries) out.push_back(e.title);
  return out;
}

// A folder gets a line only if manuscript text lies beneath it: part does, through two inner
// folders, and notes does not. Notes, research and characters get none.
TEST(PacingTest, OnlyManuscriptLinesInBinderOrderWithFolderTotals) {
  const auto roots = tree({
      {"part", nullptr, DocumentType::folder, true, 0, 0},
      {"inner", "part", DocumentType::folder, true, 0, 1},
      {"deep", "inner", DocumentType::folder, true, 0, 2},
      {"scene", "deep", DocumentType::scene, false, 300, 3},
      {"note", "part", DocumentType::note, false, 50, 1},  // counted in the totals, no line
      {"ch", nullptr, DocumentType::chapter, false, 900, 0},
      {"child", "ch", DocumentType::scene, false, 100, 1},  // under a document: no line
      {"notes", nullptr, DocumentType::folder, true, 0, 0},
      {"n1", "notes", DocumentType::note, false, 10, 1},
      {"research", nullptr, DocumentType::research, false, 10, 0},
      {"who", nullptr, DocumentType::character, false, 10, 0},
  });
  const auto entries = buildPacingEntries(roots);
  EXPECT_EQ(titles(entries), (std::vector<std::string>{"T part", "T inner", "T deep", "T scene", "T ch"}));
  // 350 is the scene's 300, three levels down, plus the note's 50.
  EXPECT_EQ(entries[0], (PacingEntry{"T part", 350, 0, true}));
  EXPECT_EQ(entries[2].wordCount, 300);
  // 900 and not 1000: the child's 100 words are neither listed nor added to the chapter above it.
  EXPECT_EQ(entries[4], (PacingEntry{"T ch", 900, 0, false}));
  const PacingSummary s = summarizePacing(entries);
  // Only the two lines that are not folders count: 300 + 900 = 1200, average 600. Adding the
  // folders would count the scene again for each folder around it.
  EXPECT_EQ(s.sections, 2);
  EXPECT_EQ(s.totalWords, 1200);
  EXPECT_EQ(s.documentAverage, 600);
  EXPECT_EQ(s.largest, 900);
  // Notes, research and worldbuilding only: nothing to show.
  EXPECT_TRUE(buildPacingEntries(tree({{"notes", nullptr, DocumentType::folder, true, 0, 0},
                                       {"n", "notes", DocumentType::note, false, 5, 1},
                                       {"r", nullptr, DocumentType::research, false, 5, 0},
                                       {"l", nullptr, DocumentType::location, false, 5, 0},
                                       {"o", nullptr, DocumentType::organization, false, 5, 0}}))
                  .empty());
}

TEST(PacingTest, DeviationAgainstTheAverageOfItsKind) {
  struct Case {
    std::int64_t words;
    double average;
    PacingDeviation expected;
  };
  // Against an average of 100 the limits 80 and 120 still count as normal. An average of 0 gives
  // no measure to compare with, so even 500 words are normal.
  for (const Case c : {Case{80, 100, PacingDeviation::normal}, {120, 100, PacingDeviation::normal},
                       {79, 100, PacingDeviation::short_}, {121, 100, PacingDeviation::long_},
                       {0, 0, PacingDeviation::normal}, {500, 0, PacingDeviation::normal}}) {
    EXPECT_EQ(pacingDeviation(c.words, c.average), c.expected) << c.words << " of " << c.average;
  }
}

TEST(PacingTest, AParentCycleOrARepeatedNodeEnds) {
  // Through the binder's own build: the two documents that name each other
  // reach no root and are left out.
  const auto built = tree({{"a", "b", DocumentType::chapter, false, 10, 0},
                           {"b", "a", DocumentType::folder, true, 10, 0},
                           {"c", "missing", DocumentType::chapter, false, 30, 0}});
  // c names a parent that is not in the list and is treated as a root instead of being lost.
  EXPECT_EQ(titles(buildPacingEntries(built)), (std::vector<std::string>{"T c"}));
  // A tree made elsewhere that loops: each node is walked once.
  auto folder = std::make_shared<binder::DocumentTreeNode>();
  auto inner = std::make_shared<binder::DocumentTreeNode>();
  DocumentEntity f;
  f.id = "f";
  f.title = "F";
  f.isFolder = true;
  f.documentType = DocumentType::folder;
  f.wordCount = 5;
  DocumentEntity g = f;
  g.id = "g";
  g.title = "G";
  folder->entity = std::make_shared<DocumentEntity>(f);
  inner->entity = std::make_shared<DocumentEntity>(g);
  // Type and folder flag keep their defaults, and the node still gets a line.
  DocumentEntity s;
  s.id = "s";
  s.title = "S";
  s.wordCount = 7;
  auto scene = std::make_shared<binder::DocumentTreeNode>();
  scene->entity = std::make_shared<DocumentEntity>(s);
  folder->children = {inner};
  // inner points back to folder, so a walk without a memory of visited nodes would not end. The
  // shared pointers also own each other in a ring, which must be broken before the test returns or
  // neither node is freed.
  inner->children = {folder, scene};
  const auto entries = buildPacingEntries({folder});
  EXPECT_EQ(titles(entries), (std::vector<std::string>{"F", "G", "S"}));
  // F 5 + G 5 + S 7 = 17: a folder's own words are part of its total, and the way back to F adds
  // nothing.
  EXPECT_EQ(entries[0].wordCount, 17);
  inner->children.clear();  // the test's own cycle of owners
}

}  // namespace
}  // namespace tellwick::analytics
