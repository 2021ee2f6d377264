#pragma once

// The PDF writer's page pipeline: page format from the preset and theme,
// texture and background colour, the title page, chapter flows (by
// document boundaries or sectioned headings) with sink and chapter image,
// or one flow, with running heads, footers and page numbers counted over
// the whole document. Runs on the calling thread and keeps nothing between
// exports; a caller on a worker passes a preloaded font theme and texture.

#include <QByteArray>
#include <QHash>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/documents/domain/style_definition.h"
#include "features/export/domain/entities/compile_settings.h"
#include "features/export/domain/entities/export_block.h"
#include "features/export/domain/entities/laid_out_book.h"
#include "features/export/domain/entities/writing_layout_preset.h"
#include "features/export/domain/usecases/pdf/pdf_font_loader.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "platform/pdf/pdf_error.h"
#include "platform/result/result.h"
#include "platform/state/cancel_token.h"

namespace tellwick::export_pdf {

// How many blocks belong to one document of the compile, and its title.
struct PdfChunkBoundary {
  int blockCount = 0;
  QString title;
};

struct PdfExportInput {
  std::optional<QString> author;
  std::vector<exporting::ExportBlock> blocks;
  std::optional<workspace::DesignTheme> designTheme;
  std::optional<QString> fontFamily;
  std::vector<StyleDefinition> namedStyles;
  exporting::WritingLayoutPreset preset;
  QString title;
  bool includePageNumbers = true;
  bool includeTitlePage = false;
  // Pages printed before the first one made here (pdf::PdfDocumentInfo).
  int pagesBefore = 0;
  bool includeSceneNumbers = false;
  bool showRevisionMarks = false;
  int currentRevisionIndex = 1;
  std::optional<exporting::TitlePageData> titlePageData;
  std::optional<QByteArray> ornamentImageBytes;
  std::optional<QByteArray> chapterImageBytes;
  std::vector<PdfChunkBoundary> documentBoundaries;
  // For a worker without asset access: the theme is then not loaded (the
  // caller sets the loader's flag) and the texture not read.
  std::optional<pdf::PdfTextTheme> preloadedFontTheme;
  std::optional<QByteArray> preloadedPageBackgroundTextureBytes;
  // Family to the regular face's bytes, for the named styles: a family found
  // here is not read from the fonts folder.
  QHash<QString, QByteArray> preloadedStyleFonts;
  // Hand-laid pages placed in a prose book (see pdf_laid_out_pages.h).
  std::shared_ptr<const exporting::LaidOutBook> laidOutBook;
  // Looked at between blocks and between pages: a cancelled build ends with
  // a Cancelled error and no bytes.
  CancelToken cancel;
  // Told as each layout pass starts (0 the first; the automatic gutter adds
  // up to two), so a caller can follow a long build.
  std::function<void(int pass)> onLayoutPass;
};

// The document and the first and last node one page shows; empty ids for a
// page that shows no node's text.
struct PdfPageNodes {
  QString documentId;
  QString firstNodeId;
  QString lastNodeId;
  friend bool operator==(const PdfPageNodes&, const PdfPageNodes&) = default;
};

class ExportPdf {
 public:
  explicit ExportPdf(PdfFontLoader& fontLoader) : fontLoader_(fontLoader) {}
  // The PDF's bytes; the loader's fontWarning() tells what was substituted.
  Result<QByteArray, pdf::PdfError> exportFromBlocks(const PdfExportInput& input);
  // After an export: text no font here can draw, naming its script and its
  // document, in the writer's words.
  const std::optional<QString>& glyphWarning() const { return glyphWarning_; }
  // After an export: per page, the nodes it shows.
  const std::vector<PdfPageNodes>& pageNodes() const { return pageNodes_; }

 private:
  // One layout of the book under `theme`; `pages` gets its page count.
  Result<QByteArray, pdf::PdfError> layOut(const PdfExportInput& in, const workspace::DesignTheme* theme,
                                           const std::optional<pdf::PdfTextTheme>& fontTheme, int& pages);

  PdfFontLoader& fontLoader_;
  std::optional<QString> glyphWarning_;
  std::vector<PdfPageNodes> pageNodes_;
};

}  // namespace tellwick::export_pdf
