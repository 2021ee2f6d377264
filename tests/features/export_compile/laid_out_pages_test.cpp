// Hand-laid pages in the book: a page promoted from the preview, a chapter
// laid out in the layout editor over two pages, and the page map, through the
// preview's compile and the PDF export alike, read back with outside programs.

#include <gtest/gtest.h>

#include <QFile>
#include <QPdfDocument>
#include <QRegularExpression>

#include <cmath>
#include <map>
#include <set>

#include "features/documents/domain/manuscript_order.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/export/domain/entities/design_theme_bridge.h"
#include "features/export/domain/usecases/compile/compile_run.h"
#include "features/export/domain/usecases/export_manuscript_writers.h"
#include "features/export/domain/usecases/pdf/pdf_preview_pipeline.h"
#include "features/export/domain/usecases/preview/content_snapshot.h"
#include "features/export/data/preview/preview_compile_service.h"
#include "features/workspace/domain/entities/design_theme_presets.h"
#include "features/workspace/domain/usecases/design_page_geometry.h"
#include "support/outside_programs.h"
#include "support/test_support.h"

namespace tellwick::exporting {
namespace {

using binder::DocumentEntity;
using page_layout::LayoutElement;
using page_layout::LayoutElementType;
using page_layout::LayoutPage;

// Words that name their chapter, paragraph and place, so order is checkable.
QString paragraphText(int chapter, int paragraph, int words) {
  QStringList out;
  for (int w = 0; w < words; ++w) out << QStringLiteral("c%1p%2w%3").arg(chapter).arg(paragraph).arg(w);
  return out.join(QLatin1Char(' '));
}

QString nodeId(int chapter, int paragraph) { return QStringLiteral("n%1-%2").arg(chapter).arg(paragraph); }

DocumentEntity chapterDocument(int chapter, int paragraphs) {
  Json nodes = Json::array();
  for (int p = 0; p < paragraphs; ++p) {
    nodes.push_back(Json{{"id", nodeId(chapter, p).toStdString()},
                         {"type", "paragraph"},
                         {"text", Json{{"text", paragraphText(chapter, p, 50).toStdString()}, {"spans", Json::array()}}}});
  }
  DocumentEntity d;
  d.id = QStringLiteral("ch%1").arg(chapter).toStdString();
  d.projectId = "book";
  d.title = QStringLiteral("Part %1").arg(chapter).toStdString();
  d.sortOrder = chapter;
  d.metadata = Json{{"sectionType", "chapter"}};
  d.content = Json{{"version", 1}, {"nodes", std::move(nodes)}}.dump();
  d.wordCount = paragraphs * 50;
  return d;
}

std::vector<DocumentEntity> fixtureDocuments() { return {chapterDocument(1, 8), chapterDocument(2, 14), chapterDocument(3, 7)}; }

// Every body word of the documents, in order.
QStringList allWords() {
  QStringList out;
  for (auto [chapter, paragraphs] : {std::pair{1, 8}, std::pair{2, 14}, std::pair{3, 7}}) {
    for (int p = 0; p < paragraphs; ++p) out << paragraphText(chapter, p, 50).split(QLatin1Char(' '));
  }
  return out;
}

LayoutElement flowFrame(const QString& id, const QString& pageId, double w, double h, std::int64_t order,
                        const QString& style, std::optional<QString> content = std::nullopt) {
  LayoutElement e;
  e.id = id;
  e.pageId = pageId;
  e.projectId = QStringLiteral("book");
  e.type = LayoutElementType::flowContent;
  e.x = 54;
  e.y = 54;
  e.width = w;
  e.height = h;
  e.flowOrder = order;
  e.styleJson = style;
  e.contentJson = std::move(content);
  return e;
}

LayoutPage layoutPage(const QString& id, const QString& document, std::int64_t number) {
  LayoutPage page;
  page.id = id;
  page.documentId = document;
  page.projectId = QStringLiteral("book");
  page.pageNumber = number;
  return page;
}

class LaidOutPagesTest : public testing::TempDirTest {
 protected:
  std::vector<DocumentEntity> documents_ = fixtureDocuments();
  workspace::DesignTheme theme_ = [] {
    workspace::DesignTheme theme = workspace::classicTheme();
    // Letter-spaced small capitals would split the opening words for the reader.
    theme.openingParagraphStyle = workspace::OpeningParagraphStyle::plain;
    return theme;
  }();

