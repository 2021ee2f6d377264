/*
 * Cuts a book's blocks into an ordered list of pieces: pages drawn from stored layouts, and runs
 * of ordinary blocks between them. placeLaidOutPages first finds the block where a laid-out
 * document or an anchored page starts, sorts those places, then walks them with one cursor of
 * block and text offset. Text held by a page's frames moves the cursor on, and what does not fit
 * opens the next run. The same paragraph and chain helpers give a proof its flow text, and node
 * tags written while painting are read back from the layout report to tell which nodes a page
 * shows.
 */
#include "features/export/domain/usecases/pdf/pdf_laid_out_pages.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <utility>

#include "features/export/domain/serializers/document_to_blocks_serializer.h"
#include "features/page_layout/domain/usecases/layout_to_pdf.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/pdf/pdf_layout_report.h"
#include "platform/pdf/pdf_shapes.h"

namespace tellwick::export_pdf {

using exporting::ExportBlock;
using exporting::ExportBlockType;
using page_layout::FlowParagraph;
using page_layout::LayoutElement;

namespace {

const QString kLaidOutLog = QStringLiteral("PdfLaidOutPages");

// A position in the book's whole block list. The offset counts characters of the block's original
// text, not of a remainder already cut, so positions from different steps can be compared;
// std::max relies on this order to find the furthest one.
struct Cursor {
  std::size_t block = 0;
  int offset = 0;
  friend bool operator<(const Cursor& a, const Cursor& b) {
    return a.block != b.block ? a.block < b.block : a.offset < b.offset;
  }
};

// The single test for text that can enter a frame. The type is checked before the text, so a
// marker block with words in it still counts as none. Building sources, finding chapter openings
// and dropping empty runs all use it, and laidOutSource needs pdfFlowParagraphs to use the same
// test.
bool laidOutHasFlowText(const ExportBlock& b) {
  switch (b.type) {
    case ExportBlockType::pageBreak:
    case ExportBlockType::sceneBreak:
    case ExportBlockType::blankLine:
    case ExportBlockType::dualDialogueStart:
    case ExportBlockType::dualDialogueEnd:
    case ExportBlockType::inlineNote:
    case ExportBlockType::todoMarker:
    case ExportBlockType::tocMarker:
    case ExportBlockType::stanzaBreak: return false;
    default: break;
  }
  return !exporting::isTabletopBlock(b.type) && !b.text.trimmed().isEmpty();
}

bool laidOutIsHeading(const ExportBlock& b) {
  return b.type == ExportBlockType::heading1 || b.type == ExportBlockType::heading2 ||
         b.type == ExportBlockType::heading3;
}

// The block from `offset` on: what is left of it after a frame held the rest.
ExportBlock laidOutBlockFrom(const ExportBlock& b, int offset) {
  if (offset <= 0) return b;
  ExportBlock out = b;
  out.text = b.text.mid(offset);
  // The spans are cut and shifted together with the text; left as they were, they would style the
  // wrong characters of the shorter string.
  out.spans = exporting::adjustInlineSpans(b.spans, 0, offset, 0);
  return out;
}

// A stretch of the blocks as a chain's source, and where each paragraph
// came from.
struct ChainSource {
  // Runs parallel to `from`: the paragraph at an index began at the cursor of the same index.
  std::vector<FlowParagraph> paragraphs;
  std::vector<Cursor> from;  // per paragraph
  std::size_t end = 0;       // one past the last block of the stretch
};

// Collects the text of blocks from `start` up to, not including, `end`. Only the first block can
// be a remainder; the later ones enter whole.
ChainSource laidOutSource(const std::vector<ExportBlock>& blocks, Cursor start, std::size_t end) {
  ChainSource source;
  source.end = end;
  std::vector<ExportBlock> picked;
  for (std::size_t i = start.block; i < end && i < blocks.size(); ++i) {
    const int offset = i == start.block ? start.offset : 0;
    ExportBlock b = laidOutBlockFrom(blocks[i], offset);
    // Tested after the cut, so a first block whose remainder is empty or only spaces is dropped
    // too.
    if (!laidOutHasFlowText(b)) continue;
    picked.push_back(std::move(b));
    source.from.push_back(Cursor{i, offset});
  }
  // The picked blocks have all passed the text test that pdfFlowParagraphs applies again, so it
  // drops none and the indexes of `from` stay in step.
  source.paragraphs = pdfFlowParagraphs(picked);
  return source;
}

// Where the flow resumes after a chain stopped at `at`.
Cursor laidOutResume(const ChainSource& source, page_layout::FlowPosition at) {
  // A stop past the last paragraph means all the text fitted, and so does a source without
  // paragraphs: the flow resumes at the end of the stretch, which also passes over trailing blocks
  // that have no text.
  if (at.paragraph >= int(source.from.size())) return Cursor{source.end, 0};
  const Cursor from = source.from[std::size_t(at.paragraph)];
  // The chain counts from the start of the paragraph it was given, so the part cut off earlier is
  // added back: a paragraph taken from block 7 at offset 120 and stopped at 30 resumes at block 7,
  // offset 150.
  return Cursor{from.block, from.offset + at.offset};
}

// A laid-out page on the book's trim: drawn at its own size, scaled down (or
// up) to fit the trim when the sizes differ, centred; it records the first
// and last flow node it shows.
class LaidOutPageElement final : public pdf::PdfScaledPage {
 public:
  LaidOutPageElement(pdf::PdfElementPtr page, QSizeF pageSize, QSizeF trim, std::vector<QString> marks)
      : PdfScaledPage(std::move(page), pageSize, trim), marks_(std::move(marks)) {}

