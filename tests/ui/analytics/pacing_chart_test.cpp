// The pacing chart painted: its summary, the bar colours by deviation, the
// empty view and a binder too long to paint whole.

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

#include "core/theme/app_theme.h"
#include "features/analytics/presentation/pacing_chart.h"

namespace tellwick::analytics {
namespace {

using binder::DocumentEntity;
using binder::DocumentType;

// Root documents, plus an optional folder holding the rest.
binder::DocumentTree binder(const std::vector<std::pair<DocumentType, std::int64_t>>& docs, bool inFolder = false) {
  // The list is built flat, and buildDocumentTree derives the nesting from the parent ids and
  // depths set below.
  auto list = std::make_shared<binder::DocumentList>();
  if (inFolder) {
    DocumentEntity f;
    f.id = "folder";
    f.title = "Part One";
    f.isFolder = true;
    f.documentType = DocumentType::folder;
    list->push_back(f);
  }
  // One counter supplies the id, the title and the sort order: the first document is d0, Chapter
  // 1, with order 0. It must advance only after the id and title are built.
  std::int64_t n = 0;
  for (const auto& [type, words] : docs) {
    DocumentEntity e;
    e.id = "d" + std::to_string(n);
    e.title = "Chapter " + std::to_string(n + 1);
    e.sortOrder = n++;
    e.documentType = type;
    e.wordCount = words;
    // The parent id has to equal the folder's id above, and depth 1 places the document directly
    // below it.
    if (inFolder) {
      e.parentId = "folder";
      e.depth = 1;
    }
    list->push_back(e);
  }
  return binder::buildDocumentTree(list);
}

// The note's 5000 words must stay out of the figures: (790 + 1210 + 1000) / 3 = 1000, whereas
// counting it would give an average of 2000. The first two sections then deviate by 21 percent
// down and up, and the third by nothing.
TEST(PacingChartTest, SummaryAndBarsColouredByTheirDeviation) {
  const ThemeData look = AppTheme::lightTheme();
  PacingChart chart(look);
  chart.resize(600, 500);
  // Average 1000: 790 short, 1210 long, 1000 normal.
  chart.setTree(binder({{DocumentType::chapter, 790}, {DocumentType::chapter, 1210}, {DocumentType::scene, 1000},
                        {DocumentType::note, 5000}}));
  EXPECT_FALSE(chart.showsEmptyView());
  EXPECT_EQ(chart.summaryChips(), (std::vector<std::pair<QString, QString>>{
                                      {"Sections", "3"}, {"Total Words", "3.0K"}, {"Avg Length", "1.0K"}}));
  chart.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
  const QImage picture = chart.viewport()->grab().toImage();
  // In the order of the documents: amber for short, the error colour for long and the primary
  // colour for normal.
  const QColor expected[] = {QColor(0xFF, 0xA0, 0x00), look.colorScheme.error, look.colorScheme.primary};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const QRect row = chart.rowRect(i);
    // The fill starts at the bar's left end, in the bar's lower part.
    EXPECT_EQ(picture.pixelColor(row.left() + 8, row.bottom() - 6 - 8), expected[i]);
  }
}

// Notes, research and characters are not manuscript, so three documents with words still leave the
// chart empty.
TEST(PacingChartTest, TheEmptyViewForABinderWithoutManuscript) {
  PacingChart chart(AppTheme::lightTheme());
  chart.resize(500, 400);
  chart.setTree(binder({{DocumentType::note, 10}, {DocumentType::research, 10}, {DocumentType::character, 10}}));
  EXPECT_TRUE(chart.showsEmptyView());
  EXPECT_EQ(chart.viewport()->accessibleName(), "No manuscript documents yet");
  // The empty view must leave no scroll range behind.
  EXPECT_EQ(chart.verticalScrollBar()->maximum(), 0);
  EXPECT_FALSE(chart.viewport()->grab().isNull());
}

// Painting asks rowsIn for the rows that cross a vertical span, so its cost should depend on the
// height of the view and not on the size of the binder.
TEST(PacingChartTest, TenThousandDocumentsPaintOnlyTheRowsInView) {
  std::vector<std::pair<DocumentType, std::int64_t>> docs;
  for (int i = 0; i < 10000; ++i) docs.emplace_back(DocumentType::scene, 100 + i % 900);
  PacingChart chart(AppTheme::lightTheme());
  chart.resize(600, 400);
  chart.setTree(binder(docs, true));
  // The folder has a row of its own ahead of the 10000 scenes, hence 10001.
  ASSERT_EQ(chart.entries().size(), 10001u);
  EXPECT_TRUE(chart.entries().front().isFolder);
  const int page = chart.viewport()->height();
  const auto [first, last] = chart.rowsIn(0, page);
  EXPECT_EQ(first, 0);
  EXPECT_LT(last - first, 20);
  QScrollBar* bar = chart.verticalScrollBar();
  bar->setValue(bar->maximum());
  // The span is given in content coordinates, so the scroll position is added to both ends.
  const auto [endFirst, endLast] = chart.rowsIn(bar->value(), bar->value() + page);
  // The end of the range is exclusive: the last row has index 10000.
  EXPECT_EQ(endLast, 10001);
  EXPECT_LT(endLast - endFirst, 20);
  // QRect::bottom() is the last pixel inside the rectangle, so 1 is added to reach the edge, then
  // 16 pixels of space below the last row. The sum is the full content height, which equals the
  // scroll maximum plus one page.
  EXPECT_EQ(chart.rowRect(10000).bottom() + 1 + 16, bar->maximum() + page);
  EXPECT_FALSE(chart.viewport()->grab().isNull());
}

}  // namespace
}  // namespace tellwick::analytics
