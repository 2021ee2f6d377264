/*
 * Exercises the text helpers that need no widget: caret steps over a string, list numerals and the
 * underlines of a text view model. The movement functions share one contract: they take a string
 * and a UTF-16 offset and answer the next offset, an empty optional at the edge of the text, or an
 * out_of_range exception when the offset lies outside it. One test replays the Unicode grapheme
 * data through the same functions in both directions. The numeral and underline tests compare
 * results with fixed tables.
 */
#include "brava_editor/presentation/character_movement.h"
#include "brava_editor/presentation/list_numerals.h"
#include "brava_editor/presentation/underline_styles.h"
#include "presentation_fixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

using namespace CharacterMovement;

TEST(CharacterMovementTest, WordStepsSkipSeparatorsThenOneWord) {
  const QString hello = QStringLiteral("hello world");
  EXPECT_EQ(moveOffsetDownstreamByWord(hello, 0), 5);
  EXPECT_EQ(moveOffsetDownstreamByWord(hello, 5), 11);
  // The upstream step lands on the word's first letter, 6, and not on the space at 5. The next one
  // passes that space and the word before it in a single step, from 6 to 0.
  EXPECT_EQ(moveOffsetUpstreamByWord(hello, 11), 6);
  EXPECT_EQ(moveOffsetUpstreamByWord(hello, 6), 0);
  EXPECT_EQ(moveOffsetDownstreamByWord(QStringLiteral("one, two"), 0), 3);
  // From 3 the comma and the space are skipped first, then "two" from 5 to 8 is passed, so
  // separators do not cost a step of their own.
  EXPECT_EQ(moveOffsetDownstreamByWord(QStringLiteral("one, two"), 3), 8);
  // A tab inside a word is a word cluster.
  EXPECT_EQ(moveOffsetDownstreamByWord(QStringLiteral("a\tb c"), 0), 3);
  EXPECT_EQ(moveOffsetUpstreamByWord(hello, 0), std::nullopt);
  EXPECT_EQ(moveOffsetDownstreamByWord(hello, 11), std::nullopt);
}

TEST(CharacterMovementTest, ClustersAreOneStepAndOffsetsOutsideTheTextRaise) {
  const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7x");  // a flag, then x
  // The flag is two regional indicators, each a surrogate pair in UTF-16, so one step covers four
  // units.
  EXPECT_EQ(moveOffsetDownstreamByCharacter(flag, 0), 4);
  EXPECT_EQ(moveOffsetUpstreamByCharacter(flag, 4), 0);
  const QString combining = QStringLiteral("e\u0301a");
  EXPECT_EQ(moveOffsetDownstreamByCharacter(combining, 0), 2);
  EXPECT_EQ(moveOffsetUpstreamByCharacter(combining, 2), 0);
  // Inside a cluster: upstream to the start of the one before, downstream to its end.
  const QString pair = QString::fromUtf8("a\xF0\x9F\x98\x80");
  // Offset 2 falls between the two surrogates of the emoji, which occupies units 1 and 2. Upstream
  // goes past its start at 1 to the "a" at 0.
  EXPECT_EQ(moveOffsetUpstreamByCharacter(pair, 2), 0);
  EXPECT_EQ(moveOffsetDownstreamByCharacter(pair, 2), 3);
  EXPECT_EQ(moveOffsetUpstreamByCharacter(pair, 0), std::nullopt);
  try {
    moveOffsetDownstreamByCharacter(QStringLiteral("hello world"), -1);
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Index '-1' is out of string range. Length: 11");
  }
  // The length itself is a valid offset, as the step from 11 in "hello world" shows; one past it,
  // 3 for "ab", raises.
  EXPECT_THROW(moveOffsetUpstreamByWord(QStringLiteral("ab"), 3), std::out_of_range);
}

