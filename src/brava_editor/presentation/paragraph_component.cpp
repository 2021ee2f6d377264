/*
 * Lays out and paints text blocks with an indent, a padded box or a list marker around a single
 * text. Each update derives its margins from the view model and hands them to placeText, which
 * positions the text and works out the area to repaint; the quote and the list item widen that
 * area when their decoration changed. Painting reads the origin, size and marker fields stored on
 * the way, so an update has to come first.
 */
#include "brava_editor/presentation/paragraph_component.h"

#include "brava_editor/presentation/list_numerals.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace tellwick::editor {

namespace {
constexpr double kMinimumTextWidth = 48;
constexpr double kBlockquotePadding = 16;
}  // namespace

double defaultParagraphIndentCalculator(const TextStyle& textStyle, int indent) {
  return textStyle.fontSize.value_or(16.0) * 0.6 * 4 * std::max(0, indent);
}

QRectF ProxyTextComponent::placeText(const TextComponentValues& values, double width, double leading, double inset) {
  const double room = std::max(0.0, width - 2 * inset);
  // An indent so deep that the text would have no room gives way.
  const double indent = std::clamp(leading, 0.0, std::max(0.0, room - kMinimumTextWidth));
  // With width 100, leading 76.8 and no inset, the indent is cut to 52 and the text keeps 48. With
  // width 30 the indent drops to 0 and the text is still laid out 48 wide, past the component's
  // edge.
  const double textWidth = std::max(kMinimumTextWidth, room - indent);
  const bool rtl = values.textDirection == TextDirection::rtl;
  // Right-to-left text starts at the inset too: its narrower width leaves the indent free on the
  // right.
  const QPointF origin(inset + (rtl ? 0 : indent), inset);
  // Compared before textOrigin_ and size_ are overwritten below, as the old geometry decides how
  // much to repaint.
  const bool moved = origin != textOrigin_;
  const QSizeF oldSize = size_;
  QRectF dirty = text_.update(values, textWidth).translated(origin);
  textOrigin_ = origin;
  size_ = QSizeF(width, text_.size().height() + 2 * inset);
  repaintParts_.clear();
  // The text's own pieces suffice only while nothing around it shifts; otherwise the list stays
  // empty, which stands for the whole dirty area.
  if (!moved && size_ == oldSize) {
    for (const QRectF& part : text_.repaintParts()) repaintParts_.push_back(part.translated(origin));
  }
  if (moved || size_.width() != oldSize.width()) {
    dirty = dirty.united(QRectF(QPointF(0, 0), size_)).united(QRectF(QPointF(0, 0), oldSize));
  } else if (size_.height() != oldSize.height()) {
    // Only the height changed: the text told which of its lines did, and
    // the band between the two bottoms is new or gone.
    const double shorter = std::min(size_.height(), oldSize.height());
    const double taller = std::max(size_.height(), oldSize.height());
    // Starts one inset above the shorter bottom because the bottom padding moves as well: heights
    // 60 and 80 with inset 16 give a band from 44 to 80.
    dirty = dirty.united(QRectF(0, shorter - inset, width, taller - shorter + inset));
  }
  return dirty;
}

QRectF ParagraphComponent::update(const ParagraphComponentViewModel& viewModel, double width) {
  const TextComponentValues values = TextComponentValues::fromViewModel(viewModel, viewModel.blockType);
  const double indent = defaultParagraphIndentCalculator(values.textStyleBuilder({}), viewModel.indent);
  return placeText(values, width, indent, 0);
}

void ParagraphComponent::paint(QPainter& painter, const QPointF& origin, const QRectF& exposed) const {
  text_.paint(painter, origin + textOrigin_, exposed.translated(-textOrigin_));
}

QRectF BlockquoteComponent::update(const BlockquoteComponentViewModel& viewModel, double width) {
  TextComponentValues values = TextComponentValues::fromViewModel(viewModel);
  // A quote follows its paragraph's direction (right-to-left quotes start at the right).
  values.textAlign = values.textDirection == TextDirection::rtl ? TextAlignment::right : TextAlignment::left;
  const double indent = defaultParagraphIndentCalculator(values.textStyleBuilder({}), viewModel.indent);
  const bool decorationChanged = viewModel.backgroundColor != background_ || !(viewModel.borderRadius == radius_);
  background_ = viewModel.backgroundColor;
  radius_ = viewModel.borderRadius;
  const QSizeF oldSize = size_;
  QRectF dirty = placeText(values, width, indent, kBlockquotePadding);
  // The ground's rounded corners go with its bottom.
  if (decorationChanged || size_ != oldSize) {
    dirty = QRectF(QPointF(0, 0), size_).united(QRectF(QPointF(0, 0), oldSize));
    // After a change of decoration alone placeText may have listed text pieces, which would leave
    // the rest of the box unpainted.
    repaintParts_.clear();
  }
  return dirty;
}

