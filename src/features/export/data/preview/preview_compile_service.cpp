/*
 * Turns a project into the PDF shown as its preview, in two stages that share only a bundle of
 * values. The first stage, prefetch, reads the database, layouts, images, fonts and texture on the
 * calling thread and fills the bundle. The second, compile, hands a copy of that bundle to a
 * worker, where compileBundle orders the documents, serializes them to blocks, renders the pages
 * and estimates their number, and a content snapshot is then added. Failures travel as error
 * results, and a cancelled run is an error with its own flag. The layout and image helpers feed
 * the first stage, and an optional part that can't be read there mostly leaves a gap instead of
 * ending the run.
 */
#include "features/export/data/preview/preview_compile_service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QtConcurrent>

#include <exception>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_operations.h"
#include "features/page_layout/data/repositories/layout_page_reader.h"
#include "features/documents/domain/manuscript_order.h"
#include "features/documents/data/named_styles_repository.h"
#include "features/export/data/repositories/compile_presets_repository.h"
#include "features/export/domain/serializers/document_to_blocks_serializer.h"
#include "features/export/domain/usecases/compile/compile_run.h"
#include "features/export/domain/usecases/compile/compile_token_resolver.h"
#include "features/export/domain/usecases/compile/strip_annotation_spans.h"
#include "features/workspace/domain/entities/design_theme_presets.h"
#include "features/workspace/domain/repositories/active_design_themes.h"
#include "platform/process/freed_memory.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"

