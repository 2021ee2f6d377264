/*
 * Lets the user choose one document of a project and give the link a label. The dialog shows a
 * spinner page first and reads the documents through its source on the next turn of the event
 * loop. Folders and the current document are dropped into no list at all; the rest is kept as the
 * offer, which each search filters into the listed rows. The choice is held as an id apart from
 * the rows, because the rows are thrown away and rebuilt on each search. Accepting stores a
 * result, and the finished signal hands it to the caller.
 */
#include "features/bookmarks/presentation/bookmark_document_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>

#include "core/database/operations/document_operations.h"
#include "core/utils/responsive.h"
#include "core/widgets/loading_spinner.h"
#include "features/documents/domain/document_type.h"
#include "core/widgets/home_style.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::bookmarks {

namespace {

// A fixed height keeps the dialog from jumping when the spinner, the empty text and the list
// replace each other.
constexpr int kPickerContentHeight = 450;

}  // namespace

// The source keeps only a pointer to the database and queries it again on each call. A failed
// query becomes nullopt, while a project without documents gives an empty list.
PickerDocumentSource pickerDocumentsFrom(database::AppDatabase& db) {
  return [db = &db](const std::string& projectId) -> std::optional<std::vector<PickerDocument>> {
    auto rows = database::DocumentOperations(*db).getDocumentsByProject(projectId);
    if (!rows) return std::nullopt;
    std::vector<PickerDocument> out;
    out.reserve(rows.value().size());
    for (const auto& row : rows.value()) out.push_back(PickerDocument{row.id, row.title, row.documentType, row.isFolder});
    return out;
  };
}

QString pickerDocumentIcon(const std::string& documentType) {
  return QString::fromLatin1(binder::documentTypeIcon(binder::documentTypeFromString(documentType)));
}

// The accessible name holds the full title from here on: the title label is later overwritten with
// a shortened text, so titleText and resizeEvent read the name instead.
PickerDocumentRow::PickerDocumentRow(const PickerDocument& document, const ThemeData& theme, QWidget* parent)
    : QAbstractButton(parent), theme_(theme), id_(document.id), icon_(pickerDocumentIcon(document.documentType)) {
  setObjectName(QStringLiteral("pickerDocumentRow"));
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(projects::qs(document.title));
  const ColorScheme scheme = projects::resolvedScheme(theme);
  auto* row = new QHBoxLayout(this);
  // The wide left margin is room for the icon that paintEvent draws from x = 14 to 32, which
  // leaves 12 pixels before the texts.
  row->setContentsMargins(44, 6, 12, 6);
  auto* column = new QVBoxLayout();
  column->setSpacing(0);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("pickerDocumentTitle"));
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(projects::homeFont(theme.textTheme.bodyLarge));
  title_->setText(projects::qs(document.title));
  // Without this a long title's own width would be the label's minimum and the row could not
  // shrink below it.
  title_->setMinimumWidth(1);
  projects::setForeground(title_, scheme.onSurface);
  auto* type = new QLabel(projects::qs(document.documentType), this);
  type->setObjectName(QStringLiteral("pickerDocumentType"));
  type->setTextFormat(Qt::PlainText);
  type->setFont(projects::homeFont(theme.textTheme.bodySmall));
  projects::setForeground(type, scheme.onSurfaceVariant);
  column->addWidget(title_);
  column->addWidget(type);
  row->addLayout(column, 1);
  // Presses on the texts go straight to the button under them, so the whole row is one click
  // target.
  for (QLabel* label : {title_, type}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString PickerDocumentRow::titleText() const { return accessibleName(); }

QSize PickerDocumentRow::sizeHint() const { return {240, 48}; }

void PickerDocumentRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ColorScheme scheme = projects::resolvedScheme(theme_);
  if (isChecked()) {
    QColor fill = scheme.primary;
    fill.setAlphaF(0.12F);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 8, 8);
  }
  p.setPen(isChecked() ? scheme.primary : scheme.onSurfaceVariant);
  // The icon is centred by height: a row 48 high puts it at y = (48 - 18) / 2 = 15.
  fonts::paintIcon(p, QRectF(14, (height() - 18) / 2.0, 18, 18), icon_, true);
}

