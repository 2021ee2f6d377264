/*
 * Shows a form for adding or editing a timeline event and hands its answer, or none, to the caller
 * once. showEventEditDialog picks the host by window width, a dialog or a bottom sheet, and gives
 * the form a close callback. The form copies its arguments into selection fields, and the sections
 * redraw themselves from those fields when a choice changes their shape. On confirm, result()
 * combines the fields with the text still in the widgets. A redraw deletes the section's widgets
 * at once, so handlers on those widgets put it off to the next turn of the event loop.
 */
#include "features/timeline/presentation/widgets/event_edit_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

#include "core/errors/error_sanitizer.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/loading_spinner.h"
#include "core/widgets/modal_layer.h"
#include "features/auth/domain/auth_user.h"
#include "features/calendar/data/presets/calendar_presets.h"
#include "features/calendar/data/repositories/calendar_repository.h"
#include "features/calendar/presentation/widgets/structured_date_picker.h"
#include "core/widgets/dialog_parts.h"
#include "features/timeline/presentation/widgets/qob_timeline_section.h"
#include "features/timeline/presentation/widgets/timeline_event_card.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::timeline {

namespace {

// The table's limit on an event's title.
constexpr int kEventTitleMaxLength = 500;
// Stands in the dropdowns for the row without an id, and is set as the current value when the
// selection is nullopt.
const QString kNoneValue = QStringLiteral("");
// The choices offered for difficulty. An event may hold another value; the form then adds that one
// as an extra row.
const std::vector<QString> kDifficulties = {QStringLiteral("Easy"), QStringLiteral("Moderate"), QStringLiteral("Hard"),
                                            QStringLiteral("Deadly")};

QString qs(const std::string& text) { return QString::fromStdString(text); }

// A long list (thousands of documents) is not measured item by item for the
// field's width: the field takes the width its column gives.
void fitLongList(DropDownField* field) {
  QComboBox* combo = field->comboBox();
  combo->setMaxVisibleItems(12);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->setMinimumContentsLength(12);
}

QLabel* editMuted(const QString& text, const ThemeData& theme, QWidget* parent, bool italic = false) {
  return timelineMutedText(text, theme, parent, italic);
}

QLabel* editFieldLabel(const QString& text, const ThemeData& theme, QWidget* parent) {
  return styledLabel(text, theme.textTheme.labelMedium, parent, false, 0.8);
}

QLineEdit* editLine(QVBoxLayout* column, const QString& label, const QString& hint, const QString& help,
                    const QString& text, const ThemeData& theme, QWidget* parent) {
  column->addWidget(editFieldLabel(label, theme, parent));
  auto* edit = new QLineEdit(text, parent);
  // The visible label is a separate widget, so the field carries the same text for screen readers.
  edit->setAccessibleName(label);
  edit->setPlaceholderText(hint);
  edit->setMinimumHeight(36);
  column->addWidget(edit);
  if (!help.isEmpty()) column->addWidget(editMuted(help, theme, parent));
  return edit;
}

QPlainTextEdit* editText(QVBoxLayout* column, const QString& label, const QString& hint, const QString& text,
                         const ThemeData& theme, QWidget* parent) {
  column->addWidget(editFieldLabel(label, theme, parent));
  auto* edit = new QPlainTextEdit(text, parent);
  edit->setAccessibleName(label);
  edit->setPlaceholderText(hint);
  // Tab moves on to the next field instead of typing a tab character into the text.
  edit->setTabChangesFocus(true);
  const QFontMetrics metrics(edit->font());
  // Three lines of text, the document's margin at top and bottom, and 6 pixels to spare: with a
  // line spacing of 16 and a margin of 4 that is 48 + 8 + 6 = 62.
  edit->setFixedHeight(metrics.lineSpacing() * 3 + 2 * static_cast<int>(edit->document()->documentMargin()) + 6);
  column->addWidget(edit);
  return edit;
}

// Empties a layout and deletes what it held at once, not later. A slot of a widget inside the
// layout must therefore not call this directly, or the widget dies while its signal is still being
// delivered.
void clearEditLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) delete w;
    // Widgets in a nested layout belong to the section and not to that layout, so deleting the
    // layout alone would leave them on screen.
    if (QLayout* inner = item->layout()) clearEditLayout(inner);
    delete item;
  }
}

// A widget takes only one layout, so a section's column is made on the first build and reused,
// emptied, on later ones.
QVBoxLayout* sectionColumn(QWidget* section) {
  auto* column = qobject_cast<QVBoxLayout*>(section->layout());
  if (!column) {
    column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
  }
  return column;
}

// A spinner of `size` in the middle of a button whose text it stands for.
void showBusyOn(QPushButton* button, const ThemeData& theme, int size) {
  // Nothing here restores the text or the enabled state; the busy look ends when the section is
  // rebuilt with a new button.
  button->setText(QString());
  button->setEnabled(false);
  auto* spinner = new LoadingSpinner(theme.colorScheme.primary, button, size);
  spinner->setFixedSize(size, size);
  auto* center = new QHBoxLayout(button);
  center->setContentsMargins(0, 0, 0, 0);
  center->addWidget(spinner, 0, Qt::AlignCenter);
}

// The kind must not be empty, since its first letter is replaced: "plotline" becomes "Plotline".
QString kindLabel(const char* kind) {
  QString text = QString::fromLatin1(kind);
  text[0] = text[0].toUpper();
  return text;
}

// "Create <Kind>" with one name field: answers the trimmed name, or none.
void promptForName(QWidget* context, const char* kind, const ThemeData& theme,
                   std::function<void(std::optional<QString>)> done) {
  const QString kindText = kindLabel(kind);
  auto* dialog = new QDialog;
  dialog->setAccessibleName(QStringLiteral("Create ") + kindText);
  auto* column = projects::dialogColumn(dialog);
  column->addWidget(projects::dialogTitle(QStringLiteral("Create ") + kindText, theme, dialog));
  auto* fields = new QVBoxLayout;
  const QLineEdit* name =
      editLine(fields, kindText + QStringLiteral(" name"), QString(), QString(), QString(), theme, dialog);
  const_cast<QLineEdit*>(name)->setProperty("initialFocus", true);
  column->addLayout(fields);
  auto* actions = projects::dialogActions(column);
  auto* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme, dialog);
  auto* create = projects::dialogButton(QStringLiteral("Create"), projects::ButtonLook::filled, theme, dialog);
  // Without this QDialog could press a button on Enter by itself, next to the name field's own
  // returnPressed handler.
  cancel->setAutoDefault(false);
  create->setAutoDefault(false);
  actions->addWidget(cancel);
  actions->addWidget(create);
  // Shared because the handlers run after this function has returned. It stays empty unless a name
  // is submitted, so Cancel and other ways of rejecting the dialog answer with none.
  auto answer = std::make_shared<std::optional<QString>>();
  const auto submit = [dialog, name, answer] {
    const QString text = name->text().trimmed();
    // A blank name leaves the dialog open and answers nothing.
    if (text.isEmpty()) return;
    *answer = text;
    dialog->accept();
  };
  QObject::connect(cancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
  QObject::connect(create, &QAbstractButton::clicked, dialog, submit);
  QObject::connect(name, &QLineEdit::returnPressed, dialog, submit);
  // The answer goes out from `finished`, the one signal that both accept and reject lead to.
  QObject::connect(dialog, &QDialog::finished, dialog, [answer, done = std::move(done)](int) { done(*answer); });
  applyResponsiveDialogConstraints(dialog, context);
  showInWindowDialog(context, dialog, theme, true);
}