  PreviewCompileResult preview(std::shared_ptr<const LaidOutBook> book, bool titlePage = false) {
    PreviewCompileBundle bundle;
    // The export's title page, which the preview leaves out.
    bundle.compileSettings.includeTitlePage = titlePage;
    bundle.projectTitle = QStringLiteral("Harbour Light");
    bundle.projectType = QStringLiteral("novel");
    bundle.documents = documents_;
    bundle.designTheme = theme_;
    bundle.laidOutBook = std::move(book);
    const export_pdf::PdfPreviewPipeline pipeline;
    auto outcome = PreviewCompileService::compileBundle(bundle, pipeline, false);
    EXPECT_TRUE(outcome) << (outcome ? std::string() : outcome.error().message.toStdString());
    return outcome ? *outcome : PreviewCompileResult{};
  }

  QString exported(std::shared_ptr<const LaidOutBook> book, bool titlePage = true) {
    CompileSettings settings;
    settings.format = ExportFormat::pdf;
    settings.includeTitlePage = titlePage;
    // The studio hands the compile its settings with the theme laid over them.
    settings = workspace::DesignThemeBridge::applyToCompileSettings(theme_, settings);
    const std::vector<DocumentEntity> documents = documents_;
    for (const DocumentEntity& d : documents) settings.includedDocumentIds.insert(QString::fromStdString(d.id));
    const auto order = [](const std::vector<DocumentEntity>& items) { return canonicalCompileOrder(items); };
    CompileJob job;
    job.settings = settings;
    job.documents = orderIncludedDocuments(documents, settings.includedDocumentIds, order);
    job.projectTitle = QStringLiteral("Harbour Light");
    job.projectType = QStringLiteral("novel");
    job.designTheme = theme_;
    job.laidOutBook = std::move(book);
    job.tokens = buildTokenContext(settings, job.projectTitle, job.documents, QDateTime(QDate(2026, 3, 5), QTime(9, 5)));
    TextManuscriptWriters writers([](const std::string& c) { return editor::DocumentSerializer::toMarkdown(c, true); });
    IOFileSaver saver(path(QStringLiteral("out")));
    const CompileOutcome outcome = runCompile(job, writers, saver, [](const QString&, double) {});
    EXPECT_FALSE(outcome.error) << outcome.error.value_or(QString()).toStdString();
    return outcome.saved && outcome.saved->filePath ? *outcome.saved->filePath : QString();
  }

  QString write(const QString& name, const QByteArray& bytes) {
    const QString file = path(name);
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return file;
  }

  static QString run(const QString& program, const QStringList& args, const char* package) {
    const auto ran = tellwick::testing::runOutsideProgram(program, args, QString::fromLatin1(package));
    EXPECT_TRUE(ran && ran->exitCode == 0) << program.toStdString() << ": "
                                           << (ran ? ran->errors.toStdString() : std::string());
    return ran ? QString::fromUtf8(ran->output) : QString();
  }

