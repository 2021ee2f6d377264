/*
 * Turns pages of layout elements into PDF bytes and has programs outside the application judge the
 * result. Most tests follow one path: render elements, write the bytes to a file in the temporary
 * directory, run a command-line reader on that file, then compare its words, boxes or pixels with
 * numbers worked out from the element geometry. The page is 432 × 648 pt, so in a 72 dpi raster
 * the pixel coordinates are the element coordinates. A file has to be written before a tool can
 * read it, and the tools' output files take their names from it. The last two tests need no file
 * and check how colours and stored content are parsed.
 */
#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QImage>
#include <QMap>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <gmock/gmock.h>

#include "features/export/domain/usecases/pdf/pdf_font_loader.h"
#include "features/page_layout/data/proof/proof_renderer.h"
#include "features/page_layout/domain/entities/layout_content.h"
#include "features/page_layout/domain/usecases/pdf_layout_color.h"
#include "features/page_layout/layout_fixture_pages.h"
#include "support/outside_programs.h"
#include "support/test_support.h"

namespace tellwick::page_layout {
namespace {

using namespace fixtures;

class LayoutPdfTest : public testing::TempDirTest {
 protected:
  // Returns the full path with its ".pdf" ending, which callers cut off again with chopped(4) to
  // name the rasters beside it. Writing the same name twice replaces the earlier file.
  QString write(const char* name, const QByteArray& bytes) {
    const QString file = path(QString::fromLatin1(name) + QStringLiteral(".pdf"));
    // Closes when the function returns, which flushes the bytes before another process opens the
    // path.
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return file;
  }
  // Uses EXPECT because an ASSERT may not stand in a function that returns a value. After a failed
  // run the caller carries on with whatever was printed, or with an empty string when there is no
  // result at all.
  static QString run(const QString& program, const QStringList& args, const char* package = "poppler-utils") {
    const auto ran = testing::runOutsideProgram(program, args, QString::fromLatin1(package));
    EXPECT_TRUE(ran && ran->exitCode == 0) << program.toStdString() << ": "
                                           << (ran ? ran->errors.toStdString() : std::string());
    return ran ? QString::fromUtf8(ran->output) : QString();
  }
  // The page at 72 dpi, one pixel a point.
  QImage raster(const QString& pdf) {
    // "text.pdf" gives the stem "text". With -singlefile pdftoppm adds ".png" and no page number,
    // so the picture's name is known beforehand.
    const QString stem = pdf.chopped(4);
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), pdf, stem});
    return QImage(stem + QStringLiteral(".png"));
  }
  // Built without a font loader. The word placement test sets it against a second renderer that is
  // given the shipped fonts.
  LayoutToPdf renderer;
};

TEST_F(LayoutPdfTest, EveryFixturePageIsAValidPageWithItsFontsEmbedded) {
  for (const FixturePage& fixture : fixturePages()) {
    SCOPED_TRACE(fixture.name);
    const QByteArray bytes = fixturePdf(renderer, fixture.elements);
    ASSERT_FALSE(bytes.isEmpty());
    const QString file = write(fixture.name, bytes);
    // qpdf reports a damaged file through its exit code, which run() turns into a failure, so the
    // printed text is not looked at.
    run(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}, "qpdf");
    const QStringList fonts = run(QStringLiteral("pdffonts"), {file}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two header lines, then one line per font whose "emb" column says yes.
    for (int i = 2; i < fonts.size(); ++i) {
      const QStringList columns = fonts[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
      // Keeps the index below from going under zero on a short line.
      ASSERT_GE(columns.size(), 5) << fonts[i].toStdString();
      // Counted from the end because a font type such as "CID TrueType" holds a space and shifts
      // the columns after it. A line ends in emb, sub, uni and the two numbers of the object ID,
      // as in "yes yes yes 8 0", so emb is fifth from last.
      EXPECT_EQ(columns[columns.size() - 5], QStringLiteral("yes")) << fonts[i].toStdString();
    }
    // 72 points to the inch makes this a 6 × 9 inch page.
    EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {file}).contains(QStringLiteral("432 x 648 pts")));
  }
}

