/*
 * Lays out and paints the placeholder for a frame of linked text. The view's constructor does all
 * the measuring: it stacks rows downwards from the inner box and keeps each text with its
 * position, and paint() only replays them for the layers asked for. Whether sourceLabel() gives a
 * label decides the body: rows naming the source, or a centred prompt. Texts that were never laid
 * out stay empty and paint nothing, so the painting code needs few checks. The static label
 * helpers can be used without a view.
 */
#include "features/page_layout/presentation/widgets/element_renderers/flow_content_renderer.h"

#include <QPainter>
#include <algorithm>

#include "features/page_layout/presentation/widgets/element_renderers/frame_box.h"
#include "features/page_layout/presentation/widgets/element_renderers/render_text.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::page_layout {

namespace {

constexpr unsigned kFlowCyan = 0xFF00BCD4;
constexpr unsigned kFlowDarkCyan = 0xFF00838F;
constexpr unsigned kFlowPaleTeal = 0xFF80CBC4;
constexpr double kFlowBorder = 1.5;
constexpr double kFlowInset = 8;

QColor flowColor(unsigned argb) { return QColor::fromRgba(argb); }
QColor flowColorAlpha(unsigned argb, int alpha) {
  QColor c = flowColor(argb);
  c.setAlpha(alpha);
  return c;
}

// Treats an empty string like a missing one, so callers have a single case to test.
std::optional<QString> flowNonEmpty(std::optional<QString> text) {
  if (text && text->isEmpty()) return std::nullopt;
  return text;
}

// The place in the chain, over the top-right corner.
class ChainPositionBadge {
 public:
  ChainPositionBadge() = default;
  // The pill grows with its number, 4 units of room on each side and at least 18, and keeps its
  // right edge 4 in from the frame's. In a frame 200 wide, a number 12 wide gives a pill of 20
  // starting at x = 176.
  ChainPositionBadge(int position, QSizeF frame) {
    number_ = RenderText(QString::number(position), layoutFont(std::nullopt, 10, 700), Qt::white, 1000,
                         RenderTextOptions{.wrap = false, .lineHeight = 1.0});
    const double width = std::max(18.0, number_.naturalWidth() + 8);
    const double height = std::max(18.0, number_.height());
    pill_ = QRectF(frame.width() - 4 - width, 4, width, height);
  }
  bool isEmpty() const { return number_.isEmpty(); }
  void paint(QPainter& painter) const {
    // A default-constructed badge has no number, so the view can paint its badge without asking
    // whether there is a position.
    if (number_.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(flowColor(kFlowDarkCyan));
    // At the least height of 18 the radius is 9 and the ends are half circles; a taller pill keeps
    // 9 and gets straight sides.
    const double r = std::min(9.0, pill_.height() / 2);
    painter.drawRoundedRect(pill_, r, r);
    // The number is laid out left-aligned in a width of 1000, so it has to be centred by its
    // natural width, not its layout width.
    number_.paint(painter, QPointF(pill_.center().x() - number_.naturalWidth() / 2,
                                   pill_.center().y() - number_.height() / 2));
    painter.restore();
  }

 private:
  RenderText number_;
  QRectF pill_;
};

class FlowContentView final : public ElementView {
 public:
  FlowContentView(const LayoutElement& element, const ElementViewInputs& inputs) : size_(inputs.size) {
    box_.fill = flowColor(0x0800BCD4);
    box_.border = flowColor(kFlowCyan);
    box_.borderWidth = kFlowBorder;
    // Content starts 9.5 in from each edge, so a 100 × 60 frame leaves 81 × 41. In a frame under
    // 19 wide or high the result has a negative side, which paint() tests for before drawing the
    // header.
    inner_ = QRectF(QPointF(0, 0), size_).adjusted(kFlowBorder + kFlowInset, kFlowBorder + kFlowInset, -kFlowBorder - kFlowInset,
                                                   -kFlowBorder - kFlowInset);
    const double width = std::max(0.0, inner_.width());

    // Header: link icon, 4 points, "Flow Content".
    header_ = RenderText(QStringLiteral("Flow Content"), layoutFont(std::nullopt, 11, 600), flowColor(kFlowDarkCyan),
                         std::max(1.0, width - 14 - 4), RenderTextOptions{.wrap = false});
    // The row is as high as the taller of icon and text, and the other is centred in it: beside a
    // text 18 high, the 14-high icon sits 2 lower.
    const double headerHeight = std::max(14.0, header_.height());
    linkIcon_ = QRectF(inner_.left(), inner_.top() + (headerHeight - 14) / 2, 14, 14);
    headerAt_ = QPointF(inner_.left() + 14 + 4, inner_.top() + (headerHeight - header_.height()) / 2);
    double y = inner_.top() + headerHeight + 4;
    // What is left under the header. The height stops at 0 when the header uses up the room, and
    // paintSource() then draws nothing.
    rest_ = QRectF(inner_.left(), y, width, std::max(0.0, inner_.bottom() - y));

    if (auto label = FlowContentRenderer::sourceLabel(element)) {
      source_ = RenderText(*label, layoutFont(std::nullopt, 10), flowColor(kFlowDarkCyan), std::max(1.0, width - 12 - 4),
                           RenderTextOptions{.wrap = false});
      const double rowHeight = std::max(12.0, source_.height());
      docIcon_ = QRectF(rest_.left(), y + (rowHeight - 12) / 2, 12, 12);
      sourceAt_ = QPointF(rest_.left() + 12 + 4, y + (rowHeight - source_.height()) / 2);
      y += rowHeight;
      // The chain and order rows appear only under a source row. Each moves y on by its own height
      // and a gap of 2, so without a chain id the order row moves up into its place.
      if (auto chain = element.flowChainId()) {
        y += 2;
        chain_ = RenderText(QStringLiteral("Chain: ") + FlowContentRenderer::shortId(*chain),
                            layoutFont(std::nullopt, 9), flowColor(kFlowPaleTeal), std::max(1.0, width),
                            RenderTextOptions{.wrap = false});
        chainAt_ = QPointF(rest_.left(), y);
        y += chain_.height();
      }
      // Tests that an order is set, not its value, so an order of 0 still gets a row.
      if (element.flowOrder) {
        y += 2;
        order_ = RenderText(QStringLiteral("Order: ") + QString::number(*element.flowOrder),
                            layoutFont(std::nullopt, 9), flowColor(kFlowPaleTeal), std::max(1.0, width),
                            RenderTextOptions{.wrap = false});
        orderAt_ = QPointF(rest_.left(), y);
      }
    } else {
      hasSource_ = false;
      prompt_ = RenderText(FlowContentRenderer::noSourceText(), layoutFont(std::nullopt, 10, QFont::Normal, true),
                           flowColorAlpha(kFlowCyan, 180), std::max(1.0, width),
                           RenderTextOptions{.alignment = Qt::AlignHCenter});
      // Icon, gap and prompt are centred as one block. With 100 units of height and a prompt 12
      // high the block is 40 and starts 30 down; a block higher than the room starts at the top
      // and loses its lower end to the clip.
      const double group = 24 + 4 + prompt_.height();
      const double top = rest_.top() + std::max(0.0, (rest_.height() - group) / 2);
      snippetIcon_ = QRectF(rest_.center().x() - 12, top, 24, 24);
      promptAt_ = QPointF(rest_.left(), top + 24 + 4);
    }
    // Independent of the source: a frame still asking for a document shows its badge too.
    if (inputs.chainPosition) badge_ = ChainPositionBadge(*inputs.chainPosition, size_);
  }

