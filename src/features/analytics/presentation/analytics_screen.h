#pragma once

// "Writing Analytics": on "Activity" the current and the best streak, four
// figures, the activity calendar over the chosen time range, writing by hour
// and by weekday and the best writing times; on "Pacing" the manuscript's
// sections by length. A snapshot of what the wrapper loaded: it follows no
// later change.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/theme/theme_data.h"
#include "features/binder/domain/document_tree_node.h"
#include "features/goals/domain/writing_analytics.h"
#include "platform/time/date_time.h"

class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace tellwick {
class ModalLayer;
}

namespace tellwick::analytics {

class CalendarHeatmap;
class HourlyDistribution;
class PacingChart;

// The calendar's span: every other figure covers all sessions.
enum class TimeRange { week, month, quarter, year };
int heatmapWeeks(TimeRange range);
QString timeRangeText(TimeRange range);  // "Last 7 days" …

struct AnalyticsScreenServices {
  std::function<ThemeData()> theme{};
  std::function<void()> onBack{};
  // The analytics tutorial: once after the first frame, and from "Help".
  std::function<void(QWidget*)> showTutorialIfNeeded{};
  std::function<void(QWidget*)> showTutorial{};
  std::function<DateTime()> now{};  // unset: the local clock
};

class AnalyticsScreen : public QWidget {
  Q_OBJECT

 public:
  AnalyticsScreen(goals::WritingAnalytics analytics, binder::DocumentTree tree, AnalyticsScreenServices services,
                  QWidget* parent = nullptr);
  ~AnalyticsScreen() override;

  TimeRange timeRange() const { return range_; }
  void setTimeRange(TimeRange range);
  QTabWidget* tabs() const { return tabs_; }
  QToolButton* timeRangeButton() const { return rangeButton_; }
  CalendarHeatmap* heatmap() const { return heatmap_; }
  PacingChart* pacingChart() const { return pacing_; }
  HourlyDistribution* hourly() const { return hourly_; }
  // The day's sheet; nothing for a day without a record.
  void showDayDetails(QDate day, const std::optional<goals::DailyStats>& stats);
  ModalLayer* daySheet() const { return sheet_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildActivity();
  QWidget* streakBanner();
  QWidget* statsGrid();
  QWidget* dayOfWeekChart();
  QWidget* bestTimes();

  goals::WritingAnalytics analytics_;
  binder::DocumentTree tree_;
  AnalyticsScreenServices services_;
  ThemeData look_;
  TimeRange range_ = TimeRange::year;
  bool tutorialAsked_ = false;
  QTabWidget* tabs_ = nullptr;
  QToolButton* rangeButton_ = nullptr;
  QVBoxLayout* activity_ = nullptr;
  CalendarHeatmap* heatmap_ = nullptr;
  HourlyDistribution* hourly_ = nullptr;
  PacingChart* pacing_ = nullptr;
  QPointer<ModalLayer> sheet_;
};

}  // namespace tellwick::analytics
