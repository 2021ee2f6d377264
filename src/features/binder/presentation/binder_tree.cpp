#include "features/binder/presentation/binder_tree.h"

#include <QAction>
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
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/utils/error_sanitizer.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/bloc/status_label_cubit.h"
#include "features/binder/domain/section_type.h"
#include "features/binder/domain/services/binder_history.h"
#include "features/binder/presentation/binder_add_dialogs.h"
#include "features/binder/presentation/binder_item_dialogs.h"
#include "features/binder/presentation/binder_tree_list.h"
#include "features/projects/presentation/shell/dialog_parts.h"
#include "features/projects/presentation/shell/shell_style.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::binder {

namespace {

constexpr char kPanelHint[] =
    "Click to focus the binder. Use arrow keys to move, Enter to open, F2 to rename, Delete to delete, and Escape "
    "to return to the editor.";

QIcon binderGlyphIcon(const QString& name, const QColor& color) {
  QPixmap pixmap(40, 40);
  pixmap.setDevicePixelRatio(2.0);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    painter.setPen(color);
    fonts::paintIcon(painter, QRectF(0, 0, 20, 20), name, false);
  }
  return QIcon(pixmap);
}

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

QLabel* binderPlainLabel(const QString& text, const TextStyle& style, const QColor& color, QWidget* parent, int weight = 0) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  projects::styleLabel(label, style, color, weight);
  return label;
}

QLabel* binderGlyphLabel(const QString& glyph, const QColor& color, int size, QWidget* parent) {
  auto* label = new QLabel(parent);
  QPixmap pixmap(size * 2, size * 2);
  pixmap.setDevicePixelRatio(2.0);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(color);
  fonts::paintIcon(painter, QRectF(0, 0, size, size), glyph, false);
  painter.end();
  label->setPixmap(pixmap);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// Keys typed into a text field belong to it, not to the binder.
bool binderKeyTargetIsTextInput(const QWidget* widget) {
  return widget && (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
                    qobject_cast<const QPlainTextEdit*>(widget));
}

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
  setFocusPolicy(Qt::ClickFocus);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, theme_.colorScheme.resolved().surface);
  setPalette(palette);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  body_ = new QStackedWidget(this);
  column->addWidget(body_);
  initialPage_ = new QWidget(body_);
  loadingPage_ = buildLoadingBody();
  errorPage_ = buildErrorBody();
  loadedPage_ = buildLoadedBody();
  for (QWidget* page : {initialPage_, loadingPage_, errorPage_, loadedPage_}) body_->addWidget(page);

  stateSubscription_ = bloc_.stream().listen([this](const BinderState& state) { render(state); });
  historySubscription_ = bloc_.history().changes().listen([this](const int&) { updateHistoryButtons(); });
  if (statusLabels_) {
    list_->setStatusLabels(statusLabels_->state());
    statusSubscription_ =
        statusLabels_->stream().listen([this](const StatusLabelState& state) { list_->setStatusLabels(state); });
  }
  updateHistoryButtons();
  render(bloc_.state());
}

BinderTree::~BinderTree() = default;

