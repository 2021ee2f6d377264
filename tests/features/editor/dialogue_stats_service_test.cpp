/*
 * Feeds short lists of script blocks to the dialogue statistics and checks the totals per
 * character. A cue block sets the current speaker, the dialogue blocks after it are credited to
 * that name, and scene headings separate the scenes in which a speaker is counted. The small
 * builders below keep the scripts readable, and the service keeps nothing between calls.
 */
#include "features/editor/data/services/dialogue_stats_service.h"

#include <gmock/gmock.h>

#include "features/export/domain/entities/export_block.h"

namespace tellwick::editing {
namespace {

using exporting::ExportBlock;
using exporting::ExportBlockType;
using ::testing::ElementsAre;
using ::testing::Field;

ExportBlock scene(const QString& text = "INT. ROOM - DAY") { return {ExportBlockType::sceneHeading, text}; }
ExportBlock cue(const QString& name) { return {ExportBlockType::characterName, name}; }
ExportBlock says(const QString& text) { return {ExportBlockType::dialogue, text}; }
ExportBlock action(const QString& text) { return {ExportBlockType::action, text}; }

TEST(DialogueStatsTest, NamesCleanToOneCharacter) {
  struct Case {
    const char* cue;
    const char* name;
  };
  // The caret is removed before the outer white space is trimmed. In "BOB ^" plus a line feed the
  // caret is therefore not last and survives, while the line feed goes.
  const std::vector<Case> cases = {
      {"JOHN (V.O.)", "JOHN"},
      {"John ^", "John"},
      {" JOHN (CONT'D) ", "JOHN"},
      {"MARY\u00A0^", "MARY"},  // a no-break space is ECMAScript white space
      {"ANNA (O.S.) (CONT'D)", "ANNA"},
      {"(V.O.)", ""},
      {"A^B", "A^B"},        // the caret is a mark only at the end
      {"BOB ^\n", "BOB ^"},  // "$" is the end of the text, not of a line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cue);
    EXPECT_EQ(DialogueStatsService::displayName(QString::fromUtf8(c.cue)), QString::fromUtf8(c.name));
  }

  const auto stats = DialogueStatsService::compute(
      {cue("JOHN (V.O.)"), says("one"), cue("John ^"), says("two"), cue(" JOHN (CONT'D) "), says("three")},
      DialogueStatsSortOrder::byWordCount);
  ASSERT_EQ(stats.size(), 1u);
  // Cues that differ in case are grouped together and reported in upper case, although displayName
  // itself keeps "John" as written.
  EXPECT_EQ(stats[0].name, "JOHN");
  EXPECT_EQ(stats[0].lines, 3);
}

TEST(DialogueStatsTest, CountsLinesWordsScenesAndShares) {
  const std::vector<ExportBlock> blocks = {
      says("Nobody has spoken yet"),  // no character: not counted
      cue("ANNA"),
      says("Before any scene heading."),
      scene(),
      action("She waits."),
      says("Still   Anna\tspeaking"),  // the speaker stays across action
      cue("BEN"),
      says("   "),  // a line, no words
      cue("CARL"),  // named, never speaks: left out
      scene(),
      cue("anna"),
      says("Hi"),
  };
  const auto stats = DialogueStatsService::compute(blocks, DialogueStatsSortOrder::byWordCount);
  ASSERT_EQ(stats.size(), 2u);
  // ANNA speaks 4 + 3 + 1 = 8 words in 3 lines, an average of 8 / 3. Her scenes are the part
  // before the first heading and the two headed ones, and her cue also holds across a heading. All
  // 8 words spoken are hers, so her share is 1.0.
  EXPECT_EQ(stats[0], (CharacterStats{"ANNA", 3, 8, 1.0, 3, 8.0 / 3}));
  EXPECT_EQ(stats[1], (CharacterStats{"BEN", 1, 0, 0.0, 1, 0.0}));
  EXPECT_EQ(stats[0].toString(), "CharacterStats(name: ANNA, lines: 3, words: 8, pct: 100.0%, scenes: 3, avg: 2.7)");
  EXPECT_NE(stats[0].hash(), stats[1].hash());
  EXPECT_TRUE(DialogueStatsService::compute({}, DialogueStatsSortOrder::alphabetical).empty());

  const auto silent =
      DialogueStatsService::compute({cue("A"), says(""), cue("B"), says(" ")}, DialogueStatsSortOrder::byWordCount);
  // With no words at all the share is 0.0 for everyone, not the result of dividing by zero.
  EXPECT_THAT(silent, ElementsAre(Field(&CharacterStats::share, 0.0), Field(&CharacterStats::share, 0.0)));
}

TEST(DialogueStatsTest, SortOrdersKeepFirstAppearanceOnTies) {
  // Three speakers tie on 3 words and two on 1 line, so the expected orders depend on ties keeping
  // the order of first appearance: ZED, AMY, BOB by words, and AMY before CY by lines.
  const std::vector<ExportBlock> blocks = {
      cue("zed"), says("a b"),     says("c"),             // 2 lines, 3 words
      cue("Amy"), says("a b c"),                          // 1 line, 3 words
      cue("bob"), says("a"),       says("b"), says("c"),  // 3 lines, 3 words
      cue("Cy"),  says("a b c d"),                        // 1 line, 4 words
  };
  auto names = [&](DialogueStatsSortOrder order) {
    std::vector<QString> out;
    for (const auto& s : DialogueStatsService::compute(blocks, order)) out.push_back(s.name);
    return out;
  };
  EXPECT_THAT(names(DialogueStatsSortOrder::byWordCount), ElementsAre("CY", "ZED", "AMY", "BOB"));
  EXPECT_THAT(names(DialogueStatsSortOrder::byLineCount), ElementsAre("BOB", "ZED", "AMY", "CY"));
  EXPECT_THAT(names(DialogueStatsSortOrder::alphabetical), ElementsAre("AMY", "BOB", "CY", "ZED"));
}

}  // namespace
}  // namespace tellwick::editing
