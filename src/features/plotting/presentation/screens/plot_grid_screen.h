#pragma once

// Plot Grid: the title bar (Add Plotline, Manage Plotlines, the shortcuts
// reference, the tutorial) over the grid of one project, its loading and
// error views. The screen owns a fresh state holder and closes it when it
// goes; the grid updates in place on every reload.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/theme/theme_data.h"
#include "features/plotting/bloc/plot_grid_bloc.h"
#include "platform/stream/stream.h"

class QLabel;
class QPushButton;
class QStackedLayout;

namespace tellwick {
class IconButton;
class LoadingSpinner;
}

namespace tellwick::tutorials {
class TutorialCubit;
}

namespace tellwick::plotting {

class PlotGridWidget;

struct PlotGridScreenServices {
  std::function<std::shared_ptr<PlotGridBloc>()> createBloc;
  std::function<ThemeData()> theme;
  std::shared_ptr<tutorials::TutorialCubit> tutorials;
  // Opens the scene in the project's editor.
  std::function<void(const QString& projectId, const QString& documentId)> openScene;
  // The shell's binder around `screen`, for scenes dropped in another folder.
  std::function<SceneMover(QWidget* screen)> sceneMover;
};

class PlotGridScreenContent : public QWidget {
  Q_OBJECT

 public:
  PlotGridScreenContent(QString projectId, std::shared_ptr<PlotGridBloc> bloc, PlotGridScreenServices services,
                        const ThemeData& theme, QWidget* parent = nullptr);
  ~PlotGridScreenContent() override;

  const PlotGridScreenServices& services() const { return services_; }
  IconButton* addButton() const { return add_; }
  IconButton* manageButton() const { return manage_; }
  IconButton* shortcutsButton() const { return shortcuts_; }
  IconButton* helpButton() const { return help_; }
  PlotGridWidget* grid() const { return grid_; }
  QLabel* errorMessage() const { return errorMessage_; }
  QPushButton* retryButton() const { return retry_; }
  // The view shown now: nothing, the spinner, the error or the grid.
  QWidget* currentView() const;
  QWidget* loadingView() const { return loading_; }
  QWidget* errorView() const { return error_; }

  void addPlotline();
  void managePlotlines();
  // A switched look, in place: the grid, its scroll and open dialogs stay.
  void setTheme(const ThemeData& theme);
  QLabel* title() const { return title_; }

 private:
  void showState(const PlotGridState& state);

  QString projectId_;
  std::shared_ptr<PlotGridBloc> bloc_;
  PlotGridScreenServices services_;
  ThemeData theme_;
  Subscription states_;
  QLabel* title_ = nullptr;
  LoadingSpinner* spinner_ = nullptr;
  QLabel* errorIcon_ = nullptr;
  IconButton* add_ = nullptr;
  IconButton* manage_ = nullptr;
  IconButton* shortcuts_ = nullptr;
  IconButton* help_ = nullptr;
  QStackedLayout* views_ = nullptr;
  QWidget* nothing_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* error_ = nullptr;
  QLabel* errorMessage_ = nullptr;
  QPushButton* retry_ = nullptr;
  PlotGridWidget* grid_ = nullptr;
};

class PlotGridScreen : public QWidget {
  Q_OBJECT

 public:
  PlotGridScreen(QString projectId, PlotGridScreenServices services, QWidget* parent = nullptr);
  ~PlotGridScreen() override;

  PlotGridScreenContent* content() const { return content_; }
  PlotGridBloc& bloc() const { return *bloc_; }

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::shared_ptr<PlotGridBloc> bloc_;
  ThemeData theme_;
  bool themeRefreshPending_ = false;
  PlotGridScreenContent* content_ = nullptr;
  bool moverSet_ = false;
};

}  // namespace tellwick::plotting
