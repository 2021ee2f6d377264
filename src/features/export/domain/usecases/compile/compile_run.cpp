/*
 * Runs a manuscript export from the chosen documents to the saved file. `runCompile` has the job
 * produced, names the result and hands it to the saver; `compileRunProduce` first moves title-page
 * documents into title-page data, then serializes, finishes the blocks and calls the writer of the
 * chosen format. Markdown and plain text take another path, where the writer gets the documents
 * themselves. Blocks are made in one of three ways: by sections, as a script, or as prose with a
 * heading or card per document. The remaining functions settle questions around a run, such as
 * file names, page sizes, typography and which documents take part.
 */
#include "features/export/domain/usecases/compile/compile_run.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <thread>
#include <unordered_set>
#include <variant>

#include "features/documents/domain/font_resolver.h"
#include "features/export/domain/entities/design_theme_bridge.h"
#include "features/export/domain/entities/writing_layout_preset.h"
#include "features/workspace/domain/usecases/design_page_geometry.h"
#include "features/export/domain/usecases/pdf/pdf_font_loader.h"
#include "features/export/domain/usecases/compile/compendium_entry_card.h"
#include "features/export/domain/usecases/compile/footnote_numbering.h"
#include "features/export/domain/usecases/compile/section_boundary_processor.h"
#include "features/export/domain/usecases/compile/strip_annotation_spans.h"
#include "features/ttrpg/domain/compendium_document_metadata.h"
#include "platform/log/debug_log.h"

