// A screenplay read by an import reader, opened in the editor, saved and
// compiled keeps the block types it was read with; and a script our own
// writers wrote reads back as the blocks they were given.

#include <gtest/gtest.h>

#include "brava_editor/core/document.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/export/domain/serializers/document_to_blocks_serializer.h"
#include "features/export/domain/usecases/export_fdx.h"
#include "features/export/domain/usecases/export_fountain.h"
#include "features/import/data/parsers/fdx_parser.h"
#include "features/import/data/parsers/fountain_parser.h"
#include "features/import/screenplay_blocks.h"
#include "platform/xml/xml_element_tree.h"
#include "features/import/import_read.h"

namespace tellwick::importing {
namespace {

using ::tellwick::testing::previewOf;

using exporting::ExportBlock;
using T = exporting::ExportBlockType;

// Dual markers give no node; the compile puts them back from the flagged cue.
bool givesNode(T type) { return type != T::blankLine; }

// Each scene's blocks that give a node, cut as the scenes are cut.
std::vector<std::vector<ExportBlock>> stageOneScenes(const std::vector<ExportBlock>& blocks) {
  std::vector<std::vector<ExportBlock>> scenes;
  std::vector<ExportBlock> group;
  bool titled = false;
  const auto close = [&] {
    if (titled || !group.empty()) scenes.push_back(group);
    group.clear();
  };
  for (const ExportBlock& block : blocks) {
    if (block.type == T::sceneHeading) {
      close();
      titled = true;
      group.push_back(block);  // a scene opens with its heading
    } else if (block.type != T::titlePage && givesNode(block.type)) {
      group.push_back(block);
    }
  }
  close();
  return scenes;
}

// Type, text and speaker; a compiled dialogue's speaker is the cue before it.
std::string typesAndSpeakers(const std::vector<ExportBlock>& blocks, bool speakerFromCue) {
  std::string out;
  std::optional<QString> cue;
  for (const ExportBlock& block : blocks) {
    if (block.type == T::characterName) cue = block.text;
    else if (block.type != T::dialogue && block.type != T::parenthetical) cue.reset();
    std::optional<QString> speaker = block.characterName;
    if (speakerFromCue && (block.type == T::dialogue || block.type == T::parenthetical)) speaker = cue;
    out += exporting::exportBlockTypeName(block.type).toStdString();
    if (speaker) out += " @" + speaker->toStdString();
    out += "; ";
  }
  return out;
}

// The chain a writer's imported scene goes through before it is printed.
std::vector<ExportBlock> openSaveAndCompile(const QString& content) {
  auto document = editor::DocumentSerializer::fromJsonFlexible(content);
  EXPECT_TRUE(document.ok());
  if (!document.ok()) return {};
  const std::string saved = editor::DocumentSerializer::toJson(**document);
  EXPECT_EQ(saved.find("\"metadata\""), std::string::npos) << "the editor's save writes the block type on top";
  auto blocks = exporting::DocumentToBlocksSerializer(exporting::WritingLayoutType::screenplay, false).serialize(saved);
  EXPECT_TRUE(blocks.ok());
  return blocks.ok() ? *blocks : std::vector<ExportBlock>{};
}

void expectScenesSurviveTheEditor(const ImportPreview& preview, const std::vector<ExportBlock>& stageOne) {
  const auto scenes = stageOneScenes(stageOne);
  ASSERT_EQ(scenes.size(), preview.chapters.size());
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    SCOPED_TRACE(preview.chapters[i].title.toStdString());
    EXPECT_EQ(typesAndSpeakers(openSaveAndCompile(preview.chapters[i].content), true),
              typesAndSpeakers(scenes[i], false));
  }
}

TEST(ScreenplayRoundTrip, FountainScenesKeepTheirBlockTypesThroughTheEditor) {
  const QByteArray bytes = importFixture(QStringLiteral("fountain/title_page.fountain"));
  const ImportPreview preview = previewOf(FountainParser().parse(bytes, QStringLiteral("title_page.fountain")));
  const auto stageOne = FountainParser::parseToBlocks(QString::fromUtf8(bytes));
  ASSERT_EQ(preview.chapters.size(), 2u);
  expectScenesSurviveTheEditor(preview, stageOne);
  // The sample's first scene holds each kind the chain has to carry.
  EXPECT_EQ(typesAndSpeakers(stageOneScenes(stageOne)[0], false),
            "sceneHeading; action; characterName; parenthetical @ANA; dialogue @ANA; characterName; "
            "dialogue @BOB (V.O.); transition; ");
}

std::vector<ExportBlock> fdxStageOne(const QString& text) {
  const xml::XmlElementTree tree = xml::XmlElementTree::parse(text);
  EXPECT_TRUE(tree.ok());
  std::vector<ImportWarning> warnings;
  return FdxParser::parseToBlocks(tree.root(), warnings);
}

TEST(ScreenplayRoundTrip, FinalDraftScenesKeepTheirBlockTypesThroughTheEditor) {
  for (const char* file : {"two_scenes.fdx", "dual_dialogue.fdx", "styles.fdx"}) {
    SCOPED_TRACE(file);
    const QByteArray bytes = importFixture(QStringLiteral("fdx/") + QLatin1String(file));
    expectScenesSurviveTheEditor(previewOf(FdxParser().parse(bytes, QLatin1String(file))), fdxStageOne(QString::fromUtf8(bytes)));
  }
}

TEST(ScreenplayRoundTrip, WhatOurFinalDraftWriterWritesReadsBack) {
  const auto b = [](T type, const char* text, std::vector<exporting::InlineSpan> spans = {}) {
    return ExportBlock(type, QString::fromUtf8(text), Json::object(), std::nullopt, std::move(spans));
  };
  struct Case {
    const char* name;
    std::vector<ExportBlock> given;
    std::string read;
  } cases[] = {
      // Dialogue comes back with its speaker, styles as spans.
      {"night shift",
       {ExportBlock(T::titlePage, QString(), Json{{"title", "Night Shift"}, {"author", "Ana Ruiz"}}),
        b(T::sceneHeading, "int. lab - night"), b(T::action, "Rain hammers the glass."), b(T::characterName, "ana"),
        b(T::parenthetical, "(beat)"),
        b(T::dialogue, "We go now.", {exporting::InlineSpan(6, 9, exporting::InlineStyle::bold)})},
       "titlePage 'Night Shift'; sceneHeading 'int. lab - night'; action 'Rain hammers the glass.'; "
       "characterName 'ana'; parenthetical '(beat)' @ana; dialogue 'We go now.' @ana [6-9 bold]"},
      // The writer upper-cases the cues of a dual exchange.
      {"dual dialogue",
       {b(T::characterName, "ana"), b(T::dialogue, "Now."), b(T::dualDialogueStart, ""), b(T::characterName, "bo"),
        b(T::dialogue, "Later."), b(T::dualDialogueEnd, ""), b(T::characterName, "ana"), b(T::dialogue, "Fine.")},
       "characterName 'ANA'; dialogue 'Now.' @ANA; dualDialogueStart; characterName 'BO'; dialogue 'Later.' @BO; "
       "dualDialogueEnd; characterName 'ana'; dialogue 'Fine.' @ana"},
      // Centred text is written as centred action, a note inside a script
      // note (which the reader leaves out); a shot stays a shot.
      {"kinds the file has no paragraph type for",
       {b(T::centered, "THE END"), b(T::note, "fix"), b(T::shot, "close on hands"), b(T::lyric, "la la"),
        b(T::transition, "CUT TO:"), b(T::actBreak, "ACT TWO"), b(T::endOfAct, "END OF ACT TWO")},
       "action 'THE END'; shot 'close on hands'; lyric 'la la'; transition 'CUT TO:'; actBreak 'ACT TWO'; "
       "endOfAct 'END OF ACT TWO'"},
      {"overlapping spans are cut at every edge",
       {b(T::action, "the old man walks",
          {exporting::InlineSpan(0, 11, exporting::InlineStyle::bold),
           exporting::InlineSpan(4, 17, exporting::InlineStyle::italic)})},
       "action 'the old man walks' [0-4 bold] [4-11 bold] [4-11 italic] [11-17 italic]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto written = exporting::ExportFdx().generate(c.given, true);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(describeBlocks(fdxStageOne(*written)), c.read);
  }
  // Headings keep the number the writer gave them.
  const auto numbered = exporting::ExportFdx().generate({b(T::sceneHeading, "INT. A"), b(T::sceneHeading, "INT. B")}, true);
  ASSERT_TRUE(numbered.ok());
  const ImportPreview preview = previewOf(FdxParser().parseString(*numbered, QStringLiteral("a.fdx")));
  ASSERT_EQ(preview.chapters.size(), 2u);
  EXPECT_EQ(preview.chapters[1].title, QStringLiteral("2. INT. B"));
}

TEST(ScreenplayRoundTrip, WhatOurFountainWriterWritesReadsBack) {
  const auto b = [](T type, const char* text, std::vector<exporting::InlineSpan> spans = {}) {
    return ExportBlock(type, QString::fromUtf8(text), Json::object(), std::nullopt, std::move(spans));
  };
  struct Case {
    const char* name;
    std::vector<ExportBlock> given;
    std::string read;  // blank lines left out
  } cases[] = {
      // Headings and cues come back in capitals, dialogue with its speaker,
      // and the title page in front.
      {"night shift",
       {b(T::sceneHeading, "int. lab - night"), b(T::action, "Rain hammers the glass."), b(T::characterName, "ana"),
        b(T::dialogue, "We go now.", {exporting::InlineSpan(6, 9, exporting::InlineStyle::bold)})},
       "titlePage 'Night Shift'; sceneHeading 'INT. LAB - NIGHT'; action 'Rain hammers the glass.'; "
       "characterName 'ANA'; dialogue 'We go now.' @ANA [6-9 bold]"},
      {"dual dialogue",
       {b(T::characterName, "ana"), b(T::dialogue, "Now."), b(T::dualDialogueStart, ""), b(T::characterName, "bo"),
        b(T::dialogue, "Later."), b(T::dualDialogueEnd, ""), b(T::characterName, "ana"), b(T::dialogue, "Fine.")},
       "titlePage 'Rules'; characterName 'ANA'; dialogue 'Now.' @ANA; dualDialogueStart; characterName 'BO'; "
       "dialogue 'Later.' @BO; dualDialogueEnd; characterName 'ANA'; dialogue 'Fine.' @ANA"},
      // A parenthetical keeps its parentheses; lyrics and notes under
      // dialogue stand apart from it, a run of lyrics together.
      {"dialogue ends before lyrics and notes",
       {b(T::characterName, "bo"), b(T::parenthetical, "beat"), b(T::dialogue, "Fine."), b(T::lyric, "la la"),
        b(T::lyric, "lo lo"), b(T::note, "fix")},
       "titlePage 'Rules'; characterName 'BO'; parenthetical '(beat)' @BO; dialogue 'Fine.' @BO; "
       "lyric 'la la'; lyric 'lo lo'; note 'fix'"},
      // Action that reads as a heading, a cue, a transition or a marked line
      // is forced; a cue with nothing to say too.
      {"action that looks like another element",
       {b(T::action, "INT. is on the sign."), b(T::action, "BANG."), b(T::action, "THE DOOR SLAMS."),
        b(T::action, "CUT TO:"), b(T::action, "# not a section"), b(T::action, "= not a synopsis"),
        b(T::action, "~not a lyric"), b(T::action, "!BOOM"), b(T::action, "===="), b(T::characterName, "the end")},
       "titlePage 'Rules'; action 'INT. is on the sign.'; action 'BANG.'; action 'THE DOOR SLAMS.'; "
       "action 'CUT TO:'; action '# not a section'; action '= not a synopsis'; action '~not a lyric'; "
       "action '!BOOM'; action '===='; characterName 'THE END'"},
      {"every other element",
       {b(T::sceneHeading, "est. city - day"), b(T::sceneHeading, "the moon"), b(T::centered, "THE END"),
        b(T::pageBreak, ""), b(T::transition, "blackout."), b(T::action, "a snake_case * name \\ here"),
        b(T::characterName, "ana (v.o.)"), b(T::dialogue, "Say *this*.", {exporting::InlineSpan(4, 10, exporting::InlineStyle::italic)})},
       "titlePage 'Rules'; sceneHeading 'EST. CITY - DAY'; sceneHeading 'THE MOON'; centered 'THE END'; pageBreak; "
       "transition 'BLACKOUT.'; action 'a snake_case * name \\ here'; characterName 'ANA (V.O.)'; "
       "dialogue 'Say *this*.' @ANA (V.O.) [4-10 italic]"},
      // A shot is written as forced action (a forced heading would open a
      // scene elsewhere) and read back as a shot.
      {"transitions and shots",
       {b(T::transition, "cut to:"), b(T::transition, "fade to black"), b(T::shot, "close on hands")},
       "titlePage 'Rules'; transition 'CUT TO:'; transition 'FADE TO BLACK'; shot 'CLOSE ON HANDS'"},
      {"bold and underline over the same words keep both",
       {b(T::action, "the old man",
          {exporting::InlineSpan(4, 7, exporting::InlineStyle::bold),
           exporting::InlineSpan(4, 7, exporting::InlineStyle::underline)})},
       "titlePage 'Rules'; action 'the old man' [4-7 bold] [4-7 underline]"},
      // Overlapping spans come back cut where the writer cut them.
      {"overlapping spans",
       {b(T::action, "the old man walks",
          {exporting::InlineSpan(0, 11, exporting::InlineStyle::bold),
           exporting::InlineSpan(4, 17, exporting::InlineStyle::italic)})},
       "titlePage 'Rules'; action 'the old man walks' [0-11 bold] [11-17 italic]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool named = std::string(c.name) == "night shift";
    const QString text = exporting::ExportFountain().exportFromBlocks(
        c.given, named ? QStringLiteral("Night Shift") : QStringLiteral("Rules"),
        named ? std::optional<QString>(QStringLiteral("Ana Ruiz")) : std::nullopt);
    std::vector<ExportBlock> read = FountainParser::parseToBlocks(text);
    std::erase_if(read, [](const ExportBlock& block) { return block.type == T::blankLine; });
    EXPECT_EQ(describeBlocks(read), c.read);
  }
}

// A value of several lines is written indented, as the public syntax has it,
// so every reader keeps it in the title page; ours keeps each line of it, and
// of one another writer set flush, and reads emphasis marks as styling.
TEST(ScreenplayRoundTrip, TitlePagesKeepEveryLineAndNoMarks) {
  exporting::TitlePageData page;
  page.title = QStringLiteral("TIDEWATER\n(a river story)");
  page.authors = QStringLiteral("Ana Ruiz\nBo Lind");
  page.draftDate = QStringLiteral("3 May");
  const QString written = exporting::ExportFountain().exportFromBlocks(
      {ExportBlock(T::sceneHeading, QStringLiteral("INT. BOAT - DAY"))}, QStringLiteral("Ignored"), std::nullopt, page);
  EXPECT_TRUE(written.startsWith(QLatin1String("Title:\n   TIDEWATER\n   (a river story)\nAuthor:\n   Ana Ruiz\n"
                                               "   Bo Lind\nDraft date: 3 May\n\n")))
      << written.toStdString();

  struct Case {
    const char* name;
    QString file;
    OrderedTexts fields;
    std::optional<QString> title;
  } cases[] = {
      {"our own file", written,
       {{"title", "TIDEWATER\n(a river story)"}, {"authors", "Ana Ruiz\nBo Lind"}, {"draftDate", "3 May"}},
       QStringLiteral("TIDEWATER\n(a river story)")},
      {"a second line set flush",
       QStringLiteral("Title: TIDEWATER\n(a river story)\nAuthor: Ana Ruiz\n\nINT. BOAT - DAY\n"),
       {{"title", "TIDEWATER\n(a river story)"}, {"authors", "Ana Ruiz"}}, QStringLiteral("TIDEWATER\n(a river story)")},
      {"emphasis in the title",
       QStringLiteral("Title: _**BRICK & STEEL**_\nCredit: *Written by*\nAuthor: Ana Ruiz\n\nINT. GARAGE - NIGHT\n"),
       {{"title", "BRICK & STEEL"}, {"creditLine", "Written by"}, {"authors", "Ana Ruiz"}},
       QStringLiteral("BRICK & STEEL")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportPreview preview = previewOf(FountainParser().parseString(c.file, QStringLiteral("tide.fountain")));
    ASSERT_TRUE(preview.titlePage.has_value());
    EXPECT_EQ(*preview.titlePage, c.fields);
    EXPECT_EQ(preview.metadata.title, c.title);
    // Nothing of the title page became the script's first action.
    ASSERT_FALSE(preview.chapters.empty());
    EXPECT_FALSE(preview.chapters[0].content.contains(QLatin1String("river story")));
    EXPECT_FALSE(preview.chapters[0].content.contains(QLatin1String("**")));
  }
}

}  // namespace
}  // namespace tellwick::importing
