#pragma once

// The page that designs a calendar or changes one: a template to start from,
// name and description, hours per day, months and weekdays (reordered by
// their handles), eras, the leap-year rule, moons and a one-line preview.
// It edits a working copy; Save hands the calendar to the CalendarBloc and
// leaves without waiting for the write, the back arrow leaves without saving.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/calendar/bloc/calendar_bloc.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace tellwick {
class AutoScrollExpansionTile;
class ChoiceChip;
class DenseTextField;
class IconButton;
class ToggleSwitch;
}  // namespace tellwick

namespace tellwick::calendar {

class ReorderableColumn;

struct CalendarEditorServices {
  ThemeData theme;
  // The signed-in user's id, none while nobody is signed in; read once per save.
  std::function<std::optional<std::string>()> signedInUserId;
  // Takes the page away (after a save, or from the back arrow).
  std::function<void()> close;
};

class CalendarEditorScreen : public QWidget {
  Q_OBJECT

 public:
  CalendarEditorScreen(QString projectId, std::optional<CalendarSystemEntity> calendar,
                       std::shared_ptr<CalendarBloc> bloc, CalendarEditorServices services, QWidget* parent = nullptr);
  ~CalendarEditorScreen() override;

  // A template chip's press: asks first while months or weekdays are present.
  void choosePreset(int index);
  void applyPreset(int index);
  void save();
  // As the reorderable lists report a drag: the new index counts the rows before the drop.
  void reorderMonths(int oldIndex, int newIndex);
  void reorderWeekdays(int oldIndex, int newIndex);

  const std::vector<MonthDefinition>& months() const { return months_; }
  const std::vector<WeekdayDefinition>& weekdays() const { return weekdays_; }
  const std::vector<EraDefinition>& eras() const { return eras_; }
  const LeapRules& leapRules() const { return leapRules_; }
  const std::optional<std::vector<MoonDefinition>>& moons() const { return moons_; }
  std::int64_t hoursPerDay() const { return hoursPerDay_; }
  int presetGeneration() const { return presetGeneration_; }

  QLabel* titleLabel() const { return title_; }
  IconButton* backButton() const { return back_; }
  QPushButton* saveButton() const { return save_; }
  const std::vector<ChoiceChip*>& presetChips() const { return chips_; }
  DenseTextField* nameField() const { return name_; }
  QPlainTextEdit* descriptionField() const { return description_; }
  QSlider* hoursSlider() const { return hours_; }
  QLabel* hoursValue() const { return hoursValue_; }
  QLabel* monthsHeading() const { return monthsHeading_; }
  QLabel* weekdaysHeading() const { return weekdaysHeading_; }
  QLabel* erasHeading() const { return erasHeading_; }
  ReorderableColumn* monthColumn() const { return monthColumn_; }
  ReorderableColumn* weekdayColumn() const { return weekdayColumn_; }
  QWidget* eraColumn() const { return eraColumn_; }
  QWidget* moonColumn() const { return moonColumn_; }
  QPushButton* addMonthButton() const { return addMonth_; }
  QPushButton* addWeekdayButton() const { return addWeekday_; }
  QPushButton* addEraButton() const { return addEra_; }
  QPushButton* addMoonButton() const { return addMoon_; }
  AutoScrollExpansionTile* leapTile() const { return leapTile_; }
  QString leapSubtitle() const;
  // "leap_interval_", "leap_offset_", "leap_exclude_" or "leap_include_" and the generation.
  QLineEdit* leapField(const QString& key) const;
  QLabel* leapSummary() const { return leapSummary_; }
  ToggleSwitch* moonsSwitch() const { return moonsSwitch_; }
  QLabel* moonsState() const { return moonsState_; }
  QLabel* previewLine() const { return preview_; }
  QDialog* applyQuestion() const { return question_; }

 private:
  QWidget* sectionHeading(const QString& text, QLabel** label = nullptr);
  QPushButton* addButton(const QString& text);
  void buildLeapFields();
  void rebuildMonths();
  void rebuildWeekdays();
  void rebuildEras();
  void rebuildMoons();
  // Every list's rows made again from the values, the moons' switch set to match.
  void rebuildAllRows();
  void appendMonthRow(std::size_t index);
  void appendWeekdayRow(std::size_t index);
  void appendEraRow(std::size_t index);
  void appendMoonRow(std::size_t index);
  // What a removed row runs: its list's rows made again, then the counts and the preview.
  std::function<void()> rebuiltWithSummaries(void (CalendarEditorScreen::*rebuild)());
  void setLeapRules(LeapRules rules);
  void setMoonsEnabled(bool enabled);
  void showHours();
  void refreshSummaries();
  QString rowKey(const char* kind, std::size_t index) const;

  QString projectId_;
  std::optional<CalendarSystemEntity> calendar_;
  std::shared_ptr<CalendarBloc> bloc_;
  CalendarEditorServices services_;
  ThemeData theme_;

  std::int64_t hoursPerDay_ = 24;
  std::vector<MonthDefinition> months_;
  std::vector<WeekdayDefinition> weekdays_;
  std::vector<EraDefinition> eras_;
  LeapRules leapRules_;
  std::optional<std::vector<MoonDefinition>> moons_;
  int presetGeneration_ = 0;
  bool saved_ = false;

  QLabel* title_ = nullptr;
  IconButton* back_ = nullptr;
  QPushButton* save_ = nullptr;
  std::vector<ChoiceChip*> chips_;
  DenseTextField* name_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  QSlider* hours_ = nullptr;
  QLabel* hoursValue_ = nullptr;
  QLabel* monthsHeading_ = nullptr;
  QLabel* weekdaysHeading_ = nullptr;
  QLabel* erasHeading_ = nullptr;
  ReorderableColumn* monthColumn_ = nullptr;
  ReorderableColumn* weekdayColumn_ = nullptr;
  QWidget* eraColumn_ = nullptr;
  QVBoxLayout* eraLayout_ = nullptr;
  QWidget* moonColumn_ = nullptr;
  QVBoxLayout* moonLayout_ = nullptr;
  QWidget* moonSection_ = nullptr;
  QPushButton* addMonth_ = nullptr;
  QPushButton* addWeekday_ = nullptr;
  QPushButton* addEra_ = nullptr;
  QPushButton* addMoon_ = nullptr;
  AutoScrollExpansionTile* leapTile_ = nullptr;
  QWidget* leapFields_ = nullptr;
  QVBoxLayout* leapFieldsLayout_ = nullptr;
  QLabel* leapSummary_ = nullptr;
  ToggleSwitch* moonsSwitch_ = nullptr;
  QLabel* moonsState_ = nullptr;
  QLabel* preview_ = nullptr;
  QPointer<QDialog> question_;
};

}  // namespace tellwick::calendar
