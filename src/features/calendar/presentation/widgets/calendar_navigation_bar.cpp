/*
 * Lays out four icon buttons around two stacked, centred labels and passes clicks on to callbacks
 * given at construction. The bar does no date arithmetic and a click does not change its labels:
 * whoever handles the callback works out the new month and hands it back through setMonth().
 * Colours and fonts are applied in setTheme(), which the constructor calls last because it touches
 * every button and label.
 */
#include "features/calendar/presentation/widgets/calendar_navigation_bar.h"

#include <QBoxLayout>

#include "core/widgets/icon_button.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/shell_style.h"

namespace tellwick::calendar {

// The year is printed as given, sign included: 512 with "AE" gives "Year 512 AE", and -12 with no
// era gives "Year -12".
QString calendarYearLine(std::int64_t year, const QString& eraAbbreviation) {
  QString line = QStringLiteral("Year ") + QString::number(year);
  if (!eraAbbreviation.isEmpty()) line += QLatin1Char(' ') + eraAbbreviation;
  return line;
}

CalendarNavigationBar::CalendarNavigationBar(CalendarNavigationActions actions, const ThemeData& theme, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("calendarNavigationBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 8, 8, 8);
  row->setSpacing(0);
  previousYear_ = new IconButton(QStringLiteral("keyboard_double_arrow_left"), false, QStringLiteral("Previous year"), theme, this);
  previousMonth_ = new IconButton(QStringLiteral("chevron_left"), false, QStringLiteral("Previous month"), theme, this);
  nextMonth_ = new IconButton(QStringLiteral("chevron_right"), false, QStringLiteral("Next month"), theme, this);
  nextYear_ = new IconButton(QStringLiteral("keyboard_double_arrow_right"), false, QStringLiteral("Next year"), theme, this);
  row->addWidget(previousYear_);
  row->addWidget(previousMonth_);
  auto* middle = new QVBoxLayout;
  middle->setSpacing(2);
  month_ = new projects::ElidedLabel({}, 1, this);
  month_->setObjectName(QStringLiteral("calendarMonthName"));
  month_->setAlignment(Qt::AlignCenter);
  year_ = new projects::ElidedLabel({}, 1, this);
  year_->setObjectName(QStringLiteral("calendarYearLine"));
  year_->setAlignment(Qt::AlignCenter);
  middle->addWidget(month_);
  middle->addWidget(year_);
  // The stretch gives the labels all spare width, which keeps the buttons at the two ends.
  row->addLayout(middle, 1);
  row->addWidget(nextMonth_);
  row->addWidget(nextYear_);
  // Each connection holds its own copy of the callback, so changing actions_ later would not reach
  // the buttons. An empty callback is skipped, since calling one throws.
  const auto wire = [this](IconButton* button, const std::function<void()>& action) {
    connect(button, &QAbstractButton::clicked, this, [action] {
      if (action) action();
    });
  };
  wire(previousYear_, actions_.onPreviousYear);
  wire(previousMonth_, actions_.onPreviousMonth);
  wire(nextMonth_, actions_.onNextMonth);
  wire(nextYear_, actions_.onNextYear);
  setTheme(theme);
}

void CalendarNavigationBar::setTheme(const ThemeData& theme) {
  const ColorScheme scheme = projects::schemeOf(theme);
  for (IconButton* b : {previousYear_, previousMonth_, nextMonth_, nextYear_}) b->setTheme(theme);
  projects::styleLabel(month_, theme.textTheme.titleLarge, scheme.onSurface, QFont::Bold);
  month_->setTextColor(scheme.onSurface);
  projects::styleLabel(year_, theme.textTheme.bodyMedium, scheme.onSurfaceVariant);
  year_->setTextColor(scheme.onSurfaceVariant);
}

void CalendarNavigationBar::setMonth(std::int64_t year, const QString& monthName, const QString& eraAbbreviation) {
  month_->setFullText(monthName);
  // Set together with the text, so that a screen reader gets the whole name even when the label
  // cuts it.
  month_->setAccessibleName(monthName);
  const QString line = calendarYearLine(year, eraAbbreviation);
  year_->setFullText(line);
  year_->setAccessibleName(line);
}

QString CalendarNavigationBar::monthName() const { return month_->text(); }
QString CalendarNavigationBar::yearLine() const { return year_->text(); }

}  // namespace tellwick::calendar