// The presets to choose a calendar from; answers the chosen preset's index.
void choosePreset(QWidget* context, const ThemeData& theme, std::function<void(std::optional<int>)> done) {
  auto* dialog = new QDialog;
  dialog->setAccessibleName(QStringLiteral("Quick Create Calendar"));
  auto* column = projects::dialogColumn(dialog);
  column->addWidget(projects::dialogTitle(QStringLiteral("Quick Create Calendar"), theme, dialog));
  column->addWidget(editMuted(QStringLiteral("This creates a calendar system for your project."), theme, dialog));
  auto* divider = new QFrame(dialog);
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colorScheme.outlineVariant.name()));
  column->addWidget(divider);
  auto answer = std::make_shared<std::optional<int>>();
  // The answer is an index into this list, and finishCalendarCreation fetches the list again to
  // look it up, so both calls must see the same order.
  const auto presets = calendar::CalendarPresets::all();
  for (std::size_t i = 0; i < presets.size(); ++i) {
    auto* row = new QPushButton(dialog);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setAccessibleName(qs(presets[i].name));
    row->setAutoDefault(false);
    auto* texts = new QVBoxLayout(row);
    texts->setContentsMargins(12, 6, 12, 6);
    texts->setSpacing(0);
    QLabel* title = styledLabel(qs(presets[i].name), theme.textTheme.bodyLarge, row);
    QLabel* description = editMuted(qs(presets[i].description), theme, row);
    for (QLabel* label : {title, description}) {
      // The labels cover the button, so they let the mouse through; otherwise a click on the text
      // would not reach the row.
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
      texts->addWidget(label);
    }
    // The row is as tall as its two lines at the width it gets (a height
    // guessed before the width is known left some rows with gaps between
    // them and the hover fill uneven around them).
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    row->setSizePolicy(policy);
    row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; }"));
    const int index = static_cast<int>(i);
    QObject::connect(row, &QAbstractButton::clicked, dialog, [dialog, answer, index] {
      *answer = index;
      dialog->accept();
    });
    column->addWidget(row);
  }
  QObject::connect(dialog, &QDialog::finished, dialog, [answer, done = std::move(done)](int) { done(*answer); });
  applyResponsiveDialogConstraints(dialog, context);
  showInWindowDialog(context, dialog, theme, true);
}

// The editor in dialog form: hands the content's answer on once.
class EventEditDialogFrame : public QDialog {
 public:
  // The content arrives without a parent and belongs to this frame from here on, so it is deleted
  // along with the dialog.
  EventEditDialogFrame(EventEditContent* content, std::function<void(std::optional<EventEditResult>)> onDone)
      : onDone_(std::move(onDone)) {
    setAccessibleName(content->titleText());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content);
    content->setParent(this);
    content->setClose([this](std::optional<EventEditResult> result) {
      // Stored before accept or reject, because both emit `finished`, whose handler below passes
      // the answer on.
      answer_ = std::move(result);
      if (answer_) {
        accept();
      } else {
        reject();
      }
    });
    connect(this, &QDialog::finished, this, [this](int) {
      // The callback is emptied before it runs, so a second `finished` finds nothing to call. A
      // dialog dismissed without the form's own buttons gets here with an empty answer.
      if (onDone_) std::exchange(onDone_, nullptr)(std::move(answer_));
    });
  }

  // The editor's rows of chips and pickers read better wide: it takes the
  // whole width the window allows a dialog, not the least its content needs.
  QSize sizeHint() const override {
    QSize hint = QDialog::sizeHint();
    // A limit below Qt's maximum means the dialog was given a width. With a hint of 420 and a
    // limit of 640 the dialog asks for 640, and the height is worked out again for that width
    // because wrapped rows then need fewer lines.
    if (maximumWidth() < QWIDGETSIZE_MAX) {
      hint.setWidth(std::max(hint.width(), maximumWidth()));
      if (hasHeightForWidth()) hint.setHeight(heightForWidth(hint.width()));
    }
    return hint;
  }

 private:
  std::function<void(std::optional<EventEditResult>)> onDone_;
  std::optional<EventEditResult> answer_;
};

}  // namespace

// An account without an id counts as not signed in: both cases give the local user's id, so the
// result can be used as an owner either way.
std::string calendarUserIdOf(const auth::AuthBlocState& state) {
  if (const auto* signedIn = std::get_if<auth::AuthAuthenticated>(&state)) {
    if (!signedIn->user.id.isEmpty()) return signedIn->user.id.toStdString();
  }
  return auth::kLocalUserId;
}

// Colours are written as 0xAARRGGBB. The first entry holds no value, which means the event follows
// the theme; the list is static, so references to it stay valid.
const std::vector<EventColorOption>& eventColorOptions() {
  static const std::vector<EventColorOption> options = {
      {QStringLiteral("Default"), std::nullopt},      {QStringLiteral("Blue"), 0xFF2196F3},
      {QStringLiteral("Green"), 0xFF4CAF50},          {QStringLiteral("Orange"), 0xFFFF9800},
      {QStringLiteral("Purple"), 0xFF9C27B0},         {QStringLiteral("Red"), 0xFFF44336},
      {QStringLiteral("Teal"), 0xFF009688},           {QStringLiteral("Amber"), 0xFFFFC107},
      {QStringLiteral("Indigo"), 0xFF3F51B5},         {QStringLiteral("Pink"), 0xFFE91E63},
  };
  return options;
}

// --- colour swatch ---

EventColorSwatch::EventColorSwatch(const EventColorOption& option, const ThemeData& theme, QWidget* parent)
    : QAbstractButton(parent), option_(option), theme_(theme) {
  setFixedSize(32, 32);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // No label or tooltip; screen readers still get the colour's name.
  setAccessibleName(option.name);
}

void EventColorSwatch::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

QColor EventColorSwatch::fillColor() const {
  // The value is stored in 64 bits and narrowed to Qt's 32-bit colour, alpha included: 0xFF2196F3
  // is red 33, green 150, blue 243, fully opaque.
  return option_.color ? QColor::fromRgba(static_cast<QRgb>(*option_.color)) : theme_.colorScheme.primaryContainer;
}

// A fixed colour needs a check mark chosen by contrast with it, while the theme's container colour
// already comes with a matching one.
QColor EventColorSwatch::checkColor() const {
  return option_.color ? timelineContrastColor(fillColor()) : theme_.colorScheme.onPrimaryContainer;
}

void EventColorSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fillColor());
  painter.drawEllipse(circle);
  if (selected_) {
    painter.setPen(QPen(theme_.colorScheme.primary, 3));
    // The ring is 3 wide and drawn on its centre line, so an inset of 1.5 puts its outer edge on
    // the circle's edge.
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(1.5, 1.5, -1.5, -1.5));
    painter.setPen(checkColor());
    // A 16-pixel icon in the middle of the 32-pixel swatch, hence the 8 on each side.
    fonts::paintIcon(painter, QRectF(8, 8, 16, 16), QStringLiteral("check"), false);
  }
  if (hasFocus() && showsFocusRing(this)) {
    painter.setPen(QPen(theme_.colorScheme.primary, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
  }
}

// --- sheet handle ---

EventSheetHandle::EventSheetHandle(const ThemeData& theme, QWidget* parent)
    : QWidget(parent), color_(theme.colorScheme.onSurfaceVariant) {
  setFixedHeight(24);
  setCursor(Qt::SizeVerCursor);
  setAccessibleName(QStringLiteral("Drag handle"));
}

void EventSheetHandle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor c = color_;
  c.setAlphaF(0.4);
  painter.setPen(Qt::NoPen);
  painter.setBrush(c);
  // The pill is 32 × 4, centred across the handle, and 10 down centres it in the height of 24.
  painter.drawRoundedRect(QRectF(width() / 2.0 - 16, 10, 32, 4), 2, 2);
}

// Global positions, because the handle moves with the sheet it resizes: a local position would
// shift under a still pointer.
void EventSheetHandle::mousePressEvent(QMouseEvent* event) { lastY_ = event->globalPosition().toPoint().y(); }