void PickerDocumentRow::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  // Cut with an ellipsis to the width the row leaves it, once the layout has placed the title.
  QPointer<QLabel> title = title_;
  const QString full = accessibleName();
  // The cut starts from the full title, never from the shown text, so a row that grows gets its
  // letters back. With the row as context, the call is dropped if a rebuild deletes the row first.
  QTimer::singleShot(0, this, [title, full] {
    if (title) title->setText(title->fontMetrics().elidedText(full, Qt::ElideRight, std::max(1, title->width())));
  });
}

BookmarkDocumentPickerDialog::BookmarkDocumentPickerDialog(std::string projectId, std::string currentDocumentId,
                                                           PickerDocumentSource documents, const ThemeData& theme,
                                                           QWidget* parent)
    : projects::HomeDialog(theme, parent),
      projectId_(std::move(projectId)),
      currentDocumentId_(std::move(currentDocumentId)),
      source_(std::move(documents)) {
  setObjectName(QStringLiteral("bookmarkDocumentPicker"));
  setTitle(QStringLiteral("Add Bookmark"));
  const ColorScheme scheme = projects::resolvedScheme(theme);
  auto* content = new QWidget(this);
  content->setFixedHeight(kPickerContentHeight);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  search_ = new QLineEdit(content);
  search_->setObjectName(QStringLiteral("bookmarkSearchField"));
  search_->setPlaceholderText(QStringLiteral("Search documents"));
  search_->setAccessibleName(QStringLiteral("Search documents"));
  search_->addAction(projects::homeIcon(QStringLiteral("search"), scheme.onSurfaceVariant, 20), QLineEdit::LeadingPosition);
  connect(search_, &QLineEdit::textChanged, this, &BookmarkDocumentPickerDialog::onSearchChanged);
  column->addWidget(search_);

  auto* pagesHost = new QWidget(content);
  // The order of adding sets the page numbers used further down: 0 is the spinner, 1 the empty
  // text, 2 the list.
  pages_ = new QStackedLayout(pagesHost);
  auto* loading = new QWidget(pagesHost);
  auto* loadingColumn = new QVBoxLayout(loading);
  loadingColumn->addWidget(new LoadingSpinner(scheme.primary, loading, 36), 0, Qt::AlignCenter);
  pages_->addWidget(loading);
  empty_ = new QLabel(QStringLiteral("No documents found"), pagesHost);
  empty_->setObjectName(QStringLiteral("noDocumentsFound"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setFont(projects::homeFont(theme.textTheme.bodyMedium));
  projects::setForeground(empty_, scheme.onSurfaceVariant);
  pages_->addWidget(empty_);
  auto* scroll = new QScrollArea(pagesHost);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  listPage_ = new QWidget(scroll);
  list_ = new QVBoxLayout(listPage_);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(0);
  scroll->setWidget(listPage_);
  pages_->addWidget(scroll);
  column->addWidget(pagesHost, 1);

  label_ = new QLineEdit(content);
  label_->setObjectName(QStringLiteral("bookmarkLabelField"));
  label_->setPlaceholderText(QStringLiteral("Custom label for this bookmark"));
  label_->setAccessibleName(QStringLiteral("Label (optional)"));
  addFieldLabel(QStringLiteral("Label (optional)"), column);
  column->addWidget(label_);
  bodyLayout()->addWidget(content);

  cancel_ = addTextButton(QStringLiteral("Cancel"));
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  add_ = addFilledButton(QStringLiteral("Add"));
  // Stays disabled until select is called, as there is nothing to submit before that.
  add_->setEnabled(false);
  connect(add_, &QPushButton::clicked, this, &BookmarkDocumentPickerDialog::submit);
  pages_->setCurrentIndex(0);
  search_->setFocus();
  // Read once the dialog is up, so its loading state shows first; a closed dialog reads nothing.
  QTimer::singleShot(0, this, &BookmarkDocumentPickerDialog::loadDocuments);
}

// A missing source or a failed read is treated like an empty project, so the dialog leaves the
// spinner and shows "No documents found".
void BookmarkDocumentPickerDialog::loadDocuments() {
  std::optional<std::vector<PickerDocument>> documents = source_ ? source_(projectId_) : std::nullopt;
  offered_.clear();
  for (PickerDocument& document : documents.value_or(std::vector<PickerDocument>{})) {
    if (document.isFolder || document.id == currentDocumentId_) continue;
    offered_.push_back(std::move(document));
  }
  // Must be cleared before the call below, which returns at once while loading is set and would
  // leave the spinner up.
  loading_ = false;
  onSearchChanged();
}

// Text typed during loading is not lost: nothing is listed yet, but loadDocuments calls this again
// and the field is read then. Both sides are lowercased, so "CHAP" finds "Old chapter"; the match
// may be anywhere in the title.
void BookmarkDocumentPickerDialog::onSearchChanged() {
  if (loading_) return;
  const QString query = search_->text().toLower();
  listed_.clear();
  for (const PickerDocument& document : offered_) {
    if (query.isEmpty() || projects::qs(document.title).toLower().contains(query)) listed_.push_back(document);
  }
  rebuildList();
}

// Taking an item out of the layout does not delete its widget, so both are disposed of here. The
// widgets go later, since one of them may still be handling an event, and are hidden at once so
// old and new rows never show together. The trailing stretch is an item without a widget.
void BookmarkDocumentPickerDialog::rebuildList() {
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  rows_.clear();
  for (const PickerDocument& document : listed_) {
    auto* row = new PickerDocumentRow(document, theme(), listPage_);
    // Restores the mark when a search brings the chosen document back into the list.
    row->setChecked(selected_ == document.id);
    connect(row, &QAbstractButton::clicked, this, [this, id = document.id] { select(id); });
    list_->addWidget(row);
    rows_.push_back(row);
  }
  list_->addStretch(1);
  pages_->setCurrentIndex(listed_.empty() ? 1 : 2);
}

// Each row is set explicitly, which keeps one choice at a time. It also undoes the button's own
// toggle: clicking the checked row unchecks it before clicked arrives, and this checks it again.
void BookmarkDocumentPickerDialog::select(const std::string& documentId) {
  selected_ = documentId;
  for (PickerDocumentRow* row : rows_) row->setChecked(row->documentId() == documentId);
  add_->setEnabled(true);
}

void BookmarkDocumentPickerDialog::submit() {
  if (!selected_) return;
  // The result must be stored before accept, because finished is emitted from there and its
  // handler reads the result.
  result_ = BookmarkPickerResult{*selected_, label_->text().trimmed().toStdString()};
  accept();
}

// Without a context widget nothing opens, `done` is not called and the pointer is null. Otherwise
// `done` runs on finished; only submit fills the result, so a rejected dialog passes nullopt. The
// returned pointer clears itself when the dialog is destroyed.
QPointer<BookmarkDocumentPickerDialog> showBookmarkDocumentPicker(
    QWidget* context, const std::string& currentDocumentId, const std::string& projectId, PickerDocumentSource documents,
    const ThemeData& theme, std::function<void(std::optional<BookmarkPickerResult>)> done) {
  if (!context) return nullptr;
  auto* dialog = new BookmarkDocumentPickerDialog(projectId, currentDocumentId, std::move(documents), theme);
  applyResponsiveDialogConstraints(dialog, context);
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int) {
    if (done) done(dialog->result());
  });
  projects::showHomeDialog(context, dialog, theme);
  return dialog;
}

}  // namespace tellwick::bookmarks
