#pragma once

// One month as a grid of days: the weekday header, a thin divider, and
// cells with 2-pixel gaps in one column per weekday, as tall as lets the
// month's weeks fill the window (scrolling only below a least height). A
// day shows its number and its events' titles, each marked in its colour, as
// many as fit and then "+N"; a cell too small for a title shows a row of
// dots instead. Each day with events is an accessible cell naming them.
// Cells take no presses.

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <map>
#include <vector>

#include "core/theme/text_theme.h"
#include "core/theme/theme_data.h"

class QScrollArea;

namespace tellwick::calendar {

// The grid's arithmetic, apart from any widget.
namespace grid {
// One column per weekday name, 7 when there are none.
int columnCount(int weekdayNameCount);
// Whole weeks that hold day 1 to `dayCount` after `firstDayOffset` empty
// cells; never negative, so a month of no or fewer days shows at most a row
// of empty cells.
std::int64_t cellCount(std::int64_t firstDayOffset, std::int64_t dayCount, int columns);
// The day cell `index` shows, 0 when it stays empty.
std::int64_t dayAt(std::int64_t index, std::int64_t firstDayOffset, std::int64_t dayCount);
// The dots a day with `colorCount` events shows: one per colour up to four,
// else three and a "+" mark.
struct DotsShown {
  int dots = 0;
  bool more = false;
  friend bool operator==(const DotsShown&, const DotsShown&) = default;
};
DotsShown dotsShown(std::size_t colorCount);
// The title lines a day with `titleCount` events shows in `fit` lines: all
// when they fit, else one line fewer and a "+N" line for the rest.
struct TitlesShown {
  int titles = 0;
  int more = 0;  // the N of "+N"; 0 for none
  friend bool operator==(const TitlesShown&, const TitlesShown&) = default;
};
TitlesShown titlesShown(std::size_t titleCount, int fit);
// The height of a row of cells: the rows fill `available` pixels, but no
// row is lower than `least`.
double rowHeight(int available, std::int64_t rows, double least);
}  // namespace grid

using EventColorsByDay = std::map<std::int64_t, std::vector<QColor>>;
// The events' titles by day, in the order of their colours.
using EventTitlesByDay = std::map<std::int64_t, QStringList>;

class CalendarGrid : public QWidget {
  Q_OBJECT

 public:
  explicit CalendarGrid(const ThemeData& theme, QWidget* parent = nullptr);

  void setMonth(std::int64_t dayCount, QStringList weekdayNames, std::int64_t firstDayOffset,
                EventColorsByDay eventColorsByDay, EventTitlesByDay eventTitlesByDay = {});
  // A switched look; the month shown and the scroll stay.
  void setTheme(const ThemeData& theme);

  std::int64_t dayCount() const { return dayCount_; }
  const QStringList& weekdayNames() const { return weekdayNames_; }
  std::int64_t firstDayOffset() const { return firstDayOffset_; }
  int columns() const { return grid::columnCount(static_cast<int>(weekdayNames_.size())); }
  std::int64_t cellCount() const;
  // Colours of the dots painted on a day (at most three and a "+" when more than four).
  const EventColorsByDay& eventColorsByDay() const { return colors_; }
  const EventTitlesByDay& eventTitlesByDay() const { return titles_; }
  // What day `day`'s cell says to assistive technology: "Day 15: Arrival, Storm".
  QString dayDescription(std::int64_t day) const;
  // Where cell `index` lies in the grid's own coordinates.
  QRect cellRect(std::int64_t index) const;
  QWidget* header() const;
  QWidget* days() const;
  QScrollArea* scrollArea() const { return scroll_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Header;
  class Days;
  class DaysAccessible;
  class DayAccessible;
  void relayout();

  ThemeData theme_;
  std::int64_t dayCount_ = 0;
  QStringList weekdayNames_;
  std::int64_t firstDayOffset_ = 0;
  EventColorsByDay colors_;
  EventTitlesByDay titles_;
  Header* header_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  Days* days_ = nullptr;
};

}  // namespace tellwick::calendar
