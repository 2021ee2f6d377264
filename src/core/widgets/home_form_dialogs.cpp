/*
 * Provides a two-field form and a confirmation question on top of HomeDialog, with functions that
 * open them for particular tasks. Each such function fills in the wording, builds the dialog,
 * connects its result signal to the caller's callback and hands it to showHomeDialog. The form
 * emits its texts untrimmed, and the connecting lambdas trim them before the callback sees them. A
 * result is emitted only after the dialog has been accepted, so cancelling reaches no callback.
 */
#include "core/widgets/home_form_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/utils/responsive.h"
#include "core/widgets/home_style.h"

namespace tellwick::projects {

namespace {

// Spaces alone count as nothing: "  " gives no value, while " a " gives "a".
std::optional<QString> absentWhenEmpty(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

}  // namespace

TwoFieldDialog::TwoFieldDialog(const TwoFieldDialogSetup& setup, const ThemeData& theme, QWidget* parent)
    : HomeDialog(theme, parent) {
  setTitle(setup.title);
  addFieldLabel(setup.firstLabel);
  first_ = new QLineEdit(this);
  first_->setPlaceholderText(setup.firstHint);
  first_->setText(setup.firstText);
  // The caption is a separate label with no link to the field, so the field carries the same text
  // for screen readers.
  first_->setAccessibleName(setup.firstLabel);
  first_->setMinimumHeight(44);
  bodyLayout()->addWidget(first_);
  bodyLayout()->addSpacing(8);
  addFieldLabel(setup.secondLabel);
  // Starts one line high, grows to two, and reports Enter as done.
  second_ = new DoneTextEdit(1, 2, true, this);
  second_->setPlaceholderText(setup.secondHint);
  second_->setPlainText(setup.secondText);
  second_->setAccessibleName(setup.secondLabel);
  bodyLayout()->addWidget(second_);

  cancel_ = addTextButton(QStringLiteral("Cancel"));
  confirm_ = addFilledButton(setup.confirmText);
  // Run once by hand because the initial text was set before the connection below; a prefilled
  // name must enable the button and an empty one disable it.
  auto refresh = [this] { confirm_->setEnabled(!first_->text().trimmed().isEmpty()); };
  refresh();
  connect(first_, &QLineEdit::textChanged, this, refresh);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(confirm_, &QPushButton::clicked, this, &TwoFieldDialog::submit);
  connect(second_, &DoneTextEdit::done, this, &TwoFieldDialog::submit);
  // Copied because setup is only a reference and may be gone by the time Enter is pressed.
  const bool firstSubmits = setup.firstSubmits;
  connect(first_, &QLineEdit::returnPressed, this, [this, firstSubmits] {
    if (firstSubmits) submit();
    else second_->setFocus(Qt::TabFocusReason);
  });
  // The dialog is not on screen yet while it is being constructed, so focus waits for the next
  // turn of the event loop. The field may have been destroyed by then, hence the guarded pointer.
  QTimer::singleShot(0, first_, [field = QPointer<QLineEdit>(first_)] {
    if (field) field->setFocus(Qt::OtherFocusReason);
  });
}

void TwoFieldDialog::submit() {
  // Enter in either field can get here without the confirm button, so its disabled state is not
  // enough. With a blank first field nothing happens and the dialog stays open.
  if (first_->text().trimmed().isEmpty()) return;
  // Both texts are read before accept() and emitted after it, so listeners run with the dialog
  // already closed and may open another. Code reacting to accept() must not delete the dialog at
  // once, as the signal is still to be emitted.
  const QString first = first_->text();
  const QString second = second_->toPlainText();
  accept();
  emit submitted(first, second);
}

ConfirmDialog::ConfirmDialog(const QString& title, const QString& message, const QString& confirmText,
                             const ThemeData& theme, QWidget* parent)
    : HomeDialog(theme, parent) {
  setTitle(title);
  message_ = new QLabel(message, this);
  // The message can contain a name typed by the user; as plain text, any markup in it is shown
  // literally.
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(true);
  message_->setFont(homeFont(theme.textTheme.bodyMedium));
  setForeground(message_, resolvedScheme(theme).onSurfaceVariant);
  bodyLayout()->addWidget(message_);
  cancel_ = addTextButton(QStringLiteral("Cancel"));
  confirm_ = addDestructiveButton(confirmText);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Closes first and emits second, in the same order as TwoFieldDialog::submit.
  connect(confirm_, &QPushButton::clicked, this, [this] {
    accept();
    emit confirmed();
  });
  setMinimumWidth(280);
  setMaximumWidth(560);
}

QString ConfirmDialog::message() const { return message_->text(); }

// Moves focus to Cancel on every show, so pressing Space straight away cancels and does not
// delete.
void ConfirmDialog::showEvent(QShowEvent* event) {
  HomeDialog::showEvent(event);
  cancel_->setFocus(Qt::OtherFocusReason);
}

// The first text stays empty, so Create starts disabled, and the second label keeps its default
// from the setup struct. onCreate must hold a function, as it is called without a check.
TwoFieldDialog* showCreateSeriesDialog(QWidget* context, const ThemeData& theme,
                                       std::function<void(const QString&, const std::optional<QString>&)> onCreate) {
  TwoFieldDialogSetup setup;
  setup.title = QStringLiteral("New Series");
  setup.firstLabel = QStringLiteral("Series name");
  setup.firstHint = QStringLiteral("e.g. The Stormlight Archive");
  setup.secondHint = QStringLiteral("A brief description of the series");
  setup.confirmText = QStringLiteral("Create");
  auto* dialog = new TwoFieldDialog(setup, theme);
  applyResponsiveDialogConstraints(dialog, context);
  // With context as the receiver, the connection ends when context is destroyed, so the callback
  // never runs for a widget that is gone.
  QObject::connect(dialog, &TwoFieldDialog::submitted, context,
                   [onCreate = std::move(onCreate)](const QString& name, const QString& description) {
                     onCreate(name.trimmed(), absentWhenEmpty(description));
                   });
  showHomeDialog(context, dialog, theme);
  return dialog;
}

// Opens with the current title and description filled in, so Save is enabled at once unless the
// title is blank. Clearing the description passes no value to onSave, not an empty string.
TwoFieldDialog* showEditProjectDialog(QWidget* context, const ThemeData& theme, const QString& title,
                                      const QString& description,
                                      std::function<void(const QString&, const std::optional<QString>&)> onSave) {
  TwoFieldDialogSetup setup;
  setup.title = QStringLiteral("Edit Project");
  setup.firstLabel = QStringLiteral("Project title");
  setup.firstHint = QStringLiteral("Enter project title");
  setup.firstText = title;
  setup.secondHint = QStringLiteral("A brief description of the project");
  setup.secondText = description;
  setup.confirmText = QStringLiteral("Save");
  auto* dialog = new TwoFieldDialog(setup, theme);
  applyResponsiveDialogConstraints(dialog, context);
  QObject::connect(dialog, &TwoFieldDialog::submitted, context,
                   [onSave = std::move(onSave)](const QString& newTitle, const QString& newDescription) {
                     onSave(newTitle.trimmed(), absentWhenEmpty(newDescription));
                   });
  showHomeDialog(context, dialog, theme);
  return dialog;
}

TwoFieldDialog* showEditSeriesDialog(QWidget* context, const ThemeData& theme, const QString& name,
                                     const QString& description,
                                     std::function<void(const QString&, const QString&)> onSave) {
  TwoFieldDialogSetup setup;
  setup.title = QStringLiteral("Edit Series");
  setup.firstLabel = QStringLiteral("Series name");
  setup.firstHint = QStringLiteral("e.g. The Stormlight Archive");
  setup.firstText = name;
  setup.secondHint = QStringLiteral("A brief description of the series");
  setup.secondText = description;
  setup.confirmText = QStringLiteral("Save");
  auto* dialog = new TwoFieldDialog(setup, theme);
  applyResponsiveDialogConstraints(dialog, context);
  QObject::connect(dialog, &TwoFieldDialog::submitted, context,
                   [onSave = std::move(onSave)](const QString& newName, const QString& newDescription) {
                     // The description is passed as a plain string, so a cleared one arrives as ""
                     // and the callback can tell no difference between blank and never filled.
                     onSave(newName.trimmed(), newDescription.trimmed());
                   });
  showHomeDialog(context, dialog, theme);
  return dialog;
}

// The title is inserted by a single arg() call, so a "%1" inside the title itself is left as it
// is. onDelete must hold a function.
ConfirmDialog* showDeleteProjectDialog(QWidget* context, const ThemeData& theme, const QString& title,
                                       std::function<void()> onDelete) {
  auto* dialog = new ConfirmDialog(
      QStringLiteral("Delete project"),
      QStringLiteral("Delete \"%1\"? It will be moved to Recently Deleted and permanently removed after 7 days.")
          .arg(title),
      QStringLiteral("Delete"), theme);
  QObject::connect(dialog, &ConfirmDialog::confirmed, context, [onDelete = std::move(onDelete)] { onDelete(); });
  showHomeDialog(context, dialog, theme);
  return dialog;
}

// Follows the same path as the project question, with the responsive size limits applied before
// the dialog is shown.
ConfirmDialog* showDeleteSeriesDialog(QWidget* context, const ThemeData& theme, const QString& name,
                                      std::function<void()> onDelete) {
  auto* dialog = new ConfirmDialog(
      QStringLiteral("Delete Series"),
      QStringLiteral("Delete \"%1\"? Projects in this series will become standalone projects. This cannot be undone.")
          .arg(name),
      QStringLiteral("Delete"), theme);
  applyResponsiveDialogConstraints(dialog, context);
  QObject::connect(dialog, &ConfirmDialog::confirmed, context, [onDelete = std::move(onDelete)] { onDelete(); });
  showHomeDialog(context, dialog, theme);
  return dialog;
}

}  // namespace tellwick::projects