  static QString pageText(const QString& pdf, int page) {
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), pdf,
                QStringLiteral("-")},
               "poppler-utils")
        .simplified();
  }

  // The word boxes of one page (pdftotext -bbox): where every word stands.
  static QStringList wordBoxes(const QString& pdf, int page) {
    const QString boxes = run(QStringLiteral("pdftotext"),
                              {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                               QString::number(page), pdf, QStringLiteral("-")},
                              "poppler-utils");
    return boxes.split(QLatin1Char('\n')).filter(QStringLiteral("<word"));
  }

  // The most common distance between the rows of words on a page: its leading.
  static double linePitch(const QString& pdf, int page) {
    const QString boxes = run(QStringLiteral("pdftotext"),
                              {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                               QString::number(page), pdf, QStringLiteral("-")},
                              "poppler-utils");
    static const QRegularExpression word(QStringLiteral(R"re(<word xMin="[-\d.]+" yMin="[-\d.]+" xMax="[-\d.]+" yMax="([-\d.]+)")re"));
    std::set<long> rows;
    for (auto it = word.globalMatch(boxes); it.hasNext();) rows.insert(std::lround(it.next().captured(1).toDouble() * 10));
    std::map<long, int> gaps;
    for (auto it = rows.begin(); it != rows.end() && std::next(it) != rows.end(); ++it) ++gaps[*std::next(it) - *it];
    long best = 0;
    int seen = 0;
    for (const auto& [gap, count] : gaps) {
      if (count > seen) best = gap, seen = count;
    }
    return best / 10.0;
  }

  // The body words of the file in reading order (running heads, folios and
  // chapter titles left out).
  static QStringList bodyWords(const QString& text) {
    // A chapter's opening words are set in small capitals.
    static const QRegularExpression word(QStringLiteral(R"(\bc\d+p\d+w\d+\b)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (auto it = word.globalMatch(text); it.hasNext();) out << it.next().captured(0).toLower();
    return out;
  }

  // The book as the fixture lays it out: chapter 2 promoted at `anchor` (a
  // frame of the trim's text area), chapter 3 laid out over two 6 x 9 in
  // pages of one chain, with a frame whose source is missing.
  std::shared_ptr<LaidOutBook> book(const QString& anchor) {
    auto laid = std::make_shared<LaidOutBook>();
    LayoutPage promoted = layoutPage(QStringLiteral("pp"), QStringLiteral("ch2"), 1);
    promoted.contentAnchor = page_layout::ContentAnchor{QStringLiteral("ch2"), anchor};
    const QString content = QStringLiteral(R"({"documentId":"ch2","startNodeId":"%1","endNodeId":"%2"})")
                                .arg(anchor, nodeId(2, 13));
    laid->documents.push_back(LaidOutDocument{
        QStringLiteral("ch2"),
        {promoted},
        {{flowFrame(QStringLiteral("pf"), QStringLiteral("pp"), 324, 540, 0, QStringLiteral("{}"), content)}}});

    LayoutPage first = layoutPage(QStringLiteral("l1"), QStringLiteral("ch3"), 1);
    LayoutPage second = layoutPage(QStringLiteral("l2"), QStringLiteral("ch3"), 2);
    // Drawn at 6 x 9 in, the trim a themed book prints on.
    for (LayoutPage* p : {&first, &second}) {
      p->pageWidthPt = 432;
      p->pageHeightPt = 648;
    }
    const QString chain = QStringLiteral(R"({"flowChainId":"k3","sourceDocumentId":"ch3"})");
    LayoutElement missing =
        flowFrame(QStringLiteral("gone"), QStringLiteral("l2"), 200, 100, 0,
                  QStringLiteral(R"({"flowChainId":"k9","sourceDocumentId":"no-such-document"})"));
    missing.y = 600;
    laid->documents.push_back(
        LaidOutDocument{QStringLiteral("ch3"),
                        {first, second},
                        {{flowFrame(QStringLiteral("a1"), QStringLiteral("l1"), 324, 300, 0, chain)},
                         {flowFrame(QStringLiteral("a2"), QStringLiteral("l2"), 324, 300, 1, chain), missing}}});
    return laid;
  }
};

TEST_F(LaidOutPagesTest, PromotedAndEditorPagesPrintEveryWordOnceInPreviewAndExport) {
  // The plain preview's page map names the node page 6 starts with.
  const PreviewCompileResult plain = preview(nullptr);
  ASSERT_GT(int(plain.pageNodes.size()), 6);
  ASSERT_EQ(int(plain.pageNodes.size()), plain.pageCount);
  const PreviewPageNodes sixth = plain.pageNodes[5];
  ASSERT_EQ(sixth.documentId, QStringLiteral("ch2"));
  const auto laid = book(sixth.firstNodeId);

  const PreviewCompileResult shown = preview(laid);
  const QString previewFile = write(QStringLiteral("preview.pdf"), shown.pdfBytes);
  const QString exportFile = exported(laid);
  ASSERT_FALSE(exportFile.isEmpty());

  for (const QString& file : {previewFile, exportFile}) {
    SCOPED_TRACE(file.toStdString());
    run(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}, "qpdf");
    const QStringList fonts = run(QStringLiteral("pdffonts"), {file}, "poppler-utils").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(fonts.size(), 3);
    for (int i = 2; i < fonts.size(); ++i) {
      const QStringList columns = fonts[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
      ASSERT_GE(columns.size(), 5) << fonts[i].toStdString();
      EXPECT_EQ(columns[columns.size() - 5], QStringLiteral("yes")) << fonts[i].toStdString();
    }
    // Every word once, in order: nothing dropped at a laid-out page, nothing
    // printed twice where the flow resumes.
    const QStringList printed = bodyWords(tellwick::testing::pdfText(file));
    const QStringList expected = allWords();
    qsizetype same = 0;
    while (same < printed.size() && same < expected.size() && printed[same] == expected[same]) ++same;
    EXPECT_EQ(same, expected.size()) << "first difference: printed " << printed.value(same).toStdString()
                                     << ", expected " << expected.value(same).toStdString();
    EXPECT_EQ(printed.size(), expected.size());

    // The promoted page opens with the anchored paragraph: in the preview it
    // is page 6, where the preview showed that paragraph; the export (laid out
    // with its own settings) starts a page with it too.
    const QStringList anchorWords =
        paragraphText(2, sixth.firstNodeId.section(QLatin1Char('-'), 1).toInt(), 3).split(QLatin1Char(' '));
    const auto opensWithAnchor = [&](int p) { return bodyWords(pageText(file, p)).mid(0, 3) == anchorWords; };
    if (file == previewFile) {
      EXPECT_TRUE(opensWithAnchor(6)) << pageText(file, 6).left(120).toStdString();
    }

    // Chapter 3 stands on its two laid-out pages and one page of overflow, and
    // every page keeps the trim's size.
    QPdfDocument document;
    ASSERT_EQ(document.load(file), QPdfDocument::Error::None);
    QList<int> chapter3;
    int anchorPages = 0;
    for (int p = 1; p <= document.pageCount(); ++p) {
      if (opensWithAnchor(p)) ++anchorPages;
      if (pageText(file, p).contains(QLatin1String("c3p"))) chapter3 << p;
      EXPECT_EQ(document.pagePointSize(p - 1).toSize(), QSize(432, 648));
    }
    EXPECT_EQ(anchorPages, 1);
    ASSERT_EQ(chapter3.size(), 3) << [&] {
      std::string pages;
      for (int p : chapter3) pages += std::to_string(p) + ": " + pageText(file, p).left(80).toStdString() + "\n";
      return pages;
    }();
    EXPECT_EQ(chapter3.back(), document.pageCount());
    EXPECT_EQ(chapter3[1], chapter3[0] + 1);
    EXPECT_EQ(bodyWords(pageText(file, chapter3[0])).value(0), QStringLiteral("c3p0w0")) << "the chain starts the chapter";
  }

  // The page map of the laid-out book: each page its own first and last node,
  // and pages of one chapter start at different nodes.
  ASSERT_EQ(int(shown.pageNodes.size()), shown.pageCount);
  const PreviewPageNodes promoted = shown.pageNodes[5];
  EXPECT_EQ(promoted.documentId, QStringLiteral("ch2"));
  EXPECT_EQ(promoted.firstNodeId, sixth.firstNodeId);
  EXPECT_FALSE(promoted.lastNodeId.isEmpty());
  QStringList chapter2Starts;
  for (const PreviewPageNodes& page : shown.pageNodes) {
    if (page.documentId == QStringLiteral("ch2")) chapter2Starts << page.firstNodeId;
  }
  ASSERT_GE(chapter2Starts.size(), 2);
  EXPECT_EQ(chapter2Starts.removeDuplicates(), 0);

  const ContentSnapshot snapshot = ContentSnapshotService::buildSnapshot(fixtureDocuments(), shown.pageCount, false,
                                                                         shown.pageNodes);
  ASSERT_EQ(int(snapshot.ranges().size()), shown.pageCount);
  EXPECT_EQ(snapshot.ranges()[5].startNodeId, promoted.firstNodeId);
  EXPECT_EQ(snapshot.ranges()[5].documentTitle, QStringLiteral("Part 2"));
}

TEST_F(LaidOutPagesTest, ThePreviewIsTheExportPageForPageInTheThemesTypeAndTrim) {
  struct Case {
    const char* name;
    double fontSize;
    double lineHeight;
    std::optional<double> width, height;
    QSize page;  // points
    bool titlePage;
  };
  const Case cases[] = {
      {"11 on 1.5, no trim", 11, 1.5, std::nullopt, std::nullopt, QSize(432, 648), false},
      {"13 on 2.0, no trim", 13, 2.0, std::nullopt, std::nullopt, QSize(432, 648), false},
      {"12 on 1.4 at 5 x 8", 12, 1.4, 5.0, 8.0, QSize(360, 576), false},
      // The title page the export prints counts in the preview's folios and
      // sides, so its mirrored margins fall as the export's.
      {"12 on 1.5, no trim, after the title page", 12, 1.5, std::nullopt, std::nullopt, QSize(432, 648), true},
  };
  theme_.marginInside = 0.95;
  theme_.marginOutside = 0.6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    theme_.fontSize = c.fontSize;
    theme_.lineHeight = c.lineHeight;
    theme_.pageWidth = c.width;
    theme_.pageHeight = c.height;
    const QString previewFile = write(QStringLiteral("preview.pdf"), preview(nullptr, c.titlePage).pdfBytes);
    const QString exportFile = exported(nullptr, c.titlePage);
    ASSERT_FALSE(exportFile.isEmpty());
    const int skip = c.titlePage ? 1 : 0;
    QPdfDocument shown, printed;
    ASSERT_EQ(shown.load(previewFile), QPdfDocument::Error::None);
    ASSERT_EQ(printed.load(exportFile), QPdfDocument::Error::None);
    ASSERT_EQ(printed.pageCount(), shown.pageCount() + skip);
    for (int p = 0; p < printed.pageCount(); ++p) EXPECT_EQ(printed.pagePointSize(p).toSize(), c.page) << p + 1;
    for (int p = 0; p < shown.pageCount(); ++p) EXPECT_EQ(shown.pagePointSize(p).toSize(), c.page) << p + 1;
    for (int p = 1; p <= shown.pageCount(); ++p) {
      EXPECT_EQ(pageText(previewFile, p).toStdString(), pageText(exportFile, p + skip).toStdString()) << "page " << p;
      EXPECT_EQ(wordBoxes(previewFile, p), wordBoxes(exportFile, p + skip)) << "page " << p;
    }
    // The first chapter's second page bears the export's folio.
    EXPECT_TRUE(pageText(previewFile, 2).endsWith(QString::number(2 + skip))) << pageText(previewFile, 2).toStdString();
    // The theme's size and line height set the lines' pitch.
    EXPECT_NEAR(linePitch(previewFile, 2), c.fontSize * c.lineHeight, 0.3);
  }
}