  void paint(QPainter& painter, LayoutElementLayers layers) const override {
    painter.save();
    if (layers & LayoutElementLayer::content) box_.paint(painter, size_);
    // Intersecting keeps whatever clip the caller has set; replacing it would let this frame paint
    // outside that.
    painter.setClipRect(QRectF(QPointF(0, 0), size_), Qt::IntersectClip);
    if (layers & LayoutElementLayer::content) {
      // The header is the placeholder's: over a proof it would hide the
      // frame's first printed line.
      if (inner_.width() > 0 && inner_.height() > 0) {
        painter.save();
        // The header is shortened to fit across, but its height is not limited, so this clip cuts
        // it in a low frame.
        painter.setClipRect(inner_, Qt::IntersectClip);
        painter.setPen(flowColor(kFlowCyan));
        fonts::paintIcon(painter, linkIcon_, QStringLiteral("link"), false);
        header_.paint(painter, headerAt_);
        painter.restore();
      }
      paintSource(painter);
    }
    // Painted outside the inner clip on purpose: the badge starts 4 from the frame's edge while
    // the inner box starts at 9.5, so that clip would cut it.
    if (layers & LayoutElementLayer::adornments) badge_.paint(painter);
    painter.restore();
  }

 private:
  void paintSource(QPainter& painter) const {
    if (rest_.width() <= 0 || rest_.height() <= 0) return;
    painter.save();
    // The constructor stacks the rows without checking that they fit, so the clip is what stops
    // them at the bottom of the inner box.
    painter.setClipRect(rest_, Qt::IntersectClip);
    if (hasSource_) {
      painter.setPen(flowColor(kFlowDarkCyan));
      fonts::paintIcon(painter, docIcon_, QStringLiteral("description"), false);
      source_.paint(painter, sourceAt_);
      // Either of these may be empty, and an empty text paints nothing.
      chain_.paint(painter, chainAt_);
      order_.paint(painter, orderAt_);
    } else {
      painter.setPen(flowColorAlpha(kFlowCyan, 120));
      fonts::paintIcon(painter, snippetIcon_, QStringLiteral("text_snippet"), false);
      prompt_.paint(painter, promptAt_);
    }
    painter.restore();
  }

