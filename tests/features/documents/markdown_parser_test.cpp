/*
 * Pins down how Markdown text is split into blocks, inline spans and div attributes, mostly by
 * comparing a printed form of the parsed nodes with an expected string. Where the printed form
 * shows only a count, the nodes are cast to their concrete type and their fields checked directly.
 * The last test stands apart: it runs each translated pattern beside its ECMAScript source in a
 * Node process and compares the matches row by row, so both sides have to loop in the same order.
 */
#include "features/documents/domain/usecases/markdown_parser.h"

#include <gmock/gmock.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/json/json.h"

namespace tellwick::editor::markdown {
namespace {

// Top-level nodes are joined by a newline, and a node's own text may hold newlines too, so one
// code block can span several lines of the result. A document with no nodes gives an empty string.
QString outline(const QString& markdown) {
  QStringList parts;
  for (const auto& node : MarkdownParser().parse(markdown).nodes) parts << node->toString();
  return parts.join(u'\n');
}

TEST(MarkdownParser, EdgeCases) {
  struct Case {
    const char* name;
    const char* markdown;
    const char* expected;
  };
  // Several rows show what happens when a line fails to open a block. In "fence with plus is
  // text", the first line is not accepted as a fence and joins "x" in a paragraph; the later bare
  // fence then opens a block that never closes, so it and "y" end up in one Raw node. In the
  // quarto row, only the leading "#|" lines count as options: "#| late" follows code and stays in
  // it, while blank lines at both ends are dropped.
  const Case cases[] = {
      {"empty", "", ""},
      {"blank", "  \n ", ""},
      {"tab alone is empty code", "\t", "CodeBlock(-, )"},
      {"no underlined headings", "Title\n=====", "Paragraph[Text(Title =====)]"},
      {"no thematic break", "---", "Paragraph[Text(---)]"},
      {"hash without space", "#Title", "Paragraph[Text(#Title)]"},
      {"seven hashes", "####### x", "Paragraph[Text(####### x)]"},
      {"closing hash kept", "## Intro #", "Heading2[Text(Intro #)]"},
      {"two lines join", "one  two\nthree ", "Paragraph[Text(one  two three)]"},
      {"bullet then numbered", "- a\n1. b", "BulletList([Text(a)])\nOrderedList([Text(b)])"},
      {"blank line splits a list", "- a\n\n- b", "BulletList([Text(a)])\nBulletList([Text(b)])"},
      {"parenthesis number is text", "1) a", "Paragraph[Text(1) a)]"},
      {"tasks", "- [x] a\n- [ ] b\n- [X] c", "TaskList(x[Text(a)],  [Text(b)], x[Text(c)])"},
      {"empty task box is a bullet", "- [ ]", "BulletList([Text([ ])])"},
      {"task, bullet, task", "- [x] a\n- b\n- [ ] c",
       "TaskList(x[Text(a)])\nBulletList([Text(b)])\nTaskList( [Text(c)])"},
      {"two-space line after item", "- a\n  b", "BulletList([Text(a)])\nParagraph[Text(b)]"},
      {"four-space line after item", "- a\n    b", "BulletList([Text(a)])\nParagraph[Text(b)]"},
      {"lone indent is empty code", "    ", "CodeBlock(-, )"},
      {"indented code with gap", "    a\n\n\tb\nc", "CodeBlock(-, a\n\nb)\nParagraph[Text(c)]"},
      {"fence with plus is text", "```c++\nx\n```\ny", "Paragraph[Text(```c++ x)]\nRaw(```\ny)"},
      {"unclosed fence", "```js\na\nb", "Raw(```js\na\nb)"},
      {"closed fence", "```js\na\n```", "CodeBlock(js, a)"},
      {"table", "| h1 | h2 |\n|:--|--:|\n| 1 | 2 |\nafter", "Table(Hh1|h2; 1|2)\nParagraph[Text(after)]"},
      {"table without alignment line", "| a | b |", "Paragraph[Text(| a | b |)]"},
      {"row without pipes ends table", "| a |\n|---|\nb | c", "Table(Ha)\nParagraph[Text(b | c)]"},
      {"fenced div", "::: note\ntext\n:::", "FencedDiv(note, 0 attributes, 3, text)"},
      {"nested div", "::: note\n::: inner\nx\n:::\n:::\nafter",
       "FencedDiv(note, 0 attributes, 3, ::: inner\nx\n:::)\nParagraph[Text(after)]"},
      {"five-colon outer", ":::::: outer\n::: inner\nx\n:::\n::::::\ntail",
       "FencedDiv(outer, 0 attributes, 6, ::: inner\nx\n:::\n::::::\ntail)"},
      {"quarto block", "```{r, echo=FALSE}\n#| label: fig-a\n#| fig-cap: 'A plot'\n\nplot(x)\n#| late\n\n```",
       "QuartoCodeBlock(r, r, echo=FALSE, 2 options, plot(x)\n#| late)"},
      {"footnote definition", "[^n1]: The *note*", "FootnoteDef(n1, The *note*)"},
      {"hyphen label is text", "[^a-b]: x", "Paragraph[Text([^a-b]: x)]"},
      {"quote lines", ">\n> **b**", "Blockquote[]\nBlockquote[Bold[Text(b)]]"},
      {"line after item starts a paragraph", "- a\nb", "BulletList([Text(a)])\nParagraph[Text(b)]"},
  };
  for (const auto& c : cases) {
    // Adds the case name to a failure message, since all rows share the same assertion line.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outline(QString::fromUtf8(c.markdown)).toStdString(), c.expected);
  }
  // The printed form gives only the number of options, so this block checks their keys, their
  // order and that the quotes around 'A plot' are removed.
  const auto quarto =
      MarkdownParser().parse(QStringLiteral("```{r, echo=FALSE}\n#| label: fig-a\n#| fig-cap: 'A plot'\nplot(x)\n```"));
  // Has to be an ASSERT, because the next line indexes the first node.
  ASSERT_EQ(quarto.nodes.size(), 1u);
  // A cast to a reference throws on a wrong node type instead of yielding null, so the checks
  // below never run on another kind of node.
  const auto& q = dynamic_cast<const QuartoCodeBlockNode&>(*quarto.nodes[0]);
  EXPECT_EQ(q.options.entries(), (std::vector<std::pair<QString, QString>>{{"label", "fig-a"}, {"fig-cap", "A plot"}}));
  EXPECT_EQ(q.code, "plot(x)");
}

TEST(MarkdownParser, InlineContent) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  };
  // The marker that starts first wins. In "*a `b* c`" the star at index 0 comes before the
  // backtick at 3, so the italic span ends at the second star and the remaining backtick is plain
  // text; in "`a*b*c`" the code span starts first and keeps its stars. In "**a***b*" the bold span
  // takes the first five characters, leaving "*b*" for italic.
  const Case cases[] = {
      {"underscored identifier", "snake_case_name", "[Text(snake), Italic[Text(case)], Text(name)]"},
      {"bold text italic", "**b** t *i*", "[Bold[Text(b)], Text( t ), Italic[Text(i)]]"},
      {"code hides markers", "`a*b*c`", "[Code(a*b*c)]"},
      {"later code does not protect", "*a `b* c`", "[Italic[Text(a `b)], Text( c`)]"},
      {"image marker", "![alt](pic.png)", "[Text(!), Link(alt, pic.png)]"},
      {"entity without display", "{@character char_mira}", "[EntityRef(character, char_mira, char_mira)]"},
      {"entity with display", "{@location loc.tower|the Tower}", "[EntityRef(location, loc.tower, the Tower)]"},
      {"entity id with hyphen", "{@location a-b}", "[Text({@location a-b})]"},
      {"footnote reference", "x[^1]", "[Text(x), FootnoteRef(1)]"},
      {"unmatched markers", "** a ~~ b `", "[Text(** a ~~ b `)]"},
      {"nested", "**a _b_ ~~c~~**", "[Bold[Text(a ), Italic[Text(b)], Text( ), Strikethrough[Text(c)]]]"},
      {"italic right after bold", "**a***b*", "[Bold[Text(a)], Italic[Text(b)]]"},
      {"backslash is text", "\\*a*", "[Text(\\), Italic[Text(a)]]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(spansToString(MarkdownParser().parseInlineContent(QString::fromUtf8(c.text))).toStdString(), c.expected);
  }
}

TEST(MarkdownParser, DivAttributes) {
  struct Case {
    const char* text;
    QStringList classes;
    std::vector<std::pair<QString, QString>> attributes;
  };
  // Entries are compared as an ordered list, with "#tip" stored under the key "id". A repeated key
  // keeps one entry with the later value, even an empty one, as the title row shows. A bare word
  // counts as a class just like a dotted one.
  const std::vector<Case> cases = {
      {".callout-note #tip collapse=true", {"callout-note"}, {{"id", "tip"}, {"collapse", "true"}}},
      {"warning", {"warning"}, {}},
      {"aside {.wide}", {"aside", "wide"}, {}},
      {".a title=\"Two words\" title=\"\"", {"a"}, {{"title", ""}}},
      {"   ", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto [classes, attributes] = MarkdownParser().parseDivAttributes(QString::fromUtf8(c.text));
    EXPECT_EQ(classes, c.classes);
    EXPECT_EQ(attributes.entries(), c.attributes);
  }
  // Sends the same attributes through the whole parser, this time in braces, to check that the div
  // node receives them.
  const auto doc = MarkdownParser().parse(QStringLiteral("::: {.callout-note #tip collapse=true}\nBody\n:::"));
  ASSERT_EQ(doc.nodes.size(), 1u);
  const auto& div = dynamic_cast<const FencedDivNode&>(*doc.nodes[0]);
  EXPECT_EQ(div.classes, QStringList{"callout-note"});
  EXPECT_EQ(div.attributes.value("id"), QStringLiteral("tip"));
  EXPECT_EQ(div.attributes.value("collapse"), QStringLiteral("true"));
}

// The translated patterns against the ECMAScript originals run in Node: the
// first match in the text from every offset, with every group.
TEST(MarkdownParser, PatternsAgreeWithEcmaScript) {
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  if (node.isEmpty()) GTEST_SKIP() << "node is not installed";
  // The samples favour characters on which regex dialects disagree: ECMAScript counts U+00A0 and
  // U+2028 as white space, and its dot stops at a carriage return and U+2028. The emoji take two
  // UTF-16 units each, which exercises offsets around surrogate pairs.
  const QStringList corpus = {
      QStringLiteral("# Title"),
      QStringLiteral("## Title\r"),
      QStringLiteral("#\u00a0Title"),
      QStringLiteral("# a\u2028b"),
      QStringLiteral("- item"),
      QStringLiteral("* item\r"),
      QStringLiteral("12. item"),
      QStringLiteral("- [x] done"),
      QStringLiteral("- [ ]\u00a0\u00a0t"),
      QStringLiteral("| a | b |"),
      QStringLiteral("| a | b |\r"),
      QStringLiteral("|:--|--:|"),
      QStringLiteral("| :-: | --- |\r"),
      QStringLiteral("[^n1]: note"),
      QStringLiteral("[^n]:\rx"),
      QStringLiteral("> quote"),
      QStringLiteral(">\r"),
      QStringLiteral("::: {.callout-note #tip collapse=true}"),
      QStringLiteral("::: note  \r"),
      QStringLiteral(":::: x"),
      QStringLiteral(":::"),
      QStringLiteral("::: \u2028"),
      QStringLiteral("    code"),
      QStringLiteral("\tcode\r"),
      QStringLiteral("```js"),
      QStringLiteral("```c++"),
      QStringLiteral("```{r, echo=FALSE}  "),
      QStringLiteral("```"),
      QStringLiteral("```\r"),
      QStringLiteral("Meet {@character kara_voss|Kara} at {@location loc.tower}."),
      QStringLiteral("{@x\u00a0y.z}"),
      QStringLiteral("aside {.wide} .a #b c=\"d e\" f=g"),
      QStringLiteral("**bold** and *it* and __u__ _v_ ~~s~~ `c` [l](u) [^1]"),
      QStringLiteral("***a** b* snake_case_name **\u2028** *\r*"),
      QStringLiteral("\U0001F600**\U0001F601**\U0001F602 *\U0001F603* `\U0001F604`"),
      QStringLiteral("** unmatched * also _ and __ and ~~"),
  };
  const auto translations = patternTranslations();

  Json input = Json::object();
  input["patterns"] = Json::array();
  for (const auto& t : translations) input["patterns"].push_back(toStdString(t.ecmaScript));
  input["corpus"] = Json::array();
  for (const QString& text : corpus) input["corpus"].push_back(toStdString(text));

  QTemporaryDir dir;
  const QString script = dir.filePath(QStringLiteral("match.js"));
  QFile file(script);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Emits one row per pattern, text and offset: null for no match, otherwise the start index, the
  // whole match and each group. An unset group becomes null, which keeps it distinct from one that
  // matched an empty string.
  file.write(R"js(
const input = JSON.parse(require('fs').readFileSync(0, 'utf8'));
const out = [];
for (const source of input.patterns) {
  const re = new RegExp(source);
  for (const text of input.corpus) {
    for (let k = 0; k <= text.length; k++) {
      const code = text.charCodeAt(k);
      if (k > 0 && code >= 0xDC00 && code <= 0xDFFF) continue;
      const m = re.exec(text.slice(k));
      out.push(m ? [k + m.index, ...Array.from(m, g => g === undefined ? null : g)] : null);
    }
  }
}
process.stdout.write(JSON.stringify(out));
)js");
  // Flushes the script to disk before Node opens it.
  file.close();

  QProcess process;
  process.start(node, {script});
  ASSERT_TRUE(process.waitForStarted());
  process.write(QByteArray::fromStdString(dumpJson(input)));
  // The script reads standard input to its end, so without this it would wait for more until the
  // timeout.
  process.closeWriteChannel();
  ASSERT_TRUE(process.waitForFinished(60000));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  auto expected = parseJson(process.readAllStandardOutput());
  ASSERT_TRUE(expected.ok());

  // Walks the flat list of rows from Node, advancing once for each offset that is not skipped.
  std::size_t row = 0;
  int compared = 0;
  for (const auto& t : translations) {
    for (const QString& text : corpus) {
      // The end offset is included, so the empty rest is tried too: ":::" gives four rows per
      // pattern, for offsets 0 to 3.
      for (qsizetype k = 0; k <= text.size(); ++k) {
        // Must skip the same offsets as the script, or every later row would be compared with the
        // wrong one. An emoji at the start fills units 0 and 1, so offset 1 is passed over.
        if (k > 0 && k < text.size() && text[k].isLowSurrogate()) continue;
        const Json& want = (*expected)[row++];
        // Matching on the cut view, like slice in the script, lets anchors see offset k as the
        // start of the text. Captured positions are relative to that view, hence the k added
        // below.
        const auto m = t.translated->match(QStringView(text).mid(k));
        Json got;
        if (m.hasMatch()) {
          got = Json::array({k + m.capturedStart(0)});
          // The capture count leaves out group 0, so the bound is inclusive. Going through all
          // groups, even unset ones at the end, gives the array the same length as the ECMAScript
          // match.
          for (int g = 0; g <= t.translated->captureCount(); ++g) {
            got.push_back(m.hasCaptured(g) ? Json(toStdString(m.captured(g))) : Json());
          }
        }
        EXPECT_EQ(dumpJson(got), dumpJson(want))
            << t.name.toStdString() << " on \"" << text.toStdString() << "\" from " << k;
        ++compared;
      }
    }
  }
  // Leftover rows would mean that the two loops disagreed on the offsets.
  EXPECT_EQ(row, expected->size());
  // With no patterns at all, both sides would be empty and the check above would still pass.
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace tellwick::editor::markdown
