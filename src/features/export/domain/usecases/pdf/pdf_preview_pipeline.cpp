/*
 * Turns a preview request into PDF bytes, with or without the first and last node of each page.
 * The request is copied field by field into the writer's input, the writer runs over it, and its
 * page nodes are read back afterwards. render is renderPages with the page nodes dropped, so both
 * take one path and fail alike. Font lookups and renders each build a loader of their own from the
 * same folder, so no loader state passes from one call to the next.
 */
#include "features/export/domain/usecases/pdf/pdf_preview_pipeline.h"

#include "features/documents/domain/font_resolver.h"
#include "features/export/domain/usecases/pdf/export_pdf.h"

namespace tellwick::export_pdf {

namespace {

PdfFontLoader previewFontLoader(const QString& fontsDir) {
  return PdfFontLoader([](const QString& family) { return resolvePdfFontFamily(family); }, fontsDir);
}

}  // namespace

std::optional<exporting::FontBytesMap> PdfPreviewPipeline::loadFontBytesMap(const QString& family) const {
  return previewFontLoader(fontsDir_).loadFontBytesMap(family);
}

std::optional<QByteArray> PdfPreviewPipeline::loadSingleFontBytes(const QString& family) const {
  return previewFontLoader(fontsDir_).loadSingleFontBytes(family);
}

Result<QByteArray, exporting::PreviewPdfError> PdfPreviewPipeline::render(
    const exporting::PreviewPdfRequest& r) const {
  auto rendered = renderPages(r);
  if (!rendered) return fail(rendered.error());
  return std::move(rendered->bytes);
}

Result<exporting::PreviewPdfRendering, exporting::PreviewPdfError> PdfPreviewPipeline::renderPages(
    const exporting::PreviewPdfRequest& r) const {
  PdfFontLoader loader = previewFontLoader(fontsDir_);
  PdfExportInput in;
  // Fonts read beforehand become the theme here, past the loader, so the loader has to be told
  // that TTF faces are in use. Bytes that give no theme end the render instead of falling back to
  // other fonts.
  if (r.preloadedFontBytes) {
    auto theme = PdfFontLoader::themeFromBytes(*r.preloadedFontBytes);
    if (!theme) return fail(exporting::PreviewPdfError{true, QStringLiteral("the preloaded font bytes are unusable")});
    in.preloadedFontTheme = std::move(theme);
    loader.setHasTtfFonts(true);
  }
  in.preloadedPageBackgroundTextureBytes = r.preloadedTextureBytes;
  in.author = r.author;
  in.blocks = r.blocks;
  in.designTheme = r.designTheme;
  in.fontFamily = r.fontFamily;
  in.namedStyles = r.namedStyles;
  in.preset = r.preset;
  in.title = r.title;
  in.includeTitlePage = r.includeTitlePage;
  in.includePageNumbers = r.includePageNumbers;
  in.pagesBefore = r.pagesBefore;
  in.ornamentImageBytes = r.ornamentImageBytes;
  in.chapterImageBytes = r.chapterImageBytes;
  for (const auto& b : r.documentBoundaries) in.documentBoundaries.push_back(PdfChunkBoundary{b.blockCount, b.title});
  in.laidOutBook = r.laidOutBook;
  in.preloadedStyleFonts = r.preloadedStyleFontBytes;
  in.cancel = r.cancel;
  try {
    ExportPdf writer(loader);
    auto bytes = writer.exportFromBlocks(in);
    if (!bytes) {
      return fail(exporting::PreviewPdfError{false, bytes.error().toString(),
                                             bytes.error().code == pdf::PdfErrorCode::Cancelled});
    }
    exporting::PreviewPdfRendering out{std::move(*bytes), {}};
    // Read from the same writer, and after the export has succeeded, since the nodes describe the
    // pages that run laid out.
    for (const PdfPageNodes& page : writer.pageNodes()) {
      out.pages.push_back(exporting::PreviewPageNodes{page.documentId, page.firstNodeId, page.lastNodeId});
    }
    return out;
  } catch (const PdfFontLoaderStateError& error) {
    // A loader state error is thrown, not returned; caught here, it reaches the caller as an
    // ordinary failure.
    return fail(exporting::PreviewPdfError{false, QString::fromUtf8(error.what())});
  }
}

}  // namespace tellwick::export_pdf