void EventSheetHandle::mouseMoveEvent(QMouseEvent* event) {
  const int y = event->globalPosition().toPoint().y();
  // Reports the step since the last move and not the distance from the press, so the receiver has
  // to add the steps up. Positive means downwards.
  if (y != lastY_) emit dragged(y - lastY_);
  lastY_ = y;
}

// --- the form ---

EventEditContent::EventEditContent(EventEditArgs args, const ThemeData& theme, bool isBottomSheet, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), theme_(theme), isBottomSheet_(isBottomSheet) {
  // Points into this object's own copy of the arguments, not into the caller's.
  const TimelineEventEntity* event = args_.event ? &*args_.event : nullptr;
  // The event's own plotline wins; the default fills in for a new event and for one that has no
  // plotline.
  selectedPlotlineId_ =
      emptyToNull(event && event->plotlineId ? event->plotlineId : args_.defaultPlotlineId);
  if (event) selectedDocumentId_ = emptyToNull(event->linkedDocumentId);
  // Keeps the order of first appearance and drops repeats, so removing an id on a chip click needs
  // to erase one entry only.
  const auto addOnce = [](std::vector<std::string>& set, const std::string& id) {
    if (std::find(set.begin(), set.end(), id) == set.end()) set.push_back(id);
  };
  // An existing event brings its own characters and locations, and the default characters are for
  // new events only. The initial locations further down are added in both cases.
  if (event) {
    for (const std::string& id : event->characterIds) addOnce(selectedCharacterIds_, id);
    for (const std::string& id : event->locationIds) addOnce(selectedLocationIds_, id);
  } else {
    for (const std::string& id : args_.defaultCharacterIds) {
      if (std::string t = trimmed(id); !t.empty()) addOnce(selectedCharacterIds_, t);
    }
  }
  for (const std::string& id : args_.initialLocationIds) {
    if (std::string t = trimmed(id); !t.empty()) addOnce(selectedLocationIds_, t);
  }
  const auto asSelected = [](const std::vector<std::string>& ids) {
    return std::vector<std::optional<std::string>>(ids.begin(), ids.end());
  };
  // The selections have to be settled before this point, since they are passed in along with the
  // options.
  plotlineOptions_ = normalizeEventOptions(args_.plotlineOptions, {selectedPlotlineId_});
  characterOptions_ = normalizeEventOptions(args_.characterOptions, asSelected(selectedCharacterIds_));
  locationOptions_ = normalizeEventOptions(args_.locationOptions, asSelected(selectedLocationIds_));
  documentOptions_ = normalizeEventOptions(args_.documentOptions, {selectedDocumentId_});
  if (event) {
    color_ = event->color;
    isRequired_ = event->isRequired;
    ttrpg_ = ttrpgFieldsFromMetadata(event->metadata);
  }
  const QString difficulty = qs(ttrpg_.difficulty);
  // A stored difficulty outside the fixed choices is remembered apart, so the dropdown can offer
  // it and still show the event's own value. An empty one counts as none.
  if (!difficulty.isEmpty() && std::find(kDifficulties.begin(), kDifficulties.end(), difficulty) == kDifficulties.end()) {
    storedDifficulty_ = ttrpg_.difficulty;
  }
  selectedCalendar_ = args_.calendar;
  availableCalendars_ = args_.availableCalendars;
  // The year decides whether the event has a structured date. Without a month the first index, 0,
  // is taken, and without a day the 1st; the hour may stay unset. An end date has no hour at all.
  if (event && event->year) {
    useCalendarDate_ = true;
    startDate_ = calendar::CalendarDate{*event->year, event->month.value_or(0), event->day.value_or(1), event->hour};
    if (event->endYear) {
      hasEndDate_ = true;
      endDate_ = calendar::CalendarDate{*event->endYear, event->endMonth.value_or(0), event->endDay.value_or(1), {}};
    }
    // A stored label that is the stored date, formatted, was made by the date
    // and keeps following it.
    if (selectedCalendar_) {
      const QString formatted =
          qs(selectedCalendar_->formatDate(startDate_->year, startDate_->month, startDate_->day, startDate_->hour));
      if (qs(event->storyDate).trimmed() == formatted) autoDateLabel_ = formatted;
    }
  }

  setAccessibleName(titleText());
  auto* outer = new QVBoxLayout(this);
  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // Runs before the host-specific parts below: it creates the title field, which the focus code at
  // the end uses.
  buildForm(column);
  // In a sheet the buttons sit in the header above the scrolling fields; in a dialog they sit
  // below them. Both branches must set cancel_, confirm_ and scroll_, because the code after them
  // uses the two buttons unconditionally.
  if (isBottomSheet_) {
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildHeader());
    column->setContentsMargins(24, 16, 24, 0);
    // Added after the form was built, so the space falls below the last field.
    column->addSpacing(32);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(form);
    scroll->setAccessibleName(QStringLiteral("Event fields"));
    outer->addWidget(scroll, 1);
    scroll_ = scroll;
  } else {
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(16);
    outer->addWidget(projects::dialogTitle(titleText(), theme_, this));
    scroll_ = projects::dialogScrollBody(form, 0, this);
    outer->addWidget(scroll_, 1);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->setSpacing(8);
    cancel_ = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme_, this);
    confirm_ = projects::dialogButton(isEditing() ? QStringLiteral("Save") : QStringLiteral("Add"),
                                      projects::ButtonLook::filled, theme_, this);
    actions->addWidget(cancel_);
    actions->addWidget(confirm_);
    outer->addLayout(actions);
  }
  // Keeps Enter in a field from pressing a button by way of QDialog; the title field confirms
  // through its own signal.
  for (QPushButton* button : {cancel_, confirm_}) button->setAutoDefault(false);
  connect(cancel_, &QAbstractButton::clicked, this, &EventEditContent::cancel);
  connect(confirm_, &QAbstractButton::clicked, this, &EventEditContent::confirm);
  if (!isEditing()) {
    title_->setProperty("initialFocus", true);
    // During construction no host has shown the form yet, so focus is set on the next turn of the
    // event loop. The guarded pointer and the visibility test cover a form that was closed or
    // never shown by then.
    QTimer::singleShot(0, title_, [title = QPointer<QLineEdit>(title_)] {
      if (title && title->isVisible()) title->setFocus(Qt::OtherFocusReason);
    });
  }
}

EventEditContent::~EventEditContent() = default;

QString EventEditContent::titleText() const {
  return isEditing() ? QStringLiteral("Edit Timeline Event") : QStringLiteral("Add Timeline Event");
}

// Decides on the adventure and module sections in buildForm and on the extra metadata in result().
bool EventEditContent::isTtrpg() const { return args_.projectType && *args_.projectType == "ttrpg_module"; }

QWidget* EventEditContent::buildHeader() {
  auto* header = new QWidget(this);
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* handle = new EventSheetHandle(theme_, header);
  // showEventEditDialog finds the handle by this name to connect the dragging, so the two strings
  // must match.
  handle->setObjectName(QStringLiteral("sheetHandle"));
  column->addWidget(handle);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(24, 0, 16, 8);
  row->setSpacing(8);
  QLabel* heading = styledLabel(titleText(), theme_.textTheme.titleLarge, header);
  // A phone's width leaves the buttons their room: the title wraps.
  heading->setWordWrap(true);
  heading->setMinimumWidth(0);
  // With the width hint ignored and no minimum, the heading gives way to the buttons and wraps in
  // what is left.
  heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(heading, 1, Qt::AlignVCenter);
  cancel_ = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme_, header);
  confirm_ = projects::dialogButton(isEditing() ? QStringLiteral("Save") : QStringLiteral("Add"),
                                    projects::ButtonLook::filled, theme_, header);
  row->addWidget(cancel_);
  row->addWidget(confirm_);
  column->addLayout(row);
  auto* divider = new QFrame(header);
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: %1;").arg(theme_.colorScheme.outlineVariant.name()));
  column->addWidget(divider);
  return header;
}

