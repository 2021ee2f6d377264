// The page pipeline end to end: title page, page numbers, chapter flows and
// their heads, damaged assets and a worker thread with preloaded fonts.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtConcurrent>

#include "features/documents/domain/font_resolver.h"
#include "features/export/domain/usecases/pdf/export_pdf.h"
#include "features/export/domain/usecases/pdf/pdf_block_pipeline.h"
#include "features/export/domain/usecases/pdf/pdf_preview_pipeline.h"
#include "features/export/domain/usecases/pdf/pdf_shared_widgets.h"
#include "features/page_layout/data/proof/proof_renderer.h"
#include "features/workspace/domain/entities/design_theme_presets.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "features/export_pdf/export_pdf_test_tools.h"
#include "platform/pdf/pdf_tools.h"

namespace tellwick::export_pdf {
namespace {

using exporting::ExportBlock;
using exporting::ExportBlockType;

PdfFontLoader exportLoader() {
  return PdfFontLoader([](const QString& f) { return resolvePdfFontFamily(f); });
}

PdfExportInput proseInput() {
  PdfExportInput in;
  in.title = QStringLiteral("The Tide");
  in.author = QStringLiteral("Ann Writer");
  in.preset = exporting::defaultLayoutPreset();
  in.blocks = {ExportBlock(ExportBlockType::paragraph, "Front matter."),
               ExportBlock(ExportBlockType::heading1, "Chapter One", Json::parse(R"({"sectionType":"chapter"})")),
               ExportBlock(ExportBlockType::paragraph, "First body."),
               ExportBlock(ExportBlockType::heading1, "Chapter Two", Json::parse(R"({"sectionType":"chapter"})")),
               ExportBlock(ExportBlockType::paragraph, "Second body.")};
  return in;
}

QByteArray exported(const PdfExportInput& in) {
  PdfFontLoader loader = exportLoader();
  auto bytes = ExportPdf(loader).exportFromBlocks(in);
  EXPECT_TRUE(bytes.ok());
  return bytes.ok() ? *bytes : QByteArray();
}


int pageCount(const QByteArray& pdf) {
  const auto info = pdf::testing::runPdfTool(QStringLiteral("pdfinfo"), {}, pdf);
  const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info.value_or(QString()));
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// qpdf finds no fault and every font is embedded.
void expectSoundAndEmbedded(const QByteArray& pdf) {
  if (pdf::testing::hasPdfTool(QStringLiteral("qpdf"))) {
    EXPECT_TRUE(pdf::testing::runPdfTool(QStringLiteral("qpdf"), {QStringLiteral("--check")}, pdf));
  }
  const QStringList lines = pdf::testing::runPdfTool(QStringLiteral("pdffonts"), {}, pdf).value_or(QString()).split(
      QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_GT(lines.size(), 2);
  for (const QString& line : lines.mid(2)) {
    const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_GE(fields.size(), 5);
    EXPECT_EQ(fields[fields.size() - 5], QStringLiteral("yes")) << line.toStdString();
  }
}

TEST(ExportPdf, TitlePageAndPageNumbers) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  PdfExportInput in = proseInput();
  in.includeTitlePage = true;
  // The second chapter starts a page of its own and runs over two.
  in.blocks.insert(in.blocks.begin() + 3, exporting::sectionPageBreakBlock());
  for (int i = 0; i < 40; ++i) in.blocks.emplace_back(ExportBlockType::paragraph, QStringLiteral("More body."));
  const QByteArray pdf = exported(in);
  ASSERT_EQ(pageCount(pdf), 4);
  EXPECT_EQ(testing::pdfLayoutLines(pdf, 1), (QStringList{"The Tide", "by", "Ann Writer"}));
  // One page number, at the foot; the running head only on pages no
  // section opens.
  const std::vector<QStringList> pages{testing::pdfLayoutLines(pdf, 2), testing::pdfLayoutLines(pdf, 3),
                                       testing::pdfLayoutLines(pdf, 4)};
  for (const QStringList& page : pages) ASSERT_GE(page.size(), 2);
  EXPECT_EQ(pages[0].first(), QStringLiteral("Front matter."));
  EXPECT_EQ(pages[0].last(), QStringLiteral("2"));
  EXPECT_EQ(pages[1].first(), QStringLiteral("Chapter Two"));
  EXPECT_EQ(pages[1].last(), QStringLiteral("3"));
  EXPECT_EQ(pages[2].first(), QStringLiteral("Ann Writer The Tide"));
  EXPECT_EQ(pages[2].last(), QStringLiteral("4"));
  for (const QStringList& page : pages) EXPECT_EQ(page.filter(QRegularExpression(QStringLiteral("^[0-9]+$"))).size(), 1);
  // Page numbers off: none at all.
  in.includePageNumbers = false;
  const QStringList off = testing::pdfLayoutLines(exported(in), 4);
  EXPECT_EQ(off.first(), QStringLiteral("Ann Writer The Tide"));
  EXPECT_FALSE(off.contains(QStringLiteral("4")));
}

PdfExportInput scriptInput(std::vector<ExportBlock> blocks) {
  PdfExportInput in;
  in.title = QStringLiteral("The Tide");
  in.author = QStringLiteral("Ann Writer");
  in.preset = *exporting::getPresetById(u"screenplay");
  in.fontFamily = QStringLiteral("Courier Prime");
  in.blocks = std::move(blocks);
  return in;
}

// Lines of body on a page: the page number (alone, above the top margin) left out.
std::vector<testing::PdfDrawnLine> bodyLines(const std::vector<testing::PdfDrawnLine>& page) {
  std::vector<testing::PdfDrawnLine> out;
  for (const auto& line : page) {
    if (line.top >= 72 - 4) out.push_back(line);
  }
  return out;
}

TEST(ExportPdf, ScreenplayPageIsFiftyFiveLinesAtSixToTheInch) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  // A script of known length: 130 lines of action.
  QStringList action;
  for (int i = 1; i <= 130; ++i) action << QStringLiteral("Line %1 of the action.").arg(i);
  const QByteArray pdf = exported(scriptInput({ExportBlock(ExportBlockType::action, action.join(QLatin1Char('\n')))}));
  ASSERT_EQ(pageCount(pdf), 3);
  const auto pages = testing::pdfDrawnLines(pdf);
  ASSERT_EQ(pages.size(), 3u);
  const std::vector<std::size_t> expected{55, 55, 20};
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const auto body = bodyLines(pages[p]);
    ASSERT_EQ(body.size(), expected[p]) << "page " << p + 1;
    // Every line 12 points below the one before, from the same place on every page.
    EXPECT_NEAR(body.front().top, bodyLines(pages[0]).front().top, 0.05) << "page " << p + 1;
    for (std::size_t i = 1; i < body.size(); ++i) EXPECT_NEAR(body[i].top - body[i - 1].top, 12, 0.05);
    EXPECT_LT(body.back().top, 792 - 36);
    // The page number alone at the top right from page 2, none on page 1.
    if (p == 0) {
      EXPECT_EQ(pages[p].size(), body.size());
    } else {
      ASSERT_EQ(pages[p].size(), body.size() + 1);
      EXPECT_EQ(pages[p].front().text, QStringLiteral("%1.").arg(p + 1));
      EXPECT_NEAR(pages[p].front().right, 612 - 72, 1);
    }
  }
  EXPECT_EQ(bodyLines(pages[1]).front().text, QStringLiteral("Line 56 of the action."));
}

