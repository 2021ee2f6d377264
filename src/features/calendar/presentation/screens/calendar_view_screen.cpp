/*
 * Turns the project's dated timeline events into one month of a calendar, drawn as coloured,
 * titled days, and moves that month around. Free functions do the date work without widgets: they
 * filter marks by calendar, year and month index, read typed dates and step with wrap-around. The
 * screen keeps the position, the marks and the id of the calendar it has been placed on. State
 * from the bloc and fresh marks both end in refreshMonth, which redraws from those fields, so a
 * position or mark change must come before that call. One stack swaps view and editor, an inner
 * one swaps spinner, placeholder and month.
 */
#include "features/calendar/presentation/screens/calendar_view_screen.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QMenu>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>

#include <limits>
#include <tuple>

#include "core/theme/current_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/loading_spinner.h"
#include "core/widgets/menu_placement.h"
#include "features/calendar/presentation/screens/calendar_editor_screen.h"
#include "features/calendar/presentation/widgets/calendar_navigation_bar.h"
#include "features/plotting/utils/color_utils.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/shell_style.h"
#include "features/timeline/domain/entities/timeline_event_entity.h"
#include "features/timeline/domain/usecases/timeline_utils.h"

namespace tellwick::calendar {

namespace {

// Adds without wrapping: when the sum leaves the 64-bit range the old value comes back. Signed
// overflow would be undefined behaviour in C++, so years at either end stay where they are, while
// 1201 by -1 gives 1200.
std::int64_t calendarViewStep(std::int64_t value, std::int64_t by) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(value, by, &out)) return value;
  return out;
}

}  // namespace

// Keeps the order of `events`, which the per-day lists below inherit. The colour is settled in two
// steps here, and the third, the theme's fallback, is left to eventColorsByDay so that marks need
// no rebuilding when the look changes.
std::vector<CalendarEventMark> calendarEventMarks(const std::vector<timeline::TimelineEventEntity>& events,
                                                  const std::unordered_map<std::string, QColor>& plotlineColors) {
  std::vector<CalendarEventMark> marks;
  for (const timeline::TimelineEventEntity& e : events) {
    // An event needs all four parts to be placed on a grid; one that has a year and a month but no
    // day gets no mark.
    if (!e.calendarSystemId || !e.year || !e.month || !e.day) continue;
    // The month is copied as it stands and later compared with position_.monthIndex, so it counts
    // from zero: 2 is the calendar's third month.
    CalendarEventMark mark{*e.calendarSystemId, *e.year, *e.month, *e.day, std::nullopt,
                           e.updatedAt.microsecondsSinceEpoch(), QString::fromStdString(e.title)};
    if (e.color) {
      // Narrowing to 32 unsigned bits first keeps the ARGB pattern of a negative number: -65536
      // becomes 0xFFFF0000, opaque red. fromRgba is used because QColor's plain QRgb constructor
      // ignores the alpha.
      mark.color = QColor::fromRgba(static_cast<QRgb>(static_cast<std::uint32_t>(*e.color)));
    } else if (const auto plotline = timeline::normalizeEntityId(e.plotlineId)) {
      // A plotline id that is absent from the map leaves the colour empty, the same as an event
      // with no plotline.
      if (const auto found = plotlineColors.find(*plotline); found != plotlineColors.end()) mark.color = found->second;
    }
    marks.push_back(std::move(mark));
  }
  return marks;
}

// Groups in mark order, one entry per event, so two events on day 5 give two colours under key 5
// even when the colours are equal. Days without events get no key. The filter must stay the same
// as in eventTitlesByDay, or the nth colour and the nth title of a day would belong to different
// events.
EventColorsByDay eventColorsByDay(const std::vector<CalendarEventMark>& marks, const std::string& calendarId,
                                  std::int64_t year, std::int64_t month, const QColor& fallback) {
  EventColorsByDay byDay;
  for (const CalendarEventMark& mark : marks) {
    if (mark.calendarId != calendarId || mark.year != year || mark.month != month) continue;
    byDay[mark.day].push_back(mark.color.value_or(fallback));
  }
  return byDay;
}

