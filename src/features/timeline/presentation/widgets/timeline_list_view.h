#pragma once

// The List mode of the timeline: the filtered events as cards under year
// headings, in the order given. One list view over a model of heading and
// card rows, painted by a delegate, so thousands of events build no widget
// each; a tap on a card hands the event to the screen.

#include <QFont>
#include <QModelIndex>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/calendar/domain/entities/calendar_system_entity.h"
#include "features/timeline/domain/entities/timeline_event_entity.h"

class QListView;
class QStackedWidget;

namespace tellwick::timeline {

using CalendarsById = std::unordered_map<std::string, calendar::CalendarSystemEntity>;
using NamesById = std::unordered_map<std::string, std::string>;

// The event's calendar, or null when it has none or it is gone.
const calendar::CalendarSystemEntity* timelineCalendarOf(const TimelineEventEntity& event,
                                                         const CalendarsById& calendars);

// "Undated", "Year <n>" or "Year <n> <era abbreviation>" of the first era
// holding the year.
std::string timelineYearGroupLabel(const TimelineEventEntity& event, const CalendarsById& calendars);

struct TimelineYearGroup {
  std::string label;
  std::vector<std::size_t> events;  // indices into the list given, in its order

  friend bool operator==(const TimelineYearGroup&, const TimelineYearGroup&) = default;
};

// Groups in the order their labels first occur; nothing is sorted.
std::vector<TimelineYearGroup> groupTimelineByYear(const std::vector<TimelineEventEntity>& events,
                                                   const CalendarsById& calendars);

// The story date alone for an undated event; else "Day 5, Month 3, Year 10"
// (without a calendar) or the calendar's date, after the story date in
// brackets when there is one.
std::string timelineListDisplayDate(const TimelineEventEntity& event, const CalendarsById& calendars);

// `text` as plain text in at most `maxLines` lines of `width`; a rest that
// does not fit ends the last line with an ellipsis.
QStringList timelineWrappedText(const QString& text, const QFont& font, double width, int maxLines);

// "1 connection", "2 connections".
std::string timelineConnectionCount(std::size_t count);

// The centred icon and "No events match the current filters" of the List
// and Spreadsheet views.
QWidget* timelineNoMatchState(const QString& iconName, const ThemeData& theme, QWidget* parent);

struct TimelineListInput {
  std::vector<TimelineEventEntity> events;  // filtered, in timeline order
  NamesById characterNames;
  NamesById locationNames;
  NamesById plotlineColors;  // colour texts
  NamesById plotlineNames;
  CalendarsById calendarsById;

  friend bool operator==(const TimelineListInput&, const TimelineListInput&) = default;
};

class TimelineListView : public QWidget {
  Q_OBJECT

 public:
  TimelineListView(ThemeData theme, std::function<void(const TimelineEventEntity&)> onEventTap,
                   QWidget* parent = nullptr);
  ~TimelineListView() override;

  // A new input keeps the scroll position as far as the new rows reach; an
  // equal one changes nothing.
  void setInput(TimelineListInput input);
  const TimelineListInput& input() const { return input_; }

  QListView* list() const;
  QWidget* emptyState() const { return empty_; }
  bool isShowingEmptyState() const;
  // The card rectangle of an event in the list's viewport; empty when the
  // event is not shown or not laid out yet.
  QRect cardRect(const std::string& eventId) const;
  // The list's content width and its side padding, after the breakpoint.
  int contentWidth() const;
  int sidePadding() const;
  // The star's tooltip under a viewport point, empty elsewhere.
  QString toolTipAt(const QPoint& viewportPos) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Model;
  class Delegate;
  class List;
  void tap(int row);
  QRect cardRectOf(const QModelIndex& index) const;
  void placeList();
  void relayout();

  ThemeData theme_;
  std::function<void(const TimelineEventEntity&)> onEventTap_;
  TimelineListInput input_;
  QStackedWidget* stack_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* frame_ = nullptr;
  List* list_ = nullptr;
  Model* model_ = nullptr;
  Delegate* delegate_ = nullptr;
};

}  // namespace tellwick::timeline
