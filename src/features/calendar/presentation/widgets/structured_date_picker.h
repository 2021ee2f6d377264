#pragma once

// The control a writer enters a date of some calendar with: year, era,
// month, day and hour fields that follow the calendar (month names, the days
// of the chosen month, the hours of a day, the eras, the weekday of the
// date), or four plain number fields without a calendar. It keeps the typed
// text and reports the date, or none while the fields make no date, after
// every change; it stores nothing. A new initial date is read only by a new
// control: owners recreate it (keyed by the calendar) when they want the
// fields to start afresh.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

#include "core/theme/theme_data.h"
#include "features/calendar/domain/entities/calendar_date.h"
#include "features/calendar/domain/entities/calendar_system_entity.h"

class QLabel;
class QLineEdit;

namespace tellwick {
class DropDownField;
}

namespace tellwick::calendar {

// A whole number of 64 bits: an optional minus sign and decimal digits,
// nothing else; none for text that does not fit (overflow is detected).
std::optional<std::int64_t> parseWholeNumber(const QString& text);

// The last month index a date may select in `calendar`: its month count − 1
// held to 0 … 999; 0 without a calendar or months.
std::int64_t lastMonthIndex(const CalendarSystemEntity* calendar);

class StructuredDatePicker : public QWidget {
  Q_OBJECT

 public:
  using ChangeHandler = std::function<void(const std::optional<CalendarDate>&)>;

  StructuredDatePicker(const ThemeData& theme, std::optional<CalendarSystemEntity> calendar,
                       std::optional<CalendarDate> initialDate, ChangeHandler onChanged, QWidget* parent = nullptr);
  ~StructuredDatePicker() override;

  // A rebuild with another calendar: the month and era follow it, the typed
  // text stays, nothing is reported. An equal calendar changes nothing.
  void setCalendar(std::optional<CalendarSystemEntity> calendar);
  const std::optional<CalendarSystemEntity>& calendar() const { return calendar_; }
  // Later reports go to `onChanged`.
  void setOnChanged(ChangeHandler onChanged) { onChanged_ = std::move(onChanged); }

  QLineEdit* yearField() const { return yearEdit_; }
  QLineEdit* dayField() const { return dayEdit_; }
  QLineEdit* hourField() const { return hourEdit_; }
  // Plain layout only.
  QLineEdit* plainMonthField() const { return monthPlainEdit_; }
  // Calendar layout only; the era choice only with eras.
  DropDownField* monthChoice() const { return monthChoice_; }
  DropDownField* eraChoice() const { return eraChoice_; }

  QString yearLabel() const;
  // The caption or the check's message under a field; empty when none shows.
  QString dayNote() const;
  QString hourNote() const;
  // Empty when the summary line has nothing to say.
  QString summary() const;
  int selectedMonth() const { return selectedMonth_; }
  std::optional<int> selectedEra() const { return selectedEra_; }

  // What a choice in the month or era list does.
  void chooseMonth(int index);
  void chooseEra(int index);

 private:
  struct Field;
  void buildPlain();
  void buildCalendar();
  void clearLayout();
  void refresh();
  void emitDateChange();
  void clampDay();
  std::optional<int> eraIndexOf(std::int64_t year) const;
  const CalendarSystemEntity* cal() const { return calendar_ ? &*calendar_ : nullptr; }

  ThemeData theme_;
  std::optional<CalendarSystemEntity> calendar_;
  ChangeHandler onChanged_;
  QString yearText_;
  QString dayText_;
  QString hourText_;
  QString monthPlainText_;
  int selectedMonth_ = 0;
  std::optional<int> selectedEra_;
  bool dayTouched_ = false;
  bool hourTouched_ = false;

  QLineEdit* yearEdit_ = nullptr;
  QLineEdit* dayEdit_ = nullptr;
  QLineEdit* hourEdit_ = nullptr;
  QLineEdit* monthPlainEdit_ = nullptr;
  QLabel* yearLabel_ = nullptr;
  QLabel* dayNote_ = nullptr;
  QLabel* hourNote_ = nullptr;
  QLabel* summary_ = nullptr;
  DropDownField* monthChoice_ = nullptr;
  DropDownField* eraChoice_ = nullptr;
};

}  // namespace tellwick::calendar
