/*
 * Supplies the building blocks of an entry form: readers for stored JSON, input widgets that limit
 * what is typed, and a base that ties each widget to a key. A user's edit leaves its widget as a
 * signal or callback, becomes a JSON value and goes to the owner through the form's change().
 * Nothing is stored here; on refresh() the form runs a list of redraws, which read the owner's
 * data again and put it into the widgets. Text fields block their signals while they show stored
 * text, so a redraw is not reported as an edit.
 */
#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"

#include <QApplication>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "features/ttrpg/domain/ttrpg_display_label.h"
#include "features/ttrpg/presentation/widgets/shared/entity_picker_field.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_chip_input_field.h"
#include "platform/json/json_values.h"

namespace tellwick::ttrpg {
namespace {

// Keeps the wheel from changing a choice while the user only scrolls past it.
class PageWheelFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return false;
    auto* combo = static_cast<QWidget*>(watched);
    if (combo->hasFocus()) return false;
    // The combo never sees the filtered event, and since it is marked as ignored Qt offers it to
    // the parent next, which scrolls the page.
    event->ignore();
    return true;
  }
};

// The text a keystroke would put in, or none for keys that insert nothing.
std::optional<QString> typedText(const QKeyEvent* event) {
  // The event's own text for Enter is a carriage return, which the control check below would
  // reject, although the key does insert a line break.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return QStringLiteral("\n");
  const QString text = event->text();
  if (text.isEmpty() || event->modifiers().testFlag(Qt::ControlModifier)) return std::nullopt;
  // Backspace, Delete, Escape and Tab can carry control characters as text; they count as
  // inserting nothing, so they still work in a full field.
  for (const QChar c : text) {
    if (c.category() == QChar::Other_Control) return std::nullopt;
  }
  return text;
}

}  // namespace

// ---- readers ----

const Json* ttrpgStoredValue(const Json* fields, const QString& key) {
  // The result points into fields and holds only while the owner leaves that object unchanged. A
  // stored JSON null is found like other values and is not the same as a missing key.
  if (!fields || !fields->is_object()) return nullptr;
  const auto found = fields->find(key.toStdString());
  return found == fields->end() ? nullptr : &*found;
}

QString ttrpgStoredText(const Json* fields, const QString& key) { return jsonTextForm(ttrpgStoredValue(fields, key)); }

// Accepts a boolean or the words "true" and "false" in any case, with blanks around them: " TRUE "
// is true, while the number 1 or "yes" gives the fallback.
bool ttrpgStoredBool(const Json* fields, const QString& key, bool fallback) {
  const Json* value = ttrpgStoredValue(fields, key);
  if (!value) return fallback;
  if (value->is_boolean()) return value->get<bool>();
  if (value->is_string()) {
    const QString text = toQString(value->get_ref<const std::string&>()).trimmed().toLower();
    if (text == u"true") return true;
    if (text == u"false") return false;
  }
  return fallback;
}

QStringList ttrpgStoredTexts(const Json* fields, const QString& key) {
  QStringList texts;
  const Json* value = ttrpgStoredValue(fields, key);
  if (!value || !value->is_array()) return texts;
  // Every member yields a text whatever its type, so positions match the stored array.
  for (const Json& member : *value) texts << jsonTextForm(member);
  return texts;
}

std::vector<Json> ttrpgStoredRows(const Json* fields, const QString& key) {
  std::vector<Json> rows;
  const Json* value = ttrpgStoredValue(fields, key);
  if (!value || !value->is_array()) return rows;
  for (const Json& member : *value) {
    // Members that are not objects are left out, so positions can shift: in [{a}, 3, {b}] the row
    // {b} comes back at 1, not 2.
    if (member.is_object()) rows.push_back(member);
  }
  return rows;
}

TtrpgPlainTextEdit::TtrpgPlainTextEdit(int limit, QWidget* parent) : QPlainTextEdit(parent), limit_(limit) {
  // Tab leaves the field instead of being typed, so a form can be walked by keyboard.
  setTabChangesFocus(true);
}

