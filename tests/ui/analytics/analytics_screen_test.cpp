// "Writing Analytics" over a library on disk: the empty forms, the streak
// banner, the time range across the tabs, a day's sheet, a failed load with
// "Retry", and a screen closed while its load is still running.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPromise>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/widgets/horizontal_scroll_hint.h"
#include "core/widgets/modal_layer.h"
#include "core/database/operations/document_operations.h"
#include "features/analytics/data/document_tree_load.h"
#include "features/analytics/presentation/analytics_wrapper.h"
#include "features/analytics/presentation/calendar_heatmap.h"
#include "features/analytics/presentation/hourly_distribution.h"
#include "features/analytics/presentation/pacing_chart.h"
#include "features/goals/data/sessions/writing_session_operations.h"

namespace tellwick::analytics {
namespace {

// Runs the analytics wrapper over a test database, or over a stub repository, and checks what its
// screen shows. `session` writes rows, and `services` bundles the repository, the tree loader, the
// theme and a clock fixed at 18:00 on 6 March 2024. Rows must be written before the wrapper is
// built, because its load starts without waiting for `show`. The load ends later, so tests wait in
// `settled` before they use `screen()`. `showsText` matches a label's whole text and ignores
// labels hidden below the root, which also works for a wrapper that was never shown.
bool showsText(const QWidget* root, const QString& text) {
  for (const QLabel* label : root->findChildren<QLabel*>()) {
    if (label->text() == text && label->isVisibleTo(root)) return true;
  }
  return false;
}

class AnalyticsScreenTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    // Comes first because the lines below already use `db()`.
    DatabaseTest::SetUp();
    // With local time at offset zero, a session stored at hour 9 is read back at hour 9 on the
    // same day, whatever the machine's own zone is.
    DateTime::setLocalTimeZone(QTimeZone(0));
    createTable(db().writingSessions());
    createTable(db().documentsTable());
  }
  // Writes one session that starts on the full hour: 90 minutes from 9 end at 10:30. A negative
  // `net` is kept in `netWords` but counts as 0 in `wordsWritten`. The counter gives each row its
  // own id, so one day can hold several sessions.
  void session(QDate day, std::int64_t net, int minutes = 30, int hour = 9) {
    database::WritingSession s;
    s.id = "s" + std::to_string(++ids_);
    s.projectId = "p";
    s.startTime = DateTime::local(day.year(), day.month(), day.day(), hour);
    s.endTime = s.startTime.addSeconds(minutes * 60);
    s.wordsWritten = std::max<std::int64_t>(net, 0);
    s.netWords = net;
    s.createdAt = s.endTime;
    ASSERT_TRUE(goals::WritingSessionOperations(db()).insertSession(s));
  }
  AnalyticsWrapperServices services(std::shared_ptr<goals::AnalyticsRepository> repository = {}) {
    AnalyticsWrapperServices out;
    // Without a repository given, the real one reads the test database. Its today and the screen's
    // `now` must name the same day, or streaks and calendar would disagree.
    out.repository = repository ? std::move(repository)
                                : std::make_shared<goals::AnalyticsRepositoryImpl>(db(), [] { return kToday; });
    // Captures the fixture, so the wrapper must not outlive it; the tests keep their wrappers
    // local to the test body.
    out.loadTree = [this](const std::string& project) { return loadDocumentTreeInWorker(db(), project); };
    out.screen.theme = [] { return AppTheme::lightTheme(); };
    out.screen.now = [] { return DateTime::local(2024, 3, 6, 18); };
    return out;
  }
  // Processes events while it waits, for at most 20 seconds. It also returns true for the "error"
  // view, so the tests check `view()` afterwards.
  static bool settled(AnalyticsWrapper& wrapper) {
    return QTest::qWaitFor([&] { return wrapper.view() != QLatin1String("loading"); }, 20000);
  }
  static inline const QDate kToday{2024, 3, 6};
  int ids_ = 0;
};

