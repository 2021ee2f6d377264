#pragma once

// The page elements every PDF layout shares: running heads and footers
// (plain and design-theme), the title page, the page format of a preset and
// theme, the page background, and the split of a block list into chapter
// chunks. Every text placed goes through the text sanitizer.

#include <optional>
#include <vector>

#include "features/export/domain/entities/compile_settings.h"
#include "features/export/domain/entities/export_block.h"
#include "features/export/domain/entities/writing_layout_preset.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "platform/pdf/pdf_color.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_image.h"

namespace tellwick::export_pdf {

class PdfSharedWidgets {
 public:
  explicit PdfSharedWidgets(bool hasTtfFonts) : hasTtfFonts_(hasTtfFonts) {}

  // Author left, title in italics in the middle, page number right (left
  // out when page numbers are off), 10 points, 12 below.
  pdf::PdfElementPtr buildBlockHeader(const pdf::PdfPageContext& page, const QString& title,
                                      const std::optional<QString>& author, bool includePageNumber = true) const;
  // The page number centred, 10 points, 8 above.
  pdf::PdfElementPtr buildBlockFooter(const pdf::PdfPageContext& page) const;
  // A script's page number: "12." at the right, 12 points, 12 below.
  pdf::PdfElementPtr buildScriptPageNumber(const pdf::PdfPageContext& page) const;
  // The theme's left and right running contents; an empty element when both
  // are none, or on a flow's first page when the theme suppresses it there.
  pdf::PdfElementPtr buildDesignThemeHeader(const std::optional<QString>& author, const QString& chapterTitle,
                                            const workspace::DesignTheme& theme, bool isFirstPage,
                                            const QString& title) const;
  // The page number, or nothing when the theme's footer is none.
  pdf::PdfElementPtr buildDesignThemeFooter(const pdf::PdfPageContext& page, const workspace::DesignTheme& theme) const;
  pdf::PdfElementPtr buildTitlePage(const QString& title, const std::optional<QString>& author,
                                    const std::optional<exporting::TitlePageData>& data,
                                    const exporting::WritingLayoutPreset& preset) const;

  QString sanitize(const QString& text) const;

 private:
  bool hasTtfFonts_;
};

// Lines of body on a script page, and the least bottom margin (points) they
// may leave.
inline constexpr int kPdfScriptBodyLines = 55;
inline constexpr double kPdfScriptMinBottomMargin = 36;

// The preset's page and margins in points, each replaced by the theme's
// value where set (inside margin on the left of odd pages, outside on the
// right; even pages swap them when the theme mirrors its margins). A script
// without a theme gets a body of exactly kPdfScriptBodyLines lines.
pdf::PdfPageFormat pdfPageFormatFor(const exporting::WritingLayoutPreset& preset,
                                    const workspace::DesignTheme* theme);

// The least inside margin, in inches, that the print service asks of a
// paperback of this many pages.
double kdpMinimumInsideMargin(int pageCount);

// Fills the page with `color` (opaque), then tiles `image` from the top-left
// corner at its own size, at `opacity` when below 1.
void paintPageBackground(pdf::PdfCanvas& canvas, QSizeF pageSize, const std::optional<pdf::PdfColor>& color,
                         const std::optional<pdf::PdfImage>& image, double opacity);

struct PdfChapterChunk {
  std::optional<QString> title;
  std::vector<exporting::ExportBlock> blocks;  // never empty
};

// A heading1 whose metadata holds "sectionType" opens a chunk titled by its
// text; blocks before the first one form a chunk without title.
std::vector<PdfChapterChunk> pdfChunksBySectionHeadings(const std::vector<exporting::ExportBlock>& blocks);

// One chunk per boundary with blocks: each takes its count (clamped to the
// blocks left), the last takes all that is left. `Boundary` has blockCount and title.
template <class Boundary>
std::vector<PdfChapterChunk> pdfChunksByBoundaries(const std::vector<exporting::ExportBlock>& blocks,
                                                   const std::vector<Boundary>& boundaries) {
  std::vector<PdfChapterChunk> chunks;
  std::size_t start = 0;
  for (std::size_t i = 0; i < boundaries.size(); ++i) {
    const std::size_t left = blocks.size() - start;
    const std::size_t count = i + 1 == boundaries.size()
                                  ? left
                                  : std::min(left, std::size_t(std::max(0, boundaries[i].blockCount)));
    if (count == 0) continue;
    chunks.push_back({boundaries[i].title, std::vector<exporting::ExportBlock>(
                                               blocks.begin() + std::ptrdiff_t(start),
                                               blocks.begin() + std::ptrdiff_t(start + count))});
    start += count;
  }
  return chunks;
}

}  // namespace tellwick::export_pdf