TEST(ExportPdf, ScreenplayElementsKeepTheLinePitchAndTheDialogueColumn) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  const QString speech = QStringLiteral(
      "I told you the tide would turn before the boats came in, and you laughed at me, and now look where we "
      "stand, knee deep in the harbour with nothing to show for the night but wet boots.");
  std::vector<ExportBlock> blocks{ExportBlock(ExportBlockType::action, QStringLiteral("FADE IN:"))};
  for (int scene = 1; scene <= 12; ++scene) {
    blocks.emplace_back(ExportBlockType::sceneHeading, QStringLiteral("EXT. HARBOUR - NIGHT %1").arg(scene));
    blocks.emplace_back(ExportBlockType::action, QStringLiteral("Mara wades out past the last boat, the lamp held high "
                                                                "over the black water, and waits."));
    blocks.emplace_back(ExportBlockType::characterName, QStringLiteral("Mara"));
    blocks.emplace_back(ExportBlockType::parenthetical, QStringLiteral("(quietly)"));
    blocks.emplace_back(ExportBlockType::dialogue, speech);
    blocks.emplace_back(ExportBlockType::transition, QStringLiteral("CUT TO:"));
  }
  const QByteArray pdf = exported(scriptInput(blocks));
  // With TELLWICK_COMPILE_SHOTS set, kept there for the page pictures
  // (tools/compile_page_shots.sh).
  if (const QString folder = qEnvironmentVariable("TELLWICK_COMPILE_SHOTS"); !folder.isEmpty()) {
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(QStringLiteral("screenplay-standard.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
  }
  const auto pages = testing::pdfDrawnLines(pdf);
  ASSERT_GE(pages.size(), 3u);
  // "FADE IN:" stands on the body's first line.
  const double top = bodyLines(pages[0]).front().top;
  int dialogueLines = 0;
  qsizetype widest = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const auto body = bodyLines(pages[p]);
    ASSERT_FALSE(body.empty());
    // Every element on the one grid of 12-point lines, at most 55 of them a
    // page, and a full page short of that by no more than a speech's
    // kept-together lines and a scene heading's space.
    for (const auto& line : body) {
      const double slot = (line.top - top) / 12;
      EXPECT_NEAR(slot, std::round(slot), 0.01) << line.text.toStdString();
      EXPECT_LE(std::round(slot), 54) << "page " << p + 1;
    }
    if (p + 1 < pages.size()) {
      EXPECT_GE(std::round((body.back().top - top) / 12), 48) << "page " << p + 1;
    }
    // The dialogue column: 2.5 inches in from the page's left, 35 characters wide.
    for (const auto& line : body) {
      if (std::abs(line.left - 180) > 1 || line.text.startsWith(QLatin1Char('('))) continue;
      ++dialogueLines;
      widest = std::max(widest, line.text.size());
      EXPECT_LE(line.text.size(), 35) << line.text.toStdString();
      EXPECT_LE(line.right, 180 + 3.5 * 72 + 0.5) << line.text.toStdString();
    }
  }
  EXPECT_GE(dialogueLines, 12 * 5);
  EXPECT_GE(widest, 32);
}

