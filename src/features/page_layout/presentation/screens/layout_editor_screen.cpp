/*
 * Builds the layout editor and connects its views to the state holders behind them. The wrapper
 * shows a spinner, reads the project's theme and then creates the screen, which owns the holders
 * and the bloc. Toolbar, shortcuts, panel and dialogs add events to the bloc; its states come back
 * through onState, which picks the spinner, error or editor page and refreshes the texts, images
 * and proof. The editor page is built at the first ready state, so its widgets are null until
 * then. Views must be destroyed before the holders they refer to.
 */
#include "features/page_layout/presentation/screens/layout_editor_screen.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/loading_spinner.h"
#include "features/page_layout/presentation/widgets/layout_canvas/layout_canvas_binding.h"
#include "features/page_layout/presentation/widgets/layout_properties_panel.h"
#include "features/page_layout/presentation/widgets/layout_toolbar.h"
#include "core/widgets/dialog_parts.h"
#include "features/workspace/domain/entities/design_theme_presets.h"
#include "features/workspace/domain/usecases/design_page_geometry.h"
#include "platform/log/debug_log.h"

namespace tellwick::page_layout {

namespace {

// Page geometry comes in points, while the design theme and the status bar use inches: 432 points
// are 6 inches.
constexpr double kPointsPerInch = 72;

// The equal stretches above and below keep the spinner in the middle of whatever height the page
// gets.
QWidget* spinnerPage(const ThemeData& look, QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* column = new QVBoxLayout(page);
  column->addStretch(1);
  column->addWidget(new LoadingSpinner(look.colorScheme.primary, page), 0, Qt::AlignCenter);
  column->addStretch(1);
  return page;
}

// A thin line in the outline-variant colour along one edge.
class EdgeLine final : public QWidget {
 public:
  // Only the thickness is fixed; the surrounding layout stretches the line along the other
  // direction.
  EdgeLine(QColor color, bool vertical, QWidget* parent) : QWidget(parent), color_(color) {
    if (vertical) setFixedWidth(1);
    else setFixedHeight(1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setOpacity(0.5);
    p.fillRect(rect(), color_);
  }

 private:
  QColor color_;
};

// Zero takes the plural: 0 gives "0 elements selected" and 1 gives "1 element selected".
QString plural(int n, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

}  // namespace

// Writes the resolved page size and margins into a copy of the theme, so that code reading the
// theme gets plain inches. A width of 396 points, for example, becomes 5.5. The fields not set
// here keep the values of the given theme.
workspace::DesignTheme layoutEditorTheme(const workspace::DesignTheme& theme, bool isTabletop) {
  const workspace::DesignPageGeometry g = workspace::designPageGeometry(theme, isTabletop);
  workspace::DesignTheme out = theme;
  out.pageWidth = g.width / kPointsPerInch;
  out.pageHeight = g.height / kPointsPerInch;
  out.marginInside = g.inside / kPointsPerInch;
  out.marginOutside = g.outside / kPointsPerInch;
  out.marginTop = g.top / kPointsPerInch;
  out.marginBottom = g.bottom / kPointsPerInch;
  return out;
}

// ---------------------------------------------------------------------------
// The wrapper

LayoutEditorWrapper::LayoutEditorWrapper(QString projectId, QString documentId, LayoutEditorScreenServices services,
                                         QWidget* parent)
    : QWidget(parent), projectId_(std::move(projectId)), documentId_(std::move(documentId)), services_(std::move(services)) {
  setObjectName(QStringLiteral("layoutEditorWrapper"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  spinner_ = spinnerPage(currentAppTheme(services_.theme), this);
  column->addWidget(spinner_);
  // The spinner gets its frame before the theme is read.
  QTimer::singleShot(0, this, &LayoutEditorWrapper::loadTheme);
}

// Runs once from the event loop, creates the real screen and then removes the spinner. The Classic
// theme is used when there is no lookup, when the lookup finds no theme and when it throws a
// std::exception.
void LayoutEditorWrapper::loadTheme() {
  std::optional<workspace::DesignTheme> theme;
  try {
    if (services_.activeTheme) theme = services_.activeTheme(projectId_);
  } catch (const std::exception&) {
    logDebug(QStringLiteral("LayoutEditorWrapper"), QStringLiteral("active theme unreadable; Classic instead"));
    theme.reset();
  }
  bool tabletop = false;
  if (services_.isTabletop) tabletop = services_.isTabletop(projectId_);
  screen_ = new LayoutEditorScreen(documentId_, projectId_, theme ? *theme : workspace::classicTheme(), tabletop,
                                   services_, this);
  layout()->addWidget(screen_);
  // Deleting the spinner also takes it out of the layout, which leaves the screen as its only
  // widget.
  delete spinner_;
  spinner_ = nullptr;
}

// ---------------------------------------------------------------------------
// The screen

LayoutEditorScreen::LayoutEditorScreen(QString documentId, QString projectId, workspace::DesignTheme designTheme,
                                       bool isTabletop, LayoutEditorScreenServices services, QWidget* parent)
    : QWidget(parent),
      documentId_(std::move(documentId)),
      projectId_(std::move(projectId)),
      designTheme_(layoutEditorTheme(designTheme, isTabletop)),
      isTabletop_(isTabletop),
      services_(std::move(services)) {
  setObjectName(QStringLiteral("layoutEditorScreen"));
  look_ = currentAppTheme(services_.theme);
  std::shared_ptr<TimerSource> timers = services_.timers ? services_.timers : makeQtTimerSource();
  // The holders come before the bloc because it is given plain pointers to three of them. They
  // must therefore stay alive for as long as the bloc may use them.
  historyCubit_ = std::make_unique<LayoutHistoryCubit>();
  selectionCubit_ = std::make_unique<LayoutSelectionCubit>();
  transformCubit_ = std::make_unique<LayoutTransformCubit>();
  clipboardCubit_ = std::make_unique<LayoutClipboardCubit>(services_.newId, services_.now);
  gridCubit_ = std::make_unique<LayoutGridCubit>();
  imageCacheCubit_ = std::make_unique<LayoutImageCacheCubit>(services_.assetFile);
  // Without a renderer there is no proof cubit, so each use of it has to allow for null.
  if (services_.proofRenderer) proofImageCubit_ = std::make_unique<ProofImageCubit>(services_.proofRenderer, timers);
  editorBloc_ = std::make_unique<LayoutEditorBloc>(LayoutEditorServices{services_.store.get(), historyCubit_.get(),
                                                                        selectionCubit_.get(), clipboardCubit_.get(),
                                                                        services_.newId, services_.now});

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  stack_ = new QStackedWidget(this);
  column->addWidget(stack_);
  spinnerPage_ = spinnerPage(look_, stack_);
  stack_->addWidget(spinnerPage_);
  errorPage_ = buildErrorPage();
  stack_->addWidget(errorPage_);

  // Gives the first state from the stream something to be compared with.
  last_ = editorBloc_->state();
  editorSub_ = editorBloc_->stream().listen([this](const LayoutEditorState& state) {
    const LayoutEditorState previous = std::move(last_);
    // Updated before onState runs, so that a state emitted from within onState is compared with
    // this one and not with an older one.
    last_ = state;
    onState(previous, state);
  });
  imageSub_ = imageCacheCubit_->stream().listen([this](const LayoutImageCacheState& images) {
    // There is no binding until the editor is built; buildEditor hands over the images loaded
    // before that.
    if (binding_) binding_->setImageCache(images.imageCache);
    const int count = static_cast<int>(images.imageCache.size());
    if (count == cachedImages_) return;
    cachedImages_ = count;
    if (editorBloc_->state().status == LayoutEditorStatus::ready) requestProofRender(editorBloc_->state());
  });
  // Added after the subscriptions are in place, so the states that the load produces reach
  // onState.
  editorBloc_->add(LoadLayout(documentId_, projectId_));
  if (services_.showTutorialIfNeeded) {
    // Waits for the event loop, so the tutorial is given a fully constructed screen. The guarded
    // pointer covers a screen that is destroyed before then.
    QPointer<LayoutEditorScreen> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self) self->services_.showTutorialIfNeeded(self);
    });
  }
}

LayoutEditorScreen::~LayoutEditorScreen() {
  // The views listen to the holders: they go first, then the holders close
  // in their order.
  panelSub_.cancel();
  editorSub_.cancel();
  imageSub_.cancel();
  binding_.reset();
  // Takes the pages with it, including the toolbar, canvas, panel and shortcuts, some of which
  // hold references to the bloc and the holders.
  delete stack_;
  stack_ = nullptr;
  // The bloc closes ahead of the history, selection and clipboard holders that it points to.
  editorBloc_->close();
  historyCubit_->close();
  selectionCubit_->close();
  transformCubit_->close();
  clipboardCubit_->close();
  gridCubit_->close();
  imageCacheCubit_->close();
  if (proofImageCubit_) proofImageCubit_->close();
}

// Before the first ready state editorPage_ is null, so the extra check on `shown` keeps a null
// current widget from being taken for the editor.
QString LayoutEditorScreen::shownBody() const {
  QWidget* shown = stack_->currentWidget();
  if (shown == errorPage_) return QStringLiteral("error");
  if (shown && shown == editorPage_) return QStringLiteral("editor");
  return QStringLiteral("spinner");
}

// Called for the error page first, without help, and later for the editor. back_ first refers to
// the error page's button and moves to the editor's once that exists, while help_ is set only for
// the editor.
QWidget* LayoutEditorScreen::buildAppBar(QWidget* parent, bool withHelp) {
  auto* bar = new QWidget(parent);
  bar->setObjectName(QStringLiteral("layoutEditorAppBar"));
  bar->setFixedHeight(56);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(4, 0, 4, 0);
  row->setSpacing(0);
  auto* back = new IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back to Design"), bar);
  connect(back, &QAbstractButton::clicked, this, [this] {
    // A button whose service was not supplied stays visible but does nothing.
    if (services_.backToDesign) services_.backToDesign(projectId_);
  });
  row->addWidget(back);
  auto* title = new QLabel(QStringLiteral("Layout Editor"), bar);
  projects::styleLabel(title, look_.textTheme.titleLarge, look_.colorScheme.onSurface);
  row->addWidget(title, 1);
  if (withHelp) {
    auto* help = new IconButton(QStringLiteral("help"), QStringLiteral("Help"), bar);
    connect(help, &QAbstractButton::clicked, this, [this] {
      if (services_.showTutorial) services_.showTutorial(this);
    });
    row->addWidget(help);
    help_ = help;
    back_ = back;
  } else if (!back_) {
    back_ = back;
  }
  return bar;
}

QWidget* LayoutEditorScreen::buildErrorPage() {
  auto* page = new QWidget(stack_);
  page->setObjectName(QStringLiteral("layoutEditorError"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(buildAppBar(page, false));
  column->addStretch(1);
  auto* icon = new QLabel(page);
  icon->setPixmap(formIcon(QStringLiteral("error_outline"), look_.colorScheme.error, 48).pixmap(48, 48));
  column->addWidget(icon, 0, Qt::AlignHCenter);
  errorText_ = new QLabel(page);
  // Plain text shows a message containing markup characters literally instead of formatting it.
  errorText_->setTextFormat(Qt::PlainText);
  errorText_->setAlignment(Qt::AlignCenter);
  errorText_->setWordWrap(true);
  column->addWidget(errorText_, 0, Qt::AlignHCenter);
  QPushButton* retry = projects::dialogButton(QStringLiteral("Retry"), projects::ButtonLook::filled, look_, page);
  // Sends the same event as the constructor, so a retry goes through the same states as the first
  // load.
  connect(retry, &QPushButton::clicked, this, [this] { editorBloc_->add(LoadLayout(documentId_, projectId_)); });
  retry_ = retry;
  column->addWidget(retry, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return page;
}

// Loading and error states just switch the page. A ready state builds the editor if needed,
// refreshes it, and then asks for images and a proof only when what they depend on has changed.
void LayoutEditorScreen::onState(const LayoutEditorState& previous, const LayoutEditorState& state) {
  switch (state.status) {
    case LayoutEditorStatus::initial:
    case LayoutEditorStatus::loading:
      stack_->setCurrentWidget(spinnerPage_);
      return;
    case LayoutEditorStatus::error:
      errorText_->setText(state.errorMessage.value_or(QStringLiteral("An error occurred")));
      stack_->setCurrentWidget(errorPage_);
      return;
    case LayoutEditorStatus::ready:
      break;
  }
  // The page is built once and kept, so a reload returns to the same canvas, toolbar and panel.
  if (!editorPage_) buildEditor();
  stack_->setCurrentWidget(editorPage_);
  updateEditor(state);
  // The first test asks whether one state has a page and the other has none. If it is false and
  // the new state has a page, the old one has a page too, which is what makes the dereference in
  // the second test valid.
  const bool pageChanged = (previous.currentPage() == nullptr) != (state.currentPage() == nullptr) ||
                           (state.currentPage() && !(*previous.currentPage() == *state.currentPage()));
  // A change of selection alone meets none of these conditions and so starts neither image loads
  // nor a render. Coming back from loading or an error does so even if the content is the same.
  if (previous.elementsRevision != state.elementsRevision || pageChanged ||
      previous.status != LayoutEditorStatus::ready) {
    imageCacheCubit_->ensureImagesLoaded(state.elements);
    requestProofRender(state);
  }
  // Looked at only on entering the ready state, not on each edit within it.
  if (previous.status != LayoutEditorStatus::ready) autoPopulateIfEmpty(state);
}

void LayoutEditorScreen::autoPopulateIfEmpty(const LayoutEditorState& state) {
  if (autoPopulateChecked_) return;
  // Set before the content is examined, so the first ready state settles the matter. A page that
  // the user empties later, or a reload, does not fill itself again.
  autoPopulateChecked_ = true;
  // Only a layout with exactly one page and no elements counts as untouched.
  if (state.pages.size() != 1 || !state.elements.empty()) return;
  const workspace::DesignPageGeometry g = workspace::designPageGeometry(designTheme_, isTabletop_);
  AutoPopulateLayout event;
  // These measures are passed on in points, unlike the inches kept in designTheme_.
  event.pageWidth = g.width;
  event.pageHeight = g.height;
  event.marginTop = g.top;
  event.marginBottom = g.bottom;
  event.marginInside = g.inside;
  event.marginOutside = g.outside;
  event.fontSize = designTheme_.fontSize;
  event.lineHeight = designTheme_.lineHeight;
  event.sourceDocumentId = documentId_;
  editorBloc_->add(std::move(event));
}

// Can be called freely on each change: the cubit waits for a quiet moment and renders only the
// last request. Nothing is requested while there is no current page.
void LayoutEditorScreen::requestProofRender(const LayoutEditorState& state) {
  const LayoutPage* page = state.currentPage();
  if (!page || !proofImageCubit_) return;
  proofImageCubit_->requestRender(state.elements, imageCacheCubit_->state().imageCache, *page, designTheme_);
}

// Creates the app bar, toolbar, canvas, optional panel and status bar, top to bottom. It must run
// once, and only after the holders and the bloc exist, because the widgets are given references to
// them.
void LayoutEditorScreen::buildEditor() {
  editorPage_ = new QWidget(stack_);
  editorPage_->setObjectName(QStringLiteral("layoutEditorBody"));
  auto* column = new QVBoxLayout(editorPage_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildAppBar(editorPage_, true));

  toolbar_ = new LayoutToolbar(*editorBloc_, *historyCubit_, *gridCubit_, look_, editorPage_);
  QPointer<LayoutEditorScreen> self(this);
  LayoutToolbarCallbacks callbacks;
  callbacks.onZoomChanged = [this](std::optional<double> zoom) { handleZoomChanged(zoom); };
  callbacks.onDeleteSelected = [this] {
    // The selection is read at the moment of the click, so the button acts on the current element
    // and does nothing when there is none.
    if (const auto id = editorBloc_->state().selectedElementId) editorBloc_->add(DeleteElement(*id));
  };
  callbacks.onAddPage = [this] { handleAddPage(); };
  callbacks.onSaveAsTemplate = [this] { handleSaveAsTemplate(); };
  toolbar_->setCallbacks(std::move(callbacks));
  column->addWidget(toolbar_);

  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(0);
  // Holds the canvas and the "No pages" label in one place; updateEditor chooses which of them
  // shows.
  canvasStack_ = new QStackedWidget(editorPage_);
  canvas_ = new LayoutCanvas(&transformationController_, canvasStack_);
  canvas_->setObjectName(QStringLiteral("layoutCanvas"));
  canvasStack_->addWidget(canvas_);
  noPages_ = new QLabel(QStringLiteral("No pages"), canvasStack_);
  noPages_->setAlignment(Qt::AlignCenter);
  projects::styleLabel(noPages_, look_.textTheme.bodyLarge, look_.colorScheme.onSurfaceVariant);
  canvasStack_->addWidget(noPages_);
  LayoutCanvasBindingParts parts;
  parts.editor = editorBloc_.get();
  parts.selection = selectionCubit_.get();
  parts.transform = transformCubit_.get();
  parts.grid = gridCubit_.get();
  // Null when no renderer was supplied.
  parts.proof = proofImageCubit_.get();
  parts.theme = designTheme_;
  parts.keyShortcuts = false;  // the screen's own bindings cover the whole body
  parts.onShowContinuationMenu = [this](const LayoutElement& element) { showContinuationMenu(element); };
  binding_ = std::make_unique<LayoutCanvasBinding>(canvas_, std::move(parts));
  // Images that arrived before the binding existed were passed over by the listener, so the
  // current cache is handed over here.
  binding_->setImageCache(imageCacheCubit_->state().imageCache);
  middle->addWidget(canvasStack_, 1);

  // The panel exists only when its services come with timers. Otherwise panelHolder_ and panel_
  // stay null and the canvas takes the full width.
  if (services_.panel.timers) {
    panelHolder_ = new QWidget(editorPage_);
    auto* panelRow = new QHBoxLayout(panelHolder_);
    panelRow->setContentsMargins(0, 0, 0, 0);
    panelRow->setSpacing(0);
    panelRow->addWidget(new EdgeLine(look_.colorScheme.outlineVariant, true, panelHolder_));
    panel_ = new LayoutPropertiesPanel(projectId_, services_.panel, panelHolder_);
    panelRow->addWidget(panel_);
    // The subscription is kept so that the destructor can end it before the panel is deleted.
    panelSub_ = connectPropertiesPanel(*panel_, *editorBloc_, [this](LayerAction action) { handleLayerAction(action); });
    middle->addWidget(panelHolder_);
  }
  column->addLayout(middle, 1);

  auto* status = new QWidget(editorPage_);
  status->setObjectName(QStringLiteral("layoutStatusBar"));
  status->setFixedHeight(28);
  status->setAutoFillBackground(true);
  QPalette palette = status->palette();
  palette.setColor(QPalette::Window, look_.colorScheme.surfaceContainerLow);
  status->setPalette(palette);
  auto* statusColumn = new QVBoxLayout(status);
  statusColumn->setContentsMargins(0, 0, 0, 0);
  statusColumn->setSpacing(0);
  statusColumn->addWidget(new EdgeLine(look_.colorScheme.outlineVariant, false, status));
  auto* statusRow = new QHBoxLayout;
  statusRow->setContentsMargins(12, 0, 12, 0);
  statusRow->setSpacing(16);
  // Gives the four status labels the same style and a name of their own by which they can be
  // found.
  const auto statusLabel = [&](const char* name) {
    auto* label = new QLabel(status);
    label->setObjectName(QString::fromLatin1(name));
    projects::styleLabel(label, look_.textTheme.labelSmall, look_.colorScheme.onSurfaceVariant);
    return label;
  };
  statusPage_ = statusLabel("statusPage");
  statusSize_ = statusLabel("statusPageSize");
  statusSelected_ = statusLabel("statusSelected");
  statusCount_ = statusLabel("statusElementCount");
  statusRow->addWidget(statusPage_);
  statusRow->addWidget(statusSize_);
  statusRow->addWidget(statusSelected_);
  statusRow->addStretch(1);
  statusRow->addWidget(statusCount_);
  statusColumn->addLayout(statusRow, 1);
  column->addWidget(status);

  installShortcuts(editorPage_);
  stack_->addWidget(editorPage_);
  // Earlier resize events found no panel holder and returned, so the panel's visibility has to be
  // worked out once here.
  updatePanelPlacement();
  // The shortcuts fire only while focus is within the editor body, so the canvas takes it at the
  // start.
  canvas_->setFocus();
}

// Binds the keyboard commands to the editor body. Most of them step aside while a text field has
// focus, so that typing, deleting or copying there does not change the layout. Escape and the grid
// toggle work in either case.
void LayoutEditorScreen::installShortcuts(QWidget* body) {
  const auto bind = [this, body](QKeySequence keys, bool skipInTextField, std::function<void()> action) {
    auto* shortcut = new QShortcut(keys, body);
    // Limits the keys to focus in the body or its children, so they stay inactive when focus is
    // elsewhere in the window.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    shortcut->setAutoRepeat(true);
    connect(shortcut, &QShortcut::activated, this, [skipInTextField, action] {
      if (skipInTextField && isTextFieldFocused()) return;
      action();
    });
  };
  // Capturing the bloc by reference works because the shortcuts belong to the body, which is
  // deleted before the bloc.
  LayoutEditorBloc& editor = *editorBloc_;
  const auto deleteSelected = [&editor] {
    if (const auto id = editor.state().selectedElementId) editor.add(DeleteElement(*id));
  };
  bind(QKeySequence(Qt::CTRL | Qt::Key_Z), true, [&editor] { editor.add(Undo()); });
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), true, [&editor] { editor.add(Redo()); });
  // Delete and Backspace share one action, which does nothing without a selection.
  bind(QKeySequence(Qt::Key_Delete), true, deleteSelected);
  bind(QKeySequence(Qt::Key_Backspace), true, deleteSelected);
  bind(QKeySequence(Qt::CTRL | Qt::Key_C), true, [&editor] { editor.add(CopyElements()); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_X), true, [&editor] { editor.add(CutElements()); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_V), true, [&editor] { editor.add(PasteElements()); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_D), true, [&editor] { editor.add(DuplicateElements()); });
  // An empty id clears the selection.
  bind(QKeySequence(Qt::Key_Escape), false, [&editor] { editor.add(SelectElement(std::nullopt)); });
  // The apostrophe key: where a keyboard layout puts it elsewhere, the key
  // that types it still triggers this.
  bind(QKeySequence(Qt::CTRL | Qt::Key_Apostrophe), false, [this] { gridCubit_->toggleGrid(); });
}

// Starts at the focused widget and climbs through its parents, so an inner part of a spin box or
// text editor counts as well. A combo box counts only if it is editable.
bool LayoutEditorScreen::isTextFieldFocused() {
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
        qobject_cast<QAbstractSpinBox*>(w)) {
      return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->isEditable()) return true;
  }
  return false;
}

void LayoutEditorScreen::updateEditor(const LayoutEditorState& state) {
  const LayoutPage* page = state.currentPage();
  // The cast gives both branches of the conditional the common type QWidget*.
  canvasStack_->setCurrentWidget(page ? static_cast<QWidget*>(canvas_) : noPages_);
  toolbar_->setSelection(state.selectedElementId.has_value(), !state.elements.empty());
  const QString pageText = QStringLiteral("Page %1 of %2").arg(state.currentPageIndex()).arg(state.pageCount());
  statusPage_->setText(pageText);
  statusPage_->setAccessibleName(pageText);
  // Width and height fall back separately: first the page's own size in points, then the theme's
  // in inches, then 6 by 9. A page of 432 by 648 points shows as "6.0 x 9.0 in".
  const double width = page && page->pageWidthPt ? *page->pageWidthPt / kPointsPerInch : designTheme_.pageWidth.value_or(6);
  const double height =
      page && page->pageHeightPt ? *page->pageHeightPt / kPointsPerInch : designTheme_.pageHeight.value_or(9);
  statusSize_->setText(QStringLiteral("%1 x %2 in").arg(width, 0, 'f', 1).arg(height, 0, 'f', 1));
  statusSelected_->setText(plural(state.selectedElementId ? 1 : 0, "element selected", "elements selected"));
  statusCount_->setText(plural(static_cast<int>(state.elements.size()), "element on page", "elements on page"));
}

QStringList LayoutEditorScreen::statusTexts() const {
  // Empty until the editor has been built; statusPage_ stands for all four labels, which are
  // created together.
  if (!statusPage_) return {};
  return {statusPage_->text(), statusSize_->text(), statusSelected_->text(), statusCount_->text()};
}

void LayoutEditorScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updatePanelPlacement();
}

