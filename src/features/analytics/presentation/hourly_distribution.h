#pragma once

// "Writing by Hour": 24 bars of net words by the hour sessions began, in one
// painted strip, each telling its hour and total in a tooltip.

#include <QWidget>

#include <array>

#include "core/theme/theme_data.h"
#include "features/goals/domain/writing_analytics.h"

namespace tellwick::analytics {

class HourlyDistribution : public QWidget {
  Q_OBJECT

 public:
  HourlyDistribution(const goals::OrderedCounts& wordsByHour, ThemeData look, QWidget* parent = nullptr);

  std::int64_t total(int hour) const { return totals_[size_t(hour)]; }
  // 4 plus 80 × the hour's share of the highest total.
  double barHeight(int hour) const;
  double barOpacity(int hour) const;
  QRectF barRect(int hour) const;
  int hourAt(QPoint point) const;  // -1 outside the bars
  QString tooltipFor(int hour) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  std::array<std::int64_t, 24> totals_{};
  std::int64_t highest_ = 0;
  ThemeData look_;
};

}  // namespace tellwick::analytics