void BlockquoteComponent::paint(QPainter& painter, const QPointF& origin, const QRectF& exposed) const {
  if (background_.alpha() > 0) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, radius_.radius > 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background_);
    painter.drawRoundedRect(QRectF(origin, size_), radius_.radius, radius_.radius);
    painter.restore();
  }
  text_.paint(painter, origin + textOrigin_, exposed.translated(-textOrigin_));
}

double defaultListItemIndentCalculator(const TextStyle& textStyle, int indent) {
  // The extra level gives top-level items a marker column: font size 16 gives 38.4 at level 0 and
  // 76.8 at level 1.
  return textStyle.fontSize.value_or(16.0) * 0.6 * 4 * (std::max(0, indent) + 1);
}

QRectF ListItemComponent::update(const ListItemComponentViewModel& viewModel, double width) {
  const TextComponentValues values = TextComponentValues::fromViewModel(viewModel);
  // The marker takes the style of the item's first character; an empty item has none to ask, so it
  // uses the empty set.
  const AttributionSet first = viewModel.text.isEmpty() ? AttributionSet() : viewModel.text.getAllAttributionsAt(0);
  const auto* orderedItem = dynamic_cast<const OrderedListItemComponentViewModel*>(&viewModel);
  const auto* unorderedItem = dynamic_cast<const UnorderedListItemComponentViewModel*>(&viewModel);
  const TextStyle base = values.textStyleBuilder(first);
  const QString numeral =
      orderedItem ? listItemNumeral(orderedItem->ordinalValue, orderedItem->numeralStyle) + QLatin1Char('.') : QString();
  // Compared with the previous update before the fields change. A switch between dot and number
  // shows up here as well, since a dot's numeral is empty.
  const bool markerChanged = numeral != numeral_ || !(base == baseStyle_) ||
                             (unorderedItem && !(unorderedItem->dotStyle == dot_));
  ordered_ = orderedItem != nullptr;
  rtl_ = values.textDirection == TextDirection::rtl;
  if (unorderedItem) dot_ = unorderedItem->dotStyle;
  numeral_ = numeral;
  baseStyle_ = base;
  const double lineFactor = base.lineHeight.value_or(ordered_ ? 1.0 : 1.25);
  firstLineHeight_ = base.fontSize.value_or(16.0) * lineFactor;
  columnWidth_ = defaultListItemIndentCalculator(base, viewModel.indent);
  QRectF dirty = placeText(values, width, columnWidth_, 0);
  if (markerChanged) {
    // markerColumn and numeralRect read the fields set above and the origin and size from
    // placeText, so they can only be asked now.
    dirty = dirty.united(markerColumn().united(numeralRect()));
    repaintParts_.clear();
  }
  return dirty;
}

QRectF ListItemComponent::markerColumn() const {
  // Left to right, the column is measured back from the text, so the marker stays beside it when
  // placeText trims the indent.
  const double x = rtl_ ? size_.width() - columnWidth_ : textOrigin_.x() - columnWidth_;
  return QRectF(x, 0, columnWidth_, firstLineHeight_);
}

QRectF ListItemComponent::numeralRect() const {
  if (!ordered_) return {};
  const QRectF column = markerColumn();
  const double textWidth = QFontMetricsF(baseStyle_.toFont()).horizontalAdvance(numeral_);
  // Right-aligned against the text side; a wide numeral runs out of the column.
  const double edge = rtl_ ? column.left() + 5 : column.right() - 5;
  return rtl_ ? QRectF(edge, 0, textWidth, firstLineHeight_) : QRectF(edge - textWidth, 0, textWidth, firstLineHeight_);
}

QRectF ListItemComponent::dotRect() const {
  if (ordered_) return {};
  const QRectF column = markerColumn();
  const double w = dot_.size.width();
  const double h = dot_.size.height();
  const double x = rtl_ ? column.left() + 10 : column.right() - 10 - w;
  // Centred on the first line only: a line height of 20 and a dot 4 high give a top of 8.
  return QRectF(x, (firstLineHeight_ - h) / 2, w, h);
}

void ListItemComponent::paint(QPainter& painter, const QPointF& origin, const QRectF& exposed) const {
  const QColor color = baseStyle_.color.value_or(QColor(Qt::black));
  // The numeral's rect is added because it can run out of the column; for a dot it is empty and
  // leaves the column as it is.
  if (markerColumn().united(numeralRect()).intersects(exposed)) {
    painter.save();
    if (ordered_) {
      painter.setFont(baseStyle_.toFont());
      painter.setPen(color);
      painter.drawText(numeralRect().translated(origin), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip |
                                                              Qt::TextSingleLine, numeral_);
    } else {
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(dot_.color.value_or(color));
      const QRectF dot = dotRect().translated(origin);
      if (dot_.shape == BoxShape::circle) {
        painter.drawEllipse(dot);
      } else {
        painter.drawRect(dot);
      }
    }
    painter.restore();
  }
  text_.paint(painter, origin + textOrigin_, exposed.translated(-textOrigin_));
}

}  // namespace tellwick::editor
