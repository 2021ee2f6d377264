#pragma once

// The selected node's details: its kind, its connections in the unfiltered
// graph grouped by link kind, its few metadata chips, and Focus and Open.

#include <QWidget>

#include <functional>
#include <memory>

#include "core/theme/theme_data.h"
#include "features/graph_view/bloc/graph_bloc.h"
#include "platform/stream/stream.h"

class QPushButton;
class QVBoxLayout;

namespace tellwick::graph_view {

// The heading of a group of connections of one link kind.
const char* connectionHeading(GraphEdgeType type);

class GraphDetailPanel : public QWidget {
  Q_OBJECT

 public:
  GraphDetailPanel(QString projectId, std::shared_ptr<GraphBloc> bloc,
                   std::function<void(GraphNodeType, const std::string&)> onNavigate, const ThemeData& theme,
                   QWidget* parent = nullptr);
  ~GraphDetailPanel() override;

  // The texts of every label shown now, top to bottom (for checks).
  QStringList texts() const;
  QPushButton* focusButton() const { return focus_; }
  QPushButton* openButton() const { return open_; }
  // The chips' texts.
  QStringList chips() const;

 private:
  void showState(const GraphState& state);

  QString projectId_;
  std::shared_ptr<GraphBloc> bloc_;
  std::function<void(GraphNodeType, const std::string&)> onNavigate_;
  ThemeData theme_;
  QVBoxLayout* column_ = nullptr;
  QWidget* view_ = nullptr;
  QPushButton* focus_ = nullptr;
  QPushButton* open_ = nullptr;
  std::optional<std::string> shownNode_;
  GraphPtr shownGraph_;
  bool shown_ = false;
  Subscription states_;
};

}  // namespace tellwick::graph_view
