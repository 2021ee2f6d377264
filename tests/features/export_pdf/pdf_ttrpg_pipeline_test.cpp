// Tabletop cards and boxes drawn into PDF pages, checked with PDF readers.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "features/export/domain/usecases/pdf/pdf_ttrpg_pipeline.h"
#include "platform/json/json.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_layout_elements.h"
#include "platform/pdf/pdf_tools.h"

namespace tellwick::export_pdf {
namespace {

using exporting::ExportBlock;
using exporting::ExportBlockType;

const exporting::WritingLayoutPreset& ttrpgPreset() { return exporting::defaultLayoutPreset(); }

// Takes both colours as optionals, so a case can tell a colour that is absent from one that is
// present but unreadable; resolveEntityAccent treats the two differently.
workspace::DesignTheme themeWith(std::optional<QString> entity, std::optional<QString> accent) {
  workspace::DesignTheme theme;
  theme.entityAccentColorHex = std::move(entity);
  theme.accentColorHex = std::move(accent);
  return theme;
}

// Pins the order of choice: the theme's entity accent, then its general accent, then the card's
// own colour. Only an absent entity accent moves on to the general one. With "zz" the search ends
// at once and the card keeps its own colour, although 8B0000 was there to use.
TEST(PdfTtrpgPipeline, AccentOverride) {
  const pdf::PdfColor own = pdf::PdfColor::fromRgb(0x7B1FA2);
  struct Case {
    const char* name;
    std::optional<workspace::DesignTheme> theme;
    pdf::PdfColor expected;
  };
  // Hex text may carry a leading "#" or two extra leading digits: "FF8B0000" has to come out as
  // 8B0000, so the first pair does not reach the PDF colour.
  const std::vector<Case> cases = {
      {"no theme", std::nullopt, own},
      {"six-digit entity accent", themeWith("#1E88E5", "FF000000"), pdf::PdfColor::fromRgb(0x1E88E5)},
      {"entity accent absent: the accent", themeWith(std::nullopt, "FF8B0000"), pdf::PdfColor::fromRgb(0x8B0000)},
      {"entity accent that does not parse keeps the card's", themeWith("zz", "FF8B0000"), own},
      {"neither set", themeWith(std::nullopt, std::nullopt), own},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PdfTtrpgPipeline(true, c.theme).resolveEntityAccent(own), c.expected) << c.name;
  }
}

// The three checks sit on both sides of the limit, one line apart, and cross it first through the
// list and then through the description, so a changed weight for either part shows up here.
TEST(PdfTtrpgPipeline, KeepTogetherEstimate) {
  // Letter, 1-inch margins: usable (11 - 2) * 72 * 0.85 = 550.8; at 12 pt a
  // line of the estimate is 18 points (fields + description / 60 + list + 3 lines).
  TtrpgCardData card{"T", {}, QColor(Qt::black).rgba(), {}, {}, {}, {}};
  card.listSection = TtrpgListSection{"L", {}};
  for (int i = 0; i < 28; ++i) card.listSection->lines << QStringLiteral("x");
  EXPECT_TRUE(PdfTtrpgPipeline::cardMayBreak(card, ttrpgPreset()));  // 31 lines: 558 points
  card.listSection->lines.resize(27);                                // 30 lines: 540 points
  EXPECT_FALSE(PdfTtrpgPipeline::cardMayBreak(card, ttrpgPreset()));
  // Sixty characters count as one line, so 27 list lines + 1 + 3 makes 31 again, and 31 * 18 = 558
  // exceeds 550.8.
  card.description = QString(60, QLatin1Char('d'));                  // one line more: 558 points
  EXPECT_TRUE(PdfTtrpgPipeline::cardMayBreak(card, ttrpgPreset()));
  PdfTtrpgPipeline pipeline(true, std::nullopt);
  // A block type that is not a tabletop one gives a null element, so a caller must test the result
  // before using it.
  EXPECT_EQ(pipeline.renderTtrpgBlock(ExportBlock(ExportBlockType::paragraph, "text"), ttrpgPreset()), nullptr);
  // Walks the enum by number, which relies on the tabletop types standing together between these
  // two. A type added after featBlock would not be covered. The blocks carry text but no metadata,
  // so this also shows that bare blocks are still drawn.
  for (int t = int(ExportBlockType::readAloudBox); t <= int(ExportBlockType::featBlock); ++t) {
    EXPECT_NE(pipeline.renderTtrpgBlock(ExportBlock(ExportBlockType(t), "text"), ttrpgPreset()), nullptr) << t;
  }
}

// Keeps the document beside its bytes because the tests need both: the document's report says
// where tagged elements landed, and the bytes go to the PDF readers.
struct TtrpgLaid {
  std::unique_ptr<pdf::PdfDocument> doc;
  QByteArray pdf;
};

// Lays the children out as one flow and saves it, which must happen before the placements are
// read. The check is an EXPECT because ASSERT cannot be used in a function that returns a value; a
// failed save leaves the bytes empty.
TtrpgLaid ttrpgLayOut(std::vector<pdf::PdfElementPtr> children) {
  TtrpgLaid laid{std::make_unique<pdf::PdfDocument>(), {}};
  pdf::PdfMultiPage flow;
  flow.children = std::move(children);
  laid.doc->addMultiPage(std::move(flow));
  auto bytes = laid.doc->save();
  EXPECT_TRUE(bytes.ok());
  if (bytes.ok()) laid.pdf = *bytes;
  return laid;
}

// Names an element so that placementsOf can find it after layout. The element must not be null, as
// it is dereferenced here.
pdf::PdfElementPtr tagged(pdf::PdfElementPtr e, const QString& tag) {
  e->setTag(tag);
  return e;
}

// Renders at 72 dpi, which makes one pixel equal one PDF point, so rectangles from the layout
// report can be used as pixel positions without scaling. If the tool fails, the image is null, and
// callers check for that.
QImage ttrpgRenderFirstPage(const QByteArray& pdf) {
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("doc.pdf")));
  file.open(QIODevice::WriteOnly);
  file.write(pdf);
  // Closing flushes the bytes to disk before the other process opens the file.
  file.close();
  const QString prefix = dir.filePath(QStringLiteral("page"));
  QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                                 QStringLiteral("-singlefile"), file.fileName(), prefix});
  // The image is loaded fully here, before the temporary directory is deleted on return.
  return QImage(prefix + QStringLiteral(".png"));
}

