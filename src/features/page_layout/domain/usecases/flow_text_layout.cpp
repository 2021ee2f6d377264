/*
 * Breaks a chain's paragraphs into lines and pours them through its frames. groupFlowChains
 * collects the frames, flowTextStyle settles the look, and layoutFlowChain places lines frame by
 * frame, stopping at the first line that fits nowhere. Placed lines are kept as index pairs into
 * the paragraph layouts; from them come the segments and, on request, the painted element for a
 * frame. addFlowFrames files the finished layout under its frame ids.
 */
#include "features/page_layout/domain/usecases/flow_text_layout.h"

#include <algorithm>
#include <cmath>

#include "features/page_layout/domain/usecases/layout_text_style.h"
#include "features/page_layout/domain/usecases/pdf_layout_color.h"
#include "platform/json/json.h"
#include "platform/pdf/pdf_font.h"
#include "platform/pdf/pdf_paragraph_lines.h"

namespace tellwick::page_layout {

// Named, not anonymous: the layout's Impl, declared in the header, holds them.
namespace flow_layout_detail {

// paragraph indexes both the source and Impl::layouts, which are filled in the same order; line is
// the number createLine gave.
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

// A heading is 1.25 times the body size, so 11 becomes 13.75, in the bold face and on the left
// whatever the chain's alignment.
std::unique_ptr<pdf::PdfParagraphLines> flowParagraphLayout(const FlowParagraph& p, const FlowTextStyle& style) {
  const double size = p.heading ? style.fontSize * kHeadingScale : style.fontSize;
  std::vector<pdf::PdfFaceRun> runs;
  const int length = int(p.text.size());
  for (const FlowRun& run : p.runs) {
    // Runs are cut to the text, so start 8 with length 5 in a text of 10 covers 8 to 10. start is
    // clamped first because std::clamp needs its lower bound not above its upper one.
    const int start = std::clamp(run.start, 0, length);
    const int end = std::clamp(run.start + run.length, start, length);
    // A plain run needs no entry: the paragraph's own face covers it, which in a heading is bold.
    if (end == start || (!run.bold && !run.italic)) continue;
    runs.push_back(pdf::PdfFaceRun{start, end - start, &flowFace(style.faces, run.bold || p.heading, run.italic)});
  }
  return std::make_unique<pdf::PdfParagraphLines>(p.text, flowFace(style.faces, p.heading, false), size,
                                                  p.heading ? pdf::PdfTextAlign::left : style.align, runs);
}

// The end of a paragraph is given as the start of the next: offset 40 in paragraph 2 of 40 units
// becomes paragraph 3, offset 0. An empty paragraph moves on even from offset 0.
FlowPosition flowAfter(const std::vector<FlowParagraph>& source, int paragraph, int offset) {
  if (offset >= int(source[std::size_t(paragraph)].text.size())) return FlowPosition{paragraph + 1, 0};
  return FlowPosition{paragraph, offset};
}

}  // namespace

struct FlowChainLayout::Impl {
  std::vector<std::shared_ptr<const pdf::PdfParagraphLines>> layouts;
  std::vector<flow_layout_detail::FrameBox> frames;
  pdf::PdfColor color;
};

FlowTextStyle flowTextStyle(const LayoutElement& firstFrame, const workspace::DesignTheme& theme,
                            const pdf::PdfTextTheme& faces) {
  FlowTextStyle style;
  style.fontSize = layoutTextStyle(firstFrame, theme, {}).fontSize;
  style.lineHeight = std::isfinite(theme.lineHeight) && theme.lineHeight > 0 ? theme.lineHeight : 1.2;
  const Json map = firstFrame.styleMap();
  // A text here wins over the theme even if it is unknown, in which case it means left.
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
    if (impl_->frames[i].id != elementId) continue;
    // Each line keeps its paragraph, so the element outlives this layout.
    std::vector<pdf::PdfPlacedLine> lines;
    for (const PlacedLine& placed : impl_->frames[i].lines) {
      lines.push_back(pdf::PdfPlacedLine{impl_->layouts[std::size_t(placed.paragraph)], placed.line});
    }
    return std::make_shared<pdf::PdfLinesElement>(std::move(lines), impl_->color);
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
  // Orders 2, none, 1 come out as 1, 2, none. The stable sort keeps equal orders in the order
  // given.
  std::stable_sort(ordered.begin(), ordered.end(), [](const LayoutElement* a, const LayoutElement* b) {
    if (a->flowOrder.has_value() != b->flowOrder.has_value()) return a->flowOrder.has_value();
    return a->flowOrder && *a->flowOrder < *b->flowOrder;
  });
  for (const LayoutElement* f : ordered) {
    // A padding that is not finite counts as 8 and a negative one as 0; a frame 504 wide with
    // padding 8 has 488 for text.
    const double padding = std::max(flowFinite(f->padding(), 8), 0.0);
    impl.frames.push_back(FrameBox{f->id, std::max(0.0, flowFinite(f->width, 0) - 2 * padding),
                                   std::max(0.0, flowFinite(f->height, 0) - 2 * padding), {}});
  }

  // With size 11 and line height 1.2 this is 2.2 points after each line, and a new paragraph adds
  // 5.5 more. A line height below 1 does not pull lines together.
  const double spacing = std::max(0.0, (style.lineHeight - 1) * style.fontSize);
  const double paragraphGap = 0.5 * style.fontSize;
  std::size_t frame = 0;
  double y = 0;
  std::optional<FlowPosition> stopped;
  for (int p = 0; p < int(source.size()) && !stopped; ++p) {
    std::shared_ptr<pdf::PdfParagraphLines> made = flowParagraphLayout(source[std::size_t(p)], style);
    impl.layouts.push_back(made);
    pdf::PdfParagraphLines& layout = *made;
    // No gap at the top of a frame. If the paragraph's first line then moves to the next frame, y
    // restarts at 0 and the gap is dropped.
    if (frame < impl.frames.size() && !impl.frames[frame].lines.empty()) y += paragraphGap;
    layout.beginLayout();
    for (;;) {
      const int line = layout.createLine();
      if (line < 0) break;
      // The line goes into the first frame, from the current one on, that has
      // room for it at the width of that frame.
      bool placed = false;
      while (frame < impl.frames.size()) {
        FrameBox& box = impl.frames[frame];
        if (box.width >= 1) {
          // The width is set again for each frame tried, since the line may hold other text and
          // have another height there.
          const double height = layout.setLineWidth(line, box.width);
          if (y + height <= box.height + kFitSlack) {
            layout.setLinePosition(line, y);
            box.lines.push_back(PlacedLine{p, line});
            y += height + spacing;
            placed = true;
            break;
          }
        }
        // frame never goes back, so the text stays in order: a later short line cannot fill room
        // left in an earlier frame. A line too tall for every remaining frame leaves them empty.
        ++frame;
        y = 0;
      }
      // This ends the outer loop as well, but only after endLayout has closed the paragraph.
      if (!placed) {
        stopped = FlowPosition{p, layout.textStart(line)};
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
      const pdf::PdfParagraphLines& firstLayout = *impl.layouts[std::size_t(first.paragraph)];
      const pdf::PdfParagraphLines& lastLayout = *impl.layouts[std::size_t(last.paragraph)];
      segment.start = flowAfter(source, first.paragraph, firstLayout.textStart(first.line));
      segment.end = flowAfter(source, last.paragraph, lastLayout.textStart(last.line) + lastLayout.textLength(last.line));
      segment.firstNodeId = source[std::size_t(first.paragraph)].nodeId;
      segment.lastNodeId = source[std::size_t(last.paragraph)].nodeId;
    }
    result->segments_.push_back(segment);
  }
  result->overset_ = stopped.has_value();
  result->oversetAt_ = stopped ? flowAfter(source, stopped->paragraph, stopped->offset)
                               : FlowPosition{int(source.size()), 0};
  // The last frame in flow order carries the mark even if it holds no line. With no frames at all,
  // only the layout's own flag tells.
  if (result->overset_ && !result->segments_.empty()) result->segments_.back().overset = true;
  return result;
}

// An id already present is replaced by the later chain. Each entry shares the layout and keeps it
// alive.
void addFlowFrames(FlowFrames& frames, const std::shared_ptr<const FlowChainLayout>& chain) {
  if (!chain) return;
  for (const FrameTextSegment& s : chain->segments()) frames.insert(s.elementId, chain);
}

// Chains come in the order of their first visible flow frame. Ids a, none, a, none give three
// chains, with the two a frames together. source is left empty here.
std::vector<FlowChainInput> groupFlowChains(const std::vector<std::vector<LayoutElement>>& pagesElements) {
  std::vector<FlowChainInput> chains;
  for (const std::vector<LayoutElement>& elements : pagesElements) {
    for (const LayoutElement& e : elements) {
      if (e.type != LayoutElementType::flowContent || !e.visible) continue;
      const QString id = e.flowChainId().value_or(QString());
      // Without the empty check, all frames with no id would join one chain.
      auto found = id.isEmpty() ? chains.end()
                                : std::find_if(chains.begin(), chains.end(),
                                               [&](const FlowChainInput& c) { return c.chainId == id; });
      if (found == chains.end()) {
        chains.push_back(FlowChainInput{id, {}, {}, true});
        // push_back may move the vector's storage, so the iterator is taken again.
        found = chains.end() - 1;
      }
      found->frames.push_back(e);
    }
  }
  return chains;
}

}  // namespace tellwick::page_layout
