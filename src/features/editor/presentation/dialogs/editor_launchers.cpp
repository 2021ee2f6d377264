/*
 * Gathers what two of the editor's dialogs start from, and runs the quick-reference picker.
 * quickReferenceCandidates chooses the documents on offer, the picker holds its own list of them,
 * and refilter rebuilds the visible rows at each change of the search text. A click or activation
 * leads through choose to the chosen signal with the document's id; closing the picker is left to
 * whoever listens.
 */
#include "features/editor/presentation/dialogs/editor_launchers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/binder/presentation/document_icons.h"
#include "core/widgets/form_controls.h"
#include "features/binder/bloc/binder_state.h"
#include "features/editor/bloc/editor_state.h"
#include "features/editor/presentation/dialogs/dialog_heading.h"

namespace tellwick::editor {

// A document titled "Intro" suggests "Intro Template". The content is the loaded state's
// currentContent, while type and title come from its document.
SaveAsTemplateArguments saveAsTemplateArguments(const editing::EditorLoaded& loaded) {
  return {.blockType = binder::documentTypeName(loaded.document.documentType),
          .content = loaded.currentContent,
          .suggestedName = QString::fromStdString(loaded.document.title) + QStringLiteral(" Template")};
}

std::vector<binder::DocumentEntity> quickReferenceCandidates(const binder::BinderLoaded& binder,
                                                             const std::optional<std::string>& openDocumentId) {
  std::vector<binder::DocumentEntity> out;
  for (const binder::DocumentEntity& document : binder.documents()) {
    // With no open document the optional is empty and equals no id, so only folders are left out.
    if (document.isFolder || document.id == openDocumentId) continue;
    out.push_back(document);
  }
  return out;
}

QuickReferencePicker::QuickReferencePicker(std::vector<binder::DocumentEntity> candidates, const ThemeData& theme,
                                           QWidget* parent)
    : QWidget(parent), candidates_(std::move(candidates)), theme_(theme) {
  setObjectName(QStringLiteral("quickReferencePicker"));
  setFixedSize(360, 400);
  auto* column = new QVBoxLayout(this);
  column->addWidget(editorDialogHeading(tr("Open Quick Reference"), this));
  search_ = new QLineEdit(this);
  search_->setPlaceholderText(tr("Search documents..."));
  search_->addAction(formIcon(QStringLiteral("search"), theme.colorScheme.onSurfaceVariant, 18),
                     QLineEdit::LeadingPosition);
  column->addWidget(search_);
  list_ = new QListWidget(this);
  list_->setIconSize(QSize(20, 20));
  list_->setFrameShape(QFrame::NoFrame);
  column->addWidget(list_, 1);
  empty_ = new QLabel(tr("No documents found"), this);
  empty_->setAlignment(Qt::AlignCenter);
  // List and label have the same stretch and refilter shows just one of them, so either fills the
  // same space.
  column->addWidget(empty_, 1);
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  cancel_ = new QPushButton(tr("Cancel"), this);
  cancel_->setFlat(true);
  actions->addWidget(cancel_);
  column->addLayout(actions);
  connect(search_, &QLineEdit::textChanged, this, [this] { refilter(); });
  connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
  connect(cancel_, &QPushButton::clicked, this, &QuickReferencePicker::cancelled);
  setFocusProxy(search_);
  refilter();
}

// Row n of list_ must stay shown_[n], so both are cleared and filled together. shown_ points into
// candidates_, which therefore must not change while rows are shown. The match ignores case: "dra"
// finds "The Dragon", and an empty search keeps every candidate.
void QuickReferencePicker::refilter() {
  const QString needle = search_->text().toLower();
  list_->clear();
  shown_.clear();
  for (const binder::DocumentEntity& document : candidates_) {
    const QString title = QString::fromStdString(document.title);
    if (!needle.isEmpty() && !title.toLower().contains(needle)) continue;
    shown_.push_back(&document);
    list_->addItem(new QListWidgetItem(
        formIcon(getDocumentIcon(document), getDocumentIconColor(document, theme_.colorScheme), 20), title));
  }
  list_->setVisible(!shown_.empty());
  empty_->setVisible(shown_.empty());
}

QStringList QuickReferencePicker::shownTitles() const {
  QStringList out;
  for (const binder::DocumentEntity* document : shown_) out << QString::fromStdString(document->title);
  return out;
}

// QListWidget::row gives -1 for an item it does not hold, hence the lower bound. The id is sent
// because two documents may share a title.
void QuickReferencePicker::choose(int row) {
  if (row < 0 || row >= int(shown_.size())) return;
  emit chosen(QString::fromStdString(shown_[std::size_t(row)]->id));
}

}  // namespace tellwick::editor
