/*
 * Checks how compile tokens such as <$title> and the writer's own replacements are worked into
 * plain text and into export blocks. The tests build a context with tokenContext, change the
 * fields they need and hand it to one shared const resolver, so what a test sets stays in its own
 * context. Some texts go through both resolveText and resolveBlocks, because the two have to give
 * the same words. Blocks carry spans as well, whose offsets have to move along when a value
 * differs in length from its token.
 */
#include <gtest/gtest.h>

#include "features/export/domain/usecases/compile/compile_token_resolver.h"

namespace tellwick::exporting {
namespace {

// Author, draft date and document title stay unset, so tests can tell an unset field from an empty
// one. The fixed timestamp keeps the date and time tokens repeatable.
CompileTokenContext tokenContext(std::vector<UserReplacement> replacements = {}) {
  CompileTokenContext c;
  c.projectTitle = "Project";
  c.title = "Night Train";
  c.wordCount = 500;
  c.timestamp = QDateTime(QDate(2026, 3, 5), QTime(9, 5));
  c.replacements = std::move(replacements);
  return c;
}

const CompileTokenResolver kResolver;

TEST(CompileTokenResolver, TokensInTheirOrder) {
  auto context = tokenContext();
  EXPECT_EQ(kResolver.resolveText("<$title> <$author>", context), "Night Train ");
  // The unset draft date falls back to the timestamp's day, while the unset document title gives
  // empty text between its two bars.
  EXPECT_EQ(kResolver.resolveText("<$date>|<$time>|<$projectTitle>|<$documentTitle>|<$wordcount>|<$pagecount>|<$draftDate>",
                                  context),
            "March 5, 2026|09:05|Project||500|2|March 5, 2026");
  // The page count fits 250 words a page, rounded up: 500 words give 2, 501 give 3, and none give
  // 0.
  context.wordCount = 501;
  // A draft date set to empty text prints nothing; the timestamp stands in just when the date is
  // not set at all.
  context.draftDate = "";
  context.author = "A. Writer";
  EXPECT_EQ(kResolver.resolveText("<$pagecount>[<$draftDate>]<$author>", context), "3[]A. Writer");
  context.wordCount = 0;
  EXPECT_EQ(kResolver.resolveText("<$pagecount>", context), "0");
}

TEST(CompileTokenResolver, SpansStayOnTheirCharacters) {
  // "<$title> big" with bold over "big" and a named style over the token.
  const ExportBlock block(ExportBlockType::paragraph, "<$title> big", Json::object(), std::nullopt,
                          {InlineSpan(9, 12, InlineStyle::bold), InlineSpan(0, 8, InlineStyle::namedStyle, "s1")});
  // The 8 characters of the token become 11, so bold moves by 3, from 9-12 to 12-15, and the named
  // style over the token stretches from 0-8 to 0-11. Span ends are exclusive here.
  const auto out = kResolver.resolveBlocks({block}, tokenContext());
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].text, "Night Train big");
  EXPECT_EQ(out[0].spans, (std::vector<InlineSpan>{InlineSpan(12, 15, InlineStyle::bold),
                                                   InlineSpan(0, 11, InlineStyle::namedStyle, "s1")}));
  // Blocks with empty text and character names are left alone; an unchanged block comes through equal.
  const ExportBlock name(ExportBlockType::dialogue, "plain", Json::object(), QString("<$title>"));
  // This token sits in the block's JSON data, not in its text, and comes back as it was.
  const ExportBlock empty(ExportBlockType::blankLine, "", Json{{"k", "<$title>"}});
  EXPECT_EQ(kResolver.resolveBlocks({name, empty}, tokenContext()), (std::vector<ExportBlock>{name, empty}));
}

TEST(CompileTokenResolver, BlocksResolveAsTextDoesTokensThatValuesBringIn) {
  // A token's value may hold a later token; a block without any stays as it is.
  auto context = tokenContext();
  // The author token comes in with the title and is resolved after it, so it still gets its value.
  context.title = "By <$author>";
  context.author = "A. Writer";
  const std::vector<std::pair<QString, QString>> cases{
      {"<$title>", "By A. Writer"},
      {"plain words", "plain words"},
      {"<$wordcount> and <$title>", "500 and By A. Writer"},
      {"a lone <$ mark", "a lone <$ mark"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(kResolver.resolveText(text, context), expected) << text.toStdString();
    const auto blocks = kResolver.resolveBlocks({ExportBlock(ExportBlockType::paragraph, text)}, context);
    EXPECT_EQ(blocks[0].text, expected) << text.toStdString();
  }
}

TEST(CompileTokenResolver, UserReplacements) {
  // In a pattern, $1 and $2 name groups, while $3 has no group here and stays as typed; in a plain
  // replacement $1 is ordinary text. An unclosed pattern or an empty search changes nothing. What
  // a replacement inserts is not searched again: each a of banana becomes aa once, giving
  // baanaanaa. Tokens are resolved before replacements, so a <$title> that a replacement brings in
  // stays unresolved.
  const struct {
    UserReplacement replacement;
    QString text;
    QString expected;
  } cases[] = {
      {{"(\\w+)-(\\w+)", "$2 $1 $3", true}, "left-right up-down", "right left $3 down up $3"},
      {{"[unclosed", "x", true}, "keep [unclosed", "keep [unclosed"},
      {{"a", "aa", false}, "banana", "baanaanaa"},
      {{"$1", "x", false}, "cost $1", "cost x"},
      {{"Night", "<$title>", false}, "<$title>", "<$title> Train"},
      // "$" only at the very end of the text, "^" only at its start, "." not across lines.
      {{"end$", "END", true}, "end\nend", "end\nEND"},
      {{"end$", "END", true}, "end\n", "end\n"},
      {{"^a", "A", true}, "a\na", "A\na"},
      {{"a.b", "X", true}, "a\nb a-b", "a\nb X"},
      {{"[^]", "x", true}, "ab", "xx"},
      {{"\\u0041", "a", true}, "ABA", "aBa"},
      {{"", "x", false}, "text", "text"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kResolver.resolveText(c.text, tokenContext({c.replacement})), c.expected) << c.replacement.find.toStdString();
  }
}

TEST(CompileTokenResolver, RunawayPatternStopsAtItsLimitAndChangesNothing) {
  // Nested repeats over 5000 letters that end in the wrong character make the pattern try a huge
  // number of splits. It has to give up and leave the text alone, and the second replacement must
  // still turn the mark into a question mark.
  const QString line = QString(5000, QLatin1Char('a')) + QLatin1Char('!');
  const auto context = tokenContext({{"(a+)+$", "x", true}, {"!", "?", false}});
  EXPECT_EQ(kResolver.resolveText(line, context), QString(5000, QLatin1Char('a')) + QLatin1Char('?'));
  const auto blocks = kResolver.resolveBlocks({ExportBlock(ExportBlockType::paragraph, line)}, context);
  EXPECT_EQ(blocks[0].text, QString(5000, QLatin1Char('a')) + QLatin1Char('?'));
}

}  // namespace
}  // namespace tellwick::exporting