TEST(CharacterMovementTest, GraphemeStepsAgreeWithTheUnicodeTestData) {
  QFile file(QStringLiteral("/usr/share/unicode/auxiliary/GraphemeBreakTest.txt"));
  if (!file.open(QIODevice::ReadOnly)) GTEST_SKIP() << "the unicode-data package is not installed";
  int checked = 0;
  int skipped = 0;
  while (!file.atEnd()) {
    // Cutting at the first # drops the trailing remark, and a line that is a remark altogether
    // becomes empty and is passed over.
    const QString line = QString::fromUtf8(file.readLine()).section(QLatin1Char('#'), 0, 0).trimmed();
    if (line.isEmpty()) continue;
    QString text;
    std::vector<int> boundaries;
    bool known = true;
    for (const QString& token : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      // A ÷ records the UTF-16 length built so far as a boundary, while × adds nothing. "÷ 0061 ×
      // 0301 ÷" therefore gives the boundaries 0 and 2.
      if (token == QStringLiteral("÷")) {
        boundaries.push_back(static_cast<int>(text.size()));
      } else if (token != QStringLiteral("×")) {
        const char32_t code = token.toUInt(nullptr, 16);
        // Code points newer than Qt's own tables cannot be judged.
        if (QChar::unicodeVersion(code) == QChar::Unicode_Unassigned ||
            QChar::unicodeVersion(code) > QChar::currentUnicodeVersion()) {
          known = false;
        }
        // Qt 6.4's grapheme table breaks around DEVANAGARI SIGN VISARGA,
        // which is a spacing mark (the 36 lines holding it).
        if (code == 0x0903) known = false;
        text += QString::fromUcs4(&code, 1);
      }
    }
    if (!known) {
      ++skipped;
      continue;
    }
    SCOPED_TRACE(line.toStdString());
    // Seeded with 0, because the walk reports the offsets it arrives at and not the one it starts
    // from. The backward walk is seeded with the text's length for the same reason.
    std::vector<int> forward{0};
    for (std::optional<int> at = moveOffsetDownstreamByCharacter(text, 0); at; at = moveOffsetDownstreamByCharacter(text, *at)) {
      forward.push_back(*at);
    }
    EXPECT_EQ(forward, boundaries);
    std::vector<int> backward{static_cast<int>(text.size())};
    for (std::optional<int> at = moveOffsetUpstreamByCharacter(text, static_cast<int>(text.size())); at;
         at = moveOffsetUpstreamByCharacter(text, *at)) {
      // Inserting at the front keeps the offsets ascending, so they compare directly with the
      // boundaries.
      backward.insert(backward.begin(), *at);
    }
    EXPECT_EQ(backward, boundaries);
    ++checked;
    if (::testing::Test::HasFailure()) return;
  }
  // Guards against a pass in which nearly all lines were skipped and hardly anything was compared.
  EXPECT_GT(checked, 400) << skipped << " lines skipped";
}

TEST(ListNumeralTest, EveryStyle) {
  struct Case {
    int number;
    OrderedListNumeralStyle style;
    const char* numeral;
  };
  // Letters count without a zero: 28 is 26 + 2, "ab", 52 is 26 + 26, "AZ", and 703 is 676 + 26 +
  // 1, "AAA". Zero gives an empty string in letters but raises in Roman, and 4000 falls back to
  // digits.
  const Case cases[] = {
      {4, OrderedListNumeralStyle::upperRoman, "IV"},   {1994, OrderedListNumeralStyle::upperRoman, "MCMXCIV"},
      {3999, OrderedListNumeralStyle::lowerRoman, "mmmcmxcix"}, {4000, OrderedListNumeralStyle::upperRoman, "4000"},
      {28, OrderedListNumeralStyle::lowerAlpha, "ab"},  {703, OrderedListNumeralStyle::upperAlpha, "AAA"},
      {52, OrderedListNumeralStyle::upperAlpha, "AZ"},  {0, OrderedListNumeralStyle::upperAlpha, ""},
      {12, OrderedListNumeralStyle::arabic, "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(listItemNumeral(c.number, c.style), QString::fromLatin1(c.numeral));
  }
  try {
    listItemNumeral(0, OrderedListNumeralStyle::upperRoman);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Roman numerals are only defined for positive integers");
  }
}

TEST(UnderlinesTest, SquiggleStepsAndTheEntriesOfAViewModel) {
  const SquiggleUnderlineStyle squiggle{QColor(Qt::red)};
  const std::vector<QLineF> lines = squiggle.squiggleLines(QLineF(0, 10, 10, 10));
  // The zigzag starts one to the right of the line, moves two across and two up or down at a time,
  // and its last stroke may pass the end: the line stops at 10, the stroke at 11.
  const std::vector<QLineF> expected{{1, 10, 3, 8}, {3, 8, 5, 10}, {5, 10, 7, 8}, {7, 8, 9, 10}, {9, 10, 11, 8}};
  EXPECT_EQ(lines, expected);

  MutableDocument document({testing::paragraph("p", "Hello world")});
  auto vm = ParagraphComponentBuilder().createViewModel(document, *document.getNodeById("p"));
  auto& text = dynamic_cast<TextComponentViewModel&>(*vm);
  text.spellingErrors = {{0, 5}};
  text.grammarErrors = {{0, 5}};
  text.composingRegion = TextRange{6, 11};
  const auto entries = text.createUnderlines();
  // The composing region is set but its flag is still off, so just the spelling and grammar
  // entries come out. Once the flag is on, the composing entry is put in front of them.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].style, defaultSpellingErrorUnderlineStyle());
  EXPECT_EQ(entries[1].style, defaultGrammarErrorUnderlineStyle());
  text.showComposingRegionUnderline = true;
  EXPECT_EQ(text.createUnderlines().front().style, defaultComposingRegionUnderlineStyle());
}

}  // namespace
}  // namespace tellwick::editor