void LayoutEditorScreen::updatePanelPlacement() {
  if (!panelHolder_) return;
  // The breakpoint follows the width of the whole window, not that of this widget, which may be
  // narrower. The panel is hidden below the desktop size, and hiding the holder hides its edge
  // line too.
  const Breakpoint b = breakpointForWidth(window() ? window()->width() : width());
  panelHolder_->setVisible(b == Breakpoint::desktop || b == Breakpoint::wide);
}

// Turns a layer command into a z-index change for the selected element. Nothing is sent without a
// selection or when restackedZIndex returns no new value.
void LayoutEditorScreen::handleLayerAction(LayerAction action) {
  const LayoutEditorState& state = editorBloc_->state();
  const LayoutElement* selected = state.selectedElement();
  if (!selected) return;
  const auto z = restackedZIndex(action, selected->id, state.elements);
  if (!z) return;
  editorBloc_->add(ChangeZIndex(selected->id, selected->zIndex, *z));
}

void LayoutEditorScreen::handleZoomChanged(std::optional<double> zoom) {
  if (!canvas_) return;
  // No value means "fit to view"; a number is an explicit zoom.
  if (!zoom) canvas_->fitToView();
  else canvas_->zoomTo(*zoom);
}

// Offers the template picker and adds the chosen page. If the templates can't be read, an error is
// shown and the picker does not open; without a template service it opens with no custom
// templates.
void LayoutEditorScreen::handleAddPage() {
  std::vector<LayoutTemplate> custom;
  if (services_.templates) {
    auto all = services_.templates(projectId_);
    if (!all) {
      showAppErrorSnackBar(this, QStringLiteral("Failed to load templates"));
      return;
    }
    for (LayoutTemplate& t : all.value()) {
      // Only the project's own templates are passed as the custom list; built-in ones are left
      // out.
      if (!t.isBuiltIn) custom.push_back(std::move(t));
    }
  }
  TemplatePickerServices picker;
  picker.chooseSavePath = services_.chooseSavePath;
  picker.theme = services_.theme;
  QPointer<LayoutEditorScreen> self(this);
  picker.deleteTemplate = [self](const QString& templateId, std::function<void(bool)> done) {
    if (!self) return;
    DeleteCustomTemplate event(templateId);
    // The future has to be taken from the event before the event is moved into the bloc.
    QFuture<void> finished = event.completed();
    self->editorBloc_->add(std::move(event));
    auto* watcher = new QFutureWatcher<void>(self);
    connect(watcher, &QFutureWatcherBase::finished, self, [watcher, done] {
      watcher->deleteLater();
      bool ok = true;
      try {
        // The future has already finished, so this does not block. It is called because it
        // rethrows an exception stored in the future, which is how a failed deletion is
        // recognised.
        watcher->waitForFinished();
      } catch (...) {
        ok = false;
      }
      if (done) done(ok);
    });
    // Set after the signal is connected, so the end of a future that finishes quickly is not
    // missed.
    watcher->setFuture(finished);
  };
  showTemplatePickerDialog(this, std::move(custom), std::move(picker),
                           [self](std::optional<TemplatePickerResult> result) {
                             // The picker may close after the screen has gone, or without a
                             // choice; nothing is added then.
                             if (!self || !result) return;
                             // A choice without elements stands for a blank page. Otherwise the
                             // template's own width and height go along with its elements.
                             if (result->elements.empty()) {
                               self->editorBloc_->add(AddPage());
                             } else {
                               self->editorBloc_->add(AddPageFromTemplate(std::move(result->elements),
                                                                          result->templateWidth, result->templateHeight));
                             }
                           });
}

