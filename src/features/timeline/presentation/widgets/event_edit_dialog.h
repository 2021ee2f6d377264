#pragma once

// The one form a writer adds or edits a timeline event with: title, date
// label, a date in one of the project's calendars, description, duration,
// plotline, characters, locations, linked document, colour, the required
// flag and, in a tabletop-module project, the adventure details. It keeps a
// working copy and answers one EventEditResult on confirm, or nothing; it
// stores nothing of the event. Missing plotlines, characters and locations
// are created through the caller's callbacks; a calendar made with "Quick
// Create" is stored at once through the calendar repository. A dialog on
// the window's modal layer, and a sheet from the bottom on mobile widths.

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/auth/bloc/auth_state.h"
#include "features/calendar/domain/entities/calendar_date.h"
#include "features/calendar/domain/entities/calendar_system_entity.h"
#include "features/timeline/domain/entities/timeline_event_entity.h"
#include "features/timeline/presentation/widgets/event_edit_models.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace tellwick {
class ChoiceChip;
class DropDownField;
class ModalLayer;
class SwitchRow;
}  // namespace tellwick

namespace tellwick::calendar {
class CalendarRepository;
class StructuredDatePicker;
}  // namespace tellwick::calendar

namespace tellwick::timeline {

class QobTimelineSection;

// How a creation ends: the created option, none when nothing was created,
// or a failure.
struct OptionCreation {
  std::optional<EventLinkOption> option;
  bool failed = false;
};
// Creates a plotline, character or location of a typed name; calls `done`
// once, now or later.
using OptionCreator = std::function<void(const std::string& name, std::function<void(OptionCreation)> done)>;

// The id stored with a calendar made here: the signed-in user's, else the
// local user id.
std::string calendarUserIdOf(const auth::AuthBlocState& state);

struct EventEditArgs {
  std::vector<calendar::CalendarSystemEntity> availableCalendars;
  std::optional<calendar::CalendarSystemEntity> calendar;
  std::vector<EventLinkOption> characterOptions;
  std::vector<std::string> defaultCharacterIds;
  std::optional<std::string> defaultPlotlineId;
  std::vector<EventLinkOption> documentOptions;
  std::vector<EventLinkOption> locationOptions;
  OptionCreator onCreateCharacter;
  OptionCreator onCreateLocation;
  OptionCreator onCreatePlotline;
  std::vector<EventLinkOption> plotlineOptions;
  std::string projectId;
  std::optional<std::string> projectType;
  std::optional<TimelineEventEntity> event;  // none: adding
  std::vector<std::string> initialLocationIds;
  // Where "Quick Create" stores a calendar, and whose it is.
  std::shared_ptr<calendar::CalendarRepository> calendars;
  std::function<std::string()> userId;
};

// One colour of the picker: none is the theme's default.
struct EventColorOption {
  QString name;
  std::optional<std::int64_t> color;
};
const std::vector<EventColorOption>& eventColorOptions();

// A round swatch of 32; the selected one has a border of 3 in the primary
// colour and a check of 16 in its middle.
class EventColorSwatch : public QAbstractButton {
  Q_OBJECT

 public:
  EventColorSwatch(const EventColorOption& option, const ThemeData& theme, QWidget* parent = nullptr);
  const EventColorOption& option() const { return option_; }
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  QColor fillColor() const;
  QColor checkColor() const;
  QSize sizeHint() const override { return {32, 32}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  EventColorOption option_;
  ThemeData theme_;
  bool selected_ = false;
};

class EventEditContent : public QWidget {
  Q_OBJECT

 public:
  using Close = std::function<void(std::optional<EventEditResult>)>;

  EventEditContent(EventEditArgs args, const ThemeData& theme, bool isBottomSheet, QWidget* parent = nullptr);
  ~EventEditContent() override;

  // Called once with the answer; the host closes.
  void setClose(Close close) { close_ = std::move(close); }
  bool isEditing() const { return args_.event.has_value(); }
  bool isBottomSheet() const { return isBottomSheet_; }
  QString titleText() const;

