/*
 * Builds the home page's forms: one with two text fields for creating or editing, and one that
 * asks before a deletion. Each show function prepares the texts, creates the dialog, connects its
 * result signal to the caller's callback and then shows it. Both dialog classes call accept()
 * before they emit, so a callback runs with the dialog already accepted. The form emits its texts
 * as typed; the handlers in the show functions trim them.
 */
#include "features/projects/presentation/home_form_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/utils/responsive.h"
#include "features/projects/presentation/home_style.h"

namespace tellwick::projects {

namespace {

// Text of nothing but whitespace counts as empty: "  " gives nullopt, " a " gives "a".
std::optional<QString> absentWhenEmpty(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

}  // namespace

TwoFieldDialog::TwoFieldDialog(const TwoFieldDialogSpec& spec, const ThemeData& theme, QWidget* parent)
    : HomeDialog(theme, parent) {
  setTitle(spec.title);
  addFieldLabel(spec.firstLabel);
  first_ = new QLineEdit(this);
  first_->setPlaceholderText(spec.firstHint);
  first_->setText(spec.firstText);
  first_->setAccessibleName(spec.firstLabel);
  first_->setMinimumHeight(44);
  bodyLayout()->addWidget(first_);
  bodyLayout()->addSpacing(8);
  addFieldLabel(spec.secondLabel);
  second_ = new DoneTextEdit(1, 2, true, this);
  second_->setPlaceholderText(spec.secondHint);
  second_->setPlainText(spec.secondText);
  second_->setAccessibleName(spec.secondLabel);
  bodyLayout()->addWidget(second_);

  cancel_ = addTextButton(QStringLiteral("Cancel"));
  confirm_ = addFilledButton(spec.confirmText);
  // Confirming needs a first field that isn't blank, the same test submit() makes; the second
  // field may stay empty.
  auto refresh = [this] { confirm_->setEnabled(!first_->text().trimmed().isEmpty()); };
  // Run once by hand: the initial text was set before textChanged is connected, so a blank one
  // would otherwise leave the button enabled.
  refresh();
  connect(first_, &QLineEdit::textChanged, this, refresh);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(confirm_, &QPushButton::clicked, this, &TwoFieldDialog::submit);
  connect(second_, &DoneTextEdit::done, this, &TwoFieldDialog::submit);
  // Copied out because the lambda runs on a later key press, when the caller's spec may be gone.
  const bool firstSubmits = spec.firstSubmits;
  connect(first_, &QLineEdit::returnPressed, this, [this, firstSubmits] {
    if (firstSubmits) submit();
    else second_->setFocus(Qt::TabFocusReason);
  });
  // The zero timer fires once control is back in the event loop, so the focus request waits until
  // the dialog is fully built. The guarded pointer turns null if the field is destroyed first.
  QTimer::singleShot(0, first_, [field = QPointer<QLineEdit>(first_)] {
    if (field) field->setFocus(Qt::OtherFocusReason);
  });
}

// The Return key and the second field's done signal get here without passing the confirm button,
// so its disabled state doesn't stop them and the blank test is repeated.
void TwoFieldDialog::submit() {
  if (first_->text().trimmed().isEmpty()) return;
  // Both texts are copied before accept(), so what is emitted doesn't depend on the fields once
  // the dialog closes.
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
  // The message can contain a title typed by the user; as plain text, a title such as "<b>x</b>"
  // shows literally instead of being rendered as markup.
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(true);
  message_->setFont(homeFont(theme.textTheme.bodyMedium));
  // Starts from the label's own palette so that just the text colour changes.
  QPalette palette = message_->palette();
  palette.setColor(QPalette::WindowText, resolvedScheme(theme).onSurfaceVariant);
  message_->setPalette(palette);
  bodyLayout()->addWidget(message_);
  cancel_ = addTextButton(QStringLiteral("Cancel"));
  confirm_ = addDestructiveButton(confirmText);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Cancel leads to reject() alone, so confirmed is emitted by this button and by no other route
  // here.
  connect(confirm_, &QPushButton::clicked, this, [this] {
    accept();
    emit confirmed();
  });
  setMinimumWidth(280);
  setMaximumWidth(560);
}

QString ConfirmDialog::message() const { return message_->text(); }

// The base handler runs first, so the focus set here comes last. With Cancel focused, a Space
// pressed straight away dismisses the dialog instead of deleting.
void ConfirmDialog::showEvent(QShowEvent* event) {
  HomeDialog::showEvent(event);
  cancel_->setFocus(Qt::OtherFocusReason);
}

// The context widget is the receiver of the connection, so if it is destroyed first, onCreate is
// not called. " Mist " with a blank description arrives as "Mist" and nullopt. The callback must
// not be an empty std::function, since calling one throws.
TwoFieldDialog* showCreateSeriesDialog(QWidget* context, const ThemeData& theme,
                                       std::function<void(const QString&, const std::optional<QString>&)> onCreate) {
  TwoFieldDialogSpec spec;
  spec.title = QStringLiteral("New Series");
  spec.firstLabel = QStringLiteral("Series name");
  spec.firstHint = QStringLiteral("e.g. The Stormlight Archive");
  spec.secondHint = QStringLiteral("A brief description of the series");
  spec.confirmText = QStringLiteral("Create");
  auto* dialog = new TwoFieldDialog(spec, theme);
  applyResponsiveDialogConstraints(dialog, context);
  QObject::connect(dialog, &TwoFieldDialog::submitted, context,
                   [onCreate = std::move(onCreate)](const QString& name, const QString& description) {
                     onCreate(name.trimmed(), absentWhenEmpty(description));
                   });
  showHomeDialog(context, dialog, theme);
  return dialog;
}

// Filled with the current values, so Save is enabled from the start unless the title is blank.
// Nothing compares old and new: onSave also runs when the user changed nothing. A cleared
// description arrives as nullopt.
TwoFieldDialog* showEditProjectDialog(QWidget* context, const ThemeData& theme, const QString& title,
                                      const QString& description,
                                      std::function<void(const QString&, const std::optional<QString>&)> onSave) {
  TwoFieldDialogSpec spec;
  spec.title = QStringLiteral("Edit Project");
  spec.firstLabel = QStringLiteral("Project title");
  spec.firstHint = QStringLiteral("Enter project title");
  spec.firstText = title;
  spec.secondHint = QStringLiteral("A brief description of the project");
  spec.secondText = description;
  spec.confirmText = QStringLiteral("Save");
  auto* dialog = new TwoFieldDialog(spec, theme);
  applyResponsiveDialogConstraints(dialog, context);
  QObject::connect(dialog, &TwoFieldDialog::submitted, context,
                   [onSave = std::move(onSave)](const QString& newTitle, const QString& newDescription) {
                     onSave(newTitle.trimmed(), absentWhenEmpty(newDescription));
                   });
  showHomeDialog(context, dialog, theme);
  return dialog;
}

// Here a cleared description reaches onSave as an empty string, not as nullopt as in the other two
// forms.
TwoFieldDialog* showEditSeriesDialog(QWidget* context, const ThemeData& theme, const QString& name,
                                     const QString& description,
                                     std::function<void(const QString&, const QString&)> onSave) {
  TwoFieldDialogSpec spec;
  spec.title = QStringLiteral("Edit Series");
  spec.firstLabel = QStringLiteral("Series name");
  spec.firstHint = QStringLiteral("e.g. The Stormlight Archive");
  spec.firstText = name;
  spec.secondHint = QStringLiteral("A brief description of the series");
  spec.secondText = description;
  spec.confirmText = QStringLiteral("Save");
  auto* dialog = new TwoFieldDialog(spec, theme);
  applyResponsiveDialogConstraints(dialog, context);
  QObject::connect(dialog, &TwoFieldDialog::submitted, context,
                   [onSave = std::move(onSave)](const QString& newName, const QString& newDescription) {
                     onSave(newName.trimmed(), newDescription.trimmed());
                   });
  showHomeDialog(context, dialog, theme);
  return dialog;
}

// Nothing is deleted here; onDelete does the work after the confirmation. The 7 days are fixed
// text, so a change of that period has to be made here too.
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

// The message promises that the projects survive as standalone ones; keeping that promise is up to
// onDelete.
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
