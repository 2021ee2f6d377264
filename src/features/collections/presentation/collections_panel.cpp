/*
 * Shows the collections of a project as a foldable list, with the documents that match the
 * selected one below it. States from the bloc are kept as the shown state, and the rows are thrown
 * away and built anew from it whenever it changes or the panel folds. Clicks do not change the
 * rows directly: they become events for the bloc, and the next state brings the new picture back.
 * Creating, editing and deleting first go through a dialog, whose callback sends the event if the
 * panel still exists.
 */
#include "features/collections/presentation/collections_panel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/widgets/form_controls.h"
#include "core/widgets/in_window_dialog.h"
#include "core/utils/responsive.h"
#include "features/collections/bloc/collections_bloc.h"
#include "features/collections/presentation/collection_edit_dialog.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/shell_style.h"
#include "features/tags/bloc/tags_bloc.h"

namespace tellwick::collections {

namespace {

// The colour goes into both the palette and the style sheet, so that neither is left with the old
// one. HexArgb keeps the alpha in the style: half-transparent red becomes #80ff0000.
QLabel* collectionGlyph(const QString& name, const QColor& color, int size, QWidget* parent) {
  auto* label = formIconLabel(name, size, parent);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
  label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
  return label;
}

QString documentTypeGlyphName(binder::DocumentType type) {
  switch (type) {
    case binder::DocumentType::chapter: return QStringLiteral("description");
    case binder::DocumentType::scene: return QStringLiteral("movie");
    case binder::DocumentType::beat: return QStringLiteral("flag");
    case binder::DocumentType::note: return QStringLiteral("sticky_note_2");
    case binder::DocumentType::character: return QStringLiteral("person");
    case binder::DocumentType::location: return QStringLiteral("place");
    case binder::DocumentType::folder: return QStringLiteral("folder");
    case binder::DocumentType::research: return QStringLiteral("science");
    case binder::DocumentType::organization: return QStringLiteral("account_balance");
  }
  // An unlisted type value falls back to the chapter's glyph, so a row has an icon in any case.
  return QStringLiteral("description");
}

// Parts follow the order of adding, so final added before draft reads "Final, Draft".
template <class T, class Label>
QString joinedLabels(const OrderedSet<T>& set, Label label) {
  QStringList parts;
  for (const T& value : set) parts << label(value);
  return parts.join(QStringLiteral(", "));
}

QLabel* panelText(const QString& text, const TextStyle& style, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // A QLabel guesses its format by default, and a title such as "<b>Act</b>" would then show as
  // bold text. Plain text shows it letter for letter.
  label->setTextFormat(Qt::PlainText);
  projects::styleLabel(label, style, color);
  return label;
}

// The small "Delete Collection" question.
class DeleteCollectionDialog : public QDialog {
 public:
  // Takes the deletion as a callback and knows nothing of the collection but its name. Cancelling
  // or dismissing the dialog leaves `yes` uncalled.
  DeleteCollectionDialog(const QString& name, const ThemeData& theme, std::function<void()> yes)
      : theme_(theme) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Delete Collection"));
    auto* column = projects::dialogColumn(this);
    column->addWidget(projects::dialogTitle(QStringLiteral("Delete Collection"), theme, this));
    auto* text = panelText(deleteCollectionQuestion(name), theme.textTheme.bodyMedium,
                           projects::schemeOf(theme).onSurface, this);
    text->setObjectName(QStringLiteral("deleteCollectionText"));
    text->setWordWrap(true);
    column->addWidget(text);
    auto* actions = projects::dialogActions(column);
    auto* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme, this);
    auto* remove = projects::dialogButton(QStringLiteral("Delete"), projects::ButtonLook::filledError, theme, this);
    cancel->setProperty("initialFocus", true);
    // Keeps Enter from falling on Delete as the dialog's default button; removing a collection
    // takes a deliberate choice of it.
    remove->setAutoDefault(false);
    actions->addWidget(cancel);
    actions->addWidget(remove);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(remove, &QAbstractButton::clicked, this, [this, yes = std::move(yes)] {
      // Called before accept, while the dialog and the callback it holds surely still exist.
      if (yes) yes();
      accept();
    });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintInWindowPanel(painter, rect(), theme_);
  }

 private:
  ThemeData theme_;
};

}  // namespace

