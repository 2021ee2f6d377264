/*
 * Feeds small JSON documents to DocumentSerializer and compares the Markdown it writes, covering
 * inline markers, lists, tables, fenced blocks, footnotes and malformed input. The helpers at the
 * top build nodes and spans, and markdownDoc wraps them into the versioned document that
 * toMarkdown parses. Two further tests look at the output from outside: one reads Markdown in and
 * writes it back, the other passes it to the cmark-gfm program when that is installed.
 */
#include <gmock/gmock.h>

#include <QProcess>
#include <QStandardPaths>

#include "features/documents/domain/usecases/document_serialization.h"
#include "platform/json/json.h"

namespace tellwick::editor {
namespace {

std::string markdownDoc(const Json& nodes) { return dumpJson(Json{{"version", 1}, {"nodes", nodes}}); }

// A vector, not a Json: a braced Json of one span is the span itself with one
// compiler and a list of it with another.
Json markdownPara(const std::string& type, const std::string& text, const std::vector<Json>& spans = {}) {
  return Json{{"type", type}, {"id", "n"}, {"text", {{"text", text}, {"spans", Json(spans)}}}};
}

// Both offsets are inclusive: 0 to 4 covers the five letters of "Hello", and 0 to 0 covers one
// character.
Json markdownSpan(int start, int end, const Json& attribution) {
  return Json{{"start", start}, {"end", end}, {"attribution", attribution}};
}

const Json kBold = {{"type", "bold"}};
const Json kItalic = {{"type", "italic"}};

// Blocks are joined by a blank line, but neighbouring list items by a single newline, even when
// the list kind changes. Footnote definitions are moved behind the other blocks, so a paragraph
// stored after one still comes before it in the output. A definition is labelled by its number, or
// by its id when no number is stored.
TEST(DocumentMarkdownWriter, NodesAndInlineMarkersAsTheyStand) {
  // The type and id go into the inline marker and the covered text becomes its label, giving
  // {@character kara_voss|Kara}.
  const Json kara = {{"type", "entity_ref"}, {"entityType", "character"}, {"entityId", "kara_voss"}};
  struct Case {
    const char* name;
    std::vector<Json> nodes;  // a vector for the reason above
    // When true, entity markers are reduced to their visible names; when false, they are written
    // out in full.
    bool strip;
    // Stored text has *, _, `, ~ and the backslash escaped, while <, >, #, | and square brackets
    // pass through unchanged. The expected strings double each backslash once more for C++.
    QString markdown;
  };
  // Spans open at their start and close after their end without being re-nested: bold 0 to 2 and
  // italic 1 to 3 over "abcd" give **a*bc**d*. Spans ending together close in reverse order of
  // opening. In custom blocks, fields keep their stored order, empty ones are left out, and keys
  // become labels: hitPoints turns into "Hit points" and ac into "AC".
  const std::vector<Case> cases = {
      {"heading and paragraph", {markdownPara("header2", "Intro"), markdownPara("paragraph", "Hello")}, false,
       "## Intro\n\nHello"},
      {"all heading levels", {markdownPara("header1", "A"), markdownPara("header6", "F")}, false, "# A\n\n###### F"},
      {"bold first word", {markdownPara("paragraph", "Hello world", {markdownSpan(0, 4, kBold)})}, false,
       "**Hello** world"},
      {"bold and italic close in reverse",
       {markdownPara("paragraph", "Hi there", {markdownSpan(0, 1, kBold), markdownSpan(0, 1, kItalic)})}, false,
       "***Hi*** there"},
      {"overlapping spans are not re-nested",
       {markdownPara("paragraph", "abcd", {markdownSpan(0, 2, kBold), markdownSpan(1, 3, kItalic)})}, false,
       "**a*bc**d*"},
      {"strike and underline",
       {markdownPara("paragraph", "ab",
                     {markdownSpan(0, 0, {{"type", "strikethrough"}}), markdownSpan(1, 1, {{"type", "underline"}})})},
       false, "~~a~~<u>b</u>"},
      {"link", {markdownPara("paragraph", "see here", {markdownSpan(4, 7, {{"type", "link"}, {"url", "https://x.org"}})})},
       false, "see [here](https://x.org)"},
      {"entity kept", {markdownPara("paragraph", "Meet Kara", {markdownSpan(5, 8, kara)})}, false,
       "Meet {@character kara_voss|Kara}"},
      {"entity stripped", {markdownPara("paragraph", "Meet Kara", {markdownSpan(5, 8, kara)})}, true, "Meet Kara"},
      {"lists and quote",
       {markdownPara("unorderedListItem", "Milk"), markdownPara("orderedListItem", "One"),
        markdownPara("orderedListItem", "Two"), markdownPara("blockquote", "Said"),
        Json{{"type", "hr"}, {"id", "h"}},
        Json{{"type", "taskListItem"}, {"checked", true}, {"text", {{"text", "Done"}}}},
        Json{{"type", "taskListItem"}, {"checked", "yes"}, {"text", "Open"}}},
       false, "- Milk\n1. One\n1. Two\n\n> Said\n\n---\n\n- [x] Done\n- [ ] Open"},
      // Emphasis and markup characters the writer typed stay text for a reader.
      {"emphasis characters escaped", {markdownPara("paragraph", "a*b_c `d` ~e~ <f> \\ # | [g]")}, false,
       "a\\*b\\_c \\`d\\` \\~e\\~ <f> \\\\ # | [g]"},
      {"legacy markers in stored text become their names",
       {markdownPara("paragraph", "Meet {@npc kara_voss|Kara} at {@location harbor}.")}, true, "Meet Kara at harbor."},
      {"empty blocks give empty lines, trimmed at the ends",
       {Json{{"type", "stat_block"}, {"id", "s"}}, markdownPara("paragraph", "Mid"),
        Json{{"type", "callout_box"}, {"text", "Note *this*"}}, Json{{"type", "stat_block"}}},
       false, "Mid\n\nNote \\*this\\*"},
      {"custom blocks as readable lines in stored order",
       {Json{{"type", "dual_dialogue"}, {"id", "d"}, {"character1", "ANNA"}, {"dialogue1", "Left."},
             {"character2", "BEN"}, {"dialogue2", "Right."}},
        Json{{"type", "stat_block"},
             {"fields", {{"name", "Goblin"}, {"hitPoints", 7}, {"notes", ""}, {"ac", "13"}, {"type", "humanoid"}}}},
        Json{{"type", "random_table"}, {"title", "Loot"}, {"rows", {{{"roll", "1"}, {"result", "A {@item gem|Gem}"}}}}}},
       true,
       "- **Character 1:** ANNA\n- **Dialogue 1:** Left.\n- **Character 2:** BEN\n- **Dialogue 2:** Right.\n\n"
       "- **Name:** Goblin\n- **Hit points:** 7\n- **AC:** 13\n- **Type:** humanoid\n\n- **Title:** Loot\n- 1 | A Gem"},
      {"footnotes at the end with their references",
       {markdownPara("paragraph", "One two",
                     {markdownSpan(0, 2, {{"type", "footnote"}, {"footnoteId", "f1"}, {"footnoteNumber", 1}}),
                      markdownSpan(4, 6, {{"type", "footnote"}, {"footnoteId", "f2"}, {"footnoteNumber", 2}})}),
        Json{{"type", "footnote_def"}, {"footnoteNumber", 1}, {"bodyText", "First."}},
        markdownPara("paragraph", "After"),
        Json{{"type", "footnote_def"}, {"footnoteId", "old"}, {"content", "Second."}}},
       false, "One[^1] two[^2]\n\nAfter\n\n[^1]: First.\n[^old]: Second."},
      {"elements that are not objects are skipped", {1, nullptr, "x", markdownPara("paragraph", "Kept")}, false,
       "Kept"},
  };
  for (const Case& c : cases) {
    // Both sides are converted to std::string so that a failure prints readable text. EXPECT lets
    // the remaining rows run after a mismatch.
    EXPECT_EQ(DocumentSerializer::toMarkdown(markdownDoc(Json(c.nodes)), c.strip).toStdString(), c.markdown.toStdString())
        << c.name;
  }
}

TEST(DocumentMarkdownWriter, TablesDivsAndCodeBlocks) {
  // The rows mix valid and odd input: the bare 7 is skipped, the number 31 is written as text, and
  // the object without cells becomes an empty row, "|  |".
  const Json table = {{"type", "table"},
                      {"rows", {{{"cells", {"Name", "Age"}}}, 7, {{"cells", {"Kara", 31}}}, Json::object()}},
                      {"alignments", {"left", "center"}},
                      {"hasHeader", true}};
  EXPECT_EQ(DocumentSerializer::tableJsonToGfm(table), "| Name | Age |\n| :--- | :---: |\n| Kara | 31 |\n|  |");
  Json noHeader = table;
  // Only a real boolean counts: the string "true" is not accepted as a header flag, so the
  // delimiter row disappears and the alignments with it.
  noHeader["hasHeader"] = "true";
  EXPECT_EQ(DocumentSerializer::tableJsonToGfm(noHeader), "| Name | Age |\n| Kara | 31 |\n|  |");
  // A table without rows gives an empty string, not a lone delimiter row.
  EXPECT_EQ(DocumentSerializer::tableJsonToGfm(Json{{"type", "table"}}), "");

  EXPECT_EQ(DocumentSerializer::fencedDivJsonToMarkdown(
                Json{{"type", "quarto_fenced_div"}, {"classes", {"callout-note"}}, {"innerContent", "Note"}}),
            "::: {.callout-note}\nNote\n:::");
  // The colon count may be stored as text, so "4" gives four colons. The id attribute becomes #x
  // while title stays a quoted pair, and the newline already ending the content is not doubled
  // before the closing fence.
  EXPECT_EQ(DocumentSerializer::fencedDivJsonToMarkdown(Json{{"classes", {"a"}},
                                                             {"attributes", {{"id", "x"}, {"title", "T"}}},
                                                             {"colonCount", "4"},
                                                             {"innerContent", "In\n"}}),
            ":::: {.a #x title=\"T\"}\nIn\n::::");
  // The count is capped at 64, so a huge stored number cannot produce a fence of a billion
  // characters.
  EXPECT_EQ(DocumentSerializer::fencedDivJsonToMarkdown(Json{{"colonCount", 1000000000}}),
            QString(64, ':') + '\n' + QString(64, ':'));
  // Without any fields the fence falls back to three colons, with no braces and no blank line for
  // the missing content.
  EXPECT_EQ(DocumentSerializer::fencedDivJsonToMarkdown(Json::object()), ":::\n:::");

  // Option values keep their type: the boolean is written bare, the string in quotes. A blank line
  // parts the options from the code.
  EXPECT_EQ(DocumentSerializer::quartoCodeBlockJsonToMarkdown(
                Json{{"language", "r"}, {"options", {{"echo", false}, {"fig-cap", "A plot"}}}, {"code", "plot(x)"}}),
            "```{r}\n#| echo: false\n#| fig-cap: \"A plot\"\n\nplot(x)\n```");
  // infoString takes precedence over language, so r is ignored. Missing code still leaves one
  // empty line inside the fence.
  EXPECT_EQ(DocumentSerializer::quartoCodeBlockJsonToMarkdown(Json{{"infoString", "python"}, {"language", "r"}}),
            "```{python}\n\n```");
}

TEST(DocumentMarkdownWriter, ContentShapesAndFailures) {
  EXPECT_EQ(DocumentSerializer::toMarkdown("", true), "");
  EXPECT_EQ(DocumentSerializer::toMarkdown(""), "");
  // The second marker has an empty label, so stripping falls back to its id and prints "harbor".
  const std::string legacy = "Meet {@character kara_voss|Kara} and {@location harbor|}.";
  EXPECT_EQ(DocumentSerializer::toMarkdown(legacy, true), "Meet Kara and harbor.");
  // Without stripping, text that is not JSON comes back exactly as given, markers included.
  EXPECT_EQ(DocumentSerializer::toMarkdown(legacy, false), QString::fromStdString(legacy));
  // Plain Markdown is passed through without escaping; the asterisks here would gain backslashes
  // if the text were treated as a paragraph node.
  EXPECT_EQ(DocumentSerializer::toMarkdown("# Already *Markdown*"), "# Already *Markdown*");

  // A top-level array is accepted as the node list itself, without the object around it.
  auto bareArray = DocumentSerializer::toMarkdownStrict(dumpJson(Json::array({markdownPara("paragraph", "A")})), false);
  ASSERT_TRUE(bareArray.ok());
  EXPECT_EQ(*bareArray, "A");
  // The input parses as JSON but is no document, so the result is an error with a fixed message
  // and not an empty string.
  auto scalar = DocumentSerializer::toMarkdownStrict("42", false);
  ASSERT_FALSE(scalar.ok());
  EXPECT_EQ(scalar.error(), "Invalid document JSON: expected {nodes:[...]}");
  // The strict form reports unparsable input, where toMarkdown hands such text back unchanged.
  EXPECT_FALSE(DocumentSerializer::toMarkdownStrict("not json", false).ok());
  // The brackets balance, so the refusal comes from the nesting depth. Very deep input has to end
  // in an error instead of exhausting the stack.
  EXPECT_FALSE(DocumentSerializer::toMarkdownStrict(std::string(10000, '[') + std::string(10000, ']'), false).ok());
  // An object lacking nodes counts as an empty document and succeeds, unlike the scalar above.
  auto noNodes = DocumentSerializer::toMarkdownStrict(R"({"version":1})", false);
  ASSERT_TRUE(noNodes.ok());
  EXPECT_EQ(*noNodes, "");
}

// Markdown read into a document and written back comes out the same.
TEST(DocumentMarkdownWriter, RoundTripThroughTheReader) {
  // The samples use just the forms the writer produces: a dash for bullets, "1." for each ordered
  // item, and no blank line between neighbouring items. Other valid spellings, such as numbering
  // 1, 2, would come back changed.
  const std::vector<QString> texts = {
      "## Intro\n\nHello **bold** and *it* with [a link](https://x.org)",
      "# Title\n\n- Milk\n- Eggs\n1. One\n1. Two\n\n> Quoted ~~gone~~",
      "Text with <u>under</u> and **both**",
      "First paragraph.\n\nSecond paragraph.\n\n> One quote\n\n> Another",
  };
  for (const QString& text : texts) {
    const std::string json = DocumentSerializer::fromMarkdown(text);
    // The intermediate JSON is added to the failure message, which shows whether the reader or the
    // writer lost something.
    EXPECT_EQ(DocumentSerializer::toMarkdown(json).toStdString(), text.toStdString()) << json;
  }
}

// Our tables and footnotes as a GitHub-flavoured renderer reads them.
TEST(DocumentMarkdownWriter, GfmRendererReadsTablesAndFootnotes) {
  const QString renderer = QStandardPaths::findExecutable(QStringLiteral("cmark-gfm"));
  // The check depends on an external program, so a machine without it reports a skip and not a
  // failure.
  if (renderer.isEmpty()) GTEST_SKIP() << "cmark-gfm is not installed";
  const Json nodes = {
      Json{{"type", "table"},
           {"rows", {{{"cells", {"Name", "Age"}}}, {{"cells", {"Kara", "31"}}}}},
           {"alignments", {"left", "center"}},
           {"hasHeader", true}},
      markdownPara("paragraph", ""),
      markdownPara("paragraph", "One two",
                   {markdownSpan(0, 2, {{"type", "footnote"}, {"footnoteId", "f1"}, {"footnoteNumber", 1}}),
                    markdownSpan(4, 6, {{"type", "footnote"}, {"footnoteId", "f2"}, {"footnoteNumber", 2}})}),
      Json{{"type", "footnote_def"}, {"footnoteNumber", 1}, {"bodyText", "First note"}},
      Json{{"type", "footnote_def"}, {"footnoteNumber", 2}, {"bodyText", "Second note"}},
  };
  const QString markdown = DocumentSerializer::toMarkdown(markdownDoc(nodes));
  QProcess process;
  // Tables and footnotes are extensions that cmark-gfm leaves off by default; without these
  // switches both would be rendered as ordinary text.
  process.start(renderer, {"-e", "table", "-e", "footnotes"});
  ASSERT_TRUE(process.waitForStarted());
  process.write(markdown.toUtf8());
  // The renderer reads standard input to its end, so without closing the channel it would keep
  // waiting and the next step would time out.
  process.closeWriteChannel();
  ASSERT_TRUE(process.waitForFinished(30000));
  const QString html = QString::fromUtf8(process.readAllStandardOutput());
  // A table head appears only if the renderer accepted the delimiter row, so this proves more than
  // the presence of the cell text.
  EXPECT_THAT(html.toStdString(), ::testing::HasSubstr("<thead>")) << markdown.toStdString();
  EXPECT_THAT(html.toStdString(), ::testing::HasSubstr(R"(<th align="center">Age</th>)"));
  // A footnote reference becomes a link only when its definition is found, so this checks that
  // both ends carry the same label.
  EXPECT_THAT(html.toStdString(), ::testing::HasSubstr(R"(href="#fn-1")"));
  EXPECT_THAT(html.toStdString(), ::testing::HasSubstr(R"(href="#fn-2")"));
  EXPECT_THAT(html.toStdString(), ::testing::HasSubstr("First note"));
  EXPECT_THAT(html.toStdString(), ::testing::HasSubstr("Second note"));
}

}  // namespace
}  // namespace tellwick::editor
