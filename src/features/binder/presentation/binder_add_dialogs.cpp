/*
 * Builds the dialogs that add a document or a folder, and turns what was entered into a
 * CreateDocumentEvent. addDocumentChoices fixes the title, the offered types and the default
 * before the widgets are built; from then on choices_.chosen is the type that counts, kept in step
 * with the type field by its change handler and by setTemplate. Picking another type drops the
 * template, and a template can in turn set the type. submit reads this state and emits created,
 * upon which showAddDialog passes the event on and closes the overlay.
 */
#include "features/binder/presentation/binder_add_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QSignalBlocker>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "features/binder/presentation/binder_row_model.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/shell_style.h"

namespace tellwick::binder {

namespace {

constexpr int kAddDialogWidth = 360;

// Lore, items and sessions folders default to a note, just like the notes folder.
DocumentType addDialogDefaultType(std::optional<FolderType> folder) {
  if (!folder) return DocumentType::chapter;
  switch (*folder) {
    case FolderType::manuscript: return DocumentType::chapter;
    case FolderType::characters: return DocumentType::character;
    case FolderType::locations: return DocumentType::location;
    case FolderType::research: return DocumentType::research;
    case FolderType::organizations: return DocumentType::organization;
    case FolderType::notes:
    case FolderType::lore:
    case FolderType::items:
    case FolderType::sessions: return DocumentType::note;
  }
  return DocumentType::chapter;
}

// QComboBox::addItem keeps its user data, here the type's number, under Qt::UserRole, so the
// description needs a role of its own.
constexpr int kTypeDescriptionRole = Qt::UserRole + 1;

// Entries of the type list: the label and, below it, smaller and dimmer, its
// description when it has one.
class DocumentTypeItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QString description = index.data(kTypeDescriptionRole).toString();
    if (description.isEmpty()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    // The base paint would fill the text in again from the index: the row's
    // panel is drawn straight from the style, without its text.
    QStyleOptionViewItem base = option;
    // initStyleOption fills the name into base, so the text can only be cleared after it.
    initStyleOption(&base, index);
    base.text.clear();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &base, painter, option.widget);
    // Name and description share one rectangle, one aligned to its top and the other to its
    // bottom; they stay apart because sizeHint more than doubles the height of such rows.
    const QRect area = option.rect.adjusted(8, 4, -8, -4);
    painter->save();
    const QPalette::ColorRole ink = option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
    painter->setPen(option.palette.color(ink));
    painter->drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
    QFont small = option.font;
    small.setPointSizeF(small.pointSizeF() * 0.85);
    painter->setFont(small);
    QColor dim = option.palette.color(ink);
    dim.setAlphaF(0.6f);
    painter->setPen(dim);
    painter->drawText(area, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                      QFontMetrics(small).elidedText(description, Qt::ElideRight, area.width()));
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Room for the second line: a row 20 pixels high becomes 44.
    if (!index.data(kTypeDescriptionRole).toString().isEmpty()) size.setHeight(size.height() * 2 + 4);
    return size;
  }
};

QLineEdit* addDialogField(QVBoxLayout* column, const QString& label, const QString& hint, const ThemeData& theme,
                         QWidget* parent) {
  auto* caption = new QLabel(label, parent);
  caption->setTextFormat(Qt::PlainText);
  projects::styleLabel(caption, theme.textTheme.labelMedium, projects::schemeOf(theme).onSurfaceVariant);
  auto* field = new QLineEdit(parent);
  field->setPlaceholderText(hint);
  field->setAccessibleName(label);
  field->setMinimumWidth(kAddDialogWidth);
  column->addWidget(caption);
  column->addWidget(field);
  return field;
}

}  // namespace