  // The answer "Add" / "Save" gives; none while the title is blank.
  std::optional<EventEditResult> result() const;
  void confirm();
  void cancel();

  QLineEdit* titleField() const { return title_; }
  QLineEdit* dateLabelField() const { return dateLabel_; }
  QPlainTextEdit* descriptionField() const { return description_; }
  QLineEdit* durationField() const { return duration_; }
  DropDownField* plotlineField() const { return plotlineField_; }
  DropDownField* documentField() const { return documentField_; }
  QAbstractButton* createPlotlineButton() const { return createPlotline_; }
  QAbstractButton* newCharacterButton() const { return newCharacter_; }
  QAbstractButton* newLocationButton() const { return newLocation_; }
  const std::vector<ChoiceChip*>& characterChips() const { return characterChips_; }
  const std::vector<ChoiceChip*>& locationChips() const { return locationChips_; }
  const std::vector<EventColorSwatch*>& swatches() const { return swatches_; }
  SwitchRow* requiredRow() const { return required_; }
  QPushButton* confirmButton() const { return confirm_; }
  QPushButton* cancelButton() const { return cancel_; }
  // The calendar section's parts; null when not shown.
  QWidget* calendarPrompt() const { return calendarPrompt_; }
  QPushButton* quickCreateButton() const { return quickCreate_; }
  QPushButton* notNowButton() const { return notNow_; }
  DropDownField* calendarChoice() const { return calendarChoice_; }
  QAbstractButton* calendarDateToggle() const { return calendarDateToggle_; }
  QAbstractButton* endDateToggle() const { return endDateToggle_; }
  calendar::StructuredDatePicker* startPicker() const { return startPicker_; }
  calendar::StructuredDatePicker* endPicker() const { return endPicker_; }
  QLabel* missingCalendarNote() const { return missingCalendarNote_; }
  const std::vector<calendar::CalendarSystemEntity>& availableCalendars() const { return availableCalendars_; }
  const std::optional<calendar::CalendarSystemEntity>& selectedCalendar() const { return selectedCalendar_; }
  // The tabletop parts; null outside a tabletop project.
  QLineEdit* nodeLabelField() const { return nodeLabel_; }
  DropDownField* difficultyField() const { return difficultyField_; }
  QLineEdit* tagInput() const { return tagInput_; }
  QAbstractButton* addTagButton() const { return addTag_; }
  const std::vector<std::string>& tags() const { return ttrpg_.tags; }
  QPlainTextEdit* gmNotesField() const { return gmNotes_; }
  QobTimelineSection* moduleSection() const { return moduleSection_; }
  QWidget* scrollBody() const { return scroll_; }

  // What the plotline, character and location "New" buttons run.
  void createPlotline();
  void createCharacter();
  void createLocation();
  void quickCreateCalendar();
  void chooseCalendar(const QString& id);
  void addTag(const QString& text);
  void removeTag(const std::string& tag);

 private:
  enum class Kind { plotline, character, location };
  void buildForm(QVBoxLayout* column);
  QWidget* buildHeader();
  void rebuildPlotlineField();
  void rebuildChips(Kind kind);
  void rebuildCalendarSection();
  void rebuildTtrpg();
  void rebuildTagChips();
  void rebuildModuleSection();
  void chooseColor(std::optional<std::int64_t> color);
  void createOption(Kind kind);
  void onStartDateChanged(const std::optional<calendar::CalendarDate>& date);
  void autoPopulateDateLabel(const std::optional<calendar::CalendarDate>& date);
  void finishCalendarCreation(int presetIndex);
  bool& busyFlag(Kind kind);
  bool isTtrpg() const;

  EventEditArgs args_;
  ThemeData theme_;
  bool isBottomSheet_;
  Close close_;

