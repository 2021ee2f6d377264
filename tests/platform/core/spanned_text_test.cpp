/*
 * Exercises SpannedText and SpanSet by building short texts, editing them and comparing the
 * string, spans and placeholders with values worked out by hand. Two local subclasses supply what
 * the named attributions lack: a link that can conflict with another of the same id, and a
 * numbered placeholder. Span bounds are inclusive at both ends, so {4, 7} covers four characters,
 * while removeRange and copyText stop before their end offset. Offsets count UTF-16 units, and a
 * placeholder takes up one of them.
 */
#include "platform/text/spanned_text.h"

#include <gtest/gtest.h>

namespace tellwick {
namespace {

// Called afresh for each use, so the merging and lookups below must match attributions by what
// they are, not by a pointer the test kept.
AttributionPtr bold() { return NamedTextAttribution::make(QStringLiteral("bold")); }
AttributionPtr italics() { return NamedTextAttribution::make(QStringLiteral("italics")); }

// A link-like attribution: one id, merging only with an equal address.
class TestLink final : public TextAttribution {
 public:
  explicit TestLink(QString url) : url_(std::move(url)) {}
  QString id() const override { return QStringLiteral("link"); }
  // Sharing the id "link" is not enough to merge: a.com and b.com refuse each other. That refusal
  // keeps touching links apart and makes overlapping ones conflict.
  bool canMergeWith(const TextAttribution& other) const override { return equals(other); }
  bool equals(const TextAttribution& other) const override {
    // The cast gives null for another kind of attribution, so comparing a link with bold() yields
    // false.
    const auto* o = dynamic_cast<const TestLink*>(&other);
    return o && o->url_ == url_;
  }
  // Hashes the same field that equals compares, so equal links get equal hashes.
  std::size_t hash() const override { return qHash(url_); }
  QString toString() const override { return QStringLiteral("link ") + url_; }

 private:
  QString url_;
};

// An inline object identified by its number alone: two separate instances with the same n_ are
// equal and hash alike.
class TestPlaceholder final : public InlinePlaceholder {
 public:
  explicit TestPlaceholder(int n) : n_(n) {}
  bool equals(const InlinePlaceholder& other) const override {
    const auto* o = dynamic_cast<const TestPlaceholder*>(&other);
    return o && o->n_ == n_;
  }
  std::size_t hash() const override { return static_cast<std::size_t>(n_); }
  QString toString() const override { return QString::number(n_); }