QWidget* BinderTree::buildLoadingBody() {
  auto* page = new QWidget(body_);
  auto* column = new QVBoxLayout(page);
  auto* progress = new QProgressBar(page);
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  progress->setMaximumWidth(120);
  progress->setAccessibleName(QStringLiteral("Loading binder documents"));
  column->addStretch();
  column->addWidget(progress, 0, Qt::AlignCenter);
  column->addStretch();
  return page;
}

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
  connect(retry, &QAbstractButton::clicked, this, [this] { bloc_.add(LoadBinderEvent(inputs_.projectId)); });
  column->addWidget(retry, 0, Qt::AlignCenter);
  column->addStretch();
  return page;
}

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
  for (QToolButton* b : {undo_, redo_, add_}) firstRow->addWidget(b);
  connect(undo_, &QToolButton::clicked, this, [this] { bloc_.add(UndoBinderEvent{}); });
  connect(redo_, &QToolButton::clicked, this, [this] { bloc_.add(RedoBinderEvent{}); });
  connect(add_, &QToolButton::clicked, this, &BinderTree::showAddMenu);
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
  clearSearch_->setVisible(false);
  connect(clearSearch_, &QAction::triggered, this, [this] {
    search_->clear();
    bloc_.add(SearchBinderEvent(std::string()));
  });
  connect(search_, &QLineEdit::textEdited, this,
          [this](const QString& text) { bloc_.add(SearchBinderEvent(text.toStdString())); });
  headerColumn->addWidget(search_);
  column->addWidget(header);
  auto* rule = new QFrame(page);
  rule->setFrameShape(QFrame::HLine);
  rule->setFixedHeight(1);
  rule->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(scheme.outlineVariant.name()));
  column->addWidget(rule);

  treeArea_ = new QStackedWidget(page);
  BinderTreeCallbacks callbacks;
  callbacks.onOpen = [this](const std::string& id) {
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
  callbacks.onBatchMove = [this](const std::vector<std::string>& ids, const std::optional<std::string>& parent,
                                 std::int64_t order) { bloc_.add(BatchMoveDocumentsEvent(ids, parent, order)); };
  list_ = new BinderTreeList(theme_, std::move(callbacks), treeArea_);
  list_->setObjectName(QStringLiteral("binderDocumentList"));
  list_->viewport()->installEventFilter(this);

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
  for (QWidget* w : {static_cast<QWidget*>(list_), emptyView_, noResultsView_}) treeArea_->addWidget(w);
  column->addWidget(treeArea_, 1);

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

void BinderTree::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(event);
}

