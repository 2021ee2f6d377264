/*
 * Runs the editing screen of one project: it lays out the app bar, binder, panels and editor area,
 * and turns the editor holder's states into what they show. Commands go to editorBloc_ as events;
 * its states come back through onEditorState, which starts the work for a new document, switches
 * the area's view and updates both bars. Route changes enter through changeRoute, which saves the
 * old document before it asks for the next. One editor widget serves all documents and moves
 * between the page and focus mode. The set-up order matters, since the layout already uses
 * controllers made before it, and callbacks that can run late check alive_ first.
 */
#include "features/editor/presentation/screens/editor_screen.h"

#include "features/editor/presentation/screens/controllers/menu_controller.h"
#include "features/editor/presentation/screens/controllers/panel_sheet_controller.h"
#include "features/editor/presentation/screens/controllers/split_view_controller.h"
#include "features/editor/presentation/screens/controllers/formatting_controller.h"
#include "features/editor/presentation/screens/controllers/keyboard_controller.h"
#include "features/editor/presentation/screens/controllers/project_context_controller.h"
#include "features/editor/presentation/screens/controllers/document_panels_controller.h"
#include "features/editor/presentation/screens/controllers/focus_mode_controller.h"
#include "features/editor/presentation/screens/controllers/read_through_controller.h"
#include "features/editor/presentation/screens/controllers/binder_controller.h"
#include "features/editor/presentation/screens/controllers/navigation_controller.h"
#include "features/editor/presentation/screens/controllers/quick_insert_controller.h"
#include "features/editor/presentation/screens/controllers/sync_notices_controller.h"
#include "features/editor/presentation/screens/controllers/reading_guide_controller.h"
#include "features/editor/presentation/screens/controllers/ai_chat_controller.h"
#include "features/editor/presentation/screens/controllers/track_changes_controller.h"
#include "features/editor/presentation/screens/controllers/find_controller.h"
#include "features/editor/presentation/screens/controllers/quick_switcher_controller.h"
#include "features/editor/presentation/screens/controllers/writing_goals_controller.h"
#include "features/editor/presentation/screens/controllers/document_memory_controller.h"

#include "platform/prefs/preference_store.h"

#include "platform/time/timer_source.h"
#include "features/goals/presentation/daily_goal_status_bar.h"
#include "features/quick_switcher/bloc/quick_switcher_cubit.h"
#include "features/quick_switcher/presentation/quick_switcher_dialog.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include "core/router/app_router.h"
#include "core/router/navigation_memory.h"
#include "core/theme/current_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/errors/error_sanitizer.h"
#include "core/utils/responsive.h"
#include "core/widgets/loading_spinner.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/data/auto_snapshot_service.h"
#include "features/binder/presentation/binder_tree.h"
#include "features/binder/presentation/binder_tree_list.h"
#include "features/editor/bloc/editor_bloc.h"
#include "features/editor/presentation/panels/editor_app_bar.h"
#include "features/editor/presentation/panels/editor_page_container.h"
#include "features/editor/presentation/panels/editor_panels_layout.h"
#include "features/editor/presentation/panels/focus_mode_overlay.h"
#include "features/editor/presentation/panels/smart_type_overlay.h"
#include "features/editor/presentation/view/scene_number_gutter_layer.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/editor/bloc/pinned_toolbar_cubit.h"
#include "features/settings/bloc/dyslexia_settings_cubit.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/tutorials/presentation/show_tutorial.h"
#include "platform/state/continue_in.h"
#include "platform/fonts/icon_font.h"
#include "platform/log/debug_log.h"
#include "platform/router/router.h"

namespace tellwick::editor {

namespace {

// The static sits inside the function, so the list exists at first use whatever the start-up
// order. It doesn't own the screens: the constructor adds each one and the destructor takes it
// out.
std::vector<EditorScreen*>& editorScreenRegistry() {
  static std::vector<EditorScreen*> screens;
  return screens;
}

// An empty route parameter becomes "no document", so changeRoute can compare it directly with an
// unset documentId_ instead of treating an empty id as a document to load.
std::optional<QString> editorRouteValue(const QString& value) {
  if (value.isEmpty()) return std::nullopt;
  return value;
}

QWidget* editorCentredColumn(QWidget* parent, const QString& accessibleName) {
  auto* view = new QWidget(parent);
  view->setAccessibleName(accessibleName);
  auto* column = new QVBoxLayout(view);
  column->setAlignment(Qt::AlignCenter);
  column->setSpacing(12);
  return view;
}

QLabel* editorIconLabel(const QString& icon, int size, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(fonts::iconFont(false, size));
  label->setText(icon);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->setAlignment(Qt::AlignCenter);
  label->setAccessibleName(QString());  // decoration only
  return label;
}

}  // namespace

// By the time theme_ is set, the services parameter has been moved from, so the theme is read from
// the member services_. That requires services_ to be declared before theme_ in the class, because
// members are initialised in declaration order.
EditorScreen::EditorScreen(QString projectId, std::optional<QString> documentId, std::optional<QString> scrollToNodeId,
                           EditorScreenServices services, QWidget* parent)
    : QWidget(parent), projectId_(std::move(projectId)), documentId_(std::move(documentId)),
      scrollToNodeId_(std::move(scrollToNodeId)), services_(std::move(services)),
      theme_(currentAppTheme(services_.theme)) {
  setObjectName(QStringLiteral("editorScreen"));
  editorScreenRegistry().push_back(this);
  // Set-up: the pending scroll, the holders, the layout, the listeners, the first load.
  pendingScrollToNodeId_ = scrollToNodeId_;
  editorBloc_ = services_.createEditorBloc ? services_.createEditorBloc() : nullptr;
  if (!editorBloc_) throw std::logic_error("EditorScreen needs an editor holder");
  binderBloc_ = services_.binderBloc;
  initMenu();
  initFormatting();
  initDocumentMemory();
  initBinder();
  initNavigation();
  // Before the layout, which takes the chat's panel source.
  initAiChat();
  initProjectContext();
  initReadingModes();
  project().loadProject();
  initFind();
  initQuickSwitcher();
  initDocumentPanels();
  // Needs binder_ for the resize handle and find_ for its slot. It ends with refreshLayout, which
  // fills the app bar from formatting_ and project_, so these four must be set before this call.
  buildLayout();
  setUpDialogs();
  initSplit();
  initTrackChanges();
  initReading();
  buildReview();
  initWritingChecks();
  buildBinderWhenInShell();
  setUpKeysAndContext();
  // On a desktop the application becomes inactive as soon as another one takes the focus, so a
  // switch to a browser already saves the open document.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationInactive || state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) {
      saveOnLifecycleChange();
    }
  });
  log(QStringLiteral("open project=%1 document=%2").arg(projectId_, documentId_.value_or(QStringLiteral("none"))));
  // The screen listens before any load or clear event is added below, so no state that those
  // events bring is missed.
  editorSubscription_ = editorBloc_->stream().listen([this](const editing::EditorState& state) { onEditorState(state); });
  if (services_.dyslexia) {
    dyslexiaSubscription_ = services_.dyslexia->stream().listen([this](const auto&) { onReadingSettingsChanged(); });
  }
  if (services_.fonts) {
    fontSubscription_ = services_.fonts->stream().listen([this](const auto&) { onReadingSettingsChanged(); });
  }
  if (services_.preferences) {
    // The text-input choice of the settings rebuilds the view, keeping document, selection and history.
    textInputSubscription_ = services_.preferences->changes().listen([this](const std::string& key) {
      // Other preference keys are ignored here; refreshing the view for each of them would hand it
      // new inputs for nothing.
      if (key == kTextInputPreference.toStdString() || key == kTouchProfilePreference.toStdString()) onReadingSettingsChanged();
    });
  }
  watchSyncNotifications();
  // Pinned actions: the bar follows the writer's choice.
  if (services_.pinnedToolbar) {
    pinnedSubscription_ = services_.pinnedToolbar->stream().listen([this](const auto&) { refreshAppBar(); });
  }
  // A project opened without a document goes back to the one last open in it.
  if (!documentId_) {
    if (const std::optional<QString> last = memory_->rememberedDocumentId()) {
      documentId_ = last;
      // The route change waits one turn, as the screen is still being constructed. documentId_
      // holds the id already, so when the router reports the same document, changeRoute finds
      // nothing new and returns. The load below is therefore the only one.
      QTimer::singleShot(0, this, [this, id = *last] {
        goTo(QStringLiteral("/app/project/") + encodePathSegment(projectId_) + QStringLiteral("/editor/document/") +
             encodePathSegment(id));
      });
    }
  }
  if (documentId_) {
    caretOnLoad_ = true;
    memory_->rememberDocument(*documentId_);
    editorBloc_->add(editing::LoadDocumentEvent(documentId_->toStdString()));
    split_->registerPrimaryForAiEdits(documentId_);
  } else if (!std::holds_alternative<editing::EditorInitial>(editorBloc_->state())) {
    editorBloc_->add(editing::ClearEditorEvent());
  }
  // Draws the state the holder is in right now, so the area and the bars are filled without
  // waiting for the next state.
  onEditorState(editorBloc_->state());
}