// Asks for a name and passes it on once the dialog has been accepted; Cancel ends it without any
// event.
void LayoutEditorScreen::handleSaveAsTemplate() {
  auto* dialog = new QDialog;
  dialog->setObjectName(QStringLiteral("saveAsTemplateDialog"));
  dialog->setAccessibleName(QStringLiteral("Save as Template"));
  QVBoxLayout* column = projects::dialogColumn(dialog);
  column->addWidget(projects::dialogTitle(QStringLiteral("Save as Template"), look_, dialog));
  auto* caption = new QLabel(QStringLiteral("Template name"), dialog);
  column->addWidget(caption);
  auto* field = new QLineEdit(dialog);
  field->setObjectName(QStringLiteral("templateNameField"));
  field->setPlaceholderText(QStringLiteral("e.g. My Custom Layout"));
  field->setAccessibleName(QStringLiteral("Template name"));
  caption->setBuddy(field);
  column->addWidget(field);
  QHBoxLayout* actions = projects::dialogActions(column);
  QPushButton* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, look_, dialog);
  QPushButton* save = projects::dialogButton(QStringLiteral("Save"), projects::ButtonLook::filled, look_, dialog);
  actions->addWidget(cancel);
  actions->addWidget(save);
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // A name of blanks only leaves the dialog open. Save and the Enter key in the field share this
  // check, so sendSaveAsTemplate receives a name that is not empty.
  const auto submit = [dialog, field] {
    if (!field->text().trimmed().isEmpty()) dialog->accept();
  };
  connect(save, &QPushButton::clicked, dialog, submit);
  connect(field, &QLineEdit::returnPressed, dialog, submit);
  QPointer<LayoutEditorScreen> self(this);
  connect(dialog, &QDialog::finished, dialog, [self, field](int result) {
    // Reads the field only after an accepted result and while the screen still exists.
    if (result != QDialog::Accepted || !self) return;
    self->sendSaveAsTemplate(field->text().trimmed());
  });
  showInWindowDialog(this, dialog, look_, true);
  field->setFocus();
}

