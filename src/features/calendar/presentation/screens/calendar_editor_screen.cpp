/*
 * Builds the form that creates or edits one calendar. The constructor copies the calendar's parts
 * into working members, which row and field edits then change directly; name and description stay
 * in their widgets until saving. Rows are bound to list positions, so removing or moving an entry
 * rebuilds its list, and the headings and preview are refreshed after it where they depend on it.
 * A template replaces the members and rebuilds the rows under a new generation number. Saving
 * checks the form, hands a whole calendar to the bloc and closes the page.
 */
#include "features/calendar/presentation/screens/calendar_editor_screen.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QToolTip>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <numeric>

#include "core/theme/apply_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/utils/safe_bottom_padding.h"
#include "core/widgets/auto_scroll_expansion_tile.h"
#include "core/widgets/button_icon.h"
#include "core/widgets/constrained_body.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/in_window_dialog.h"
#include "features/auth/domain/local_user.h"
#include "features/calendar/presentation/screens/calendar_editor_widgets.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/shell_style.h"
#include "platform/time/date_time.h"

namespace tellwick::calendar {

namespace {

// The calendar table's limit on names, in UTF-16 units.
constexpr int kEditorNameLimit = 255;
constexpr int kEditorMaxWidth = 760;

// The style sheet names the card's object name because a QLabel is a QFrame too: a plain QFrame
// rule would give the labels inside the card the same background and rounded corners.
QFrame* editorCard(const ColorScheme& scheme, QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("calendarEditorCard"));
  card->setStyleSheet(QStringLiteral("QFrame#calendarEditorCard { background: %1; border-radius: 12px; }")
                          .arg(scheme.surfaceContainerLow.name()));
  return card;
}

}  // namespace