namespace tellwick::exporting {

using binder::DocumentEntity;

namespace {

const QString kCompileRunFailed = QStringLiteral("Export failed");

QString compileRunTitle(const DocumentEntity& document) { return QString::fromStdString(document.title); }

// Bytes or text of a writer, or the failure text.
using WriterOutput = std::variant<QByteArray, QString>;

// What one production hands back: `output` on success, or `error` as text for the user, but not
// both. `fontWarning` comes only from the PDF writer and goes along with a successful output.
struct CompileRunOutput {
  std::optional<WriterOutput> output;
  std::optional<QString> error;
  std::optional<QString> fontWarning;
};

// An image is optional decoration here: no path gives nothing without a word, and a file that
// cannot be opened is logged and gives nothing, so the export goes on without it.
std::optional<QByteArray> compileRunReadImage(const std::optional<QString>& path, const char* what) {
  if (!path) return std::nullopt;
  QFile file(*path);
  if (!file.open(QIODevice::ReadOnly)) {
    logDebug(QStringLiteral("Failed to load %1 image: %2").arg(QLatin1String(what), file.errorString()));
    return std::nullopt;
  }
  return file.readAll();
}

struct DocumentBlocks {
  std::vector<ExportBlock> blocks;
  // A document without content still gets an entry, 0, so index i means the same document here as
  // in the input list. The counts add up to the size of `blocks`, which is how the section step
  // can cut the flat list apart again.
  std::vector<int> counts;  // blocks of each document, in order
};

// The blocks of every document one after the other, notes numbered across
// the book. A document's title is never printed as a scene heading: a
// script's text before its first heading is no scene.
using SerializedDocument = std::optional<Result<std::vector<ExportBlock>, SerializeError>>;

// Below this much stored text a book's documents are read on the calling
// thread alone.
constexpr std::size_t kCompileRunThreadedContent = 256 * 1024;
// The calling thread is one of these, so at most three helpers are started.
constexpr unsigned kCompileRunReadThreads = 4;

// Every document's stored text read into blocks; a long book's on a few
// threads, since the documents share nothing and the serializer keeps no state.
std::vector<SerializedDocument> compileRunReadDocuments(const std::vector<DocumentEntity>& documents,
                                                        const DocumentToBlocksSerializer& serializer) {
  // The slots exist before any thread starts, so each thread writes only to the slot of the index
  // it drew and the vector never reallocates under the others. The results need no lock and keep
  // document order, whichever thread finishes first.
  std::vector<SerializedDocument> out(documents.size());
  std::size_t content = 0;
  for (const DocumentEntity& d : documents) content += d.content.size();
  std::atomic<std::size_t> next{0};
  const auto read = [&] {
    // The atomic increment hands each index to one thread only. Long and short documents even out
    // this way, since a thread draws its next index as soon as it is done; each thread stops at
    // the first index past the end.
    for (std::size_t i = next++; i < documents.size(); i = next++) {
      if (!documents[i].content.empty()) out[i] = serializer.serialize(documents[i].content);
    }
  };
  // Ten documents with 300 KiB of text on an eight-core machine give min(4, 8, 10) = 4 threads;
  // the same ten with 100 KiB are read on one. `hardware_concurrency` may return 0 when the count
  // is not known, hence the floor of 1.
  const unsigned threads = content < kCompileRunThreadedContent || documents.size() < 2
                               ? 1
                               : std::min({kCompileRunReadThreads, std::max(1u, std::thread::hardware_concurrency()),
                                           unsigned(documents.size())});
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(read);
  read();
  // The helpers hold references to `out`, `next` and the lambda on this stack frame, so all of
  // them have to end before the function returns.
  for (std::thread& helper : helpers) helper.join();
  return out;
}

Result<DocumentBlocks, CompileReadError> serializeDocumentBlocks(const std::vector<DocumentEntity>& documents,
                                                                 const DocumentToBlocksSerializer& serializer) {
  DocumentBlocks out;
  out.counts.reserve(documents.size());
  FootnoteNumbering notes;
  // Only the reading is spread over threads. The numbering below goes through one `notes` object
  // whose count runs on from document to document, so it has to follow in list order.
  std::vector<SerializedDocument> read = compileRunReadDocuments(documents, serializer);
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const DocumentEntity& d = documents[i];
    std::vector<ExportBlock> blocks;
    if (!d.content.empty()) {
      // The reader fills a slot only for a document with content, so this dereference relies on
      // the same test standing around it. The first unreadable document ends the whole export,
      // named by its title.
      auto& serialized = *read[i];
      if (!serialized) return fail(CompileReadError{compileRunTitle(d)});
      blocks = std::move(*serialized);
      notes.numberDocument(blocks);
    }
    out.counts.push_back(static_cast<int>(blocks.size()));
    out.blocks.insert(out.blocks.end(), std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
  }
  return out;
}

// The card of a compendium entry, made from its fields through the road the
// module's block cards take.
std::optional<ExportBlock> compileRunEntryCard(const ttrpg::CompendiumDocumentMetadata& entry,
                                               const DocumentEntity& d, const DocumentToBlocksSerializer& serializer) {
  if (compendiumEntryIsTextCard(entry.ymraEntityType)) return compendiumEntryCardBlock(entry, d.title);
  std::optional<Json> node = compendiumEntryCardNode(entry, d.title);
  if (!node) return std::nullopt;
  // The serializer takes a stored document, not a bare node, so the node is wrapped as the only
  // one of a small document. Just one block is expected back; a failure or another number of
  // blocks counts as no card.
  auto blocks = serializer.serialize(Json{{"version", 1}, {"nodes", Json::array({std::move(*node)})}}.dump());
  if (!blocks || blocks->size() != 1) return std::nullopt;
  return std::move(blocks->front());
}

QString compileRunLeftOut(const QString& title) {
  return QStringLiteral("\u201C%1\u201D was left out: it has nothing to print.").arg(title);
}

struct CompileRunBlocks {
  std::vector<ExportBlock> blocks;
  std::vector<DocumentBoundary> boundaries;
  std::vector<QString> leftOut{};  // titles of entries with nothing to print
};

// Serializes by the table of the export run; an error names the document.
Result<CompileRunBlocks, CompileReadError> compileRunSerialize(const CompileJob& job, WritingLayoutType layout,
                                                               bool contd, bool headings) {
  // `layout` only steers the serializer. Fountain and Final Draft pass the screenplay layout for a
  // prose book too, while the choice of section handling below follows the book's own preset: such
  // a book is read as a screenplay but still split by prose sections.
  const DocumentToBlocksSerializer serializer(layout, contd);
  if (headings) {
    std::vector<QString> leftOut;
    auto blocks = serializeProseWithHeadings(job.documents, serializer, &leftOut);
    if (!blocks) return fail(blocks.error());
    // On the headings path no boundaries come back, because the headings and breaks are already
    // among the blocks; only this path can report entries left out.
    return CompileRunBlocks{std::move(*blocks), {}, std::move(leftOut)};
  }
  const WritingLayoutType own = job.settings.resolvedPreset().type;
  auto sections = own == WritingLayoutType::screenplay || own == WritingLayoutType::stagePlay
                      ? serializeScript(job.documents, job.settings.sectionRules, serializer)
                      : serializeWithSectionBoundaries(job.documents, job.settings.sectionRules, serializer);
  if (!sections) return fail(sections.error());
  return CompileRunBlocks{std::move(sections->blocks), std::move(sections->boundaries)};
}

std::vector<ExportBlock> compileRunFinish(std::vector<ExportBlock> blocks, const CompileJob& job, bool stripAlways) {
  // Tokens are resolved whatever the settings say, and the annotation spans are then taken off the
  // resolved blocks. `stripAlways` overrides the user's choice for formats that are written
  // without annotations.
  blocks = CompileTokenResolver().resolveBlocks(blocks, job.tokens);
  if (stripAlways || job.settings.stripAnnotations) blocks = stripAnnotationSpans(blocks);
  return blocks;
}

QString compileRunReadError(const CompileReadError& error) {
  return QStringLiteral("Could not read %1 for export").arg(error.documentTitle);
}

// The writer's own text goes to the log; the user reads the fixed one.
CompileRunOutput compileRunWriterFailed(const ManuscriptWriterError& error) {
  logDebug(QStringLiteral("ExportRun"), QStringLiteral("writer failed: ") + error.message);
  return {std::nullopt, kCompileRunFailed, std::nullopt};
}

// `T` has to be one of the types a `WriterOutput` holds. The writer's error is turned into the
// fixed text here, so a branch that returns through this function needs no failure handling of its
// own.
template <class T>
CompileRunOutput compileRunFromWriter(Result<T, ManuscriptWriterError> result) {
  if (!result) return compileRunWriterFailed(result.error());
  return {WriterOutput(std::move(*result)), std::nullopt, std::nullopt};
}

// A prose book under a design theme takes the theme's body size, line
// height, face and alignment (handed over in the settings) in every writer,
// as the EPUB's stylesheet does.
WritingLayoutPreset compileRunThemedPreset(WritingLayoutPreset preset, const CompileSettings& s,
                                           const workspace::DesignTheme* theme) {
  // A size or line height of 0 and an empty family mean "not set" and leave the preset's value
  // alone. Scripts and other layouts come back unchanged even under a theme.
  if (!theme || preset.type != WritingLayoutType::prose) return preset;
  if (s.fontSize > 0) preset.fontSize = s.fontSize;
  if (s.lineHeight > 0) preset.lineHeight = s.lineHeight;
  if (!s.fontFamily.isEmpty()) preset.fontFamily = s.fontFamily;
  const PresetTextAlignment alignment = theme->textAlignment == workspace::BodyTextAlignment::justified
                                            ? PresetTextAlignment::justify
                                            : PresetTextAlignment::left;
  bool found = false;
  for (auto& [key, rule] : preset.elementRules) {
    if (key != QLatin1String("paragraph")) continue;
    rule.alignment = alignment;
    found = true;
  }
  // A preset without a paragraph rule gets one, since the alignment would otherwise have nowhere
  // to go. The new rule also sets a first-line indent of 0.5; an existing rule changes only its
  // alignment and keeps its own indent.
  if (!found) {
    ElementFormatRule rule;
    rule.alignment = alignment;
    rule.firstLineIndent = 0.5;
    preset.elementRules.emplace_back(QStringLiteral("paragraph"), rule);
  }
  return preset;
}

WritingLayoutPreset compileRunThemedPreset(WritingLayoutPreset preset, const CompileJob& job) {
  return compileRunThemedPreset(std::move(preset), job.settings, job.designTheme ? &*job.designTheme : nullptr);
}

CompileRunOutput compileRunProduce(const CompileJob& givenJob, ManuscriptWriters& writers,
                                   std::vector<QString>& warnings) {
  // A title-page document feeds the compiled title page and never prints as
  // body text (its placeholder name would go out in the script). Markdown and
  // plain text have no title page: there it is written as the document it is,
  // else its title and author would be lost.
  const bool textOnly = givenJob.settings.format == ExportFormat::markdown ||
                        givenJob.settings.format == ExportFormat::plainText;
  // The given job is const and holds whole documents, so it is copied only when a title page
  // really has to be taken out. From here on `job` stands for the copy if there is one.
  std::optional<CompileJob> titled;
  if (!textOnly && std::any_of(givenJob.documents.begin(), givenJob.documents.end(), isTitlePageDocument)) {
    titled = givenJob;
    // A title page laid out by hand prints as laid out, and is the book's.
    const LaidOutBook* laid = givenJob.settings.format == ExportFormat::pdf ? givenJob.laidOutBook.get() : nullptr;
    // One entry per document in the old order, which lets two lists be merged back. Take a title
    // page A to be read, a body B, a laid-out title page C and a body D: `sources` gets A, B, D
    // and `kept` gets C, the extraction returns B and D, and walking the kinds rebuilds B, C, D.
    enum class Kind { kept, source, body };
    std::vector<binder::DocumentEntity> sources, kept;
    std::vector<Kind> kinds;
    for (binder::DocumentEntity& d : titled->documents) {
      // The laid-out test comes first because such a page is also a title-page document; asked the
      // other way round, it would be read for its lines and lost as a page.
      kinds.push_back(isLaidOutTitlePage(d, laid) ? Kind::kept : isTitlePageDocument(d) ? Kind::source : Kind::body);
      (kinds.back() == Kind::kept ? kept : sources).push_back(std::move(d));
    }
    // Values already in the settings are the starting point, and the documents overwrite only what
    // they name.
    TitlePageData page = titled->settings.titlePageData.value_or(TitlePageData{});
    std::vector<binder::DocumentEntity> body = takeTitlePageDocuments(std::move(sources), page);
    titled->documents.clear();
    // The kept pages stay where they stood among the others.
    auto next = body.begin();
    auto nextKept = kept.begin();
    for (const Kind kind : kinds) {
      if (kind == Kind::kept) titled->documents.push_back(std::move(*nextKept++));
      else if (kind == Kind::body && next != body.end()) titled->documents.push_back(std::move(*next++));
    }
    titled->settings.titlePageData = page;
    if (!kept.empty()) titled->settings.includeTitlePage = false;
  }
  const CompileJob& job = titled ? *titled : givenJob;
  const CompileSettings& s = job.settings;
  const WritingLayoutPreset& preset = s.resolvedPreset();
  const bool script = preset.type == WritingLayoutType::screenplay || preset.type == WritingLayoutType::stagePlay;
  const bool tabletop = job.projectType == QLatin1String(kTabletopProjectType);
  // After this line `title` has a value, falling back to the project title. `plainTitle` is the
  // variant for writers that take a plain string, and looks at the custom title alone.
  const std::optional<QString> title = s.resolvedTitle() ? s.resolvedTitle() : std::optional<QString>(job.projectTitle);
  const QString plainTitle = s.customTitle.value_or(job.projectTitle);
  // A script's title page credits its writer as scripts do, in every format.
  const QString credit = s.titlePageData && s.titlePageData->creditLine && !s.titlePageData->creditLine->isEmpty()
                             ? *s.titlePageData->creditLine
                         : script ? QStringLiteral("Written by")
                                  : QStringLiteral("by");

  // A script's printed copies go to readers: its notes stay the writer's
  // unless asked for (Fountain and Final Draft keep them as notes).
  const bool dropNotes = script && !s.printNotes &&
                         (s.format == ExportFormat::pdf || s.format == ExportFormat::docx || s.format == ExportFormat::rtf);
  // The shared road to finished blocks: serialize, note the entries left out, resolve and strip,
  // then drop a script's notes where the format asks for it. The arguments are the serializer's
  // layout, continuation marks, a heading per document, and stripping annotations regardless of
  // the settings.
  const auto blocksFor = [&](WritingLayoutType layout, bool contd, bool headings,
                             bool stripAlways) -> Result<CompileRunBlocks, CompileReadError> {
    auto serialized = compileRunSerialize(job, layout, contd, headings);
    if (!serialized) return serialized;
    for (const QString& entry : serialized->leftOut) warnings.push_back(compileRunLeftOut(entry));
    serialized->blocks = compileRunFinish(std::move(serialized->blocks), job, stripAlways);
    if (dropNotes) serialized->blocks = withoutScriptNotes(serialized->blocks);
    return serialized;
  };
// This returns from the enclosing function when a document cannot be read, which a lambda could
// not do. It also declares a variable, so each use sits inside the braces of its own case or
// branch.
#define COMPILE_RUN_BLOCKS(var, ...)                                               \
  auto var = blocksFor(__VA_ARGS__);                                               \
  if (!var) return {std::nullopt, compileRunReadError(var.error()), std::nullopt}

  // Each case ends in a return. The cases differ in which layout the serializer is given, whether
  // documents get headings and whether the section boundaries reach the writer.
  switch (s.format) {
    case ExportFormat::pdf: {
      PdfExportRequest request;
      request.author = s.resolvedAuthor();
      // A script's pages are the script layout's, whatever the book's design.
      if (!script) request.designTheme = job.designTheme;
      request.fontFamily = s.fontFamily;
      request.includePageNumbers = s.includePageNumbers;
      request.includeTitlePage = s.includeTitlePage;
      request.namedStyles = job.namedStyles;
      request.preset = compilePdfPreset(s, job.designTheme ? &*job.designTheme : nullptr, tabletop);
      request.title = title;
      if (script) {
        COMPILE_RUN_BLOCKS(serialized, preset.type, s.autoContd, false, false);
        // The PDF writer marks a speech split by a page with "(MORE)" and
        // "(CONT'D)" where the page really ends.
        request.blocks = std::move(serialized->blocks);
        request.includeSceneNumbers = s.includeSceneNumbers;
        request.showRevisionMarks = s.showRevisionMarks;
        request.currentRevisionIndex = s.currentRevisionIndex;
        request.titlePageData = s.titlePageData;
      } else if (tabletop) {
        COMPILE_RUN_BLOCKS(serialized, preset.type, false, true, false);
        request.blocks = std::move(serialized->blocks);
        // A tabletop PDF asks for a title page even when the setting is off. It passes no document
        // boundaries, because its headings and scene breaks are already in the blocks.
        request.includeTitlePage = true;
      } else {
        COMPILE_RUN_BLOCKS(serialized, preset.type, false, false, false);
        request.blocks = std::move(serialized->blocks);
        // Only this branch hands over boundaries, ornament and chapter images and the laid-out
        // book; for a script or a tabletop module the request keeps its defaults for them.
        request.documentBoundaries = std::move(serialized->boundaries);
        request.ornamentImageBytes = compileRunReadImage(job.ornamentImagePath, "ornament");
        request.chapterImageBytes = compileRunReadImage(job.chapterImagePath, "chapter");
        request.laidOutBook = job.laidOutBook;
      }
      auto result = writers.exportPdf(request);
      if (!result) return compileRunWriterFailed(result.error());
      return {WriterOutput(result->bytes), std::nullopt, result->fontWarning};
    }
    case ExportFormat::epub: {
      EpubExportRequest request;
      request.authorName = s.authorName;
      request.namedStyles = job.namedStyles;
      request.preset = preset;
      request.includeTableOfContents = s.includeTableOfContents;
      request.title = plainTitle;
      // A script goes first: with a script preset even a tabletop project takes the script path,
      // without headings. Continuation marks are likewise asked for in a script alone.
      const bool headings = !script && tabletop;
      COMPILE_RUN_BLOCKS(serialized, preset.type, script ? s.autoContd : false, headings, false);
      request.blocks = std::move(serialized->blocks);
      if (!script && !tabletop) {
        request.designTheme = job.designTheme;
        request.documentBoundaries = std::move(serialized->boundaries);
      }
      auto result = writers.exportEpub(request);
      if (!result) return compileRunWriterFailed(result.error());
      // This writer can fail in two ways. An error result is logged and shown as the fixed text,
      // while a finished call with `success` false carries a message that is shown to the user as
      // it is.
      if (!result->success) {
        const QString error = result->error.value_or(QString());
        return {std::nullopt, error.isEmpty() ? QStringLiteral("EPUB export failed") : error, std::nullopt};
      }
      return {WriterOutput(result->bytes), std::nullopt, std::nullopt};
    }
    case ExportFormat::docx: {
      COMPILE_RUN_BLOCKS(serialized, preset.type, s.autoContd, tabletop, false);
      // Under a design theme italics are italic, as in the themed PDF; the
      // writer may also ask for italic in place of underline.
      return compileRunFromWriter(writers.exportDocx({s.authorName, std::move(serialized->blocks),
                                                      s.includeSceneNumbers, s.includeTableOfContents && !script,
                                                      job.namedStyles, compileRunThemedPreset(preset, job),
                                                      plainTitle, !job.designTheme && s.italicsAsUnderline,
                                                      credit}));
    }
    case ExportFormat::rtf: {
      COMPILE_RUN_BLOCKS(serialized, preset.type, s.autoContd, tabletop, false);
      // The preset's size and spacing, as the PDF has them (a theme's own
      // body laid over them).
      const WritingLayoutPreset rtfPreset = compileRunThemedPreset(preset, job);
      return compileRunFromWriter(writers.exportRtf({s.resolvedAuthor(), std::move(serialized->blocks), s.fontFamily,
                                                     s.includeTitlePage, s.sceneBreakMarker, rtfPreset.fontSize,
                                                     rtfPreset.lineHeight, title, credit, s.includePageNumbers,
                                                     script}));
    }
    case ExportFormat::fountain: {
      // Fountain is a screenplay format, so the blocks are read with the screenplay layout
      // whatever the book's preset. The last argument strips annotations even if the settings keep
      // them.
      COMPILE_RUN_BLOCKS(serialized, WritingLayoutType::screenplay, s.autoContd, false, true);
      return compileRunFromWriter(
          writers.exportFountain({s.resolvedAuthor(), std::move(serialized->blocks), title, s.titlePageData}));
    }
    case ExportFormat::fdx: {
      // The blocks are left unfinished here: a title-page block may still go in front, and one
      // `compileRunFinish` at the end then resolves tokens in it together with the script.
      auto serialized = compileRunSerialize(job, WritingLayoutType::screenplay, s.autoContd, false);
      if (!serialized) return {std::nullopt, compileRunReadError(serialized.error()), std::nullopt};
      std::vector<ExportBlock> blocks;
      // Without usable title-page data a block is built from title and author. If both are empty
      // no block is added, and a missing author also leaves out the credit, so "Written by" never
      // stands alone.
      if (!s.titlePageData || s.titlePageData->isEmpty()) {
        const QString fdxTitle = title.value_or(QString());
        const QString fdxAuthor = s.resolvedAuthor().value_or(QString());
        if (!fdxTitle.isEmpty() || !fdxAuthor.isEmpty()) {
          Json metadata = Json::object();
          if (!fdxTitle.isEmpty()) metadata["title"] = fdxTitle.toStdString();
          if (!fdxAuthor.isEmpty()) {
            metadata["credit"] = "Written by";
            metadata["author"] = fdxAuthor.toStdString();
          }
          blocks.emplace_back(ExportBlockType::titlePage, fdxTitle, std::move(metadata));
        }
      }
      blocks.insert(blocks.end(), serialized->blocks.begin(), serialized->blocks.end());
      // A title page that names no author credits the one the writer gave,
      // as the PDF and Fountain title pages do.
      std::optional<TitlePageData> page = s.titlePageData;
      const std::optional<QString> author = s.resolvedAuthor();
      // Only a page that has some content and a blank author line is completed. An empty page
      // needs nothing here, since the block built above already carries the author.
      if (page && !page->isEmpty() && (!page->authors || page->authors->trimmed().isEmpty()) && author &&
          !author->trimmed().isEmpty()) {
        page->authors = author;
      }
      return compileRunFromWriter(
          writers.exportFdx({compileRunFinish(std::move(blocks), job, true), s.includeSceneNumbers, page}));
    }
    case ExportFormat::markdown:
    case ExportFormat::plainText: {
      // This writer gets whole documents, so no serializer step reports entries left out and they
      // are looked for here. Folders and entries with text of their own are passed over; an entry
      // is named when its fields yield no node.
      for (const DocumentEntity& d : job.documents) {
        if (d.isFolder || !d.content.empty()) continue;
        const auto entry = ttrpg::CompendiumDocumentMetadata::tryParse(d.metadata);
        if (entry && !compendiumEntryCardNode(*entry, d.title)) {
          warnings.push_back(compileRunLeftOut(compileRunTitle(d)));
        }
      }
      auto text = writers.exportMarkdown({job.documents, plainTitle});
      if (!text) return compileRunFromWriter(std::move(text));
      // Markup is stripped before tokens are resolved, so asterisks or underscores inside a
      // replacement value stay as the user typed them.
      QString out = s.format == ExportFormat::plainText ? stripMarkdown(*text) : *text;
      return {WriterOutput(CompileTokenResolver().resolveText(out, job.tokens)), std::nullopt, std::nullopt};
    }
  }
#undef COMPILE_RUN_BLOCKS
  return {std::nullopt, QStringLiteral("No content generated for export"), std::nullopt};
}

// A user's heading or emphasis mark that flanks a word.
struct MarkdownStripRule {
  QRegularExpression expression;
  // Empty removes the whole match, as for heading marks; "\1" keeps the text between the marks.
  QString replacement;
};

// The rules run in list order, each on the result of the one before. Double marks go first: the
// single-asterisk rule would turn "**bold**" into "*bold*" and leave marks behind. Underscores
// count only at the edge of a word, so "snake_case_name" stays whole. Backslashes go last; removed
// earlier, they would turn "\*" into a mark that opens emphasis.
const std::vector<MarkdownStripRule>& markdownStripRules() {
  // An escaped mark ("\\*") is the writer's own character: it neither opens
  // nor closes emphasis, and loses only its backslash.
  static const std::vector<MarkdownStripRule> rules{
      {QRegularExpression(QStringLiteral("^#{1,6}[ \\t]+"), QRegularExpression::MultilineOption), QString()},
      {QRegularExpression(QStringLiteral("(?<!\\\\)\\*\\*(?=\\S)(.+?)(?<=[^\\s\\\\])\\*\\*")), QStringLiteral("\\1")},
      {QRegularExpression(QStringLiteral("(?<!\\\\)\\*(?=\\S)(.+?)(?<=[^\\s\\\\])\\*")), QStringLiteral("\\1")},
      {QRegularExpression(
           QStringLiteral("(?<![\\p{L}\\p{N}_\\\\])__(?=\\S)(.+?)(?<=[^\\s\\\\])__(?![\\p{L}\\p{N}_])")),
       QStringLiteral("\\1")},
      {QRegularExpression(
           QStringLiteral("(?<![\\p{L}\\p{N}_\\\\])_(?=\\S)(.+?)(?<=[^\\s\\\\])_(?![\\p{L}\\p{N}_])")),
       QStringLiteral("\\1")},
      {QRegularExpression(QStringLiteral("\\[(.+?)\\]\\(.+?\\)")), QStringLiteral("\\1")},
      {QRegularExpression(QStringLiteral("\\\\([\\\\*_`~])")), QStringLiteral("\\1")},
  };
  // The static list compiles its expressions once, on first use, and later calls share it.
  return rules;
}

}  // namespace

QString exportFormatLabel(ExportFormat format) {
  switch (format) {
    case ExportFormat::pdf: return QStringLiteral("PDF");
    case ExportFormat::epub: return QStringLiteral("EPUB");
    case ExportFormat::docx: return QStringLiteral("Word Document");
    case ExportFormat::markdown: return QStringLiteral("Markdown");
    case ExportFormat::plainText: return QStringLiteral("Plain Text");
    case ExportFormat::fountain: return QStringLiteral("Fountain (.fountain)");
    case ExportFormat::fdx: return QStringLiteral("Final Draft (.fdx)");
    case ExportFormat::rtf: return QStringLiteral("Rich Text (.rtf)");
  }
  return QStringLiteral("PDF");
}

// Rich text, Fountain and Final Draft have no file type of their own here and share plain text;
// `exportFileNameFor` gives them their real extension afterwards.
ExportFileType exportFileTypeFor(ExportFormat format) {
  switch (format) {
    case ExportFormat::pdf: return ExportFileType::pdf;
    case ExportFormat::epub: return ExportFileType::epub;
    case ExportFormat::docx: return ExportFileType::docx;
    case ExportFormat::markdown: return ExportFileType::markdown;
    default: return ExportFileType::plainText;
  }
}

QString exportFileNameFor(const QString& title, ExportFormat format, MarkdownFlavor flavor) {
  QString name = FileSaver::generateFileName(title, exportFileTypeFor(format));
  if (format == ExportFormat::markdown && flavor == MarkdownFlavor::quarto && name.endsWith(QLatin1String(".md"))) {
    name.chop(3);
    return name + QLatin1String(".qmd");
  }
  // These formats were named as plain text, so a trailing ".txt" is cut before the real extension
  // is added: "Book.txt" becomes "Book.fountain". Other formats leave `extension` null and keep
  // the generated name.
  const char* extension = format == ExportFormat::rtf        ? ".rtf"
                          : format == ExportFormat::fountain ? ".fountain"
                          : format == ExportFormat::fdx      ? ".fdx"
                                                             : nullptr;
  if (!extension) return name;
  if (name.endsWith(QLatin1String(".txt"))) name.chop(4);
  return name + QLatin1String(extension);
}

// "Print" here means everything but EPUB, so a print-only document also goes into Markdown,
// Fountain and the rest.
bool compiledInto(binder::FormatInclusion inclusion, ExportFormat format) {
  switch (inclusion) {
    case binder::FormatInclusion::all: return true;
    case binder::FormatInclusion::printOnly: return format != ExportFormat::epub;
    case binder::FormatInclusion::ebookOnly: return format == ExportFormat::epub;
    case binder::FormatInclusion::none: return false;
  }
  return true;
}

std::vector<DocumentEntity> orderIncludedDocuments(
    const std::vector<DocumentEntity>& documents, const DocumentIdSet& included,
    const std::function<std::vector<DocumentEntity>(const std::vector<DocumentEntity>&)>& order,
    std::optional<ExportFormat> format) {
  // The ordering rule keeps what is marked for compile: here that is exactly
  // what the settings include, whatever the stored flags say. An item of
  // "none" is one the settings can still include by hand: only the print and
  // e-book choices leave an item out of the other kind of output.
  std::vector<DocumentEntity> marked = documents;
  // The flags are changed on a copy, so the caller's documents keep theirs. With a PDF format, an
  // included e-book-only document is unmarked and an included one of "none" stays marked. Without
  // a format only membership in `included` decides.
  for (DocumentEntity& d : marked) {
    const binder::FormatInclusion inclusion = d.formatInclusion();
    d.includeInCompile = included.contains(QString::fromStdString(d.id)) &&
                         (!format || inclusion == binder::FormatInclusion::none || compiledInto(inclusion, *format));
  }
  return order(marked);
}

CompileTokenContext buildTokenContext(const CompileSettings& settings, const QString& projectTitle,
                                      const std::vector<DocumentEntity>& included, const QDateTime& now) {
  CompileTokenContext context;
  context.projectTitle = projectTitle;
  context.title = settings.customTitle.value_or(projectTitle);
  context.author = settings.authorName;
  context.draftDate = settings.titlePageData ? settings.titlePageData->draftDate : std::nullopt;
  // Only the included documents are counted, so the word count token speaks of the exported text
  // and not of the whole project.
  for (const DocumentEntity& d : included) context.wordCount += d.wordCount;
  context.timestamp = now;
  context.replacements = settings.compileReplacements;
  return context;
}

WritingLayoutPreset pdfPresetFor(const CompileSettings& settings) {
  WritingLayoutPreset preset = settings.resolvedPreset();
  // Sizes are in inches and portrait. Letter changes nothing: it prints on whatever page the
  // preset brings along.
  switch (settings.pageSize) {
    case PdfPageSize::letter: break;
    case PdfPageSize::a4: preset.pageWidth = 8.27, preset.pageHeight = 11.69; break;
    case PdfPageSize::a5: preset.pageWidth = 5.83, preset.pageHeight = 8.27; break;
    case PdfPageSize::legal: preset.pageWidth = 8.5, preset.pageHeight = 14; break;
  }
  return preset;
}

WritingLayoutPreset compilePdfPreset(const CompileSettings& given, const workspace::DesignTheme* theme,
                                     bool tabletop) {
  // The theme is laid over the settings here too, so settings that never met
  // the theme (the preview's) print as the export's do; laying it over twice
  // changes nothing.
  const CompileSettings settings = theme ? workspace::DesignThemeBridge::applyToCompileSettings(*theme, given) : given;
  // Order matters here: the chosen page size goes in first, then the theme's text values, and
  // last, for themed prose outside tabletop, the theme's own page. That last step replaces width,
  // height and all four margins, so the page set by `pdfPresetFor` does not survive it.
  WritingLayoutPreset preset = compileRunThemedPreset(pdfPresetFor(settings), settings, theme);
  if (theme && !tabletop && preset.type == WritingLayoutType::prose) {
    // The page the preview frame, the layout editor and a promoted page use.
    const workspace::DesignPageGeometry page = workspace::designPageGeometry(*theme, false);
    // The geometry is in points and the preset in inches, 72 to the inch: a page 432 points wide
    // becomes 6.
    preset.pageWidth = page.width / 72;
    preset.pageHeight = page.height / 72;
    preset.marginLeft = page.inside / 72;
    preset.marginRight = page.outside / 72;
    preset.marginTop = page.top / 72;
    preset.marginBottom = page.bottom / 72;
  }
  return preset;
}

QString stripMarkdown(const QString& text) {
  QString out = text;
  for (const MarkdownStripRule& rule : markdownStripRules()) out.replace(rule.expression, rule.replacement);
  return out;
}

// Says whether a document's first heading merely repeats its title. Case and outer spaces do not
// count, and one may begin with the other: title "Chapter One" matches heading "Chapter One:
// Storm". A title under three characters has to be equal, so "It" does not swallow the heading "It
// Begins". An empty side matches nothing.
bool titlesMatchForDedup(const QString& documentTitle, const QString& headingText) {
  const QString title = documentTitle.trimmed().toLower();
  const QString heading = headingText.trimmed().toLower();
  if (title.isEmpty() || heading.isEmpty()) return false;
  if (title == heading) return true;
  if (title.size() < 3) return false;
  return title.startsWith(heading) || heading.startsWith(title);
}

namespace {

// Every block, the section's own headings and breaks included, names the
// document whose boundary holds it.
void compileRunTagDocuments(std::vector<ExportBlock>& blocks, const std::vector<DocumentBoundary>& boundaries,
                            const std::vector<DocumentEntity>& documents) {
  // `at` runs on from one boundary to the next, so counts of 3 and 2 tag blocks 0 to 2 with the
  // first document and 3 to 4 with the second. This relies on boundary k belonging to document k.
  // Both loops also stop at the shorter side, so counts that run past the blocks do no
  // out-of-range write.
  std::size_t at = 0;
  for (std::size_t k = 0; k < boundaries.size() && k < documents.size(); ++k) {
    const QString id = QString::fromStdString(documents[k].id);
    for (int n = 0; n < boundaries[k].blockCount && at < blocks.size(); ++n) blocks[at++].sourceDocumentId = id;
  }
}

}  // namespace

Result<SerializedDocuments, CompileReadError> serializeWithSectionBoundaries(
    const std::vector<DocumentEntity>& documents, const std::map<QString, SectionFormatRule>& rules,
    const DocumentToBlocksSerializer& serializer) {
  auto serialized = serializeDocumentBlocks(documents, serializer);
  if (!serialized) return fail(serialized.error());
  // Every book has its sections: a document without a section type takes one
  // from its place in the binder.
  SectionedBlocks sectioned = SectionBoundaryProcessor().process(serialized->blocks, serialized->counts, documents, rules);
  // The boundaries have to be the ones the processor returned. The counts from serializing do not
  // include the headings and breaks it may add, and every later block would be tagged with the
  // wrong document.
  compileRunTagDocuments(sectioned.blocks, sectioned.boundaries, documents);
  return SerializedDocuments{std::move(sectioned.blocks), std::move(sectioned.boundaries)};
}

Result<SerializedDocuments, CompileReadError> serializeScript(const std::vector<DocumentEntity>& documents,
                                                              const std::map<QString, SectionFormatRule>& rules,
                                                              const DocumentToBlocksSerializer& serializer) {
  auto serialized = serializeDocumentBlocks(documents, serializer);
  if (!serialized) return fail(serialized.error());
  // A script has no chapter titles: sections are shaped only by the rules
  // the writer set.
  if (!rules.empty()) {
    // With rules set, the boundaries come from the processor and already include what it added.
    SectionedBlocks sectioned =
        SectionBoundaryProcessor().process(serialized->blocks, serialized->counts, documents, rules);
    return SerializedDocuments{std::move(sectioned.blocks), std::move(sectioned.boundaries)};
  }
  SerializedDocuments out;
  out.blocks = std::move(serialized->blocks);
  // Without rules the blocks are untouched, so the serialized counts serve as boundaries as they
  // are, one for each document and 0 for an empty one.
  for (std::size_t i = 0; i < documents.size(); ++i) {
    out.boundaries.push_back({serialized->counts[i], compileRunTitle(documents[i])});
  }
  return out;
}

// Builds one flat list for tabletop modules: each document opens with its heading or its entry
// card, its own text follows, and a scene break parts it from the next. Note numbers run on
// through all documents. `leftOut` may be null, in which case entries without anything to print
// are skipped without being reported.
Result<std::vector<ExportBlock>, CompileReadError> serializeProseWithHeadings(
    const std::vector<DocumentEntity>& documents, const DocumentToBlocksSerializer& serializer,
    std::vector<QString>* leftOut) {
  std::vector<ExportBlock> out;
  FootnoteNumbering notes;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const DocumentEntity& d = documents[i];
    const QString title = compileRunTitle(d);
    const std::optional<ttrpg::CompendiumDocumentMetadata> entry =
        d.isFolder ? std::nullopt : ttrpg::CompendiumDocumentMetadata::tryParse(d.metadata);
    std::optional<ExportBlock> card;
    if (entry) {
      // A compendium entry prints as its card, as a block card of the module
      // does (the card carries the name); one with nothing to print is left
      // out, and the run says so.
      card = compileRunEntryCard(*entry, d, serializer);
      // An entry without a card is dropped only if it has no text either. With text it goes on
      // below and gets an ordinary heading, like any other document.
      if (!card && d.content.empty()) {
        if (leftOut) leftOut->push_back(title);
        continue;
      }
    }
    if (!card) {
      // Depth 0 and 1 give heading levels 1 and 2; anything deeper shares level 3.
      const ExportBlockType heading = d.depth == 0   ? ExportBlockType::heading1
                                      : d.depth == 1 ? ExportBlockType::heading2
                                                     : ExportBlockType::heading3;
      out.emplace_back(heading, title);
    }
    if (card) out.push_back(std::move(*card));
    if (!d.content.empty()) {
      auto blocks = serializer.serialize(d.content);
      if (!blocks) return fail(CompileReadError{title});
      notes.numberDocument(*blocks);
      // Looks only at the first block that is not blank. Blank lines before it wait in `held`,
      // because they go away together with a repeated heading. Under the title "Storm", the blocks
      // blank, heading "Storm", paragraph leave just the paragraph; with the heading "Dawn" all
      // three are kept in order.
      bool checking = true;
      std::vector<ExportBlock> held;
      for (ExportBlock& block : *blocks) {
        if (checking) {
          if (block.type == ExportBlockType::blankLine) {
            held.push_back(std::move(block));
            continue;
          }
          checking = false;
          if (isHeadingBlock(block.type) && titlesMatchForDedup(title, block.text)) {
            held.clear();
            continue;
          }
          for (ExportBlock& blank : held) out.push_back(std::move(blank));
          held.clear();
        }
        out.push_back(std::move(block));
      }
      // A document of nothing but blank lines never reaches the decision above, so its lines are
      // still waiting and are put out here.
      for (ExportBlock& blank : held) out.push_back(std::move(blank));
    }
    // A skipped entry never gets here, so an entry left out between A and C yields A, break, C and
    // not two breaks. If the last document is the one skipped, the break after its predecessor is
    // already in the list and is removed below.
    if (i + 1 < documents.size()) out.emplace_back(ExportBlockType::sceneBreak, QString());
  }
  // Entries left out at the end leave no break behind them.
  if (!out.empty() && out.back().type == ExportBlockType::sceneBreak) out.pop_back();
  return out;
}

