#pragma once

// The "calendar" destination: one month of one of the project's calendars
// as a grid of days under a bar that steps by month and by year, with a dot
// for each of the project's timeline events dated on a day of that month.
// The app bar switches calendars (two or more) and opens the editor for the
// shown one; with no calendar a placeholder offers "Create Calendar". The
// editor is pushed above the month view and shares its CalendarBloc; the
// calendars are loaded again once it closes.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/calendar/bloc/calendar_bloc.h"
#include "features/calendar/presentation/screens/calendar_editor_screen.h"
#include "features/calendar/presentation/widgets/calendar_grid.h"
#include "platform/stream/stream.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedLayout;

namespace tellwick {
class IconButton;
class LoadingSpinner;
}
namespace tellwick::timeline {
struct TimelineEventEntity;
}

namespace tellwick::calendar {

class CalendarNavigationBar;

// A timeline event as the month view needs it: where it is dated and its
// colour (its own, else its plotline's; none: the theme's primary colour).
struct CalendarEventMark {
  std::string calendarId;
  std::int64_t year = 0;
  std::int64_t month = 0;
  std::int64_t day = 0;
  std::optional<QColor> color;
  std::int64_t editedAtMicros = 0;  // the event's last change; 0 when unknown
  QString title;
  friend bool operator==(const CalendarEventMark&, const CalendarEventMark&) = default;
};

// The dated events of a calendar among `events`, with their colours; the
// plotline colours are keyed by plotline id.
std::vector<CalendarEventMark> calendarEventMarks(const std::vector<timeline::TimelineEventEntity>& events,
                                                  const std::unordered_map<std::string, QColor>& plotlineColors);
// One colour per event of the calendar's shown year and month, by day.
EventColorsByDay eventColorsByDay(const std::vector<CalendarEventMark>& marks, const std::string& calendarId,
                                  std::int64_t year, std::int64_t month, const QColor& fallback);
// The titles of the same events, in the same order.
EventTitlesByDay eventTitlesByDay(const std::vector<CalendarEventMark>& marks, const std::string& calendarId,
                                  std::int64_t year, std::int64_t month);

// What the month view shows of a calendar at a year and a month index.
struct CalendarMonthShown {
  QString monthName;        // "Month <index + 1>" outside the months
  QString eraAbbreviation;  // empty when no era holds the year
  std::int64_t dayCount = 0;
  QStringList weekdayNames;  // "Mon" to "Sun" for a calendar without weekdays
  std::int64_t firstDayOffset = 0;
};
CalendarMonthShown calendarMonthShown(const CalendarSystemEntity& calendar, std::int64_t year, std::int64_t monthIndex);

struct CalendarPosition {
  std::int64_t year = 1;
  std::int64_t monthIndex = 0;
  friend bool operator==(const CalendarPosition&, const CalendarPosition&) = default;
};
// Where the month view opens on a calendar: the month of its most recently
// edited dated event, else of its earliest one (ties go to the earlier date);
// none without dated events.
std::optional<CalendarPosition> storyCalendarPosition(const std::vector<CalendarEventMark>& marks,
                                                      const std::string& calendarId);
// What the "Go to" field means: a year ("1201"), or a month and a year, the
// month by name, abbreviation or number ("Blossom 1201", "3 1201", "1201-3").
// None for anything else.
std::optional<CalendarPosition> parseCalendarGoTo(const CalendarSystemEntity& calendar, const QString& text);
CalendarPosition nextCalendarMonth(const CalendarSystemEntity& calendar, CalendarPosition at);
CalendarPosition previousCalendarMonth(const CalendarSystemEntity& calendar, CalendarPosition at);

struct CalendarViewServices {
  // The route's own state holder, loaded already; the page closes it when it goes.
  std::shared_ptr<CalendarBloc> bloc;
  std::function<ThemeData()> theme;
  // Follows the project's timeline events: the list now and after every change.
  std::function<Subscription(const std::string& projectId, std::function<void(std::vector<CalendarEventMark>)>)>
      watchEventMarks;
  // The signed-in user's id for new calendars, none while nobody is signed in.
  std::function<std::optional<std::string>()> signedInUserId;
  // Opens the calendars tutorial.
  std::function<void(QWidget* context)> showHelp;
};

class CalendarViewScreen : public QWidget {
  Q_OBJECT

 public:
  CalendarViewScreen(QString projectId, CalendarViewServices services, QWidget* parent = nullptr);
  ~CalendarViewScreen() override;

  CalendarBloc& bloc() const { return *services_.bloc; }
  std::int64_t year() const { return position_.year; }
  std::int64_t monthIndex() const { return position_.monthIndex; }

  // Pushes the editor for `calendar` (none: a new one) above the month view.
  void openEditor(const std::optional<CalendarSystemEntity>& calendar);
  void closeEditor();
  CalendarEditorScreen* editor() const { return editor_; }
  // The "Switch calendar" menu as it opens: one entry per calendar, by name.
  QMenu* buildSwitchMenu();
  void switchTo(const std::string& calendarId);
  void stepMonth(bool forward);
  void stepYear(bool forward);
  // Shows the month the text names (see parseCalendarGoTo); false, with a
  // message, when it names none.
  bool goTo(const QString& text);

  IconButton* switchButton() const { return switch_; }
  IconButton* editButton() const { return edit_; }
  IconButton* helpButton() const { return help_; }
  CalendarNavigationBar* navigationBar() const { return navigation_; }
  CalendarGrid* grid() const { return grid_; }
  QWidget* placeholder() const { return placeholder_; }
  QPushButton* createButton() const { return create_; }
  QLineEdit* goToField() const { return goTo_; }
  QWidget* loadingView() const { return loading_; }
  QWidget* monthView() const { return month_; }
  QWidget* currentBody() const;
  QWidget* viewPage() const { return viewPage_; }

 protected:
  bool event(QEvent* event) override;

 private:
  void showState(const CalendarState& state);
  // A switched look reaches the screen's parts in place; what is typed stays.
  void refreshTheme();
  void styleGoTo();
  void stylePlaceholder();
  void refreshMonth();
  const CalendarSystemEntity* shownCalendar() const;
  // Opens the shown calendar where its story is, once, until the writer moves.
  void openAtStory();

  QString projectId_;
  CalendarViewServices services_;
  ThemeData theme_;
  CalendarPosition position_;
  std::optional<std::string> placedCalendar_;  // the calendar the view was placed on (or moved on)
  std::vector<CalendarEventMark> marks_;
  QStackedLayout* pages_ = nullptr;
  QWidget* viewPage_ = nullptr;
  QStackedLayout* body_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* placeholder_ = nullptr;
  QPushButton* create_ = nullptr;
  QLabel* title_ = nullptr;
  LoadingSpinner* spinner_ = nullptr;
  QLabel* emptyIcon_ = nullptr;
  QLabel* emptyTitle_ = nullptr;
  QLabel* emptyText_ = nullptr;
  bool themeRefreshPending_ = false;
  QWidget* month_ = nullptr;
  CalendarNavigationBar* navigation_ = nullptr;
  CalendarGrid* grid_ = nullptr;
  QLineEdit* goTo_ = nullptr;
  IconButton* switch_ = nullptr;
  IconButton* edit_ = nullptr;
  IconButton* help_ = nullptr;
  QPointer<CalendarEditorScreen> editor_;
  Subscription states_;
  Subscription events_;
};

}  // namespace tellwick::calendar
