/*
 * Edits a date through number fields, with drop-downs for month and era when a calendar is given
 * and four plain fields when not. What was typed or chosen lives in members rather than in the
 * widgets, so setCalendar() can tear the fields down and build others without losing input. An
 * edit first stores its value and then calls emitDateChange(), which refreshes labels and notes
 * through refresh() and reports a date, or nothing when the year or day cannot be read. The fields
 * listen to textEdited, which Qt sends for typing but not for setText(), so corrections made in
 * code do not start a second round.
 */
#include "features/calendar/presentation/widgets/structured_date_picker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>

#include "core/widgets/form_controls.h"

namespace tellwick::calendar {

namespace {

// The highest index lastMonthIndex() gives, however many months a calendar has.
constexpr std::int64_t kMaxMonthIndex = 999;

QString number(std::int64_t value) { return QString::number(value); }

// A label above a one-line number field and a note under it, in the
// field's own column.
struct PickerColumn {
  QWidget* widget = nullptr;
  QLabel* label = nullptr;
  QLineEdit* edit = nullptr;
  QLabel* note = nullptr;
};

// Builds one column; the Qt parent owns the widgets, and the returned struct only points at them.
// A caller that wants notes must keep the `note` pointer, as the note stays hidden until
// showNote() gives it text.
PickerColumn pickerColumn(const QString& label, const QString& text, bool signedNumber, const ThemeData& theme,
                          QWidget* parent) {
  PickerColumn c;
  c.widget = new QWidget(parent);
  auto* column = new QVBoxLayout(c.widget);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  c.label = styledLabel(label, theme.textTheme.labelMedium, c.widget, false, 0.8);
  column->addWidget(c.label);
  c.edit = new QLineEdit(text, c.widget);
  // The visible label is a separate widget, so the field needs the name itself to be announced by
  // it.
  c.edit->setAccessibleName(label);
  c.edit->setMinimumHeight(36);
  // \d is ASCII-only in Qt's engine without the Unicode option, as the
  // stored numbers are.
  static const QRegularExpression signedDigits(QStringLiteral("-?\\d*"));
  static const QRegularExpression digits(QStringLiteral("\\d*"));
  // The patterns also accept an empty field and, for signed ones, a lone "-", so that typing can
  // pass through them. The text may therefore still not be a number, and parseWholeNumber()
  // decides that.
  c.edit->setValidator(new QRegularExpressionValidator(signedNumber ? signedDigits : digits, c.edit));
  column->addWidget(c.edit);
  c.note = styledLabel(QString(), theme.textTheme.bodySmall, c.widget, false, 0.7);
  c.note->hide();
  column->addWidget(c.note);
  // Keeps the fields at the top, so columns with and without a note stay level.
  column->addStretch(1);
  return c;
}

void showNote(QLabel* note, const QString& text, bool isError, const ThemeData& theme) {
  // The plain layout keeps no note labels, so null means that there is nothing to write to.
  if (!note) return;
  note->setText(text);
  QPalette pal = note->palette();
  QColor color = isError ? theme.colorScheme.error : theme.colorScheme.onSurfaceVariant;
  pal.setColor(QPalette::WindowText, color);
  note->setPalette(pal);
  // An empty text hides the label, which is how a note is removed.
  note->setVisible(!text.isEmpty());
}

}  // namespace

// Accepts the whole text or nothing: "12" and "-5" are read, while "", "-", "+5", " 5" and "5a"
// give none. A number too large for 64 bits gives none as well.
std::optional<std::int64_t> parseWholeNumber(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  if (text.isEmpty() || bytes.size() != text.size()) return std::nullopt;
  std::int64_t value = 0;
  const char* begin = bytes.constData();
  const char* end = begin + bytes.size();
  // from_chars takes a minus sign but no plus sign, as wanted.
  const auto [at, error] = std::from_chars(begin, end, value);
  // Stopping before the end means that other characters follow the digits.
  if (error != std::errc() || at != end) return std::nullopt;
  return value;
}

// 12 months give 11 and 5000 give 999. No calendar, or one without months, gives 0.
std::int64_t lastMonthIndex(const CalendarSystemEntity* calendar) {
  if (!calendar || calendar->months.empty()) return 0;
  return std::clamp<std::int64_t>(static_cast<std::int64_t>(calendar->months.size()) - 1, 0, kMaxMonthIndex);
}

StructuredDatePicker::StructuredDatePicker(const ThemeData& theme, std::optional<CalendarSystemEntity> calendar,
                                           std::optional<CalendarDate> initialDate, ChangeHandler onChanged,
                                           QWidget* parent)
    : QWidget(parent), theme_(theme), calendar_(std::move(calendar)), onChanged_(std::move(onChanged)) {
  if (initialDate) {
    yearText_ = number(initialDate->year);
    dayText_ = number(initialDate->day);
    // The date's own month is kept as text for the plain fields, apart from selectedMonth_, which
    // the calendar form uses and which may be corrected below.
    monthPlainText_ = number(initialDate->month);
    if (initialDate->hour) hourText_ = number(*initialDate->hour);
  }
  std::int64_t month = initialDate ? initialDate->month : 0;
  // A month past the calendar's end falls back to the last one: 13 in a calendar of 12 months
  // becomes 11.
  if (cal() && month >= static_cast<std::int64_t>(cal()->months.size())) month = lastMonthIndex(cal());
  // Bounded before the narrowing, so that a huge stored month cannot wrap around to another value.
  selectedMonth_ = static_cast<int>(std::clamp<std::int64_t>(month, INT32_MIN, INT32_MAX));
  if (cal() && initialDate) selectedEra_ = eraIndexOf(initialDate->year);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  if (cal()) {
    buildCalendar();
  } else {
    buildPlain();
  }
  // Comes last, because it writes to the widgets just built. The change handler is not called
  // during construction.
  refresh();
}

StructuredDatePicker::~StructuredDatePicker() = default;

// The first era that contains the year wins; a year outside all eras gives none.
std::optional<int> StructuredDatePicker::eraIndexOf(std::int64_t year) const {
  if (!cal()) return std::nullopt;
  for (std::size_t i = 0; i < cal()->eras.size(); ++i) {
    if (cal()->eras[i].contains(year)) return static_cast<int>(i);
  }
  return std::nullopt;
}

void StructuredDatePicker::setCalendar(std::optional<CalendarSystemEntity> calendar) {
  // An equal calendar changes nothing, so the fields and the cursor in them stay as they are.
  if (calendar == calendar_) return;
  calendar_ = std::move(calendar);
  const std::int64_t last = cal() ? static_cast<std::int64_t>(cal()->months.size()) - 1 : 0;
  // Going from 12 months to 10 moves index 11 to 9. A calendar without months makes `last` -1 and
  // leaves the choice alone; no calendar at all counts as 0.
  if (last >= 0 && selectedMonth_ > last) selectedMonth_ = static_cast<int>(std::min(last, kMaxMonthIndex));
  // The old index pointed into the former calendar's eras, so it is dropped and found again from
  // the typed year.
  selectedEra_.reset();
  if (cal() && !cal()->eras.empty()) {
    if (const auto year = parseWholeNumber(yearText_)) selectedEra_ = eraIndexOf(*year);
  }
  clearLayout();
  if (cal()) {
    buildCalendar();
  } else {
    buildPlain();
  }
  // Only the display is brought up to date; a new calendar does not by itself report a date.
  refresh();
}

// Empties the layout so that another form can be built into it. Deleting a row's widget deletes
// its fields too, so the pointers to them must be reset before anything tests them.
void StructuredDatePicker::clearLayout() {
  QLayout* layout = this->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) delete w;
    // takeAt() hands over the layout item, and deleting that does not delete its widget, hence the
    // two deletes.
    delete item;
  }
  yearEdit_ = dayEdit_ = hourEdit_ = monthPlainEdit_ = nullptr;
  yearLabel_ = dayNote_ = hourNote_ = summary_ = nullptr;
  monthChoice_ = eraChoice_ = nullptr;
}

