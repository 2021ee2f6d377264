#pragma once

// Graph View: the project as a network laid out live. The title bar
// (Filters on narrow windows, Refresh graph, the shortcuts reference, the
// tutorial) over the loading, error or loaded body: the filter panel, the
// canvas with its controls and legend, and the selected node's details.
// The layout is set up once and then only synchronised, so selecting,
// filtering and refreshing keep every node's place and pin.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/theme/theme_data.h"
#include "features/graph_view/bloc/graph_bloc.h"
#include "features/graph_view/bloc/graph_layout_cubit.h"
#include "features/graph_view/data/force_simulation.h"
#include "platform/stream/stream.h"

class QBoxLayout;
class QLabel;
class QPushButton;
class QStackedLayout;

namespace tellwick {
class IconButton;
class ModalLayer;
}  // namespace tellwick

namespace tellwick::tutorials {
class TutorialCubit;
}

namespace tellwick::graph_view {

class GraphCanvas;
class GraphControls;
class GraphDetailPanel;
class GraphFilterPanel;
class GraphLegend;

struct GraphViewScreenServices {
  std::function<std::shared_ptr<GraphBloc>()> createBloc;
  std::function<ThemeData()> theme;
  std::shared_ptr<tutorials::TutorialCubit> tutorials;
  // Opens a document, character, location or organization in its own screen.
  std::function<void(GraphNodeType type, const QString& projectId, const QString& id)> openEntity;
};

class GraphViewScreen : public QWidget {
  Q_OBJECT

 public:
  GraphViewScreen(QString projectId, GraphViewScreenServices services, QWidget* parent = nullptr);
  ~GraphViewScreen() override;

  GraphBloc& bloc() const { return *bloc_; }
  GraphLayoutCubit& layoutCubit() const { return *layout_; }
  ForceSimulation& simulation() { return simulation_; }
  GraphCanvas* canvas() const { return canvas_; }
  GraphControls* controls() const { return controls_; }
  GraphLegend* legend() const { return legend_; }
  GraphFilterPanel* filterPanel() const { return filterPanel_; }
  GraphDetailPanel* detailPanel() const { return detailPanel_; }
  QWidget* detailArea() const { return detailArea_; }
  QWidget* banner() const { return banner_; }
  QLabel* bannerText() const { return bannerText_; }
  QPushButton* showAllButton() const { return showAll_; }
  // Shown over the canvas while the filters hide every kind.
  QWidget* allHiddenNotice() const { return allHidden_; }
  QPushButton* showAllKindsButton() const { return showAllKinds_; }
  IconButton* filtersButton() const { return filters_; }
  IconButton* refreshButton() const { return refresh_; }
  IconButton* shortcutsButton() const { return shortcuts_; }
  IconButton* helpButton() const { return help_; }
  QPushButton* retryButton() const { return retry_; }
  QLabel* errorMessage() const { return errorMessage_; }
  QWidget* currentView() const;
  QWidget* loadingView() const { return loading_; }
  QWidget* errorView() const { return error_; }
  QWidget* loadedView() const { return loaded_; }
  bool isMobileLayout() const { return mobile_; }

  // Opens the node's entity, or says there is no screen for its kind.
  void navigateTo(GraphNodeType type, const std::string& id);
  // The filter panel in a sheet at the window's bottom.
  ModalLayer* openFilterSheet();
  void toggleSimulation();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showState(const GraphState& state);
  void showLayout(const GraphLayoutState& state);
  void syncSimulation(const GraphLoaded& loaded);
  void placeOverlays();
  void applyBreakpoint();

  QString projectId_;
  GraphViewScreenServices services_;
  ThemeData theme_;
  std::shared_ptr<GraphBloc> bloc_;
  std::shared_ptr<GraphLayoutCubit> layout_;
  ForceSimulation simulation_;
  bool initialised_ = false;
  bool hasFittedViewport_ = false;
  int restListener_ = -1;
  // At rest, the free nodes spread over the canvas (never drawn closer).
  // `rested`: the layout stopped by itself at this step (the first such rest
  // is fitted to the view).
  void spreadToCanvas(bool rested);
  bool ranLastStep_ = false;
  // Scale (down to 0.65) and pan that show every node, at most scale 1.
  void fitToView();
  bool fittedAtRest_ = false;
  bool mobile_ = false;
  std::vector<std::string> syncedIds_;
  std::vector<SimulationLink> syncedLinks_;
  GraphLayoutState lastLayout_;
  IconButton* filters_ = nullptr;
  IconButton* refresh_ = nullptr;
  IconButton* shortcuts_ = nullptr;
  IconButton* help_ = nullptr;
  QStackedLayout* views_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* error_ = nullptr;
  QLabel* errorMessage_ = nullptr;
  QPushButton* retry_ = nullptr;
  QWidget* loaded_ = nullptr;
  QBoxLayout* row_ = nullptr;
  QWidget* filterArea_ = nullptr;
  GraphFilterPanel* filterPanel_ = nullptr;
  QWidget* banner_ = nullptr;
  QLabel* bannerText_ = nullptr;
  QPushButton* showAll_ = nullptr;
  QFrame* allHidden_ = nullptr;
  QPushButton* showAllKinds_ = nullptr;
  QWidget* canvasStack_ = nullptr;
  GraphCanvas* canvas_ = nullptr;
  GraphControls* controls_ = nullptr;
  GraphLegend* legend_ = nullptr;
  QWidget* detailArea_ = nullptr;
  GraphDetailPanel* detailPanel_ = nullptr;
  Subscription graphStates_;
  Subscription layoutStates_;
};

}  // namespace tellwick::graph_view