TEST(ExportPdf, TextNoFontCanDrawIsNamedByScriptAndDocument) {
  PdfExportInput in = proseInput();
  PdfFontLoader loader = exportLoader();
  ExportPdf plain(loader);
  ASSERT_TRUE(plain.exportFromBlocks(in).ok());
  EXPECT_FALSE(plain.glyphWarning());

  // Kawi letters, of a script newer than every shipped or installed face.
  in.blocks.emplace_back(exporting::ExportBlockType::paragraph, QString::fromUcs4(U"\U00011F04\U00011F05"));
  in.documentBoundaries = {{3, "Chapter One"}, {int(in.blocks.size()) - 3, "The Tomb"}};
  LogCapture log;
  PdfFontLoader second = exportLoader();
  ExportPdf writer(second);
  ASSERT_TRUE(writer.exportFromBlocks(in).ok());
  ASSERT_TRUE(writer.glyphWarning());
  EXPECT_TRUE(writer.glyphWarning()->contains(QStringLiteral("\u201CThe Tomb\u201D"))) << writer.glyphWarning()->toStdString();
  EXPECT_TRUE(writer.glyphWarning()->contains(QStringLiteral("an uncommon script")));
  EXPECT_FALSE(log.contains(QStringLiteral("Tomb")));  // titles stay out of the log
}

// The Classic theme's tracked capitals open a chapter; search and copy find
// them as the words they are, in each face a writer is likely to pick.
TEST(ExportPdf, TheClassicLeadInReadsBackAsItsWords) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  PdfExportInput in = proseInput();
  in.designTheme = workspace::classicTheme();
  in.blocks[2].text = QStringLiteral("It was the first warm morning of May, and the harbour woke slowly.");
  for (const char* family : {"EB Garamond", "Merriweather", "Lora", "Libre Baskerville"}) {
    in.fontFamily = QString::fromLatin1(family);
    const QString text = pdf::testing::runPdfTool(QStringLiteral("pdftotext"), {}, exported(in)).value_or(QString());
    EXPECT_TRUE(text.simplified().contains(QStringLiteral("IT WAS THE FIRST WARM morning")))
        << family << ": " << text.simplified().toStdString();
  }
}

