/*
 * Draws the binder panel and turns clicks, keys, menus and file drops into events on the binder's
 * bloc, then redraws from the states that come back. render picks one of four pages; for a loaded
 * state renderLoaded updates the selection bar, the footer and the one-time offers, and showInList
 * filters the tree by tags and fills the list. Menus and dialogs answer later, so their callbacks
 * hold a document id and a QPointer to the panel. The panel itself remembers little: the open
 * heading outlines, the last loaded state, the last revealed row and a new document waiting to be
 * opened.
 */
#include "features/binder/presentation/binder_tree.h"

#include "features/templates/presentation/template_picker_dialog.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QUuid>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "core/utils/app_snack_bar.h"
#include "core/errors/error_sanitizer.h"
#include "core/widgets/menu_placement.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/bloc/status_label_cubit.h"
#include "features/binder/data/commands/delete_document_command.h"
#include "features/documents/domain/section_type.h"
#include "features/binder/data/binder_history.h"
#include "features/binder/presentation/binder_add_dialogs.h"
#include "features/binder/presentation/binder_glyph.h"
#include "features/binder/presentation/binder_item_dialogs.h"
#include "features/binder/presentation/binder_selection_bar.h"
#include "features/binder/presentation/binder_book_pages.h"
#include "features/binder/presentation/folder_settings_dialog.h"
#include "features/binder/presentation/trash_folder.h"
#include "features/collections/presentation/collections_panel.h"
#include "features/research/presentation/research_drop.h"
#include "features/research/data/research_repository.h"
#include "features/research/presentation/research_import_dialog.h"
#include "features/research/presentation/web_clip_import_dialog.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/widgets/modal_layer.h"
#include "core/utils/responsive.h"
#include "features/binder/presentation/binder_tree_list.h"
#include "features/binder/presentation/section_type_picker.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/shell_style.h"
#include "core/theme/color_style.h"
#include "features/tags/bloc/tags_bloc.h"
#include "features/tags/presentation/document_tag_selector.h"
#include "features/tags/presentation/tag_filter_bar.h"
#include "features/tags/presentation/tag_manager_dialog.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::binder {

namespace {

// Read out as the panel's accessible description. The keys it names are handled in keyAction, so a
// change there belongs here too. The constructor reads it as Latin-1, which rules out characters
// beyond that set.
constexpr char kPanelHint[] =
    "Click to focus the binder. Use arrow keys to move, Enter to open, F2 to rename, Delete to delete, and Escape "
    "to return to the editor.";

// An icon-only button, so its tooltip serves as the accessible name as well. For undo and redo
// updateHistoryButtons later replaces both texts.
QToolButton* binderHeaderButton(const QString& glyph, const QString& tooltip, const ColorScheme& scheme, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setIcon(binderGlyphIcon(glyph, scheme.onSurfaceVariant));
  button->setIconSize(QSize(18, 18));
  button->setFixedSize(30, 30);
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// Plain text keeps markup characters in a text set later, such as an error message, from being
// read as formatting.
QLabel* binderPlainLabel(const QString& text, const TextStyle& style, const QColor& color, QWidget* parent, int weight = 0) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  projects::styleLabel(label, style, color, weight);
  return label;
}

QLabel* binderGlyphLabel(const QString& glyph, const QColor& color, int size, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(binderGlyphIcon(glyph, color, size).pixmap(size, size));
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// Keys typed into a text field belong to it, not to the binder.
bool binderKeyTargetIsTextInput(const QWidget* widget) {
  return widget && (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
                    qobject_cast<const QPlainTextEdit*>(widget));
}

// Whether `recorded`, the deletion of `documentId`, is still the newest undo
// entry: compared by identity, and by kind and id so that a later command
// placed at a freed command's address is never mistaken for it.
bool binderDeletionIsNewest(const BinderHistory& history, const BinderCommand* recorded,
                            const std::string& documentId) {
  // The address is compared first because the command may have been freed: only a pointer the
  // history still holds may be dereferenced by the cast below.
  if (!recorded || history.newestUndo() != recorded) return false;
  const auto* deletion = dynamic_cast<const DeleteDocumentCommand*>(recorded);
  return deletion && deletion->snapshot().id == documentId;
}

// "Section Type" without a stored type, else "Section: " and its label, or
// "Default" for a text that names no type.
QString sectionEntryText(const std::optional<std::string>& stored) {
  if (!stored) return QStringLiteral("Section Type");
  const auto type = sectionTypeFromString(*stored);
  return QStringLiteral("Section: ") + (type ? QString::fromStdString(sectionTypeLabel(*type)) : QStringLiteral("Default"));
}

// Without a default branch a compiler can warn when a value is added to the enum. The empty text
// after the switch covers a number outside it.
QString formatInclusionLabel(FormatInclusion value) {
  switch (value) {
    case FormatInclusion::all: return QStringLiteral("All Formats");
    case FormatInclusion::printOnly: return QStringLiteral("Print Only");
    case FormatInclusion::ebookOnly: return QStringLiteral("Ebook Only");
    case FormatInclusion::none: return QStringLiteral("None");
  }
  return {};
}

// When sanitizing yields no text the error page shows an empty line, with the Retry button still
// below it.
QString binderErrorText(const BinderError& error) {
  return sanitizeError(ErrorInfo(QString::fromStdString(error.message))).value_or(QString());
}

}  // namespace

BinderTree::BinderTree(BinderBloc& bloc, StatusLabelCubit* statusLabels, const ThemeData& theme,
                       BinderTreeInputs inputs, QWidget* parent)
    : QWidget(parent), bloc_(bloc), statusLabels_(statusLabels), theme_(theme), inputs_(std::move(inputs)) {
  setObjectName(QStringLiteral("binderTree"));
  setAccessibleName(QStringLiteral("Binder tree"));
  setAccessibleDescription(QString::fromLatin1(kPanelHint));
  // Not a Tab stop itself: its rows are one (the list), and the panel's focus goes there.
  setFocusPolicy(Qt::ClickFocus);
  // Files can be dropped only where there is a research store to take them; handleFileDrop checks
  // the same input again.
  setAcceptDrops(inputs_.research != nullptr);
  setAutoFillBackground(true);
  // Auto-fill paints the background with the palette's Window colour, so that role is given the
  // theme's surface colour.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, theme_.colorScheme.resolved().surface);
  setPalette(palette);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  body_ = new QStackedWidget(this);
  column->addWidget(body_);
  // Left blank; render shows it for a state that is neither loading, loaded nor an error.
  initialPage_ = new QWidget(body_);
  loadingPage_ = buildLoadingBody();
  loadedPage_ = buildLoadedBody();
  // The error page is made when an error is first shown: a first open pays nothing for it.
  for (QWidget* page : {initialPage_, loadingPage_, loadedPage_}) body_->addWidget(page);

  // The subscriptions come after the pages are built because their listeners use widgets made
  // there, such as list_, undo_ and redo_.
  stateSubscription_ = bloc_.stream().listen([this](const BinderState& state) { render(state); });
  historySubscription_ = bloc_.history().changes().listen([this](const int&) { updateHistoryButtons(); });
  // Without a status label cubit the list is simply given no labels. With one, the present labels
  // are set by hand and later ones arrive through the stream.
  if (statusLabels_) {
    list_->setStatusLabels(statusLabels_->state());
    statusSubscription_ =
        statusLabels_->stream().listen([this](const StatusLabelState& state) { list_->setStatusLabels(state); });
  }
  contentSubscription_ = bloc_.contentChanges().listen(
      [this](const std::shared_ptr<const DocumentList>& latest) { list_->refreshOutlines(*latest); });
  // The current heading is read once here, since the listener covers only later changes. The
  // destructor removes this listener again.
  if (inputs_.activeHeadingNotifier) {
    list_->setActiveHeading(inputs_.activeHeadingNotifier->value());
    activeHeadingListener_ = inputs_.activeHeadingNotifier->addListener([this] {
      list_->setActiveHeading(inputs_.activeHeadingNotifier->value());
    });
  }
  if (inputs_.tagsBloc) {
    // The list keeps the function below, and a weak pointer keeps that function from holding the
    // tags bloc alive. If the bloc is gone, the lock fails and the answer is no dots.
    std::weak_ptr<tags::TagsBloc> tagsBloc = inputs_.tagsBloc;
    // Half-strength primary colour, used for a tag that has no colour value of its own.
    const QColor untagged = withOpacity(theme_.colorScheme.resolved().primary, 0.5);
    list_->setTagDots([tagsBloc, untagged](const std::string& documentId) {
      std::vector<QColor> dots;
      const auto bloc = tagsBloc.lock();
      const auto* loaded = bloc ? std::get_if<tags::TagsLoaded>(&bloc->state()) : nullptr;
      if (!loaded || !loaded->tagIdsOf(documentId)) return dots;
      for (const tags::TagEntity& tag : loaded->tagsForDocument(documentId)) {
        // A row shows at most three dots: a document with five tags gets the first three in the
        // order tagsForDocument gives them.
        if (dots.size() == 3) break;
        const auto value = tag.colorValue();
        dots.push_back(value ? QColor::fromRgba(*value) : untagged);
      }
      return dots;
    });
    tagsSubscription_ =
        inputs_.tagsBloc->stream().listen([this](const tags::TagsState& state) { applyTagsState(state); });
    // Seeds the three values applyTagsState compares against, so that a first notice which changes
    // neither the filters nor the links leads to a repaint and not to a rebuilt list.
    const tags::TagsState& now = inputs_.tagsBloc->state();
    lastTagsKind_ = static_cast<int>(now.index());
    if (const auto* loaded = std::get_if<tags::TagsLoaded>(&now)) {
      lastTagFilters_ = loaded->activeFilterTagIds.get();
      lastTagLinks_ = loaded->documentTagIds.get();
    }
  }
  // The streams tell of changes, so the present history and state are drawn once by hand. This
  // must stay last: render needs the pages, and showInList also reads the tags state.
  updateHistoryButtons();
  render(bloc_.state());
}

// Decides between a repaint and a rebuild of the list. It compares the kind of state and the
// addresses of the filter and link sets, which are used as identities and not dereferenced here.
// This relies on a tags state sharing a set that did not change and bringing a new one when it
// did; a set changed in place would only cause a repaint.
void BinderTree::applyTagsState(const tags::TagsState& state) {
  const auto* loaded = std::get_if<tags::TagsLoaded>(&state);
  const int kind = static_cast<int>(state.index());
  const void* filters = loaded ? loaded->activeFilterTagIds.get() : nullptr;
  const void* links = loaded ? loaded->documentTagIds.get() : nullptr;
  if (kind == lastTagsKind_ && filters == lastTagFilters_ && links == lastTagLinks_) {
    // A renamed or recoloured tag: the same rows, new dots.
    list_->viewport()->update();
    return;
  }
  lastTagsKind_ = kind;
  lastTagFilters_ = filters;
  lastTagLinks_ = links;
  // A new filter or link can change which rows there are, so the list is filled again. While the
  // binder is not loaded there is no tree to filter, and a repaint has to do.
  if (const auto* binder = std::get_if<BinderLoaded>(&bloc_.state())) showInList(*binder);
  else list_->viewport()->update();
}

void BinderTree::showTagManager() {
  if (inputs_.tagsBloc) tags::TagManagerDialog::show(this, inputs_.tagsBloc, theme_);
}

// Looks the document up again, since it may have gone between the menu's opening and the choice.
// Folders are turned away here too, matching the menus, which offer tags for documents only.
void BinderTree::showTagSelector(const std::string& documentId, const QPoint& globalPos) {
  const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state());
  const DocumentEntity* d = loaded ? loaded->findDocument(documentId) : nullptr;
  if (!d || d->isFolder || !inputs_.tagsBloc) return;
  tags::DocumentTagSelector::showAtPosition(this, inputs_.tagsBloc, documentId, globalPos, theme_);
}