EditorScreen::~EditorScreen() {
  auto& screens = editorScreenRegistry();
  screens.erase(std::remove(screens.begin(), screens.end(), this), screens.end());
  // Tear-down: the last edits are written before the holder closes (closing writes no content).
  memory_->rememberCaret();
  // Must come while the editor view and the holder are both alive: it flushes the view's text into
  // the holder and adds the save event, which a closed holder wouldn't get, since
  // saveOnLifecycleChange returns early on one.
  saveOnLifecycleChange();
  split_->registerPrimaryForAiEdits(std::nullopt);
  if (services_.autoSnapshots) services_.autoSnapshots->stop();
  // From here on no state reaches onEditorState, which would otherwise use the controllers that
  // the next lines close.
  editorSubscription_.cancel();
  find_->close();
  dyslexiaSubscription_.cancel();
  fontSubscription_.cancel();
  pinnedSubscription_.cancel();
  tearDownDialogs();
  trackChanges().close();
  closeReview();
  quickSwitcher_->close();  // its pop-up sits in the window, outside the screen
  aiChat_->close();
  if (goals_) goals_->close();
  editorBloc_->close();
  delete focusOverlay_;  // it may sit in the window, outside the screen
}

std::vector<EditorScreen*> EditorScreen::openScreens() { return editorScreenRegistry(); }

binder::BinderTree* EditorScreen::binderTree() const { return binderTree_; }

void EditorScreen::log(const QString& message) const { logDebug(QStringLiteral("[CompendiumNav] ") + message); }

// ---- Layout ----

void EditorScreen::buildLayout() {
  // Two pages share the screen: the normal body and an empty slot for focus mode. Which of them is
  // current is the only record of the mode, and isFocusModeShown reads it from here, so the page
  // must be switched through applyFocusMode.
  modes_ = new QStackedLayout(this);
  modes_->setContentsMargins(0, 0, 0, 0);
  normal_ = new QWidget(this);
  auto* page = new QVBoxLayout(normal_);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);

  // The bar starts with default inputs. The refreshLayout at the end of this method runs
  // refreshAppBar, which fills in the real values and callbacks.
  EditorAppBarInputs bar;
  appBar_ = new EditorAppBar(theme_, bar, services_.timers, normal_);
  page->addWidget(appBar_);

  bodyRow_ = new QWidget(normal_);
  auto* row = new QHBoxLayout(bodyRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  binderPane_ = new QWidget(bodyRow_);
  binderPane_->setObjectName(QStringLiteral("editorBinderPane"));
  auto* paneColumn = new QVBoxLayout(binderPane_);
  paneColumn->setContentsMargins(0, 0, 1, 0);
  row->addWidget(binderPane_);
  resizeHandle_ = new BinderResizeHandle(*binder_, bodyRow_);
  row->addWidget(resizeHandle_);
  panels_ = new EditorPanelsLayout(theme_, services_.neighbours, bodyRow_);
  row->addWidget(panels_, 1);
  page->addWidget(bodyRow_, 1);

  // The editor area: loading, error, no document, or the editor column.
  area_ = new QStackedWidget;
  area_->setObjectName(QStringLiteral("editorArea"));
  loadingView_ = editorCentredColumn(area_, QStringLiteral("Loading document"));
  loadingView_->layout()->addWidget(new LoadingSpinner(theme_.colorScheme.primary, loadingView_));
  area_->addWidget(loadingView_);

  errorView_ = editorCentredColumn(area_, QStringLiteral("Error loading document. Retry button available."));
  errorView_->layout()->addWidget(editorIconLabel(QStringLiteral("error_outline"), 48, theme_.colorScheme.error, errorView_));
  errorLabel_ = new QLabel(errorView_);
  errorLabel_->setAlignment(Qt::AlignCenter);
  errorLabel_->setWordWrap(true);
  errorView_->layout()->addWidget(errorLabel_);
  auto* retry = new QPushButton(QStringLiteral("Try Again"), errorView_);
  retry->setObjectName(QStringLiteral("editorRetry"));
  connect(retry, &QPushButton::clicked, this, [this] {
    // Loads the document that the route names at the moment of the click, not one remembered from
    // the failed load. Without a document the button does nothing.
    if (documentId_) editorBloc_->add(editing::LoadDocumentEvent(documentId_->toStdString()));
  });
  static_cast<QVBoxLayout*>(errorView_->layout())->addWidget(retry, 0, Qt::AlignHCenter);
  area_->addWidget(errorView_);

  noDocument_ = editorCentredColumn(
      area_, QStringLiteral("No document selected. Select a document from the binder, or create a new document to get started."));
  noDocument_->setFocusPolicy(Qt::ClickFocus);  // a click on the empty page keeps the screen's keys (Ctrl+O)
  QColor faint = theme_.colorScheme.primary;
  faint.setAlphaF(0.3);
  noDocument_->layout()->addWidget(editorIconLabel(QStringLiteral("description"), 64, faint, noDocument_));
  auto* title = new QLabel(QStringLiteral("Select a document from the binder"), noDocument_);
  auto* line = new QLabel(QStringLiteral("Or create a new document to get started"), noDocument_);
  for (QLabel* label : {title, line}) {
    label->setAlignment(Qt::AlignCenter);
    noDocument_->layout()->addWidget(label);
  }
  QFont titleFont = title->font();
  titleFont.setPixelSize(16);
  titleFont.setWeight(QFont::Medium);
  title->setFont(titleFont);
  auto* openBinder = new QPushButton(QStringLiteral("Open Binder"), noDocument_);
  openBinder->setObjectName(QStringLiteral("editorOpenBinder"));
  connect(openBinder, &QPushButton::clicked, this, [this] {
    if (isBinderInDrawer()) {
      openDrawer();
      return;
    }
    // Wide: the pane is shown and takes the focus.
    showBinder_ = true;
    refreshLayout();
    if (binderTree_) binderTree_->setFocus(Qt::OtherFocusReason);
  });
  static_cast<QVBoxLayout*>(noDocument_->layout())->addWidget(openBinder, 0, Qt::AlignHCenter);
  area_->addWidget(noDocument_);

  column_ = new QWidget(area_);
  auto* columnLayout = new QVBoxLayout(column_);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  columnLayout->setSpacing(0);
  toolbar_ = new EditorToolbar(theme_, toolbarCallbacks());
  // A narrow window scrolls the toolbar rather than widening the screen.
  auto* toolbarScroll = new QScrollArea(column_);
  toolbarScroll->setObjectName(QStringLiteral("editorToolbarScroll"));
  toolbarScroll->setFrameShape(QFrame::NoFrame);
  toolbarScroll->setFocusPolicy(Qt::NoFocus);  // Tab goes to its buttons, not to a nameless frame
  toolbarScroll->setWidgetResizable(true);
  toolbarScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  toolbarScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The scroll area takes ownership of the toolbar and puts it inside its viewport. refreshTheme
  // relies on this nesting: it finds the scroll area as the toolbar's grandparent, and with
  // another wrapper in between it would no longer replace the toolbar.
  toolbarScroll->setWidget(toolbar_);
  // The vertical scroll bar is off, so the fixed height has to hold the whole toolbar. A toolbar
  // 40 pixels high gets 52, and the 12 extra leave room for the horizontal bar that appears in a
  // narrow window.
  toolbarScroll->setFixedHeight(toolbar_->sizeHint().height() + 12);
  columnLayout->addWidget(toolbarScroll);
  auto* revisionSlot = new QWidget(column_);
  revisionSlot->setObjectName(QStringLiteral("revisionToolbarSlot"));
  revisionSlot->setFixedHeight(0);
  columnLayout->addWidget(revisionSlot);
  // The find bar's place, right above the editor.
  auto* findSlot = new QWidget(column_);
  findSlot->setObjectName(QStringLiteral("findBarSlot"));
  find_->setSlot(findSlot);
  auto* findSlotLayout = new QVBoxLayout(findSlot);
  findSlotLayout->setContentsMargins(0, 0, 0, 0);
  columnLayout->addWidget(findSlot);
  editorStack_ = new QWidget(column_);
  editorStack_->setObjectName(QStringLiteral("editorStack"));
  auto* stackLayout = new QStackedLayout(editorStack_);
  // All widgets of this stack stay visible on top of each other instead of one at a time, so
  // something laid over the page doesn't hide the text.
  stackLayout->setStackingMode(QStackedLayout::StackAll);
  page_ = new EditorPageContainer(theme_, editorStack_);
  stackLayout->addWidget(page_);
  // eventFilter watches the stack's resizing, so that an open smart-type overlay is shown again to
  // fit the new size.
  editorStack_->installEventFilter(this);
  columnLayout->addWidget(editorStack_, 1);
  auto* goalSlot = new QWidget(column_);
  goalSlot->setObjectName(QStringLiteral("dailyGoalSlot"));
  buildDailyGoal(goalSlot);
  columnLayout->addWidget(goalSlot);
  // The read-aloud bar's place, under the editor.
  auto* readAloudSlot = new QWidget(column_);
  readAloudSlot->setObjectName(QStringLiteral("readAloudSlot"));
  (new QVBoxLayout(readAloudSlot))->setContentsMargins(0, 0, 0, 0);
  columnLayout->addWidget(readAloudSlot);
  area_->addWidget(column_);
  panels_->setContent(area_);
  modes_->addWidget(normal_);

  // Focus mode covers the whole window; the screen's body gives way to an empty slot.
  focusSlot_ = new QWidget(this);
  modes_->addWidget(focusSlot_);
  // Leaving focus mode only adds an event. The holder's next state has the mode off, and
  // refreshEditorArea then calls applyFocusMode, so the holder and the screen can't disagree about
  // it.
  focusOverlay_ = new FocusModeOverlay(theme_, [this] { editorBloc_->add(editing::ToggleFocusModeEvent()); }, this);
  focusOverlay_->hide();

  // The compact layout's drawer, over the body, with a scrim that closes it.
  scrim_ = new QWidget(this);
  scrim_->setObjectName(QStringLiteral("editorDrawerScrim"));
  scrim_->setAutoFillBackground(true);
  QPalette scrimPalette = scrim_->palette();
  scrimPalette.setColor(QPalette::Window, QColor(0, 0, 0, 80));
  scrim_->setPalette(scrimPalette);
  // The filter turns a press on the scrim into closeDrawer and swallows it, so the click doesn't
  // also reach what lies behind.
  scrim_->installEventFilter(this);
  scrim_->hide();
  drawer_ = new QWidget(this);
  drawer_->setObjectName(QStringLiteral("editorBinderDrawer"));
  drawer_->setAutoFillBackground(true);
  QPalette drawerPalette = drawer_->palette();
  drawerPalette.setColor(QPalette::Window, theme_.colorScheme.surface);
  drawer_->setPalette(drawerPalette);
  auto* drawerLayout = new QVBoxLayout(drawer_);
  drawerLayout->setContentsMargins(0, 0, 0, 0);
  drawer_->hide();
  refreshLayout();
}

