#pragma once

// The line above the month grid: "Previous year" and "Previous month" on the
// left, the month's name over "Year <n> <era>" in the middle (each one line,
// cut with an ellipsis), "Next month" and "Next year" on the right.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "core/theme/theme_data.h"

namespace tellwick {
class IconButton;
}
namespace tellwick::projects {
class ElidedLabel;
}

namespace tellwick::calendar {

struct CalendarNavigationActions {
  std::function<void()> onPreviousMonth;
  std::function<void()> onNextMonth;
  std::function<void()> onPreviousYear;
  std::function<void()> onNextYear;
};

// "Year <year> <era>" when the era's abbreviation is given and not empty, else "Year <year>".
QString calendarYearLine(std::int64_t year, const QString& eraAbbreviation);

class CalendarNavigationBar : public QWidget {
  Q_OBJECT

 public:
  CalendarNavigationBar(CalendarNavigationActions actions, const ThemeData& theme, QWidget* parent = nullptr);

  void setMonth(std::int64_t year, const QString& monthName, const QString& eraAbbreviation = {});
  // A switched look; the month shown stays.
  void setTheme(const ThemeData& theme);

  QString monthName() const;
  QString yearLine() const;
  projects::ElidedLabel* monthLabel() const { return month_; }
  IconButton* previousYearButton() const { return previousYear_; }
  IconButton* previousMonthButton() const { return previousMonth_; }
  IconButton* nextMonthButton() const { return nextMonth_; }
  IconButton* nextYearButton() const { return nextYear_; }

 private:
  CalendarNavigationActions actions_;
  IconButton* previousYear_ = nullptr;
  IconButton* previousMonth_ = nullptr;
  IconButton* nextMonth_ = nullptr;
  IconButton* nextYear_ = nullptr;
  projects::ElidedLabel* month_ = nullptr;
  projects::ElidedLabel* year_ = nullptr;
};

}  // namespace tellwick::calendar
