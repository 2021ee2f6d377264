#pragma once

// The PDF writer behind the design preview's compile.

#include "features/export/domain/preview_pdf_pipeline.h"

namespace tellwick::export_pdf {

class PdfPreviewPipeline final : public exporting::PreviewPdfPipeline {
 public:
  // `fontsDir` empty: the shipped fonts folder.
  explicit PdfPreviewPipeline(QString fontsDir = {}) : fontsDir_(std::move(fontsDir)) {}
  std::optional<exporting::FontBytesMap> loadFontBytesMap(const QString& family) const override;
  std::optional<QByteArray> loadSingleFontBytes(const QString& family) const override;
  Result<QByteArray, exporting::PreviewPdfError> render(const exporting::PreviewPdfRequest& request) const override;
  Result<exporting::PreviewPdfRendering, exporting::PreviewPdfError> renderPages(
      const exporting::PreviewPdfRequest& request) const override;

 private:
  QString fontsDir_;
};

}  // namespace tellwick::export_pdf
