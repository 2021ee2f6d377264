/*
 * Checks the RTF reader's outputs: formatted paragraphs with footnotes and a picture count, plain
 * text, editor JSON, and the decoding of raw bytes that comes before them. Tables of short inputs
 * pin down single control words, with describe turning formatted content into one line to compare.
 * A letter saved by LibreOffice tests the same scans on a real file. Bytes go through a decoding
 * step first, because the scans take text and resolve the escapes themselves.
 */
#include "features/import/data/parsers/rtf_parser.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "features/import/data/parsers/import_text.h"

namespace tellwick::importing {
namespace {

// Paragraphs joined by " | ", runs with flags as "[biuS:text]", then
// " || " and the footnotes as "n:text".
QString describe(const RtfContent& content) {
  QStringList paragraphs;
  for (const FormattedParagraph& paragraph : content.paragraphs) {
    QString text;
    for (const FormattedRun& run : paragraph.runs) {
      // Flags are added in a fixed order, whatever the order of the control words, so bold italic
      // text is written "[bi:...]" every time.
      QString flags;
      if (run.bold) flags += u'b';
      if (run.italic) flags += u'i';
      if (run.underline) flags += u'u';
      if (run.strikethrough) flags += u'S';
      // Both values go into one arg call, which replaces them in a single pass; with two calls in
      // a row, a "%2" inside the first value would be replaced too.
      text += flags.isEmpty() ? run.text : QStringLiteral("[%1:%2]").arg(flags, run.text);
    }
    paragraphs << text;
  }
  QString described = paragraphs.join(QStringLiteral(" | "));
  // The separator appears only when there are notes, so an expected text without " || " also
  // checks that no footnote was made.
  if (!content.footnotes.empty()) {
    QStringList notes;
    for (const FootnoteEntry& note : content.footnotes) notes << QStringLiteral("%1:%2").arg(note.number).arg(note.text);
    described += QStringLiteral(" || ") + notes.join(u' ');
  }
  return described;
}

QString fixtureText(const QString& name) {
  QFile file(QStringLiteral(":/fixtures/rtf/") + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return decodeImportText(file.readAll());
}

// Takes its text by value because replace works in place. Line breaks and spaces fall together, so
// the comparison covers the words and not how two programs wrap lines.
QString normalisedWhiteSpace(QString text) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  return text.replace(space, QStringLiteral(" ")).trimmed();
}

// A file LibreOffice wrote from a letter of ours (letter_source.html), beside
// LibreOffice's own plain-text export of that file.
TEST(RtfParser, ReadsWhatLibreOfficeWrites) {
  const QString rtf = fixtureText(QStringLiteral("letter_libreoffice.rtf"));
  // Known difference: its text export keeps the note's anchor number ("lamp1");
  // notes are left out of the plain text here.
  const QString expected = normalisedWhiteSpace(fixtureText(QStringLiteral("letter_libreoffice.txt")))
                               .replace(QStringLiteral("The lamp1 burned"), QStringLiteral("The lamp burned"));
  EXPECT_EQ(normalisedWhiteSpace(RtfParser().rtfToPlainText(rtf)), expected);

  const RtfContent content = RtfParser().parseFormatted(rtf);
  QStringList texts;
  for (const FormattedParagraph& paragraph : content.paragraphs) {
    QString text;
    for (const FormattedRun& run : paragraph.runs) text += run.text;
    // Blank paragraphs are left out, so the fixed positions used below count only paragraphs with
    // text.
    if (!text.trimmed().isEmpty()) texts << text;
  }
  ASSERT_EQ(texts.size(), 6);
  EXPECT_EQ(texts[3], QString::fromUtf8("\u201cIt isn\u2019t the storm,\u201d he had written \u2014 \u201cit\u2019s the "
                                        "waiting.\u201d Caf\u00e9 au lait, na\u00efve, fa\u00e7ade, \u00c6r\u00f8."));
  // The formatted scan puts a "[1]" marker where the note is anchored; the plain text compared
  // above has nothing there.
  EXPECT_EQ(texts[4], QStringLiteral("The lamp[1] burned until dawn."));
  const QString described = describe(content);
  // The closing bracket is part of each search, so a run must have exactly these flags and end
  // exactly there.
  for (const char* run : {"[b:Dear Marguerite,]", "[i:quickly]", "[u:slowly]", "[S:first]", "[bi:bold italic]"}) {
    EXPECT_TRUE(described.contains(QString::fromUtf8(run))) << run;
  }
  ASSERT_EQ(content.footnotes.size(), 1u);
  EXPECT_EQ(content.footnotes[0].text, QStringLiteral("A fourth-order Fresnel lens, made in 1871."));
}

// A paragraph becomes a heading through a style named "heading 1" in the style sheet or through an
// outline level. The level counts from zero, so \outlinelevel1 gives header2. Arrival is read
// under \b, yet its runs must carry no bold flag, and the "1." in the listtext group must not
// reach the text.
TEST(RtfParser, HeadingParagraphsAreHeadings) {
  const RtfContent content = RtfParser().parseFormatted(QStringView(
      u"{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs32 heading 1;}{\\*\\cs10 Default;}}"
      u"\\pard\\s1\\b{\\listtext 1.\\tab}Arrival\\par\\pard\\plain Body\\par"
      u"\\pard\\outlinelevel1 Sub\\par\\pard\\s0 Plain\\par}"));
  QStringList got;
  for (const FormattedParagraph& p : content.paragraphs) {
    QString text;
    bool bold = false;
    for (const FormattedRun& run : p.runs) text += run.text, bold = bold || run.bold;
    got << p.blockType + QLatin1Char(':') + text + (bold ? QStringLiteral(" (bold)") : QString());
  }
  EXPECT_EQ(got, QStringList({"header1:Arrival", "paragraph:Body", "header2:Sub", "paragraph:Plain"}));
}

TEST(RtfParser, FormattedScan) {
  struct Case {
    const char* name;
    // A space that ends a control word is not text. For \bin, the data starts right after that
    // space: in "\pict\bin2 }}}x" two braces are data, the third closes the group, and x is text
    // again.
    const char16_t* rtf;
    // Escaped bytes that follow each other are decoded together: C3 A9 is valid UTF-8 and gives
    // one letter, while C3 28 is not and gives two characters. A table is one paragraph with line
    // feeds inside, its cell pipes escaped and a \par in a cell turned into a space.
    const char16_t* expected;
    // Zero unless a case names a count. Pictures count even inside groups whose text is skipped,
    // so a shape picture and its fallback copy make 2.
    int images = 0;
  } cases[] = {
      {"one group with its header word", u"{\\rtf1 Hello}", u"Hello"},
      {"par splits paragraphs", u"{\\rtf1 A\\par B}", u"A | B"},
      {"line ends in the source are not text", u"{\\rtf1 A\\par\nB\r\n C}", u"A | B C"},
      {"a group's bold ends with the group", u"{\\rtf1 {\\b bold} normal\\par B}", u"[b:bold] normal | B"},
      {"b0 switches bold off", u"{\\b a\\b0 b}", u"[b:a]b"},
      {"ul0 and ulnone switch underline off", u"{\\ul a\\ul0 b\\ul c\\ulnone d}", u"[u:a]b[u:c]d"},
      {"plain clears its own group only", u"{\\b\\i x{\\plain y}z}", u"[bi:x]y[bi:z]"},
      {"strike and italic", u"{\\strike s\\strike0\\i i}", u"[S:s][i:i]"},
      {"one escaped byte is Latin-1", u"caf\\'e9", u"caf\u00E9"},
      {"escaped UTF-8 bytes decode together", u"\\'c3\\'a9", u"\u00E9"},
      {"bytes that are not UTF-8 stay one character each", u"\\'c3\\'28", u"\u00C3("},
      {"0x93 without a code page is a control character", u"\\'93", u"\u0093"},
      {"0x93 under code page 1252 is a quotation mark", u"{\\rtf1\\ansi\\ansicpg1252 \\'93hi\\'94}", u"\u201Chi\u201D"},
      {"an invalid hex pair is dropped", u"a\\'zzb", u"ab"},
      {"bytes are written before an escaped brace", u"\\'e9\\{", u"\u00E9{"},
      {"u drops its fallback", u"\\u8220?x", u"\u201Cx"},
      {"a negative u counts from 65536", u"\\u-4?", u"\uFFFC"},
      {"u0 writes nothing", u"\\u0?x", u"x"},
      {"an escaped byte after u is its fallback", u"\\u8220\\'93x\\u233\\'e9", u"\u201Cx\u00E9"},
      {"a control word after u is read", u"\\u8220\\tab", u"\u201C\t"},
      {"uc is not consulted", u"\\uc0\\u8220 xy", u"\u201Cy"},
      {"a lone surrogate becomes a replacement character", u"\\u-10240 alone", u"\uFFFDlone"},
      {"two u words make one astral character", u"\\u-10179?\\u-8704?", u"\U0001F600"},
      {"the tilde symbol is a tilde, the hyphen symbol nothing", u"a\\~b\\-c", u"a~bc"},
      {"symbol words", u"\\lquote\\rquote\\ldblquote\\rdblquote\\emdash\\endash\\bullet\\tab.",
       u"\u2018\u2019\u201C\u201D\u2014\u2013\u2022\t."},
      {"escaped backslash and braces", u"\\\\ \\{x\\}", u"\\ {x}"},
      {"footnotes are numbered and marked in place",
       u"{\\rtf1 Text{\\*\\footnote  Note. } more{\\*\\footnote Two}}", u"Text[1] more[2] || 1:Note. 2:Two"},
      {"the marker carries the note group's flags", u"{\\b x{\\*\\footnote\\i n}}", u"[b:x][bi:[1]] || 1:n"},
      {"par inside a note is a line feed", u"{\\*\\footnote a\\par b}", u"[1] || 1:a\nb"},
      {"a footnote without the star is a footnote too", u"{\\rtf1 Text{\\footnote body} more}", u"Text[1] more || 1:body"},
      {"a table becomes a pipe table between its paragraphs",
       u"{\\rtf1 Before\\par\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b|c\\cell\\row"
       u"\\trowd\\cellx1000\\cellx2000\\pard\\intbl d\\par e\\cell f\\cell\\row\\pard After\\par}",
       u"Before | | a | b\\|c |\n| --- | --- |\n| d e | f | | After"},
      {"list numbering is the reader's, not text", u"{\\rtf1{\\listtext 1.\\tab}One\\par}", u"One"},
      {"header destinations are skipped",
       u"{\\rtf1{\\fonttbl{\\f0 Times;}}{\\colortbl;\\red0;}{\\stylesheet{x}}{\\info{\\title T}}{\\*\\gen y}Body}",
       u"Body"},
      {"an escaped brace in a skipped group does not close it", u"{\\rtf1{\\fonttbl{\\f0 Fo\\}o;}}Body}", u"Body"},
      {"pictures are counted, also inside skipped groups",
       u"{\\rtf1 {\\*\\shppict{\\pict 0102}}{\\nonshppict{\\pict 0304}}x}", u"x", 2},
      {"a pict word counts", u"a\\pict b", u"ab", 1},
      {"a backslash line end ends the paragraph", u"A\\\nB\\\r\nC", u"A | B | C"},
      {"bin skips its data", u"{\\rtf1 a\\bin3 {{{b}", u"ab"},
      {"bin in a skipped group passes over braces", u"{\\rtf1 {\\pict\\bin2 }}}x}", u"x", 1},
      {"an unmatched closing brace only moves the depth", u"a}b{c", u"abc"},
      {"huge parameters saturate", u"\\u99999999999999999999999 x\\b99999999999999999999 y", u"[b:y]"},
      {"an empty paragraph stays", u"a\\par\\par b", u"a |  | b"},
      {"a backslash at the end ends the input", u"abc\\", u"abc"},
  };
  // One parser reads all the cases, so anything kept from one input would show up in the next.
  const RtfParser parser;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RtfContent content = parser.parseFormatted(QStringView(c.rtf));
    EXPECT_EQ(describe(content), QString::fromUtf16(c.expected));
    EXPECT_EQ(content.imageCount, c.images);
  }
}

// The plain scan shares the escapes with the formatted one but leaves no trace of a note, not even
// its marker. In "{\rtf1  A" the first space ends the control word and the second is text, which
// the final trim removes.
TEST(RtfParser, PlainScan) {
  struct Case {
    const char* name;
    const char16_t* rtf;
    const char16_t* expected;
  } cases[] = {
      {"par and line are line feeds, the result trimmed", u"{\\rtf1  A\\par B\\line C\\par }", u"A\nB\nC"},
      {"a note is skipped", u"a{\\*\\footnote Note.}b", u"ab"},
      {"picture data never becomes text", u"a{\\pict 0a0b0c}b", u"ab"},
      {"formatting words write nothing", u"{\\b bold\\b0} \\i it", u"bold it"},
      {"Unicode and bytes as in the formatted scan", u"\\u8220?\\'c3\\'a9\\tab x", u"\u201C\u00E9\tx"},
      {"an empty text", u"", u""},
  };
  const RtfParser parser;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parser.rtfToPlainText(QStringView(c.rtf)), QString::fromUtf16(c.expected));
  }
}

