/*
 * Checks the FDX writer at three depths: exact fragments of its output, a walk over the parsed
 * document, and a run of an outside XML parser on saved files. Blocks made by a small factory go
 * through one helper that calls the generator and hands back the XML as text. The larger tests
 * share one sample script, and the scene numbers and dual-dialogue children they expect follow
 * from the order in which that script is built. The splitting of text into styled pieces is also
 * checked directly on the writer's static functions.
 */
#include "features/export/domain/usecases/export_fdx.h"

#include <QFile>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include "support/outside_programs.h"
#include "support/test_support.h"

namespace tellwick::exporting {
namespace {

using T = ExportBlockType;

ExportBlock fdxBlock(T type, const QString& text, std::vector<InlineSpan> spans = {}, Json metadata = Json::object()) {
  return ExportBlock(type, text, std::move(metadata), std::nullopt, std::move(spans));
}

// A failure is recorded with EXPECT because ASSERT cannot be used in a function that returns a
// value. A caller that only checks for absent text would pass on the empty string, but still fails
// through the EXPECT here.
QString fdxOf(const std::vector<ExportBlock>& blocks, bool numbers = false,
              const std::optional<TitlePageData>& data = std::nullopt) {
  auto result = ExportFdx().generate(blocks, numbers, data);
  EXPECT_TRUE(result.ok());
  return result.ok() ? result.value() : QString();
}

// Every block type once, a dual-dialogue pair with a scene heading inside,
// and the characters XML must escape or cannot hold.
std::vector<ExportBlock> fdxEveryKind() {
  std::vector<ExportBlock> blocks;
  for (int t = 0; t < kExportBlockTypeCount; ++t) {
    const auto type = static_cast<T>(t);
    // The dual markers would open or close a pair in the middle of the loop, so they are added
    // below as a matching pair. A title page is left to the test that wants one.
    if (type == T::dualDialogueStart || type == T::dualDialogueEnd || type == T::titlePage) continue;
    // The text starts with the type's name, which lets a test prove that a type was not written by
    // looking for that name. 0x0B is a control character that XML 1.0 cannot hold even when
    // escaped.
    blocks.push_back(fdxBlock(type, exportBlockTypeName(type) + QStringLiteral(" & <text> \"q\" 'a'") + QChar(0x0B)));
  }
  // This cue and speech stand before the start marker yet belong to the pair: DocumentStructure
  // expects them as the first two children of DualDialogue.
  blocks.push_back(fdxBlock(T::characterName, "ANA"));
  blocks.push_back(fdxBlock(T::dialogue, "Left.", {InlineSpan(0, 4, InlineStyle::bold)}));
  blocks.push_back(fdxBlock(T::dualDialogueStart, ""));
  blocks.push_back(fdxBlock(T::characterName, "BO"));
  blocks.push_back(fdxBlock(T::sceneHeading, "INT. INSIDE THE PAIR"));
  blocks.push_back(fdxBlock(T::dialogue, "Right."));
  blocks.push_back(fdxBlock(T::dualDialogueEnd, ""));
  blocks.push_back(fdxBlock(T::sceneHeading, "EXT. AFTER"));
  return blocks;
}

TEST(ExportFdx, OverlappingSpansGiveTheUnionOfStyles) {
  // The span ends cut the ten letters at 3, 5 and 8, so only de, from 3 to 5, lies in both spans
  // and gets both styles.
  const QString xml = fdxOf({fdxBlock(T::action, "abcdefghij",
                                      {InlineSpan(0, 5, InlineStyle::bold), InlineSpan(3, 8, InlineStyle::italic)})});
  EXPECT_TRUE(xml.contains("      <Text Style=\"Bold\">abc</Text>\n"
                           "      <Text Style=\"Bold+Italic\">de</Text>\n"
                           "      <Text Style=\"Italic\">fgh</Text>\n"
                           "      <Text>ij</Text>\n"))
      << xml.toStdString();
}

TEST(ExportFdx, SpanCases) {
  using S = std::vector<StyledSegment>;
  using I = InlineStyle;
  // Positions are clamped to 0 to 4, the bounds of abcd, and both ends of a span cut the text even
  // if it styles nothing. A reversed span from 3 to 1 thus gives a, bc and d, all unstyled and not
  // joined again.
  struct Case {
    const char* name;
    std::vector<InlineSpan> spans;
    S expected;
  } cases[] = {
      {"out of range is cut", {InlineSpan(2, 99, I::underline)}, S{{"ab", {}}, {"cd", {I::underline}}}},
      {"reversed styles nothing", {InlineSpan(3, 1, I::bold)}, S{{"a", {}}, {"bc", {}}, {"d", {}}}},
      {"zero length only splits", {InlineSpan(2, 2, I::bold)}, S{{"ab", {}}, {"cd", {}}}},
      {"overlapping combine", {InlineSpan(0, 3, I::bold), InlineSpan(1, 4, I::strikethrough)},
       S{{"a", {I::bold}}, {"bc", {I::bold, I::strikethrough}}, {"d", {I::strikethrough}}}},
      {"negative start", {InlineSpan(-2, 1, I::italic)}, S{{"a", {I::italic}}, {"bcd", {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExportFdx::buildStyledSegments("abcd", c.spans), c.expected);
  }
  EXPECT_EQ(ExportFdx::buildStyledSegments("", {InlineSpan(0, 2, I::bold)}), (S{{"", {}}}));
  EXPECT_EQ(ExportFdx::buildStyleAttribute({I::strikethrough, I::underline, I::italic, I::bold}),
            "Bold+Italic+Underline+Strikeout");
  // A named style still makes the piece styled but adds no word, so Style is written empty,
  // whereas unstyled text has no Style at all.
  const QString named = fdxOf({fdxBlock(T::action, "ab", {InlineSpan(0, 2, I::namedStyle, QStringLiteral("s1"))})});
  EXPECT_TRUE(named.contains("<Text Style=\"\">ab</Text>")) << named.toStdString();
}

TEST(ExportFdx, DocumentStructure) {
  TitlePageData data;
  data.authors = QStringLiteral("Ana Ruiz");
  const QString xml = fdxOf(fdxEveryKind(), true, data);

  QXmlStreamReader reader(xml);
  QStringList path;
  QStringList numbers;
  QStringList dualChildren;
  QStringList titleTypes;
  QStringList topLevel;
  QString notePath;
  QString dualPath;
  while (!reader.atEnd()) {
    const auto token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) {
      // The name is pushed onto path only after the checks below, so path lists the ancestors of
      // the element being read. One ancestor means a direct child of the root.
      const QString name = reader.name().toString();
      if (path.size() == 1) topLevel << name;
      if (name == "Paragraph" && reader.attributes().hasAttribute("Number")) {
        numbers << reader.attributes().value("Number").toString();
      }
      if (name == "Paragraph" && !path.isEmpty() && path.last() == "DualDialogue") {
        dualChildren << reader.attributes().value("Type").toString();
      }
      if (name == "Paragraph" && path.contains("TitlePage")) titleTypes << reader.attributes().value("Type").toString();
      if (name == "ScriptNote") notePath = path.join('/');
      if (name == "DualDialogue") dualPath = path.join('/');
      path << name;
    } else if (token == QXmlStreamReader::EndElement) {
      path.removeLast();
    }
  }
  // atEnd is also true after a parse error, and the lists would then hold only part of the
  // document, so the test stops before comparing them.
  ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  EXPECT_EQ(topLevel, (QStringList{"Content", "TitlePage"}));
  // The headings come from the loop, from inside the pair and from after it, so counting runs
  // straight through a dual dialogue.
  EXPECT_EQ(numbers, (QStringList{"1", "2", "3"}));
  EXPECT_EQ(dualChildren, (QStringList{"Character", "Dialogue", "Character", "Scene Heading", "Dialogue"}));
  EXPECT_EQ(notePath, "FinalDraft/Content/Paragraph");
  EXPECT_EQ(dualPath, "FinalDraft/Content/Paragraph");  // a dual dialogue is a paragraph of its own
  EXPECT_EQ(titleTypes, (QStringList{"Author"}));
  EXPECT_TRUE(xml.contains("Type=\"Lyrics\"") && xml.contains("Type=\"End of Act\"") &&
              xml.contains("<Paragraph Type=\"Action\" Alignment=\"Right\">"));
  // The closing tag directly after the last quote shows that the control character is dropped, not
  // replaced.
  EXPECT_TRUE(xml.contains("&amp; &lt;text&gt; &quot;q&quot; &apos;a&apos;</Text>"));
  EXPECT_FALSE(xml.contains(QChar(0x0B)));
  EXPECT_FALSE(xml.contains("blankLine") || xml.contains("pageBreak") || xml.contains("todoMarker"));
  EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<FinalDraft DocumentType=\"Script\" Template=\"No\" Version=\"5\">\n  <Content>\n"));
  EXPECT_TRUE(xml.endsWith("  </Content>\n  <TitlePage>\n    <Content>\n      <Paragraph Type=\"Author\">\n"
                           "        <Text>Ana Ruiz</Text>\n      </Paragraph>\n    </Content>\n  </TitlePage>\n"
                           "</FinalDraft>\n"));

  // Without numbers the counting is the same and no Number is written.
  EXPECT_FALSE(fdxOf(fdxEveryKind(), false).contains("Number="));
}

TEST(ExportFdx, TitlePageSources) {
  // A number under the unknown key is passed over, while the number under author further down
  // makes the export fail.
  const Json meta = {{"title", "Night & Day"}, {"written by", "Ana"}, {"draftDate", "May"}, {"ignored", 3}};
  const std::vector<ExportBlock> withBlock = {fdxBlock(T::titlePage, "", {}, meta), fdxBlock(T::action, "A.")};
  const QString fromBlock = fdxOf(withBlock, false, TitlePageData{});
  EXPECT_TRUE(fromBlock.contains("<Paragraph Type=\"Title\">\n        <Text>Night &amp; Day</Text>"));
  EXPECT_TRUE(fromBlock.contains("<Paragraph Type=\"Credit\">\n        <Text>Ana</Text>"));
  EXPECT_TRUE(fromBlock.contains("<Paragraph Type=\"Draft\">\n        <Text>May</Text>"));
  EXPECT_LT(fromBlock.indexOf("</Content>"), fromBlock.indexOf("<TitlePage>"));
  EXPECT_FALSE(fdxOf({fdxBlock(T::action, "A.")}).contains("TitlePage"));

  const auto broken = ExportFdx().generate({fdxBlock(T::titlePage, "", {}, Json{{"author", 5}})}, false);
  ASSERT_FALSE(broken.ok());
  EXPECT_TRUE(broken.error().message.contains("author"));
}

class ExportFdxOutside : public testing::TempDirTest {};

TEST_F(ExportFdxOutside, XmllintAcceptsBothTitlePageForms) {
  TitlePageData data;
  data.title = QStringLiteral("Night <Shift>");
  data.contactInfo = QStringLiteral("12 Quay St\nana@example.org");
  std::vector<ExportBlock> withBlock = fdxEveryKind();
  withBlock.insert(withBlock.begin(), fdxBlock(T::titlePage, "", {}, Json{{"title", "A & B"}, {"author", "Ana"}}));
  const std::pair<const char*, QString> files[] = {{"structured.fdx", fdxOf(fdxEveryKind(), true, data)},
                                                   {"from_block.fdx", fdxOf(withBlock, true)}};
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    // Closing writes out what QFile has buffered, which must happen before another process reads
    // the file.
    file.close();
    const auto run = testing::runOutsideProgram("xmllint", {"--noout", path(name)}, "libxml2-utils");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->exitCode, 0) << run->errors.toStdString();
  }
}

}  // namespace
}  // namespace tellwick::exporting
