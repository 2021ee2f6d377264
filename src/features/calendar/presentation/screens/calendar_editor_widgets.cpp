/*
 * Supplies the starting calendars of the calendar editor, the number parsing behind its fields,
 * the rows that edit one month, weekday, era or moon, and the column that lets rows be reordered.
 * Each row edits its own copy of a definition and hands the whole copy to a callback after a user
 * edit, so the owner holds the real list. Removal and reordering are likewise only reported: a row
 * runs its remove callback, the column passes an old and a new index to onReorder_, and the owner
 * then supplies fresh rows through setRows(). New indexes count the rows as they stand before the
 * move.
 */
#include "features/calendar/presentation/screens/calendar_editor_widgets.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDrag>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>

#include <cmath>

#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/shell_style.h"

namespace tellwick::calendar {

namespace {

// Every column uses this one format, with the dragged row's index as decimal text for its payload.
// The format therefore can't tell one list's rows from another's; the drag handlers compare the
// event's source for that.
constexpr char kEditorRowMime[] = "application/x-tellwick-calendar-row";

MonthDefinition editorMonth(const char* name, const char* abbreviation, std::int64_t normal, std::int64_t leap,
                            std::int64_t order) {
  return MonthDefinition{name, abbreviation, normal, leap, order};
}

std::vector<CalendarEditorPreset> buildEditorPresets() {
  std::vector<CalendarEditorPreset> presets;
  CalendarEditorPreset earth;
  earth.name = QStringLiteral("Earth (Gregorian)");
  earth.description = QStringLiteral("12 months, 7 weekdays, leap year every 4 (except 100, except 400)");
  // The two numbers are the days in a normal and in a leap year. They differ for February alone,
  // so the months add up to 365 and 366 days.
  const struct { const char* name; const char* abbreviation; int normal; int leap; } gregorian[] = {
      {"January", "Jan", 31, 31}, {"February", "Feb", 28, 29}, {"March", "Mar", 31, 31},
      {"April", "Apr", 30, 30},   {"May", "May", 31, 31},      {"June", "Jun", 30, 30},
      {"July", "Jul", 31, 31},    {"August", "Aug", 31, 31},   {"September", "Sep", 30, 30},
      {"October", "Oct", 31, 31}, {"November", "Nov", 30, 30}, {"December", "Dec", 31, 31}};
  for (std::size_t i = 0; i < std::size(gregorian); ++i) {
    earth.months.push_back(editorMonth(gregorian[i].name, gregorian[i].abbreviation, gregorian[i].normal,
                                       gregorian[i].leap, static_cast<std::int64_t>(i)));
  }
  earth.weekdays = {{"Monday", "Mon"}, {"Tuesday", "Tue"},  {"Wednesday", "Wed"}, {"Thursday", "Thu"},
                    {"Friday", "Fri"}, {"Saturday", "Sat"}, {"Sunday", "Sun"}};
  // The missing start or end year is an open end, which EraRow shows as an empty field with its
  // hint: the first era runs up to year 0 and the second from year 1 on.
  earth.eras = {EraDefinition{"Before Common Era", "BCE", std::nullopt, 0, "backward"},
                EraDefinition{"Common Era", "CE", 1, std::nullopt, "forward"}};
  earth.leapRules = LeapRules{4, 0, 100, 400};
  presets.push_back(std::move(earth));

  CalendarEditorPreset lunar;
  lunar.name = QStringLiteral("Lunar 13-Month");
  lunar.description = QStringLiteral("13 months of 28 days each (364 days) + 1 extra day in the last month");
  // The month number k counts from 1 for the names, while the order counts from 0 like in the
  // other presets, hence k - 1. The last month alone gets 29 days: 12 * 28 + 29 = 365, in normal
  // and leap years alike. Eras, leap rules and moons aren't set here, so this preset keeps the
  // defaults of its type.
  for (int k = 1; k <= 13; ++k) {
    const std::int64_t days = k == 13 ? 29 : 28;
    lunar.months.push_back(MonthDefinition{"Moon " + std::to_string(k), "M" + std::to_string(k), days, days, k - 1});
  }
  lunar.weekdays = {{"Moonday", "Mon"},  {"Tideday", "Tid"},  {"Windday", "Win"}, {"Earthday", "Ear"},
                    {"Fireday", "Fir"},  {"Waterday", "Wat"}, {"Starday", "Sta"}};
  presets.push_back(std::move(lunar));

  CalendarEditorPreset fantasy;
  fantasy.name = QStringLiteral("Simple Fantasy (12 x 30)");
  fantasy.description = QStringLiteral("12 months of 30 days each (360-day year), 6 weekdays, 1 moon");
  const char* const fantasyMonths[][2] = {{"Frostmoon", "Fro"}, {"Snowmelt", "Sno"},   {"Seedsow", "See"},
                                          {"Rainmoon", "Rai"},  {"Brightmoon", "Bri"}, {"Highmoon", "Hig"},
                                          {"Sunpeak", "Sun"},   {"Harvest", "Har"},    {"Goldleaf", "Gol"},
                                          {"Fogmoon", "Fog"},   {"Darkmoon", "Dar"},   {"Longnight", "Lon"}};
  for (std::size_t i = 0; i < std::size(fantasyMonths); ++i) {
    // Both lengths are 30, so a leap year adds no day and the year stays at 12 * 30 = 360.
    fantasy.months.push_back(editorMonth(fantasyMonths[i][0], fantasyMonths[i][1], 30, 30, static_cast<std::int64_t>(i)));
  }
  fantasy.weekdays = {{"Sunward", "Sun"},   {"Moonward", "Moo"}, {"Starward", "Sta"},
                      {"Stormward", "Sto"}, {"Tideward", "Tid"}, {"Restward", "Res"}};
  fantasy.moons = std::vector<MoonDefinition>{MoonDefinition{"Silver Moon", 30.0, 0.0}};
  presets.push_back(std::move(fantasy));
  return presets;
}

QString editorQs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Built on the first call and kept until the program ends, so the returned reference and
// references to its elements stay valid. The list is shared and const: copy a preset's values
// before editing them.
const std::vector<CalendarEditorPreset>& calendarEditorPresets() {
  static const std::vector<CalendarEditorPreset> presets = buildEditorPresets();
  return presets;
}

namespace editor_text {

// The entire trimmed text must be a base 10 number that fits 64 bits. " 30 " gives 30 and "-5"
// gives -5, while an empty text, "30.5", "1,000" and an overflowing number give nullopt. Callers
// decide what that means: a month's length keeps its last value, an era's year becomes none.
std::optional<std::int64_t> wholeNumber(const QString& text) {
  bool ok = false;
  const qlonglong value = text.trimmed().toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

std::optional<double> decimalNumber(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Keeps a decimal point on whole values so the field reads as a decimal one: 30 becomes "30.0",
// while 29.53 stays "29.53".
QString decimalText(double value) {
  // The size limit comes before the cast on purpose: converting a double outside the range of
  // qlonglong is undefined behaviour. Larger, fractional and non-finite values take the general
  // format below.
  if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15) {
    return QString::number(static_cast<qlonglong>(value)) + QStringLiteral(".0");
  }
  // The shortest text that reads back as the same double, so showing a value and parsing it again
  // loses nothing.
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString wholeText(std::optional<std::int64_t> value) { return value ? QString::number(*value) : QString(); }

}  // namespace editor_text

// The base makes the remove button but puts it in no layout; each subclass places it through
// removeButton() once its own fields are in. The key becomes the object name, by which the row can
// be looked up.
CalendarEditorRow::CalendarEditorRow(const QString& key, const QString& removeTooltip, std::function<void()> onRemove,
                                     const ThemeData& theme, QWidget* parent)
    : QFrame(parent), theme_(theme) {
  setObjectName(key);
  setFrameShape(QFrame::StyledPanel);
  const ColorScheme scheme = projects::schemeOf(theme);
  // Without this a child widget doesn't paint its palette's window colour, and the colour set
  // below wouldn't show.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, scheme.surfaceContainerLow);
  setPalette(palette);
  remove_ = new IconButton(QStringLiteral("delete"), true, removeTooltip, theme, this);
  remove_->setIconColor(scheme.error);
  connect(remove_, &QAbstractButton::clicked, this, [onRemove = std::move(onRemove)] {
    if (onRemove) onRemove();
  });
}

// Finds an edit by the accessible name that addField() gave it, so the visible label doubles as
// the lookup key: renaming a label changes what callers must ask for. Returns the first match, or
// nullptr when the row has no such field.
QLineEdit* CalendarEditorRow::field(const QString& label) const {
  for (QLineEdit* edit : findChildren<QLineEdit*>()) {
    if (edit->accessibleName() == label) return edit;
  }
  return nullptr;
}

// Stacks a small label over the edit in a box of its own and adds that box to the given layout.
// The hint shows only while the edit is empty.
QLineEdit* CalendarEditorRow::addField(QLayout* into, const QString& label, const QString& text, int stretch,
                                       const QString& hint) {
  // The row is the parent from the start because the target may not belong to a widget yet: EraRow
  // fills its two inner layouts before attaching them.
  auto* box = new QWidget(this);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(styledLabel(label, theme_.textTheme.labelSmall, box, false, 0.8));
  auto* edit = new QLineEdit(text, box);
  edit->setAccessibleName(label);
  edit->setPlaceholderText(hint);
  edit->setMinimumHeight(32);
  edit->setMinimumWidth(48);
  column->addWidget(edit);
  // Only box layouts take a stretch factor; in another kind of layout the stretch is ignored.
  if (auto* row = qobject_cast<QBoxLayout*>(into)) {
    row->addWidget(box, stretch);
  } else {
    into->addWidget(box);
  }
  return edit;
}

// Adds the grip that ReorderableColumn watches; month and weekday rows call this, era and moon
// rows don't. The label does nothing by itself, since the column's event filter turns its mouse
// and key events into moves.
void CalendarEditorRow::addHandle(QLayout* into) {
  auto* handle = formIconLabel(QStringLiteral("drag_indicator"), 24, this);
  handle->setObjectName(QStringLiteral("dragHandle"));
  // The label must receive the mouse itself, as the column's filter sees only events delivered to
  // the handle.
  handle->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  handle->setCursor(Qt::OpenHandCursor);
  // Key events go to the focused widget, so Alt+Up and Alt+Down work only if the handle can be
  // reached with Tab.
  handle->setFocusPolicy(Qt::TabFocus);
  handle->setAccessibleName(QStringLiteral("Reorder"));
  handle->setToolTip(QStringLiteral("Drag to reorder (Alt+Up, Alt+Down)"));
  into->addWidget(handle);
  handle_ = handle;
}

namespace {

// Typing may not make the text longer than `maxLength`; a longer stored text
// is shown whole and may be shortened.
void limitEditorTyping(QLineEdit* edit, int maxLength) {
  // The last accepted text, shared so that it outlives this function and lives as long as the
  // connection. It follows typing only: a later setText() from code wouldn't update it.
  auto last = std::make_shared<QString>(edit->text());
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, maxLength, last](const QString& text) {
    // Both conditions are needed. With a limit of 4, a fifth character after "Sept" is refused,
    // since 5 > 4 and 5 > 4. A stored text of 7 cut to 6 passes, because 6 is still over the limit
    // but not longer than 7; from then on 6 is the length it can't grow past.
    if (text.size() > maxLength && text.size() > last->size()) {
      // Moves the cursor back by as many characters as the refused edit added, so it lands where
      // it was before typing; setText() alone would leave it at the end.
      const int cursor = std::max(0, edit->cursorPosition() - static_cast<int>(text.size() - last->size()));
      // setText() doesn't emit textEdited, so restoring the text doesn't call this handler again.
      edit->setText(*last);
      edit->setCursorPosition(cursor);
      return;
    }
    *last = text;
  });
}

}  // namespace

// Edits a copy of the month. The handlers listen to textEdited, which user edits emit and
// setText() doesn't, so filling the fields reports no change.
MonthRow::MonthRow(const QString& key, MonthDefinition month, std::function<void(const MonthDefinition&)> onChanged,
                   std::function<void()> onRemove, const ThemeData& theme, QWidget* parent)
    : CalendarEditorRow(key, QStringLiteral("Remove month"), std::move(onRemove), theme, parent), month_(std::move(month)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 6, 4, 6);
  row->setSpacing(8);
  addHandle(row);
  QLineEdit* name = addField(row, QStringLiteral("Name"), editorQs(month_.name), 3);
  QLineEdit* abbreviation = addField(row, QStringLiteral("Abbr"), editorQs(month_.abbreviation), 1);
  // Has to come before the abbreviation's own connect() below: Qt calls slots in the order they
  // were connected, and that handler reads the text the limit leaves.
  limitEditorTyping(abbreviation, 4);
  QLineEdit* days = addField(row, QStringLiteral("Days"), QString::number(month_.daysNormal), 1);
  QLineEdit* leap = addField(row, QStringLiteral("Leap"), QString::number(month_.daysLeap), 1);
  for (QLineEdit* numeric : {days, leap}) numeric->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  row->addWidget(removeButton());
  // Copied into each handler below, so all fields report through the same callback with the month
  // as it stands after the edit, not just the changed part.
  const auto changed = [this, onChanged = std::move(onChanged)] {
    if (onChanged) onChanged(month_);
  };
  connect(name, &QLineEdit::textEdited, this, [this, changed](const QString& t) { month_.name = t.toStdString(); changed(); });
  // After the length limit has had its say, so the text is what stays.
  connect(abbreviation, &QLineEdit::textEdited, this, [this, changed, abbreviation] {
    month_.abbreviation = abbreviation->text().toStdString();
    changed();
  });
  connect(days, &QLineEdit::textEdited, this, [this, changed](const QString& t) {
    // Text that isn't a whole number leaves the last parsed length in place. Deleting "30" one
    // character at a time stores 3, then keeps 3 while the field is empty; typing 28 next stores 2
    // and then 28.
    if (const auto value = editor_text::wholeNumber(t)) month_.daysNormal = *value;
    changed();
  });
  connect(leap, &QLineEdit::textEdited, this, [this, changed](const QString& t) {
    if (const auto value = editor_text::wholeNumber(t)) month_.daysLeap = *value;
    changed();
  });
}

WeekdayRow::WeekdayRow(const QString& key, WeekdayDefinition weekday,
                       std::function<void(const WeekdayDefinition&)> onChanged, std::function<void()> onRemove,
                       const ThemeData& theme, QWidget* parent)
    : CalendarEditorRow(key, QStringLiteral("Remove weekday"), std::move(onRemove), theme, parent),
      weekday_(std::move(weekday)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 6, 4, 6);
  row->setSpacing(8);
  addHandle(row);
  QLineEdit* name = addField(row, QStringLiteral("Name"), editorQs(weekday_.name), 3);
  QLineEdit* abbreviation = addField(row, QStringLiteral("Abbr"), editorQs(weekday_.abbreviation), 1);
  // Connected ahead of the abbreviation handler for the same reason as in MonthRow, with a limit
  // of 3 characters here.
  limitEditorTyping(abbreviation, 3);
  row->addWidget(removeButton());
  const auto changed = [this, onChanged = std::move(onChanged)] {
    if (onChanged) onChanged(weekday_);
  };
  connect(name, &QLineEdit::textEdited, this, [this, changed](const QString& t) { weekday_.name = t.toStdString(); changed(); });
  connect(abbreviation, &QLineEdit::textEdited, this, [this, changed, abbreviation] {
    weekday_.abbreviation = abbreviation->text().toStdString();
    changed();
  });
}

