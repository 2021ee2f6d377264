/*
 * Checks the path from pasted scratchpad text to the values a conversion uses. The parser splits a
 * text into header blocks plus leftover text, and the conversion service turns either a plain text
 * or one parsed block into a title, content, synopsis and profile. The tests also pin the title
 * length limit, the targets offered per project type, and the way blocks are written back as text.
 * Parser and service are built fresh in each test and share no state.
 */
#include "features/scratchpad/domain/scratchpad_conversion_service.h"

#include <gmock/gmock.h>

#include "features/scratchpad/domain/scratchpad_import_parser.h"

namespace tellwick::scratchpad {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// Blank lines separate the three blocks. The first two end in a field line that their target
// knows, while the scene has no field and a body that spans two lines.
const QString kHelpExample = QStringLiteral(
    "Character: Elena Vasquez\nRetired detective, mid-50s\nTags: protagonist, detective\n\nLocation: Harborview "
    "Cottage\nA weathered cottage on the cliffs\nRegion: Cliffside District\n\nScene: The Discovery\nElena finds a "
    "locked box washed\nashore during a morning walk.");

TEST(ScratchpadImportParser, ReadsTheHelpExample) {
  const ImportParseResult result = ScratchpadImportParser().parse(kHelpExample);
  ASSERT_EQ(result.blocks.size(), 3u);
  EXPECT_EQ(result.blocks[0].target, ConversionTarget::character);
  EXPECT_EQ(result.blocks[0].title, "Elena Vasquez");
  EXPECT_EQ(result.blocks[0].body, "Retired detective, mid-50s");
  EXPECT_THAT(result.blocks[0].fields, ElementsAre(Pair(QString("Tags"), QString("protagonist, detective"))));
  EXPECT_THAT(result.blocks[1].fields, ElementsAre(Pair(QString("Region"), QString("Cliffside District"))));
  EXPECT_EQ(result.blocks[2].body, "Elena finds a locked box washed\nashore during a morning walk.");
  // Every line of the example belongs to a block, so no loose text is left over.
  EXPECT_EQ(result.remainingText, "");
  // Logs see lengths, never the title.
  EXPECT_FALSE(result.blocks[0].describe().contains(QStringLiteral("Elena")));
}

TEST(ScratchpadImportParser, BlockEdges) {
  // A header line opens a block even without a blank line before it, and a blank line closes the
  // block. That makes "Loose idea" and "after the block" the only text outside the three blocks.
  const ImportParseResult result = ScratchpadImportParser().parse(QStringLiteral(
      "Loose idea\nCharacter: A\nNote: B\nStatus: draft\nstatus: final\nMood: grim\nTa gs: x\nTags:\nRole1: y\n\n"
      "after the block\r\nBeat: C\r\nbody\r"));
  ASSERT_EQ(result.blocks.size(), 3u);
  EXPECT_EQ(result.blocks[0].body, "") << "a header right after a header";
  // The key matches in either case and is stored in its display form. The second value replaces
  // the first, so draft gives way to final in a single entry.
  EXPECT_THAT(result.blocks[1].fields, ElementsAre(Pair(QString("Status"), QString("final"))));
  // An unknown key, a key with a blank or digit in it, and a key without a value are not fields.
  // They stay in the body in their order, so nothing typed is lost.
  EXPECT_EQ(result.blocks[1].body, "Mood: grim\nTa gs: x\nTags:\nRole1: y");
  EXPECT_EQ(result.blocks[2].title, "C");
  EXPECT_EQ(result.blocks[2].body, "body");
  // Pieces of loose text are joined by one blank line, and the carriage return of the pasted line
  // ending is gone.
  EXPECT_EQ(result.remainingText, "Loose idea\n\nafter the block");
  EXPECT_TRUE(ScratchpadImportParser().parse(QStringLiteral(" \n ")).blocks.empty());
}

TEST(ScratchpadConversion, PreparesByTarget) {
  const ScratchpadConversionService service;
  const QString elena = QStringLiteral(
      "Elena Vasquez\nA retired detective who moved to a\nsmall coastal town to escape the city.");
  const auto character = service.prepare(elena, ConversionTarget::character);
  EXPECT_EQ(character.title, "Elena Vasquez");
  // The first line became the title, so the content starts at the second line and keeps its inner
  // break.
  EXPECT_EQ(character.content, "A retired detective who moved to a\nsmall coastal town to escape the city.");
  EXPECT_EQ(character.synopsis, std::nullopt);
  // A note keeps the whole text, its title line included.
  EXPECT_EQ(service.prepare(elena, ConversionTarget::note).content, elena);
  const auto scene = service.prepare(QStringLiteral("  Opening  "), ConversionTarget::scene);
  // A scene puts the trimmed text into the synopsis and leaves the content unset, which is
  // different from an empty string.
  EXPECT_EQ(scene.content, std::nullopt);
  EXPECT_EQ(scene.synopsis, "Opening");
  EXPECT_EQ(service.extractTitle(QStringLiteral(" \n\t"), ConversionTarget::beat), "Untitled Beat");
}

TEST(ScratchpadConversion, TitlesStopAtSixtyUnits) {
  const ScratchpadConversionService service;
  EXPECT_EQ(service.extractTitle(QString(60, u'a'), ConversionTarget::note), QString(60, u'a'));
  const QString cut = service.extractTitle(QString(61, u'a'), ConversionTarget::note);
  // 61 units are one too many: 57 are kept and three dots added, which gives exactly 60 again.
  EXPECT_EQ(cut, QString(57, u'a') + QStringLiteral("..."));
  // The 57th unit would be the first half of an emoji: the pair goes whole.
  const QString emoji = QString(56, u'a') + QString::fromUtf8("\U0001F600") + QString(10, u'b');
  // The text has 56 + 2 + 10 = 68 units, so it must be cut. Dropping the whole pair leaves 56
  // units and the dots, 59 in all.
  EXPECT_EQ(service.extractTitle(emoji, ConversionTarget::note), QString(56, u'a') + QStringLiteral("..."));
}

TEST(ScratchpadConversion, TargetsByProjectType) {
  using T = ConversionTarget;
  using P = projects::ProjectType;
  // Only a novel offers beats. A screenplay, or no known project type, offers scenes in that
  // place, and a short story offers neither.
  EXPECT_THAT(ScratchpadConversionService::targetsFor(P::novel), ElementsAre(T::note, T::beat, T::character, T::location));
  EXPECT_THAT(ScratchpadConversionService::targetsFor(P::shortStory), ElementsAre(T::note, T::character, T::location));
  EXPECT_THAT(ScratchpadConversionService::targetsFor(P::screenplay), ElementsAre(T::note, T::scene, T::character, T::location));
  EXPECT_THAT(ScratchpadConversionService::targetsFor(std::nullopt), ElementsAre(T::note, T::scene, T::character, T::location));
}

TEST(ScratchpadConversion, BlocksFillTheirProfileOrKeepTheirFieldsAndFailedOnesAreWrittenBack) {
  const ImportParseResult parsed = ScratchpadImportParser().parse(kHelpExample);
  const ScratchpadConversionService service;
  const auto elena = service.prepareBlock(parsed.blocks[0]);
  EXPECT_EQ(elena.content, "Retired detective, mid-50s");
  // The tag line is split at the comma and each part trimmed. The line went into the profile, so
  // the content above no longer holds it.
  EXPECT_EQ(elena.profile, (ConversionProfile{std::nullopt, std::nullopt, {"protagonist", "detective"}}));
  EXPECT_EQ(elena.synopsis, std::nullopt);
  // A location has no region: the line stays with the body.
  EXPECT_EQ(service.prepareBlock(parsed.blocks[1]).content, "A weathered cottage on the cliffs\nRegion: Cliffside District");
  // Only the target of the copy changes, so the difference in the result comes from the target
  // alone.
  ParsedBlock note = parsed.blocks[0];
  note.target = ConversionTarget::note;
  EXPECT_EQ(service.prepareBlock(note).content, "Retired detective, mid-50s\nTags: protagonist, detective")
      << "a note has no profile";
  // A scene block takes its synopsis from the header's title, not from its body.
  EXPECT_EQ(service.prepareBlock(parsed.blocks[2]).synopsis, "The Discovery");
  // Each block is written as header, body, then fields, with one blank line between the parts.
  // Here that gives back the first two blocks of the example as they were pasted.
  EXPECT_EQ(ScratchpadConversionService::rebuildText(QStringLiteral("Loose idea"), {parsed.blocks[0], parsed.blocks[1]}),
            "Loose idea\n\nCharacter: Elena Vasquez\nRetired detective, mid-50s\nTags: protagonist, detective\n\n"
            "Location: Harborview Cottage\nA weathered cottage on the cliffs\nRegion: Cliffside District");
  EXPECT_EQ(ScratchpadConversionService::rebuildText(QString(), {}), "");
}

}  // namespace
}  // namespace tellwick::scratchpad