TEST_F(LayoutPdfTest, TextsAndPlaceholdersPrintTheirWords) {
  const auto pages = fixturePages();
  auto textOf = [&](const char* name) {
    for (const FixturePage& f : pages) {
      if (QLatin1String(f.name) == QLatin1String(name)) return testing::pdfText(write(name, fixturePdf(renderer, f.elements)));
    }
    // An unknown name has to fail here: the empty string returned next would otherwise satisfy the
    // "image" check, which expects no words.
    ADD_FAILURE() << name;
    return QString();
  };
  EXPECT_EQ(textOf("text").trimmed(), QStringLiteral("Hello"));
  EXPECT_EQ(textOf("image-none").trimmed(), QStringLiteral("Image"));
  EXPECT_EQ(textOf("image-missing").trimmed(), QStringLiteral("Image"));
  EXPECT_EQ(textOf("image").trimmed(), QString());
  // A placeholder frame prints its caption where it has one.
  const LayoutElement captioned = fixtureElement(LayoutElementType::imageFrame, 72, 72, 216, 126,
                                                 QStringLiteral(R"({"placeholder":true,"caption":"Cape Sorrow Lighthouse, 1963"})"));
  EXPECT_EQ(testing::pdfText(write("captioned", fixturePdf(renderer, {captioned}))).trimmed(),
            QStringLiteral("Cape Sorrow Lighthouse, 1963"));
  EXPECT_EQ(textOf("ttrpg-damaged").trimmed(), QStringLiteral("TTRPG Block"));
  // This call also leaves ttrpg.pdf in the directory, and the -layout run below reads that file
  // again.
  const QString goblin = textOf("ttrpg");
  EXPECT_TRUE(goblin.contains(QStringLiteral("Goblin")));
  // The row reads as one line when the page's layout is kept.
  const QString rows = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path(QStringLiteral("ttrpg.pdf")), QStringLiteral("-")});
  // The pattern allows spaces but no line break between label and value, so it fails if the two
  // land on separate lines.
  EXPECT_TRUE(rows.contains(QRegularExpression(QStringLiteral("\\bAC +15\\b")))) << rows.toStdString();
  EXPECT_FALSE(goblin.contains(QStringLiteral("hidden")));
}

TEST_F(LayoutPdfTest, PixelsLieWhereTheElementsSay) {
  auto pageOf = [&](const char* name) {
    for (const FixturePage& f : fixturePages()) {
      if (QLatin1String(f.name) == QLatin1String(name)) return raster(write(name, fixturePdf(renderer, f.elements)));
    }
    return QImage();
  };
  // 200 × 100 at (100, 100) turned 90° about its centre (200, 150): 100 wide, 200 high.
  const QImage rotated = pageOf("rotation");
  ASSERT_EQ(rotated.size(), QSize(432, 648));
  // Wide margins around pure blue, so slight shading passes while white, with its high red and
  // green, does not.
  auto blue = [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; };
  EXPECT_TRUE(blue(rotated.pixel(200, 150)));
  // The turned box covers x 150 to 250 and y 50 to 250. This point and the next lie 10 points
  // inside two opposite corners, and both are outside the unturned box, which spans y 100 to 200.
  EXPECT_TRUE(blue(rotated.pixel(160, 60)));
  EXPECT_TRUE(blue(rotated.pixel(240, 240)));
  EXPECT_FALSE(blue(rotated.pixel(120, 150)));  // inside the unturned box only
  EXPECT_FALSE(blue(rotated.pixel(280, 150)));
  // Five points above the turned box's top edge at y = 50.
  EXPECT_FALSE(blue(rotated.pixel(200, 45)));

  // Half-opaque red over white is pink.
  const QRgb faded = pageOf("opacity").pixel(200, 150);
  // Red is 255 in both the ink and the paper, so it stays 255. Green and blue mix 0 and 255 half
  // and half, about 128.
  EXPECT_NEAR(qRed(faded), 255, 4);
  EXPECT_NEAR(qGreen(faded), 128, 8);
  EXPECT_NEAR(qBlue(faded), 128, 8);

  // A 288 × 50 rule of stroke 1 is a one-point bar through the middle.
  const QImage rule = pageOf("rule");
  int dark = 0;
  // Walks down the page's middle column, 432 / 2 = 216, through the 50 rows from 300 to 349. A bar
  // that darkens two rows counts 2 and fails.
  for (int y = 300; y < 350; ++y) dark += qGray(rule.pixel(216, y)) < 128 ? 1 : 0;
  EXPECT_EQ(dark, 1);
  EXPECT_LT(qGray(rule.pixel(216, 325)), 128);

  // "80FF0000" text: red at half alpha, so no pixel of the letters is darker than pink.
  const QImage colour = pageOf("colour-text");
  int inked = 0;
  for (int y = 80; y < 200; ++y) {
    for (int x = 80; x < 350; ++x) {
      const QRgb c = colour.pixel(x, y);
      // Red ink on white lowers green and leaves red high, so green tells ink from paper.
      if (qGreen(c) < 250) {
        ++inked;
        EXPECT_GT(qRed(c), 240);
        // Full coverage at alpha 0x80 leaves green near 127. A pixel at the edge of a letter is
        // lighter, so 110 is a floor with some room.
        EXPECT_GT(qGreen(c), 110);
      }
    }
  }
  // Without this count a blank page would pass, since the checks in the loop run on inked pixels
  // alone.
  EXPECT_GT(inked, 100);
}

