#include <gtest/gtest.h>

#include "features/export/domain/usecases/compile/dialogue_page_break_handler.h"

namespace tellwick::exporting {
namespace {

using Handler = DialoguePageBreakHandler;

ExportBlock fill(int lines) {
  // An action of exactly `lines` lines at 62 characters.
  QStringList words;
  for (int i = 0; i < lines; ++i) words << QString(62, QLatin1Char('x'));
  return ExportBlock(ExportBlockType::action, words.join(QLatin1Char(' ')));
}

ExportBlock cue(const QString& name) { return ExportBlock(ExportBlockType::characterName, name); }
ExportBlock speech(const QString& text) { return ExportBlock(ExportBlockType::dialogue, text); }

TEST(DialoguePageBreakHandler, Estimates) {
  EXPECT_EQ(Handler::estimateTextLines("", 35), 1);
  EXPECT_EQ(Handler::estimateTextLines("abc def", 0), 1);
  EXPECT_EQ(Handler::estimateTextLines("aaaa bbbb cccc", 9), 2);
  EXPECT_EQ(Handler::estimateTextLines(QString(100, 'z'), 35), 1);
  EXPECT_EQ(Handler::estimateBlockLines(ExportBlock(ExportBlockType::pageBreak, "")), 0);
  EXPECT_EQ(Handler::estimateBlockLines(ExportBlock(ExportBlockType::sceneHeading, "INT. HOUSE")), 2);
  const std::vector<ExportBlock> withParen{cue("A"), ExportBlock(ExportBlockType::parenthetical, "(softly)"),
                                           speech("x")};
  EXPECT_EQ(Handler::minimumCompanionLines(withParen, 0), 3);
  EXPECT_EQ(Handler::minimumCompanionLines({cue("A"), fill(1)}, 0), 2);
  EXPECT_EQ(Handler::minimumCompanionLines({cue("A")}, 0), 2);
  EXPECT_EQ(Handler::findLastSentenceBoundary("One. Two.Three", 14), 4);
  EXPECT_EQ(Handler::findLastWordBoundary("a\tb c", 5), 4);
}

TEST(DialoguePageBreakHandler, SplitsASpeechWithMoreAndContinuedName) {
  // 50 lines used; the cue fits (room 5), the speech has 4 lines of room: 3 available.
  const QString first = QStringLiteral("This stays on the page, it does. ");
  QString text = first;
  while (text.size() < 700) text += QStringLiteral("and then it goes on and on ");
  text = text.trimmed();
  ExportBlock long_ = speech(text);
  long_.spans = {InlineSpan(5, 10, InlineStyle::italic), InlineSpan(30, 40, InlineStyle::bold)};
  const auto out = Handler().applyPageBreakRules({fill(50), cue("ANNA"), long_, fill(1)});
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(out[2].text, "This stays on the page, it does.");
  EXPECT_EQ(out[3].text, "(MORE)");
  EXPECT_EQ(out[3].metadata, (Json{{"isMore", true}}));
  EXPECT_EQ(out[4].type, ExportBlockType::characterName);
  EXPECT_EQ(out[4].text, "ANNA (CONT'D)");
  EXPECT_EQ(out[4].metadata, (Json{{"isContd", true}}));
  EXPECT_EQ(out[5].text, text.mid(first.size()));
  // Each piece carries only its own spans, on its own characters.
  EXPECT_EQ(out[2].spans, (std::vector<InlineSpan>{InlineSpan(5, 10, InlineStyle::italic),
                                                   InlineSpan(30, 32, InlineStyle::bold)}));
  EXPECT_EQ(out[5].spans, (std::vector<InlineSpan>{InlineSpan(0, 40 - first.size(), InlineStyle::bold)}));
}

TEST(DialoguePageBreakHandler, SpeechesThatMoveWhole) {
  const QString noSpace(200, QLatin1Char('w'));
  // No space and no sentence end in the available characters: moves without marks.
  auto out = Handler().applyPageBreakRules({fill(50), cue("A"), speech(noSpace)});
  EXPECT_EQ(out.size(), 3u);
  // Long words: everything fits the characters but not the lines, so the rest would be empty.
  const QString longWords = QString(30, 'a') + " " + QString(30, 'b') + " " + QString(30, 'c');
  out = Handler().applyPageBreakRules({fill(51), cue("A"), speech(longWords)});
  EXPECT_EQ(out.size(), 3u);
  EXPECT_EQ(out[2].text, longWords);
}

TEST(DialoguePageBreakHandler, ContinuedNames) {
  QString text = "Short start. ";
  while (text.size() < 400) text += "more words here ";
  for (const auto& [name, expected] : std::vector<std::pair<QString, QString>>{
           {"BOB (CONT'D)", "BOB (CONT'D)"}, {"BOB (CONT\u2019D)", "BOB (CONT\u2019D)"}, {" BOB ", "BOB (CONT'D)"}}) {
    const auto out = Handler().applyPageBreakRules({fill(50), cue(name), speech(text)});
    ASSERT_GE(out.size(), 5u);
    EXPECT_EQ(out[4].text, expected);
  }
  // No current speaker and no character name on the block.
  const auto out = Handler().applyPageBreakRules({fill(52), speech(text)});
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(out[3].text, " (CONT'D)");
}

TEST(DialoguePageBreakHandler, LineCountingAcrossBlocks) {
  // Four lines at 35 characters, with a sentence end early on.
  const QString fourLines = "Two lines. " + QString(30, 'q') + " " + QString(30, 'r') + " " + QString(30, 's');
  ASSERT_EQ(Handler::estimateTextLines(fourLines, 35), 4);
  // A scene heading at 52 fits (54), the action then opens a page (50), the
  // speech fits its 4 lines; at 53 the heading opens page two (2), the action
  // brings it to 52, the cue to 53, and the speech splits.
  auto placeAfter = [&](int used) {
    return Handler().applyPageBreakRules(
        {fill(used), ExportBlock(ExportBlockType::sceneHeading, "INT. A"), fill(50), cue("A"), speech(fourLines)});
  };
  EXPECT_EQ(placeAfter(52).size(), 5u);
  EXPECT_EQ(placeAfter(53).size(), 5u + 3u);
  // A page break counts nothing and resets nothing: 50 + cue leaves 4 lines.
  const QString sixLines = fourLines + " " + QString(30, 't') + " " + QString(30, 'u');
  auto out = Handler().applyPageBreakRules({fill(50), ExportBlock(ExportBlockType::pageBreak, ""), cue("A"), speech(sixLines)});
  EXPECT_EQ(out.size(), 4u + 3u);
  // 70 lines of action at 10 leave 25 on the next page: 30 room, a 29-line speech fits.
  QString speech29;
  for (int i = 0; i < 29; ++i) speech29 += QString(35, 'k') + " ";
  out = Handler().applyPageBreakRules({fill(10), fill(70), cue("A"), speech(speech29.trimmed())});
  EXPECT_EQ(out.size(), 4u);
  out = Handler().applyPageBreakRules({fill(10), fill(70), cue("A"), speech(speech29 + "Extra. " + speech29)});
  EXPECT_GT(out.size(), 4u);
}

TEST(DialoguePageBreakHandler, DualDialogueGroupsAreNeverSplit) {
  QString text;
  for (int i = 0; i < 20; ++i) text += QString(28, 'd') + " ";
  const std::vector<ExportBlock> blocks{fill(40), ExportBlock(ExportBlockType::dualDialogueStart, ""), cue("A"),
                                        speech(text), cue("B"), speech(text),
                                        ExportBlock(ExportBlockType::dualDialogueEnd, ""),
                                        ExportBlock(ExportBlockType::heading1, "Title"),
                                        ExportBlock(ExportBlockType::transition, "CUT TO:")};
  EXPECT_EQ(Handler().applyPageBreakRules(blocks), blocks);
}

TEST(DialoguePageBreakHandler, AVeryLongSpeechRunsOverSeveralPages) {
  QString text;
  for (int i = 0; i < 150; ++i) text += QStringLiteral("Sentence number %1 ends. ").arg(i);
  const auto out = Handler().applyPageBreakRules({fill(50), cue("A"), speech(text.trimmed())});
  int mores = 0;
  QString joined;
  for (const ExportBlock& b : out) {
    if (b.metadata.contains("isMore")) ++mores;
    if (b.type == ExportBlockType::dialogue && !b.metadata.contains("isMore")) joined += b.text + " ";
  }
  EXPECT_GE(mores, 2);
  EXPECT_EQ(joined.trimmed(), text.trimmed());
}

}  // namespace
}  // namespace tellwick::exporting
