/*
 * Checks how plain paragraphs become script blocks, and how a speaker's name is carried to the
 * dialogue that follows. The helpers turn short strings into a JSON document, serialize it for a
 * chosen layout and join the resulting kinds into one string, so that a whole sequence is compared
 * at once. The kind of a paragraph depends on its wording, on the layout and on what came before
 * it, which is why many cases list several lines. Continuation marks are a separate pass over
 * finished blocks, tested directly and then through the serializer's switch.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "features/export/domain/serializers/document_to_blocks_serializer.h"
#include "platform/json/json.h"

namespace tellwick::exporting {
namespace {

// Paragraph nodes; a text starting with "~" is wholly italic, "½" half italic.
std::string scriptNodes(std::initializer_list<const char*> texts) {
  Json nodes = Json::array();
  for (const char* raw : texts) {
    QString text = QString::fromUtf8(raw);
    Json spans = Json::array();
    // Spans in the document JSON name their last character, so the end is inclusive here, unlike
    // that of InlineSpan. For "½abcdefgh" the marker goes first, eight letters remain, and 8 / 2 -
    // 1 = 3 makes "abcd" italic. Decoding to QString beforehand matters: ½ is two bytes in UTF-8
    // but one unit to compare and remove.
    if (text.startsWith(QChar(u'~'))) {
      text.remove(0, 1);
      spans.push_back(Json{{"start", 0}, {"end", text.size() - 1}, {"attribution", Json{{"type", "italic"}}}});
    } else if (text.startsWith(QChar(u'\u00BD'))) {
      text.remove(0, 1);
      spans.push_back(Json{{"start", 0}, {"end", text.size() / 2 - 1}, {"attribution", Json{{"type", "italic"}}}});
    }
    nodes.push_back(Json{{"type", "paragraph"}, {"text", Json{{"text", text.toStdString()}, {"spans", spans}}}});
  }
  return dumpJson(Json{{"nodes", nodes}});
}

std::string kinds(const std::vector<ExportBlock>& blocks) {
  std::string out;
  for (const ExportBlock& b : blocks) {
    if (!out.empty()) out += ' ';
    out += exportBlockTypeName(b.type).toStdString();
  }
  return out;
}

std::vector<ExportBlock> script(WritingLayoutType layout, std::initializer_list<const char*> texts,
                                bool autoContd = false) {
  return DocumentToBlocksSerializer(layout, autoContd).serialize(scriptNodes(texts)).value();
}

TEST(ScreenplayHeuristics, ParagraphKinds) {
  struct Case {
    const char* name;
    std::initializer_list<const char*> texts;
    const char* expected;
    // Rows that name no layout run as a screenplay.
    WritingLayoutType layout = WritingLayoutType::screenplay;
  };
  // Both strings have to outlive the table, which keeps the pointers from c_str(). They sit on
  // either side of the length limit: 40 capitals are still a cue, 41 are action.
  const std::string cue41(41, 'A');
  const std::string cue40(40, 'A');
  // The clashes show which rule goes first. "FADE OUT." is all capitals, but the transition wins.
  // A single leading full stop forces a heading, while three of them after a cue are speech. ">THE
  // END<" is no transition, so its capitals make it a cue. In a stage play, brackets under a cue
  // are a parenthetical and after a speech a direction, and "BLACKOUT." is a transition there but
  // a cue in a screenplay.
  const Case cases[] = {
      {"lower-case int. heading", {"int. house - day"}, "sceneHeading"},
      {"INT without a full stop", {"INT HOUSE"}, "characterName"},
      {"forced heading", {".BACK ALLEY"}, "sceneHeading"},
      {"ellipsis after a cue is dialogue", {"ANNA", "...I don't know."}, "characterName dialogue"},
      {"upper-case TO: is a transition", {"CUT TO:"}, "transition"},
      {"mixed-case TO: is not", {"She walks to:"}, "action"},
      {"> without lower case", {">FLASH"}, "transition"},
      {"> with lower case", {">Flash"}, "action"},
      {"centred text is no transition", {">THE END<"}, "characterName"},
      {"cue with extension and caret", {"ANNA (V.O.) ^"}, "characterName"},
      {"40 letters are a cue", {cue40.c_str()}, "characterName"},
      {"41 letters are action", {cue41.c_str()}, "action"},
      {"upper-case transition beats cue", {"FADE OUT."}, "transition"},
      {"no-break spaces trim like blanks", {"\u00A0ANNA\u00A0", "Hi."}, "characterName dialogue"},
      {"blank line keeps the link", {"ANNA", "", "Hi."}, "characterName blankLine dialogue"},
      {"second paragraph is action", {"ANNA", "Hi.", "She leaves."}, "characterName dialogue action"},
      {"parenthetical then dialogue", {"ANNA", "(quietly)", "Hi."}, "characterName parenthetical dialogue"},
      {"stage play: all italics", {"~She crosses the stage."}, "stageDirection", WritingLayoutType::stagePlay},
      // In a stage play every line that is not speech is a direction, and
      // one that only calls the lights or the curtain a transition.
      {"stage play: half italics", {"\u00BDabcdefgh"}, "stageDirection", WritingLayoutType::stagePlay},
      {"stage play: roman direction", {"ORLA", "Hold it.", "She drops the net."},
       "characterName dialogue stageDirection", WritingLayoutType::stagePlay},
      {"stage play: bracketed after a speech", {"ORLA", "Hold it.", "(She sits.)"},
       "characterName dialogue stageDirection", WritingLayoutType::stagePlay},
      {"stage play: bracketed under a cue", {"ORLA", "(quietly)", "Hold it."},
       "characterName parenthetical dialogue", WritingLayoutType::stagePlay},
      {"stage play: blackout is no cue", {"BLACKOUT."}, "transition", WritingLayoutType::stagePlay},
      {"stage play: curtain", {"CURTAIN"}, "transition", WritingLayoutType::stagePlay},
      {"stage play: a cue in capitals", {"ORLA", "Hi."}, "characterName dialogue", WritingLayoutType::stagePlay},
      {"screenplay: blackout is a cue", {"BLACKOUT."}, "characterName"},
      {"screenplay: all italics", {"~She crosses the stage."}, "action"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kinds(script(c.layout, c.texts)), c.expected);
  }
}

// Blocks the editor or a reader typed: in a stage play an action is a
// direction, and a direction that calls the lights a transition.
TEST(ScreenplayHeuristics, TypedStagePlayBlocks) {
  // The metadata names the kind outright, so the serializer starts from that kind instead of
  // working one out from the wording. The text is a bare string here, without spans.
  const auto typed = [](const char* type, const char* text) {
    return Json{{"type", "paragraph"}, {"text", text}, {"metadata", Json{{"exportBlockType", type}}}};
  };
  const std::string nodes = dumpJson(Json{{"nodes", Json::array({typed("action", "She drops the net."),
                                                                   typed("stageDirection", "CURTAIN."),
                                                                   typed("action", "LIGHTS FADE."),
                                                                   typed("characterName", "ORLA")})}});
  EXPECT_EQ(kinds(DocumentToBlocksSerializer(WritingLayoutType::stagePlay, false).serialize(nodes).value()),
            "stageDirection transition transition characterName");
  // The same nodes under the other layout keep the kinds they were given, so "CURTAIN." stays a
  // direction and "LIGHTS FADE." an action.
  EXPECT_EQ(kinds(DocumentToBlocksSerializer(WritingLayoutType::screenplay, false).serialize(nodes).value()),
            "action stageDirection action characterName");
}

TEST(ScreenplayHeuristics, SpeakersOfDialogueAndParentheticals) {
  const auto blocks = script(WritingLayoutType::screenplay,
                             {"ANNA (O.S.)", "Over here.", "INT. HALL", "(beat)", "EXT. YARD", "BEN", "", "Hm."});
  ASSERT_EQ(kinds(blocks), "characterName dialogue sceneHeading parenthetical sceneHeading characterName "
                           "blankLine dialogue");
  EXPECT_EQ(blocks[1].characterName, QString("ANNA (O.S.)"));
  EXPECT_EQ(blocks[3].characterName, std::nullopt);  // never borrowed across a heading
  // The blank line between cue and speech does not break the link. The name is the whole cue text,
  // extension included, as block 1 shows.
  EXPECT_EQ(blocks[7].characterName, QString("BEN"));
  EXPECT_EQ(blocks[0].text, "ANNA (O.S.)");
}

// A mark is added when the last named cue was the same speaker and no scene heading came between.
// Names are compared without case and without a bracketed extension, so "Anna" and "ANNA (V.O.)"
// match, and the mark goes after the extension. An existing mark, with either apostrophe, is not
// doubled. A cue of blanks does not count as a speaker, so the ANNA after it is still marked.
TEST(ScreenplayHeuristics, ContinuationMarks) {
  auto cue = [](const char* t) { return ExportBlock(ExportBlockType::characterName, QString::fromUtf8(t)); };
  const ExportBlock line(ExportBlockType::dialogue, "Words.");
  const ExportBlock action(ExportBlockType::action, "She moves.");
  const ExportBlock heading(ExportBlockType::sceneHeading, "INT. X");
  struct Case {
    const char* name;
    std::vector<ExportBlock> blocks;
    std::vector<const char*> cues;  // the cue texts afterwards, in order
  };
  const Case cases[] = {
      {"action between speeches", {cue("ANNA"), line, action, cue("ANNA")}, {"ANNA", "ANNA (CONT'D)"}},
      {"scene heading between", {cue("ANNA"), line, heading, cue("ANNA")}, {"ANNA", "ANNA"}},
      {"another speaker between", {cue("ANNA"), cue("BEN"), cue("ANNA")}, {"ANNA", "BEN", "ANNA"}},
      {"case and extension ignored", {cue("Anna"), line, cue("ANNA (V.O.)")}, {"Anna", "ANNA (V.O.) (CONT'D)"}},
      {"already marked, trimmed", {cue("ANNA"), cue(" ANNA (CONT'D) ")}, {"ANNA", "ANNA (CONT'D)"}},
      {"typographic apostrophe counts", {cue("ANNA"), cue("ANNA (CONT\u2019D)")}, {"ANNA", "ANNA (CONT\u2019D)"}},
      {"empty cue changes nothing", {cue("ANNA"), cue(" "), cue("ANNA")}, {"ANNA", " ", "ANNA (CONT'D)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<const char*> seen;
    std::vector<std::string> texts;
    for (const ExportBlock& b : DocumentToBlocksSerializer::applyAutoContd(c.blocks)) {
      if (b.type == ExportBlockType::characterName) texts.push_back(b.text.toStdString());
    }
    ASSERT_EQ(texts.size(), c.cues.size());
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], c.cues[i]);
  }
  // The serializer adds them only when asked.
  EXPECT_EQ(script(WritingLayoutType::screenplay, {"ANNA", "Hi.", "She waits.", "ANNA"}, true).back().text,
            "ANNA (CONT'D)");
  EXPECT_EQ(script(WritingLayoutType::screenplay, {"ANNA", "Hi.", "She waits.", "ANNA"}, false).back().text, "ANNA");
}

// The third block must be dialogue and know its speaker; were its text taken for a heading, the
// cue before it would be left without a speech.
TEST(ScreenplayHeuristics, EllipsisFixture) {
  QFile file(":/export/fixtures/ellipsis_after_cue.json");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto blocks =
      DocumentToBlocksSerializer(WritingLayoutType::screenplay, true).serialize(file.readAll().toStdString()).value();
  EXPECT_EQ(kinds(blocks), "sceneHeading characterName dialogue sceneHeading characterName");
  EXPECT_EQ(blocks[2].characterName, QString("ANNA"));
}

}  // namespace
}  // namespace tellwick::exporting