bool BinderTree::eventFilter(QObject* watched, QEvent* event) {
  // The list takes its own presses; a press on it still gives the panel the keyboard.
  if (watched == list_->viewport() && event->type() == QEvent::MouseButtonPress) setFocus(Qt::MouseFocusReason);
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

void BinderTree::keyPressEvent(QKeyEvent* event) {
  if (auto action = keyAction(*event)) {
    event->accept();
    action();
    return;
  }
  QWidget::keyPressEvent(event);
}

std::function<void()> BinderTree::keyAction(const QKeyEvent& event) {
  if (event.isAutoRepeat()) return {};
  if (search_ && search_->hasFocus()) return {};
  if (binderKeyTargetIsTextInput(QApplication::focusWidget())) return {};
  const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state());
  if (!loaded) return {};

  // Ctrl or Meta as held at this key (the platform's state, or the event's
  // when the platform has not seen the modifier yet), so Cmd works as Ctrl.
  const Qt::KeyboardModifiers held = event.modifiers() | QGuiApplication::queryKeyboardModifiers();
  const bool ctrl = (held & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
  const bool shift = (held & Qt::ShiftModifier) != 0;
  const DocumentEntity* focused =
      loaded->focusedDocumentId ? loaded->findDocument(*loaded->focusedDocumentId) : nullptr;
  switch (event.key()) {
    case Qt::Key_Up: return [this] { bloc_.add(MoveFocusEvent(-1)); };
    case Qt::Key_Down: return [this] { bloc_.add(MoveFocusEvent(1)); };
    case Qt::Key_Right:
      // A document's heading outline is not shown, so Right passes on documents.
      if (!focused || !focused->isFolder) return {};
      if (focused->isExpanded) return [this] { bloc_.add(MoveFocusEvent(1)); };
      return [this] { bloc_.add(ExpandCollapseFocusedEvent(true)); };
    case Qt::Key_Left:
      if (!focused) return {};
      if (focused->isFolder && focused->isExpanded) return [this] { bloc_.add(ExpandCollapseFocusedEvent(false)); };
      if (!focused->parentId) return {};
      return [this, parent = *focused->parentId] { bloc_.add(FocusDocumentEvent(parent)); };
    case Qt::Key_Return:  // the main Enter key only
    case Qt::Key_Space:
      if (!focused) return {};
      if (focused->isFolder) return [this, id = focused->id] { bloc_.add(ToggleExpandedEvent(id)); };
      // Opens without touching the selection, unlike a click.
      return [this, id = focused->id] {
        if (inputs_.onDocumentSelected) inputs_.onDocumentSelected(id);
      };
    case Qt::Key_Escape:
      return [this] {
        bloc_.add(FocusDocumentEvent(std::nullopt));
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
    case Qt::Key_Z:
      if (!ctrl) return {};
      if (shift) return [this] { bloc_.add(RedoBinderEvent{}); };
      return [this] { bloc_.add(UndoBinderEvent{}); };
    case Qt::Key_Y:
      if (!ctrl) return {};
      return [this] { bloc_.add(RedoBinderEvent{}); };
    default: return {};
  }
}

void BinderTree::render(const BinderState& state) {
  if (std::holds_alternative<BinderLoading>(state)) {
    body_->setCurrentWidget(loadingPage_);
  } else if (const auto* error = std::get_if<BinderError>(&state)) {
    errorText_->setText(binderErrorText(*error));
    body_->setCurrentWidget(errorPage_);
  } else if (const auto* loaded = std::get_if<BinderLoaded>(&state)) {
    renderLoaded(*loaded);
    body_->setCurrentWidget(loadedPage_);
  } else {
    body_->setCurrentWidget(initialPage_);
  }
  if (!std::holds_alternative<BinderLoaded>(state)) lastLoaded_.reset();
}

void BinderTree::renderLoaded(const BinderLoaded& state) {
  // Two or more ids in a new selection show in the read-through view.
  if (lastLoaded_ && lastLoaded_->selectedDocumentIds != state.selectedDocumentIds &&
      state.selectedDocumentIds.size() >= 2 && inputs_.onReadThroughSelection) {
    inputs_.onReadThroughSelection(state.selectedDocuments());
  }
  lastLoaded_ = state;
  const DocumentTree shown = state.displayTree();
  list_->setContent(BinderTreeList::Content{shown, inputs_.selectedDocumentId, state.focusedDocumentId,
                                            state.selectedDocumentIds});
  if (!shown.empty()) treeArea_->setCurrentWidget(list_);
  else treeArea_->setCurrentWidget(state.isSearching() ? noResultsView_ : emptyView_);
  clearSearch_->setVisible(!state.searchQuery.empty());

  const auto n = static_cast<qsizetype>(state.documents().size());
  const QString words = formatBinderWordCount(state.totalWordCount);
  documentCount_->setText(QString::number(n) + QStringLiteral(" documents"));
  wordCount_->setText(words + QStringLiteral(" words"));
  footer_->setAccessibleName(QStringLiteral("Binder statistics: %1 documents, %2 words total").arg(n).arg(words));
  if (inputs_.selectedDocumentId && inputs_.selectedDocumentId != lastRevealed_) scheduleReveal();
}

void BinderTree::scheduleReveal() {
  const std::optional<std::string> wanted = inputs_.selectedDocumentId;
  QTimer::singleShot(0, this, [this, wanted] {
    if (!wanted || inputs_.selectedDocumentId != wanted) return;
    if (list_->reveal(*wanted)) lastRevealed_ = wanted;
  });
}

void BinderTree::setSelectedDocumentId(const std::optional<std::string>& documentId) {
  if (inputs_.selectedDocumentId == documentId) return;
  inputs_.selectedDocumentId = documentId;
  lastRevealed_.reset();
  if (const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state())) renderLoaded(*loaded);
}

void BinderTree::updateHistoryButtons() {
  const BinderHistory& history = bloc_.history();
  const auto undoText = history.undoDescription();
  const auto redoText = history.redoDescription();
  undo_->setEnabled(history.canUndo());
  redo_->setEnabled(history.canRedo());
  undo_->setToolTip(undoText ? QStringLiteral("Undo: ") + QString::fromStdString(*undoText) : QStringLiteral("Undo"));
  redo_->setToolTip(redoText ? QStringLiteral("Redo: ") + QString::fromStdString(*redoText) : QStringLiteral("Redo"));
  undo_->setAccessibleName(undo_->toolTip());
  redo_->setAccessibleName(redo_->toolTip());
}

std::optional<FolderType> BinderTree::folderTypeOf(const std::optional<std::string>& id) const {
  if (!id) return std::nullopt;
  const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state());
  if (!loaded) return std::nullopt;
  const DocumentEntity* d = loaded->findDocument(*id);
  return d ? d->folderType : std::nullopt;
}

void BinderTree::showAddMenu() {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* document = menu->addAction(QStringLiteral("Document"));
  QAction* folder = menu->addAction(QStringLiteral("Folder"));
  QPointer<BinderTree> self(this);
  connect(document, &QAction::triggered, this, [self] {
    if (self) self->showAddDocumentDialog(std::nullopt);
  });
  connect(folder, &QAction::triggered, this, [self] {
    if (self) self->showAddFolderDialog(std::nullopt);
  });
  menu->popup(mapToGlobal(QPoint(0, 0)));
}