TEST_F(AnalyticsScreenTest, WithoutSessionsTheEmptyForms) {
  AnalyticsWrapper wrapper("p", services());
  ASSERT_TRUE(settled(wrapper));
  ASSERT_EQ(wrapper.view(), "loaded") << wrapper.errorText().toStdString();
  AnalyticsScreen* screen = wrapper.screen();
  EXPECT_TRUE(showsText(screen, "Start Your Streak!"));
  EXPECT_TRUE(showsText(screen, "Write today to begin"));
  EXPECT_FALSE(showsText(screen, "Best"));
  EXPECT_FALSE(showsText(screen, "Best Writing Times"));
  // The count is checked first, since the loop below would pass without a single label.
  EXPECT_EQ(screen->findChildren<QLabel*>("statValue").size(), 4);
  for (const QLabel* value : screen->findChildren<QLabel*>("statValue")) EXPECT_EQ(value->text(), "0");
  for (int hour = 0; hour < 24; ++hour) EXPECT_EQ(screen->hourly()->barOpacity(hour), 0.1);
  EXPECT_EQ(screen->heatmap()->grid().columns.size(), 53u);
  EXPECT_TRUE(screen->pacingChart()->showsEmptyView());
}

// 6 March itself has no session, yet 4 and 5 March still count as a current streak of 2: a today
// without writing does not break it. 20 to 22 February make the best run, 3.
TEST_F(AnalyticsScreenTest, StreakBannerTimeRangeAndTheDaySheet) {
  // Yesterday and the day before, and an older run of three.
  session(QDate(2024, 3, 5), 60, 90);
  // A second session on the same day at another hour: the day's sheet adds both up, while the
  // hourly chart keeps them apart.
  session(QDate(2024, 3, 5), 10, 15, 14);
  session(QDate(2024, 3, 4), 2500);
  for (int d = 20; d <= 22; ++d) session(QDate(2024, 2, d), 100);
  AnalyticsWrapper wrapper("p", services());
  wrapper.resize(900, 900);
  wrapper.show();
  ASSERT_TRUE(settled(wrapper));
  ASSERT_EQ(wrapper.view(), "loaded");
  AnalyticsScreen* screen = wrapper.screen();
  EXPECT_TRUE(showsText(screen, "Current Streak"));
  EXPECT_TRUE(showsText(screen, "2 days"));
  EXPECT_TRUE(showsText(screen, "Best"));
  EXPECT_TRUE(showsText(screen, "3 days"));
  EXPECT_TRUE(showsText(screen, "Best Writing Times"));
  EXPECT_TRUE(showsText(screen, "2.5K"));  // Monday's total
  // Writing by hour: 2860 words at 9, 10 at 14; each bar tells its hour.
  HourlyDistribution* hourly = screen->hourly();
  // Hour 9 has 60 + 2500 + 3 * 100 = 2860 words, the peak. A bar is 4 high plus 80 times its share
  // of the peak, so hour 9 reaches 84 and hour 14, with 10 words, about 4.28.
  EXPECT_DOUBLE_EQ(hourly->barHeight(9), 84);
  EXPECT_DOUBLE_EQ(hourly->barHeight(14), 4 + 80.0 * 10 / 2860);
  // Even 10 words against a peak of 2860 give 0.7, so a small hour stands out clearly from an
  // empty one at 0.1.
  EXPECT_EQ(hourly->barOpacity(14), 0.7);
  EXPECT_EQ(hourly->barOpacity(3), 0.1);
  // `barRect` and `hourAt` must agree, or the pointer would get another hour's tooltip.
  EXPECT_EQ(hourly->hourAt(hourly->barRect(9).center().toPoint()), 9);
  EXPECT_EQ(hourly->tooltipFor(9), "9 AM: 2860 words");
  EXPECT_EQ(hourly->tooltipFor(0), "12 AM: 0 words");
  // "Last 90 days" draws 13 weeks; "Pacing" hides the menu and keeps the choice.
  QToolButton* range = screen->timeRangeButton();
  QAction* quarter = nullptr;
  for (QAction* a : range->menu()->actions()) {
    if (a->text() == "Last 90 days") quarter = a;
  }
  ASSERT_NE(quarter, nullptr);
  quarter->trigger();
  EXPECT_EQ(screen->timeRange(), TimeRange::quarter);
  // Whole weeks are drawn, so the start lies 91 days back and not 90: 6 December 2023.
  EXPECT_EQ(screen->heatmap()->grid().start, kToday.addDays(-13 * 7));
  screen->tabs()->setCurrentIndex(1);
  // `isVisible` is true only when the parents are shown too, so this check needs the `show` above.
  EXPECT_FALSE(range->isVisible());
  screen->tabs()->setCurrentIndex(0);
  EXPECT_TRUE(range->isVisible());
  EXPECT_EQ(screen->timeRange(), TimeRange::quarter);
  EXPECT_TRUE(quarter->isChecked());
  EXPECT_EQ(screen->heatmap()->grid().start, kToday.addDays(-13 * 7));
  // A click on 5 March opens its sheet; a day without a record opens none.
  CalendarHeatmap* heatmap = screen->heatmap();
  // 1 March lies inside the drawn range, so it has a cell to click, but no session was written for
  // it.
  QTest::mouseClick(heatmap->canvas(), Qt::LeftButton, {}, heatmap->cellRect(QDate(2024, 3, 1))->center());
  EXPECT_EQ(screen->daySheet(), nullptr);
  QTest::mouseClick(heatmap->canvas(), Qt::LeftButton, {}, heatmap->cellRect(QDate(2024, 3, 5))->center());
  ModalLayer* sheet = screen->daySheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->content()->findChild<QLabel*>("dayDetailsTitle")->text(), "March 5, 2024");
  QStringList values;
  for (const QLabel* v : sheet->content()->findChildren<QLabel*>("dayDetailsValue")) values << v->text();
  // 60 + 10 words make 70 in 2 sessions; 90 + 15 minutes make 1h 45m; 70 / 2 gives 35 words a
  // session.
  EXPECT_EQ(values, (QStringList{"70", "2", "1h 45m", "35"}));
  // Escape closes it, and so does a press outside its card.
  QTest::keyClick(sheet, Qt::Key_Escape);
  // The sheet may need some turns of the event loop to go. The old pointer is not used after this;
  // the next click supplies a new one.
  EXPECT_TRUE(QTest::qWaitFor([&] { return screen->daySheet() == nullptr; }, 5000));
  QTest::mouseClick(heatmap->canvas(), Qt::LeftButton, {}, heatmap->cellRect(QDate(2024, 3, 4))->center());
  sheet = screen->daySheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->content()->findChild<QLabel*>("dayDetailsTitle")->text(), "March 4, 2024");
  // This point near the layer's corner lies off the card, so the press reaches the layer and not
  // the sheet's content.
  QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_TRUE(QTest::qWaitFor([&] { return screen->daySheet() == nullptr; }, 5000));
}

