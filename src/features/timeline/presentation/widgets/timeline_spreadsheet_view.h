#pragma once

// The Spreadsheet mode of the timeline: one row per filtered event in seven
// columns, sorted by a column the writer presses. The sort is the view's own
// and never changes the stored order; a tap on a row hands the event to the
// screen.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/timeline/presentation/widgets/timeline_list_view.h"

class QStackedWidget;
class QTableView;

namespace tellwick {
class HorizontalScrollHint;
}

namespace tellwick::timeline {

struct TimelineSpreadsheetInput {
  std::vector<TimelineEventEntity> events;  // filtered
  NamesById characterNames;
  NamesById plotlineColors;  // colour texts
  NamesById plotlineNames;
  CalendarsById calendarsById;

  friend bool operator==(const TimelineSpreadsheetInput&, const TimelineSpreadsheetInput&) = default;
};

// In column order; a value is its column's index.
enum class TimelineSortColumn { title, storyDate, year, duration, plotline, characters, required };

// The events' indices in the order of a column: texts lower-cased and
// compared by code unit, missing years after the others, required before
// optional; the direction turns only the column's own order, ties always go
// by ascending sort order.
std::vector<std::size_t> sortTimelineRows(const std::vector<TimelineEventEntity>& events, TimelineSortColumn column,
                                          bool ascending, const NamesById& plotlineNames);

// The Year cell: empty without a year, the calendar's date with one, else the number.
std::string timelineYearCell(const TimelineEventEntity& event, const CalendarsById& calendars);

class TimelineSpreadsheetView : public QWidget {
  Q_OBJECT

 public:
  TimelineSpreadsheetView(ThemeData theme, std::function<void(const TimelineEventEntity&)> onEventTap,
                          QWidget* parent = nullptr);
  ~TimelineSpreadsheetView() override;

  void setInput(TimelineSpreadsheetInput input);
  const TimelineSpreadsheetInput& input() const { return input_; }

  TimelineSortColumn sortColumn() const { return sortColumn_; }
  bool sortAscending() const { return sortAscending_; }
  // A header press: the current column turns its direction, another column
  // takes the direction offered.
  void onSort(TimelineSortColumn column, bool ascending);
  // Back to Year ascending, as when the view is shown anew.
  void resetSort();

  // The event shown in a row, in the current order.
  const TimelineEventEntity& eventAt(int row) const;
  int rowCount() const;
  QString cellText(int row, TimelineSortColumn column) const;

  QTableView* table() const;
  HorizontalScrollHint* scrollHint() const { return hint_; }
  QWidget* emptyState() const { return empty_; }
  bool isShowingEmptyState() const;
  int hoveredRow() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Model;
  class Delegate;
  class Table;
  void resort();
  void placeTable();
  void measureColumns();

  ThemeData theme_;
  std::function<void(const TimelineEventEntity&)> onEventTap_;
  TimelineSpreadsheetInput input_;
  TimelineSortColumn sortColumn_ = TimelineSortColumn::year;
  bool sortAscending_ = true;
  QStackedWidget* stack_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* frame_ = nullptr;
  HorizontalScrollHint* hint_ = nullptr;
  Table* table_ = nullptr;
  Model* model_ = nullptr;
  Delegate* delegate_ = nullptr;
};

}  // namespace tellwick::timeline