// The listener captured this panel, so it has to go before the panel does; the notifier may live
// on and would otherwise call into a destroyed object.
BinderTree::~BinderTree() {
  if (inputs_.activeHeadingNotifier) inputs_.activeHeadingNotifier->removeListener(activeHeadingListener_);
}

QWidget* BinderTree::buildLoadingBody() {
  auto* page = new QWidget(body_);
  auto* column = new QVBoxLayout(page);
  auto* progress = new QProgressBar(page);
  // A range from 0 to 0 turns the bar into a busy indicator, as there is no progress to measure.
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  progress->setMaximumWidth(120);
  progress->setAccessibleName(QStringLiteral("Loading binder documents"));
  column->addStretch();
  column->addWidget(progress, 0, Qt::AlignCenter);
  column->addStretch();
  return page;
}

// Makes the page and sets errorText_, which render fills right afterwards. render keeps the page
// in errorPage_ and reuses it for later errors, so this runs once.
QWidget* BinderTree::buildErrorBody() {
  const ColorScheme scheme = theme_.colorScheme.resolved();
  auto* page = new QWidget(body_);
  page->setAccessibleName(QStringLiteral("Error loading binder. Retry button available."));
  auto* column = new QVBoxLayout(page);
  column->addStretch();
  column->addWidget(binderGlyphLabel(QStringLiteral("error_outline"), scheme.error, 40, page), 0, Qt::AlignCenter);
  errorText_ = binderPlainLabel({}, theme_.textTheme.bodyMedium, scheme.onSurface, page);
  errorText_->setWordWrap(true);
  errorText_->setAlignment(Qt::AlignCenter);
  column->addWidget(errorText_);
  auto* retry = projects::dialogButton(QStringLiteral("Retry"), projects::ButtonLook::filled, theme_, page);
  // Retry loads the project anew through the bloc; the page changes only when render receives the
  // resulting state.
  connect(retry, &QAbstractButton::clicked, this, [this] { bloc_.add(LoadBinderEvent(inputs_.projectId)); });
  column->addWidget(retry, 0, Qt::AlignCenter);
  column->addStretch();
  return page;
}

