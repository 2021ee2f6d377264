/*
 * Builds an EPUB 3 book in memory from export blocks. exportFromBlocks splits the blocks into
 * chapters, derives the contents entries from them and adds every part to one zip archive, whose
 * finished bytes are the result. A chapter's place in the list, counted from 1, is its file
 * number; the package document, both contents lists and the file names rely on it. Whether a
 * texture was loaded decides the manifest item, the style sheet's input and the image entry
 * together. Render errors and standard exceptions become a failure result.
 */
#include "features/export/domain/usecases/export_epub.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>
#include <algorithm>
#include <set>

#include "features/export/domain/usecases/export_epub_css.h"
#include "features/export/domain/usecases/export_epub_xhtml.h"
#include "features/export/domain/usecases/export_style_utils.h"
#include "platform/zip/zip_writer.h"

namespace tellwick::exporting {

namespace {

using epub::EpubChapter;

constexpr QLatin1String kEpubXmlDeclaration("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");

// On failure none is returned and the file's error text goes into *error, so the pointer must not
// be null.
std::optional<QByteArray> epubLoadShippedTexture(workspace::PageBackgroundTexture texture, QString* error) {
  workspace::initPageTextures();
  QFile file(workspace::textureResourcePath(texture));
  if (!file.open(QIODevice::ReadOnly)) {
    *error = file.errorString();
    return std::nullopt;
  }
  return file.readAll();
}

QString epubContainerXml() {
  return QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
      "  <rootfiles>\n"
      "    <rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
      "  </rootfiles>\n"
      "</container>");
}

// Local time with its zone offset, as W3C date-time wants with a time.
QString epubLocalDate(const QDateTime& now) {
  const QDateTime local = now.toLocalTime();
  // The sign is kept apart from the digits, since dividing a negative offset would put a minus
  // into both parts. An offset of -12600 seconds is 210 minutes, printed as 03 and 30, so the
  // suffix is -03:30.
  const int offset = local.offsetFromUtc();
  const int minutes = std::abs(offset) / 60;
  return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (offset < 0 ? '-' : '+') +
         QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Writes the package document. The bookId must be the one given to epubTocNcx, and chapterCount
// must equal the number of chapter files added to the archive. Title, language and author are
// escaped here; the id is written as it is.
QString epubContentOpf(const std::optional<QString>& author, const QString& bookId, int chapterCount,
                       bool hasTexture, const EpubExportSettings& settings, const QString& title,
                       const QDateTime& now) {
  QString out;
  out.reserve(2048 + chapterCount * 160);
  out += kEpubXmlDeclaration;
  out += QLatin1String("<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"bookid\">\n");
  out += QLatin1String("  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n");
  out += QLatin1String("    <dc:identifier id=\"bookid\">") + bookId + QLatin1String("</dc:identifier>\n");
  out += QLatin1String("    <dc:title>") + escapeXml(title) + QLatin1String("</dc:title>\n");
  out += QLatin1String("    <dc:language>") + escapeXml(settings.language) + QLatin1String("</dc:language>\n");
  if (author) out += QLatin1String("    <dc:creator>") + escapeXml(*author) + QLatin1String("</dc:creator>\n");
  out += QLatin1String("    <dc:date>") + epubLocalDate(now) + QLatin1String("</dc:date>\n");
  // EPUB 3 wants this stamp in UTC and whole seconds, so it is formatted apart from the date
  // above, which carries milliseconds and a local offset.
  out += QLatin1String("    <meta property=\"dcterms:modified\">") +
         now.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")) + QLatin1String("</meta>\n");
  out += QLatin1String("  </metadata>\n");
  out += QLatin1String("  <manifest>\n");
  out += QLatin1String("    <item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n");
  // EPUB 3 requires a navigation document, also when the contents are off.
  out += QLatin1String(
      "    <item id=\"nav\" href=\"toc.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n");
  out += QLatin1String("    <item id=\"styles\" href=\"styles.css\" media-type=\"text/css\"/>\n");
  out += QLatin1String("    <item id=\"titlepage\" href=\"titlepage.xhtml\" media-type=\"application/xhtml+xml\"/>\n");
  for (int n = 1; n <= chapterCount; ++n)
    out += QStringLiteral("    <item id=\"chapter%1\" href=\"chapter%1.xhtml\" media-type=\"application/xhtml+xml\"/>\n")
               .arg(n);
  if (hasTexture)
    out += QLatin1String("    <item id=\"texture-image\" href=\"images/texture.png\" media-type=\"image/png\"/>\n");
  out += QLatin1String("  </manifest>\n");
  out += QLatin1String("  <spine toc=\"ncx\">\n");
  out += QLatin1String("    <itemref idref=\"titlepage\"/>\n");
  // The setting affects only the reading order: when off, the navigation page stays in the
  // manifest but is not one of the pages read in sequence.
  if (settings.includeTableOfContents) out += QLatin1String("    <itemref idref=\"nav\"/>\n");
  for (int n = 1; n <= chapterCount; ++n) out += QStringLiteral("    <itemref idref=\"chapter%1\"/>\n").arg(n);
  out += QLatin1String("  </spine>\n");
  out += QLatin1String("</package>\n");
  return out;
}

// Opens a page up to the body, for epubPageEnd to close. The caller escapes the title. Pass true
// for nav on any page with epub: attributes, chapters with notes included, since an undeclared
// prefix makes the XML malformed.
void epubPageStart(QString& out, const QString& escapedTitle, bool nav) {
  out += kEpubXmlDeclaration;
  out += QLatin1String("<!DOCTYPE html>\n");
  out += nav ? QLatin1String("<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">\n")
             : QLatin1String("<html xmlns=\"http://www.w3.org/1999/xhtml\">\n");
  out += QLatin1String("<head>\n  <meta charset=\"UTF-8\"/>\n  <title>");
  out += escapedTitle;
  out += QLatin1String("</title>\n  <link rel=\"stylesheet\" type=\"text/css\" href=\"styles.css\"/>\n</head>\n<body>\n");
}

void epubPageEnd(QString& out) { out += QLatin1String("</body>\n</html>\n"); }

bool epubIsBlank(const QString& text) { return text.trimmed().isEmpty(); }

struct EpubTocEntry {
  int file = 1;  // chapter<file>.xhtml
  QString title;
};

// The section title a compile put at the top of a file, if any.
std::optional<QString> epubSectionTitle(const EpubChapter& chapter) {
  // The mark is the sectionType key, so a plain heading1 is passed over. The search covers the
  // whole chapter and stops at the first match.
  for (const ExportBlock& b : chapter.blocks) {
    if (b.type == ExportBlockType::heading1 && b.metadata.is_object() && b.metadata.contains("sectionType")) return b.text;
  }
  return std::nullopt;
}

// One entry per titled section (a chapter, a part), so the scenes filed one
// per document under a chapter are not listed each; without section titles
// one entry per file with two or more files, else one for the book.
std::vector<EpubTocEntry> epubTocTitles(const std::vector<EpubChapter>& chapters, const QString& title) {
  if (chapters.size() < 2) return {{1, title}};
  std::vector<EpubTocEntry> sections;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    // Blank section titles are ignored. With titled sections in files 1 and 4 and plain scenes in
    // 2 and 3, the entries lead to 1 and 4, and the scenes are reached by reading on.
    if (auto heading = epubSectionTitle(chapters[i]); heading && !epubIsBlank(*heading)) {
      sections.push_back({static_cast<int>(i) + 1, *heading});
    }
  }
  if (!sections.empty()) return sections;
  std::vector<EpubTocEntry> titles;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    // A file with a blank title is listed under the book's title, so no link is left without text.
    titles.push_back({static_cast<int>(i) + 1, epubIsBlank(chapters[i].title) ? title : chapters[i].title});
  }
  return titles;
}

QString epubTocXhtml(const std::vector<EpubTocEntry>& titles) {
  QString out;
  out.reserve(1024 + titles.size() * 80);
  epubPageStart(out, QStringLiteral("Table of Contents"), true);
  out += QLatin1String("  <nav epub:type=\"toc\" id=\"toc\">\n    <h1>Table of Contents</h1>\n    <ol>\n");
  // The title is filled in last, so a percent sign and digit inside it are not taken for a
  // placeholder.
  for (const EpubTocEntry& entry : titles)
    out += QStringLiteral("      <li><a href=\"chapter%1.xhtml\">%2</a></li>\n").arg(entry.file).arg(escapeXml(entry.title));
  out += QLatin1String("    </ol>\n  </nav>\n");
  epubPageEnd(out);
  return out;
}

// Gives the same entries as the navigation page in NCX form, with the title page in front. The
// dtb:uid has to match the package identifier.
QString epubTocNcx(const QString& bookId, const std::vector<EpubTocEntry>& titles, const QString& title) {
  QString out;
  out.reserve(1024 + titles.size() * 200);
  out += kEpubXmlDeclaration;
  out += QLatin1String("<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n  <head>\n");
  out += QLatin1String("    <meta name=\"dtb:uid\" content=\"") + bookId + QLatin1String("\"/>\n");
  out += QLatin1String(
      "    <meta name=\"dtb:depth\" content=\"1\"/>\n"
      "    <meta name=\"dtb:totalPageCount\" content=\"0\"/>\n"
      "    <meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n"
      "  </head>\n  <docTitle>\n    <text>");
  out += escapeXml(title);
  out += QLatin1String(
      "</text>\n  </docTitle>\n  <navMap>\n"
      "    <navPoint id=\"titlepage\" playOrder=\"1\">\n"
      "      <navLabel>\n        <text>Title Page</text>\n      </navLabel>\n"
      "      <content src=\"titlepage.xhtml\"/>\n    </navPoint>\n");
  for (std::size_t i = 0; i < titles.size(); ++i) {
    // Id and playOrder follow the entry's position, the link follows its file: a second entry for
    // file 4 gets id chapter2, playOrder 3 and chapter4.xhtml. The order is one ahead because the
    // title page holds 1.
    const int n = static_cast<int>(i) + 1;
    out += QStringLiteral("    <navPoint id=\"chapter%1\" playOrder=\"%2\">\n").arg(n).arg(n + 1);
    out += QLatin1String("      <navLabel>\n        <text>") + escapeXml(titles[i].title) +
           QLatin1String("</text>\n      </navLabel>\n");
    out += QStringLiteral("      <content src=\"chapter%1.xhtml\"/>\n    </navPoint>\n").arg(titles[i].file);
  }
  out += QLatin1String("  </navMap>\n</ncx>\n");
  return out;
}

QString epubTitlePage(const QString& title, const std::optional<QString>& author) {
  QString out;
  const QString escaped = escapeXml(title);
  epubPageStart(out, escaped, false);
  out += QLatin1String("  <div class=\"title-page\">\n    <h1>") + escaped + QLatin1String("</h1>\n");
  if (author) out += QLatin1String("    <p class=\"author\">by ") + escapeXml(*author) + QLatin1String("</p>\n");
  out += QLatin1String("  </div>\n");
  epubPageEnd(out);
  return out;
}

// A footnote without an integer id has no number; epubChapterPage then renders it in place like
// any other block instead of moving it to the end.
std::optional<int> epubNoteNumber(const ExportBlock& block) {
  if (block.type != ExportBlockType::footnote || !block.metadata.is_object()) return std::nullopt;
  const auto it = block.metadata.find("id");
  if (it == block.metadata.end() || !it->is_number_integer()) return std::nullopt;
  return static_cast<int>(it->get<long long>());
}

// "ul" or "ol" for a list item, "blockquote" for a quote's paragraph, empty
// otherwise: a run of them shares the element.
QLatin1String epubListTag(const ExportBlock& block) {
  if (block.type != ExportBlockType::paragraph || !block.metadata.is_object()) return {};
  // Tested before the list type, so a paragraph marked as both counts as a quote.
  if (isBlockQuote(block)) return QLatin1String("blockquote");
  const auto it = block.metadata.find("_listItemType");
  if (it == block.metadata.end() || !it->is_string()) return {};
  if (it->get_ref<const std::string&>() == "ordered") return QLatin1String("ol");
  if (it->get_ref<const std::string&>() == "unordered") return QLatin1String("ul");
  return {};
}

// Each "[n]" in the chapter's text that names one of its notes becomes a
// note reference; the first of each number carries the id the note links back to.
QString epubLinkNoteReferences(const QString& body, const std::set<int>& notes, std::set<int>& linked) {
  static const QRegularExpression reference(QStringLiteral("\\[(\\d+)\\]"));
  QString out;
  out.reserve(body.size() + 64);
  // Marks the end of the input already copied. A bracketed number without a matching note is
  // skipped without moving it, so that text goes out unchanged with the next piece or with the
  // remainder after the loop.
  qsizetype cut = 0;
  auto it = reference.globalMatch(body);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    const int n = match.captured(1).toInt();
    if (!notes.count(n)) continue;
    out += QStringView(body).mid(cut, match.capturedStart() - cut);
    out += QStringLiteral("<a epub:type=\"noteref\" class=\"noteref\" href=\"#fn-%1\"").arg(n);
    // An id may occur only once in a page, so a second [3] links to the note but carries none. The
    // set also tells the caller which notes can link back.
    if (linked.insert(n).second) out += QStringLiteral(" id=\"fnref-%1\"").arg(n);
    out += QStringLiteral("><sup>%1</sup></a>").arg(n);
    cut = match.capturedEnd();
  }
  out += QStringView(body).mid(cut);
  return out;
}