// Reports the type a run will use without running it, so its choices have to stay in step with the
// requests built in `compileRunProduce`. A change to the font or size a writer receives needs its
// counterpart here.
CompileTypography compileTypography(const CompileSettings& settings, bool designTheme) {
  const WritingLayoutPreset& preset = settings.resolvedPreset();
  const bool script = preset.type == WritingLayoutType::screenplay || preset.type == WritingLayoutType::stagePlay;
  // A theme touches prose only; a script keeps its preset's type. A size or line height of 0 in
  // the settings again means "not set".
  const bool themed = designTheme && preset.type == WritingLayoutType::prose;
  CompileTypography out;
  out.fontSize = themed && settings.fontSize > 0 ? settings.fontSize : preset.fontSize;
  out.lineHeight = themed && settings.lineHeight > 0 ? settings.lineHeight : preset.lineHeight;
  switch (settings.format) {
    case ExportFormat::pdf:
    case ExportFormat::rtf: out.fontFamily = settings.fontFamily; break;
    case ExportFormat::docx:
      out.fontFamily = themed && !settings.fontFamily.isEmpty() ? settings.fontFamily : preset.fontFamily;
      out.tableOfContents = settings.includeTableOfContents && !script;
      break;
    case ExportFormat::epub:
      // The EPUB request carries the plain preset, so the themed size and line height set above
      // are put back to the preset's.
      out.fontFamily = preset.fontFamily;
      out.fontSize = preset.fontSize;
      out.lineHeight = preset.lineHeight;
      out.tableOfContents = settings.includeTableOfContents;
      break;
    case ExportFormat::fountain:
    case ExportFormat::fdx:
    case ExportFormat::markdown:
    // These formats carry no typeface, so the family and the contents flag keep their defaults.
    case ExportFormat::plainText: break;
  }
  return out;
}

