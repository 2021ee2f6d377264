/*
 * Checks which completions the scratchpad offers at a caret and what the text becomes when one is
 * accepted. The tests write the caret as a bar inside the text; a helper splits that into plain
 * text and an offset, which go to a service built on a fixed clock. Some tests compare only the
 * labels, in order, while others apply a suggestion to the same text and compare the whole result.
 * The last test passes raw offsets instead, to reach places the marker is not used for.
 */
#include "features/scratchpad/domain/scratchpad_autocomplete_service.h"

#include <gmock/gmock.h>

namespace tellwick::scratchpad {
namespace {

// The text with "|" as the caret.
struct Typed {
  QString text;
  int caret;
};
// The first bar is the caret and is cut out, so "/c|" gives "/c" with caret 2. The marker must be
// there: without it indexOf returns -1, an offset for which the service suggests nothing, and a
// case expecting an empty list would pass for the wrong reason.
Typed typed(const QString& marked) {
  const int caret = int(marked.indexOf(u'|'));
  QString text = marked;
  text.remove(caret, 1);
  return {text, caret};
}

class ScratchpadAutocompleteTest : public ::testing::Test {
 protected:
  std::vector<ScratchpadAutocompleteSuggestion> suggest(const QString& marked, const QStringList& tags = {}) {
    const Typed t = typed(marked);
    return service.suggest(t.caret, tags, t.text);
  }
  QStringList labels(const QString& marked, const QStringList& tags = {}) {
    QStringList out;
    for (const auto& s : suggest(marked, tags)) out.append(s.label);
    return out;
  }