// Walks the marks with the same test and order as eventColorsByDay, which is what pairs each title
// with its colour. An empty title is still added, since skipping it would shift the ones after it.
EventTitlesByDay eventTitlesByDay(const std::vector<CalendarEventMark>& marks, const std::string& calendarId,
                                  std::int64_t year, std::int64_t month) {
  EventTitlesByDay byDay;
  for (const CalendarEventMark& mark : marks) {
    if (mark.calendarId != calendarId || mark.year != year || mark.month != month) continue;
    byDay[mark.day] << mark.title;
  }
  return byDay;
}

// Accepts an index outside the calendar's months, as an event may be dated there. With 12 months,
// index 11 takes the last month's name and index 12 reads "Month 13".
CalendarMonthShown calendarMonthShown(const CalendarSystemEntity& calendar, std::int64_t year, std::int64_t monthIndex) {
  CalendarMonthShown shown;
  const auto count = static_cast<std::int64_t>(calendar.months.size());
  if (monthIndex >= 0 && monthIndex < count) {
    shown.monthName = QString::fromStdString(calendar.months[static_cast<std::size_t>(monthIndex)].name);
  } else {
    shown.monthName = QStringLiteral("Month ") + QString::number(calendarViewStep(monthIndex, 1));
  }
  if (const EraDefinition* era = calendar.eraOfYear(year)) shown.eraAbbreviation = QString::fromStdString(era->abbreviation);
  shown.dayCount = calendar.daysInMonth(year, monthIndex);
  // Without weekdays the offset keeps its default of 0, so day 1 falls under "Mon" in every month.
  // dayOfWeek is asked only when the calendar has weekdays to count through.
  if (calendar.weekdays.empty()) {
    shown.weekdayNames = {QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"),
                          QStringLiteral("Fri"), QStringLiteral("Sat"), QStringLiteral("Sun")};
  } else {
    for (const WeekdayDefinition& w : calendar.weekdays) shown.weekdayNames << QString::fromStdString(w.abbreviation);
    shown.firstDayOffset = calendar.dayOfWeek(year, monthIndex, 1);
  }
  return shown;
}

// One pass keeps the best mark so far. Of marks edited at 50 (year 1203), 80 (year 1201) and 80
// (year 1200), the second beats the first by its edit time and the third beats the second by its
// date, giving 1200. When all edit times are 0, the date alone decides.
std::optional<CalendarPosition> storyCalendarPosition(const std::vector<CalendarEventMark>& marks,
                                                      const std::string& calendarId) {
  const CalendarEventMark* best = nullptr;
  // std::tie compares year, then month, then day, so a later part counts only when the earlier
  // ones are equal.
  const auto earlier = [](const CalendarEventMark& a, const CalendarEventMark& b) {
    return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
  };
  for (const CalendarEventMark& mark : marks) {
    if (mark.calendarId != calendarId) continue;
    if (!best || mark.editedAtMicros > best->editedAtMicros ||
        (mark.editedAtMicros == best->editedAtMicros && earlier(mark, *best)))
      best = &mark;
  }
  if (!best) return std::nullopt;
  return CalendarPosition{best->year, best->month};
}

