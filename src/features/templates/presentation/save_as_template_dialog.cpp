/*
 * Runs the form that stores a document body as a template. Saving takes two steps: save() checks
 * the name and turns the saving state on, then a zero timer calls store(), which writes the
 * template and either closes the dialog or enables the buttons again for another try. The answer
 * travels in outcome_, which must be set before the dialog closes, because the handler for its
 * finished signal passes it to the caller's callback.
 */
#include "features/templates/presentation/save_as_template_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/utils/app_error_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/loading_spinner.h"
#include "core/widgets/home_style.h"
#include "features/templates/data/template_repository.h"

namespace tellwick::templates {

// The array is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::array<TemplateBlockTypeChoice, 6>& templateBlockTypeChoices() {
  static const std::array<TemplateBlockTypeChoice, 6> choices{{{"chapter", "Chapter"},
                                                              {"scene", "Scene"},
                                                              {"note", "Note"},
                                                              {"character", "Character"},
                                                              {"location", "Location"},
                                                              {"research", "Research"}}};
  return choices;
}

// `content` is kept as given; entity references are removed later, in the repository's
// createTemplate. A null repository is accepted here and makes the save fail with a message.
SaveAsTemplateDialog::SaveAsTemplateDialog(std::shared_ptr<TemplateRepository> repository, std::string blockType,
                                           std::string content, const QString& suggestedName, const ThemeData& theme,
                                           QWidget* parent)
    : projects::HomeDialog(theme, parent),
      repository_(std::move(repository)),
      blockType_(std::move(blockType)),
      content_(std::move(content)) {
  setTitle(QStringLiteral("Save as Template"));
  addFieldLabel(QStringLiteral("Template Name"));
  name_ = new QLineEdit(suggestedName, this);
  name_->setPlaceholderText(QStringLiteral("e.g., Chapter with Epigraph"));
  name_->setAccessibleName(QStringLiteral("Template Name"));
  name_->setMinimumHeight(44);
  bodyLayout()->addWidget(name_);
  bodyLayout()->addSpacing(8);

  addFieldLabel(QStringLiteral("Description (optional)"));
  description_ = new projects::DoneTextEdit(2, 2, false, this);
  description_->setPlaceholderText(QStringLiteral("What this template is for"));
  description_->setAccessibleName(QStringLiteral("Description (optional)"));
  bodyLayout()->addWidget(description_);
  bodyLayout()->addSpacing(8);

  addFieldLabel(QStringLiteral("Document Type"));
  type_ = new QComboBox(this);
  type_->setAccessibleName(QStringLiteral("Document Type"));
  type_->setMinimumHeight(44);
  int current = -1;
  for (const TemplateBlockTypeChoice& choice : templateBlockTypeChoices()) {
    // Read before addItem, count() is the index the new entry is about to get: for "scene" one
    // entry is already there, so `current` becomes 1. Without a match it stays -1, which selects
    // nothing.
    if (blockType_ == choice.value) current = type_->count();
    type_->addItem(QString::fromLatin1(choice.label), QString::fromLatin1(choice.value));
  }
  // A type outside the six (a beat) shows no entry and stays unless one is chosen.
  type_->setCurrentIndex(current);
  bodyLayout()->addWidget(type_);
  // `activated` fires only when the user picks an entry, not on setCurrentIndex(), so blockType_
  // changes by choice alone. The stored name comes from the item's data, not from its label.
  connect(type_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) blockType_ = type_->itemData(index).toString().toStdString();
  });

  cancel_ = addTextButton(QStringLiteral("Cancel"));
  save_ = addFilledButton(QStringLiteral("Save Template"), {140, 48});
  // A child of the save button, so setSaving places it in the button's own coordinates.
  spinner_ = new LoadingSpinner(projects::resolvedScheme(theme).onPrimary, save_, 20);
  spinner_->hide();
  connect(cancel_, &QPushButton::clicked, this, [this] {
    // Set before reject(), which emits finished. Escape also rejects but leaves the outcome empty,
    // and that is how the two are told apart.
    outcome_ = false;
    reject();
  });
  connect(save_, &QPushButton::clicked, this, &SaveAsTemplateDialog::save);
  // Enter and the button lead to the same method; if both fire for one key press, the saving_
  // check stops the second.
  connect(name_, &QLineEdit::returnPressed, this, &SaveAsTemplateDialog::save);
  // Waits for the event loop because the dialog is not yet shown while its constructor runs. The
  // call is dropped if the field is destroyed first.
  QTimer::singleShot(0, name_, [field = QPointer<QLineEdit>(name_)] {
    if (!field) return;
    field->setFocus(Qt::OtherFocusReason);
    // The suggested name is replaced by what the writer types.
    field->selectAll();
  });
}

void SaveAsTemplateDialog::setSaving(bool saving) {
  saving_ = saving;
  cancel_->setEnabled(!saving);
  save_->setEnabled(!saving);
  save_->setText(saving ? QString() : QStringLiteral("Save Template"));
  // Centred anew on each call, since the button may not have its final size at construction. With
  // a 140 by 48 button and a 20 by 20 spinner this gives (60, 14).
  spinner_->move((save_->width() - spinner_->width()) / 2, (save_->height() - spinner_->height()) / 2);
  spinner_->setVisible(saving);
}

void SaveAsTemplateDialog::save() {
  // A second request during a save is ignored, and a name of spaces alone counts as blank.
  if (saving_ || name_->text().trimmed().isEmpty()) return;
  setSaving(true);
  // The saving state paints before the write.
  QTimer::singleShot(0, this, &SaveAsTemplateDialog::store);
}

void SaveAsTemplateDialog::store() {
  // The dialog can be dismissed between save() and this turn of the event loop; nothing is written
  // then.
  if (!isVisible()) return;
  const std::string name = name_->text().trimmed().toStdString();
  const QString description = description_->toPlainText().trimmed();
  // Stays empty for a blank description, so the repository stores null and not an empty text.
  std::optional<std::string> storedDescription;
  if (!description.isEmpty()) storedDescription = description.toStdString();
  // A missing repository and a failed insert both end up as not saved.
  const bool saved = repository_ && repository_->createTemplate(blockType_, content_, storedDescription, name).ok();
  if (!saved) {
    // The fields are left as they were, so the writer can try again without retyping.
    setSaving(false);
    showAppErrorSnackBar(this, QStringLiteral("Failed to save template"));
    return;
  }
  showAppSnackBar(this, QStringLiteral("Template saved"), SnackBarLevel::success);
  // Has to come before accept(), which emits finished and so reads the outcome.
  outcome_ = true;
  accept();
}

// Returns null without a context, and `done` is then never called. The QPointer turns null once
// the dialog is destroyed, so callers should test it before use.
QPointer<SaveAsTemplateDialog> showSaveAsTemplateDialog(QWidget* context, std::shared_ptr<TemplateRepository> repository,
                                                        const std::string& blockType, const std::string& content,
                                                        const QString& suggestedName, const ThemeData& theme,
                                                        std::function<void(std::optional<bool>)> done) {
  if (!context) return nullptr;
  auto* dialog = new SaveAsTemplateDialog(std::move(repository), blockType, content, suggestedName, theme);
  applyResponsiveDialogConstraints(dialog, context);
  // Connected before the dialog is shown so that no close is missed. The result code is ignored
  // because it is the same for "Cancel" and Escape, while outcome() differs.
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int) {
    if (done) done(dialog->outcome());
  });
  projects::showHomeDialog(context, dialog, theme);
  return dialog;
}

}  // namespace tellwick::templates