// A camera's picture and a scanned map in 150 x 120 pt frames print at about
// 300 ppi of their frame; the photo as JPEG, the PNG line art losslessly.
TEST_F(LayoutPdfTest, PicturesPrintAtThreeHundredPpiOfTheirFrameInTheirKind) {
  // The 5:4 shape is that of the 150 × 120 pt frame, so the picture fits it uncropped. Unscaled,
  // 4000 pixels over 150 pt would be 1920 ppi, so the checks below fail unless the picture is
  // scaled down.
  QImage photo(4000, 3200, QImage::Format_RGB32);
  {
    // The inner block ends the painter before the image is encoded.
    QPainter painter(&photo);
    QLinearGradient sky(0, 0, 4000, 3200);
    sky.setColorAt(0, QColor(20, 60, 160));
    sky.setColorAt(1, QColor(240, 180, 90));
    painter.fillRect(photo.rect(), sky);
  }
  QImage map(4000, 3200, QImage::Format_RGB32);
  map.fill(Qt::white);
  {
    QPainter painter(&map);
    painter.setPen(QPen(Qt::black, 12));
    for (int i = 0; i < 4000; i += 250) painter.drawLine(i, 0, 4000 - i, 3200);
  }
  // The format chosen here decides which encoding the PDF is expected to keep.
  const auto encoded = [](const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
  };
  const QHash<QString, QByteArray> images{{QStringLiteral("photo"), encoded(photo, "JPG")},
                                          {QStringLiteral("map"), encoded(map, "PNG")}};
  const std::vector<LayoutElement> elements{
      fixtureElement(LayoutElementType::imageFrame, 72, 72, 150, 120, QStringLiteral(R"({"imageAssetId":"photo"})")),
      fixtureElement(LayoutElementType::imageFrame, 72, 300, 150, 120, QStringLiteral(R"({"imageAssetId":"map"})"))};
  pdf::PdfDocument document;
  // Renders the page directly because these pictures have to be handed over under the ids that the
  // elements name in imageAssetId.
  document.addPage(renderer.renderPage(fixturePage(), elements, workspace::classicTheme(), images));
  const auto bytes = document.save();
  ASSERT_TRUE(bytes);
  const QStringList rows = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), write("pictures", *bytes)})
                               .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                               .mid(2);
  QStringList encodings;
  for (const QString& row : rows) {
    const QStringList cols = row.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Guards the column indexes used below, the highest of which is 12.
    ASSERT_GE(cols.size(), 14) << row.toStdString();
    encodings.append(cols[8]);
    // 150 pt is 150 / 72 inch, which at 300 ppi is 625 pixels. The 120 pt height gives 500 in the
    // same way.
    EXPECT_EQ(cols[3].toInt(), 625) << row.toStdString();
    EXPECT_EQ(cols[4].toInt(), 500) << row.toStdString();
    EXPECT_NEAR(cols[12].toDouble(), 300, 2) << row.toStdString();
  }
  // Comparing whole lists also fixes the number of images: a mask or a second copy would add a
  // row. pdfimages says "jpeg" for JPEG data and "image" for a raster that is not in one of its
  // named codecs.
  EXPECT_EQ(encodings, (QStringList{QStringLiteral("jpeg"), QStringLiteral("image")}));
}