// Builds the page from top to bottom: header with buttons and search, tag filter, selection bar,
// tree area, collections, trash and footer. The parts that depend on tags, collections or trash
// are made only when their input is there. It sets the widget members that the listeners, render
// and keyAction use, so the constructor must call it before anything else touches them.
QWidget* BinderTree::buildLoadedBody() {
  const ColorScheme scheme = theme_.colorScheme.resolved();
  auto* page = new QWidget(body_);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(page);
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(12, 8, 8, 8);
  headerColumn->setSpacing(6);
  auto* firstRow = new QHBoxLayout;
  firstRow->setSpacing(2);
  auto* title = binderPlainLabel(QStringLiteral("BINDER"), theme_.textTheme.labelMedium, scheme.onSurfaceVariant, header,
                           QFont::DemiBold);
  projects::markAsAccessibleHeading(title);
  firstRow->addWidget(title);
  firstRow->addStretch();
  undo_ = binderHeaderButton(QStringLiteral("undo"), QStringLiteral("Undo"), scheme, header);
  redo_ = binderHeaderButton(QStringLiteral("redo"), QStringLiteral("Redo"), scheme, header);
  add_ = binderHeaderButton(QStringLiteral("add"), QStringLiteral("Add..."), scheme, header);
  toggleHeadings_ = binderHeaderButton(QStringLiteral("toc"), QStringLiteral("Toggle heading outlines"), scheme, header);
  for (QToolButton* b : {undo_, redo_, add_, toggleHeadings_}) firstRow->addWidget(b);
  if (inputs_.tagsBloc) {
    manageTags_ = binderHeaderButton(QStringLiteral("label"), QStringLiteral("Manage Tags"), scheme, header);
    firstRow->addWidget(manageTags_);
    connect(manageTags_, &QToolButton::clicked, this, &BinderTree::showTagManager);
  }
  // The buttons only send events. Whether they can be pressed is settled by updateHistoryButtons
  // from the history itself.
  connect(undo_, &QToolButton::clicked, this, [this] { bloc_.add(UndoBinderEvent{}); });
  connect(redo_, &QToolButton::clicked, this, [this] { bloc_.add(RedoBinderEvent{}); });
  connect(add_, &QToolButton::clicked, this, &BinderTree::showAddMenu);
  connect(toggleHeadings_, &QToolButton::clicked, this, &BinderTree::toggleAllHeadings);
  headerColumn->addLayout(firstRow);

  search_ = new QLineEdit(header);
  search_->setPlaceholderText(QStringLiteral("Search..."));
  search_->setAccessibleName(QStringLiteral("Search binder documents"));
  search_->setAccessibleDescription(QStringLiteral("Type to filter documents in the binder"));
  search_->addAction(binderGlyphIcon(QStringLiteral("search"), scheme.onSurfaceVariant), QLineEdit::LeadingPosition);
  clearSearch_ = search_->addAction(binderGlyphIcon(QStringLiteral("close"), scheme.onSurfaceVariant),
                                    QLineEdit::TrailingPosition);
  clearSearch_->setToolTip(QStringLiteral("Clear search"));
  clearSearch_->setText(QStringLiteral("Clear search"));
  // The line edit shows the action as a small inner button without text. It is found by its
  // default action and given a name, so that a screen reader can announce it.
  for (QToolButton* button : search_->findChildren<QToolButton*>()) {
    if (button->defaultAction() == clearSearch_) button->setAccessibleName(clearSearch_->text());
  }
  clearSearch_->setVisible(false);
  // clear() does not raise textEdited, which reports only the user's own edits, so the empty
  // search has to be sent by hand. Without that event the field would be empty while the tree
  // stayed filtered.
  connect(clearSearch_, &QAction::triggered, this, [this] {
    search_->clear();
    bloc_.add(SearchBinderEvent(std::string()));
  });
  // textEdited and not textChanged: a change made by code, such as the clear above, must not send
  // a second search.
  connect(search_, &QLineEdit::textEdited, this,
          [this](const QString& text) { bloc_.add(SearchBinderEvent(text.toStdString())); });
  headerColumn->addWidget(search_);
  column->addWidget(header);
  auto* rule = new QFrame(page);
  rule->setFrameShape(QFrame::HLine);
  rule->setFixedHeight(1);
  rule->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(scheme.outlineVariant.name()));
  column->addWidget(rule);
  if (inputs_.tagsBloc) {
    tagFilterBar_ = new tags::TagFilterBar(inputs_.tagsBloc, theme_, page);
    column->addWidget(tagFilterBar_);
  }
  selectionBar_ = new BinderSelectionBar(bloc_, theme_, inputs_.onReadThroughSelection, page);
  column->addWidget(selectionBar_);

  treeArea_ = new QStackedWidget(page);
  // The list reports gestures and the functions below turn them into bloc events, mostly without
  // touching the list. The rows change when the bloc's next state comes back through render.
  // Heading outlines are the exception, as the panel itself keeps them.
  BinderTreeCallbacks callbacks;
  callbacks.onOpen = [this](const std::string& id) {
    // A plain open ends the current selection before the document is shown. The check spares the
    // bloc an event when nothing is selected.
    if (const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state()); loaded && !loaded->selectedDocumentIds.empty()) {
      bloc_.add(ClearSelectionEvent{});
    }
    if (inputs_.onDocumentSelected) inputs_.onDocumentSelected(id);
  };
  callbacks.onFocus = [this](const std::string& id) { bloc_.add(FocusDocumentEvent(id)); };
  callbacks.onToggleSelection = [this](const std::string& id) { bloc_.add(ToggleDocumentSelectionEvent(id)); };
  callbacks.onRangeSelect = [this](const std::string& id) { bloc_.add(RangeSelectDocumentsEvent(id)); };
  callbacks.onToggleExpanded = [this](const std::string& id) { bloc_.add(ToggleExpandedEvent(id)); };
  callbacks.onMove = [this](const std::string& id, const std::optional<std::string>& parent, std::int64_t order) {
    bloc_.add(MoveDocumentEvent(id, parent, order));
  };
  callbacks.onContextMenu = [this](const std::string& id, const QPoint& at) { showContextMenu(id, at); };
  callbacks.onMoreActions = [this](const std::string& id, const QRect& button, const QRect& row) {
    showItemActionsMenu(id, button, row);
  };
  callbacks.onBatchMove = [this](const std::vector<std::string>& ids, const std::optional<std::string>& parent,
                                 std::int64_t order) { bloc_.add(BatchMoveDocumentsEvent(ids, parent, order)); };
  callbacks.onToggleHeadings = [this](const std::string& id) { toggleHeadingExpansion(id); };
  callbacks.onHeadingTap = inputs_.onHeadingTap;
  callbacks.onReorderHeadingSection = inputs_.onReorderHeadingSection;
  // Content is fetched by id when the list asks for it and is not handed over with the rows.
  callbacks.documentContent = [this](const std::string& id) { return bloc_.documentContent(id); };
  list_ = new BinderTreeList(theme_, std::move(callbacks), treeArea_);
  list_->setObjectName(QStringLiteral("binderDocumentList"));
  // Lets eventFilter see presses on the rows, which the list handles itself and which would not
  // reach mousePressEvent.
  list_->viewport()->installEventFilter(this);
  // With the list as proxy, setFocus on the panel gives the keyboard to the list.
  setFocusProxy(list_);

  // For a binder that has no rows to show and no filter at work; showInList chooses between this
  // view, the next one and the list.
  emptyView_ = new QWidget(treeArea_);
  emptyView_->setAccessibleName(QStringLiteral("Binder is empty. No documents yet. Add a document to get started."));
  {
    auto* c = new QVBoxLayout(emptyView_);
    c->addStretch();
    c->addWidget(binderGlyphLabel(QStringLiteral("folder_open"), scheme.onSurfaceVariant, 40, emptyView_), 0,
                 Qt::AlignCenter);
    auto* text = binderPlainLabel(QStringLiteral("No documents yet"), theme_.textTheme.bodyMedium, scheme.onSurfaceVariant,
                            emptyView_);
    c->addWidget(text, 0, Qt::AlignCenter);
    auto* addDocument =
        projects::dialogButton(QStringLiteral("Add Document"), projects::ButtonLook::filled, theme_, emptyView_);
    addDocument->setObjectName(QStringLiteral("binderEmptyAddDocument"));
    // No parent id, so the new document is not placed in a folder.
    connect(addDocument, &QAbstractButton::clicked, this, [this] { showAddDocumentDialog(std::nullopt); });
    c->addWidget(addDocument, 0, Qt::AlignCenter);
    c->addStretch();
  }
  noResultsView_ = new QWidget(treeArea_);
  noResultsView_->setAccessibleName(QStringLiteral("No search results found. Try a different search term."));
  {
    auto* c = new QVBoxLayout(noResultsView_);
    c->addStretch();
    c->addWidget(binderGlyphLabel(QStringLiteral("search_off"), scheme.onSurfaceVariant, 40, noResultsView_), 0,
                 Qt::AlignCenter);
    c->addWidget(binderPlainLabel(QStringLiteral("No results found"), theme_.textTheme.bodyMedium, scheme.onSurfaceVariant,
                            noResultsView_),
                 0, Qt::AlignCenter);
    c->addWidget(binderPlainLabel(QStringLiteral("Try a different search term"), theme_.textTheme.bodySmall,
                            scheme.onSurfaceVariant, noResultsView_),
                 0, Qt::AlignCenter);
    c->addStretch();
  }
  // The cast gives the three pointers one common type, which the braced list needs in order to
  // compile.
  for (QWidget* w : {static_cast<QWidget*>(list_), emptyView_, noResultsView_}) treeArea_->addWidget(w);
  // Only the tree area may stretch, so it takes the height left over by the other parts of the
  // column.
  column->addWidget(treeArea_, 1);
  if (inputs_.collectionsBloc) {
    collections::CollectionsPanelInputs panel;
    panel.bloc = inputs_.collectionsBloc;
    panel.tags = inputs_.tagsBloc;
    // Called when the collections panel wants the documents, so it gets them as they stand then.
    // No value means the binder is not loaded, which differs from a loaded binder with an empty
    // list.
    panel.binderDocuments = [this]() -> std::optional<std::vector<DocumentEntity>> {
      const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state());
      if (!loaded) return std::nullopt;
      return loaded->documents();
    };
    panel.onDocumentSelected = [this](const std::string& id) {
      if (inputs_.onDocumentSelected) inputs_.onDocumentSelected(id);
    };
    collections_ = new collections::CollectionsPanel(std::move(panel), theme_, page);
    column->addWidget(collections_);
  }
  if (inputs_.trashQueries) {
    trash_ = new TrashFolder(inputs_.trashQueries, inputs_.projectId, theme_, page);
    column->addWidget(trash_);
  }

  auto* footerRule = new QFrame(page);
  footerRule->setFrameShape(QFrame::HLine);
  footerRule->setFixedHeight(1);
  footerRule->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(scheme.outlineVariant.name()));
  column->addWidget(footerRule);
  footer_ = new QWidget(page);
  auto* footerRow = new QHBoxLayout(footer_);
  footerRow->setContentsMargins(12, 6, 12, 6);
  documentCount_ = binderPlainLabel({}, theme_.textTheme.labelSmall, scheme.onSurfaceVariant, footer_);
  wordCount_ = binderPlainLabel({}, theme_.textTheme.labelSmall, scheme.onSurfaceVariant, footer_);
  footerRow->addWidget(documentCount_);
  footerRow->addStretch();
  footerRow->addWidget(wordCount_);
  column->addWidget(footer_);
  return page;
}

void BinderTree::dragEnterEvent(QDragEnterEvent* event) {
  // The rows' own drags never leave the list, so a drag with local files is from outside.
  for (const QUrl& url : event->mimeData()->urls()) {
    // One local file is enough to accept the drag; dropEvent then leaves out whatever is not a
    // local file.
    if (url.isLocalFile()) {
      event->acceptProposedAction();
      return;
    }
  }
  QWidget::dragEnterEvent(event);
}

// Two files and one web address in a drop give two paths. A drop with no local file goes to the
// base class without being accepted here.
void BinderTree::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  if (paths.isEmpty()) return QWidget::dropEvent(event);
  event->acceptProposedAction();
  handleFileDrop(paths);
}

