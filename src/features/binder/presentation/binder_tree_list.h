#pragma once

// The binder's painted list: one row per visible item of the display tree,
// only the rows in the viewport painted. Rows are clicked, dragged and
// dropped here; what that means leaves through the callbacks. Each row is a
// button for screen readers. The list's drag lives inside it (no platform
// drag), so files dragged in from outside are a different kind of drag.

#include <QAbstractScrollArea>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/binder/bloc/status_label_cubit.h"
#include "features/binder/presentation/binder_row_model.h"

class QPropertyAnimation;

namespace tellwick::binder {

struct BinderTreeCallbacks {
  std::function<void(const std::string&)> onOpen;
  std::function<void(const std::string&)> onFocus;
  std::function<void(const std::string&)> onToggleSelection;
  std::function<void(const std::string&)> onRangeSelect;
  std::function<void(const std::string&)> onToggleExpanded;
  std::function<void(const std::string&, const std::optional<std::string>&, std::int64_t)> onMove;
  std::function<void(const std::vector<std::string>&, const std::optional<std::string>&, std::int64_t)> onBatchMove;
  // A right click on a row, at its release; the global pointer position.
  std::function<void(const std::string&, const QPoint&)> onContextMenu;
  // A press on a row's more-actions button; the button's and the row's
  // rectangles in global coordinates.
  std::function<void(const std::string&, const QRect&, const QRect&)> onMoreActions;
};

class BinderTreeList : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 40;

  BinderTreeList(const ThemeData& theme, BinderTreeCallbacks callbacks, QWidget* parent = nullptr);
  ~BinderTreeList() override;

  struct Content {
    DocumentTree tree;
    std::optional<std::string> openDocumentId;
    std::optional<std::string> focusedDocumentId;
    std::vector<std::string> selectedDocumentIds;
  };
  // Keeps the scroll position; the rows follow the tree's own expansion.
  void setContent(Content content);
  void setStatusLabels(const StatusLabelState& state);
  void setTheme(const ThemeData& theme);

  const std::vector<BinderRow>& rows() const { return rows_; }
  int rowIndexOf(const std::string& documentId) const;
  QRect rowRect(int index) const;  // in viewport coordinates
  // The more-actions button at the row's end, in viewport coordinates.
  QRect moreButtonRect(int index) const;
  // Scrolls the row of the document to 40 % of the viewport, animated;
  // false when the document has no visible row.
  bool reveal(const std::string& documentId);
  bool isDragging() const { return drag_.active; }

  // For the accessible rows.
  QString accessibleName(int index) const;
  bool isOpenRow(int index) const;
  bool isFocusedRow(int index) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;

 private:
  struct Drag {
    bool pressed = false;
    bool active = false;
    int sourceIndex = -1;
    std::string sourceId;
    QPoint pressPos;       // viewport coordinates
    QPoint pressOffset;    // within the pressed row
    QPoint pointer;        // viewport coordinates
    int targetIndex = -1;
    DropZone zone = DropZone::none;
    bool accepted = false;
  };

  int rowAt(const QPoint& viewportPos) const;
  void updateScrollRange();
  void updateDragTarget();
  void drop();
  void handleClick(int index, Qt::KeyboardModifiers modifiers);
  void paintRow(QPainter& painter, int index, const QRect& rect);
  void paintFeedback(QPainter& painter);
  bool isSelected(const std::string& id) const;

  ThemeData theme_;
  BinderTreeCallbacks callbacks_;
  Content content_;
  std::vector<BinderRow> rows_;
  StatusLabelState statusLabels_;
  Drag drag_;
  QTimer tooltipTimer_;
  int hoverIndex_ = -1;
  QPoint hoverPos_;
  QPointer<QPropertyAnimation> revealAnimation_;
};

}  // namespace tellwick::binder
