#pragma once

// The export run's writers: Fountain, Final Draft, RTF, Markdown, DOCX and
// PDF. EPUB answers that it is not in this build until its writer is wired in.

#include "features/export/domain/manuscript_writers.h"
#include "features/export/domain/usecases/export_markdown.h"

namespace tellwick::exporting {

class TextManuscriptWriters : public ManuscriptWriters {
 public:
  // The stored-content conversion the Markdown writer needs, a pure function.
  explicit TextManuscriptWriters(ExportMarkdown::ContentToMarkdown toMarkdown);

  Result<PdfExportOutput, ManuscriptWriterError> exportPdf(const PdfExportRequest& request) override;
  Result<EpubExportOutput, ManuscriptWriterError> exportEpub(const EpubExportRequest& request) override;
  Result<QByteArray, ManuscriptWriterError> exportDocx(const DocxExportRequest& request) override;
  Result<QByteArray, ManuscriptWriterError> exportRtf(const RtfExportRequest& request) override;
  Result<QString, ManuscriptWriterError> exportFountain(const FountainExportRequest& request) override;
  Result<QString, ManuscriptWriterError> exportFdx(const FdxExportRequest& request) override;
  Result<QString, ManuscriptWriterError> exportMarkdown(const MarkdownExportRequest& request) override;

 private:
  ExportMarkdown markdown_;
};

}  // namespace tellwick::exporting