// Picks where imported files go, nearest first: the focused item if it is a research folder, then
// its parent, then the first research folder in the document list. With research folders A and B
// listed in that order, a focused item directly in B gives B, while a focused chapter elsewhere
// gives A. The search upwards stops at the parent, so an item two levels down in B also falls back
// to A.
std::optional<std::string> BinderTree::findResearchFolderId() const {
  const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state());
  if (!loaded) return std::nullopt;
  const auto isResearchFolder = [](const DocumentEntity* d) {
    // Either mark is enough, the folder's type or the document's type. offersResearchImports uses
    // the same rule for the menus, so the two should change together.
    return d && d->isFolder && (d->folderType == FolderType::research || d->documentType == DocumentType::research);
  };
  if (loaded->focusedDocumentId) {
    const DocumentEntity* focused = loaded->findDocument(*loaded->focusedDocumentId);
    if (isResearchFolder(focused)) return focused->id;
    if (focused && focused->parentId) {
      if (const DocumentEntity* parent = loaded->findDocument(*focused->parentId); isResearchFolder(parent)) {
        return parent->id;
      }
    }
  }
  for (const DocumentEntity& d : loaded->documents()) {
    if (isResearchFolder(&d)) return d.id;
  }
  return std::nullopt;
}

// Imports files dropped on the panel into the folder findResearchFolderId picks. Without a
// research store or a loaded binder it does nothing; without a folder it says so.
void BinderTree::handleFileDrop(const QStringList& paths) {
  if (!inputs_.research || !std::holds_alternative<BinderLoaded>(bloc_.state())) return;
  const auto folder = findResearchFolderId();
  if (!folder) {
    showAppSnackBar(this, QStringLiteral("No Research folder found"), SnackBarLevel::warning);
    return;
  }
  QPointer<BinderTree> self(this);
  const std::string projectId = inputs_.projectId;
  importDroppedFiles(inputs_.research, paths, *folder, projectId, [self, projectId](const DropImportCounts& counts) {
    if (!self) return;  // the files stay stored; only the reload and the message are left out
    // The import writes through the research store and not through the bloc, so the bloc has to
    // load again to list the new items. With nothing imported there is nothing to reload.
    if (counts.imported > 0) self->bloc_.add(LoadBinderEvent(projectId));
    showAppSnackBar(self, dropImportMessage(counts), dropImportLevel(counts));
  });
}

// Asks for one file, stores it in the given folder and reloads the binder. A cancelled choice ends
// quietly, while a failed import shows its error and leaves the binder as it was.
void BinderTree::importMedia(const std::string& folderId) {
  if (!inputs_.research) return;
  QPointer<BinderTree> self(this);
  // A picker supplied in the inputs takes the place of the built-in dialog.
  const auto picked = inputs_.pickResearchFile ? inputs_.pickResearchFile(this) : research::showResearchImportDialog(this);
  // Choosing a file can take any length of time, and the panel may be destroyed meanwhile. self
  // must be tested before the members are used again.
  if (!picked || !self) return;
  auto item = inputs_.research->importFile(picked->mediaType, folderId, inputs_.projectId, picked->path, picked->title);
  if (!self) return;
  if (!item) {
    showAppErrorSnackBar(this, ErrorInfo(item.error()), QStringLiteral("Failed to import file"));
    return;
  }
  bloc_.add(LoadBinderEvent(inputs_.projectId));
}

// Follows importMedia, with a clipped page in place of a file, and adds a message on success that
// names the page.
void BinderTree::importWebPage(const std::string& folderId) {
  if (!inputs_.research) return;
  QPointer<BinderTree> self(this);
  const auto page = inputs_.clipWebPage ? inputs_.clipWebPage(this)
                                        : research::showWebClipImportDialog(this, inputs_.webClipper, &theme_);
  if (!page || !self) return;
  auto item = inputs_.research->importWebPage(page->markdown, folderId, inputs_.projectId, page->url, page->title);
  if (!item) {
    showAppErrorSnackBar(this, ErrorInfo(item.error()), QStringLiteral("Failed to import web page"));
    return;
  }
  bloc_.add(LoadBinderEvent(inputs_.projectId));
  showAppSnackBar(this, QStringLiteral("Imported \"%1\"").arg(page->title), SnackBarLevel::success);
}

// A press on the panel outside its rows still gives the rows the keyboard, through the focus
// proxy.
void BinderTree::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(event);
}

bool BinderTree::eventFilter(QObject* watched, QEvent* event) {
  // The list takes its own presses; a press on it still gives the rows the keyboard.
  if (watched == list_->viewport() && event->type() == QEvent::MouseButtonPress) setFocus(Qt::MouseFocusReason);
  // The press is only observed, not consumed, so the list goes on to handle it as usual.
  return QWidget::eventFilter(watched, event);
}

