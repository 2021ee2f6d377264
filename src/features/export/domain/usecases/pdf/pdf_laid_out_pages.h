#pragma once

// Hand-laid pages in a PDF book, the one step the design preview and the
// PDF export share. A page promoted from the preview (it has a content
// anchor) breaks the flow before its anchor node, prints as laid out with its
// flow frames holding the text from the anchor on, and the flow resumes where
// its frames stopped. A document whose pages carry no anchor prints those
// pages, in page order, in place of its flowed text, its chains holding the
// document's text. Text no frame holds continues in the flow, so every word
// prints once. A page of another size than the trim is scaled to fit it,
// centred.

#include <QString>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "features/export/domain/entities/export_block.h"
#include "features/export/domain/entities/laid_out_book.h"
#include "features/export/domain/usecases/pdf/export_pdf.h"
#include "features/page_layout/domain/usecases/flow_text_layout.h"
#include "features/page_layout/domain/usecases/layout_to_pdf.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "platform/pdf/pdf_document.h"

namespace tellwick::export_pdf {

// The tag under which a block's element, or a laid-out page's first and last
// flow node, is recorded in the layout report: "node:<documentId>:<nodeId>".
QString pdfNodeTag(const QString& documentId, const QString& nodeId);
// The document and node ids of such a tag, or none.
std::optional<std::pair<QString, QString>> pdfNodeFromTag(const QString& tag);

// One stretch of the book: flowed blocks with their document boundaries
// (`continues`: they carry on a document's text after a laid-out page), or
// one laid-out page. A promoted page that holds one flow frame and nothing
// else is set as a page of the flow, its text in the frame's box.
struct PdfBookPiece {
  std::vector<exporting::ExportBlock> blocks;
  std::vector<PdfChunkBoundary> boundaries;
  bool continues = false;
  // The flow's first page holds its text in this frame (a promoted page of
  // one flow frame), the page otherwise a flowed one.
  std::optional<QRectF> firstPageBody;
  std::optional<pdf::PdfPage> page;
};

// The source of a chain as flow paragraphs: every block with text, headings
// marked, bold and italic spans as runs.
std::vector<page_layout::FlowParagraph> pdfFlowParagraphs(const std::vector<exporting::ExportBlock>& blocks);
// A stored document's text as a chain's source, for the layout editor's
// proof and overset marks: its prose blocks (each naming its node) as
// paragraphs; none when the content cannot be read.
std::optional<std::vector<page_layout::FlowParagraph>> pdfFlowSourceOf(std::string_view storedContent);

// The chains whose frames stand on the layout editor's shown page, with the
// text the book sets in them: a promoted page's own chains hold its
// document's text from the anchor node (to a frame's "endNodeId"); the
// chains of a document without anchors run over `pagesElements` (every page
// of the document in page order, the shown page's as edited) and hold the
// text of the document a frame names, else of the page's. `storedContent`
// gives a document's stored content, none when it cannot be read.
std::vector<page_layout::FlowChainInput> proofFlowChains(
    const page_layout::LayoutPage& page, const std::vector<page_layout::LayoutElement>& elements,
    const std::vector<std::vector<page_layout::LayoutElement>>& pagesElements,
    const std::function<std::optional<std::string>(const QString& documentId)>& storedContent);

// `blocks` (tagged with their documents and nodes) split around the book's
// laid-out pages. `trim` is the book's page; `faces` the faces flow text is
// set in; `fonts` loads the families text frames name (without it they
// print in the builder's basic face). Without laid-out pages: one piece
// holding everything.
std::vector<PdfBookPiece> placeLaidOutPages(const std::vector<exporting::ExportBlock>& blocks,
                                            const std::vector<PdfChunkBoundary>& boundaries,
                                            const exporting::LaidOutBook& book, const workspace::DesignTheme& theme,
                                            const pdf::PdfPageFormat& trim, const pdf::PdfTextTheme& faces,
                                            const page_layout::LayoutFontLoader& fonts = {});

// Per page of the report, the first and last node tagged on it.
std::vector<PdfPageNodes> pdfPageNodes(const pdf::PdfLayoutReport& report);

}  // namespace tellwick::export_pdf