// Each script of the book prints in an installed face that covers it, as
// text a reader finds again; the warning names only what no face covers.
TEST(ExportPdf, EveryScriptPrintsInAnInstalledFaceThatCoversIt) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdffonts"));
  struct Script {
    const char* name;
    QString text;
    const char* face;  // the installed family that covers it
  };
  const Script scripts[] = {
      {"Korean", QStringLiteral("\uBC14\uB2E4 \uBE5B"), "CJK"},
      // A word of plain letters: a conjunct's glyph maps back to no letters.
      {"Devanagari", QStringLiteral("\u0915\u092E\u0932 \u0928\u092E\u0915"), "Devanagari"},
      {"Arabic", QStringLiteral("\u0628\u062D\u0631"), ""},
      {"Hebrew", QStringLiteral("\u05D9\u05DD"), ""},
      {"Thai", QStringLiteral("\u0E17\u0E30\u0E40\u0E25"), "Thai"},
      {"emoji", QString::fromUcs4(U"\U0001F30A"), "Symbola"},
  };
  PdfExportInput in = proseInput();
  for (const Script& s : scripts) in.blocks.emplace_back(ExportBlockType::paragraph, s.text);
  in.fontFamily = QStringLiteral("Merriweather");
  PdfFontLoader loader = exportLoader();
  ExportPdf writer(loader);
  const auto bytes = writer.exportFromBlocks(in);
  ASSERT_TRUE(bytes.ok());
  // Joined letters read back in their presentation forms, with direction marks.
  QString text = pdf::testing::runPdfTool(QStringLiteral("pdftotext"), {}, *bytes)
                     .value_or(QString())
                     .normalized(QString::NormalizationForm_KC)
                     .remove(QRegularExpression(QStringLiteral("[\u202A-\u202E]")));
  const QString fonts = pdf::testing::runPdfTool(QStringLiteral("pdffonts"), {}, *bytes).value_or(QString());
  for (const Script& s : scripts) {
    SCOPED_TRACE(s.name);
    if (pdf::pdfMissingCharacters(pdf::PdfFont::basic(false, false), s.text).size()) {
      // No installed face covers it: the warning says so.
      ASSERT_TRUE(writer.glyphWarning());
      EXPECT_TRUE(writer.glyphWarning()->contains(pdf::pdfScriptName(s.text.toUcs4().front())));
      continue;
    }
    // A character past the first plane prints, yet the toolkit's text map
    // gives it no letter to read back.
    if (!QChar::requiresSurrogates(s.text.toUcs4().front())) EXPECT_TRUE(text.contains(s.text)) << text.toStdString();
    if (*s.face) EXPECT_TRUE(fonts.contains(QLatin1String(s.face))) << fonts.toStdString();
    if (writer.glyphWarning()) EXPECT_FALSE(writer.glyphWarning()->contains(pdf::pdfScriptName(s.text.toUcs4().front())));
  }
  expectSoundAndEmbedded(*bytes);
}

TEST(ExportPdf, ChapterFlowsWithADesignTheme) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  PdfExportInput in = proseInput();
  in.includeTitlePage = true;
  workspace::DesignTheme theme;
  theme.headerLeft = workspace::RunningContentType::bookTitle;
  theme.headerRight = workspace::RunningContentType::chapterTitle;
  theme.suppressHeaderOnChapterOpening = true;
  theme.chapterImagePosition = workspace::ChapterImagePosition::aboveTitle;
  in.designTheme = theme;
  in.chapterImageBytes = QByteArray("not an image");
  in.documentBoundaries = {{3, "Chapter One"}, {2, "Chapter Two"}};
  LogCapture log;
  const QByteArray pdf = exported(in);
  EXPECT_TRUE(log.contains(QStringLiteral("chapter image could not be decoded")));
  ASSERT_EQ(pageCount(pdf), 3);
  expectSoundAndEmbedded(pdf);
  // Each chapter on its own page; the opening page has no head, and the
  // block before the chapter's heading comes first.
  EXPECT_EQ(testing::pdfLayoutLines(pdf, 2), (QStringList{"Front matter.", "Chapter One", "First body.", "2"}));
  EXPECT_EQ(testing::pdfLayoutLines(pdf, 3), (QStringList{"Chapter Two", "Second body.", "3"}));
  // Without suppression the head names the chapter.
  theme.suppressHeaderOnChapterOpening = false;
  in.designTheme = theme;
  EXPECT_EQ(testing::pdfLayoutLines(exported(in), 3).first(), QStringLiteral("The Tide Chapter Two"));
}

// A section that prints no title (acknowledgments, an untitled chapter) opens
// its page under a theme like any other: no blank page before it.
TEST(ExportPdf, UntitledSectionUnderADesignThemeLeavesNoBlankPage) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  PdfExportInput in;
  in.title = QStringLiteral("The Tide");
  in.preset = exporting::defaultLayoutPreset();
  in.designTheme = workspace::DesignTheme{};
  in.blocks = {ExportBlock(ExportBlockType::heading1, "Chapter One", Json::parse(R"({"sectionType":"chapter"})")),
               ExportBlock(ExportBlockType::paragraph, "First body."), exporting::sectionPageBreakBlock(),
               ExportBlock(ExportBlockType::paragraph, "Thanks to all.")};
  in.documentBoundaries = {{2, "Chapter One"}, {2, "Acknowledgments"}};
  const QByteArray pdf = exported(in);
  ASSERT_EQ(pageCount(pdf), 2);
  EXPECT_EQ(testing::pdfLayoutLines(pdf, 2).first(), QStringLiteral("Thanks to all."));
}

// A paragraph long enough to wrap, so that its later lines start at the margin.
const QString kWrapping = QStringLiteral(
    "The harbour lights went out one by one as the tide came in over the stones, and the keeper "
    "counted the boats that were still out past the point, the way his father had counted them "
    "before him on nights when the wind turned east and the fog came down from the moor.");

