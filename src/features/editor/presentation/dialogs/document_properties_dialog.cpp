/*
 * Shows a document's properties in a form and works out what the writer changed. The constructor
 * copies the document, and on "Save" changes() hands the field texts to documentPropertiesChanges,
 * which compares them with that copy. showDocumentPropertiesDialog finishes the layer and passes
 * the result to its save callback; sendDocumentPropertiesChanges turns such a result into bloc
 * events. The section type takes another path: the picker's answer goes through
 * takeSectionTypePick straight to its own callback and is not part of the saved changes.
 */
#include "features/editor/presentation/dialogs/document_properties_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/theme/apply_theme.h"
#include "core/widgets/modal_layer.h"
#include "features/binder/presentation/section_type_picker.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/bloc/editor_event.h"
#include "features/editor/presentation/dialogs/dialog_heading.h"

namespace tellwick::editor {

namespace {

// Cuts typed or pasted text at the limit, as typing should, but leaves a
// stored text that is already longer whole until the writer shortens it.
QString propertiesLimited(const QString& edited, const QString& before, int limit) {
  // With a limit of 500, a text of 499 that grows to 510 is cut to its first 500, and at 500 one
  // more character is refused by returning the text before. A stored 600 may shrink to 590 but not
  // grow, and 590 is then the new ceiling.
  if (edited.size() <= limit || edited.size() <= before.size()) return edited;
  if (before.size() >= limit) return before;
  return edited.left(limit);
}

}  // namespace

DocumentPropertiesChanges documentPropertiesChanges(const binder::DocumentEntity& document, const QString& title,
                                                    const QString& synopsis, const QString& target) {
  DocumentPropertiesChanges changes;
  const std::string newTitle = title.trimmed().toStdString();
  // An emptied title keeps the old one.
  if (!newTitle.empty() && newTitle != document.title) changes.title = newTitle;
  // A missing stored synopsis compares as empty, so a field left blank changes nothing. Emptying a
  // stored one sets changes.synopsis to "", which is sent, since only an unset member means no
  // change.
  const std::string newSynopsis = synopsis.trimmed().toStdString();
  if (newSynopsis != document.synopsis.value_or(std::string())) changes.synopsis = newSynopsis;
  const QString targetText = target.trimmed();
  std::optional<std::int64_t> newTarget;
  if (!targetText.isEmpty()) {
    bool ok = false;
    const qlonglong parsed = targetText.toLongLong(&ok);
    if (ok) newTarget = parsed;
  }
  // The flag is needed because a target of none means clearing: going from 2000 to an empty field
  // gives targetChanged with no target, while none to none leaves the flag false.
  if (newTarget != document.targetWordCount) {
    changes.targetChanged = true;
    changes.target = newTarget;
  }
  return changes;
}

// An empty set of changes adds no event. The target goes by its flag and not by its value, so that
// none reaches the bloc as a cleared target.
void sendDocumentPropertiesChanges(editing::EditorBloc& editor, const DocumentPropertiesChanges& changes) {
  if (changes.title) editor.add(editing::UpdateTitleEvent(*changes.title));
  if (changes.synopsis) editor.add(editing::UpdateSynopsisEvent(*changes.synopsis));
  if (changes.targetChanged) editor.add(editing::UpdateTargetWordCountEvent(changes.target));
}

bool documentShowsSectionType(binder::DocumentType type) {
  return type == binder::DocumentType::chapter || type == binder::DocumentType::scene ||
         type == binder::DocumentType::beat;
}

QString documentSectionTypeLabel(std::optional<binder::SectionType> type) {
  if (!type) return QStringLiteral("Chapter (default)");
  return QString::fromStdString(binder::sectionTypeLabel(*type));
}

DocumentPropertiesDialog::DocumentPropertiesDialog(
    const binder::DocumentEntity& document, const ThemeData& theme,
    std::function<void(const std::string&, std::optional<std::string>)> sectionTypePicked, QWidget* parent)
    : QWidget(parent),
      document_(document),
      theme_(theme),
      sectionTypePicked_(std::move(sectionTypePicked)),
      currentSectionType_(binder::sectionTypeFromString(document.sectionType())) {
  setObjectName(QStringLiteral("documentPropertiesDialog"));
  setMinimumWidth(360);
  setMaximumWidth(560);
  auto* column = new QVBoxLayout(this);
  column->addWidget(editorDialogHeading(tr("Document Properties"), this));

  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->setRowWrapPolicy(QFormLayout::WrapAllRows);
  title_ = new QLineEdit(QString::fromStdString(document.title), this);
  title_->setPlaceholderText(tr("Enter document title"));
  // propertiesLimited needs the previous text to tell a stored long title from one growing past
  // the limit. A maximum length on the QLineEdit would cut the stored title at once.
  lastTitle_ = title_->text();
  // setText does not emit textEdited, so putting the cut text back does not run this handler
  // again.
  connect(title_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString kept = propertiesLimited(text, lastTitle_, kTitleLimit);
    if (kept != text) title_->setText(kept);
    lastTitle_ = kept;
  });
  form->addRow(tr("Title"), title_);

