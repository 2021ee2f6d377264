#pragma once

// What the design preview's compile needs of the PDF writer: the font
// loader's byte map of a family (read on the UI thread), and one PDF from
// blocks with a fresh font loader. Given preloaded font and texture bytes the
// render reads no assets, so a worker thread can run it.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "features/documents/domain/style_definition.h"
#include "features/export/domain/entities/document_boundary.h"
#include "features/export/domain/entities/export_block.h"
#include "features/export/domain/entities/laid_out_book.h"
#include "features/export/domain/entities/writing_layout_preset.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "platform/result/result.h"
#include "platform/state/cancel_token.h"

namespace tellwick::exporting {

// "regular", "bold", "italic", "boldItalic" to a face's file bytes.
using FontBytesMap = QHash<QString, QByteArray>;

struct PreviewPdfRequest {
  std::optional<QString> author;
  std::vector<ExportBlock> blocks;
  std::optional<workspace::DesignTheme> designTheme;
  std::optional<QString> fontFamily;
  std::vector<StyleDefinition> namedStyles;
  WritingLayoutPreset preset;
  QString title;
  bool includeTitlePage = false;
  bool includePageNumbers = true;
  // The title page the export prints and the preview leaves out: its pages
  // are numbered, and fall left or right, as the export's.
  int pagesBefore = 0;
  std::optional<QByteArray> ornamentImageBytes;
  std::optional<QByteArray> chapterImageBytes;
  std::vector<DocumentBoundary> documentBoundaries;
  // Set for the worker: the theme is built from these bytes, not loaded.
  std::optional<FontBytesMap> preloadedFontBytes;
  std::optional<QByteArray> preloadedTextureBytes;
  // The regular face's bytes of each family a named style names.
  FontBytesMap preloadedStyleFontBytes;
  // The hand-laid pages placed in the book; none: the flowed text only.
  std::shared_ptr<const LaidOutBook> laidOutBook;
  // Looked at between blocks and between pages.
  CancelToken cancel;
};

// The document and the first and last node one preview page shows; empty ids
// for a page that shows no node's text.
struct PreviewPageNodes {
  QString documentId;
  QString firstNodeId;
  QString lastNodeId;
  friend bool operator==(const PreviewPageNodes&, const PreviewPageNodes&) = default;
};

struct PreviewPdfRendering {
  QByteArray bytes;
  std::vector<PreviewPageNodes> pages;  // empty when the writer does not tell
};

struct PreviewPdfError {
  bool fontBytesUnusable = false;  // the preloaded bytes gave no font theme
  QString message;
  bool cancelled = false;  // the request's token stopped it
};

class PreviewPdfPipeline {
 public:
  virtual ~PreviewPdfPipeline() = default;
  virtual std::optional<FontBytesMap> loadFontBytesMap(const QString& family) const = 0;
  // The regular face's file bytes of a family, or none (read on the UI thread).
  virtual std::optional<QByteArray> loadSingleFontBytes(const QString&) const { return std::nullopt; }
  // Safe to call from any thread.
  virtual Result<QByteArray, PreviewPdfError> render(const PreviewPdfRequest& request) const = 0;
  // The same with each page's nodes; by default the bytes alone.
  virtual Result<PreviewPdfRendering, PreviewPdfError> renderPages(const PreviewPdfRequest& request) const {
    auto bytes = render(request);
    if (!bytes) return fail(bytes.error());
    return PreviewPdfRendering{std::move(*bytes), {}};
  }
};

}  // namespace tellwick::exporting