// A width of 0 counts as not compact, so a screen without a size yet puts the binder in the row
// and not in the drawer.
bool EditorScreen::isCompactLayout() const {
  return width() > 0 && int(breakpointForWidth(width())) < int(Breakpoint::desktop);
}

bool EditorScreen::isBinderInDrawer() const { return isCompactLayout(); }
bool EditorScreen::isDrawerOpen() const { return drawerOpen_ && isBinderInDrawer(); }
bool EditorScreen::isFocusModeShown() const { return modes_->currentWidget() == focusSlot_; }
QWidget* EditorScreen::editorArea() const { return area_; }

QString EditorScreen::editorAreaView() const {
  QWidget* shown = area_->currentWidget();
  if (shown == loadingView_) return QStringLiteral("loading");
  if (shown == errorView_) return QStringLiteral("error");
  if (shown == noDocument_) return QStringLiteral("noDocument");
  return QStringLiteral("editor");
}

// Does nothing in a wide layout, where the binder has its place in the row and drawerOpen_ must
// stay false.
void EditorScreen::openDrawer() {
  if (!isBinderInDrawer()) return;
  drawerOpen_ = true;
  refreshLayout();
}

void EditorScreen::closeDrawer() {
  drawerOpen_ = false;
  refreshLayout();
}

void EditorScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  refreshLayout();
}

// There is one binder pane, which moves between the drawer and the row, so the tree inside keeps
// its state when the window crosses the compact width. The parent is compared first, because this
// runs at each layout refresh and the pane should move only on a real change.
void EditorScreen::placeBinder() {
  const bool drawer = isBinderInDrawer();
  QWidget* home = drawer ? drawer_ : bodyRow_;
  if (binderPane_->parentWidget() != home) {
    // Qt hides a widget that gets a new parent, so the pane stays out of sight until refreshLayout
    // sets its visibility, which it does right after this method.
    binderPane_->setParent(home);
    if (drawer) {
      drawer_->layout()->addWidget(binderPane_);
    } else {
      // Index 0 puts the pane back in front of the resize handle and the panels; adding it at the
      // end would place the binder on the far side.
      static_cast<QHBoxLayout*>(bodyRow_->layout())->insertWidget(0, binderPane_);
    }
  }
  // In the drawer the width is fixed; in the row it is the binder controller's width rounded to
  // whole pixels, so 279.6 becomes 280.
  binderPane_->setFixedWidth(drawer ? kDrawerWidth : int(std::lround(binder_->width())));
}

// Brings the geometry and visibility of binder, drawer, scrim and panels in line with the current
// width and flags. It can be called at any time and as often as needed. The binder is placed
// first, because the room left for the panels is worked out from its width.
void EditorScreen::refreshLayout() {
  // A resize can arrive before buildLayout has made the pane; there is nothing to arrange then.
  if (!binderPane_) return;
  placeBinder();
  const bool drawer = isBinderInDrawer();
  // Widening the window past the compact width forgets the open drawer, so it doesn't spring open
  // again when the window is narrowed later.
  if (!drawer) drawerOpen_ = false;
  binderPane_->setVisible(drawer ? drawerOpen_ : showBinder_);
  resizeHandle_->setVisible(!drawer && showBinder_);
  // The drawer and the scrim cover what is below the app bar: a screen 800 high with a bar of 56
  // leaves a body from 56 down, 744 high. The maximum keeps the height from going below 0 in a
  // very small window.
  const QRect body(0, appBar_->height(), width(), std::max(0, height() - appBar_->height()));
  drawer_->setGeometry(0, body.top(), kDrawerWidth, body.height());
  scrim_->setGeometry(body);
  drawer_->setVisible(drawer && drawerOpen_ && !isFocusModeShown());
  scrim_->setVisible(drawer_->isVisible());
  // The order of the two calls counts: the scrim rises above the body first, then the drawer above
  // the scrim. The other way round, the scrim would cover the binder and take its clicks.
  if (drawer_->isVisible()) {
    scrim_->raise();
    drawer_->raise();
  }
  refreshPanels();
  // Panels beside a readable text column come first: the binder folds away to make the room.
  if (!drawer && showBinder_ && panels_) {
    // With a screen 1200 wide, a pane of 280 and a handle of 8, 912 is left. Panels that need 950
    // fold the binder away, panels that need 900 don't. showBinder_ is left alone, so the binder
    // returns at the next refresh that finds enough room.
    const int beside = width() - binderPane_->width() - resizeHandle_->sizeHint().width();
    const bool crowded = panels_->neededWidth() > beside;
    binderPane_->setVisible(!crowded);
    resizeHandle_->setVisible(!crowded);
  }
  refreshAppBar();
}