bool BinderTree::event(QEvent* event) {
  // Claimed keys reach keyPressEvent instead of the window's shortcuts
  // (the editor's Ctrl+Z among them).
  if (event->type() == QEvent::ShortcutOverride && keyAction(*static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

// An empty answer from keyAction means the key is not the binder's, and the base class lets it
// travel on.
void BinderTree::keyPressEvent(QKeyEvent* event) {
  if (auto action = keyAction(*event)) {
    event->accept();
    action();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Works out what a key would do and returns it without doing it. event() calls this to learn
// whether to claim the key, and keyPressEvent calls it again to run the result, so anything with
// an effect belongs inside the returned functions. If it acted directly, one key press would act
// twice. An empty function leaves the key to others.
std::function<void()> BinderTree::keyAction(const QKeyEvent& event) {
  // A key held down acts once; its repeats are not claimed.
  if (event.isAutoRepeat()) return {};
  // While the user types a search, arrows, Space and Delete must edit the text and not move
  // through or delete documents.
  if (search_ && search_->hasFocus()) return {};
  if (binderKeyTargetIsTextInput(QApplication::focusWidget())) return {};
  const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state());
  if (!loaded) return {};

  // Ctrl or Meta as held at this key (the platform's state, or the event's
  // when the platform has not seen the modifier yet), so Cmd works as Ctrl.
  const Qt::KeyboardModifiers held = event.modifiers() | QGuiApplication::queryKeyboardModifiers();
  const bool ctrl = (held & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
  const bool shift = (held & Qt::ShiftModifier) != 0;
  // Null when nothing is focused, and also when the focused id is not among the loaded documents.
  const DocumentEntity* focused =
      loaded->focusedDocumentId ? loaded->findDocument(*loaded->focusedDocumentId) : nullptr;
  switch (event.key()) {
    case Qt::Key_Up: return [this] { bloc_.add(MoveFocusEvent(-1)); };
    case Qt::Key_Down: return [this] { bloc_.add(MoveFocusEvent(1)); };
    // On a closed folder the first press opens it and a second press, now on an open folder, moves
    // the focus to the next row.
    case Qt::Key_Right:
      if (!focused) return {};
      if (!focused->isFolder) {
        // Opens a chapter's, scene's or beat's outline; an open one lets the key go on.
        if (!canShowHeadings(*focused) || headingOutlines_.isOpen(focused->id)) return {};
        // The id is copied because focused points into the bloc's state, which may have been
        // replaced by the time the action runs.
        return [this, id = focused->id] { toggleHeadingExpansion(id); };
      }
      if (focused->isExpanded) return [this] { bloc_.add(MoveFocusEvent(1)); };
      return [this] { bloc_.add(ExpandCollapseFocusedEvent(true)); };
    // Undoes what Right does and then climbs: an open folder closes, an open outline closes, and
    // otherwise the focus goes to the parent. An item at the top with nothing to close lets the
    // key go on.
    case Qt::Key_Left:
      if (!focused) return {};
      if (focused->isFolder && focused->isExpanded) return [this] { bloc_.add(ExpandCollapseFocusedEvent(false)); };
      if (!focused->isFolder && headingOutlines_.isOpen(focused->id)) {
        return [this, id = focused->id] { toggleHeadingExpansion(id); };
      }
      if (!focused->parentId) return {};
      return [this, parent = *focused->parentId] { bloc_.add(FocusDocumentEvent(parent)); };
    case Qt::Key_Return:  // the main Enter key only
    case Qt::Key_Space:
      if (!focused) return {};
      // On a folder Enter and Space open or close it; the editor is not involved.
      if (focused->isFolder) return [this, id = focused->id] { bloc_.add(ToggleExpandedEvent(id)); };
      // Opens without touching the selection, unlike a click.
      return [this, id = focused->id] {
        if (inputs_.onDocumentSelected) inputs_.onDocumentSelected(id);
      };
    case Qt::Key_Escape:
      return [this] {
        bloc_.add(FocusDocumentEvent(std::nullopt));
        // The keyboard focus may sit on a widget inside the panel, such as a button, so it is
        // taken from there first. A focus outside the panel is left alone. The host's callback
        // comes last, when the binder has let go of the keyboard.
        if (QWidget* at = QApplication::focusWidget(); at && isAncestorOf(at)) at->clearFocus();
        clearFocus();
        if (inputs_.onEscape) inputs_.onEscape();
      };
    // Taken once an id is focused; the dialog itself needs a loaded item.
    case Qt::Key_F2:
      if (!loaded->focusedDocumentId) return {};
      return [this, id = *loaded->focusedDocumentId] { showRenameDialog(id); };
    case Qt::Key_Delete:
      if (!loaded->focusedDocumentId) return {};
      return [this, id = *loaded->focusedDocumentId] { showDeleteConfirmation(id); };
    // Ctrl+Z undoes, while Ctrl+Shift+Z and Ctrl+Y redo. Without the modifier the plain letter is
    // not claimed.
    case Qt::Key_Z:
      if (!ctrl) return {};
      if (shift) return [this] { bloc_.add(RedoBinderEvent{}); };
      return [this] { bloc_.add(UndoBinderEvent{}); };
    case Qt::Key_Y:
      if (!ctrl) return {};
      return [this] { bloc_.add(RedoBinderEvent{}); };
    case Qt::Key_V: {
      // Paste picks a research file, and only where it can go.
      if (!ctrl || shift || !inputs_.research) return {};
      // The target is settled before the key is claimed, so with no research folder Ctrl+V stays
      // free for others. The returned function keeps the folder's id and does not search again.
      const auto folder = findResearchFolderId();
      if (!folder) return {};
      return [this, id = *folder] { importMedia(id); };
    }
    default: return {};
  }
}

// Shows the page that fits the state. A loaded page is filled before it is brought to the front,
// so the old rows do not flash up first.
void BinderTree::render(const BinderState& state) {
  if (std::holds_alternative<BinderLoading>(state)) {
    body_->setCurrentWidget(loadingPage_);
  } else if (const auto* error = std::get_if<BinderError>(&state)) {
    // Made at the first error and kept for later ones; only its text changes.
    if (!errorPage_) {
      errorPage_ = buildErrorBody();
      body_->addWidget(errorPage_);
    }
    errorText_->setText(binderErrorText(*error));
    body_->setCurrentWidget(errorPage_);
  } else if (const auto* loaded = std::get_if<BinderLoaded>(&state)) {
    renderLoaded(*loaded);
    body_->setCurrentWidget(loadedPage_);
  } else {
    body_->setCurrentWidget(initialPage_);
  }
  // Forgetting the last loaded state makes the next one count as the first: its selection does not
  // open the read-through view by itself, and a suggestion waiting in it counts as new.
  if (!std::holds_alternative<BinderLoaded>(state)) lastLoaded_.reset();
}

// Brings the loaded page up to date and starts the one-time actions: read-through, revealing a
// row, opening a new document and offering a section type. What is new is found by comparing with
// lastLoaded_. setSelectedDocumentId also calls this with the bloc's current state, and when that
// is the state shown last the comparison keeps the selection and the suggestion from being acted
// on again.
void BinderTree::renderLoaded(const BinderLoaded& state) {
  // A new offer is taken off the state and shown once.
  const bool newSuggestion =
      state.pendingSuggestion && (!lastLoaded_ || lastLoaded_->pendingSuggestion != state.pendingSuggestion);
  // Two or more ids in a new selection show in the read-through view.
  if (lastLoaded_ && lastLoaded_->selectedDocumentIds != state.selectedDocumentIds &&
      state.selectedDocumentIds.size() >= 2 && inputs_.onReadThroughSelection) {
    // Going from {a} to {a, b} gets here, and so does going from {a, b, c} to {a, b}. Going from
    // {a, b} to {a} does not, as fewer than two are left.
    inputs_.onReadThroughSelection(state.selectedDocuments());
  }
  // Has to come after the two comparisons above; set earlier, it would make them compare the state
  // with itself.
  lastLoaded_ = state;
  selectionBar_->render(state);
  showInList(state);
  clearSearch_->setVisible(!state.searchQuery.empty());

  const auto n = static_cast<qsizetype>(state.documents().size());
  const QString words = formatBinderWordCount(state.totalWordCount);
  documentCount_->setText(QString::number(n) + QStringLiteral(" documents"));
  wordCount_->setText(words + QStringLiteral(" words"));
  footer_->setAccessibleName(QStringLiteral("Binder statistics: %1 documents, %2 words total").arg(n).arg(words));
  // lastRevealed_ is set only once the row was really reached, so a document whose row could not
  // be shown yet is tried again with each later state.
  if (inputs_.selectedDocumentId && inputs_.selectedDocumentId != lastRevealed_) scheduleReveal();
  // Set by showAddDocumentDialog. The id stays waiting through any states that do not list the
  // document yet.
  if (createdDocumentId_ && state.findDocument(*createdDocumentId_)) {
    // The member is emptied as it is read, so that later states, which also list the document, do
    // not open it again.
    const std::string created = *std::exchange(createdDocumentId_, std::nullopt);
    // Out of the state delivery: opening it changes the binder's selection.
    QPointer<BinderTree> self(this);
    QTimer::singleShot(0, this, [self, created] {
      if (self && self->inputs_.onDocumentCreated) self->inputs_.onDocumentCreated(created);
    });
  }
  // Left to the end and worked from a copy, because clearing the suggestion can bring a new state,
  // and with it another pass through this method, while this one is still running.
  if (newSuggestion) {
    const SectionTypeSuggestion suggestion = *state.pendingSuggestion;
    bloc_.add(ClearSuggestionEvent{});
    showSectionTypeSuggestion(suggestion);
  }
}

// Fills the list from the state, the tag filter and the open outlines, and then chooses which view
// of the tree area shows. It works on its own tree and leaves the bloc's state as it is. Besides
// renderLoaded, a change of tags or of heading outlines comes straight here, since neither alters
// the binder's state.
void BinderTree::showInList(const BinderLoaded& state) {
  ++displayBuilds_;
  // Already narrowed by the search, so a tag filter applies on top of it and both must match.
  DocumentTree shown = state.displayTree();
  const auto* tagState = inputs_.tagsBloc ? std::get_if<tags::TagsLoaded>(&inputs_.tagsBloc->state()) : nullptr;
  const bool tagFiltering = tagState && tagState->isFiltering();
  if (tagFiltering) {
    const tags::TagIdSet& active = *tagState->activeFilterTagIds;
    // A document stays if it has at least one of the active tags, not all of them. With x and y
    // active, a document tagged y and z stays and one tagged only z goes; a document without tags
    // goes too.
    shown = filterDocumentTreeBy(shown, [&](const DocumentEntity& d) {
      const auto* ids = tagState->tagIdsOf(d.id);
      return ids && std::any_of(ids->begin(), ids->end(), [&](const std::string& id) { return active.contains(id); });
    });
  }
  // Stage plays are treated as screenplays by the list.
  const bool screenplay = inputs_.layoutType == projects::WritingLayoutType::screenplay ||
                          inputs_.layoutType == projects::WritingLayoutType::stagePlay;
  // Everything the rows depend on goes over in one piece, so the list is not drawn from a mix of
  // old and new values.
  list_->setContent(BinderTreeList::Content{shown, inputs_.selectedDocumentId, state.focusedDocumentId,
                                            state.selectedDocumentIds, headingOutlines_.openIds(), screenplay});
  // Folders always stay under a tag filter, so a filter that keeps no
  // document has found nothing.
  const auto visible = flattenVisibleDocuments(shown);
  const bool foundNothing =
      tagFiltering && std::none_of(visible.begin(), visible.end(), [](const DocumentEntity* d) { return !d->isFolder; });
  // An empty tree under a search or a tag filter means no match. Only a tree that is empty without
  // either gets the view that invites the user to add a document.
  if (!shown.empty() && !foundNothing) treeArea_->setCurrentWidget(list_);
  else treeArea_->setCurrentWidget(state.isSearching() || tagFiltering ? noResultsView_ : emptyView_);
}

// Which outlines are open is the panel's own state, not the bloc's, so no new state will arrive
// and the list has to be filled again by hand.
void BinderTree::toggleHeadingExpansion(const std::string& documentId) {
  headingOutlines_.toggle(documentId);
  updateToggleHeadingsIcon();
  if (const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state())) showInList(*loaded);
}

void BinderTree::toggleAllHeadings() {
  const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state());
  if (!loaded) return;
  // Works on the binder's full document list, so documents hidden by a search or a closed folder
  // are included.
  headingOutlines_.toggleAll(loaded->documents());
  updateToggleHeadingsIcon();
  showInList(*loaded);
}

// The primary colour marks that all outlines are open. Both toggles call this after their change,
// because closing a single outline can end that condition.
void BinderTree::updateToggleHeadingsIcon() {
  const ColorScheme scheme = theme_.colorScheme.resolved();
  toggleHeadings_->setIcon(
      binderGlyphIcon(QStringLiteral("toc"), headingOutlines_.allOpen() ? scheme.primary : scheme.onSurfaceVariant));
}

// Waits for the event loop's next turn, when the update that asked for it has finished, and then
// scrolls to the row.
void BinderTree::scheduleReveal() {
  const std::optional<std::string> wanted = inputs_.selectedDocumentId;
  QTimer::singleShot(0, this, [this, wanted] {
    // The selection may have moved on in between. A stale request is dropped here, and the newer
    // selection has scheduled its own.
    if (!wanted || inputs_.selectedDocumentId != wanted) return;
    // Only a success is remembered, which is what lets renderLoaded try again after a failure.
    if (list_->reveal(*wanted)) lastRevealed_ = wanted;
  });
}

// The host tells the panel which document is open. An unchanged id returns at once, so repeated
// calls cost nothing and do not scroll the list.
void BinderTree::setSelectedDocumentId(const std::optional<std::string>& documentId) {
  if (inputs_.selectedDocumentId == documentId) return;
  inputs_.selectedDocumentId = documentId;
  // Say A was revealed, B is selected next but its row cannot be reached, and then A is selected
  // again. Without the reset A would still count as revealed and the list would not scroll to it.
  lastRevealed_.reset();
  if (const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state())) renderLoaded(*loaded);
}

// Runs at the start and after each change of the history. The tooltip names the step, for instance
// "Undo: " and its description, and falls back to the bare word when there is none.
void BinderTree::updateHistoryButtons() {
  const BinderHistory& history = bloc_.history();
  const auto undoText = history.undoDescription();
  const auto redoText = history.redoDescription();
  undo_->setEnabled(history.canUndo());
  redo_->setEnabled(history.canRedo());
  undo_->setToolTip(undoText ? QStringLiteral("Undo: ") + QString::fromStdString(*undoText) : QStringLiteral("Undo"));
  redo_->setToolTip(redoText ? QStringLiteral("Redo: ") + QString::fromStdString(*redoText) : QStringLiteral("Redo"));
  // Copied from the tooltips just set, so that a screen reader hears which step would be undone or
  // redone.
  undo_->setAccessibleName(undo_->toolTip());
  redo_->setAccessibleName(redo_->toolTip());
}

// No value can mean no id, a binder that is not loaded, an unknown document or a folder without a
// type. The add dialogs receive it as it is and cannot tell these apart.
std::optional<FolderType> BinderTree::folderTypeOf(const std::optional<std::string>& id) const {
  if (!id) return std::nullopt;
  const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state());
  if (!loaded) return std::nullopt;
  const DocumentEntity* d = loaded->findDocument(*id);
  return d ? d->folderType : std::nullopt;
}

// The phone-sized form of the add menu: the same three choices as showAddMenu, as tall rows on a
// modal layer at the bottom. A choice added to one belongs in the other too.
void BinderTree::showAddMenuSheet() {
  const ColorScheme scheme = theme_.colorScheme.resolved();
  // Made without a parent and handed to the layer below, once the rows are in place.
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("binderAddSheet"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 12, 0, 12);
  column->setSpacing(0);
  auto* layer = new ModalLayer(this, nullptr, ModalLayer::Placement::bottom, theme_);
  QPointer<BinderTree> self(this);
  QPointer<ModalLayer> sheet(layer);
  // The action takes the panel as a parameter and captures nothing, so it can run only after the
  // QPointer below has shown that the panel still exists.
  const auto row = [&](const char* glyph, const QString& text, std::function<void(BinderTree&)> run) {
    auto* button = new QPushButton(binderGlyphIcon(QLatin1String(glyph), scheme.onSurfaceVariant), text, content);
    button->setFlat(true);
    button->setIconSize(QSize(20, 20));
    button->setMinimumHeight(48);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 20px; border: none; color: %1; }")
                              .arg(scheme.onSurface.name()));
    connect(button, &QPushButton::clicked, this, [self, sheet, run] {
      // The sheet closes first, so that the dialog the action opens does not end up stacked with
      // it.
      if (sheet) sheet->finish();
      if (self) run(*self);
    });
    column->addWidget(button);
  };
  row("description", QStringLiteral("Document"), [](BinderTree& t) { t.showAddDocumentDialog(std::nullopt); });
  row("create_new_folder", QStringLiteral("Folder"), [](BinderTree& t) { t.showAddFolderDialog(std::nullopt); });
  auto* divider = new QFrame(content);
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(scheme.outlineVariant.name()));
  column->addWidget(divider);
  row("auto_stories", QStringLiteral("Special Page"), [](BinderTree& t) { t.showAddSpecialPagePicker(); });
  layer->setContent(content);
  layer->open();
}