// The theme is taken from the services_ member, since the parameter has been moved from by then;
// services_ must therefore stay declared before theme_ in the class. Widgets are created section
// by section, and the rows and summaries are filled at the end, when everything they touch exists.
CalendarEditorScreen::CalendarEditorScreen(QString projectId, std::optional<CalendarSystemEntity> calendar,
                                           std::shared_ptr<CalendarBloc> bloc, CalendarEditorServices services,
                                           QWidget* parent)
    : QWidget(parent),
      projectId_(std::move(projectId)),
      calendar_(std::move(calendar)),
      bloc_(std::move(bloc)),
      services_(std::move(services)),
      theme_(services_.theme) {
  setObjectName(QStringLiteral("calendarEditorScreen"));
  const ColorScheme scheme = projects::schemeOf(theme_);
  // The form works on copies and calendar_ stays as it was loaded, so leaving without saving
  // changes nothing. For a new calendar the members keep their initial values.
  if (calendar_) {
    hoursPerDay_ = calendar_->hoursPerDay;
    months_ = calendar_->months;
    weekdays_ = calendar_->weekdays;
    eras_ = calendar_->eras;
    leapRules_ = calendar_->leapRules;
    moons_ = calendar_->moons;
  }

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  auto* appBar = new QWidget(this);
  appBar->setFixedHeight(64);
  auto* bar = new QHBoxLayout(appBar);
  bar->setContentsMargins(4, 0, 12, 0);
  back_ = new IconButton(QStringLiteral("arrow_back"), false, QStringLiteral("Back"), theme_, appBar);
  title_ = new QLabel(calendar_ ? QStringLiteral("Edit Calendar") : QStringLiteral("New Calendar"), appBar);
  projects::styleLabel(title_, theme_.textTheme.titleLarge, scheme.onSurface);
  save_ = projects::dialogButton(QStringLiteral("Save"), projects::ButtonLook::text, theme_, appBar);
  bar->addWidget(back_);
  bar->addSpacing(8);
  bar->addWidget(title_, 1);
  bar->addWidget(save_);
  page->addWidget(appBar);
  // The screen does not close itself: the owner passes in how to leave, and without that callback
  // the button does nothing.
  connect(back_, &QAbstractButton::clicked, this, [this] {
    if (services_.close) services_.close();
  });
  connect(save_, &QPushButton::clicked, this, [this] { save(); });

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("calendarEditorScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 8, 16, 16 + static_cast<int>(safeBottomPadding(this)));
  column->setSpacing(12);

  // 1. Templates.
  auto* templates = editorCard(scheme, content);
  auto* templateColumn = new QVBoxLayout(templates);
  templateColumn->setContentsMargins(16, 12, 16, 12);
  templateColumn->addWidget(styledLabel(QStringLiteral("Start from Template"), theme_.textTheme.titleSmall, templates, true));
  auto* chipsBox = new QWidget(templates);
  auto* chips = new FlowLayout(chipsBox, 8, 8);
  const auto& presets = calendarEditorPresets();
  for (std::size_t i = 0; i < presets.size(); ++i) {
    auto* chip = new ChoiceChip(presets[i].name, QStringLiteral("auto_awesome"), chipsBox);
    chip->setAccessibleName(presets[i].name);
    chips->addWidget(chip);
    chips_.push_back(chip);
    // The position is captured by value, as the loop variable is gone by the time a chip is
    // clicked.
    connect(chip, &QAbstractButton::clicked, this, [this, i] { choosePreset(static_cast<int>(i)); });
  }
  templateColumn->addWidget(chipsBox);
  column->addWidget(templates);

  // 2. General.
  column->addWidget(sectionHeading(QStringLiteral("General")));
  name_ = new DenseTextField(QStringLiteral("Calendar Name"), {}, QStringLiteral("e.g., Elven Calendar"), content);
  name_->lineEdit()->setMaxLength(kEditorNameLimit);
  if (calendar_) name_->lineEdit()->setText(QString::fromStdString(calendar_->name));
  column->addWidget(name_);
  column->addWidget(styledLabel(QStringLiteral("Description (optional)"), theme_.textTheme.labelMedium, content, false, 0.8));
  description_ = new QPlainTextEdit(content);
  description_->setAccessibleName(QStringLiteral("Description (optional)"));
  description_->setPlaceholderText(QStringLiteral("Describe this calendar system..."));
  // Tab leaves the description for the next field instead of typing a tab character, so the form
  // can be walked through by keyboard.
  description_->setTabChangesFocus(true);
  description_->setFixedHeight(QFontMetrics(description_->font()).lineSpacing() * 3 + 16);
  if (calendar_) description_->setPlainText(QString::fromStdString(calendar_->description));
  column->addWidget(description_);

  // 3. Hours per day.
  column->addWidget(sectionHeading(QStringLiteral("Hours per Day")));
  auto* hoursRow = new QHBoxLayout;
  hours_ = new QSlider(Qt::Horizontal, content);
  hours_->setAccessibleName(QStringLiteral("Hours per Day"));
  hours_->setRange(1, 100);
  hours_->setSingleStep(1);
  hours_->setPageStep(1);
  hoursValue_ = new QLabel(content);
  hoursValue_->setObjectName(QStringLiteral("hoursValue"));
  hoursValue_->setFixedWidth(48);
  hoursValue_->setAlignment(Qt::AlignCenter);
  projects::styleLabel(hoursValue_, theme_.textTheme.titleMedium, scheme.onSurface, QFont::Bold);
  hoursRow->addWidget(hours_, 1);
  hoursRow->addWidget(hoursValue_);
  column->addLayout(hoursRow);
  showHours();
  // Only the writer's move writes: a stored value outside 1 to 100 stays until then.
  connect(hours_, &QSlider::actionTriggered, this, [this] {
    // actionTriggered is sent after the slider's position has moved but before its value has.
    // Waiting for the next turn of the event loop makes value() return the new number; read at
    // once, it would give the old one.
    QTimer::singleShot(0, this, [this] {
      hoursPerDay_ = hours_->value();
      showHours();
    });
  });
  connect(hours_, &QSlider::sliderMoved, this, [this](int value) {
    hoursPerDay_ = value;
    showHours();
    // The tip follows the handle: 99 is the number of steps from 1 to 100. On a slider 198 pixels
    // wide, value 50 gives 198 * 49 / 99 = 98, and -8 lifts the tip above the slider.
    QToolTip::showText(hours_->mapToGlobal(QPoint(hours_->width() * (value - 1) / 99, -8)), QString::number(value), hours_);
  });

  // 4. Months.
  column->addWidget(sectionHeading({}, &monthsHeading_));
  monthColumn_ = new ReorderableColumn([this](int o, int n) { reorderMonths(o, n); }, content);
  column->addWidget(monthColumn_);
  addMonth_ = addButton(QStringLiteral("Add Month"));
  column->addWidget(addMonth_, 0, Qt::AlignLeft);
  connect(addMonth_, &QPushButton::clicked, this, [this] {
    // The size is read before the entry is added, so it equals the new month's position: the
    // thirteenth month gets sortOrder 12. Both day counts are given, since a month built here does
    // not go through the reader that copies daysNormal into daysLeap.
    months_.push_back(MonthDefinition{"New Month", "New", 30, 30, static_cast<std::int64_t>(months_.size())});
    // Appending leaves the positions of the existing rows unchanged, so one new row is enough and
    // the others need no rebuild.
    appendMonthRow(months_.size() - 1);
    refreshSummaries();
  });

  // 5. Weekdays.
  column->addWidget(sectionHeading({}, &weekdaysHeading_));
  weekdayColumn_ = new ReorderableColumn([this](int o, int n) { reorderWeekdays(o, n); }, content);
  column->addWidget(weekdayColumn_);
  addWeekday_ = addButton(QStringLiteral("Add Weekday"));
  column->addWidget(addWeekday_, 0, Qt::AlignLeft);
  connect(addWeekday_, &QPushButton::clicked, this, [this] {
    weekdays_.push_back(WeekdayDefinition{"New Day", "New"});
    appendWeekdayRow(weekdays_.size() - 1);
    refreshSummaries();
  });

  // 6. Eras.
  column->addWidget(sectionHeading({}, &erasHeading_));
  eraColumn_ = new QWidget(content);
  eraLayout_ = new QVBoxLayout(eraColumn_);
  eraLayout_->setContentsMargins(0, 0, 0, 0);
  eraLayout_->setSpacing(6);
  column->addWidget(eraColumn_);
  addEra_ = addButton(QStringLiteral("Add Era"));
  column->addWidget(addEra_, 0, Qt::AlignLeft);
  connect(addEra_, &QPushButton::clicked, this, [this] {
    // Both years start as none, so a new era covers all years until the writer sets a bound.
    eras_.push_back(EraDefinition{"New Era", "NE", std::nullopt, std::nullopt, "forward"});
    appendEraRow(eras_.size() - 1);
    refreshSummaries();
  });

  // 7. Leap-year rules.
  auto* leapBody = new QWidget;
  auto* leapColumn = new QVBoxLayout(leapBody);
  leapColumn->setContentsMargins(0, 0, 0, 0);
  leapColumn->setSpacing(8);
  leapFields_ = new QWidget(leapBody);
  leapFieldsLayout_ = new QVBoxLayout(leapFields_);
  leapFieldsLayout_->setContentsMargins(0, 0, 0, 0);
  leapFieldsLayout_->setSpacing(8);
  leapColumn->addWidget(leapFields_);
  leapSummary_ = new QLabel(leapBody);
  leapSummary_->setObjectName(QStringLiteral("leapSummary"));
  leapSummary_->setWordWrap(true);
  projects::styleLabel(leapSummary_, theme_.textTheme.bodyMedium, scheme.onSurfaceVariant);
  // The italic font is derived from the label's current font and so has to come after styleLabel,
  // or the text style would not be carried into it.
  QFont italic = leapSummary_->font();
  italic.setItalic(true);
  leapSummary_->setFont(italic);
  leapColumn->addWidget(leapSummary_);
  ExpansionTileOptions leapOptions;
  leapOptions.subtitle = QStringLiteral("No leap years");
  leapOptions.childPadding = QMargins(16, 0, 16, 12);
  leapTile_ = new AutoScrollExpansionTile(QStringLiteral("Leap Year Rules"), leapBody, leapOptions, content);
  leapTile_->setObjectName(QStringLiteral("leapTile"));
  // The tile's title is found by its object name; if the header has no such label, the title just
  // keeps its normal weight.
  if (auto* tileTitle = leapTile_->header()->findChild<QLabel*>(QStringLiteral("title"))) {
    QFont bold = tileTitle->font();
    bold.setBold(true);
    tileTitle->setFont(bold);
  }
  column->addWidget(leapTile_);
  // Needs leapFields_ and its layout. The fields alone are filled here; the subtitle and the
  // summary line get their text from refreshSummaries at the end of the constructor.
  buildLeapFields();

  // 8. Moons.
  auto* moonLine = new QHBoxLayout;
  moonLine->addWidget(sectionHeading(QStringLiteral("Moons")), 1);
  moonsSwitch_ = new ToggleSwitch(content);
  moonsSwitch_->setAccessibleName(QStringLiteral("Moons"));
  moonsState_ = styledLabel({}, theme_.textTheme.labelSmall, content, false, 0.8);
  moonLine->addWidget(moonsSwitch_);
  moonLine->addWidget(moonsState_);
  column->addLayout(moonLine);
  moonSection_ = new QWidget(content);
  auto* moonSectionColumn = new QVBoxLayout(moonSection_);
  moonSectionColumn->setContentsMargins(0, 0, 0, 0);
  moonColumn_ = new QWidget(moonSection_);
  moonLayout_ = new QVBoxLayout(moonColumn_);
  moonLayout_->setContentsMargins(0, 0, 0, 0);
  moonLayout_->setSpacing(6);
  moonSectionColumn->addWidget(moonColumn_);
  addMoon_ = addButton(QStringLiteral("Add Moon"));
  // The button is created without a parent. Placing it in the moon section makes it disappear with
  // the section when moons are switched off.
  addMoon_->setParent(moonSection_);
  moonSectionColumn->addWidget(addMoon_, 0, Qt::AlignLeft);
  column->addWidget(moonSection_);
  connect(moonsSwitch_, &QAbstractButton::toggled, this, [this](bool on) { setMoonsEnabled(on); });
  connect(addMoon_, &QPushButton::clicked, this, [this] {
    // With moons switched off there is no list to add to. No summary is refreshed after adding,
    // because none of them counts moons.
    if (!moons_) return;
    moons_->push_back(MoonDefinition{"New Moon", 28.0, 0.0});
    appendMoonRow(moons_->size() - 1);
  });

  // 9. Preview.
  auto* previewCard = editorCard(scheme, content);
  auto* previewColumn = new QVBoxLayout(previewCard);
  previewColumn->setContentsMargins(16, 12, 16, 16);
  previewColumn->addWidget(styledLabel(QStringLiteral("Preview"), theme_.textTheme.titleSmall, previewCard, true));
  auto* previewBox = new QFrame(previewCard);
  previewBox->setObjectName(QStringLiteral("calendarPreviewBox"));
  previewBox->setFixedHeight(200);
  previewBox->setStyleSheet(QStringLiteral("QFrame#calendarPreviewBox { border: 1px solid %1; border-radius: 8px; }")
                                .arg(scheme.outlineVariant.name()));
  auto* previewInner = new QVBoxLayout(previewBox);
  previewInner->setAlignment(Qt::AlignCenter);
  auto* previewIcon = formIconLabel(QStringLiteral("calendar_view_month"), 48, previewBox);
  QPalette fadedIcon = previewIcon->palette();
  QColor iconColor = scheme.onSurfaceVariant;
  // Only the icon's own palette is faded, so the preview text below it keeps its full colour.
  iconColor.setAlphaF(0.4);
  fadedIcon.setColor(QPalette::WindowText, iconColor);
  previewIcon->setPalette(fadedIcon);
  previewInner->addWidget(previewIcon, 0, Qt::AlignHCenter);
  preview_ = new QLabel(previewBox);
  preview_->setObjectName(QStringLiteral("calendarPreviewLine"));
  projects::styleLabel(preview_, theme_.textTheme.bodyMedium, scheme.onSurfaceVariant);
  preview_->setAlignment(Qt::AlignCenter);
  previewInner->addWidget(preview_, 0, Qt::AlignHCenter);
  previewColumn->addWidget(previewBox);
  column->addWidget(previewCard);
  column->addStretch(1);

  scroll->setWidget(new ConstrainedBody(content, kEditorMaxWidth));
  page->addWidget(scroll, 1);

  // Rows first, then summaries. Both reach widgets from several sections, refreshSummaries even
  // the preview label, so neither may run before the whole page is built.
  rebuildAllRows();
  refreshSummaries();
}

CalendarEditorScreen::~CalendarEditorScreen() = default;

// Hands the heading out through `label` when its text changes later, as with the counted headings;
// fixed headings pass nothing. The label has no parent until a layout takes it in.
QWidget* CalendarEditorScreen::sectionHeading(const QString& text, QLabel** label) {
  QLabel* heading = styledLabel(text, theme_.textTheme.titleSmall, nullptr, true);
  projects::markAsAccessibleHeading(heading);
  if (label) *label = heading;
  return heading;
}

QPushButton* CalendarEditorScreen::addButton(const QString& text) {
  auto* button = new QPushButton(text);
  button->setProperty(kButtonVariantProperty, "outlined");
  button->setCursor(Qt::PointingHandCursor);
  button->setMinimumHeight(40);
  setLabelledButtonIcon(button, formIcon(QStringLiteral("add"), projects::schemeOf(theme_).primary, 18), 18);
  return button;
}

// Joins kind, template generation and position: kind "month_" at generation 2 and index 0 gives
// "month_2_0". Applying a template raises the generation, so the new rows never share a key with
// the rows they replace.
QString CalendarEditorScreen::rowKey(const char* kind, std::size_t index) const {
  return QString::fromLatin1(kind) + QString::number(presetGeneration_) + QLatin1Char('_') + QString::number(index);
}

namespace {

// What a row at `index` hands back: a changed entry stored in its place, or
// its removal. The list is looked up at each call (the moons may have gone).
template <class T>
struct EditorRowHooks {
  // Receives the whole changed entry, not a single field.
  std::function<void(const T&)> onChanged;
  // Takes no argument: the position was fixed when the hook was made.
  std::function<void()> onRemove;
};

// The hooks keep a position, not a pointer to the entry, because adding to the vector may move its
// entries in memory. `afterChange` may be empty, but `afterRemove` is called without a test and
// must be set.
template <class T>
EditorRowHooks<T> editorRowHooks(std::function<std::vector<T>*()> list, std::size_t index,
                                 std::function<void()> afterChange, std::function<void()> afterRemove) {
  return {[list, index, afterChange](const T& entry) {
            std::vector<T>* entries = list();
            // A hook that outlives its entry does nothing here instead of writing past the end.
            if (!entries || index >= entries->size()) return;
            (*entries)[index] = entry;
            if (afterChange) afterChange();
          },
          [list, index, afterRemove] {
            std::vector<T>* entries = list();
            if (!entries || index >= entries->size()) return;
            entries->erase(entries->begin() + static_cast<std::ptrdiff_t>(index));
            // Every later entry has moved down by one. After removing index 1 of four, the old
            // rows 2 and 3 would write to the wrong entry or to none, so this callback has to
            // rebuild the rows.
            afterRemove();
          }};
}

// A row for entry `index` of the list, wired to store its changes there.
template <class Row, class T>
Row* editorRow(const QString& key, std::function<std::vector<T>*()> list, std::size_t index,
               std::function<void()> afterChange, std::function<void()> afterRemove, const ThemeData& theme,
               QWidget* parent = nullptr) {
  // The list must exist and contain `index`, as nothing is checked here. The row gets its own copy
  // of the entry, so its edits reach the list only through onChanged.
  T entry = (*list())[index];
  auto hooks = editorRowHooks<T>(std::move(list), index, std::move(afterChange), std::move(afterRemove));
  return new Row(key, std::move(entry), std::move(hooks.onChanged), std::move(hooks.onRemove), theme, parent);
}

// Moves an entry where a reorderable list reports it dropped (the new index
// counts the dragged entry too); false when `oldIndex` names none.
template <class T>
bool moveEntry(std::vector<T>& entries, int oldIndex, int newIndex) {
  const int count = static_cast<int>(entries.size());
  if (oldIndex < 0 || oldIndex >= count) return false;
  // Taking the entry out shifts everything behind it down by one. Moving index 1 to 3 in A B C D
  // becomes 2: without B the list is A C D, and inserting at 2 gives A C B D.
  if (oldIndex < newIndex) --newIndex;
  // A drop behind the last entry is reported as the count: in a list of four, moving 0 to 4
  // becomes 3, the last valid place. Other values outside the list are pulled to its nearest end.
  newIndex = std::clamp(newIndex, 0, count - 1);
  T moved = entries[static_cast<std::size_t>(oldIndex)];
  entries.erase(entries.begin() + oldIndex);
  entries.insert(entries.begin() + newIndex, std::move(moved));
  return true;
}

}  // namespace

// Pairs a rebuild with the refresh of the counts, in that order, for use as a row's removal
// callback. It holds a bare pointer to the screen, so it must not outlive it.
std::function<void()> CalendarEditorScreen::rebuiltWithSummaries(void (CalendarEditorScreen::*rebuild)()) {
  return [this, rebuild] {
    (this->*rebuild)();
    refreshSummaries();
  };
}

// A month is the one kind of row whose edits refresh the summaries at once, because its day count
// goes into the preview. Removal rebuilds the whole column to give the remaining rows their new
// positions.
void CalendarEditorScreen::appendMonthRow(std::size_t index) {
  monthColumn_->appendRow(editorRow<MonthRow, MonthDefinition>(rowKey("month_", index), [this] { return &months_; },
      index, [this] { refreshSummaries(); }, rebuiltWithSummaries(&CalendarEditorScreen::rebuildMonths), theme_));
}

// The empty callback after a change is deliberate: the summaries show how many weekdays there are,
// not what they are called, so an edit alters nothing in them.
void CalendarEditorScreen::appendWeekdayRow(std::size_t index) {
  weekdayColumn_->appendRow(editorRow<WeekdayRow, WeekdayDefinition>(rowKey("weekday_", index),
      [this] { return &weekdays_; }, index, {}, rebuiltWithSummaries(&CalendarEditorScreen::rebuildWeekdays), theme_));
}

// Eras sit in a plain layout instead of a reorderable column, so their order is the order in which
// they were added or loaded.
void CalendarEditorScreen::appendEraRow(std::size_t index) {
  eraLayout_->addWidget(editorRow<EraRow, EraDefinition>(rowKey("era_", index), [this] { return &eras_; }, index, {},
      rebuiltWithSummaries(&CalendarEditorScreen::rebuildEras), theme_, eraColumn_));
}

// Removing a moon rebuilds the moon rows only, as no heading or preview line depends on them.
void CalendarEditorScreen::appendMoonRow(std::size_t index) {
  moonLayout_->addWidget(editorRow<MoonRow, MoonDefinition>(
      rowKey("moon_", index), [this]() -> std::vector<MoonDefinition>* { return moons_ ? &*moons_ : nullptr; },
      index, {}, [this] { rebuildMoons(); }, theme_, moonColumn_));
}

// Starts from an empty column so that each row is bound to its entry's present position. Fields in
// the old rows lose focus and cursor, which is why ordinary edits do not come through here.
void CalendarEditorScreen::rebuildMonths() {
  monthColumn_->setRows({});
  for (std::size_t i = 0; i < months_.size(); ++i) appendMonthRow(i);
}

void CalendarEditorScreen::rebuildWeekdays() {
  weekdayColumn_->setRows({});
  for (std::size_t i = 0; i < weekdays_.size(); ++i) appendWeekdayRow(i);
}

namespace {
void clearEditorRows(QWidget* column) {
  // Looks at direct children only and at editor rows only, so widgets nested inside a row are left
  // to go with it.
  for (QWidget* row : column->findChildren<CalendarEditorRow*>(QString(), Qt::FindDirectChildrenOnly)) {
    row->hide();
    row->setParent(nullptr);
    // Deletion is put off because the call may come from a button inside this very row, whose
    // handler is still running. Taking the parent away first removes the row from the layout and
    // from later searches at once.
    row->deleteLater();
  }
}
}  // namespace

void CalendarEditorScreen::rebuildEras() {
  clearEditorRows(eraColumn_);
  for (std::size_t i = 0; i < eras_.size(); ++i) appendEraRow(i);
}

void CalendarEditorScreen::rebuildMoons() {
  clearEditorRows(moonColumn_);
  // The section is hidden when there is no list, but an empty list still shows it, so that the
  // first moon can be added.
  moonSection_->setVisible(moons_.has_value());
  moonsState_->setText(moons_ ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
  if (!moons_) return;
  for (std::size_t i = 0; i < moons_->size(); ++i) appendMoonRow(i);
}

void CalendarEditorScreen::rebuildAllRows() {
  rebuildMonths();
  rebuildWeekdays();
  rebuildEras();
  {
    // Without the block, a changed switch would call setMoonsEnabled and build the moon rows once
    // more before the call below does.
    const QSignalBlocker quiet(moonsSwitch_);
    moonsSwitch_->setChecked(moons_.has_value());
  }
  rebuildMoons();
}

// Replaces the four rule fields with new ones filled from leapRules_. Called at construction and
// after a template, but not after typing, which would destroy the field being edited.
void CalendarEditorScreen::buildLeapFields() {
  for (QWidget* old : leapFields_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
  }
  struct LeapFieldSetup {
    const char* key;
    QString label;
    QString helper;
    QString text;
  };
  const QString generation = QString::number(presetGeneration_);
  const LeapFieldSetup setups[] = {
      {"leap_interval_", QStringLiteral("Interval (0 = no leap years)"),
       QStringLiteral("Leap year every N years (e.g., 4 for Gregorian)"), QString::number(leapRules_.interval)},
      {"leap_offset_", QStringLiteral("Offset"), QStringLiteral("First leap year offset from year 0"),
       QString::number(leapRules_.offset)},
      {"leap_exclude_", QStringLiteral("Exclude Pattern (optional)"),
       QStringLiteral("Skip leap year if divisible by this (e.g., 100)"), editor_text::wholeText(leapRules_.excludePattern)},
      {"leap_include_", QStringLiteral("Include Pattern (optional)"),
       QStringLiteral("Override exclusion if divisible by this (e.g., 400)"),
       editor_text::wholeText(leapRules_.includePattern)},
  };
  for (const LeapFieldSetup& setup : setups) {
    auto* field = new DenseTextField(setup.label, {}, {}, leapFields_);
    // The name carries the generation, as in "leap_interval_3", and leapField builds the same name
    // to find the field.
    field->lineEdit()->setObjectName(QString::fromLatin1(setup.key) + generation);
    field->lineEdit()->setText(setup.text);
    field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setToolTip(setup.helper);
    leapFieldsLayout_->addWidget(field);
    auto* helper = styledLabel(setup.helper, theme_.textTheme.bodySmall, leapFields_, false, 0.7);
    helper->setWordWrap(true);
    leapFieldsLayout_->addWidget(helper);
    const QString key = QString::fromLatin1(setup.key);
    // textEdited reports typing only, so filling a field by code does not come back here. The
    // rules are copied, one member is changed according to the key, and the whole set is stored
    // again.
    connect(field->lineEdit(), &QLineEdit::textEdited, this, [this, key](const QString& text) {
      LeapRules rules = leapRules_;
      const std::optional<std::int64_t> value = editor_text::wholeNumber(text);
      // Text that gives no whole number turns interval and offset into 0, while the patterns below
      // become absent. The keys compared here must match those in the setup table, or the edit is
      // lost.
      if (key == QLatin1String("leap_interval_")) rules.interval = value.value_or(0);
      if (key == QLatin1String("leap_offset_")) rules.offset = value.value_or(0);
      if (key == QLatin1String("leap_exclude_")) rules.excludePattern = value;
      if (key == QLatin1String("leap_include_")) rules.includePattern = value;
      setLeapRules(rules);
    });
  }
}

void CalendarEditorScreen::setLeapRules(LeapRules rules) {
  leapRules_ = rules;
  refreshSummaries();
}

// Finds fields of the current generation only and returns null for an unknown key.
QLineEdit* CalendarEditorScreen::leapField(const QString& key) const {
  return leapFields_->findChild<QLineEdit*>(key + QString::number(presetGeneration_));
}

QString CalendarEditorScreen::leapSubtitle() const {
  if (auto* subtitle = leapTile_->header()->findChild<QLabel*>(QStringLiteral("subtitle"))) return subtitle->text();
  return {};
}

void CalendarEditorScreen::setMoonsEnabled(bool enabled) {
  if (enabled) {
    // Switching on while moons are present keeps them. An enabled section without entries is an
    // empty list, which is saved as such and differs from having no moons.
    if (!moons_) moons_ = std::vector<MoonDefinition>{};
  } else {
    // Switching off drops the moons entered so far.
    moons_.reset();
  }
  rebuildMoons();
}

void CalendarEditorScreen::showHours() {
  // Setting the slider by code should notify nobody. A stored 120 puts the slider at 100 while the
  // label shows 120, and hoursPerDay_ keeps 120.
  const QSignalBlocker quiet(hours_);
  hours_->setValue(static_cast<int>(std::clamp<std::int64_t>(hoursPerDay_, 1, 100)));
  hoursValue_->setText(QString::number(hoursPerDay_));
}

// Recomputes each heading, the leap-year texts and the preview from the members, so it must run
// after a change to the lists, never before. Hours and moons are not part of it.
void CalendarEditorScreen::refreshSummaries() {
  monthsHeading_->setText(QStringLiteral("Months (%1)").arg(months_.size()));
  weekdaysHeading_->setText(QStringLiteral("Weekdays (%1)").arg(weekdays_.size()));
  erasHeading_->setText(QStringLiteral("Eras (%1)").arg(eras_.size()));
  if (auto* subtitle = leapTile_->header()->findChild<QLabel*>(QStringLiteral("subtitle"))) {
    subtitle->setText(leapRules_.interval < 1 ? QStringLiteral("No leap years")
                                              : QStringLiteral("Every %1 years").arg(leapRules_.interval));
  }
  // A zero pattern counts as no pattern, as the leap rule reads it.
  QString summary;
  // Interval 4 with exclusion 100 and no inclusion reads "Leap years occur every 4 years, except
  // every 100." With an interval below 1 the text stays empty and the label is hidden.
  if (leapRules_.interval > 0) {
    summary = QStringLiteral("Leap years occur every %1 years").arg(leapRules_.interval);
    if (leapRules_.excludePattern && *leapRules_.excludePattern != 0) {
      summary += QStringLiteral(", except every %1").arg(*leapRules_.excludePattern);
    }
    if (leapRules_.includePattern && *leapRules_.includePattern != 0) {
      summary += QStringLiteral(", except every %1").arg(*leapRules_.includePattern);
    }
    summary += QLatin1Char('.');
  }
  leapSummary_->setText(summary);
  leapSummary_->setVisible(!summary.isEmpty());
  if (months_.empty()) {
    preview_->setText(QStringLiteral("Add months and weekdays to see a preview"));
  } else {
    // Saturating: stored lengths are not bounded.
    __int128 days = 0;
    // The wide sum cannot overflow for any list that fits in memory: two months of
    // 9223372036854775807 days add up correctly, and the total is then cut to that same largest
    // value for display. Leap-year lengths are not counted.
    for (const MonthDefinition& m : months_) days += m.daysNormal;
    const auto shown = static_cast<std::int64_t>(
        std::clamp<__int128>(days, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()));
    preview_->setText(QStringLiteral("%1 months, %2 weekdays, %3 days/year")
                          .arg(months_.size())
                          .arg(weekdays_.size())
                          .arg(shown));
  }
}

void CalendarEditorScreen::choosePreset(int index) {
  if (index < 0 || index >= static_cast<int>(calendarEditorPresets().size())) return;
  // Asks first only when months or weekdays would be replaced; with both lists empty the template
  // is applied at once.
  if (months_.empty() && weekdays_.empty()) return applyPreset(index);
  auto* dialog = new QDialog;
  dialog->setObjectName(QStringLiteral("applyTemplateDialog"));
  QVBoxLayout* column = projects::dialogColumn(dialog);
  column->addWidget(projects::dialogTitle(QStringLiteral("Apply Template?"), theme_, dialog));
  auto* message =
      new QLabel(QStringLiteral("This will replace all current form values with the template. Continue?"), dialog);
  message->setWordWrap(true);
  projects::styleLabel(message, theme_.textTheme.bodyMedium, projects::schemeOf(theme_).onSurfaceVariant);
  column->addWidget(message);
  QHBoxLayout* actions = projects::dialogActions(column);
  QPushButton* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme_, dialog);
  QPushButton* apply = projects::dialogButton(QStringLiteral("Apply"), projects::ButtonLook::filled, theme_, dialog);
  actions->addWidget(cancel);
  actions->addWidget(apply);
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  connect(apply, &QPushButton::clicked, dialog, &QDialog::accept);
  const QPointer<CalendarEditorScreen> alive(this);
  // The template is applied only on acceptance, so Cancel leaves the form as it is. The screen as
  // context and the guarded pointer both keep an answer from reaching a screen that has been
  // destroyed.
  connect(dialog, &QDialog::accepted, this, [alive, index] {
    if (alive) alive->applyPreset(index);
  });
  question_ = dialog;
  showInWindowDialog(this, dialog, theme_);
  apply->setFocus();
}

void CalendarEditorScreen::applyPreset(int index) {
  const auto& presets = calendarEditorPresets();
  if (index < 0 || index >= static_cast<int>(presets.size())) return;
  const CalendarEditorPreset& preset = presets[static_cast<std::size_t>(index)];
  // Has to come before the rebuilds below, because row keys and leap field names are made from it.
  ++presetGeneration_;
  // The template's name is not taken over: the writer must enter one, as saving refuses an empty
  // name. Clearing the error keeps an earlier complaint from showing on the fresh form.
  name_->lineEdit()->clear();
  name_->setErrorText({});
  description_->setPlainText(preset.description);
  // These are copies, so later edits in the form do not reach the shared presets. calendar_ is
  // untouched, and a template applied to an existing calendar is still saved as a change to that
  // calendar.
  months_ = preset.months;
  weekdays_ = preset.weekdays;
  eras_ = preset.eras;
  hoursPerDay_ = preset.hoursPerDay;
  leapRules_ = preset.leapRules;
  moons_ = preset.moons;
  showHours();
  rebuildAllRows();
  buildLeapFields();
  refreshSummaries();
}

void CalendarEditorScreen::reorderMonths(int oldIndex, int newIndex) {
  if (!moveEntry(months_, oldIndex, newIndex)) return;
  // Renumbers all months from 0, since one move shifts every month between the two places. This
  // comes before the rebuild because each row takes a copy of its entry.
  for (std::size_t i = 0; i < months_.size(); ++i) months_[i].sortOrder = static_cast<std::int64_t>(i);
  rebuildMonths();
  refreshSummaries();
}

// Weekdays have no stored position; their order in the list is the order of the week.
void CalendarEditorScreen::reorderWeekdays(int oldIndex, int newIndex) {
  if (!moveEntry(weekdays_, oldIndex, newIndex)) return;
  rebuildWeekdays();
  refreshSummaries();
}

void CalendarEditorScreen::save() {
  // The page is on its way out: a second press stores nothing twice.
  if (saved_) return;
  // A name made only of spaces counts as empty. Each failed check returns before saved_ is set, so
  // the writer can correct the form and press again.
  const QString name = name_->lineEdit()->text().trimmed();
  if (name.isEmpty()) {
    name_->setErrorText(QStringLiteral("Please enter a name"));
    return;
  }
  name_->setErrorText({});
  if (months_.empty()) {
    showAppSnackBar(this, QStringLiteral("Please add at least one month."), SnackBarLevel::warning);
    return;
  }
  if (weekdays_.empty()) {
    showAppSnackBar(this, QStringLiteral("Please add at least one weekday."), SnackBarLevel::warning);
    return;
  }
  // Signed out, the calendar is stored under the local user, as every synced row is.
  std::optional<std::string> user = services_.signedInUserId ? services_.signedInUserId() : std::nullopt;
  const DateTime now = DateTime::now();
  const std::string description = description_->toPlainText().trimmed().toStdString();
  // What the form holds, the same over a new calendar and a changed one. Switched off, the
  // calendar keeps no moons, whatever it had.
  auto takeForm = [&](CalendarSystemEntity& calendar) {
    calendar.name = name.toStdString();
    calendar.description = description;
    calendar.months = months_;
    calendar.weekdays = weekdays_;
    calendar.eras = eras_;
    calendar.hoursPerDay = hoursPerDay_;
    calendar.leapRules = leapRules_;
    calendar.moons = moons_;
    calendar.updatedAt = now;
  };
  if (!calendar_) {
    CalendarSystemEntity created;
    created.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    // The user is set at creation only; changing a calendar later under another account leaves its
    // userId as it was.
    created.userId = user.value_or(auth::kLocalUserId);
    created.projectId = projectId_.toStdString();
    created.isDefault = false;
    created.createdAt = now;
    takeForm(created);
    bloc_->add(CreateCalendar(std::move(created)));
  } else {
    // Starting from the loaded calendar keeps its id, owner, project and creation time, which the
    // form does not show.
    CalendarSystemEntity changed = *calendar_;
    takeForm(changed);
    bloc_->add(UpdateCalendar(std::move(changed)));
  }
  // Set before close is called, so that a further call to save while the page is leaving returns
  // at once.
  saved_ = true;
  save_->setEnabled(false);
  if (services_.close) services_.close();
}

}  // namespace tellwick::calendar