// Returns a sentence for the user when the PDF will not use the requested family, and nothing when
// it will or when no family is asked for. The name is first mapped and then checked against the
// available font assets.
std::optional<QString> pdfFontSubstitutionNote(const QString& family) {
  if (family.isEmpty()) return std::nullopt;
  QString used = resolvePdfFontFamily(family);
  // As the font loader does: the mapped face, else the first shipped fallback.
  if (!export_pdf::pdfFontAsset(used)) {
    // Cleared before the search, so a search that finds no fallback leaves it empty, and that is
    // what selects the message about the basic font below.
    used.clear();
    for (const QString& fallback : export_pdf::kPdfFontFallbacks) {
      if (!export_pdf::pdfFontAsset(fallback)) continue;
      used = fallback;
      break;
    }
  }
  if (used == family) return std::nullopt;
  if (used.isEmpty()) return QStringLiteral("%1 is not installed: the basic PDF font will be used").arg(family);
  return QStringLiteral("%1 is not installed: %2 will be used").arg(family, used);
}

bool isTitlePageDocument(const binder::DocumentEntity& document) {
  if (document.isFolder) return false;
  const std::optional<std::string> section = document.sectionType();
  // A section type settles the matter either way: a document named "Title Page" but typed as
  // something else stays in the body. Only an untyped one is judged by its name.
  if (section) return *section == "titlePage";
  // A document of no section named the title page is one (a script's is
  // often kept so), else its lines would print as a second title page.
  return QString::fromStdString(document.title).trimmed().compare(QLatin1String("Title Page"), Qt::CaseInsensitive) == 0;
}

