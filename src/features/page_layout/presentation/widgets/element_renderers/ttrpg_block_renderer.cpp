/*
 * Lays a tabletop block out once and hands back a view that can be painted many times. The layout
 * step parses the element's stored content and chooses between the full card and a placeholder.
 * Both views do their measuring in the constructor, from the size in the inputs, and keep
 * positions relative to the element's own corner. Painting therefore only draws what was stored,
 * and does nothing unless the content layer is asked for.
 */
#include "features/page_layout/presentation/widgets/element_renderers/ttrpg_block_renderer.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <vector>

#include "features/page_layout/presentation/widgets/element_renderers/frame_box.h"
#include "features/page_layout/presentation/widgets/element_renderers/render_text.h"

namespace tellwick::page_layout {

namespace {

// Values start this far right of the body's left edge, whatever the label's own width. A body 200
// wide leaves 128 for the value.
constexpr double kTtrpgLabelColumn = 72;
constexpr double kTtrpgRowGap = 2.5;
constexpr double kTtrpgSectionGap = 4;

// Rounds only the two upper corners, so the bar meets the body with a straight edge. The radius is
// capped at half the width and the full height: 30 on a bar 200 by 20 becomes 20. Without the cap
// the arcs would overlap or run below the bar.
QPainterPath ttrpgRoundedTop(const QRectF& r, double radius) {
  QPainterPath path;
  const double rr = std::min({radius, r.width() / 2, r.height()});
  if (rr <= 0) {
    path.addRect(r);
    return path;
  }
  path.moveTo(r.left(), r.bottom());
  path.lineTo(r.left(), r.top() + rr);
  // Qt counts arc angles counter-clockwise from three o'clock, so starting at 180 with a sweep of
  // -90 runs clockwise from the left side to the top.
  path.arcTo(QRectF(r.left(), r.top(), 2 * rr, 2 * rr), 180, -90);
  path.lineTo(r.right() - rr, r.top());
  path.arcTo(QRectF(r.right() - 2 * rr, r.top(), 2 * rr, 2 * rr), 90, -90);
  path.lineTo(r.right(), r.bottom());
  path.closeSubpath();
  return path;
}

// Shown when the content does not parse. It honours the element's fill and border colours, but a
// border width or radius of zero falls back to 1 and 6, so the box stays visible.
class TtrpgPlaceholderView final : public ElementView {
 public:
  TtrpgPlaceholderView(const LayoutElement& element, const ElementViewInputs& inputs) : size_(inputs.size) {
    box_.fill = element.fillColorHex() ? colorFromArgbHex(*element.fillColorHex()) : QColor::fromRgba(0xFFFFF8E1);
    box_.border =
        element.borderColorHex() ? colorFromArgbHex(*element.borderColorHex()) : QColor::fromRgba(0xFFA1887F);
    const double width = paintable(element.borderWidth());
    box_.borderWidth = width > 0 ? width : 1;
    const double radius = paintable(element.cornerRadius());
    box_.radius = radius > 0 ? radius : 6;
    label_ = RenderText(QStringLiteral("TTRPG Block"), layoutFont(std::nullopt, 10), QColor::fromRgba(0xFF795548),
                        size_.width(), RenderTextOptions{.alignment = Qt::AlignHCenter, .wrap = false});
  }

  void paint(QPainter& painter, LayoutElementLayers layers) const override {
    if (!(layers & LayoutElementLayer::content)) return;
    box_.paint(painter, size_);
    painter.save();
    painter.setClipPath(box_.outline(size_), Qt::IntersectClip);
    // The x is 0 because the label was laid out centred across the full width; only the vertical
    // centring is left to do here.
    label_.paint(painter, QPointF(0, (size_.height() - label_.height()) / 2));
    painter.restore();
  }