// Raw 8-bit bytes outside escapes: the file's code page, as its escapes are.
TEST(RtfParser, RawBytesReadInTheDeclaredCodePage) {
  // With no code page declared, raw byte 93 is read as 1252 and gives a curly quote, whereas the
  // escape \'93 in the formatted scan gives U+0093. UTF-8 is recognised before the declared page
  // applies: C3 A9 stays one letter although the file says 1252.
  struct Case {
    const char* name;
    QByteArray bytes;
    const char16_t* expected;
  } cases[] = {
      {"declared 1252", QByteArray("{\\rtf1\\ansi\\ansicpg1252 fianc\xE9\x92s \\'e9}"), u"fianc\u00E9\u2019s \u00E9"},
      {"none declared is 1252", QByteArray("{\\rtf1\\ansi \x93quoted\x94}"), u"\u201Cquoted\u201D"},
      {"UTF-8 stays UTF-8", QByteArray("{\\rtf1\\ansi\\ansicpg1252 caf\xC3\xA9}"), u"caf\u00E9"},
      {"a code page this reader lacks is read as 1252", QByteArray("{\\rtf1\\ansicpg99999 \xE9\x92}"),
       u"\u00E9\u2019"},
  };
  const RtfParser parser;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = RtfParser::decodeBytes(c.bytes);
    // Checked on the decoded text, before the scan, so a byte lost in decoding is told apart from
    // an error in the reading of escapes.
    EXPECT_FALSE(text.contains(QChar(0xFFFD)));
    EXPECT_EQ(parser.rtfToPlainText(text), QString::fromUtf16(c.expected));
  }
}

