/*
 * Checks the Word export from the smallest unit up to the finished package. The first tests turn
 * single blocks into runs and paragraphs and compare them directly or as a flat list of XML
 * elements. The next ones check the package parts built by static functions, some against golden
 * files. The last test saves four documents to a temporary folder, has outside programs list,
 * unpack and validate them, then converts them to PDF and reads back page counts, text and word
 * positions. Its later steps depend on the files written by the earlier ones.
 */
#include "features/export/domain/usecases/export_docx.h"

#include <QFile>
#include <array>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include "features/export/domain/usecases/export_docx_paragraphs.h"
#include "features/export/domain/usecases/export_docx_ttrpg.h"
#include "support/outside_programs.h"
#include "support/test_support.h"

namespace tellwick::exporting {
namespace {

using T = ExportBlockType;

// Spans come before metadata here, the reverse of the ExportBlock constructor, because more of the
// run tests need spans. The character name stays unset.
ExportBlock docxBlock(T type, const QString& text, std::vector<InlineSpan> spans = {}, Json metadata = Json::object()) {
  return ExportBlock(type, text, std::move(metadata), std::nullopt, std::move(spans));
}

// The lookup is dereferenced unchecked, so the id must be that of an existing preset.
const WritingLayoutPreset& docxPreset(const char* id) { return *getPresetById(QString::fromLatin1(id)); }

// The title and author set here are what the title page checks further down look for.
DocxExportOptions docxOptions(const char* presetId = "prose_manuscript_us") {
  DocxExportOptions options;
  options.preset = docxPreset(presetId);
  options.title = QStringLiteral("The Tide");
  options.author = QStringLiteral("Ana Ruiz");
  return options;
}

QString docxParagraphXml(const DocxParagraph& p, const WritingLayoutPreset& preset) {
  QString out;
  docx::appendBlockParagraphXml(out, p, preset);
  return out;
}

// A block that makes no paragraph gives an empty string, which then fails the element checks
// instead of crashing.
QString docxBlockXml(const ExportBlock& block, const char* presetId, const DocxNoteIds& ids = {}) {
  const auto p = docx::blockToDocxParagraph(block, docxPreset(presetId), ids);
  return p ? docxParagraphXml(*p, docxPreset(presetId)) : QString();
}

// Start elements of a fragment as "name attr=value ..." lines, for asserting
// elements and attributes rather than whole files.
QStringList docxElements(const QString& xml) {
  // A fragment uses the w and r prefixes without declaring them, which the stream reader reports
  // as an error. The wrapper declares both and gives the fragment a single root. A whole part
  // starts with an XML declaration and is read as it is.
  const QString wrapped = xml.startsWith("<?xml") ? xml
                                                  : QStringLiteral("<root xmlns:w=\"w\" xmlns:r=\"r\">") + xml +
                                                        QStringLiteral("</root>");
  QXmlStreamReader reader(wrapped);
  QStringList out;
  while (!reader.atEnd()) {
    if (reader.readNext() == QXmlStreamReader::StartElement) {
      QString line = reader.qualifiedName().toString();
      // Attributes are listed in the order they were written, so an expected line such as "w:tab
      // w:val=left w:pos=720" also depends on the writer's attribute order.
      for (const auto& a : reader.attributes()) line += ' ' + a.qualifiedName().toString() + '=' + a.value().toString();
      // Text made only of whitespace is dropped, but a leading space inside other text is kept,
      // which is why some expected lines read "text: Dark." with a space.
      out << line;
    } else if (reader.isCharacters() && !reader.isWhitespace()) {
      out << QStringLiteral("text:") + reader.text().toString();
    }
  }
  // The loop also ends on malformed XML, so without this check a fragment cut short would look
  // like one with fewer elements.
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << "\n" << xml.toStdString();
  return out;
}

TEST(DocxParagraphs, RunsFromSpans) {
  using I = InlineStyle;
  const auto& prose = docxPreset("prose_manuscript_us");
  const auto& screen = docxPreset("screenplay");
  // The expected runs give text, bold, italic, underline, strikethrough and style id by position.
  // Spans are taken in turn behind a cursor: bold 0..5 moves it to 5, so italic 3..8 only gets
  // "fgh". That run has the underline flag, not italic, because this preset is prose. An empty
  // span at 4 with the cursor at 2 first releases "cd" and then adds an empty bold run, while one
  // at the cursor itself adds nothing.
  struct Case {
    const char* name;
    std::vector<InlineSpan> spans;
    std::vector<DocxRun> expected;
  } cases[] = {
      {"first span wins", {InlineSpan(0, 5, I::bold), InlineSpan(3, 8, I::italic)},
       {{"abcde", true}, {"fgh", false, false, true}, {"ij"}}},
      {"same range once", {InlineSpan(0, 3, I::bold), InlineSpan(0, 3, I::italic)}, {{"abc", true}, {"defghij"}}},
      {"out of range is cut", {InlineSpan(8, 30, I::strikethrough)}, {{"abcdefgh"}, {"ij", false, false, false, true}}},
      {"zero length after the cursor is an empty run", {InlineSpan(0, 2, I::bold), InlineSpan(4, 4, I::bold)},
       {{"ab", true}, {"cd"}, {"", true}, {"efghij"}}},
      {"zero length at the cursor is skipped", {InlineSpan(0, 2, I::bold), InlineSpan(2, 2, I::bold)},
       {{"ab", true}, {"cdefghij"}}},
      {"reversed is skipped", {InlineSpan(5, 2, I::bold)}, {{"abcdefghij"}}},
      {"annotation keeps the base", {InlineSpan(0, 2, I::annotation)}, {{"ab"}, {"cdefghij"}}},
      {"named character style", {InlineSpan(0, 2, I::namedStyle, QStringLiteral("a1-b2"))},
       {{"ab", false, false, false, false, QStringLiteral("a1-b2")}, {"cdefghij"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(docx::blockToRuns(docxBlock(T::action, "abcdefghij", c.spans), nullptr, prose, {}), c.expected);
  }
  // Italics stay italics outside prose; a rule's own italic is never underline.
  const auto screenRuns = docx::blockToRuns(docxBlock(T::action, "ab", {InlineSpan(0, 2, I::italic)}), nullptr, screen, {});
  EXPECT_EQ(screenRuns, (std::vector<DocxRun>{{"ab", false, true}}));
  // Only an italic span turns into underline in prose. Italic that comes from the element's format
  // rule sets the italic flag in the same preset.
  ElementFormatRule italicRule;
  italicRule.italic = true;
  EXPECT_EQ(docx::blockToRuns(docxBlock(T::paragraph, "ab"), &italicRule, prose, {}),
            (std::vector<DocxRun>{{"ab", false, true}}));
}

TEST(DocxParagraphs, ItalicsAsUnderlineInProseOnly) {
  const ExportBlock block = docxBlock(T::dialogue, "We go", {InlineSpan(0, 2, InlineStyle::italic)});
  // The same span is now followed into the XML. The contains calls on a string list match whole
  // lines, so "w:i" stands for an italic element without attributes and not for "w:ind".
  const QStringList prose = docxElements(docxBlockXml(block, "prose_manuscript_us"));
  EXPECT_TRUE(prose.contains("w:u w:val=single"));
  EXPECT_FALSE(prose.contains("w:i"));
  const QStringList screen = docxElements(docxBlockXml(block, "screenplay"));
  EXPECT_TRUE(screen.contains("w:i"));
  EXPECT_FALSE(screen.contains("w:u w:val=single"));
}

TEST(DocxParagraphs, NoteReferences) {
  // Maps the number written in the text to the id used in the package: note 1 has id 2 and note 3
  // has id 3. Number 4 is not in the map, so "[4]" stays plain text.
  const DocxNoteIds ids{{1, 2}, {3, 3}};
  const auto runs = docx::blockToRuns(docxBlock(T::paragraph, "see [3] and [4]"), nullptr,
                                      docxPreset("prose_manuscript_us"), ids);
  // The text splits into "see ", the reference and " and [4]". The size must hold before the runs
  // are read by index.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "see ");
  EXPECT_EQ(docx::noteReferenceId(runs[1]), 3);
  EXPECT_EQ(runs[2].text, " and [4]");
  const QStringList xml = docxElements(docxBlockXml(docxBlock(T::paragraph, "see [3] and [4]"), "prose_manuscript_us", ids));
  // filter matches part of a line, so this counts references whatever their id is; the next check
  // fixes the id.
  EXPECT_EQ(xml.filter("w:footnoteReference").size(), 1);
  EXPECT_TRUE(xml.contains("w:footnoteReference w:id=3"));
  EXPECT_TRUE(xml.contains("text: and [4]"));

  // Formatting of a span survives the split; without notes "[3]" is text.
  const auto bold = docx::blockToRuns(docxBlock(T::paragraph, "x[1]y", {InlineSpan(0, 5, InlineStyle::bold)}), nullptr,
                                      docxPreset("screenplay"), ids);
  // The bold span covers all five characters, yet only the text on either side keeps it. The
  // reference is the plain run that noteReferenceRun makes for id 2.
  EXPECT_EQ(bold, (std::vector<DocxRun>{{"x", true}, docx::noteReferenceRun(2), {"y", true}}));
  EXPECT_EQ(docx::blockToRuns(docxBlock(T::paragraph, "[3]"), nullptr, docxPreset("screenplay"), {}).size(), 1u);

  // The table builder takes no note ids, so a bracketed number in a cell must come out as text and
  // not as a reference.
  const QString table = docx::buildDualDialogueTableXml({docxBlock(T::dialogue, "cell [3]")}, {}, docxPreset("screenplay"));
  EXPECT_FALSE(table.contains("footnoteReference"));
  EXPECT_TRUE(table.contains("cell [3]"));
}

TEST(DocxParagraphs, BlockKinds) {
  struct Case {
    const char* name;
    // The expected lines are whole element lines, so a changed attribute fails just as a missing
    // element does. A bare "w:b" or "w:i" matches only an element without attributes.
    ExportBlock block;
    const char* preset;
    QStringList has;
    QStringList hasNot = {};
  } cases[] = {
      {"prose page break is a centred #", docxBlock(T::pageBreak, ""), "prose_manuscript_us",
       {"w:jc w:val=center", "text:#"}, {"w:br w:type=page"}},
      {"screenplay page break is a real break", docxBlock(T::pageBreak, ""), "screenplay", {"w:br w:type=page"}},
      {"transition at the right with 240 around", docxBlock(T::transition, "CUT TO:"), "screenplay",
       {"w:spacing w:before=240 w:after=240 w:line=240 w:lineRule=auto", "w:jc w:val=right"}, {"w:jc w:val=center"}},
      {"stage direction indented past the speech, italic", docxBlock(T::stageDirection, "She sits."), "stage_play",
       {"w:ind w:left=2880 w:right=0 w:firstLine=0", "w:i", "w:spacing w:before=240 w:after=240 w:line=240 w:lineRule=auto"}},
      {"scene heading is Heading2", docxBlock(T::sceneHeading, "INT. LAB"), "screenplay", {"w:pStyle w:val=Heading2"}},
      {"at rise label alone", docxBlock(T::atRise, ""), "stage_play", {"w:b", "text:AT RISE:"}, {"w:i"}},
      {"at rise with text", docxBlock(T::atRise, "Dark."), "stage_play", {"text:AT RISE:", "text: Dark.", "w:i"}},
      {"named paragraph style: ns id, no font or size",
       docxBlock(T::paragraph, "Quote", {}, Json{{"namedStyleId", "a1b2-c3"}}), "prose_manuscript_us",
       {"w:pStyle w:val=nsa1b2c3"}, {"w:rFonts w:ascii=Times New Roman w:hAnsi=Times New Roman", "w:sz w:val=24"}},
      {"plain paragraph carries font and size", docxBlock(T::paragraph, "Body"), "prose_manuscript_us",
       {"w:rFonts w:ascii=Times New Roman w:hAnsi=Times New Roman", "w:sz w:val=24"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The preset is part of the case because the same block differs between presets: a page break
    // is a centred "#" in prose and a real break in a screenplay.
    const QStringList xml = docxElements(docxBlockXml(c.block, c.preset));
    for (const QString& h : c.has) EXPECT_TRUE(xml.contains(h)) << h.toStdString() << "\n" << xml.join('\n').toStdString();
    for (const QString& h : c.hasNot) EXPECT_FALSE(xml.contains(h)) << h.toStdString();
  }
  // The marker only steers the grouping of dual dialogue, so it gives no paragraph of its own.
  EXPECT_FALSE(docx::blockToDocxParagraph(docxBlock(T::dualDialogueStart, ""), docxPreset("screenplay")));

  // allCaps upper-cases before the spans apply at the same offsets.
  ElementFormatRule caps;
  // The span 3..6 must still cover "NOW" after "go now" becomes "GO NOW". This holds here because
  // upper-casing these letters does not change the length.
  caps.allCaps = true;
  EXPECT_EQ(docx::blockToRuns(docxBlock(T::dialogue, "go now", {InlineSpan(3, 6, InlineStyle::bold)}), &caps,
                              docxPreset("screenplay"), {}),
            (std::vector<DocxRun>{{"GO "}, {"NOW", true}}));

  const QStringList numbered = docxElements(docxParagraphXml(
      docx::blockToDocxParagraphWithSceneNumber(docxBlock(T::sceneHeading, "INT. LAB"), docxPreset("screenplay"), 7),
      docxPreset("screenplay")));
  // Positions are in twentieths of a point, 1440 to the inch: the left stop is half an inch in,
  // the right one at 6 inches, the full width that the dual dialogue table also uses.
  EXPECT_TRUE(numbered.contains("w:tab w:val=left w:pos=720"));
  EXPECT_TRUE(numbered.contains("w:tab w:val=right w:pos=8640"));
  // The number stands on both sides of the heading, so it appears twice.
  EXPECT_EQ(numbered.filter("text:7").size(), 2);
  // Tab stops carry attributes and tab characters do not, so the anchored pattern counts only the
  // two characters that lead to the stops.
  EXPECT_EQ(numbered.filter(QRegularExpression("^w:tab$")).size(), 2);
}

TEST(DocxParagraphs, DualDialogueTable) {
  const QStringList xml = docxElements(
      docx::buildDualDialogueTableXml({docxBlock(T::characterName, "ANA"), docxBlock(T::dialogue, "Now.")}, {},
                                      docxPreset("screenplay")));
  // The two columns of 4320 add up to the table's 8640. Grid and cell widths are both checked, as
  // they have to agree.
  EXPECT_TRUE(xml.contains("w:tblW w:w=8640 w:type=dxa"));
  EXPECT_EQ(xml.filter("w:gridCol w:w=4320").size(), 2);
  EXPECT_EQ(xml.filter("w:tcW w:w=4320 w:type=dxa").size(), 2);
  EXPECT_EQ(xml.filter(QRegularExpression("w:val=none w:sz=0 w:space=0 w:color=auto")).size(), 6);
  // The right column was given no blocks, but a Word table cell must still hold a paragraph, which
  // accounts for the third one.
  EXPECT_EQ(xml.filter(QRegularExpression("^w:p$")).size(), 3);  // two in the left cell, one empty on the right
  EXPECT_TRUE(xml.filter("w:ind").isEmpty()) << "cells take no page indents";
}

TEST(DocxTabletop, Renderers) {
  // Flattens a block's paragraphs into one line each. "H:" marks a level 3 heading, "[b]" or "[i]"
  // opens a formatted run and "|" closes a run, so a line without a bar was stored as plain text.
  // A run that is both bold and italic shows only as bold. The result is dereferenced unchecked,
  // so the cases may only use tabletop types.
  auto texts = [](const ExportBlock& block) {
    QStringList out;
    const auto paragraphs = docx::ttrpgBlockToDocxParagraphs(block);
    for (const DocxParagraph& p : *paragraphs) {
      QString line = p.style == DocxStyle::heading3 ? QStringLiteral("H:") : QString();
      if (p.runs) {
        for (const DocxRun& r : *p.runs) line += (r.bold ? "[b]" : r.italic ? "[i]" : "") + r.text + "|";
      } else {
        line += p.text;
      }
      out << line;
    }
    return out;
  };
  // The cases cover what happens when metadata is thin or malformed. Text equal to the name is not
  // repeated under the heading, as with "Ogre", while other text follows as its own paragraph. The
  // "_system" key is not printed. Rows may arrive as JSON text: "[\"Gold\",2]" gives two numbered
  // rows, the number turned into text. Task text that does not parse is dropped and the
  // description still prints. An ingredient object without a quantity counts as 1x, while a plain
  // string is printed as it stands.
  struct Case {
    const char* name;
    ExportBlock block;
    QStringList expected;
  } cases[] = {
      {"npc without name", docxBlock(T::npcDialogue, "Halt."), {"[b]NPC: |Halt.|"}},
      {"npc without text", docxBlock(T::npcDialogue, "", {}, Json{{"npcName", "Bo"}}), {"[b]Bo|"}},
      {"stat block", docxBlock(T::statBlock, "Ogre", {}, Json{{"name", "Ogre"}, {"_system", "dnd5e"}, {"STR", 15}}),
       {"H:Ogre", "[b]STR: |15|"}},
      {"stat block with empty metadata", docxBlock(T::statBlock, "Ogre"), {"H:Ogre"}},
      {"random table from JSON text", docxBlock(T::randomTable, "Loot", {}, Json{{"title", "Loot"}, {"rows", "[\"Gold\",2]"}}),
       {"H:Loot (d6)", "[b]1. |Gold|", "[b]2. |2|"}},
      {"quest with broken tasks", docxBlock(T::questBlock, "Q", {}, Json{{"name", "Q"}, {"tasks", "[oops"}, {"description", "Go."}}),
       {"H:Q", "Go.|"}},
      {"feat subtitle", docxBlock(T::featBlock, "F", {}, Json{{"name", "Dash"}, {"feat_level", 2}, {"traits", "Move"}}),
       {"H:Dash (Level 2 - Move)", "F|"}},
      {"skill check with only a dc", docxBlock(T::skillCheck, "", {}, Json{{"dc", 12}}), {"[b]Skill Check: |DC 12|"}},
      {"skill check with nothing", docxBlock(T::skillCheck, ""), {"[b]Skill Check|"}},
      {"item with description and other text",
       docxBlock(T::itemBlock, "Old blade", {}, Json{{"name", "Sword"}, {"rarity", "Rare"}, {"description", "Sharp."}}),
       {"H:Sword (Rare)", "Sharp.|", "Old blade|"}},
      {"recipe ingredients", docxBlock(T::recipeBlock, "", {}, Json{{"name", "Stew"}, {"ingredients", Json::array({Json{{"item_name", "Leek"}}, "Salt"})},
                                                                      {"output_item", "Stew"}, {"output_quantity", 2}}),
       {"H:Stew", "[b]Ingredients:|", "  - 1x Leek|", "  - Salt|", "[b]Output: |2x Stew|"}},
      {"room entry", docxBlock(T::roomEntry, "Hall", {}, Json{{"roomName", "Hall"}, {"readAloud", "Cold."}, {"monsters", "Rats"}}),
       {"H:Hall", "[i]Cold.|", "[b]Monsters: |Rats|"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(texts(c.block), c.expected);
  }
  const auto box = docx::ttrpgBlockToDocxParagraphs(docxBlock(T::readAloudBox, "You enter."));
  // The box's layout travels in the paragraph's own rule, so both the result and the rule must be
  // there before the paragraph is turned into XML.
  ASSERT_TRUE(box && box->front().rule);
  const QStringList boxXml = docxElements(docxParagraphXml(box->front(), docxPreset("ttrpg_module")));
  // 720 is half an inch, so the box is drawn in on both sides, with 120, or 6 points, above and
  // below.
  EXPECT_TRUE(boxXml.contains("w:ind w:left=720 w:right=720 w:firstLine=0"));
  // Matching only the start of the line leaves the line height attributes that may follow it open.
  EXPECT_TRUE(boxXml.filter("w:spacing w:before=120 w:after=120").size() == 1);
  // A type that is not a tabletop one gives no value at all, which is different from an empty
  // list.
  EXPECT_FALSE(docx::ttrpgBlockToDocxParagraphs(docxBlock(T::paragraph, "x")));
}

TEST(ExportDocxParts, StylesHeaderAndSection) {
  // The two styles share an id on purpose: the prefixes "ns" and "nsc" have to keep them apart.
  // The values need converting: an indent of 0.5 inch becomes 720, "justify" becomes "both", and
  // "#80FF0000" loses its first two digits to give FF0000.
  StyleDefinition paragraph{QStringLiteral("a1b2-c3"), QStringLiteral("p"), QStringLiteral("Quote & Co"),
                                    StyleType::paragraph,
                                    Json{{"alignment", "justify"}, {"indent", 0.5}, {"color", "#80FF0000"}}};
  StyleDefinition character{QStringLiteral("a1b2-c3"), QStringLiteral("p"), QStringLiteral("Loud"),
                                    StyleType::character, Json{{"bold", false}}};
  // A style without properties must be left out of the part, which the check for "nszz" confirms.
  StyleDefinition empty{QStringLiteral("zz"), QStringLiteral("p"), QStringLiteral("Empty"),
                                StyleType::paragraph, Json::object()};
  const QString styles = ExportDocx::stylesXml(docxPreset("prose_manuscript_us"), {paragraph, character, empty});
  const QStringList el = docxElements(styles);
  EXPECT_TRUE(el.contains("w:style w:type=paragraph w:customStyle=1 w:styleId=nsa1b2c3"));
  // The reader has already resolved entities, so finding the plain "&" here shows that the writer
  // escaped it; a raw one would have failed the parse.
  EXPECT_TRUE(el.contains("w:name w:val=Quote & Co"));
  EXPECT_TRUE(el.contains("w:style w:type=character w:customStyle=1 w:styleId=nsca1b2c3"));
  EXPECT_TRUE(el.contains("w:name w:val=Loud Char"));
  EXPECT_TRUE(el.contains("w:color w:val=FF0000"));
  EXPECT_TRUE(el.contains("w:jc w:val=both"));
  EXPECT_TRUE(el.contains("w:ind w:firstLine=720"));
  EXPECT_FALSE(styles.contains("nszz"));
  // A bold property of false writes nothing, so the run properties stay empty but the style itself
  // is still there.
  EXPECT_TRUE(styles.contains("<w:name w:val=\"Loud Char\"/><w:rPr></w:rPr>"));

  const QStringList header = docxElements(ExportDocx::headerXml(std::nullopt, "T", docxPreset("prose_manuscript_us")));
  // The text area is 6.5 inches wide, 9360 units, with the centre stop at half of that, 4680.
  EXPECT_TRUE(header.contains("w:tab w:val=center w:pos=4680"));
  EXPECT_TRUE(header.contains("w:tab w:val=right w:pos=9360"));
  // The page number is a field whose instruction is " PAGE ", spaces included.
  EXPECT_TRUE(header.contains("text: PAGE "));
  // A script's head is the page number alone, at the right.
  const QString script = ExportDocx::headerXml(QStringLiteral("Ana"), "T", docxPreset("screenplay"));
  EXPECT_TRUE(script.contains("<w:jc w:val=\"right\"/>"));
  EXPECT_TRUE(script.contains(" PAGE "));
  EXPECT_FALSE(script.contains("Ana"));
  EXPECT_FALSE(script.contains(">T<"));
}

QByteArray docxGolden(const QString& name) {
  // The golden files are compiled in as Qt resources, so no working directory matters. A name that
  // cannot be opened fails the test and gives back empty bytes.
  QFile file(":/export/fixtures/docx/" + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return file.readAll();
}

// The title page and the headings stand where the PDF puts them.
TEST(ExportDocxParts, TitlePageAndHeadingsAreSetAsInThePdf) {
  const auto bytes = ExportDocx().exportFromBlocks({docxBlock(T::heading1, "Chapter One"), docxBlock(T::paragraph, "Body.")},
                                                   docxOptions());
  // The export is only required to succeed here; the measures are read from the styles part built
  // separately below.
  ASSERT_TRUE(bytes.ok());
  // Spacing is in twentieths of a point: 1440 is 72 points, 480 is 24. Font size is in half
  // points: 1.8 times 12 points is 21.6, or 43.2 halves, written as 43. The string is compared
  // whole, so element order counts as well.
  const QString styles = ExportDocx::stylesXml(docxPreset("prose_manuscript_us"), {});
  // A prose chapter title: centred, 1.8 times the text, an inch above it, 24 points below.
  EXPECT_TRUE(styles.contains("<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
                              "<w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/><w:keepLines/>"
                              "<w:spacing w:before=\"1440\" w:after=\"480\"/><w:jc w:val=\"center\"/>"
                              "<w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"43\"/></w:rPr></w:style>"))
      << styles.toStdString();
  // A script's heading has no rule of its own: left, bold, 24 above and 12 below.
  const QString script = ExportDocx::stylesXml(docxPreset("screenplay"), {});
  EXPECT_TRUE(script.contains("<w:spacing w:before=\"480\" w:after=\"240\"/><w:outlineLvl w:val=\"0\"/></w:pPr>"
                              "<w:rPr><w:b/><w:sz w:val=\"43\"/>"))
      << script.toStdString();
}

TEST(ExportDocxParts, PackagePartsEqualGoldenFiles) {
  // The comparison is byte for byte, whitespace included. The flag says whether the package has
  // notes, and both variants have their own golden file, so a change to these parts means updating
  // both.
  EXPECT_EQ(ExportDocx::contentTypesXml(false).toUtf8(), docxGolden("content_types.xml"));
  EXPECT_EQ(ExportDocx::contentTypesXml(true).toUtf8(), docxGolden("content_types_notes.xml"));
  EXPECT_EQ(ExportDocx::packageRelsXml().toUtf8(), docxGolden("package.rels"));
  EXPECT_EQ(ExportDocx::documentRelsXml(false).toUtf8(), docxGolden("document.xml.rels"));
  EXPECT_EQ(ExportDocx::documentRelsXml(true).toUtf8(), docxGolden("document_notes.xml.rels"));
}

TEST(ExportDocxParts, NoteIdThatIsNotAWholeNumberFails) {
  const auto result = ExportDocx().exportFromBlocks(
      {docxBlock(T::paragraph, "x"), docxBlock(T::footnote, "n", {}, Json{{"id", "seven"}})}, docxOptions());
  ASSERT_FALSE(result.ok());
  // Blocks are counted from one in the message: the footnote is the second in the list.
  EXPECT_TRUE(result.error().message.contains("block 2")) << result.error().message.toStdString();
}

// Packages checked by programs that are not ours.
class ExportDocxOutside : public testing::TempDirTest {
 protected:
  // Exports the blocks into the test's temporary folder and returns the path. The path comes back
  // even when the export failed, so the caller goes on and the later checks fail as well.
  QString save(const QString& name, const std::vector<ExportBlock>& blocks, const DocxExportOptions& options) {
    const auto bytes = ExportDocx().exportFromBlocks(blocks, options);
    EXPECT_TRUE(bytes.ok());
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    if (bytes.ok()) file.write(*bytes);
    return path(name);
  }
  QByteArray part(const QString& docx, const QString& name) {
    // unzip reads member names as patterns; "[[]" is a literal bracket.
    QString pattern = name;
    pattern.replace("[", "[[]");
    // With -p unzip writes the member's bytes to standard output and nothing else. If the program
    // could not be run, the part comes back empty.
    const auto run = testing::runOutsideProgram("unzip", {"-p", docx, pattern}, "unzip");
    return run ? run->output : QByteArray();
  }
};

// Mixes curly quotes, an accented letter, markup characters and straight quotes, so that both the
// encoding and the XML escaping are put to the test on the way into the PDF.
const QString kDocxSpecial = QString::fromUtf8("“Curly” é & <tag> \"straight\" it's");

// The "[1]" in the text and the footnote's id of 1 must match, or the bracket would stay plain
// text and the checks on the reference would fail.
std::vector<ExportBlock> docxProse() {
  return {docxBlock(T::heading1, "Chapter One"),
          docxBlock(T::paragraph, "First paragraph, with a note [1].", {InlineSpan(0, 5, InlineStyle::italic)}),
          docxBlock(T::paragraph, kDocxSpecial),
          docxBlock(T::sceneBreak, "* * *"),
          docxBlock(T::paragraph, "Last paragraph."),
          docxBlock(T::footnote, "The note text.", {}, Json{{"id", 1}})};
}

TEST_F(ExportDocxOutside, PartsListXmlAndLibreOffice) {
  const QString withNotes = save("prose.docx", docxProse(), docxOptions());
  // The same blocks with a table of contents, so that the extra page in the PDF can only come from
  // that option.
  DocxExportOptions toc = docxOptions();
  toc.includeTableOfContents = true;
  const QString withToc = save("prose_toc.docx", docxProse(), toc);

  // The dual pair follows a speech by ANA, which becomes its left column, with BO on the right.
  // The two page breaks divide the script into three pages, to which the title page adds a fourth.
  const std::vector<ExportBlock> screenplay = {
      docxBlock(T::sceneHeading, "INT. LAB - NIGHT"), docxBlock(T::action, "Rain hammers the glass."),
      docxBlock(T::characterName, "ANA"),             docxBlock(T::dialogue, "We go now."),
      docxBlock(T::dualDialogueStart, ""),            docxBlock(T::characterName, "BO"),
      docxBlock(T::dialogue, "Not yet."),             docxBlock(T::dualDialogueEnd, ""),
      docxBlock(T::pageBreak, ""),                    docxBlock(T::sceneHeading, "EXT. ROOF - DAY"),
      docxBlock(T::atRise, "The roof is empty."),     docxBlock(T::pageBreak, ""),
      docxBlock(T::transition, "FADE OUT."),
  };
  DocxExportOptions screenOptions = docxOptions("screenplay");
  screenOptions.includeSceneNumbers = true;
  const QString script = save("script.docx", screenplay, screenOptions);

  std::vector<ExportBlock> tabletop;
  // Walks the enum by number, so it relies on the tabletop types standing in one unbroken run from
  // readAloudBox to featBlock. None of them gets metadata, which also tests the renderers on bare
  // blocks.
  for (int t = static_cast<int>(T::readAloudBox); t <= static_cast<int>(T::featBlock); ++t) {
    // The type's name makes the text recognisable in the PDF, where the entries are looked for in
    // this same order.
    tabletop.push_back(docxBlock(static_cast<T>(t), "Entry " + exportBlockTypeName(static_cast<T>(t))));
  }
  const QString module = save("module.docx", tabletop, docxOptions("ttrpg_module"));

  // Six parts in order without notes, footnotes last with them.
  const QStringList six = {"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                           "word/styles.xml", "word/document.xml", "word/header1.xml"};
  const auto listing = [&](const QString& file) {
    // -Z1 prints just the member names, one to a line and in archive order, so the comparison
    // covers the order too.
    const auto run = testing::runOutsideProgram("unzip", {"-Z1", file}, "unzip");
    return run ? QString::fromUtf8(run->output).split('\n', Qt::SkipEmptyParts) : QStringList();
  };
  EXPECT_EQ(listing(script), six);
  EXPECT_EQ(listing(withNotes), six + QStringList{"word/footnotes.xml"});
  for (const QString& file : {withNotes, withToc, script, module}) {
    SCOPED_TRACE(file.toStdString());
    // -t unpacks the members in memory and compares their checksums.
    const auto test = testing::runOutsideProgram("unzip", {"-t", file}, "unzip");
    ASSERT_TRUE(test);
    EXPECT_EQ(test->exitCode, 0);
    for (const QString& name : listing(file)) {
      SCOPED_TRACE(name.toStdString());
      // One file name serves for all parts in turn; opening it for writing empties it first.
      const QString extracted = path("part.xml");
      QFile out(extracted);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(part(file, name));
      // The file has to be closed before xmllint starts, or buffered bytes might not be on disk
      // yet.
      out.close();
      const auto lint = testing::runOutsideProgram("xmllint", {"--noout", extracted}, "libxml2-utils");
      ASSERT_TRUE(lint);
      EXPECT_EQ(lint->exitCode, 0) << lint->errors.toStdString();
    }
  }

  // The section of a Letter page with 1-inch margins; the note renumbered from 2.
  const QStringList document = docxElements(QString::fromUtf8(part(withNotes, "word/document.xml")));
  // Letter paper in twentieths of a point: 8.5 times 1440 is 12240 and 11 times 1440 is 15840.
  EXPECT_TRUE(document.contains("w:pgSz w:w=12240 w:h=15840"));
  EXPECT_TRUE(document.contains("w:pgMar w:top=1440 w:right=1440 w:bottom=1440 w:left=1440 w:header=720 w:footer=720 w:gutter=0"));
  // The text's note 1 has become id 2, and the same id must appear in the footnotes part, or the
  // reference would point to nothing.
  EXPECT_TRUE(document.contains("w:footnoteReference w:id=2"));
  EXPECT_TRUE(document.contains("w:footnotePr"));
  EXPECT_TRUE(docxElements(QString::fromUtf8(part(withNotes, "word/footnotes.xml"))).contains("w:footnote w:id=2"));
  // The title page: title, credit and author centred, the space above the
  // title putting them in the page's middle (half of nine inches less the
  // lines), the page's section closing in the author's paragraph.
  const QString body = QString::fromUtf8(part(withNotes, "word/document.xml"));
  // The gaps written as [^\n]* cannot cross a line break, so the pattern relies on the credit and
  // author paragraphs each being written on one line. Sizes are in half points: 28 is 14 points
  // for the credit, 36 is 18 for the author.
  const QRegularExpression titlePage(QStringLiteral(
      R"re(<w:body>\s*<w:p><w:pPr><w:pStyle w:val="Title"/><w:spacing w:before="5378" w:after="0"/></w:pPr><w:r><w:t xml:space="preserve">The Tide</w:t></w:r></w:p>\s*)re"
      R"re(<w:p><w:pPr>[^\n]*<w:jc w:val="center"/></w:pPr><w:r><w:rPr><w:sz w:val="28"/></w:rPr><w:t xml:space="preserve">by</w:t></w:r></w:p>\s*)re"
      R"re(<w:p><w:pPr>[^\n]*<w:jc w:val="center"/><w:sectPr>[^\n]*<w:titlePg/></w:sectPr></w:pPr>)re"
      R"re(<w:r><w:rPr><w:sz w:val="36"/></w:rPr><w:t xml:space="preserve">Ana Ruiz</w:t></w:r></w:p>)re"));
  EXPECT_TRUE(titlePage.match(body).hasMatch()) << body.left(3000).toStdString();

  // Everything below reads the converted PDFs, so the test stops here if the conversion fails.
  ASSERT_TRUE(testing::convertWithLibreOffice({withNotes, withToc, script, module}, "pdf", path()));
  // The prose takes a title page and one page of text; the table of contents adds one more.
  EXPECT_EQ(testing::pdfPageCount(path("prose.pdf")), 2);
  EXPECT_EQ(testing::pdfPageCount(path("prose_toc.pdf")), 3);
  EXPECT_EQ(testing::pdfPageCount(path("script.pdf")), 4);

  // Looks for the strings one after the other, each search starting past the end of the last hit,
  // so a string listed twice would have to occur twice. A miss is reported and leaves the position
  // where it was.
  const auto inOrder = [](const QString& text, const QStringList& expected) {
    qsizetype at = 0;
    for (const QString& e : expected) {
      const qsizetype found = text.indexOf(e, at);
      EXPECT_GE(found, 0) << e.toStdString() << " in\n" << text.toStdString();
      if (found >= 0) at = found + e.size();
    }
  };
  inOrder(testing::pdfText(path("prose.pdf")), {"The Tide", "by", "Ana Ruiz", "Chapter One", "First paragraph, with a note",
                                                kDocxSpecial, "Last paragraph.", "The note text."});
  // As in the PDF, the title page's lines stand centred in the page's middle,
  // and a chapter's title centred on its page.
  const auto words = testing::runOutsideProgram("pdftotext", {"-bbox", path("prose.pdf"), "-"}, "poppler-utils");
  ASSERT_TRUE(words);
  // Returns left, top and right of the first word that matches, so a word must not occur earlier
  // in the document than the place meant. Without a match the three values are zero, and the
  // checks that use them fail as well. The word goes into the pattern unescaped.
  const auto where = [&](const char* word) {
    const QRegularExpression re(QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">%1</word>)re")
                                    .arg(QLatin1String(word)));
    const auto m = re.match(QString::fromUtf8(words->output));
    EXPECT_TRUE(m.hasMatch()) << word;
    return std::array<double, 3>{m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble()};
  };
  // These are the last words of their lines, so their right edge is the right edge of the line.
  for (const char* word : {"Tide", "by", "Ruiz", "One"}) {
    const auto [left, top, right] = where(word);
    SCOPED_TRACE(word);
    if (QLatin1String(word) != QLatin1String("One")) EXPECT_NEAR(top, 396, 80);  // the middle of 792 points
    // Each line's middle is the page's (Letter, one-inch margins): centred.
    const auto lineLeft = where(QLatin1String(word) == QLatin1String("Tide") ? "The"
                                : QLatin1String(word) == QLatin1String("Ruiz") ? "Ana"
                                : QLatin1String(word) == QLatin1String("One") ? "Chapter" : word)[0];
    // The line's left edge comes from its first word: for the chapter title, "Chapter" gives the
    // left and "One" the right. Half of the 612 point page width is 306, with 6 points of leeway.
    EXPECT_NEAR((lineLeft + right) / 2, 306, 6);
  }
  EXPECT_GT(where("One")[1], 72 + 60);  // the chapter opens below the top, as the PDF's does
  // A reader takes the two cells in its own order: the pair is checked for
  // its paragraphs only.
  const QString scriptText = testing::pdfText(path("script.pdf")).simplified();
  inOrder(scriptText, {"INT. LAB - NIGHT", "Rain hammers the glass.", "EXT. ROOF - DAY", "AT RISE: The roof is empty.",
                       "FADE OUT."});
  for (const char* cell : {"ANA", "We go now.", "BO", "Not yet."}) EXPECT_TRUE(scriptText.contains(QLatin1String(cell))) << cell;
  QStringList entries;
  for (const ExportBlock& block : tabletop) entries << block.text;
  // All the entries must show up in the order they were added, so a type that loses its text in
  // the renderer is named by the failure.
  inOrder(testing::pdfText(path("module.pdf")), entries);
}

}  // namespace
}  // namespace tellwick::exporting