void BinderTree::showAddDocumentDialog(const std::optional<std::string>& parentId) {
  AddDialogContext context{inputs_.projectId, parentId, folderTypeOf(parentId), inputs_.projectType,
                           inputs_.layoutType};
  QPointer<BinderTree> self(this);
  binder::showAddDocumentDialog(this, std::move(context), theme_, [self](const CreateDocumentEvent& event) {
    if (self) self->bloc_.add(event);
  });
}

void BinderTree::showAddFolderDialog(const std::optional<std::string>& parentId) {
  AddDialogContext context{inputs_.projectId, parentId, folderTypeOf(parentId), inputs_.projectType,
                           inputs_.layoutType};
  QPointer<BinderTree> self(this);
  binder::showAddFolderDialog(this, std::move(context), theme_, [self](const CreateDocumentEvent& event) {
    if (self) self->bloc_.add(event);
  });
}

QMenu* BinderTree::showContextMenu(const std::string& documentId, const QPoint& globalPos) {
  const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state());
  const DocumentEntity* d = loaded ? loaded->findDocument(documentId) : nullptr;
  if (!d) return nullptr;
  bloc_.add(FocusDocumentEvent(documentId));

  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("binderContextMenu"));
  QPointer<BinderTree> self(this);
  const std::string id = documentId;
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
    menu->addSeparator();
  }
  entry(QStringLiteral("Rename\tF2"), "rename", [id](BinderTree& t) { t.showRenameDialog(id); });
  if (!d->isFolder) {
    QAction* compile = entry(QStringLiteral("Include in Export"), "toggle_compile",
                             [id](BinderTree& t) { t.bloc_.add(ToggleIncludeInCompileEvent(id)); });
    compile->setCheckable(true);
    compile->setChecked(d->includeInCompile);
    const std::optional<std::string> stored = d->sectionType();
    QString sectionText = QStringLiteral("Section Type");
    if (stored) {
      const auto type = sectionTypeFromString(*stored);
      sectionText = QStringLiteral("Section: ") +
                    (type ? QString::fromStdString(sectionTypeLabel(*type)) : QStringLiteral("Default"));
    }
    entry(sectionText + QStringLiteral("\t\u203A"), "section_type", [id, stored, globalPos](BinderTree& t) {
      t.showSectionTypeMenu(id, stored, globalPos);
    });
  }
  entry(QStringLiteral("Duplicate"), "duplicate", [id](BinderTree& t) { t.bloc_.add(DuplicateDocumentEvent(id)); });
  menu->addSeparator();
  entry(QStringLiteral("Delete\tDel"), "delete", [id](BinderTree& t) { t.showDeleteConfirmation(id); });
  menu->popup(globalPos);
  return menu;
}

QMenu* BinderTree::showSectionTypeMenu(const std::string& documentId, const std::optional<std::string>& stored,
                                       const QPoint& globalPos) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("binderSectionTypeMenu"));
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
  for (int i = 0; i <= static_cast<int>(SectionType::colophon); ++i) {
    const auto type = static_cast<SectionType>(i);
    entry(QString::fromStdString(sectionTypeLabel(type)), sectionTypeName(type), current == type);
  }
  menu->popup(globalPos + QPoint(160, 0));
  return menu;
}

void BinderTree::showRenameDialog(const std::string& documentId) {
  const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state());
  const DocumentEntity* d = loaded ? loaded->findDocument(documentId) : nullptr;
  if (!d) return;
  QPointer<BinderTree> self(this);
  binder::showRenameDialog(this, QString::fromStdString(d->title), theme_, [self, documentId](const QString& title) {
    if (self) self->bloc_.add(RenameDocumentEvent(documentId, title.toStdString()));
  });
}

void BinderTree::showDeleteConfirmation(const std::string& documentId) {
  const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state());
  const DocumentEntity* d = loaded ? loaded->findDocument(documentId) : nullptr;
  if (!d) return;
  QPointer<BinderTree> self(this);
  binder::showDeleteConfirmation(this, QString::fromStdString(d->title), d->isFolder, theme_, [self, documentId] {
    if (self) self->bloc_.add(DeleteDocumentEvent(documentId));
  });
}

}  // namespace tellwick::binder