  synopsis_ = new QPlainTextEdit(QString::fromStdString(document.synopsis.value_or(std::string())), this);
  synopsis_->setPlaceholderText(tr("Brief description of this document"));
  synopsis_->setFixedHeight(synopsis_->fontMetrics().lineSpacing() * 4 + 12);
  lastSynopsis_ = synopsis_->toPlainText();
  connect(synopsis_, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = synopsis_->toPlainText();
    const QString kept = propertiesLimited(text, lastSynopsis_, kSynopsisLimit);
    // setPlainText emits textChanged, so the handler runs a second time inside itself. The nested
    // run gets a text that is within the limit or no longer than lastSynopsis_, keeps it and ends
    // there.
    lastSynopsis_ = kept;
    if (kept != text) {
      synopsis_->setPlainText(kept);
      // setPlainText puts the cursor at the start, where the writer's next letter would land.
      synopsis_->moveCursor(QTextCursor::End);
    }
  });
  form->addRow(tr("Synopsis"), synopsis_);

  target_ = new QLineEdit(document.targetWordCount ? QString::number(*document.targetWordCount) : QString(), this);
  target_->setPlaceholderText(tr("e.g. 2000 (leave empty for none)"));
  target_->setInputMethodHints(Qt::ImhDigitsOnly);
  // Zero to nine digits: the field can be emptied, and the largest number that can be typed,
  // 999999999, fits the 64-bit parse.
  target_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,%1}").arg(kTargetDigits)), target_));
  form->addRow(tr("Target Word Count"), target_);

  // For other documents sectionType_ stays null, which is why takeSectionTypePick tests it before
  // setting the label.
  if (documentShowsSectionType(document.documentType)) {
    sectionType_ = new QPushButton(documentSectionTypeLabel(currentSectionType_) + QStringLiteral("  \u25BE"), this);
    sectionType_->setObjectName(QStringLiteral("sectionTypeField"));
    sectionType_->setStyleSheet(QStringLiteral("text-align: left; padding: 6px;"));
    connect(sectionType_, &QPushButton::clicked, this, &DocumentPropertiesDialog::pickSectionType);
    form->addRow(tr("Section Type"), sectionType_);
  }
  column->addLayout(form);

  auto* actions = new QHBoxLayout;
  actions->addStretch();
  cancel_ = new QPushButton(tr("Cancel"), this);
  cancel_->setFlat(true);
  save_ = new QPushButton(tr("Save"), this);
  save_->setProperty(kButtonVariantProperty, QStringLiteral("filled"));
  save_->setDefault(true);
  actions->addWidget(cancel_);
  actions->addWidget(save_);
  column->addLayout(actions);
  connect(cancel_, &QPushButton::clicked, this, &DocumentPropertiesDialog::cancelled);
  connect(save_, &QPushButton::clicked, this, [this] { emit saved(changes()); });
  setFocusProxy(title_);
}

DocumentPropertiesChanges DocumentPropertiesDialog::changes() const {
  return documentPropertiesChanges(document_, title_->text(), synopsis_->toPlainText(), target_->text());
}

void DocumentPropertiesDialog::pickSectionType() {
  // If the dialog is destroyed before the picker answers, the QPointer is null and the answer is
  // dropped.
  QPointer<DocumentPropertiesDialog> self(this);
  binder::showSectionTypePicker(this, currentSectionType_, theme_,
                                [self](std::optional<binder::SectionTypePick> pick) {
                                  if (!self) return;
                                  if (!pick) {
                                    self->takeSectionTypePick(std::nullopt);
                                    return;
                                  }
                                  self->takeSectionTypePick(pick->type);
                                });
}

// The outer optional says whether a type was picked, the inner one which: an empty outer means
// dismissed, an empty inner means the default. The new type is stored before the callback runs, so
// currentSectionType() already returns it there.
void DocumentPropertiesDialog::takeSectionTypePick(std::optional<std::optional<binder::SectionType>> picked) {
  if (!picked || *picked == currentSectionType_) return;
  currentSectionType_ = *picked;
  if (sectionTypePicked_) {
    sectionTypePicked_(document_.id, currentSectionType_
                                         ? std::optional<std::string>(binder::sectionTypeName(*currentSectionType_))
                                         : std::nullopt);
  }
  if (sectionType_) sectionType_->setText(documentSectionTypeLabel(currentSectionType_) + QStringLiteral("  \u25BE"));
}

QPointer<ModalLayer> showDocumentPropertiesDialog(
    QWidget* context, const binder::DocumentEntity& document, const ThemeData& theme,
    std::function<void(const DocumentPropertiesChanges&)> save,
    std::function<void(const std::string&, std::optional<std::string>)> sectionTypePicked) {
  auto* dialog = new DocumentPropertiesDialog(document, theme, std::move(sectionTypePicked));
  auto* layer = new ModalLayer(context, dialog, ModalLayer::Placement::center, theme);
  layer->setSizedByContent(true);
  // The layer is the context of both connections, so they end with it. It is told to finish before
  // save runs, and save may be empty.
  QObject::connect(dialog, &DocumentPropertiesDialog::saved, layer,
                   [layer, save = std::move(save)](const DocumentPropertiesChanges& changes) {
                     layer->finish();
                     if (save) save(changes);
                   });
  QObject::connect(dialog, &DocumentPropertiesDialog::cancelled, layer, [layer] { layer->finish(); });
  return layer;
}

}  // namespace tellwick::editor