void EditorScreen::refreshAppBar() {
  // Starts from the inputs the bar has already, so fields that neither this method nor its helpers
  // set keep their value. The callbacks read the members when they are called and not when they
  // are made.
  EditorAppBarInputs in = appBar_->inputs();
  in.isCompactLayout = isCompactLayout();
  in.documentId = documentId_ ? std::optional(documentId_->toStdString()) : std::nullopt;
  in.isBinderVisible = showBinder_;
  in.writingLayoutType = formatting_->layoutType();
  in.isSmartTypeInProse = formatting_->isSmartTypeInProse();
  in.showSceneNumbers = formatting_->showsSceneNumbers();
  in.projectType = project_->type();
  // Pinned actions: none shown while the stored list is read.
  in.pinnedToolbar = services_.pinnedToolbar;
  in.pinnedActionIds = services_.pinnedToolbar && !services_.pinnedToolbar->state().isLoading
                           ? services_.pinnedToolbar->state().pinnedActions
                           : std::vector<QString>{};
  in.onToggleBinder = [this] {
    showBinder_ = !showBinder_;
    refreshLayout();
  };
  in.onOpenBinderDrawer = [this] { openDrawer(); };
  in.onSave = [this] { saveMain(); };
  in.onMenuAction = [this](const QString& id) {
    menu_->handleMenuAction(id);
    menu_->returnFocusAfterMenuAction();
  };
  applyAppBarFlags(in);
  completeDialogAppBarInputs(in);
  completeFrameInputs(in);
  appBar_->setInputs(std::move(in));
  const editing::EditorLoaded* loaded = editorBloc_->loaded();
  // The inputs are set before this point, so without a loaded document the bar still has its
  // binder and menu actions; only title and save status go.
  if (!loaded) {
    appBar_->setDocument(std::nullopt);
    return;
  }
  EditorAppBarDocument doc;
  doc.title = QString::fromStdString(loaded->document.title);
  doc.type = loaded->document.documentType;
  doc.hasUnsavedChanges = loaded->hasUnsavedChanges;
  doc.focusModeEnabled = loaded->focusModeEnabled;
  // The first match wins, and a failure comes first: a document whose save failed and which
  // therefore still has unsaved changes shows the error, not "unsaved". While a save runs,
  // "saving" hides the unsaved mark in the same way.
  doc.saveStatus = loaded->saveError          ? SaveStatus::error
                   : loaded->isSaving         ? SaveStatus::saving
                   : loaded->hasUnsavedChanges ? SaveStatus::unsaved
                                               : SaveStatus::saved;
  doc.saveErrorMessage = loaded->saveErrorMessage;
  appBar_->setDocument(doc);
}

// ---- The holder's states ----

void EditorScreen::onReadingSettingsChanged() {
  // Without a view or a loaded document nothing has to be done, since editorInputs reads the
  // current settings anyway when the view is made.
  if (const editing::EditorLoaded* loaded = editorBloc_->loaded(); loaded && editorView_) ensureEditorView(*loaded);
}

// Shows a notice only when the message differs from the one in the previous state, so the many
// states that typing brings don't repeat it. The previous state must have had a document loaded,
// so a message already there in the first loaded state shows no notice.
void EditorScreen::onSyncConflict(const editing::EditorState& next) {
  const auto* now = std::get_if<editing::EditorLoaded>(&next);
  if (!previousState_.loadedDocumentId || !now || !now->syncConflictMessage ||
      now->syncConflictMessage == previousState_.syncConflictMessage) {
    return;
  }
  lastNotice_ = *now->syncConflictMessage;
  // The notice stays for eight seconds and the screen may be gone before its button is pressed, so
  // the action checks alive_ before it touches the holder.
  std::weak_ptr<const int> alive = alive_;
  showAppSnackBar(this, lastNotice_, SnackBarLevel::warning, std::chrono::seconds(8), true,
                  SnackBarAction{QStringLiteral("Dismiss"), [this, alive] {
                                   if (!alive.expired() && !editorBloc_->isClosed()) {
                                     editorBloc_->add(editing::DismissSyncConflictEvent());
                                   }
                                 }});
}

// The order of the steps matters. The trash check and onSyncConflict compare with previousState_,
// so both run before it is overwritten. onLoaded runs before refreshEditorArea, because it sets
// the document's font, which editorInputs reads when the view gets its inputs.
void EditorScreen::onEditorState(const editing::EditorState& state) {
  // Only the holder itself clears a document the route still names: it went to the trash.
  if (const std::optional<std::string> was = previousState_.loadedDocumentId;
      was && documentId_ && *was == documentId_->toStdString() &&
      std::holds_alternative<editing::EditorInitial>(state)) {
    // A clearing that changeRoute asks for doesn't end up here: it empties documentId_ before it
    // adds ClearEditorEvent, so the test above fails.
    leaveTrashedDocument(*was);
  }
  onSyncConflict(state);
  const auto* loadedNow = std::get_if<editing::EditorLoaded>(&state);
  previousState_ = {loadedNow ? std::optional(loadedNow->document.id) : std::nullopt,
                    loadedNow ? loadedNow->syncConflictMessage : std::nullopt};
  if (const auto* loaded = std::get_if<editing::EditorLoaded>(&state)) onLoaded(*loaded);
  refreshEditorArea(state);
  if (readThroughMode_->isActive()) readThroughMode_->refresh();
  refreshAppBar();
  refreshToolbar();
}

// Runs for each loaded state, so also after edits and saves. The work under newDocument is done
// only when the id differs from the last one loaded; the rest has to be cheap enough to repeat.
void EditorScreen::onLoaded(const editing::EditorLoaded& loaded) {
  const bool newDocument = lastLoadedDocumentId_ != loaded.document.id;
  if (pendingScrollToNodeId_) {
    const QString target = *pendingScrollToNodeId_;
    // Taken out before the timer is set, so the states that follow don't scroll again and pull the
    // writer away from where they have moved to.
    pendingScrollToNodeId_.reset();
    std::weak_ptr<const int> alive = alive_;
    QTimer::singleShot(0, this, [this, alive, target] {
      if (!alive.expired()) binder_->scrollToHeading(target);
    });
  }
  if (newDocument) {
    lastLoadedDocumentId_ = loaded.document.id;
    navigation_->redirectIfElsewhere(loaded.document);
    // A chapter just opened is checked after the same pause as an edit.
    if (checks_) checks_->contentChanged();
    if (services_.autoSnapshots) {
      std::weak_ptr<const int> alive = alive_;
      // The service calls this later to get the text. The view is flushed first, so that the
      // snapshot includes what was typed since the view last reported its content.
      services_.autoSnapshots->start(loaded.document.id, [this, alive]() -> std::string {
        if (alive.expired()) return {};
        controller_.flushContent();
        const editing::EditorLoaded* now = editorBloc_->loaded();
        return now ? now->currentContent : std::string();
      }, loaded.currentContent);
      // So a review has something to compare with from the first change on.
      services_.autoSnapshots->takeSessionBase(loaded.document.id, loaded.currentContent);
    }
  }
  updateLayoutType(loaded.document);
  // Read once per document: a font chosen since is newer than the loaded metadata.
  if (newDocument) documentFontFamily_ = loaded.document.fontFamily();
  // Called for unchanged counts too; the controller itself tells a new document from a new count
  // and drops the rest.
  if (goals_) goals_->feed(loaded.document.id, loaded.wordCount);
}

