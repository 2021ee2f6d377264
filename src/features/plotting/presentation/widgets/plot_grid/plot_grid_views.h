#pragma once

// The plot grid's three painted views over one model: the header strip of
// plotlines, the body of cells (a scroll area that paints only the cells in
// view) and the scene-title column, whose rows are dragged by their handle.
// The header strip and the body share one sideways position (the body's
// horizontal scroll bar); the body and the column keep their vertical
// positions in step.

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/documents/domain/document_entity.h"
#include "features/plotting/domain/entities/plot_point_entity.h"
#include "features/plotting/domain/entities/plotline_entity.h"
#include "features/plotting/presentation/widgets/plot_grid/plot_grid_cell.h"

class QScrollBar;
class QVariantAnimation;

namespace tellwick::plotting {

// The grid's contents: the visible plotlines, the scenes and the plot point
// of each cell (of two in one cell, the first by createdAt, then id: the one
// a write of that cell updates).
struct PlotGridModel {
  std::vector<PlotlineEntity> plotlines;  // visible ones, in order
  std::vector<binder::DocumentEntity> scenes;
  std::vector<PlotPointEntity> plotPoints;

  void rebuildLookup();
  const PlotPointEntity* pointAt(int row, int column) const;
  PlotGridCell cellAt(int row, int column, const PlotGridMetrics& metrics) const;
  int rows() const { return static_cast<int>(scenes.size()); }
  int columns() const { return static_cast<int>(plotlines.size()); }

 private:
  std::unordered_map<std::string, std::unordered_map<std::string, std::size_t>> lookup_;
};

// A hover tint that fades in on the item under the pointer and out on the
// one it left, over 200 ms each.
class HoverFade : public QObject {
  Q_OBJECT

 public:
  explicit HoverFade(QObject* parent);
  void hover(int item);  // -1: nothing
  double amount(int item) const;

 signals:
  void changed();

 private:
  QVariantAnimation* in_ = nullptr;
  QVariantAnimation* out_ = nullptr;
  int current_ = -1;
  int previous_ = -1;
};

class PlotGridBody : public QAbstractScrollArea {
  Q_OBJECT

 public:
  PlotGridBody(const PlotGridModel* model, QWidget* parent = nullptr);

  void setLook(const PlotGridLook& look, const PlotGridMetrics& metrics);
  // After the model changed: ranges and a repaint, positions kept.
  void refresh();
  const PlotGridMetrics& metrics() const { return metrics_; }
  // The cell under a point of the viewport, or none.
  std::optional<std::pair<int, int>> cellAt(const QPoint& viewportPoint) const;
  QRect cellRect(int row, int column) const;  // in viewport coordinates
  // The cell the keys act on: moved by the arrows, opened by Enter or Space.
  std::pair<int, int> currentCell() const;

 signals:
  void cellTapped(int row, int column);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void updateRanges();
  void setCurrent(int row, int column, bool reveal);

  const PlotGridModel* model_;
  PlotGridLook look_;
  PlotGridMetrics metrics_;
  HoverFade* hover_ = nullptr;
  std::optional<std::pair<int, int>> pressed_;
  std::pair<int, int> current_{0, 0};
};

class PlotGridHeaderStrip : public QWidget {
  Q_OBJECT

 public:
  PlotGridHeaderStrip(const PlotGridModel* model, QScrollBar* sideways, QWidget* parent = nullptr);

  void setLook(const PlotGridLook& look, const PlotGridMetrics& metrics);
  int columnAt(const QPoint& point) const;
  // The header the keys act on: moved by Left and Right, opened by Enter or Space.
  int currentColumn() const;

 signals:
  void headerTapped(int column);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void setCurrent(int column, bool reveal);

  const PlotGridModel* model_;
  QPointer<QScrollBar> sideways_;
  PlotGridLook look_;
  PlotGridMetrics metrics_;
  HoverFade* hover_ = nullptr;
  int pressed_ = -1;
  int current_ = 0;
};

class PlotGridSceneColumn : public QAbstractScrollArea {
  Q_OBJECT

 public:
  PlotGridSceneColumn(const PlotGridModel* model, QWidget* parent = nullptr);

  void setLook(const PlotGridLook& look, const PlotGridMetrics& metrics);
  void refresh();
  // Room left under the rows, matching the body's sideways scroll bar.
  void setBottomInset(int inset);
  int rowAt(const QPoint& viewportPoint) const;
  // While a row is dragged: the gap it would drop into (0..rows), else -1.
  int dropGap() const { return dragging_ ? dropGap_ : -1; }
  // The title the keys act on: moved by Up and Down, opened by Enter or
  // Space, moved in the order by Ctrl with Up or Down.
  int currentRow() const;

 signals:
  void titleTapped(int row);
  // In the reorderable list's convention: the new index counts the places
  // before the dragged row is taken out.
  void rowMoved(int oldIndex, int newIndex);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int gapAt(int viewportY) const;
  void setCurrent(int row, bool reveal);

  const PlotGridModel* model_;
  PlotGridLook look_;
  PlotGridMetrics metrics_;
  int pressedRow_ = -1;
  bool onHandle_ = false;
  bool dragging_ = false;
  int dropGap_ = -1;
  int dragY_ = 0;
  int current_ = 0;
};

}  // namespace tellwick::plotting