void EventEditContent::buildForm(QVBoxLayout* column) {
  // The column must already be installed on the form widget, otherwise there is no parent to take
  // the fields.
  QWidget* form = column->parentWidget();
  const TimelineEventEntity* event = args_.event ? &*args_.event : nullptr;
  auto* titleBox = new QVBoxLayout;
  titleBox->setSpacing(4);
  title_ = editLine(titleBox, QStringLiteral("Title *"), QStringLiteral("Event name"), QString(),
                    event ? qs(event->title) : QString(), theme_, form);
  // Set after the text, and QLineEdit also cuts text it already holds to the limit.
  title_->setMaxLength(kEventTitleMaxLength);
  // Enter in the title works like the confirm button, including its refusal of a blank title.
  connect(title_, &QLineEdit::returnPressed, this, &EventEditContent::confirm);
  column->addLayout(titleBox);

  auto* dateBox = new QVBoxLayout;
  dateBox->setSpacing(4);
  dateLabel_ = editLine(dateBox, QStringLiteral("Date Label"), QStringLiteral("e.g., \"The Great Battle\", \"Day 3\""),
                        QStringLiteral("Optional human-readable label"), event ? qs(event->storyDate) : QString(),
                        theme_, form);
  column->addLayout(dateBox);

  calendarSection_ = new QWidget(form);
  column->addWidget(calendarSection_);
  // Comes after the date label field, because a change in the start picker writes the formatted
  // date into that field.
  rebuildCalendarSection();

  auto* descBox = new QVBoxLayout;
  descBox->setSpacing(4);
  description_ = editText(descBox, QStringLiteral("Description"), QStringLiteral("What happens?"),
                          event ? qs(event->description) : QString(), theme_, form);
  column->addLayout(descBox);

  auto* durationBox = new QVBoxLayout;
  durationBox->setSpacing(4);
  duration_ = editLine(durationBox, QStringLiteral("Duration"), QStringLiteral("e.g., \"3 days\", \"one hour\""),
                       QString(), event && event->duration ? qs(*event->duration) : QString(), theme_, form);
  column->addLayout(durationBox);

  plotlineRow_ = new QWidget(form);
  column->addWidget(plotlineRow_);
  rebuildPlotlineField();

  characterSection_ = new QWidget(form);
  column->addWidget(characterSection_);
  rebuildChips(Kind::character);
  locationSection_ = new QWidget(form);
  column->addWidget(locationSection_);
  rebuildChips(Kind::location);

  std::vector<DropDownField::Item> documents{{QStringLiteral("None"), kNoneValue}};
  for (const EventLinkOption& option : documentOptions_) documents.push_back({qs(option.label), qs(option.id)});
  documentField_ = new DropDownField(QStringLiteral("Linked Document"), QString(), documents, form);
  fitLongList(documentField_);
  // The value is set before the handler is connected, so filling in the stored document does not
  // count as a choice.
  documentField_->setCurrentValue(selectedDocumentId_ ? qs(*selectedDocumentId_) : kNoneValue);
  connect(documentField_, &DropDownField::chosen, this, [this](const QVariant& value) {
    const QString id = value.toString();
    selectedDocumentId_ = id.isEmpty() ? std::nullopt : std::optional<std::string>(id.toStdString());
    // Here and in the other handlers this does nothing until the module holder exists, which is
    // the case only in tabletop projects.
    rebuildModuleSection();
  });
  column->addWidget(documentField_);

  column->addWidget(editFieldLabel(QStringLiteral("Color"), theme_, form));
  auto* palette = new QWidget(form);
  auto* flow = new FlowLayout(palette, 8, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const EventColorOption& option : eventColorOptions()) {
    auto* swatch = new EventColorSwatch(option, theme_, palette);
    // Two empty optionals compare equal, so an event without a colour selects the Default swatch.
    // A stored colour outside the palette selects none and is kept until a swatch is clicked.
    swatch->setSelected(option.color == color_);
    connect(swatch, &QAbstractButton::clicked, this, [this, color = option.color] { chooseColor(color); });
    flow->addWidget(swatch);
    swatches_.push_back(swatch);
  }
  column->addWidget(palette);

  required_ = new SwitchRow(QStringLiteral("Required story beat"),
                            QStringLiteral("Must this event happen for the story to work?"), QString(), isRequired_,
                            form);
  connect(required_, &SwitchRow::toggled, this, [this](bool on) {
    isRequired_ = on;
    rebuildModuleSection();
  });
  column->addWidget(required_);

  if (isTtrpg()) {
    ttrpgSection_ = new QWidget(form);
    // The holder for the module section is made after the adventure fields, so it ends up below
    // them and the calls made while building them find no holder yet.
    column->addWidget(ttrpgSection_);
    rebuildTtrpg();
    moduleHolder_ = new QWidget(form);
    column->addWidget(moduleHolder_);
    rebuildModuleSection();
  }
}