// There are three outcomes. A manuscript folder in a project of known type offers what
// manuscriptTypesFor returns; a manuscript folder without a project type, or no folder at all,
// offers the eight types listed; any other folder offers just its default, so a lore folder offers
// note alone. Without a folder the project type plays no part.
AddDocumentChoices addDocumentChoices(std::optional<FolderType> parentFolderType,
                                      std::optional<projects::ProjectType> projectType) {
  AddDocumentChoices out;
  out.chosen = addDialogDefaultType(parentFolderType);
  out.title = parentFolderType ? QStringLiteral("Add ") + documentTypeLabel(out.chosen) : QStringLiteral("Add Document");
  if (parentFolderType == FolderType::manuscript && projectType) {
    out.offered = manuscriptTypesFor(*projectType);
  } else if (!parentFolderType || parentFolderType == FolderType::manuscript) {
    out.offered = {DocumentType::chapter,   DocumentType::scene,    DocumentType::beat,     DocumentType::note,
                   DocumentType::character, DocumentType::location, DocumentType::research, DocumentType::organization};
  } else {
    out.offered = {out.chosen};
  }
  // The default may be missing from the project's list; the first entry then takes its place, so
  // the list must not be empty. The dialog relies on chosen being among offered when it selects
  // the row.
  if (std::find(out.offered.begin(), out.offered.end(), out.chosen) == out.offered.end()) {
    out.chosen = out.offered.front();
  }
  return out;
}

std::optional<Json> newDocumentMetadata(DocumentType type, projects::WritingLayoutType layout) {
  // Reference types leave before the layout is looked at: in a stage play project a scene gets
  // stage_play as its layoutPresetId, a note gets nothing.
  switch (type) {
    case DocumentType::note:
    case DocumentType::character:
    case DocumentType::location:
    case DocumentType::organization:
    case DocumentType::research:
      return std::nullopt;
    default:
      break;
  }
  if (layout == projects::WritingLayoutType::screenplay) return Json{{"layoutPresetId", "screenplay"}};
  if (layout == projects::WritingLayoutType::stagePlay) return Json{{"layoutPresetId", "stage_play"}};
  return std::nullopt;
}

QString documentTypeDescription(DocumentType type) {
  switch (type) {
    case DocumentType::chapter: return QStringLiteral("Major manuscript division with page break");
    case DocumentType::scene: return QStringLiteral("Screenplay/stage play scene unit");
    case DocumentType::beat: return QStringLiteral("Structural planning marker \u2014 not compiled by default");
    case DocumentType::note: return QStringLiteral("Reference document, not compiled by default");
    // An empty text makes the delegate paint the row with the name alone.
    default: return {};
  }
}