// Lays the era out on two lines, name and abbreviation above, years and direction below, with the
// remove button beside both. There is no handle, so an era row can't be dragged.
EraRow::EraRow(const QString& key, EraDefinition era, std::function<void(const EraDefinition&)> onChanged,
               std::function<void()> onRemove, const ThemeData& theme, QWidget* parent)
    : CalendarEditorRow(key, QStringLiteral("Remove era"), std::move(onRemove), theme, parent), era_(std::move(era)) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(8, 6, 4, 6);
  outer->setSpacing(8);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(6);
  auto* first = new QHBoxLayout;
  first->setSpacing(8);
  QLineEdit* name = addField(first, QStringLiteral("Era Name"), editorQs(era_.name), 3);
  QLineEdit* abbreviation = addField(first, QStringLiteral("Abbr"), editorQs(era_.abbreviation), 1);
  auto* second = new QHBoxLayout;
  second->setSpacing(8);
  QLineEdit* start = addField(second, QStringLiteral("Start Year"), editor_text::wholeText(era_.startYear), 1,
                              QStringLiteral("None (infinite past)"));
  QLineEdit* end = addField(second, QStringLiteral("End Year"), editor_text::wholeText(era_.endYear), 1,
                            QStringLiteral("None (ongoing)"));
  for (QLineEdit* numeric : {start, end}) numeric->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // Anything other than "backward" selects the first segment. An unknown direction is only
  // displayed as forward; the stored text changes when the user picks a segment.
  direction_ = new SegmentedButton({{QStringLiteral("Fwd"), QStringLiteral("arrow_forward")},
                                    {QStringLiteral("Bwd"), QStringLiteral("arrow_back")}},
                                   era_.direction == "backward" ? 1 : 0, this);
  direction_->setAccessibleName(QStringLiteral("Direction"));
  // The year fields carry a label above their edit, so bottom alignment puts the buttons level
  // with the edits.
  second->addWidget(direction_, 0, Qt::AlignBottom);
  lines->addLayout(first);
  lines->addLayout(second);
  outer->addLayout(lines, 1);
  outer->addWidget(removeButton(), 0, Qt::AlignTop);
  const auto changed = [this, onChanged = std::move(onChanged)] {
    if (onChanged) onChanged(era_);
  };
  connect(name, &QLineEdit::textEdited, this, [this, changed](const QString& t) { era_.name = t.toStdString(); changed(); });
  connect(abbreviation, &QLineEdit::textEdited, this,
          [this, changed](const QString& t) { era_.abbreviation = t.toStdString(); changed(); });
  connect(start, &QLineEdit::textEdited, this, [this, changed](const QString& t) {
    // Unlike a month's length, a year may be absent, so the parse result is stored as it is and
    // clearing the field removes the limit. Typing "-5" passes through "-", which reports no year,
    // before it reports -5.
    era_.startYear = editor_text::wholeNumber(t);
    changed();
  });
  connect(end, &QLineEdit::textEdited, this, [this, changed](const QString& t) {
    era_.endYear = editor_text::wholeNumber(t);
    changed();
  });
  connect(direction_, &SegmentedButton::selectionChanged, this, [this, changed](int index) {
    era_.direction = index == 1 ? "backward" : "forward";
    changed();
  });
}

