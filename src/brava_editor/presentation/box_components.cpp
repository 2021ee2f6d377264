/*
 * Answers caret, hit-test and selection questions for blocks that hold no text, and paints two
 * such blocks. Geometry comes from the stored size alone, in coordinates that start at the block's
 * own top left; the origin is added only when painting. A rule must therefore be updated, and an
 * unknown block laid out, before its paint call has a size to work with. Selection state enters
 * through the update, which compares old and new appearance to decide what needs repainting.
 */
#include "brava_editor/presentation/box_components.h"

#include "brava_editor/core/editor_exception.h"
#include "brava_editor/presentation/layout_loggers.h"

#include <QPainter>
#include <QPen>

namespace tellwick::editor {

namespace {

// Throws for null as well as for a foreign type: the cast of a null pointer gives null, and the
// message then says "null".
const UpstreamDownstreamNodePosition& boxPosition(const NodePositionPtr& position) {
  const auto* p = dynamic_cast<const UpstreamDownstreamNodePosition*>(position.get());
  if (!p) {
    throw EditorException(QStringLiteral("Expected nodePosition of type UpstreamDownstreamNodePosition but received: ") +
                          (position ? position->toString() : QStringLiteral("null")));
  }
  return *p;
}

// False for a foreign type or null too, so a caller that must tell those from downstream checks
// the type itself.
bool boxIsUpstream(const NodePositionPtr& position) {
  const auto* p = dynamic_cast<const UpstreamDownstreamNodePosition*>(position.get());
  return p && p->affinity() == TextAffinity::upstream;
}

}  // namespace

bool BoxComponent::isSelected() const {
  const auto* selection =
      selection_ ? dynamic_cast<const UpstreamDownstreamNodeSelection*>(selection_->nodeSelection().get()) : nullptr;
  return selection && !selection->isCollapsed();
}

QColor BoxComponent::selectionTint() const {
  if (!isSelected()) return Qt::transparent;
  QColor tint = selectionColor_;
  // Replaces the colour's own alpha instead of scaling it.
  tint.setAlphaF(0.5);
  return tint;
}

// The result compares what would be painted, not the inputs: a new selection colour on an
// unselected block leaves the tint transparent and answers false.
bool BoxComponent::setSelection(const SelectionAwareViewModelMixin& viewModel, double opacity) {
  const QColor before = selectionTint();
  const double oldOpacity = opacity_;
  selection_ = viewModel.selection;
  selectionColor_ = viewModel.selectionColor;
  opacity_ = opacity;
  return before != selectionTint() || oldOpacity != opacity_;
}

void BoxComponent::paintTint(QPainter& painter, const QPointF& origin) const {
  const QColor tint = selectionTint();
  if (tint.alpha() > 0) painter.fillRect(QRectF(origin, size_), tint);
}

// Only downstream has a place to its left inside the block. Null, from upstream or for a foreign
// position, means there is no move to make here.
NodePositionPtr BoxComponent::movePositionLeft(const NodePositionPtr& position, const std::optional<MovementModifier>&) const {
  if (!dynamic_cast<const UpstreamDownstreamNodePosition*>(position.get()) || boxIsUpstream(position)) return nullptr;
  return UpstreamDownstreamNodePosition::upstream();
}

NodePositionPtr BoxComponent::movePositionRight(const NodePositionPtr& position,
                                                const std::optional<MovementModifier>&) const {
  if (!dynamic_cast<const UpstreamDownstreamNodePosition*>(position.get()) || !boxIsUpstream(position)) return nullptr;
  return UpstreamDownstreamNodePosition::downstream();
}

// Exactly on the middle is downstream here, unlike in getPositionAtOffset: at width 200, x 100
// gives downstream from this method and upstream from that one.
NodePositionPtr BoxComponent::getBeginningPositionNearX(double x) const {
  return x >= size_.width() / 2 ? UpstreamDownstreamNodePosition::downstream() : UpstreamDownstreamNodePosition::upstream();
}

NodePositionPtr BoxComponent::getPositionAtOffset(const QPointF& offset) const {
  // Exactly on the middle is upstream.
  return offset.x() > size_.width() / 2 ? UpstreamDownstreamNodePosition::downstream()
                                        : UpstreamDownstreamNodePosition::upstream();
}

// The centre of the half that belongs to the position: at width 200, x is 50 for upstream and 150
// for downstream. For a non-zero width, getPositionAtOffset maps each point back to the same
// position.
QPointF BoxComponent::getOffsetForPosition(const NodePositionPtr& position) const {
  const bool upstream = boxPosition(position).affinity() == TextAffinity::upstream;
  return QPointF(size_.width() * (upstream ? 0.25 : 0.75), size_.height() / 2);
}

QRectF BoxComponent::getRectForPosition(const NodePositionPtr& position) const {
  // Called for its check alone: both positions share the whole box, but one of another type must
  // still throw.
  boxPosition(position);
  return QRectF(QPointF(0, 0), size_);
}

QRectF BoxComponent::getRectForSelection(const NodePositionPtr& base, const NodePositionPtr& extent) const {
  boxPosition(base);
  boxPosition(extent);
  return QRectF(QPointF(0, 0), size_);
}

// A zero-width line of full height, at the left side for upstream and the right side for
// downstream.
QRectF BoxComponent::getEdgeForPosition(const NodePositionPtr& position) const {
  const bool upstream = boxPosition(position).affinity() == TextAffinity::upstream;
  return QRectF(upstream ? 0 : size_.width(), 0, 0, size_.height());
}

QRectF HorizontalRuleComponent::update(const HorizontalRuleComponentViewModel& viewModel, double width) {
  const QSizeF old = size_;
  const bool changed = setSelection(viewModel, viewModel.opacity);
  size_ = QSizeF(width, kHeight);
  // The area to repaint, in block coordinates, empty when nothing changed. Uniting both sizes also
  // covers what a shrinking block leaves: from width 500 to 300 it is still 500 wide.
  return changed || old != size_ ? QRectF(QPointF(0, 0), size_).united(QRectF(QPointF(0, 0), old)) : QRectF();
}

void HorizontalRuleComponent::paint(QPainter& painter, const QPointF& origin) const {
  painter.save();
  // Multiplied into the painter's current opacity, so an outer fade still counts. The tint is
  // painted after the restore and is not dimmed by the block's opacity.
  painter.setOpacity(painter.opacity() * opacity_);
  // With a height of 16 the line starts 7.5 below the top and ends at 8.5.
  painter.fillRect(QRectF(origin.x(), origin.y() + (kHeight - 1) / 2, size_.width(), 1), QColor::fromRgba(0xFF9E9E9E));
  painter.restore();
  paintTint(painter, origin);
}

UnknownComponent::UnknownComponent(const SingleColumnLayoutComponentViewModel& viewModel) {
  const Logger& log = editorLayoutLog();
  if (log.isLoggable(Level::WARNING)) {
    log.warning(QStringLiteral("Building component widget for unknown component: ") + viewModel.typeName() +
                QStringLiteral(" (") + viewModel.nodeId + QLatin1Char(')'));
  }
}

QSizeF UnknownComponent::layout(double width) {
  size_ = QSizeF(width, kHeight);
  return size_;
}

void UnknownComponent::paint(QPainter& painter, const QPointF& origin) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor::fromRgba(0xFF455A64), 2));
  const QRectF box(origin, size_);
  // The 2-wide pen straddles the outline, so an inset of 1 keeps the stroke within the box.
  const QRectF inner = box.adjusted(1, 1, -1, -1);
  painter.drawRect(inner);
  painter.drawLine(inner.topLeft(), inner.bottomRight());
  painter.drawLine(inner.topRight(), inner.bottomLeft());
  painter.restore();
}

}  // namespace tellwick::editor