  // A fixed time keeps the date snippets repeatable. Its single-digit month, day, hour and minute
  // make missing zero padding show up.
  ScratchpadAutocompleteService service{[] { return DateTime::local(2025, 3, 7, 9, 5); }};
};

TEST_F(ScratchpadAutocompleteTest, SlashCommandsByPlace) {
  struct Case {
    const char* name;
    QString marked;
    QStringList expected;
  };
  const QString location = QStringLiteral("Location: Harborview Cottage\nA weathered cottage\n");
  // Labels are compared in order. A bare slash inside a block lists no header words, yet "/c" in a
  // location still offers Character.
  const Case cases[] = {
      {"outside a block", QStringLiteral("/|"),
       {"Character", "Location", "Note", "Scene", "Beat", "/divider", "/date", "/today", "/time"}},
      {"below a character header", QStringLiteral("Character: Elena Vasquez\n/|"),
       {"/end", "Tags", "Role", "Status", "/divider", "/date", "/today", "/time"}},
      {"t in a location", location + QStringLiteral("/t|"), {"Tags", "Type", "/today", "/time"}},
      {"e in a location", location + QStringLiteral("/e|"), {"/end"}},
      {"c in a location", location + QStringLiteral("/c|"), {"Character"}},
      {"d in a location", location + QStringLiteral("/d|"), {"/divider", "/date"}},
      {"before the header word of its own line", QStringLiteral("/|Character: Elena"),
       {"Character", "Location", "Note", "Scene", "Beat", "/divider", "/date", "/today", "/time"}},
      {"after a blank line the block is over", QStringLiteral("Character: Elena\n\n/c|"), {"Character"}},
      {"a digit after the slash", QStringLiteral("/1|"), {}},
      {"a blank after the slash", QStringLiteral("/ |"), {}},
      {"text before the slash", QStringLiteral("x/|"), {}},
      {"an empty line", QStringLiteral("Character: Elena\n|"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // EXPECT rather than ASSERT, so one failing case does not hide those after it.
    EXPECT_EQ(labels(c.marked), c.expected);
  }
}

TEST_F(ScratchpadAutocompleteTest, SnippetsReadTheClock) {
  const auto list = suggest(QStringLiteral("/ti|"));
  // Stops the test before list[0] is read from an empty list.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].insertText, "2025-03-07 09:05");
  EXPECT_EQ(list[0].detail, "Insert current date & time");
  EXPECT_EQ(suggest(QStringLiteral("/to|"))[0].insertText, "2025-03-07");
}

TEST_F(ScratchpadAutocompleteTest, AcceptingReplacesOnlyTheCommand) {
  const Typed t = typed(QStringLiteral("Intro\n   /c|"));
  const auto list = service.suggest(t.caret, {}, t.text);
  ASSERT_FALSE(list.empty());
  // "Intro", the line break and three blanks take offsets 0 to 8, so the slash is at 9 and the
  // indentation survives.
  EXPECT_EQ(list[0].replaceStart, 9);
  EXPECT_EQ(list[0].replaceEnd, t.caret);
  EXPECT_EQ(list[0].applyTo(t.text), "Intro\n   Character: ");

  const Typed end = typed(QStringLiteral("Character: Elena\nBody\n/end|"));
  const auto ending = service.suggest(end.caret, {}, end.text);
  ASSERT_EQ(ending[0].label, "/end");
  // "/end" turns into one line break, which leaves the blank line that closes a block.
  EXPECT_EQ(ending[0].applyTo(end.text), "Character: Elena\nBody\n\n");
}

TEST_F(ScratchpadAutocompleteTest, TagValues) {
  // Padding, an empty entry and a repeat in other case: the expected lists trim, drop blanks, keep
  // the first spelling and sort without regard to case.
  const QStringList tags = {" Detective", "villain", "detective ", "Protagonist", "", "mentor"};
  const QString block = QStringLiteral("Character: Elena\n");
  // "Protagonist" is left out below because the line already holds it, whatever its case.
  EXPECT_EQ(labels(block + QStringLiteral("Tags: protagonist, de|"), tags), QStringList{"Detective"});
  EXPECT_EQ(labels(block + QStringLiteral("Tags: protagonist, |"), tags),
            (QStringList{"Detective", "mentor", "villain"}));
  EXPECT_EQ(labels(block + QStringLiteral("tags:|"), tags),
            (QStringList{"Detective", "mentor", "Protagonist", "villain"}));
  EXPECT_TRUE(labels(QStringLiteral("Tags: de|"), tags).isEmpty()) << "outside every block";
  EXPECT_TRUE(labels(block + QStringLiteral("Role: de|"), tags).isEmpty());

  const Typed t = typed(block + QStringLiteral("Tags: protagonist,  de|"));
  const auto list = service.suggest(t.caret, tags, t.text);
  ASSERT_EQ(list.size(), 1u);
  // Only "de" is replaced, so both blanks after the comma remain.
  EXPECT_EQ(list[0].applyTo(t.text), block + QStringLiteral("Tags: protagonist,  Detective"));
  // A blank fragment inserts at the caret, after the blank.
  const Typed blank = typed(block + QStringLiteral("Tags: a, |"));
  EXPECT_EQ(service.suggest(blank.caret, tags, blank.text)[0].replaceStart, blank.caret);
}

TEST_F(ScratchpadAutocompleteTest, SurrogatePairsStayWhole) {
  const QString text = QString::fromUtf8("Character: E\nTags: \U0001F600");
  // Between the two halves of the emoji.
  EXPECT_TRUE(service.suggest(int(text.size()) - 1, {"x"}, text).empty());
  // Built by hand because the service offers nothing here; a range starting inside the pair must
  // leave the text unchanged.
  ScratchpadAutocompleteSuggestion split{ScratchpadSuggestionKind::tagValue, "x", "x", int(text.size()) - 1,
                                         int(text.size()), std::nullopt};
  EXPECT_EQ(split.applyTo(text), text);
  const Typed t = typed(QString::fromUtf8("Character: E\nTags: \U0001F600, |"));
  const auto list = service.suggest(t.caret, {"x"}, t.text);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].applyTo(t.text), QString::fromUtf8("Character: E\nTags: \U0001F600, x"));
  // Out of range does nothing.
  EXPECT_TRUE(service.suggest(-1, {}, text).empty());
  EXPECT_TRUE(service.suggest(int(text.size()) + 1, {}, text).empty());
}

}  // namespace
}  // namespace tellwick::scratchpad