// Without a reference in the text the number is plain, since a link back would have no target.
void epubNoteXhtml(QString& out, int n, const ExportBlock& note, bool referenced) {
  out += QStringLiteral("  <aside epub:type=\"footnote\" class=\"footnote\" id=\"fn-%1\"><p>").arg(n);
  if (referenced) out += QStringLiteral("<a href=\"#fnref-%1\">%1.</a> ").arg(n);
  else out += QStringLiteral("%1. ").arg(n);
  out += epub::renderTextWithSpans(note);
  out += QLatin1String("</p></aside>\n");
}

// Gathers the note numbers, renders the body, and only then links the references. The notes are
// added after linking, so a bracketed number inside a note stays text.
QString epubChapterPage(const EpubChapter& chapter, const workspace::DesignTheme* theme) {
  std::set<int> notes;
  for (const ExportBlock& block : chapter.blocks) {
    if (auto n = epubNoteNumber(block)) notes.insert(*n);
  }
  QString body;
  body.reserve(1024 + static_cast<qsizetype>(chapter.blocks.size()) * 120);
  std::vector<ExportBlock> noteBlocks;
  // List items in a row make one list.
  QLatin1String openList;
  // Tags are written only on a change: two unordered items, an ordered one and a paragraph give
  // one ul, one ol and then no list. An empty tag just closes what is open.
  const auto setList = [&](QLatin1String tag) {
    if (openList == tag) return;
    if (!openList.isEmpty()) body += QLatin1String("  </") + openList + QLatin1String(">\n");
    if (!tag.isEmpty()) body += QLatin1String("  <") + tag + QLatin1String(">\n");
    openList = tag;
  };
  for (const RenderItem& item : groupDualDialogue(chapter.blocks)) {
    if (item.isDual()) {
      setList({});
      epub::renderDualDialogueXhtml(body, *item.leftColumn, item.rightColumn.value_or(std::vector<ExportBlock>{}));
    } else if (item.block) {
      // Taken out before setList is called, so a note standing between two list items does not
      // split their list.
      if (epubNoteNumber(*item.block)) {
        noteBlocks.push_back(*item.block);
        continue;
      }
      const QLatin1String list = epubListTag(*item.block);
      setList(list);
      // A quote's paragraph is rendered as a normal block within the shared blockquote; only ul
      // and ol need list items.
      if (list.isEmpty() || list == QLatin1String("blockquote")) epub::renderBlockXhtml(body, *item.block, theme);
      else epub::renderListItemXhtml(body, *item.block);
    }
  }
  // Closes a list that runs to the end of the chapter, which would otherwise leave the page
  // malformed.
  setList({});
  std::set<int> linked;
  if (!notes.empty()) {
    body = epubLinkNoteReferences(body, notes, linked);
    // The notes close the chapter, each once.
    std::set<int> written;
    for (const ExportBlock& note : noteBlocks) {
      const int n = *epubNoteNumber(note);
      // Of several notes with one number the first is written and the others dropped, as a second
      // would repeat the fn id.
      if (written.insert(n).second) epubNoteXhtml(body, n, note, linked.count(n) > 0);
    }
  }
  QString out;
  out.reserve(body.size() + 512);
  epubPageStart(out, escapeXml(chapter.title), !notes.empty());
  out += body;
  epubPageEnd(out);
  return out;
}

}  // namespace