// Cycle and offset go through decimalText() and decimalNumber(), so fractions of a day can be
// entered. Text that doesn't parse keeps the last good number, and the callback still runs.
MoonRow::MoonRow(const QString& key, MoonDefinition moon, std::function<void(const MoonDefinition&)> onChanged,
                 std::function<void()> onRemove, const ThemeData& theme, QWidget* parent)
    : CalendarEditorRow(key, QStringLiteral("Remove moon"), std::move(onRemove), theme, parent), moon_(std::move(moon)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 6, 4, 6);
  row->setSpacing(8);
  QLineEdit* name = addField(row, QStringLiteral("Moon Name"), editorQs(moon_.name), 3);
  QLineEdit* cycle = addField(row, QStringLiteral("Cycle (days)"), editor_text::decimalText(moon_.phaseLengthDays), 1);
  QLineEdit* offset = addField(row, QStringLiteral("Offset"), editor_text::decimalText(moon_.phaseOffset), 1);
  for (QLineEdit* numeric : {cycle, offset}) numeric->setInputMethodHints(Qt::ImhPreferNumbers);
  row->addWidget(removeButton());
  const auto changed = [this, onChanged = std::move(onChanged)] {
    if (onChanged) onChanged(moon_);
  };
  connect(name, &QLineEdit::textEdited, this, [this, changed](const QString& t) { moon_.name = t.toStdString(); changed(); });
  connect(cycle, &QLineEdit::textEdited, this, [this, changed](const QString& t) {
    if (const auto value = editor_text::decimalNumber(t)) moon_.phaseLengthDays = *value;
    changed();
  });
  connect(offset, &QLineEdit::textEdited, this, [this, changed](const QString& t) {
    if (const auto value = editor_text::decimalNumber(t)) moon_.phaseOffset = *value;
    changed();
  });
}