TEST_F(LayoutPdfTest, JustifiedLinesEndAtTheInnerRightEdge) {
  const auto pages = fixturePages();
  const auto& justified = pages.back();
  // The page is taken by position, so this stops the test if another fixture is added at the end.
  ASSERT_EQ(QLatin1String(justified.name), QLatin1String("justified"));
  const QString file = write("justified", fixturePdf(renderer, justified.elements));
  const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
  // Words by line (their yMin), keeping each line's rightmost xMax.
  QMap<int, double> rightEdges;
  const QRegularExpression word(QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)")re"));
  for (auto it = word.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    // Rounding gives words of one line the same key even where their tops differ by a small
    // fraction.
    const int line = qRound(m.captured(2).toDouble());
    rightEdges[line] = std::max(rightEdges.value(line, 0), m.captured(3).toDouble());
  }
  // Enough lines that the loop below has several full ones to measure.
  ASSERT_GT(rightEdges.size(), 5);
  // The frame's right edge is at 72 + 288 = 360, and its inner edge 8 points before that, at 352.
  const double innerRight = 72 + 288 - 8;
  // QMap keeps its keys sorted, so the edges run from the top line to the bottom one.
  const QList<double> edges = rightEdges.values();
  for (int i = 0; i + 1 < edges.size(); ++i) EXPECT_NEAR(edges[i], innerRight, 0.5) << "line " << i;
  // The last line of a justified paragraph is not stretched, so it has to end short of 351.5.
  EXPECT_LT(edges.back(), innerRight - 0.5);
}

// The proof is the PDF as the printer chain's rasteriser draws it.
TEST_F(LayoutPdfTest, TheSharpProofMatchesAnOutsideRasterOfThePdf) {
  for (const FixturePage& fixture : fixturePages()) {
    SCOPED_TRACE(fixture.name);
    const QByteArray pdf = fixturePdf(renderer, fixture.elements);
    const QString file = write(fixture.name, pdf);
    const QString stem = file.chopped(4);
    // Has to be the resolution of the high quality proof, or the two pictures would differ in
    // size. 432 × 648 pt at 150 dpi is 900 × 1350 pixels.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), file, stem});
    const ProofImagePtr proof = ProofRenderer::rasterise(pdf, 0, proofDpi(ProofQuality::high));
    ASSERT_TRUE(proof);
    const QString proofFile = stem + QStringLiteral("-proof.png");
    // Saved without alpha, as pdftoppm's picture has none, so the comparison is of colours alone.
    ASSERT_TRUE(proof->image().convertToFormat(QImage::Format_RGB32).save(proofFile));
    // Called without run(), because compare exits with 1 when pictures merely differ and run()
    // would report that as a failure. The AE metric counts pixels further apart than the fuzz, and
    // compare writes it to the error stream.
    const auto compared = testing::runOutsideProgram(
        QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("AE"), QStringLiteral("-fuzz"),
                                    QStringLiteral("10%"), stem + QStringLiteral(".png"), proofFile, QStringLiteral("null:")},
        QStringLiteral("imagemagick"));
    ASSERT_TRUE(compared);
    bool ok = false;
    // Takes the number before the first space, since compare may add a second figure in brackets.
    // An error message does not parse as a number, which the check on ok catches.
    const double differing = QString::fromUtf8(compared->errors).trimmed().section(QLatin1Char(' '), 0, 0).toDouble(&ok);
    ASSERT_TRUE(ok) << compared->errors.toStdString();
    // The proof is drawn by the printer chain's own renderer: every page,
    // the 300-word one too, matches pixel for pixel (the bound only leaves
    // room for a renderer release that shades a few glyph edges otherwise).
    if (QLatin1String(fixture.name) == QLatin1String("rotation")) {
      // The turned box in the proof too: 100 wide and 200 high about (200, 150), in points.
      const QImage& picture = proof->image();
      auto blueAt = [&picture](double x, double y) {
        // Points to pixels at 150 dpi: (200, 150) becomes (417, 313).
        const QRgb c = picture.pixel(qRound(x * 150 / 72), qRound(y * 150 / 72));
        return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60;
      };
      EXPECT_TRUE(blueAt(200, 150));
      EXPECT_TRUE(blueAt(160, 60));
      EXPECT_TRUE(blueAt(240, 240));
      EXPECT_FALSE(blueAt(120, 150));
      EXPECT_FALSE(blueAt(200, 45));
    }
    // A thousandth of the page's 1,215,000 pixels, which is 1215.
    EXPECT_LT(differing, 0.001 * 900 * 1350);
  }
}