void BinderTree::showAddMenu() {
  // Full-width rows at the bottom of a phone-sized window, a pop-up elsewhere.
  if (breakpointOf(this) == Breakpoint::mobile) return showAddMenuSheet();
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* document = menu->addAction(QStringLiteral("Document"));
  QAction* folder = menu->addAction(QStringLiteral("Folder"));
  menu->addSeparator();
  QAction* special = menu->addAction(QStringLiteral("Special Page"));
  QPointer<BinderTree> self(this);
  connect(special, &QAction::triggered, this, [self] {
    if (self) self->showAddSpecialPagePicker();
  });
  connect(document, &QAction::triggered, this, [self] {
    if (self) self->showAddDocumentDialog(std::nullopt);
  });
  connect(folder, &QAction::triggered, this, [self] {
    if (self) self->showAddFolderDialog(std::nullopt);
  });
  // Opened from the panel's top left corner, not from the button.
  popupInsideWindow(*menu, mapToGlobal(QPoint(0, 0)), *this);
}

// Gathers what the dialog needs and sends the answer to the bloc. An empty parent id adds the
// document outside any folder; otherwise the parent's folder type goes along, so the dialog knows
// what kind of folder it is adding to.
void BinderTree::showAddDocumentDialog(const std::optional<std::string>& parentId) {
  AddDialogContext context{inputs_.projectId, parentId, folderTypeOf(parentId), inputs_.projectType,
                           inputs_.layoutType, {}};
  QPointer<BinderTree> self(this);
  // Without a template source pickTemplate stays empty.
  if (inputs_.templates) {
    context.pickTemplate = [self, templates = inputs_.templates](
                               const std::string& blockType,
                               std::function<void(std::optional<templates::TemplatePickerResult>)> done) {
      if (!self) return;
      templates::showTemplatePickerDialog(self, templates, blockType, self->theme_, std::move(done));
    };
  }
  binder::showAddDocumentDialog(this, std::move(context), theme_, [self](const CreateDocumentEvent& event) {
    if (!self) return;
    // Named here, so the new document can be opened once the binder lists it.
    CreateDocumentEvent named = event;
    named.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    // Noted before the event is sent, because the state that lists the document may be delivered
    // while add is still running. Noted afterwards, the id could miss that state.
    self->createdDocumentId_ = named.id;
    self->bloc_.add(named);
  });
}

// Like showAddDocumentDialog, but without templates and without noting an id, so a new folder is
// not opened after it is made.
void BinderTree::showAddFolderDialog(const std::optional<std::string>& parentId) {
  AddDialogContext context{inputs_.projectId, parentId, folderTypeOf(parentId), inputs_.projectType,
                           inputs_.layoutType, {}};
  QPointer<BinderTree> self(this);
  binder::showAddFolderDialog(this, std::move(context), theme_, [self](const CreateDocumentEvent& event) {
    if (self) self->bloc_.add(event);
  });
}

void BinderTree::showAddSpecialPagePicker() {
  QPointer<BinderTree> self(this);
  binder::showSpecialPagePicker(this, theme_, [self](SectionType type) {
    if (self) self->createSpecialPage(type);
  });
}

// Adds a page of the given type, asking first when the type is meant to occur once and the binder
// has one already.
void BinderTree::createSpecialPage(SectionType type) {
  const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state());
  if (!loaded) return;
  QPointer<BinderTree> self(this);
  // Reads the state when it runs, not when it is made: the question may be answered much later,
  // and the new page has to fit the documents as they are by then.
  const auto dispatch = [self, type] {
    const auto* now = self ? std::get_if<BinderLoaded>(&self->bloc_.state()) : nullptr;
    if (now) self->bloc_.add(specialPageEvent(self->inputs_.projectId, type, now->documents()));
  };
  // A type that may repeat, or one not in the binder yet, is added without a question.
  if (!isSingleInstancePage(type) || !hasSectionType(loaded->documents(), type)) return dispatch();
  const QString label = QString::fromStdString(sectionTypeLabel(type));
  showBinderQuestion(this, QStringLiteral("Duplicate Page"),
                     QStringLiteral("A ") + label + QStringLiteral(" page already exists. Create another?"),
                     QStringLiteral("Create"), false, theme_, dispatch);
}

// Shared by the context menu and the row's menu, so both offer imports for the same folders. It
// also needs the research store, without which importMedia and importWebPage do nothing.
bool BinderTree::offersResearchImports(const DocumentEntity& d) const {
  return inputs_.research && d.isFolder &&
         (d.folderType == FolderType::research || d.documentType == DocumentType::research);
}

