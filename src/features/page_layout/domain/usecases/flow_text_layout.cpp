#include "features/page_layout/domain/usecases/flow_text_layout.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "features/page_layout/domain/usecases/layout_text_style.h"
#include "features/page_layout/domain/usecases/pdf_layout_color.h"
#include "platform/json/json.h"
#include "platform/pdf/pdf_font.h"

namespace tellwick::page_layout {

// Named, not anonymous: the layout's Impl, declared in the header, holds them.
namespace flow_layout_detail {

struct PlacedLine {
  int paragraph;
  int line;
};

struct FrameBox {
  QString id;
  double width = 0;   // inside the padding
  double height = 0;
  std::vector<PlacedLine> lines;
};

}  // namespace flow_layout_detail

namespace {

using flow_layout_detail::FrameBox;
using flow_layout_detail::PlacedLine;

constexpr double kFitSlack = 0.01;  // points a line may pass the frame's foot by rounding
constexpr double kHeadingScale = 1.25;

double flowFinite(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

const pdf::PdfFont& flowFace(const pdf::PdfTextTheme& faces, bool bold, bool italic) {
  if (bold && italic) return faces.boldItalic;
  if (bold) return faces.bold;
  if (italic) return faces.italic;
  return faces.base;
}

Qt::Alignment flowAlignment(pdf::PdfTextAlign align) {
  switch (align) {
    case pdf::PdfTextAlign::center: return Qt::AlignHCenter;
    case pdf::PdfTextAlign::right: return Qt::AlignAbsolute | Qt::AlignRight;
    // Justify must stand alone in the horizontal bits, or no line is stretched.
    case pdf::PdfTextAlign::justify: return Qt::AlignJustify;
    case pdf::PdfTextAlign::left: break;
  }
  return Qt::AlignAbsolute | Qt::AlignLeft;
}

std::unique_ptr<QTextLayout> flowParagraphLayout(const FlowParagraph& p, const FlowTextStyle& style) {
  const double size = p.heading ? style.fontSize * kHeadingScale : style.fontSize;
  auto layout = std::make_unique<QTextLayout>(p.text, flowFace(style.faces, p.heading, false).qfontFor(size, p.text),
                                              pdf::pdfMeasureDevice());
  QTextOption option(p.heading ? flowAlignment(pdf::PdfTextAlign::left) : flowAlignment(style.align));
  option.setUseDesignMetrics(true);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTextDirection(p.text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
  layout->setTextOption(option);
  QList<QTextLayout::FormatRange> formats;
  const int length = int(p.text.size());
  for (const FlowRun& run : p.runs) {
    const int start = std::clamp(run.start, 0, length);
    const int end = std::clamp(run.start + run.length, start, length);
    if (end == start || (!run.bold && !run.italic)) continue;
    QTextLayout::FormatRange range;
    range.start = start;
    range.length = end - start;
    range.format.setFont(flowFace(style.faces, run.bold || p.heading, run.italic).qfontFor(size, p.text.mid(start, end - start)),
                         QTextCharFormat::FontPropertiesAll);
    formats << range;
  }
  if (!formats.isEmpty()) layout->setFormats(formats);
  return layout;
}

FlowPosition flowAfter(const std::vector<FlowParagraph>& source, int paragraph, int offset) {
  if (offset >= int(source[std::size_t(paragraph)].text.size())) return FlowPosition{paragraph + 1, 0};
  return FlowPosition{paragraph, offset};
}

// Paints one frame's lines, each where the layout put it.
class FlowFrameText final : public pdf::PdfElement {
 public:
  FlowFrameText(std::shared_ptr<const FlowChainLayout::Impl> impl, std::size_t frame)
      : impl_(std::move(impl)), frame_(frame) {}
  void layout(const pdf::PdfLayoutContext&, const pdf::PdfBoxConstraints& c) override {
    const pdf::PdfBoxConstraints n = c.normalized();
    setSize(QSizeF(n.hasBoundedWidth() ? n.maxWidth : 0, std::isfinite(n.maxHeight) ? n.maxHeight : 0));
  }
  void paint(pdf::PdfPaintContext& context) override;

 private:
  std::shared_ptr<const FlowChainLayout::Impl> impl_;
  std::size_t frame_;
};

}  // namespace

struct FlowChainLayout::Impl {
  std::vector<std::unique_ptr<QTextLayout>> layouts;
  std::vector<flow_layout_detail::FrameBox> frames;
  pdf::PdfColor color;
};

void FlowFrameText::paint(pdf::PdfPaintContext& context) {
  QPainter& painter = *context.painter;
  painter.save();
  painter.setPen(QColor::fromRgba(impl_->color.argb()));
  for (const PlacedLine& placed : impl_->frames[frame_].lines) {
    impl_->layouts[std::size_t(placed.paragraph)]->lineAt(placed.line).draw(&painter, QPointF(0, 0));
  }
  painter.restore();
}

FlowTextStyle flowTextStyle(const LayoutElement& firstFrame, const workspace::DesignTheme& theme,
                            const pdf::PdfTextTheme& faces) {
  FlowTextStyle style;
  style.fontSize = layoutTextStyle(firstFrame, theme, {}).fontSize;
  style.lineHeight = std::isfinite(theme.lineHeight) && theme.lineHeight > 0 ? theme.lineHeight : 1.2;
  const Json map = firstFrame.styleMap();
  if (auto it = map.find("textAlignment"); it != map.end() && it->is_string()) {
    const QString a = QString::fromStdString(it->get<std::string>());
    style.align = a == QLatin1String("center")      ? pdf::PdfTextAlign::center
                  : a == QLatin1String("right")     ? pdf::PdfTextAlign::right
                  : a == QLatin1String("justified") ? pdf::PdfTextAlign::justify
                                                    : pdf::PdfTextAlign::left;
  } else {
    style.align = theme.textAlignment == workspace::BodyTextAlignment::justified ? pdf::PdfTextAlign::justify
                                                                                : pdf::PdfTextAlign::left;
  }
  style.color = pdfColorFromHex(firstFrame.textColorHex()).value_or(pdf::PdfColor::black());
  style.faces = faces;
  return style;
}

FlowChainLayout::FlowChainLayout() : impl_(std::make_shared<Impl>()) {}
FlowChainLayout::~FlowChainLayout() = default;

const FrameTextSegment* FlowChainLayout::segmentFor(const QString& elementId) const {
  for (const FrameTextSegment& s : segments_) {
    if (s.elementId == elementId) return &s;
  }
  return nullptr;
}

pdf::PdfElementPtr FlowChainLayout::frameText(const QString& elementId) const {
  for (std::size_t i = 0; i < impl_->frames.size(); ++i) {
    if (impl_->frames[i].id == elementId) return std::make_shared<FlowFrameText>(impl_, i);
  }
  return nullptr;
}

std::shared_ptr<const FlowChainLayout> layoutFlowChain(const std::vector<LayoutElement>& frames,
                                                       const std::vector<FlowParagraph>& source,
                                                       const FlowTextStyle& style) {
  std::shared_ptr<FlowChainLayout> result(new FlowChainLayout());
  FlowChainLayout::Impl& impl = *result->impl_;
  impl.color = style.color;

  std::vector<const LayoutElement*> ordered;
  for (const LayoutElement& f : frames) ordered.push_back(&f);
  std::stable_sort(ordered.begin(), ordered.end(), [](const LayoutElement* a, const LayoutElement* b) {
    if (a->flowOrder.has_value() != b->flowOrder.has_value()) return a->flowOrder.has_value();
    return a->flowOrder && *a->flowOrder < *b->flowOrder;
  });
  for (const LayoutElement* f : ordered) {
    const double padding = std::max(flowFinite(f->padding(), 8), 0.0);
    impl.frames.push_back(FrameBox{f->id, std::max(0.0, flowFinite(f->width, 0) - 2 * padding),
                                   std::max(0.0, flowFinite(f->height, 0) - 2 * padding), {}});
  }

  const double spacing = std::max(0.0, (style.lineHeight - 1) * style.fontSize);
  const double paragraphGap = 0.5 * style.fontSize;
  std::size_t frame = 0;
  double y = 0;
  std::optional<FlowPosition> stopped;
  for (int p = 0; p < int(source.size()) && !stopped; ++p) {
    impl.layouts.push_back(flowParagraphLayout(source[std::size_t(p)], style));
    QTextLayout& layout = *impl.layouts.back();
    if (frame < impl.frames.size() && !impl.frames[frame].lines.empty()) y += paragraphGap;
    layout.beginLayout();
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      // The line goes into the first frame, from the current one on, that has
      // room for it at the width of that frame.
      bool placed = false;
      while (frame < impl.frames.size()) {
        FrameBox& box = impl.frames[frame];
        if (box.width >= 1) {
          line.setLineWidth(box.width);
          const double height = line.ascent() + line.descent();
          if (y + height <= box.height + kFitSlack) {
            line.setPosition(QPointF(0, y));
            box.lines.push_back(PlacedLine{p, line.lineNumber()});
            y += height + spacing;
            placed = true;
            break;
          }
        }
        ++frame;
        y = 0;
      }
      if (!placed) {
        stopped = FlowPosition{p, line.textStart()};
        break;
      }
    }
    layout.endLayout();
  }

  for (const FrameBox& box : impl.frames) {
    FrameTextSegment segment;
    segment.elementId = box.id;
    segment.lineCount = int(box.lines.size());
    if (!box.lines.empty()) {
      const PlacedLine& first = box.lines.front();
      const PlacedLine& last = box.lines.back();
      segment.firstBlock = first.paragraph;
      segment.firstLine = first.line;
      segment.lastBlock = last.paragraph;
      segment.lastLine = last.line;
      const QTextLine firstLine = impl.layouts[std::size_t(first.paragraph)]->lineAt(first.line);
      const QTextLine lastLine = impl.layouts[std::size_t(last.paragraph)]->lineAt(last.line);
      segment.start = flowAfter(source, first.paragraph, firstLine.textStart());
      segment.end = flowAfter(source, last.paragraph, lastLine.textStart() + lastLine.textLength());
      segment.firstNodeId = source[std::size_t(first.paragraph)].nodeId;
      segment.lastNodeId = source[std::size_t(last.paragraph)].nodeId;
    }
    result->segments_.push_back(segment);
  }
  result->overset_ = stopped.has_value();
  result->oversetAt_ = stopped ? flowAfter(source, stopped->paragraph, stopped->offset)
                               : FlowPosition{int(source.size()), 0};
  if (result->overset_ && !result->segments_.empty()) result->segments_.back().overset = true;
  return result;
}

void addFlowFrames(FlowFrames& frames, const std::shared_ptr<const FlowChainLayout>& chain) {
  if (!chain) return;
  for (const FrameTextSegment& s : chain->segments()) frames.insert(s.elementId, chain);
}

std::vector<FlowChainInput> groupFlowChains(const std::vector<std::vector<LayoutElement>>& pagesElements) {
  std::vector<FlowChainInput> chains;
  for (const std::vector<LayoutElement>& elements : pagesElements) {
    for (const LayoutElement& e : elements) {
      if (e.type != LayoutElementType::flowContent || !e.visible) continue;
      const QString id = e.flowChainId().value_or(QString());
      auto found = id.isEmpty() ? chains.end()
                                : std::find_if(chains.begin(), chains.end(),
                                               [&](const FlowChainInput& c) { return c.chainId == id; });
      if (found == chains.end()) {
        chains.push_back(FlowChainInput{id, {}, {}, true});
        found = chains.end() - 1;
      }
      found->frames.push_back(e);
    }
  }
  return chains;
}

}  // namespace tellwick::page_layout
