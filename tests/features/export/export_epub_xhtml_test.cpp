/*
 * Checks the XHTML that single blocks, inline spans and dual dialogue turn into, as exact strings
 * with indentation and final line break. Most cases go through renderBlockXhtml, reached by lineOf
 * with an optional theme or by tabletop with metadata and no theme. The renderers append to a
 * string owned by the caller, so each helper starts with an empty one. Wrongly typed metadata is
 * expected to throw EpubRenderError, which the exporter reports as a failed export.
 */
#include "features/export/domain/usecases/export_epub_xhtml.h"

#include <gtest/gtest.h>

namespace tellwick::exporting::epub {
namespace {

using T = ExportBlockType;
using S = InlineStyle;
using workspace::ChapterTitleCase;
using workspace::DesignTheme;
using workspace::SceneBreakOrnament;

// A null theme means no theme at all, which is a different case from a theme with default values.
QString lineOf(const ExportBlock& block, const DesignTheme* theme = nullptr) {
  QString out;
  renderBlockXhtml(out, block, theme);
  return out;
}

// Class names cannot be derived from the enum names: readAloudBox and featBlock lose their last
// word, while flashbackMarker keeps it. An empty name means that the type has no class of its own.
TEST(EpubXhtml, ClassTableCoversEveryType) {
  EXPECT_EQ(epubBlockClass(T::paragraph), "paragraph");
  EXPECT_EQ(epubBlockClass(T::dualDialogueStart), "");
  EXPECT_EQ(epubBlockClass(T::flashbackMarker), "flashback-marker");
  EXPECT_EQ(epubBlockClass(T::todoMarker), "");
  EXPECT_EQ(epubBlockClass(T::readAloudBox), "read-aloud");
  EXPECT_EQ(epubBlockClass(T::featBlock), "feat");
  EXPECT_EQ(epubBlockClass(T::footnote), "footnote");
  EXPECT_EQ(epubBlockClass(T::indentedLine), "indented-line");
}

TEST(EpubXhtml, SpansAreOnePieceEachAndNeverNest) {
  // The renderer keeps a cursor at the end of the last piece written. With bold 0 to 5 and italic
  // 3 to 8, italic starts at 5; a span 0 to 3 after that bold writes nothing. Limits are clamped
  // to the text, so -2 to 1 covers only the first letter and 2 to 99 of "abc" only the last. A
  // zero-length span at the cursor still writes its empty wrapper.
  struct Case {
    const char* name;
    QString text;
    std::vector<InlineSpan> spans;
    QString expected;
  } cases[] = {
      {"overlap is trimmed", "Hello world", {{0, 5, S::bold}, {3, 8, S::italic}},
       "<strong>Hello</strong><em> wo</em>rld"},
      {"limits to the text", "abc", {{-2, 1, S::underline}, {2, 99, S::strikethrough}}, "<u>a</u>b<del>c</del>"},
      {"span before the cursor writes nothing", "abcdef", {{0, 5, S::bold}, {0, 3, S::italic}},
       "<strong>abcde</strong>f"},
      {"named style drops hyphens", "x", {{0, 1, S::namedStyle, QString("x-1-y")}}, "<span class=\"ns-x1y\">x</span>"},
      {"named style without id", "x", {{0, 1, S::namedStyle}}, "<span class=\"ns-\">x</span>"},
      {"annotation is bare text", "a<b", {{0, 3, S::annotation}}, "a&lt;b"},
      {"zero-length bold writes an empty wrapper", "ab", {{1, 1, S::bold}}, "a<strong></strong>b"},
      {"no spans is escaped text", "Tom & \"Jerry\"", {}, "Tom &amp; &quot;Jerry&quot;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(renderTextWithSpans(ExportBlock(T::paragraph, c.text, Json::object(), std::nullopt, c.spans)),
              c.expected);
  }
}

TEST(EpubXhtml, TitleCase) {
  // Small words such as "of" and "the" go to lower case except at the start, so "the keeper OF the
  // tide" becomes "The Keeper of the Tide". Double spaces survive. A word that begins with a quote
  // mark keeps its small letter, because the quote is its first character.
  struct Case {
    QString text;
    ChapterTitleCase mode;
    QString expected;
  } cases[] = {
      {"the keeper OF the tide", ChapterTitleCase::titleCase, "The Keeper of the Tide"},
      {"the keeper OF the tide", ChapterTitleCase::uppercase, "THE KEEPER OF THE TIDE"},
      {"The Keeper", ChapterTitleCase::lowercase, "the keeper"},
      {"As  Written", ChapterTitleCase::asWritten, "As  Written"},
      {"a  tale \"of\" 'twas", ChapterTitleCase::titleCase, "A  Tale \"of\" 'twas"},
  };
  for (const Case& c : cases) EXPECT_EQ(applyTitleCaseTransform(c.text, c.mode), c.expected) << c.text.toStdString();
}

TEST(EpubXhtml, BlockLines) {
  // Sets both a title case and an ornament, so one theme serves the heading case and the blank
  // scene break; neither setting touches the other kind of block.
  DesignTheme themed;
  themed.chapterTitleCase = ChapterTitleCase::titleCase;
  themed.sceneBreakOrnament = SceneBreakOrnament::blankLine;
  DesignTheme fleuron;
  fleuron.sceneBreakOrnament = SceneBreakOrnament::fleuron;
  // The class suffix drops the hyphen and reads ns-a1b2. Paragraphs and blank lines take it,
  // whereas the scene break and the read-aloud box below ignore it.
  const Json styled = {{"namedStyleId", "a1-b2"}};
  const std::vector<InlineSpan> bold = {{0, 3, S::bold}};
  // For scene breaks, a theme's ornament wins over the block's text; without a theme the text is
  // kept, and only empty text becomes three asterisks. XML forbids a double hyphen inside a
  // comment, so a note's "---" is spread to "- - -", and a note ending in a hyphen gets one more
  // space before the comment closes.
  struct Case {
    const char* name;
    ExportBlock block;
    // Points at the local themes above, which have to outlive the table.
    const DesignTheme* theme;
    QString expected;
  } cases[] = {
      {"paragraph is a div", ExportBlock(T::paragraph, "Hi"), nullptr, "  <div class=\"paragraph\">Hi</div>\n"},
      {"a stanza keeps its lines", ExportBlock(T::paragraph, "Salt & bread,\nthe boats"), nullptr,
       "  <div class=\"paragraph\">Salt &amp; bread,<br/>the boats</div>\n"},
      {"a stanza with a span keeps its lines",
       ExportBlock(T::paragraph, "Low\ntide", Json::object(), std::nullopt, bold), nullptr,
       "  <div class=\"paragraph\"><strong>Low</strong><br/>tide</div>\n"},
      {"named-style suffix", ExportBlock(T::paragraph, "Hi", styled), nullptr,
       "  <div class=\"paragraph ns-a1b2\">Hi</div>\n"},
      {"blank line with style", ExportBlock(T::blankLine, "", styled), nullptr,
       "  <p class=\"blank-line ns-a1b2\">&#160;</p>\n"},
      {"inline note has an empty class", ExportBlock(T::inlineNote, "n"), nullptr, "  <div class=\"\">n</div>\n"},
      {"page break", ExportBlock(T::pageBreak, "x"), nullptr, "  <div class=\"page-break\"></div>\n"},
      {"heading with spans, no theme", ExportBlock(T::heading1, "the end", {}, std::nullopt, bold), nullptr,
       "  <h1 class=\"heading1\"><strong>the</strong> end</h1>\n"},
      {"heading with theme drops spans", ExportBlock(T::heading2, "the end", {}, std::nullopt, bold), &themed,
       "  <h2 class=\"heading2\">The End</h2>\n"},
      {"scene break without theme", ExportBlock(T::sceneBreak, ""), nullptr,
       "  <p class=\"scene-break\">* * *</p>\n"},
      {"scene break keeps its text", ExportBlock(T::sceneBreak, "~"), nullptr, "  <p class=\"scene-break\">~</p>\n"},
      {"scene break blank ornament", ExportBlock(T::sceneBreak, "x"), &themed, "  <p class=\"scene-break\"></p>\n"},
      {"scene break fleuron", ExportBlock(T::sceneBreak, "x", styled), &fleuron,
       QString::fromUtf8("  <p class=\"scene-break\">\u2767</p>\n")},
      {"note is a comment without --", ExportBlock(T::note, "a -- b --- c & d-"), nullptr,
       "  <!-- note: a - - b - - - c &amp; d-  -->\n"},
      {"dual markers write nothing", ExportBlock(T::dualDialogueStart, "x"), nullptr, ""},
      {"read-aloud is plain text", ExportBlock(T::readAloudBox, "<a>", styled, std::nullopt, bold), nullptr,
       "  <blockquote class=\"read-aloud\">&lt;a&gt;</blockquote>\n"},
      {"encounter", ExportBlock(T::encounterBlock, "Ambush"), nullptr, "  <h2 class=\"encounter\">Ambush</h2>\n"},
      {"skill check", ExportBlock(T::skillCheck, "DC 12"), nullptr, "  <div class=\"skill-check\">DC 12</div>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lineOf(c.block, c.theme), c.expected);
  }
}

TEST(EpubXhtml, NamedStyleIdThatIsNotTextFails) {
  // A number is refused and not turned into a class such as ns-3.
  EXPECT_THROW(lineOf(ExportBlock(T::paragraph, "x", Json{{"namedStyleId", 3}})), EpubRenderError);
}

TEST(EpubXhtml, DualDialogue) {
  QString out;
  // The two lists become the left and right columns. Inside them lines are indented by six spaces,
  // and the named style on ANN adds no class, unlike in an ordinary block.
  renderDualDialogueXhtml(out, {ExportBlock(T::characterName, "ANN", Json{{"namedStyleId", "s"}}),
                                ExportBlock(T::dialogue, "Hi & bye")},
                          {ExportBlock(T::characterName, "BOB")});
  EXPECT_EQ(out,
            "  <div class=\"dual-dialogue\">\n"
            "    <div class=\"dual-dialogue-left\">\n"
            "      <div class=\"character-name\">ANN</div>\n"
            "      <div class=\"dialogue\">Hi &amp; bye</div>\n"
            "    </div>\n"
            "    <div class=\"dual-dialogue-right\">\n"
            "      <div class=\"character-name\">BOB</div>\n"
            "    </div>\n"
            "  </div>\n");
}

QString tabletop(T type, const QString& text, Json metadata) {
  QString out;
  renderBlockXhtml(out, ExportBlock(type, text, std::move(metadata)), nullptr);
  return out;
}

TEST(EpubTabletop, StatBlockKeepsMetadataOrder) {
  // Keys are added one by one in the order the output has to show them. The name becomes the
  // header and replaces the block's text. Keys with a leading underscore, empty texts and nulls
  // are left out, while the number 15 and the text "7" are written alike.
  Json meta = Json::object();
  meta["name"] = "Goblin";
  meta["_system"] = "x";
  meta["AC"] = 15;
  meta["HP"] = "7";
  meta["Empty"] = "";
  meta["Null"] = nullptr;
  EXPECT_EQ(tabletop(T::statBlock, "ignored", meta),
            "  <div class=\"stat-block\">\n"
            "    <div class=\"block-header\">Goblin</div>\n"
            "    <dl class=\"fields\">\n"
            "      <dt>AC</dt><dd>15</dd>\n"
            "      <dt>HP</dt><dd>7</dd>\n"
            "    </dl>\n"
            "  </div>\n");
  // A null name counts as absent, so the header falls back to the block's text. The field list is
  // written even with nothing in it.
  EXPECT_EQ(tabletop(T::statBlock, "Orc", Json{{"name", nullptr}}),
            "  <div class=\"stat-block\">\n    <div class=\"block-header\">Orc</div>\n"
            "    <dl class=\"fields\">\n    </dl>\n  </div>\n");
}

TEST(EpubTabletop, RandomTableRows) {
  // The die is d6 although there are two rows, so it is a default and not counted from the rows.
  // Row numbers start at 1, and the header falls back to the block's text when no title is given.
  const QString twoRows =
      "  <div class=\"random-table\">\n"
      "    <div class=\"block-header\">Loot (d6)</div>\n"
      "    <table>\n"
      "      <tr><td>1</td><td>Gold &amp; gems</td></tr>\n"
      "      <tr><td>2</td><td>Rope</td></tr>\n"
      "    </table>\n"
      "  </div>\n";
  EXPECT_EQ(tabletop(T::randomTable, "Loot", Json{{"rows", "[\"Gold & gems\",\"Rope\"]"}}), twoRows);
  EXPECT_EQ(tabletop(T::randomTable, "Loot", Json{{"rows", Json::array({"Gold & gems", "Rope"})}}), twoRows);
  // The text parses, but to an object and not an array, so no table element is written. Title and
  // dieType from the metadata replace the defaults.
  EXPECT_EQ(tabletop(T::randomTable, "x", Json{{"title", "T"}, {"dieType", "d20"}, {"rows", "{}"}}),
            "  <div class=\"random-table\">\n    <div class=\"block-header\">T (d20)</div>\n  </div>\n");
}

TEST(EpubTabletop, NotesAndRooms) {
  // With empty text only the label is written, without an empty paragraph.
  EXPECT_EQ(tabletop(T::dmNote, "", Json::object()),
            "  <div class=\"dm-note\">\n    <strong>GM Note</strong>\n  </div>\n");
  // The speaker falls back to NPC when the metadata names none.
  EXPECT_EQ(tabletop(T::npcDialogue, "Halt!", Json::object()),
            "  <div class=\"npc-dialogue\">\n    <div class=\"speaker\">NPC</div>\n    <p>Halt!</p>\n  </div>\n");
  // The read-aloud text comes first, then the description, then the labelled fields. The empty
  // treasure leaves no label behind.
  EXPECT_EQ(tabletop(T::roomEntry, "Hall",
                     Json{{"readAloud", "Dust."}, {"description", "Old"}, {"monsters", "Rats"}, {"treasure", ""}}),
            "  <div class=\"room-entry\">\n"
            "    <div class=\"block-header\">Hall</div>\n"
            "    <blockquote class=\"read-aloud\">Dust.</blockquote>\n"
            "    <p>Old</p>\n"
            "    <p><strong>Monsters:</strong> Rats</p>\n"
            "  </div>\n");
}

TEST(EpubTabletop, SpellHazardFeatHeaders) {
  // The level goes in brackets after the name. The empty range is dropped but its list stays, and
  // scaling gets a paragraph of its own after the list.
  EXPECT_EQ(tabletop(T::spellBlock, "Bolt", Json{{"spell_level", "3"}, {"range", ""}, {"scaling", "More"}}),
            "  <div class=\"spell\">\n"
            "    <div class=\"block-header\">Bolt (3)</div>\n"
            "    <dl class=\"fields\">\n    </dl>\n"
            "    <p><em>More</em></p>\n"
            "  </div>\n");
  // Type and level share one pair of brackets, and the type is escaped like other text. Here the
  // level may be a number, unlike the spell's range.
  EXPECT_EQ(tabletop(T::hazardBlock, "Pit", Json{{"hazard_type", "Trap & <pit>"}, {"hazard_level", 2}, {"effect", "Fall"}}),
            "  <div class=\"hazard\">\n"
            "    <div class=\"block-header\">Pit (Trap &amp; &lt;pit&gt; Level 2)</div>\n"
            "    <p><strong>Effect:</strong> Fall</p>\n"
            "  </div>\n");
  // Level and traits are joined by a hyphen inside the brackets, while the trigger goes to the
  // field list.
  EXPECT_EQ(tabletop(T::featBlock, "Dodge", Json{{"feat_level", "3"}, {"traits", "General"}, {"trigger", "Hit"}}),
            "  <div class=\"feat\">\n"
            "    <div class=\"block-header\">Dodge (Level 3 - General)</div>\n"
            "    <dl class=\"fields\">\n      <dt>Trigger</dt><dd>Hit</dd>\n    </dl>\n"
            "  </div>\n");
  // Without level, traits or fields both the brackets and the list disappear; a spell keeps its
  // empty list.
  EXPECT_EQ(tabletop(T::featBlock, "Dodge", Json::object()),
            "  <div class=\"feat\">\n    <div class=\"block-header\">Dodge</div>\n  </div>\n");
  // The range must be text. The same input makes the full export return a failed result.
  EXPECT_THROW(tabletop(T::spellBlock, "x", Json{{"range", 30}}), EpubRenderError);
}

}  // namespace
}  // namespace tellwick::exporting::epub
