#include "brava_editor/presentation/paragraph_component.h"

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
  const double textWidth = std::max(kMinimumTextWidth, room - indent);
  const bool rtl = values.textDirection == TextDirection::rtl;
  const QPointF origin(inset + (rtl ? 0 : indent), inset);
  const bool moved = origin != textOrigin_;
  const QSizeF oldSize = size_;
  QRectF dirty = text_.update(values, textWidth).translated(origin);
  textOrigin_ = origin;
  size_ = QSizeF(width, text_.size().height() + 2 * inset);
  if (moved || size_ != oldSize) dirty = dirty.united(QRectF(QPointF(0, 0), size_)).united(QRectF(QPointF(0, 0), oldSize));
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
  values.textAlign = TextAlignment::left;
  values.textDirection = TextDirection::ltr;
  const double indent = defaultParagraphIndentCalculator(values.textStyleBuilder({}), viewModel.indent);
  const bool decorationChanged = viewModel.backgroundColor != background_ || !(viewModel.borderRadius == radius_);
  background_ = viewModel.backgroundColor;
  radius_ = viewModel.borderRadius;
  QRectF dirty = placeText(values, width, indent, kBlockquotePadding);
  if (decorationChanged) dirty = QRectF(QPointF(0, 0), size_);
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

}  // namespace tellwick::editor