// The left edge of the page's lines that hold the wrapping paragraph.
double harbourLeft(const std::vector<testing::PdfDrawnLine>& page) {
  double left = 1e9;
  for (const auto& line : page) {
    if (line.text.contains(QStringLiteral("harbour")) || line.text.contains(QStringLiteral("boats")) ||
        line.text.contains(QStringLiteral("moor"))) {
      left = std::min(left, line.left);
    }
  }
  return left;
}

// One chapter of `paragraphs` wrapping paragraphs per page-opening chapter.
PdfExportInput chaptersInput(int chapters, int paragraphs) {
  PdfExportInput in;
  in.title = QStringLiteral("The Tide");
  in.preset = exporting::defaultLayoutPreset();
  for (int c = 0; c < chapters; ++c) {
    in.blocks.emplace_back(ExportBlockType::heading1, QStringLiteral("Chapter %1").arg(c + 1),
                           Json::parse(R"({"sectionType":"chapter"})"));
    for (int p = 0; p < paragraphs; ++p) in.blocks.emplace_back(ExportBlockType::paragraph, kWrapping);
  }
  return in;
}

TEST(ExportPdf, MirroredMarginsSwapInsideAndOutsideOnEvenPages) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  PdfExportInput in = chaptersInput(1, 12);
  workspace::DesignTheme theme;
  theme.pageWidth = 6;
  theme.pageHeight = 9;
  theme.marginInside = 1.0;
  theme.marginOutside = 0.5;
  struct Case {
    const char* name;
    bool mirror;
    double odd, even;
  };
  for (const Case& c : {Case{"mirrored", true, 72, 36}, Case{"not mirrored", false, 72, 72}}) {
    SCOPED_TRACE(c.name);
    theme.mirrorMargins = c.mirror;
    in.designTheme = theme;
    const QByteArray pdf = exported(in);
    const auto pages = testing::pdfDrawnLines(pdf);
    ASSERT_GE(pages.size(), 3u);
    EXPECT_NEAR(harbourLeft(pages[0]), c.odd, 1.5);
    EXPECT_NEAR(harbourLeft(pages[1]), c.even, 1.5);
    EXPECT_NEAR(harbourLeft(pages[2]), c.odd, 1.5);
  }
}

TEST(ExportPdf, KdpMinimumInsideMarginByPageCount) {
  const std::pair<int, double> cases[] = {{1, 0.375},   {150, 0.375}, {151, 0.5},   {300, 0.5},  {301, 0.625},
                                          {500, 0.625}, {501, 0.75},  {700, 0.75}, {701, 0.875}, {5000, 0.875}};
  for (const auto& [pages, inches] : cases) EXPECT_EQ(kdpMinimumInsideMargin(pages), inches) << pages;
}

TEST(ExportPdf, AutoGutterWidensTheInsideMarginForThePageCount) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdfinfo"));
  // About 200 pages: a chapter a page.
  PdfExportInput in = chaptersInput(200, 1);
  workspace::DesignTheme theme;
  theme.pageWidth = 6;
  theme.pageHeight = 9;
  theme.marginInside = 0.25;
  theme.marginOutside = 0.75;
  struct Case {
    const char* name;
    bool gutter;
    double odd, even;
  };
  // The gutter goes on the inside edge only: the right of odd pages, the
  // left of even ones stays the outside margin.
  for (const Case& c : {Case{"gutter on", true, 36, 54}, Case{"gutter off", false, 18, 54}}) {
    SCOPED_TRACE(c.name);
    theme.autoKdpGutter = c.gutter;
    in.designTheme = theme;
    PdfFontLoader loader = exportLoader();
    ExportPdf writer(loader);
    auto bytes = writer.exportFromBlocks(in);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(pageCount(*bytes), 200);
    const auto pages = testing::pdfDrawnLines(*bytes);
    ASSERT_EQ(pages.size(), 200u);
    EXPECT_NEAR(harbourLeft(pages[0]), c.odd, 1.5);
    EXPECT_NEAR(harbourLeft(pages[1]), c.even, 1.5);
  }
  // A theme already past the band's margin keeps it.
  theme.autoKdpGutter = true;
  theme.marginInside = 0.75;
  in.designTheme = theme;
  EXPECT_NEAR(harbourLeft(testing::pdfDrawnLines(exported(in))[0]), 54, 1.5);
}