// Shows the rows and detects moves but never reorders rows_ itself: the display changes when the
// owner answers with setRows(). onReorder must hold a function, because moves call it without a
// check.
ReorderableColumn::ReorderableColumn(std::function<void(int, int)> onReorder, QWidget* parent)
    : QWidget(parent), onReorder_(std::move(onReorder)) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(6);
  setAcceptDrops(true);
}

// Replaces all rows. The new ones must be freshly made widgets, since the current rows are given
// up for deletion here.
void ReorderableColumn::setRows(const std::vector<CalendarEditorRow*>& rows) {
  for (CalendarEditorRow* old : rows_) {
    column_->removeWidget(old);
    old->hide();
    // Deferred because the call can come from a row that is still handling its own event, such as
    // a click on its remove button or a key press on its handle. Hiding it first keeps the old row
    // off the screen in the meantime.
    old->deleteLater();
  }
  rows_.clear();
  for (CalendarEditorRow* row : rows) appendRow(row);
}

void ReorderableColumn::appendRow(CalendarEditorRow* row) {
  row->setParent(this);
  if (QWidget* handle = row->handle()) handle->installEventFilter(this);
  rows_.push_back(row);
  column_->addWidget(row);
  // A widget is hidden when its parent changes, so the row has to be shown explicitly.
  row->show();
}

