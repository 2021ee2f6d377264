/*
 * Builds the two form fields that link an entry to things found by the search. Neither changes its
 * stored value itself: an edit, pick or removal goes out through onChanged_ and takes effect when
 * the owner calls setValue or setValues. That call also starts the lookup of display names, which
 * arrive by callback. Search and dialog callbacks hold a QPointer because the field may be gone by
 * then, and a picked name is stored before onChanged_ so that an owner answering at once finds it
 * in place.
 */
#include "features/ttrpg/presentation/widgets/shared/entity_picker_field.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "platform/time/timer_source.h"
#include "features/ttrpg/presentation/widgets/shared/entity_picker_dialog.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_chip_input_field.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_typing.h"

namespace tellwick::ttrpg {
namespace {

// The hit a stored value names: the one with that id, else the first whose
// name equals it, case aside.
const EntitySuggestion* resolvedHit(const EntitySuggestions& hits, const QString& value) {
  // Ids are tried over the whole list before names. For the value "orc" and the hits {id "7", name
  // "Orc"} and {id "orc", name "Grey Orc"} the second is returned, though the first comes earlier.
  // The pointer leads into hits and is valid only as long as that list is.
  for (const EntitySuggestion& hit : hits) {
    if (hit.entityId == value) return &hit;
  }
  for (const EntitySuggestion& hit : hits) {
    if (hit.displayName.compare(value, Qt::CaseInsensitive) == 0) return &hit;
  }
  return nullptr;
}

// One line cut with an ellipsis at whatever width it gets.
class PickerShownLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // A small minimum width lets the row shrink below the length of a long name, which paintEvent
  // then cuts.
  QSize minimumSizeHint() const override { return {16, QLabel::minimumSizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect r = contentsRect();
    painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
  }
};

QToolButton* pickerButton(const QString& icon, const QString& tip, const QColor& color, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(formIcon(icon, color, 20));
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  button->setAutoRaise(true);
  // A click keeps the focus where it is, so the text field's typing mode
  // does not end under the pointer.
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

QString pickerTitle(const QString& label) { return QStringLiteral("Select ") + label; }

// The field's column (its layout) with its label on top, which is returned;
// the single field's label is plain, the multi field's bold as the chip input's.
QLabel* labelledColumn(QWidget* field, const QString& label, bool bold) {
  auto* column = new QVBoxLayout(field);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  QLabel* shown = styledLabel(label, currentAppTheme().textTheme.labelMedium, field, bold, 0.8);
  shown->setTextFormat(Qt::PlainText);
  column->addWidget(shown);
  return shown;
}

}  // namespace

// ---- single field ----

EntityPickerField::EntityPickerField(EntityPickerOptions options, const std::optional<QString>& value,
                                     std::function<void(const std::optional<QString>&)> onChanged,
                                     EntitySearch onSearch, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      value_(value.value_or(QString())),
      onChanged_(std::move(onChanged)),
      onSearch_(std::move(onSearch)) {
  const ThemeData theme = currentAppTheme();
  const ColorScheme& s = theme.colorScheme;
  QLabel* label = labelledColumn(this, options_.label, false);
  auto* column = static_cast<QVBoxLayout*>(layout());

  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  modes_ = new QStackedWidget(this);
  edit_ = new QLineEdit(modes_);
  edit_->setAccessibleName(options_.label);
  validator_ = new TtrpgTypingValidator(kTtrpgLineLimit, TtrpgCharacters::any, edit_);
  edit_->setValidator(validator_);
  edit_->installEventFilter(this);
  label->setBuddy(edit_);
  // textChanged also fires for setText, so the validator follows changes made by code. The
  // textEdited handler below hears the user alone, so showing a resolved name is not reported as a
  // new value.
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) { validator_->setShownText(text); });
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // value_ is not touched here. The flag is set before reporting, so the owner's setValue leaves
    // the text under the caret alone and the field stays in text mode.
    editing_ = edit_->hasFocus();
    if (onChanged_) onChanged_(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
  });
  modes_->addWidget(edit_);
  display_ = new QFrame(modes_);
  display_->setObjectName(QStringLiteral("entityPickerDisplay"));
  display_->setStyleSheet(QStringLiteral("#entityPickerDisplay { border: 1px solid %1; border-radius: 4px; }")
                              .arg(s.outline.name()));
  auto* shownRow = new QHBoxLayout(display_);
  shownRow->setContentsMargins(12, 4, 8, 4);
  shown_ = new PickerShownLabel(display_);
  shown_->setTextFormat(Qt::PlainText);
  shown_->setObjectName(QStringLiteral("entityPickerShown"));
  shownRow->addWidget(shown_, 1);
  modes_->addWidget(display_);
  // One height for both pages, so switching modes does not move the form.
  modes_->setFixedHeight(edit_->sizeHint().height());
  row->addWidget(modes_, 1);
  browse_ = pickerButton(QStringLiteral("search"), QStringLiteral("Browse entities"), s.onSurfaceVariant, this);
  browse_->setObjectName(QStringLiteral("entityPickerBrowse"));
  connect(browse_, &QToolButton::clicked, this, &EntityPickerField::openPicker);
  row->addWidget(browse_);
  clear_ = pickerButton(QStringLiteral("clear"), QStringLiteral("Clear"), s.onSurfaceVariant, this);
  clear_->setObjectName(QStringLiteral("entityPickerClear"));
  connect(clear_, &QToolButton::clicked, this, &EntityPickerField::clearValue);
  row->addWidget(clear_);
  column->addLayout(row);
  if (!options_.caption.isEmpty()) column->addWidget(ttrpgCaption(options_.caption, this));

