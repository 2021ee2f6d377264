/*
 * Fills the settings dialogs on top of the shared home dialog. Each helper appends to the same
 * body layout, so the order of the calls is the order on screen, and the widgets it returns belong
 * to the dialog. A caller fills the dialog first and then shows it over the window of a context
 * widget.
 */
#include "features/settings/presentation/settings_dialog.h"

#include "core/widgets/home_style.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tellwick::settings {

SettingsDialog::SettingsDialog(const QString& title, QWidget* parent)
    : projects::HomeDialog(currentAppTheme(), parent) {
  setTitle(title);
  setObjectName(QStringLiteral("settingsDialog"));
  setMinimumWidth(400);
  setMaximumWidth(560);
}

QLabel* SettingsDialog::addParagraph(const QString& text) {
  auto* paragraph = new QLabel(text, this);
  paragraph->setTextFormat(Qt::PlainText);
  paragraph->setWordWrap(true);
  bodyLayout()->addWidget(paragraph);
  return paragraph;
}

QLineEdit* SettingsDialog::addField(const QString& label, const QString& hint, const QString& text) {
  addFieldLabel(label);
  auto* field = new QLineEdit(text, this);
  field->setPlaceholderText(hint);
  // The caption is a separate label, so the field is given its name directly.
  field->setAccessibleName(label);
  bodyLayout()->addWidget(field);
  return field;
}

void showSettingsDialog(QWidget* context, SettingsDialog* dialog) {
  projects::showHomeDialog(context, dialog, dialog->theme());
}

SettingsDialog* openSettingsDialog(const QWidget* context) {
  if (!context || !context->window()) return nullptr;
  // The search covers the whole window, and the visibility check passes over dialogs that are
  // hidden but not yet deleted.
  for (SettingsDialog* dialog : context->window()->findChildren<SettingsDialog*>()) {
    if (dialog->isVisible()) return dialog;
  }
  return nullptr;
}

}  // namespace tellwick::settings
