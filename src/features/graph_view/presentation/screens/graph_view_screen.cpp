/*
 * Shows a project's graph as a canvas with a filter panel, a detail panel and overlays, next to a
 * loading and an error view. User actions mostly go out as events to the bloc or calls on the
 * layout cubit, and the states that come back are applied by showState and showLayout. showState
 * hands the filtered graph to the canvas and, through syncSimulation, to the simulation that
 * places the nodes. When the simulation is at rest, its listener calls spreadToCanvas, which
 * stretches the layout over the visible area and fits the view once.
 */
#include "features/graph_view/presentation/screens/graph_view_screen.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "core/accessibility/keyboard_shortcuts_dialog.h"
#include "core/theme/current_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/loading_spinner.h"
#include "core/widgets/modal_layer.h"
#include "features/graph_view/presentation/widgets/graph_canvas.h"
#include "features/graph_view/presentation/widgets/graph_controls.h"
#include "features/graph_view/presentation/widgets/graph_detail_panel.h"
#include "features/graph_view/presentation/widgets/graph_filter_panel.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/shell_style.h"
#include "features/tutorials/presentation/show_tutorial.h"
#include "features/tutorials/presentation/tutorial_trigger.h"

namespace tellwick::graph_view {

namespace {

constexpr int kPanelWidth = 280;
// The border the spread keeps free for nodes and labels, and its largest stretch.
constexpr double kSpreadMargin = 70;
constexpr double kMaxSpread = 3.0;
// At rest no two nodes are closer than this (a node and room for a short
// label between it and the next), and the first rest zooms out no further
// than kMinFitScale to show them all (edge labels still show there).
constexpr double kMinNodeGap = 80;
constexpr double kMinFitScale = 0.65;
constexpr int kOverlayInset = 12;

}  // namespace

// The bloc, the layout cubit and the simulation come first because the widgets built below take
// them or capture them in callbacks. Breakpoint, first state and subscriptions come last, since
// they touch nearly every widget.
GraphViewScreen::GraphViewScreen(QString projectId, GraphViewScreenServices services, QWidget* parent)
    : QWidget(parent), projectId_(std::move(projectId)), services_(std::move(services)) {
  setObjectName(QStringLiteral("graphViewScreen"));
  setAccessibleName(QStringLiteral("Graph View"));
  theme_ = currentAppTheme(services_.theme);
  bloc_ = services_.createBloc();
  layout_ = std::make_shared<GraphLayoutCubit>();
  // The state showLayout compares with. Starting from the cubit's own state means a first change
  // of, say, the hovered node is not taken for a change of forces.
  lastLayout_ = layout_->state();
  simulation_.setParams(lastLayout_.forceParams);
  restListener_ = simulation_.addListener([this] {
    // Only a layout that ran and stopped by itself is fitted to the view.
    const bool rested = ranLastStep_ && !simulation_.isRunning();
    // Stored after rested is worked out, which needs the old value, and before spreadToCanvas, so
    // a notification raised from in there would not count as a second rest. Running, stopped,
    // stopped gives rested as false, true, false.
    ranLastStep_ = simulation_.isRunning();
    if (!simulation_.isRunning()) spreadToCanvas(rested);
  });
  const ColorScheme scheme = projects::schemeOf(theme_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* appBar = new QWidget(this);
  appBar->setFixedHeight(64);
  auto* bar = new QHBoxLayout(appBar);
  bar->setContentsMargins(16, 0, 8, 0);
  bar->setSpacing(4);
  auto* title = new QLabel(QStringLiteral("Graph View"), appBar);
  projects::styleLabel(title, theme_.textTheme.titleLarge, scheme.onSurface);
  filters_ = new IconButton(QStringLiteral("filter_list"), false, QStringLiteral("Filters"), theme_, appBar);
  refresh_ = new IconButton(QStringLiteral("refresh"), false, QStringLiteral("Refresh graph"), theme_, appBar);
  shortcuts_ = new IconButton(QStringLiteral("keyboard"), true, QStringLiteral("Keyboard Shortcuts"), theme_, appBar);
  help_ = new IconButton(QStringLiteral("help_outline"), false, QStringLiteral("Help"), theme_, appBar);
  bar->addWidget(title, 1);
  for (IconButton* b : {filters_, refresh_, shortcuts_, help_}) bar->addWidget(b);
  column->addWidget(appBar);
  connect(filters_, &QAbstractButton::clicked, this, [this] { openFilterSheet(); });
  connect(refresh_, &QAbstractButton::clicked, this, [this] { bloc_->add(RefreshGraph()); });
  connect(shortcuts_, &QAbstractButton::clicked, this, [this] { showKeyboardShortcuts(this); });
  // Every press, as Help does on every other screen.
  connect(help_, &QAbstractButton::clicked, this,
          [this] { (void)tutorials::showTutorial(this, tutorials::TutorialId::graphView); });

  // Made without a parent: it gets one when it, or the trigger wrapped around it, goes into the
  // column.
  auto* stack = new QWidget;
  // A stacked layout shows the first widget added, so the loading view is up from the start.
  views_ = new QStackedLayout(stack);
  loading_ = new QWidget(stack);
  auto* loadingColumn = new QVBoxLayout(loading_);
  loadingColumn->addWidget(new LoadingSpinner(scheme.primary, loading_), 0, Qt::AlignCenter);
  views_->addWidget(loading_);
  error_ = new QWidget(stack);
  auto* errorColumn = new QVBoxLayout(error_);
  errorColumn->setAlignment(Qt::AlignCenter);
  errorColumn->setSpacing(16);
  auto* errorIcon = formIconLabel(QStringLiteral("error_outline"), 48, error_);
  QPalette errorPalette = errorIcon->palette();
  errorPalette.setColor(QPalette::WindowText, scheme.error);
  errorIcon->setPalette(errorPalette);
  errorColumn->addWidget(errorIcon, 0, Qt::AlignHCenter);
  errorMessage_ = new QLabel(error_);
  // Messages are shown as they are; anything in them that looks like markup stays visible as text.
  errorMessage_->setTextFormat(Qt::PlainText);
  errorMessage_->setWordWrap(true);
  projects::styleLabel(errorMessage_, theme_.textTheme.bodyMedium, scheme.onSurface);
  errorColumn->addWidget(errorMessage_, 0, Qt::AlignHCenter);
  retry_ = projects::dialogButton(QStringLiteral("Retry"), projects::ButtonLook::filled, theme_, error_, "refresh");
  errorColumn->addWidget(retry_, 0, Qt::AlignHCenter);
  // The same event as the first load, with the project id, because after an error there may be no
  // loaded graph to refresh.
  connect(retry_, &QAbstractButton::clicked, this, [this] { bloc_->add(LoadGraph(projectId_.toStdString())); });
  views_->addWidget(error_);

  loaded_ = new QWidget(stack);
  row_ = new QBoxLayout(QBoxLayout::LeftToRight, loaded_);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(0);
  filterArea_ = new QFrame(loaded_);
  filterArea_->setFixedWidth(kPanelWidth);
  filterArea_->setAutoFillBackground(true);
  QPalette raised = filterArea_->palette();
  raised.setColor(QPalette::Window, scheme.surfaceContainerLow);
  filterArea_->setPalette(raised);
  auto* filterColumn = new QVBoxLayout(filterArea_);
  filterColumn->setContentsMargins(0, 0, 0, 0);
  // The callback uses canvas_, which is assigned only further down, so it must not run before the
  // constructor has got there.
  filterPanel_ = new GraphFilterPanel(bloc_, layout_, [this] { simulation_.perturb(); canvas_->wake(); }, theme_, filterArea_);
  filterColumn->addWidget(filterPanel_);
  row_->addWidget(filterArea_);

  auto* canvasColumnWidget = new QWidget(loaded_);
  auto* canvasColumn = new QVBoxLayout(canvasColumnWidget);
  canvasColumn->setContentsMargins(0, 0, 0, 0);
  canvasColumn->setSpacing(0);
  banner_ = new QWidget(canvasColumnWidget);
  banner_->setAutoFillBackground(true);
  QPalette bannerPalette = banner_->palette();
  bannerPalette.setColor(QPalette::Window, scheme.secondaryContainer);
  banner_->setPalette(bannerPalette);
  auto* bannerRow = new QHBoxLayout(banner_);
  bannerRow->setContentsMargins(12, 4, 8, 4);
  bannerRow->addWidget(formIconLabel(QStringLiteral("hub"), 16, banner_));
  bannerText_ = new QLabel(banner_);
  bannerText_->setTextFormat(Qt::PlainText);
  // A label that does not wrap asks for the width of its whole text. With this explicit minimum a
  // long node name is cut off instead of forcing the column wider; the tooltip set in showState
  // has it in full.
  bannerText_->setMinimumWidth(40);
  projects::styleLabel(bannerText_, theme_.textTheme.bodyMedium, scheme.onSecondaryContainer);
  bannerRow->addWidget(bannerText_, 1);
  showAll_ = projects::dialogButton(QStringLiteral("\u00d7 Show all"), projects::ButtonLook::text, theme_, banner_);
  connect(showAll_, &QPushButton::clicked, this, [this] { bloc_->add(ClearFocus()); });
  bannerRow->addWidget(showAll_);
  banner_->setVisible(false);
  canvasColumn->addWidget(banner_);

  canvasStack_ = new QWidget(canvasColumnWidget);
  // The stack has no layout, so the canvas and the overlays are placed by hand each time it
  // changes size.
  canvasStack_->installEventFilter(this);
  GraphCanvasActions actions;
  actions.onNodeTap = [this](const std::string& id) { bloc_->add(SelectNode(id)); };
  // The canvas reports only an id, while navigateTo needs the kind too, so the node is looked up
  // in the full graph. Nothing happens when no graph is loaded or the id is not in it.
  actions.onNodeOpen = [this](const std::string& id) {
    const auto* loaded = std::get_if<GraphLoaded>(&bloc_->state());
    if (!loaded) return;
    for (const GraphNode& node : loaded->fullGraph->nodes()) {
      if (node.id == id) return navigateTo(node.type, id);
    }
  };
  // The hovered node takes the way round through the cubit and reaches the canvas in showLayout,
  // so the layout state always knows it.
  actions.onNodeHover = [this](const std::optional<std::string>& id) { layout_->setHoveredNode(id); };
  actions.onFocusHere = [this](const std::string& id) { bloc_->add(FocusNode(id, 2)); };
  canvas_ = new GraphCanvas(&simulation_, std::move(actions), canvasStack_);
  canvas_->setEink(theme_.extension.isEink);
  // Labels in the look's text colour: white ones vanish on a light canvas.
  canvas_->setColors(scheme.surface, scheme.onSurface);
  GraphControlActions controlActions;
  // This factor and the one for zooming out cancel each other: 1.25 x 0.8 = 1.
  controlActions.onZoomIn = [this] { canvas_->zoomBy(1.25); };
  controlActions.onZoomOut = [this] { canvas_->zoomBy(0.8); };
  controlActions.onResetLayout = [this] {
    simulation_.perturb();
    canvas_->wake();
  };
  controlActions.onToggleSimulation = [this] { toggleSimulation(); };
  controls_ = new GraphControls(std::move(controlActions), theme_, canvasStack_);
  legend_ = new GraphLegend(theme_, canvasStack_);
  // An empty canvas says why and offers the way back.
  allHidden_ = new QFrame(canvasStack_);
  allHidden_->setObjectName(QStringLiteral("graphAllHidden"));
  allHidden_->setAutoFillBackground(true);
  QPalette noticePalette = allHidden_->palette();
  noticePalette.setColor(QPalette::Window, scheme.surfaceContainerHigh);
  allHidden_->setPalette(noticePalette);
  auto* noticeColumn = new QVBoxLayout(allHidden_);
  noticeColumn->setContentsMargins(20, 16, 20, 16);
  noticeColumn->setSpacing(10);
  auto* noticeText = new QLabel(QStringLiteral("The filters hide every kind of item."), allHidden_);
  noticeText->setAlignment(Qt::AlignCenter);
  projects::styleLabel(noticeText, theme_.textTheme.bodyMedium, scheme.onSurface);
  noticeColumn->addWidget(noticeText);
  showAllKinds_ =
      projects::dialogButton(QStringLiteral("Show all kinds"), projects::ButtonLook::filled, theme_, allHidden_);
  connect(showAllKinds_, &QPushButton::clicked, this, [this] {
    const auto* loaded = std::get_if<GraphLoaded>(&bloc_->state());
    if (!loaded) return;
    // Starts from the current filters and names only the show flags, one for each of the seven
    // entries of kGraphNodeTypes. A kind added there needs its flag here too, or this button would
    // not bring it back.
    bloc_->add(UpdateFilters(loaded->filters.copyWith({.showDocuments = true,
                                                       .showCharacters = true,
                                                       .showLocations = true,
                                                       .showOrganizations = true,
                                                       .showTags = true,
                                                       .showPlotlines = true,
                                                       .showTimelineEvents = true})));
  });
  noticeColumn->addWidget(showAllKinds_, 0, Qt::AlignHCenter);
  allHidden_->setVisible(false);
  canvasColumn->addWidget(canvasStack_, 1);
  row_->addWidget(canvasColumnWidget, 1);

  detailArea_ = new QFrame(loaded_);
  detailArea_->setFixedWidth(kPanelWidth);
  auto* detailColumn = new QVBoxLayout(detailArea_);
  detailColumn->setContentsMargins(0, 0, 0, 0);
  detailPanel_ = new GraphDetailPanel(
      projectId_, bloc_, [this](GraphNodeType type, const std::string& id) { navigateTo(type, id); }, theme_,
      detailArea_);
  detailColumn->addWidget(detailPanel_);
  detailArea_->setVisible(false);
  row_->addWidget(detailArea_);
  views_->addWidget(loaded_);

  QWidget* body = stack;
  // Without a tutorial service the stack goes into the column directly; otherwise the trigger
  // takes its place and holds it.
  if (services_.tutorials) {
    body = new tutorials::TutorialTrigger(tutorials::TutorialId::graphView, services_.tutorials, stack);
  }
  column->addWidget(body, 1);

  applyBreakpoint();
  // Shown by hand, so the first view does not depend on the stream repeating its current state to
  // a new listener.
  showState(bloc_->state());
  graphStates_ = bloc_->stream().listen([this](const GraphState& state) { showState(state); });
  layoutStates_ = layout_->stream().listen([this](const GraphLayoutState& state) { showLayout(state); });
  const QPointer<GraphViewScreen> alive(this);
  // Posted to the event loop, so the load begins after the constructor has returned and not while
  // the caller is still setting the screen up.
  QTimer::singleShot(0, this, [this, alive] {
    if (alive) bloc_->add(LoadGraph(projectId_.toStdString()));
  });
}

GraphViewScreen::~GraphViewScreen() {
  // The listener and both subscriptions go before anything is closed or deleted, so no late
  // notification can reach widgets that are already gone.
  simulation_.removeListener(restListener_);
  graphStates_.cancel();
  layoutStates_.cancel();
  bloc_->close();
  layout_->close();
  // The canvas lets go of the simulation, a member that goes before the children would.
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

// One of loading_, error_ and loaded_.
QWidget* GraphViewScreen::currentView() const { return views_->currentWidget(); }

// Picks the view for the state and, for a loaded graph, brings canvas, simulation, panels and
// banner in line with it. It runs for every bloc state, a mere change of selection included, so
// each step has to be harmless when repeated.
void GraphViewScreen::showState(const GraphState& state) {
  if (std::holds_alternative<GraphInitial>(state) || std::holds_alternative<GraphLoading>(state)) {
    views_->setCurrentWidget(loading_);
    return;
  }
  if (const auto* error = std::get_if<GraphError>(&state)) {
    errorMessage_->setText(QString::fromStdString(error->message));
    views_->setCurrentWidget(error_);
    showAppSnackBar(this, QString::fromStdString(error->message), SnackBarLevel::error);
    return;
  }
  // The two checks above must cover every other alternative: std::get throws
  // std::bad_variant_access when the state holds something else.
  const auto& loaded = std::get<GraphLoaded>(state);
  views_->setCurrentWidget(loaded_);
  // The canvas gets the graph and the selection first, because syncSimulation ends by waking it.
  canvas_->setGraph(loaded.filteredGraph);
  canvas_->setSelectedNodeId(loaded.selectedNodeId);
  syncSimulation(loaded);
  detailArea_->setVisible(loaded.selectedNodeId.has_value());
  // The notice is for filters that switch off every kind. A project with nothing in it, with at
  // least one kind switched on, does not bring it up.
  allHidden_->setVisible(std::none_of(kGraphNodeTypes.begin(), kGraphNodeTypes.end(),
                                      [&](GraphNodeType type) { return loaded.filters.shows(type); }));
  // Shown or hidden in place: the canvas and its zoom and pan stay.
  banner_->setVisible(loaded.isLocalGraph);
  if (loaded.isLocalGraph) {
    // Stays as the wording when the state names no focus node or the full graph does not have it.
    // Otherwise the text reads like "Local view: Anna (depth 2)".
    QString label = QStringLiteral("selected node");
    for (const GraphNode& node : loaded.fullGraph->nodes()) {
      if (loaded.focusNodeId && node.id == *loaded.focusNodeId) label = QString::fromStdString(node.label);
    }
    const QString text = QStringLiteral("Local view: %1 (depth %2)").arg(label).arg(loaded.focusDepth);
    bannerText_->setToolTip(text);
    bannerText_->setText(text);
  }
  placeOverlays();
}

// Gives the simulation the ids and links of the filtered graph, but only when they differ from the
// last ones. Selecting a node also brings a new state, and without that check each click would set
// the layout moving again.
void GraphViewScreen::syncSimulation(const GraphLoaded& loaded) {
  std::vector<std::string> ids;
  ids.reserve(loaded.filteredGraph->nodes().size());
  for (const GraphNode& node : loaded.filteredGraph->nodes()) ids.push_back(node.id);
  std::vector<SimulationLink> links;
  links.reserve(loaded.filteredGraph->edges().size());
  for (const GraphEdge& edge : loaded.filteredGraph->edges()) links.push_back({edge.sourceId, edge.targetId});
  if (!initialised_) {
    initialised_ = true;
    simulation_.initialize(links, ids);
    // Started only when the layout state says so, here and below, so a layout the user has paused
    // stays paused when the graph changes.
    if (layout_->state().simulationRunning) simulation_.start();
  } else if (ids != syncedIds_ || links != syncedLinks_) {
    // Nodes that stay keep their place and pin; new ones get their seeded start.
    simulation_.syncNodes(links, ids);
    if (layout_->state().simulationRunning) simulation_.start();
  }
  syncedIds_ = std::move(ids);
  syncedLinks_ = std::move(links);
  canvas_->wake();
  if (hasFittedViewport_) return;
  // Set before the timer fires, so a second state arriving in between does not queue another
  // centring, and later states leave the user's zoom and pan alone.
  hasFittedViewport_ = true;
  const QPointer<GraphViewScreen> alive(this);
  // Posted because the loaded view has only just been made current and the canvas may not have its
  // final size yet.
  QTimer::singleShot(0, this, [this, alive] {
    if (!alive || canvas_->width() <= 0) return;
    // The canvas's centring first, then the fit to the nodes' mean place.
    canvas_->centre();
    const auto positions = simulation_.positions();
    if (positions.empty()) return;
    // The mean, not the middle of the box, so one far node moves the view little: x values 0, 10,
    // 20 and 370 have the mean 100, while the middle of their box is 185.
    QPointF sum;
    for (const auto& [id, p] : positions) sum += p;
    canvas_->centreOn(sum / static_cast<double>(positions.size()));
  });
}

// Stretches the layout about the middle of its box until it meets the border of the visible area,
// then separates nodes that are too close. `rested` is true only for the call right after a run
// has ended, and only such a call may fit the view. Fewer than two nodes leave nothing to stretch.
void GraphViewScreen::spreadToCanvas(bool rested) {
  if (!canvas_ || canvas_->width() <= 0 || canvas_->height() <= 0) return;
  const auto positions = simulation_.positions();
  if (positions.size() < 2) return;
  double left = positions.front().second.x(), right = left;
  double top = positions.front().second.y(), bottom = top;
  for (const auto& [id, p] : positions) {
    left = std::min(left, p.x());
    right = std::max(right, p.x());
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
  }
  // What the canvas shows, in layout units, less a border for the nodes and their labels.
  const double scale = std::max(canvas_->viewTransform().m11(), 0.01);
  // Maps the canvas rectangle back through the view and takes off the canvas origin, which gives
  // layout units. The margin is in pixels, hence the division: at scale 0.5 the 70 pixels are 140
  // units.
  const QRectF shown = canvas_->viewTransform()
                           .inverted()
                           .mapRect(QRectF(canvas_->rect()))
                           .translated(-kGraphCanvasOrigin, -kGraphCanvasOrigin)
                           .adjusted(kSpreadMargin / scale, kSpreadMargin / scale, -kSpreadMargin / scale,
                                     -kSpreadMargin / scale);
  const QPointF centre((left + right) / 2, (top + bottom) / 2);
  // With the middle of the layout out of sight, as after panning away, a distance below would be
  // negative. Leaving here also keeps fittedAtRest_ unset, so a later rest can still do the fit.
  if (!shown.contains(centre)) return;
  // An extent of 1 or less, as when all nodes stand in one line, puts no limit on that side and
  // avoids a division by zero; kMaxSpread then caps the result.
  const auto room = [](double space, double extent) { return extent > 1 ? space / extent : 1e9; };
  // The tightest side decides. A box reaching 200 to either side and 150 up and down, centred in
  // an area reaching 400 and 200, has room for 2 and 1.33, so the factor is 1.33.
  const double factor = std::min({room(shown.right() - centre.x(), right - centre.x()),
                                  room(centre.x() - shown.left(), centre.x() - left),
                                  room(shown.bottom() - centre.y(), bottom - centre.y()),
                                  room(centre.y() - shown.top(), centre.y() - top), kMaxSpread});
  // The layout is only ever stretched here, not shrunk. The 5 percent threshold stops repeated
  // calls at rest from nudging a layout that already fills the area.
  if (factor >= 1.05) simulation_.spread(centre, factor);
  // Spread alone keeps a clump a clump: the nodes still too close are
  // pushed apart, and the first rest brings what that spread into view.
  simulation_.separate(kMinNodeGap);
  // Once per screen: later rests must not undo the zoom and pan the user has chosen since.
  if (rested && !fittedAtRest_) {
    fittedAtRest_ = true;
    fitToView();
  }
  canvas_->update();
}

// Works out one scale and one shift from the nodes' box and mean place and replaces the canvas's
// view with them. The positions are read afresh because spreadToCanvas has just moved them.
void GraphViewScreen::fitToView() {
  const auto positions = simulation_.positions();
  if (positions.empty() || canvas_->width() <= 0 || canvas_->height() <= 0) return;
  QPointF low = positions.front().second, high = low, mean;
  for (const auto& [id, p] : positions) {
    low = QPointF(std::min(low.x(), p.x()), std::min(low.y(), p.y()));
    high = QPointF(std::max(high.x(), p.x()), std::max(high.y(), p.y()));
    mean += p;
  }
  const QRectF box(low, high);
  mean /= static_cast<double>(positions.size());
  // The zoom controls and the legend stand over the canvas's left and right
  // edges: the nodes keep clear of them.
  const double leftMargin =
      std::max(kSpreadMargin, static_cast<double>(controls_->sizeHint().width() + 2 * kOverlayInset) + 30);
  // A legend 120 wide gives 120 + 24 + 10 = 154 here; a very narrow one falls back to the 70 of
  // kSpreadMargin.
  const double rightMargin =
      std::max(kSpreadMargin, static_cast<double>(legend_->sizeHint().width() + 2 * kOverlayInset) + 10);
  // At least 1, so a canvas narrower than its margins does not give a zero or negative scale.
  const double w = std::max(canvas_->width() - leftMargin - rightMargin, 1.0);
  const double h = std::max(canvas_->height() - 2 * kSpreadMargin, 1.0);
  // At most 1, so a small graph is not enlarged. A box of 1200 by 400 in a room of 900 by 500
  // gives the smallest of 1, 0.75 and 1.25, which is 0.75.
  const double fit = std::min({1.0, box.width() > 1 ? w / box.width() : 1.0, box.height() > 1 ? h / box.height() : 1.0});
  // A box 3000 wide in that room would need 0.3 and is held at 0.65, so part of it stays outside
  // the view.
  const double scale = std::clamp(fit, kMinFitScale, 1.0);
  // The nodes' mean place at the centre, as the first fit has it, moved as
  // little as it takes to bring the whole box into view.
  const auto offset = [scale](double size, double middle, double low, double high, double lowMargin,
                               double highMargin) {
    // For a box too large even at this scale: its middle goes to the middle of the space between
    // the margins. With size 1000 and margins 100 and 200 that is (1000 + 100 - 200) / 2 = 450.
    if ((high - low) * scale > size - lowMargin - highMargin) {
      return (size + lowMargin - highMargin) / 2 - (low + high) / 2 * scale;
    }
    double t = size / 2 - middle * scale;
    t = std::max(t, size - highMargin - high * scale);
    t = std::min(t, lowMargin - low * scale);
    return t;
  };
  const double o = kGraphCanvasOrigin;
  QTransform t;
  t.translate(offset(canvas_->width(), mean.x() + o, box.left() + o, box.right() + o, leftMargin, rightMargin),
              offset(canvas_->height(), mean.y() + o, box.top() + o, box.bottom() + o, kSpreadMargin, kSpreadMargin));
  t.scale(scale, scale);
  canvas_->setViewTransform(t);
}

void GraphViewScreen::showLayout(const GraphLayoutState& state) {
  // Compared with the previous state, because a hover also arrives here and must not restart the
  // layout. For the same reason lastLayout_ is replaced only at the end.
  if (state.forceParams != lastLayout_.forceParams) {
    simulation_.setParams(state.forceParams);
    simulation_.start();
    canvas_->wake();
  }
  canvas_->setHoveredNodeId(state.hoveredNodeId);
  canvas_->setShowEdgeLabels(state.showEdgeLabels);
  controls_->setRunning(state.simulationRunning);
  lastLayout_ = state;
}

void GraphViewScreen::toggleSimulation() {
  // Read before the cubit flips it; afterwards the state would tell the opposite. The button's
  // look follows through showLayout.
  const bool wasRunning = layout_->state().simulationRunning;
  layout_->toggleSimulation();
  if (wasRunning) {
    simulation_.stop();
  } else {
    simulation_.start();
    canvas_->wake();
  }
}

// Opens the entity's own screen for the four kinds that have one; if no openEntity was given,
// nothing happens. Tags, plotlines and timeline events get a short message with the enum's name,
// such as "No dedicated screen for timelineEvent yet."
void GraphViewScreen::navigateTo(GraphNodeType type, const std::string& id) {
  switch (type) {
    case GraphNodeType::document:
    case GraphNodeType::character:
    case GraphNodeType::location:
    case GraphNodeType::organization:
      if (services_.openEntity) services_.openEntity(type, projectId_, QString::fromStdString(id));
      return;
    default:
      showAppSnackBar(this, QStringLiteral("No dedicated screen for %1 yet.").arg(QString::fromUtf8(enumName(type))),
                      SnackBarLevel::info, std::chrono::seconds(2));
  }
}

ModalLayer* GraphViewScreen::openFilterSheet() {
  // The sheet lives on the window and may outlast the screen.
  const QPointer<GraphViewScreen> alive(this);
  // Works on the same bloc and layout cubit as the side panel, so both change the same filters and
  // forces.
  auto* panel = new GraphFilterPanel(bloc_, layout_, [this, alive] {
    if (!alive) return;
    simulation_.perturb();
    canvas_->wake();
  }, theme_);
  panel->setObjectName(QStringLiteral("graphFilterSheetPanel"));
  panel->setMaximumHeight(600);
  // Half the screen's height, kept between 200 and 600: 500 gives 250, 300 gives 200 and 1400
  // gives 600, which never exceeds the maximum set above.
  panel->setMinimumHeight(std::min(600, std::max(200, height() / 2)));
  auto* layer = new ModalLayer(this, panel, ModalLayer::Placement::bottom, theme_);
  layer->setSheetSize(0, 0, 0.9);
  layer->open();
  return layer;
}

void GraphViewScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyBreakpoint();
  placeOverlays();
}

// The stack can change size while the screen does not, for instance when the banner or the detail
// panel appears, and resizeEvent would miss that. The event is passed on, not consumed.
bool GraphViewScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == canvasStack_ && event->type() == QEvent::Resize) placeOverlays();
  return QWidget::eventFilter(watched, event);
}