TEST_F(LaidOutPagesTest, AHandLaidPageHoldingAWholeChapterIsFollowedByTheNextChapter) {
  // Chapter 1 (100 words) fits the frame of its one laid-out page; the book
  // goes on with chapter 2 as the book without it prints it, with no page of
  // nothing between.
  documents_ = {chapterDocument(1, 2), chapterDocument(2, 3)};
  auto laid = std::make_shared<LaidOutBook>();
  laid->documents.push_back(LaidOutDocument{
      QStringLiteral("ch1"),
      {layoutPage(QStringLiteral("l1"), QStringLiteral("ch1"), 1)},
      {{flowFrame(QStringLiteral("f1"), QStringLiteral("l1"), 300, 520, 0,
                  QStringLiteral(R"({"flowChainId":"k1","sourceDocumentId":"ch1"})"))}}});
  const QString plainFile = write(QStringLiteral("plain.pdf"), preview(nullptr).pdfBytes);
  ASSERT_EQ(tellwick::testing::pdfPageCount(plainFile), 3);  // chapter 1 on one page, chapter 2 on two
  const QString previewFile = write(QStringLiteral("preview.pdf"), preview(laid).pdfBytes);
  const QString exportFile = exported(laid, false);
  ASSERT_FALSE(exportFile.isEmpty());
  for (const QString& file : {previewFile, exportFile}) {
    SCOPED_TRACE(file.toStdString());
    const int pages = tellwick::testing::pdfPageCount(file);
    ASSERT_EQ(pages, 3) << [&] {
      std::string all;
      for (int p = 1; p <= pages; ++p) all += std::to_string(p) + ": " + pageText(file, p).left(60).toStdString() + "\n";
      return all;
    }();
    EXPECT_EQ(bodyWords(pageText(file, 1)).value(0), QStringLiteral("c1p0w0"));
    EXPECT_EQ(bodyWords(pageText(file, 1)).last(), QStringLiteral("c1p1w49"));
    for (int p = 2; p <= 3; ++p) EXPECT_EQ(bodyWords(pageText(file, p)), bodyWords(pageText(plainFile, p))) << p;
  }
}

