#pragma once

// The plot grid of one loaded project: scenes down, visible plotlines
// across, one plot point per cell; or, while either is missing, the empty
// state that says what to add. New contents arrive in place (setContents),
// so scroll positions and an open dialog survive every save.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/plotting/presentation/widgets/plot_grid/plot_grid_views.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;

namespace tellwick {
class ScrollFadeOverlay;
}

namespace tellwick::plotting {

struct PlotGridActions {
  std::function<void(const std::string& sceneId, const std::string& plotlineId, const std::string& synopsis,
                     const std::optional<std::string>& notes, bool keyMoment)>
      plotPointChanged;
  std::function<void(int oldIndex, int newIndex)> scenesReordered;
  std::function<void(const PlotlineEntity&)> plotlineUpdated;
  std::function<void()> addPlotline;
  std::function<void(const std::string& sceneId)> openScene;
};

// The cell dialog: synopsis, notes and the key-moment mark of one cell.
class PlotGridCellDialog : public QDialog {
  Q_OBJECT

 public:
  struct Cell {
    std::string sceneId;
    QString sceneTitle;
    std::string plotlineId;
    QString plotlineName;
    QColor color;
    std::optional<PlotPointEntity> point;
  };
  PlotGridCellDialog(Cell cell, const ThemeData& theme, QWidget* parent = nullptr);

  QPlainTextEdit* synopsisField() const { return synopsis_; }
  QPlainTextEdit* notesField() const { return notes_; }
  QCheckBox* keyMomentBox() const { return keyMoment_; }
  QPushButton* clearButton() const { return clear_; }
  QPushButton* saveButton() const { return save_; }
  const Cell& cell() const { return cell_; }

 signals:
  void saved(const std::string& synopsis, const std::optional<std::string>& notes, bool keyMoment);
  void cleared();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Cell cell_;
  ThemeData theme_;
  QPlainTextEdit* synopsis_ = nullptr;
  QPlainTextEdit* notes_ = nullptr;
  QCheckBox* keyMoment_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* save_ = nullptr;
};

class PlotGridWidget : public QWidget {
  Q_OBJECT

 public:
  PlotGridWidget(std::string projectId, const ThemeData& theme, PlotGridActions actions, QWidget* parent = nullptr);

  void setContents(const std::vector<PlotlineEntity>& plotlines, const std::vector<PlotPointEntity>& plotPoints,
                   const std::vector<binder::DocumentEntity>& scenes);
  // A switched look, in place: contents, scroll positions and an open cell dialog stay.
  void setTheme(const ThemeData& theme);

  const PlotGridModel& model() const { return model_; }
  const PlotGridMetrics& metrics() const { return metrics_; }
  bool showsGrid() const;
  PlotGridBody* body() const { return body_; }
  PlotGridHeaderStrip* headers() const { return headers_; }
  PlotGridSceneColumn* sceneColumn() const { return column_; }
  QLabel* cornerLabel() const { return corner_; }
  QLabel* emptyTitle() const { return emptyTitle_; }
  QLabel* emptyHint() const { return emptyHint_; }
  QPushButton* emptyButton() const { return emptyButton_; }
  PlotGridCellDialog* openCellDialog() const { return cellDialog_; }

  // A tap on a cell, a header or a scene title.
  void openCell(int row, int column);
  void editPlotline(int column);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void applyColours();
  void applyMetrics();
  void showState();
  void keepInStep(QScrollBar* from, QScrollBar* to);
  void clearCell(const PlotGridCellDialog::Cell& cell);

  std::string projectId_;
  ThemeData theme_;
  PlotGridActions actions_;
  PlotGridModel model_;
  PlotGridLook look_;
  PlotGridMetrics metrics_;
  bool hasPlotlines_ = false;
  bool lookApplied_ = false;
  bool syncing_ = false;
  QStackedLayout* pages_ = nullptr;
  QWidget* emptyPage_ = nullptr;
  QWidget* gridPage_ = nullptr;
  QLabel* emptyIcon_ = nullptr;
  QLabel* emptyTitle_ = nullptr;
  QLabel* emptyHint_ = nullptr;
  QPushButton* emptyButton_ = nullptr;
  QLabel* corner_ = nullptr;
  PlotGridBody* body_ = nullptr;
  PlotGridHeaderStrip* headers_ = nullptr;
  ScrollFadeOverlay* headerFade_ = nullptr;
  PlotGridSceneColumn* column_ = nullptr;
  QPointer<PlotGridCellDialog> cellDialog_;
};

}  // namespace tellwick::plotting
