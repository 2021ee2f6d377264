#pragma once

// Components that draw something around one text component (an indent, a
// blockquote's box) and answer every geometry question as the text does,
// with offsets moved between their coordinates and the text's.

#include "brava_editor/presentation/text_component.h"

namespace tellwick::editor {

// Font size (16 when none) × 0.6 × 4 per level; a negative level counts as 0.
double defaultParagraphIndentCalculator(const TextStyle& textStyle, int indent);

class ProxyTextComponent : public DocumentComponent, public TextComposable {
 public:
  const TextComponent& text() const { return text_; }
  // Where the text's top-left corner lies in this component.
  QPointF textOrigin() const { return textOrigin_; }
  QSizeF size() const { return size_; }
  bool releaseShaping() { return text_.releaseShaping(); }
  // The last update's area in pieces, as the text told them; empty: the whole area.
  const std::vector<QRectF>& repaintParts() const { return repaintParts_; }

  bool isVisualSelectionSupported() const override { return text_.isVisualSelectionSupported(); }
  bool isRightToLeft() const override { return text_.isRightToLeft(); }
  NodePositionPtr movePositionLeft(const NodePositionPtr& position,
                                   const std::optional<MovementModifier>& modifier = std::nullopt) const override {
    return text_.movePositionLeft(position, modifier);
  }
  NodePositionPtr movePositionRight(const NodePositionPtr& position,
                                    const std::optional<MovementModifier>& modifier = std::nullopt) const override {
    return text_.movePositionRight(position, modifier);
  }
  NodePositionPtr movePositionUp(const NodePositionPtr& position) const override { return text_.movePositionUp(position); }
  NodePositionPtr movePositionDown(const NodePositionPtr& position) const override {
    return text_.movePositionDown(position);
  }
  NodePositionPtr getBeginningPosition() const override { return text_.getBeginningPosition(); }
  NodePositionPtr getEndPosition() const override { return text_.getEndPosition(); }
  NodePositionPtr getBeginningPositionNearX(double x) const override {
    return text_.getBeginningPositionNearX(x - textOrigin_.x());
  }
  NodePositionPtr getEndPositionNearX(double x) const override { return text_.getEndPositionNearX(x - textOrigin_.x()); }
  NodePositionPtr getPositionAtOffset(const QPointF& offset) const override {
    return text_.getPositionAtOffset(offset - textOrigin_);
  }
  QPointF getOffsetForPosition(const NodePositionPtr& position) const override {
    return text_.getOffsetForPosition(position) + textOrigin_;
  }
  QRectF getRectForPosition(const NodePositionPtr& position) const override {
    return text_.getRectForPosition(position).translated(textOrigin_);
  }
  QRectF getRectForSelection(const NodePositionPtr& base, const NodePositionPtr& extent) const override {
    return text_.getRectForSelection(base, extent).translated(textOrigin_);
  }
  QRectF getEdgeForPosition(const NodePositionPtr& position) const override {
    return text_.getEdgeForPosition(position).translated(textOrigin_);
  }

  TextNodeSelection getWordSelectionAt(const TextNodePosition& position) const override {
    return text_.getWordSelectionAt(position);
  }
  TextNodeSelection getContiguousTextSelectionAt(const TextNodePosition& position) const override {
    return text_.getContiguousTextSelectionAt(position);
  }
  TextNodePosition getPositionAtStartOfLine(const TextNodePosition& position) const override {
    return text_.getPositionAtStartOfLine(position);
  }
  TextNodePosition getPositionAtEndOfLine(const TextNodePosition& position) const override {
    return text_.getPositionAtEndOfLine(position);
  }
  QString getAllText() const override { return text_.getAllText(); }

 protected:
  // Lays the text out `leading` from the start edge and `inset` inside on
  // every side; answers the dirty area in this component's coordinates.
  QRectF placeText(const TextComponentValues& values, double width, double leading, double inset);

  TextComponent text_;
  QPointF textOrigin_;
  QSizeF size_{0, 0};
  std::vector<QRectF> repaintParts_;
};

class ParagraphComponent final : public ProxyTextComponent {
 public:
  // The view model's text, indented by its level; the text keeps at least
  // 48 of width.
  QRectF update(const ParagraphComponentViewModel& viewModel, double width);
  void paint(QPainter& painter, const QPointF& origin, const QRectF& exposed) const;
};

class BlockquoteComponent final : public ProxyTextComponent {
 public:
  // 16 of padding on every side, the background and corners of the view
  // model; the text is left-aligned and left-to-right.
  QRectF update(const BlockquoteComponentViewModel& viewModel, double width);
  void paint(QPainter& painter, const QPointF& origin, const QRectF& exposed) const;

 private:
  QColor background_ = Qt::transparent;
  BorderRadius radius_;
};

// Font size (16 when none) × 0.6 × 4 × (level + 1): the marker column's width.
double defaultListItemIndentCalculator(const TextStyle& textStyle, int indent);

// A list item: its marker (a dot, or the number and a full stop) in a column
// as wide as its indent, and its text to the side of it.
class ListItemComponent final : public ProxyTextComponent {
 public:
  QRectF update(const ListItemComponentViewModel& viewModel, double width);
  void paint(QPainter& painter, const QPointF& origin, const QRectF& exposed) const;

  // The marker column in this component's coordinates.
  QRectF markerColumn() const;
  // An ordered item's numeral text ("3."); empty for a dot.
  const QString& numeralText() const { return numeral_; }
  // Where the numeral is drawn: right-aligned 5 before the column's inner
  // edge on one line, overflowing outward when wider than the column.
  QRectF numeralRect() const;
  // Where the dot is drawn.
  QRectF dotRect() const;

 private:
  bool ordered_ = false;
  bool rtl_ = false;
  ListItemDotStyle dot_;
  QString numeral_;
  TextStyle baseStyle_;
  double columnWidth_ = 0;
  double firstLineHeight_ = 0;
};

}  // namespace tellwick::editor