// Being listed in the book is not enough: a title page with no laid-out pages would print nothing,
// so it is treated as an ordinary one and read for its lines.
bool isLaidOutTitlePage(const binder::DocumentEntity& document, const LaidOutBook* book) {
  if (!book || !isTitlePageDocument(document)) return false;
  const QString id = QString::fromStdString(document.id);
  return std::any_of(book->documents.begin(), book->documents.end(),
                     [&](const LaidOutDocument& laid) { return laid.documentId == id && !laid.pages.empty(); });
}

namespace {

// The starter documents' stand-ins, never printed as a writer's own words.
bool isTitlePagePlaceholder(const QString& text) {
  static const QStringList placeholders{QStringLiteral("Your Name"), QStringLiteral("Untitled Screenplay"),
                                        QStringLiteral("Untitled Play"), QStringLiteral("Collection Title")};
  // The whole line has to match, in any case: "your name" is a placeholder, "Your Name Here" is
  // not.
  return placeholders.contains(text, Qt::CaseInsensitive);
}

}  // namespace

// Returns the documents that are not title pages, in their order, and fills `page` from those that
// are. A title-page document never comes back, even if it yields no line. Fields it does not name
// keep the caller's values, and with several title pages a later one overwrites what an earlier
// one set.
std::vector<binder::DocumentEntity> takeTitlePageDocuments(std::vector<binder::DocumentEntity> documents,
                                                           TitlePageData& page) {
  // Group 1 is the credit and group 2 whatever follows: "Screenplay by Someone" gives "Screenplay
  // by" and "Someone", while "Written by" alone gives an empty second group. The word boundary
  // keeps "Bystanders" from being read as a credit.
  static const QRegularExpression credit(QStringLiteral("^((?:(?:story|screenplay|written|teleplay) )?by)\\b\\s*(.*)$"),
                                         QRegularExpression::CaseInsensitiveOption);
  const DocumentToBlocksSerializer serializer(WritingLayoutType::prose, false);
  std::vector<binder::DocumentEntity> body;
  for (binder::DocumentEntity& document : documents) {
    if (!isTitlePageDocument(document)) {
      body.push_back(std::move(document));
      continue;
    }
    auto blocks = serializer.serialize(document.content);
    if (!blocks) continue;
    QStringList lines;
    for (const ExportBlock& block : *blocks) {
      // A block can hold several lines, so it is split; blank lines are dropped, which makes "the
      // next line" below mean the next one with text.
      for (const QString& line : block.text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) lines << trimmed;
      }
    }
    // Title first, then a credit ("Written by") with its author on the same
    // line or the next; the lines after the author are contact details.
    bool credited = false;
    bool authored = false;
    QStringList rest;
    // The lines "The Storm", "Written by", "Some Author", "Phone on request" give the title from
    // index 0, the credit from 1, the author from 2, which the credit step consumes, and contact
    // details from 3. Lines between title and credit are passed over.
    for (int i = 0; i < lines.size(); ++i) {
      const QString& line = lines[i];
      const auto match = credit.match(line);
      if (!credited && match.hasMatch()) {
        credited = true;
        page.creditLine = match.captured(1);
        QString author = match.captured(2).trimmed();
        // The author may stand on the following line, and `++i` takes that line out of the loop so
        // that it is not read again as a contact detail. A following line that is itself a credit
        // is not taken as a name.
        if (author.isEmpty() && i + 1 < lines.size() && !credit.match(lines[i + 1]).hasMatch()) author = lines[++i];
        if (!author.isEmpty() && !isTitlePagePlaceholder(author)) page.authors = author;
        // Set even when no usable name was found, so the contact lines after a placeholder author
        // are still collected.
        authored = true;
        continue;
      }
      if (isTitlePagePlaceholder(line)) continue;
      // Only the very first line can be the title. If that line is a credit or a placeholder, the
      // title already in `page` stays.
      if (i == 0) {
        page.title = line;
      } else if (authored) {
        rest << line;
      }
    }
    if (!rest.isEmpty()) page.contactInfo = rest.join(QLatin1Char('\n'));
  }
  return body;
}