  std::optional<std::string> selectedPlotlineId_;
  std::optional<std::string> selectedDocumentId_;
  std::vector<std::string> selectedCharacterIds_;  // a set in insertion order
  std::vector<std::string> selectedLocationIds_;
  std::vector<EventLinkOption> plotlineOptions_;
  std::vector<EventLinkOption> characterOptions_;
  std::vector<EventLinkOption> locationOptions_;
  std::vector<EventLinkOption> documentOptions_;
  std::optional<std::int64_t> color_;
  bool isRequired_ = true;
  bool creatingPlotline_ = false;
  bool creatingCharacter_ = false;
  bool creatingLocation_ = false;

  std::optional<calendar::CalendarSystemEntity> selectedCalendar_;
  std::vector<calendar::CalendarSystemEntity> availableCalendars_;
  bool useCalendarDate_ = false;
  std::optional<calendar::CalendarDate> startDate_;
  bool hasEndDate_ = false;
  std::optional<calendar::CalendarDate> endDate_;
  bool creatingCalendar_ = false;
  std::optional<QString> autoDateLabel_;
  bool calendarPromptDismissed_ = false;

  TtrpgEventFields ttrpg_;
  std::string storedDifficulty_;  // a stored value outside the five, shown as an extra entry

  QLineEdit* title_ = nullptr;
  QLineEdit* dateLabel_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  QLineEdit* duration_ = nullptr;
  QWidget* plotlineRow_ = nullptr;
  DropDownField* plotlineField_ = nullptr;
  QAbstractButton* createPlotline_ = nullptr;
  QWidget* characterSection_ = nullptr;
  QWidget* locationSection_ = nullptr;
  QAbstractButton* newCharacter_ = nullptr;
  QAbstractButton* newLocation_ = nullptr;
  std::vector<ChoiceChip*> characterChips_;
  std::vector<ChoiceChip*> locationChips_;
  DropDownField* documentField_ = nullptr;
  std::vector<EventColorSwatch*> swatches_;
  SwitchRow* required_ = nullptr;
  QPushButton* confirm_ = nullptr;
  QPushButton* cancel_ = nullptr;

  QWidget* calendarSection_ = nullptr;
  QWidget* calendarPrompt_ = nullptr;
  QPushButton* quickCreate_ = nullptr;
  QPushButton* notNow_ = nullptr;
  DropDownField* calendarChoice_ = nullptr;
  QAbstractButton* calendarDateToggle_ = nullptr;
  QAbstractButton* endDateToggle_ = nullptr;
  calendar::StructuredDatePicker* startPicker_ = nullptr;
  calendar::StructuredDatePicker* endPicker_ = nullptr;
  QLabel* missingCalendarNote_ = nullptr;

  QWidget* ttrpgSection_ = nullptr;
  QLineEdit* nodeLabel_ = nullptr;
  DropDownField* difficultyField_ = nullptr;
  QWidget* tagChips_ = nullptr;
  QLineEdit* tagInput_ = nullptr;
  QAbstractButton* addTag_ = nullptr;
  QPlainTextEdit* gmNotes_ = nullptr;
  QWidget* moduleHolder_ = nullptr;
  QobTimelineSection* moduleSection_ = nullptr;
  QWidget* scroll_ = nullptr;
};

// The sheet's handle: a drag changes the sheet's share of the window's
// height between 0.5 and 0.95.
class EventSheetHandle : public QWidget {
  Q_OBJECT

 public:
  explicit EventSheetHandle(const ThemeData& theme, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {64, 24}; }

 signals:
  void dragged(int dy);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QColor color_;
  int lastY_ = 0;
};

inline constexpr double kEventSheetInitialSize = 0.9;
inline constexpr double kEventSheetMinSize = 0.5;
inline constexpr double kEventSheetMaxSize = 0.95;

// Opens the editor over the window holding `context`; `onDone` gets the
// result on confirm and none on Cancel, Escape or a press outside. Returns
// the form (null without a context).
EventEditContent* showEventEditDialog(QWidget* context, EventEditArgs args, const ThemeData& theme,
                                      std::function<void(std::optional<EventEditResult>)> onDone);

}  // namespace tellwick::timeline