  QSizeF size_;
  FrameBox box_;
  QRectF inner_;
  QRectF rest_;
  RenderText header_;
  QRectF linkIcon_;
  QPointF headerAt_;
  // Starts true; only the constructor's branch without a source label clears it.
  bool hasSource_ = true;
  RenderText source_;
  QRectF docIcon_;
  QPointF sourceAt_;
  RenderText chain_;
  QPointF chainAt_;
  RenderText order_;
  QPointF orderAt_;
  RenderText prompt_;
  QRectF snippetIcon_;
  QPointF promptAt_;
  ChainPositionBadge badge_;
};

}  // namespace

std::unique_ptr<ElementView> FlowContentRenderer::layout(const LayoutElement& element, const ElementViewInputs& inputs) {
  return std::make_unique<FlowContentView>(element, inputs);
}

// The dots come on top of the 8 characters kept, so an id of 9 becomes a label of 11.
QString FlowContentRenderer::shortId(const QString& id) {
  return id.size() <= 8 ? id : id.left(8) + QStringLiteral("...");
}

// The id decides whether there is a source: a title without an id is ignored, and an empty title
// falls back to the id.
std::optional<QString> FlowContentRenderer::sourceLabel(const LayoutElement& element) {
  const auto id = flowNonEmpty(element.sourceDocumentId());
  if (!id) return std::nullopt;
  if (auto title = flowNonEmpty(element.sourceDocumentTitle())) return title;
  return shortId(*id);
}

// Follows the same rules as sourceLabel(), but leaves the id uncut when there is no title.
std::optional<QString> FlowContentRenderer::sourceAccessibleName(const LayoutElement& element) {
  const auto id = flowNonEmpty(element.sourceDocumentId());
  if (!id) return std::nullopt;
  return QStringLiteral("Source document: ") + flowNonEmpty(element.sourceDocumentTitle()).value_or(*id);
}

}  // namespace tellwick::page_layout