// Runs one export and reports everything through the outcome: errors from reading, writing and
// saving, and exceptions thrown on the way, all end as text in `outcome.error`. Production comes
// before the first progress report and before the saver is called, so a failed production saves
// nothing.
CompileOutcome runCompile(const CompileJob& job, ManuscriptWriters& writers, FileSaver& saver,
                          const ProgressReport& progress) {
  CompileOutcome outcome;
  try {
    // Warnings are collected straight into the outcome, so those found before a failure still
    // reach the caller.
    CompileRunOutput produced = compileRunProduce(job, writers, outcome.warnings);
    outcome.fontWarning = produced.fontWarning;
    if (produced.error) {
      outcome.error = produced.error;
      return outcome;
    }
    progress(QStringLiteral("Saving file..."), 0.7);
    const QString name = exportFileNameFor(job.settings.customTitle.value_or(job.projectTitle), job.settings.format,
                                           job.settings.markdownFlavor);
    if (!produced.output) {
      outcome.error = QStringLiteral("No content generated for export");
      return outcome;
    }
    // The variant's arm picks the call: writers that return bytes are saved as a file, those that
    // return text as a string.
    FileSaveResult saved = std::holds_alternative<QByteArray>(*produced.output)
                               ? saver.saveFile(std::get<QByteArray>(*produced.output), name)
                               : saver.saveString(std::get<QString>(*produced.output), name);
    if (!saved.success) {
      const QString error = saved.error.value_or(QString());
      outcome.error = error.isEmpty() ? QStringLiteral("Failed to save file") : error;
    }
    // The save result is kept after a failed save too, so a caller has to look at `error` and not
    // at `saved` alone.
    outcome.saved = std::move(saved);
  } catch (const std::exception& e) {
    // The exception's own text goes to the log only; the user sees the fixed message.
    logDebug(QStringLiteral("ExportRun"), QStringLiteral("export failed: ") + QString::fromUtf8(e.what()));
    outcome.error = kCompileRunFailed;
  } catch (...) {
    outcome.error = kCompileRunFailed;
  }
  return outcome;
}

}  // namespace tellwick::exporting