// Decides by a key whether the area has to be built again. The key holds the kind of state and the
// settings the view depends on, but not text, counts or save status. A typed letter changes only
// those, so the keys match and the view isn't handed its own text back. A font size going from 16
// to 18 changes the key and passes on new inputs. A new setting that the view takes from the
// loaded state must join the key, or its change alone won't reach the view.
void EditorScreen::refreshEditorArea(const editing::EditorState& state) {
  AreaKey key;
  key.kind = int(state.index());
  if (const auto* loaded = std::get_if<editing::EditorLoaded>(&state)) {
    key.documentId = loaded->document.id;
    key.fontSize = loaded->fontSize;
    key.focusMode = loaded->focusModeEnabled;
    key.typewriter = loaded->typewriterModeEnabled;
    key.sound = loaded->typewriterSoundProfile;
    key.bell = loaded->typewriterBellEnabled;
    key.volume = loaded->typewriterSoundVolume;
    key.entities = loaded->entityHighlightEnabled;
  }
  if (key == areaKey_) {
    // Typing: only the focus-mode counts follow.
    if (const auto* loaded = std::get_if<editing::EditorLoaded>(&state); loaded && loaded->focusModeEnabled) {
      focusOverlay_->setCounts(focusMode_->counts(*loaded));
    }
    return;
  }
  areaKey_ = key;
  ++editorAreaBuilds_;
  if (std::holds_alternative<editing::EditorError>(state)) {
    const auto& error = std::get<editing::EditorError>(state);
    errorLabel_->setText(sanitizeErrorForDisplay(ErrorInfo(error.message)));
    area_->setCurrentWidget(errorView_);
    // The error page is part of the normal body, which the focus slot hides, so focus mode has to
    // end for the page to be seen. The loading and empty pages need the same.
    applyFocusMode(false);
    // Changing the visible page says nothing to a screen reader, so the error is raised as an
    // alert.
    QAccessibleEvent announce(errorView_, QAccessible::Alert);
    QAccessible::updateAccessibility(&announce);
  } else if (std::holds_alternative<editing::EditorLoading>(state)) {
    area_->setCurrentWidget(loadingView_);
    applyFocusMode(false);
  } else if (const auto* loaded = std::get_if<editing::EditorLoaded>(&state)) {
    // The view has to exist before the steps below: placeCaret of the document memory returns
    // without one, and applyFocusMode moves this view into the overlay.
    ensureEditorView(*loaded);
    memory_->documentShown(loaded->document.id);
    area_->setCurrentWidget(column_);
    applyFocusMode(loaded->focusModeEnabled);
    if (loaded->focusModeEnabled) {
      focusOverlay_->setCounts(focusMode_->counts(*loaded));
    }
    placeCaretOnLoad();
  } else {
    area_->setCurrentWidget(noDocument_);
    applyFocusMode(false);
  }
}

void EditorScreen::placeCaretOnLoad() {
  // A document opened by any route takes the typing: the caret goes into its
  // text once the text is on screen, after the frame that shows it.
  if (!caretOnLoad_ || !editorView_ || !editorBloc_->loaded() || !isVisible()) return;
  // Cleared only once the conditions above hold. If the text arrives while the screen is hidden,
  // the flag stays set, and the Show event in event() tries again.
  caretOnLoad_ = false;
  afterFrame([this] {
    QWidget* view = editorView_;
    if (!view || !view->isVisible()) return;
    // A dialog or pop-up opened meanwhile keeps its own focus, and so does a
    // text of this screen that has it already (the split view's other pane).
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
    QWidget* focused = QApplication::focusWidget();
    // Walks from the focused widget up to this screen. When it meets an editor widget on the way,
    // a text already has the keys and keeps them; focus in the binder or on a button is taken
    // over.
    for (QWidget* at = focused; at && at != this; at = at->parentWidget()) {
      if (qobject_cast<BravaEditorWidget*>(at)) return;
    }
    view->setFocus(Qt::OtherFocusReason);
  });
}

// Makes the editor widget once and from then on only hands it new inputs. Callers use it for every
// change that the view takes from outside, such as another document, a new theme or reading
// settings.
void EditorScreen::ensureEditorView(const editing::EditorLoaded& loaded) {
  if (!editorView_) {
    editorView_ = new BravaEditorWidget(editorInputs(loaded));
    ++editorViewBuilds_;
    // Scrolling brings other lines under the quick insert button: placed
    // again once the view has moved its text, one turn later.
    std::weak_ptr<const int> alive = alive_;
    editorView_->scrollController().addScrollChangeListener(QStringLiteral("quickInsertButton"), [this, alive] {
      if (!alive.expired() && quickInsert_) quickInsert_->viewScrolled();
    });
    // The controller is tied to the view here, once, which is enough because the same widget stays
    // for the life of the screen; flushContent and requestFocus then work on it.
    controller_.attach(editorView_);
    page_->setChild(editorView_);
    return;
  }
  editorView_->setInputs(editorInputs(loaded));
  // The new inputs may change how the text should sit in the overlay, so focus mode places the
  // view again.
  if (isFocusModeShown()) focusMode_->place();
}

// Collects everything the view needs from the loaded state, the project, the settings and the
// controllers. It isn't a pure getter: it also sets the tint and the design of page_ and may renew
// viewTheme_, so that page and text change together.
BravaEditorWidgetInputs EditorScreen::editorInputs(const editing::EditorLoaded& loaded) {
  BravaEditorWidgetInputs in;
  in.content = loaded.currentContent;
  std::weak_ptr<const int> alive = alive_;
  in.onContentChanged = [this, alive](const std::string& content) {
    if (!alive.expired()) onContentChanged(content);
  };
  in.onContentEdited = [this, alive] {
    if (!alive.expired()) onContentEdited();
  };
  in.fontSize = loaded.fontSize;
  in.onSelectionChanged = [this, alive](const QString& text) {
    if (alive.expired()) return;
    // A letter reports the collapsed caret: the holder hears of it only when
    // it shows a selection's counts to clear.
    const editing::EditorLoaded* loaded = editorBloc_->loaded();
    // A typed letter reports empty text while both counts are 0, so no event is added. When a
    // selection of 12 words collapses, the text is empty but the count is still 12, and the event
    // goes out to clear it.
    if (!text.isEmpty() || !loaded || loaded->selectionWordCount != 0 || loaded->selectionCharacterCount != 0) {
      editorBloc_->add(editing::UpdateSelectionEvent(text));
    }
    // The button steps aside from the caret.
    if (quickInsert_) quickInsert_->caretMoved();
  };
  in.onFormattingChanged = [this, alive](const FormattingState& state) {
    if (!alive.expired()) formatting_->formattingChanged(state);
  };
  // The writing font: the document's, else the project's, else the application's.
  if (documentFontFamily_) {
    in.fontFamily = QString::fromStdString(*documentFontFamily_);
  } else if (project_->fontFamily()) {
    in.fontFamily = project_->fontFamily();
  } else if (services_.fonts) {
    in.fontFamily = services_.fonts->state().writingFontFamily;
  }
  if (services_.dyslexia) in.dyslexiaSettings = services_.dyslexia->state().settings;
  page_->setTint(readingTint());
  page_->setDesignTheme(project_->shownDesign());
  in.typewriterModeEnabled = loaded.typewriterModeEnabled;
  in.typewriterSoundProfile = loaded.typewriterSoundProfile;
  in.typewriterBellEnabled = loaded.typewriterBellEnabled;
  in.typewriterSoundVolume = loaded.typewriterSoundVolume;
  in.entityHighlightEnabled = loaded.entityHighlightEnabled;
  in.layoutType = formatting_->layoutType();
  // The shared copy is kept as long as the theme is equal, so repeated inputs point to one object.
  // A changed theme gets a new object and the old one is left untouched, since the view may still
  // hold it.
  if (!viewTheme_ || !(*viewTheme_ == theme_)) viewTheme_ = std::make_shared<const ThemeData>(theme_);
  in.theme = viewTheme_;
  in.timers = services_.timers;
  if (services_.preferences) {
    const auto stored = services_.preferences->getString(kTextInputPreference.toStdString());
    // A failed read and a preference never stored both leave the field at its default instead of
    // setting an empty choice.
    if (stored.ok() && stored.value()) in.textInput = QString::fromStdString(*stored.value());
    const auto touch = services_.preferences->getString(kTouchProfilePreference.toStdString());
    if (touch.ok() && touch.value()) in.touchProfile = QString::fromStdString(*touch.value());
  }
  in.extraLayers = documentLayers();
  if (keyboard_) in.appKeyActions = keyboard_->handler().editorKeyActions();
  if (const workspace::DesignTheme* design = project_->shownDesign()) in.designTheme = *design;
  completeReviewInputs(in);
  completeDialogInputs(in);
  // The listener is attached only while the guide wants the line. A change in that wish takes
  // effect when ensureEditorView passes new inputs.
  if (readingGuide_ && readingGuide_->wantsCursorLine()) {
    in.onCursorLineChanged = [this, alive](const CursorLineInfo& info) {
      if (!alive.expired()) readingGuide_->cursorLine(info);
    };
  }
  if (!isFocusModeShown()) {
    in.onActiveHeadingChanged = [this, alive](const std::optional<QString>& heading) {
      if (!alive.expired()) activeHeadingText_->setValue(heading);
    };
  }
  return in;
}