void EventEditContent::rebuildPlotlineField() {
  auto* row = qobject_cast<QHBoxLayout*>(plotlineRow_->layout());
  if (!row) {
    row = new QHBoxLayout(plotlineRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
  }
  // Deletes the old dropdown, spinner and button; plotlineField_ and createPlotline_ dangle until
  // they are assigned again below.
  clearEditLayout(row);
  std::vector<DropDownField::Item> items{{QStringLiteral("Unassigned"), kNoneValue}};
  for (const EventLinkOption& option : plotlineOptions_) items.push_back({qs(option.label), qs(option.id)});
  // Made anew on every outside change of the selection, so it shows the new value.
  plotlineField_ = new DropDownField(QStringLiteral("Plotline / Track"), QString(), items, plotlineRow_);
  fitLongList(plotlineField_);
  plotlineField_->setCurrentValue(selectedPlotlineId_ ? qs(*selectedPlotlineId_) : kNoneValue);
  connect(plotlineField_, &DropDownField::chosen, this, [this](const QVariant& value) {
    const QString id = value.toString();
    selectedPlotlineId_ = id.isEmpty() ? std::nullopt : std::optional<std::string>(id.toStdString());
    rebuildModuleSection();
  });
  row->addWidget(plotlineField_, 1, Qt::AlignBottom);
  // While a plotline is being created the spinner takes the place of the add button, which is both
  // hidden and disabled.
  if (creatingPlotline_) {
    auto* spinner = new LoadingSpinner(theme_.colorScheme.primary, plotlineRow_, 18);
    spinner->setFixedSize(18, 18);
    row->addWidget(spinner, 0, Qt::AlignBottom);
  }
  auto* create = new IconButton(QStringLiteral("add"), false, QStringLiteral("Create Plotline / Track"), theme_,
                                plotlineRow_);
  create->setEnabled(!creatingPlotline_);
  create->setVisible(!creatingPlotline_);
  connect(create, &QAbstractButton::clicked, this, &EventEditContent::createPlotline);
  row->addWidget(create, 0, Qt::AlignBottom);
  createPlotline_ = create;
}

// One routine for both kinds of chips: the references below pick the section, options, selection
// and chip list, and the rest is shared. It is needed only when the options or the busy state
// change, since a click on a chip updates that chip alone.
void EventEditContent::rebuildChips(Kind kind) {
  const bool isCharacter = kind == Kind::character;
  QWidget* section = isCharacter ? characterSection_ : locationSection_;
  QVBoxLayout* column = sectionColumn(section);
  clearEditLayout(column);
  const bool busy = isCharacter ? creatingCharacter_ : creatingLocation_;
  auto& options = isCharacter ? characterOptions_ : locationOptions_;
  auto& selected = isCharacter ? selectedCharacterIds_ : selectedLocationIds_;
  auto& chips = isCharacter ? characterChips_ : locationChips_;
  // The chips these pointers named were deleted with the layout just above.
  chips.clear();

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(editMuted(isCharacter ? QStringLiteral("Characters") : QStringLiteral("Locations"), theme_, section));
  header->addStretch(1);
  if (busy) {
    auto* spinner = new LoadingSpinner(theme_.colorScheme.primary, section, 14);
    spinner->setFixedSize(14, 14);
    header->addWidget(spinner);
  }
  auto* add = projects::dialogButton(QStringLiteral("New"), projects::ButtonLook::text, theme_, section,
                                     busy ? nullptr : "add");
  add->setAutoDefault(false);
  add->setAccessibleName(isCharacter ? QStringLiteral("New character") : QStringLiteral("New location"));
  add->setEnabled(!busy);
  connect(add, &QAbstractButton::clicked, this,
          isCharacter ? &EventEditContent::createCharacter : &EventEditContent::createLocation);
  header->addWidget(add);
  (isCharacter ? newCharacter_ : newLocation_) = add;
  column->addLayout(header);

  // Without options the section ends after its header, so the New button is still there to make
  // the first one.
  if (options.empty()) {
    column->addWidget(editMuted(
        isCharacter ? QStringLiteral("No characters available yet.") : QStringLiteral("No locations available yet."),
        theme_, section));
    return;
  }
  auto* wrap = new QWidget(section);
  auto* flow = new FlowLayout(wrap, 8, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const EventLinkOption& option : options) {
    auto* chip = new ChoiceChip(qs(option.label), QString(), wrap);
    chip->setAccessibleName(qs(option.label));
    chip->setSelected(std::find(selected.begin(), selected.end(), option.id) != selected.end());
    // `selected` refers to a member vector, so the reference outlives this function. The chip is
    // toggled in place: a rebuild here would delete it inside its own click.
    connect(chip, &QAbstractButton::clicked, this, [this, chip, &selected, id = option.id] {
      const auto at = std::find(selected.begin(), selected.end(), id);
      if (at == selected.end()) {
        selected.push_back(id);
        chip->setSelected(true);
      } else {
        selected.erase(at);
        chip->setSelected(false);
      }
      rebuildModuleSection();
    });
    flow->addWidget(chip);
    chips.push_back(chip);
  }
  column->addWidget(wrap);
}

// Works as a radio group: the swatches are all compared with the new colour, so the old one loses
// its ring, and clicking the chosen swatch again changes nothing.
void EventEditContent::chooseColor(std::optional<std::int64_t> color) {
  color_ = color;
  for (EventColorSwatch* swatch : swatches_) swatch->setSelected(swatch->option().color == color_);
  rebuildModuleSection();
}

// Each kind has a flag of its own, so a plotline and a character can be in creation at the same
// time. Location leaves the switch and reaches the last return, which gives the compiler a value
// on each path.
bool& EventEditContent::busyFlag(Kind kind) {
  switch (kind) {
    case Kind::plotline: return creatingPlotline_;
    case Kind::character: return creatingCharacter_;
    case Kind::location: break;
  }
  return creatingLocation_;
}

void EventEditContent::createPlotline() { createOption(Kind::plotline); }
void EventEditContent::createCharacter() { createOption(Kind::character); }
void EventEditContent::createLocation() { createOption(Kind::location); }

// Asks for a name, marks the kind as busy, calls the caller's creator and takes the outcome into
// the options and the selection. The creator may answer at once or much later.
void EventEditContent::createOption(Kind kind) {
  if (busyFlag(kind)) return;
  const char* kindName = kind == Kind::plotline ? "plotline" : kind == Kind::character ? "character" : "location";
  // The editor may be closed before the name or the creator's answer arrives, so both callbacks
  // test this guard first.
  QPointer<EventEditContent> self(this);
  // Holds a plain `this`, so it may be called only after `self` has been tested, as the callbacks
  // below do.
  const auto rebuild = [this](Kind k) {
    if (k == Kind::plotline) {
      rebuildPlotlineField();
    } else {
      rebuildChips(k);
    }
  };
  promptForName(this, kindName, theme_, [self, kind, kindName, rebuild](std::optional<QString> name) {
    if (!self || !name) return;
    const OptionCreator& creator = kind == Kind::plotline    ? self->args_.onCreatePlotline
                                   : kind == Kind::character ? self->args_.onCreateCharacter
                                                             : self->args_.onCreateLocation;
    // Set before the redraw, which reads it to show the spinner, and before the creator runs,
    // since an immediate answer clears it again.
    self->busyFlag(kind) = true;
    rebuild(kind);
    const auto done = [self, kind, kindName, rebuild](OptionCreation creation) {
      if (!self) return;
      std::optional<EventLinkOption> outcome;
      if (creation.failed) {
        showAppErrorSnackBar(self, QStringLiteral("Failed to create ") + QString::fromLatin1(kindName));
      } else if (creation.option) {
        // Ids and labels are trimmed. A blank id makes the answer count as no option, and a blank
        // label falls back to the id: " p7 " with no label becomes the option p7 labelled p7.
        const std::string id = trimmed(creation.option->id);
        if (!id.empty()) {
          std::string label = trimmed(creation.option->label);
          outcome = EventLinkOption{id, label.empty() ? id : label};
        }
      }
      // Cleared before the redraw at the end, so the button comes back enabled. This happens for
      // failures and empty answers too.
      self->busyFlag(kind) = false;
      if (outcome) {
        switch (kind) {
          case Kind::plotline:
            upsertOption(self->plotlineOptions_, *outcome);
            // An event has one plotline, so the new one replaces the selection. New characters and
            // locations join theirs instead, unless the id is already in it.
            self->selectedPlotlineId_ = outcome->id;
            break;
          case Kind::character:
            upsertOption(self->characterOptions_, *outcome);
            if (std::find(self->selectedCharacterIds_.begin(), self->selectedCharacterIds_.end(), outcome->id) ==
                self->selectedCharacterIds_.end()) {
              self->selectedCharacterIds_.push_back(outcome->id);
            }
            break;
          case Kind::location:
            upsertOption(self->locationOptions_, *outcome);
            if (std::find(self->selectedLocationIds_.begin(), self->selectedLocationIds_.end(), outcome->id) ==
                self->selectedLocationIds_.end()) {
              self->selectedLocationIds_.push_back(outcome->id);
            }
            break;
        }
      }
      rebuild(kind);
      self->rebuildModuleSection();
    };
    // Without a creator the default answer goes through the same path, so the busy flag set above
    // is cleared and the section redrawn.
    if (!creator) {
      done({});
      return;
    }
    creator(name->toStdString(), done);
  });
}

// --- calendar section ---

void EventEditContent::rebuildCalendarSection() {
  // Draws one of three states: an offer to create a calendar, numeric date fields when the event
  // has a year but its calendar is gone, or the full date controls. Each build starts from the
  // fields and not from the old widgets.
  QVBoxLayout* column = sectionColumn(calendarSection_);
  clearEditLayout(column);
  // The widgets behind these pointers have just been deleted, and not each state creates them
  // again, so they are set to null first.
  calendarPrompt_ = nullptr;
  quickCreate_ = notNow_ = nullptr;
  calendarChoice_ = nullptr;
  calendarDateToggle_ = endDateToggle_ = nullptr;
  startPicker_ = endPicker_ = nullptr;
  missingCalendarNote_ = nullptr;
  // An event that already has a year skips the offer, so its date stays visible and editable
  // without a calendar.
  const bool editedWithYear = args_.event && args_.event->year;

  if (!selectedCalendar_ && !editedWithYear) {
    // The refusal is kept in this object only, so it lasts as long as this form.
    if (calendarPromptDismissed_) {
      calendarSection_->hide();
      return;
    }
    calendarSection_->show();
    auto* card = new QFrame(calendarSection_);
    card->setObjectName(QStringLiteral("calendarPrompt"));
    card->setStyleSheet(QStringLiteral("#calendarPrompt { background: %1; border-radius: 12px; }")
                            .arg(theme_.colorScheme.surfaceContainerHighest.name()));
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(16, 12, 16, 8);
    auto* line = new QHBoxLayout;
    line->addWidget(formIconLabel(QStringLiteral("info"), 20, card, true), 0, Qt::AlignTop);
    QLabel* text = styledLabel(
        QStringLiteral("Create a calendar system to use structured dates for sorting and display."),
        theme_.textTheme.bodyMedium, card);
    text->setWordWrap(true);
    line->addWidget(text, 1);
    inner->addLayout(line);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    notNow_ = projects::dialogButton(QStringLiteral("Not Now"), projects::ButtonLook::text, theme_, card);
    quickCreate_ = projects::dialogButton(QStringLiteral("Quick Create"), projects::ButtonLook::filled, theme_, card);
    for (QPushButton* b : {notNow_, quickCreate_}) {
      b->setAutoDefault(false);
      buttons->addWidget(b);
    }
    // finishCalendarCreation rebuilds the section with this flag set, which is how the new button
    // gets its spinner.
    if (creatingCalendar_) showBusyOn(quickCreate_, theme_, 18);
    inner->addLayout(buttons);
    connect(notNow_, &QAbstractButton::clicked, this, [this] {
      calendarPromptDismissed_ = true;
      // Deleting the pressed button inside its own signal is unsafe.
      QTimer::singleShot(0, this, [this] { rebuildCalendarSection(); });
    });
    connect(quickCreate_, &QAbstractButton::clicked, this, &EventEditContent::quickCreateCalendar);
    column->addWidget(card);
    calendarPrompt_ = card;
    return;
  }
  calendarSection_->show();
  const calendar::CalendarSystemEntity* cal = selectedCalendar_ ? &*selectedCalendar_ : nullptr;
  if (!cal) {
    missingCalendarNote_ = editMuted(QStringLiteral("Original calendar not found — showing numeric fields"), theme_,
                                     calendarSection_, true);
    // A chooser makes sense from two calendars on; with just one, the section goes straight to the
    // date button.
    column->addWidget(missingCalendarNote_);
  } else if (availableCalendars_.size() >= 2) {
    std::vector<DropDownField::Item> items;
    for (const auto& c : availableCalendars_) items.push_back({qs(c.name), qs(c.id)});
    calendarChoice_ = new DropDownField(QStringLiteral("Calendar"), QString(), items, calendarSection_);
    calendarChoice_->setCurrentValue(qs(cal->id));
    connect(calendarChoice_, &DropDownField::chosen, this, [this](const QVariant& value) {
      const QString id = value.toString();
      // The rebuild deletes the dropdown that is emitting, so the choice waits until its signal
      // has returned. The id is copied for that reason.
      QTimer::singleShot(0, this, [this, id] { chooseCalendar(id); });
    });
    column->addWidget(calendarChoice_);
  }
  const auto toggle = [this](const QString& text, const char* icon) {
    auto* button = projects::dialogButton(text, projects::ButtonLook::text, theme_, calendarSection_, icon);
    button->setAutoDefault(false);
    return button;
  };
  auto* dateToggle = toggle(useCalendarDate_ ? QStringLiteral("Remove calendar date") : QStringLiteral("Add calendar date"),
                            useCalendarDate_ ? "event_busy" : "calendar_month");
  connect(dateToggle, &QAbstractButton::clicked, this, [this] {
    // Switching the date off forgets both dates and the end-date state, so switching it on again
    // starts with an empty picker.
    useCalendarDate_ = !useCalendarDate_;
    if (!useCalendarDate_) {
      startDate_.reset();
      endDate_.reset();
      hasEndDate_ = false;
    }
    // The redraw deletes the pressed button, so it waits for the click to finish.
    QTimer::singleShot(0, this, [this] { rebuildCalendarSection(); });
  });
  column->addWidget(dateToggle, 0, Qt::AlignLeft);
  calendarDateToggle_ = dateToggle;
  if (!useCalendarDate_) return;
  // May be empty, in which case the pickers are built without a calendar.
  const std::optional<calendar::CalendarSystemEntity> pickerCalendar = selectedCalendar_;
  startPicker_ = new calendar::StructuredDatePicker(
      theme_, pickerCalendar, startDate_, [this](const auto& date) { onStartDateChanged(date); }, calendarSection_);
  startPicker_->setObjectName(cal ? QStringLiteral("start_") + qs(cal->id) : QStringLiteral("start"));
  column->addWidget(startPicker_);
  auto* endToggle = toggle(hasEndDate_ ? QStringLiteral("Remove end date") : QStringLiteral("Add end date"),
                           hasEndDate_ ? "event_busy" : "date_range");
  connect(endToggle, &QAbstractButton::clicked, this, [this] {
    hasEndDate_ = !hasEndDate_;
    // Removing the end date drops its value as well, so it does not come back with the next press.
    if (!hasEndDate_) endDate_.reset();
    QTimer::singleShot(0, this, [this] { rebuildCalendarSection(); });
  });
  column->addWidget(endToggle, 0, Qt::AlignLeft);
  endDateToggle_ = endToggle;
  if (!hasEndDate_) return;
  column->addWidget(editFieldLabel(QStringLiteral("End Date"), theme_, calendarSection_));
  // The end picker only stores its date; the date label follows the start date alone.
  endPicker_ = new calendar::StructuredDatePicker(
      theme_, pickerCalendar, endDate_, [this](const auto& date) { endDate_ = date; }, calendarSection_);
  endPicker_->setObjectName(cal ? QStringLiteral("end_") + qs(cal->id) : QStringLiteral("end"));
  column->addWidget(endPicker_);
}

// An empty or unknown id leaves the calendar and both dates as they were.
void EventEditContent::chooseCalendar(const QString& id) {
  if (id.isEmpty()) return;
  const auto at = std::find_if(availableCalendars_.begin(), availableCalendars_.end(),
                               [&](const auto& c) { return qs(c.id) == id; });
  if (at == availableCalendars_.end()) return;
  selectedCalendar_ = *at;
  // Calendars differ in their number of months. A date in month index 12 moved to a calendar whose
  // last index is 11 is set to 11. This has to happen before the rebuild, which hands the dates to
  // the new pickers.
  const std::int64_t last = calendar::lastMonthIndex(&*selectedCalendar_);
  if (startDate_ && startDate_->month > last) startDate_ = startDate_->copyWith(last);
  if (endDate_ && endDate_->month > last) endDate_ = endDate_->copyWith(last);
  rebuildCalendarSection();
  // An automatic label names the date in the calendar now chosen.
  if (autoDateLabel_ && dateLabel_->text().trimmed() == *autoDateLabel_) autoPopulateDateLabel(startDate_);
}

void EventEditContent::onStartDateChanged(const std::optional<calendar::CalendarDate>& date) {
  startDate_ = date;
  autoPopulateDateLabel(date);
}

// Writes the formatted date only into an empty field or over the label it wrote last. After "Day
// 3" was filled in automatically a new date replaces it, but a typed "The Great Battle" stays.
// Clearing the field lets the next date change fill it again.
void EventEditContent::autoPopulateDateLabel(const std::optional<calendar::CalendarDate>& date) {
  // Without a date or a calendar there is nothing to format, and the present label is left alone.
  if (!date || !selectedCalendar_) return;
  const QString current = dateLabel_->text().trimmed();
  if (!current.isEmpty() && (!autoDateLabel_ || current != *autoDateLabel_)) return;
  const QString label = qs(selectedCalendar_->formatDate(date->year, date->month, date->day, date->hour));
  dateLabel_->setText(label);
  // Remembered for the comparison above, so the next change recognises this text as its own.
  autoDateLabel_ = label;
}

void EventEditContent::quickCreateCalendar() {
  // The offer stays up while a calendar is made, so this keeps a second chooser from opening
  // meanwhile.
  if (creatingCalendar_) return;
  QPointer<EventEditContent> self(this);
  choosePreset(this, theme_, [self](std::optional<int> index) {
    if (!self || !index) return;
    // After the chooser's own signal has returned: the section is rebuilt.
    QTimer::singleShot(0, self, [self, i = *index] {
      if (self) self->finishCalendarCreation(i);
    });
  });
}

void EventEditContent::finishCalendarCreation(int presetIndex) {
  const auto presets = calendar::CalendarPresets::all();
  // The index comes from the chooser's copy of the list, so it is checked against the copy fetched
  // here.
  if (presetIndex < 0 || presetIndex >= static_cast<int>(presets.size())) return;
  creatingCalendar_ = true;
  // Redraws the offer with its busy button; the redraw at the end replaces it whether or not the
  // creation worked.
  rebuildCalendarSection();
  const std::string userId = args_.userId ? args_.userId() : std::string(auth::kLocalUserId);
  const calendar::CalendarSystemEntity made =
      presets[static_cast<std::size_t>(presetIndex)]
          .create(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(), userId, args_.projectId)
          .copyWith({.isDefault = true});
  // A missing repository is reported like a failed save, and in both cases nothing is selected, so
  // the last redraw shows the offer again.
  if (!args_.calendars) {
    showAppErrorSnackBar(this, QStringLiteral("Failed to create calendar"));
  } else if (auto created = args_.calendars->createCalendarFromEntity(made); !created.ok()) {
    showAppErrorSnackBar(this, ErrorInfo(qs(created.error().message())), QStringLiteral("Failed to create calendar"));
  } else {
    // The saved entity is used, not the one made above. It is selected, put first in the list, and
    // the date is switched on, so the redraw goes straight to the date picker.
    selectedCalendar_ = created.value();
    availableCalendars_.insert(availableCalendars_.begin(), created.value());
    useCalendarDate_ = true;
  }
  creatingCalendar_ = false;
  rebuildCalendarSection();
}

// --- tabletop fields ---

void EventEditContent::rebuildTtrpg() {
  // The texts and choices come from ttrpg_, and the handlers write back into it with an edited
  // flag for each field. Those flags go to applyTtrpgMetadata in result(), so a new handler here
  // must set its flag too.
  QVBoxLayout* column = sectionColumn(ttrpgSection_);
  clearEditLayout(column);
  QLabel* heading = styledLabel(QStringLiteral("Adventure Details"), theme_.textTheme.titleSmall, ttrpgSection_);
  QPalette pal = heading->palette();
  pal.setColor(QPalette::WindowText, theme_.colorScheme.primary);
  heading->setPalette(pal);
  column->addWidget(heading);

  auto* nodeBox = new QVBoxLayout;
  nodeBox->setSpacing(4);
  nodeLabel_ = editLine(nodeBox, QStringLiteral("Node Label"), QStringLiteral("e.g., \"Quest Hook\", \"Boss Fight\""),
                        QString(), qs(ttrpg_.nodeLabel), theme_, ttrpgSection_);
  // textEdited reports typing only, not text set by code, so filling in the stored label does not
  // mark it as edited.
  connect(nodeLabel_, &QLineEdit::textEdited, this, [this](const QString& text) {
    ttrpg_.nodeLabel = text.toStdString();
    ttrpg_.nodeLabelEdited = true;
  });
  column->addLayout(nodeBox);

  std::vector<DropDownField::Item> levels{{QStringLiteral("None"), kNoneValue}};
  for (const QString& level : kDifficulties) levels.push_back({level, level});
  // The event's own difficulty from outside the fixed list gets a row, so that setting the current
  // value below finds it.
  if (!storedDifficulty_.empty()) levels.push_back({qs(storedDifficulty_), qs(storedDifficulty_)});
  difficultyField_ = new DropDownField(QStringLiteral("Difficulty"), QString(), levels, ttrpgSection_);
  difficultyField_->setCurrentValue(qs(ttrpg_.difficulty));
  connect(difficultyField_, &DropDownField::chosen, this, [this](const QVariant& value) {
    ttrpg_.difficulty = value.toString().toStdString();
    ttrpg_.difficultyEdited = true;
    rebuildModuleSection();
  });
  column->addWidget(difficultyField_);

  column->addWidget(editMuted(QStringLiteral("Tags"), theme_, ttrpgSection_));
  tagChips_ = new QWidget(ttrpgSection_);
  // The layout installs itself on its parent; rebuildTagChips and the next line reach it through
  // layout(), so it must exist before they run.
  new FlowLayout(tagChips_, 8, 8);
  tagChips_->layout()->setContentsMargins(0, 0, 0, 0);
  rebuildTagChips();
  column->addWidget(tagChips_);
  auto* tagRow = new QHBoxLayout;
  tagInput_ = new QLineEdit(ttrpgSection_);
  tagInput_->setPlaceholderText(QStringLiteral("Add tag..."));
  tagInput_->setAccessibleName(QStringLiteral("Add tag..."));
  // Enter in the field and the add button lead to the same addTag, which does the trimming and the
  // duplicate check.
  connect(tagInput_, &QLineEdit::returnPressed, this, [this] { addTag(tagInput_->text()); });
  tagRow->addWidget(tagInput_, 1);
  auto* add = new IconButton(QStringLiteral("add"), false, QStringLiteral("Add tag"), theme_, ttrpgSection_);
  add->setIconSize(20);
  connect(add, &QAbstractButton::clicked, this, [this] { addTag(tagInput_->text()); });
  tagRow->addWidget(add);
  addTag_ = add;
  column->addLayout(tagRow);

  auto* notesBox = new QVBoxLayout;
  notesBox->setSpacing(4);
  gmNotes_ = editText(notesBox, QStringLiteral("GM Notes"), QStringLiteral("Private notes for the game master"),
                      qs(ttrpg_.gmNotes), theme_, ttrpgSection_);
  connect(gmNotes_, &QPlainTextEdit::textChanged, this, [this] {
    const std::string text = gmNotes_->toPlainText().toStdString();
    // textChanged can also fire when the plain text is the same, so the text is compared before
    // the notes count as edited.
    if (text == ttrpg_.gmNotes) return;
    ttrpg_.gmNotes = text;
    ttrpg_.gmNotesEdited = true;
  });
  column->addLayout(notesBox);
}

void EventEditContent::rebuildTagChips() {
  clearEditLayout(tagChips_->layout());
  for (const std::string& tag : ttrpg_.tags) {
    auto* chip = new QFrame(tagChips_);
    chip->setObjectName(QStringLiteral("tagChip"));
    chip->setAccessibleName(qs(tag));
    chip->setStyleSheet(QStringLiteral("#tagChip { border: 1px solid %1; border-radius: 8px; }")
                            .arg(theme_.colorScheme.outlineVariant.name()));
    auto* line = new QHBoxLayout(chip);
    line->setContentsMargins(10, 2, 2, 2);
    line->setSpacing(2);
    line->addWidget(styledLabel(qs(tag), theme_.textTheme.labelLarge, chip));
    auto* remove = new IconButton(QStringLiteral("close"), false, QStringLiteral("Remove ") + qs(tag), theme_, chip);
    remove->setIconSize(16);
    remove->setFixedSize(24, 24);
    // The chip goes with its own button: after the press has returned.
    connect(remove, &QAbstractButton::clicked, this, [this, tag] {
      QTimer::singleShot(0, this, [this, tag] { removeTag(tag); });
    });
    line->addWidget(remove);
    tagChips_->layout()->addWidget(chip);
  }
  // The empty row is hidden, so it takes no spacing between the heading and the input.
  tagChips_->setVisible(!ttrpg_.tags.empty());
}

// Blank text and tags already present are ignored, but the input is cleared in those cases as
// well. The comparison is exact after trimming, so "Boss" and "boss" are two tags.
void EventEditContent::addTag(const QString& text) {
  const std::string tag = text.trimmed().toStdString();
  if (!tag.empty() && std::find(ttrpg_.tags.begin(), ttrpg_.tags.end(), tag) == ttrpg_.tags.end()) {
    ttrpg_.tags.push_back(tag);
    ttrpg_.tagsEdited = true;
    rebuildTagChips();
    rebuildModuleSection();
  }
  if (tagInput_) tagInput_->clear();
}

// The argument must not refer to an element of ttrpg_.tags, because std::remove moves the elements
// while it compares. The chip's handler passes its own copy.
void EventEditContent::removeTag(const std::string& tag) {
  ttrpg_.tags.erase(std::remove(ttrpg_.tags.begin(), ttrpg_.tags.end(), tag), ttrpg_.tags.end());
  ttrpg_.tagsEdited = true;
  rebuildTagChips();
  rebuildModuleSection();
}

// Replaces the module section with a new one made from the event as it was passed in and the title
// as it reads at this moment. Projects of another type have no holder, so the call ends at once.
void EventEditContent::rebuildModuleSection() {
  if (!moduleHolder_) return;
  QVBoxLayout* column = sectionColumn(moduleHolder_);
  clearEditLayout(column);
  moduleSection_ = new QobTimelineSection(args_.event, title_->text(), theme_, moduleHolder_);
  column->addWidget(moduleSection_);
}

// --- answer ---

std::optional<EventEditResult> EventEditContent::result() const {
  // Reads the form without changing it. A title that is blank after trimming gives no result,
  // which confirm() takes as a reason to stay open.
  const std::string title = title_->text().trimmed().toStdString();
  if (title.empty()) return std::nullopt;
  EventEditResult r;
  r.title = title;
  r.description = description_->toPlainText().trimmed().toStdString();
  r.storyDate = dateLabel_->text().trimmed().toStdString();
  r.duration = emptyToNull(duration_->text().toStdString());
  r.plotlineId = selectedPlotlineId_;
  // Ids are selected in the order of clicks; here they are put in the order of the options, so the
  // same choice gives the same list.
  r.characterIds = selectedIdsInOptionOrder(selectedCharacterIds_, characterOptions_);
  r.locationIds = selectedIdsInOptionOrder(selectedLocationIds_, locationOptions_);
  r.linkedDocumentId = selectedDocumentId_;
  r.color = color_;
  r.isRequired = isRequired_;
  // Starts from the event's stored metadata, so keys this form does not know are carried over.
  // Metadata that is not an object is replaced by an empty one.
  Json metadata = args_.event && args_.event->metadata.is_object() ? args_.event->metadata : Json::object();
  if (isTtrpg()) {
    // A copy, since this method is const: the widgets' current text goes into the copy and the
    // form's own state stays as it is.
    TtrpgEventFields fields = ttrpg_;
    if (nodeLabel_) fields.nodeLabel = nodeLabel_->text().toStdString();
    if (gmNotes_ && fields.gmNotesEdited) fields.gmNotes = gmNotes_->toPlainText().toStdString();
    metadata = applyTtrpgMetadata(std::move(metadata), fields, title);
  }
  r.metadata = std::move(metadata);
  // The date fields are left unset unless the date is switched on and a start was picked. The end
  // date is looked at only inside this case, so there is no end without a start.
  if (useCalendarDate_ && startDate_) {
    r.year = startDate_->year;
    r.month = startDate_->month;
    r.day = startDate_->day;
    r.hour = startDate_->hour;
    if (selectedCalendar_) r.calendarSystemId = selectedCalendar_->id;
    if (hasEndDate_ && endDate_) {
      r.endYear = endDate_->year;
      r.endMonth = endDate_->month;
      r.endDay = endDate_->day;
    }
  }
  return r;
}

// With a blank title nothing happens and the form stays open. Otherwise the callback is emptied
// before it is called, so a second Enter or click finds none and one form gives one answer.
void EventEditContent::confirm() {
  auto answer = result();
  if (!answer) return;
  if (close_) std::exchange(close_, nullptr)(std::move(answer));
}

// Shares the callback with confirm(), so whichever of the two comes first settles the answer.
void EventEditContent::cancel() {
  if (close_) std::exchange(close_, nullptr)(std::nullopt);
}

// --- hosts ---

EventEditContent* showEventEditDialog(QWidget* context, EventEditArgs args, const ThemeData& theme,
                                      std::function<void(std::optional<EventEditResult>)> onDone) {
  // Without a context there is nothing to attach to: the result is null and onDone is not called.
  if (!context) return nullptr;
  if (breakpointOf(context) != Breakpoint::mobile) {
    auto* content = new EventEditContent(std::move(args), theme, false);
    // The frame takes over the content. The size limits are applied after this and before showing,
    // since the frame's size hint reads its maximum width.
    auto* frame = new EventEditDialogFrame(content, std::move(onDone));
    applyResponsiveDialogConstraints(frame, context);
    showInWindowDialog(context, frame, theme, true);
    return content;
  }
  auto* content = new EventEditContent(std::move(args), theme, true);
  auto* layer = new ModalLayer(context, nullptr, ModalLayer::Placement::bottom, theme);
  QWidget* window = context->window();
  // As wide as the window: the sheet of a phone-sized window.
  layer->setSheetSize(QWIDGETSIZE_MAX, kEventSheetInitialSize);
  // Shared with the drag handler, so each small step of a drag continues from the height the last
  // one left.
  auto fraction = std::make_shared<double>(kEventSheetInitialSize);
  // Two paths can answer for the sheet, the form's close callback and the layer's `finished`, so
  // they share one callback that is emptied on first use.
  auto done = std::make_shared<std::function<void(std::optional<EventEditResult>)>>(std::move(onDone));
  const auto answer = [done](std::optional<EventEditResult> result) {
    if (*done) std::exchange(*done, nullptr)(std::move(result));
  };
  QPointer<ModalLayer> guarded(layer);
  content->setClose([answer, guarded](std::optional<EventEditResult> result) {
    // The answer goes out before the layer is finished. The other way round, the handler of
    // `finished` below would get there first and report none for a confirmed event.
    answer(std::move(result));
    if (guarded) guarded->finish();
  });
  // Covers a sheet that ends without Save or Cancel. After one of those, the callback is already
  // empty and this does nothing.
  QObject::connect(layer, &ModalLayer::finished, layer, [answer] { answer(std::nullopt); });
  if (auto* handle = content->findChild<EventSheetHandle*>(QStringLiteral("sheetHandle"))) {
    QObject::connect(handle, &EventSheetHandle::dragged, layer, [guarded, window, fraction](int dy) {
      // The height is the divisor below, so a window without one is skipped, as is a layer that is
      // already gone.
      if (!guarded || !window || window->height() <= 0) return;
      *fraction = std::clamp(*fraction - static_cast<double>(dy) / window->height(), kEventSheetMinSize,
                             kEventSheetMaxSize);
      // Dragging down by 80 pixels in a window 800 high lowers the fraction by 0.1, within the
      // sheet's smallest and largest sizes.
      guarded->setSheetSize(QWIDGETSIZE_MAX, *fraction);
    });
  }
  layer->setContent(content);
  layer->open();
  return content;
}

}  // namespace tellwick::timeline
