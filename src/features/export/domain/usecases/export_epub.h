#pragma once

// A compiled manuscript as an EPUB 3 book: title page, one file per chapter,
// navigation, one stylesheet and the design theme's texture, in one ZIP
// whose first entry is the stored "mimetype".

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "features/documents/domain/style_definition.h"
#include "features/export/domain/entities/document_boundary.h"
#include "features/export/domain/entities/export_block.h"
#include "features/export/domain/entities/writing_layout_preset.h"
#include "features/workspace/domain/entities/design_theme.h"

namespace tellwick::exporting {

struct EpubExportSettings {
  QString language = QStringLiteral("en");
  bool includeTableOfContents = true;
};

struct EpubExportResult {
  bool isSuccess = false;
  std::optional<QByteArray> bytes;
  std::optional<QString> errorMessage;

  static EpubExportResult success(QByteArray bytes) { return {true, std::move(bytes), std::nullopt}; }
  static EpubExportResult failure(QString message) { return {false, std::nullopt, std::move(message)}; }
};

class ExportEpub {
 public:
  // The texture's bytes, or the error text; the default reads the shipped images.
  using TextureLoader = std::function<std::optional<QByteArray>(workspace::PageBackgroundTexture, QString* error)>;

  ExportEpub();
  explicit ExportEpub(TextureLoader loader) : loadTexture_(std::move(loader)) {}

  // Never throws.
  EpubExportResult exportFromBlocks(const std::optional<QString>& authorName, const std::vector<ExportBlock>& blocks,
                                    const std::vector<StyleDefinition>& namedStyles, const WritingLayoutPreset& preset,
                                    const EpubExportSettings& settings, const QString& title,
                                    const std::optional<workspace::DesignTheme>& designTheme = std::nullopt,
                                    const std::vector<DocumentBoundary>& documentBoundaries = {}) const;

 private:
  TextureLoader loadTexture_;
};

namespace epub {

struct EpubChapter {
  QString title;
  std::vector<ExportBlock> blocks;
};

// The manuscript cut at the document boundaries; never empty for blocks.
std::vector<EpubChapter> splitEpubChapters(const std::vector<ExportBlock>& blocks,
                                           const std::vector<DocumentBoundary>& boundaries, const QString& bookTitle);

}  // namespace epub

}  // namespace tellwick::exporting