AddDocumentDialog::AddDocumentDialog(AddDialogContext context, const ThemeData& theme, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
  choices_ = addDocumentChoices(context_.parentFolderType, context_.projectType);
  setAccessibleName(choices_.title);
  auto* column = projects::dialogColumn(this);
  column->addWidget(projects::dialogTitle(choices_.title, theme, this));
  title_ = addDialogField(column, QStringLiteral("Document Title"), QStringLiteral("Enter title"), theme, this);
  title_->setProperty("initialFocus", true);

  auto* caption = new QLabel(QStringLiteral("Document Type"), this);
  projects::styleLabel(caption, theme.textTheme.labelMedium, projects::schemeOf(theme).onSurfaceVariant);
  column->addWidget(caption);
  type_ = new FieldComboBox(theme, this);
  type_->setAccessibleName(QStringLiteral("Document Type"));
  // The view does not own its delegate, so the combo box is made its parent and deletes it.
  type_->setItemDelegate(new DocumentTypeItemDelegate(type_));
  for (DocumentType t : choices_.offered) {
    type_->addItem(documentTypeLabel(t), static_cast<int>(t));
    const QString description = documentTypeDescription(t);
    if (!description.isEmpty()) type_->setItemData(type_->count() - 1, description, kTypeDescriptionRole);
  }
  // Done before the connect below, so the first selection does not run the handler.
  type_->setCurrentIndex(static_cast<int>(
      std::find(choices_.offered.begin(), choices_.offered.end(), choices_.chosen) - choices_.offered.begin()));
  column->addWidget(type_);
  connect(type_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // An index of -1 means no row is selected; the last chosen type then stays.
    if (index < 0) return;
    choices_.chosen = static_cast<DocumentType>(type_->itemData(index).toInt());
    // A template is for one type: another type forgets it.
    setTemplate(std::nullopt);
  });

  // Without a picker chosenBox_, chosenName_, forgetTemplate_ and fromTemplate_ stay null, and
  // setTemplate tests chosenBox_ for all of them.
  if (context_.pickTemplate) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    chosenBox_ = new QFrame(this);
    chosenBox_->setObjectName(QStringLiteral("chosenTemplateBox"));
    chosenBox_->setAccessibleName(QStringLiteral("Template"));
    const ColorScheme scheme = projects::schemeOf(theme);
    // The selector names the box because QLabel derives from QFrame: a bare QFrame rule would also
    // draw the border around the labels inside.
    chosenBox_->setStyleSheet(QStringLiteral("QFrame#chosenTemplateBox { border: 1px solid %1; border-radius: 4px; }")
                                  .arg(scheme.outline.name()));
    auto* box = new QHBoxLayout(chosenBox_);
    box->setContentsMargins(12, 4, 4, 4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* label = new QLabel(QStringLiteral("Template"), chosenBox_);
    projects::styleLabel(label, theme.textTheme.labelSmall, scheme.onSurfaceVariant);
    texts->addWidget(label);
    chosenName_ = new QLabel(chosenBox_);
    // A template's name is shown as it is, even if it looks like rich text.
    chosenName_->setTextFormat(Qt::PlainText);
    // Ignored lets a long name be cut off rather than widen the dialog; the tool tip holds it in
    // full.
    chosenName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    projects::styleLabel(chosenName_, theme.textTheme.bodyMedium, scheme.onSurface);
    texts->addWidget(chosenName_);
    box->addLayout(texts, 1);
    forgetTemplate_ = new IconButton(QStringLiteral("close"), true, QStringLiteral("Remove template"), theme, chosenBox_);
    box->addWidget(forgetTemplate_);
    // A chosen template's box takes the row; without one, "From Template" sits at its end.
    row->addWidget(chosenBox_, 1);
    row->addStretch(0);
    fromTemplate_ = projects::dialogButton(QStringLiteral("From Template"), projects::ButtonLook::text, theme, this);
    fromTemplate_->setAutoDefault(false);
    row->addWidget(fromTemplate_);
    column->addLayout(row);
    connect(fromTemplate_, &QAbstractButton::clicked, this, &AddDocumentDialog::pickTemplate);
    connect(forgetTemplate_, &QAbstractButton::clicked, this, [this] { setTemplate(std::nullopt); });
    setTemplate(std::nullopt);
  }

  auto* actions = projects::dialogActions(column);
  auto* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme, this);
  auto* create = projects::dialogButton(QStringLiteral("Create"), projects::ButtonLook::filled, theme, this);
  actions->addWidget(cancel);
  actions->addWidget(create);
  connect(cancel, &QAbstractButton::clicked, this, &AddDocumentDialog::cancelled);
  connect(create, &QAbstractButton::clicked, this, &AddDocumentDialog::submit);
  connect(title_, &QLineEdit::returnPressed, this, &AddDocumentDialog::submit);
}

void AddDocumentDialog::pickTemplate() {
  if (!context_.pickTemplate) return;
  // The answer may come after the dialog is gone, so the callback holds a QPointer that turns null
  // with it. An empty answer, from a cancelled picker, leaves the current template in place.
  QPointer<AddDocumentDialog> self(this);
  context_.pickTemplate(documentTypeName(choices_.chosen), [self](std::optional<templates::TemplatePickerResult> chosen) {
    if (self && chosen) self->setTemplate(std::move(chosen));
  });
}

// The one place that changes template_ and the row showing it. Passing nothing forgets the
// template but leaves the type, and a row added for it, as they are.
void AddDocumentDialog::setTemplate(std::optional<templates::TemplatePickerResult> chosen) {
  // A template brings its type: the field shows it and the document is stored as it.
  if (chosen && chosen->blockType && !chosen->blockType->empty()) {
    const DocumentType brought = documentTypeFromString(*chosen->blockType);
    // Converting the type back to its name shows whether the name was really known: if
    // documentTypeFromString answers an unknown name with some default type, the names differ and
    // the current type stays. Folder is refused, as submit always sends isFolder false.
    if (documentTypeName(brought) == *chosen->blockType && brought != DocumentType::folder) {
      int row = type_->findData(static_cast<int>(brought));
      // A template may bring a type the folder does not offer, such as a character in a notes
      // folder; the field then gains a row, while choices_.offered stays as it was.
      if (row < 0) {
        type_->addItem(documentTypeLabel(brought), static_cast<int>(brought));
        row = type_->count() - 1;
        type_->setItemData(row, documentTypeDescription(brought), kTypeDescriptionRole);
      }
      // The change handler would call this method again to forget the template. With signals held
      // it does not run, so choices_.chosen has to be set here.
      const QSignalBlocker quiet(type_);
      type_->setCurrentIndex(row);
      choices_.chosen = brought;
    }
  }
  template_ = std::move(chosen);
  if (!chosenBox_) return;
  const bool shown = template_.has_value();
  chosenBox_->setVisible(shown);
  fromTemplate_->setVisible(!shown);
  const QString name = shown && template_->name ? QString::fromStdString(*template_->name) : QString();
  chosenName_->setText(name);
  chosenName_->setToolTip(name);
}

