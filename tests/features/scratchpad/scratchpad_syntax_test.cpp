/*
 * Checks the line syntax shared by the scratchpad's parsing and highlighting. Strict functions
 * accept a header or field only with something after the colon, while the highlighting functions
 * also accept a bare key so that it can be coloured during typing. The last test compares the
 * patterns of the syntax and of the autocomplete service with a JavaScript engine over one set of
 * lines.
 */
#include "features/scratchpad/domain/scratchpad_structured_syntax.h"

#include <gtest/gtest.h>

#include "features/import/ecma_pattern_check.h"
#include "features/scratchpad/domain/scratchpad_autocomplete_service.h"

namespace tellwick::scratchpad {
namespace {

TEST(ScratchpadSyntax, ReadsHeaders) {
  // The name appears in the failure message through the scoped trace, and an empty optional means
  // that the line is not a header.
  struct Case {
    const char* name;
    QString line;
    std::optional<ScratchpadHeaderMatch> expected;
  };
  const auto header = [](ConversionTarget target, const char* title) {
    return std::optional<ScratchpadHeaderMatch>(ScratchpadHeaderMatch{target, QString::fromUtf8(title)});
  };
  // Keywords match in either case and blanks around the parts are dropped, but the word must be
  // complete. The last two rows guard Unicode edges: U+017F folds to "s" in Unicode
  // case-insensitive matching, and U+2028 is a line break that "." does not match in ECMAScript.
  const Case cases[] = {
      {"canonical", QStringLiteral("Character: Elena Vasquez"), header(ConversionTarget::character, "Elena Vasquez")},
      {"lower case, indented, blanks around the colon", QStringLiteral("  character  :  elena   "),
       header(ConversionTarget::character, "elena")},
      {"location in lower case", QStringLiteral("location: Harborview Cottage"),
       header(ConversionTarget::location, "Harborview Cottage")},
      {"line ending in a carriage return", QStringLiteral("Scene: The Discovery\r"),
       header(ConversionTarget::scene, "The Discovery")},
      {"no title", QStringLiteral("Note:"), std::nullopt},
      {"only blanks after the colon", QStringLiteral("Note:    "), std::nullopt},
      {"another word", QStringLiteral("Villain: Mara"), std::nullopt},
      {"keyword inside a word", QStringLiteral("Notes: x"), std::nullopt},
      {"no colon", QStringLiteral("Beat the clock"), std::nullopt},
      {"a long-s is not an s", QString::fromUtf8("\u017Fcene: x"), std::nullopt},
      {"a break inside the title", QString::fromUtf8("Beat: a\u2028b"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScratchpadStructuredSyntax::parseHeader(c.line), c.expected);
  }
}

TEST(ScratchpadSyntax, FieldKeysAndTheirDisplayForms) {
  // The keys come back in lower case and in a fixed order, which the comparison checks too.
  EXPECT_EQ(ScratchpadStructuredSyntax::fieldKeysForTarget(ConversionTarget::location),
            (std::vector<QString>{"tags", "type", "region", "status"}));
  EXPECT_EQ(ScratchpadStructuredSyntax::fieldKeysForTarget(ConversionTarget::character),
            (std::vector<QString>{"tags", "role", "status"}));
  // Blanks around the key are trimmed, the first letter is raised and the rest lowered. A key of
  // blanks alone comes back unchanged.
  EXPECT_EQ(ScratchpadStructuredSyntax::displayFieldKey(QStringLiteral(" tAGs ")), "Tags");
  EXPECT_EQ(ScratchpadStructuredSyntax::displayFieldKey(QStringLiteral("  ")), "  ");
  // The first group takes indentation, key and colon, the second whatever follows, even nothing.
  // One pattern holds the keys of all targets, so it does not depend on the block's kind.
  EXPECT_EQ(ScratchpadStructuredSyntax::highlightFieldPattern(),
            QStringLiteral(R"(^(\s*(?:Tags|Role|Type|Region|Status)\s*:)(.*)$)"));
  // The highlighter needs no title; a key with nothing after it is still a field to colour.
  EXPECT_EQ(ScratchpadStructuredSyntax::highlightHeader(QStringLiteral("NOTE:")), ConversionTarget::note);
  // The length counts from the start of the line: two blanks, four letters and the colon make 7.
  EXPECT_EQ(ScratchpadStructuredSyntax::highlightFieldKeyLength(QStringLiteral("  tags:")), 7);
  EXPECT_FALSE(ScratchpadStructuredSyntax::matchField(QStringLiteral("Tags:")));
}

TEST(ScratchpadSyntax, PatternsMatchLikeEcmaScript) {
  // The expected matches come from node itself, so without it there is nothing to compare with.
  if (!importing::nodeIsInstalled()) GTEST_SKIP() << "node is not installed";
  // The lines gather inputs on which regular expression engines tend to differ: carriage returns
  // and line separators near "." and "$", wide and no-break blanks for "\s", and letters such as
  // the Kelvin sign that fold to ASCII ones. Empty and blank lines are included as well.
  const QStringList corpus = {
      QStringLiteral("Character: Elena Vasquez"),
      QStringLiteral("  character  :  elena   "),
      QStringLiteral("LOCATION:Harborview"),
      QStringLiteral("Scene: The Discovery\r"),
      QStringLiteral("Note:"),
      QStringLiteral("Note: "),
      QStringLiteral("Note:  \t "),
      QStringLiteral("Note: \r"),
      QStringLiteral("Note:\r"),
      QStringLiteral("Note: a\rb"),
      QStringLiteral("Beat: x\n"),
      QStringLiteral("\nBeat: y"),
      QString::fromUtf8("Beat:\u00a0title\u3000"),
      QString::fromUtf8("\u017Fcene: long s"),
      QString::fromUtf8("\u212Aey: kelvin"),
      QStringLiteral("Villain: Mara"),
      QStringLiteral("Tags: protagonist, detective"),
      QStringLiteral("Tags:"),
      QStringLiteral("Tags: "),
      QStringLiteral("tags :  a "),
      QStringLiteral("  Region: Cliffside District"),
      QStringLiteral("Status:\u2028"),
      QStringLiteral("Role2: x"),
      QStringLiteral("Ro le: x"),
      QStringLiteral("/"),
      QStringLiteral("  /c"),
      QStringLiteral("/c1"),
      QStringLiteral("x /c"),
      QStringLiteral("\t/end"),
      QString::fromUtf8("/\u00e9"),
      QStringLiteral("Tags: a, b"),
      QString::fromUtf8("Tags: \U0001F600"),
      QStringLiteral(""),
      QStringLiteral("   "),
  };
  auto patterns = ScratchpadStructuredSyntax::patternTranslations();
  for (auto& row : ScratchpadAutocompleteService::patternTranslations()) patterns.push_back(std::move(row));
  // The lower bound makes the test fail if the call returns zero, for instance because no
  // comparison took place.
  EXPECT_GT(importing::expectMatchesLikeEcmaScript(patterns, corpus), 30);
}

}  // namespace
}  // namespace tellwick::scratchpad
