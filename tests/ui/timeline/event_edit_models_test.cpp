/*
 * Pins how the event editor's option lists and tabletop fields are cleaned on their way between
 * stored data and the form. Options are trimmed, deduplicated by id and extended with selected ids
 * that no option has. For the tabletop fields the path is a round trip: ttrpgFieldsFromMetadata()
 * turns stored JSON into form values, and applyTtrpgMetadata() merges them back into that JSON.
 * The merge has to leave foreign keys and unedited values alone.
 */
#include <gmock/gmock.h>

#include "features/timeline/presentation/widgets/event_edit_models.h"

namespace tellwick::timeline {
namespace {

using ::testing::ElementsAre;

TEST(EventEditModelsTest, OptionsAreTrimmedDeduplicatedAndCompletedByTheSelection) {
  // The first option with an id wins, so "Other Ann" is dropped; a blank label falls back to the
  // id, and an empty id drops the option. The selection adds just "zz": " a" trims to a known id,
  // and the empty entries are skipped.
  const auto options = normalizeEventOptions(
      {{" a ", " Ann "}, {"a", "Other Ann"}, {"", "nobody"}, {"b", "  "}, {"c", "Cy"}},
      {std::string(" a"), std::nullopt, std::string("  "), std::string("zz"), std::string("zz ")});
  EXPECT_THAT(options, ElementsAre(EventLinkOption{"a", "Ann"}, EventLinkOption{"b", "b"}, EventLinkOption{"c", "Cy"},
                                   EventLinkOption{"zz", "zz"}));
  // White space beyond ASCII (a no-break space, an ideographic space) and tabs are trimmed too.
  EXPECT_THAT(normalizeEventOptions({{"\xc2\xa0" "d\t", "\xe3\x80\x80" "Dee\xc2\xa0"}, {"\xc3\xa9", "\xc3\xa9t\xc3\xa9"}}, {}),
              ElementsAre(EventLinkOption{"d", "Dee"}, EventLinkOption{"\xc3\xa9", "\xc3\xa9t\xc3\xa9"}));
}

TEST(EventEditModelsTest, SelectedIdsFollowTheOptionsThenTheSelection) {
  const std::vector<EventLinkOption> options = {{"a", "A"}, {"b", "B"}, {"c", "C"}};
  // Known ids come out in option order, whatever the order of selection; x, which no option has,
  // goes last instead of being lost.
  EXPECT_THAT(selectedIdsInOptionOrder({"c", "x", "a"}, options), ElementsAre("a", "c", "x"));
  std::vector<EventLinkOption> list = options;
  // A known id has its label replaced in place, so b keeps its position; an unknown id is
  // appended.
  upsertOption(list, {"b", "Bee"});
  upsertOption(list, {"d", "D"});
  EXPECT_THAT(list, ElementsAre(EventLinkOption{"a", "A"}, EventLinkOption{"b", "Bee"}, EventLinkOption{"c", "C"},
                                EventLinkOption{"d", "D"}));
}

TEST(EventEditModelsTest, TheTabletopStepWritesKeysAndFixesTheModuleIdOnce) {
  struct Case {
    const char* name;
    Json stored;
    TtrpgEventFields fields;
    std::string title;
    Json expected;
  } cases[] = {
      {"a new event gets its id from the title", Json::object(), {}, "The Great Battle!",
       {{"ymraEntityId", "lore_the_great_battle"}}},
      {"a rename keeps the stored id", {{"ymraEntityId", "lore_old"}}, {}, "New name", {{"ymraEntityId", "lore_old"}}},
      {"an empty id is not fixed", {{"ymraEntityId", ""}}, {}, "Raid", {{"ymraEntityId", "lore_raid"}}},
      {"an id of another kind is not fixed", {{"ymraEntityId", 7}}, {}, "Raid", {{"ymraEntityId", "lore_raid"}}},
      {"cleared fields remove their keys",
       {{"nodeLabel", "Hook"}, {"difficulty", "Hard"}, {"tags", {"x"}}, {"gmNotes", "n"}, {"ymraEntityId", "lore_a"}},
       {.nodeLabel = "  ", .difficulty = "", .tags = {}, .gmNotes = " "},
       "A",
       {{"ymraEntityId", "lore_a"}}},
      {"values are trimmed, other keys stay",
       {{"other", 1}},
       {.nodeLabel = " Hook ", .difficulty = "Deadly", .tags = {"t"}, .gmNotes = " secret "},
       "B",
       {{"other", 1}, {"nodeLabel", "Hook"}, {"difficulty", "Deadly"}, {"tags", {"t"}}, {"gmNotes", "secret"},
        {"ymraEntityId", "lore_b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing the whole object also catches a key that should have gone or stayed. In the first
    // row "The Great Battle!" loses its punctuation, turns into lower case with underscores and
    // gets the prefix lore_.
    EXPECT_EQ(applyTtrpgMetadata(c.stored, c.fields, c.title), c.expected);
  }
}

TEST(EventEditModelsTest, StoredValuesOfTheWrongKindShowAsTextAndStayUntilEdited) {
  const Json stored = {{"nodeLabel", 5}, {"difficulty", {{"level", 3}}}, {"tags", {"a", 2, "b"}}, {"gmNotes", true},
                       {"ymraEntityId", "lore_x"}};
  TtrpgEventFields fields = ttrpgFieldsFromMetadata(stored);
  EXPECT_EQ(fields.nodeLabel, "5");
  EXPECT_EQ(fields.difficulty, R"({"level":3})");
  EXPECT_THAT(fields.tags, ElementsAre("a", "b"));
  EXPECT_EQ(fields.gmNotes, "true");
  // Unedited fields leave the stored values alone: the number 5 stays a number although the form
  // shows the text "5".
  EXPECT_EQ(applyTtrpgMetadata(stored, fields, "X"), stored);
  fields.tags.push_back("c");
  fields.tagsEdited = true;
  fields.nodeLabel = "";
  fields.nodeLabelEdited = true;
  const Json written = applyTtrpgMetadata(stored, fields, "X");
  // Once edited, the list is written as the form held it, so the stored 2, which the form did not
  // show, is gone.
  EXPECT_EQ(written["tags"], (Json{"a", "b", "c"}));
  EXPECT_FALSE(written.contains("nodeLabel"));
  EXPECT_EQ(written["gmNotes"], true);
  // A difficulty outside the five is a text and is kept as it stands.
  EXPECT_EQ(applyTtrpgMetadata({{"difficulty", "Legendary"}}, ttrpgFieldsFromMetadata({{"difficulty", "Legendary"}}),
                               "Y")["difficulty"],
            "Legendary");
}

}  // namespace
}  // namespace tellwick::timeline
