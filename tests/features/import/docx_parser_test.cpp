/*
 * Feeds DocxParser Word packages and compares what it gives back with expected values. The
 * packages are built in memory, loaded from embedded fixtures, converted by LibreOffice or written
 * by the program's own exporter. In the common path, lines of text become paragraph markup, then a
 * document part, then a ZIP, then an ImportPreview, which small helpers flatten into string lists
 * so that a mismatch prints readably. The helpers report a failure without stopping the test and
 * return an empty value, so tests that go on to index a result often assert its size first. Two
 * tests step outside this path: one measures memory in a forked child, the other calls the limit
 * message function directly.
 */
#include "features/import/data/parsers/docx_parser.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "features/export/domain/usecases/export_docx.h"
#include "features/import/data/parsers/editor_json_builder.h"
#include "features/import/data/parsers/import_limits.h"
#include "platform/json/json.h"
#include "platform/zip/zip_writer.h"
#include "support/outside_programs.h"
#include "support/test_support.h"
#include "support/zip_bomb.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with this macro, while Clang answers through __has_feature. The
// Clang question sits in a nested #if because a preprocessor without __has_feature could not parse
// it as part of the outer condition.
#define TELLWICK_DOCX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TELLWICK_DOCX_ASAN 1
#endif
#endif
#ifdef TELLWICK_DOCX_ASAN
// A constant rather than an #ifdef at the point of use, so the memory check in the ZIP bomb test
// is compiled in both kinds of build.
constexpr bool kDocxUnderAddressSanitizer = true;
#else
constexpr bool kDocxUnderAddressSanitizer = false;
#endif

