#pragma once

// The calendar editor's parts: its three templates, the text rules of its
// numeric fields, one row per month, weekday, era and moon, and the column
// that reorders months and weekdays by their drag handles inside the page.

#include <QFrame>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/calendar/domain/entities/calendar_system_entity.h"

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tellwick {
class IconButton;
class SegmentedButton;
}  // namespace tellwick

namespace tellwick::calendar {

// A template of the editor's own, apart from the built-in presets.
struct CalendarEditorPreset {
  QString name;
  QString description;
  std::vector<MonthDefinition> months;
  std::vector<WeekdayDefinition> weekdays;
  std::vector<EraDefinition> eras;
  std::int64_t hoursPerDay = 24;
  LeapRules leapRules;
  std::optional<std::vector<MoonDefinition>> moons;  // none: the template has no moons
};

// "Earth (Gregorian)", "Lunar 13-Month" and "Simple Fantasy (12 x 30)", built once.
const std::vector<CalendarEditorPreset>& calendarEditorPresets();

namespace editor_text {
// A whole number in the 64-bit range; none for anything else (blanks, "3x", 30 digits).
std::optional<std::int64_t> wholeNumber(const QString& text);
// A finite decimal number; none for anything else.
std::optional<double> decimalNumber(const QString& text);
// A decimal as the fields show it: 28 as "28.0", 29.53 as "29.53".
QString decimalText(double value);
QString wholeText(std::optional<std::int64_t> value);
}  // namespace editor_text

// A card holding one entry's fields, named by its kind, generation and
// index ("month_0_2"), so that a rebuilt row starts from the stored values.
class CalendarEditorRow : public QFrame {
  Q_OBJECT

 public:
  CalendarEditorRow(const QString& key, const QString& removeTooltip, std::function<void()> onRemove,
                    const ThemeData& theme, QWidget* parent);

  IconButton* removeButton() const { return remove_; }
  // The drag handle of a reorderable row; null otherwise.
  QWidget* handle() const { return handle_; }
  QLineEdit* field(const QString& label) const;

 protected:
  // A compact outlined field labelled `label` (its accessible name too).
  QLineEdit* addField(QLayout* into, const QString& label, const QString& text, int stretch,
                      const QString& hint = {});
  void addHandle(QLayout* into);
  ThemeData theme_;

 private:
  IconButton* remove_ = nullptr;
  QWidget* handle_ = nullptr;
};

class MonthRow : public CalendarEditorRow {
  Q_OBJECT
 public:
  MonthRow(const QString& key, MonthDefinition month, std::function<void(const MonthDefinition&)> onChanged,
           std::function<void()> onRemove, const ThemeData& theme, QWidget* parent = nullptr);

 private:
  MonthDefinition month_;
};

class WeekdayRow : public CalendarEditorRow {
  Q_OBJECT
 public:
  WeekdayRow(const QString& key, WeekdayDefinition weekday, std::function<void(const WeekdayDefinition&)> onChanged,
             std::function<void()> onRemove, const ThemeData& theme, QWidget* parent = nullptr);

 private:
  WeekdayDefinition weekday_;
};

class EraRow : public CalendarEditorRow {
  Q_OBJECT
 public:
  EraRow(const QString& key, EraDefinition era, std::function<void(const EraDefinition&)> onChanged,
         std::function<void()> onRemove, const ThemeData& theme, QWidget* parent = nullptr);
  SegmentedButton* directionChoice() const { return direction_; }

 private:
  EraDefinition era_;
  SegmentedButton* direction_ = nullptr;
};

class MoonRow : public CalendarEditorRow {
  Q_OBJECT
 public:
  MoonRow(const QString& key, MoonDefinition moon, std::function<void(const MoonDefinition&)> onChanged,
          std::function<void()> onRemove, const ThemeData& theme, QWidget* parent = nullptr);

 private:
  MoonDefinition moon_;
};

// Rows stacked in a column that grows with them (the page scrolls, not the
// column). A row dragged by its handle and dropped elsewhere is reported as
// (old index, new index) the way a reorderable list reports it: the new
// index counts the rows before the drop point, the dragged one included.
// Alt+Up and Alt+Down on a handle move its row by one.
class ReorderableColumn : public QWidget {
  Q_OBJECT

 public:
  ReorderableColumn(std::function<void(int oldIndex, int newIndex)> onReorder, QWidget* parent = nullptr);

  void setRows(const std::vector<CalendarEditorRow*>& rows);
  void appendRow(CalendarEditorRow* row);
  int rowCount() const { return static_cast<int>(rows_.size()); }
  CalendarEditorRow* row(int index) const { return rows_[static_cast<std::size_t>(index)]; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  int dropIndexAt(int y) const;
  int indexOfHandle(QObject* handle) const;

  std::function<void(int, int)> onReorder_;
  QVBoxLayout* column_;
  std::vector<CalendarEditorRow*> rows_;
  QPoint pressAt_;
  int pressed_ = -1;
};

}  // namespace tellwick::calendar
