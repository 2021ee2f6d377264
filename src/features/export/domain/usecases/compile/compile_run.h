#pragma once

// The work of one export, from the included documents to a saved file, on
// values only: the worker thread of the export run calls runCompile, and the
// look-ups that need the database are done before it starts.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/export/file_saver.h"
#include "features/documents/domain/document_entity.h"
#include "features/export/domain/entities/compile_settings.h"
#include "features/export/domain/entities/document_boundary.h"
#include "features/export/domain/entities/laid_out_book.h"
#include "features/export/domain/manuscript_writers.h"
#include "features/export/domain/serializers/document_to_blocks_serializer.h"
#include "features/export/domain/usecases/compile/compile_token_resolver.h"

namespace tellwick::exporting {

// The project type text of a tabletop module.
inline constexpr const char* kTabletopProjectType = "ttrpg_module";

// What the compile studio hands an export; the run only reads it.
struct CompileInput {
  CompileSettings settings;
  // Every document of the project as the document queries list them; in a
  // job, only the included ones, in manuscript order.
  std::vector<binder::DocumentEntity> documents;
  QString projectTitle;
  NamedStyles namedStyles;
  QString projectType;
  std::optional<workspace::DesignTheme> designTheme;
};

struct CompileJob : CompileInput {
  CompileTokenContext tokens;
  // The design theme's image files, found on the UI thread; read in the worker.
  std::optional<QString> ornamentImagePath;
  std::optional<QString> chapterImagePath;
  // The hand-laid pages a PDF book places, read on the UI thread.
  std::shared_ptr<const LaidOutBook> laidOutBook;
};

struct CompileOutcome {
  std::optional<FileSaveResult> saved;  // set when the save ran
  std::optional<QString> error;         // why the run failed, in the user's words
  std::optional<QString> fontWarning;   // the PDF font loader's substitution warning
  std::vector<QString> warnings;        // other things the writer should know, in their words
};

// "Generating <label>..." for each format.
QString exportFormatLabel(ExportFormat format);
ExportFileType exportFileTypeFor(ExportFormat format);
// The file name of an export: RTF, Fountain and Final Draft files are named as
// plain text and then get their own extension; Quarto Markdown is ".qmd".
QString exportFileNameFor(const QString& title, ExportFormat format,
                          MarkdownFlavor flavor = MarkdownFlavor::standard);

// Whether an item of this format inclusion is compiled into `format`: EPUB is
// the e-book; every other output is a manuscript or print one.
bool compiledInto(binder::FormatInclusion inclusion, ExportFormat format);

// The included documents in the order of the manuscript: `order` is the
// project's one ordering rule (binder tree, front matter first, back matter
// last), applied to the documents whose ids the settings include and, given
// a format, whose format inclusion takes them into it.
std::vector<binder::DocumentEntity> orderIncludedDocuments(
    const std::vector<binder::DocumentEntity>& documents, const DocumentIdSet& included,
    const std::function<std::vector<binder::DocumentEntity>(const std::vector<binder::DocumentEntity>&)>& order,
    std::optional<ExportFormat> format = std::nullopt);

// The face, size, spacing and contents page the compile really writes in the
// settings' format (a design theme lays its body over a prose book's).
struct CompileTypography {
  std::optional<QString> fontFamily;  // none: the format names no face
  double fontSize = 12;
  double lineHeight = 1;
  bool tableOfContents = false;
};
CompileTypography compileTypography(const CompileSettings& settings, bool designTheme);

// "Times New Roman is not installed: Liberation Serif will be used" when the
// PDF sets another face than the one asked for; none when it has it.
std::optional<QString> pdfFontSubstitutionNote(const QString& family);

// A document of the title-page section, or of no section and titled "Title
// Page": a source of the title page's fields.
bool isTitlePageDocument(const binder::DocumentEntity& document);
// A title-page document with hand-laid pages in `book`: in a PDF those pages
// are the book's title page, printed as laid out in place of the compiled one.
bool isLaidOutTitlePage(const binder::DocumentEntity& document, const LaidOutBook* book);
// The documents without the title-page ones, whose title, credit, author and
// further lines are laid into `page` (the starter's placeholders are not).
std::vector<binder::DocumentEntity> takeTitlePageDocuments(std::vector<binder::DocumentEntity> documents,
                                                           TitlePageData& page);

CompileTokenContext buildTokenContext(const CompileSettings& settings, const QString& projectTitle,
                                      const std::vector<binder::DocumentEntity>& included, const QDateTime& now);

// The preset a PDF is laid out with: the settings' preset, with the chosen page
// size when that is not letter (the preset's own margins kept).
WritingLayoutPreset pdfPresetFor(const CompileSettings& settings);

// The preset a PDF of these settings is laid out with, for the design preview
// and the export alike: the settings' page size, and for a prose book under a
// design theme the theme's face, size, line height and alignment over it, on
// the theme's page (its trim, else 6 x 9 in) as the design views draw it.
WritingLayoutPreset compilePdfPreset(const CompileSettings& settings, const workspace::DesignTheme* theme,
                                     bool tabletop);

// Plain text from Markdown: heading marks at the start of a line, emphasis
// that flanks a word and links go; "5 * 3 * 2" and "snake_case" stay.
QString stripMarkdown(const QString& text);
bool titlesMatchForDedup(const QString& documentTitle, const QString& headingText);

// A document that could not be converted.
struct CompileReadError {
  QString documentTitle;
};

struct SerializedDocuments {
  std::vector<ExportBlock> blocks;
  std::vector<DocumentBoundary> boundaries;
};

Result<SerializedDocuments, CompileReadError> serializeWithSectionBoundaries(
    const std::vector<binder::DocumentEntity>& documents, const std::map<QString, SectionFormatRule>& rules,
    const DocumentToBlocksSerializer& serializer);
// A script's documents: no chapter titles (the section rules apply only when
// the writer set some), and a scene document without a scene heading opens
// with its title as one.
Result<SerializedDocuments, CompileReadError> serializeScript(
    const std::vector<binder::DocumentEntity>& documents, const std::map<QString, SectionFormatRule>& rules,
    const DocumentToBlocksSerializer& serializer);
// A tabletop book: each document under a heading of its depth, a compendium
// entry as its card; the titles of entries with nothing to print, which are
// left out, go to `leftOut`.
Result<std::vector<ExportBlock>, CompileReadError> serializeProseWithHeadings(
    const std::vector<binder::DocumentEntity>& documents, const DocumentToBlocksSerializer& serializer,
    std::vector<QString>* leftOut = nullptr);

using ProgressReport = std::function<void(const QString& status, double progress)>;

// Everything after "Generating …": the block road, the writer and the save.
// Reports "Saving file..." through `progress`; never throws.
CompileOutcome runCompile(const CompileJob& job, ManuscriptWriters& writers, FileSaver& saver,
                          const ProgressReport& progress);

}  // namespace tellwick::exporting
