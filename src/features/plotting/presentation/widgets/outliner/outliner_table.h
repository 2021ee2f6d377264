#pragma once

// The outliner's table: a frozen Title column beside the other columns,
// which scroll sideways under edge fades. Both halves are QTableViews over
// one model of the rows, so rows are laid out lazily and the two always show
// the same rows; their vertical scroll bars follow each other. The table
// keeps no rows of its own: every edit, sort and resize goes out through its
// callbacks, and the cells change when the caller passes new rows.

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/plotting/data/models/outliner_column_config.h"
#include "features/plotting/presentation/screens/outliner_rows.h"

#include <QMenu>

namespace tellwick {
class ScrollFadeOverlay;
}

namespace tellwick::plotting {

inline constexpr int kOutlinerRowHeight = 44;
inline constexpr int kOutlinerHeaderHeight = 40;
inline constexpr double kOutlinerMinColumnWidth = 50;
inline constexpr double kOutlinerMaxColumnWidth = 500;
inline constexpr int kOutlinerResizeHandleWidth = 8;

// The rows by the shown columns; the Title, Synopsis and POV cells are editable.
class OutlinerTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit OutlinerTableModel(QObject* parent = nullptr);

  void setColumns(std::vector<OutlinerColumn> columns);
  void setRows(std::vector<OutlinerRowData> rows);
  const std::vector<OutlinerColumn>& columns() const { return columns_; }
  const std::vector<OutlinerRowData>& rows() const { return rows_; }
  OutlinerColumn columnAt(int section) const { return columns_[static_cast<std::size_t>(section)]; }
  const OutlinerRowData& rowAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }
  int sectionOf(OutlinerColumn column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Changes no row: reports a copy with the edited field.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  // The same for the row with that id wherever it stands now; nothing when
  // it is gone (new rows may have moved it while the field was open).
  void submitEdit(const std::string& rowId, OutlinerColumn column, const QString& text);

  static bool isEditable(OutlinerColumn column);

 signals:
  void rowEdited(const tellwick::plotting::OutlinerRowData& row);

 private:
  std::vector<OutlinerColumn> columns_;
  std::vector<OutlinerRowData> rows_;
};

// Header cells with the label, the sort arrow and, over each right edge, an
// 8-wide resize handle tinted while the pointer is over it. A drag sets the
// width live within 50..500 and reports it once, when it ends.
class OutlinerHeaderView : public QHeaderView {
  Q_OBJECT

 public:
  OutlinerHeaderView(const ThemeData& theme, QWidget* parent = nullptr);

  void setSort(std::optional<OutlinerColumn> column, bool ascending);
  // The section whose handle the pointer is over; -1 when none.
  int hoveredHandle() const { return hoveredHandle_; }
  bool isResizing() const { return dragSection_ >= 0; }
  // The handle's area of a section, in the header's coordinates.
  QRect handleRect(int logicalIndex) const;

 signals:
  void resizeDragged(int logicalIndex, double width);
  void resizeFinished(int logicalIndex, double width);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int handleAt(const QPoint& pos) const;
  void setHoveredHandle(int section);

  ThemeData theme_;
  std::optional<OutlinerColumn> sortColumn_;
  bool sortAscending_ = true;
  int hoveredHandle_ = -1;
  int dragSection_ = -1;
  int dragStartX_ = 0;
  double dragStartWidth_ = 0;
  double dragWidth_ = 0;
};

// Paints every cell by its column; edits Title, Synopsis and POV in a line
// field; opens the status and label lists on a click.
class OutlinerCellDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  OutlinerCellDelegate(const ThemeData& theme, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 signals:
  void selectorClicked(const QModelIndex& index, const QRect& cellRect);

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  ThemeData theme_;
};

class OutlinerTable : public QWidget {
  Q_OBJECT

 public:
  OutlinerTable(const ThemeData& theme, QWidget* parent = nullptr);
  ~OutlinerTable() override;

  void setRows(std::vector<OutlinerRowData> rows);
  void setColumns(std::vector<OutlinerColumn> columns);
  // A map other than the one given last replaces the working widths.
  void setColumnWidths(std::map<OutlinerColumn, double> widths);
  void setSort(std::optional<OutlinerColumn> column, bool ascending);

  std::function<void(const OutlinerRowData&)> onRowUpdate;
  std::function<void(OutlinerColumn, bool ascending)> onSort;
  std::function<void(OutlinerColumn, double width)> onColumnResize;

  double columnWidth(OutlinerColumn column) const;
  bool hasFrozenColumn() const;
  OutlinerTableModel* model() const { return model_; }
  // Title alone; hidden when Title is not shown.
  QTableView* frozenView() const { return frozen_; }
  // The other columns (all of them without a frozen column).
  QTableView* scrollingView() const { return scrolling_; }
  ScrollFadeOverlay* fades() const { return fades_; }
  // The cell's rectangle in the view that shows it, and that view.
  QTableView* viewFor(OutlinerColumn column) const;
  QRect cellRect(int row, OutlinerColumn column) const;
  // The status or label list open now, if any.
  QMenu* openSelector() const { return selector_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Each view has a delegate of its own: a view takes every editor signal
  // of its delegate as its own.
  QTableView* makeView(OutlinerHeaderView* header);
  void applyColumns();
  void applyWidths();
  void layoutParts();
  void onHeaderClicked(int section);
  void openSelectorFor(const QModelIndex& index, QTableView* view, const QRect& cellRect);

  ThemeData theme_;
  OutlinerTableModel* model_ = nullptr;
  OutlinerHeaderView* frozenHeader_ = nullptr;
  OutlinerHeaderView* scrollingHeader_ = nullptr;
  QTableView* frozen_ = nullptr;
  QTableView* scrolling_ = nullptr;
  ScrollFadeOverlay* fades_ = nullptr;
  QWidget* divider_ = nullptr;
  std::map<OutlinerColumn, double> givenWidths_;
  std::map<OutlinerColumn, double> localWidths_;
  std::optional<OutlinerColumn> sortColumn_;
  bool sortAscending_ = true;
  QPointer<QMenu> selector_;
};

}  // namespace tellwick::plotting