// Tells how many characters may go in now, counting the selection as free because new text
// replaces it. With limit 100, length 98 and 5 selected it is 100 - 93 = 7. A stored text of 120
// is over the limit but is not cut: it gives 0, or 5 with 5 selected, so it can shrink but not
// grow. The result is never negative.
int TtrpgPlainTextEdit::room() const {
  // characterCount includes the document's closing paragraph mark, which is not part of the text.
  const int length = document()->characterCount() - 1;
  const int selected = static_cast<int>(textCursor().selectedText().size());
  return std::max(limit_, length) - (length - selected);
}

void TtrpgPlainTextEdit::keyPressEvent(QKeyEvent* event) {
  const std::optional<QString> text = typedText(event);
  if (text && text->size() > room()) {
    // Accepting the key without inserting it keeps it from travelling on to the parent.
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

// Pasted and dropped text both arrive here and are cut to the room left, not refused as a whole.
void TtrpgPlainTextEdit::insertFromMimeData(const QMimeData* source) {
  if (!source || !source->hasText()) return;
  const QString kept = ttrpgCutToRoom(source->text(), room());
  // An empty text is still inserted over a selection, since it replaces what is selected.
  if (!kept.isEmpty() || textCursor().hasSelection()) insertPlainText(kept);
}

// Text composed with an input method arrives here and not as ordinary key presses, so the limit
// has to be applied again.
void TtrpgPlainTextEdit::inputMethodEvent(QInputMethodEvent* event) {
  const QString commit = event->commitString();
  const int space = room();
  if (commit.size() <= space) {
    QPlainTextEdit::inputMethodEvent(event);
    return;
  }
  // The event's commit text is replaced in a copy that keeps the preedit text, attributes and
  // replacement range, so the composition goes on as before.
  QInputMethodEvent cut(event->preeditString(), event->attributes());
  cut.setCommitString(ttrpgCutToRoom(commit, space), event->replacementStart(), event->replacementLength());
  QPlainTextEdit::inputMethodEvent(&cut);
}

// ---- text field ----

TtrpgTextField::TtrpgTextField(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  QLabel* label = nullptr;
  if (!options_.labelInside) {
    label = label_ = styledLabel(options_.label, theme.textTheme.labelMedium, this, false, 0.8);
    label->setTextFormat(Qt::PlainText);
    column->addWidget(label);
  }
  // With the label inside and no hint, the placeholder is the only visible place for the label.
  const QString hint = options_.labelInside && options_.hint.isEmpty() ? options_.label : options_.hint;
  if (options_.multiline) {
    plain_ = new TtrpgPlainTextEdit(options_.limit, this);
    plain_->setPlaceholderText(hint);
    plain_->setAccessibleName(options_.label);
    const int line = QFontMetrics(plain_->font()).lineSpacing();
    // Frame and document margin are added at top and bottom, so whole lines fit. With 16-pixel
    // lines, 3 minimum lines, a frame of 1 and a margin of 4 the minimum is 48 + 10 = 58.
    const int frame = 2 * (plain_->frameWidth() + static_cast<int>(plain_->document()->documentMargin()));
    plain_->setMinimumHeight(line * options_.minLines + frame);
    plain_->setMaximumHeight(line * options_.maxLines + frame);
    // This editor has no signal for user edits alone; textChanged also fires for changes made by
    // code, which is why showStored must block it.
    connect(plain_, &QPlainTextEdit::textChanged, this, &TtrpgTextField::userEdited);
    column->addWidget(plain_);
    if (label) label->setBuddy(plain_);
  } else {
    line_ = new QLineEdit(this);
    line_->setPlaceholderText(hint);
    line_->setAccessibleName(options_.label);
    validator_ = new TtrpgTypingValidator(options_.limit, options_.characters, line_);
    line_->setValidator(validator_);
    connect(line_, &QLineEdit::textChanged, this, [this](const QString& text) { validator_->setShownText(text); });
    connect(line_, &QLineEdit::textEdited, this, &TtrpgTextField::userEdited);
    column->addWidget(line_);
    if (label) label->setBuddy(line_);
  }
  // Only a field with a rule has a message line: a form of many levels has
  // hundreds of fields.
  if (options_.requiredMessage.isEmpty()) return;
  error_ = styledLabel({}, theme.textTheme.bodySmall, this);
  error_->setTextFormat(Qt::PlainText);
  error_->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colorScheme.error.name()));
  error_->setObjectName(QStringLiteral("fieldMessage"));
  error_->hide();
  column->addWidget(error_);
}