// Switches between panels beside the canvas and the narrow form, where the filters move to a sheet
// and the details go below. Each branch resets the limits the other one sets; otherwise a window
// made narrow and wide again would keep the old ones.
void GraphViewScreen::applyBreakpoint() {
  mobile_ = breakpointForWidth(width()) == Breakpoint::mobile;
  filters_->setVisible(mobile_);
  filterArea_->setVisible(!mobile_);
  row_->setDirection(mobile_ ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  if (mobile_) {
    detailArea_->setMinimumWidth(0);
    detailArea_->setMaximumWidth(QWIDGETSIZE_MAX);
    // 45 percent of the height but at least 200, so the maximum never falls below the minimum: 800
    // gives 360, while 400 would give 180 and gets 200.
    const int cap = std::max(200, static_cast<int>(height() * 0.45));
    detailArea_->setMinimumHeight(200);
    detailArea_->setMaximumHeight(cap);
  } else {
    detailArea_->setFixedWidth(kPanelWidth);
    detailArea_->setMinimumHeight(0);
    detailArea_->setMaximumHeight(QWIDGETSIZE_MAX);
  }
}

// The canvas fills the stack, the controls sit bottom left, the legend bottom right and the notice
// in the middle, each at its size hint. In a stack of 1000 by 700 a legend of 160 by 180 lands at
// 828, 508.
void GraphViewScreen::placeOverlays() {
  if (!canvasStack_) return;
  canvas_->setGeometry(canvasStack_->rect());
  const QSize controls = controls_->sizeHint();
  controls_->setGeometry(kOverlayInset, canvasStack_->height() - kOverlayInset - controls.height(), controls.width(),
                         controls.height());
  const QSize legend = legend_->sizeHint();
  legend_->setGeometry(canvasStack_->width() - kOverlayInset - legend.width(),
                       canvasStack_->height() - kOverlayInset - legend.height(), legend.width(), legend.height());
  const QSize notice = allHidden_->sizeHint();
  allHidden_->setGeometry((canvasStack_->width() - notice.width()) / 2, (canvasStack_->height() - notice.height()) / 2,
                          notice.width(), notice.height());
  // The overlays are siblings of the canvas and have to be above it to be seen and clicked. The
  // one raised last is on top, so the notice covers the others where they overlap.
  controls_->raise();
  legend_->raise();
  allHidden_->raise();
}

}  // namespace tellwick::graph_view
