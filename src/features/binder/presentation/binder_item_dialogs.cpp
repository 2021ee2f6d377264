/*
 * Builds the rename dialog and the yes-or-no questions of the binder, and shows each centred in a
 * layer. The widgets only emit signals; the show functions connect these to the layer, close it
 * and call the function the caller passed in. DeleteConfirmation is a BinderQuestion with fixed
 * wording, so its buttons and signals come from the base class. The order of closing and calling
 * differs: a question closes before its answer runs, while a rename runs before the dialog closes.
 */
#include "features/binder/presentation/binder_item_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/widgets/dialog_parts.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/shell_style.h"

namespace tellwick::binder {

// Joined with plus signs and not with arg, so a percent sign in the title stays as typed.
QString deleteQuestion(const QString& title, bool isFolder) {
  return QStringLiteral("Are you sure you want to delete \"") + title +
         (isFolder ? QStringLiteral("\" and all its contents?") : QStringLiteral("\"?"));
}

RenameDialog::RenameDialog(const QString& currentTitle, const ThemeData& theme, QWidget* parent) : QWidget(parent) {
  setAccessibleName(QStringLiteral("Rename"));
  auto* column = projects::dialogColumn(this);
  column->addWidget(projects::dialogTitle(QStringLiteral("Rename"), theme, this));
  auto* caption = new QLabel(QStringLiteral("Title"), this);
  caption->setTextFormat(Qt::PlainText);
  projects::styleLabel(caption, theme.textTheme.labelMedium, projects::schemeOf(theme).onSurfaceVariant);
  column->addWidget(caption);
  title_ = new QLineEdit(currentTitle, this);
  title_->setAccessibleName(QStringLiteral("Title"));
  title_->setMinimumWidth(320);
  title_->setProperty("initialFocus", true);
  column->addWidget(title_);
  auto* actions = projects::dialogActions(column);
  auto* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme, this);
  auto* rename = projects::dialogButton(QStringLiteral("Rename"), projects::ButtonLook::filled, theme, this);
  actions->addWidget(cancel);
  actions->addWidget(rename);
  connect(cancel, &QAbstractButton::clicked, this, &RenameDialog::cancelled);
  connect(rename, &QAbstractButton::clicked, this, &RenameDialog::submit);
  // Enter in the field and the Rename button share submit, so both pass through the same check for
  // a blank title.
  connect(title_, &QLineEdit::returnPressed, this, &RenameDialog::submit);
}

void RenameDialog::submit() {
  // Trimming serves the check only: "  Act One " passes and is emitted with its spaces, while "
  // " emits nothing and leaves the dialog open.
  if (title_->text().trimmed().isEmpty()) return;
  emit renamed(title_->text());  // unchanged, also when it equals the old title
}

// Only the wording depends on isFolder; the confirming button has the error look in both cases,
// because destructive is passed as true.
DeleteConfirmation::DeleteConfirmation(const QString& title, bool isFolder, const ThemeData& theme, QWidget* parent)
    : BinderQuestion(QStringLiteral("Delete"), deleteQuestion(title, isFolder), QStringLiteral("Delete"), true, theme,
                     parent) {}

BinderQuestion::BinderQuestion(const QString& title, const QString& text, const QString& confirmText,
                               bool destructive, const ThemeData& theme, QWidget* parent)
    : QWidget(parent), text_(text) {
  setAccessibleName(title);
  auto* column = projects::dialogColumn(this);
  column->addWidget(projects::dialogTitle(title, theme, this));
  auto* label = new QLabel(text, this);
  // QLabel otherwise detects rich text by itself, and a title holding tags would be rendered as
  // markup instead of shown as written.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setMinimumWidth(320);
  projects::styleLabel(label, theme.textTheme.bodyMedium, projects::schemeOf(theme).onSurface);
  column->addWidget(label);
  auto* actions = projects::dialogActions(column);
  cancel_ = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme, this);
  // Cancel carries the focus mark, not the confirming button, so a key pressed too early does not
  // confirm.
  cancel_->setProperty("initialFocus", true);
  confirm_ = projects::dialogButton(confirmText, destructive ? projects::ButtonLook::filledError
                                                             : projects::ButtonLook::filled, theme, this);
  actions->addWidget(cancel_);
  actions->addWidget(confirm_);
  connect(cancel_, &QAbstractButton::clicked, this, &BinderQuestion::cancelled);
  connect(confirm_, &QAbstractButton::clicked, this, &BinderQuestion::confirmed);
}

QPointer<ModalLayer> showBinderQuestion(QWidget* context, const QString& title, const QString& text,
                                        const QString& confirmText, bool destructive, const ThemeData& theme,
                                        std::function<void()> yes) {
  auto* question = new BinderQuestion(title, text, confirmText, destructive, theme);
  auto* layer = new ModalLayer(context, question, ModalLayer::Placement::center, theme);
  // The caller's function is copied into the handler, since the click comes after this function
  // has returned. With the layer as context, the connection ends when the layer is destroyed, so
  // the captured pointer is not used after that.
  QObject::connect(question, &BinderQuestion::confirmed, layer, [layer, yes] {
    // The layer is finished before the answer runs, so an answer that opens another dialog does
    // not open it over this one.
    layer->finish();
    if (yes) yes();
  });
  QObject::connect(question, &BinderQuestion::cancelled, layer, [layer] { layer->finish(); });
  return layer;
}

QPointer<projects::ModalOverlay> showRenameDialog(QWidget* context, const QString& currentTitle,
                                                  const ThemeData& theme, std::function<void(const QString&)> rename) {
  auto* dialog = new RenameDialog(currentTitle, theme);
  auto* overlay = new projects::ModalOverlay(context, dialog, projects::ModalOverlay::Placement::center, theme);
  // submit has already refused blank titles, so the handler receives a title with at least one
  // visible character or symbol, possibly equal to the old one.
  QObject::connect(dialog, &RenameDialog::renamed, overlay, [overlay, rename](const QString& title) {
    // Runs while the overlay is still up, unlike the questions; an unset function just closes the
    // dialog.
    if (rename) rename(title);
    overlay->finish();
  });
  QObject::connect(dialog, &RenameDialog::cancelled, overlay, [overlay] { overlay->finish(); });
  return overlay;
}

QPointer<projects::ModalOverlay> showDeleteConfirmation(QWidget* context, const QString& title, bool isFolder,
                                                        const ThemeData& theme, std::function<void()> confirmed) {
  auto* dialog = new DeleteConfirmation(title, isFolder, theme);
  auto* overlay = new projects::ModalOverlay(context, dialog, projects::ModalOverlay::Placement::center, theme);
  // The signal is inherited from BinderQuestion. Cancelling has its own connection below, which
  // closes the overlay without calling the function.
  QObject::connect(dialog, &DeleteConfirmation::confirmed, overlay, [overlay, confirmed] {
    overlay->finish();  // closed first, then the delete runs
    if (confirmed) confirmed();
  });
  QObject::connect(dialog, &DeleteConfirmation::cancelled, overlay, [overlay] { overlay->finish(); });
  return overlay;
}

}  // namespace tellwick::binder