// Sends the event and reports the outcome in a snack bar when its future ends. As with deletion in
// handleAddPage, the future is taken before the move and a failure arrives as an exception.
void LayoutEditorScreen::sendSaveAsTemplate(const QString& name) {
  SavePageAsTemplate event(name);
  QFuture<void> finished = event.completed();
  editorBloc_->add(std::move(event));
  auto* watcher = new QFutureWatcher<void>(this);
  QPointer<LayoutEditorScreen> self(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [self, watcher] {
    // Deletion is put off until control is back in the event loop, so the watcher can still be
    // used below.
    watcher->deleteLater();
    bool ok = true;
    try {
      watcher->waitForFinished();
    } catch (...) {
      ok = false;
    }
    if (!self) return;
    if (ok) showAppSnackBar(self, QStringLiteral("Template saved"), SnackBarLevel::success);
    else showAppErrorSnackBar(self, QStringLiteral("Failed to save template"));
  });
  watcher->setFuture(finished);
}

// Offers to continue a text flow in a further frame, on the next page or on this one. An element
// without a flow chain gets no menu.
void LayoutEditorScreen::showContinuationMenu(const LayoutElement& element) {
  const std::optional<QString> flowChain = element.flowChainId();
  if (!flowChain) return;
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("continuationMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // popup returns before a choice is made, so the actions keep copies of these values rather than
  // the element reference, which may no longer be valid by then.
  const QString chain = *flowChain;
  const auto source = element.sourceDocumentId();
  const auto title = element.sourceDocumentTitle();
  QAction* next = menu->addAction(formIcon(QStringLiteral("note_add"), look_.colorScheme.onSurface, 20),
                                  QStringLiteral("Add continuation frame on next page"));
  QAction* same = menu->addAction(formIcon(QStringLiteral("add_box"), look_.colorScheme.onSurface, 20),
                                  QStringLiteral("Add continuation frame on this page"));
  connect(next, &QAction::triggered, this,
          [this, chain, source, title] { editorBloc_->add(AddContinuationFrame(chain, source, title, true)); });
  connect(same, &QAction::triggered, this,
          [this, chain, source, title] { editorBloc_->add(AddContinuationFrame(chain, source, title, false)); });
  QWidget* w = window();
  // Fixed offsets place the menu's corner up and left of the window's centre, whatever the menu's
  // real size. In a window of 1000 by 800 it opens at (380, 352), converted to screen coordinates.
  const QPoint centre = w->mapToGlobal(QPoint(w->width() / 2 - 120, w->height() / 2 - 48));
  menu->popup(centre);
}

}  // namespace tellwick::page_layout