// Moves the one editor view between the page and the overlay and switches the visible body. A call
// with the mode already shown does nothing, so refreshEditorArea can call it for each new area
// state.
void EditorScreen::applyFocusMode(bool on) {
  if (on == isFocusModeShown()) return;
  if (quickInsert_) quickInsert_->followFocusMode(on);
  QWidget* view = editorView_;
  if (on) {
    // The page lets go of the view before focus mode places it, as a widget can have only one
    // parent at a time.
    if (view) page_->setChild(nullptr);
    focusMode_->place();
    modes_->setCurrentWidget(focusSlot_);
    focusOverlay_->setActive(true);
  } else {
    focusOverlay_->setActive(false);
    // The view goes back to the page only when take() reports true; the normal body is made
    // current after that, so it appears with its text in place.
    if (focusMode_->take()) page_->setChild(view);
    modes_->setCurrentWidget(normal_);
  }
  // Needed in both directions: refreshLayout hides the drawer and its scrim while isFocusModeShown
  // is true, and can show them again afterwards.
  refreshLayout();
  // A widget loses the keyboard focus when it changes its parent, so the writer couldn't go on
  // typing without this.
  if (view) view->setFocus(Qt::OtherFocusReason);
}

void EditorScreen::refreshToolbar() {
  const editing::EditorLoaded* loaded = editorBloc_->loaded();
  // Works on a copy of the toolbar's present state, so without a loaded document the font size and
  // the mode switches stay as they were and only the counts go back to zero.
  EditorToolbarState state = toolbar_->state();
  if (loaded) {
    state.fontSize = loaded->fontSize;
    state.counts = {.wc = loaded->wordCount, .cc = loaded->characterCount, .swc = loaded->selectionWordCount,
                    .sess = loaded->sessionWordCount, .scc = loaded->selectionCharacterCount};
    state.targetWordCount =
        loaded->document.targetWordCount ? std::optional<int>(int(*loaded->document.targetWordCount)) : std::nullopt;
    state.focusModeEnabled = loaded->focusModeEnabled;
    state.typewriterModeEnabled = loaded->typewriterModeEnabled;
    state.typewriterSoundProfile = loaded->typewriterSoundProfile;
    state.typewriterBellEnabled = loaded->typewriterBellEnabled;
    state.typewriterSoundVolume = loaded->typewriterSoundVolume;
    state.entityHighlightEnabled = loaded->entityHighlightEnabled;
  } else {
    state.counts = {};
  }
  const FormattingState& f = formatting_->state();
  state.formatting = {.isBold = f.isBold, .isItalic = f.isItalic, .isUnderline = f.isUnderline,
                      .isStrikethrough = f.isStrikethrough, .isDualDialogue = f.isDualDialogue,
                      .hasAnnotation = f.hasAnnotation, .preserveFormatting = f.preserveFormatting,
                      .textAlign = f.textAlign, .blockType = f.blockType,
                      .exportBlockType = f.exportBlockType ? std::optional(exporting::exportBlockTypeFromString(*f.exportBlockType)) : std::nullopt,
                      .namedStyleId = f.namedStyleId};
  state.layoutType = formatting_->layoutType();
  state.annotationColorKey = formatting_->annotationColorKey();
  state.designPreviewEnabled = project_->isDesignPreviewEnabled();
  // Skips the update when nothing the toolbar shows has changed. A state that differs only in its
  // unsaved mark, for example, ends here. A field newly set above must be compared here too, or a
  // change in it alone would never reach the toolbar.
  if (state.counts == toolbar_->state().counts && state.formatting == toolbar_->state().formatting &&
      state.designPreviewEnabled == toolbar_->state().designPreviewEnabled &&
      state.layoutType == toolbar_->state().layoutType && state.fontSize == toolbar_->state().fontSize &&
      state.annotationColorKey == toolbar_->state().annotationColorKey &&
      state.focusModeEnabled == toolbar_->state().focusModeEnabled &&
      state.typewriterModeEnabled == toolbar_->state().typewriterModeEnabled &&
      state.typewriterSoundProfile == toolbar_->state().typewriterSoundProfile &&
      state.typewriterBellEnabled == toolbar_->state().typewriterBellEnabled &&
      state.typewriterSoundVolume == toolbar_->state().typewriterSoundVolume &&
      state.entityHighlightEnabled == toolbar_->state().entityHighlightEnabled &&
      state.targetWordCount == toolbar_->state().targetWordCount) {
    return;
  }
  toolbar_->setState(state);
}

// ---- Route changes, lifecycle, navigation ----

void EditorScreen::routeStateChanged(const router::RouterState& state) {
  changeRoute(state.param(QStringLiteral("projectId")), editorRouteValue(state.param(QStringLiteral("documentId"))),
              state.query(QStringLiteral("scrollToNodeId")));
}

// Moves the screen to another document of the same project, or to none. The old document is dealt
// with first: its caret is remembered and its text saved while view and holder still have it. Only
// then is the next one loaded or the holder cleared.
void EditorScreen::changeRoute(const QString& projectId, const std::optional<QString>& documentId,
                               const std::optional<QString>& scrollToNodeId) {
  if (projectId != projectId_) {
    // Another project has a shell and a screen of its own; nothing to do here.
    return;
  }
  // The same document with a new scroll target isn't a repeat. With document A open and a link to
  // another heading in A, the code goes on, loads A again, and onLoaded uses up the pending
  // target. Without a target, or with the same one as before, it returns.
  if (documentId == documentId_ && (!scrollToNodeId || scrollToNodeId == scrollToNodeId_)) return;
  // The caret is read from the view's selection, so it has to be taken before the load replaces
  // the text.
  if (documentId != documentId_) memory_->rememberCaret();
  const std::optional<QString> before = documentId_;
  documentId_ = documentId;
  scrollToNodeId_ = scrollToNodeId;
  pendingScrollToNodeId_ = scrollToNodeId;
  log(QStringLiteral("route document %1 -> %2")
          .arg(before.value_or(QStringLiteral("none")), documentId.value_or(QStringLiteral("none"))));
  // Adds the save event ahead of the load or clear event below, while the holder still has the old
  // document loaded.
  saveOnLifecycleChange();
  if (hooks_.documentSwitched) hooks_.documentSwitched();
  if (binderTree_) binderTree_->setSelectedDocumentId(documentId ? std::optional(documentId->toStdString()) : std::nullopt);
  if (!documentId) {
    // Needed only on this path: when another document opens, the goals hear of the switch from
    // onLoaded, but with none open no count follows that would tell them.
    endWritingSession();
    split_->registerPrimaryForAiEdits(std::nullopt);
    if (!editorBloc_->isClosed() && (editorBloc_->loaded() || std::holds_alternative<editing::EditorError>(editorBloc_->state()))) {
      editorBloc_->add(editing::ClearEditorEvent());
    }
    warnOfLeftUnsavedEdits();
    showBinder_ = true;
    refreshLayout();
    return;
  }
  memory_->rememberDocument(*documentId);
  openDocument(*documentId);
  // The kept side panels that follow the open document (bookmarks, cross references) take the new one.
  refreshPanels();
  warnOfLeftUnsavedEdits();
}

