/*
 * Runs Final Draft fixtures and inline XML through FdxParser and checks the result at two stages:
 * the typed blocks read from the XML tree, and the finished preview with its chapters, metadata,
 * title page and warnings. Small helpers flatten these into one-line strings, so a table row can
 * state a whole outcome. Other tests cover broken input, a very long script and, with xmllint as
 * an outside judge, the fixtures themselves.
 */
#include "features/import/data/parsers/fdx_parser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "features/import/screenplay_blocks.h"
#include "platform/xml/xml_element_tree.h"
#include "support/outside_programs.h"
#include "features/import/import_read.h"

namespace tellwick::importing {
namespace {

using ::tellwick::testing::previewOf;

// The file name is handed to the parser as well as the bytes, because a script without scene
// headings takes its chapter title from it.
ImportPreview fdxPreview(const char* file) {
  const QString name = QString::fromLatin1(file);
  return previewOf(FdxParser().parse(importFixture(QStringLiteral("fdx/") + name), name));
}

// Stops after the first stage and drops its warnings. The bytes are decoded as UTF-8 here, so
// fixtures in other encodings need fdxPreview, which gives the parser the raw bytes.
std::string fdxBlocks(const char* file) {
  const xml::XmlElementTree tree =
      xml::XmlElementTree::parse(QString::fromUtf8(importFixture(QStringLiteral("fdx/%1").arg(QLatin1String(file)))));
  std::vector<ImportWarning> warnings;
  return describeBlocks(FdxParser::parseToBlocks(tree.root(), warnings));
}

std::string fdxTitles(const ImportPreview& preview) {
  QStringList out;
  for (const DetectedChapter& chapter : preview.chapters) out << chapter.id + QLatin1Char(' ') + chapter.title;
  return out.join(QStringLiteral(" | ")).toStdString();
}

// Levels are written as their enum numbers, so reordering ImportWarningLevel changes the expected
// strings. Each warning ends in a semicolon, which lets expected warnings be joined by plain
// concatenation.
std::string fdxWarnings(const ImportPreview& preview) {
  std::string out;
  for (const ImportWarning& w : preview.warnings) {
    out += std::to_string(static_cast<int>(w.level)) + " " + w.message.toStdString() + ";";
  }
  return out;
}

const std::string kFdxNoHeadings = "0 No scene headings detected \u2014 entire file imported as one scene.;";

TEST(FdxImport, TwoScenesWithTheirBlockTypes) {
  const ImportPreview preview = fdxPreview("two_scenes.fdx");
  EXPECT_EQ(preview.format, ImportFormat::fdx);
  // The scene number 12 appears in the chapter title only; the heading block inside the content is
  // checked below without it.
  EXPECT_EQ(fdxTitles(preview), "fdx_0 12. INT. HOUSE - DAY | fdx_1 EXT. HARBOR - NIGHT");
  EXPECT_EQ(preview.metadata.title, QStringLiteral("The Harbor"));
  EXPECT_EQ(preview.metadata.author, QStringLiteral("Ana Ruiz"));
  EXPECT_TRUE(preview.warnings.empty());
  ASSERT_EQ(preview.chapters.size(), 2u);
  EXPECT_EQ(preview.chapters[0].type, DetectedChapterType::scene);
  // The heading and the cue count, and so does a dash standing alone: 4 for the heading, 9 for the
  // action, 1 for ANA, 1 for the parenthetical and 3 for the speech make 18.
  EXPECT_EQ(preview.chapters[0].wordCount, 18);
  EXPECT_EQ(preview.chapters[0].sectionType, QStringLiteral("scene"));
  // Text without formatting is a bare string, and text with spans becomes an object. The span's
  // end is inclusive: in "He is late." the bold word "late" covers 6 to 9.
  EXPECT_EQ(preview.chapters[0].content.toStdString(),
            R"j({"version":1,"nodes":[)j"
            R"j({"type":"paragraph","metadata":{"exportBlockType":"sceneHeading"},"text":"INT. HOUSE - DAY"},)j"
            R"j({"type":"paragraph","metadata":{"exportBlockType":"action"},)j"
            R"j("text":"Rain against the window. Ana waits by the door."},)j"
            R"j({"type":"paragraph","metadata":{"exportBlockType":"characterName"},"text":"ANA"},)j"
            R"j({"type":"paragraph","metadata":{"exportBlockType":"parenthetical","characterName":"ANA"},)j"
            R"j("text":"(quietly)"},)j"
            R"j({"type":"paragraph","metadata":{"exportBlockType":"dialogue","characterName":"ANA"},)j"
            R"j("text":{"text":"He is late.","spans":[{"start":6,"end":9,"attribution":{"type":"bold"}}]}}]})j");
  // Each scene opens with its heading, so the compiled script still has it.
  EXPECT_TRUE(preview.chapters[1].content.startsWith(
      QStringLiteral(R"j({"version":1,"nodes":[{"type":"paragraph","metadata":{"exportBlockType":"sceneHeading"},)j"
                     R"j("text":"EXT. HARBOR - NIGHT"})j")));
  EXPECT_NE(preview.chapters[1].content.indexOf(
                QStringLiteral(R"j({"exportBlockType":"dialogue","characterName":"BOB"})j")),
            -1);
}

// In this notation @ names the speaker a block belongs to, and span ends are exclusive, unlike in
// the editor JSON: [0-2 bold] is "Hi", and "loud" is [10-14]. A transition ends the speech, so the
// dialogue after it has no speaker. Paragraphs of an unknown kind, or of none, are kept as plain
// paragraphs.
TEST(FdxImport, StageOneBlocks) {
  struct Case {
    const char* file;
    std::string blocks;
  } cases[] = {
      {"styles.fdx",
       "sceneHeading 'INT. STUDIO - DAY'; action 'Hi there, loudgoneplain' [0-2 bold] [0-2 italic] "
       "[10-14 underline] [14-18 strikethrough] [14-18 bold]"},
      {"dual_dialogue.fdx",
       "sceneHeading 'INT. GARAGE - NIGHT'; characterName 'BRICK'; dialogue 'Screw retirement.' @BRICK; "
       "dualDialogueStart; characterName 'STEEL'; parenthetical '(grinning)' @STEEL; "
       "dialogue 'Screw it twice.' @STEEL; dualDialogueEnd; action 'They shake hands.'; characterName 'BRICK'; "
       "dialogue 'Alone.' @BRICK"},
      {"transition_dialogue.fdx",
       "sceneHeading 'INT. HALL - DAY'; characterName 'ANA'; dialogue 'Go.' @ANA; transition 'CUT TO:'; "
       "dialogue 'Nobody said this.'"},
      {"kind_spellings.fdx",
       "sceneHeading 'INT. ONE - DAY'; sceneHeading 'INT. TWO - DAY'; shot 'CLOSE ON HANDS'; "
       "paragraph 'Unknown kind.'; paragraph 'No kind at all.'; actBreak 'ACT TWO'; endOfAct 'END OF ACT TWO'; "
       "centered 'THE END'; lyric 'La la.'; note 'Fix this.'; action 'Text in a <section> and & an entity.'"},
      {"no_content.fdx", "titlePage 'Only a title page'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(fdxBlocks(c.file), c.blocks);
  }
}

// Text before the first heading becomes a chapter called Opening. Without any heading the script
// is one chapter named after the file, less its extension, or no chapter when there is no content;
// the warning about headings is given in both cases. A missing Content element adds its own
// warning before that one.
TEST(FdxImport, ScenesAndWarnings) {
  struct Case {
    const char* file;
    std::string titles;
    std::string warnings;
  } cases[] = {
      {"action_before_heading.fdx",
       "fdx_0 Opening | fdx_1 EXT. PIER - DAWN | fdx_2 EXT. PIER - LATER | fdx_3 INT. CABIN - NIGHT", ""},
      {"no_headings.fdx", "fdx_0 no_headings", kFdxNoHeadings},
      {"empty_content.fdx", "", kFdxNoHeadings},
      {"no_content.fdx", "", "1 No Content element found in FDX file.;" + kFdxNoHeadings},
      {"bom.fdx", "fdx_0 12. INT. HOUSE - DAY | fdx_1 EXT. HARBOR - NIGHT", ""},
      {"utf16.fdx", "fdx_0 12. INT. HOUSE - DAY | fdx_1 EXT. HARBOR - NIGHT", ""},
      {"latin1.fdx", "fdx_0 12. INT. HOUSE - DAY | fdx_1 EXT. HARBOR - NIGHT", ""},
      // Written by our own Final Draft writer.
      {"writer_night_shift.fdx", "fdx_0 1. int. lab - night", ""},
      {"writer_transitions.fdx", "fdx_0 1. ext. roof - day", ""},
      {"writer_dual_dialogue.fdx", "fdx_0 writer_dual_dialogue", kFdxNoHeadings},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ImportPreview preview = fdxPreview(c.file);
    EXPECT_EQ(fdxTitles(preview), c.titles);
    EXPECT_EQ(fdxWarnings(preview), c.warnings);
  }
  // Script notes are not read, and the preview counts them.
  EXPECT_NE(fdxWarnings(fdxPreview("writer_dialogue_kinds.fdx")).find("0 1 script note(s) not imported;"), std::string::npos);
  // The other fixture is parsed under the name bom.fdx, so that whole previews can be compared
  // without the file name making a difference.
  EXPECT_EQ(fdxPreview("bom.fdx"), previewOf(FdxParser().parse(importFixture(QStringLiteral("fdx/two_scenes.fdx")),
                                                     QStringLiteral("bom.fdx"))));
  // The scene titles above are plain ASCII, which Latin-1 and UTF-8 store in the same bytes. Only
  // accented letters show that the right encoding was used.
  EXPECT_EQ(fdxPreview("utf16.fdx").metadata.author, QString::fromUtf8("Ana Ru\u00edz"));
  EXPECT_EQ(fdxPreview("latin1.fdx").metadata.title, QString::fromUtf8("Caf\u00e9 Harbor"));
  EXPECT_EQ(fdxPreview("no_content.fdx").metadata.author, QStringLiteral("Ana Ruiz"));
  EXPECT_EQ(fdxPreview("writer_night_shift.fdx").metadata, (ImportMetadata{QStringLiteral("Night Shift"), QStringLiteral("Ana Ruiz"), std::nullopt}));

  const ImportPreview plain = fdxPreview("no_headings.fdx");
  ASSERT_EQ(plain.chapters.size(), 1u);
  // The single chapter of a script without headings holds plain text, one line for each paragraph,
  // not editor JSON.
  EXPECT_EQ(plain.chapters[0].content, QStringLiteral("Just action.\nANA\nAnd dialogue."));
  EXPECT_EQ(plain.chapters[0].wordCount, 5);
  EXPECT_EQ(plain.metadata.title, QStringLiteral("Pilot"));
  // Taking the extension off this name would leave nothing, so the title keeps the whole name.
  EXPECT_EQ(previewOf(FdxParser().parse(importFixture(QStringLiteral("fdx/no_headings.fdx")), QStringLiteral(".fdx")))
                .chapters.at(0)
                .title,
            QStringLiteral(".fdx"));
}

// Paragraphs with a specific type fill the field for that type, and a type without a field, such
// as Logline, is named in a warning. Without types, or with the type Text, position and wording
// decide: the first line is the title, "Written by" is the credit, the name after it is the
// author, and left-aligned lines are joined into the contact details. "Written by Ana Ruiz" on one
// line is split into credit and author.
TEST(FdxImport, TitlePagesFillTheTitlePageFields) {
  struct Case {
    const char* name;
    QString page;
    OrderedTexts fields;
    std::string warnings;
  } cases[] = {
      {"typed, as our writer writes it",
       "<Paragraph Type=\"Title\"><Text>Night Shift</Text></Paragraph>"
       "<Paragraph Type=\"Credit\"><Text>Written by</Text></Paragraph>"
       "<Paragraph Type=\"Author\"><Text>Ana Ruiz</Text></Paragraph>"
       "<Paragraph Type=\"Draft\"><Text>3 May</Text></Paragraph>"
       "<Paragraph Type=\"Contact\"><Text>12 Quay St</Text></Paragraph>"
       "<Paragraph Type=\"Logline\"><Text>A night.</Text></Paragraph>",
       {{"title", "Night Shift"}, {"creditLine", "Written by"}, {"authors", "Ana Ruiz"}, {"draftDate", "3 May"},
        {"contactInfo", "12 Quay St"}},
       "0 Title page entries not brought in (no matching field): Logline;"},
      {"laid out by hand, without types",
       "<Paragraph Alignment=\"Center\"><Text Style=\"Underline+AllCaps\">NIGHT SHIFT</Text></Paragraph>"
       "<Paragraph><Text></Text></Paragraph>"
       "<Paragraph Alignment=\"Center\"><Text>Written by</Text></Paragraph>"
       "<Paragraph Alignment=\"Center\"><Text>Ana Ruiz</Text></Paragraph>"
       "<Paragraph Alignment=\"Left\"><Text>12 Quay St</Text></Paragraph>"
       "<Paragraph Alignment=\"Left\"><Text>Portmere</Text></Paragraph>",
       {{"title", "NIGHT SHIFT"}, {"creditLine", "Written by"}, {"authors", "Ana Ruiz"},
        {"contactInfo", "12 Quay St\nPortmere"}},
       ""},
      // Other writers lay it out as "Text" paragraphs: read by place and words.
      {"laid out as Text paragraphs",
       "<Paragraph Type=\"Text\" Alignment=\"Center\"><Text>NIGHT SHIFT</Text></Paragraph>"
       "<Paragraph Type=\"Text\" Alignment=\"Center\"><Text>Written by</Text></Paragraph>"
       "<Paragraph Type=\"Text\" Alignment=\"Center\"><Text>Ana Ruiz</Text></Paragraph>"
       "<Paragraph Type=\"Text\" Alignment=\"Left\"><Text>12 Quay St</Text></Paragraph>",
       {{"title", "NIGHT SHIFT"}, {"creditLine", "Written by"}, {"authors", "Ana Ruiz"}, {"contactInfo", "12 Quay St"}},
       ""},
      {"credit and author on one line",
       "<Paragraph Type=\"Text\"><Text>NIGHT SHIFT</Text></Paragraph>"
       "<Paragraph Type=\"Text\"><Text>Written by Ana Ruiz</Text></Paragraph>",
       {{"title", "NIGHT SHIFT"}, {"creditLine", "Written by"}, {"authors", "Ana Ruiz"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The script needs its one scene heading: without it the warning about missing headings would
    // be mixed into every expected warning string.
    const QString xml = QStringLiteral("<FinalDraft><Content><Paragraph Type=\"Scene Heading\"><Text>INT. A</Text>"
                                       "</Paragraph></Content><TitlePage><Content>%1</Content></TitlePage></FinalDraft>")
                            .arg(c.page);
    const ImportPreview preview = previewOf(FdxParser().parseString(xml, QStringLiteral("night.fdx")));
    ASSERT_TRUE(preview.titlePage.has_value());
    EXPECT_EQ(*preview.titlePage, c.fields);
    EXPECT_EQ(preview.metadata.author, QStringLiteral("Ana Ruiz"));
    EXPECT_EQ(fdxWarnings(preview), c.warnings);
  }
}

TEST(FdxImport, TheSecondSpeakerOfAPairIsMarkedDual) {
  const ImportPreview preview = fdxPreview("dual_dialogue.fdx");
  ASSERT_EQ(preview.chapters.size(), 1u);
  const QString& content = preview.chapters[0].content;
  // Only the second speaker's cue carries the flag. The first speaker, and the second speaker's
  // own parenthetical and dialogue, go without it.
  EXPECT_EQ(content.count(QStringLiteral("\"isDualDialogue\":true")), 1);
  EXPECT_NE(content.indexOf(QStringLiteral(R"j({"exportBlockType":"characterName"},"isDualDialogue":true,"text":"STEEL"})j")),
            -1);
}

// Every kind of unreadable input must end the same way, with no chapters and a single warning of
// level error. A file holding only a byte-order mark and line breaks counts as empty and gets the
// same message as one with no bytes.
TEST(FdxImport, BrokenXmlGivesOneError) {
  QByteArray deep = "<FinalDraft><Content>";
  // Nesting this deep has to come back as an ordinary error and not exhaust the stack.
  for (int i = 0; i < 10000; ++i) deep += "<a>";
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* message = nullptr;  // the whole text where it is ours, not the XML reader's
  } cases[] = {
      {"not well-formed", importFixture(QStringLiteral("fdx/not_well_formed.fdx"))},
      {"nested entity definitions", importFixture(QStringLiteral("fdx/nested_entities.fdx"))},
      {"nested 10,000 deep", deep},
      {"empty", QByteArray(), "Failed to parse FDX XML: The file is empty."},
      {"only a byte-order mark and line breaks", QByteArray("\xEF\xBB\xBF\r\n \n"),
       "Failed to parse FDX XML: The file is empty."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportPreview preview = previewOf(FdxParser().parse(c.bytes, QStringLiteral("broken.fdx")));
    EXPECT_TRUE(preview.chapters.empty());
    ASSERT_EQ(preview.warnings.size(), 1u);
    EXPECT_EQ(preview.warnings[0].level, ImportWarningLevel::error);
    EXPECT_TRUE(preview.warnings[0].message.startsWith(QStringLiteral("Failed to parse FDX XML: ")))
        << preview.warnings[0].message.toStdString();
    if (c.message) { EXPECT_EQ(preview.warnings[0].message.toStdString(), c.message); }
    // The reason may come from the XML reader, but the message still has to stay on one line.
    EXPECT_FALSE(preview.warnings[0].message.contains(QLatin1Char('\n')));
  }
}

// A long run of speech without a cue is not walked back once per paragraph.
TEST(FdxImport, ManyParagraphsEndInAPreview) {
  QString xml = QStringLiteral("<FinalDraft><Content><Paragraph Type=\"Scene Heading\"><Text>INT. A</Text></Paragraph>");
  const QString line = QStringLiteral("<Paragraph Type=\"Dialogue\"><Text>Words.</Text></Paragraph>");
  // Looking back through all earlier paragraphs for a cue would take about 60,000 * 60,000 / 2, or
  // 1.8 billion, steps here.
  xml += line.repeated(60000) + QStringLiteral("</Content></FinalDraft>");
  const ImportPreview preview = previewOf(FdxParser().parseString(xml, QStringLiteral("long.fdx")));
  ASSERT_EQ(preview.chapters.size(), 1u);
  EXPECT_EQ(preview.chapters[0].wordCount, 60002);  // the heading's two words with them
  // No cue comes before the speech, so no paragraph may be given a speaker.
  EXPECT_EQ(preview.chapters[0].content.indexOf(QStringLiteral("characterName")), -1);
}

TEST(FdxImport, EveryWellFormedSampleIsXml) {
  // These fixtures are malformed on purpose. A new one of that sort has to be listed here, or
  // xmllint will fail this test.
  const QStringList broken = {QStringLiteral("not_well_formed.fdx"), QStringLiteral("nested_entities.fdx")};
  QTemporaryDir dir;
  for (const QString& name : QDir(QStringLiteral(":/fixtures/fdx")).entryList()) {
    if (broken.contains(name)) continue;
    SCOPED_TRACE(name.toStdString());
    // The fixtures are Qt resources, which another process cannot open, so each is copied to a
    // real file. It is closed before xmllint starts, so that all its bytes are written.
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(importFixture(QStringLiteral("fdx/") + name));
    file.close();
    // With --noout, xmllint prints no document and its exit code tells whether the file parsed.
    const auto run = testing::runOutsideProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file.fileName()},
                                                QStringLiteral("libxml2-utils"));
    ASSERT_TRUE(run);
    EXPECT_EQ(run->exitCode, 0) << run->errors.toStdString();
  }
}

}  // namespace
}  // namespace tellwick::importing
