/*
 * Pins down the export block model: the names and numeric order of the block types, the JSON form
 * and copying of a block, how inline spans move when text is replaced, and how dual dialogue is
 * grouped for rendering. Most checks run from small tables, with the case name traced so that a
 * failure names its row. The grouping cases go through three helpers: letters become blocks,
 * groupDualDialogue turns them into items, and the items are written back as letters to compare
 * with the expected string.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "features/export/domain/entities/export_block.h"
#include "platform/json/json.h"

namespace tellwick::exporting {
namespace {

ExportBlock blockOf(ExportBlockType type, const char* text = "") { return ExportBlock(type, QString::fromUtf8(text)); }

TEST(ExportBlockType, NamesAndPositions) {
  // An unknown name is not an error: both the empty string and the wrongly cased "Dialogue" fall
  // back to paragraph.
  struct Case {
    const char* text;
    ExportBlockType expected;
  };
  const Case cases[] = {
      {"Dialogue", ExportBlockType::paragraph},  // names match case-sensitively
      {"dialogue", ExportBlockType::dialogue},
      {"", ExportBlockType::paragraph},
      {"indentedLine", ExportBlockType::indentedLine},
      {"featBlock", ExportBlockType::featBlock},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(exportBlockTypeFromString(QString::fromUtf8(c.text)), c.expected);
  }
  struct Position {
    int index;
    const char* name;
  };
  // Spot checks at fixed numbers. When a value is inserted or moved, the first row that fails
  // shows roughly where the shift began.
  const Position positions[] = {{0, "paragraph"}, {13, "dualDialogueStart"}, {35, "readAloudBox"},
                                {50, "featBlock"}, {65, "indentedLine"}, {66, "entryCard"}};
  for (const auto& p : positions) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(exportBlockTypeName(static_cast<ExportBlockType>(p.index)), p.name);
  }
  // The whole order, which stored "exportBlockType" texts and the writers rely on.
  const QString order = QStringLiteral(
      "paragraph heading1 heading2 heading3 blankLine pageBreak sceneHeading action characterName dialogue "
      "parenthetical transition shot dualDialogueStart dualDialogueEnd titlePage note centered lyric stageDirection "
      "actBreak endOfAct coldOpen tag showHeader atRise setting sceneBreak epigraph timeJump povMarker letterBlock "
      "flashbackMarker inlineNote todoMarker readAloudBox statBlock randomTable roomEntry dmNote skillCheck "
      "encounterBlock itemBlock abilityBlock questBlock recipeBlock affiliationBlock npcDialogue spellBlock "
      "hazardBlock featBlock footnote citationBlock figureBlock equationBlock abstractBlock appendixMarker calloutBox "
      "pullQuote codeBlock embedBlock tocMarker stanzaBreak centeredLine rightAlignedLine indentedLine entryCard");
  QStringList names;
  // The joined string has 67 names, so this fails when a type is added, removed, renamed or moved,
  // and the list above must then change with the enum.
  for (int i = 0; i < kExportBlockTypeCount; ++i) names << exportBlockTypeName(static_cast<ExportBlockType>(i));
  EXPECT_EQ(names.join(QLatin1Char(' ')), order);
  // Every name reads back as its own value.
  for (int i = 0; i < kExportBlockTypeCount; ++i) {
    // Since unknown names read as paragraph, a type missing from the reading side would come back
    // as paragraph and fail here. Two types sharing a name would fail too.
    const auto type = static_cast<ExportBlockType>(i);
    EXPECT_EQ(exportBlockTypeFromString(exportBlockTypeName(type)), type) << i;
  }
}

TEST(ExportBlock, JsonCopyAndEquality) {
  const ExportBlock bare = blockOf(ExportBlockType::action, "He runs.");
  // The exact text fixes the key order and shows that metadata, character name and spans are left
  // out when they are unset.
  EXPECT_EQ(dumpJson(bare.toJson()), R"({"type":"action","text":"He runs."})");
  EXPECT_EQ(bare.copyWith(), bare);

  const ExportBlock full(ExportBlockType::dialogue, "Hi", Json{{"isContd", true}}, QString("ANNA"),
                         {InlineSpan{0, 2, InlineStyle::namedStyle, QString("s1")}});
  // With everything set, the optional keys follow type and text in a fixed order, and a named
  // style span also writes its styleId.
  EXPECT_EQ(dumpJson(full.toJson()),
            R"({"type":"dialogue","text":"Hi","metadata":{"isContd":true},"characterName":"ANNA",)"
            R"("spans":[{"start":0,"end":2,"style":"namedStyle","styleId":"s1"}]})");
  // A copy keeps the character name it is not given a new one for.
  EXPECT_EQ(full.copyWith({.text = QString("Bye")}).characterName, QString("ANNA"));
  // Metadata keeps what was stored: 2.0 stays a real in the JSON.
  EXPECT_EQ(dumpJson(full.copyWith({.metadata = Json{{"n", 2.0}}}).toJson()["metadata"]), R"({"n":2.0})");
}

TEST(AdjustInlineSpans, SpansFollowTheTextAroundAReplacement) {
  // "ab{@x y}cd": the marker at 2..8 (length 6) becomes "Y" (length 1).
  struct Case {
    const char* name;
    InlineSpan span;
    std::optional<std::pair<int, int>> expected;
  };
  // The replacement shortens the text by 5, so offsets at or past 8 move back by 5: 8..10 becomes
  // 3..5. An edge that falls inside the marker moves to the end of the new text, at 3, so 4..10
  // becomes 3..5 and 0..4 becomes 0..3. A span wholly inside has no text left and is dropped.
  const Case cases[] = {
      {"before", {0, 2, InlineStyle::bold}, std::pair{0, 2}},
      {"after", {8, 10, InlineStyle::bold}, std::pair{3, 5}},
      {"covering", {1, 9, InlineStyle::bold}, std::pair{1, 4}},
      {"inside", {3, 5, InlineStyle::bold}, std::nullopt},
      {"starting inside", {4, 10, InlineStyle::bold}, std::pair{3, 5}},
      {"ending inside", {0, 4, InlineStyle::bold}, std::pair{0, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The arguments are the start of the replaced text, its old length and its new length.
    const auto out = adjustInlineSpans({c.span}, 2, 6, 1);
    if (!c.expected) {
      EXPECT_TRUE(out.empty());
      continue;
    }
    // Stops the test before out[0] is read from an empty result.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(std::pair(out[0].start, out[0].end), *c.expected);
  }
}

// Blocks written as letters: A action, C cue, D dialogue, P parenthetical,
// B blank line, S dual start, E dual end. Items as "C D|C D" for a dual pair
// (left|right) and a letter for a single.
std::vector<ExportBlock> lettered(const std::string& letters) {
  std::vector<ExportBlock> out;
  for (char c : letters) {
    // A letter without a case adds no block, so a typo in a test string silently shortens the
    // input.
    switch (c) {
      case 'A': out.push_back(blockOf(ExportBlockType::action)); break;
      case 'C': out.push_back(blockOf(ExportBlockType::characterName)); break;
      case 'D': out.push_back(blockOf(ExportBlockType::dialogue)); break;
      case 'P': out.push_back(blockOf(ExportBlockType::parenthetical)); break;
      case 'B': out.push_back(blockOf(ExportBlockType::blankLine)); break;
      case 'S': out.push_back(blockOf(ExportBlockType::dualDialogueStart)); break;
      case 'E': out.push_back(blockOf(ExportBlockType::dualDialogueEnd)); break;
    }
  }
  return out;
}

std::string letterOf(const ExportBlock& b) {
  switch (b.type) {
    case ExportBlockType::action: return "A";
    case ExportBlockType::characterName: return "C";
    case ExportBlockType::dialogue: return "D";
    case ExportBlockType::parenthetical: return "P";
    case ExportBlockType::blankLine: return "B";
    // Start and end markers have no letter here on purpose of the check: one left behind in the
    // grouped items prints as "?" and fails the comparison.
    default: return "?";
  }
}

std::string describeItems(const std::vector<RenderItem>& items) {
  std::string out;
  for (const RenderItem& item : items) {
    if (!out.empty()) out += ' ';
    // A single item is read through block, a dual one through its two columns. An empty column
    // prints nothing on its side of the bar, as in "[|CD]".
    if (!item.isDual()) {
      out += letterOf(*item.block);
      continue;
    }
    out += '[';
    for (const auto& b : *item.leftColumn) out += letterOf(b);
    out += '|';
    for (const auto& b : *item.rightColumn) out += letterOf(b);
    out += ']';
  }
  return out;
}

TEST(GroupDualDialogue, Cases) {
  struct Case {
    const char* name;
    const char* blocks;
    const char* expected;
  };
  // The start marker reaches back over blank lines and takes the last speech as the left column,
  // as far as its cue. In "CDBSCDEB" the B before S disappears, CD moves into the left column, the
  // CD up to E fills the right one, and the last B stays single. An action or an earlier dual item
  // stops the search, and with no speech to take the left column stays empty.
  const Case cases[] = {
      {"blank lines before the marker go", "CDBSCDEB", "[CD|CD] B"},
      {"no speech before: blanks stay", "ABSCDE", "A B [|CD]"},
      {"stray end yields nothing", "AEA", "A A"},
      {"start without end takes the rest, blanks left out", "CDSCBD", "[CD|CD]"},
      {"second group after a dual item has an empty left column", "CDSCDESCDE", "[CD|CD] [|CD]"},
      {"only the last speech, from its cue, is the left column", "CDPDCDSCDE", "C D P D [CD|CD]"},
      {"a speech without a cue keeps its whole run", "DPDSCDE", "[DPD|CD]"},
      {"action before the pair ends the search", "CDACPDSCDE", "C D A [CPD|CD]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describeItems(groupDualDialogue(lettered(c.blocks))), c.expected);
  }
}

}  // namespace
}  // namespace tellwick::exporting
