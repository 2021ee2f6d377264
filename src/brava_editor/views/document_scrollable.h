#pragma once

// The view a document scrolls in. Its viewport paints the content layers in
// one pass (the document's stale layout, the layers' data, then underlays,
// content, overlays). Scrolling moves the painted pixels and paints only the
// exposed strip. Inside an outer vertical scroll area it builds no scroll
// view of its own: it takes the document's height, and the scroll aids move
// the outer scroll bar.
//
// The nesting, outermost first: this scroll view, the viewport decorations
// (none on the desktop), the text-input handler, the gesture handler, the
// content layers. The two handlers are slots the editor's views fill.

#include "brava_editor/presentation/content_layers.h"
#include "brava_editor/presentation/layout_single_column/single_column_document_layout.h"
#include "brava_editor/presentation/scrolling.h"

#include <QAbstractScrollArea>
#include <QBrush>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <optional>
#include <vector>

class QScrollArea;

namespace tellwick::editor {

class OverlayScrollbar;

// A scroll position over a QScrollBar; fractional offsets are kept and the
// bar shows them rounded.
class ScrollBarPosition final : public ScrollPosition {
 public:
  ScrollBarPosition(QScrollBar* bar, std::function<double()> viewportDimension);
  ~ScrollBarPosition() override;
  double pixels() const override;
  double shownPixels() const override { return bar_ ? bar_->value() : 0; }
  double maxScrollExtent() const override { return bar_ ? bar_->maximum() : 0; }
  double viewportDimension() const override { return viewport_(); }
  void jumpTo(double offset) override;
  QScrollBar* bar() const { return bar_; }

 private:
  QPointer<QScrollBar> bar_;
  std::function<double()> viewport_;
  double pixels_ = 0;
  QMetaObject::Connection connection_;
  QMetaObject::Connection rangeConnection_;
};

struct ScrollableFinder {
  // The nearest enclosing scroll area that scrolls vertically; none when
  // there is none or the nearest one scrolls only horizontally.
  static QAbstractScrollArea* findAncestorScrollableWithVerticalScroll(const QWidget* widget);
  // The viewport of the nearest enclosing scroll area, or none.
  static QWidget* findViewportBox(const QWidget* widget);
};

// How much of the viewport the gesture handler covers: all of it with
// fill-viewport on at offset 0, else the document's height.
QRectF hybridGestureArea(bool fillViewport, double scrollOffset, const QSizeF& viewport, double documentHeight);

class DocumentScrollable final : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // `scrollController`, `autoScroll` and `scroller` belong to the view's
  // creator and outlive the view; each may be none.
  DocumentScrollable(SingleColumnDocumentLayout& layout, ContentLayers& layers, ScrollController* scrollController,
                     AutoScrollController* autoScroll, DocumentScroller* scroller, QWidget* parent = nullptr);
  ~DocumentScrollable() override;

  // False inside an outer vertical scroll area.
  bool hasOwnScrollView() const { return !outer_; }
  // The scroll position in charge: this view's bar or the outer area's.
  ScrollPosition* scrollPosition() const { return position_.get(); }
  // The document's top in this view's viewport coordinates.
  double scrollOffset() const;
  // Layout offset ↔ viewport point.
  QPointF viewportPointFromDocument(const QPointF& layoutOffset) const;
  QPointF documentPointFromViewport(const QPointF& viewportPoint) const;
  int passes() const { return passes_; }
  // The area the last pass painted, in viewport coordinates.
  QRect lastExposed() const { return lastExposed_; }
  QRegion lastExposedRegion() const { return lastExposedRegion_; }
  bool fillViewport = true;
  // What the text lies on; none: the palette's base. A brush set here holds
  // under an application style sheet, which a widget palette does not.
  void setGround(std::optional<QBrush> ground);

  // Puts the hosted components' widgets at their components' origins with
  // the layout's sizes (the view does it after each pass and resize; the
  // pixels' scroll moves them with the content).
  void placeHostedWidgets();

  // Rows at the viewport's bottom that something covers (a software keyboard):
  // the viewport ends above them.
  void setBottomInset(int pixels);
  int bottomInset() const { return bottomInset_; }

  QWidget* textInputHandler() const { return textInputHandler_; }
  // The thin bar over the viewport's right edge; none inside an outer area.
  OverlayScrollbar* overlayScrollbar() const { return overlay_; }
  QWidget* gestureHandler() const { return gestureHandler_; }
  // The ground and the layers under a rectangle of viewport coordinates,
  // painted with the painter's transform (a lens magnifies through it).
  void paintContent(QPainter& painter, const QRectF& viewportRect) const;
  // Told after each layout pass of the layers (the leaders that follow them move then).
  SignalNotifier layersLaidOut;

 protected:
  bool viewportEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::optional<QBrush> ground_;
  void findScrollParent();
  void paintViewport(const QRegion& exposed);
  // No child but the overlay bar shows over the viewport.
  bool onlyOverlayShown() const;
  // What a scroll moves: the column the content paints in, or all of the viewport.
  QRect scrolledRect() const;
  // Where the layers may paint in the viewport: the text column with slack
  // for overhanging glyphs, or all of it when a layer paints beside it.
  QRect layersArea() const;
  void updateRange();
  void onDocumentRepaint(const QRectF& area);
  void attachAids();
  void queueHostedPlacement();

  SingleColumnDocumentLayout& layout_;
  ContentLayers& layers_;
  ScrollController* scrollController_;
  AutoScrollController* autoScroll_;
  DocumentScroller* scroller_;
  QPointer<QAbstractScrollArea> outer_;
  std::unique_ptr<ScrollBarPosition> position_;
  QWidget* textInputHandler_ = nullptr;
  QWidget* gestureHandler_ = nullptr;
  OverlayScrollbar* overlay_ = nullptr;
  bool layersStale_ = true;
  bool correcting_ = false;
  int bottomInset_ = 0;
  int passes_ = 0;
  QRect lastExposed_;
  QRegion lastExposedRegion_;
  // Viewport areas asked to repaint since the last paint or scroll.
  std::vector<QRect> pendingUpdates_;
  QTimer catchUpTimer_;
  // The idle layout of the rest waits for the first painted frame.
  bool idleLayoutAfterPaint_ = false;
  bool placementQueued_ = false;
};

}  // namespace tellwick::editor
