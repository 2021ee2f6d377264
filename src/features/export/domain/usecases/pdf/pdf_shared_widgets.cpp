/*
 * Builds the small element trees that PDF layouts put around their text, and works out the page
 * they stand on. Heads, footers and the title page are assembled from a few local helpers, with
 * caller-supplied text sanitized before it becomes an element. The page format starts from the
 * preset in inches, takes the theme's usable numbers over it, and ends in points. Background
 * painting draws straight on the canvas, and chapter splitting copies blocks into chunks in their
 * given order. Nothing here keeps state between calls except the TTF flag, which steers the
 * sanitizer.
 */
#include "features/export/domain/usecases/pdf/pdf_shared_widgets.h"

#include <algorithm>
#include <cmath>

#include "features/export/domain/usecases/pdf/pdf_text_sanitizer.h"
#include "features/workspace/domain/usecases/design_page_geometry.h"
#include "platform/pdf/pdf_canvas.h"
#include "platform/pdf/pdf_layout_elements.h"
#include "platform/pdf/pdf_rich_text.h"

namespace tellwick::export_pdf {

using pdf::PdfElementPtr;

namespace {

// Bold and italic are touched just when asked for; otherwise the style keeps its defaults. The
// text is placed as given, so callers sanitize first whatever comes from the user.
PdfElementPtr sharedText(const QString& text, double size, bool bold = false, bool italic = false,
                         pdf::PdfTextAlign align = pdf::PdfTextAlign::left) {
  pdf::PdfTextStyle style;
  style.fontSize = size;
  if (bold) style.bold = true;
  if (italic) style.italic = true;
  pdf::PdfRichTextOptions options;
  options.align = align;
  return std::make_shared<pdf::PdfText>(text, style, options);
}

// The free width goes between the children: two of them sit at the left and right edges, and a
// third between them gets equal gaps. An empty text therefore still counts, as it holds a place in
// the row.
PdfElementPtr sharedHeadRow(std::vector<pdf::PdfFlexChild> children) {
  return std::make_shared<pdf::PdfPadding>(
      pdf::PdfEdgeInsets{0, 0, 0, 12},
      std::make_shared<pdf::PdfRow>(std::move(children), pdf::PdfMainAxisAlignment::spaceBetween,
                                    pdf::PdfCrossAxisAlignment::center));
}

PdfElementPtr sharedPageNumber(const pdf::PdfPageContext& page) {
  return std::make_shared<pdf::PdfPadding>(
      pdf::PdfEdgeInsets{0, 8, 0, 0},
      std::make_shared<pdf::PdfCenter>(sharedText(QString::number(page.pageNumber), 10)));
}

// An element of no size, for callers that need an element even when there is nothing to print.
PdfElementPtr sharedNothing() { return std::make_shared<pdf::PdfSpace>(0.0, 0.0); }

QString sharedNonEmpty(const std::optional<QString>& v) { return v ? *v : QString(); }

}  // namespace

QString PdfSharedWidgets::sanitize(const QString& text) const { return PdfTextSanitizer::sanitize(text, hasTtfFonts_); }

PdfElementPtr PdfSharedWidgets::buildBlockHeader(const pdf::PdfPageContext& page, const QString& title,
                                                 const std::optional<QString>& author, bool includePageNumber) const {
  // With page numbers off the third text is empty rather than missing; with two children the title
  // would move to the right edge. A missing author keeps its place in the same way.
  return sharedHeadRow({sharedText(sanitize(author.value_or(QString())), 10),
                        sharedText(sanitize(title), 10, false, true),
                        sharedText(includePageNumber ? QString::number(page.pageNumber) : QString(), 10)});
}

PdfElementPtr PdfSharedWidgets::buildBlockFooter(const pdf::PdfPageContext& page) const {
  return sharedPageNumber(page);
}

PdfElementPtr PdfSharedWidgets::buildScriptPageNumber(const pdf::PdfPageContext& page) const {
  // The empty first text pushes the number to the right edge.
  return sharedHeadRow({sharedText(QString(), 12), sharedText(QString::number(page.pageNumber) + QLatin1Char('.'), 12)});
}

PdfElementPtr PdfSharedWidgets::buildDesignThemeHeader(const std::optional<QString>& author,
                                                       const QString& chapterTitle,
                                                       const workspace::DesignTheme& theme, bool isFirstPage,
                                                       const QString& title) const {
  using workspace::RunningContentType;
  if ((theme.suppressHeaderOnChapterOpening && isFirstPage) ||
      (theme.headerLeft == RunningContentType::none && theme.headerRight == RunningContentType::none)) {
    return sharedNothing();
  }
  // A side set to none, or an author that is missing, gives an empty text, so the other side stays
  // at its own edge.
  auto textOf = [&](RunningContentType type) {
    switch (type) {
      case RunningContentType::bookTitle: return title;
      case RunningContentType::chapterTitle: return chapterTitle;
      case RunningContentType::authorName: return author.value_or(QString());
      case RunningContentType::none: break;
    }
    return QString();
  };
  return sharedHeadRow({sharedText(sanitize(textOf(theme.headerLeft)), 10),
                        sharedText(sanitize(textOf(theme.headerRight)), 10, false, true)});
}

PdfElementPtr PdfSharedWidgets::buildDesignThemeFooter(const pdf::PdfPageContext& page,
                                                       const workspace::DesignTheme& theme) const {
  // Unlike the header, which returns an empty element, this returns a null pointer, so the caller
  // has to check before using it.
  if (theme.footer == workspace::FooterContentType::none) return nullptr;
  return sharedPageNumber(page);
}

PdfElementPtr PdfSharedWidgets::buildTitlePage(const QString& title, const std::optional<QString>& author,
                                               const std::optional<exporting::TitlePageData>& data,
                                               const exporting::WritingLayoutPreset& preset) const {
  const double fs = preset.fontSize;
  auto centred = [&](const QString& text, double size, bool bold = false) {
    return sharedText(sanitize(text), size, bold, false, pdf::PdfTextAlign::center);
  };
  std::vector<pdf::PdfFlexChild> column;
  // Without title page data the page is a plain centred stack in fixed sizes; the preset then
  // decides just the wording of the credit.
  if (!data || data->isEmpty()) {
    column.emplace_back(centred(title, 36, true));
    if (author) {
      column.emplace_back(pdf::PdfSpace::vertical(24));
      const bool script = preset.type == exporting::WritingLayoutType::screenplay ||
                          preset.type == exporting::WritingLayoutType::stagePlay;
      column.emplace_back(centred(script ? QStringLiteral("Written by") : QStringLiteral("by"), 14));
      column.emplace_back(pdf::PdfSpace::vertical(8));
      column.emplace_back(centred(*author, 18));
    }
    return std::make_shared<pdf::PdfCenter>(std::make_shared<pdf::PdfColumn>(
        std::move(column), pdf::PdfMainAxisAlignment::center, pdf::PdfCrossAxisAlignment::center));
  }
  // An empty string counts as not given, so a field left blank falls back or drops out along with
  // the space above it.
  const auto given = [](const std::optional<QString>& v) { return v && !v->isEmpty(); };
  // Sizes follow the preset's font from here on: at 12 points the title is 24, the credit and
  // names 12, and the notes at the foot 9.6.
  column.emplace_back(centred(given(data->title) ? *data->title : title, 2 * fs, true));
  // A credit with no name under it is left out.
  const QString byline = given(data->authors) ? *data->authors : sharedNonEmpty(author);
  // Trimmed for the test alone, so a byline of nothing but spaces also takes its credit line away.
  if (!byline.trimmed().isEmpty()) {
    column.emplace_back(pdf::PdfSpace::vertical(24));
    column.emplace_back(centred(given(data->creditLine) ? *data->creditLine : QStringLiteral("Written by"), fs));
    column.emplace_back(pdf::PdfSpace::vertical(8));
    column.emplace_back(centred(byline, fs));
  }
  if (given(data->sourceMaterial)) {
    column.emplace_back(pdf::PdfSpace::vertical(16));
    column.emplace_back(centred(*data->sourceMaterial, fs));
  }
  if (given(data->draftDate)) {
    column.emplace_back(pdf::PdfSpace::vertical(16));
    column.emplace_back(centred(*data->draftDate, fs));
  }
  std::vector<pdf::PdfFlexChild> page;
  // The expanded centre takes all the height the foot row leaves, so the title block is centred in
  // that space and the row ends up at the bottom of the page.
  page.push_back(pdf::pdfExpanded(std::make_shared<pdf::PdfCenter>(std::make_shared<pdf::PdfColumn>(
      std::move(column), pdf::PdfMainAxisAlignment::center, pdf::PdfCrossAxisAlignment::center))));
  std::vector<pdf::PdfFlexChild> left, right;
  auto entry = [&](std::vector<pdf::PdfFlexChild>& group, const std::optional<QString>& v, pdf::PdfTextAlign align) {
    if (!given(v)) return;
    group.emplace_back(sharedText(sanitize(*v), 0.8 * fs, false, false, align));
    group.emplace_back(pdf::PdfSpace::vertical(2));
  };
  entry(left, data->contactInfo, pdf::PdfTextAlign::left);
  entry(left, data->copyrightNotice, pdf::PdfTextAlign::left);
  entry(left, data->wgaRegistration, pdf::PdfTextAlign::left);
  entry(right, data->agentInfo, pdf::PdfTextAlign::right);
  if (!left.empty() || !right.empty()) {
    // Both halves are placed even when one group is empty: the agent's details alone still stand
    // in the right half. Aligning to the end makes the shorter group share the taller one's bottom
    // edge.
    page.emplace_back(std::make_shared<pdf::PdfRow>(
        std::vector<pdf::PdfFlexChild>{
            pdf::pdfExpanded(std::make_shared<pdf::PdfColumn>(std::move(left), pdf::PdfMainAxisAlignment::end,
                                                              pdf::PdfCrossAxisAlignment::start)),
            pdf::pdfExpanded(std::make_shared<pdf::PdfColumn>(std::move(right), pdf::PdfMainAxisAlignment::end,
                                                              pdf::PdfCrossAxisAlignment::end))},
        pdf::PdfMainAxisAlignment::start, pdf::PdfCrossAxisAlignment::end));
  }
  // The column must take the full height (max), as the expanded part has no spare height to fill
  // otherwise.
  return std::make_shared<pdf::PdfColumn>(std::move(page), pdf::PdfMainAxisAlignment::start,
                                          pdf::PdfCrossAxisAlignment::stretch, pdf::PdfMainAxisSize::max);
}

pdf::PdfPageFormat pdfPageFormatFor(const exporting::WritingLayoutPreset& preset, const workspace::DesignTheme* theme) {
  double width = preset.pageWidth, height = preset.pageHeight;
  double top = preset.marginTop, bottom = preset.marginBottom, left = preset.marginLeft, right = preset.marginRight;
  if (theme) {
    // A stored theme may hold any number; the page keeps room for its text.
    const auto usable = [](const std::optional<double>& v, double fallback) {
      // A page side has to be a finite number above zero; zero, a negative number or NaN gives the
      // preset's side.
      return v && std::isfinite(*v) && *v > 0 ? *v : fallback;
    };
    const auto margin = [](const std::optional<double>& v, double fallback) {
      // Zero is a valid margin, and a negative one becomes zero instead of going back to the
      // preset. Only a missing or non-finite value does that.
      return v && std::isfinite(*v) ? std::max(0.0, *v) : fallback;
    };
    width = usable(theme->pageWidth, width);
    height = usable(theme->pageHeight, height);
    top = margin(theme->marginTop, top);
    bottom = margin(theme->marginBottom, bottom);
    left = margin(theme->marginInside, left);
    right = margin(theme->marginOutside, right);
  }
  // Inches become points at 72 each, so a page of 6 by 9 is 432 by 648. The margins go in as top,
  // bottom, left, right.
  pdf::PdfPageFormat format{width * 72, height * 72, top * 72, bottom * 72, left * 72, right * 72,
                            theme && theme->mirrorMargins};
  if (theme) {
    // Runs once per axis and after the conversion, as a side and its two margins must be in the
    // same unit to be weighed against each other.
    workspace::keepMinimumTextBlock(format.width, format.marginLeft, format.marginRight);
    workspace::keepMinimumTextBlock(format.height, format.marginTop, format.marginBottom);
  } else if (preset.type != exporting::WritingLayoutType::prose) {
    // A script page is a fixed count of lines at its pitch under the top
    // margin, so a page runs about a minute of screen time; an inch above and
    // below holds only 54, so the bottom margin gives up the difference.
    // Paper too short for the count keeps the preset's margins.
    const double body = kPdfScriptBodyLines * preset.fontSize * preset.lineHeight;
    const double rest = format.height - format.marginTop - body;
    // At 12 points and a line height of 1 the body is 660: a page 792 high with 72 above leaves
    // 60, which becomes the bottom margin. A page 756 high leaves 24, under the minimum, so the
    // preset's margin stays. A body of zero height changes nothing.
    if (body > 0 && rest >= kPdfScriptMinBottomMargin) format.marginBottom = rest;
  }
  return format;
}

// Each bound belongs to the lower band: 150 pages give 0.375 and 151 give 0.5.
double kdpMinimumInsideMargin(int pageCount) {
  if (pageCount <= 150) return 0.375;
  if (pageCount <= 300) return 0.5;
  if (pageCount <= 500) return 0.625;
  if (pageCount <= 700) return 0.75;
  return 0.875;
}

void paintPageBackground(pdf::PdfCanvas& canvas, QSizeF pageSize, const std::optional<pdf::PdfColor>& color,
                         const std::optional<pdf::PdfImage>& image, double opacity) {
  if (color) {
    canvas.setFillColor(color->withAlpha(255));
    canvas.fillRect(QRectF(QPointF(0, 0), pageSize));
  }
  // Leaves before the state is saved, so that each save below has its restore.
  if (!image) return;
  canvas.saveState();
  // Set between save and restore, so the opacity ends with the tiles and the page's text is not
  // drawn with it.
  if (opacity < 1) {
    canvas.setFillOpacity(opacity);
    canvas.setStrokeOpacity(opacity);
  }
  const double w = image->width(), h = image->height();
  // Guards the divisions below against an image without width or height.
  if (w > 0 && h > 0) {
    // Rounded up so the tiles reach the far edges: a page 432 wide with tiles of 100 takes 5
    // columns, the last running 68 past the edge.
    const int columns = int(std::ceil(pageSize.width() / w));
    const int rows = int(std::ceil(pageSize.height() / h));
    // Row 0 touches the top edge (the builder's y runs downwards).
    for (int i = 0; i < rows; ++i) {
      for (int j = 0; j < columns; ++j) canvas.drawImage(*image, QRectF(j * w, i * h, w, h));
    }
  }
  canvas.restoreState();
}

std::vector<PdfChapterChunk> pdfChunksBySectionHeadings(const std::vector<exporting::ExportBlock>& blocks) {
  std::vector<PdfChapterChunk> chunks;
  PdfChapterChunk current;
  for (const exporting::ExportBlock& b : blocks) {
    // A heading1 without the key is ordinary text and stays in the running chunk.
    if (b.type == exporting::ExportBlockType::heading1 && b.metadata.is_object() && b.metadata.contains("sectionType")) {
      // The test keeps a list that opens with a section heading from yielding an empty first
      // chunk. The moved-from chunk is replaced at once below.
      if (!current.blocks.empty()) chunks.push_back(std::move(current));
      current = PdfChapterChunk{b.text, {}};
    }
    // The heading goes into its own chunk as well, so its text is both the chunk's title and its
    // first block.
    current.blocks.push_back(b);
  }
  if (!current.blocks.empty()) chunks.push_back(std::move(current));
  return chunks;
}

}  // namespace tellwick::export_pdf