// Leaves the editor route after the open document went to the trash. It runs from within the
// holder's state callback, so the work waits one turn, and then checks that the route still names
// the same document, as the writer may have opened another meanwhile.
void EditorScreen::leaveTrashedDocument(const std::string& documentId) {
  std::weak_ptr<const int> alive = alive_;
  QTimer::singleShot(0, this, [this, alive, documentId] {
    if (alive.expired() || !documentId_ || documentId_->toStdString() != documentId) return;
    const QString id = QString::fromStdString(documentId);
    const QString section = QString::fromLatin1(NavigationMemory::editor);
    // The project's editor route would otherwise reopen it.
    if (NavigationMemory::get(projectId_, section) == id) NavigationMemory::clear(projectId_, section);
    // The screen's own state changes before the router is asked. When the router then reports a
    // route without a document, changeRoute finds documentId_ empty already and returns.
    changeRoute(projectId_, std::nullopt, std::nullopt);
    goTo(QStringLiteral("/app/project/") + encodePathSegment(projectId_) + QStringLiteral("/editor"));
  });
}

void EditorScreen::warnOfLeftUnsavedEdits() {
  // A failed write does not hold the switch back: the holder keeps the text
  // pending, and the warning names the document it came from, not the one now open.
  if (editorBloc_->isClosed()) return;
  const std::optional<editing::SaveFailure> failure = editorBloc_->takeLeftUnsavedFailure();
  if (!failure) return;
  lastNotice_ = editing::leftUnsavedNotice(*failure);
  showAppSnackBar(this, lastNotice_, SnackBarLevel::warning, std::chrono::seconds(8));
}

void EditorScreen::initDocumentMemory() {
  // The view doesn't exist yet when this runs, so the controller gets functions that look up the
  // view and the loaded document at the time of each call, and give nothing when there is none.
  memory_ = std::make_unique<DocumentMemoryController>(DocumentMemoryController::Inputs{
      .projectId = projectId_,
      .preferences = services_.preferences,
      .readDocument = services_.readDocument,
      .loadedDocumentId = [this]() -> std::optional<std::string> {
        const editing::EditorLoaded* loaded = editorBloc_->loaded();
        return loaded ? std::optional(loaded->document.id) : std::nullopt;
      },
      .caret = [this]() -> std::optional<DocumentMemoryController::Caret> {
        if (!editorView_) return std::nullopt;
        const std::optional<DocumentSelection>& selection = editorView_->composer().selection();
        if (!selection) return std::nullopt;
        const auto* text = selection->extent().nodePositionAs<TextNodePosition>();
        // Only a caret inside text has an offset to remember; when the selection ends on another
        // kind of node, no caret is given.
        if (!text) return std::nullopt;
        return DocumentMemoryController::Caret{selection->extent().nodeId(), text->offset()};
      },
      .afterFrame = [this](std::function<void()> action) { afterFrame(std::move(action)); },
      // A paragraph removed since (another device, a restore) leaves the caret where a fresh
      // document puts it; text shortened since, at its end.
      .placeCaret =
          [this](const DocumentMemoryController::Caret& caret) {
            if (!editorView_) return;
            const NodePtr node = editorView_->document().getNodeById(caret.nodeId);
            const auto* text = dynamic_cast<const TextNode*>(node.get());
            if (!text) return;
            // A caret remembered at offset 40 in a paragraph that now has 25 characters is placed
            // at 25; one at offset 10 stays where it was.
            const int at = std::min(caret.offset, int(text->text().plainText().size()));
            editorView_->composer().setSelectionWithReason(
                DocumentSelection::collapsed(DocumentPosition::text(node->id(), at)), QStringLiteral("restoredCaret"));
            controller_.scrollToNode(node->id());
          },
      .log = [this](const QString& message) { log(message); },
  });
}

void EditorScreen::openDocument(const QString& documentId) {
  // A session belongs to one document.
  if (services_.coEditingActive && services_.coEditingActive() && services_.endCoEditing) services_.endCoEditing();
  // Set before the load event is added, so that whichever state brings the text finds the flag and
  // places the caret.
  caretOnLoad_ = true;
  editorBloc_->add(editing::LoadDocumentEvent(documentId.toStdString()));
  split_->registerPrimaryForAiEdits(documentId);
  // Uses the member and not the parameter, so documentId_ must hold the new id before this method
  // is called, as changeRoute makes sure.
  trackChanges().load(documentId_);
  aiChat_->documentSwitched();
}

void EditorScreen::saveMain() {
  if (editorBloc_->isClosed()) return;
  // The flush comes before the check for unsaved changes. The other way round, a letter that the
  // view hasn't reported yet would leave the document looking saved, and no save would follow.
  controller_.flushContent();
  const editing::EditorLoaded* loaded = editorBloc_->loaded();
  if (loaded && loaded->hasUnsavedChanges) editorBloc_->add(editing::SaveDocumentEvent());
}

// Saves without being asked, when the application or window goes away, the document changes or the
// screen is destroyed. It may run several times in a row; an unchanged main document adds no
// event.
void EditorScreen::saveOnLifecycleChange() {
  if (editorBloc_->isClosed()) return;
  // The view's last keystrokes reach the holder first.
  controller_.flushContent();
  const editing::EditorLoaded* loaded = editorBloc_->loaded();
  // A failed write waits with the pending saves too, where the quit looks for it.
  if (loaded && loaded->hasUnsavedChanges) editorBloc_->add(editing::SaveDocumentEvent(true));
  // Not tied to the check above: the second pane may have edits of its own when the main document
  // has none.
  if (hooks_.saveSecondaryPane) hooks_.saveSecondaryPane();
}

// A navigation function given with the services comes before the application's router. With
// neither, the call does nothing.
void EditorScreen::goTo(const QString& location) {
  if (services_.go) {
    services_.go(location);
  } else if (router::Router* r = appRouter()) {
    r->go(location);
  }
}

// Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press instead of firing
// a shortcut. The rest of the method follows palette, visibility, parent and window changes, and
// passes the event on to QWidget.
bool EditorScreen::event(QEvent* event) {
  // The screen's keys are claimed before any window shortcut; the focused view still sees them first.
  if (event->type() == QEvent::ShortcutOverride && handleScreenKey(static_cast<QKeyEvent*>(event), true)) {
    event->accept();
    return true;
  }
  // The root applies a look through the application's palette. Later, since Qt
  // is still handing the change to every widget and refreshing replaces some.
  // An ancestor's own palette (the root sets the content's) reaches the
  // screen as a palette change instead.
  if ((event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) &&
      !themeRefreshPending_) {
    // One look change can bring several palette events, to the application and through an
    // ancestor. The flag folds them into a single refresh.
    themeRefreshPending_ = true;
    std::weak_ptr<const int> alive = alive_;
    QTimer::singleShot(0, this, [this, alive] {
      if (alive.expired()) return;
      // Cleared before the refresh, so a palette change that comes during it is not lost but
      // schedules another. That one ends at once when the theme is equal, so the two can't chase
      // each other for ever.
      themeRefreshPending_ = false;
      refreshTheme();
    });
  }
  if (event->type() == QEvent::Show && !firstRunTutorialAsked_) {
    // Set at the first Show event, so hiding and showing the same screen doesn't ask for the
    // tutorial again.
    firstRunTutorialAsked_ = true;
    // After the first frame, in the window the screen then sits in.
    std::weak_ptr<const int> alive = alive_;
    QTimer::singleShot(0, this, [this, alive] {
      if (!alive.expired()) showFirstRunTutorial();
    });
  }
  // Catches up on a document that was loaded while the screen was hidden; placeCaretOnLoad does
  // nothing if no caret is waiting.
  if (event->type() == QEvent::Show) placeCaretOnLoad();
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
    // The host may have no binder to offer until the screen sits in its final parent, so each new
    // parent and each showing tries again. Once the tree exists the call returns at once.
    buildBinderWhenInShell();
    // A minimised window saves like a hidden application.
    if (QWidget* window = this->window(); window && window != watchedWindow_ && window != this) {
      // The screen can be moved to another window. The filter is taken off the old one, so that
      // only the window it sits in now triggers the save when minimised.
      if (watchedWindow_) watchedWindow_->removeEventFilter(this);
      watchedWindow_ = window;
      window->installEventFilter(this);
    }
  }
  // Shown as a window of its own, the screen hears its minimising itself.
  if (event->type() == QEvent::WindowStateChange && isWindow() && (windowState() & Qt::WindowMinimized)) {
    saveOnLifecycleChange();
  }
  return QWidget::event(event);
}