// The gutter's second pass runs under the same token: a cancel that comes
// while it runs ends the build cancelled, with no bytes of the first pass.
TEST(ExportPdf, ACancelDuringTheGuttersSecondPassEndsCancelled) {
  PdfExportInput in = chaptersInput(200, 1);
  workspace::DesignTheme theme;
  theme.pageWidth = 6;
  theme.pageHeight = 9;
  theme.marginInside = 0.25;
  theme.autoKdpGutter = true;
  in.designTheme = theme;
  std::vector<int> passes;
  const CancelToken cancel = in.cancel;
  in.onLayoutPass = [&passes, cancel](int pass) {
    passes.push_back(pass);
    if (pass == 1) cancel.cancel();
  };
  PdfFontLoader loader = exportLoader();
  ExportPdf writer(loader);
  auto bytes = writer.exportFromBlocks(in);
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error().code, pdf::PdfErrorCode::Cancelled);
  EXPECT_EQ(passes, (std::vector<int>{0, 1}));
}

TEST(ExportPdf, AutoGutterTakesOneMorePassWhenTheWiderMarginCrossesABand) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdfinfo"));
  // A page whose chapter just fits at a quarter-inch inside margin and
  // runs onto a second page at 0.375 in: 150 chapters make 150 pages (0.375
  // in), then 300 (the next band, 0.5 in), and the third pass keeps 0.5 in.
  workspace::DesignTheme theme;
  theme.pageWidth = 4;
  theme.pageHeight = 6;
  theme.marginInside = 0.25;
  theme.marginOutside = 0.25;
  theme.marginTop = 0.25;
  theme.marginBottom = 0.25;
  theme.mirrorMargins = false;
  theme.chapterSinkLines = 0;
  const auto chapter = [](int words) {
    QStringList text;
    for (int i = 0; i < words; ++i) text << QStringLiteral("tide");
    PdfExportInput in = chaptersInput(1, 0);
    in.blocks.emplace_back(ExportBlockType::paragraph, text.join(u' '));
    return in;
  };
  const auto pagesAt = [&](PdfExportInput in, double inside) {
    workspace::DesignTheme t = theme;
    t.marginInside = inside;
    in.designTheme = t;
    return pageCount(exported(in));
  };
  int words = 1;
  while (words < 2000 && pagesAt(chapter(words + 8), 0.25) == 1) words += 8;
  while (pagesAt(chapter(words + 1), 0.25) == 1) ++words;
  ASSERT_EQ(pagesAt(chapter(words), 0.25), 1);
  ASSERT_EQ(pagesAt(chapter(words), 0.375), 2) << words;
  ASSERT_EQ(pagesAt(chapter(words), 0.5), 2) << words;

  PdfExportInput book = chapter(words);
  const std::vector<ExportBlock> one = book.blocks;
  for (int c = 1; c < 150; ++c) book.blocks.insert(book.blocks.end(), one.begin(), one.end());
  theme.autoKdpGutter = true;
  book.designTheme = theme;
  const QByteArray pdf = exported(book);
  EXPECT_EQ(pageCount(pdf), 300);
  const auto pages = testing::pdfDrawnLines(pdf);
  ASSERT_FALSE(pages.empty());
  double left = 1e9;
  for (const auto& line : pages[0]) {
    if (line.text.contains(QStringLiteral("tide"))) left = std::min(left, line.left);
  }
  EXPECT_NEAR(left, 36, 1.5);
}