// Each part that is set adds one piece, in a fixed order. Two tags, the status draft and the
// search storm give: 2 tags · Draft · "storm". With no piece at all the line says that every
// document is meant.
QString collectionSummary(const FilterCriteria& criteria) {
  QStringList parts;
  if (!criteria.tagIds.empty()) parts << QString::number(criteria.tagIds.size()) + QStringLiteral(" tags");
  if (!criteria.statuses.empty()) parts << joinedLabels(criteria.statuses, collectionStatusLabel);
  if (!criteria.documentTypes.empty()) parts << joinedLabels(criteria.documentTypes, collectionTypeLabel);
  if (criteria.hasTextSearch()) parts << QLatin1Char('"') + QString::fromStdString(*criteria.textSearch) + QLatin1Char('"');
  return parts.isEmpty() ? QStringLiteral("All documents") : parts.join(QStringLiteral(" · "));
}

QString deleteCollectionQuestion(const QString& name) {
  return QStringLiteral("Delete \"") + name + QStringLiteral("\"? This won't delete any documents.");
}

// ---- CollectionItem ----

CollectionItem::CollectionItem(const CollectionEntity& collection, bool selected, const ThemeData& theme,
                               QWidget* parent)
    : QWidget(parent), id_(collection.id), selected_(selected), theme_(theme) {
  const ColorScheme scheme = projects::schemeOf(theme);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(QString::fromStdString(collection.name));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 4, 4, 4);
  row->setSpacing(8);
  // The glyph's colour is settled here from `selected`; the item has no way to change it later. A
  // new selection therefore needs new items, which the panel's rebuild supplies.
  row->addWidget(collectionGlyph(QStringLiteral("filter_list"), selected ? scheme.primary : scheme.onSurfaceVariant,
                                 18, this));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  auto* name = new projects::ElidedLabel(QString::fromStdString(collection.name), 1, this);
  QFont nameFont = projects::homeFont(theme.textTheme.bodyMedium);
  if (selected) nameFont.setWeight(QFont::DemiBold);
  name->setFont(nameFont);
  name->setTextColor(selected ? scheme.primary : scheme.onSurface);
  name_ = name;
  texts->addWidget(name_);
  auto* summary = new projects::ElidedLabel(collectionSummary(collection.criteria), 1, this);
  summary->setFont(projects::homeFont(theme.textTheme.labelSmall));
  summary->setTextColor(scheme.onSurfaceVariant);
  summary_ = summary;
  texts->addWidget(summary_);
  // The texts take all the spare width, which pushes the menu button to the right edge and leaves
  // the labels room before they are shortened.
  row->addLayout(texts, 1);
  more_ = new QToolButton(this);
  more_->setAutoRaise(true);
  more_->setIcon(formIcon(QStringLiteral("more_vert"), scheme.onSurfaceVariant, 16));
  more_->setIconSize(QSize(16, 16));
  more_->setFixedSize(26, 26);
  more_->setToolTip(QStringLiteral("Collection actions"));
  more_->setAccessibleName(QStringLiteral("Collection actions"));
  connect(more_, &QToolButton::clicked, this, &CollectionItem::showMenu);
  row->addWidget(more_);
}

// Builds a fresh menu for each click and passes the choice on as a signal; the panel decides what
// edit and delete mean. The item is the menu's parent, so an item deleted while its menu is open
// takes the menu with it.
void CollectionItem::showMenu() {
  const ColorScheme scheme = projects::schemeOf(theme_);
  auto* menu = new QMenu(this);
  // Without this, each opened menu would stay behind as a child until the item itself goes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("collectionItemMenu"));
  QAction* edit = menu->addAction(formIcon(QStringLiteral("edit"), scheme.onSurfaceVariant, 18), QStringLiteral("Edit"));
  edit->setObjectName(QStringLiteral("edit"));
  QAction* remove = menu->addAction(formIcon(QStringLiteral("delete"), scheme.error, 18), QStringLiteral("Delete"));
  remove->setObjectName(QStringLiteral("delete"));
  connect(edit, &QAction::triggered, this, &CollectionItem::editRequested);
  connect(remove, &QAction::triggered, this, &CollectionItem::deleteRequested);
  // Opens with its corner at the button's lower left: the button is 26 high, so the point is (0,
  // 26) in its own coordinates. popup returns at once, and the choice arrives later through the
  // signals connected above.
  menu->popup(more_->mapToGlobal(QPoint(0, more_->height())));
}