namespace epub {

// Cuts the blocks by the boundaries' counts, in order, with p as the next unused block. Fewer than
// two boundaries, or counts that yield nothing, give a single chapter under the book's title.
std::vector<EpubChapter> splitEpubChapters(const std::vector<ExportBlock>& blocks,
                                           const std::vector<DocumentBoundary>& boundaries, const QString& bookTitle) {
  std::vector<EpubChapter> chapters;
  if (boundaries.size() >= 2) {
    std::size_t p = 0;
    for (const DocumentBoundary& boundary : boundaries) {
      const std::size_t left = blocks.size() - p;
      // Holds the count between zero and what is left, so a negative or too large one cannot run
      // past the end. With 10 blocks and counts 4, 0 and 3, two chapters get 4 and 3 blocks, and
      // the 0 makes no file.
      const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(boundary.blockCount, 0)), left);
      if (n == 0) continue;
      chapters.push_back({boundary.title, std::vector<ExportBlock>(blocks.begin() + p, blocks.begin() + p + n)});
      p += n;
    }
    if (!chapters.empty()) {
      // Blocks beyond the counts join the last chapter so none are lost: in the example above the
      // remaining 3 raise it from 3 to 6.
      chapters.back().blocks.insert(chapters.back().blocks.end(), blocks.begin() + p, blocks.end());
      return chapters;
    }
  }
  // One chapter for the book, also when no boundary yielded one.
  chapters.push_back({bookTitle, blocks});
  return chapters;
}

}  // namespace epub