void StructuredDatePicker::buildPlain() {
  auto* row = new QWidget(this);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  // Only the year takes a minus sign.
  const PickerColumn year = pickerColumn(QStringLiteral("Year"), yearText_, true, theme_, row);
  const PickerColumn month = pickerColumn(QStringLiteral("Month (0-based)"), monthPlainText_, false, theme_, row);
  const PickerColumn day = pickerColumn(QStringLiteral("Day"), dayText_, false, theme_, row);
  const PickerColumn hour = pickerColumn(QStringLiteral("Hour"), hourText_, false, theme_, row);
  for (const PickerColumn* c : {&year, &month, &day, &hour}) line->addWidget(c->widget, 1);
  layout()->addWidget(row);
  yearEdit_ = year.edit;
  monthPlainEdit_ = month.edit;
  dayEdit_ = day.edit;
  hourEdit_ = hour.edit;
  yearLabel_ = year.label;
  // The text is stored first, because emitDateChange() reads the members and not the fields.
  connect(yearEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    yearText_ = text;
    emitDateChange();
  });
  connect(monthPlainEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    monthPlainText_ = text;
    emitDateChange();
  });
  connect(dayEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    dayText_ = text;
    emitDateChange();
  });
  connect(hourEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    hourText_ = text;
    emitDateChange();
  });
}