// An unselected item paints nothing of its own, so the background behind it shows.
void CollectionItem::paintEvent(QPaintEvent*) {
  if (!selected_) return;
  const ColorScheme scheme = projects::schemeOf(theme_);
  QPainter painter(this);
  QColor tint = scheme.primary;
  tint.setAlphaF(0.10);
  painter.fillRect(rect(), tint);
  // Drawn after the tint, so the 3 pixel bar at the left edge keeps its full colour.
  painter.fillRect(QRect(0, 0, 3, height()), scheme.primary);
}

// A tap counts on release and inside the item, so a press can still be called off by dragging away
// before letting go. Other buttons go on to the base class.
void CollectionItem::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit tapped();
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

// ---- CollectionDocumentRow ----

CollectionDocumentRow::CollectionDocumentRow(const binder::DocumentEntity& document, const ThemeData& theme,
                                             QWidget* parent)
    : QWidget(parent), id_(document.id) {
  const ColorScheme scheme = projects::schemeOf(theme);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(QString::fromStdString(document.title));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(32, 2, 12, 2);
  row->setSpacing(6);
  row->addWidget(collectionGlyph(documentTypeGlyphName(document.documentType), scheme.onSurfaceVariant, 14, this));
  auto* title = new projects::ElidedLabel(QString::fromStdString(document.title), 1, this);
  title->setFont(projects::homeFont(theme.textTheme.bodySmall));
  title->setTextColor(scheme.onSurface);
  title_ = title;
  row->addWidget(title_, 1);
  // A document with no words gets no number at all, not a 0.
  if (document.wordCount > 0) {
    words_ = panelText(QString::number(document.wordCount), theme.textTheme.labelSmall, scheme.onSurfaceVariant, this);
    row->addWidget(words_);
  }
}

// Follows the same rule as the collection item: the left button, let go inside the row.
void CollectionDocumentRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit tapped();
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

// ---- CollectionsPanel ----

CollectionsPanel::CollectionsPanel(CollectionsPanelInputs inputs, const ThemeData& theme, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), theme_(theme) {
  setObjectName(QStringLiteral("binderCollections"));
  const ColorScheme scheme = projects::schemeOf(theme_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  rule->setFixedHeight(1);
  rule->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(scheme.outlineVariant.name()));
  column->addWidget(rule);

  header_ = new QWidget(this);
  header_->setCursor(Qt::PointingHandCursor);
  header_->setAccessibleName(QStringLiteral("Collections"));
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(8, 4, 8, 4);
  headerRow->setSpacing(6);
  arrow_ = new QLabel(header_);
  // Mouse events pass through the arrow to the header beneath. The two labels beside it are set
  // the same way, so the row acts as one surface apart from its button.
  arrow_->setAttribute(Qt::WA_TransparentForMouseEvents);
  headerRow->addWidget(arrow_);
  auto* label = panelText(QStringLiteral("COLLECTIONS"), theme_.textTheme.labelMedium, scheme.onSurfaceVariant, header_);
  // Styled a second time for the weight, which panelText has no argument for.
  projects::styleLabel(label, theme_.textTheme.labelMedium, scheme.onSurfaceVariant, QFont::DemiBold);
  projects::markAsAccessibleHeading(label);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  headerRow->addWidget(label);
  count_ = panelText({}, theme_.textTheme.labelSmall, scheme.onSurfaceVariant, header_);
  count_->setAttribute(Qt::WA_TransparentForMouseEvents);
  headerRow->addWidget(count_);
  headerRow->addStretch();
  add_ = new QToolButton(header_);
  add_->setAutoRaise(true);
  add_->setIcon(formIcon(QStringLiteral("add"), scheme.onSurfaceVariant, 16));
  add_->setIconSize(QSize(16, 16));
  add_->setFixedSize(26, 26);
  add_->setToolTip(QStringLiteral("New Collection"));
  add_->setAccessibleName(QStringLiteral("New Collection"));
  connect(add_, &QToolButton::clicked, this, &CollectionsPanel::startCreate);
  headerRow->addWidget(add_);
  column->addWidget(header_);

  body_ = new QWidget(this);
  bodyColumn_ = new QVBoxLayout(body_);
  bodyColumn_->setContentsMargins(0, 0, 0, 4);
  bodyColumn_->setSpacing(0);
  column->addWidget(body_);

  // Without a bloc the panel still stands, but shows a project with no collections. The current
  // state is applied by hand besides listening, so collections loaded before the panel was built
  // appear without waiting for the next change.
  if (inputs_.bloc) {
    subscription_ = inputs_.bloc->stream().listen([this](const CollectionsState& state) { apply(state); });
    apply(inputs_.bloc->state());
  }
  // Last, because it uses the arrow, the add button and the body, which must exist by now. The
  // panel starts folded, though the count in the header is already set.
  setExpanded(false);
}