// Tries three patterns in turn, and a pattern that matches but names no valid month falls through
// to the next. With 12 months, "3/12" is year 3, month 12, while "3/120" fails as month 120 and is
// then read as month 3 of year 120. Years are held to 18 digits, which fit in 64 bits.
std::optional<CalendarPosition> parseCalendarGoTo(const CalendarSystemEntity& calendar, const QString& text) {
  // A year is the last number (it may be negative); what comes before it, or
  // a number after a dash, is the month.
  static const QRegularExpression yearOnly(QStringLiteral("^\\s*(-?\\d{1,18})\\s*$"));
  // The month part is lazy but may hold spaces: "Late Frost 1201" grows it until only the
  // separator and the year remain, giving "Late Frost". The separators leave out the dash, so
  // "Blossom -5" means year -5.
  static const QRegularExpression monthThenYear(QStringLiteral("^\\s*(.+?)[\\s,/]+(-?\\d{1,18})\\s*$"));
  // Must be tried before monthThenYear: "1201 -3" is month 3 of 1201 here, but the other pattern
  // would take 1201 as the month and -3 as the year.
  static const QRegularExpression yearDashMonth(QStringLiteral("^\\s*(-?\\d{1,18})\\s*[-/]\\s*(\\d{1,3})\\s*$"));
  const auto count = static_cast<std::int64_t>(calendar.months.size());
  const auto monthOf = [&](QString name) -> std::optional<std::int64_t> {
    name = name.trimmed();
    bool number = false;
    const int n = name.toInt(&number);
    // Typed months count from 1 and indexes from 0: with 12 months "3" gives 2, while "0" and "13"
    // give none. Text that reads as a number is settled here and isn't compared with month names.
    if (number) return n >= 1 && n <= count ? std::optional<std::int64_t>(n - 1) : std::nullopt;
    // The first match wins when two months share a name or an abbreviation, and case is ignored. A
    // month with an empty abbreviation can be matched by its name alone.
    for (std::int64_t i = 0; i < count; ++i) {
      const MonthDefinition& m = calendar.months[static_cast<std::size_t>(i)];
      if (name.compare(QString::fromStdString(m.name), Qt::CaseInsensitive) == 0 ||
          (!m.abbreviation.empty() && name.compare(QString::fromStdString(m.abbreviation), Qt::CaseInsensitive) == 0))
        return i;
    }
    return std::nullopt;
  };
  bool ok = false;
  // A year alone opens on index 0, the first month, and needs no months in the calendar.
  if (const auto m = yearOnly.match(text); m.hasMatch()) {
    const std::int64_t year = m.captured(1).toLongLong(&ok);
    if (ok) return CalendarPosition{year, 0};
  }
  if (const auto m = yearDashMonth.match(text); m.hasMatch()) {
    const std::int64_t year = m.captured(1).toLongLong(&ok);
    const auto month = monthOf(m.captured(2));
    if (ok && month) return CalendarPosition{year, *month};
  }
  if (const auto m = monthThenYear.match(text); m.hasMatch()) {
    const std::int64_t year = m.captured(2).toLongLong(&ok);
    const auto month = monthOf(m.captured(1));
    if (ok && month) return CalendarPosition{year, *month};
  }
  return std::nullopt;
}

// Moves to index 0 of the next year from the last month, and also from an index past the end: with
// 12 months, {1201, 11} and {1201, 14} both lead to {1202, 0}. In a calendar without months each
// step is a whole year.
CalendarPosition nextCalendarMonth(const CalendarSystemEntity& calendar, CalendarPosition at) {
  const auto count = static_cast<std::int64_t>(calendar.months.size());
  if (at.monthIndex < count - 1) return {at.year, at.monthIndex + 1};
  return {calendarViewStep(at.year, 1), 0};
}

// Wraps below index 0 to the last month of the year before: with 12 months, {1201, 0} gives {1200,
// 11}. An index past the end is just lowered by one, so 14 leads to 13.
CalendarPosition previousCalendarMonth(const CalendarSystemEntity& calendar, CalendarPosition at) {
  const auto count = static_cast<std::int64_t>(calendar.months.size());
  if (at.monthIndex < 1) return {calendarViewStep(at.year, -1), count - 1};
  return {at.year, at.monthIndex - 1};
}

