/*
 * Checks text matching without a database: how a query and its options become a pattern, which
 * spans it finds, how documents are listed up to a limit, and what context a result shows. The
 * regular expression engine is the yardstick. Its spans are first compared with fixed offsets,
 * then the direct comparison for ASCII queries must give the same spans, and the limited listing
 * must agree with the full one. Offsets and lengths count UTF-16 units throughout.
 */
#include "features/find_replace/domain/usecases/search_matching.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

namespace tellwick::find_replace {
namespace {

using Spans = std::vector<std::pair<int, int>>;

// (start, length) of every match, or none when the pattern does not compile
// or the match limit was reached.
std::optional<Spans> spansOf(const QString& query, const SearchOptions& options, const QString& text) {
  const auto pattern = buildSearchPattern(query, options);
  if (!pattern) return std::nullopt;
  const auto matches = findTextMatches(*pattern, text);
  if (!matches) return std::nullopt;
  // An empty list means that the search ran and found nothing. It must stay distinct from nullopt,
  // which the tests for bad and runaway patterns expect.
  Spans out;
  for (const TextMatch& m : *matches) out.emplace_back(m.start, m.length);
  return out;
}

constexpr SearchOptions kPlain{};
constexpr SearchOptions kCase{.caseSensitive = true};
constexpr SearchOptions kWord{.wholeWord = true};
// This one is case-sensitive as well; a pattern that should ignore case needs kRegexAnyCase.
constexpr SearchOptions kRegex{.caseSensitive = true, .useRegex = true};
constexpr SearchOptions kRegexAnyCase{.useRegex = true};

TEST(SearchPatternTest, QueriesMatchAsTheirOptionsSay) {
  struct Case {
    const char* name;
    QString query;
    SearchOptions options;
    QString text;
    std::optional<Spans> expected;
  };
  // A whole word needs a boundary at both ends of the query, whatever its first character is. In
  // "x-cat" there is one between "x" and "-", so "-cat" matches at 1; in "a -cat" neither the
  // space nor "-" is a word character, so it does not. After an empty match the search moves on
  // one character: "x*" over "axb" is empty at 0, takes "x" at 1, and is empty at 2 and at the
  // end, 3.
  const Case cases[] = {
      {"whole word before an apostrophe", "cat", kWord, "the cat's toy", Spans{{4, 3}}},
      {"whole word not inside category", "cat", kWord, "category", Spans{}},
      {"whole word not inside bobcat", "cat", kWord, "bobcat", Spans{}},
      {"-cat after a word character", "-cat", kWord, "x-cat", Spans{{1, 4}}},
      {"-cat not after a space", "-cat", kWord, "a -cat", Spans{}},
      {"whole word ignored with a regex", "cat", {.wholeWord = true, .useRegex = true}, "category", Spans{{0, 3}}},
      {"any case finds both", "Cat", kPlain, "cat CAT", Spans{{0, 3}, {4, 3}}},
      {"case-sensitive finds one", "Cat", kCase, "cat Cat", Spans{{4, 3}}},
      {"pattern characters are literal", "a.b*(c)", kPlain, "axb a.b*(c)", Spans{{4, 7}}},
      {"an unclosed group does not compile", "(", kRegex, "(", std::nullopt},
      {"^ only at the start of the text", "^b", kRegex, "a\nb", Spans{}},
      {"$ only at the end of the text", "a$", kRegex, "a\na", Spans{{2, 1}}},
      {". never across a line break", "a.b", kRegex, "a\nb", Spans{}},
      {"\\w is ASCII only", "\\w+", kRegex, "caf\u00e9", Spans{{0, 3}}},
      {"an empty match moves on one character", "x*", kRegex, "axb", Spans{{0, 0}, {1, 1}, {2, 0}, {3, 0}}},
      {"a match that begins with a line break", "\\nb", kRegex, "a\nb", Spans{{1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(spansOf(c.query, c.options, c.text), c.expected);
  }
}

// Expected offsets were computed by Node.js with the same pattern and flags
// ("g", plus "i" without case sensitivity) over the same text.
TEST(SearchPatternTest, OffsetsAgreeWithEcmaScriptOverNonAsciiAndAstralText) {
  // Each astral character takes two units, which is why U+10400 is found at 54 with length 2. A
  // character inserted here shifts all offsets after it, so put new samples at the end.
  const QString text = QString::fromUtf8(
      "Stra\u00dfe STRASSE \u1e9etra\u00dfe \u017ftra\u00dfe 5k 5K 5\u212a \u03c9 \u03a9 \u2126 \u00b5 \u03bc \u039c "
      "\u03c3\u03c2\u03a3 \U00010400\U00010428 \U0001F600x caf\u00e9 CAF\u00c9 \u0130i \u0131I \uab70\u13a0 "
      "\u13f8\u13f0 \u65e5\u672c\u8a9e");
  struct Case {
    QString query;
    SearchOptions options;
    Spans expected;
  };
  // Without case sensitivity, single units are compared by their upper case, but a non-ASCII unit
  // never folds to an ASCII one, and one whose upper case is longer stays itself. So "k" misses
  // the Kelvin sign at 36, "i" misses the dotless i at 76, and the sharp s matches neither "SS"
  // nor its capital. The micro sign does match both forms of mu. Word characters are ASCII, so
  // "café" as a whole word has no boundary after its last letter and finds nothing.
  const Case cases[] = {
      {QString::fromUtf8("stra\u00dfe"), kPlain, {{0, 6}}},
      {QString::fromUtf8("\u1e9e"), kPlain, {{15, 1}}},
      {"s", kPlain, {{0, 1}, {7, 1}, {11, 1}, {12, 1}}},
      {"k", kPlain, {{30, 1}, {33, 1}}},
      {QString::fromUtf8("\u03a9"), kPlain, {{38, 1}, {40, 1}}},
      {QString::fromUtf8("\u00b5"), kPlain, {{44, 1}, {46, 1}, {48, 1}}},
      {QString::fromUtf8("\u03c3"), kPlain, {{50, 1}, {51, 1}, {52, 1}}},
      {QString::fromUtf8("\U00010400"), kPlain, {{54, 2}}},
      {"i", kPlain, {{74, 1}, {77, 1}}},
      {"I", kPlain, {{74, 1}, {77, 1}}},
      {QString::fromUtf8("\u0130"), kPlain, {{73, 1}}},
      {QString::fromUtf8("\uab70"), kPlain, {{79, 1}, {80, 1}}},
      {QString::fromUtf8("\u13f0"), kPlain, {{82, 1}, {83, 1}}},
      {QString::fromUtf8("caf\u00e9"), kWord, {}},
      {QString::fromUtf8("\u00e9"), kCase, {{66, 1}}},
      {"x", kWord, {{61, 1}}},
      {QString::fromUtf8("\u672c"), kPlain, {{86, 1}}},
      {"\\w+", kRegex, {{0, 4}, {5, 1}, {7, 7}, {16, 3}, {20, 1}, {23, 3}, {27, 1}, {29, 2}, {32, 2}, {35, 1},
                        {61, 1}, {63, 3}, {68, 3}, {74, 1}, {77, 1}}},
      {"\\bk\\b", kRegexAnyCase, {}},
      {"caf.", kRegex, {{63, 4}}},
      {QString::fromUtf8("[\u00e9\u00c9]"), kRegex, {{66, 1}, {71, 1}}},
      {QString::fromUtf8("\u00e9|\u00c9"), kRegexAnyCase, {{66, 1}, {71, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query.toStdString());
    EXPECT_EQ(spansOf(c.query, c.options, text), std::optional<Spans>(c.expected));
  }
}

// The character comparison of ASCII queries gives what their patterns give,
// over ASCII, folding non-ASCII, word-boundary and astral text.
TEST(SearchPatternTest, AsciiQueriesCompareAsTheirPatternsMatch) {
  // Holds what a direct comparison could get wrong: "aaaa", where "aa" must give two matches and
  // not three; "k_it" and "kit9", where "_" and "9" count as word characters; and "the" before a
  // line break, which the space in "the the" must not match.
  const QString text = QString::fromUtf8(
      "Kit kit KIT 5\u212a \u017fs S k_it kit9 x-cat -cat cat- aaaa AaAa the\nThe tHE, theme. \U0001F600the "
      "caf\u00e9 cafe\u0301 i\u0130\u0131I end");
  const QString queries[] = {"kit", "KIT", "k", "s", "aa", "the", "cat", "-cat", "cat-", "e", "i", "I", "the the",
                             " ", "end", "d", "x-c", "_", "9", "absent", "a\nb", "cafe"};
  for (const QString& query : queries) {
    for (const SearchOptions options : {kPlain, kCase, kWord, SearchOptions{.caseSensitive = true, .wholeWord = true}}) {
      SCOPED_TRACE(query.toStdString() + (options.caseSensitive ? " case" : "") + (options.wholeWord ? " word" : ""));
      // Each of these queries must have a literal, since a missing one would leave the comparison
      // untested.
      const auto literal = asciiLiteralOf(query, options);
      ASSERT_TRUE(literal);
      Spans compared;
      for (const TextMatch& m : findAsciiLiteral(*literal, text)) compared.emplace_back(m.start, m.length);
      EXPECT_EQ(std::optional(compared), spansOf(query, options, text));
    }
  }
  // The comparison is offered only for a non-empty ASCII query that is not a regular expression;
  // the others have to go through the pattern.
  EXPECT_FALSE(asciiLiteralOf(QString::fromUtf8("caf\u00e9"), kPlain));
  EXPECT_FALSE(asciiLiteralOf("kit", kRegex));
  EXPECT_FALSE(asciiLiteralOf("", kPlain));
}

// One- and two-letter queries, the ones with the most matches, over a long
// text of letters in both cases, runs of one letter, units one bit apart
// from each other ("[" and "{", "@" and "`") and non-ASCII: the comparison
// gives the engine's matches at every offset, in every mode.
TEST(SearchPatternTest, ShortAsciiQueriesOverALongTextCompareAsTheirPatternsMatch) {
  // "[" and "{" differ by 0x20, the same bit that separates "K" from "k", and so do "@" and "`". A
  // comparison that ignored this bit for every unit would take one for the other, so it may do so
  // for letters only.
  const QString units = QString::fromUtf8("kKaAtThH eE[{@`_9\n\u212a\u00e9.");
  QString text;
  unsigned state = 7;
  for (int i = 0; i < 3000; ++i) {
    // A small generator written out here gives the same text with every library. The higher bits
    // are used because the low bits of such a generator repeat after a short period.
    state = state * 1103515245u + 12345u;
    text += units.at(static_cast<qsizetype>((state >> 16) % units.size()));
  }
  // Puts runs and alternating pairs at the very end, so that matches also touch the last unit,
  // where a comparison by blocks has to stop without reading further.
  text += QStringLiteral("kkkkaaaaKAKAkakakaa");
  const QString queries[] = {"k", "K", "a", " ", "[", "{", "@", "`", "_", "ka", "KA", "aa", "kk", "th", "e[",
                             "[{", "@`", "a ", " k", "9k", "hE"};
  for (const QString& query : queries) {
    for (const SearchOptions options : {kPlain, kCase, kWord, SearchOptions{.caseSensitive = true, .wholeWord = true}}) {
      SCOPED_TRACE(query.toStdString() + (options.caseSensitive ? " case" : "") + (options.wholeWord ? " word" : ""));
      const auto literal = asciiLiteralOf(query, options);
      ASSERT_TRUE(literal);
      // Every offset of the text's start, so each start falls at each place of a block.
      for (int from = 0; from < 9; ++from) {
        const QString shifted = text.mid(from);
        Spans compared;
        for (const TextMatch& m : findAsciiLiteral(*literal, shifted)) compared.emplace_back(m.start, m.length);
        ASSERT_EQ(std::optional(compared), spansOf(query, options, shifted)) << from;
      }
    }
  }
}

// Documents matched through the comparison give the engine's results, and
// text that is not well-formed is left to the engine.
TEST(SearchMatchingTest, AsciiComparisonGivesTheEnginesResults) {
  QString broken = QStringLiteral("a kit here ");
  // A high surrogate with nothing after it makes the text malformed, with a "kit" on each side of
  // it.
  broken += QChar(0xD800);
  broken += QStringLiteral(" kit");
  const std::vector<SearchableDocument> documents = {
      {"d1", "One", QStringLiteral("first kit\nsecond line with Kit and KIT\n") + QString(200, QLatin1Char('x')) +
                        QStringLiteral(" kit")},
      {"d2", "None", QStringLiteral("no match")},
      {"d3", "Broken", broken},
      {"d4", "Checked", QStringLiteral("kit"), true}};
  for (const SearchOptions options : {kPlain, kCase, kWord}) {
    const auto pattern = buildSearchPattern("kit", options);
    const auto literal = asciiLiteralOf("kit", options);
    ASSERT_TRUE(pattern && literal);
    const DocumentMatching engine = matchDocuments(documents, *pattern);
    // The literal is the only difference between the two calls, so any difference in the results
    // comes from the comparison.
    const DocumentMatching compared = matchDocuments(documents, *pattern, &*literal);
    EXPECT_EQ(compared.results, engine.results);
    EXPECT_EQ(compared.documentsOverLimit, engine.documentsOverLimit);
    ASSERT_EQ(compared.results.size(), engine.results.size());
    for (std::size_t d = 0; d < engine.results.size(); ++d) {
      for (std::size_t r = 0; r < engine.results[d].results.size(); ++r) {
        // Results are equal when document and position agree, so the contexts need a check of
        // their own.
        EXPECT_EQ(compared.results[d].results[r].context(), engine.results[d].results[r].context());
      }
    }
    // With a limit of 2, the four matches of "d1" in any case end the listing at once. Its two
    // case-sensitive matches only reach the limit without passing it, so the listing goes on to
    // later documents.
    for (std::size_t limit : {std::size_t{0}, std::size_t{2}}) {
      const LimitedDocumentMatching upTo = matchDocumentsUpTo(documents, *pattern, true, limit, &*literal);
      const LimitedDocumentMatching upToEngine = matchDocumentsUpTo(documents, *pattern, true, limit);
      EXPECT_EQ(upTo.results, upToEngine.results);
      EXPECT_EQ(upTo.documentsWithMatches, upToEngine.documentsWithMatches);
      EXPECT_EQ(upTo.documentsOverLimit, upToEngine.documentsOverLimit);
    }
  }
}

TEST(SearchPatternTest, ARunawayPatternEndsAtTheMatchLimit) {
  // A run of n letters can be split into groups in 2^(n-1) ways, eight for "aaaa", and the closing
  // "!" makes "$" fail after each of them. Only the match limit ends such a search.
  const QString text = QString(30000, QLatin1Char('a')) + QStringLiteral("!");
  EXPECT_EQ(spansOf("(a+)+$", kRegex, text), std::nullopt);
  const SearchableDocument document{"d", "T", text};
  const DocumentMatching matched = matchDocuments({document}, *buildSearchPattern("(a+)+$", kRegex));
  EXPECT_TRUE(matched.results.empty());
  // A document that reaches the limit is counted here and gives no results, so it can be told
  // apart from one without a match.
  EXPECT_EQ(matched.documentsOverLimit, 1);
}

TEST(SearchMatchingTest, AListingThatStopsEarlyStillCountsEveryDocumentWithAMatch) {
  QString sixty;
  for (int i = 0; i < 60; ++i) sixty += QStringLiteral("a gull here\n");
  // A long stretch without a match after the first one: a literal query's
  // test stops at that first match, which holds only while the match limit
  // bounds each start and not the whole scan.
  const QString farApart = QStringLiteral("gull ") + QString(2'500'000, QLatin1Char('x')) + QStringLiteral(" gull");
  // For "gull|(a+)+$" the first match comes before the run that reaches the limit. Stopping at
  // that match would count the document as matched, while the full search counts it as over the
  // limit.
  const QString runaway = QStringLiteral("gull ") + QString(30000, QLatin1Char('a')) + QStringLiteral("!");
  const std::vector<SearchableDocument> documents = {
      {"d1", "One", sixty}, {"d2", "Two", sixty}, {"d3", "None", QStringLiteral("no birds")},
      {"d4", "Far", farApart}, {"d5", "Runaway", runaway}, {"d6", "Last", QStringLiteral("GULL")}};
  struct Case {
    QString query;
    SearchOptions options;
  };
  const Case cases[] = {{"gull", kPlain}, {"gull", kWord}, {"gull", kCase}, {"g.ll", kRegexAnyCase},
                        {"gull|(a+)+$", kRegex}, {"absent", kPlain}};
  for (const Case& c : cases) {
    for (std::size_t limit : {std::size_t{0}, std::size_t{100}, std::size_t{1000}}) {
      SCOPED_TRACE(c.query.toStdString() + " up to " + std::to_string(limit));
      const auto pattern = buildSearchPattern(c.query, c.options);
      ASSERT_TRUE(pattern);
      const DocumentMatching all = matchDocuments(documents, *pattern);
      // The third argument lets the test of a document stop at its first match, so it is true for
      // literal queries only. A regular expression must be run to the end to learn whether it
      // reaches the limit.
      const LimitedDocumentMatching upTo = matchDocumentsUpTo(documents, *pattern, !c.options.useRegex, limit);
      // Documents beyond the listed ones are counted too, so this total must not depend on the
      // limit.
      EXPECT_EQ(upTo.documentsWithMatches, static_cast<int>(all.results.size()));
      EXPECT_EQ(upTo.documentsOverLimit, all.documentsOverLimit);
      // The documents taken are the first ones, whole, up to the one that passes the limit.
      std::size_t taken = 0;
      // For "gull" in any case, the first two documents have 60 matches each. A limit of 0 takes
      // only the first, since 60 passes it; 100 takes both, since 60 does not pass it but 120
      // does; 1000 takes every document with a match.
      std::size_t expected = 0;
      while (expected < all.results.size() && taken <= limit) taken += all.results[expected++].results.size();
      ASSERT_EQ(upTo.results.size(), expected);
      for (std::size_t i = 0; i < expected; ++i) {
        EXPECT_EQ(upTo.results[i].documentId, all.results[i].documentId);
        EXPECT_EQ(upTo.results[i].results, all.results[i].results);
      }
    }
  }
}

TEST(SearchContextTest, ContextsTakeAtMostSixtyCharactersOfTheMatchLine) {
  const QString line = QString(100, QLatin1Char('a')) + QStringLiteral("XYZ") + QString(197, QLatin1Char('b'));
  const SearchableDocument document{"d", "T", QStringLiteral("first line\n") + line + QStringLiteral("\nlast")};
  // "first line" and its break take 11 units, and 100 letters precede the match. More than 60
  // characters lie on either side of it, so both halves are cut by the length and not by the line.
  const int start = 11 + 100;
  const SearchResult mid = makeSearchResult(document, start, 3);
  EXPECT_EQ(mid.contextBefore(), QString(60, QLatin1Char('a')));
  EXPECT_EQ(mid.contextAfter(), QString(60, QLatin1Char('b')));
  EXPECT_EQ(mid.context(), mid.contextBefore() + QStringLiteral("XYZ") + mid.contextAfter());
  EXPECT_EQ(mid.matchedText(), QStringLiteral("XYZ"));

  // Nothing of the previous line may show before a match that opens its line.
  const SearchResult atLineStart = makeSearchResult(document, 11, 1);
  EXPECT_EQ(atLineStart.contextBefore(), QString());
  EXPECT_EQ(atLineStart.contextAfter(), QString(60, QLatin1Char('a')));

  // The match is the "st" of "last": the break before that word limits one side and the end of the
  // text the other.
  const SearchResult nearEnd = makeSearchResult(document, static_cast<int>(document.text.size()) - 2, 2);
  EXPECT_EQ(nearEnd.contextBefore(), QStringLiteral("la"));
  EXPECT_EQ(nearEnd.contextAfter(), QString());

  // A match that begins with the line break takes the line before it too.
  const SearchResult overBreak = makeSearchResult(document, 10, 2);
  EXPECT_EQ(overBreak.contextBefore(), QStringLiteral("first line"));
  EXPECT_EQ(overBreak.matchedText(), QStringLiteral("\na"));
  EXPECT_TRUE(overBreak.contextAfter().startsWith(QString(59, QLatin1Char('a'))));

  // Short lines on both sides: the context stops at the breaks within its 60 characters.
  const SearchableDocument shortLines{"s", "S", QStringLiteral("ab\nxxXYZyy\ncd")};
  // "XYZ" starts at 5, after "ab", the break and "xx".
  const SearchResult between = makeSearchResult(shortLines, 5, 3);
  EXPECT_EQ(std::make_tuple(between.contextBefore(), between.matchedText(), between.contextAfter(), between.context()),
            std::make_tuple(QStringLiteral("xx"), QStringLiteral("XYZ"), QStringLiteral("yy"), QStringLiteral("xxXYZyy")));
}

TEST(SearchContextTest, ResultsCompareByDocumentAndPositionOnly) {
  const SearchResult a = SearchResult::over("d", "One", "one ctx", 4, 3);
  const SearchResult b = SearchResult::over("d", "Two", "two other", 4, 3);
  // Title and text differ and the results are still equal, so a test that cares about either has
  // to compare it separately.
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a == SearchResult::over("d", "Two", "two other", 4, 2));
  EXPECT_FALSE(a == SearchResult::over("e", "One", "one ctx", 4, 3));
  // A match past the end of its text (a stale one) has no matched text.
  EXPECT_EQ(SearchResult::over("d", "One", "one", 2, 3).matchedText(), QString());
}

}  // namespace
}  // namespace tellwick::find_replace
