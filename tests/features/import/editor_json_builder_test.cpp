/*
 * Compares the editor JSON built from formatted paragraphs and footnotes with whole expected
 * strings, then checks the way back from editor JSON to plain text. Two small helpers build the
 * input, and the last check feeds the builder's own output to the reader, so a change to the
 * format has to suit both directions.
 */
#include "features/import/data/parsers/editor_json_builder.h"

#include <gtest/gtest.h>

namespace tellwick::importing {
namespace {

// The flags are positional and go straight into FormattedRun, in the order in which the builder
// writes its spans. The text is read as UTF-8.
FormattedRun run(const char* text, bool bold = false, bool italic = false, bool underline = false,
                 bool strikethrough = false) {
  return {QString::fromUtf8(text), bold, italic, underline, strikethrough};
}

FormattedParagraph paragraph(std::vector<FormattedRun> runs, const char* type = "paragraph") {
  return {std::move(runs), QString::fromLatin1(type)};
}

// The comparison is on exact text, so key order and the lack of spaces count too. Paragraphs and
// footnotes share one id counter: after three paragraphs the footnote is import_node_3. Span ends
// are inclusive: in "x - y" the y is the fifth character, so its spans run from 4 to 4. Runs merge
// only when all their flags agree, so bold italic "ab" and bold "cd" give separate bold spans, 0
// to 1 and 2 to 3.
TEST(EditorJsonBuilder, ExactDocuments) {
  struct Case {
    const char* name;
    std::vector<FormattedParagraph> paragraphs;
    std::vector<FootnoteEntry> footnotes;
    const char* json;
  } cases[] = {
      {"nothing gives one empty paragraph",
       {},
       {},
       R"({"version":1,"nodes":[{"type":"paragraph","id":"import_node_0","text":{"text":"","spans":[]}}]})"},
      {"only footnotes",
       {},
       {{1, "First."}, {2, ""}},
       R"({"version":1,"nodes":[{"type":"footnote_def","id":"import_node_0","footnoteNumber":1,"bodyText":"First."},)"
       R"({"type":"footnote_def","id":"import_node_1","footnoteNumber":2,"bodyText":""}]})"},
      {"the footnote index follows three paragraphs",
       {paragraph({run("a")}), paragraph({}), paragraph({run(""), run("")}, "header2")},
       {{1, "Note."}},
       R"({"version":1,"nodes":[{"type":"paragraph","id":"import_node_0","text":{"text":"a","spans":[]}},)"
       R"({"type":"paragraph","id":"import_node_1","text":{"text":"","spans":[]}},)"
       R"({"type":"header2","id":"import_node_2","text":{"text":"","spans":[]}},)"
       R"({"type":"footnote_def","id":"import_node_3","footnoteNumber":1,"bodyText":"Note."}]})"},
      {"bold runs of one format merge",
       {paragraph({run("ab", true), run("cd", true)})},
       {},
       R"({"version":1,"nodes":[{"type":"paragraph","id":"import_node_0","text":{"text":"abcd","spans":[)"
       R"({"start":0,"end":3,"attribution":{"type":"bold"}}]}}]})"},
      {"bold italic then bold stay two runs",
       {paragraph({run("ab", true, true), run("cd", true)})},
       {},
       R"({"version":1,"nodes":[{"type":"paragraph","id":"import_node_0","text":{"text":"abcd","spans":[)"
       R"({"start":0,"end":1,"attribution":{"type":"bold"}},{"start":0,"end":1,"attribution":{"type":"italic"}},)"
       R"({"start":2,"end":3,"attribution":{"type":"bold"}}]}}]})"},
      {"a one-character span, every flag in its order, plain text between",
       {paragraph({run("x", false, false, true), run(" - "), run("y", true, true, true, true)})},
       {},
       R"({"version":1,"nodes":[{"type":"paragraph","id":"import_node_0","text":{"text":"x - y","spans":[)"
       R"({"start":0,"end":0,"attribution":{"type":"underline"}},{"start":4,"end":4,"attribution":{"type":"bold"}},)"
       R"({"start":4,"end":4,"attribution":{"type":"italic"}},{"start":4,"end":4,"attribution":{"type":"underline"}},)"
       R"({"start":4,"end":4,"attribution":{"type":"strikethrough"}}]}}]})"},
      {"an empty run between two bold runs still joins them",
       {paragraph({run("a", true), run("", true), run("b", true)})},
       {},
       R"({"version":1,"nodes":[{"type":"paragraph","id":"import_node_0","text":{"text":"ab","spans":[)"
       R"({"start":0,"end":1,"attribution":{"type":"bold"}}]}}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(editorJsonFromParagraphs(c.paragraphs, c.footnotes).toStdString(), std::string(c.json));
  }
}

TEST(EditorJsonBuilder, OffsetsCountUtf16UnitsAndLoneSurrogatesAreReplaced) {
  // A lone surrogate has no UTF-8 form, so it is appended as a QChar and the run is built
  // directly, not through the helper that decodes UTF-8.
  QString broken = QStringLiteral("a");
  broken += QChar(0xD800);
  // The emoji is one character but two UTF-16 units, hence a span from 0 to 1. The lone surrogate
  // comes out as U+FFFD.
  const QString json =
      editorJsonFromParagraphs({paragraph({run("\xF0\x9F\x98\x80", true)}), paragraph({FormattedRun{broken}})});
  EXPECT_EQ(json, QString::fromUtf8(R"({"version":1,"nodes":[{"type":"paragraph","id":"import_node_0","text":)"
                                    R"({"text":"😀","spans":[{"start":0,"end":1,"attribution":{"type":"bold"}}]}},)"
                                    R"({"type":"paragraph","id":"import_node_1","text":{"text":"a�","spans":[]}}]})"));
}

// Input that is not an object with a list of nodes comes back unchanged. Otherwise the expected
// texts fix how pieces are joined: a line break goes before a piece only once some text has been
// gathered. Thus empty, "a", empty gives "a" and one break: the first piece leaves nothing to
// break after, while the last still adds its break. An empty footnote body is no piece at all and
// adds no break.
TEST(EditorJsonBuilder, PlainTextBackOut) {
  struct Case {
    const char* name;
    const char* input;
    const char* text;
  } cases[] = {
      {"not JSON stays as it is", "Plain words\nfrom a file", "Plain words\nfrom a file"},
      {"JSON without nodes stays as it is", R"({"version":1})", R"({"version":1})"},
      {"nodes that are not a list", R"({"nodes":{}})", R"({"nodes":{}})"},
      {"a JSON list is not a document", R"([1,2])", R"([1,2])"},
      {"empty, a, empty", R"({"nodes":[{"text":{"text":""}},{"text":{"text":"a"}},{"text":{"text":""}}]})", "a\n"},
      {"plain text nodes, non-objects skipped", R"({"nodes":[{"text":"one"},5,{"text":"two"}]})", "one\ntwo"},
      {"a footnote body on its own line, an empty one adds nothing",
       R"({"nodes":[{"text":{"text":"Body"}},{"type":"footnote_def","bodyText":"Note"},{"bodyText":""}]})",
       "Body\nNote"},
      {"a missing or null text is an empty piece", R"({"nodes":[{"text":{"text":"x"}},{"text":{"text":null}}]})",
       "x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plainTextFromEditorJson(QString::fromUtf8(c.input)), QString::fromUtf8(c.text));
  }
  // The bold run and the plain run share a paragraph and must come back on one line; breaks come
  // from nodes, not from changes of format.
  const QString built = editorJsonFromParagraphs(
      {paragraph({run("One", true), run(" two")}), paragraph({run("Three")})}, {{1, "A note."}});
  EXPECT_EQ(plainTextFromEditorJson(built), QStringLiteral("One two\nThree\nA note."));
}

}  // namespace
}  // namespace tellwick::importing
