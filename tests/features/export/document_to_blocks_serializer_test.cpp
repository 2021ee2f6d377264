/*
 * Checks how stored document content becomes a flat list of export blocks. blocksOf runs the
 * serializer for a layout, and describe turns the blocks into one line of text that is easy to
 * compare. The layout matters: prose keeps plain paragraphs as they are, while a screenplay also
 * finds cues and dialogue and puts markers around the second speaker of a dual dialogue, which
 * groupDualDialogue then folds into two columns. Fields of a wrong kind are logged and read as
 * missing, whereas content nested too deep is an error.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "features/export/domain/serializers/document_to_blocks_serializer.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"

namespace tellwick::exporting {
namespace {

std::string fixture(const char* name) {
  // The :/ prefix is a Qt resource path, so a new fixture has to be added to the resources built
  // into the test. EXPECT is used because ASSERT cannot leave a function that returns a value; a
  // missing file is reported and then reads as empty text.
  QFile file(QStringLiteral(":/export/fixtures/%1").arg(QLatin1String(name)));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll().toStdString();
}

std::vector<ExportBlock> blocksOf(WritingLayoutType layout, std::string_view content, bool autoContd = false) {
  // A failure is reported with its message and then gives an empty list, so the calling test runs
  // on.
  auto result = DocumentToBlocksSerializer(layout, autoContd).serialize(content);
  EXPECT_TRUE(result) << (result ? "" : result.error().message.toStdString());
  return result ? std::move(result).value() : std::vector<ExportBlock>{};
}

// "type:text" per block, joined by " / ".
std::string describe(const std::vector<ExportBlock>& blocks) {
  std::string out;
  for (const ExportBlock& b : blocks) {
    if (!out.empty()) out += " / ";
    out += exportBlockTypeName(b.type).toStdString();
    if (!b.text.isEmpty()) out += ":" + b.text.toStdString();
  }
  return out;
}

std::string paragraphs(std::initializer_list<const char*> texts) {
  Json nodes = Json::array();
  for (const char* t : texts) {
    nodes.push_back(Json{{"type", "paragraph"}, {"text", Json{{"text", t}, {"spans", Json::array()}}}});
  }
  return dumpJson(Json{{"version", 1}, {"nodes", nodes}});
}

TEST(DocumentToBlocksSerializer, ContentShapes) {
  struct Case {
    const char* name;
    std::string content;
    WritingLayoutType layout;
    const char* expected;
  };
  // Text that is not JSON becomes one paragraph unchanged, while valid JSON with no node list
  // gives no blocks. An empty paragraph or an empty typeless node is a blankLine, but an empty
  // header4 stays a paragraph. exportBlockType is matched by exact case: SceneHeading is unknown,
  // and its node turns into a paragraph rather than a heading. The js delimiter is needed because
  // print(1) is followed by a quote, which would end a plain raw string.
  const Case cases[] = {
      {"empty content", "", WritingLayoutType::prose, ""},
      {"prose, not JSON, even in a screenplay", "INT. HOUSE\nShe waits.", WritingLayoutType::screenplay,
       "paragraph:INT. HOUSE\nShe waits."},
      {"an empty list", "[]", WritingLayoutType::prose, ""},
      {"a number", "42", WritingLayoutType::prose, ""},
      {"a string", "\"words\"", WritingLayoutType::prose, ""},
      {"empty nodes", R"({"version":1,"nodes":[]})", WritingLayoutType::prose, ""},
      {"no nodes key", R"({"version":1})", WritingLayoutType::prose, ""},
      {"nodes that are no list", R"({"version":1,"nodes":5})", WritingLayoutType::prose, ""},
      {"a number among the nodes", R"({"nodes":[3,{"type":"paragraph","text":"Hi"}]})", WritingLayoutType::prose,
       "paragraph:Hi"},
      {"a bare node list", R"([{"type":"header2","text":"Scene"}])", WritingLayoutType::prose, "heading2:Scene"},
      {"blank, header4, rule",
       R"({"nodes":[{"type":"paragraph","text":""},{"type":"header4","text":""},{"type":"hr"},{"text":""}]})",
       WritingLayoutType::prose, "blankLine / paragraph / pageBreak / blankLine"},
      {"a chosen kind wins over the node type",
       R"({"nodes":[{"type":"header1","text":"INT. X","exportBlockType":"sceneHeading"},)"
       R"({"type":"header1","text":"INT. Y","exportBlockType":"SceneHeading"}]})",
       WritingLayoutType::prose, "sceneHeading:INT. X / paragraph:INT. Y"},
      {"the statistics panel's metadata shape",
       R"({"nodes":[{"type":"paragraph","text":"Psst","metadata":{"exportBlockType":"parenthetical"}}]})",
       WritingLayoutType::prose, "parenthetical:Psst"},
      {"tabletop markers on paragraphs",
       R"({"nodes":[{"type":"paragraph","text":"Listen.","extraMetadata":{"ttrpgBlockType":"readAloudBox"}},)"
       R"({"type":"paragraph","text":"DC 12","extraMetadata":{"ttrpgBlockType":"other"}}]})",
       WritingLayoutType::prose, "readAloudBox:Listen. / paragraph:DC 12"},
      {"prose runs no script steps", paragraphs({"ANNA", "Hello."}), WritingLayoutType::prose,
       "paragraph:ANNA / paragraph:Hello."},
      {"footnote and code keep their content",
       R"({"nodes":[{"type":"footnote_def","footnoteNumber":3,"bodyText":"See p. 4."},)"
       R"js({"type":"quarto_code_block","language":"python","code":"print(1)"},{"type":"table","rows":[]}]})js",
       WritingLayoutType::prose, "footnote:See p. 4. / codeBlock:print(1) / paragraph"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(blocksOf(c.layout, c.content)), c.expected);
  }
}

TEST(DocumentToBlocksSerializer, SpansAndMetadata) {
  const auto blocks = blocksOf(WritingLayoutType::prose, R"({"nodes":[
    {"type":"paragraph","text":{"text":"Hello world","spans":[
      {"start":0,"end":4,"attribution":{"type":"bold"}},
      {"start":6,"end":10,"attribution":{"type":"link","url":"x"}},
      {"start":6,"end":10,"attribution":{"type":"named_style","styleId":"st-1"}}]},
     "exportBlockType":"dialogue","isDualDialogue":true,
     "metadata":{"a":1,"b":2},"extraMetadata":{"b":3.0,"ttrpgBlockType":"skillCheck"}},
    {"type":"orderedListItem","text":"Step","indent":2}]})");
  ASSERT_EQ(blocks.size(), 2u);
  // Stored ends are inclusive and block ends exclusive, so 0 to 4 over Hello becomes 0 to 5. The
  // link yields no span, while the named style over the same word does.
  EXPECT_EQ(blocks[0].spans, (std::vector<InlineSpan>{{0, 5, InlineStyle::bold},
                                                      {6, 11, InlineStyle::namedStyle, QString("st-1")}}));
  // extraMetadata is laid over metadata, so b goes from 2 to 3.0 in its old place, and the node's
  // own dual flag is added last.
  EXPECT_EQ(dumpJson(blocks[0].metadata), R"({"a":1,"b":3.0,"ttrpgBlockType":"skillCheck","isDualDialogue":true})");
  EXPECT_EQ(dumpJson(blocks[1].metadata), R"({"_listItemType":"ordered"})");
}

TEST(DocumentToBlocksSerializer, EntityMarkersBecomeLabelsAndSpansMoveWithThem) {
  const auto blocks = blocksOf(WritingLayoutType::prose, fixture("entity_ref_spans.json"));
  ASSERT_EQ(blocks.size(), 1u);
  const ExportBlock& b = blocks[0];
  EXPECT_EQ(b.text, "Ask Bob now, not inn_2 later.");
  ASSERT_EQ(b.spans.size(), 2u);  // the link gives no style
  // Checked by the words they cover: a label can differ in length from its marker, so offsets
  // after it have to shift with the text.
  EXPECT_EQ(b.text.mid(b.spans[0].start, b.spans[0].end - b.spans[0].start), "now");
  EXPECT_EQ(b.text.mid(b.spans[1].start, b.spans[1].end - b.spans[1].start), "later");
}

TEST(DocumentToBlocksSerializer, TabletopNodes) {
  const auto blocks = blocksOf(WritingLayoutType::prose, R"({"nodes":[
    {"type":"stat_block","system":"dnd5e","fields":{"name":"Ogre","_system":"dnd5e","STR":19}},
    {"type":"affiliation","fields":{"affiliation_name":"Guild","change":2}},
    {"type":"item","fields":{"name":7}},
    {"type":"random_table","title":"Loot"},
    {"type":"dm_note","noteText":"Secret {@npc x_1|X}"},
    {"type":"npc_dialogue","dialogueText":"Halt!"},
    {"type":"room_entry","roomName":"Crypt","monsters":"Rats"}]})");
  ASSERT_EQ(blocks.size(), 7u);
  // The block text comes from a different field per node type, and the number 7 as a name reads as
  // text. A marker such as {@npc x_1|X} shrinks to its label X.
  EXPECT_EQ(describe(blocks),
            "statBlock:Ogre / affiliationBlock:Guild / itemBlock:7 / randomTable:Loot / "
            "dmNote:Secret X / npcDialogue:Halt! / roomEntry:Crypt");
  EXPECT_EQ(dumpJson(blocks[0].metadata), R"({"name":"Ogre","_system":"dnd5e","STR":19})");
  // Absent fields get fallbacks, d6 for the die here and NPC for the speaker below. rows is the
  // text [], not a list.
  EXPECT_EQ(dumpJson(blocks[3].metadata), R"({"dieType":"d6","title":"Loot","rows":"[]"})");
  EXPECT_EQ(dumpJson(blocks[4].metadata), R"({"gmTitle":"GM Note"})");
  EXPECT_EQ(dumpJson(blocks[5].metadata), R"({"npcName":"NPC","dialogueText":"Halt!"})");
  EXPECT_EQ(dumpJson(blocks[6].metadata),
            R"({"roomName":"Crypt","readAloud":"","description":"","monsters":"Rats","treasure":""})");
}

TEST(DocumentToBlocksSerializer, WrongKindsReadAsMissingAndNameTheNode) {
  LogCapture log;
  const auto blocks = blocksOf(WritingLayoutType::prose, fixture("wrong_kind_fields.json"));
  EXPECT_EQ(describe(blocks), "paragraph:Fine. / blankLine / paragraph:Bold start. / paragraph:Typeless.");
  // Messages give the node's position and the path of the field, as in text.spans[0].start, so a
  // bad value can be found without its content being logged.
  EXPECT_TRUE(log.contains("node 1: \"text\" is not a text"));
  EXPECT_TRUE(log.contains("node 2: \"metadata\" is not an object"));
  EXPECT_TRUE(log.contains("node 2: \"text.spans[0].start\" is not a whole number"));
  EXPECT_TRUE(log.contains("node 4: \"type\" is not a text"));
  // A start read as missing is 0; the span stays.
  ASSERT_EQ(blocks[2].spans.size(), 1u);
  EXPECT_EQ(blocks[2].spans[0].start, 0);
  for (const QString& line : log.lines()) EXPECT_FALSE(line.contains("Fine")) << "no content in the log";
}

TEST(DocumentToBlocksSerializer, TooDeepContentIsAnError) {
  // 300 open lists go past the limit of 256 that the message names. Closing them keeps the text
  // well formed, so depth is the sole reason to fail, and the result is an error rather than a
  // plain paragraph.
  std::string deep(300, '[');
  deep += std::string(300, ']');
  auto result = DocumentToBlocksSerializer(WritingLayoutType::prose, false).serialize(deep);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().message.contains("256"));
  // Brackets inside strings do not count.
  const std::string inString = R"({"nodes":[{"type":"paragraph","text":")" + std::string(300, '[') + R"("}]})";
  EXPECT_EQ(blocksOf(WritingLayoutType::prose, inString).size(), 1u);
}

TEST(DocumentToBlocksSerializer, DecodedNodesGiveTheSameBlocks) {
  const std::string content = fixture("dual_dialogue_node.json");
  const DocumentToBlocksSerializer serializer(WritingLayoutType::screenplay, false);
  const Json decoded = parseJson(std::string_view(content)).value();
  // serializeDecoded takes JSON that is already parsed, either the whole document or, on the next
  // line, its bare node list.
  EXPECT_EQ(serializer.serializeDecoded(decoded), serializer.serialize(content).value());
  EXPECT_EQ(serializer.serializeDecoded(decoded.at("nodes")), serializer.serialize(content).value());
}

TEST(DocumentToBlocksSerializer, DualDialogueNodeGroupsIntoOnePair) {
  const auto blocks = blocksOf(WritingLayoutType::screenplay, fixture("dual_dialogue_node.json"));
  EXPECT_EQ(describe(blocks),
            "sceneHeading:INT. HALL - DAY / characterName:ANNA / dialogue:Left first. / dualDialogueStart / "
            "characterName:BEN / dialogue:Right after. / dualDialogueEnd");
  EXPECT_EQ(blocks[2].characterName, QString("ANNA"));
  // Grouping also takes in blocks ahead of the start marker: the 7 blocks become 2 items, the
  // scene heading and a pair with ANNA's cue and line as its left column. The markers appear in
  // neither column.
  const auto items = groupDualDialogue(blocks);
  ASSERT_EQ(items.size(), 2u);
  ASSERT_TRUE(items[1].isDual());
  EXPECT_EQ(describe(*items[1].leftColumn), "characterName:ANNA / dialogue:Left first.");
  EXPECT_EQ(describe(*items[1].rightColumn), "characterName:BEN / dialogue:Right after.");
}

TEST(DocumentToBlocksSerializer, FlaggedCueGetsDualMarkersInScriptsOnly) {
  const std::string content = R"js({"nodes":[
    {"type":"paragraph","text":"ANNA"},{"type":"paragraph","text":"Yes."},
    {"type":"paragraph","text":"BEN","isDualDialogue":true},{"type":"paragraph","text":"No."},
    {"type":"paragraph","text":"(softly)"},{"type":"paragraph","text":"Never.","exportBlockType":"dialogue"},
    {"type":"paragraph","text":""}]})js";
  // The flag on BEN opens the markers before that cue, and they close after its last line, ahead
  // of the blank line. ANNA's part comes earlier and stays outside them.
  EXPECT_EQ(describe(blocksOf(WritingLayoutType::screenplay, content)),
            "characterName:ANNA / dialogue:Yes. / dualDialogueStart / characterName:BEN / dialogue:No. / "
            "parenthetical:(softly) / dialogue:Never. / dualDialogueEnd / blankLine");
  // Prose ignores the flag and finds no cues, but a kind chosen on the node still counts, so the
  // last line is dialogue here too.
  EXPECT_EQ(describe(blocksOf(WritingLayoutType::prose, content)),
            "paragraph:ANNA / paragraph:Yes. / paragraph:BEN / paragraph:No. / paragraph:(softly) / "
            "dialogue:Never. / blankLine");
}

}  // namespace
}  // namespace tellwick::exporting