  setEditText(value_);
  updateMode();
  resolveDisplayName();
}

bool EntityPickerField::isDisplayMode() const { return modes_->currentWidget() == display_; }

QString EntityPickerField::shownText() const { return shown_->text(); }

void EntityPickerField::setEditText(const QString& text) {
  // setText moves the caret to the end and clears the undo history, so an equal text is left
  // alone.
  if (edit_->text() == text) return;
  validator_->setShownText(text);
  edit_->setText(text);
}

// Ends typing on a focus loss of whatever reason. If the typed "npc-7" was resolved to "Mira", the
// edit now holds "Mira" while value_ stays "npc-7". The event is passed on, as the line edit still
// has to handle it.
bool EntityPickerField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::FocusOut && editing_) {
    editing_ = false;
    // The display mode shows the resolved name; the typed text stays the value.
    if (displayName_) setEditText(*displayName_);
    updateMode();
  }
  return QWidget::eventFilter(watched, event);
}

void EntityPickerField::updateMode() {
  // An empty value keeps the text mode, as does typing. Otherwise the name shows, or the raw value
  // while there is none.
  const bool display = !value_.isEmpty() && !editing_;
  shown_->setText(displayName_.value_or(value_));
  shown_->setToolTip(shown_->text());
  modes_->setCurrentWidget(display ? display_ : static_cast<QWidget*>(edit_));
  browse_->setToolTip(display ? QStringLiteral("Change") : QStringLiteral("Browse entities"));
  browse_->setAccessibleName(browse_->toolTip());
  clear_->setVisible(display);
}

void EntityPickerField::setValue(const std::optional<QString>& value) {
  const QString next = value.value_or(QString());
  if (next == value_) return;
  const QString typed = edit_->text();
  // The text is kept while the writer types, and also if it already is the new value or the known
  // name. After a pick of "npc-7" the edit holds "Mira", which equals displayName_, so it stays.
  if (!editing_ && typed != next && (!displayName_ || typed != *displayName_)) setEditText(displayName_.value_or(next));
  value_ = next;
  updateMode();
  resolveDisplayName();
}

void EntityPickerField::resolveDisplayName() {
  // Counted up even for an empty value, so an answer still on its way for the former value is
  // dropped instead of bringing its name back.
  const int number = ++resolveNumber_;
  if (value_.isEmpty()) {
    displayName_.reset();
    if (!editing_) setEditText(QString());
    updateMode();
    return;
  }
  if (!onSearch_) return;
  const QString asked = value_;
  QPointer<EntityPickerField> self(this);
  onSearch_(asked, options_.entityTypes, [self, number, asked](std::optional<EntitySuggestions> hits) {
    // Gone, or the value changed while the search ran.
    if (!self || number != self->resolveNumber_ || self->value_ != asked) return;
    const EntitySuggestion* hit = hits ? resolvedHit(*hits, asked) : nullptr;
    if (hit) self->displayName_ = hit->displayName;
    else self->displayName_.reset();
    // Never under the writer's caret.
    if (!self->editing_) self->setEditText(hit ? hit->displayName : asked);
    self->updateMode();
  });
}

