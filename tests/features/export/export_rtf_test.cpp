/*
 * Checks the RTF writer at three depths: exact strings for headers, escapes, spans and block
 * lines; page counts and text of whole manuscripts that LibreOffice has turned into PDF; and a
 * round trip through the project's own RTF parser. The string tests export blocks through one
 * helper and look for literal RTF, so a changed order of control words fails them even where a
 * reader would show the same page. Some tests alter one options object between exports, so later
 * expectations rest on fields set earlier.
 */
#include "features/export/domain/usecases/export_rtf.h"

#include <QFile>
#include <gtest/gtest.h>

#include "features/import/data/parsers/rtf_parser.h"
#include "support/outside_programs.h"
#include "support/test_support.h"

namespace tellwick::exporting {
namespace {

using T = ExportBlockType;

ExportBlock rtfBlock(T type, const QString& text, std::vector<InlineSpan> spans = {}) {
  return ExportBlock(type, text, Json::object(), std::nullopt, std::move(spans));
}

QString rtfOf(const std::vector<ExportBlock>& blocks, RtfExportOptions options = {}) {
  return QString::fromUtf8(ExportRtf().exportFromBlocks(blocks, options));
}

QString rtfEscape(const QString& text) {
  QString out;
  ExportRtf::appendEscaped(out, text);
  return out;
}

// Both option sets trace the same arithmetic: the font size doubles into half-points (12 gives
// \fs24, 10 gives \fs20), and line height counts in 240ths of a line (2.0 gives \sl480, 1.5 gives
// \sl360).
TEST(ExportRtf, HeaderAndSizes) {
  RtfExportOptions options;
  options.title = QStringLiteral("T");
  options.fontSize = 12;
  options.lineHeight = 2.0;
  const QString rtf = rtfOf({rtfBlock(T::heading1, "H1"), rtfBlock(T::heading2, "H2"), rtfBlock(T::paragraph, "")},
                            options);
  EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0\n{\\fonttbl\n{\\f0\\froman Times New Roman;}\n"
                             "{\\f1\\fswiss Arial;}\n}\n{\\colortbl;\\red0\\green0\\blue0;}\n{\\info\n{\\title T}\n}\n"
                             "\\f0\\fs24\\sl480\\slmult1\n"))
      << rtf.toStdString();
  EXPECT_TRUE(rtf.contains("\\pard\\qc\\b\\fs36 T\\b0\\fs24\\par\n\\sect\\sectd\\titlepg\n"));
  EXPECT_TRUE(rtf.contains("\\pard\\sb240\\sa120\\b\\fs32 H1\\b0\\fs24\\par\n"));
  EXPECT_TRUE(rtf.contains("\\pard\\sb180\\sa60\\b\\fs28 H2\\b0\\fs24\\par\n"));
  EXPECT_TRUE(rtf.contains("\\pard\\fi720\\sl480\\slmult1 \\par\n"));
  EXPECT_FALSE(rtf.contains("\\author"));
  EXPECT_TRUE(rtf.endsWith("}\n"));