ExportEpub::ExportEpub() : loadTexture_(epubLoadShippedTexture) {}

EpubExportResult ExportEpub::exportFromBlocks(const std::optional<QString>& authorName,
                                              const std::vector<ExportBlock>& blocks,
                                              const std::vector<StyleDefinition>& namedStyles,
                                              const WritingLayoutPreset& preset, const EpubExportSettings& settings,
                                              const QString& title,
                                              const std::optional<workspace::DesignTheme>& designTheme,
                                              const std::vector<DocumentBoundary>& documentBoundaries) const {
  if (blocks.empty()) return EpubExportResult::failure(QStringLiteral("No content to export"));
  try {
    const QString bookTitle = epubIsBlank(title) ? QStringLiteral("Untitled") : title;
    // A blank author counts as none, which leaves out both the creator entry and the line on the
    // title page.
    const std::optional<QString> author =
        authorName && !epubIsBlank(*authorName) ? authorName : std::optional<QString>{};
    // Drawn anew for each export, so the same book exported twice has two ids. It is made once
    // here because the package and the NCX must share it.
    const QString bookId = QStringLiteral("urn:uuid:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const workspace::DesignTheme* theme = designTheme ? &*designTheme : nullptr;

    // A texture that cannot be loaded does not stop the export: the reason is logged and the book
    // is built without one.
    std::optional<QByteArray> texture;
    if (theme && theme->pageBackgroundTexture != workspace::PageBackgroundTexture::none && loadTexture_) {
      QString error;
      texture = loadTexture_(theme->pageBackgroundTexture, &error);
      if (!texture) qDebug().noquote() << "ExportEpub: failed to load texture image:" << error;
    }

    zip::ZipWriter archive;
    // The EPUB container format requires this entry to come first and uncompressed, so that the
    // file type can be read at a fixed place. Add nothing before it.
    archive.addEntry(QStringLiteral("mimetype"), QByteArrayLiteral("application/epub+zip"), zip::ZipCompression::stored);
    archive.addEntry(QStringLiteral("META-INF/container.xml"), epubContainerXml().toUtf8());
    const auto chapters = epub::splitEpubChapters(blocks, documentBoundaries, bookTitle);
    const auto tocTitles = epubTocTitles(chapters, bookTitle);
    const int count = static_cast<int>(chapters.size());
    archive.addEntry(QStringLiteral("OEBPS/content.opf"),
                     epubContentOpf(author, bookId, count, texture.has_value(), settings, bookTitle,
                                    QDateTime::currentDateTime())
                         .toUtf8());
    archive.addEntry(QStringLiteral("OEBPS/toc.xhtml"), epubTocXhtml(tocTitles).toUtf8());
    archive.addEntry(QStringLiteral("OEBPS/toc.ncx"), epubTocNcx(bookId, tocTitles, bookTitle).toUtf8());
    archive.addEntry(QStringLiteral("OEBPS/styles.css"),
                     epub::createPresetStylesCss(preset.type, theme, namedStyles, texture.has_value()).toUtf8());
    archive.addEntry(QStringLiteral("OEBPS/titlepage.xhtml"), epubTitlePage(bookTitle, author).toUtf8());
    if (texture) archive.addEntry(QStringLiteral("OEBPS/images/texture.png"), *texture);
    for (int n = 1; n <= count; ++n) {
      // Copied because the list is const and a blank title is replaced for the page; epubTocTitles
      // makes the same replacement for the contents.
      EpubChapter chapter = chapters[static_cast<std::size_t>(n - 1)];
      if (epubIsBlank(chapter.title)) chapter.title = bookTitle;
      archive.addEntry(QStringLiteral("OEBPS/chapter%1.xhtml").arg(n), epubChapterPage(chapter, theme).toUtf8());
    }
    // An error and an empty archive are treated alike, so a success result holds at least some
    // bytes.
    auto bytes = archive.finish();
    if (!bytes.ok() || bytes.value().isEmpty())
      return EpubExportResult::failure(QStringLiteral("Failed to create EPUB archive"));
    return EpubExportResult::success(std::move(bytes).value());
  } catch (const epub::EpubRenderError& error) {
    return EpubExportResult::failure(QStringLiteral("EPUB export failed: ") + error.message);
  } catch (const std::exception& error) {
    return EpubExportResult::failure(QStringLiteral("EPUB export failed: ") + QString::fromUtf8(error.what()));
  }
}

}  // namespace tellwick::exporting
