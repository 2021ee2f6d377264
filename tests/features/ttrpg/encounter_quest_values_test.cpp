// The encounter and quest forms' readings of stored values and typed texts,
// older shapes included.

#include <gtest/gtest.h>

#include "features/ttrpg/domain/encounter_quest_values.h"

namespace tellwick::ttrpg {
namespace {

TEST(EncounterQuestValues, CommaListsReadListsAndTextsAndNothingElse) {
  // Text is split at commas, trimmed and stripped of blank entries. List entries are kept whole,
  // commas included, with the number 3 read as "3". Other JSON kinds give an empty list.
  const struct {
    Json stored;
    QStringList entries;
  } cases[] = {
      {"Webs, Rubble , ,Dim light", {"Webs", "Rubble", "Dim light"}},
      {Json::array({"25 coin, gold", 3, "Rope"}), {"25 coin, gold", "3", "Rope"}},
      {"a, , b,", {"a", "b"}},
      {"  ", {}},
      {7, {}},
      {Json::object(), {}},
      {nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.dump());
    EXPECT_EQ(ttrpgCommaList(&c.stored), c.entries);
  }
  // A null pointer stands apart from the JSON null in the table above, which is a real value at a
  // valid address; both must read as empty.
  EXPECT_EQ(ttrpgCommaList(nullptr), QStringList());
  // An entry holding a comma is two once written and read back.
  const Json written(ttrpgJoinedEntries({"25 coin, gold", "Rope"}).toStdString());
  EXPECT_EQ(ttrpgCommaList(&written), QStringList({"25 coin", "gold", "Rope"}));
}

TEST(EncounterQuestValues, CreaturesCountsAndTiers) {
  // The three entries differ in shape: a map without a name, a bare text, and a map whose name is
  // present but empty.
  const Json stored = Json::array({Json{{"entity_ref", "char_giant_spider"}, {"count", 3}, {"tactics", "Webs"}},
                                   "goblin", Json{{"name", ""}, {"entity_ref", "x"}}});
  const std::vector<Json> creatures = encounterCreatures(&stored);
  // Stops the test before the indexing below could run past the end of a shorter result.
  ASSERT_EQ(creatures.size(), 3u);
  EXPECT_EQ(encounterCreatureName(creatures[0]), "char_giant_spider");
  EXPECT_EQ(encounterCreatureCount(creatures[0]), "3");
  // The bare text turns into an empty map instead of being skipped, so later creatures keep their
  // stored positions.
  EXPECT_EQ(creatures[1], Json::object());
  EXPECT_EQ(encounterCreatureCount(creatures[1]), "1");
  // An empty name that is present wins over entity_ref; the reference is used only when the name
  // key is absent, as in the first creature.
  EXPECT_EQ(encounterCreatureName(creatures[2]), "");
  const Json text = "3 goblins";
  EXPECT_TRUE(encounterCreatures(&text).empty());

  // Blank or unreadable text falls back to 1, but a typed 0 stays 0, so a zero result cannot serve
  // as the sign of a failed reading.
  const struct {
    const char* typed;
    qint64 count;
  } counts[] = {{"4", 4}, {"", 1}, {"abc", 1}, {"0", 0}};
  for (const auto& c : counts) EXPECT_EQ(encounterTypedCount(c.typed), c.count) << c.typed;

  // Text that is not a number is kept as typed, so "5a" survives. The 21-digit value does not fit
  // a 64-bit integer and is held as a floating-point number instead.
  const struct {
    const char* typed;
    Json tier;
  } tiers[] = {{"7", 7}, {"", ""}, {"5a", "5a"}, {"123456789012345678901", 123456789012345678901.0}};
  for (const auto& c : tiers) {
    SCOPED_TRACE(c.typed);
    const Json tier = encounterTierValue(c.typed);
    EXPECT_EQ(tier, c.tier);
    // JSON equality treats 7 and 7.0 as equal, so the kind of number needs its own check.
    EXPECT_EQ(tier.is_number_integer(), c.tier.is_number_integer());
  }
}

TEST(EncounterQuestValues, TasksComeFromAPresentListOrElseTheOlderText) {
  // A text or number becomes a map with an empty completion_criteria, while a stored map passes
  // through unchanged, its id kept and no key added. The older text gives one task per non-blank
  // line, trimmed at the ends but with inner double spaces left alone.
  const struct {
    const char* name;
    Json fields;
    Json tasks;
  } cases[] = {
      {"a text and a map", Json{{"tasks", Json::array({"Find Hobb", Json{{"description", "Ring"}, {"id", 4}}})}},
       Json::array({Json{{"description", "Find Hobb"}, {"completion_criteria", ""}}, Json{{"description", "Ring"}, {"id", 4}}})},
      {"a number", Json{{"tasks", Json::array({12})}}, Json::array({Json{{"description", "12"}, {"completion_criteria", ""}}})},
      {"the older text", Json{{"tasks_text", "Enter the crypt\n  \n  Ring the  bell  "}},
       Json::array({Json{{"description", "Enter the crypt"}, {"completion_criteria", ""}},
                    Json{{"description", "Ring the  bell"}, {"completion_criteria", ""}}})},
      {"an empty list wins over the older text", Json{{"tasks", Json::array()}, {"tasks_text", "Old"}}, Json::array()},
      {"a text under tasks reads the older text", Json{{"tasks", "x"}, {"tasks_text", "Old"}},
       Json::array({Json{{"description", "Old"}, {"completion_criteria", ""}}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as an explicit array because a default Json is null, which would not equal the empty
    // array expected when there are no tasks.
    Json tasks = Json::array();
    for (const Json& task : questTasks(&c.fields)) tasks.push_back(task);
    EXPECT_EQ(tasks, c.tasks);
  }
}

TEST(EncounterQuestValues, RewardsComeFromAPresentMapOrElseTheOlderKeys) {
  // The text "25" must come out as the integer 25, and the reputation text, once trimmed, as the
  // name of a single affiliation change of 0.
  const Json legacy{{"reward_upgrade_points", "25"}, {"reward_currency", 12.5}, {"reward_reputation", "  Night Watch "}};
  const Json migrated = questRewards(&legacy);
  EXPECT_EQ(migrated, (Json{{"upgrade_points", 25},
                            {"currency", 12.5},
                            {"affiliation_changes", Json::array({Json{{"affiliation_name", "Night Watch"},
                                                                      {"affiliation_type", "Reputation"},
                                                                      {"change", 0},
                                                                      {"reason", ""}}})}}));
  // A present map wins even when empty, so the older 9 is ignored; bringing it back would undo a
  // quest whose rewards were cleared.
  const Json present{{"rewards", Json::object()}, {"reward_upgrade_points", 9}};
  EXPECT_EQ(questRewards(&present), Json::object());
  // A list under rewards does not count as a present map, so the older keys are read after all.
  const Json list{{"rewards", Json::array()}, {"reward_upgrade_points", 9}};
  EXPECT_EQ(questRewards(&list)["upgrade_points"], 9);

  // The whole text must form a number: "12,5" gives 0, not 12, though surrounding spaces are
  // allowed. A stored true also gives 0 rather than 1.
  const struct {
    Json stored;
    Json number;
  } numbers[] = {{"abc", 0}, {"12,5", 0}, {"inf", 0}, {1e300, 1e300}, {" 7 ", 7}, {"2.5", 2.5}, {true, 0}};
  for (const auto& c : numbers) EXPECT_EQ(questNumber(&c.stored), c.number) << c.stored.dump();

  // One leading sign is accepted, two are not, and trailing letters void the reading, so "12abc"
  // gives 0 instead of 12.
  const struct {
    const char* typed;
    qint64 value;
  } integers[] = {{"-3", -3}, {"+4", 4}, {"+7", 7}, {"--7", 0}, {"12abc", 0}, {"", 0}};
  for (const auto& c : integers) EXPECT_EQ(questTypedInteger(c.typed), c.value) << c.typed;
  EXPECT_EQ(questTypedCurrency("12.5"), 12.5);
  EXPECT_EQ(questTypedCurrency("12,5"), 0);

  // As with creatures, a bare text among the changes becomes an empty map and still holds its
  // place in the list.
  const Json rewards{{"affiliation_changes", Json::array({"x", Json{{"affiliation_name", "Watch"}}})}};
  const std::vector<Json> changes = questAffiliationChanges(rewards);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0], Json::object());
  // A newly added change starts as Renown, unlike one migrated from the older reputation text,
  // which is marked Reputation.
  EXPECT_EQ(questNewChange()["affiliation_type"], "Renown");
}

}  // namespace
}  // namespace tellwick::ttrpg