// Builds the right-click menu for one document and returns while it is still open; a document that
// cannot be found gives null and no menu. The menu deletes itself on closing, and its entries keep
// the id, not the document.
QMenu* BinderTree::showContextMenu(const std::string& documentId, const QPoint& globalPos) {
  const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state());
  const DocumentEntity* d = loaded ? loaded->findDocument(documentId) : nullptr;
  if (!d) return nullptr;
  // The clicked row takes the binder's focus, so keys such as F2 and Delete refer to it as well.
  bloc_.add(FocusDocumentEvent(documentId));

  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("binderContextMenu"));
  QPointer<BinderTree> self(this);
  const std::string id = documentId;
  // The key becomes the action's object name, which identifies an entry whatever its text says.
  // The action is returned so that the export entry can be given its check mark.
  const auto entry = [&](const QString& text, const char* key, std::function<void(BinderTree&)> run) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(key));
    connect(action, &QAction::triggered, this, [self, run] {
      if (self) run(*self);
    });
    return action;
  };
  if (d->isFolder) {
    const QString addText = addDocumentChoices(d->folderType, inputs_.projectType).title;
    entry(addText, "add_document", [id](BinderTree& t) { t.showAddDocumentDialog(id); });
    entry(QStringLiteral("Add Folder"), "add_folder", [id](BinderTree& t) { t.showAddFolderDialog(id); });
    if (offersResearchImports(*d)) {
      entry(QStringLiteral("Import Media"), "import_media", [id](BinderTree& t) { t.importMedia(id); });
      // Clipping needs either the clipper for the built-in dialog or a replacement for the whole
      // step; with neither the entry is left out.
      if (inputs_.webClipper || inputs_.clipWebPage) {
        entry(QStringLiteral("Import Web Page"), "import_web_page", [id](BinderTree& t) { t.importWebPage(id); });
      }
    }
    if (inputs_.onReadThrough) {
      entry(QStringLiteral("View in Read-through"), "readthrough", [id](BinderTree& t) { t.inputs_.onReadThrough(id); });
    }
    entry(QStringLiteral("Folder Appearance"), "folder_settings",
          [id](BinderTree& t) { t.showFolderSettingsDialog(id); });
    menu->addSeparator();
  }
  // A menu draws the part after the tab in its shortcut column. It is text only and registers no
  // shortcut; the key itself is handled in keyAction.
  entry(QStringLiteral("Rename\tF2"), "rename", [id](BinderTree& t) { t.showRenameDialog(id); });
  if (!d->isFolder) {
    // The mark shows the value at the time of opening. Choosing the entry sends a toggle and not a
    // fixed value, so the bloc decides the outcome from the value it then holds.
    QAction* compile = entry(QStringLiteral("Include in Export"), "toggle_compile",
                             [id](BinderTree& t) { t.bloc_.add(ToggleIncludeInCompileEvent(id)); });
    compile->setCheckable(true);
    compile->setChecked(d->includeInCompile);
  }
  // A folder too: a part, or a chapter folder given another type.
  const std::optional<std::string> stored = d->sectionType();
  // The arrow announces a second menu. That one is not a real submenu but is opened by the action,
  // from the same screen point.
  entry(sectionEntryText(stored) + QStringLiteral("\t\u203A"), "section_type", [id, stored, globalPos](BinderTree& t) {
    t.showSectionTypeMenu(id, stored, globalPos);
  });
  if (!d->isFolder && inputs_.tagsBloc) {
    entry(QStringLiteral("Assign Tags"), "tags", [id, globalPos](BinderTree& t) { t.showTagSelector(id, globalPos); });
  }
  entry(QStringLiteral("Duplicate"), "duplicate", [id](BinderTree& t) { t.bloc_.add(DuplicateDocumentEvent(id)); });
  menu->addSeparator();
  entry(QStringLiteral("Delete\tDel"), "delete", [id](BinderTree& t) { t.showDeleteConfirmation(id); });
  popupInsideWindow(*menu, globalPos, *this);
  return menu;
}

// The menu behind a row's own actions button. It differs from showContextMenu in having icons and
// the choice of export formats, in opening a dialog for the section type, and in leaving the
// binder's focus where it was. buttonGlobal places this menu, while rowGlobal is kept for what
// some entries open next.
QMenu* BinderTree::showItemActionsMenu(const std::string& documentId, const QRect& buttonGlobal,
                                       const QRect& rowGlobal) {
  const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state());
  const DocumentEntity* d = loaded ? loaded->findDocument(documentId) : nullptr;
  if (!d) return nullptr;
  const ColorScheme scheme = theme_.colorScheme.resolved();
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("binderItemActionsMenu"));
  QPointer<BinderTree> self(this);
  const std::string id = documentId;
  const auto entry = [&](const char* glyph, const QString& text, const char* key,
                         std::function<void(BinderTree&)> run, const QColor& color) {
    QAction* action = menu->addAction(binderGlyphIcon(QLatin1String(glyph), color, 18), text);
    action->setObjectName(QLatin1String(key));
    connect(action, &QAction::triggered, this, [self, run] {
      if (self) run(*self);
    });
    return action;
  };
  const QColor plain = scheme.onSurfaceVariant;
  const std::optional<std::string> stored = d->sectionType();
  // The binder's own kinds of folder (the manuscript's root, notes…) hold a
  // book and never print; every other folder can be a section of it.
  const bool exportable = !d->isFolder || stored.has_value() || !d->folderType;
  if (d->isFolder) {
    entry("add", QStringLiteral("Add Document"), "add_document", [id](BinderTree& t) { t.showAddDocumentDialog(id); },
          plain);
    entry("create_new_folder", QStringLiteral("Add Folder"), "add_folder",
          [id](BinderTree& t) { t.showAddFolderDialog(id); }, plain);
    // The row's menu offers a research folder's imports as its context menu does.
    if (offersResearchImports(*d)) {
      entry("perm_media", QStringLiteral("Import Media"), "import_media", [id](BinderTree& t) { t.importMedia(id); },
            plain);
      if (inputs_.webClipper || inputs_.clipWebPage) {
        entry("language", QStringLiteral("Import Web Page"), "import_web_page",
              [id](BinderTree& t) { t.importWebPage(id); }, plain);
      }
    }
    if (inputs_.onReadThrough) {
      entry("auto_stories", QStringLiteral("View in Read-through"), "readthrough",
            [id](BinderTree& t) { t.inputs_.onReadThrough(id); }, plain);
    }
    menu->addSeparator();
  }
  entry("edit", QStringLiteral("Rename"), "rename", [id](BinderTree& t) { t.showRenameDialog(id); }, plain);
  if (exportable) {
    // The state is drawn as a ticked or an empty box in the icon, so the action needs no check
    // mark of its own.
    entry(d->includeInCompile ? "check_box" : "check_box_outline_blank", QStringLiteral("Include in Export"),
          "toggle_compile", [id](BinderTree& t) { t.bloc_.add(ToggleIncludeInCompileEvent(id)); }, plain);
    const FormatInclusion inclusion = d->formatInclusion();
    // The chosen formats appear in the shortcut column, but only when they are limited: print only
    // gives "Print Only" and the arrow, while all formats gives just the arrow.
    QString includeText = QStringLiteral("Include In\t");
    if (inclusion != FormatInclusion::all) includeText += formatInclusionLabel(inclusion) + QLatin1Char(' ');
    entry("filter_alt", includeText + QStringLiteral("\u203A"), "format_inclusion",
          [id, rowGlobal](BinderTree& t) { t.showFormatInclusionMenu(id, rowGlobal); }, plain);
  }
  // Other kinds of document get no section entry here, although showContextMenu offers one for any
  // item.
  const bool sectioned = d->isFolder || d->documentType == DocumentType::chapter ||
                         d->documentType == DocumentType::scene || d->documentType == DocumentType::beat;
  if (sectioned) {
    entry("bookmark_border", sectionEntryText(stored), "section_type",
          [id](BinderTree& t) { t.showSectionTypeDialog(id); }, plain);
  }
  if (!d->isFolder && inputs_.tagsBloc) {
    entry("label", QStringLiteral("Assign Tags"), "tags",
          [id, rowGlobal](BinderTree& t) { t.showTagSelector(id, rowGlobal.topLeft()); }, plain);
  }
  entry("content_copy", QStringLiteral("Duplicate"), "duplicate",
        [id](BinderTree& t) { t.bloc_.add(DuplicateDocumentEvent(id)); }, plain);
  menu->addSeparator();
  entry("delete", QStringLiteral("Delete"), "delete", [id](BinderTree& t) { t.showDeleteConfirmation(id); },
        scheme.error);
  popupInsideWindow(*menu, buttonGlobal, *this);
  return menu;
}

