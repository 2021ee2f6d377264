/*
 * Puts a value into a line edit it does not own; the last value given is remembered even when no
 * text is written, so repeating it leaves newer typing alone.
 */
#include "core/widgets/synced_line_edit.h"

#include <QLineEdit>

namespace tellwick {

SyncedLineEdit::SyncedLineEdit(QLineEdit* field, const QString& initial) : field_(field), previous_(initial) {
  field_->setText(initial);
}

void SyncedLineEdit::update(const QString& value) {
  if (value != previous_ && value != field_->text()) field_->setText(value);
  previous_ = value;
}

void SyncedLineEdit::updateFromFieldOnly(QLineEdit* field, const QString& value) {
  if (value != field->text()) field->setText(value);
}

}  // namespace tellwick