TEST_F(AnalyticsScreenTest, TheTutorialOnceAfterTheFirstFrameAndEveryTimeFromHelp) {
  // Declared before the wrapper, because the callbacks hold references to them and the wrapper is
  // destroyed first.
  int once = 0, asked = 0;
  AnalyticsWrapperServices s = services();
  s.screen.showTutorialIfNeeded = [&](QWidget*) { ++once; };
  s.screen.showTutorial = [&](QWidget*) { ++asked; };
  AnalyticsWrapper wrapper("p", s);
  wrapper.show();
  ASSERT_TRUE(settled(wrapper));
  // The automatic call comes after the first frame, which need not have happened when the load
  // ends, so it gets its own wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return once == 1; }, 5000));
  QAbstractButton* help = nullptr;
  for (QAbstractButton* b : wrapper.screen()->findChildren<QAbstractButton*>()) {
    if (b->accessibleName() == "Help") help = b;
  }
  ASSERT_NE(help, nullptr);
  help->click();
  help->click();
  // A second show is what could start the tutorial again. Events are processed before the count is
  // read, so that a queued call would be seen.
  wrapper.hide();
  wrapper.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(once, 1);
  EXPECT_EQ(asked, 2);
}

TEST_F(AnalyticsScreenTest, AFailedLoadSaysSoAndRetryLoadsAgain) {
  // Dropping the table makes the load's query fail, while the connection itself stays usable for
  // the retry.
  ASSERT_TRUE(connection().execute("DROP TABLE writing_sessions"));
  AnalyticsWrapper wrapper("p", services());
  ASSERT_TRUE(settled(wrapper));
  ASSERT_EQ(wrapper.view(), "error");
  EXPECT_TRUE(wrapper.errorText().startsWith("Failed to load analytics: ")) << wrapper.errorText().toStdString();
  // The reason is shown to the writer, so the SQL statement must not be part of it.
  EXPECT_FALSE(wrapper.errorText().contains("SELECT"));
  createTable(db().writingSessions());
  QPushButton* retry = nullptr;
  for (QPushButton* b : wrapper.findChildren<QPushButton*>()) {
    if (b->text() == "Retry") retry = b;
  }
  ASSERT_NE(retry, nullptr);
  // The click must bring back "loading" at once. If the view were still "error" here, `settled`
  // would return immediately and the next check would fail.
  retry->click();
  ASSERT_TRUE(settled(wrapper));
  EXPECT_EQ(wrapper.view(), "loaded");
}