void EntityPickerField::openPicker() {
  QPointer<EntityPickerField> self(this);
  showEntityPickerDialog(this, options_.entityTypes, onSearch_, pickerTitle(options_.label),
                         [self](const std::optional<EntitySuggestion>& hit) {
                           if (!self || !hit) return;
                           // These steps precede onChanged_ because the owner may call setValue
                           // from inside it, and setValue reads the flag, the name and the text.
                           self->editing_ = false;
                           self->displayName_ = hit->displayName;
                           self->setEditText(hit->displayName);
                           if (self->onChanged_) self->onChanged_(hit->entityId);
                           // The owner may have destroyed the field in onChanged_, hence the
                           // second check. The update matters when the picked id is already the
                           // stored value, for which setValue returns early.
                           if (self) self->updateMode();
                         },
                         timers_);
}

void EntityPickerField::clearValue() {
  editing_ = false;
  setEditText(QString());
  displayName_.reset();
  // value_ keeps the old value until the owner calls setValue, which also switches back to the
  // text mode. This call comes last, so nothing here touches the field after the owner has run.
  if (onChanged_) onChanged_(std::nullopt);
}

// ---- multi field ----

MultiEntityPickerField::MultiEntityPickerField(EntityPickerOptions options, const QStringList& values,
                                               std::function<void(const QStringList&)> onChanged,
                                               EntitySearch onSearch, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      values_(values),
      onChanged_(std::move(onChanged)),
      onSearch_(std::move(onSearch)) {
  const ThemeData theme = currentAppTheme();
  const ColorScheme& s = theme.colorScheme;
  QLabel* title = labelledColumn(this, options_.label, true);
  auto* column = static_cast<QVBoxLayout*>(layout());
  chipArea_ = new QWidget(this);
  chips_ = new FlowLayout(chipArea_, 8, 8);
  chips_->setContentsMargins(0, 0, 0, 4);
  column->addWidget(chipArea_);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  edit_ = new QLineEdit(this);
  edit_->setAccessibleName(options_.label);
  edit_->setPlaceholderText(QStringLiteral("Type and press Enter, or browse"));
  validator_ = new TtrpgTypingValidator(kTtrpgLineLimit, TtrpgCharacters::any, edit_);
  edit_->setValidator(validator_);
  title->setBuddy(edit_);
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) { validator_->setShownText(text); });
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (text.contains(u',')) addFreeText(text);
  });
  connect(edit_, &QLineEdit::returnPressed, this, [this] {
    if (!edit_->text().trimmed().isEmpty()) addFreeText(edit_->text());
  });
  row->addWidget(edit_, 1);
  browse_ = new QToolButton(this);
  browse_->setObjectName(QStringLiteral("entityPickerBrowse"));
  browse_->setIcon(formIcon(QStringLiteral("search"), s.onPrimary, 20));
  browse_->setToolTip(QStringLiteral("Browse entities"));
  browse_->setAccessibleName(QStringLiteral("Browse entities"));
  browse_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 18px; padding: 6px; }")
                             .arg(s.primary.name()));
  connect(browse_, &QToolButton::clicked, this, &MultiEntityPickerField::openPicker);
  row->addWidget(browse_);
  column->addLayout(row);
  if (!options_.caption.isEmpty()) column->addWidget(ttrpgCaption(options_.caption, this));
  rebuildChips();
  resolveDisplayNames();
}

void MultiEntityPickerField::setValues(const QStringList& values) {
  const bool changed = values != values_;
  values_ = values;
  bool dropped = false;
  for (auto it = displayNames_.begin(); it != displayNames_.end();) {
    if (values_.contains(it.key())) {
      ++it;
    } else {
      it = displayNames_.erase(it);
      dropped = true;
    }
  }
  // Names can be dropped without a change in values: if the owner refuses a picked id and returns
  // the old list, the name openPicker stored for it goes here.
  if (changed || dropped) rebuildChips();
  // Runs for an unchanged list too, so values without a match are asked for again.
  resolveDisplayNames();
}