namespace tellwick::exporting {

using binder::DocumentEntity;

namespace {

const QString kPreviewLog = QStringLiteral("PreviewCompileService: ");

// Gives nullopt both when the theme has no texture and when its resource can't be opened, so a
// missing texture never fails the prefetch.
std::optional<QByteArray> previewReadTexture(const workspace::DesignTheme& theme) {
  if (theme.pageBackgroundTexture == workspace::PageBackgroundTexture::none ||
      !workspace::textureAssetPath(theme.pageBackgroundTexture)) {
    return std::nullopt;
  }
  workspace::initPageTextures();
  QFile file(workspace::textureResourcePath(theme.pageBackgroundTexture));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

// The type is checked before the value is taken, so a style whose formatting is no object, or
// whose fontFamily is absent or not a string, simply names no family and is passed over by
// prefetch.
std::optional<QString> previewStyleFamily(const StyleDefinition& style) {
  if (!style.formatting.is_object()) return std::nullopt;
  auto it = style.formatting.find("fontFamily");
  if (it == style.formatting.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

// The second field marks a cancellation. Callers tell it from a real failure by that flag and not
// by the text: compile() logs "compile cancelled" when it is set.
PreviewCompileException previewCancelled() { return {QStringLiteral("cancelled"), true}; }

// The count of the largest page-tree node in the last `window` bytes, else
// the number of page objects there.
int previewScanChunk(const QByteArray& pdf, qsizetype window) {
  // Latin-1 maps each byte to one character, so compressed binary data in the PDF can't upset the
  // decoding. A file shorter than the window is taken whole.
  const QString text = QString::fromLatin1(pdf.right(window));
  // [^>]* keeps the match inside one dictionary, so a count that belongs to a later object is not
  // picked up.
  static const QRegularExpression tree(QStringLiteral(R"(/Type\s*/Pages\b[^>]*/Count\s+(\d+))"));
  // The (?!s) keeps tree nodes, /Type /Pages, from being counted as pages.
  static const QRegularExpression page(QStringLiteral(R"(/Type\s*/Page(?!s)\b)"));
  // A page tree may be nested, and a parent's count includes its children's. With nodes of 12, 8
  // and 4 the root's 12 is the total, so the largest is kept and nothing is summed.
  int largest = 0;
  for (auto it = tree.globalMatch(text); it.hasNext();) {
    bool ok = false;
    const int n = it.next().captured(1).toInt(&ok);
    // A number too big for an int fails toInt and is skipped.
    if (ok) largest = std::max(largest, n);
  }
  if (largest >= 1) return largest;
  int pages = 0;
  for (auto it = page.globalMatch(text); it.hasNext(); it.next()) ++pages;
  return pages;
}

}  // namespace

// Tries the cheapest source first: the last 8 KB, then the last 64 KB, and last a guess from the
// size, one page for each started 3072 bytes. A file of 10000 bytes in which no page marker is
// found gives (10000 + 3071) / 3072 = 4. The result is at least 1, even for an empty PDF.
int estimatePdfPageCount(const QByteArray& pdf) {
  if (pdf.isEmpty()) return 1;
  if (int n = previewScanChunk(pdf, 8192); n > 0) return n;
  if (int n = previewScanChunk(pdf, 65536); n > 0) return n;
  return std::max<int>(1, int((pdf.size() + 3071) / 3072));
}

// Absent, empty, unparsable and non-object text all become an empty object, so a caller can look
// up keys without checking for failure first.
Json layoutStyleMap(const std::optional<std::string>& styleJson) {
  if (!styleJson || styleJson->empty()) return Json::object();
  auto parsed = parseJson(*styleJson);
  if (!parsed || !parsed->is_object()) return Json::object();
  return std::move(*parsed);
}

// The reader must not be null: the methods below dereference it unchecked.
StoredPreviewLayout::StoredPreviewLayout(std::shared_ptr<const page_layout::LayoutPageReader> layouts)
    : layouts_(std::move(layouts)) {}

// Keeps only what the image prefetch needs from a page, its id and its background image, and
// reduces a read error to its message.
Result<std::vector<PreviewLayoutPage>, QString> StoredPreviewLayout::getPagesForDocument(
    const QString& documentId) const {
  auto stored = layouts_->getPagesForDocument(documentId);
  if (!stored) return fail(stored.error().message());
  std::vector<PreviewLayoutPage> pages;
  pages.reserve(stored->size());
  for (const auto& page : *stored) pages.push_back(PreviewLayoutPage{page.id, page.backgroundImageAssetId});
  return pages;
}

// The style maps come back in the order in which the reader lists the elements. One failed read
// fails the page.
Result<std::vector<Json>, QString> StoredPreviewLayout::getElementStylesForPage(const QString& pageId) const {
  auto elements = layouts_->getElementsForPage(pageId);
  if (!elements) return fail(elements.error().message());
  std::vector<Json> styles;
  styles.reserve(elements->size());
  for (const auto& element : *elements) styles.push_back(element.styleMap());
  return styles;
}

// Unlike getPagesForDocument, this hands over the whole stored page, which readLaidOutBook needs
// to build pages that can be drawn.
Result<std::vector<page_layout::LayoutPage>, QString> StoredPreviewLayout::getLayoutPages(
    const QString& documentId) const {
  auto pages = layouts_->getPagesForDocument(documentId);
  if (!pages) return fail(pages.error().message());
  return std::move(*pages);
}

Result<std::vector<page_layout::LayoutElement>, QString> StoredPreviewLayout::getLayoutElements(
    const QString& pageId) const {
  auto elements = layouts_->getElementsForPage(pageId);
  if (!elements) return fail(elements.error().message());
  return std::move(*elements);
}

// Collects the hand-made pages of the given documents, in the order given. A document without
// pages is left out, and when none remains the result is null, so callers test the pointer and not
// an empty book.
std::shared_ptr<LaidOutBook> readLaidOutBook(const PreviewLayoutSource& layouts,
                                             const std::vector<DocumentEntity>& documents) {
  auto book = std::make_shared<LaidOutBook>();
  for (const DocumentEntity& d : documents) {
    const QString docId = QString::fromStdString(d.id);
    auto pages = layouts.getLayoutPages(docId);
    LaidOutDocument laid{docId, {}, {}};
    QString error;
    if (pages) {
      laid.pages = std::move(*pages);
      for (const page_layout::LayoutPage& page : laid.pages) {
        auto elements = layouts.getLayoutElements(page.id);
        if (!elements) {
          error = elements.error();
          break;
        }
        // One entry is added for each page, in page order, so elements[i] belongs to pages[i].
        // Stopping at the first error leaves the two lists unequal, and that is why the document
        // is dropped below.
        laid.elements.push_back(std::move(*elements));
      }
    } else {
      error = pages.error();
    }
    // An error costs this document its layout and no more: it is logged and the loop goes on with
    // the next one.
    if (!error.isEmpty()) {
      logDebug(kPreviewLog + QStringLiteral("failed to load layout for %1: %2").arg(docId, error));
      continue;
    }
    if (!laid.pages.empty()) book->documents.push_back(std::move(laid));
  }
  if (book->empty()) return nullptr;
  return book;
}

// Adds the asset's bytes to images under its id. Failures are logged and never returned, so the
// caller finds out only by the id being absent from images.
void AssetPreviewImageLoader::loadAssetBytes(const QString& assetId, QHash<QString, QByteArray>& images,
                                             QSet<QString>& tried) const {
  if (assetId.isEmpty() || images.contains(assetId) || tried.contains(assetId)) return;
  // Marked before the read, so an asset that fails is neither read nor logged again by later calls
  // that pass the same set.
  tried.insert(assetId);
  auto file = assetFile_(assetId);
  QString error;
  if (!file) {
    error = file.error();
  } else if (!*file) {
    return;  // no such asset, or its file is gone: nothing to show, nothing to report
  } else {
    QFile f(**file);
    if (f.open(QIODevice::ReadOnly)) {
      QByteArray bytes = f.readAll();
      // readAll returns what it got even when the read breaks off, so the error state is checked
      // to keep a truncated image out of the map.
      if (f.error() == QFileDevice::NoError) {
        images.insert(assetId, std::move(bytes));
        return;
      }
    }
    error = f.errorString();
  }
  logDebug(kPreviewLog + QStringLiteral("failed to load asset %1: %2").arg(assetId, error));
}

// Stores the images under their asset ids, the same keys compileBundle later uses to find the
// ornament and the chapter image.
void AssetPreviewImageLoader::loadThemeImages(const workspace::DesignTheme& theme, QHash<QString, QByteArray>& images,
                                              QSet<QString>& tried) const {
  if (theme.chapterImageAssetId) loadAssetBytes(*theme.chapterImageAssetId, images, tried);
  if (theme.customOrnamentAssetId) loadAssetBytes(*theme.customOrnamentAssetId, images, tried);
}

// Only an imageAssetId that is not a string fails the call. A style that is no object or has no
// such key is skipped, and an image that can't be read is just logged by loadAssetBytes.
Result<void, QString> AssetPreviewImageLoader::loadLayoutImages(const PreviewLayoutMap& layouts,
                                                                QHash<QString, QByteArray>& images,
                                                                QSet<QString>& tried) const {
  for (const auto& [document, layout] : layouts) {
    for (const PreviewLayoutPage& page : layout.pages) {
      if (page.backgroundImageAssetId) loadAssetBytes(*page.backgroundImageAssetId, images, tried);
    }
    for (const auto& [pageId, styles] : layout.elementStyles) {
      for (const Json& style : styles) {
        if (!style.is_object()) continue;
        auto it = style.find("imageAssetId");
        if (it == style.end()) continue;
        if (!it->is_string()) {
          return fail(QStringLiteral("imageAssetId of an element on page %1 is not a text").arg(pageId));
        }
        loadAssetBytes(QString::fromStdString(it->get<std::string>()), images, tried);
      }
    }
  }
  return {};
}

// Gathers all that the worker will need. A project or document list that can't be read, or a
// malformed image id in a layout, ends it with an error; layouts, named styles and presets that
// can't be read are left out and the preview goes on without them.
Result<PreviewCompileBundle, PreviewCompileException> PreviewCompileService::prefetch(const QString& projectId) const {
  const std::string id = projectId.toStdString();
  auto project = database::ProjectOperations(*services_.db).getProjectById(id);
  if (!project) return fail(PreviewCompileException{QString::fromStdString(project.error().message())});
  // A successful read may still hold no row, so an unknown project gets a message of its own.
  if (!*project) return fail(PreviewCompileException{QStringLiteral("Project not found: ") + projectId});
  PreviewCompileBundle b;
  b.projectTitle = QString::fromStdString((*project)->title);
  b.projectType = QString::fromStdString((*project)->projectType);
  if ((*project)->author) b.projectAuthor = QString::fromStdString(*(*project)->author);
  auto rows = database::DocumentOperations(*services_.db).getDocumentsByProject(id);
  if (!rows) return fail(PreviewCompileException{QString::fromStdString(rows.error().message())});
  for (const auto& row : *rows) b.documents.push_back(DocumentEntity::fromEntry(row));
  // Without this service no theme is set here, and the theme's images, body font and texture are
  // then not loaded further down either.
  if (services_.designThemes) {
    // A project that never chose a theme is shown in the workspace's own
    // fallback, so the preview draws the theme the panel names.
    b.designTheme = services_.designThemes->getActiveTheme(id);
    if (!b.designTheme) {
      b.designTheme = b.projectType == QLatin1String(kTabletopProjectType) ? workspace::fantasyModuleTheme()
                                                                           : workspace::classicTheme();
    }
  }

  // Local to this method: it supplies the image ids to load and tells which documents have pages
  // at all. The pages that get drawn are read afterwards by readLaidOutBook.
  PreviewLayoutMap layouts;
  if (services_.layouts) {
    for (const DocumentEntity& d : b.documents) {
      const QString docId = QString::fromStdString(d.id);
      auto pages = services_.layouts->getPagesForDocument(docId);
      PreviewDocumentLayout laid;
      QString error;
      if (pages) {
        laid.pages = std::move(*pages);
        for (const PreviewLayoutPage& page : laid.pages) {
          auto styles = services_.layouts->getElementStylesForPage(page.id);
          if (!styles) {
            error = styles.error();
            break;
          }
          laid.elementStyles.emplace_back(page.id, std::move(*styles));
        }
      } else {
        error = pages.error();
      }
      if (!error.isEmpty()) {
        logDebug(kPreviewLog + QStringLiteral("failed to load layout for %1: %2").arg(docId, error));
        continue;
      }
      if (!laid.pages.empty()) layouts.emplace_back(docId, std::move(laid));
    }
  }
  if (services_.images) {
    // Shared by both loads, so an asset used by the theme and by a page is read once.
    QSet<QString> tried;
    if (b.designTheme) services_.images->loadThemeImages(*b.designTheme, b.imageBytes, tried);
    if (auto loaded = services_.images->loadLayoutImages(layouts, b.imageBytes, tried); !loaded) {
      return fail(PreviewCompileException{loaded.error()});
    }
  }

  if (services_.layouts && !layouts.empty()) {
    // Only documents known to have pages are read a second time, now with their full pages and
    // elements.
    std::vector<DocumentEntity> laidOut;
    for (const DocumentEntity& d : b.documents) {
      const QString docId = QString::fromStdString(d.id);
      if (std::any_of(layouts.begin(), layouts.end(), [&](const auto& entry) { return entry.first == docId; })) {
        laidOut.push_back(d);
      }
    }
    if (auto book = readLaidOutBook(*services_.layouts, laidOut)) {
      // The book takes a copy of the images collected so far, so this has to come after both image
      // loads.
      book->images = b.imageBytes;
      b.laidOutBook = std::move(book);
    }
  }

  if (services_.namedStyles) {
    auto styles = services_.namedStyles->getStyles(projectId);
    if (styles) b.namedStyles = std::move(*styles);
  }
  if (services_.preferences) {
    auto presets = CompilePresetsRepository(*services_.db, *services_.preferences).getPresets(projectId);
    // The preview follows the first preset in the list. With no preset, or when the read fails,
    // the bundle keeps its default settings.
    if (presets && !presets->empty()) {
      const CompileSettings& first = presets->front();
      b.compileSettings = first;
      b.sectionRules = first.sectionRules;
      b.layoutPresetId = first.layoutPresetId;
      b.compileReplacements = first.compileReplacements;
      b.customTitle = first.customTitle;
      if (first.titlePageData) b.draftDate = first.titlePageData->draftDate;
      b.stripAnnotations = first.stripAnnotations;
      b.resolvedAuthor = first.resolvedAuthor();
    }
  }
  if (b.designTheme) {
    if (services_.pdf) b.fontBytes = services_.pdf->loadFontBytesMap(b.designTheme->bodyFontFamily);
    b.textureBytes = previewReadTexture(*b.designTheme);
  }
  // The worker reads no font file: the faces the named styles name come along.
  if (services_.pdf) {
    for (const StyleDefinition& style : b.namedStyles) {
      const std::optional<QString> family = previewStyleFamily(style);
      // Styles often share a family: three that name the same one cost a single load once its
      // bytes are in the map. A family without bytes is left out.
      if (!family || b.styleFontBytes.contains(*family)) continue;
      if (auto bytes = services_.pdf->loadSingleFontBytes(*family)) b.styleFontBytes.insert(*family, std::move(*bytes));
    }
  }
  return b;
}

// Does the whole compile from the bundle, without touching a service other than the PDF writer
// passed in. The cancel token is looked at on entry and again before rendering, and then goes to
// the renderer with the request. With onWorker false, the preloaded font and texture bytes are not
// passed on.
PreviewCompileOutcome PreviewCompileService::compileBundle(const PreviewCompileBundle& b, const PreviewPdfPipeline& pdf,
                                                           bool onWorker, const CancelToken& cancel) {
  if (cancel.isCancelled()) return fail(previewCancelled());
  const bool tabletop = b.projectType == QLatin1String(kTabletopProjectType);
  CompileSettings settings = b.compileSettings;
  // A tabletop project uses the module layout whatever its preset says. Others take the preset's
  // layout, or the US prose manuscript when none is chosen.
  settings.layoutPresetId = tabletop            ? QStringLiteral("ttrpg_module")
                            : b.layoutPresetId ? *b.layoutPresetId
                                               : QStringLiteral("prose_manuscript_us");
  // The export's own preset: the theme's type and leading over the settings'.
  const WritingLayoutPreset preset = compilePdfPreset(settings, b.designTheme ? &*b.designTheme : nullptr, tabletop);

  // As in the export, a title-page document feeds the title page the export
  // prints; laid out by hand, it is that title page. What only an e-book
  // holds is no page of the printed book.
  std::vector<DocumentEntity> ordered, titleSources;
  bool laidOutTitle = false;
  // The bundle is const and shared, so the moves below take documents out of the list returned
  // here and leave the bundle's own untouched.
  for (DocumentEntity& d : canonicalCompileOrder(b.documents)) {
    const binder::FormatInclusion inclusion = d.formatInclusion();
    // Inclusion "none" is let through by this test; any other value has to cover PDF.
    if (inclusion != binder::FormatInclusion::none && !compiledInto(inclusion, ExportFormat::pdf)) continue;
    // Tabletop previews don't use the laid-out book, here or in the request below, so null is
    // passed for them.
    if (isLaidOutTitlePage(d, tabletop ? nullptr : b.laidOutBook.get())) {
      laidOutTitle = true;
    } else if (isTitlePageDocument(d)) {
      titleSources.push_back(std::move(d));
      continue;
    }
    ordered.push_back(std::move(d));
  }
  // The author the title page names heads the pages, as in the export.
  CompileSettings titled = b.compileSettings;
  // Works on a copy of the settings. The title-page documents are taken in before the author is
  // resolved, so that an author named there is found; the project's own author is the fallback.
  TitlePageData titlePage = titled.titlePageData.value_or(TitlePageData{});
  (void)takeTitlePageDocuments(std::move(titleSources), titlePage);
  titled.titlePageData = titlePage;
  const std::optional<QString> author = titled.resolvedAuthor() ? titled.resolvedAuthor() : b.projectAuthor;
  CompileTokenContext tokens;
  tokens.projectTitle = b.projectTitle;
  tokens.title = b.customTitle.value_or(b.projectTitle);
  tokens.author = author;
  tokens.draftDate = b.draftDate;
  // Counts the documents in the running text only. Those set aside for the title page are already
  // out of the list and add nothing.
  for (const DocumentEntity& d : ordered) tokens.wordCount += d.wordCount;
  tokens.timestamp = QDateTime::currentDateTime();
  tokens.replacements = b.compileReplacements;

  const DocumentToBlocksSerializer serializer(preset.type, false);
  std::vector<ExportBlock> blocks;
  std::vector<DocumentBoundary> boundaries;
  // Tabletop text is serialized with headings and yields no section boundaries; the other branch
  // picks the script or the prose form by the layout type.
  if (tabletop) {
    auto serialized = serializeProseWithHeadings(ordered, serializer);
    if (!serialized) {
      return fail(PreviewCompileException{QStringLiteral("Could not read \"%1\"").arg(serialized.error().documentTitle)});
    }
    blocks = std::move(*serialized);
  } else {
    const bool script = preset.type == WritingLayoutType::screenplay || preset.type == WritingLayoutType::stagePlay;
    auto serialized = script ? serializeScript(ordered, b.sectionRules, serializer)
                             : serializeWithSectionBoundaries(ordered, b.sectionRules, serializer);
    if (!serialized) {
      return fail(PreviewCompileException{QStringLiteral("Could not read \"%1\"").arg(serialized.error().documentTitle)});
    }
    blocks = std::move(serialized->blocks);
    // Scripts leave the boundaries empty, so the request gets none for them.
    if (!script) boundaries = std::move(serialized->boundaries);
  }
  blocks = CompileTokenResolver().resolveBlocks(blocks, tokens);
  if (b.stripAnnotations) blocks = stripAnnotationSpans(blocks);
  const bool script = preset.type == WritingLayoutType::screenplay || preset.type == WritingLayoutType::stagePlay;
  if (script && !b.compileSettings.printNotes) blocks = withoutScriptNotes(blocks);
  // The last check before rendering; from here on only the renderer can stop early.
  if (cancel.isCancelled()) return fail(previewCancelled());

  PreviewPdfRequest request;
  request.author = author;
  request.blocks = std::move(blocks);
  request.designTheme = b.designTheme;
  if (b.designTheme) request.fontFamily = b.designTheme->bodyFontFamily;
  request.namedStyles = b.namedStyles;
  request.preset = preset;
  request.title = b.projectTitle;
  // A tabletop preview renders its title page itself. For other projects it is not rendered, and
  // pagesBefore shifts the count instead: 1 when the export would print a title page, 0 when the
  // settings leave it out or a laid-out one is already among the pages.
  request.includeTitlePage = tabletop;
  request.includePageNumbers = b.compileSettings.includePageNumbers;
  // The export prints its title page first, and counts it.
  request.pagesBefore = !tabletop && b.compileSettings.includeTitlePage && !laidOutTitle ? 1 : 0;
  if (!tabletop && b.designTheme) {
    // Gives nullopt both for an image the theme doesn't name and for one prefetch could not load,
    // so a missing picture doesn't stop the compile.
    auto image = [&](const std::optional<QString>& id) -> std::optional<QByteArray> {
      if (!id) return std::nullopt;
      auto it = b.imageBytes.constFind(*id);
      if (it == b.imageBytes.constEnd()) return std::nullopt;
      return *it;
    };
    request.ornamentImageBytes = image(b.designTheme->customOrnamentAssetId);
    request.chapterImageBytes = image(b.designTheme->chapterImageAssetId);
    request.documentBoundaries = std::move(boundaries);
  }
  if (onWorker) {
    request.preloadedFontBytes = b.fontBytes;
    request.preloadedTextureBytes = b.textureBytes;
    request.preloadedStyleFontBytes = b.styleFontBytes;
  }
  request.cancel = cancel;
  if (!tabletop) request.laidOutBook = b.laidOutBook;
  auto bytes = pdf.renderPages(request);
  if (!bytes) {
    // A stop inside the renderer is turned into the same error as the checks above, so callers see
    // one kind of cancellation.
    if (bytes.error().cancelled) return fail(previewCancelled());
    if (bytes.error().fontBytesUnusable) {
      return fail(PreviewCompileException{QStringLiteral("the book's font could not be used")});
    }
    return fail(PreviewCompileException{bytes.error().message});
  }
  PreviewCompileResult result;
  // The count has to be taken before the next line moves the bytes away.
  result.pageCount = estimatePdfPageCount(bytes->bytes);
  result.pdfBytes = std::move(bytes->bytes);
  result.pageNodes = std::move(bytes->pages);
  // The documents that were compiled, in their final order, go along because compile() builds the
  // snapshot from them.
  result.compiledDocuments = ordered;
  result.titlePageRendered = request.includeTitlePage;
  return result;
}

// Starts the compile and returns its future; every outcome, a missing PDF writer included, arrives
// through it as a result. The worker captures no pointer to this service, only shared pointers and
// values, so the service may be destroyed while the worker runs.
QFuture<PreviewCompileOutcome> PreviewCompileService::compile(const PreviewCompileBundle& bundle,
                                                              CancelToken cancel) const {
  std::shared_ptr<const PreviewPdfPipeline> pdf = services_.pdf;
  if (!pdf) return QtFuture::makeReadyFuture(PreviewCompileOutcome(fail(PreviewCompileException{QStringLiteral("No PDF writer")})));
  // Each compile's pictures and PDF go back to the system when freed, so the
  // preview's memory stays near one compile's.
  holdFreedMemoryThresholds();
  // The bundle is copied once, here, so the caller may change or drop its own while the worker
  // reads this one.
  auto shared = std::make_shared<const PreviewCompileBundle>(bundle);
  // Logs a failed outcome and passes it on unchanged, with cancellations worded apart from real
  // failures.
  auto logged = [](PreviewCompileOutcome outcome) -> PreviewCompileOutcome {
    if (!outcome) {
      logDebug(kPreviewLog + (outcome.error().cancelled ? QStringLiteral("compile cancelled")
                                                        : QStringLiteral("worker compile failed: %1").arg(outcome.error().message)));
    }
    return outcome;
  };
  // The worker's own future goes to the caller: a continuation would copy the
  // whole result (documents, page map) and keep the worker's copy alive
  // beside the one the preview shows.
  QFuture<PreviewCompileOutcome> worker = QtConcurrent::run([shared, pdf, cancel, logged]() -> PreviewCompileOutcome {
    // Nothing thrown may cross the thread: every failure becomes an error result.
    try {
      PreviewCompileOutcome outcome = compileBundle(*shared, *pdf, true, cancel);
      if (outcome) {
        PreviewCompileResult& result = outcome.value();
        // Built on the worker from the finished result, so the caller receives the PDF and its
        // snapshot together.
        result.snapshot = ContentSnapshotService::buildSnapshot(result.compiledDocuments, std::max(0, result.pageCount),
                                                                result.titlePageRendered, result.pageNodes);
      }
      // Recompile after recompile, the book's memory stays near one compile's.
      releaseFreedMemory();
      // Called once compileBundle has returned and its working data, such as blocks and request,
      // has been destroyed, so there is something to give back.
      return logged(std::move(outcome));
    } catch (const std::exception& error) {
      return logged(fail(PreviewCompileException{QString::fromUtf8(error.what())}));
    } catch (...) {
      return logged(fail(PreviewCompileException{QStringLiteral("unknown failure")}));
    }
  });
  // Without an application object the call waits for the worker, and the future it returns is
  // already finished.
  if (QCoreApplication::instance()) return worker;
  worker.waitForFinished();
  return worker;
}

}  // namespace tellwick::exporting