// What a pixel comparison cannot tell apart: two rasterisers shade and snap
// glyphs differently, while a misread word spacing or line position moves
// words. A second reader (QtPdf's, the research viewer's) and the outside
// one must place every word
// alike: the same words, each word's box centre inside the outside reader's
// box, and one word's offset between the two readers the same wherever it
// stands (their boxes differ only by glyph shape: ink against advance and
// font height). Both in the basic face and in the theme's shipped family.
TEST_F(LayoutPdfTest, TheProofsReaderPlacesEveryWordWhereTheOutsideReaderDoes) {
  LayoutToPdf shipped(export_pdf::shippedSingleFontLoader());
  std::vector<std::pair<const char*, FixturePage>> cases;
  for (const char* faces : {"basic face", "shipped fonts"}) {
    for (const FixturePage& fixture : fixturePages()) cases.emplace_back(faces, fixture);
  }
  for (const auto& [faces, fixture] : cases) {
    LayoutToPdf* layoutToPdf = QLatin1String(faces) == QLatin1String("basic face") ? &renderer : &shipped;
    const QLatin1String name(fixture.name);
    // Three pages are read, once in each face.
    if (name != QLatin1String("justified") && name != QLatin1String("ttrpg") && name != QLatin1String("text")) continue;
    SCOPED_TRACE(std::string(faces) + ", " + fixture.name);
    // Both faces use the same file name, so the second round overwrites the first. Both readers
    // finish with a file within its own round.
    const QString file = write(fixture.name, fixturePdf(*layoutToPdf, fixture.elements));
    struct Word {
      QString text;
      QRectF box;
    };
    std::vector<Word> outside;
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto it = word.globalMatch(html); it.hasNext();) {
      const auto m = it.next();
      outside.push_back({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                               QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    QPdfDocument document;
    ASSERT_EQ(document.load(file), QPdfDocument::Error::None);
    std::vector<Word> proof;
    const QString text = document.getAllText(0).text();
    // From here to the end of the loop body this pattern hides the fixture's run(), so the outside
    // program has to be called above it.
    static const QRegularExpression run(QStringLiteral("\\S+"));
    for (auto it = run.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      // The match positions index the text the same document returned, so the selection covers
      // exactly this word.
      const QPdfSelection selection = document.getSelectionAtIndex(0, int(m.capturedStart()), int(m.capturedLength()));
      proof.push_back({m.captured(0), selection.boundingRectangle()});
    }
    ASSERT_FALSE(outside.empty());
    // With equal counts, and with used letting a proof word be taken once, finding a partner for
    // each outside word leaves no proof word over.
    ASSERT_EQ(proof.size(), outside.size());
    // Readers may list a table's cells in another order: a word pairs with
    // the proof's same word whose centre lies in its box.
    std::vector<bool> used(proof.size(), false);
    // The offset between the readers at a word's first appearance, by the word's text.
    QHash<QString, QPointF> offsetOf;
    for (std::size_t i = 0; i < outside.size(); ++i) {
      const Word& w = outside[i];
      std::size_t k = 0;
      while (k < proof.size() && (used[k] || proof[k].text != w.text || !w.box.contains(proof[k].box.center()))) ++k;
      ASSERT_LT(k, proof.size()) << "word " << i << " " << w.text.toStdString() << " is not where the proof has it";
      used[k] = true;
      // The first appearance of a word sets its offset and later ones are held to it. If "the" is
      // first off by (0.0, 0.9), a later "the" off by (0.3, 0.9) has moved sideways and fails. A
      // word that appears once gets the box check alone.
      const QPointF offset = proof[k].box.center() - w.box.center();
      const auto first = offsetOf.constFind(w.text);
      if (first == offsetOf.constEnd()) {
        offsetOf.insert(w.text, offset);
        continue;
      }
      EXPECT_NEAR(offset.x(), first->x(), 0.1) << "word " << i << " " << w.text.toStdString();
      EXPECT_NEAR(offset.y(), first->y(), 0.1) << "word " << i << " " << w.text.toStdString();
    }
  }
}

TEST(LayoutPdfColour, EightDigitsCarryAlphaSixAreOpaqueAndTheRestIsBlack) {
  // With eight digits the alpha comes first: 80 is the alpha, then FF, 00, 00.
  EXPECT_EQ(pdfColorFromHex(QStringLiteral("80FF0000")), pdf::PdfColor(255, 0, 0, 0x80));
  EXPECT_EQ(pdfColorFromHex(QStringLiteral("#FF0000")), pdf::PdfColor(255, 0, 0));
  // Covers wrong lengths and characters that are not hex digits. A sign or a space is refused too,
  // although a lenient number parser might let it through.
  for (const char* text : {"zz", "", "FFF", "+FF0000", "#", "FF 0000", "1FF00000000"}) {
    EXPECT_EQ(pdfColorFromHex(QString::fromLatin1(text)), pdf::PdfColor::black()) << text;
  }
}

TEST(LayoutContent, FrameTextAndTabletopContentReadAsTheRenderersShowThem) {
  // A JSON string loses its quotes, and paragraphs or array items are joined by line breaks. A
  // null text still takes a line, so A, null, B gives "A\n\nB". An object with no usable text, and
  // a bare number such as 12, come back as they were stored.
  const std::vector<std::pair<std::optional<QString>, QString>> texts = {
      {std::nullopt, QString()},
      {QString(), QString()},
      {QStringLiteral("\"Hello\""), QStringLiteral("Hello")},
      {QStringLiteral(R"({"text":"Hi"})"), QStringLiteral("Hi")},
      {QStringLiteral(R"({"paragraphs":[{"text":"A"},{"text":null},"B"]})"), QStringLiteral("A\n\nB")},
      {QStringLiteral(R"(["x",2])"), QStringLiteral("x\n2")},
      {QStringLiteral(R"({"other":1})"), QStringLiteral(R"({"other":1})")},
      {QStringLiteral(R"({"text":5})"), QStringLiteral(R"({"text":5})")},
      {QStringLiteral("plain words"), QStringLiteral("plain words")},
      {QStringLiteral("12"), QStringLiteral("12")},
  };
  for (const auto& [content, text] : texts) {
    EXPECT_EQ(extractFrameText(content), text) << content.value_or(QStringLiteral("<none>")).toStdString();
  }

  const auto fields = parseTtrpgContent(QStringLiteral(
      R"({"title":"Ogre","metadata":{"accentColorHex":"FF112233","fields":[{"key":"AC","value":"15"},{"label":"","value":"x"},3]}})"));
  ASSERT_TRUE(fields);
  // Of the three fields one is left: the empty label and the item that is not an object are
  // dropped. "key" serves as the label where there is no "label".
  EXPECT_EQ(fields->attributes, (std::vector<TtrpgAttribute>{{QStringLiteral("AC"), QStringLiteral("15")}}));
  EXPECT_EQ(fields->accentColorHex, QStringLiteral("FF112233"));
  // Valid JSON is not enough: an array or a string is refused because the content has to be an
  // object.
  for (const char* damaged : {"", "not json", "[1]", "\"text\""}) {
    EXPECT_FALSE(parseTtrpgContent(QString::fromLatin1(damaged))) << damaged;
  }
}

}  // namespace
}  // namespace tellwick::page_layout
