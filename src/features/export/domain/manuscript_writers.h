#pragma once

// The writers of a compile behind one interface: one operation per output
// format, each taking one record of exactly what the export run hands that
// writer and returning the bytes or text as a result value. The run calls it
// from its worker thread, so an implementation works on the values it is
// given only (no widgets, no database, no locator).

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "features/documents/domain/document_entity.h"
#include "features/documents/domain/style_definition.h"
#include "features/export/domain/entities/compile_settings.h"
#include "features/export/domain/entities/document_boundary.h"
#include "features/export/domain/entities/export_block.h"
#include "features/export/domain/entities/laid_out_book.h"
#include "features/export/domain/entities/writing_layout_preset.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "platform/result/result.h"

namespace tellwick::exporting {

// Passed through unchanged from the caller to the writers; null when the
// project has none or they could not be read.
using NamedStyles = std::shared_ptr<const std::vector<StyleDefinition>>;

struct ManuscriptWriterError {
  QString message;
};

struct PdfExportRequest {
  std::optional<QString> author;
  std::vector<ExportBlock> blocks;
  std::optional<workspace::DesignTheme> designTheme;
  std::optional<QString> fontFamily;
  bool includePageNumbers = true;
  bool includeTitlePage = false;
  NamedStyles namedStyles;
  WritingLayoutPreset preset;
  std::optional<QString> title;
  bool includeSceneNumbers = false;
  bool showRevisionMarks = false;
  int currentRevisionIndex = 1;
  std::optional<TitlePageData> titlePageData;
  std::optional<QByteArray> ornamentImageBytes;
  std::optional<QByteArray> chapterImageBytes;
  std::vector<DocumentBoundary> documentBoundaries;
  // The hand-laid pages placed in the book; none: the flowed text only.
  std::shared_ptr<const LaidOutBook> laidOutBook;
};

struct PdfExportOutput {
  QByteArray bytes;
  // The font loader's substitution warning when a font had to be replaced.
  std::optional<QString> fontWarning;
};

struct EpubExportRequest {
  std::optional<QString> authorName;
  std::vector<ExportBlock> blocks;
  NamedStyles namedStyles;
  WritingLayoutPreset preset;
  // What the run sets of the writer's own settings; the rest keep their defaults.
  QString language = QStringLiteral("en");
  bool includeTableOfContents = true;
  std::optional<QString> title;
  std::optional<workspace::DesignTheme> designTheme;
  std::vector<DocumentBoundary> documentBoundaries;
};

struct EpubExportOutput {
  bool success = false;
  QByteArray bytes;
  std::optional<QString> error;
};

struct DocxExportRequest {
  std::optional<QString> author;
  std::vector<ExportBlock> blocks;
  bool includeSceneNumbers = false;
  bool includeTableOfContents = true;
  NamedStyles namedStyles;
  WritingLayoutPreset preset;
  std::optional<QString> title;
  bool italicsAsUnderline = true;  // see DocxExportOptions
  QString creditLine = QStringLiteral("by");
};

struct RtfExportRequest {
  std::optional<QString> author;
  std::vector<ExportBlock> blocks;
  std::optional<QString> fontFamily;
  bool includeTitlePage = true;
  QString sceneBreakMarker;
  double fontSize = 12;
  double lineHeight = 1.5;
  std::optional<QString> title;
  QString creditLine = QStringLiteral("by");
  bool includePageNumbers = true;
  bool script = false;
};

struct FountainExportRequest {
  std::optional<QString> author;
  std::vector<ExportBlock> blocks;
  std::optional<QString> title;
  std::optional<TitlePageData> titlePageData;
};

struct FdxExportRequest {
  std::vector<ExportBlock> blocks;
  bool includeSceneNumbers = false;
  std::optional<TitlePageData> titlePageData;
};

struct MarkdownExportRequest {
  // The included documents; the writer puts them in compile order itself.
  std::vector<binder::DocumentEntity> documents;
  QString title;
};

class ManuscriptWriters {
 public:
  virtual ~ManuscriptWriters() = default;

  virtual Result<PdfExportOutput, ManuscriptWriterError> exportPdf(const PdfExportRequest& request) = 0;
  // A failed book is a successful call whose output says so.
  virtual Result<EpubExportOutput, ManuscriptWriterError> exportEpub(const EpubExportRequest& request) = 0;
  virtual Result<QByteArray, ManuscriptWriterError> exportDocx(const DocxExportRequest& request) = 0;
  virtual Result<QByteArray, ManuscriptWriterError> exportRtf(const RtfExportRequest& request) = 0;
  virtual Result<QString, ManuscriptWriterError> exportFountain(const FountainExportRequest& request) = 0;
  virtual Result<QString, ManuscriptWriterError> exportFdx(const FdxExportRequest& request) = 0;
  virtual Result<QString, ManuscriptWriterError> exportMarkdown(const MarkdownExportRequest& request) = 0;
};

}  // namespace tellwick::exporting