namespace tellwick::importing {
namespace {

// The main WordprocessingML namespace. The document, footnote, endnote and comment parts written
// in these tests bind it to the prefix w.
const QString kDocxTestW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// Reads from Qt's resource system, hence the path starting with a colon. ASSERT macros need a
// function returning void, so a missing fixture is recorded with EXPECT and gives empty bytes.
QByteArray docxFixture(const QString& name) {
  QFile file(QStringLiteral(":/fixtures/docx/") + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return file.readAll();
}

using DocxParts = std::vector<std::pair<QString, QByteArray>>;

// Writes two entries of its own, then the extras in their given order; tests that count entries
// must add those two. The document bytes go in unchecked, so callers can pass cut-off XML or no
// XML at all.
QByteArray docxPackage(const QByteArray& documentXml, const DocxParts& extra = {}) {
  zip::ZipWriter writer;
  writer.addEntry("[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
  writer.addEntry("word/document.xml", documentXml);
  for (const auto& [name, data] : extra) writer.addEntry(name, data);
  auto bytes = writer.finish();
  EXPECT_TRUE(bytes.ok());
  return bytes.ok() ? *bytes : QByteArray();
}

QByteArray docxDocumentXml(const QString& body) {
  // The body is joined on after arg() has run, so a percent sign in it is not taken for a
  // placeholder. It is raw markup: text must already be escaped, as docxParagraphsXml does.
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"%1\"><w:body>").arg(kDocxTestW) +
          body + QStringLiteral("</w:body></w:document>"))
      .toUtf8();
}

// "# Title" is a Heading1 paragraph, "" an empty one, anything else body text.
QString docxParagraphsXml(const QStringList& lines) {
  QString body;
  for (const QString& line : lines) {
    // The blank after the # is part of the mark. "###" therefore stays body text and can serve as
    // a scene separator, while "# " alone gives a heading paragraph with no text.
    const bool heading = line.startsWith("# ");
    const QString text = heading ? line.mid(2) : line;
    body += "<w:p>";
    if (heading) body += "<w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>";
    // Without xml:space="preserve", the outer blanks of a line such as "  Part 3: Return " would
    // not be certain to reach the parser. An empty line gets a paragraph with no run in it.
    if (!text.isEmpty()) body += "<w:r><w:t xml:space=\"preserve\">" + text.toHtmlEscaped() + "</w:t></w:r>";
    body += "</w:p>";
  }
  return body;
}

// Unwraps two layers: the parse can fail with an error, or succeed and still hold no preview for a
// file it does not take. Tests that expect either outcome call parse() themselves.
ImportPreview docxPreview(const QByteArray& docx, DocxParser parser = DocxParser()) {
  auto result = parser.parse(docx, "story.docx");
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message.toStdString());
  EXPECT_TRUE(result.ok() && result->has_value());
  return result.ok() && result->has_value() ? **result : ImportPreview{};
}

// "id|title|type|words" per chapter.
QStringList docxOutline(const ImportPreview& p) {
  QStringList out;
  for (const DetectedChapter& c : p.chapters) {
    // The three-string arg() fills its places in one pass, so a placeholder-like "%2" in a title
    // is left alone. Any type other than scene is printed as "chapter".
    out << QStringLiteral("%1|%2|%3|%4")
               .arg(c.id, c.title, c.type == DetectedChapterType::scene ? "scene" : "chapter")
               .arg(c.wordCount);
  }
  return out;
}

// "type:text" per node of a chapter's document JSON, with "[b0-1]"-style spans.
QStringList docxNodes(const QString& content) {
  // Content that is not valid JSON is reported and gives an empty list. An empty content string
  // therefore has to be compared directly instead of through this helper.
  QStringList out;
  const auto json = parseJson(content);
  EXPECT_TRUE(json.ok()) << content.toStdString();
  if (!json.ok()) return out;
  for (const Json& node : (*json)["nodes"]) {
    QString line = QString::fromStdString(node["type"].get<std::string>()) + ':' +
                   QString::fromStdString(node["text"]["text"].get<std::string>());
    for (const Json& span : node["text"]["spans"]) {
      // Prints the first letter of the attribution's type and the offsets as stored. The stored
      // end is inclusive: "Apples fell all night.[b0-5]" marks the six letters of "Apples".
      line += QStringLiteral("[%1%2-%3]")
                  .arg(QString::fromStdString(span["attribution"]["type"].get<std::string>()).left(1))
                  .arg(span["start"].get<int>())
                  .arg(span["end"].get<int>());
    }
    out << line;
  }
  return out;
}

// Keeps the preview's order, so the tests also pin the order in which warnings are raised. Any
// level other than info is printed as "warning: ".
QStringList docxWarnings(const ImportPreview& p) {
  QStringList out;
  for (const ImportWarning& w : p.warnings) out << (w.level == ImportWarningLevel::info ? "info: " : "warning: ") + w.message;
  return out;
}

// Pins which rule splits a document. Two or more headings come first and beat chapter patterns in
// the text; a single heading does not split. Separator lines give scenes, and a text that nothing
// splits becomes one "Imported Document". Text ahead of the first heading becomes an "Untitled"
// ch_0.
TEST(DocxParser, ChapterDetectionInItsOrder) {
  // "Chapter 1 " is 10 characters, so this text is 80 long. It starts like a chapter title but
  // must count as body text because of its length.
  const QString long80 = "Chapter 1 " + QString(70, 'x');
  // The word counts show where a title went. "# One" above "a b" gives 2, as the heading has left
  // the text; "# Only" above "text here" gives 3, as an unsplit heading stays in it. Rejected
  // separators count as words too: "a", "**", "b", "- -", "c" make 6.
  struct Case {
    const char* name;
    QStringList paragraphs;
    QStringList expected;
  } cases[] = {
      {"two headings after leading text", {"lead", "# One", "a b", "# Two", "c"},
       {"ch_0|Untitled|chapter|1", "ch_1|One|chapter|2", "ch_2|Two|chapter|1"}},
      {"a single heading falls through", {"# Only", "text here"}, {"ch_0|Imported Document|chapter|3"}},
      {"an empty first paragraph still fills the group", {"", "# One", "a", "# Two", "b"},
       {"ch_0|Untitled|chapter|0", "ch_1|One|chapter|1", "ch_2|Two|chapter|1"}},
      {"a heading at the very end", {"# One", "a", "# Two"}, {"ch_0|One|chapter|1", "ch_1|Two|chapter|0"}},
      {"an empty heading is untitled", {"# One", "a", "# ", "b"}, {"ch_0|One|chapter|1", "ch_1|Untitled|chapter|1"}},
      {"chapter patterns",
       {"Prologue", "p", "Chapter 12", "a", "CHAPTER ONE", "b", "  Part 3: Return ", "c", "Introduction to the Reader",
        "d e"},
       {"ch_0|Prologue|chapter|1", "ch_1|Chapter 12|chapter|1", "ch_2|CHAPTER ONE|chapter|1",
        "ch_3|Part 3: Return|chapter|1", "ch_4|Introduction to the Reader|chapter|2"}},
      {"texts that are no chapter headings", {"Chapter", "a", "Chapters", "b", "Partly", "c", long80, "d"},
       {"ch_0|Imported Document|chapter|10"}},
      {"headings win over patterns", {"# One", "Chapter 1", "a", "# Two", "Chapter 2", "b"},
       {"ch_0|One|chapter|3", "ch_1|Two|chapter|3"}},
      {"separators split scenes", {"a", "* * *", "b", "---", "c"},
       {"sc_0|Scene 1|scene|1", "sc_1|Scene 2|scene|1", "sc_2|Scene 3|scene|1"}},
      {"separators at the start and twice add no empty scene", {"***", "a", "###", QString::fromUtf8("#\u00A0#\u00A0#"), "-----", "b"},
       {"sc_0|Scene 1|scene|1", "sc_1|Scene 2|scene|1"}},
      {"texts that are no separators", {"a", "**", "b", "- -", "c"}, {"ch_0|Imported Document|chapter|6"}},
      {"no paragraphs", {}, {"ch_0|Untitled|chapter|0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(docxOutline(docxPreview(docxPackage(docxDocumentXml(docxParagraphsXml(c.paragraphs))))), c.expected);
  }

  // With no split, the heading stays in the content as a header1 node, and the empty paragraph
  // between the two texts leaves no node.
  const ImportPreview single = docxPreview(docxPackage(docxDocumentXml(docxParagraphsXml({"# Only", "", "text here"}))));
  EXPECT_EQ(docxNodes(single.chapters[0].content), QStringList({"header1:Only", "paragraph:text here"}));
  const ImportPreview split = docxPreview(docxPackage(docxDocumentXml(docxParagraphsXml({"lead", "# One", "a", "# Two"}))));
  // Index 1 is the first headed chapter, because "lead" takes index 0 as the untitled one.
  EXPECT_EQ(docxNodes(split.chapters[1].content), QStringList({"paragraph:a"}));
  // A heading with nothing after it still gets one empty paragraph node, so its content is valid
  // JSON.
  EXPECT_EQ(docxNodes(split.chapters[2].content), QStringList({"paragraph:"}));
  // A body without paragraphs is different: the chapter exists, but its content is an empty string
  // and not a document with no nodes.
  EXPECT_EQ(docxPreview(docxPackage(docxDocumentXml(""))).chapters[0].content, QString());
  EXPECT_EQ(split.format, ImportFormat::docx);
  EXPECT_EQ(split.fileName, "story.docx");
}

// Covers markup that another writer might produce: other namespace prefixes, custom styles,
// content controls and a file that breaks off. The truncated document must still give a preview,
// with a warning instead of an error.
TEST(DocxParser, HandWrittenDocuments) {
  // Shared by the table's style case and by the two further parses of the same document after the
  // loop.
  const DocxParts styles{{"word/styles.xml", docxFixture("hand/style_ids_styles.xml")}};
  struct Case {
    const char* name;
    QString file;
    DocxParts extra;
    QStringList outline;
    // Nodes of the first chapter alone; the later chapters are checked through the outline, except
    // for the style document, whose second chapter is examined after the loop.
    QStringList firstNodes;
    QStringList warnings;
  } cases[] = {
      {"another prefix", "other_prefix.xml", {}, {"ch_0|The Orchard|chapter|4", "ch_1|The Press|chapter|3"},
       {"paragraph:Apples fell all night.[b0-5]"}, {}},
      {"the default namespace", "default_namespace.xml", {},
       {"ch_0|The Orchard|chapter|4", "ch_1|The Press|chapter|3"}, {"paragraph:Apples fell all night.[b0-5]"}, {}},
      {"style ids, names and outline levels", "style_ids.xml", styles,
       {"ch_0|custom one|chapter|13", "ch_1|outline 0|chapter|11"},
       {"header2:titre two", "header6:heading twelve", "header6:huge", "header3:outlined style",
        "paragraph:unnamed style", "paragraph:no digit", "header6:heading seven"},
       {}},
      {"content controls", "content_controls.xml", {}, {"ch_0|Imported Document|chapter|6"},
       {"paragraph:before", "paragraph:inside the control", "paragraph:nested control"}, {}},
      {"a document cut off in the middle", "truncated.xml", {}, {"ch_0|Imported Document|chapter|4"},
       {"paragraph:The first paragraph survived."},
       {"warning: The document could not be read to its end; only the text before the damage was imported."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportPreview p = docxPreview(docxPackage(docxFixture("hand/" + c.file), c.extra));
    EXPECT_EQ(docxOutline(p).join("; ").toStdString(), c.outline.join("; ").toStdString());
    ASSERT_FALSE(p.chapters.empty());
    EXPECT_EQ(docxNodes(p.chapters[0].content), c.firstNodes);
    EXPECT_EQ(docxWarnings(p), c.warnings);
  }

  const ImportPreview outlines = docxPreview(docxPackage(docxFixture("hand/style_ids.xml"), styles));
  // To judge by the paragraph texts, outline values count from zero: 0 opened this chapter, 5
  // gives header6, and 6 and 9 are past the last heading level and stay paragraphs.
  EXPECT_EQ(docxNodes(outlines.chapters[1].content),
            QStringList({"header6:outline 5", "paragraph:outline 6", "paragraph:outline 9",
                         "header4:outline under a plain style"}));
  // Needs a named parser, unlike the other tests, because headingStyleLevels() is read from the
  // object after parse() has run.
  DocxParser parser;
  ASSERT_TRUE(parser.parse(docxPackage(docxFixture("hand/style_ids.xml"), styles), "s.docx").ok());
  // The whole map is compared, so a style that wrongly gains a level fails here as well as one
  // that loses its own.
  EXPECT_EQ(parser.headingStyleLevels(), (QHash<QString, int>{{"Custom1", 1}, {"Outlined", 3}}));

  // Damage before any paragraph: one empty chapter, and the warning.
  const ImportPreview cut = docxPreview(docxPackage(docxDocumentXml("<w:p><w:r><w:t>never closed").left(40)));
  // The XML declaration takes 38 bytes, so the 40 bytes kept end two characters into the root
  // element's start tag and no paragraph was ever opened.
  EXPECT_EQ(docxOutline(cut), QStringList({"ch_0|Untitled|chapter|0"}));
  EXPECT_EQ(cut.warnings.size(), 1u);
}

// The notes, comments and skipped parts of a manuscript as a writer's
// package holds them, written here by hand.
TEST(DocxParser, FootnotesCommentsAndWhatIsNotBroughtIn) {
  const QString w = kDocxTestW;
  // Each comment id stands for one way of anchoring. 7 has its range inside one paragraph, 8 opens
  // in one paragraph and closes in the next, 9 has a reference mark without a range, and 10 is in
  // the comments part but nowhere in this body.
  const QString body =
      "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Prologue</w:t></w:r></w:p>"
      "<w:p><w:r><w:t xml:space=\"preserve\">The tide </w:t></w:r><w:commentRangeStart w:id=\"7\"/>"
      "<w:r><w:t>turned</w:t></w:r><w:commentRangeEnd w:id=\"7\"/><w:r><w:commentReference w:id=\"7\"/></w:r>"
      "<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:footnoteReference w:id=\"2\"/></w:r>"
      "<w:r><w:t xml:space=\"preserve\"> at </w:t></w:r><w:fldSimple w:instr=\"TIME\"><w:r><w:t>noon</w:t></w:r>"
      "</w:fldSimple><w:r><w:t>.</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Chapter One</w:t></w:r></w:p>"
      "<w:p><w:commentRangeStart w:id=\"8\"/><w:r><w:t>First line</w:t></w:r></w:p>"
      "<w:p><w:r><w:t>second line.</w:t></w:r><w:commentRangeEnd w:id=\"8\"/>"
      "<w:r><w:commentReference w:id=\"8\"/></w:r></w:p>"
      "<w:p><w:r><w:t>Only a mark</w:t></w:r><w:r><w:commentReference w:id=\"9\"/></w:r>"
      "<w:r><w:endnoteReference w:id=\"1\"/></w:r></w:p>";
  // The separator entry with id -1 is a drawing aid that Word keeps among the footnotes. Nothing
  // in the body refers to it, and it must not turn up as a note.
  const QByteArray footnotes =
      QStringLiteral("<w:footnotes xmlns:w=\"%1\"><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/>"
                     "</w:r></w:p></w:footnote><w:footnote w:id=\"2\"><w:p><w:r><w:t>Spring tide, see the almanac.</w:t>"
                     "</w:r></w:p></w:footnote></w:footnotes>")
          .arg(w)
          .toUtf8();
  const QByteArray endnotes = QStringLiteral("<w:endnotes xmlns:w=\"%1\"><w:endnote w:id=\"1\"><w:p><w:r><w:t>An end "
                                             "note.</w:t></w:r></w:p></w:endnote></w:endnotes>")
                                  .arg(w)
                                  .toUtf8();
  // Comment 9 has no author, which is why "Imported comment" is expected in the author's place
  // further down.
  const QByteArray comments =
      QStringLiteral("<w:comments xmlns:w=\"%1\"><w:comment w:id=\"7\" w:author=\"Edna\"><w:p><w:r><w:t>Which way?</w:t>"
                     "</w:r></w:p></w:comment><w:comment w:id=\"8\" w:author=\"Edna\"><w:p><w:r><w:t>Join these.</w:t>"
                     "</w:r></w:p></w:comment><w:comment w:id=\"9\"><w:p><w:r><w:t>Here.</w:t></w:r></w:p></w:comment>"
                     "<w:comment w:id=\"10\" w:author=\"Edna\"><w:p><w:r><w:t>Lost.</w:t></w:r></w:p></w:comment>"
                     "</w:comments>")
          .arg(w)
          .toUtf8();
  // The header, footer and image parts hold no real content. Their presence in the package is
  // enough for the warnings that count them.
  const ImportPreview preview = docxPreview(docxPackage(
      docxDocumentXml(body), {{"word/footnotes.xml", footnotes},
                              {"word/endnotes.xml", endnotes},
                              {"word/comments.xml", comments},
                              {"word/header1.xml", "<w:hdr/>"},
                              {"word/footer1.xml", "<w:ftr/>"},
                              {"word/footer2.xml", "<w:ftr/>"},
                              {"word/media/image1.png", "png"}}));
  ASSERT_EQ(preview.chapters.size(), 2u);
  EXPECT_EQ(preview.chapters[0].sectionType, QStringLiteral("prologue"));
  EXPECT_EQ(preview.chapters[1].sectionType, QStringLiteral("chapter"));

  // The note's mark stays where it stood; its body is a definition after the text.
  const auto nodes = parseJson(preview.chapters[0].content);
  ASSERT_TRUE(nodes.ok());
  // This is the node array of the first chapter, not its first node. It refers into the parsed
  // result above, which has to stay alive while it is used.
  const Json& first = (*nodes)["nodes"];
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0]["text"]["text"], "The tide turned[1] at noon.");
  EXPECT_EQ(first[1]["type"], "footnote_def");
  EXPECT_EQ(first[1]["footnoteNumber"], 1);
  EXPECT_EQ(first[1]["bodyText"], "Spring tide, see the almanac.");
  // Five words of text and five of the note. The mark "[1]" is attached to "turned" and adds none.
  EXPECT_EQ(preview.chapters[0].wordCount, 10);  // the note's words count too
  const auto later = parseJson(preview.chapters[1].content);
  ASSERT_TRUE(later.ok());
  // Numbering runs on across chapters and across both kinds of note: this endnote has id 1 in its
  // part but is the second reference in the text, so it shows as 2.
  EXPECT_EQ((*later)["nodes"][2]["text"]["text"], "Only a mark[2]");
  EXPECT_EQ((*later)["nodes"][3]["bodyText"], "An end note.");

  // Comments on their words; one over two paragraphs keeps the first; one
  // with only its mark takes the paragraph; one with neither is counted.
  EXPECT_EQ(preview.chapters[0].comments,
            (std::vector<ImportedComment>{{"import_node_0", 9, 15, "Which way?", "Edna"}}));
  // Node ids start again in each chapter. Unlike the span ends in the node JSON, a comment's end
  // is exclusive: "First line" is 0 to 10. Comment 9 covers its whole paragraph including the note
  // mark, 11 characters of "Only a mark" plus 3 of "[2]", hence 14.
  EXPECT_EQ(preview.chapters[1].comments,
            (std::vector<ImportedComment>{{"import_node_0", 0, 10, "Join these.", "Edna"},
                                          {"import_node_2", 0, 14, "Here.", "Imported comment"}}));
  // The comment counts add up to the four in the part: 7, 8 and 9 found their text, 10 did not.
  // The field's "noon" stays in the sentence and is still reported.
  EXPECT_EQ(docxWarnings(preview),
            QStringList({"info: 1 embedded image(s) found (images are not imported)",
                         "info: 1 page header(s) not imported", "info: 2 page footer(s) not imported",
                         "info: 1 field(s) (page numbers, dates, cross-references) kept as their shown text only",
                         "info: 3 comment(s) imported as comments on their text",
                         "info: 1 comment(s) not imported: the text they were attached to could not be found"}));
}

// An entity declared to come from outside the file is never fetched; the
// text it stood for is missing, and the preview says so.
TEST(DocxParser, AnOutsideEntityIsNamedAndTheEmptyResultIsDamage) {
  // The path names a file that commonly exists on Linux. If the entity were loaded there, its
  // content would appear as words, which the count of 0 below rules out.
  const QByteArray document = QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY secret SYSTEM "
                                             "\"file:///etc/hostname\">]><w:document xmlns:w=\"%1\"><w:body><w:p><w:r>"
                                             "<w:t>&secret;</w:t></w:r></w:p></w:body></w:document>")
                                  .arg(kDocxTestW)
                                  .toUtf8();
  const ImportPreview preview = docxPreview(docxPackage(document));
  ASSERT_EQ(preview.chapters.size(), 1u);
  EXPECT_EQ(preview.chapters[0].wordCount, 0);
  // Both warnings are expected, in this order: the first explains the missing text, the second
  // marks the result as incomplete.
  EXPECT_EQ(docxWarnings(preview),
            QStringList({"warning: The document refers to 1 entity reference(s) that point outside the file; they are "
                         "never loaded, so their text is missing.",
                         "warning: The document could not be read to its end; only the text before the damage was "
                         "imported."}));
}

// A 600 MiB document part in a package of about half a megabyte, read in a
// child process whose peak memory is measured there: refused within the
// 256 MiB entry limit, whether its headers admit its size or hide it.
TEST(DocxParser, AZipBombIsRefusedWithinItsLimitInMemory) {
  struct Case {
    const char* name;
    // The unpacked size written into the ZIP headers. 1000 understates the real 600 MiB, so that
    // case can be caught only by counting what actually comes out while unpacking.
    quint32 claimed;
  } cases[] = {{"its headers hide its size", 1000}, {"its headers admit it", quint32(600) << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray bomb = testing::zeroBomb(qint64(600) << 20, c.claimed, "word/document.xml");
    // Keeps the packed input small, so that the peak measured later says something about unpacking
    // and not about the input itself.
    ASSERT_LT(bomb.size(), 1 << 20);
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    // ru_maxrss is a high-water mark that does not fall again while a process lives. Measured in
    // the test process, it would include the peaks of earlier tests and of the other case.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(channel[0]);
      auto read = DocxParser().parse(bomb, QStringLiteral("bomb.docx"));
      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      // Two numbers go back to the parent: 1 if the parse failed with exactly the entry limit's
      // message, otherwise 0, and the peak in MiB. Comparing the message keeps some other failure
      // from passing as the refusal.
      const long answer[2] = {
          !read.ok() && read.error().message == QStringLiteral("A part of the file expands to more than 256 MB when unpacked.")
              ? 1L
              : 0L,
          usage.ru_maxrss / 1024};  // kilobytes on Linux
      // Two longs fit easily into a pipe's buffer, so the child can write and exit without waiting
      // for the parent to read.
      const bool sent = write(channel[1], answer, sizeof answer) == static_cast<ssize_t>(sizeof answer);
      // _exit skips exit handlers and the flushing of stdio buffers. A normal exit or return would
      // let the child repeat the parent's buffered output or carry on running tests.
      _exit(sent ? 0 : 1);
    }
    // The parent has to drop its own write end before reading. Otherwise a child that died without
    // answering would leave read() waiting for an end of file that cannot come.
    close(channel[1]);
    long answer[2] = {0, 0};
    const ssize_t got = ::read(channel[0], answer, sizeof answer);
    close(channel[0]);
    int status = 0;
    // The child is reaped before its answer is judged, so a short or missing answer does not leave
    // a zombie behind.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof answer));
    EXPECT_EQ(answer[0], 1L) << "refused at the entry limit";
    // AddressSanitizer's own shadow memory makes a peak of no meaning there.
    if (!kDocxUnderAddressSanitizer) {
      // The limit of 256 MiB may legitimately be reached before the refusal; the remaining 44 MiB
      // are room for the rest of the process.
      EXPECT_LT(answer[1], 300L) << "peak MiB of the import";
    }
    ::testing::Test::RecordProperty(c.claimed == 1000 ? "peakMiBHidden" : "peakMiBAdmitted", std::to_string(answer[1]));
  }
}

TEST(DocxParser, RunsTheirTextAndTheirFlags) {
  const ImportPreview p = docxPreview(docxPackage(docxFixture("hand/runs.xml")));
  ASSERT_EQ(p.chapters.size(), 1u);
  // Offsets count from 0 in the joined text of the runs: "b" is at 2, "i" at 3, "u" at 4, "s" at 7
  // and "link" at 8 to 11. The other letters, such as the first "b" and the second "u", must carry
  // no span.
  EXPECT_EQ(docxNodes(p.chapters[0].content),
            QStringList({QString::fromUtf8("paragraph:b0biuu0slink[b2-2][i3-3][u4-4][s7-7][i8-11]"),
                         QString::fromUtf8("paragraph:a\tb\nc\u00AD\u2011 "),
                         QString::fromUtf8("paragraph:\uF04A\U0001F600")}));
}

// A table becomes one paragraph node holding a pipe table, its first row serving as the header
// row, and an info warning gives the number converted.
TEST(DocxParser, TablesBecomePipeTables) {
  const QString twoByTwo =
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc></w:tr>"
      "<w:tr><w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>d</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
  const ImportPreview one = docxPreview(docxPackage(docxDocumentXml(twoByTwo)));
  // The pipes and dashes count as words: three lines of five blank-separated pieces each, "| a | b
  // |" being the first, make 15.
  EXPECT_EQ(docxOutline(one), QStringList({"ch_0|Imported Document|chapter|15"}));
  EXPECT_EQ(docxNodes(one.chapters[0].content), QStringList({"paragraph:| a | b |\n| --- | --- |\n| c | d |"}));
  EXPECT_EQ(docxWarnings(one), QStringList({"info: 1 table(s) converted to formatted table(s)"}));

  // A table without rows still counts; a nested table's text is read once, in its cell.
  const ImportPreview three = docxPreview(docxPackage(docxFixture("hand/tables.xml")));
  // A pipe inside a cell is escaped so that it does not end the cell, several paragraphs in a cell
  // are joined with blanks, and the short last row is filled up with an empty cell.
  EXPECT_EQ(docxNodes(three.chapters[0].content),
            QStringList({"paragraph:| a | b |\n| --- | --- |\n| c | d |",
                         "paragraph:| outer inner one inner two | x\\|y z |\n| --- | --- |\n| last |  |"}));
  EXPECT_EQ(docxWarnings(three), QStringList({"info: 3 table(s) converted to formatted table(s)"}));

  // Images are counted in subfolders of word/media as well, and their warning comes ahead of the
  // one about tables.
  const ImportPreview media = docxPreview(docxPackage(
      docxDocumentXml(twoByTwo),
      {{"word/media/image1.png", "1"}, {"word/media/image2.jpeg", "2"}, {"word/media/deep/image3.gif", "3"}}));
  EXPECT_EQ(docxWarnings(media), QStringList({"info: 3 embedded image(s) found (images are not imported)",
                                          "info: 1 table(s) converted to formatted table(s)"}));
}

// Title and author come from the package's core properties part. A property that is absent stays
// unset instead of becoming an empty string.
TEST(DocxParser, CorePropertiesGiveTheMetadata) {
  const QByteArray core =
      "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>The Tide</dc:title><dc:creator>Ana Ruiz</dc:creator>"
      "</cp:coreProperties>";
  const ImportPreview p = docxPreview(docxPackage(docxDocumentXml(docxParagraphsXml({"a"})), {{"docProps/core.xml", core}}));
  EXPECT_EQ(p.metadata.title, "The Tide");
  EXPECT_EQ(p.metadata.author, "Ana Ruiz");
  EXPECT_EQ(p.metadata.description, std::nullopt);
  // Cutting five bytes breaks the closing tag, after title and author have been read in full. Even
  // so, the metadata must come out wholly empty, and without a warning, since the manuscript
  // itself is intact.
  const ImportPreview broken =
      docxPreview(docxPackage(docxDocumentXml(docxParagraphsXml({"a"})), {{"docProps/core.xml", core.left(core.size() - 5)}}));
  EXPECT_EQ(broken.metadata, ImportMetadata{});
  EXPECT_TRUE(broken.warnings.empty());
}

// These files give a successful result with no preview in it, which is a different answer from the
// errors expected for exceeded limits.
TEST(DocxParser, FilesThatAreNoReadablePackageGiveNone) {
  const QByteArray document = docxDocumentXml(docxParagraphsXml({"a"}));
  zip::ZipWriter noDocument;
  // Differs from the expected entry name by its capital D alone, so entry names must be matched by
  // case. docxPackage cannot be used here because it adds word/document.xml itself.
  noDocument.addEntry("word/Document.xml", document);
  struct Case {
    const char* name;
    // The first case begins with the letters "PK" as a ZIP does, so those two bytes must not be
    // enough. The last holds a readable document, and the EncryptedPackage entry beside it still
    // decides.
    QByteArray bytes;
  } cases[] = {
      {"not a ZIP", "PK but not really an archive"},
      {"no word/document.xml", *noDocument.finish()},
      {"an EncryptedPackage entry", docxPackage(document, {{"EncryptedPackage", "x"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = DocxParser().parse(c.bytes, "x.docx");
    ASSERT_TRUE(result.ok());
    EXPECT_FALSE(result->has_value());
  }
}

// Each case exceeds one limit and must fail with that limit's own text, which names the configured
// value.
TEST(DocxParser, LimitsAreReaderErrorsWithTheirTexts) {
  QString entities = "<!ENTITY l0 \"lol\">";
  // Each entity refers ten times to the one before it, so l9 stands for a thousand million copies
  // of "lol". The text is tiny as written and must be stopped during expansion.
  for (int i = 1; i <= 9; ++i) entities += QString("<!ENTITY l%1 \"%2\">").arg(i).arg(QString("&l%1;").arg(i - 1).repeated(10));
  const QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE w:document [" + entities.toUtf8() +
                            "]><w:document xmlns:w=\"" + kDocxTestW.toUtf8() +
                            "\"><w:body><w:p><w:r><w:t>&l9;</w:t></w:r></w:p></w:body></w:document>";
  // Each repeat opens two elements, so 5000 repeats nest 10,000 deep. The tags are properly
  // closed, which leaves depth as the one thing to object to.
  const QByteArray deep = docxDocumentXml(QString("<w:sdt><w:sdtContent>").repeated(5000) + "<w:p/>" +
                                      QString("</w:sdtContent></w:sdt>").repeated(5000));
  // 3 MiB of blanks: over a 1 MiB entry limit when alone, under a 4 MiB one, and over a 5 MiB
  // archive limit when two parts hold it. After the document's closing tag, blanks are still
  // well-formed XML.
  const QByteArray big(3 << 20, ' ');
  struct Case {
    const char* name;
    QByteArray docx;
    // As the cases show, the values are the largest entry, the largest total and the number of
    // entries. The last case has four entries, two of them from docxPackage, against a limit of 2.
    zip::ZipLimits limits;
    QString expected;
  } cases[] = {
      {"nested entities", docxPackage(laughs), {}, "The XML defines entities that expand past the reader's limit."},
      {"10,000 levels", docxPackage(deep), {}, "The XML nests elements more than 512 levels deep."},
      {"a part past the entry limit", docxPackage(big), {1 << 20, 8 << 20, 100},
       "A part of the file expands to more than 1 MB when unpacked."},
      {"parts past the archive limit", docxPackage(docxDocumentXml("") + big, {{"word/styles.xml", big}}),
       {4 << 20, 5 << 20, 100}, "The file expands to more than 5 MB when unpacked."},
      {"too many entries", docxPackage(docxDocumentXml(""), {{"a", ""}, {"b", ""}}), {1 << 20, 1 << 20, 2},
       "The file holds more than 2 packed files."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = DocxParser(c.limits).parse(c.docx, "x.docx");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, c.expected);
  }
  // Checks the default archive limit through the message function alone, which spares the test
  // from building a package that unpacks past 512 MB.
  const auto defaults = importLimitError(
      zip::ZipReadFailure{zip::ZipReadError::limitReached, "word/document.xml", zip::ZipLimit::archiveSize}, {});
  EXPECT_EQ(defaults->message, "The file expands to more than 512 MB when unpacked.");
}

// LibreOffice's own text export of the same file, beside ours.
class DocxFromLibreOffice : public testing::TempDirTest {};

// Reduces both texts to their sequence of words. simplified() turns line breaks and runs of blanks
// into single blanks, but a byte order mark is not whitespace to it and has to be removed
// separately.
QString docxNormalised(QString text) {
  text.remove(QChar(0xFEFF));
  return text.simplified();
}

TEST_F(DocxFromLibreOffice, ChapterTextsMatchItsPlainTextExport) {
  struct Case {
    const char* file;
    QStringList outline;
  } cases[] = {
      {"lighthouse_chapters.docx",
       {"ch_0|Untitled|chapter|11", "ch_1|The Lamp Room|chapter|53", "ch_2|The Supply Boat|chapter|41",
        "ch_3|Winter|chapter|13"}},
      {"ledger_patterns.docx",
       {"ch_0|Prologue|chapter|10", "ch_1|Chapter 1|chapter|13", "ch_2|Part Two: The Debts|chapter|13",
        "ch_3|Chapter Three|chapter|10"}},
      {"harbour_scenes.docx", {"sc_0|Scene 1|scene|19", "sc_1|Scene 2|scene|21", "sc_2|Scene 3|scene|12"}},
  };
  QStringList files;
  for (const Case& c : cases) {
    // The fixtures are compiled into the test binary, where an outside program cannot open them.
    // Each copy is flushed and closed when its QFile goes out of scope, before the conversion
    // starts.
    QFile out(path(c.file));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(docxFixture(c.file));
    files << out.fileName();
  }
  ASSERT_TRUE(testing::convertWithLibreOffice(files, "txt", path("txt")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ImportPreview p = docxPreview(docxFixture(c.file));
    EXPECT_EQ(docxOutline(p).join("; ").toStdString(), c.outline.join("; ").toStdString());
    QString ours;
    for (const DetectedChapter& chapter : p.chapters) {
      // Differences, each with its reason: a heading titles its chapter
      // instead of standing in its text; separators are dropped between
      // scenes; a table is a pipe table where LibreOffice writes one cell a line.
      if (chapter.id != "ch_0" || chapter.title != "Untitled") {
        // Scene titles such as "Scene 1" are made up by the parser and do not occur in
        // LibreOffice's text, so they are left out, like the "Untitled" of leading text.
        if (chapter.type == DetectedChapterType::chapter) ours += chapter.title + '\n';
      }
      ours += plainTextFromEditorJson(chapter.content) + '\n';
    }
    // For a two-column table, "| --- | --- |" loses both "| --- " pieces and then its last pipe,
    // so the line vanishes; the other rows keep just their cell texts.
    ours.remove(QRegularExpression("\\| --- ")).remove('|');
    QFile theirs(QDir(path("txt")).filePath(QString(c.file).replace(".docx", ".txt")));
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(theirs.readAll());
    // Our side has lost its scene separators, so they are removed here too. The multiline option
    // lets the anchors match at line ends, which limits this to lines made up of the separator
    // alone.
    text.remove(QRegularExpression("^\\* \\* \\*$", QRegularExpression::MultilineOption));
    EXPECT_EQ(docxNormalised(ours), docxNormalised(text));
  }
  EXPECT_EQ(docxPreview(docxFixture("lighthouse_chapters.docx")).metadata.title, "The Lighthouse Keeper");
  EXPECT_EQ(docxPreview(docxFixture("lighthouse_chapters.docx")).metadata.author, "Mara Quill");
}

// A document of our own with a footnote, an editor's comment and a paragraph
// in LibreOffice's "Quotations" style, written as flat OpenDocument here and
// turned into a Word package by LibreOffice.
TEST_F(DocxFromLibreOffice, ItsFootnotesAndCommentsAreRead) {
  QFile source(path("notes.fodt"));
  ASSERT_TRUE(source.open(QIODevice::WriteOnly));
  // The annotation and its end mark enclose "turned", and the note follows the full stop. Line
  // breaks within a paragraph count as blanks in OpenDocument, so the note's text is expected on
  // one line.
  source.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>
<text:h text:outline-level="1">Prologue</text:h>
<text:p>The tide <office:annotation office:name="c1"><dc:creator>Edna</dc:creator><text:p>Which way?</text:p>
</office:annotation>turned<office:annotation-end office:name="c1"/> at dusk.<text:note text:id="n1"
 text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>Spring tide, see the
 almanac.</text:p></text:note-body></text:note></text:p>
<text:h text:outline-level="1">The Keeper</text:h>
<text:p>Mara climbed the stair.</text:p>
<text:p text:style-name="Quotations">Keep the light, and the light keeps you.</text:p>
</office:text></office:body></office:document>)");
  // The file object stays in scope during the conversion, so it has to be closed here for
  // LibreOffice to see the complete text.
  source.close();
  ASSERT_TRUE(testing::convertWithLibreOffice({source.fileName()}, "docx", path("docx")));
  QFile converted(QDir(path("docx")).filePath("notes.docx"));
  ASSERT_TRUE(converted.open(QIODevice::ReadOnly));
  const ImportPreview preview = docxPreview(converted.readAll());
  // Each count is the sum of two nodes: 5 words of text plus 5 of the note, then 4 words of the
  // plain paragraph plus 8 of the quotation.
  EXPECT_EQ(docxOutline(preview), QStringList({"ch_0|Prologue|chapter|10", "ch_1|The Keeper|chapter|12"}));
  ASSERT_EQ(preview.chapters.size(), 2u);
  const auto nodes = parseJson(preview.chapters[0].content);
  ASSERT_TRUE(nodes.ok());
  ASSERT_EQ((*nodes)["nodes"].size(), 2u);
  EXPECT_EQ((*nodes)["nodes"][0]["text"]["text"], "The tide turned at dusk.[1]");
  EXPECT_EQ((*nodes)["nodes"][1]["type"], "footnote_def");
  EXPECT_EQ((*nodes)["nodes"][1]["bodyText"], "Spring tide, see the almanac.");
  EXPECT_EQ(preview.chapters[0].comments,
            (std::vector<ImportedComment>{{"import_node_0", 9, 15, "Which way?", "Edna"}}));
  // The quotation keeps its kind: a block quote, the paragraph before it plain.
  const auto keeper = parseJson(preview.chapters[1].content);
  ASSERT_TRUE(keeper.ok());
  ASSERT_EQ((*keeper)["nodes"].size(), 2u);
  EXPECT_EQ((*keeper)["nodes"][0]["type"], "paragraph");
  EXPECT_EQ((*keeper)["nodes"][1]["type"], "blockquote");
  EXPECT_EQ((*keeper)["nodes"][1]["text"]["text"], "Keep the light, and the light keeps you.");
}

// A round trip: what the program's Word exporter writes must come back through the parser with the
// same chapters, subheadings and character styles.
TEST(DocxParser, OurOwnWordExportReadsBack) {
  using T = exporting::ExportBlockType;
  using I = exporting::InlineStyle;
  // Fills in the block arguments that do not matter here. The spans are taken by value and moved
  // on, so the calls below can pass temporary lists.
  auto block = [](T type, const QString& text, std::vector<exporting::InlineSpan> spans = {}) {
    return exporting::ExportBlock(type, text, Json::object(), std::nullopt, std::move(spans));
  };
  const std::vector<exporting::ExportBlock> blocks{
      block(T::heading1, "The Crossing"),
      block(T::paragraph, "Bold then italic, underlined and struck.",
            {exporting::InlineSpan(0, 4, I::bold), exporting::InlineSpan(10, 16, I::italic),
             exporting::InlineSpan(18, 28, I::underline), exporting::InlineSpan(33, 39, I::strikethrough)}),
      block(T::heading2, "At sea"),
      block(T::paragraph, "Plain water."),
      block(T::heading1, "The Shore"),
      block(T::paragraph, "Sand."),
  };
  exporting::DocxExportOptions options;
  options.preset = *exporting::getPresetById(QStringLiteral("prose_manuscript_us"));
  options.title = "The Tide";
  // The text is expected back with an italic span at 10 to 15, so italics must be written as
  // italics and not as underlining.
  options.italicsAsUnderline = false;
  const auto docx = exporting::ExportDocx().exportFromBlocks(blocks, options);
  ASSERT_TRUE(docx.ok());
  const ImportPreview p = docxPreview(*docx);
  // The chapter titles carry the style "Heading1" named "heading 1": detection by headings.
  QStringList titles;
  for (const DetectedChapter& c : p.chapters) titles << c.title;
  // Only the last two titles are compared, so anything the exporter places ahead of the first
  // chapter does not affect the result. The chapters below are picked from the end for the same
  // reason.
  EXPECT_EQ(titles.mid(titles.size() - 2), QStringList({"The Crossing", "The Shore"}));
  const QStringList crossing = docxNodes(p.chapters[p.chapters.size() - 2].content);
  // The exporter's span ends are exclusive and the editor's inclusive, so bold 0 to 4 comes back
  // as 0 to 3. The second-level heading opens no chapter and remains a node inside this one.
  EXPECT_EQ(crossing, QStringList({"paragraph:Bold then italic, underlined and struck.[b0-3][i10-15][u18-27][s33-38]",
                                   "header2:At sea", "paragraph:Plain water."}));
  EXPECT_EQ(docxNodes(p.chapters.back().content), QStringList({"paragraph:Sand."}));
  // The export writes no core properties.
  EXPECT_EQ(p.metadata, ImportMetadata{});
}

}  // namespace
}  // namespace tellwick::importing
