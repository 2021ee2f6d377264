/*
 * Feeds Markdown bytes and a file name to the parser and checks the import preview that comes
 * back: chapters with nested scenes, word counts, metadata, front matter, flavor and warnings. The
 * usual path is parse or parseMultiple, then previewOf to unwrap the read, then outline to flatten
 * the chapter tree into one line that a single comparison covers. Larger samples come through
 * fixture from the Qt resources, small ones are written inline. The refusal test looks at the
 * unwrapped read instead, because there the error is the result.
 */
#include "features/import/data/parsers/markdown_parser.h"

#include "features/import/data/parsers/fountain_parser.h"
#include "features/import/data/parsers/import_text.h"
#include "features/import/import_read.h"

#include <gtest/gtest.h>

#include <QFile>

namespace tellwick::importing {
namespace {

using ::tellwick::testing::previewOf;

// A missing resource is reported with its name but does not stop the test: ASSERT macros need a
// function returning void, so this uses EXPECT and goes on to return empty bytes. The caller's own
// expectations then fail as well, and the first message tells why.
QByteArray fixture(const QString& name) {
  QFile file(QStringLiteral(":/fixtures/markdown/") + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return file.readAll();
}

// "id title [words] {children}" per item, so a whole tree reads on one line.
std::string outline(const std::vector<DetectedChapter>& items) {
  QStringList parts;
  for (const DetectedChapter& c : items) {
    // The arg call binds to the bracket literal alone, before the additions, so a title that holds
    // "%1" is copied as it stands and not taken for a placeholder.
    QString part = c.id + QLatin1Char(' ') + c.title + QStringLiteral(" [%1]").arg(c.wordCount);
    // Children go through the same function, so "md_1 One [4] {sc_0 Scene A [6]; sc_1 Scene B
    // [4]}" shows nesting by its braces. A chapter without scenes gets no braces at all, which
    // lets the expected strings tell the two apart.
    if (!c.children.empty())
      part += QStringLiteral(" {") + QString::fromStdString(outline(c.children)) + QLatin1Char('}');
    parts << part;
  }
  return parts.join(QStringLiteral("; ")).toStdString();
}

// Compared as the whole message, dash included, so another warning in the same place does not
// count as this one.
const QString kNoHeadings = QStringLiteral("No headings detected — entire file imported as a single chapter.");

TEST(MarkdownImport, TheFixtureNovel) {
  const ImportPreview preview = previewOf(MarkdownParser().parse(fixture("harbor_novel.md"), QStringLiteral("harbor_novel.md")));
  EXPECT_EQ(preview.format, ImportFormat::markdown);
  EXPECT_EQ(preview.fileName, QStringLiteral("harbor_novel.md"));
  // Text ahead of the first heading becomes a chapter of its own, titled with the file name less
  // its extension. The front matter's title does not reach the chapters; it is checked in the
  // metadata below.
  EXPECT_EQ(outline(preview.chapters),
            "md_0 harbor_novel [6]; md_1 One [4] {sc_0 Scene A [6]; sc_1 Scene B [4]}; md_2 Two [5]");
  EXPECT_EQ(preview.chapters[0].content, QStringLiteral("A note before the first chapter."));
  EXPECT_EQ(preview.chapters[1].content, QStringLiteral("The tide came in."));
  EXPECT_EQ(preview.chapters[1].children[0].content, QStringLiteral("Mara walked the pier at dawn."));
  EXPECT_EQ(preview.chapters[1].children[0].level, 1);
  EXPECT_EQ(preview.chapters[1].children[0].type, DetectedChapterType::scene);
  // 6 + 4 + 6 + 4 + 5: scenes are added to their chapter's count because that count leaves them
  // out.
  EXPECT_EQ(preview.totalWordCount(), 25);
  EXPECT_EQ(preview.metadata.title, QStringLiteral("The Harbor"));
  EXPECT_EQ(preview.metadata.author, QStringLiteral("Ann, Bob"));
  EXPECT_EQ(preview.flavorLabel, QStringLiteral("Markdown"));
  EXPECT_TRUE(preview.warnings.empty());
  // The display form flattens values to text: the author list is joined with a comma, and the
  // number and the boolean are spelled out. The JSON checked next keeps the list, number and
  // boolean as such, in the same key order.
  const OrderedTexts shown{{"title", "The Harbor"}, {"author", "Ann, Bob"}, {"year", "2024"}, {"draft", "true"}};
  EXPECT_EQ(preview.frontMatter, shown);
  EXPECT_EQ(preview.frontMatterJson,
            QStringLiteral(R"({"title":"The Harbor","author":["Ann","Bob"],"year":2024,"draft":true})"));

  // The quotes around the title belong to the front matter's syntax and must not show up in the
  // JSON, while the bracketed author list must come out as an array.
  const ImportPreview small = previewOf(MarkdownParser().parse(
      QByteArray("---\ntitle: \"The Harbor\"\nauthor: [Ann, Bob]\n---\n# One\n"), QStringLiteral("h.md")));
  EXPECT_EQ(small.frontMatterJson, QStringLiteral(R"({"title":"The Harbor","author":["Ann","Bob"]})"));
}

// Words are runs between white space, so markers that stay in the text count too. In the code cell
// case the opening fence, "# a comment", "## not a scene" and the closing fence give 1 + 3 + 4 + 1
// = 9. In the case without valid headings, "#tag", "#", "indented", "###", "deep", "#######" and
// "more" give 7.
TEST(MarkdownImport, SplittingAtHeadings) {
  // The line separator case splits its literal after \xA8 because a hex escape takes in as many
  // hex digits as follow, and the B of the next line is one. Joined together, the two would form a
  // different escape.
  struct Case {
    const char* name;
    const char* text;
    const char* outline;
    // In these cases the warning goes with a result of exactly one chapter titled like the file.
    // "# f" in f.md therefore warns although it is a heading, and so does a file with scenes only,
    // while a single "# Title ##" does not.
    bool noHeadingsWarning;
  } cases[] = {
      {"an empty file", "", "md_0 f [0]", true},
      {"text without headings", "Just some words.", "md_0 f [3]", true},
      {"only scenes", "## A\nx\n## B\ny", "md_0 f [0] {sc_0 A [1]; sc_1 B [1]}", true},
      {"the only heading repeats the file title", "# f\ntext", "md_0 f [1]", true},
      {"preamble and two chapters", "Preamble.\n# A\na\n# B\nb", "md_0 f [1]; md_1 A [1]; md_2 B [1]", false},
      {"white space before the first heading", " \n\t\n# A\na\n# B\nb", "md_0 A [1]; md_1 B [1]", false},
      {"consecutive headings keep the empty chapter", "# A\n# B\nb", "md_0 A [0]; md_1 B [1]", false},
      {"scene numbers restart in each chapter", "# A\nx y\n## S\nb\n## T\nc\n# B\n## U\nd",
       "md_0 A [2] {sc_0 S [1]; sc_1 T [1]}; md_1 B [0] {sc_0 U [1]}", false},
      {"not headings: no space, indented, deeper", "#tag\n  # indented\n### deep\n####### more", "md_0 f [7]", true},
      {"a tab after the marker", "#\tTabbed\nx", "md_0 Tabbed [1]", false},
      {"a closing run of # stays in the title", "# Title ##\nx", "md_0 Title ## [1]", false},
      {"a marker and white space only is an empty title", "#  \nx", "md_0  [1]", false},
      {"code cell comments start no chapter", "# A\n```{r}\n# a comment\n## not a scene\n```\n# B",
       "md_0 A [9]; md_1 B [0]", false},
      {"tilde fences, and a backtick line inside them", "# A\n~~~\n```\n# x\n~~~\n# B", "md_0 A [5]; md_1 B [0]",
       false},
      {"an unclosed fence runs to the end", "# A\n```\n# x\n# y", "md_0 A [5]", false},
      {"CR and CRLF line ends", "# A\r\na\r# B\r\nb\r\n", "md_0 A [1]; md_1 B [1]", false},
      {"a line separator ends the heading pattern",
       "# A\xE2\x80\xA8"
       "B\n# C",
       "md_0 f [3]; md_1 C [0]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportPreview preview = previewOf(MarkdownParser().parse(QByteArray(c.text), QStringLiteral("f.md")));
    EXPECT_EQ(outline(preview.chapters), c.outline);
    // Looks at the first warning only, after checking that there is one; calling front on an empty
    // list is undefined.
    const bool warned = !preview.warnings.empty() && preview.warnings.front().message == kNoHeadings;
    EXPECT_EQ(warned, c.noHeadingsWarning);
    // No case has front matter, so the title falls back to the file name even where a heading was
    // found. Author and front matter must be absent, not merely empty.
    EXPECT_EQ(preview.metadata.title, QStringLiteral("f"));
    EXPECT_FALSE(preview.metadata.author.has_value());
    EXPECT_FALSE(preview.frontMatter.has_value());
  }
}

TEST(MarkdownImport, ContentsKeepTheirMarkdownAndChaptersOnlyTheirOwnText) {
  const ImportPreview preview = previewOf(MarkdownParser().parse(
      QByteArray("# A\n\nText *A*.\n\n## S1\n\nText B.\n\n```\ncode\n```\n## S2\nText C.\n"), QStringLiteral("f.md")));
  // An assertion, since the next line indexes the list and would read past its end if no chapter
  // came back.
  ASSERT_EQ(preview.chapters.size(), 1u);
  const DetectedChapter& chapter = preview.chapters[0];
  EXPECT_EQ(chapter.content, QStringLiteral("Text *A*."));
  ASSERT_EQ(chapter.children.size(), 2u);
  // Blank lines inside the scene and both fence lines are kept; only the white space around the
  // whole text goes. Its count is 5: "Text", "B.", the two fences and "code".
  EXPECT_EQ(chapter.children[0].content, QStringLiteral("Text B.\n\n```\ncode\n```"));
  EXPECT_EQ(chapter.children[1].content, QStringLiteral("Text C."));
  // The chapter's own words only; the preview total counts each word once.
  EXPECT_EQ(chapter.wordCount, 2);
  EXPECT_EQ(preview.totalWordCount(), 2 + 5 + 2);
}

TEST(MarkdownImport, TheQuartoFixture) {
  const QByteArray bytes = fixture("survey_methods.qmd");
  // The same bytes are read under both extensions and must give the same result, so the .md name
  // does not hide Quarto content.
  for (const QString& name : {QStringLiteral("survey_methods.qmd"), QStringLiteral("survey_methods.md")}) {
    SCOPED_TRACE(name.toStdString());
    const ImportPreview preview = previewOf(MarkdownParser().parse(bytes, name));
    EXPECT_EQ(outline(preview.chapters), "md_0 Methods [31] {sc_0 Results [18]}");
    EXPECT_EQ(preview.flavorLabel, QStringLiteral("Quarto"));
    // Exactly one warning also means that the message about missing headings is not there.
    ASSERT_EQ(preview.warnings.size(), 1u);
    EXPECT_EQ(preview.warnings[0].message,
              QStringLiteral("Quarto elements detected: 1 fenced div(s), 2 code block(s), 3 cross-reference(s), "
                             "1 citation(s)"));
    EXPECT_EQ(preview.metadata.title, QStringLiteral("Harbor Survey Methods"));
  }
  // Quarto by its front matter's format only: no elements in the body, so no warning.
  const ImportPreview formatOnly = previewOf(MarkdownParser().parse(
      QByteArray("---\nformat:\n  html:\n    toc: true\n---\n# A\ntext"), QStringLiteral("a.md")));
  EXPECT_EQ(formatOnly.flavorLabel, QStringLiteral("Quarto"));
  EXPECT_TRUE(formatOnly.warnings.empty());
}

TEST(MarkdownImport, BadInputReadsWithoutFailing) {
  const MarkdownParser parser;
  ImportPreview preview = previewOf(parser.parse(fixture("broken_bytes.md"), QStringLiteral("broken_bytes.md")));
  ASSERT_EQ(preview.chapters.size(), 1u);
  // Not UTF-8 and without a mark: read as Windows-1252, and the preview says so.
  EXPECT_EQ(preview.chapters[0].title, QString::fromUtf8("Caf\u00e9 Ruin"));
  // U+0178 is what Windows-1252 gives for byte 9F. Latin-1 would give a control character there,
  // so this line also tells the two encodings apart.
  EXPECT_EQ(preview.chapters[0].content, QString::fromUtf8("The sign read \u00f0\u0178 half a smile."));
  // Searched for in the whole list, so the test does not depend on where among the warnings it
  // stands.
  EXPECT_NE(std::find(preview.warnings.begin(), preview.warnings.end(), windows1252Warning()), preview.warnings.end());

  preview = previewOf(parser.parse(fixture("windows_notes.md"), QStringLiteral("windows_notes.md")));
  EXPECT_EQ(outline(preview.chapters), "md_0 First [2] {sc_0 Part [2]}");
  EXPECT_EQ(preview.metadata.title, QStringLiteral("Windows Notes"));
  EXPECT_EQ(preview.metadata.author, QStringLiteral("Dana"));
  EXPECT_EQ(preview.frontMatterJson, QStringLiteral(R"({"title":"Windows Notes","author":"Dana"})"));

  // Never closed: the dashes and the keys are text of a first chapter.
  preview = previewOf(parser.parse(fixture("unclosed_front_matter.md"), QStringLiteral("unclosed_front_matter.md")));
  // The 6 words are "---", "title:", "Never", "closed", "author:" and "Nobody"; the heading after
  // them still starts a chapter.
  EXPECT_EQ(outline(preview.chapters), "md_0 unclosed_front_matter [6]; md_1 The Only Chapter [10]");
  EXPECT_EQ(preview.chapters[0].content, QStringLiteral("---\ntitle: Never closed\nauthor: Nobody"));
  EXPECT_FALSE(preview.frontMatter.has_value());
  EXPECT_EQ(preview.metadata.title, QStringLiteral("unclosed_front_matter"));

  // UTF-16 with its mark, as some editors save.
  QByteArray utf16("\xFF\xFE", 2);
  // Each ASCII character becomes its byte followed by a zero byte, the little-endian order that
  // the mark FF FE announces. This works for ASCII only, where the high byte is zero.
  for (const char c : QByteArray("---\ntitle: Wide\n---\n# One\ntext")) utf16 += QByteArray(1, c) + QByteArray(1, '\0');
  preview = previewOf(parser.parse(utf16, QStringLiteral("wide.md")));
  EXPECT_EQ(outline(preview.chapters), "md_0 One [1]");
  EXPECT_EQ(preview.metadata.title, QStringLiteral("Wide"));

  // A file name that is only an extension, and a front matter title that is not a text.
  preview = previewOf(parser.parse(QByteArray("---\ntitle: 1984\n---\nWords here."), QStringLiteral(".md")));
  // Taking the extension off ".md" would leave nothing, so the whole name serves as the title. The
  // number 1984 is not used as a title either, and the front matter is not counted: only "Words
  // here." gives the 2.
  EXPECT_EQ(outline(preview.chapters), "md_0 .md [2]");
  EXPECT_EQ(preview.metadata.title, QStringLiteral(".md"));
  EXPECT_EQ(preview.warnings.front().message, kNoHeadings);

  // A multi-megabyte line after a heading marker and white space.
  const QByteArray longLine = "#" + QByteArray(3'000'000, ' ') + "x\xE2\x80\xA8y";
  preview = previewOf(parser.parse(longLine, QStringLiteral("long.md")));
  ASSERT_EQ(preview.chapters.size(), 1u);
  // The title is the file's, which shows that the line was read as text and not as a heading.
  EXPECT_EQ(preview.chapters[0].title, QStringLiteral("long"));
}

// The files are handed over as 10, 9, 1 and must come out as 1, 9, 10. Plain text order would put
// 10 before 9.
TEST(MarkdownImport, SeveralFilesInNaturalOrder) {
  const ImportPreview preview = previewOf(MarkdownParser().parseMultiple({
      {fixture("10.md"), QStringLiteral("10.md")},
      {fixture("9.md"), QStringLiteral("9.md")},
      {fixture("1.md"), QStringLiteral("1.md")},
  }));
  // Ids are numbered after sorting, so md_0 is 1.md although it was passed last. The heading line
  // counts here as text: "#", "One", "The", "first" and "file." make 5.
  EXPECT_EQ(outline(preview.chapters), "md_0 1 [5]; md_1 9 [7]; md_2 10 [8]");
  EXPECT_EQ(preview.fileName, QStringLiteral("3 files"));
  ASSERT_EQ(preview.warnings.size(), 1u);
  EXPECT_EQ(preview.warnings[0].level, ImportWarningLevel::info);
  EXPECT_EQ(preview.warnings[0].message,
            QStringLiteral("3 file(s) imported as separate chapters, sorted by filename."));
  // Headings are not split, the front matter is dropped and line ends stay.
  EXPECT_EQ(preview.chapters[0].content, QStringLiteral("# One\n\nThe first file."));
  EXPECT_EQ(preview.chapters[1].content, QStringLiteral("The ninth file, its front matter dropped."));
  EXPECT_EQ(preview.chapters[2].content, QStringLiteral("The tenth file.\r\nIts lines keep their ends."));
  // 9.md has front matter, yet none of it is taken over for the joined preview, since it speaks
  // for one file only.
  EXPECT_EQ(preview.metadata, ImportMetadata{});
  EXPECT_FALSE(preview.frontMatterJson.has_value());
  EXPECT_EQ(preview.flavorLabel, QStringLiteral("Markdown"));

  const ImportPreview quarto = previewOf(MarkdownParser().parseMultiple(
      {{QByteArray("a"), QStringLiteral("a.md")}, {QByteArray(), QStringLiteral("b.qmd")}}));
  // One .qmd among the files is enough for the Quarto label, even when that file is empty. The
  // empty file still gets its chapter, with 0 words.
  EXPECT_EQ(quarto.flavorLabel, QStringLiteral("Quarto"));
  EXPECT_EQ(outline(quarto.chapters), "md_0 a [1]; md_1 b [0]");
}

// Digit runs compare by value, so 2 comes before 10 and 007 before 8. With equal values the run
// with fewer leading zeros comes first, as ch1 before ch01. Letters compare without case, and a
// name that is the start of another comes before it.
TEST(MarkdownImport, NaturalCompare) {
  struct Case {
    const char* first;
    const char* second;
  } ordered[] = {
      {"Chapter 2.md", "chapter 10.md"},
      {"ch1.md", "ch01.md"},
      {"1.md", "9.md"},
      {"9.md", "10.md"},
      {"a.md", "B.md"},
      {"part", "part 1"},
      {"x007.md", "x8.md"},
      // Runs past 64 bits compare as text: "1…" before "9".
      {"100000000000000000000.md", "9.md"},
      {"00000000000000000000000001.md", "2.md"},
  };
  for (const Case& c : ordered) {
    SCOPED_TRACE(std::string(c.first) + " < " + c.second);
    EXPECT_LT(MarkdownParser::naturalCompare(QString::fromUtf8(c.first), QString::fromUtf8(c.second)), 0);
    // The reversed call must give the opposite sign; a comparison that contradicts itself would
    // make a sort by it unreliable.
    EXPECT_GT(MarkdownParser::naturalCompare(QString::fromUtf8(c.second), QString::fromUtf8(c.first)), 0);
  }
  // Names that differ in case alone are equal, so the comparison itself sets no order between
  // them.
  EXPECT_EQ(MarkdownParser::naturalCompare(QStringLiteral("Notes.md"), QStringLiteral("notes.md")), 0);
}

// A picture or a program picked as a manuscript is refused with words the
// writer can act on, not read as Windows-1252 into a document of control
// characters; UTF-16 (with its mark) holds NUL bytes and still reads.
TEST(MarkdownParserTest, ABinaryFileIsRefusedByTheTextReaders) {
  // The length is given because the data holds zero bytes; without it the array would end at the
  // first one, after 8 of the 16 bytes.
  const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  const QString refused =
      QStringLiteral("The file is not a text file: it holds binary data, as a picture, a program or a word processor's "
                     "document does.");
  const ImportRead markdown = MarkdownParser().parse(png, QStringLiteral("cover.md"));
  ASSERT_FALSE(markdown.ok());
  EXPECT_EQ(markdown.error().message, refused);
  const ImportRead fountain = FountainParser().parse(png, QStringLiteral("cover.fountain"));
  ASSERT_FALSE(fountain.ok());
  EXPECT_EQ(fountain.error().message, refused);
  // One binary file refuses the whole set, though 1.md alone would read. The message starts with
  // the name of the file at fault, so the writer knows which one to take out.
  const ImportRead several =
      MarkdownParser().parseMultiple({{QByteArray("# One\ntext"), QStringLiteral("1.md")}, {png, QStringLiteral("2.md")}});
  ASSERT_FALSE(several.ok());
  EXPECT_TRUE(several.error().message.startsWith(QStringLiteral("2.md is not a text file")));

  QByteArray utf16("\xFF\xFE", 2);
  for (const char c : QByteArray("# One\ntext")) utf16 += QByteArray(1, c) + QByteArray(1, '\0');
  EXPECT_EQ(previewOf(MarkdownParser().parse(utf16, QStringLiteral("wide.md"))).chapters.size(), 1u);
  EXPECT_EQ(previewOf(FountainParser().parse(utf16, QStringLiteral("wide.fountain"))).chapters.size(), 1u);
  // High bytes alone do not make a file binary: this is Windows-1252 text with an accent and curly
  // quotes, and no error may come back for it.
  EXPECT_FALSE(importNotTextError(QByteArray("caf\xE9 \x93quoted\x94")).has_value());
}

}  // namespace
}  // namespace tellwick::importing