void StructuredDatePicker::buildCalendar() {
  const CalendarSystemEntity& calendar = *cal();
  auto* first = new QWidget(this);
  auto* firstLine = new QHBoxLayout(first);
  firstLine->setContentsMargins(0, 0, 0, 0);
  firstLine->setSpacing(8);
  const PickerColumn year = pickerColumn(QStringLiteral("Year"), yearText_, true, theme_, first);
  firstLine->addWidget(year.widget, 1);
  yearEdit_ = year.edit;
  yearLabel_ = year.label;
  // Without eras no choice is built and eraChoice_ stays null, which refresh() checks.
  if (!calendar.eras.empty()) {
    std::vector<DropDownField::Item> items;
    for (std::size_t i = 0; i < calendar.eras.size(); ++i) {
      const EraDefinition& era = calendar.eras[i];
      // Each item carries its position as its value, so chooseEra() gets an index into the
      // calendar's eras.
      items.push_back({QString::fromStdString(era.name) + QStringLiteral(" (") +
                           QString::fromStdString(era.abbreviation) + QLatin1Char(')'),
                       static_cast<int>(i)});
    }
    eraChoice_ = new DropDownField(QStringLiteral("Era"), QString(), items, first);
    connect(eraChoice_, &DropDownField::chosen, this, [this](const QVariant& value) { chooseEra(value.toInt()); });
    firstLine->addWidget(eraChoice_, 1, Qt::AlignTop);
  }
  layout()->addWidget(first);

  auto* second = new QWidget(this);
  auto* secondLine = new QHBoxLayout(second);
  secondLine->setContentsMargins(0, 0, 0, 0);
  secondLine->setSpacing(8);
  std::vector<DropDownField::Item> months;
  months.reserve(calendar.months.size());
  for (std::size_t i = 0; i < calendar.months.size(); ++i) {
    // The value is the 0-based month index, the same that selectedMonth_ holds.
    months.push_back({QString::fromStdString(calendar.months[i].name), static_cast<int>(i)});
  }
  monthChoice_ = new DropDownField(QStringLiteral("Month"), QString(), months, second);
  // A calendar of thousands of months scrolls its list and is not measured
  // month by month for the field's width.
  monthChoice_->comboBox()->setMaxVisibleItems(12);
  monthChoice_->comboBox()->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  monthChoice_->comboBox()->setMinimumContentsLength(8);
  connect(monthChoice_, &DropDownField::chosen, this, [this](const QVariant& value) { chooseMonth(value.toInt()); });
  secondLine->addWidget(monthChoice_, 2, Qt::AlignTop);
  const PickerColumn day = pickerColumn(QStringLiteral("Day"), dayText_, false, theme_, second);
  const PickerColumn hour = pickerColumn(QStringLiteral("Hour"), hourText_, false, theme_, second);
  secondLine->addWidget(day.widget, 1);
  secondLine->addWidget(hour.widget, 1);
  layout()->addWidget(second);
  dayEdit_ = day.edit;
  hourEdit_ = hour.edit;
  // Unlike the plain form, this one keeps the notes, so that refresh() can show ranges and errors
  // in them.
  dayNote_ = day.note;
  hourNote_ = hour.note;

  summary_ = styledLabel(QString(), theme_.textTheme.bodySmall, this, false, 0.8);
  QFont italic = summary_->font();
  italic.setItalic(true);
  summary_->setFont(italic);
  summary_->hide();
  layout()->addWidget(summary_);

  connect(yearEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    yearText_ = text;
    if (!cal()->eras.empty()) {
      // A year that cannot be read yet, such as "-", leaves the era as it is. A readable year
      // outside all eras clears it.
      if (const auto year = parseWholeNumber(text)) selectedEra_ = eraIndexOf(*year);
    }
    emitDateChange();
  });
  connect(dayEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    dayText_ = text;
    // Marks the field as edited by the user; until then refresh() shows the allowed range but no
    // error.
    dayTouched_ = true;
    emitDateChange();
  });
  connect(hourEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    hourText_ = text;
    hourTouched_ = true;
    emitDateChange();
  });
}