TEST_F(AnalyticsScreenTest, TheTreeLoadPutsAMissingParentAtTheRootAndLeavesALoopOut) {
  // Rises with each `add`, so siblings sort in the order of the calls.
  std::int64_t order = 0;
  const auto add = [&](const char* id, const char* parent, bool folder, std::int64_t words, bool deleted = false) {
    auto row = database::DocumentsTableCompanion::insert(id, "p", id);
    row.sortOrder = order++;
    // A null parent leaves `parentId` unset, which puts the row at the root. "nowhere" is set but
    // names no row.
    if (parent) row.parentId = std::string(parent);
    row.isFolder = folder;
    row.wordCount = words;
    row.isDeleted = deleted;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(row, database::WordCountRefresh::byCaller));
  };
  add("part", nullptr, true, 0);
  add("one", "part", false, 100);
  add("orphan", "nowhere", false, 50);
  add("a", "b", false, 10);  // a and b name each other
  add("b", "a", true, 10);
  add("gone", "part", false, 999, true);
  auto future = loadDocumentTreeInWorker(db(), "p");
  // Blocks without running the event loop, so the load must be able to finish without this
  // thread's events.
  future.waitForFinished();
  const binder::DocumentTree tree = future.result().value();
  std::vector<std::string> roots;
  for (const auto& node : tree) roots.push_back(node->document().id);
  // "a" and "b" are reachable only through each other, so neither is a root nor hangs below one.
  EXPECT_EQ(roots, (std::vector<std::string>{"part", "orphan"}));
  ASSERT_EQ(tree[0]->children.size(), 1u);
  // The entries are "part", "one" and "orphan": folders count, the deleted "gone" and the loop do
  // not.
  EXPECT_EQ(buildPacingEntries(tree).size(), 3u);
}

// Its load waits until the test lets it finish.
class WaitingRepository final : public goals::AnalyticsRepository {
 public:
  // This and the three calls below answer at once with empty or zero results; only `loadAnalytics`
  // leaves its result open.
  Result<std::vector<goals::WritingSession>, database::DatabaseError> getSessions(const std::string&) override {
    return std::vector<goals::WritingSession>{};
  }
  Result<goals::WritingAnalytics, database::DatabaseError> getAnalytics(const std::string&) override {
    return goals::WritingAnalytics{};
  }
  Result<std::int64_t, database::DatabaseError> getCurrentStreak(const std::string&) override { return 0; }
  Result<std::int64_t, database::DatabaseError> getLongestStreak(const std::string&) override { return 0; }
  QFuture<Result<goals::WritingAnalytics, database::DatabaseError>> loadAnalytics(const std::string&) override {
    // The future must already count as started, so that the wrapper sees a running load. Promise
    // and future share one state, so a cancel on one side shows on the other.
    promise.start();
    return promise.future();
  }
  QPromise<Result<goals::WritingAnalytics, database::DatabaseError>> promise;
};