// Allows a difference of 2 in each channel for rounding in the renderer: a red of 0x1E (30)
// accepts 28 to 32. Alpha is not compared.
bool near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

TEST(PdfTtrpgPipeline, ThemeRecoloursCardsButNotBoxes) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftoppm"));
  PdfTtrpgPipeline pipeline(true, themeWith("1E88E5", std::nullopt));
  const ExportBlock item(ExportBlockType::itemBlock, "Sunblade", Json::parse(R"({"rarity":"rare"})"));
  const ExportBlock aloud(ExportBlockType::readAloudBox, "The door creaks open.");
  TtrpgLaid laid = ttrpgLayOut({tagged(pipeline.renderTtrpgBlock(item, ttrpgPreset()), "card"),
                                tagged(pipeline.renderTtrpgBlock(aloud, ttrpgPreset()), "box")});
  const QImage page = ttrpgRenderFirstPage(laid.pdf);
  ASSERT_FALSE(page.isNull());
  const QRectF card = laid.doc->report().placementsOf("card").at(0).rect;
  const QRectF box = laid.doc->report().placementsOf("box").at(0).rect;
  const double fs = ttrpgPreset().fontSize;
  // Inside the header band, right of the title; inside the box, right of its bar.
  const QColor band = page.pixelColor(int(card.right() - 20), int(card.top() + 0.5 * fs + 4));
  // Sampled 20 points in from the right edge, where the short text does not reach, so the pixel
  // shows the fill and not a letter.
  const QColor fill = page.pixelColor(int(box.right() - 20), int(box.top() + 0.5 * fs + 4));
  EXPECT_TRUE(near(band, QColor(QRgb(0x1E88E5)))) << band.name().toStdString();
  EXPECT_TRUE(near(fill, QColor(QRgb(0xF5E6C8)))) << fill.name().toStdString();
}

// A room's read-aloud text stands in its card as a read-aloud box: the box's
// fill behind its line, the card's plain ground behind the description.
TEST(PdfTtrpgPipeline, ARoomsReadAloudIsABoxInsideItsCard) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftoppm"));
  PdfTtrpgPipeline pipeline(true, std::nullopt);
  const ExportBlock room(ExportBlockType::roomEntry, "Crypt",
                         Json{{"roomName", "Crypt"}, {"readAloud", "Cold air spills out."},
                              {"description", "Two ghouls wait behind the altar."}, {"monsters", "2 ghouls"}});
  TtrpgLaid laid = ttrpgLayOut({tagged(pipeline.renderTtrpgBlock(room, ttrpgPreset()), "card")});
  const QImage page = ttrpgRenderFirstPage(laid.pdf);
  ASSERT_FALSE(page.isNull());
  // The word boxes are given in points from the top of the page, the same scale as the 72 dpi
  // image, so a word's height on the page is also its pixel row.
  const auto bbox = pdf::testing::runPdfTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox")}, laid.pdf);
  ASSERT_TRUE(bbox);
  // Returns the vertical middle of the word, not its top: yMin 100 and yMax 112 give 106. A word
  // that is not found gives -1. The word goes into the pattern unescaped, so it must be plain
  // letters.
  const auto wordTop = [&](const char* word) {
    const QRegularExpression re(QStringLiteral(R"re(yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">%1<)re").arg(QLatin1String(word)));
    const auto m = re.match(*bbox);
    return m.hasMatch() ? (m.captured(1).toDouble() + m.captured(2).toDouble()) / 2 : -1.0;
  };
  // "spills" stands only in the read-aloud text and "behind" only in the description, so each word
  // marks one known line.
  const double aloud = wordTop("spills");
  const double description = wordTop("behind");
  ASSERT_GT(aloud, 0);
  ASSERT_GT(description, aloud);
  const QRectF card = laid.doc->report().placementsOf("card").at(0).rect;
  EXPECT_TRUE(near(page.pixelColor(int(card.right() - 24), int(aloud)), QColor(QRgb(0xF5E6C8))));
  EXPECT_TRUE(near(page.pixelColor(int(card.right() - 24), int(description)), Qt::white));
  // The card data joins a room's read-aloud text and description into one string, so a count of
  // one shows that the text is not printed a second time below its box.
  const auto text = pdf::testing::pdfPageText(laid.pdf);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->count(QStringLiteral("Cold air spills out.")), 1) << text->toStdString();
}

