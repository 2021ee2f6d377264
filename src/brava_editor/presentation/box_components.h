#pragma once

// Blocks without text: two caret positions, upstream (before) and
// downstream (after). A box answers the geometry questions of any block
// from its laid-out size, and tints itself while a selection covers it.

#include "brava_editor/core/document_layout.h"
#include "brava_editor/presentation/view_models.h"

#include <QColor>
#include <QSizeF>

class QPainter;

namespace tellwick::editor {

class BoxComponent : public DocumentComponent {
 public:
  QSizeF size() const { return size_; }
  // Selected when the selection is set and not collapsed.
  bool isSelected() const;
  // The fill over the block: the selection colour at alpha 0.5 while selected.
  QColor selectionTint() const;

  bool isVisualSelectionSupported() const override { return isVisuallySelectable_; }
  NodePositionPtr movePositionLeft(const NodePositionPtr& position,
                                   const std::optional<MovementModifier>& modifier = std::nullopt) const override;
  NodePositionPtr movePositionRight(const NodePositionPtr& position,
                                    const std::optional<MovementModifier>& modifier = std::nullopt) const override;
  NodePositionPtr movePositionUp(const NodePositionPtr&) const override { return nullptr; }
  NodePositionPtr movePositionDown(const NodePositionPtr&) const override { return nullptr; }
  NodePositionPtr getBeginningPosition() const override { return UpstreamDownstreamNodePosition::upstream(); }
  NodePositionPtr getEndPosition() const override { return UpstreamDownstreamNodePosition::downstream(); }
  NodePositionPtr getBeginningPositionNearX(double x) const override;
  NodePositionPtr getEndPositionNearX(double x) const override { return getBeginningPositionNearX(x); }
  NodePositionPtr getPositionAtOffset(const QPointF& offset) const override;
  QPointF getOffsetForPosition(const NodePositionPtr& position) const override;
  QRectF getRectForPosition(const NodePositionPtr& position) const override;
  QRectF getRectForSelection(const NodePositionPtr& base, const NodePositionPtr& extent) const override;
  QRectF getEdgeForPosition(const NodePositionPtr& position) const override;

 protected:
  // Takes the block's selection share and colour; answers whether the tint changed.
  bool setSelection(const SelectionAwareViewModelMixin& viewModel, double opacity);
  void paintTint(QPainter& painter, const QPointF& origin) const;

  QSizeF size_{0, 0};
  bool isVisuallySelectable_ = true;
  double opacity_ = 1.0;
  std::optional<DocumentNodeSelection> selection_;
  QColor selectionColor_ = Qt::transparent;
};

// A grey line 1 thick across the width, centred in a 16-high box.
class HorizontalRuleComponent final : public BoxComponent {
 public:
  static constexpr double kHeight = 16;
  QRectF update(const HorizontalRuleComponentViewModel& viewModel, double width);
  void paint(QPainter& painter, const QPointF& origin) const;
};

// Stands in for a node no other builder draws: 100 high, a crossed box.
// It is no document component: the caret skips it.
class UnknownComponent {
 public:
  static constexpr double kHeight = 100;
  // Logs the warning naming the view model, as every build does.
  explicit UnknownComponent(const SingleColumnLayoutComponentViewModel& viewModel);
  QSizeF layout(double width);
  void paint(QPainter& painter, const QPointF& origin) const;

 private:
  QSizeF size_{0, 0};
};

}  // namespace tellwick::editor
