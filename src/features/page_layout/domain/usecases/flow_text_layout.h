#pragma once

// A flow chain's source text laid out over its frames: the frames in flow
// order (across pages), each filled inside its padding, line by line at its
// own width, with the toolkit's text layout on the PDF builder's measuring
// device, so the lines measured are the lines printed. The result names one
// segment per frame and where the text no frame holds begins; its element
// for a frame paints exactly that frame's lines. A result is built and
// painted on one thread.

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

#include "features/page_layout/domain/entities/frame_text_segment.h"
#include "features/page_layout/domain/entities/layout_element.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "platform/pdf/pdf_color.h"
#include "platform/pdf/pdf_element.h"
#include "platform/pdf/pdf_rich_text.h"
#include "platform/pdf/pdf_text_style.h"

namespace tellwick::page_layout {

// A styled stretch of a paragraph, in UTF-16 units.
struct FlowRun {
  int start = 0;
  int length = 0;
  bool bold = false;
  bool italic = false;
  friend bool operator==(const FlowRun&, const FlowRun&) = default;
};

// One paragraph of a chain's source, as the compile's block of one node.
struct FlowParagraph {
  QString nodeId;  // empty when the block has no node
  QString text;
  std::vector<FlowRun> runs;
  bool heading = false;
  friend bool operator==(const FlowParagraph&, const FlowParagraph&) = default;
};

struct FlowTextStyle {
  double fontSize = 11;
  double lineHeight = 1.2;  // a multiple of the font size
  pdf::PdfTextAlign align = pdf::PdfTextAlign::left;
  pdf::PdfColor color = pdf::PdfColor::black();
  pdf::PdfTextTheme faces;  // the regular, bold, italic and bold-italic faces
};

// The chain's style: the first frame's size (else the theme's), the theme's
// line height, the frame's "textAlignment" when it sets one (else the
// theme's body alignment), its text colour, and `faces`.
FlowTextStyle flowTextStyle(const LayoutElement& firstFrame, const workspace::DesignTheme& theme,
                            const pdf::PdfTextTheme& faces);

class FlowChainLayout {
 public:
  ~FlowChainLayout();
  FlowChainLayout(const FlowChainLayout&) = delete;
  FlowChainLayout& operator=(const FlowChainLayout&) = delete;

  // One per frame, in flow order.
  const std::vector<FrameTextSegment>& segments() const { return segments_; }
  // The segment of a frame of the chain, or null.
  const FrameTextSegment* segmentFor(const QString& elementId) const;
  bool overset() const { return overset_; }
  // Where the text no frame holds begins; the source's end when none is left.
  FlowPosition oversetAt() const { return oversetAt_; }
  // Paints the frame's lines inside a box of the frame's inner size (null for
  // a frame of another chain). The element shares this layout.
  pdf::PdfElementPtr frameText(const QString& elementId) const;

  struct Impl;

 private:
  friend std::shared_ptr<const FlowChainLayout> layoutFlowChain(const std::vector<LayoutElement>&,
                                                                const std::vector<FlowParagraph>&,
                                                                const FlowTextStyle&);
  FlowChainLayout();
  std::vector<FrameTextSegment> segments_;
  bool overset_ = false;
  FlowPosition oversetAt_;
  std::shared_ptr<Impl> impl_;
};

// `frames` in page order; they are taken by ascending flowOrder (frames
// without one after those with one, in the order given). An empty source
// gives empty segments and no overset.
std::shared_ptr<const FlowChainLayout> layoutFlowChain(const std::vector<LayoutElement>& frames,
                                                       const std::vector<FlowParagraph>& source,
                                                       const FlowTextStyle& style);

// What a page's flow frames print: their chain's layout by frame id.
using FlowFrames = QHash<QString, std::shared_ptr<const FlowChainLayout>>;
void addFlowFrames(FlowFrames& frames, const std::shared_ptr<const FlowChainLayout>& chain);

// One chain to lay out: its frames (of every page, in page order) and source.
struct FlowChainInput {
  QString chainId;
  std::vector<LayoutElement> frames;
  std::vector<FlowParagraph> source;
  bool sourceFound = true;  // false: the source document is missing or unreadable
};

// The flow frames of a document's pages grouped into chains: by
// "flowChainId", a frame without one making a chain of its own.
std::vector<FlowChainInput> groupFlowChains(const std::vector<std::vector<LayoutElement>>& pagesElements);

}  // namespace tellwick::page_layout