void AddDocumentDialog::submit() {
  // Nothing is emitted for an empty title, so the dialog stays open.
  if (title_->text().isEmpty()) return;
  CreateDocumentEvent event;
  event.projectId = context_.projectId;
  event.parentId = context_.parentId;
  event.title = title_->text().toStdString();
  event.documentType = choices_.chosen;
  event.isFolder = false;
  event.metadata = newDocumentMetadata(choices_.chosen, context_.layoutType);
  if (template_) event.content = template_->content;
  emit created(event);
}

AddFolderDialog::AddFolderDialog(AddDialogContext context, const ThemeData& theme, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
  setAccessibleName(QStringLiteral("Add Folder"));
  auto* column = projects::dialogColumn(this);
  column->addWidget(projects::dialogTitle(QStringLiteral("Add Folder"), theme, this));
  name_ = addDialogField(column, QStringLiteral("Folder Name"), QStringLiteral("Enter folder name"), theme, this);
  name_->setProperty("initialFocus", true);
  auto* actions = projects::dialogActions(column);
  auto* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme, this);
  auto* create = projects::dialogButton(QStringLiteral("Create"), projects::ButtonLook::filled, theme, this);
  actions->addWidget(cancel);
  actions->addWidget(create);
  connect(cancel, &QAbstractButton::clicked, this, &AddFolderDialog::cancelled);
  connect(create, &QAbstractButton::clicked, this, &AddFolderDialog::submit);
  connect(name_, &QLineEdit::returnPressed, this, &AddFolderDialog::submit);
}

void AddFolderDialog::submit() {
  if (name_->text().isEmpty()) return;
  CreateDocumentEvent event;
  event.projectId = context_.projectId;
  event.parentId = context_.parentId;
  event.title = name_->text().toStdString();
  event.documentType = DocumentType::folder;
  event.isFolder = true;
  // The new folder takes over its parent's type: inside a characters folder it becomes a
  // characters folder too. Without a parent type, folderType is left at the event's default.
  if (context_.parentFolderType) event.folderType = folderTypeName(*context_.parentFolderType);
  emit created(event);
}

namespace {

// Serves both dialogs, as each has the signals created and cancelled with the same parameters. The
// caller gets a QPointer, which turns null once the overlay is deleted.
template <class Dialog>
QPointer<projects::ModalOverlay> showAddDialog(QWidget* context, Dialog* dialog, const ThemeData& theme,
                                               std::function<void(const CreateDocumentEvent&)> send) {
  auto* overlay = new projects::ModalOverlay(context, dialog, projects::ModalOverlay::Placement::center, theme);
  // With the overlay as context the connection ends when it is destroyed. The event is a reference
  // to a local of submit, so send must copy whatever it keeps beyond the call.
  QObject::connect(dialog, &Dialog::created, overlay, [overlay, send](const CreateDocumentEvent& event) {
    // An empty send is allowed; the dialog then just closes.
    if (send) send(event);
    overlay->finish();
  });
  QObject::connect(dialog, &Dialog::cancelled, overlay, [overlay] { overlay->finish(); });
  return overlay;
}

}  // namespace

QPointer<projects::ModalOverlay> showAddDocumentDialog(QWidget* context, AddDialogContext dialogContext,
                                                       const ThemeData& theme,
                                                       std::function<void(const CreateDocumentEvent&)> send) {
  return showAddDialog(context, new AddDocumentDialog(std::move(dialogContext), theme), theme, std::move(send));
}

QPointer<projects::ModalOverlay> showAddFolderDialog(QWidget* context, AddDialogContext dialogContext,
                                                     const ThemeData& theme,
                                                     std::function<void(const CreateDocumentEvent&)> send) {
  return showAddDialog(context, new AddFolderDialog(std::move(dialogContext), theme), theme, std::move(send));
}

}  // namespace tellwick::binder