TEST_F(AnalyticsScreenTest, AResultAfterTheScreenClosedIsDropped) {
  // The test keeps its own share, so the promise is still there after the wrapper has gone.
  auto repository = std::make_shared<WaitingRepository>();
  auto wrapper = std::make_unique<AnalyticsWrapper>("p", services(repository));
  QCoreApplication::processEvents();
  EXPECT_EQ(wrapper->view(), "loading");
  wrapper.reset();
  // Destroying the wrapper must cancel the load. A cancelled promise drops the result that is
  // added next.
  EXPECT_TRUE(repository->promise.future().isCanceled());
  repository->promise.addResult(goals::WritingAnalytics{.totalWords = 5});
  repository->promise.finish();
  // A callback still bound to the destroyed wrapper would run here, so reaching the end is the
  // actual check.
  QCoreApplication::processEvents();
  SUCCEED();
}

// At 1280 px the four figures stand in one row, each as high as its texts,
// and two by two where the row would not fit; the calendar's weekday labels
// sit by its grid; a plain wheel turn over the calendar goes on to the page.
TEST_F(AnalyticsScreenTest, TheFiguresTheCalendarLabelsAndTheWheelAtTheWindowsWidth) {
  // Gives 28 days in a row with 100 to 2800 words each, 40600 in all, so the cards have long
  // values to fit.
  for (int d = 1; d <= 28; ++d) session(QDate(2024, 2, d), 100 * d);
  AnalyticsWrapper wrapper("p", services());
  wrapper.resize(1280, 800);
  wrapper.show();
  ASSERT_TRUE(settled(wrapper));
  ASSERT_EQ(wrapper.view(), "loaded");
  AnalyticsScreen* screen = wrapper.screen();
  QCoreApplication::processEvents();
  // Counts the different top edges of the cards, which equals the rows as long as the cards share
  // a parent. The size checks inside run on each call, so they cover both widths.
  const auto rows = [&] {
    QList<int> tops;
    for (const QWidget* card : screen->findChildren<QWidget*>("statCard")) {
      if (!tops.contains(card->y())) tops << card->y();
      EXPECT_LE(card->height(), card->minimumSizeHint().height() + 8) << "a figure's card is higher than its texts";
      EXPECT_GE(card->width(), card->minimumSizeHint().width()) << "a figure's texts are cut";
    }
    return tops.size();
  };
  EXPECT_EQ(rows(), 1);

  CalendarHeatmap* heatmap = screen->heatmap();
  const QWidget* labels = nullptr;
  // The labels are found by position: the direct child at the top left corner that is not the
  // canvas.
  for (QWidget* child : heatmap->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (child->x() == 0 && child->y() == 0 && child != heatmap->canvas()) labels = child;
  }
  ASSERT_NE(labels, nullptr);
  // Mapped into the calendar's coordinates, because the canvas's own `x()` counts from its direct
  // parent.
  const int gridLeft = heatmap->canvas()->mapTo(heatmap, QPoint(0, 0)).x();
  EXPECT_LE(gridLeft - (labels->x() + labels->width()), 2) << "the weekday labels stand away from the grid";

  wrapper.resize(560, 800);
  QCoreApplication::processEvents();
  EXPECT_EQ(rows(), 2);

  // The weeks overflow now: a sideways turn moves them, a plain one is left to the page.
  auto* weeks = heatmap->findChild<HorizontalScrollHint*>();
  ASSERT_NE(weeks, nullptr);
  const int before = weeks->horizontalScrollBar()->value();
  // Sends one wheel event and tells whether it was taken. `sendEvent` delivers it before it
  // returns, so the flag can be read right away; an angle of 120 is one notch of a common wheel.
  const auto turn = [&](QPoint angle) {
    const QPointF at = QPointF(weeks->viewport()->rect().center());
    QWheelEvent wheel(at, weeks->viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(weeks->viewport(), &wheel);
    return wheel.isAccepted();
  };
  EXPECT_FALSE(turn(QPoint(0, -120))) << "a plain wheel turn over the calendar stops the page";
  EXPECT_EQ(weeks->horizontalScrollBar()->value(), before);
  EXPECT_TRUE(turn(QPoint(120, 0)));
  EXPECT_NE(weeks->horizontalScrollBar()->value(), before);
}

}  // namespace
}  // namespace tellwick::analytics
