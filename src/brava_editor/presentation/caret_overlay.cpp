/*
 * Places the caret and the selection's leader rectangles from the composer's selection and the
 * document layout. A selection change marks the layer's inputs as changed and asks for layout; the
 * layout pass then computes the rectangles, which the caret paints and the leaders publish through
 * shared links. The blinker only flips visibility and reports it, which repaints the caret's
 * rectangle without a new layout. Both layers hold the composer by reference and take their
 * listeners off it when destroyed, so the composer must outlive them.
 */
#include "brava_editor/presentation/caret_overlay.h"

#include "brava_editor/core/document_affinity.h"

#include <QPainter>
#include <QPainterPath>

namespace tellwick::editor {

CaretBlinker::CaretBlinker(std::unique_ptr<RepeatingTimer> timer, int flashPeriodMs)
    : timer_(timer ? std::move(timer) : std::make_unique<QtRepeatingTimer>()), period_(flashPeriodMs) {}

// Visible comes first, so each start gives a full period of solid caret before the first flip: at
// 500 ms it hides at 500 and returns at 1000. While paused only the flag is set, and unpausing
// starts the timer.
void CaretBlinker::startBlinking() {
  blinking_ = true;
  setVisible(true);
  if (!paused_) timer_->start(period_, [this] { setVisible(!visible_); });
}

void CaretBlinker::stopBlinking() {
  blinking_ = false;
  timer_->stop();
  setVisible(true);
}

// The blinking flag survives a pause; it is what tells the unpausing call whether to start the
// timer again.
void CaretBlinker::setPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  if (!blinking_) return;
  if (paused) {
    timer_->stop();
    setVisible(true);
  } else {
    startBlinking();
  }
}

// Silent when nothing changes, so starting or stopping with the caret already visible causes no
// repaint.
void CaretBlinker::setVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (onChange) onChange();
}

CaretDocumentOverlay::CaretDocumentOverlay(MutableDocumentComposer& composer, CaretStyle style, BlinkTimingMode mode,
                                           std::unique_ptr<RepeatingTimer> timer)
    : composer_(composer), style_(style), mode_(mode), blinker_(std::move(timer)) {
  // A blink repaints only the caret.
  blinker_.onChange = [this] {
    if (const auto rect = caretRect()) repaint(*rect);
  };
  keepDataWhileInputsStay();
  listener_ = composer_.selectionNotifier().addListener([this] { onSelectionChange(); });
  startOrStopBlinking();
}

// The listener captures this overlay, so it must not stay registered after it.
CaretDocumentOverlay::~CaretDocumentOverlay() { composer_.selectionNotifier().removeListener(listener_); }

void CaretDocumentOverlay::startOrStopBlinking() {
  const bool should = composer_.selection().has_value();
  if (should == blinker_.isBlinking()) return;
  if (should) {
    blinker_.startBlinking();
  } else {
    blinker_.stopBlinking();
  }
}

void CaretDocumentOverlay::onSelectionChange() {
  // Solid at once, the blink cycle starting again from visible.
  if (!composer_.selection()) {
    blinker_.stopBlinking();
  } else {
    // Remembered before the stop clears it. Stopping and starting restarts the period, so a caret
    // moved by steady typing does not vanish in mid-move.
    const bool wasBlinking = blinker_.isBlinking();
    blinker_.stopBlinking();
    if (wasBlinking) blinker_.startBlinking();
    startOrStopBlinking();
  }
  // Taken before the inputs are reported changed: this is the old place, which must be painted
  // over as well as the new one.
  const std::optional<QRectF> before = caretRect();
  inputsChanged();
  needsLayout();
  const std::optional<QRectF> after = caretRect();
  if (before) repaint(*before);
  if (after) repaint(*after);
}

void CaretDocumentOverlay::computeLayout(const DocumentLayout* layout, const QSizeF& size) {
  // The layout may move the caret under a selection that stayed (a paragraph
  // given another style): its old place is painted over as well.
  const std::optional<QRectF> before = caretRect();
  DocumentLayoutStatefulLayer::computeLayout(layout, size);
  const std::optional<QRectF> after = caretRect();
  if (before == after) return;
  if (before) repaint(*before);
  if (after) repaint(*after);
}

void CaretDocumentOverlay::setWindowVisible(bool visible) {
  // In timer mode the window's visibility has no effect on the blink.
  if (mode_ == BlinkTimingMode::ticker) blinker_.setPaused(!visible);
}