TtrpgTextField::Options TtrpgTextField::line(const QString& label, const QString& hint, int limit,
                                             TtrpgCharacters characters, bool labelInside) {
  Options options;
  options.labelInside = labelInside;
  options.label = label;
  options.hint = hint;
  options.limit = limit;
  options.characters = characters;
  return options;
}

// The constructor makes exactly one of line_ and plain_, so the other is null for the widget's
// whole life.
QWidget* TtrpgTextField::editor() const { return line_ ? static_cast<QWidget*>(line_) : plain_; }

QString TtrpgTextField::text() const { return line_ ? line_->text() : plain_->toPlainText(); }

void TtrpgTextField::showStored(const QString& text) {
  // Setting the same text again would move the caret and clear the undo history while the user
  // types.
  if (this->text() == text) return;
  if (line_) {
    const QSignalBlocker blocker(line_);
    // The blocked textChanged cannot tell the validator, so it is told by hand, before the new
    // text is set.
    validator_->setShownText(text);
    line_->setText(text);
    // setText leaves the caret at the end; moving it to the front shows the start of a long text.
    line_->setCursorPosition(0);
  } else {
    const QSignalBlocker blocker(plain_);
    plain_->setPlainText(text);
  }
}

std::optional<qint64> TtrpgTextField::integerValue() const { return readIntText(text()); }

std::optional<double> TtrpgTextField::decimalValue() const { return readDecimalText(text()); }

// Without a label above the field, the placeholder follows the new label only if no hint was
// given, since a hint takes that place.
void TtrpgTextField::setLabel(const QString& label) {
  options_.label = label;
  if (label_) label_->setText(label);
  else if (options_.hint.isEmpty()) line_ ? line_->setPlaceholderText(label) : plain_->setPlaceholderText(label);
  editor()->setAccessibleName(label);
}

// isHidden asks about the message itself, so it is also reported while the form around it is not
// on screen yet.
QString TtrpgTextField::errorText() const { return !error_ || error_->isHidden() ? QString() : error_->text(); }

// Returns true only for a field with a required message whose text is empty or just blanks. It
// does not take a message away; the next edit does that.
bool TtrpgTextField::markIfBlank() {
  if (!error_ || !text().trimmed().isEmpty()) return false;
  error_->setText(options_.requiredMessage);
  error_->show();
  return true;
}

void TtrpgTextField::userEdited() {
  const QString now = text();
  if (error_) {
    error_->setText(options_.requiredMessage);
    // The message follows each edit: clearing the field shows it and the first visible character
    // hides it.
    error_->setVisible(now.trimmed().isEmpty());
  }
  // The text goes out as typed, untrimmed, even while the message is shown.
  emit edited(now);
}

void ttrpgKeepWheelForPage(QComboBox* combo) {
  // A combo box takes focus from the wheel by default, which would make the filter step aside at
  // the first turn; StrongFocus leaves only click and Tab.
  combo->setFocusPolicy(Qt::StrongFocus);
  // The combo is the filter's parent, so the filter is deleted with it.
  combo->installEventFilter(new PageWheelFilter(combo));
}

// ---- choice list ----

TtrpgChoiceField::TtrpgChoiceField(const QString& label, const QStringList& choices, QWidget* parent,
                                   bool displayLabels)
    : QWidget(parent) {
  std::vector<DropDownField::Item> items;
  // Only the shown words change with displayLabels; the value reported and stored stays the raw
  // choice.
  for (const QString& choice : choices) items.push_back({displayLabels ? ttrpgDisplayLabel(choice) : choice, choice});
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  field_ = new DropDownField(label, {}, items, this);
  ttrpgKeepWheelForPage(field_->comboBox());
  column->addWidget(field_);
  connect(field_, &DropDownField::chosen, this, [this](const QVariant& value) {
    // An invalid value stands for no choice and is not reported.
    if (value.isValid()) emit picked(value.toString());
  });
}

