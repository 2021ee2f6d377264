/*
 * Compares the Fountain writer's output as exact text, so a missing or doubled blank line is
 * enough to fail. Whole scripts are held against golden files, single rules against strings that
 * stand beside the blocks causing them. What a block writes can depend on its neighbours, so many
 * cases pass a short run of blocks and not one. Inline markup is also tested alone through the
 * static formatting function, where no title page or line ending gets in the way.
 */
#include "features/export/domain/usecases/export_fountain.h"

#include <QFile>
#include <gtest/gtest.h>

namespace tellwick::exporting {
namespace {

using T = ExportBlockType;

ExportBlock fountainBlock(T type, const QString& text, std::vector<InlineSpan> spans = {}) {
  return ExportBlock(type, text, Json::object(), std::nullopt, std::move(spans));
}

// The leading colon makes this a path into the Qt resources, so a golden file must be listed there
// before a case can name it. If it cannot be opened, the test fails here and the text is empty.
QString fountainGolden(const char* name) {
  QFile file(QStringLiteral(":/export/fixtures/fountain/%1.fountain").arg(QLatin1String(name)));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return QString::fromUtf8(file.readAll());
}

struct FountainCase {
  const char* golden;
  std::vector<ExportBlock> blocks;
  QString title = QStringLiteral("Rules");
  std::optional<QString> author = std::nullopt;
  std::optional<TitlePageData> titlePage = std::nullopt;
};

TEST(ExportFountain, WritesTheGoldenFilesByteForByte) {
  TitlePageData structured;
  structured.title = QStringLiteral("Night Shift");
  structured.creditLine = QStringLiteral("written by");
  structured.authors = QStringLiteral("Ana Ruiz");
  structured.draftDate = QStringLiteral("May 2026");
  structured.contactInfo = QStringLiteral("Ana Ruiz\n12 Quay St\nana@example.org");
  structured.copyrightNotice = QStringLiteral("(c) 2026");

  // Span ends are exclusive: 6 to 9 in "We go now." covers now and leaves the full stop outside.
  // In the last case the spans 0 to 11 and 4 to 17 share old man, positions 4 to 11.
  const std::vector<FountainCase> cases = {
      {"night_shift",
       {fountainBlock(T::sceneHeading, "int. lab - night"), fountainBlock(T::action, "Rain hammers the glass."),
        fountainBlock(T::characterName, "ana"),
        fountainBlock(T::dialogue, "We go now.", {InlineSpan(6, 9, InlineStyle::bold)})},
       QStringLiteral("Night Shift"),
       QStringLiteral("Ana Ruiz")},
      {"blank_always", {fountainBlock(T::blankLine, ""), fountainBlock(T::sceneHeading, "ext. roof - day")}},
      {"blank_unless_after_blank",
       {fountainBlock(T::paragraph, "One."), fountainBlock(T::blankLine, ""), fountainBlock(T::paragraph, "Two."),
        fountainBlock(T::paragraph, "Three.")}},
      {"blank_no",
       {fountainBlock(T::characterName, "bo"), fountainBlock(T::parenthetical, "beat"),
        fountainBlock(T::dialogue, "Fine."), fountainBlock(T::lyric, "la la"), fountainBlock(T::note, "fix")}},
      {"structured_title_page",
       {fountainBlock(T::sceneHeading, "int. lab - night")},
       QStringLiteral("Ignored"),
       QStringLiteral("Ignored"),
       structured},
      {"dual_dialogue",
       {fountainBlock(T::characterName, "ana"), fountainBlock(T::dialogue, "Now."),
        fountainBlock(T::dualDialogueStart, ""), fountainBlock(T::characterName, "bo"),
        fountainBlock(T::dialogue, "Later."), fountainBlock(T::dualDialogueEnd, ""),
        fountainBlock(T::characterName, "ana"), fountainBlock(T::dialogue, "Fine.")}},
      {"transitions",
       {fountainBlock(T::transition, "cut to:"), fountainBlock(T::transition, "fade to black"),
        fountainBlock(T::shot, "close on hands")}},
      {"overlapping_spans",
       {fountainBlock(T::action, "the old man walks",
                      {InlineSpan(0, 11, InlineStyle::bold), InlineSpan(4, 17, InlineStyle::italic)})}},
  };
  for (const FountainCase& c : cases) {
    SCOPED_TRACE(c.golden);
    // Both sides become std::string so that GoogleTest prints a mismatch as readable text.
    EXPECT_EQ(ExportFountain().exportFromBlocks(c.blocks, c.title, c.author, c.titlePage).toStdString(),
              fountainGolden(c.golden).toStdString());
  }
}

TEST(ExportFountain, TitlePageForms) {
  TitlePageData blanks;
  // Gives each field up to wgaRegistration an empty string by casting the loop number, which needs
  // enum values without gaps from 0. Fields that are present but empty must count as no title page
  // data.
  for (int f = 0; f <= static_cast<int>(TitlePageField::wgaRegistration); ++f) {
    blanks.field(static_cast<TitlePageField>(f)) = QString();
  }
  TitlePageData emptyTitle;
  emptyTitle.title = QString();
  // One filled field is enough to leave the simple form. The title then comes from the data alone,
  // so T is not written, but the missing author is still taken from the Al argument.
  emptyTitle.agentInfo = QStringLiteral("Kim Lee\nAgency");
  struct Case {
    const char* name;
    QString title;
    // Set but empty is different from not set: with no title page data, an empty author gives an
    // Author line and nullopt gives none.
    std::optional<QString> author;
    std::optional<TitlePageData> data;
    QString expected;
  } cases[] = {
      {"no blocks, empty title", QString(), std::nullopt, std::nullopt, "Title: \n\n"},
      {"empty author still written", "T", QString(), std::nullopt, "Title: T\nAuthor: \n\n"},
      {"all nine fields empty is the simple form", "T", std::nullopt, blanks, "Title: T\n\n"},
      {"an empty data title writes no title line", "T", QStringLiteral("Al"), emptyTitle,
       "Author: Al\nNotes:\n   Kim Lee\n   Agency\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExportFountain().exportFromBlocks({}, c.title, c.author, c.data), c.expected);
  }
}

// A heading, paragraph or action puts an empty line in front of itself unless a blankLine block
// has just written one. A blank block before Pause. therefore gives one empty line, while two
// blank blocks give two. A parenthetical adds none, because an empty line would end the dialogue.
TEST(ExportFountain, LineRulesByBlockKind) {
  // Forcing markers are added where the plain text would be read as something else: a period for a
  // heading without a known prefix, > for a transition such as BLACKOUT., @ for a cue with no
  // dialogue after it, and ! for action that looks like a heading or a cue. FADE OUT. is
  // recognised as it is and stays bare.
  struct Case {
    const char* name;
    std::vector<ExportBlock> blocks;
    QString body;  // after "Title: T\n\n"
  } cases[] = {
      {"lower-case implicit heading keeps its leading spaces", {fountainBlock(T::sceneHeading, "  i/e. car - day")},
       "\n  I/E. CAR - DAY\n"},
      {"heading without a prefix is forced", {fountainBlock(T::sceneHeading, "the lab")}, "\n.THE LAB\n"},
      {"fade out. needs no marker", {fountainBlock(T::transition, "fade out.")}, "\nFADE OUT.\n"},
      {"parenthetical already bracketed", {fountainBlock(T::parenthetical, "(beat)")}, "(beat)\n"},
      {"empty parenthetical", {fountainBlock(T::parenthetical, "")}, "()\n"},
      {"two blank lines in a row", {fountainBlock(T::blankLine, ""), fountainBlock(T::blankLine, "")}, "\n\n"},
      {"blank line before a paragraph", {fountainBlock(T::blankLine, ""), fountainBlock(T::paragraph, "Pause.")},
       "\nPause.\n"},
      {"page break, centered, scene break",
       {fountainBlock(T::pageBreak, ""), fountainBlock(T::centered, "THE END"), fountainBlock(T::sceneBreak, "x")},
       "\n===\n\n>THE END<\n\n***\n"},
      {"cold open, at rise, setting",
       {fountainBlock(T::coldOpen, "cold open"), fountainBlock(T::atRise, "Dark."), fountainBlock(T::setting, "A flat.")},
       "\n>COLD OPEN<\n\nAT RISE: Dark.\n\nSETTING: A flat.\n"},
      {"skipped kinds write nothing and keep the blank flag",
       {fountainBlock(T::blankLine, ""), fountainBlock(T::todoMarker, "x"), fountainBlock(T::titlePage, "x"),
        fountainBlock(T::paragraph, "Pause.")},
       "\nPause.\n"},
      {"spans outside action and dialogue are dropped",
       {fountainBlock(T::paragraph, "plain", {InlineSpan(0, 5, InlineStyle::bold)})}, "\nplain\n"},
      {"a cue after the end marker gets no caret; with nothing to say it is forced",
       {fountainBlock(T::dualDialogueStart, ""), fountainBlock(T::dualDialogueEnd, ""),
        fountainBlock(T::characterName, "bo")},
       "\n@BO\n"},
      {"a transition ending in OUT. that no reader knows is forced", {fountainBlock(T::transition, "blackout.")},
       "\n>BLACKOUT.\n"},
      {"action a reader would take for a heading, cue or transition is forced",
       {fountainBlock(T::action, "INT. is on the sign."), fountainBlock(T::action, "BANG."),
        fountainBlock(T::action, "FADE TO BLACK"), fountainBlock(T::paragraph, "ACT ONE")},
       "\n!INT. is on the sign.\n\n!BANG.\n\n!FADE TO BLACK\n\n!ACT ONE\n"},
      {"literal markers are escaped", {fountainBlock(T::action, "a_b * c\\d")}, "\na\\_b \\* c\\\\d\n"},
      {"a lyric run and a note stand apart from the dialogue above",
       {fountainBlock(T::characterName, "bo"), fountainBlock(T::dialogue, "Hi."), fountainBlock(T::lyric, "la"),
        fountainBlock(T::lyric, "lo"), fountainBlock(T::note, "fix")},
       "\nBO\nHi.\n\n~la\n~lo\n\n[[fix]]\n"},
      {"line breaks stay", {fountainBlock(T::action, "one\ntwo")}, "\none\ntwo\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExportFountain().exportFromBlocks(c.blocks, "T", std::nullopt), "Title: T\n\n" + c.body);
  }
}

TEST(ExportFountain, SpanCases) {
  // The text is walk, so positions are clamped to 0 to 4. Spans are sorted by start, and one lying
  // inside a span already written is dropped. With bold 0 to 2 and italic 2 to 4, the closing **
  // meets the opening * and gives three asterisks in a row.
  struct Case {
    const char* name;
    std::vector<InlineSpan> spans;
    // Strikethrough leaves the text unmarked because Fountain has no markup for it.
    QString expected;
  } cases[] = {
      {"end beyond the text is cut", {InlineSpan(2, 99, InlineStyle::bold)}, "wa**lk**"},
      {"start beyond the text writes nothing", {InlineSpan(9, 12, InlineStyle::bold)}, "walk"},
      {"reversed", {InlineSpan(3, 1, InlineStyle::italic)}, "walk"},
      {"zero length", {InlineSpan(2, 2, InlineStyle::bold)}, "walk"},
      {"negative start", {InlineSpan(-3, 1, InlineStyle::underline)}, "_w_alk"},
      {"inside an earlier span is skipped",
       {InlineSpan(0, 4, InlineStyle::bold), InlineSpan(1, 3, InlineStyle::italic)}, "**walk**"},
      {"sorted by start first", {InlineSpan(2, 4, InlineStyle::italic), InlineSpan(0, 2, InlineStyle::bold)},
       "**wa***lk*"},
      {"strikethrough and named styles are not marked",
       {InlineSpan(0, 2, InlineStyle::strikethrough), InlineSpan(2, 4, InlineStyle::namedStyle, QStringLiteral("x"))},
       "walk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExportFountain::applyInlineFormatting(fountainBlock(T::dialogue, "walk", c.spans)), c.expected);
  }
}

}  // namespace
}  // namespace tellwick::exporting
