#pragma once

// A text field that shows a value its view is given again after every edit
// (the edit goes up, the new settings come back down). The field's text is
// replaced only when the value really changed and is not what the field
// already shows, so the user's own typing is never overwritten by its echo
// and the caret stays where it is.

#include <QString>

class QLineEdit;

namespace tellwick {

class SyncedLineEdit {
 public:
  // Shows `initial`.
  SyncedLineEdit(QLineEdit* field, const QString& initial);

  // Replaces the text when `value` differs from the value last given and
  // from the field's text.
  void update(const QString& value);
  // Compares with the field only, whatever was given before.
  static void updateFromFieldOnly(QLineEdit* field, const QString& value);

  QLineEdit* field() const { return field_; }

 private:
  QLineEdit* field_;
  QString previous_;
};

}  // namespace tellwick