// Opened from the entry in showItemActionsMenu, which has closed by then, so the document is
// looked up anew and null is returned if it has gone.
QMenu* BinderTree::showFormatInclusionMenu(const std::string& documentId, const QRect& rowGlobal) {
  const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state());
  const DocumentEntity* d = loaded ? loaded->findDocument(documentId) : nullptr;
  if (!d) return nullptr;
  const FormatInclusion current = d->formatInclusion();
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("binderFormatInclusionMenu"));
  QPointer<BinderTree> self(this);
  for (FormatInclusion value :
       {FormatInclusion::all, FormatInclusion::printOnly, FormatInclusion::ebookOnly, FormatInclusion::none}) {
    QAction* action = menu->addAction(formatInclusionLabel(value));
    action->setCheckable(true);  // unchecked entries keep the mark's room
    action->setChecked(value == current);
    // Choosing the value that was current at opening sends nothing, since it would change nothing.
    connect(action, &QAction::triggered, this, [self, documentId, value, current] {
      if (self && value != current) self->bloc_.add(UpdateFormatInclusionEvent(documentId, value));
    });
  }
  // Starts at the row's top right corner, so the row it belongs to stays readable.
  popupInsideWindow(*menu, rowGlobal.topRight(), *this);
  return menu;
}

void BinderTree::showSectionTypeDialog(const std::string& documentId) {
  const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state());
  const DocumentEntity* d = loaded ? loaded->findDocument(documentId) : nullptr;
  if (!d) return;
  QPointer<BinderTree> self(this);
  // The answer has two levels: no pick at all changes nothing, while a pick without a type sends
  // an empty value and so returns the document to the default.
  showSectionTypePicker(this, sectionTypeFromString(d->sectionType()), theme_,
                        [self, documentId](std::optional<SectionTypePick> pick) {
                          // Sent also for the current type: the binder ignores an unchanged value.
                          if (!self || !pick) return;
                          self->bloc_.add(UpdateSectionTypeEvent(
                              documentId, pick->type ? std::optional(sectionTypeName(*pick->type)) : std::nullopt));
                        });
}

// Lets the user set a folder's appearance and sends the answer to the bloc; anything but a folder
// is ignored. The tutorial may be shown over the dialog, if the host supplies one.
void BinderTree::showFolderSettingsDialog(const std::string& documentId) {
  const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state());
  const DocumentEntity* d = loaded ? loaded->findDocument(documentId) : nullptr;
  if (!d || !d->isFolder) return;
  QPointer<BinderTree> self(this);
  // Held weakly because the dialog may be closed and deleted before the timer below fires.
  QPointer<ModalLayer> layer = binder::showFolderSettingsDialog(this, *d, theme_, [self](const UpdateFolderSettingsEvent& e) {
    if (self) self->bloc_.add(e);
  });
  // After the dialog's first frame.
  QTimer::singleShot(0, this, [self, layer] {
    if (self && layer && !layer->isFinished() && self->inputs_.showTutorialIfNeeded) {
      self->inputs_.showTutorialIfNeeded(layer, QStringLiteral("folderAppearance"));
    }
  });
}

QMenu* BinderTree::showSectionTypeMenu(const std::string& documentId, const std::optional<std::string>& stored,
                                       const QPoint& globalPos) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("binderSectionTypeMenu"));
  // Empty for a stored text that names no type. The default entry is ticked only when nothing is
  // stored, so with such a text no entry is ticked.
  const auto current = sectionTypeFromString(stored);
  QPointer<BinderTree> self(this);
  const auto entry = [&](const QString& text, std::optional<std::string> answer, bool checked) {
    QAction* action = menu->addAction(text);
    action->setCheckable(true);  // unchecked entries keep the mark's room, so labels line up
    action->setChecked(checked);
    connect(action, &QAction::triggered, this, [self, documentId, answer] {
      // Sent also for the current entry: the binder ignores an unchanged value.
      if (self) self->bloc_.add(UpdateSectionTypeEvent(documentId, answer));
    });
  };
  entry(QStringLiteral("Default (Chapter)"), std::nullopt, !stored);
  menu->addSeparator();
  // Counts through the enum by number, which needs its values to run from 0 without gaps and
  // colophon to stay the last. A type added after colophon would not be listed.
  for (int i = 0; i <= static_cast<int>(SectionType::colophon); ++i) {
    const auto type = static_cast<SectionType>(i);
    entry(QString::fromStdString(sectionTypeLabel(type)), sectionTypeName(type), current == type);
  }
  // Shifted 160 pixels to the right of the point where the context menu opened, so it appears
  // beside that place and not on top of it.
  popupInsideWindow(*menu, globalPos + QPoint(160, 0), *this);
  return menu;
}

// Opens the dialog with the present title filled in. The bloc is asked to rename by id, so the
// answer still reaches the right document if the binder changed while the dialog was open.
void BinderTree::showRenameDialog(const std::string& documentId) {
  const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state());
  const DocumentEntity* d = loaded ? loaded->findDocument(documentId) : nullptr;
  if (!d) return;
  QPointer<BinderTree> self(this);
  binder::showRenameDialog(this, QString::fromStdString(d->title), theme_, [self, documentId](const QString& title) {
    if (self) self->bloc_.add(RenameDocumentEvent(documentId, title.toStdString()));
  });
}

// Both the Delete key and the menus come here. Nothing is removed until the question is answered,
// and then executeDeleteWithUndo looks the document up again.
void BinderTree::showDeleteConfirmation(const std::string& documentId) {
  const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state());
  const DocumentEntity* d = loaded ? loaded->findDocument(documentId) : nullptr;
  if (!d) return;
  QPointer<BinderTree> self(this);
  binder::showDeleteConfirmation(this, QString::fromStdString(d->title), d->isFolder, theme_, [self, documentId] {
    if (self) self->executeDeleteWithUndo(documentId);
  });
}

// Deletes through the bloc and shows a message with an Undo button tied to exactly this deletion.
// It reads the history straight after add, and so counts on the event having been handled by the
// time add returns.
void BinderTree::executeDeleteWithUndo(const std::string& documentId) {
  const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state());
  const DocumentEntity* d = loaded ? loaded->findDocument(documentId) : nullptr;
  if (!d) return;
  // Copied before the event, because the deletion replaces the state that d points into.
  const QString title = QString::fromStdString(d->title);
  bloc_.add(DeleteDocumentEvent(documentId));
  // The deletion just recorded; a failed one records nothing and its Undo does nothing.
  const BinderCommand* recorded = bloc_.history().newestUndo();
  // After a failed deletion the newest entry is some older command, which must not be undone from
  // this message. Dropping the pointer makes the check in the Undo action fail.
  if (!binderDeletionIsNewest(bloc_.history(), recorded, documentId)) recorded = nullptr;
  QPointer<BinderTree> self(this);
  // The check runs again at the click, as the history may have moved on. If A is deleted and
  // another command is recorded before Undo is pressed, A's deletion is no longer the newest and
  // the button does nothing, where a plain undo would have reversed the other command.
  showAppSnackBar(this, QLatin1Char('"') + title + QStringLiteral("\" moved to trash"), SnackBarLevel::info,
                  std::chrono::seconds(4), true, SnackBarAction{QStringLiteral("Undo"), [self, recorded, documentId] {
                    if (self && binderDeletionIsNewest(self->bloc_.history(), recorded, documentId)) {
                      self->bloc_.add(UndoBinderEvent{});
                    }
                  }});
}

// Offers a section type in a message and sets it only if the user presses Yes. The suggestion is
// copied into the action, since renderLoaded has already cleared it from the state.
void BinderTree::showSectionTypeSuggestion(const SectionTypeSuggestion& suggestion) {
  const QString label = QString::fromStdString(sectionTypeLabel(suggestion.sectionType));
  QPointer<BinderTree> self(this);
  const auto yes = [self, suggestion, label] {
    if (!self) return;
    const std::string id = suggestion.documentId;
    self->bloc_.add(UpdateSectionTypeEvent(id, sectionTypeName(suggestion.sectionType)));
    // This Undo does not step back in the history: it sends another update, with no type, for the
    // same document.
    showAppSnackBar(self, QStringLiteral("Section type set to ") + label, SnackBarLevel::success,
                    std::chrono::seconds(4), true, SnackBarAction{QStringLiteral("Undo"), [self, id] {
                      if (self) self->bloc_.add(UpdateSectionTypeEvent(id, std::nullopt));
                    }});
  };
  // One arg call fills both places marked %1, so a label of "Prologue" gives "This looks like a
  // Prologue. Set as Prologue?".
  showAppSnackBar(this, QStringLiteral("This looks like a %1. Set as %1?").arg(label), SnackBarLevel::info,
                  std::chrono::seconds(4), true, SnackBarAction{QStringLiteral("Yes"), yes});
}

}  // namespace tellwick::binder
