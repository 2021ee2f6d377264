#pragma once

// The activity calendar: one square per day in Sunday-first week columns,
// coloured by the day's net words. The grid is one painted widget in a
// sideways scroller that starts at its newest week; a day tells its figures
// in a tooltip, and a click or Enter on it reports the day. The arrow keys
// move a focused day (left and right by a week, up and down by a day).

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/analytics/domain/heatmap_grid.h"
#include "platform/time/date_time.h"

namespace tellwick {
class HorizontalScrollHint;
}

namespace tellwick::analytics {

// Levels 0 to 4; the e-ink ramp runs white, three greys, black.
QColor heatmapLevelColor(int level, const ColorScheme& scheme, bool eink);

class CalendarHeatmap : public QWidget {
  Q_OBJECT

 public:
  // The day and its record; none when the day has no record.
  using DayTap = std::function<void(QDate, std::optional<goals::DailyStats>)>;

  static constexpr int kCell = 11;
  static constexpr int kPitch = 13;
  static constexpr int kDayLabelWidth = 28;

  explicit CalendarHeatmap(ThemeData look, QWidget* parent = nullptr);
  ~CalendarHeatmap() override;

  // The days `weeks` weeks back from `now`'s local date through that date.
  void setData(std::vector<goals::DailyStats> dailyStats, int weeks, DateTime now);
  void setOnDayTap(DayTap onDayTap);

  const HeatmapGrid& grid() const { return grid_; }
  // The painted grid, and where a day's square lies on it.
  QWidget* canvas() const;
  HorizontalScrollHint* scroller() const { return scroller_; }
  std::optional<QRect> cellRect(QDate day) const;
  std::optional<QDate> dayAt(QPoint canvasPoint) const;
  QDate focusedDay() const { return focused_; }
  QColor levelColor(int level) const;
  // The legend's squares, levels 0 to 4, in this widget's coordinates.
  QRect legendSquare(int level) const;

 private:
  class Canvas;
  class DayLabels;
  class Legend;
  friend class Canvas;
  void tap(QDate day);
  void moveFocus(int days);

  ThemeData look_;
  std::vector<goals::DailyStats> stats_;
  HeatmapDays days_{{}};
  HeatmapGrid grid_;
  QDate focused_;
  DayTap onDayTap_;
  Canvas* canvas_ = nullptr;
  Legend* legend_ = nullptr;
  HorizontalScrollHint* scroller_ = nullptr;
};

}  // namespace tellwick::analytics