 private:
  int n_;
};

// Flattens the spans to (id, start, end) in the order the set stores them. The address of a link
// is lost here, so two different links both show up as "link" and only their bounds tell them
// apart.
std::vector<std::tuple<QString, int, int>> spansOf(const SpannedText& text) {
  std::vector<std::tuple<QString, int, int>> out;
  for (const auto& s : text.spans().spans()) out.emplace_back(s.attribution->id(), s.start, s.end);
  return out;
}

using Spans = std::vector<std::tuple<QString, int, int>>;

TEST(SpannedText, EditsKeepTheSpanRules) {
  struct Case {
    const char* name;
    std::function<SpannedText()> make;
    QString text;
    Spans spans;
  };
  const std::vector<Case> cases = {
      {"typing with bold inside a bold word joins one span",
       [] {
         // The bold word sits at 4..7. Two bold characters inserted at 6 fall inside it, so the
         // span grows to 4..9.
         SpannedText t(QStringLiteral("one bold two"), SpanSet({{bold(), 4, 7}}));
         t.insertString(6, QStringLiteral("xy"), {bold()});
         return t;
       },
       QStringLiteral("one boxyld two"), Spans{{QStringLiteral("bold"), 4, 9}}},
      {"typing without bold splits the bold word around plain text",
       [] {
         // The same insertion with an empty attribution set: "xy" lands at 6..7 as plain text,
         // leaving "bo" at 4..5 and moving "ld" to 8..9.
         SpannedText t(QStringLiteral("one bold two"), SpanSet({{bold(), 4, 7}}));
         t.insertString(6, QStringLiteral("xy"), {});
         return t;
       },
       QStringLiteral("one boxyld two"), Spans{{QStringLiteral("bold"), 4, 5}, {QStringLiteral("bold"), 8, 9}}},
      {"typing with bold right after a bold word extends it",
       [] {
         // Offset 4 is just past the last bold character, so the span does not contain it. The new
         // characters at 4..5 bring their own bold, which touches 0..3 and merges into 0..5.
         SpannedText t(QStringLiteral("bold"), SpanSet({{bold(), 0, 3}}));
         t.insertString(4, QStringLiteral("er"), {bold()});
         return t;
       },
       QStringLiteral("bolder"), Spans{{QStringLiteral("bold"), 0, 5}}},
      {"removing bold from the middle keeps both outer parts",
       [] {
         // Taking 5..6 out of 4..8 leaves 4..4 and 7..8. A span of one character has equal start
         // and end.
         SpannedText t(QStringLiteral("abcdefghij"), SpanSet({{bold(), 4, 8}}));
         t.removeAttribution(*bold(), {5, 6});
         return t;
       },
       QStringLiteral("abcdefghij"), Spans{{QStringLiteral("bold"), 4, 4}, {QStringLiteral("bold"), 7, 8}}},
      {"two touching bold spans merge",
       [] {
         // With inclusive ends, 0..2 and 3..5 share no character but touch, since 2 + 1 = 3.
         SpannedText t(QStringLiteral("abcdefgh"), SpanSet({{bold(), 0, 2}}));
         t.addAttribution(bold(), {3, 5});
         return t;
       },
       QStringLiteral("abcdefgh"), Spans{{QStringLiteral("bold"), 0, 5}}},
      {"touching links with different addresses stay two spans",
       [] {
         // The ranges do not overlap, so no overwrite is needed; the differing addresses alone
         // prevent a merge.
         SpannedText t(QStringLiteral("abcdefgh"), SpanSet({{std::make_shared<TestLink>("a.com"), 0, 2}}));
         t.addAttribution(std::make_shared<TestLink>("b.com"), {3, 5});
         return t;
       },
       QStringLiteral("abcdefgh"), Spans{{QStringLiteral("link"), 0, 2}, {QStringLiteral("link"), 3, 5}}},
      {"an overwriting link cuts the old one back to its outer parts",
       [] {
         // The last argument allows overwriting. The old link 0..7 gives up 2..3 to the new one
         // and survives as 0..1 and 4..7.
         SpannedText t(QStringLiteral("abcdefgh"), SpanSet({{std::make_shared<TestLink>("a.com"), 0, 7}}));
         t.addAttribution(std::make_shared<TestLink>("b.com"), {2, 3}, true);
         return t;
       },
       QStringLiteral("abcdefgh"),
       Spans{{QStringLiteral("link"), 0, 1}, {QStringLiteral("link"), 2, 3}, {QStringLiteral("link"), 4, 7}}},
      {"removing a range across a span end shrinks it",
       [] {
         // Removes offsets 4, 5 and 6. Bold 2..5 loses its last two characters and ends at 3,
         // while the plain "h" moves from 7 to 4.
         SpannedText t(QStringLiteral("abcdefgh"), SpanSet({{bold(), 2, 5}}));
         t.removeRange(4, 7);
         return t;
       },
       QStringLiteral("abcdh"), Spans{{QStringLiteral("bold"), 2, 3}}},
      {"removing the gap between two bold spans joins them",
       [] {
         // Only the dash at 2 goes. The second span shifts from 3..4 to 2..3, now touches 0..1 and
         // has to be merged with it.
         SpannedText t(QStringLiteral("ab-cd"), SpanSet({{bold(), 0, 1}, {bold(), 3, 4}}));
         t.removeRange(2, 3);
         return t;
       },
       QStringLiteral("abcd"), Spans{{QStringLiteral("bold"), 0, 3}}},
      {"appending a bold text to a bold end joins the spans",
       [] {
         // Appended spans move by the old length, 2: bold becomes 2..3 and joins 0..1, and italics
         // moves from 1 to 3.
         SpannedText t(QStringLiteral("ab"), SpanSet({{bold(), 0, 1}}));
         t.append(SpannedText(QStringLiteral("cd"), SpanSet({{bold(), 0, 1}, {italics(), 1, 1}})));
         return t;
       },
       QStringLiteral("abcd"), Spans{{QStringLiteral("bold"), 0, 3}, {QStringLiteral("italics"), 3, 3}}},
      {"a copied range keeps its spans moved to 0",
       [] { return SpannedText(QStringLiteral("abcdefgh"), SpanSet({{bold(), 2, 5}})).copyText(4, 8); },
       QStringLiteral("efgh"), Spans{{QStringLiteral("bold"), 0, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SpannedText t = c.make();
    EXPECT_EQ(t.textWithPlaceholders(), c.text);
    EXPECT_EQ(spansOf(t), c.spans);
  }
}

TEST(SpannedText, ConflictingLinkWithoutOverwriteFailsAndChangesNothing) {
  SpannedText t(QStringLiteral("abcdefgh"), SpanSet({{std::make_shared<TestLink>("a.com"), 0, 7}}));
  // Keeps the state from before the failing call, so a link already cut back when the exception is
  // thrown would show as a difference.
  const SpannedText before = t;
  EXPECT_THROW(t.addAttribution(std::make_shared<TestLink>("b.com"), {2, 3}), IncompatibleOverlappingAttributions);
  EXPECT_EQ(t, before);
}

TEST(SpannedText, RunsOfOverlappingAttributions) {
  SpannedText t(QStringLiteral("abcdefghi"), SpanSet({{bold(), 4, 8}}));
  // Italics 2..5 overlaps bold 4..8, so the attributions change at 2, 4 and 6. That gives four
  // runs, the first being the plain stretch 0..1.
  t.addAttribution(italics(), {2, 5});
  const auto runs = t.computeAttributionRuns();
  ASSERT_EQ(runs.size(), 4u);
  // The extra parentheses stop the preprocessor from splitting the macro's arguments at the commas
  // inside the braces.
  EXPECT_EQ((CharRange{runs[0].start, runs[0].end}), (CharRange{0, 1}));
  EXPECT_TRUE(runs[0].attributions.isEmpty());
  EXPECT_EQ((CharRange{runs[1].start, runs[1].end}), (CharRange{2, 3}));
  EXPECT_EQ(runs[1].attributions, (AttributionSet{italics()}));
  EXPECT_EQ((CharRange{runs[2].start, runs[2].end}), (CharRange{4, 5}));
  EXPECT_EQ(runs[2].attributions, (AttributionSet{bold(), italics()}));
  EXPECT_EQ((CharRange{runs[3].start, runs[3].end}), (CharRange{6, 8}));
  EXPECT_EQ(runs[3].attributions, (AttributionSet{bold()}));
}

TEST(SpannedText, AttributionQueries) {
  SpannedText t(QStringLiteral("abcdefghi"), SpanSet({{bold(), 2, 6}, {italics(), 4, 8}}));
  EXPECT_TRUE(t.hasAttributionAt(2, *bold()));
  EXPECT_FALSE(t.hasAttributionAt(7, *bold()));
  EXPECT_EQ(t.getAllAttributionsAt(5), (AttributionSet{italics(), bold()}));
  // The range around offset 5 that has both attributions is the overlap of 2..6 and 4..8.
  EXPECT_EQ(t.getAttributedRange({bold(), italics()}, 5), (CharRange{4, 6}));
  // Bold ends at 6, so offset 8 has no such range and the result is empty.
  EXPECT_EQ(t.getAttributedRange({bold()}, 8), std::nullopt);
  // The final true asks for clipping: italics 4..8 is cut to the searched range 0..5 and comes
  // back as 4..5.
  const auto clipped = t.getAttributionSpansInRange(
      [](const TextAttribution& a) { return a.id() == QStringLiteral("italics"); }, {0, 5}, true);
  ASSERT_EQ(clipped.size(), 1u);
  EXPECT_EQ(clipped[0].start, 4);
  EXPECT_EQ(clipped[0].end, 5);
}

TEST(SpannedText, PlaceholdersCountAsOneCharacter) {
  const SpannedText t(QStringLiteral("ab"), {}, {{2, std::make_shared<TestPlaceholder>(1)}});
  EXPECT_EQ(t.length(), 3);
  EXPECT_EQ(t.textWithPlaceholders(), QStringLiteral("ab") + QChar(0xFFFC));
  EXPECT_EQ(t.plainText(), QStringLiteral("ab"));
  EXPECT_TRUE(t.isPlaceholderAt(2));

  // Placeholders at both ends move with edits and survive a copy.
  SpannedText u(QStringLiteral("xy"), {}, {{0, std::make_shared<TestPlaceholder>(1)}, {3, std::make_shared<TestPlaceholder>(2)}});
  // Placeholder offsets refer to the combined text: 0 and 3 surround "x" at 1 and "y" at 2.
  EXPECT_EQ(u.length(), 4);
  // Inserting at 1 goes behind the leading placeholder, which stays at 0, and pushes the trailing
  // one from 3 to 5.
  u.insertString(1, QStringLiteral("--"));
  EXPECT_EQ(u.textWithPlaceholders(), QChar(0xFFFC) + QStringLiteral("--xy") + QChar(0xFFFC));
  EXPECT_TRUE(u.isPlaceholderAt(0));
  EXPECT_TRUE(u.isPlaceholderAt(5));
  // Removing offset 0 deletes the first placeholder itself, and the other moves from 5 to 4.
  u.removeRange(0, 1);
  EXPECT_EQ(u.placeholders().size(), 1u);
  EXPECT_TRUE(u.isPlaceholderAt(4));
  EXPECT_EQ(u.copyText(3, 5).placeholders().size(), 1u);
}

TEST(SpannedText, ATypedObjectReplacementCharacterStaysACharacter) {
  const QString fffc(QChar(0xFFFC));
  SpannedText t(QStringLiteral("a") + fffc + QStringLiteral("b"));
  EXPECT_TRUE(t.placeholders().empty());
  // The text becomes U+FFFC, "a", U+FFFC, "b", and the next call drops the "b". Both typed
  // characters must stay in plainText, which leaves out real placeholders.
  t.insertString(0, fffc);
  t.removeRange(3, 4);
  const SpannedText copy = t.copyText(0, t.length());
  EXPECT_EQ(copy.textWithPlaceholders(), fffc + QStringLiteral("a") + fffc);
  EXPECT_EQ(copy.plainText(), fffc + QStringLiteral("a") + fffc);
  EXPECT_TRUE(copy.placeholders().empty());
  // A placeholder and a typed U+FFFC are different texts.
  EXPECT_NE(SpannedText(fffc), SpannedText(QString(), {}, {{0, std::make_shared<TestPlaceholder>(1)}}));
}

TEST(SpannedText, EqualityAndCopies) {
  const SpannedText a(QStringLiteral("abc"), SpanSet({{bold(), 0, 1}, {italics(), 1, 2}}));
  // The same spans as in a but listed in reverse, so equality and hash must not depend on the
  // order given.
  const SpannedText b(QStringLiteral("abc"), SpanSet({{italics(), 1, 2}, {bold(), 0, 1}}));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_NE(a, SpannedText(QStringLiteral("abc"), SpanSet({{bold(), 0, 1}})));

  SpannedText copy = a;
  // Equal pointers mean one buffer serves both texts. constData never detaches, so the check
  // cannot cause the copy it looks for.
  EXPECT_EQ(copy.textWithPlaceholders().constData(), a.textWithPlaceholders().constData());  // shared
  copy.insertString(3, QStringLiteral("d"));
  EXPECT_EQ(a.textWithPlaceholders(), QStringLiteral("abc"));
  EXPECT_EQ(copy.textWithPlaceholders(), QStringLiteral("abcd"));
}

TEST(SpannedText, SurrogatePairsAndEmptyTexts) {
  // Offsets are UTF-16 units: an emoji takes two.
  SpannedText t(QStringLiteral("a\U0001F600b"));
  EXPECT_EQ(t.length(), 4);
  t.addAttribution(bold(), {1, 2});
  // The combining accent is a UTF-16 unit of its own and moves the emoji from 1..2 to 2..3.
  t.insertString(0, QStringLiteral("\u0301"));
  EXPECT_EQ(spansOf(t), (Spans{{QStringLiteral("bold"), 2, 3}}));

  SpannedText empty;
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_TRUE(empty.computeAttributionRuns().empty());
  empty.insertString(0, QStringLiteral("x"), {bold()});
  EXPECT_EQ(spansOf(empty), (Spans{{QStringLiteral("bold"), 0, 0}}));
  // The text is one unit long, so an end of 5 is rejected instead of being clamped.
  EXPECT_THROW(empty.removeRange(0, 5), std::out_of_range);
}

TEST(SpanSet, BuiltInOneSortEqualsAddingOneByOne) {
  // Unsorted on purpose, with touching bold runs (0..2 and 3..4), one nested at 1..1 and one whose
  // start 5 lies after its end 3. Links "a" and "b" never overlap, as adding them without
  // overwrite would otherwise throw.
  const std::vector<SpanRun> runs = {
      {bold(), 6, 8},  {italics(), 0, 3}, {bold(), 0, 2},  {bold(), 3, 4},
      {std::make_shared<TestLink>("a"), 0, 1}, {std::make_shared<TestLink>("b"), 2, 5},
      {bold(), 1, 1},  {italics(), 9, 9}, {std::make_shared<TestLink>("a"), 6, 7}, {bold(), 5, 3},
  };
  SpanSet oneByOne;
  for (const auto& r : runs) oneByOne.addAttribution(r.attribution, r.start, r.end);
  const SpanSet built = SpanSet::fromNonConflicting(runs);
  EXPECT_EQ(built, oneByOne);
  EXPECT_EQ(built.spans().size(), oneByOne.spans().size());
}

}  // namespace
}  // namespace tellwick