TEST(ExportPdf, DesignedBookAndTabletopModule) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  // A designed book: texture, background colour, drop cap and an ornament.
  PdfExportInput book = proseInput();
  workspace::DesignTheme theme;
  theme.pageBackgroundTexture = workspace::PageBackgroundTexture::parchment;
  theme.pageBackgroundColorHex = QStringLiteral("FFF5EEDC");
  theme.pageBackgroundOpacity = 0.5;
  theme.openingParagraphStyle = workspace::OpeningParagraphStyle::dropCap;
  theme.sceneBreakOrnament = workspace::SceneBreakOrnament::fleuron;
  book.designTheme = theme;
  book.blocks.push_back(ExportBlock(ExportBlockType::sceneBreak, ""));
  book.blocks.push_back(ExportBlock(ExportBlockType::paragraph, "After the break."));
  const QByteArray designed = exported(book);
  expectSoundAndEmbedded(designed);
  const QString text = pdf::testing::pdfPageText(designed).value_or(QString()).simplified();
  EXPECT_TRUE(text.contains(QStringLiteral("Chapter Two"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\u2767 After the break."))) << text.toStdString();
  // A tabletop module: all sixteen blocks, in order.
  PdfExportInput module;
  module.title = QStringLiteral("Module");
  module.preset = *exporting::getPresetById(u"ttrpg_module");
  for (int t = int(ExportBlockType::readAloudBox); t <= int(ExportBlockType::featBlock); ++t) {
    module.blocks.emplace_back(ExportBlockType(t), QStringLiteral("Block%1").arg(t));
  }
  const QByteArray cards = exported(module);
  expectSoundAndEmbedded(cards);
  const QString all = pdf::testing::pdfPageText(cards).value_or(QString());
  int last = -1;
  for (int t = int(ExportBlockType::readAloudBox); t <= int(ExportBlockType::featBlock); ++t) {
    const int at = int(all.indexOf(QStringLiteral("Block%1").arg(t)));
    // The GM note shows its text as the description under "GM Note".
    EXPECT_GT(at, last) << t;
    last = std::max(last, at);
  }
}

TEST(ExportPdf, WorkerWithPreloadedFontsGivesTheSameText) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  PdfFontLoader main = exportLoader();
  const auto bytesMap = main.loadFontBytesMap(QStringLiteral("Georgia"));
  if (!bytesMap) GTEST_SKIP() << "the shipped fonts are not in place";
  PdfExportInput in = proseInput();
  in.fontFamily = QStringLiteral("Georgia");
  const QByteArray onMain = exported(in);
  const QByteArray onWorker = QtConcurrent::run([&] {
                                PdfFontLoader loader = exportLoader();
                                PdfExportInput copy = in;
                                copy.preloadedFontTheme = PdfFontLoader::themeFromBytes(*bytesMap);
                                loader.setHasTtfFonts(true);
                                auto bytes = ExportPdf(loader).exportFromBlocks(copy);
                                return bytes.ok() ? *bytes : QByteArray();
                              }).result();
  ASSERT_FALSE(onWorker.isEmpty());
  EXPECT_EQ(pdf::testing::pdfPageText(onWorker), pdf::testing::pdfPageText(onMain));
  expectSoundAndEmbedded(onWorker);
  const auto fonts = pdf::testing::runPdfTool(QStringLiteral("pdffonts"), {}, onWorker);
  EXPECT_TRUE(fonts.value_or(QString()).contains(QStringLiteral("Lora"))) << fonts.value_or(QString()).toStdString();
}

// A hand-laid page's text frame prints in the family it names when the
// application ships it (common names mapped as the compile maps them), else
// in the theme's body family, else in the builder's basic face.
TEST(ExportPdf, LaidOutTextFramesPrintInTheirShippedFamilies) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdffonts"));
  if (!exportLoader().loadSingleFont(QStringLiteral("Lora"))) GTEST_SKIP() << "the shipped fonts are not in place";
  struct Case {
    const char* name;
    const char* frameFamily;
    const char* bodyFamily;
    const char* embedded;  // in the font names pdffonts lists
    const char* absent;
  };
  const Case cases[] = {
      {"a shipped family", "Lora", "Merriweather", "Lora", "Merriweather"},
      {"a common name of a shipped family", "Times New Roman", "Merriweather", "LiberationSerif", "Merriweather"},
      {"an unknown family takes the theme's body", "No Such Face", "Merriweather", "Merriweather", "Lora"},
      {"nothing shipped: the basic face", "No Such Face", "Nor This", "LiberationSans", "Merriweather"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page_layout::LayoutElement frame;
    frame.id = QStringLiteral("t1");
    frame.type = page_layout::LayoutElementType::textFrame;
    frame.x = frame.y = 72;
    frame.width = 288;
    frame.height = 100;
    frame.styleJson = QStringLiteral(R"({"fontFamily":"%1"})").arg(QLatin1String(c.frameFamily));
    frame.contentJson = QStringLiteral("\"Hello\"");
    page_layout::LayoutPage page;
    page.id = QStringLiteral("pg");
    page.documentId = QStringLiteral("D");
    auto book = std::make_shared<exporting::LaidOutBook>();
    book->documents = {{QStringLiteral("D"), {page}, {{frame}}}};
    PdfExportInput in;
    in.preset = exporting::defaultLayoutPreset();
    ExportBlock paragraph(ExportBlockType::paragraph, "Flowed.");
    paragraph.sourceDocumentId = QStringLiteral("D");
    in.blocks = {paragraph};
    in.documentBoundaries = {PdfChunkBoundary{1, QStringLiteral("One")}};
    workspace::DesignTheme theme;
    theme.bodyFontFamily = QString::fromLatin1(c.bodyFamily);
    in.designTheme = theme;
    in.laidOutBook = book;
    const QByteArray pdf = exported(in);
    ASSERT_FALSE(pdf.isEmpty());
    expectSoundAndEmbedded(pdf);
    EXPECT_TRUE(pdf::testing::pdfPageText(pdf).value_or(QString()).contains(QStringLiteral("Hello")));
    const QString fonts = pdf::testing::runPdfTool(QStringLiteral("pdffonts"), {}, pdf).value_or(QString());
    EXPECT_TRUE(fonts.contains(QLatin1String(c.embedded))) << fonts.toStdString();
    EXPECT_FALSE(fonts.contains(QLatin1String(c.absent))) << fonts.toStdString();
  }
}

// The proof builds its page on a worker with the same loader the compile's
// laid-out pages use.
TEST(ExportPdf, TheProofsPageSetsItsFramesInShippedFamiliesOnAWorker) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdffonts"));
  if (!exportLoader().loadSingleFont(QStringLiteral("Lora"))) GTEST_SKIP() << "the shipped fonts are not in place";
  page_layout::LayoutElement frame;
  frame.id = QStringLiteral("t1");
  frame.type = page_layout::LayoutElementType::textFrame;
  frame.x = frame.y = 72;
  frame.width = 288;
  frame.height = 100;
  frame.styleJson = QStringLiteral(R"({"fontFamily":"Lora"})");
  frame.contentJson = QStringLiteral("\"Hello\"");
  page_layout::LayoutToPdf layoutToPdf(shippedSingleFontLoader());
  const auto built = QtConcurrent::run([&] {
                       return page_layout::ProofRenderer::pagePdf(layoutToPdf, page_layout::LayoutPage{}, {frame},
                                                                  workspace::DesignTheme{}, {}, {});
                     }).result();
  ASSERT_TRUE(built);
  expectSoundAndEmbedded(*built);
  const QString fonts = pdf::testing::runPdfTool(QStringLiteral("pdffonts"), {}, *built).value_or(QString());
  EXPECT_TRUE(fonts.contains(QStringLiteral("Lora"))) << fonts.toStdString();
}