TEST_F(LaidOutPagesTest, APagePromotedAtAChaptersOpeningTakesItsHeadingAlong) {
  // Promoted as the preview column does: anchored at the page's first
  // paragraph, one frame filling the trim's text block.
  const PreviewCompileResult plain = preview(nullptr);
  const QString plainFile = write(QStringLiteral("plain.pdf"), plain.pdfBytes);
  int opening = -1;
  for (int p = 0; p < int(plain.pageNodes.size()) && opening < 0; ++p) {
    if (plain.pageNodes[std::size_t(p)].firstNodeId == nodeId(2, 0)) opening = p;
  }
  ASSERT_GE(opening, 1);
  const workspace::DesignPageGeometry g = workspace::designPageGeometry(theme_, false);
  auto laid = std::make_shared<LaidOutBook>();
  LayoutPage page = layoutPage(QStringLiteral("pp"), QStringLiteral("ch2"), 1);
  page.pageWidthPt = g.width;
  page.pageHeightPt = g.height;
  page.contentAnchor = page_layout::ContentAnchor{QStringLiteral("ch2"), nodeId(2, 0)};
  LayoutElement frame = flowFrame(QStringLiteral("pf"), QStringLiteral("pp"), g.width - g.inside - g.outside,
                                  g.height - g.top - g.bottom, 0, QStringLiteral("{}"),
                                  QStringLiteral(R"({"documentId":"ch2","startNodeId":"%1","endNodeId":"%2"})")
                                      .arg(nodeId(2, 0), plain.pageNodes[std::size_t(opening)].lastNodeId));
  frame.x = g.inside;
  frame.y = g.top;
  laid->documents.push_back(LaidOutDocument{QStringLiteral("ch2"), {page}, {{frame}}});
  // Then the trim changes: the page laid out at 6 x 9 in follows it, its
  // frame re-flowed on the new page, never printed shrunk inside it.
  std::vector<double> pitches;
  for (const auto& [width, height] : {std::pair{0.0, 0.0}, std::pair{5.0, 8.0}}) {
    SCOPED_TRACE(width);
    if (width > 0) theme_.pageWidth = width, theme_.pageHeight = height;
    const QString shownFile = write(QStringLiteral("shown.pdf"), preview(laid).pdfBytes);
    QPdfDocument document;
    ASSERT_EQ(document.load(shownFile), QPdfDocument::Error::None);
    const QSize trim = width > 0 ? QSize(int(width * 72), int(height * 72)) : QSize(432, 648);
    int promoted = 0;
    for (int p = 1; p <= document.pageCount(); ++p) {
      EXPECT_EQ(document.pagePointSize(p - 1).toSize(), trim) << p;
      const QString text = pageText(shownFile, p);
      EXPECT_FALSE(bodyWords(text).isEmpty()) << "page " << p << " holds no text: " << text.toStdString();
      // A heading left alone on a page has no body words: caught above.
      if (bodyWords(text).contains(QStringLiteral("c2p0w0"))) promoted = p;
    }
    ASSERT_GT(promoted, 1);
    const QString shown = pageText(shownFile, promoted);
    EXPECT_TRUE(shown.startsWith(QLatin1String("Chapter 2: Part 2 c2p0w0"))) << shown.left(80).toStdString();
    EXPECT_EQ(bodyWords(pageText(shownFile, promoted - 1)).last(), QStringLiteral("c1p7w49"));
    pitches.push_back(linePitch(shownFile, promoted));
  }
  EXPECT_NEAR(pitches[1], pitches[0], 0.2) << "the promoted page was scaled to the new trim";
}