// Looked up afresh for each event, so a row needs no stored position that could go stale. Gives -1
// for an object that isn't the handle of a current row, including handles of rows already
// replaced.
int ReorderableColumn::indexOfHandle(QObject* handle) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i]->handle() == handle) return static_cast<int>(i);
  }
  return -1;
}

// Counts the rows whose middle lies above y, which gives an insertion point from 0 to the row
// count with the dragged row still included. With middles at 20, 60 and 100, y = 10 gives 0, y =
// 70 gives 2 and y = 150 gives 3.
int ReorderableColumn::dropIndexAt(int y) const {
  int index = 0;
  for (const CalendarEditorRow* row : rows_) {
    if (row->geometry().center().y() < y) ++index;
  }
  return index;
}

// Turns events on a handle into moves. A left press is remembered, and a drag starts once the
// pointer has gone far enough; Alt with an arrow key moves the row directly. Returning true stops
// the event from reaching the handle.
bool ReorderableColumn::eventFilter(QObject* watched, QEvent* event) {
  const int index = indexOfHandle(watched);
  if (index < 0) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress) {
    const auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() == Qt::LeftButton) {
      pressed_ = index;
      // Global coordinates, so the distance moved doesn't depend on where the handle sits.
      pressAt_ = press->globalPosition().toPoint();
      return true;
    }
  } else if (event->type() == QEvent::MouseMove && pressed_ >= 0) {
    const auto* move = static_cast<QMouseEvent*>(event);
    if ((move->globalPosition().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) return true;
    const int from = pressed_;
    // Cleared before the drag because exec() takes over the mouse, so the handle may not see the
    // release that would otherwise clear it.
    pressed_ = -1;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kEditorRowMime), QByteArray::number(from));
    drag->setMimeData(data);
    drag->setPixmap(rows_[static_cast<std::size_t>(from)]->grab());
    // Blocks until the drag ends, and dropEvent() runs inside it, where the owner may replace the
    // rows. Nothing after this line may rely on the index or on a row.
    drag->exec(Qt::MoveAction);
    return true;
  } else if (event->type() == QEvent::MouseButtonRelease) {
    pressed_ = -1;
  } else if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // For row 2, Up reports (2, 1) and Down reports (2, 4). Up on the first row and Down on the
    // last match neither branch and get the default handling.
    if (key->modifiers() & Qt::AltModifier) {
      // As a drag reports it: one step down is the index after the next row.
      if (key->key() == Qt::Key_Up && index > 0) {
        onReorder_(index, index - 1);
        return true;
      }
      if (key->key() == Qt::Key_Down && index + 1 < rowCount()) {
        onReorder_(index, index + 2);
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ReorderableColumn::dragEnterEvent(QDragEnterEvent* event) {
  // The source check keeps a row inside its own list: a weekday dragged over the months has the
  // right format but another source.
  if (event->source() == this && event->mimeData()->hasFormat(QString::fromLatin1(kEditorRowMime))) {
    event->acceptProposedAction();
  }
}

void ReorderableColumn::dragMoveEvent(QDragMoveEvent* event) {
  // The format was already checked on entering, so the source is enough here.
  if (event->source() == this) event->acceptProposedAction();
}

void ReorderableColumn::dropEvent(QDropEvent* event) {
  if (event->source() != this) return;
  bool ok = false;
  const int from = event->mimeData()->data(QString::fromLatin1(kEditorRowMime)).toInt(&ok);
  // The index was written when the drag began, so it is checked against the rows present now
  // before it is used.
  if (!ok || from < 0 || from >= rowCount()) return;
  event->acceptProposedAction();
  // The event's position and the rows' geometry are both relative to this column, so they compare
  // directly.
  const int to = dropIndexAt(event->position().toPoint().y());
  // Dropped where it was: nothing moves.
  if (to == from || to == from + 1) return;
  onReorder_(from, to);
}

}  // namespace tellwick::calendar