// An encounter block prints its description between its title and its
// creature and terrain lines, as the other writers do.
TEST(PdfTtrpgPipeline, AnEncounterPrintsItsDescription) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  PdfTtrpgPipeline pipeline(true, std::nullopt);
  const ExportBlock encounter(ExportBlockType::encounterBlock, "The Warden Wakes",
                              Json{{"difficulty", "Hard"}, {"creatures", "Warden, 3 crabs"},
                                   {"description", "The statue stirs as the tide turns."}, {"terrain", "Wet rock"}});
  TtrpgLaid laid = ttrpgLayOut({tagged(pipeline.renderTtrpgBlock(encounter, ttrpgPreset()), "card")});
  const auto text = pdf::testing::pdfPageText(laid.pdf);
  ASSERT_TRUE(text);
  // Folds line breaks and runs of spaces into single spaces, so a phrase that wraps in the card is
  // still found.
  const QString flat = text->simplified();
  const qsizetype title = flat.indexOf(QLatin1String("The Warden Wakes (Hard)"));
  const qsizetype description = flat.indexOf(QLatin1String("The statue stirs as the tide turns."));
  // indexOf gives -1 for missing text. Once the title is known to be at 0 or later, the two
  // comparisons below fail for a missing phrase as well as for a misplaced one.
  ASSERT_GE(title, 0) << flat.toStdString();
  ASSERT_GT(description, title) << flat.toStdString();
  EXPECT_GT(flat.indexOf(QLatin1String("Creatures: Warden, 3 crabs")), description) << flat.toStdString();
}

TEST(PdfTtrpgPipeline, LongCardSpansPagesAndShortCardStaysWhole) {
  SKIP_WITHOUT_PDF_TOOL(QStringLiteral("pdftotext"));
  PdfTtrpgPipeline pipeline(true, std::nullopt);
  // Many short lines: the estimate (by characters) says it fits, the layout does not.
  QString description;
  // Ten lines of 6 characters and sixty of 7 make 480, which the estimate counts as 8 lines; with
  // the 3 fixed ones that is 11 * 18 = 198 points, far below 550.8.
  for (int i = 0; i < 70; ++i) description += QStringLiteral("Line%1\n").arg(i);
  Json meta = Json::object();
  meta["description"] = description.toStdString();
  const ExportBlock longItem(ExportBlockType::itemBlock, "Tome", meta);
  const ExportBlock shortItem(ExportBlockType::itemBlock, "Ring", Json::parse(R"({"rarity":"common","value":"5"})"));
  const ExportBlock other(ExportBlockType::itemBlock, "Wand", Json::parse(R"({"value":"7"})"));
  TtrpgLaid laid = ttrpgLayOut({tagged(pipeline.renderTtrpgBlock(longItem, ttrpgPreset()), "long"),
                                std::make_shared<pdf::PdfSpace>(100, 400.0),
                                tagged(pipeline.renderTtrpgBlock(shortItem, ttrpgPreset()), "short"),
                                tagged(pipeline.renderTtrpgBlock(other, ttrpgPreset()), "other")});
  EXPECT_EQ(laid.doc->report().placementsOf("long").size(), 2u);
  // A short card is never cut: it is placed once, whole, on one page.
  for (const char* tag : {"short", "other"}) {
    const auto placements = laid.doc->report().placementsOf(tag);
    ASSERT_EQ(placements.size(), 1u) << tag;
    // The page is 792 points high with a 72-point margin, so content must end by 720; the 0.01
    // absorbs rounding.
    EXPECT_LE(placements[0].rect.bottom(), 792 - 72 + 0.01) << tag;
  }
  const auto text = pdf::testing::pdfPageText(laid.pdf);
  ASSERT_TRUE(text);
  int last = -1;
  for (int i = 0; i < 70; ++i) {
    // The word boundaries keep "Line1" from matching inside "Line10".
    const int at = int(text->indexOf(QRegularExpression(QStringLiteral("\\bLine%1\\b").arg(i))));
    // Positions must rise strictly from -1, so a line that was lost at the page break (-1) fails
    // just like one that was printed out of order.
    EXPECT_GT(at, last) << i;
    last = at;
  }
  EXPECT_TRUE(pdf::testing::pdfPageText(laid.pdf, 2).value_or(QString()).contains(QStringLiteral("Line69")));
}

}  // namespace
}  // namespace tellwick::export_pdf