// Passes a changed look to every part that keeps a copy of the theme. Parts that draw their look
// only when they are made are replaced, and their selection, state and focus are carried over.
void EditorScreen::refreshTheme() {
  ThemeData next = currentAppTheme(services_.theme);
  if (next == theme_) return;
  theme_ = std::move(next);
  page_->setTheme(theme_);
  appBar_->setTheme(theme_);
  focusMode_->setTheme(theme_);
  focusOverlay_->setTheme(theme_);
  if (goals_) goals_->setTheme(theme_);
  // The binder draws its filter bar, tips, collections and footer when it is
  // made: a new one takes the old one's place.
  if (binderTree_) {
    QWidget* focused = QApplication::focusWidget();
    // Asked before the tree is hidden, because hiding a widget takes the focus away from it and
    // the answer would then be false.
    const bool hadFocus = focused && binderTree_->isAncestorOf(focused);
    binderTree_->hide();
    // The old tree is deleted once control is back in the event loop, so code of its own that may
    // still be running isn't cut off. The pointer is cleared at once, since buildBinderWhenInShell
    // makes a tree only when there is none.
    binderTree_->deleteLater();
    binderTree_ = nullptr;
    buildBinderWhenInShell();
    if (binderTree_) {
      binderTree_->setSelectedDocumentId(documentId_ ? std::optional(documentId_->toStdString()) : std::nullopt);
      if (hadFocus) binderTree_->setFocus(Qt::OtherFocusReason);
    }
  }
  // The toolbar draws its look when it is made: a new one takes the old one's place and state.
  if (auto* scroll = qobject_cast<QScrollArea*>(toolbar_->parentWidget() ? toolbar_->parentWidget()->parentWidget()
                                                                         : nullptr)) {
    // A copy and not a reference, because setWidget deletes the toolbar that the scroll area held
    // before, and its state with it.
    const EditorToolbarState state = toolbar_->state();
    toolbar_ = new EditorToolbar(theme_, toolbarCallbacks());
    scroll->setWidget(toolbar_);
    toolbar_->setState(state);
    trackChanges().placeToolbar(trackedChangesToolbarSlot());
  }
  // The gutter's shade follows the look too.
  formatting_->dropSceneNumberLayer();
  // Hands the view the new look: editorInputs finds theme_ different from viewTheme_ and makes a
  // new shared copy. A closed holder isn't asked for its document.
  if (const editing::EditorLoaded* loaded = editorBloc_->isClosed() ? nullptr : editorBloc_->loaded();
      loaded && editorView_) {
    ensureEditorView(*loaded);
  }
}

void EditorScreen::showFirstRunTutorial() {
  if (!services_.tutorials || !isVisible()) return;
  const QFuture<void> closed = tutorials::showTutorialIfNeeded(this, services_.tutorials, tutorials::TutorialId::editor);
  if (closed.isFinished()) return;  // seen before, switched off, or another one showing
  // Closed, the keys go back to the text.
  continueIn(this, closed, [this] { menu_->returnFocusAfterMenuAction(); });
}

// Serves three watched objects: the window for minimising, the scrim for presses and the editor
// stack for resizing. Only the press on the scrim is swallowed; the other events go on to their
// targets.
bool EditorScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedWindow_ && event->type() == QEvent::WindowStateChange) {
    if (watchedWindow_->windowState() & Qt::WindowMinimized) saveOnLifecycleChange();
  }
  if (watched == scrim_ && event->type() == QEvent::MouseButtonPress) {
    closeDrawer();
    return true;
  }
  if (watched == editorStack_ && event->type() == QEvent::Resize && formatting_->smartTypeOverlay()) formatting_->showSmartType();
  return QWidget::eventFilter(watched, event);
}

// Makes the binder tree as soon as a bloc can be had, from the services or else from the host. It
// is called from the constructor, from event() and from refreshTheme, and returns early if the
// tree exists or no bloc is found yet.
void EditorScreen::buildBinderWhenInShell() {
  if (binderTree_) return;
  EditorScreenServices::HostBinder host;
  if (services_.hostBinder) host = services_.hostBinder(this);
  if (!binderBloc_) {
    if (!host.bloc) return;
    binderBloc_ = host.bloc;
    // Labels given with the services are kept; the host's fill in only when there are none.
    if (!services_.statusLabels) services_.statusLabels = host.statusLabels;
  }
  binder::BinderTreeInputs inputs = binderTreeBaseInputs();
  inputs.tagsBloc = host.tags;
  inputs.collectionsBloc = host.collections;
  std::weak_ptr<const int> alive = alive_;
  inputs.onDocumentSelected = [this, alive](const std::string& id) {
    if (alive.expired()) return;
    // The drawer lies over the text, so it closes before the chosen document comes up; in a wide
    // layout this test is false and the binder stays.
    if (isDrawerOpen()) closeDrawer();
    navigation_->navigateToDocument(id);
    // The document open already is not loaded again, so no load hands its text
    // the keys that the click gave the binder.
    if (alive.expired()) return;
    const editing::EditorLoaded* loaded = editorBloc_->loaded();
    // Both the route and the holder have to name the clicked document. When another one was
    // clicked, the holder still has the old document at this point, so the focus is left to
    // placeCaretOnLoad after the load.
    if (documentId_ && documentId_->toStdString() == id && loaded && loaded->document.id == id) {
      controller_.requestFocus();
    }
  };
  // A document made in the binder opens at once.
  inputs.onDocumentCreated = [this, alive](const std::string& id) {
    if (!alive.expired()) navigation_->navigateToDocument(id);
  };
  inputs.onEscape = [this, alive] {
    if (!alive.expired()) controller_.requestFocus();
  };
  inputs.onHeadingTap = [this, alive](const std::string& documentId, const QString&, const QString& text) {
    if (!alive.expired()) binder_->onHeadingTapped(QString::fromStdString(documentId), text);
  };
  inputs.activeHeadingNotifier = activeHeadingText_;
  inputs.onReorderHeadingSection = [this, alive](const QString& draggedText, int draggedOccurrence,
                                                 const QString& targetText, int targetOccurrence, bool insertAfter) {
    if (!alive.expired()) binder_->reorderHeadingSection(draggedText, draggedOccurrence, targetText, targetOccurrence, insertAfter);
  };
  // Runs after the fields above are set and before the tree takes the inputs by move, so additions
  // made here still reach it.
  if (services_.completeBinderInputs) services_.completeBinderInputs(inputs);
  completeReadingBinderInputs(inputs);
  // Only a bloc that has loaded nothing yet is told to load. When refreshTheme builds a new tree
  // on the same bloc, the binder's content is there already and isn't read again.
  if (std::holds_alternative<binder::BinderInitial>(binderBloc_->state())) {
    binderBloc_->add(binder::LoadBinderEvent(inputs.projectId));
  }
  binderTree_ = new binder::BinderTree(*binderBloc_, services_.statusLabels, theme_, std::move(inputs), binderPane_);
  binderPane_->layout()->addWidget(binderTree_);
}

}  // namespace tellwick::editor