void StructuredDatePicker::chooseMonth(int index) {
  if (!cal() || index < 0) return;
  selectedMonth_ = index;
  // Comes before the report, so that the handler gets the corrected day: 31 becomes 30 on a change
  // to a month of 30 days.
  clampDay();
  emitDateChange();
}

void StructuredDatePicker::chooseEra(int index) {
  if (!cal() || index < 0 || index >= static_cast<int>(cal()->eras.size())) return;
  selectedEra_ = index;
  const EraDefinition& era = cal()->eras[static_cast<std::size_t>(index)];
  // The year is moved only if it can be read and lies outside the chosen era; otherwise the user's
  // text stays.
  if (const auto year = parseWholeNumber(yearText_); year && !era.contains(*year)) {
    // An era open towards the past starts nowhere: its last year is the one
    // that surely lies in it.
    const std::int64_t replacement = era.startYear ? *era.startYear : era.endYear ? *era.endYear : 1;
    yearText_ = number(replacement);
    // Since setText() sends no textEdited, the year handler does not run and the era just chosen
    // is not worked out again.
    if (yearEdit_) yearEdit_->setText(yearText_);
  }
  emitDateChange();
}

// Lowers a day that is too large for the chosen month and changes nothing else. The year is needed
// because the calendar is asked for the month's length in that year; a length of 0 or less leaves
// the day alone.
void StructuredDatePicker::clampDay() {
  const auto year = parseWholeNumber(yearText_);
  if (!year) return;
  const std::int64_t days = cal()->daysInMonth(*year, selectedMonth_);
  const auto day = parseWholeNumber(dayText_);
  if (days > 0 && day && *day > days) {
    dayText_ = number(days);
    if (dayEdit_) dayEdit_->setText(dayText_);
  }
}

void StructuredDatePicker::emitDateChange() {
  // Done even when there is no handler, as the notes and the summary depend on it.
  refresh();
  const auto year = parseWholeNumber(yearText_);
  const auto day = parseWholeNumber(dayText_);
  std::optional<std::int64_t> hour;
  // An hour that is empty or cannot be read is left out; it does not hold back the date.
  if (!hourText_.isEmpty()) hour = parseWholeNumber(hourText_);
  // In the plain form an empty month counts as 0, the first month.
  const std::int64_t month = cal() ? selectedMonth_ : parseWholeNumber(monthPlainText_).value_or(0);
  if (!onChanged_) return;
  if (!year || !day) {
    // Tells the handler that the fields make no full date at the moment.
    onChanged_(std::nullopt);
    return;
  }
  onChanged_(CalendarDate{*year, month, *day, hour});
}

