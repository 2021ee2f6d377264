#pragma once

// The dialogs of the settings screen: a title, paragraphs or one text
// field, and a row of buttons, shown inside the window over a scrim.

#include "core/widgets/home_dialog.h"

class QLineEdit;

namespace tellwick::settings {

class SettingsDialog : public projects::HomeDialog {
  Q_OBJECT

 public:
  explicit SettingsDialog(const QString& title, QWidget* parent = nullptr);

  QLabel* addParagraph(const QString& text);
  // An outlined field with its caption above it.
  QLineEdit* addField(const QString& label, const QString& hint, const QString& text);
};

// Shows the dialog over `context`'s window; it deletes itself once done.
void showSettingsDialog(QWidget* context, SettingsDialog* dialog);

// The dialog open over `context`'s window, if any (tests).
SettingsDialog* openSettingsDialog(const QWidget* context);

}  // namespace tellwick::settings
