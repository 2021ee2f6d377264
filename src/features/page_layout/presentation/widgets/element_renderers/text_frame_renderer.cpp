/*
 * Lays out a frame's text inside border and padding, and marks the frame when the text is higher
 * than its room. The constructor takes a ready layout or builds one from the element's content,
 * then compares its height with the space. Box and text are painted as content; the mark and the
 * dashed outline of a bare box are adornments, so a caller can leave them out. The layout is
 * shared and const, so laidText() can hand it out and it can outlive the view.
 */
#include "features/page_layout/presentation/widgets/element_renderers/text_frame_renderer.h"

#include <QPainter>
#include <algorithm>

#include "features/page_layout/domain/entities/layout_content.h"
#include "features/page_layout/presentation/widgets/element_renderers/frame_box.h"
#include "features/page_layout/presentation/widgets/element_renderers/overset_indicator.h"
#include "features/page_layout/presentation/widgets/element_renderers/render_text.h"

namespace tellwick::page_layout {

namespace {

class TextFrameView final : public ElementView {
 public:
  TextFrameView(const LayoutElement& element, const ElementViewInputs& inputs) : size_(inputs.size) {
    box_ = FrameBox::of(element);
    const double inset = box_.inset();
    const QRectF content = QRectF(QPointF(0, 0), size_).adjusted(inset, inset, -inset, -inset);
    const double padding = paintable(element.padding());
    inner_ = content.adjusted(padding, padding, -padding, -padding);
    const QString text = TextFrameRenderer::extractText(element.contentJson);
    const QColor color = element.textColorHex() ? colorFromArgbHex(*element.textColorHex()) : QColor(Qt::black);
    const QFont font = layoutFont(inputs.textStyle.fontFamily, inputs.textStyle.fontSize);
    // One layout serves the text shown and the overset check: both are at
    // the room inside the padding.
    const double availableWidth = content.width() - 2 * padding;
    const double availableHeight = content.height() - 2 * padding;
    // A ready layout is used as it stands: the element's text, colour, font and width are not
    // compared with it, so the caller must pass one that matches.
    if (inputs.laidText) {
      text_ = inputs.laidText;
    } else if (!text.isEmpty() && availableWidth > 0) {
      text_ = std::make_shared<const RenderText>(
          text, font, color, availableWidth,
          RenderTextOptions{.alignment = TextFrameRenderer::textAlignment(element.textAlignment())});
    }
    // In a frame 100 high with a border of 2 and padding of 8 the room is 80: text 80 high fits,
    // 81 gets the mark. With no height at all there is no mark.
    if (text_ && !text_->isEmpty() && availableHeight > 0 && text_->height() > availableHeight) {
      mark_.emplace();
      // Placed from the border's inner edge, not the padding's, so with enough padding it stays
      // clear of the text. If the content ends at 98, the mark runs from 84 to 96.
      markRect_ = QRectF(content.right() - 2 - OversetIndicator::kSize, content.bottom() - 2 - OversetIndicator::kSize,
                         OversetIndicator::kSize, OversetIndicator::kSize);
    }
  }

  void paint(QPainter& painter, LayoutElementLayers layers) const override {
    if (layers & LayoutElementLayer::content) {
      box_.paint(painter, size_);
      if (text_ && !text_->isEmpty() && !inner_.isEmpty()) {
        painter.save();
        // Overset text is laid out in full, so the clip is what hides the lines below the room.
        painter.setClipRect(inner_, Qt::IntersectClip);
        text_->paint(painter, inner_.topLeft());
        painter.restore();
      }
    }
    if (layers & LayoutElementLayer::adornments) {
      if (box_.bare()) paintBareOutline(painter, size_);
      if (mark_) mark_->paint(painter, markRect_);
    }
  }

  // Set exactly when the constructor found the text too high, whichever layers are painted.
  std::optional<QRectF> oversetMarkRect() const override {
    return mark_ ? std::optional<QRectF>(markRect_) : std::nullopt;
  }
  std::shared_ptr<const RenderText> laidText() const override { return text_; }

 private:
  QSizeF size_;
  FrameBox box_;
  QRectF inner_;
  std::shared_ptr<const RenderText> text_;
  std::optional<OversetIndicator> mark_;
  QRectF markRect_;
};

}  // namespace

std::unique_ptr<ElementView> TextFrameRenderer::layout(const LayoutElement& element, const ElementViewInputs& inputs) {
  return std::make_unique<TextFrameView>(element, inputs);
}

QString TextFrameRenderer::extractText(const std::optional<QString>& contentJson) {
  return extractFrameText(contentJson);
}

// Both spellings of justified are accepted, and an unknown or empty value falls back to left.
Qt::Alignment TextFrameRenderer::textAlignment(const QString& value) {
  if (value == QLatin1String("center")) return Qt::AlignHCenter;
  if (value == QLatin1String("right")) return Qt::AlignRight;
  if (value == QLatin1String("justified") || value == QLatin1String("justify")) return Qt::AlignJustify;
  return Qt::AlignLeft;
}

}  // namespace tellwick::page_layout
