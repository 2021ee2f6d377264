// Pictures of the activity calendar and the pacing chart in a test host, in
// the light and the dark look: docs/screenshots/calendar-heatmap-view-*.png
// and pacing-chart-view-*.png. They are written only when
// TELLWICK_SCREENSHOT_DIR names a folder (./dev shots); otherwise the test
// checks that each look paints both views.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "features/analytics/presentation/calendar_heatmap.h"
#include "features/analytics/presentation/pacing_chart.h"

namespace tellwick::analytics {
namespace {

// A year of writing days up to 6 March 2024, most days with some words.
std::vector<goals::DailyStats> yearOfHistory() {
  // A fixed seed gives the same days in each run, so pictures can be compared. One more or one
  // fewer draw in the loop would shift the values of the days after it.
  QRandomGenerator random(2024);
  std::vector<goals::DailyStats> days;
  for (int back = 0; back < 365; ++back) {
    // Draws of 0, 1 and 2 out of 0 to 9 skip the day, about three in ten. A skipped day uses up no
    // further draws.
    if (random.bounded(10) < 3) continue;
    const std::int64_t sessions = 1 + random.bounded(4);
    // Net words range from -60 to 1539, so days with a negative total can occur. The list runs
    // from the newest day to the oldest.
    days.push_back(goals::DailyStats{.date = QDate(2024, 3, 6).addDays(-back),
                                     .netWords = std::int64_t(random.bounded(1600)) - 60,
                                     .sessionCount = sessions});
  }
  return days;
}

// The shared manuscript's chapters (make_novel.py beside the checkout, or
// TELLWICK_NOVEL_SCRIPT) in part folders of ten; a short stand-in without it.
binder::DocumentTree manuscriptBinder() {
  QString script = qEnvironmentVariable("TELLWICK_NOVEL_SCRIPT");
  if (script.isEmpty()) script = QStringLiteral(TELLWICK_SOURCE_DIR "/../shared/bench/make_novel.py");
  std::vector<std::pair<std::string, std::int64_t>> chapters;
  // Declared before the process and the file, so the folder is removed after both are gone.
  QTemporaryDir dir;
  QProcess python;
  if (QFileInfo::exists(script)) {
    python.start(QStringLiteral("python3"), {script, dir.filePath(QStringLiteral("novel.md"))});
    python.waitForFinished(60000);
  }
  QFile file(dir.filePath(QStringLiteral("novel.md")));
  if (file.open(QIODevice::ReadOnly)) {
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
      // Only top headings open a chapter: "## " does not match, as its second character is not a
      // space. Lines before the first heading are dropped. "# Dawn" followed by "The sun rose"
      // gives the chapter "Dawn" with 3 words.
      if (line.startsWith(QStringLiteral("# "))) {
        chapters.emplace_back(line.mid(2).trimmed().toStdString(), 0);
      } else if (!chapters.empty()) {
        chapters.back().second += line.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
      }
    }
  }
  if (chapters.empty()) {
    // The remainder spreads the lengths between 1400 and 3999 without chance: 1400, 2133, 2866,
    // 3599, then 1732.
    for (int i = 0; i < 14; ++i) chapters.emplace_back("Chapter " + std::to_string(i + 1), 1400 + (i * 733) % 2600);
  }
  auto list = std::make_shared<binder::DocumentList>();
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    // Each tenth chapter first opens a folder. Fourteen chapters give "part-1" with ten and
    // "part-2" with four; `parentId` below uses the same division, so the ids match.
    if (i % 10 == 0) {
      binder::DocumentEntity part;
      part.id = "part-" + std::to_string(i / 10 + 1);
      part.title = "Part " + std::to_string(i / 10 + 1);
      part.isFolder = true;
      part.documentType = binder::DocumentType::folder;
      part.sortOrder = std::int64_t(i / 10);
      list->push_back(part);
    }
    binder::DocumentEntity chapter;
    chapter.id = "chapter-" + std::to_string(i + 1);
    chapter.parentId = "part-" + std::to_string(i / 10 + 1);
    chapter.title = chapters[i].first;
    chapter.wordCount = chapters[i].second;
    chapter.depth = 1;
    chapter.sortOrder = std::int64_t(i);
    list->push_back(chapter);
  }
  return binder::buildDocumentTree(list);
}

TEST(AnalyticsViewsShots, TheCalendarAndThePacingChartInALightAndADarkLook) {
  // The dates and 18:00 below are local times, so the zone is fixed while the test runs.
  const ScopedLocalTimeZone zone(0);
  const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
  // History and tree are built once, so both looks draw the same data.
  const auto history = yearOfHistory();
  const auto tree = manuscriptBinder();
  for (const auto& [mode, theme] : {std::pair{"light", AppTheme::lightTheme()}, std::pair{"dark", AppTheme::darkTheme()}}) {
    SCOPED_TRACE(mode);
    applyTheme(*qApp, theme);
    QWidget heatHost;
    // The host paints its own background, which the pixel at (2, 2) is later read from.
    heatHost.setAutoFillBackground(true);
    heatHost.resize(760, 150);
    // Owned by its host, which is destroyed at the end of each pass.
    auto* heatmap = new CalendarHeatmap(theme, &heatHost);
    heatmap->setData(history, 52, DateTime::local(2024, 3, 6, 18));
    // Leaves 16 pixels on each side, 760 - 32 by 150 - 32, so (2, 2) stays outside the calendar.
    heatmap->setGeometry(16, 16, 728, 118);
    heatHost.show();
    QApplication::processEvents();
    const QImage heat = heatHost.grab().toImage();
    ASSERT_FALSE(heat.isNull());
    // Today's square is painted in its level's colour.
    const QRect today = *heatmap->cellRect(QDate(2024, 3, 6));
    // `cellRect` counts from the canvas and the picture from the host, so the point is mapped
    // before the pixel is read.
    const QPoint at = heatmap->canvas()->mapTo(&heatHost, today.center());
    EXPECT_NE(heat.pixelColor(at), heat.pixelColor(2, 2));
    PacingChart pacing(theme);
    pacing.resize(760, 720);
    pacing.setTree(tree);
    pacing.show();
    QApplication::processEvents();
    const QImage chart = pacing.grab().toImage();
    ASSERT_FALSE(chart.isNull());
    // The empty view would also give a picture that is not null, so it is ruled out separately.
    EXPECT_FALSE(pacing.showsEmptyView());
    if (!dir.isEmpty()) {
      EXPECT_TRUE(heat.save(QDir(dir).filePath(QStringLiteral("calendar-heatmap-view-%1.png").arg(QLatin1String(mode)))));
      EXPECT_TRUE(chart.save(QDir(dir).filePath(QStringLiteral("pacing-chart-view-%1.png").arg(QLatin1String(mode)))));
    }
  }
  // The application outlives this test and the loop ends with the dark look, so the light one is
  // put back for tests that follow.
  applyTheme(*qApp, AppTheme::lightTheme());
}

}  // namespace
}  // namespace tellwick::analytics