  void paint(pdf::PdfPaintContext& context) override {
    PdfScaledPage::paint(context);
    if (context.report) {
      // The rectangle stays empty because only the page index matters to pdfPageNodes. Without a
      // report the page is drawn and nothing is recorded.
      for (const QString& tag : marks_) context.report->addPlacement({tag, context.pageIndex, QRectF()});
    }
  }

 private:
  std::vector<QString> marks_;
};

// Half a point of tolerance on both sides keeps rounding in stored sizes from counting as another
// page size.
bool laidOutSameSize(QSizeF a, QSizeF b) {
  return std::abs(a.width() - b.width()) < 0.5 && std::abs(a.height() - b.height()) < 0.5;
}

// A promoted page follows the book's trim: laid out at another size, its
// elements are moved and sized from its text block to the trim's, so its
// frame re-flows on the new page instead of printing shrunk inside it.
void laidOutFollowTrim(page_layout::LayoutPage& page, std::vector<LayoutElement>& elements,
                       const pdf::PdfPageFormat& trim) {
  // A page without a positive size has nothing to be converted from and stays as it is; pagePiece
  // later gives it the trim's size. The check also keeps `from` in the axis step from being zero.
  if (!page.pageWidthPt || !page.pageHeightPt || *page.pageWidthPt <= 0 || *page.pageHeightPt <= 0) return;
  const double width = *page.pageWidthPt, height = *page.pageHeightPt;
  if (laidOutSameSize({width, height}, {trim.width, trim.height})) return;
  // The page's margins are taken as the trim's: a trim change keeps them.
  const auto axis = [](double v, double from, double to, double before, double after) {
    const double oldBlock = from - before - after, newBlock = to - before - after;
    // When the margins leave no text block on the old or the new page, the position is scaled by
    // the plain ratio of the page sizes.
    if (oldBlock <= 0 || newBlock <= 0) return v * to / from;
    // With margins of 50 on both sides, a page 400 wide has a block of 300 and a trim 600 wide one
    // of 500. An edge at 50 stays at 50, one at 200 moves to 50 + 150 * 500 / 300 = 300, and one
    // at 350 lands on 550.
    return before + (v - before) * newBlock / oldBlock;
  };
  // Both edges are mapped and the size is taken from their distance, so a frame that filled the
  // old text block fills the new one exactly.
  for (LayoutElement& e : elements) {
    const double left = axis(e.x, width, trim.width, trim.marginLeft, trim.marginRight);
    const double right = axis(e.x + e.width, width, trim.width, trim.marginLeft, trim.marginRight);
    const double top = axis(e.y, height, trim.height, trim.marginTop, trim.marginBottom);
    const double bottom = axis(e.y + e.height, height, trim.height, trim.marginTop, trim.marginBottom);
    e.x = left;
    e.width = right - left;
    e.y = top;
    e.height = bottom - top;
  }
  // Set last, since the loop measures from the old size. From here on the page counts as having
  // the trim's size, which laidOutIsFlowPage compares.
  page.pageWidthPt = trim.width;
  page.pageHeightPt = trim.height;
}

// The source a frame names: its content's "documentId", else its
// "sourceDocumentId" style; none when it names none.
std::optional<QString> laidOutFrameDocument(const LayoutElement& frame) {
  if (frame.contentJson) {
    auto parsed = parseJson(frame.contentJson->toStdString());
    if (parsed && parsed->is_object()) {
      auto it = parsed->find("documentId");
      // Content that does not parse, is no object, or has an empty or non-string id falls through
      // to the style below.
      if (it != parsed->end() && it->is_string() && !it->get<std::string>().empty()) {
        return QString::fromStdString(it->get<std::string>());
      }
    }
  }
  return frame.sourceDocumentId();
}

// The "endNodeId" of a promoted frame's content, when it names one.
std::optional<QString> laidOutFrameEndNode(const LayoutElement& frame) {
  if (!frame.contentJson) return std::nullopt;
  auto parsed = parseJson(frame.contentJson->toStdString());
  if (!parsed || !parsed->is_object()) return std::nullopt;
  auto it = parsed->find("endNodeId");
  // An empty id counts as none, and the callers then let the text run to the end of the document.
  if (it == parsed->end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

// Whether the text from `from` on carries a document on, some of its text
// printed before it; a piece that opens a document is no such piece.
bool laidOutCarriesOn(const std::vector<ExportBlock>& blocks, Cursor from) {
  if (from.offset > 0) return true;
  std::size_t first = from.block;
  while (first < blocks.size() && !laidOutHasFlowText(blocks[first])) ++first;
  if (first >= blocks.size()) return false;
  const QString& document = blocks[first].sourceDocumentId;
  // Walks back from the first block with text. If the document's blocks are 5 and 6, both with
  // text, a start at 5 meets another document at 4 and gives false, while a start at 6 finds 5 and
  // gives true. Blocks of the same document without text are passed over.
  for (std::size_t i = first; i-- > 0;) {
    if (blocks[i].sourceDocumentId != document) return false;
    if (laidOutHasFlowText(blocks[i])) return true;
  }
  return false;
}

// Whether a promoted page is one flow frame standing at its page's text
// block's top left corner, on the book's trim: what Customize Page lays out,
// its frame perhaps made smaller.
bool laidOutIsFlowPage(const page_layout::LayoutPage& page, const std::vector<LayoutElement>& elements,
                       const workspace::DesignTheme& theme, const pdf::PdfPageFormat& trim) {
  // Call it after laidOutFollowTrim, because the frame's corner is compared with the trim's
  // margins. The frame's width and height are not tested, so a frame made smaller still qualifies.
  if (elements.size() != 1) return false;
  const LayoutElement& frame = elements.front();
  return frame.type == page_layout::LayoutElementType::flowContent && frame.visible &&
         std::abs(frame.x - trim.marginLeft) < 0.5 && std::abs(frame.y - trim.marginTop) < 0.5 &&
         laidOutSameSize(page_layout::LayoutToPdf::pageSize(page, theme), QSizeF(trim.width, trim.height));
}

// One stop of the walk in placeLaidOutPages. `document` points into the caller's book, which has
// to outlive the list, and `documentEnd` is one past the document's last block, so its frames do
// not draw in the next document's text.
struct Placement {
  Cursor at;
  const exporting::LaidOutDocument* document = nullptr;
  std::optional<std::size_t> anchoredPage;  // none: every page replaces the document
  std::size_t documentEnd = 0;
};

}  // namespace

// pdfNodeFromTag splits at the first colon after the prefix, so a document id must not contain
// one; a node id may. "node:a:b:c" reads back as "a" and "b:c".
QString pdfNodeTag(const QString& documentId, const QString& nodeId) {
  return QStringLiteral("node:") + documentId + QLatin1Char(':') + nodeId;
}

std::optional<std::pair<QString, QString>> pdfNodeFromTag(const QString& tag) {
  if (!tag.startsWith(QLatin1String("node:"))) return std::nullopt;
  const QString rest = tag.mid(5);
  const qsizetype colon = rest.indexOf(QLatin1Char(':'));
  if (colon < 0) return std::nullopt;
  return std::pair{rest.left(colon), rest.mid(colon + 1)};
}

// Relies on the order of the report's placements: the first node tag seen on a page sets its
// document and first node, and later ones overwrite the last node. A page without node tags keeps
// an empty entry, so an index here is still the report's page index.
std::vector<PdfPageNodes> pdfPageNodes(const pdf::PdfLayoutReport& report) {
  std::vector<PdfPageNodes> pages(report.pages().size());
  for (const pdf::PdfLayoutReport::Placement& placed : report.placements()) {
    if (placed.pageIndex < 0 || placed.pageIndex >= int(pages.size())) continue;
    auto node = pdfNodeFromTag(placed.tag);
    if (!node || node->second.isEmpty()) continue;
    PdfPageNodes& page = pages[std::size_t(placed.pageIndex)];
    if (page.firstNodeId.isEmpty()) {
      page.documentId = node->first;
      page.firstNodeId = node->second;
    }
    page.lastNodeId = node->second;
  }
  return pages;
}

// Keeps the order of the blocks and copies their text unchanged, so an offset in a paragraph is
// also an offset in its block; laidOutResume depends on that.
std::vector<FlowParagraph> pdfFlowParagraphs(const std::vector<ExportBlock>& blocks) {
  std::vector<FlowParagraph> out;
  for (const ExportBlock& b : blocks) {
    if (!laidOutHasFlowText(b)) continue;
    FlowParagraph p;
    p.nodeId = b.sourceNodeId;
    p.text = b.text;
    p.heading = b.type == ExportBlockType::heading1 || b.type == ExportBlockType::heading2 ||
                b.type == ExportBlockType::heading3;
    for (const exporting::InlineSpan& s : b.spans) {
      const bool bold = s.style == exporting::InlineStyle::bold;
      const bool italic = s.style == exporting::InlineStyle::italic;
      if (!bold && !italic) continue;
      // Spans hold start and end, runs start and length: a bold span from 4 to 9 becomes a run at
      // 4 of length 5. Text that is both bold and italic through two spans gives two runs over the
      // same characters.
      p.runs.push_back(page_layout::FlowRun{s.start, s.end - s.start, bold, italic});
    }
    out.push_back(std::move(p));
  }
  return out;
}

// Gives none when the content cannot be serialized, which differs from a readable document without
// text: that one gives an empty list.
std::optional<std::vector<FlowParagraph>> pdfFlowSourceOf(std::string_view storedContent) {
  const exporting::DocumentToBlocksSerializer serializer(exporting::WritingLayoutType::prose, false);
  auto blocks = serializer.serialize(storedContent);
  if (!blocks) return std::nullopt;
  return pdfFlowParagraphs(*blocks);
}

// Prepares the chains to lay out for one page, without laying them out. An anchored page takes its
// text from its own document, starting at the anchor; other pages take whole documents.
std::vector<page_layout::FlowChainInput> proofFlowChains(
    const page_layout::LayoutPage& page, const std::vector<LayoutElement>& elements,
    const std::vector<std::vector<LayoutElement>>& pagesElements,
    const std::function<std::optional<std::string>(const QString& documentId)>& storedContent) {
  QHash<QString, std::optional<std::vector<FlowParagraph>>> sources;
  // Reads a document at most once per call and remembers a failed read as well. The reference
  // points into the hash, and a later insert may move its entries, so use it before asking for
  // another document.
  const auto sourceOf = [&](const QString& documentId) -> const std::optional<std::vector<FlowParagraph>>& {
    auto it = sources.find(documentId);
    if (it == sources.end()) {
      std::optional<std::vector<FlowParagraph>> read;
      if (storedContent) {
        if (auto content = storedContent(documentId)) read = pdfFlowSourceOf(*content);
      }
      it = sources.insert(documentId, std::move(read));
    }
    return *it;
  };
  // Ids of the elements on the page being proofed, to pick its chains out of those of the whole
  // document.
  QSet<QString> shown;
  for (const LayoutElement& e : elements) shown.insert(e.id);

  std::vector<page_layout::FlowChainInput> chains;
  if (page.contentAnchor) {
    for (page_layout::FlowChainInput chain : page_layout::groupFlowChains({elements})) {
      const auto& source = sourceOf(page.documentId);
      std::vector<FlowParagraph> text;
      if (source) {
        const auto from = std::find_if(source->begin(), source->end(), [&](const FlowParagraph& p) {
          return p.nodeId == page.contentAnchor->paragraphNodeId;
        });
        auto to = source->end();
        if (auto last = laidOutFrameEndNode(chain.frames.front())) {
          // The search starts at the anchor and has no break, so when several paragraphs share the
          // end node's id the last one wins, and it is included. An id that is not found leaves
          // the text running to the end.
          for (auto it = from; it != source->end(); ++it) {
            if (it->nodeId == *last) to = it + 1;
          }
        }
        if (from != source->end()) text.assign(from, to);
      }
      // A missing anchor paragraph counts as a missing source, even when the document itself could
      // be read.
      chain.sourceFound = source && !text.empty();
      chain.source = std::move(text);
      chains.push_back(std::move(chain));
    }
    return chains;
  }
  // Grouped over all pages, because a chain may begin on an earlier page and the text its frames
  // there hold decides what is left for this one.
  for (page_layout::FlowChainInput chain : page_layout::groupFlowChains(pagesElements)) {
    const bool onPage = std::any_of(chain.frames.begin(), chain.frames.end(),
                                    [&](const LayoutElement& f) { return shown.contains(f.id); });
    if (!onPage) continue;
    // The chain's first frame names the source for all of its frames.
    const auto& source = sourceOf(laidOutFrameDocument(chain.frames.front()).value_or(page.documentId));
    chain.sourceFound = source.has_value();
    if (source) chain.source = *source;
    chains.push_back(std::move(chain));
  }
  return chains;
}

std::vector<PdfBookPiece> placeLaidOutPages(const std::vector<ExportBlock>& blocks,
                                            const std::vector<PdfChunkBoundary>& boundaries,
                                            const exporting::LaidOutBook& book, const workspace::DesignTheme& theme,
                                            const pdf::PdfPageFormat& trim, const pdf::PdfTextTheme& faces,
                                            const page_layout::LayoutFontLoader& fonts) {
  // The boundary index of each block, or -1. The counts are laid end to end from the first block:
  // counts of 2 and 3 over six blocks give 0, 0, 1, 1, 1, -1, so uncounted blocks can only stand
  // at the end.
  std::vector<int> boundaryOf(blocks.size(), -1);
  {
    std::size_t at = 0;
    for (std::size_t k = 0; k < boundaries.size(); ++k) {
      for (int n = 0; n < boundaries[k].blockCount && at < blocks.size(); ++n) boundaryOf[at++] = int(k);
    }
  }
  QHash<QString, std::pair<std::size_t, std::size_t>> ranges;  // document id to [first, end)
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const QString& id = blocks[i].sourceDocumentId;
    if (id.isEmpty()) continue;
    auto it = ranges.find(id);
    if (it == ranges.end()) ranges.insert(id, {i, i + 1});
    else it->second = i + 1;
  }

  std::vector<Placement> placements;
  for (const exporting::LaidOutDocument& document : book.documents) {
    if (document.pages.empty()) continue;
    auto range = ranges.constFind(document.documentId);
    if (range == ranges.constEnd()) {
      logDebug(kLaidOutLog, QStringLiteral("laid-out pages of %1 left out: not in the compile").arg(document.documentId));
      continue;
    }
    // One anchored page is enough to treat the whole document as anchored; its pages without an
    // anchor are then passed over below.
    const bool anchored = std::any_of(document.pages.begin(), document.pages.end(),
                                      [](const page_layout::LayoutPage& p) { return p.contentAnchor.has_value(); });
    if (!anchored) {
      placements.push_back(Placement{Cursor{range->first, 0}, &document, std::nullopt, range->second});
      continue;
    }
    for (std::size_t k = 0; k < document.pages.size(); ++k) {
      const auto& anchor = document.pages[k].contentAnchor;
      if (!anchor) continue;
      std::optional<std::size_t> found;
      for (std::size_t i = range->first; i < range->second && !found; ++i) {
        if (blocks[i].sourceNodeId == anchor->paragraphNodeId) found = i;
      }
      if (!found) {
        logDebug(kLaidOutLog, QStringLiteral("page %1 left out: its anchor node is not in the compile").arg(document.pages[k].id));
        continue;
      }
      // A page anchored at a chapter's first paragraph opens the chapter: its
      // heading travels into the frame, never left alone on a page before it.
      std::size_t from = *found;
      while (from > range->first && !laidOutHasFlowText(blocks[from - 1])) --from;
      if (from > range->first && laidOutIsHeading(blocks[from - 1])) {
        std::size_t opening = from - 1;
        while (opening > range->first && !laidOutHasFlowText(blocks[opening - 1])) --opening;
        // With the document starting at 10, a blank line at 10, a heading at 11, a blank line at
        // 12 and the anchor at 13, `from` goes back to 12, `opening` to 10, and the page starts at
        // 10. If text stands before the heading, the anchor's own block remains the start.
        if (opening == range->first) found = opening;
      }
      placements.push_back(Placement{Cursor{*found, 0}, &document, k, range->second});
    }
  }
  // The walk only moves forward, so starts must ascend. The sort is stable so that pages starting
  // at the same block keep the order the book gives them.
  std::stable_sort(placements.begin(), placements.end(),
                   [](const Placement& a, const Placement& b) { return a.at.block < b.at.block; });

  std::vector<PdfBookPiece> out;
  // Body rectangle for the first page of the next run, set by a promoted flow page. flowRun takes
  // it out as it builds a piece, so it applies to one run only.
  std::optional<QRectF> frameBody;
  // Adds the blocks from `from` up to, not including, `to` as one piece. Equal blocks mean nothing
  // lies between two stops, and nothing is taken or added.
  const auto flowRun = [&](Cursor from, std::size_t to, bool continues) {
    if (from.block >= to) return;
    PdfBookPiece piece;
    piece.firstPageBody = std::exchange(frameBody, std::nullopt);
    piece.continues = continues && laidOutCarriesOn(blocks, from);
    // Matches no boundary index and not the -1 of uncounted blocks either, so the first counted
    // block opens a boundary.
    int last = -2;
    bool text = false;
    for (std::size_t i = from.block; i < to; ++i) {
      ExportBlock b = i == from.block ? laidOutBlockFrom(blocks[i], from.offset) : blocks[i];
      // A frame ended exactly at the end of this block, so nothing of it remains to print or to
      // count.
      if (i == from.block && from.offset > 0 && b.text.isEmpty()) continue;
      text = text || laidOutHasFlowText(b);
      piece.blocks.push_back(std::move(b));
      const int k = boundaryOf[i];
      if (k < 0) continue;
      // Boundaries are rebuilt for the piece with the old title and a fresh count: a chunk of five
      // blocks, two of them already held by a frame, enters with a count of 3.
      if (k != last) piece.boundaries.push_back(PdfChunkBoundary{0, boundaries[std::size_t(k)].title});
      ++piece.boundaries.back().blockCount;
      last = k;
    }
    // What is left after a frame took the chapter's last words makes no page.
    if (text) out.push_back(std::move(piece));
  };

  page_layout::LayoutToPdf layoutToPdf(fonts);
  const QSizeF trimSize(trim.width, trim.height);
  // Takes the page by value, so the sizes filled in below stay out of the stored layout. `flows`
  // must already hold the laid-out text of the frames on this page.
  const auto pagePiece = [&](page_layout::LayoutPage page, const std::vector<LayoutElement>& elements,
                             const page_layout::FlowFrames& flows, const QString& documentId) {
    // A page without a size of its own is a page of this book.
    if (!page.pageWidthPt || *page.pageWidthPt <= 0) page.pageWidthPt = trim.width;
    if (!page.pageHeightPt || *page.pageHeightPt <= 0) page.pageHeightPt = trim.height;
    pdf::PdfPage drawn = layoutToPdf.renderPage(page, elements, theme, book.images, flows);
    const QSizeF own = page_layout::LayoutToPdf::pageSize(page, theme);
    if (!laidOutSameSize(own, trimSize)) {
      logDebug(kLaidOutLog, QStringLiteral("page %1 is %2 x %3 pt, scaled to the %4 x %5 pt trim")
                                .arg(page.id)
                                .arg(own.width())
                                .arg(own.height())
                                .arg(trimSize.width())
                                .arg(trimSize.height()));
    }
    std::vector<QString> marks;
    for (const LayoutElement& e : elements) {
      auto chain = flows.value(e.id);
      // Elements outside a flow chain, hidden frames and frames that received no text leave no
      // marks, so the page is not credited with nodes it does not show.
      if (!chain || !e.visible) continue;
      const page_layout::FrameTextSegment* s = chain->segmentFor(e.id);
      if (!s || s->isEmpty()) continue;
      // First node, then last, frame by frame: pdfPageNodes reads them in this order.
      marks.push_back(pdfNodeTag(documentId, s->firstNodeId));
      marks.push_back(pdfNodeTag(documentId, s->lastNodeId));
    }
    pdf::PdfPageFormat format = trim;
    // The drawn page covers the whole trim and carries its margins in the positions of its
    // elements, so the book's margins must not apply a second time.
    format.marginTop = format.marginBottom = format.marginLeft = format.marginRight = 0;
    PdfBookPiece piece;
    piece.page = pdf::PdfPage{format, std::make_shared<LaidOutPageElement>(drawn.content, own, trimSize, std::move(marks))};
    out.push_back(std::move(piece));
  };
  // The style comes from the chain's first frame and holds for all frames the text runs through.
  const auto lay = [&](const page_layout::FlowChainInput& chain, const ChainSource& source) {
    return page_layout::layoutFlowChain(chain.frames, source.paragraphs,
                                        page_layout::flowTextStyle(chain.frames.front(), theme, faces));
  };

  Cursor cursor;
  // False until the first placement has been handled, so the run that opens the book is never
  // marked as carrying on.
  bool continuing = false;
  for (const Placement& placement : placements) {
    // Compares blocks only. With the cursor at block 7, offset 120, a page starting at 6 is left
    // out, while one starting at 7 is kept and begins at offset 120.
    if (placement.at.block < cursor.block) {
      logDebug(kLaidOutLog, QStringLiteral("laid-out pages of %1 left out: their text already printed")
                                .arg(placement.document->documentId));
      continue;
    }
    flowRun(cursor, placement.at.block, continuing);
    const Cursor start = placement.at.block == cursor.block ? cursor : placement.at;
    const exporting::LaidOutDocument& document = *placement.document;
    Cursor resume = start;
    if (placement.anchoredPage) {
      const std::size_t k = *placement.anchoredPage;
      page_layout::LayoutPage promoted = document.pages[k];
      std::vector<LayoutElement> elements = document.elements[k];
      // Must come before the text is laid out, since the frames' new sizes decide how much they
      // hold.
      laidOutFollowTrim(promoted, elements, trim);
      // Customize Page's one frame, resized or not from the text block's
      // corner: the page is set as the flowed pages are, with their type,
      // heads and folio, and what the frame cannot hold flows on. A frame
      // placed elsewhere (a page designed by hand) prints as laid out.
      if (laidOutIsFlowPage(promoted, elements, theme, trim)) {
        const LayoutElement& frame = elements.front();
        // No page piece is made here and no text is consumed: the next run starts at this same
        // place and gets the frame as its first page's body.
        cursor = start;
        continuing = true;
        frameBody = QRectF(frame.x, frame.y, frame.width, frame.height);
        continue;
      }
      page_layout::FlowFrames flows;
      for (const page_layout::FlowChainInput& chain : page_layout::groupFlowChains({elements})) {
        std::size_t end = placement.documentEnd;
        if (auto last = laidOutFrameEndNode(chain.frames.front())) {
          for (std::size_t i = start.block; i < placement.documentEnd; ++i) {
            // The end node's block is included: found at 12, it gives an end of 13, and if all the
            // text fits, the flow resumes at 13. A node that is not found leaves the document's
            // end.
            if (blocks[i].sourceNodeId == *last) end = i + 1;
          }
        }
        const ChainSource source = laidOutSource(blocks, start, end);
        auto laid = lay(chain, source);
        page_layout::addFlowFrames(flows, laid);
        // Chains on one page all read from the same start, so the flow resumes after the one that
        // got furthest.
        resume = std::max(resume, laidOutResume(source, laid->oversetAt()));
      }
      pagePiece(promoted, elements, flows, document.documentId);
    } else {
      page_layout::FlowFrames flows;
      // Chains are grouped and laid over all pages before a page is drawn, because a chain can run
      // from page to page and a frame's share depends on the frames before it.
      for (const page_layout::FlowChainInput& chain : page_layout::groupFlowChains(document.elements)) {
        const QString source = laidOutFrameDocument(chain.frames.front()).value_or(document.documentId);
        if (source == document.documentId) {
          const ChainSource text = laidOutSource(blocks, start, placement.documentEnd);
          auto laid = lay(chain, text);
          page_layout::addFlowFrames(flows, laid);
          // Text beyond the last frame flows on after the laid-out pages. If no chain reads this
          // document, `resume` stays at the start and its whole text follows them.
          resume = std::max(resume, laidOutResume(text, laid->oversetAt()));
          continue;
        }
        auto other = ranges.constFind(source);
        if (other == ranges.constEnd()) {
          logDebug(kLaidOutLog, QStringLiteral("flow chain %1 prints no text: its source document is missing").arg(chain.chainId));
          continue;
        }
        // Text borrowed from another document does not move `resume`, so showing it here takes
        // nothing out of the flow.
        page_layout::addFlowFrames(flows, lay(chain, laidOutSource(blocks, Cursor{other->first, 0}, other->second)));
      }
      for (std::size_t k = 0; k < document.pages.size(); ++k) {
        // A page with no element list of its own is drawn with no elements instead of reading past
        // the end of the lists.
        pagePiece(document.pages[k], k < document.elements.size() ? document.elements[k] : std::vector<LayoutElement>{},
                  flows, document.documentId);
      }
    }
    cursor = resume;
    continuing = true;
  }
  // The rest of the book after the last placement; with no placements at all this is the whole
  // book in one run.
  flowRun(cursor, blocks.size(), continuing);
  return out;
}

}  // namespace tellwick::export_pdf
