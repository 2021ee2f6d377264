/*
 * Connects the export run's requests to the writers of the single formats. Each method copies the
 * request's fields into what its writer takes, runs it, and turns the outcome into the shared
 * result type with ManuscriptWriterError as the error. The block-based writers are made afresh
 * inside each call; only the Markdown writer is kept as a member, because it holds the conversion
 * function given at construction. A new request field has no effect on the output until it is
 * passed on here.
 */
#include "features/export/domain/usecases/export_manuscript_writers.h"

#include "features/documents/domain/font_resolver.h"
#include "features/documents/domain/style_definition.h"
#include "features/export/domain/usecases/export_docx.h"
#include "features/export/domain/usecases/export_epub.h"
#include "features/export/domain/usecases/export_fdx.h"
#include "features/export/domain/usecases/export_fountain.h"
#include "features/export/domain/usecases/export_rtf.h"
#include "features/export/domain/usecases/pdf/export_pdf.h"
#include "features/export/domain/usecases/pdf/pdf_font_loader.h"

namespace tellwick::exporting {

// The conversion function is taken by value and moved on, so the Markdown writer owns its copy for
// as long as this object lives.
TextManuscriptWriters::TextManuscriptWriters(ExportMarkdown::ContentToMarkdown toMarkdown)
    : markdown_(std::move(toMarkdown)) {}

namespace {

// Gathers the PDF writer's input field by field. A missing title becomes an empty text, and
// without named styles the input keeps its default for them.
export_pdf::PdfExportInput manuscriptWritersPdfInput(const PdfExportRequest& request) {
  export_pdf::PdfExportInput input;
  input.author = request.author;
  input.blocks = request.blocks;
  input.designTheme = request.designTheme;
  input.fontFamily = request.fontFamily;
  if (request.namedStyles) input.namedStyles = *request.namedStyles;
  input.preset = request.preset;
  input.title = request.title.value_or(QString());
  input.includePageNumbers = request.includePageNumbers;
  input.includeTitlePage = request.includeTitlePage;
  input.includeSceneNumbers = request.includeSceneNumbers;
  input.showRevisionMarks = request.showRevisionMarks;
  input.currentRevisionIndex = request.currentRevisionIndex;
  input.titlePageData = request.titlePageData;
  input.ornamentImageBytes = request.ornamentImageBytes;
  input.chapterImageBytes = request.chapterImageBytes;
  input.laidOutBook = request.laidOutBook;
  // Boundaries are rebuilt one by one because the PDF writer has a type of its own for them; their
  // order is kept.
  input.documentBoundaries.reserve(request.documentBoundaries.size());
  for (const auto& boundary : request.documentBoundaries) {
    input.documentBoundaries.push_back(export_pdf::PdfChunkBoundary{boundary.blockCount, boundary.title});
  }
  return input;
}

}  // namespace

Result<PdfExportOutput, ManuscriptWriterError> TextManuscriptWriters::exportPdf(const PdfExportRequest& request) {
  // A fresh loader per export: nothing of one export's fonts is kept for the next.
  export_pdf::PdfFontLoader loader([](const QString& family) { return resolvePdfFontFamily(family); });
  // Only the font loader's state error is caught and turned into a failed result. Any other
  // exception passes through to the caller.
  try {
    // The writer is given the loader, so the loader is declared first and outlives it.
    export_pdf::ExportPdf writer(loader);
    auto bytes = writer.exportFromBlocks(manuscriptWritersPdfInput(request));
    if (!bytes.ok()) return fail(ManuscriptWriterError{bytes.error().toString()});
    // Both warnings are read after the export has run and succeeded. They do not fail it: two are
    // joined with a space, one is passed on alone, and with neither the output has no warning.
    std::optional<QString> warning = loader.fontWarning();
    if (writer.glyphWarning()) warning = warning ? *warning + QLatin1Char(' ') + *writer.glyphWarning() : writer.glyphWarning();
    return PdfExportOutput{std::move(bytes).value(), warning};
  } catch (const export_pdf::PdfFontLoaderStateError& error) {
    return fail(ManuscriptWriterError{QString::fromUtf8(error.what())});
  }
}

// Always answers with an output, never with the error side: a failed export shows in the output's
// success flag and message, with empty bytes if there are none. A caller that checks only the
// Result would take it for a finished book.
Result<EpubExportOutput, ManuscriptWriterError> TextManuscriptWriters::exportEpub(const EpubExportRequest& request) {
  const EpubExportSettings settings{request.language, request.includeTableOfContents};
  // A named empty list, so that both branches of the choice below are existing vectors and none
  // has to be made for the call.
  const std::vector<StyleDefinition> noStyles;
  const EpubExportResult result = ExportEpub().exportFromBlocks(
      request.authorName, request.blocks, request.namedStyles ? *request.namedStyles : noStyles, request.preset,
      settings, request.title.value_or(QString()), request.designTheme, request.documentBoundaries);
  return EpubExportOutput{result.isSuccess, result.bytes.value_or(QByteArray()), result.errorMessage};
}

// Options the request does not carry keep the defaults of DocxExportOptions; a failure keeps only
// its message.
Result<QByteArray, ManuscriptWriterError> TextManuscriptWriters::exportDocx(const DocxExportRequest& request) {
  DocxExportOptions options;
  options.author = request.author;
  options.includeSceneNumbers = request.includeSceneNumbers;
  options.includeTableOfContents = request.includeTableOfContents;
  if (request.namedStyles) options.namedStyles = *request.namedStyles;
  options.preset = request.preset;
  options.title = request.title.value_or(QString());
  options.italicsAsUnderline = request.italicsAsUnderline;
  options.creditLine = request.creditLine;
  auto bytes = ExportDocx().exportFromBlocks(request.blocks, options);
  if (!bytes.ok()) return fail(ManuscriptWriterError{bytes.error().message});
  return std::move(bytes).value();
}

// This writer reports no failure, so the bytes are returned as they come. Without a font in the
// request the default of RtfExportOptions stays.
Result<QByteArray, ManuscriptWriterError> TextManuscriptWriters::exportRtf(const RtfExportRequest& request) {
  RtfExportOptions options;
  options.author = request.author;
  if (request.fontFamily) options.fontFamily = *request.fontFamily;
  options.includeTitlePage = request.includeTitlePage;
  options.sceneBreakMarker = request.sceneBreakMarker;
  options.fontSize = request.fontSize;
  options.lineHeight = request.lineHeight;
  options.title = request.title.value_or(QString());
  options.creditLine = request.creditLine;
  options.includePageNumbers = request.includePageNumbers;
  options.script = request.script;
  return ExportRtf().exportFromBlocks(request.blocks, options);
}

Result<QString, ManuscriptWriterError> TextManuscriptWriters::exportFountain(const FountainExportRequest& request) {
  return ExportFountain().exportFromBlocks(request.blocks, request.title.value_or(QString()), request.author,
                                           request.titlePageData);
}

// The writer's own error type is reduced to its message, since callers know only
// ManuscriptWriterError.
Result<QString, ManuscriptWriterError> TextManuscriptWriters::exportFdx(const FdxExportRequest& request) {
  auto text = ExportFdx().generate(request.blocks, request.includeSceneNumbers, request.titlePageData);
  if (!text.ok()) return fail(ManuscriptWriterError{text.error().message});
  return std::move(text).value();
}

// Works from the request's documents, where the other writers take its blocks.
Result<QString, ManuscriptWriterError> TextManuscriptWriters::exportMarkdown(const MarkdownExportRequest& request) {
  return markdown_.exportManuscript(request.documents, request.title);
}

}  // namespace tellwick::exporting