// Builds all the parts before the first showState, which touches the buttons, the body stack, the
// navigation bar and the grid. From the initialiser on, `services_` must be read instead of
// `services`, which has been moved from.
CalendarViewScreen::CalendarViewScreen(QString projectId, CalendarViewServices services, QWidget* parent)
    : QWidget(parent), projectId_(std::move(projectId)), services_(std::move(services)) {
  setObjectName(QStringLiteral("calendarViewScreen"));
  setAccessibleName(QStringLiteral("Calendar"));
  theme_ = currentAppTheme(services_.theme);
  const ColorScheme scheme = projects::schemeOf(theme_);
  pages_ = new QStackedLayout(this);
  viewPage_ = new QWidget(this);
  pages_->addWidget(viewPage_);

  auto* column = new QVBoxLayout(viewPage_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* appBar = new QWidget(viewPage_);
  appBar->setFixedHeight(64);
  auto* bar = new QHBoxLayout(appBar);
  bar->setContentsMargins(16, 0, 8, 0);
  bar->setSpacing(4);
  title_ = new QLabel(QStringLiteral("Calendar"), appBar);
  title_->setObjectName(QStringLiteral("calendarTitle"));
  projects::styleLabel(title_, theme_.textTheme.titleLarge, scheme.onSurface);
  switch_ = new IconButton(QStringLiteral("swap_horiz"), false, QStringLiteral("Switch calendar"), theme_, appBar);
  edit_ = new IconButton(QStringLiteral("edit"), true, QStringLiteral("Edit calendar"), theme_, appBar);
  help_ = new IconButton(QStringLiteral("help_outline"), false, QStringLiteral("Help"), theme_, appBar);
  goTo_ = new QLineEdit(appBar);
  goTo_->setObjectName(QStringLiteral("calendarGoTo"));
  goTo_->setAccessibleName(QStringLiteral("Go to"));
  goTo_->setPlaceholderText(QStringLiteral("Go to year, or month and year"));
  goTo_->setToolTip(QStringLiteral("Type a year (1201) or a month and a year (Blossom 1201), then press Enter"));
  goTo_->setClearButtonEnabled(true);
  goTo_->setFixedWidth(260);
  styleGoTo();
  // The field is cleared only on success, so an entry that wasn't understood stays there to be
  // corrected.
  connect(goTo_, &QLineEdit::returnPressed, this, [this] {
    if (goTo(goTo_->text())) goTo_->clear();
  });
  bar->addWidget(title_, 1);
  bar->addWidget(goTo_);
  for (IconButton* b : {switch_, edit_, help_}) bar->addWidget(b);
  column->addWidget(appBar);
  connect(switch_, &QAbstractButton::clicked, this, [this] {
    QMenu* menu = buildSwitchMenu();
    popupInsideWindow(*menu, QRect(switch_->mapToGlobal(QPoint(0, switch_->height())), QSize(0, 0)), *this);
  });
  connect(edit_, &QAbstractButton::clicked, this, [this] {
    if (const CalendarSystemEntity* shown = shownCalendar()) openEditor(*shown);
  });
  connect(help_, &QAbstractButton::clicked, this, [this] {
    if (services_.showHelp) services_.showHelp(this);
  });

  auto* bodyHost = new QWidget(viewPage_);
  body_ = new QStackedLayout(bodyHost);
  loading_ = new QWidget(bodyHost);
  auto* loadingColumn = new QVBoxLayout(loading_);
  spinner_ = new LoadingSpinner(scheme.primary, loading_);
  loadingColumn->addWidget(spinner_, 0, Qt::AlignCenter);
  body_->addWidget(loading_);

  placeholder_ = new QWidget(bodyHost);
  placeholder_->setObjectName(QStringLiteral("calendarPlaceholder"));
  auto* empty = new QVBoxLayout(placeholder_);
  empty->setAlignment(Qt::AlignCenter);
  empty->setSpacing(12);
  emptyIcon_ = formIconLabel(QStringLiteral("calendar_month"), 80, placeholder_, true);
  empty->addWidget(emptyIcon_, 0, Qt::AlignHCenter);
  emptyTitle_ = new QLabel(QStringLiteral("No Calendar System"), placeholder_);
  empty->addWidget(emptyTitle_, 0, Qt::AlignHCenter);
  emptyText_ = new QLabel(
      QStringLiteral("Create a custom calendar system to view your timeline events on a month grid."), placeholder_);
  emptyText_->setWordWrap(true);
  emptyText_->setAlignment(Qt::AlignCenter);
  emptyText_->setMinimumWidth(360);
  emptyText_->setMaximumWidth(420);
  empty->addWidget(emptyText_, 0, Qt::AlignHCenter);
  create_ = projects::dialogButton(QStringLiteral("Create Calendar"), projects::ButtonLook::filled, theme_,
                                   placeholder_, "add");
  empty->addWidget(create_, 0, Qt::AlignHCenter);
  stylePlaceholder();
  connect(create_, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
  body_->addWidget(placeholder_);

  month_ = new QWidget(bodyHost);
  auto* monthColumn = new QVBoxLayout(month_);
  monthColumn->setContentsMargins(8, 0, 8, 8);
  monthColumn->setSpacing(4);
  CalendarNavigationActions actions;
  actions.onPreviousMonth = [this] { stepMonth(false); };
  actions.onNextMonth = [this] { stepMonth(true); };
  actions.onPreviousYear = [this] { stepYear(false); };
  actions.onNextYear = [this] { stepYear(true); };
  navigation_ = new CalendarNavigationBar(std::move(actions), theme_, month_);
  monthColumn->addWidget(navigation_);
  grid_ = new CalendarGrid(theme_, month_);
  monthColumn->addWidget(grid_, 1);
  body_->addWidget(month_);
  column->addWidget(bodyHost, 1);

  // Draws the state the bloc already holds; the listener set up next handles the states that
  // follow.
  showState(bloc().state());
  const QPointer<CalendarViewScreen> alive(this);
  states_ = bloc().stream().listen([this, alive](const CalendarState& state) {
    if (alive) showState(state);
  });
  // Following events is optional; without it marks_ stays empty and the grid has no dots. In the
  // callback the new marks are stored first, since openAtStory and refreshMonth both read them.
  if (services_.watchEventMarks) {
    events_ = services_.watchEventMarks(projectId_.toStdString(), [this, alive](std::vector<CalendarEventMark> marks) {
      if (!alive) return;
      marks_ = std::move(marks);
      openAtStory();
      refreshMonth();
    });
  }
}

// The subscriptions end before the bloc is closed, so a state sent while closing can't reach
// showState. The QPointer in the listeners would not stop it, as it is still set while this
// destructor runs.
CalendarViewScreen::~CalendarViewScreen() {
  states_.cancel();
  events_.cancel();
  // The route's state holder goes with its page.
  if (services_.bloc) services_.bloc->close();
}

// The colours are written into the style sheet as text, so it has to be rebuilt for each new
// theme. Its selectors match the object name "calendarGoTo" set in the constructor; renaming the
// field there would drop the styling.
void CalendarViewScreen::styleGoTo() {
  const ColorScheme scheme = projects::schemeOf(theme_);
  goTo_->setStyleSheet(QStringLiteral("QLineEdit#calendarGoTo { background: %1; color: %2; border: 1px solid %3;"
                                      " border-radius: 8px; padding: 6px 10px; }"
                                      " QLineEdit#calendarGoTo:focus { border: 2px solid %4; }")
                           .arg(scheme.surfaceContainerHighest.name(), scheme.onSurface.name(),
                                scheme.outlineVariant.name(), scheme.primary.name()));
}

void CalendarViewScreen::stylePlaceholder() {
  const ColorScheme scheme = projects::schemeOf(theme_);
  QPalette faded = emptyIcon_->palette();
  QColor iconColor = scheme.onSurfaceVariant;
  iconColor.setAlphaF(0.4);
  faded.setColor(QPalette::WindowText, iconColor);
  emptyIcon_->setPalette(faded);
  projects::styleLabel(emptyTitle_, theme_.textTheme.headlineSmall, scheme.onSurface);
  projects::styleLabel(emptyText_, theme_.textTheme.bodyMedium, scheme.onSurfaceVariant);
}

bool CalendarViewScreen::event(QEvent* event) {
  refreshAfterPaletteChange(event, this, themeRefreshPending_, [this] { refreshTheme(); });
  return QWidget::event(event);
}

// Returns early when the theme is unchanged, which spares restyling. theme_ is replaced before the
// helpers run because styleGoTo, stylePlaceholder and refreshMonth read it instead of taking it as
// an argument.
void CalendarViewScreen::refreshTheme() {
  const ThemeData next = currentAppTheme(services_.theme);
  if (next == theme_) return;
  theme_ = next;
  const ColorScheme scheme = projects::schemeOf(theme_);
  projects::styleLabel(title_, theme_.textTheme.titleLarge, scheme.onSurface);
  styleGoTo();
  for (IconButton* b : {switch_, edit_, help_}) b->setTheme(theme_);
  spinner_->setColor(scheme.primary);
  stylePlaceholder();
  projects::styleDialogButton(create_, projects::ButtonLook::filled, theme_, "add");
  navigation_->setTheme(theme_);
  grid_->setTheme(theme_);
  // Events without a colour of their own take the look's.
  refreshMonth();
}

QWidget* CalendarViewScreen::currentBody() const { return body_->currentWidget(); }

// Null unless the bloc's state is CalendarsLoaded and that state has a calendar to show. The
// pointer comes from the current state, so each method asks for it afresh instead of storing it
// across events.
const CalendarSystemEntity* CalendarViewScreen::shownCalendar() const {
  const auto* loaded = std::get_if<CalendarsLoaded>(&bloc().state());
  return loaded ? loaded->shownCalendar() : nullptr;
}

// Looks at the state passed in and, through shownCalendar, at the bloc's own, so the bloc must
// already hold `state` when this is called. An error has no shown calendar: it leads to the
// placeholder, with the message in a snack bar on top.
void CalendarViewScreen::showState(const CalendarState& state) {
  const auto* loaded = std::get_if<CalendarsLoaded>(&state);
  switch_->setVisible(loaded && loaded->calendars.size() > 1);
  edit_->setVisible(shownCalendar() != nullptr);
  if (std::holds_alternative<CalendarLoading>(state)) {
    body_->setCurrentWidget(loading_);
  } else if (!shownCalendar()) {
    body_->setCurrentWidget(placeholder_);
  } else {
    body_->setCurrentWidget(month_);
    openAtStory();
    refreshMonth();
  }
  if (const auto* error = std::get_if<CalendarError>(&state)) showAppErrorSnackBar(this, QString::fromStdString(error->message));
}

// Runs when calendars arrive and when marks arrive, since either can come first. Once
// placedCalendar_ holds the shown id it does nothing, so later edits to events don't pull the view
// away from the month being looked at.
void CalendarViewScreen::openAtStory() {
  const CalendarSystemEntity* calendar = shownCalendar();
  if (!calendar || placedCalendar_ == calendar->id) return;
  const auto story = storyCalendarPosition(marks_, calendar->id);
  if (!story) return;  // placed once its first dated event is known
  position_ = *story;
  placedCalendar_ = calendar->id;
}

bool CalendarViewScreen::goTo(const QString& text) {
  const CalendarSystemEntity* calendar = shownCalendar();
  if (!calendar) return false;
  const auto at = parseCalendarGoTo(*calendar, text);
  if (!at) {
    // The hint takes its example from the shown calendar's first month, so what it suggests can be
    // typed as it is; without months it falls back to the number 3.
    showAppSnackBar(this, QStringLiteral("Type a year, such as 1201, or a month and a year, such as %1 1201.")
                              .arg(calendar->months.empty() ? QStringLiteral("3")
                                                            : QString::fromStdString(calendar->months.front().name)),
                    SnackBarLevel::error);
    return false;
  }
  position_ = *at;
  // Counts as a placement, so marks that arrive afterwards don't move the view off the month just
  // asked for.
  placedCalendar_ = calendar->id;
  refreshMonth();
  return true;
}

// Recomputes the whole month from position_, marks_ and theme_, so it can be called after a change
// to any of them. It does nothing while no calendar is shown.
void CalendarViewScreen::refreshMonth() {
  const CalendarSystemEntity* calendar = shownCalendar();
  if (!calendar) return;
  const CalendarMonthShown shown = calendarMonthShown(*calendar, position_.year, position_.monthIndex);
  navigation_->setMonth(position_.year, shown.monthName, shown.eraAbbreviation);
  grid_->setMonth(shown.dayCount, shown.weekdayNames, shown.firstDayOffset,
                  eventColorsByDay(marks_, calendar->id, position_.year, position_.monthIndex,
                                   projects::schemeOf(theme_).primary),
                  eventTitlesByDay(marks_, calendar->id, position_.year, position_.monthIndex));
}

void CalendarViewScreen::stepMonth(bool forward) {
  const CalendarSystemEntity* calendar = shownCalendar();
  if (!calendar) return;
  position_ = forward ? nextCalendarMonth(*calendar, position_) : previousCalendarMonth(*calendar, position_);
  placedCalendar_ = calendar->id;
  refreshMonth();
}

// Keeps the month index and changes only the year, so index 2 of 1201 leads to index 2 of 1202.
// Like stepMonth it records the calendar as placed, which stops openAtStory from overriding the
// move.
void CalendarViewScreen::stepYear(bool forward) {
  if (!shownCalendar()) return;
  placedCalendar_ = shownCalendar()->id;
  position_.year = calendarViewStep(position_.year, forward ? 1 : -1);
  refreshMonth();
}

// Built anew for each opening, so it lists the calendars loaded at that moment, and it deletes
// itself on close. It has no entries unless calendars are loaded.
QMenu* CalendarViewScreen::buildSwitchMenu() {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("switchCalendarMenu"));
  if (const auto* loaded = std::get_if<CalendarsLoaded>(&bloc().state())) {
    for (const CalendarSystemEntity& c : loaded->calendars) {
      QAction* item = menu->addAction(QString::fromStdString(c.name));
      item->setData(QString::fromStdString(c.id));
      // The id is copied into the handler because `c` belongs to the bloc's state, which may be
      // replaced while the menu is open.
      connect(item, &QAction::triggered, this, [this, id = c.id] { switchTo(id); });
    }
  }
  return menu;
}

// The position and the placement are reset before the event goes out, so the state that answers it
// finds the calendar unplaced and openAtStory can choose its month. A calendar without dated
// events stays at the default, year 1 and index 0.
void CalendarViewScreen::switchTo(const std::string& calendarId) {
  position_ = CalendarPosition{};
  placedCalendar_.reset();
  bloc().add(SelectCalendarForView(calendarId));
  refreshMonth();
}

// Only one editor exists at a time; a second call while it is open is ignored. The editor gets the
// same bloc as this screen, so its changes come back through the listener on that bloc.
void CalendarViewScreen::openEditor(const std::optional<CalendarSystemEntity>& calendar) {
  if (editor_) return;
  CalendarEditorServices services;
  services.theme = theme_;
  services.signedInUserId = services_.signedInUserId;
  const QPointer<CalendarViewScreen> alive(this);
  services.close = [alive] {
    // Later: the editor's own button press is still running.
    QTimer::singleShot(0, alive, [alive] {
      if (alive) alive->closeEditor();
    });
  };
  editor_ = new CalendarEditorScreen(projectId_, calendar, services_.bloc, std::move(services), this);
  pages_->addWidget(editor_);
  // Adding a page to a stack that already has one doesn't bring it to the front, so it is selected
  // explicitly before it takes the focus.
  pages_->setCurrentWidget(editor_);
  editor_->setFocus();
}

// removeWidget takes the editor out of the stack but neither hides nor deletes it, hence the next
// two calls. editor_ is cleared at once because deleteLater waits for the event loop, and
// openEditor would refuse until then. placedCalendar_ is left alone, so a calendar already placed
// comes back from the reload at the same month.
void CalendarViewScreen::closeEditor() {
  if (!editor_) return;
  pages_->removeWidget(editor_);
  editor_->hide();
  editor_->deleteLater();
  editor_ = nullptr;
  pages_->setCurrentWidget(viewPage_);
  bloc().add(LoadCalendars(projectId_.toStdString()));
}

}  // namespace tellwick::calendar