void TtrpgChoiceField::showStored(const Json* value) {
  // A missing value or one that is not a string is shown as no choice.
  field_->setCurrentValue(value && value->is_string() ? QVariant(toQString(value->get_ref<const std::string&>()))
                                                      : QVariant());
}

QString TtrpgChoiceField::currentChoice() const { return field_->currentValue().toString(); }

// ---- collapsible section ----

TtrpgCollapsibleSection::TtrpgCollapsibleSection(const QString& title, std::function<bool()> openAtFirstShow,
                                                 QWidget* parent)
    : QWidget(parent), openAtFirstShow_(std::move(openAtFirstShow)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  header_ = new QToolButton(this);
  header_->setText(title);
  header_->setCheckable(true);
  header_->setAutoRaise(true);
  header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  header_->setArrowType(Qt::RightArrow);
  column->addWidget(header_);
  content_ = new QWidget(this);
  contentLayout_ = new QVBoxLayout(content_);
  contentLayout_->setContentsMargins(0, 0, 0, 0);
  contentLayout_->setSpacing(12);
  content_->hide();
  column->addWidget(content_);
  // Clicks and setOpen both end up here through the button's checked state, so content and arrow
  // cannot disagree with it.
  connect(header_, &QToolButton::toggled, this, [this](bool open) {
    content_->setVisible(open);
    header_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
  });
}

bool TtrpgCollapsibleSection::isOpen() const { return header_->isChecked(); }

void TtrpgCollapsibleSection::setOpen(bool open) {
  // Set even when the state does not change, so a setOpen(false) before the first show also keeps
  // openAtFirstShow_ from being asked.
  decided_ = true;
  header_->setChecked(open);
}

void TtrpgCollapsibleSection::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Whether to start open is asked as late as the first show. Later shows stop here and keep what
  // the user last chose.
  if (decided_) return;
  setOpen(openAtFirstShow_ ? openAtFirstShow_() : false);
}

// Gives the part of the widget, in its own coordinates, that its ancestors do not clip. A widget
// 100 wide and 400 high at y -150 in a parent of 100 by 200 gives y 150 to 350. Scrolled fully
// out, the result is empty. Widgets lying on top are not considered.
QRect ttrpgAreaInView(const QWidget* widget) {
  QRect area = widget->rect();
  QPoint offset;
  for (const QWidget* w = widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
    offset += w->pos();
    // offset is the widget's position within this parent, so shifting the parent's rectangle back
    // by it puts both in the widget's coordinates.
    area &= w->parentWidget()->rect().translated(-offset);
  }
  return area;
}

// Binds to the nearest scroll area above the widget, so call it once the widget sits in its page.
// Only vertical scrolling is reported. With no such area it returns false and scrolled is never
// called.
bool ttrpgOnEnclosingScroll(QWidget* widget, std::function<void()> scrolled) {
  for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
      // With widget as the context, the connection ends when the widget is destroyed.
      QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, widget, std::move(scrolled));
      return true;
    }
  }
  return false;
}

TtrpgHiddenWhileAdding::TtrpgHiddenWhileAdding(QWidget* box, bool adding) {
  // Hiding a box that holds the focus would take the focus away. A box that is not visible is
  // skipped too, or the destructor would show one that was hidden before.
  if (!adding || !box || !box->isVisible() || box->isAncestorOf(QApplication::focusWidget())) return;
  box_ = box;
  box_->hide();
}

TtrpgHiddenWhileAdding::~TtrpgHiddenWhileAdding() {
  // box_ is set only if the constructor did the hiding.
  if (box_) box_->show();
}

