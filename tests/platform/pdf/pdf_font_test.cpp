// Faces from bytes and their string metrics.

#include "platform/pdf/pdf_font.h"

#include <QDir>
#include <gtest/gtest.h>

#include "platform/fonts/font_registry.h"
#include "platform/pdf/pdf_image.h"
#include "platform/pdf/pdf_text_style.h"

namespace tellwick::pdf {
namespace {

// Takes a path relative to the shipped fonts folder, so a case names a family folder and a file in
// it.
QString shipped(const QString& file) { return QDir(fonts::defaultFontsDir()).filePath(file); }

TEST(PdfFontTest, ShippedFilesOfEveryKindLoad) {
  struct Case {
    const char* file;
    bool bold;
    bool italic;
  };
  // Between them the four files cover each pairing of bold and italic, so a flag that is stuck, or
  // swapped with the other, fails at least one row.
  const std::vector<Case> cases = {
      {"OpenSans/OpenSans-Bold.ttf", true, false},          // TrueType
      {"Inter/Inter-Italic.otf", false, true},              // OpenType
      {"Lora/Lora-BoldItalic.woff", true, true},            // WOFF
      {"LiberationSans/LiberationSans-Regular.ttf", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto font = PdfFont::fromFile(shipped(QString::fromLatin1(c.file)));
    ASSERT_TRUE(font.ok()) << font.error().toString().toStdString();
    EXPECT_FALSE(font->family().isEmpty());
    EXPECT_EQ(font->bold(), c.bold);
    EXPECT_EQ(font->italic(), c.italic);
    EXPECT_FALSE(font->isBasic());
  }
}

TEST(PdfFontTest, BytesThatAreNoFontOrImageGiveAnError) {
  const QByteArray junk("definitely not a font file, nor a picture");
  auto font = PdfFont::fromBytes(junk);
  ASSERT_FALSE(font.ok());
  EXPECT_EQ(font.error().code, PdfErrorCode::NotAFont);
  // No bytes at all count as bytes that are not a font. A path that leads nowhere has its own
  // code, FileMissing, so a caller can tell the two apart.
  EXPECT_EQ(PdfFont::fromBytes({}).error().code, PdfErrorCode::NotAFont);
  EXPECT_EQ(PdfFont::fromFile(shipped("no-such-font.ttf")).error().code, PdfErrorCode::FileMissing);
  EXPECT_EQ(PdfImage::decode(junk).error().code, PdfErrorCode::NotAnImage);
  EXPECT_EQ(PdfImage::decode({}).error().code, PdfErrorCode::NotAnImage);
}

TEST(PdfFontTest, SameBytesGiveTheSameFace) {
  auto a = PdfFont::fromFile(shipped("Lora/Lora-Regular.woff"));
  auto b = PdfFont::fromFile(shipped("Lora/Lora-Regular.woff"));
  ASSERT_TRUE(a.ok() && b.ok());
  // Two separate loads must compare equal. The check after it guards against an equality that says
  // yes to any pair.
  EXPECT_EQ(*a, *b);
  EXPECT_FALSE(*a == PdfFont::basic());
}

TEST(PdfFontTest, StringMetricsAreInUnitsOfTheFontSize) {
  const PdfFont font = PdfFont::basic();
  const PdfFontMetrics word = font.stringMetrics(QStringLiteral("Harbour"));
  EXPECT_GT(word.advanceWidth, 2.0);
  EXPECT_LT(word.advanceWidth, 5.0);
  // Heights count upward from the baseline, so ascent is positive and descent, below it, negative.
  EXPECT_GT(word.ascent, 0.5);
  EXPECT_LT(word.descent, 0);
  EXPECT_GT(word.top, 0.5);               // the H reaches up
  EXPECT_NEAR(word.bottom, 0, 0.05);      // and nothing hangs below
  EXPECT_GE(word.left, 0);
  EXPECT_GT(word.right, word.advanceWidth * 0.9);

  // A letter spacing of 0.1 em adds 0.1 per character.
  const PdfFontMetrics spaced = font.stringMetrics(QStringLiteral("Harbour"), 0.1);
  // Seven letters at 0.1 give 0.7, so the spacing follows the last letter too. Spacing only
  // between letters would give 0.6.
  EXPECT_NEAR(spaced.advanceWidth - word.advanceWidth, 0.7, 0.01);
  // Twice the text, twice the width.
  EXPECT_NEAR(font.stringMetrics(QStringLiteral("HarbourHarbour")).advanceWidth, 2 * word.advanceWidth, 0.01);
  const PdfFontMetrics empty = font.stringMetrics(QString());
  // With no characters the advance is exactly 0, yet the ascent remains: it belongs to the face,
  // not to the letters measured.
  EXPECT_EQ(empty.advanceWidth, 0);
  EXPECT_GT(empty.ascent, 0);
}

TEST(PdfFontTest, StylesInheritAndPickTheFaceForWeightAndSlant) {
  const PdfTextTheme theme = PdfTextTheme::basic();
  PdfTextStyle bold;
  bold.bold = true;
  PdfTextStyle italic;
  italic.italic = true;
  italic.color = PdfColor(255, 0, 0);
  // A later style overrides only what it sets. Bold from the first merge and slant from the second
  // both survive, and neither sets a size, so 12 is what the default style gives.
  const PdfTextStyle both = theme.defaultStyle().merge(bold).merge(italic);
  EXPECT_EQ(both.resolvedFont(), theme.boldItalic);
  EXPECT_EQ(both.resolvedColor(), PdfColor(255, 0, 0));
  EXPECT_EQ(both.size(), 12);

  // A span that replaces only the bold face keeps the theme's others.
  auto replacement = PdfFont::fromFile(shipped("OpenSans/OpenSans-Bold.ttf"));
  ASSERT_TRUE(replacement.ok());
  PdfTextStyle ownBold;
  ownBold.fontBold = *replacement;
  // Filling the fontBold slot does not turn bold on. The replacement shows once a later merge asks
  // for bold, and italic still resolves to the theme's own face.
  const PdfTextStyle base = theme.defaultStyle().merge(ownBold);
  EXPECT_EQ(base.merge(bold).resolvedFont(), *replacement);
  EXPECT_EQ(base.merge(italic).resolvedFont(), theme.italic);
}

// Text of scripts that read right unshaped is set without ligatures; a
// script that joins or reorders keeps its shaping wherever it appears, also
// after a book's worth of Latin and beyond the first plane.
TEST(PdfFontTest, TextReadsUnshapedOnlyInScriptsThatNeedNoShaping) {
  struct Case {
    const char* name;
    QString text;
    bool unshaped;
  };
  // 33 characters repeated 20 times put 660 in front of the Arabic, so a check that judges a text
  // by its opening would answer wrongly.
  const QString latin = QStringLiteral("The tide came in over the flats. ").repeated(20);
  // Characters beyond U+FFFF take two UTF-16 units in a QString, so the check has to join
  // surrogate pairs: the emoji reads unshaped, U+11005 does not. A half without its partner must
  // not count as a script that needs shaping. An e followed by U+0301 needs shaping, while the
  // single character é in the Latin row does not.
  const Case cases[] = {
      {"empty", QString(), true},
      {"Latin-1 and Latin Extended", QStringLiteral("café × naïve œuvre ǅ"), true},
      {"Greek, Cyrillic, Han, Hangul", QStringLiteral("αβγ жизнь 漢字 한국어"), true},
      {"an emoji beyond the first plane", QStringLiteral("tide ") + QString::fromUcs4(U"\U0001F30A", 1), true},
      {"a lone surrogate half", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), true},
      {"Arabic after a page of Latin", latin + QStringLiteral("مرحبا"), false},
      {"Devanagari", QStringLiteral("नमस्ते"), false},
      {"a combining accent", QStringLiteral("cafe") + QChar(0x0301), false},
      {"Brahmi beyond the first plane", QStringLiteral("x") + QString::fromUcs4(U"\U00011005", 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pdfTextReadsUnshaped(c.text), c.unshaped);
  }
}

}  // namespace
}  // namespace tellwick::pdf
