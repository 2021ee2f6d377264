/*
 * Checks the Fountain screenplay reader from the inside out: first the typed blocks it cuts a text
 * into, then the emphasis spans within a line, then the finished preview with its scenes, title
 * page, folders and warnings. Block and span tests call the parser's static functions and compare
 * short text descriptions; preview tests go through parseString for text or parse for raw bytes.
 * The sample files take both routes. The last two tests feed in lines of several megabytes and
 * compare the parser's patterns with ECMAScript when Node is present.
 */
#include "features/import/data/parsers/fountain_parser.h"

#include <gtest/gtest.h>

#include "features/import/data/parsers/fountain_patterns.h"
#include "features/import/data/parsers/import_text.h"
#include "features/import/data/parsers/screenplay_scenes.h"
#include "features/import/ecma_pattern_check.h"
#include "features/import/screenplay_blocks.h"
#include "features/import/import_read.h"

namespace tellwick::importing {
namespace {

using ::tellwick::testing::previewOf;

// One row of a table, shared by the block test and the emphasis test. In the first, blocks holds
// the expected block list; in the second it holds the stripped text followed by its spans, as in
// 'a a [2-3 bold]'.
struct ClassifierCase {
  const char* name;
  QString text;
  std::string blocks;
};

// An expected string lists the blocks in order: the type, the text in quotes, '@' with the speaker
// for parentheticals and dialogue, and emphasis as [start-end style]. Offsets count from 0 in the
// text left after markers and escapes are removed, with the end excluded. In the escapes row 'yes'
// fills positions 17 to 19 of the result and is written [17-20 italic].
TEST(FountainImport, ClassifiesLines) {
  const QString longCue = QStringLiteral("THE VERY LONG NAME OF A CHARACTER WHO NEVER STOPS T");  // 51
  // The first 49 characters end with STOPS, so the space and the T fall away and the Z makes 50,
  // the greatest length still read as a cue. Taking 50 characters of the long name would leave a
  // space at the end.
  const QString cue50 = longCue.left(49) + QLatin1Char('Z');
  // What a line becomes depends on the one above it, so many rows start with an empty line; the
  // start of the text counts as following one. INT. opens a scene there, but is action after
  // action and dialogue under a cue. The empty line that closes a title page yields no blankLine
  // block, whereas a line end after the last script line does. White space alone yields no blocks.
  const std::vector<ClassifierCase> cases = {
      {"title page", "Title: The Harbor\nAuthor: Anonymous\n\nINT. HOUSE - DAY\nThe rain.",
       "titlePage 'The Harbor'; sceneHeading 'INT. HOUSE - DAY'; action 'The rain.'"},
      {"FADE IN: is no title page", "FADE IN:\n\nINT. HOUSE - DAY",
       "transition 'FADE IN:'; blankLine; sceneHeading 'INT. HOUSE - DAY'"},
      {"an indented title value is read", "Title:\n    The Harbor\n\nEXT. SEA",
       "titlePage 'The Harbor'; sceneHeading 'EXT. SEA'"},
      {"title page swallows the file", "Title: X\nINT. HOUSE - DAY\nAction.", "titlePage 'X'"},
      {"forced heading", ".FLASHBACK\n\n...\n\n.", "sceneHeading 'FLASHBACK'; blankLine; action '...'; blankLine; action '.'"},
      {"a forced camera direction is a shot, not a scene", ".CLOSE ON THE LAMP\n\n.POV BOB\n\n.CLOSED DOOR",
       "shot 'CLOSE ON THE LAMP'; blankLine; shot 'POV BOB'; blankLine; sceneHeading 'CLOSED DOOR'"},
      {"a boneyard across lines is cut material, not script", "Door.\n\n/* cut\nthis */\nBOB\nHi.",
       "action 'Door.'; blankLine; inlineNote 'cut\nthis'; characterName 'BOB'; dialogue 'Hi.' @BOB"},
      {"a boneyard inside a line keeps the rest as text", "A /* *no* */ **b**.",
       "inlineNote '*no*'; action 'A  b.' [3-4 bold]"},
      {"an unclosed boneyard stays text", "A /* b", "action 'A /* b'"},
      {"a boneyard opening the file, and one closing it", "/* a */\nINT. A\n\nBob waits.\n/* c */",
       "inlineNote 'a'; sceneHeading 'INT. A'; blankLine; action 'Bob waits.'; inlineNote 'c'; blankLine"},
      {"heading after an empty line, not after an action",
       "Door.\n\nint. kitchen - night\nint. kitchen - night",
       "action 'Door.'; blankLine; sceneHeading 'int. kitchen - night'; action 'int. kitchen - night'"},
      {"the heading prefixes", "INT/EXT. CAR\n\nI/E. VAN\n\nEXT BEACH\n\nINTERIOR\nHi.",
       "sceneHeading 'INT/EXT. CAR'; blankLine; sceneHeading 'I/E. VAN'; blankLine; sceneHeading 'EXT BEACH'; "
       "blankLine; characterName 'INTERIOR'; dialogue 'Hi.' @INTERIOR"},
      {"establishing and either-way headings", "EST. CITY - DAY\n\nI/E CAR\n\nINT./EXT. VAN\n\nEST HILL",
       "sceneHeading 'EST. CITY - DAY'; blankLine; sceneHeading 'I/E CAR'; blankLine; sceneHeading 'INT./EXT. VAN'; "
       "blankLine; sceneHeading 'EST HILL'"},
      {"a scene number is not heading text", "INT. HOUSE - DAY #1A#\n\n.FLASHBACK #12#",
       "sceneHeading 'INT. HOUSE - DAY'; blankLine; sceneHeading 'FLASHBACK'"},
      {"cue, parenthetical and dialogue", "\nBOB\n(quietly)\nHello.",
       "blankLine; characterName 'BOB'; parenthetical '(quietly)' @BOB; dialogue 'Hello.' @BOB"},
      {"a cue keeps its extension", "BOB (V.O.)\nHi.", "characterName 'BOB (V.O.)'; dialogue 'Hi.' @BOB (V.O.)"},
      {"a 50-character cue", "\n" + cue50 + "\nYes.",
       "blankLine; characterName '" + cue50.toStdString() + "'; dialogue 'Yes.' @" + cue50.toStdString()},
      {"a 51-character cue is action", "\n" + longCue + "\nNo.",
       "blankLine; action '" + longCue.toStdString() + "'; action 'No.'"},
      {"forced action", "\n!BOOM!", "blankLine; action 'BOOM!'"},
      {"forced cue", "@McCLANE\nYippee.", "characterName 'McCLANE'; dialogue 'Yippee.' @McCLANE"},
      // A cue needs a line to say; capitals alone are action.
      {"capitals without a line below", "\nTHE END\n\nBANG.\n\nTHE DOOR SLAMS.",
       "blankLine; action 'THE END'; blankLine; action 'BANG.'; blankLine; action 'THE DOOR SLAMS.'"},
      {"a forced cue needs no line", "\n@BOB\n\nAfter.", "blankLine; characterName 'BOB'; blankLine; action 'After.'"},
      {"transition after an empty line, not after an action", "\nCUT TO:\nShe goes.\nCUT TO:",
       "blankLine; transition 'CUT TO:'; action 'She goes.'; action 'CUT TO:'"},
      {"centred text and forced transition", "> THE END <\n> FADE OUT.",
       "centered 'THE END'; transition 'FADE OUT.'"},
      {"notes", "[[check this]]\nA [[note]] inside.", "note 'check this'; action 'A [[note]] inside.'"},
      {"a note across lines", "[[check\n  this]]\n\nBob.", "note 'check\nthis'; blankLine; action 'Bob.'"},
      {"an empty line ends an unclosed note", "[[check\n\nthis]]", "action '[[check'; blankLine; action 'this]]'"},
      {"lyrics", "~Row, row\n~ your boat", "lyric 'Row, row'; lyric 'your boat'"},
      {"page breaks", "===\n=====\n== =", "pageBreak; pageBreak; inlineNote '= ='"},
      {"escapes", "\\*not\\* \\_this\\_ a\\\\b *yes*", "action '*not* _this_ a\\b yes' [17-20 italic]"},
      {"dual dialogue", "STEEL ^\nScrew it.\n\n",
       "dualDialogueStart; characterName 'STEEL'; dialogue 'Screw it.' @STEEL; dualDialogueEnd; blankLine; blankLine"},
      {"a heading under dialogue is dialogue", "BOB\nHi.\nINT. HOUSE - DAY",
       "characterName 'BOB'; dialogue 'Hi.' @BOB; dialogue 'INT. HOUSE - DAY' @BOB"},
      {"sections and synopses never print", "\n# ACT ONE\n## Arrival\n\n= The hero leaves.",
       "blankLine; tocMarker 'ACT ONE'; tocMarker 'Arrival'; blankLine; inlineNote 'The hero leaves.'"},
      {"action keeps its leading white space", "  Indented action.  ", "action '  Indented action.'"},
      {"CR and CRLF", "INT. A\r\nB.\rC.\n", "sceneHeading 'INT. A'; action 'B.'; action 'C.'; blankLine"},
      {"only white space", " \n\t\n", ""},
  };
  // parseToBlocks returns the flat list before any grouping into scenes, so a failure here points
  // at line classification and not at the preview.
  for (const ClassifierCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describeBlocks(FountainParser::parseToBlocks(c.text)), c.blocks);
  }
}

// Markers are taken out of the text, so a span has to move back by the markers removed before it.
// In '***a *b* c***' the letters end up at 0, 2 and 4, giving bold 0 to 5 and italic 2 to 3. The
// row 'a **a**' must give 2 to 3; searching the result for the span's text would find the first a
// at 0.
TEST(FountainImport, EmphasisSpansStayWhereTheMarkersWere) {
  // Three asterisks give bold alone, with no italic span on top. Four are too few for bold, which
  // needs a character between two pairs, so the single marker applies: the first and third
  // asterisk close around the second, and the fourth stays as text.
  const std::vector<ClassifierCase> cases = {
      {"bold and italic", "**bold** and *it*", "bold and it [0-4 bold] [9-11 italic]"},
      {"triple asterisks", "***both***", "both [0-4 bold]"},
      {"underscores", "snake_case_name", "snakecasename [5-9 underline]"},
      {"the same text earlier in the line", "a **a**", "a a [2-3 bold]"},
      {"nested markers shorten the outer span", "***a *b* c***", "a b c [0-5 bold] [2-3 italic]"},
      {"an unclosed marker stays text", "5 * 3 = 15", "5 * 3 = 15"},
      {"a run needs a character", "**", "**"},
      {"four asterisks: no bold, one italic asterisk", "****", "** [0-1 italic]"},
  };
  for (const ClassifierCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FountainParser::Emphasis emphasis = FountainParser::parseInlineFormatting(c.text);
    // Spans are appended as the parser returns them, so the expected strings fix their order as
    // well as their offsets.
    std::string got = emphasis.text.toStdString();
    for (const exporting::InlineSpan& s : emphasis.spans) {
      got += " [" + std::to_string(s.start) + "-" + std::to_string(s.end) + " " +
             exporting::inlineStyleName(s.style).toStdString() + "]";
    }
    EXPECT_EQ(got, c.blocks);
  }
}

// A scene runs from its heading up to the next one, which is why the page break before EXT. SEA is
// the last node of the first scene. Empty lines become no nodes, and the title page goes to the
// metadata.
TEST(FountainImport, ScenesAreDocumentJson) {
  const ImportPreview preview = previewOf(FountainParser().parseString(
      QStringLiteral("Title: The Harbor\nAuthor: Anonymous\n\nINT. HOUSE - DAY\nThe **rain**.\n\nBOB\nHi.\n\n"
                     "===\n\nEXT. SEA - NIGHT\nINT. EMPTY\n"),
      QStringLiteral("harbor.fountain")));
  EXPECT_EQ(preview.format, ImportFormat::fountain);
  EXPECT_EQ(preview.metadata.title, QStringLiteral("The Harbor"));
  EXPECT_EQ(preview.metadata.author, QStringLiteral("Anonymous"));
  EXPECT_TRUE(preview.warnings.empty());
  ASSERT_EQ(preview.chapters.size(), 2u);
  const DetectedChapter& first = preview.chapters[0];
  EXPECT_EQ(first.id, QStringLiteral("fountain_0"));
  EXPECT_EQ(first.title, QStringLiteral("INT. HOUSE - DAY"));
  EXPECT_EQ(first.type, DetectedChapterType::scene);
  // Words are split at white space, so the lone dash in the heading counts: INT. HOUSE - DAY is 4,
  // The rain. is 2, BOB and Hi. are 1 each.
  EXPECT_EQ(first.wordCount, 8);
  EXPECT_EQ(first.sectionType, QStringLiteral("scene"));
  // The heading titles the scene and stays its first line.
  EXPECT_EQ(first.content.toStdString(),
            R"({"version":1,"nodes":[)"
            R"({"type":"paragraph","metadata":{"exportBlockType":"sceneHeading"},"text":"INT. HOUSE - DAY"},)"
            R"({"type":"paragraph","metadata":{"exportBlockType":"action"},)"
            R"("text":{"text":"The rain.","spans":[{"start":4,"end":7,"attribution":{"type":"bold"}}]}},)"
            R"({"type":"paragraph","metadata":{"exportBlockType":"characterName"},"text":"BOB"},)"
            R"({"type":"paragraph","metadata":{"exportBlockType":"dialogue","characterName":"BOB"},"text":"Hi."},)"
            R"({"type":"paragraph","metadata":{"exportBlockType":"pageBreak"},"text":""}]})");
  // "INT. EMPTY" directly under a heading is action, not a second heading.
  EXPECT_EQ(preview.chapters[1].title, QStringLiteral("EXT. SEA - NIGHT"));
  // The JSON is compared as a string, so key order matters too. Text without emphasis is a plain
  // string; the paragraph with spans in the first scene gets the object form.
  EXPECT_EQ(preview.chapters[1].content.toStdString(),
            R"({"version":1,"nodes":[{"type":"paragraph","metadata":{"exportBlockType":"sceneHeading"},)"
            R"("text":"EXT. SEA - NIGHT"},{"type":"paragraph","metadata":{"exportBlockType":"action"},)"
            R"("text":"INT. EMPTY"}]})");
}

// With no heading to split at, the preview falls back to one chapter that carries the source
// itself, not document JSON, and takes its title from the file name without the extension. Even a
// blank file gives a chapter.
TEST(FountainImport, WithoutHeadingsTheWholeSourceIsOneScene) {
  struct Case {
    const char* name;
    QString text;
    // The source with white space trimmed at both ends and inner line ends kept. The swallowing
    // title page still shows 'Title: X' here: no empty line ends that page, so it takes in the
    // would-be heading, and the whole source is kept instead.
    QString content;
    int words;
  } cases[] = {
      {"prose", "  Just prose.\n\nMORE prose.\n", "Just prose.\n\nMORE prose.", 4},
      {"a swallowing title page", "Title: X\nINT. HOUSE - DAY\n", "Title: X\nINT. HOUSE - DAY", 6},
      {"nothing", " \n", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportPreview preview = previewOf(FountainParser().parseString(c.text, QStringLiteral("pilot.fountain")));
    ASSERT_EQ(preview.chapters.size(), 1u);
    EXPECT_EQ(preview.chapters[0].id, QStringLiteral("fountain_0"));
    EXPECT_EQ(preview.chapters[0].title, QStringLiteral("pilot"));
    EXPECT_EQ(preview.chapters[0].content, c.content);
    EXPECT_EQ(preview.chapters[0].wordCount, c.words);
    ASSERT_EQ(preview.warnings.size(), 1u);
    EXPECT_EQ(preview.warnings[0].level, ImportWarningLevel::info);
    EXPECT_EQ(preview.warnings[0].message,
              QString::fromUtf8("No scene headings detected \u2014 entire file imported as one scene."));
  }
}

// A byte order mark settles the encoding. Without one, the bytes are read as UTF-8 if they are
// valid and as Windows-1252 if they are not, and each route still ends in a preview.
TEST(FountainImport, DecodingNeverFails) {
  // mid(3) drops the three bytes of the mark, so the same content can be parsed once with the mark
  // put back and once without.
  const QByteArray plain = importFixture(QStringLiteral("fountain/byte_order_mark.fountain")).mid(3);
  EXPECT_EQ(previewOf(FountainParser().parse("\xEF\xBB\xBF" + plain, QStringLiteral("a.fountain"))),
            previewOf(FountainParser().parse(plain, QStringLiteral("a.fountain"))));
  // The comparison above would also hold if both readings went wrong in the same way; the title
  // shows that the title page was really read.
  EXPECT_EQ(previewOf(FountainParser().parse(plain, QStringLiteral("a.fountain"))).metadata.title, QStringLiteral("With a mark"));

  // Bytes that are not UTF-8, with no mark to say otherwise: the legacy
  // Windows code page, and the preview says so.
  const ImportPreview legacy =
      previewOf(FountainParser().parse(importFixture(QStringLiteral("fountain/invalid_utf8.fountain")), QStringLiteral("b.fountain")));
  ASSERT_EQ(legacy.chapters.size(), 1u);
  EXPECT_EQ(legacy.chapters[0].title, QString::fromUtf8("INT. CAF\u00c9 - DAY"));
  // In Windows-1252 the bytes 0xFF 0xFE are the letters ÿ and þ. The pair is also the UTF-16
  // little-endian mark, but inside the text it must come out as two letters.
  EXPECT_NE(legacy.chapters[0].content.indexOf(QString::fromUtf8("Caf\u00e9 au lait \u00ff\u00fe broken.")), -1);
  ASSERT_FALSE(legacy.warnings.empty());
  EXPECT_EQ(legacy.warnings[0], windows1252Warning());
  // Valid UTF-8 is never read again another way; a mark keeps damaged bytes UTF-8.
  const ImportPreview utf8 = previewOf(FountainParser().parse(QByteArray("INT. CAF\xc3\x89 - \xe2\x80\x9c" "DAY\xe2\x80\x9d\n"), QStringLiteral("c.fountain")));
  // É takes two bytes in UTF-8 and would come out as two characters under Windows-1252, so the
  // exact title shows which way was taken. The literal is split before DAY because D and A are
  // hexadecimal digits and would be swallowed by the escape in front of them.
  EXPECT_EQ(utf8.chapters[0].title, QString::fromUtf8("INT. CAF\u00c9 - \u201cDAY\u201d"));
  EXPECT_TRUE(utf8.warnings.empty());
  const ImportPreview marked = previewOf(FountainParser().parse(QByteArray("\xEF\xBB\xBFINT. CAF\xc9\n"), QStringLiteral("d.fountain")));
  // The byte 0xC9 opens a two-byte sequence that the line end breaks off, so it becomes one
  // replacement character. Without a mark, the same byte is read as É in the legacy sample above.
  EXPECT_EQ(marked.chapters[0].title, QString::fromUtf8("INT. CAF\uFFFD"));
  EXPECT_TRUE(marked.warnings.empty());
}

// Indented lines under a key belong to that key, so Contact yields two lines joined by a line end,
// with the indent removed. Known keys are stored under field names, such as Credit as creditLine;
// Format has no field and is named in a warning instead.
TEST(FountainImport, TitlePageDualPairsBoneyardAndShotsReachTheScript) {
  const ImportPreview preview = previewOf(FountainParser().parseString(
      QStringLiteral("Title: The Harbor\nCredit: Written by\nAuthor: Ana Ruiz\nDraft date: 3 May\nContact:\n"
                     "    12 Quay St\n    Portmere\nFormat: pilot\n\n"
                     "INT. GARAGE - NIGHT\n\n/* An older opening\nwe cut. */\n\n.CLOSE ON THE LAMP\n\n"
                     "BRICK\nScrew it.\n\nSTEEL ^\nScrew it twice.\n\nThey shake hands.\n"),
      QStringLiteral("garage.fountain")));
  EXPECT_EQ(preview.metadata.title, QStringLiteral("The Harbor"));
  EXPECT_EQ(preview.metadata.author, QStringLiteral("Ana Ruiz"));
  ASSERT_TRUE(preview.titlePage.has_value());
  const OrderedTexts expected = {{"title", "The Harbor"},
                                 {"creditLine", "Written by"},
                                 {"authors", "Ana Ruiz"},
                                 {"draftDate", "3 May"},
                                 {"contactInfo", "12 Quay St\nPortmere"}};
  EXPECT_EQ(*preview.titlePage, expected);
  ASSERT_EQ(preview.warnings.size(), 1u);
  EXPECT_EQ(preview.warnings[0].message, QStringLiteral("Title page entries not brought in (no matching field): Format"));

  ASSERT_EQ(preview.chapters.size(), 1u);  // the shot opens no scene
  const DetectedChapter& scene = preview.chapters[0];
  // Cut material stays with the scene it was found in, as notes beside the content.
  EXPECT_EQ(scene.importNotes, QStringLiteral("An older opening\nwe cut."));
  EXPECT_EQ(scene.content.indexOf(QStringLiteral("older")), -1);
  // Only the cue with the caret is flagged isDualDialogue; BRICK before it has no flag, and
  // neither has the dialogue under STEEL. The start and end blocks that the classifier puts around
  // such a cue and its lines turn into no nodes.
  EXPECT_EQ(scene.content.toStdString(),
            R"({"version":1,"nodes":[)"
            R"({"type":"paragraph","metadata":{"exportBlockType":"sceneHeading"},"text":"INT. GARAGE - NIGHT"},)"
            R"({"type":"paragraph","metadata":{"exportBlockType":"shot"},"text":"CLOSE ON THE LAMP"},)"
            R"({"type":"paragraph","metadata":{"exportBlockType":"characterName"},"text":"BRICK"},)"
            R"({"type":"paragraph","metadata":{"exportBlockType":"dialogue","characterName":"BRICK"},"text":"Screw it."},)"
            R"({"type":"paragraph","metadata":{"exportBlockType":"characterName"},"isDualDialogue":true,"text":"STEEL"},)"
            R"({"type":"paragraph","metadata":{"exportBlockType":"dialogue","characterName":"STEEL"},)"
            R"("text":"Screw it twice."},)"
            R"({"type":"paragraph","metadata":{"exportBlockType":"action"},"text":"They shake hands."}]})");
}

// Sections give the binder its folders (or title the one scene they head);
// synopses fill the summaries; neither, nor a boneyard, reaches the script.
TEST(FountainImport, SectionsSynopsesAndNumbersLeaveTheScript) {
  // A synopsis belongs to what it stands under: the line below ACT ONE goes to that folder, the
  // one below INT. HALL to that scene. The double hash makes Departure a child of ACT ONE.
  const ImportPreview preview = previewOf(FountainParser().parseString(
      QStringLiteral("# ACT ONE\n= Ana leaves home.\n\n## Departure\n\nINT. HALL - DAY #1#\n= She packs.\n\n"
                     "Ana packs.\n\nEXT. ROAD - DAY #2A#\n\nShe walks.\n\n# ACT TWO\n\nINT. INN - NIGHT\n\n"
                     "/* cut\nscene */\n\nShe sleeps.\n"),
      QStringLiteral("road.fountain")));
  ASSERT_EQ(preview.chapters.size(), 2u);
  const DetectedChapter& one = preview.chapters[0];
  EXPECT_EQ(one.title, QStringLiteral("ACT ONE"));
  EXPECT_EQ(one.type, DetectedChapterType::folder);
  EXPECT_EQ(one.synopsis, QStringLiteral("Ana leaves home."));
  // ACT ONE has one child and is still a folder, because that child is itself a section with two
  // scenes. ACT TWO heads a single scene directly, and there the two become one item.
  ASSERT_EQ(one.children.size(), 1u);
  const DetectedChapter& departure = one.children[0];
  EXPECT_EQ(departure.type, DetectedChapterType::folder);
  ASSERT_EQ(departure.children.size(), 2u);
  // The scene's number leads its title, as a Final Draft number does.
  EXPECT_EQ(departure.children[0].title, QStringLiteral("1. INT. HALL - DAY"));
  EXPECT_EQ(departure.children[0].synopsis, QStringLiteral("She packs."));
  EXPECT_EQ(departure.children[1].title, QStringLiteral("2A. EXT. ROAD - DAY"));
  EXPECT_EQ(departure.children[1].content.indexOf(QStringLiteral("2A")), -1);
  // A section over a single scene names that scene.
  const DetectedChapter& two = preview.chapters[1];
  EXPECT_EQ(two.title, QStringLiteral("ACT TWO"));
  EXPECT_EQ(two.type, DetectedChapterType::scene);
  EXPECT_EQ(two.importNotes, QStringLiteral("cut\nscene"));
  // The search minds upper and lower case, and the words rely on it: the JSON itself contains
  // action, where a loose search would find ACT. 'She packs' is the synopsis, while 'Ana packs.'
  // is action in the same scene.
  for (const QString& content : {departure.children[0].content, departure.children[1].content, two.content}) {
    for (const char* hidden : {"ACT", "Departure", "#", "cut", "She packs", "leaves home"}) {
      EXPECT_EQ(content.indexOf(QLatin1String(hidden)), -1) << hidden << " in " << content.toStdString();
    }
  }
}

// The hand-written sample files, read as a writer's files would be.
TEST(FountainImport, TheSampleFiles) {
  // Only top-level titles are listed, joined by ' | ', so the scenes inside the ACT ONE folder of
  // public_syntax do not appear. The last two rows show the file name because no heading was
  // found.
  struct Case {
    const char* file;
    std::string titles;
  } cases[] = {
      {"title_page", "INT. HOUSE - DAY | EXT. HARBOR - NIGHT"},
      {"forced_elements", "FLASHBACK | int. kitchen - night"},
      {"notes_lyrics_centered", "INT. CHAPEL - DAY"},
      {"page_breaks", "INT. OFFICE - DAY"},
      {"dual_dialogue", "INT. GARAGE - NIGHT"},
      {"cues", "INT. HALL - DAY"},
      {"sections_boneyard", "ACT ONE"},
      {"public_syntax", "ACT ONE | ACT TWO"},
      {"mixed_line_ends", "INT. ATTIC - DAY"},
      {"no_heading", "no_heading"},
      {"swallowing_title_page", "swallowing_title_page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QString name = QString::fromLatin1(c.file) + QStringLiteral(".fountain");
    const ImportPreview preview = previewOf(FountainParser().parse(importFixture(QStringLiteral("fountain/") + name), name));
    QStringList titles;
    for (const DetectedChapter& chapter : preview.chapters) titles << chapter.title;
    EXPECT_EQ(titles.join(QStringLiteral(" | ")).toStdString(), c.titles);
  }
  // Reads a sample as UTF-8 directly and stops at the block list, so it also shows what the
  // preview drops or moves, such as empty lines and section marks.
  const auto blocksOf = [](const char* file) {
    return describeBlocks(FountainParser::parseToBlocks(
        QString::fromUtf8(importFixture(QStringLiteral("fountain/%1.fountain").arg(QLatin1String(file))))));
  };
  // The 23 characters are exactly the first block: 9 for the type, a space, 12 for the quoted
  // title and 1 for the semicolon.
  EXPECT_EQ(blocksOf("title_page").substr(0, 23), "titlePage 'The Harbor';");
  const ImportPreview harbor = previewOf(FountainParser().parse(importFixture(QStringLiteral("fountain/title_page.fountain")),
                                                      QStringLiteral("title_page.fountain")));
  EXPECT_EQ(harbor.metadata.author, QStringLiteral("Anonymous"));
  EXPECT_NE(blocksOf("cues").find("action 'THE VERY LONG NAME OF A CHARACTER WHO NEVER STOPS T'"), std::string::npos);
  EXPECT_NE(blocksOf("cues").find("action 'THE END'; blankLine"), std::string::npos);
  // 'The ' takes positions 0 to 3 and 'snake' 4 to 8, so the underlined 'case' runs from 9 up to
  // 13.
  EXPECT_NE(blocksOf("sections_boneyard").find("action 'The snakecasename stays.' [9-13 underline]"),
            std::string::npos);
  EXPECT_NE(blocksOf("sections_boneyard").find("inlineNote 'The boneyard\nkeeps this out.'"), std::string::npos);
  EXPECT_EQ(blocksOf("sections_boneyard").find("/*"), std::string::npos);
  EXPECT_EQ(blocksOf("public_syntax"),
            "titlePage 'THE LONG ROAD\na pilot'; tocMarker 'ACT ONE'; inlineNote 'Ana leaves home.'; blankLine; "
            "sceneHeading 'EST. PORTMERE - DAWN'; blankLine; note 'check the town\'s\nname'; blankLine; "
            "action 'BANG.'; blankLine; action 'The gate shuts. A snake_case sign, 5 * 3.'; blankLine; "
            "inlineNote 'an older\nopening'; blankLine; sceneHeading 'I/E CAR - DAY'; blankLine; dualDialogueStart; "
            "characterName 'ANA'; parenthetical '(to herself)' @ANA; dialogue 'Now or never.' @ANA [0-3 italic]; "
            "dualDialogueEnd; blankLine; lyric 'Row, row'; lyric 'your boat'; blankLine; centered 'THE END'; "
            "blankLine; pageBreak; blankLine; shot 'CLOSE ON THE MAP'; blankLine; tocMarker 'ACT TWO'; blankLine; "
            "sceneHeading 'INT. INN - NIGHT'; blankLine; action 'She sleeps.'; blankLine");
  const ImportPreview road = previewOf(FountainParser().parse(importFixture(QStringLiteral("fountain/public_syntax.fountain")),
                                                    QStringLiteral("public_syntax.fountain")));
  ASSERT_TRUE(road.titlePage.has_value());
  const OrderedTexts page = {{"title", "THE LONG ROAD\na pilot"}, {"creditLine", "Written by"},
                             {"authors", "Ana Ruiz"},          {"sourceMaterial", "a story by Bo Lind"},
                             {"draftDate", "1 March"},         {"contactInfo", "12 Quay St\nPortmere"}};
  EXPECT_EQ(*road.titlePage, page);
  // No warning means that no title page entry was left without a field, unlike Format in the
  // garage script.
  EXPECT_TRUE(road.warnings.empty());
}

// Each ends in a preview. The spans of one pass move through the next pass's
// removed markers by binary search: walking every marker per span would be
// quadratic in the runs of one line.
TEST(FountainImport, LinesOfSeveralMegabytes) {
  // One repeat is 22 characters with four marked runs. It shrinks to 'a b c d ', 8 characters with
  // four spans, hence 600000 spans and 1200000 characters below.
  const QString runs = QStringLiteral("***a*** **b** _c_ *d* ").repeated(150000);  // 3.3 MB
  const FountainParser::Emphasis emphasis = FountainParser::parseInlineFormatting(runs);
  EXPECT_EQ(emphasis.spans.size(), 600000u);
  EXPECT_EQ(emphasis.text.size(), 150000 * 8);
  EXPECT_EQ(emphasis.spans.front(), exporting::InlineSpan(0, 1, exporting::InlineStyle::bold));
  // The list is not sorted by position: its last entry is the underlined c, although the italic d
  // stands after it. Within the 8 characters of a repeat c is at 4, so the last one starts 4
  // before the end.
  EXPECT_EQ(emphasis.spans.back(), exporting::InlineSpan(150000 * 8 - 4, 150000 * 8 - 3, exporting::InlineStyle::underline));

  // None of the three million brackets is closed, so each could start an extension and none ends
  // one. The line is also far over the cue limit of 50 characters.
  const QString cue = QStringLiteral("(").repeated(3000000) + QStringLiteral("BOB");
  const ImportPreview preview =
      previewOf(FountainParser().parseString(QStringLiteral("INT. A\n\n") + cue + QStringLiteral("\nHi.\n"), QStringLiteral("a.fountain")));
  ASSERT_EQ(preview.chapters.size(), 1u);
  EXPECT_EQ(preview.chapters[0].wordCount, 4);  // the heading's two words with the cue's
}

TEST(FountainImportPatterns, MatchLikeEcmaScript) {
  if (!nodeIsInstalled()) GTEST_SKIP() << "node is not installed";
  // These strings probe where regular expression dialects part. In ECMAScript the dot stops at
  // U+2028 and U+2029 as well as at line feed and carriage return, \s includes the no-break space,
  // and \w does not take é. Others sit on the edge of a pattern, such as unclosed brackets and
  // bare runs of asterisks.
  const QStringList corpus = {
      QStringLiteral("Title: The Harbor"),
      QStringLiteral("Draft date:   3 May  "),
      QStringLiteral("Title:"),
      QStringLiteral("FADE IN:"),
      QStringLiteral("  Indented: no"),
      QStringLiteral("_key x: y"),
      QStringLiteral("Key\tTab: v"),
      QStringLiteral("Two: colons: here"),
      QStringLiteral("a-b: no"),
      QString::fromUtf8("Key\u00a0x: y"),
      QString::fromUtf8("Key: a\u2028b"),
      QString::fromUtf8("Key:\u2028b"),
      QString::fromUtf8("Key: b\u2029"),
      QString::fromUtf8("\u00e9t\u00e9: no"),
      QStringLiteral("BOB (V.O.) (CONT'D)"),
      QStringLiteral("(a)(b)()"),
      QStringLiteral("((nested))"),
      QStringLiteral("(open"),
      QString::fromUtf8("(a\u2028b) (c)"),
      QStringLiteral("**bold** and *it*"),
      QStringLiteral("***both***"),
      QStringLiteral("****"),
      QStringLiteral("*****"),
      QStringLiteral("***x**"),
      QStringLiteral("a **a**"),
      QStringLiteral("snake_case_name"),
      QStringLiteral("__init__"),
      QStringLiteral("5 * 3 * 2"),
      QString::fromUtf8("*a\u2028b* *c*"),
      QString::fromUtf8("**\u2029** **x**"),
      QStringLiteral("_a_b_c_"),
      QStringLiteral("*\n*"),
  };
  // The returned count must be above 20, so a run that yields a low count fails even when no
  // difference was found.
  EXPECT_GT(expectMatchesLikeEcmaScript(fountain_patterns::patternTranslations(), corpus), 20);
}

}  // namespace
}  // namespace tellwick::importing