QLabel* ttrpgHeading(const QString& text, QWidget* parent) {
  QLabel* label = styledLabel(text, currentAppTheme().textTheme.titleSmall, parent, true);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QWidget* ttrpgSectionHeading(const QString& title, const QString& addLabel, std::function<void()> onAdd,
                             QWidget* parent) {
  const ThemeData theme = currentAppTheme();
  auto* heading = new QWidget(parent);
  auto* row = new QHBoxLayout(heading);
  row->setContentsMargins(0, 0, 0, 0);
  QLabel* label = styledLabel(title, theme.textTheme.titleSmall, heading, true);
  label->setTextFormat(Qt::PlainText);
  // The stretch gives the title all spare width and pushes the button to the far edge.
  row->addWidget(label, 1);
  auto* add = new QPushButton(formIcon(QStringLiteral("add"), theme.colorScheme.primary, 18), addLabel, heading);
  add->setFlat(true);
  QObject::connect(add, &QPushButton::clicked, heading, [onAdd = std::move(onAdd)] {
    if (onAdd) onAdd();
  });
  row->addWidget(add);
  return heading;
}

// ---- the form base ----

TtrpgEntryForm::TtrpgEntryForm(const CompendiumFormInputs& inputs, QWidget* parent)
    : QWidget(parent), inputs_(inputs), column_(new QVBoxLayout(this)) {
  column_->setContentsMargins(0, 8, 0, 0);
  column_->setSpacing(12);
}

const Json* TtrpgEntryForm::stored(const QString& key) const { return ttrpgStoredValue(inputs_.customFields, key); }

// Passes the value on without storing it; stored() shows it only after the owner has put it into
// customFields.
void TtrpgEntryForm::change(const QString& key, const Json& value) {
  if (inputs_.onFieldChanged) inputs_.onFieldChanged(key, value);
}

void TtrpgEntryForm::refresh() {
  // Redraws run in the order the fields were added. None may add a field, as that would grow the
  // list during the walk.
  for (const auto& redraw : redraws_) redraw();
}

// Runs the redraw once right away, so the field must be complete by then, and keeps it for each
// refresh(). Redraws hold plain pointers, so a field added here must live as long as the form.
void TtrpgEntryForm::onRefresh(std::function<void()> redraw) {
  redraw();
  redraws_.push_back(std::move(redraw));
}

// Fields are found by object name, which is the key they were added under; an unknown key gives
// null.
TtrpgTextField* TtrpgEntryForm::textField(const QString& key) const { return findChild<TtrpgTextField*>(key); }

TtrpgChoiceField* TtrpgEntryForm::choiceField(const QString& key) const { return findChild<TtrpgChoiceField*>(key); }

TtrpgTextField* TtrpgEntryForm::addTextField(const QString& key, const QString& label, const QString& hint,
                                             QBoxLayout* into) {
  TtrpgTextField::Options options;
  options.label = label;
  options.hint = hint;
  return addField(key, std::move(options), into);
}

TtrpgTextField* TtrpgEntryForm::addMultilineField(const QString& key, const QString& label, const QString& hint,
                                                  int minLines, int maxLines, QBoxLayout* into) {
  TtrpgTextField::Options options;
  options.label = label;
  options.hint = hint;
  options.limit = kTtrpgTextLimit;
  options.multiline = true;
  options.minLines = minLines;
  options.maxLines = maxLines;
  return addField(key, std::move(options), into);
}

TtrpgTextField* TtrpgEntryForm::addField(const QString& key, TtrpgTextField::Options options, QBoxLayout* into,
                                         std::function<Json(const QString&)> toValue) {
  auto* field = new TtrpgTextField(std::move(options), this);
  field->setObjectName(key);
  // In a given layout the fields share the width through their stretch; in the form's own column
  // each takes its natural height.
  if (into) into->addWidget(field, 1);
  else column_->addWidget(field);
  connect(field, &TtrpgTextField::edited, this, [this, key, toValue = std::move(toValue)](const QString& text) {
    // Without toValue the text is stored as a JSON string, even if it looks like a number.
    change(key, toValue ? toValue(text) : Json(text.toStdString()));
  });
  onRefresh([this, field, key] { field->showStored(ttrpgStoredText(inputs_.customFields, key)); });
  return field;
}

TtrpgChoiceField* TtrpgEntryForm::addChoiceField(const QString& key, const QString& label, const QStringList& choices,
                                                 QBoxLayout* into, bool displayLabels) {
  auto* field = new TtrpgChoiceField(label, choices, this, displayLabels);
  field->setObjectName(key);
  (into ? into : column_)->addWidget(field);
  connect(field, &TtrpgChoiceField::picked, this,
          [this, key](const QString& choice) { change(key, Json(choice.toStdString())); });
  onRefresh([this, field, key] { field->showStored(stored(key)); });
  return field;
}

SwitchRow* TtrpgEntryForm::addSwitchRow(const QString& key, const QString& title, const QString& subtitle,
                                        bool fallback, QBoxLayout* into) {
  auto* row = new SwitchRow(title, subtitle, {}, fallback, this);
  row->setObjectName(key);
  (into ? into : column_)->addWidget(row);
  connect(row, &SwitchRow::toggled, this, [this, key](bool on) { change(key, Json(on)); });
  onRefresh([this, row, key, fallback] {
    const Json* value = stored(key);
    // A missing key shows the fallback, but a stored value counts as on only when it is the
    // boolean true.
    row->setChecked(!value ? fallback : value->is_boolean() && value->get<bool>());
  });
  return row;
}

TtrpgChipInputField* TtrpgEntryForm::addChipField(const QString& key, const QString& label, const QString& caption,
                                                  QBoxLayout* into) {
  auto* chips = new TtrpgChipInputField(
      label, ttrpgStoredTexts(inputs_.customFields, key),
      [this, key](const QStringList& values) {
        // Starting from an array makes an emptied chip list go out as [] and not as null.
        Json list = Json::array();
        for (const QString& value : values) list.push_back(value.toStdString());
        change(key, list);
      },
      caption, 50, this);
  chips->setObjectName(key);
  (into ? into : column_)->addWidget(chips);
  onRefresh([this, chips, key] { chips->setValues(ttrpgStoredTexts(inputs_.customFields, key)); });
  return chips;
}

EntityPickerField* TtrpgEntryForm::addEntityPicker(const QString& key, const QString& label, const QStringList& kinds,
                                                   const QString& caption, QBoxLayout* into) {
  // A missing key means no link. Clearing the picker does not bring that state back: it writes an
  // empty string under the key.
  const auto storedLink = [this, key]() -> std::optional<QString> {
    if (!stored(key)) return std::nullopt;
    return ttrpgStoredText(inputs_.customFields, key);
  };
  auto* picker = new EntityPickerField(
      {label, kinds, caption}, storedLink(),
      [this, key](const std::optional<QString>& value) { change(key, Json(value.value_or(QString()).toStdString())); },
      inputs_.searchEntities, this);
  picker->setObjectName(key);
  (into ? into : column_)->addWidget(picker);
  // The picker was built with the stored link, so its redraw is only kept for later and not run
  // now.
  redraws_.push_back([picker, storedLink] { picker->setValue(storedLink()); });
  return picker;
}

// This list does not go through change(): values is read now and at each refresh(), so it must not
// be null and must outlive the form's use of it, and onChanged is the caller's own way to update
// it.
MultiEntityPickerField* TtrpgEntryForm::addMultiEntityPicker(const QString& key, const QString& label,
                                                             const QStringList& kinds, const QString& caption,
                                                             const QStringList* values,
                                                             std::function<void(const QStringList&)> onChanged) {
  auto* picker = new MultiEntityPickerField({label, kinds, caption}, *values, std::move(onChanged),
                                            inputs_.searchEntities, this);
  picker->setObjectName(key);
  column_->addWidget(picker);
  redraws_.push_back([picker, values] { picker->setValues(*values); });
  return picker;
}

EntityPickerField* TtrpgEntryForm::entityPicker(const QString& key) const { return findChild<EntityPickerField*>(key); }

MultiEntityPickerField* TtrpgEntryForm::multiEntityPicker(const QString& key) const {
  return findChild<MultiEntityPickerField*>(key);
}

TtrpgChipInputField* TtrpgEntryForm::chipField(const QString& key) const {
  return findChild<TtrpgChipInputField*>(key);
}

}  // namespace tellwick::ttrpg