TEST(RtfParser, EditorJson) {
  const RtfParser parser;
  const auto [images, json] = parser.rtfToEditorJson(u"{\\rtf1 {\\b bold} normal\\par B{\\*\\footnote Note.}}");
  EXPECT_EQ(images, 0);
  // A span's end is the index of its last character: "bold" covers 0 to 3, not 0 to 4. Node ids
  // run on from the paragraphs into the footnotes, so the note after two paragraphs is
  // import_node_2.
  EXPECT_EQ(json,
            QStringLiteral(
                R"({"version":1,"nodes":[{"type":"paragraph","id":"import_node_0","text":{"text":"bold normal","spans":[)"
                R"({"start":0,"end":3,"attribution":{"type":"bold"}}]}},)"
                R"({"type":"paragraph","id":"import_node_1","text":{"text":"B[1]","spans":[]}},)"
                R"({"type":"footnote_def","id":"import_node_2","footnoteNumber":1,"bodyText":"Note."}]})"));
  // Empty input must give the same document as an empty list of paragraphs.
  EXPECT_EQ(parser.rtfToEditorJson(u"").second, editorJsonFromParagraphs({}));
}

// A scan that called itself for each group could run out of stack at 100000 levels. The bold set
// in the innermost group must also be gone once the groups close, so "after" comes out without a
// flag.
TEST(RtfParser, DeepNestingCostsNoStack) {
  const int depth = 100000;
  const QString rtf = QString(depth, u'{') + QStringLiteral("\\b deep") + QString(depth, u'}') + QStringLiteral("after");
  const RtfContent content = RtfParser().parseFormatted(rtf);
  EXPECT_EQ(describe(content), QStringLiteral("[b:deep]after"));
  EXPECT_EQ(RtfParser().rtfToPlainText(rtf), QStringLiteral("deepafter"));
}

}  // namespace
}  // namespace tellwick::importing
