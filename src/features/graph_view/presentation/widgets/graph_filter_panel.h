#pragma once

// The graph's filter column: kinds to show, search, orphans, edge labels,
// document status, the focus depth, layout reset and the force sliders.
// It holds nothing of its own: every control sends to the graph's state
// holders, and their states set the controls silently.

#include <QWidget>

#include <functional>
#include <memory>

#include "core/theme/theme_data.h"
#include "features/graph_view/bloc/graph_bloc.h"
#include "features/graph_view/bloc/graph_layout_cubit.h"
#include "platform/stream/stream.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QPushButton;

namespace tellwick {
class SegmentedButton;
class SliderRow;
class SwitchRow;
}  // namespace tellwick

namespace tellwick::graph_view {

class GraphFilterPanel : public QWidget {
  Q_OBJECT

 public:
  GraphFilterPanel(std::shared_ptr<GraphBloc> bloc, std::shared_ptr<GraphLayoutCubit> layout,
                   std::function<void()> onResetLayout, const ThemeData& theme, QWidget* parent = nullptr);
  ~GraphFilterPanel() override;

  SwitchRow* typeToggle(GraphNodeType type) const;
  QLineEdit* searchField() const { return search_; }
  SwitchRow* orphansRow() const { return orphans_; }
  SwitchRow* edgeLabelsRow() const { return edgeLabels_; }
  QWidget* statusSection() const { return statusSection_; }
  SegmentedButton* statusSelector() const { return status_; }
  QWidget* depthSection() const { return depthSection_; }
  SliderRow* depthSlider() const { return depth_; }
  QPushButton* resetLayoutButton() const { return reset_; }
  QPushButton* physicsHeader() const { return physicsHeader_; }
  QWidget* physicsSection() const { return physics_; }
  SliderRow* forceSlider(ForceParamType type) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showGraph(const GraphState& state);
  void showLayout(const GraphLayoutState& state);
  void sendFilters(const GraphFilters::Changes& changes);

  std::shared_ptr<GraphBloc> bloc_;
  std::shared_ptr<GraphLayoutCubit> layout_;
  QWidget* content_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  std::vector<SwitchRow*> types_;
  QLineEdit* search_ = nullptr;
  SwitchRow* orphans_ = nullptr;
  SwitchRow* edgeLabels_ = nullptr;
  QWidget* statusSection_ = nullptr;
  SegmentedButton* status_ = nullptr;
  QWidget* depthSection_ = nullptr;
  QLabel* depthHeading_ = nullptr;
  SliderRow* depth_ = nullptr;
  QPushButton* reset_ = nullptr;
  QPushButton* physicsHeader_ = nullptr;
  QWidget* physics_ = nullptr;
  std::vector<SliderRow*> forces_;
  Subscription graphStates_;
  Subscription layoutStates_;
};

}  // namespace tellwick::graph_view