  options.fontSize = 10;
  options.lineHeight = 1.5;
  options.includeTitlePage = false;
  options.author = QStringLiteral("Ana");
  const QString ten = rtfOf({}, options);
  EXPECT_TRUE(ten.contains("{\\author Ana}\n"));
  EXPECT_TRUE(ten.contains("\\f0\\fs20\\sl360\\slmult1\n"));
  EXPECT_FALSE(ten.contains("\\page"));
}

TEST(ExportRtf, RunningHeadPageNumbersAndNotes) {
  RtfExportOptions options;
  options.title = QStringLiteral("Tide");
  options.author = QStringLiteral("Ana");
  ExportBlock note(T::footnote, "A lamp {old}.", Json{{"id", 1}});
  const QString rtf = rtfOf({rtfBlock(T::paragraph, "Light[1] and [7]."), note, sectionPageBreakBlock(),
                             rtfBlock(T::paragraph, "Two.")},
                            options);
  // Author and title at the head, the number once, at the foot; no head on
  // the first page of a section (the title page, the text, each chapter).
  EXPECT_TRUE(rtf.contains("\\titlepg\n{\\headerf\\pard\\par}\n{\\header\\pard\\qr\\fs20 Ana / Tide\\par}\n"));
  EXPECT_EQ(rtf.count("fldinst PAGE"), 2);  // the foot of first and later pages
  EXPECT_EQ(rtf.count("\\sect\\sectd\\titlepg"), 2);
  EXPECT_FALSE(rtf.contains("\\page\n"));
  // The note sits at its reference as a real footnote; a number no note has stays text.
  EXPECT_TRUE(rtf.contains("Light{\\super\\chftn}{\\footnote\\pard\\plain\\fs20{\\super\\chftn} A lamp \\{old\\}.} and [7]."))
      << rtf.toStdString();
  // The note's words move into the footnote, so its own block in the list must not print them a
  // second time.
  EXPECT_EQ(rtf.count("A lamp"), 1);

  // A script: the number alone at the top right; the credit on the title page.
  options.script = true;
  options.creditLine = QStringLiteral("Written by");
  const QString script = rtfOf({rtfBlock(T::action, "Rain.")}, options);
  EXPECT_TRUE(script.contains("{\\header\\pard\\qr{\\field{\\*\\fldinst PAGE}}.\\par}"));
  EXPECT_FALSE(script.contains("Ana / Tide"));
  EXPECT_TRUE(script.contains("\\pard\\qc Written by\\par\n\\par\n\\pard\\qc Ana\\par"));
  options.includePageNumbers = false;
  EXPECT_FALSE(rtfOf({}, options).contains("fldinst PAGE"));
}

// Covers field values of both JSON kinds: ac is a string and hp a number, and both print the same
// way. The table's rows arrive as a string holding a JSON array, which has to be parsed before
// lines such as "1: A pearl" can be written.
TEST(ExportRtf, CardsCarryEveryFieldAndQuotesStandIn) {
  const ExportBlock goblin(T::statBlock, "Reef Goblin",
                           Json{{"name", "Reef Goblin"}, {"ac", "13"}, {"hp", 7}, {"type", "humanoid"}});
  const ExportBlock loot(T::randomTable, "Tide Loot",
                         Json{{"title", "Tide Loot"}, {"dieType", "d4"},
                              {"rows", R"([{"roll":"1","result":"A pearl"},{"roll":"2","result":"Rope"}])"}});
  const ExportBlock quote(T::paragraph, "Said the sea.", Json{{"_blockQuote", true}});
  const QString rtf = rtfOf({goblin, loot, quote});
  for (const char* part : {"\\b Reef Goblin\\b0", "\\b AC:\\b0  13", "\\b HP:\\b0  7", "\\b Type:\\b0  humanoid",
                           "\\b Tide Loot\\b0", "\\i d4\\i0", "1: A pearl", "2: Rope",
                           "\\pard\\li720\\ri720\\sb120\\sa120\\sl360\\slmult1 Said the sea.\\par"}) {
    EXPECT_TRUE(rtf.contains(QString::fromLatin1(part))) << part << "\n" << rtf.toStdString();
  }
}

TEST(ExportRtf, Escaping) {
  struct Case {
    const char* name;
    QString input;
    QString expected;
  } cases[] = {
      {"e acute", QString::fromUtf8("é"), "\\u233?"},
      {"euro", QString::fromUtf8("€"), "\\u8364?"},
      {"replacement character is negative", QString(QChar(0xFFFD)), "\\u-3?"},
      {"emoji as two surrogates", QString::fromUtf8("😀"), "\\u-10179?\\u-8704?"},
      {"braces and backslash", "{a}\\b", "\\{a\\}\\\\b"},
      {"line breaks", "one\ntwo\r\nthree", "one\\line two\\line three"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rtfEscape(c.input), c.expected);
  }
  // Braces and backslashes are dropped instead of escaped, since a closing brace would end the
  // font table group early. The semicolon, which ends a font entry, goes too, as does the tab.
  // Letters beyond ASCII are still escaped.
  EXPECT_EQ(ExportRtf::fontTableName(u"Evil}{\\field{\\*\\fldinst INCLUDEPICTURE x}}"),
            "Evilfield*fldinst INCLUDEPICTURE x");
  EXPECT_EQ(ExportRtf::fontTableName(QString::fromUtf8("Garamond;\tPro é")), "GaramondPro \\u233?");
}

// Span ends are exclusive, and where two spans overlap the first keeps its characters: bold takes
// 0 to 5, so italic 3 to 8 is left with 5 to 8, "fgh". An end past the text is cut to its length,
// so 8 to 40 styles just "ij".
TEST(ExportRtf, SpanCases) {
  using I = InlineStyle;
  struct Case {
    const char* name;
    std::vector<InlineSpan> spans;
    QString expected;
  } cases[] = {
      {"overlap: no character twice", {InlineSpan(0, 5, I::bold), InlineSpan(3, 8, I::italic)},
       "\\b abcde\\b0 \\i fgh\\i0 ij"},
      {"same range once", {InlineSpan(2, 4, I::underline), InlineSpan(2, 4, I::strikethrough)},
       "ab\\ul cd\\ulnone efghij"},
      {"out of range is cut", {InlineSpan(8, 40, I::strikethrough)}, "abcdefgh\\strike ij\\strike0 "},
      {"reversed and zero length are skipped", {InlineSpan(5, 2, I::bold), InlineSpan(4, 4, I::bold)}, "abcdefghij"},
      {"named style writes no words", {InlineSpan(0, 3, I::namedStyle, QStringLiteral("s"))}, "abcdefghij"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RtfExportOptions options;
    options.includeTitlePage = false;
    EXPECT_TRUE(rtfOf({rtfBlock(T::action, "abcdefghij", c.spans)}, options).contains("\\pard " + c.expected + "\\par\n"))
        << rtfOf({rtfBlock(T::action, "abcdefghij", c.spans)}, options).toStdString();
  }
}

TEST(ExportRtf, BlockLines) {
  struct Case {
    const char* name;
    ExportBlock block;
    QString line;  // empty: writes nothing
  } cases[] = {
      {"bracketed parenthetical", rtfBlock(T::parenthetical, "(beat)"), "\\pard\\li2160\\ri1440 (beat)\\par\n"},
      {"bare parenthetical", rtfBlock(T::parenthetical, "beat"), "\\pard\\li2160\\ri1440 (beat)\\par\n"},
      {"scene heading upper-cased, spans dropped",
       rtfBlock(T::sceneHeading, "int. lab", {InlineSpan(0, 3, InlineStyle::bold)}), "\\pard\\sb120\\b INT. LAB\\b0\\par\n"},
      {"scene break writes the marker", rtfBlock(T::sceneBreak, "ignored"), "\\pard\\qc\\sb120\\sa120 ~o~\\par\n"},
      {"epigraph", rtfBlock(T::epigraph, "Words"), "\\pard\\li720\\ri720\\i Words\\i0\\par\n"},
      {"transition", rtfBlock(T::transition, "cut to:"), "\\pard\\qr\\sb60 CUT TO:\\par\n"},
      {"other kinds with text", rtfBlock(T::shot, "la"), "\\pard la\\par\n"},
      {"a lyric line alone: a line's space below", rtfBlock(T::lyric, "la"), "\\pard\\sa240 la\\par\n"},
      {"centred text: a line's space below", rtfBlock(T::centered, "THE END"), "\\pard\\qc\\sa240 THE END\\par\n"},
      {"a printed note: a line's space below", rtfBlock(T::note, "soft"), "\\pard\\sa240 soft\\par\n"},
      {"empty lyric", rtfBlock(T::lyric, ""), ""},
      {"empty shot", rtfBlock(T::shot, ""), ""},
      {"empty note", rtfBlock(T::note, ""), ""},
      {"title page block", rtfBlock(T::titlePage, "Title"), ""},
  };
  RtfExportOptions options;
  options.includeTitlePage = false;
  options.sceneBreakMarker = QStringLiteral("~o~");
  const QString empty = rtfOf({}, options);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString rtf = rtfOf({c.block}, options);
    // An export without blocks ends in the two characters "}\n", so a block's own output begins
    // two before that length and is as long as the difference between the two exports. With 100
    // characters when empty and 118 with the block, that is 18 characters from position 98. This
    // works as long as the block changes nothing in the header.
    EXPECT_EQ(rtf.mid(empty.size() - 2, rtf.size() - empty.size()), c.line);
  }
}

// The manuscripts LibreOffice reads back: every paragraph in order, with the
// characters RTF escapes exactly as written.
class ExportRtfOutside : public testing::TempDirTest {
 protected:
  // The file closes when it goes out of scope, so the bytes are written out before LibreOffice
  // opens it. ASSERT_TRUE needs a function that returns void, and a failed open ends this
  // function, not the calling test.
  void write(const QString& name, const QByteArray& bytes) {
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
};

TEST_F(ExportRtfOutside, LibreOfficeReadsProseAndScreenplay) {
  const QString special = QString::fromUtf8("Café for 5 € 😀 {braces} and C:\\path\\file");
  std::vector<ExportBlock> prose = {
      rtfBlock(T::heading1, "Chapter One"),
      rtfBlock(T::paragraph, "First paragraph of the story.", {InlineSpan(0, 5, InlineStyle::italic)}),
      rtfBlock(T::paragraph, special),
      rtfBlock(T::sceneBreak, ""),
      rtfBlock(T::letterBlock, "12 Quay Street\nPort Ellis"),
      rtfBlock(T::paragraph, "Last paragraph."),
  };
  RtfExportOptions options;
  options.title = QStringLiteral("The Tide");
  options.author = QStringLiteral("Ana Ruiz");
  options.sceneBreakMarker = QString::fromUtf8("§§§");
  // This font name holds braces and a field instruction. It must stay inside the font table, and
  // the later search for INCLUDEPICTURE checks that none of it reaches the page.
  options.fontFamily = QStringLiteral("Evil}{\\field{\\*\\fldinst INCLUDEPICTURE x}}");
  write("prose.rtf", ExportRtf().exportFromBlocks(prose, options));

  std::vector<ExportBlock> breaks = prose;
  breaks.insert(breaks.begin() + 2, rtfBlock(T::pageBreak, ""));
  // The first insertion has moved the later blocks along by one, so index 4 falls just after the
  // paragraph of special characters. That makes three pages of text, and four with the title page.
  breaks.insert(breaks.begin() + 4, rtfBlock(T::pageBreak, ""));
  write("breaks.rtf", ExportRtf().exportFromBlocks(breaks, options));

  const std::vector<ExportBlock> script = {
      rtfBlock(T::sceneHeading, "int. lab - night"), rtfBlock(T::action, "Rain hammers the glass."),
      rtfBlock(T::characterName, "ana"),            rtfBlock(T::parenthetical, "quietly"),
      rtfBlock(T::dialogue, "We go now."),          rtfBlock(T::transition, "cut to:"),
  };
  options.fontFamily = QStringLiteral("Courier Prime");
  options.includeTitlePage = false;
  write("script.rtf", ExportRtf().exportFromBlocks(script, options));

  ASSERT_TRUE(testing::convertWithLibreOffice({path("prose.rtf"), path("breaks.rtf"), path("script.rtf")}, "pdf", path()));
  EXPECT_EQ(testing::pdfPageCount(path("prose.pdf")), 2);
  EXPECT_EQ(testing::pdfPageCount(path("breaks.pdf")), 4);

  const QString proseText = testing::pdfText(path("prose.pdf"));
  const QStringList inOrder = {"The Tide", "Ana Ruiz", "Chapter One", "First paragraph of the story.", special,
                               QString::fromUtf8("§§§"), "12 Quay Street\nPort Ellis", "Last paragraph."};
  qsizetype at = 0;
  for (const QString& expected : inOrder) {
    const qsizetype found = proseText.indexOf(expected, at);
    EXPECT_GE(found, 0) << expected.toStdString() << " in\n" << proseText.toStdString();
    // Searching on from the end of the last match is what checks the order. A text that is not
    // found leaves the position alone, so the remaining ones are still tested.
    if (found >= 0) at = found + expected.size();
  }
  EXPECT_FALSE(proseText.contains("INCLUDEPICTURE"));

  const QString scriptText = testing::pdfText(path("script.pdf"));
  at = 0;
  for (const char* expected : {"INT. LAB - NIGHT", "Rain hammers the glass.", "ANA", "(quietly)", "We go now.", "CUT TO:"}) {
    const qsizetype found = scriptText.indexOf(QLatin1String(expected), at);
    EXPECT_GE(found, 0) << expected << " in\n" << scriptText.toStdString();
    if (found >= 0) at = found;
  }
}

// The import reads what the export writes: the paragraphs in order and the
// four character styles on the characters they were given.
TEST(ExportRtf, TheImportReadsItBack) {
  using I = InlineStyle;
  // Offsets count UTF-16 units with the end exclusive, and two of the ranges start inside a word:
  // 13 to 17 is "old," and 24 to 30 is "talic.". A space lost or added at a change of style would
  // therefore show as a shift.
  const std::vector<ExportBlock> blocks = {
      rtfBlock(T::paragraph, "Plain, then bold, then italic.", {InlineSpan(13, 17, I::bold), InlineSpan(24, 30, I::italic)}),
      rtfBlock(T::paragraph, QString::fromUtf8("Caf\u00e9 \u2014 \u201cunder\u201d and struck {braces} \\ end"),
               {InlineSpan(8, 13, I::underline), InlineSpan(19, 25, I::strikethrough)}),
      rtfBlock(T::paragraph, QString::fromUtf8("Astral \U0001F600 stays.")),
  };
  RtfExportOptions options;
  options.includeTitlePage = false;
  const importing::RtfContent content =
      importing::RtfParser().parseFormatted(QString::fromUtf8(ExportRtf().exportFromBlocks(blocks, options)));
  // Holds pointers into content, which has to outlive them. Paragraphs without runs are passed
  // over, so they do not upset the count.
  std::vector<const importing::FormattedParagraph*> read;
  for (const importing::FormattedParagraph& paragraph : content.paragraphs) {
    if (!paragraph.runs.empty()) read.push_back(&paragraph);
  }
  ASSERT_EQ(read.size(), blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(i);
    QString text;
    std::vector<InlineSpan> spans;
    for (const importing::FormattedRun& run : read[i]->runs) {
      // Rebuilds the spans from the runs: the length of the text gathered so far gives the start.
      // After "Plain, then b" that is 13, and the run "old," ends at 17. The text must therefore
      // grow after the spans are added, and a styled stretch that came back as two runs would fail
      // as two spans.
      const int start = int(text.size()), end = start + int(run.text.size());
      if (run.bold) spans.emplace_back(start, end, I::bold);
      if (run.italic) spans.emplace_back(start, end, I::italic);
      if (run.underline) spans.emplace_back(start, end, I::underline);
      if (run.strikethrough) spans.emplace_back(start, end, I::strikethrough);
      text += run.text;
    }
    EXPECT_EQ(text, blocks[i].text);
    EXPECT_EQ(spans, blocks[i].spans);
  }
}

}  // namespace
}  // namespace tellwick::exporting