// Brings the calendar form's labels, choices, notes and summary in line with the stored members,
// and does not call the change handler. The plain form has nothing to refresh and returns at once.
void StructuredDatePicker::refresh() {
  if (!cal()) return;
  const CalendarSystemEntity& calendar = *cal();
  const auto year = parseWholeNumber(yearText_);
  // Points into the calendar, so it is used only within this call.
  const EraDefinition* era = year ? calendar.eraOfYear(*year) : nullptr;
  yearLabel_->setText(era ? QStringLiteral("Year (") + QString::fromStdString(era->abbreviation) + QLatin1Char(')')
                          : QStringLiteral("Year"));
  if (eraChoice_) eraChoice_->setCurrentValue(selectedEra_ ? QVariant(*selectedEra_) : QVariant());
  // An index past the calendar's months is shown as the first month; the stored choice is not
  // changed here.
  const int shownMonth = selectedMonth_ < static_cast<int>(calendar.months.size()) ? selectedMonth_ : 0;
  monthChoice_->setCurrentValue(calendar.months.empty() ? QVariant() : QVariant(shownMonth));

  const bool knowsDays = year.has_value();
  const std::int64_t days = knowsDays ? calendar.daysInMonth(*year, selectedMonth_) : 0;
  QString dayMessage;
  // An empty field is not an error, so it shows the range instead.
  if (dayTouched_ && !dayText_.isEmpty()) {
    const auto day = parseWholeNumber(dayText_);
    if (!day) {
      dayMessage = QStringLiteral("Invalid");
    } else if (*day < 1) {
      dayMessage = QStringLiteral("Min 1");
    } else if (knowsDays && *day > days) {
      dayMessage = QStringLiteral("Max ") + number(days);
    }
  }
  if (!dayMessage.isEmpty()) {
    showNote(dayNote_, dayMessage, true, theme_);
  } else {
    // For a month of 30 days the note reads "1-30"; without a readable year it is hidden.
    showNote(dayNote_, knowsDays ? QStringLiteral("1-") + number(days) : QString(), false, theme_);
  }
  QString hourMessage;
  if (hourTouched_ && !hourText_.isEmpty()) {
    const auto hour = parseWholeNumber(hourText_);
    if (!hour) {
      hourMessage = QStringLiteral("Invalid");
    } else if (*hour < 0) {
      hourMessage = QStringLiteral("Min 0");
    } else if (*hour >= calendar.hoursPerDay) {
      hourMessage = QStringLiteral("Max ") + number(calendar.hoursPerDay - 1);
    }
  }
  if (!hourMessage.isEmpty()) {
    showNote(hourNote_, hourMessage, true, theme_);
  } else {
    showNote(hourNote_, QStringLiteral("0-") + number(calendar.hoursPerDay - 1), false, theme_);
  }

  QStringList parts;
  const auto day = parseWholeNumber(dayText_);
  if (year && day && !calendar.weekdays.empty()) {
    const std::int64_t weekday = calendar.dayOfWeek(*year, selectedMonth_, *day);
    // A weekday outside the list is left out of the summary rather than used as an index.
    if (weekday >= 0 && weekday < static_cast<std::int64_t>(calendar.weekdays.size())) {
      parts << QString::fromStdString(calendar.weekdays[static_cast<std::size_t>(weekday)].name);
    }
  }
  if (year && era) parts << QStringLiteral("Year ") + number(*year) + QLatin1Char(' ') +
                                QString::fromStdString(era->abbreviation);
  // With both parts this reads like "Firstday -- Year 512 AE"; a missing part leaves no separator
  // behind.
  summary_->setText(parts.join(QStringLiteral(" -- ")));
  summary_->setVisible(!parts.isEmpty());
}

QString StructuredDatePicker::yearLabel() const { return yearLabel_ ? yearLabel_->text() : QString(); }
// isHidden() tells whether the label itself was hidden, not whether it is on screen, so the text
// can be read before the window is shown.
QString StructuredDatePicker::dayNote() const { return dayNote_ && !dayNote_->isHidden() ? dayNote_->text() : QString(); }
QString StructuredDatePicker::hourNote() const {
  return hourNote_ && !hourNote_->isHidden() ? hourNote_->text() : QString();
}
QString StructuredDatePicker::summary() const { return summary_ && !summary_->isHidden() ? summary_->text() : QString(); }

}  // namespace tellwick::calendar
