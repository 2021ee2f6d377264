#pragma once

// The binder's painted list: one row per visible item of the display tree,
// each open outline's heading rows under its document, only the lines in the
// viewport painted. Rows and heading rows are clicked, dragged and dropped
// here; what that means leaves through the callbacks. Every line is an
// element for screen readers, each row with its more-actions button. The
// list's drags live inside it (no platform drag), so files dragged in from
// outside are a different kind of drag; item drags and heading drags never
// land on each other's rows.

#include <QAbstractScrollArea>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/binder/bloc/status_label_cubit.h"
#include "features/binder/presentation/binder_heading_rows.h"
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
  // A click on the outline arrow of a chapter, scene or beat.
  std::function<void(const std::string&)> onToggleHeadings;
  // A click on a heading row, after its log line.
  HeadingTapHandler onHeadingTap;
  // Without it no heading row is dragged.
  HeadingSectionMove onReorderHeadingSection;
  // The stored content of a document whose outline is open (the binder's
  // documents carry none); unset, the document's own content field.
  std::function<std::string(const std::string&)> documentContent;
};

class BinderTreeList : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 40;
  static constexpr int kHeadingRowHeight = 28;
  static constexpr int kOutlineNoteHeight = 22;  // "No headings found", "Show all (N)"

  BinderTreeList(const ThemeData& theme, BinderTreeCallbacks callbacks, QWidget* parent = nullptr);
  ~BinderTreeList() override;

  struct Content {
    DocumentTree tree;
    std::optional<std::string> openDocumentId;
    std::optional<std::string> focusedDocumentId;
    std::vector<std::string> selectedDocumentIds;
    // Documents whose outline is open, and whether scene headings make it.
    std::set<std::string> expandedHeadingIds;
    bool isScreenplay = false;
  };
  // Keeps the scroll position; the rows follow the tree's own expansion.
  void setContent(Content content);
  // Newer copies of documents whose content alone changed (the binder makes
  // no new state for them): open outlines read them again. New content
  // drops the copies.
  void refreshOutlines(const DocumentList& latest);
  // The heading at the editor's caret: every heading row with this text is highlighted.
  void setActiveHeading(const std::optional<QString>& text);
  const std::optional<QString>& activeHeading() const { return activeHeading_; }

  // What is drawn, top to bottom: each item's row, then its outline.
  enum class LineKind { item, heading, noHeadings, showAll };
  struct Line {
    LineKind kind = LineKind::item;
    int row = 0;  // the item's index in rows()
    int top = 0;  // from the top of the whole list
    int height = 0;
    HeadingRow heading;    // heading lines
    int headingCount = 0;  // "Show all (N)"
  };
  const std::vector<Line>& lines() const { return lines_; }
  QRect lineRect(int line) const;  // in viewport coordinates
  int rowLine(int index) const { return rowLine_[static_cast<std::size_t>(index)]; }
  int lineAt(const QPoint& viewportPos) const;
  // The heading line of the document's outline showing the node, or -1.
  int headingLineOf(const std::string& documentId, const QString& nodeId) const;
  // The outline arrow of a document that can show headings.
  QRect expanderRect(int index) const;
  void setStatusLabels(const StatusLabelState& state);
  // The colours of a document's tag dots (at most three are drawn); unset, none.
  using TagDots = std::function<std::vector<QColor>(const std::string&)>;
  void setTagDots(TagDots dots);
  void setTheme(const ThemeData& theme);

  const std::vector<BinderRow>& rows() const { return rows_; }
  // What hovering the row shows: its kind, led by its whole title when the
  // row as last painted cut it.
  QString rowTooltipAt(int index) const;
  int rowIndexOf(const std::string& documentId) const;
  QRect rowRect(int index) const;  // in viewport coordinates
  // The more-actions button at the row's end, in viewport coordinates.
  QRect moreButtonRect(int index) const;
  // Scrolls the row of the document to 40 % of the viewport, animated;
  // false when the document has no visible row.
  bool reveal(const std::string& documentId);
  bool isDragging() const { return drag_.active; }

  // For the accessible lines.
  QString accessibleName(int index) const;
  bool isOpenRow(int index) const;
  bool isFocusedRow(int index) const;
  // Among the documents picked together (Ctrl+click).
  bool isSelected(const std::string& id) const;
  QString lineAccessibleName(int line) const;
  QString lineAccessibleHint(int line) const;
  bool isActiveHeadingLine(int line) const;
  // What a click on the line does (a row opens or toggles, a heading
  // navigates, "Show all" shows all); the more-actions button's press.
  void activateLine(int line);
  void pressMoreActions(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;
  // The rows are one Tab stop: keys go on to the panel, which walks the tree.
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void announceFocusedRow();
  struct Drag {
    bool pressed = false;
    bool active = false;
    bool heading = false;  // a heading row's drag, else an item's
    bool draggable = true;
    int sourceLine = -1;
    int sourceIndex = -1;  // the item's row, or the heading's document row
    std::string sourceId;  // the item, or the heading's document
    HeadingRow sourceHeading;
    QPoint pressPos;       // viewport coordinates
    QPoint pressOffset;    // within the pressed line
    QPoint pointer;        // viewport coordinates
    int targetIndex = -1;  // the target item's row
    int targetLine = -1;   // the target heading's line
    DropZone zone = DropZone::none;
    bool headingAfter = false;
    bool accepted = false;
  };

  int rowAt(const QPoint& viewportPos) const;
  void layoutLines();
  void updateScrollRange();
  void updateDragTarget();
  void drop();
  void dropHeading();
  void handleClick(int index, Qt::KeyboardModifiers modifiers);
  void paintRow(QPainter& painter, int index, const QRect& rect);
  void paintOutlineLine(QPainter& painter, int line, const QRect& rect);
  void paintFeedback(QPainter& painter);
  bool isHeadingDragSource(int line) const;

  ThemeData theme_;
  BinderTreeCallbacks callbacks_;
  Content content_;
  std::vector<BinderRow> rows_;
  // Per row, whether its last paint cut its title.
  std::vector<char> titleCut_;
  std::vector<Line> lines_;
  std::vector<int> rowLine_;    // each row's line
  std::vector<int> rowBottom_;  // the bottom of each row's own lines
  int totalHeight_ = 0;
  // Each item's outline cache, kept while the item is shown.
  std::map<std::string, HeadingOutline> outlines_;
  std::map<std::string, DocumentEntity> outlineSources_;  // from refreshOutlines
  std::optional<QString> activeHeading_;
  StatusLabelState statusLabels_;
  TagDots tagDots_;
  Drag drag_;
  QTimer tooltipTimer_;
  int hoverIndex_ = -1;
  QPoint hoverPos_;
  QPointer<QPropertyAnimation> revealAnimation_;
};

}  // namespace tellwick::binder
