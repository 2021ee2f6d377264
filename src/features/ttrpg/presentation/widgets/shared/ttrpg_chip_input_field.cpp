/*
 * Shows texts as removable chips and turns typing or a remove click into a whole new list for the
 * owner. Typed text passes through one filter that picks the parts worth adding; these are
 * appended to a copy of values_ and reported, while values_ and the chips stay as they are. After
 * construction both change only when a list comes in through setValues, so an owner that does not
 * answer leaves the old chips on screen. The free functions at the end draw and read a chip row
 * without knowing this class.
 */
#include "features/ttrpg/presentation/widgets/shared/ttrpg_chip_input_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_typing.h"

namespace tellwick::ttrpg {

TtrpgChipInputField::TtrpgChipInputField(const QString& label, const QStringList& values,
                                         std::function<void(const QStringList&)> onChanged, const QString& caption,
                                         int maxLength, QWidget* parent)
    : QWidget(parent), values_(values), onChanged_(std::move(onChanged)), maxLength_(maxLength) {
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  // The label heads its own chips: above it they read as the field before's.
  QLabel* title = styledLabel(label, theme.textTheme.labelMedium, this, false, 0.8);
  title->setTextFormat(Qt::PlainText);
  column->addWidget(title);
  chipArea_ = new QWidget(this);
  chips_ = new FlowLayout(chipArea_, 8, 8);
  chips_->setContentsMargins(0, 0, 0, 4);
  column->addWidget(chipArea_);
  field_ = new QLineEdit(this);
  field_->setAccessibleName(label);
  field_->setPlaceholderText(QStringLiteral("Type and press Enter or comma to add"));
  validator_ = new TtrpgTypingValidator(maxLength_, TtrpgCharacters::any, field_);
  field_->setValidator(validator_);
  title->setBuddy(field_);
  column->addWidget(field_);
  if (!caption.isEmpty()) column->addWidget(ttrpgCaption(caption, this));
  // textChanged also fires for changes made by code, such as clear(), so the validator is told of
  // those too.
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) { validator_->setShownText(text); });
  // textEdited fires for the user's edits only, so the clear() in onTextEdited does not call it
  // again.
  connect(field_, &QLineEdit::textEdited, this, &TtrpgChipInputField::onTextEdited);
  connect(field_, &QLineEdit::returnPressed, this, &TtrpgChipInputField::addFromText);
  rebuildChips();
}

void TtrpgChipInputField::setValues(const QStringList& values) {
  // An equal list keeps the chips, and with them any focus on a remove button.
  if (values == values_) return;
  values_ = values;
  rebuildChips();
}

// With "fire" already a chip, " fire, ice,,Fire" gives "ice" and "Fire": the first part is known
// and the third is empty. Rejected parts are dropped without a message.
QStringList TtrpgChipInputField::newTexts(const QString& text) const {
  QStringList texts;
  for (const QString& part : text.split(u',')) {
    const QString candidate = part.trimmed();
    // The length is measured after trimming, so blanks around a text do not count against the
    // limit.
    if (candidate.isEmpty() || candidate.size() > maxLength_ || values_.contains(candidate)) continue;
    texts << candidate;
  }
  return texts;
}

void TtrpgChipInputField::onTextEdited(const QString& text) {
  // Without a comma the text is still being typed and waits for Enter.
  if (!text.contains(u',')) return;
  const QStringList texts = newTexts(text);
  // When no part is new, the text stays in the field, comma included, for the user to go on
  // editing.
  if (texts.isEmpty()) return;
  const QStringList next = values_ + texts;
  // The field is emptied before the owner is called, so text that a callback puts there is not
  // wiped afterwards. Rejected parts go with the rest.
  field_->clear();
  if (onChanged_) onChanged_(next);
}

void TtrpgChipInputField::addFromText() {
  const QStringList texts = newTexts(field_->text());
  if (!texts.isEmpty()) {
    const QStringList next = values_ + texts;
    field_->clear();
    if (onChanged_) onChanged_(next);
  }
  field_->setFocus(Qt::OtherFocusReason);
}

void TtrpgChipInputField::rebuildChips() {
  fillRemovableChips(chips_, chipArea_, values_, [this](int i) {
    QStringList next = values_;
    // The index dates from when the chip was drawn, but values_ is read at the click, so an index
    // past its end is ignored.
    if (i >= next.size()) return;
    next.removeAt(i);
    if (onChanged_) onChanged_(next);
  });
  // Hidden when empty, so that it takes up no space between the label and the field.
  chipArea_->setVisible(!values_.isEmpty());
}

QStringList TtrpgChipInputField::chipTexts() const { return removableChipTexts(chips_); }

QList<QAbstractButton*> TtrpgChipInputField::removeButtons() const { return removableChipButtons(chips_); }

void fillRemovableChips(FlowLayout* chips, QWidget* area, const QStringList& shown,
                        const std::function<void(int)>& onRemove) {
  // A chip's own remove button may be what asked for this rebuild.
  while (QLayoutItem* item = chips->takeAt(0)) {
    if (QWidget* chip = item->widget()) {
      // deleteLater leaves the chip on screen until the event loop runs again, so it is hidden
      // now.
      chip->hide();
      chip->deleteLater();
    }
    // takeAt hands the layout item to the caller; deleting it does not delete the chip widget.
    delete item;
  }
  const ThemeData theme = currentAppTheme();
  const ColorScheme& s = theme.colorScheme;
  for (int i = 0; i < shown.size(); ++i) {
    auto* chip = new QFrame(area);
    chip->setObjectName(QStringLiteral("ttrpgChip"));
    chip->setStyleSheet(QStringLiteral("#ttrpgChip { background: %1; border: 1px solid %2; border-radius: 8px; }")
                            .arg(s.surfaceContainerLow.name(), s.outlineVariant.name()));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(12, 2, 4, 2);
    row->setSpacing(4);
    auto* text = new QLabel(shown.at(i), chip);
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("chipText"));
    row->addWidget(text);
    auto* remove = new QToolButton(chip);
    remove->setObjectName(QStringLiteral("chipRemove"));
    remove->setToolTip(QStringLiteral("Remove"));
    remove->setAccessibleName(QStringLiteral("Remove ") + shown.at(i));
    remove->setIcon(formIcon(QStringLiteral("close"), s.onSurfaceVariant, 16));
    remove->setAutoRaise(true);
    // Each button keeps its own copy of onRemove and the index it was drawn with, which holds
    // because the row is redrawn as a whole.
    QObject::connect(remove, &QToolButton::clicked, area, [onRemove, i] { onRemove(i); });
    row->addWidget(remove);
    chips->addWidget(chip);
  }
}

// Reads the layout and not the area's children, because replaced chips stay children until their
// deferred deletion. The label is found by name, so the layout may hold only chips made by
// fillRemovableChips.
QStringList removableChipTexts(FlowLayout* chips) {
  QStringList texts;
  for (int i = 0; i < chips->count(); ++i) {
    if (QWidget* chip = chips->itemAt(i)->widget()) texts << chip->findChild<QLabel*>(QStringLiteral("chipText"))->text();
  }
  return texts;
}

// Buttons come in chip order. A redraw marks them for deletion, so fetch them anew after each
// change.
QList<QAbstractButton*> removableChipButtons(FlowLayout* chips) {
  QList<QAbstractButton*> buttons;
  for (int i = 0; i < chips->count(); ++i) {
    if (QWidget* chip = chips->itemAt(i)->widget()) buttons << chip->findChild<QToolButton*>(QStringLiteral("chipRemove"));
  }
  return buttons;
}

}  // namespace tellwick::ttrpg