 private:
  QSizeF size_;
  FrameBox box_;
  RenderText label_;
};

// The full card. Its constructor works from the top down, since the body can start only where the
// measured title bar ends.
class TtrpgBlockView final : public ElementView {
 public:
  TtrpgBlockView(const LayoutElement& element, const TtrpgBlockContent& content, const ElementViewInputs& inputs)
      : size_(inputs.size) {
    const QColor accent = TtrpgBlockRenderer::accentColor(content, element);
    box_.fill = element.fillColorHex() ? std::optional<QColor>(colorFromArgbHex(*element.fillColorHex())) : std::nullopt;
    const double radius = paintable(element.cornerRadius());
    box_.radius = radius > 0 ? radius : 6;
    const double ownWidth = paintable(element.borderWidth());
    // The element's own border needs both a colour and a positive width. With either missing, the
    // card gets a 1.5 border in the accent colour.
    if (element.borderColorHex() && ownWidth > 0) {
      box_.border = colorFromArgbHex(*element.borderColorHex());
      box_.borderWidth = ownWidth;
    } else {
      box_.border = accent;
      box_.borderWidth = 1.5;
    }
    accent_ = accent;
    const double inset = box_.inset();
    const QRectF content_area = QRectF(QPointF(0, 0), size_).adjusted(inset, inset, -inset, -inset);
    const double padding = paintable(element.padding());
    const QColor text = element.textColorHex() ? colorFromArgbHex(*element.textColorHex()) : QColor(Qt::black);

    // Title bar.
    barRadius_ = std::clamp(box_.radius - box_.borderWidth / 2, 0.0, 100.0);
    const double barInner = content_area.width() - 2 * padding;
    // The bar grows with its text. With padding 10, a title 16 high and a subtitle 12 high, y runs
    // 6, 22, 35.5 and ends at 41.5. With neither text the bar is still 12 high.
    double y = 0.6 * padding;
    if (!content.title.isEmpty()) {
      title_ = RenderText(content.title, layoutFont(std::nullopt, 13, 700), Qt::white, barInner,
                          RenderTextOptions{.wrap = false});
      titleAt_ = QPointF(content_area.left() + padding, content_area.top() + y);
      y += title_.height();
    }
    if (!content.subtitle.isEmpty()) {
      if (!title_.isEmpty()) y += 1.5;
      subtitle_ = RenderText(content.subtitle, layoutFont(std::nullopt, 9.5), QColor(255, 255, 255, 220), barInner,
                             RenderTextOptions{.wrap = false});
      subtitleAt_ = QPointF(content_area.left() + padding, content_area.top() + y);
      y += subtitle_.height();
    }
    y += 0.6 * padding;
    bar_ = QRectF(content_area.left(), content_area.top(), content_area.width(), y);

    // Body.
    body_ = QRectF(content_area.left() + padding, bar_.bottom() + padding, content_area.width() - 2 * padding,
                   content_area.bottom() - bar_.bottom() - 2 * padding);
    // The body's width or height can reach zero or less when the bar and padding use up the card.
    // Layout carries on regardless, and paint skips the body then.
    const double width = body_.width();
    double by = body_.top();
    for (const TtrpgAttribute& a : content.attributes) {
      Row row;
      row.label = RenderText(a.label, layoutFont(std::nullopt, 9, 700), text, kTtrpgLabelColumn);
      // The floor of 1 keeps the wrap width positive on a card narrower than the label column.
      row.value = RenderText(a.value, layoutFont(std::nullopt, 9), text, std::max(1.0, width - kTtrpgLabelColumn));
      row.at = QPointF(body_.left(), by);
      by += std::max({row.label.height(), row.value.height(), fontLineHeight(layoutFont(std::nullopt, 9))}) + kTtrpgRowGap;
      rows_.push_back(std::move(row));
    }
    if (!content.body.isEmpty()) {
      if (!rows_.empty()) by += kTtrpgSectionGap;
      bodyText_ = RenderText(content.body, layoutFont(std::nullopt, 9), text, width, RenderTextOptions{.lineHeight = 1.35});
      bodyAt_ = QPointF(body_.left(), by);
      by += bodyText_.height();
    }
    if (!content.footerText.isEmpty()) {
      by += kTtrpgSectionGap;
      // The footer follows the text above it and is not pinned to the card's bottom edge. Its rule
      // is 0.5 thick, with the text 3 below that.
      footerRuleY_ = by;
      footer_ = RenderText(content.footerText, layoutFont(std::nullopt, 8, QFont::Normal, true),
                           QColor::fromRgba(0xFF757575), width);
      footerAt_ = QPointF(body_.left(), by + 0.5 + 3);
    }
  }

  void paint(QPainter& painter, LayoutElementLayers layers) const override {
    if (!(layers & LayoutElementLayer::content)) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (box_.fill) painter.fillPath(box_.outline(size_), *box_.fill);
    // Keeps the title bar and unwrapped titles inside the card's rounded outline.
    painter.setClipPath(box_.outline(size_), Qt::IntersectClip);
    painter.fillPath(ttrpgRoundedTop(bar_, barRadius_), accent_);
    title_.paint(painter, titleAt_);
    subtitle_.paint(painter, subtitleAt_);
    if (body_.width() > 0 && body_.height() > 0) {
      painter.save();
      // A second, tighter clip for the body alone: rows that do not fit are cut at the padding.
      // The inner save and restore lift it again.
      painter.setClipRect(body_, Qt::IntersectClip);
      for (const Row& row : rows_) {
        row.label.paint(painter, row.at);
        row.value.paint(painter, row.at + QPointF(kTtrpgLabelColumn, 0));
      }
      bodyText_.paint(painter, bodyAt_);
      if (!footer_.isEmpty()) {
        painter.fillRect(QRectF(body_.left(), footerRuleY_, body_.width(), 0.5), QColor::fromRgba(0xFF9E9E9E));
        footer_.paint(painter, footerAt_);
      }
      painter.restore();
    }
    painter.restore();
    // The border last, over the title bar's edge.
    FrameBox border = box_;
    // The fill already lies under the text, so this copy carries only the border.
    border.fill.reset();
    border.paint(painter, size_);
  }

 private:
  struct Row {
    RenderText label;
    RenderText value;
    QPointF at;
  };
  QSizeF size_;
  FrameBox box_;
  QColor accent_;
  double barRadius_ = 0;
  QRectF bar_;
  RenderText title_;
  QPointF titleAt_;
  RenderText subtitle_;
  QPointF subtitleAt_;
  QRectF body_;
  std::vector<Row> rows_;
  RenderText bodyText_;
  QPointF bodyAt_;
  // Meaningful only while footer_ has text.
  double footerRuleY_ = 0;
  RenderText footer_;
  QPointF footerAt_;
};

}  // namespace

// The first colour present wins. The card uses the result for its title bar and for the fallback
// border.
QColor TtrpgBlockRenderer::accentColor(const TtrpgBlockContent& content, const LayoutElement& element) {
  if (content.accentColorHex) return colorFromArgbHex(*content.accentColorHex);
  if (auto border = element.borderColorHex()) return colorFromArgbHex(*border);
  return QColor::fromRgba(kDefaultAccent);
}

// Neither view stores a reference to the element, the parsed content or the inputs.
std::unique_ptr<ElementView> TtrpgBlockRenderer::layout(const LayoutElement& element, const ElementViewInputs& inputs) {
  if (auto content = parseTtrpgContent(element.contentJson)) {
    return std::make_unique<TtrpgBlockView>(element, *content, inputs);
  }
  return std::make_unique<TtrpgPlaceholderView>(element, inputs);
}

}  // namespace tellwick::page_layout