TEST(ExportPdf, PreviewPipelineRendersFromPreloadedBytesOrRefusesBadOnes) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  const PdfPreviewPipeline pipeline;
  const auto bytesMap = pipeline.loadFontBytesMap(QStringLiteral("Georgia"));
  if (!bytesMap) GTEST_SKIP() << "the shipped fonts are not in place";
  exporting::PreviewPdfRequest request;
  request.title = QStringLiteral("The Tide");
  request.fontFamily = QStringLiteral("Georgia");
  request.preset = exporting::defaultLayoutPreset();
  request.blocks = proseInput().blocks;
  const auto onMain = pipeline.render(request);
  ASSERT_TRUE(onMain.ok());
  exporting::PreviewPdfRequest preloaded = request;
  preloaded.preloadedFontBytes = bytesMap;
  const auto onWorker = QtConcurrent::run([&] { return pipeline.render(preloaded); }).result();
  ASSERT_TRUE(onWorker.ok());
  EXPECT_EQ(pdf::testing::pdfPageText(*onWorker), pdf::testing::pdfPageText(*onMain));
  expectSoundAndEmbedded(*onWorker);
  preloaded.preloadedFontBytes = exporting::FontBytesMap{{QStringLiteral("regular"), QByteArray("not a font")}};
  const auto refused = pipeline.render(preloaded);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().fontBytesUnusable);
}

// A cancelled token stops the build between blocks (no element is made past
// it) and the writer answers with a cancelled error and no bytes, in the
// export and in the preview's pipeline alike.
TEST(ExportPdf, ACancelledBuildEndsCancelledWithNoBytes) {
  const PdfBlockPipeline blocks(false);
  CancelToken cancel;
  PdfRenderOptions options;
  options.cancel = &cancel;
  const auto input = proseInput();
  EXPECT_EQ(blocks.renderBlocks(input.blocks, input.preset, nullptr, options).size(), input.blocks.size());
  cancel.cancel();
  EXPECT_TRUE(blocks.renderBlocks(input.blocks, input.preset, nullptr, options).empty());

  PdfExportInput in = proseInput();
  in.cancel = cancel;
  PdfFontLoader loader = exportLoader();
  ExportPdf writer(loader);
  auto bytes = writer.exportFromBlocks(in);
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error().code, pdf::PdfErrorCode::Cancelled);
  EXPECT_TRUE(writer.pageNodes().empty());

  const PdfPreviewPipeline pipeline;
  exporting::PreviewPdfRequest request;
  request.title = in.title;
  request.preset = in.preset;
  request.blocks = in.blocks;
  request.cancel = cancel;
  const auto refused = pipeline.renderPages(request);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().cancelled);
  request.cancel = CancelToken();
  EXPECT_TRUE(pipeline.renderPages(request).ok());
}

}  // namespace
}  // namespace tellwick::export_pdf
