#include "features/export/domain/usecases/pdf/export_pdf.h"

#include <QFile>
#include <algorithm>
#include <variant>

#include "features/export/domain/usecases/pdf/pdf_block_pipeline.h"
#include "features/export/domain/usecases/pdf/pdf_laid_out_pages.h"
#include "features/export/domain/usecases/pdf/pdf_shared_widgets.h"
#include "platform/log/debug_log.h"
#include "platform/pdf/pdf_image.h"
#include "platform/pdf/pdf_layout_elements.h"

namespace tellwick::export_pdf {

using exporting::ExportBlock;
using exporting::ExportBlockType;
using pdf::PdfElementPtr;

namespace {

const QString kExportPdfLog = QStringLiteral("ExportPdf");

pdf::PdfError exportPdfCancelled() { return {pdf::PdfErrorCode::Cancelled, QStringLiteral("the export was cancelled")}; }

// A damaged asset is left out with a log line; it never fails the export.
std::optional<pdf::PdfImage> exportPdfDecode(const std::optional<QByteArray>& bytes, const char* what) {
  if (!bytes) return std::nullopt;
  auto image = pdf::PdfImage::decode(*bytes);
  if (!image) {
    logDebug(kExportPdfLog, QStringLiteral("%1 could not be decoded; left out").arg(QLatin1String(what)));
    return std::nullopt;
  }
  return *image;
}

std::optional<QByteArray> exportPdfTextureBytes(const PdfExportInput& in) {
  if (in.preloadedPageBackgroundTextureBytes) return in.preloadedPageBackgroundTextureBytes;
  workspace::initPageTextures();
  QFile file(workspace::textureResourcePath(in.designTheme->pageBackgroundTexture));
  if (!file.open(QIODevice::ReadOnly)) {
    logDebug(kExportPdfLog, QStringLiteral("page texture could not be read; left out"));
    return std::nullopt;
  }
  return file.readAll();
}

// The named styles with the regular face of every family they name, each
// family asked once; a family that does not load leaves the document's faces.
std::shared_ptr<const PdfNamedStyles> exportPdfNamedStyles(const std::vector<StyleDefinition>& styles,
                                                           const PdfFontLoader& loader,
                                                           const QHash<QString, QByteArray>& preloaded) {
  if (styles.empty()) return nullptr;
  auto named = std::make_shared<PdfNamedStyles>();
  named->styles = styles;
  QStringList asked;
  for (const StyleDefinition& style : styles) {
    if (!style.formatting.is_object()) continue;
    auto it = style.formatting.find("fontFamily");
    if (it == style.formatting.end() || !it->is_string()) continue;
    const QString family = QString::fromStdString(it->get<std::string>());
    if (asked.contains(family)) continue;
    asked << family;
    if (auto bytes = preloaded.constFind(family); bytes != preloaded.constEnd()) {
      if (auto font = pdf::PdfFont::fromBytes(*bytes)) named->fonts.insert(family, *font);
      continue;
    }
    if (auto font = loader.loadSingleFont(family)) named->fonts.insert(family, *font);
  }
  return named;
}

// The first document whose text holds characters no font can draw, with
// their scripts; the log line gives counts only.
std::optional<QString> exportPdfGlyphWarning(const PdfExportInput& in, const pdf::PdfFont& font) {
  std::size_t next = 0;
  const auto check = [&](std::size_t count, const QString& title) -> std::optional<QString> {
    QString text;
    for (std::size_t i = next; i < std::min(in.blocks.size(), next + count); ++i) text += in.blocks[i].text;
    next += count;
    const std::vector<char32_t> missing = pdf::pdfMissingCharacters(font, text);
    if (missing.empty()) return std::nullopt;
    QStringList scripts;
    for (const char32_t c : missing) {
      const QString name = pdf::pdfScriptName(c);
      if (!scripts.contains(name)) scripts << name;
    }
    logDebug(kExportPdfLog, QStringLiteral("%1 characters in %2 scripts have no font").arg(missing.size()).arg(scripts.size()));
    const QString where = title.isEmpty() ? QStringLiteral("the manuscript") : QStringLiteral("\u201C%1\u201D").arg(title);
    return QStringLiteral("Some text in %1 is written in %2, which no font on this computer can show; "
                          "it appears as empty boxes in the PDF.")
        .arg(where, scripts.join(QStringLiteral(", ")));
  };
  if (in.documentBoundaries.empty()) return check(in.blocks.size(), QString());
  for (const PdfChunkBoundary& boundary : in.documentBoundaries) {
    if (auto warning = check(std::size_t(std::max(0, boundary.blockCount)), boundary.title)) return warning;
  }
  return check(in.blocks.size(), QString());
}

}  // namespace

Result<QByteArray, pdf::PdfError> ExportPdf::exportFromBlocks(const PdfExportInput& in) {
  const workspace::DesignTheme* theme = in.designTheme ? &*in.designTheme : nullptr;
  const std::optional<pdf::PdfTextTheme> fontTheme =
      in.preloadedFontTheme ? in.preloadedFontTheme : fontLoader_.loadFontTheme(in.fontFamily);
  glyphWarning_ = exportPdfGlyphWarning(in, fontTheme ? fontTheme->base : pdf::PdfFont::basic(false, false));
  int pages = 0;
  if (in.onLayoutPass) in.onLayoutPass(0);
  auto bytes = layOut(in, theme, fontTheme, pages);
  if (!bytes.ok() || !theme || !theme->autoKdpGutter) return bytes;
  // The gutter the page count asks for is known only once the book is laid
  // out; the wider margin may push the book into the next band, which gets
  // one more pass and no further one.
  const double inside = pdfPageFormatFor(in.preset, theme).marginLeft / 72;
  double band = kdpMinimumInsideMargin(pages);
  workspace::DesignTheme widened = *theme;
  for (int pass = 0; pass < 2 && inside < band; ++pass) {
    widened.marginInside = band;
    if (in.onLayoutPass) in.onLayoutPass(pass + 1);
    bytes = layOut(in, &widened, fontTheme, pages);
    if (!bytes.ok()) return bytes;
    const double next = kdpMinimumInsideMargin(pages);
    if (next <= band) break;
    band = next;
  }
  return bytes;
}

Result<QByteArray, pdf::PdfError> ExportPdf::layOut(const PdfExportInput& in, const workspace::DesignTheme* theme,
                                                    const std::optional<pdf::PdfTextTheme>& fontTheme, int& pages) {
  const bool ttf = fontLoader_.hasTtfFonts();
  const PdfSharedWidgets shared(ttf);
  const PdfBlockPipeline pipeline(ttf);

  pdf::PdfDocument doc({in.title, in.author, in.pagesBefore}, fontTheme);
  const pdf::PdfPageFormat format = pdfPageFormatFor(in.preset, theme);

  std::variant<pdf::PdfPageFormat, pdf::PdfPageTheme> pageFormat = format;
  if (theme) {
    std::optional<pdf::PdfImage> texture;
    if (theme->pageBackgroundTexture != workspace::PageBackgroundTexture::none) {
      texture = exportPdfDecode(exportPdfTextureBytes(in), "page texture");
    }
    std::optional<pdf::PdfColor> color;
    if (auto argb = workspace::colorFromHex(theme->pageBackgroundColorHex)) color = pdf::PdfColor::fromArgb(*argb);
    if (color || texture) {
      pdf::PdfPageTheme pageTheme;
      pageTheme.format = format;
      pageTheme.textTheme = fontTheme;
      const double opacity = theme->pageBackgroundOpacity;
      pageTheme.background = [color, texture, opacity](pdf::PdfCanvas& canvas, QSizeF size) {
        paintPageBackground(canvas, size, color, texture, opacity);
      };
      pageFormat = pageTheme;
    }
  }

  if (in.includeTitlePage) {
    pdf::PdfPage page;
    page.format = pageFormat;
    page.content = shared.buildTitlePage(in.title, in.author, in.titlePageData, in.preset);
    doc.addPage(std::move(page));
  }

  PdfRenderOptions base;
  base.includeSceneNumbers = in.includeSceneNumbers;
  base.showRevisionMarks = in.showRevisionMarks;
  base.currentRevisionIndex = in.currentRevisionIndex;
  base.ornamentImageBytes = in.ornamentImageBytes;
  base.namedStyles = exportPdfNamedStyles(in.namedStyles, fontLoader_, in.preloadedStyleFonts);
  base.cancel = &in.cancel;

  // `body`: the first page's text stays in a hand-laid frame's box.
  const auto addFlows = [&](const std::vector<ExportBlock>& blocks, const std::vector<PdfChunkBoundary>& bounds,
                            bool continues, const std::optional<QRectF>& body) {
    std::vector<PdfChapterChunk> chunks;
    if (!theme) {
      // Only a design theme lays each chapter out as a flow of its own.
    } else if (bounds.size() >= 2) {
      // A document that opens no section of its own (a scene) runs on in the
      // flow before it instead of starting a page.
      for (PdfChapterChunk& chunk : pdfChunksByBoundaries(blocks, bounds)) {
        const ExportBlock& first = chunk.blocks.front();
        const bool opens = exporting::isSectionPageBreak(first) ||
                           (first.type == ExportBlockType::heading1 && first.metadata.is_object() &&
                            first.metadata.contains("sectionType"));
        if (chunks.empty() || opens) {
          chunks.push_back(std::move(chunk));
          continue;
        }
        auto& into = chunks.back().blocks;
        into.insert(into.end(), std::make_move_iterator(chunk.blocks.begin()), std::make_move_iterator(chunk.blocks.end()));
      }
    } else {
      chunks = pdfChunksBySectionHeadings(blocks);
    }
    const QString title = in.title;
    const std::optional<QString> author = in.author;
    const bool script = in.preset.type == exporting::WritingLayoutType::screenplay ||
                        in.preset.type == exporting::WritingLayoutType::stagePlay;
    const bool numbers = in.includePageNumbers;
    // Author and title at the head of every page but a flow's first, the page
    // number once, at the foot.
    const auto setPlainHeadAndFoot = [&shared, author, title, numbers](pdf::PdfMultiPage& flow) {
      flow.header = [&shared, author, title](const pdf::PdfPageContext& page) -> PdfElementPtr {
        if (page.flowIndex == 0) return nullptr;
        return shared.buildBlockHeader(page, title, author, false);
      };
      if (numbers) flow.footer = [&shared](const pdf::PdfPageContext& page) { return shared.buildBlockFooter(page); };
    };

    if (chunks.size() >= 2 && theme) {
      const std::optional<pdf::PdfImage> chapterImage = exportPdfDecode(in.chapterImageBytes, "chapter image");
      const workspace::DesignTheme themeCopy = *theme;
      for (const PdfChapterChunk& chunk : chunks) {
        // Only breaks (a chapter's opening break left after a hand-laid page
        // took the chapter before) make no page.
        if (std::none_of(chunk.blocks.begin(), chunk.blocks.end(),
                         [](const ExportBlock& b) { return !b.text.trimmed().isEmpty(); })) {
          continue;
        }
        pdf::PdfMultiPage flow;
        flow.format = pageFormat;
        const QString chapterTitle = chunk.title.value_or(title);
        if (&chunk == &chunks.front()) flow.firstPageBody = body;
        flow.footer = [&shared, themeCopy](const pdf::PdfPageContext& page) {
          return shared.buildDesignThemeFooter(page, themeCopy);
        };
        PdfRenderOptions options = base;
        auto add = [&](std::vector<PdfElementPtr> elements) {
          for (auto& e : elements) flow.children.push_back(std::move(e));
        };
        // The flow opens a page itself: a section's own break after the
        // chapter sink would leave a blank page before an untitled section.
        auto first = chunk.blocks.begin();
        while (first != chunk.blocks.end() && exporting::isSectionPageBreak(*first)) ++first;
        const auto heading = std::find_if(first, chunk.blocks.end(),
                                          [](const ExportBlock& b) { return b.type == ExportBlockType::heading1; });
        // Blocks before the chapter's heading come first, in their order.
        if (heading != chunk.blocks.end() && heading != first) {
          add(pipeline.renderBlocks(std::vector<ExportBlock>(first, heading), in.preset, theme, options));
        }
        PdfElementPtr image;
        if (chapterImage && theme->chapterImagePosition != workspace::ChapterImagePosition::none) {
          image = std::make_shared<pdf::PdfCenter>(
              std::make_shared<pdf::PdfImageBox>(*chapterImage, format.availableWidth(), theme->chapterImageMaxHeight));
        }
        // Text resumed after a laid-out page carries on its chapter: no sink.
        const bool resumed = continues && &chunk == &chunks.front() && heading == chunk.blocks.end();
        // A page that carries its chapter on is no chapter opening: it keeps its running head.
        flow.header = [&shared, author, chapterTitle, themeCopy, title, resumed](const pdf::PdfPageContext& page) {
          return shared.buildDesignThemeHeader(author, chapterTitle, themeCopy, page.flowIndex == 0 && !resumed, title);
        };
        const double sink = resumed ? 0 : double(theme->chapterSinkLines) * in.preset.fontSize * in.preset.lineHeight;
        if (sink > 0) flow.children.push_back(pdf::PdfSpace::vertical(sink));
        if (image && theme->chapterImagePosition == workspace::ChapterImagePosition::aboveTitle) {
          flow.children.push_back(image);
          flow.children.push_back(pdf::PdfSpace::vertical(12));
        }
        auto rest = first;
        if (heading != chunk.blocks.end()) {
          PdfRenderOptions headingOptions;
          headingOptions.cancel = &in.cancel;
          add(pipeline.renderBlocks({*heading}, in.preset, theme, headingOptions));
          options.openingPending = headingOptions.openingPending;
          rest = heading + 1;
        }
        if (image && theme->chapterImagePosition == workspace::ChapterImagePosition::belowTitle) {
          flow.children.push_back(pdf::PdfSpace::vertical(12));
          flow.children.push_back(image);
        }
        add(pipeline.renderBlocks(std::vector<ExportBlock>(rest, chunk.blocks.end()), in.preset, theme, options));
        doc.addMultiPage(std::move(flow));
      }
    } else if (!theme && !script) {
      // A page a section opens (a part's, a chapter's, front matter's) carries
      // no running head: each section page break starts a flow of its own.
      std::vector<std::vector<ExportBlock>> parts(1);
      for (const ExportBlock& block : blocks) {
        if (exporting::isSectionPageBreak(block) && !parts.back().empty()) parts.emplace_back();
        parts.back().push_back(block);
      }
      for (const std::vector<ExportBlock>& part : parts) {
        pdf::PdfMultiPage flow;
        flow.format = pageFormat;
        setPlainHeadAndFoot(flow);
        PdfRenderOptions options = base;
        flow.children = pipeline.renderBlocks(part, in.preset, theme, options);
        doc.addMultiPage(std::move(flow));
      }
    } else {
      pdf::PdfMultiPage flow;
      flow.format = pageFormat;
      flow.firstPageBody = body;
      if (theme) {
        QString chapterTitle = title;
        bool headed = false;
        for (const ExportBlock& b : blocks) {
          if (b.type == ExportBlockType::heading1 || b.type == ExportBlockType::heading2 ||
              b.type == ExportBlockType::heading3) {
            chapterTitle = b.text;
            headed = true;
            break;
          }
        }
        // The rest of a chapter after a hand-laid page is headed by its chapter.
        if (!headed && continues && bounds.size() == 1 && !bounds.front().title.isEmpty()) {
          chapterTitle = bounds.front().title;
        }
        const bool resumed = continues && !headed;
        const workspace::DesignTheme themeCopy = *theme;
        flow.header = [&shared, author, chapterTitle, themeCopy, title, resumed](const pdf::PdfPageContext& page) {
          return shared.buildDesignThemeHeader(author, chapterTitle, themeCopy, page.flowIndex == 0 && !resumed, title);
        };
        flow.footer = [&shared, themeCopy](const pdf::PdfPageContext& page) {
          return shared.buildDesignThemeFooter(page, themeCopy);
        };
      } else {
        // A script carries its page number at the top right from its second
        // page on, and no author or title head.
        if (in.includePageNumbers) {
          flow.header = [&shared](const pdf::PdfPageContext& page) -> PdfElementPtr {
            if (page.flowIndex == 0) return nullptr;
            return shared.buildScriptPageNumber(page);
          };
          // Half an inch from the top, in the margin: every page keeps its
          // full count of lines.
          if (script) flow.headerInMargin = std::min(36.0, format.marginTop / 2);
        }
      }
      PdfRenderOptions options = base;
      flow.children = pipeline.renderBlocks(blocks, in.preset, theme, options);
      doc.addMultiPage(std::move(flow));
    }
  };
  const bool scripted = in.preset.type == exporting::WritingLayoutType::screenplay ||
                        in.preset.type == exporting::WritingLayoutType::stagePlay;
  if (in.laidOutBook && !in.laidOutBook->empty() && !scripted) {
    const pdf::PdfTextTheme faces = fontTheme.value_or(pdf::PdfTextTheme::basic());
    const workspace::DesignTheme laidTheme = theme ? *theme : workspace::DesignTheme{};
    for (PdfBookPiece& piece :
         placeLaidOutPages(in.blocks, in.documentBoundaries, *in.laidOutBook, laidTheme, format, faces,
                               [this](const QString& family) { return fontLoader_.loadSingleFont(family); })) {
      if (piece.page) doc.addPage(std::move(*piece.page));
      else addFlows(piece.blocks, piece.boundaries, piece.continues, piece.firstPageBody);
    }
  } else {
    addFlows(in.blocks, in.documentBoundaries, false, std::nullopt);
  }
  pageNodes_.clear();
  if (in.cancel.isCancelled()) return fail(exportPdfCancelled());
  auto saved = doc.save(in.cancel);
  if (!saved) return saved;
  pageNodes_ = pdfPageNodes(doc.report());
  pages = in.pagesBefore + int(doc.report().pages().size());
  return saved;
}

}  // namespace tellwick::export_pdf