std::optional<QRectF> CaretDocumentOverlay::computeLayoutDataWithDocumentLayout(const DocumentLayout& layout) const {
  const auto& selection = composer_.selection();
  if (!selection) return std::nullopt;
  // The selection may name a node that has no component in this layout; there is then no caret.
  if (!layout.getComponentByNodeId(selection->extent().nodeId())) return std::nullopt;
  std::optional<QRectF> edge = layout.getEdgeForPosition(selection->extent());
  if (!edge) return std::nullopt;
  // One to the left centres a caret of the default width 2 on the edge. In a layer 300 wide, an
  // edge at 300 gives 299, which the limit below pulls back to 298. A layer of zero width sets no
  // limit.
  QRectF rect = edge->translated(-1, 0);
  const double width = layerSize().width();
  // Kept at least 2 inside the layer's right side.
  if (width > 0 && rect.left() + 2 >= width) rect.moveLeft(width - 2);
  return rect;
}

// Left, top and height come from the layout data, the width from the style, since the edge's own
// width is not the caret's.
std::optional<QRectF> CaretDocumentOverlay::caretRect() const {
  const auto& data = layoutData();
  if (!data) return std::nullopt;
  return QRectF(data->left(), data->top(), style_.width, data->height());
}

bool CaretDocumentOverlay::isCaretShown() const { return caretRect() && blinker_.isVisible(); }

void CaretDocumentOverlay::paint(QPainter& painter, const QRectF& exposed) const {
  const auto rect = caretRect();
  if (!rect || !blinker_.isVisible() || !rect->intersects(exposed)) return;
  if (style_.borderRadius > 0) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(*rect, style_.borderRadius, style_.borderRadius);
    painter.fillPath(path, style_.color);
    painter.restore();
  } else {
    painter.fillRect(*rect, style_.color);
  }
}

SelectionLeadersDocumentLayer::SelectionLeadersDocumentLayer(const MutableDocument& document,
                                                             MutableDocumentComposer& composer, SelectionLayerLinks links,
                                                             bool followed)
    : document_(document), composer_(composer), links_(std::move(links)), followed_(followed) {
  keepDataWhileInputsStay();
  if (!followed_) return;
  listener_ = composer_.selectionNotifier().addListener([this] {
    inputsChanged();
    needsLayout();
  });
}

SelectionLeadersDocumentLayer::~SelectionLeadersDocumentLayer() {
  // Same condition as in the constructor: unfollowed, no listener was ever added.
  if (followed_) composer_.selectionNotifier().removeListener(listener_);
}

void SelectionLeadersDocumentLayer::computeLayout(const DocumentLayout* layout, const QSizeF& size) {
  DocumentLayoutStatefulLayer::computeLayout(layout, size);
  // Without data each leader is reset to none, so followers do not keep reading the place of a
  // selection that is gone.
  const DocumentSelectionLayout data = layoutData().value_or(DocumentSelectionLayout{});
  auto leader = [](const std::optional<QRectF>& rect) -> std::optional<QRectF> {
    if (!rect) return std::nullopt;
    return QRectF(rect->left(), rect->top(), 1, rect->height());
  };
  links_.caretLink->leader = leader(data.caret);
  links_.upstreamLink->leader = leader(data.upstream);
  links_.downstreamLink->leader = leader(data.downstream);
  links_.expandedSelectionBoundsLink->leader = data.expandedSelectionBounds;
}

std::optional<DocumentSelectionLayout> SelectionLeadersDocumentLayer::computeLayoutDataWithDocumentLayout(
    const DocumentLayout& layout) const {
  if (!followed_) return std::nullopt;
  const auto& selection = composer_.selection();
  if (!selection || !layout.getComponentByNodeId(selection->extent().nodeId())) return std::nullopt;
  DocumentSelectionLayout data;
  // Collapsed fills only the caret and expanded only the other three, so the two kinds of leader
  // are not set together.
  if (selection->isCollapsed()) {
    data.caret = layout.getRectForPosition(selection->extent());
    return data;
  }
  // The extent may lie before the base when the user selects backwards; the document's order
  // decides which end is upstream.
  const DocumentPosition upstream =
      InspectDocumentSelection::selectUpstreamPosition(document_, selection->base(), selection->extent());
  const DocumentPosition downstream =
      InspectDocumentSelection::selectDownstreamPosition(document_, selection->base(), selection->extent());
  data.upstream = layout.getRectForPosition(upstream);
  data.downstream = layout.getRectForPosition(downstream);
  data.expandedSelectionBounds = layout.getRectForSelection(selection->base(), selection->extent());
  return data;
}

}  // namespace tellwick::editor