// Splits at commas, trims, and skips blanks and entries already listed. With ["Mira"] stored,
// "Orc, Mira,, Elf" reports ["Mira", "Orc", "Elf"]. The comparison is case-sensitive, so "orc"
// would be added beside "Orc". Text of nothing but commas and blanks stays in the edit.
void MultiEntityPickerField::addFreeText(const QString& text) {
  QStringList pieces;
  for (const QString& part : text.split(u',')) {
    const QString piece = part.trimmed();
    if (!piece.isEmpty()) pieces << piece;
  }
  if (pieces.isEmpty()) return;
  QStringList next = values_;
  for (const QString& piece : pieces) {
    if (!next.contains(piece)) next << piece;
  }
  edit_->clear();
  if (onChanged_) onChanged_(next);
}

void MultiEntityPickerField::openPicker() {
  QPointer<MultiEntityPickerField> self(this);
  showEntityPickerDialog(this, options_.entityTypes, onSearch_, pickerTitle(options_.label),
                         [self](const std::optional<EntitySuggestion>& hit) {
                           if (!self || !hit || self->values_.contains(hit->entityId)) return;
                           // With the name stored first, the chip shows it as soon as the owner
                           // returns the list, and no search is made for this id.
                           self->displayNames_.insert(hit->entityId, hit->displayName);
                           if (self->onChanged_) self->onChanged_(self->values_ + QStringList{hit->entityId});
                         },
                         timers_);
}

// Collects the values that still lack a name, each once, and starts a pass over them. A call
// during a running pass just sets resolveAgain_, since pass_ must not change under the index
// resolveFrom carries.
void MultiEntityPickerField::resolveDisplayNames() {
  if (resolving_) {
    resolveAgain_ = true;
    return;
  }
  pass_.clear();
  for (const QString& value : values_) {
    if (!displayNames_.contains(value) && !pass_.contains(value)) pass_ << value;
  }
  if (pass_.isEmpty() || !onSearch_) return;
  resolving_ = true;
  resolveFrom(0);
}

// Asks for one value and continues from its callback. Entries named or removed meanwhile are
// skipped: with pass_ [a, b, c] and b removed during the search for a, index 1 moves on to 2 and c
// is asked next.
void MultiEntityPickerField::resolveFrom(int index) {
  while (index < pass_.size() && (displayNames_.contains(pass_.at(index)) || !values_.contains(pass_.at(index)))) ++index;
  if (index >= pass_.size()) {
    // Must be false before the restart, or resolveDisplayNames would only set the flag again and
    // no search would follow.
    resolving_ = false;
    if (std::exchange(resolveAgain_, false)) resolveDisplayNames();
    return;
  }
  const QString asked = pass_.at(index);
  QPointer<MultiEntityPickerField> self(this);
  onSearch_(asked, options_.entityTypes, [self, index, asked](std::optional<EntitySuggestions> hits) {
    // A field that left the screen ends the pass.
    if (!self) return;
    const EntitySuggestion* hit = hits ? resolvedHit(*hits, asked) : nullptr;
    if (hit && self->values_.contains(asked)) {
      self->displayNames_.insert(asked, hit->displayName);
      self->rebuildChips();
    }
    // A value without a match does not stop the pass. If the search answers within the call, these
    // calls nest, one level per value.
    self->resolveFrom(index + 1);
  });
}

void MultiEntityPickerField::rebuildChips() {
  QStringList shown;
  for (const QString& value : values_) shown << displayNames_.value(value, value);
  // Chip i stands for values_[i], so both must keep the same order. Removal works on a copy;
  // values_ itself changes when the owner answers with setValues, which rebuilds the chips.
  fillRemovableChips(chips_, chipArea_, shown, [this](int i) {
    if (i >= values_.size()) return;
    QStringList next = values_;
    next.removeAt(i);
    if (onChanged_) onChanged_(next);
  });
  chipArea_->setVisible(!values_.isEmpty());
}

QStringList MultiEntityPickerField::chipTexts() const { return removableChipTexts(chips_); }

QList<QAbstractButton*> MultiEntityPickerField::removeButtons() const { return removableChipButtons(chips_); }

}  // namespace tellwick::ttrpg
