/*
 * Shows one project's plot grid under a title bar and turns what the writer does there into events
 * for a PlotGridBloc. PlotGridScreen creates the bloc, builds PlotGridScreenContent around it and
 * then asks for the first load, so the content is already listening when states come back. The
 * content swaps four stacked views by state and refills the same grid widget on each loaded state.
 * Edits reported by the grid and the dialogs go to the bloc as events instead of being written
 * into the grid here. Theme switches restyle the widgets that already exist.
 */
#include "features/plotting/presentation/screens/plot_grid_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/accessibility/keyboard_shortcuts_dialog.h"
#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/loading_spinner.h"
#include "features/plotting/presentation/widgets/plot_grid/plot_grid_widget.h"
#include "features/plotting/presentation/widgets/plotline_edit_dialog.h"
#include "features/plotting/presentation/widgets/plotline_management_dialog.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/shell_style.h"
#include "features/tutorials/presentation/show_tutorial.h"
#include "features/tutorials/presentation/tutorial_trigger.h"

namespace tellwick::plotting {

// Builds all the views up front and keeps them; showState later picks which one is in front. The
// bloc is shared with PlotGridScreen, which closes it, so this widget leaves it open.
PlotGridScreenContent::PlotGridScreenContent(QString projectId, std::shared_ptr<PlotGridBloc> bloc,
                                             PlotGridScreenServices services, const ThemeData& theme, QWidget* parent)
    : QWidget(parent),
      projectId_(std::move(projectId)),
      bloc_(std::move(bloc)),
      services_(std::move(services)),
      theme_(theme) {
  const ColorScheme scheme = projects::schemeOf(theme);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* appBar = new QWidget(this);
  appBar->setFixedHeight(64);
  auto* bar = new QHBoxLayout(appBar);
  bar->setContentsMargins(16, 0, 8, 0);
  bar->setSpacing(4);
  title_ = new QLabel(QStringLiteral("Plot Grid"), appBar);
  title_->setObjectName(QStringLiteral("plotGridTitle"));
  projects::styleLabel(title_, theme.textTheme.titleLarge, scheme.onSurface);
  add_ = new IconButton(QStringLiteral("add"), false, QStringLiteral("Add Plotline"), theme, appBar);
  manage_ = new IconButton(QStringLiteral("list"), false, QStringLiteral("Manage Plotlines"), theme, appBar);
  shortcuts_ = new IconButton(QStringLiteral("keyboard"), true, QStringLiteral("Keyboard Shortcuts"), theme, appBar);
  help_ = new IconButton(QStringLiteral("help_outline"), false, QStringLiteral("Help"), theme, appBar);
  bar->addWidget(title_, 1);
  for (IconButton* b : {add_, manage_, shortcuts_, help_}) bar->addWidget(b);
  column->addWidget(appBar);
  connect(add_, &QAbstractButton::clicked, this, &PlotGridScreenContent::addPlotline);
  connect(manage_, &QAbstractButton::clicked, this, &PlotGridScreenContent::managePlotlines);
  connect(shortcuts_, &QAbstractButton::clicked, this, [this] { showKeyboardShortcuts(this); });
  connect(help_, &QAbstractButton::clicked, this,
          [this] { (void)tutorials::showTutorial(this, tutorials::TutorialId::plotGrid); });

  // Made without a parent because it goes either straight into the column, which adopts it, or
  // into a TutorialTrigger first.
  auto* stack = new QWidget;
  views_ = new QStackedLayout(stack);
  nothing_ = new QWidget(stack);
  // The first widget added to a QStackedLayout becomes the current one, so the blank view stands
  // there until showState runs.
  views_->addWidget(nothing_);
  loading_ = new QWidget(stack);
  auto* loadingColumn = new QVBoxLayout(loading_);
  spinner_ = new LoadingSpinner(scheme.primary, loading_);
  loadingColumn->addWidget(spinner_, 0, Qt::AlignCenter);
  views_->addWidget(loading_);
  error_ = new QWidget(stack);
  auto* errorColumn = new QVBoxLayout(error_);
  errorColumn->setAlignment(Qt::AlignCenter);
  errorColumn->setSpacing(16);
  errorIcon_ = formIconLabel(QStringLiteral("error_outline"), 48, error_);
  QPalette errorPalette = errorIcon_->palette();
  errorPalette.setColor(QPalette::WindowText, scheme.error);
  errorIcon_->setPalette(errorPalette);
  errorColumn->addWidget(errorIcon_, 0, Qt::AlignHCenter);
  errorMessage_ = new QLabel(error_);
  // Plain text, so a message that holds angle brackets is shown as it is and not read as markup.
  errorMessage_->setTextFormat(Qt::PlainText);
  projects::styleLabel(errorMessage_, theme.textTheme.bodyMedium, scheme.onSurface);
  errorColumn->addWidget(errorMessage_, 0, Qt::AlignHCenter);
  retry_ = projects::dialogButton(QStringLiteral("Retry"), projects::ButtonLook::filled, theme, error_, "refresh");
  errorColumn->addWidget(retry_, 0, Qt::AlignHCenter);
  connect(retry_, &QAbstractButton::clicked, this,
          [this] { bloc_->add(LoadPlotGridEvent(projectId_.toStdString())); });
  views_->addWidget(error_);

  // The grid knows nothing of the bloc; it reports through these callbacks. They capture this
  // because the grid sits inside this widget and goes with it.
  PlotGridActions actions;
  actions.plotPointChanged = [this](const std::string& scene, const std::string& plotline, const std::string& synopsis,
                                    const std::optional<std::string>& notes, bool keyMoment) {
    bloc_->add(UpsertPlotPointEvent(scene, plotline, synopsis, notes, keyMoment));
  };
  actions.scenesReordered = [this](int from, int to) { bloc_->add(ReorderScenesEvent(from, to)); };
  actions.plotlineUpdated = [this](const PlotlineEntity& p) { bloc_->add(UpdatePlotlineEvent(p)); };
  actions.addPlotline = [this] { addPlotline(); };
  actions.openScene = [this](const std::string& sceneId) {
    // The opener is optional, and without one a request to open a scene does nothing.
    if (services_.openScene) services_.openScene(projectId_, QString::fromStdString(sceneId));
  };
  grid_ = new PlotGridWidget(projectId_.toStdString(), theme, std::move(actions), stack);
  views_->addWidget(grid_);

  QWidget* body = stack;
  if (services_.tutorials) body = new tutorials::TutorialTrigger(tutorials::TutorialId::plotGrid, services_.tutorials, stack);
  column->addWidget(body, 1);

  // The state the bloc already holds is shown by hand, so a view is chosen without waiting for the
  // stream's next state.
  showState(bloc_->state());
  states_ = bloc_->stream().listen([this](const PlotGridState& state) { showState(state); });
}

PlotGridScreenContent::~PlotGridScreenContent() = default;

// Repeats the colour and font calls of the constructor on the same widgets. A part that gets theme
// colours in the constructor needs a matching line here, or it keeps the old look after a switch.
void PlotGridScreenContent::setTheme(const ThemeData& theme) {
  theme_ = theme;
  const ColorScheme scheme = projects::schemeOf(theme);
  projects::styleLabel(title_, theme.textTheme.titleLarge, scheme.onSurface);
  for (IconButton* b : {add_, manage_, shortcuts_, help_}) b->setTheme(theme);
  spinner_->setColor(scheme.primary);
  QPalette errorPalette = errorIcon_->palette();
  errorPalette.setColor(QPalette::WindowText, scheme.error);
  errorIcon_->setPalette(errorPalette);
  projects::styleLabel(errorMessage_, theme.textTheme.bodyMedium, scheme.onSurface);
  projects::styleDialogButton(retry_, projects::ButtonLook::filled, theme, "refresh");
  grid_->setTheme(theme);
}

QWidget* PlotGridScreenContent::currentView() const { return views_->currentWidget(); }

// A loading or error state hides the grid without destroying it, so the next loaded state fills
// the same widget again. The message or the contents are set before their view comes forward.
void PlotGridScreenContent::showState(const PlotGridState& state) {
  if (std::holds_alternative<PlotGridInitial>(state)) {
    views_->setCurrentWidget(nothing_);
  } else if (std::holds_alternative<PlotGridLoading>(state)) {
    views_->setCurrentWidget(loading_);
  } else if (const auto* error = std::get_if<PlotGridError>(&state)) {
    errorMessage_->setText(QString::fromStdString(error->message));
    views_->setCurrentWidget(error_);
  } else if (const auto* loaded = std::get_if<PlotGridLoaded>(&state)) {
    grid_->setContents(loaded->plotlines, loaded->plotPoints, loaded->scenes);
    views_->setCurrentWidget(grid_);
  }
}

void PlotGridScreenContent::addPlotline() {
  // As many as there are, so a new plotline lands after the last column.
  std::int64_t next = 0;
  // With three plotlines loaded next is 3; in any other state it stays 0. The count is taken when
  // the dialog opens, not when it reports.
  if (const auto* loaded = std::get_if<PlotGridLoaded>(&bloc_->state())) next = std::ssize(loaded->plotlines);
  // A weak pointer, so an open dialog does not keep the bloc alive, and a report that comes after
  // the bloc has gone is dropped.
  const std::weak_ptr<PlotGridBloc> weak = bloc_;
  showPlotlineEditDialog(this, std::nullopt, projectId_.toStdString(), [weak, next](const PlotlineEntity& created) {
    if (auto bloc = weak.lock()) bloc->add(CreatePlotlineEvent(created.copyWith({.sortOrder = next})));
  }, theme_);
}

// Does nothing unless a grid is loaded. The dialog starts from the plotlines of the state at this
// moment, and its four kinds of report each become one bloc event.
void PlotGridScreenContent::managePlotlines() {
  const auto* loaded = std::get_if<PlotGridLoaded>(&bloc_->state());
  if (!loaded) return;
  const std::weak_ptr<PlotGridBloc> weak = bloc_;
  PlotlineManagementReports reports;
  reports.reordered = [weak](const std::vector<PlotlineEntity>& order) {
    // Only the ids travel on; their positions in the list are the new order.
    std::vector<std::string> ids;
    for (const PlotlineEntity& p : order) ids.push_back(p.id);
    if (auto bloc = weak.lock()) bloc->add(ReorderPlotlinesEvent(std::move(ids)));
  };
  reports.changed = [weak](const PlotlineEntity& p) {
    if (auto bloc = weak.lock()) bloc->add(UpdatePlotlineEvent(p));
  };
  reports.added = [weak](const PlotlineEntity& p) {
    if (auto bloc = weak.lock()) bloc->add(CreatePlotlineEvent(p));
  };
  reports.deleted = [weak](const PlotlineEntity& p) {
    if (auto bloc = weak.lock()) bloc->add(DeletePlotlineEvent(p.id));
  };
  showPlotlineManagementDialog(this, projectId_.toStdString(), loaded->plotlines, std::move(reports), theme_);
}

PlotGridScreen::PlotGridScreen(QString projectId, PlotGridScreenServices services, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("plotGridScreen"));
  setAccessibleName(QStringLiteral("Plot Grid"));
  bloc_ = services.createBloc ? services.createBloc() : nullptr;
  // Read before services is moved into the content below; after the move its theme function could
  // no longer be relied on.
  const ThemeData theme = currentAppTheme(services.theme);
  theme_ = theme;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  content_ = new PlotGridScreenContent(projectId, bloc_, std::move(services), theme, this);
  column->addWidget(content_);
  // Added after the content has subscribed, so the states this load brings reach showState.
  bloc_->add(LoadPlotGridEvent(projectId.toStdString()));
}

// The bloc is closed while the content still exists, since child widgets are destroyed later, in
// the QWidget destructor.
PlotGridScreen::~PlotGridScreen() { bloc_->close(); }

bool PlotGridScreen::event(QEvent* event) {
  // The colours baked into the screen's parts are set again in place, so
  // nothing on it is lost.
  refreshAfterPaletteChange(event, this, themeRefreshPending_, [this] {
    // The services live in the content since the constructor moved them there, so the theme is
    // asked for through it.
    const ThemeData next = currentAppTheme(content_->services().theme);
    // A palette event that brings the same theme stops here and restyles nothing.
    if (next == theme_) return;
    theme_ = next;
    content_->setTheme(theme_);
  });
  return QWidget::event(event);
}

void PlotGridScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The shell around the screen is known once it is shown inside it.
  if (moverSet_) return;
  // Set before the lookup, so the lookup runs on the first show alone, even when it finds no
  // mover.
  moverSet_ = true;
  if (content_->services().sceneMover) {
    // An empty mover is not passed on, and the bloc then keeps what it had.
    if (SceneMover mover = content_->services().sceneMover(this)) bloc_->setSceneMover(std::move(mover));
  }
}

}  // namespace tellwick::plotting