CollectionsPanel::~CollectionsPanel() = default;

// Folding also drops the rows, and unfolding builds them from the shown state, so changes that
// arrived in between are included. The header's count stays visible either way.
void CollectionsPanel::setExpanded(bool expanded) {
  expanded_ = expanded;
  arrow_->setPixmap(formIcon(expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"),
                             projects::schemeOf(theme_).onSurfaceVariant, 16)
                        .pixmap(16, 16));
  add_->setVisible(expanded);
  body_->setVisible(expanded);
  rebuildBody();
}

// A plain QWidget does not accept a press, so one on the header travels up to this panel, with its
// position in the panel's coordinates; these are also the coordinates of the header's geometry.
// The add button accepts its own presses, so they do not toggle.
void CollectionsPanel::mousePressEvent(QMouseEvent* event) {
  // The header row toggles, apart from its button.
  if (header_->geometry().contains(event->position().toPoint())) {
    setExpanded(!expanded_);
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void CollectionsPanel::apply(const CollectionsState& state) {
  // Any other state shows as a project without collections.
  const auto* loaded = std::get_if<CollectionsLoaded>(&state);
  CollectionsLoaded next = loaded ? *loaded : CollectionsLoaded{};
  // The message is not displayed here. Clearing it before the comparison keeps a state that
  // differs in its error alone from rebuilding the rows.
  next.errorMessage.reset();
  // An equal state is skipped just when items are standing. With none, because the panel is folded
  // or has no collections, the code goes on: folded, rebuildBody stops early; unfolded, it renews
  // the empty text.
  if (next == shown_ && !items_.empty()) return;
  shown_ = std::move(next);
  // Three collections show as (3); none leaves the label blank.
  count_->setText(shown_.collections.empty() ? QString()
                                             : QStringLiteral("(%1)").arg(shown_.collections.size()));
  rebuildBody();
}

// Replaces the whole body from the shown state. The items come first and the matching documents
// follow below the last item, not directly under the selected one.
void CollectionsPanel::rebuildBody() {
  // Later, not now: a row's own click may have led here; hidden at once, so
  // the old rows never show beside the new ones.
  const auto retire = [](QWidget* w) {
    if (!w) return;
    w->hide();
    w->deleteLater();
  };
  for (CollectionItem* item : items_) retire(item);
  for (CollectionDocumentRow* row : documentRows_) retire(row);
  // The widgets still exist until the event loop deletes them, but the panel must forget them now:
  // a later rebuild would otherwise touch pointers that are dead by then.
  items_.clear();
  documentRows_.clear();
  retire(empty_);
  retire(noMatches_);
  empty_ = nullptr;
  noMatches_ = nullptr;
  // Placed after the clearing, so folding removes the rows and builds none.
  if (!expanded_) return;
  const ColorScheme scheme = projects::schemeOf(theme_);
  if (shown_.collections.empty()) {
    empty_ = panelText(QStringLiteral("No collections yet. Create one to save a filtered view of your documents."),
                       theme_.textTheme.bodySmall, scheme.onSurfaceVariant, body_);
    empty_->setWordWrap(true);
    empty_->setContentsMargins(12, 4, 12, 4);
    bodyColumn_->addWidget(empty_);
  }
  for (const CollectionEntity& collection : shown_.collections) {
    // The selection is optional, and an unset one equals no id, so without a selection no item is
    // marked.
    auto* item = new CollectionItem(collection, shown_.selectedCollectionId == collection.id, theme_, body_);
    const std::string id = collection.id;
    // The handler owns its copy of the id, as the shown state may be replaced while tap is still
    // running. The id passed by reference also stays valid then, because the item holding the
    // handler is deleted later and not during the click.
    connect(item, &CollectionItem::tapped, this, [this, id] { tap(id); });
    // Edit and delete carry a copy of the whole collection, since the dialogs need its name and,
    // for an edit, its criteria.
    connect(item, &CollectionItem::editRequested, this, [this, collection] { startEdit(collection); });
    connect(item, &CollectionItem::deleteRequested, this, [this, collection] { confirmDelete(collection); });
    bodyColumn_->addWidget(item);
    items_.push_back(item);
  }
  // With nothing selected there is no list to show, so the note about missing matches must not
  // appear either.
  if (!shown_.selectedCollectionId) return;
  if (shown_.matchingDocuments.empty()) {
    noMatches_ = panelText(QStringLiteral("No matching documents"), theme_.textTheme.bodySmall,
                           scheme.onSurfaceVariant, body_);
    // Changed on a copy of the label's font, which keeps the size and weight the style gave it.
    QFont italic = noMatches_->font();
    italic.setItalic(true);
    noMatches_->setFont(italic);
    noMatches_->setContentsMargins(32, 4, 12, 4);
    bodyColumn_->addWidget(noMatches_);
    return;
  }
  for (const binder::DocumentEntity& document : shown_.matchingDocuments) {
    auto* row = new CollectionDocumentRow(document, theme_, body_);
    const std::string id = document.id;
    // The id is copied for the same reason as above, and the callback is optional: without one a
    // tap does nothing.
    connect(row, &CollectionDocumentRow::tapped, this, [this, id] {
      if (inputs_.onDocumentSelected) inputs_.onDocumentSelected(id);
    });
    bodyColumn_->addWidget(row);
    documentRows_.push_back(row);
  }
}

// Tapping toggles: the first tap on a collection selects it, and a second tap on the same one
// clears the selection and asks for no matches.
void CollectionsPanel::tap(const std::string& collectionId) {
  if (!inputs_.bloc) return;
  if (shown_.selectedCollectionId == collectionId) {
    inputs_.bloc->add(SelectCollectionEvent(std::nullopt));
    return;
  }
  // Sent ahead of the refresh, so the selection is queued before the documents that are to be
  // matched against it.
  inputs_.bloc->add(SelectCollectionEvent(collectionId));
  // Both a missing provider and one that has no documents to give end here. The selection has been
  // sent by then, just without a refresh.
  auto documents = inputs_.binderDocuments ? inputs_.binderDocuments() : std::nullopt;
  if (!documents) return;
  DocumentTagMap tagIds;
  if (inputs_.tags) {
    // The map is copied, as the event takes its own and the tags bloc keeps its state. If the tags
    // are not loaded, the refresh goes out with an empty map instead of being held back.
    if (const auto* loaded = std::get_if<tags::TagsLoaded>(&inputs_.tags->state())) tagIds = *loaded->documentTagIds;
  }
  inputs_.bloc->add(RefreshMatchingDocumentsEvent(std::move(*documents), std::move(tagIds)));
}

// The callback runs when the dialog finishes, and the panel may be gone by then; the QPointer
// turns null in that case and the answer is dropped. A cancelled dialog brings no result and sends
// nothing.
void CollectionsPanel::startCreate() {
  QPointer<CollectionsPanel> self(this);
  CollectionEditDialog::show(this, inputs_.tags, theme_, std::nullopt,
                             [self](std::optional<CollectionEditResult> result) {
                               if (!self || !result || !self->inputs_.bloc) return;
                               self->inputs_.bloc->add(CreateCollectionEvent(result->name, result->criteria));
                             });
}

void CollectionsPanel::startEdit(const CollectionEntity& collection) {
  QPointer<CollectionsPanel> self(this);
  // Copied, because `collection` belongs to the handler of the item that was clicked, and a
  // rebuild while the dialog is open deletes that item. The id ties the edited name and criteria
  // to the stored collection, even if the selection has moved on meanwhile.
  const std::string id = collection.id;
  CollectionEditDialog::show(this, inputs_.tags, theme_, collection,
                             [self, id](std::optional<CollectionEditResult> result) {
                               if (!self || !result || !self->inputs_.bloc) return;
                               self->inputs_.bloc->add(UpdateCollectionEvent(id, result->name, result->criteria));
                             });
}

// Nothing is removed here: the event leaves once Delete is clicked, and the row goes when the bloc
// sends a state without the collection.
void CollectionsPanel::confirmDelete(const CollectionEntity& collection) {
  QPointer<CollectionsPanel> self(this);
  const std::string id = collection.id;
  // The check for the panel stands inside the callback and not before it, since what counts is
  // whether the panel exists at the click.
  auto* dialog = new DeleteCollectionDialog(QString::fromStdString(collection.name), theme_, [self, id] {
    if (self && self->inputs_.bloc) self->inputs_.bloc->add(DeleteCollectionEvent(id));
  });
  applyResponsiveDialogConstraints(dialog, this);
  showInWindowDialog(this, dialog, theme_);
}

}  // namespace tellwick::collections