// A title-page document laid out by hand is the book's title page: the
// export prints it as laid out in place of the compiled one, and the preview
// shows it too, numbered as the export is; unlaid, it feeds the compiled
// title page, which the preview leaves out but counts.
TEST_F(LaidOutPagesTest, AHandLaidTitlePageStandsForTheCompiledOne) {
  DocumentEntity title;
  title.id = "title";
  title.projectId = "book";
  title.title = "Title Page";
  title.sortOrder = 0;
  title.metadata = Json{{"sectionType", "titlePage"}};
  title.content = Json{{"version", 1},
                       {"nodes", Json::array({Json{{"id", "t0"},
                                                   {"type", "paragraph"},
                                                   {"text", Json{{"text", "Harbour Light"}, {"spans", Json::array()}}}},
                                              Json{{"id", "t1"},
                                                   {"type", "paragraph"},
                                                   {"text", Json{{"text", "by Ada Quill"}, {"spans", Json::array()}}}}})}}
                      .dump();
  documents_.insert(documents_.begin(), title);
  LayoutPage page = layoutPage(QStringLiteral("tp"), QStringLiteral("title"), 1);
  page.pageWidthPt = 432;
  page.pageHeightPt = 648;
  page.contentAnchor = page_layout::ContentAnchor{QStringLiteral("title"), QStringLiteral("t0")};
  LayoutElement frame = flowFrame(QStringLiteral("tf"), QStringLiteral("tp"), 288, 200, 0, QStringLiteral("{}"),
                                  QStringLiteral(R"({"documentId":"title","startNodeId":"t0","endNodeId":"t1"})"));
  frame.x = 72;
  frame.y = 216;
  auto laid = std::make_shared<LaidOutBook>();
  laid->documents.push_back(LaidOutDocument{QStringLiteral("title"), {page}, {{frame}}});

  for (const bool handLaid : {true, false}) {
    SCOPED_TRACE(handLaid ? "laid out by hand" : "compiled");
    const std::shared_ptr<const LaidOutBook> book = handLaid ? laid : nullptr;
    const QString previewFile = write(QStringLiteral("preview.pdf"), preview(book, true).pdfBytes);
    const QString exportFile = exported(book, true);
    ASSERT_FALSE(exportFile.isEmpty());
    const int skip = handLaid ? 0 : 1;
    const int pages = tellwick::testing::pdfPageCount(exportFile);
    ASSERT_EQ(tellwick::testing::pdfPageCount(previewFile) + skip, pages);
    // The title page's words stand on the first page, never as a chapter of
    // the book; its author heads the pages in both.
    EXPECT_TRUE(pageText(exportFile, 1).startsWith(QLatin1String("Harbour Light"))) << pageText(exportFile, 1).toStdString();
    EXPECT_EQ(pageText(previewFile, 1).startsWith(QLatin1String("Harbour Light")), handLaid);
    for (int p = 1; p + skip <= pages; ++p) {
      EXPECT_EQ(pageText(previewFile, p).toStdString(), pageText(exportFile, p + skip).toStdString()) << "page " << p;
    }
  }
}

}  // namespace
}  // namespace tellwick::exporting
