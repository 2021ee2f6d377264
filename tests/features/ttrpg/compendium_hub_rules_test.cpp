/*
 * Checks the rules that turn document rows into compendium entries and arrange them for a list. A
 * row goes through acceptCompendiumRow, which yields an entry or logs why the row was skipped;
 * accepted entries are then filtered by a query, grouped by kind and given a header with their
 * count. Filter results and sections hold pointers to entries, so the entry vector has to outlive
 * them. The kinds a project may create are checked on their own.
 */
#include <gmock/gmock.h>

#include "features/ttrpg/domain/compendium_hub_rules.h"
#include "platform/log/debug_log.h"

namespace tellwick::ttrpg {
namespace {

using ::testing::ElementsAre;

// A refused row is dropped here without a failure, so a mistake in a test row shows up later as a
// missing id or a wrong count.
std::vector<CompendiumHubEntry> entriesOf(const std::vector<std::tuple<std::string, QString, std::string>>& rows) {
  std::vector<CompendiumHubEntry> out;
  for (const auto& [id, title, metadata] : rows) {
    if (auto e = acceptCompendiumRow(id, title, metadata, false)) out.push_back(std::move(*e));
  }
  return out;
}

std::vector<std::string> idsOf(const std::vector<const CompendiumHubEntry*>& entries) {
  std::vector<std::string> out;
  for (const auto* e : entries) out.push_back(e->documentId);
  return out;
}

TEST(CompendiumHubRules, RowsThatAreNoEntriesAreSkippedWithTheirReason) {
  // The capture has to exist before the first row is judged, as the expected list holds one line
  // for each of the four calls.
  LogCapture log;
  EXPECT_FALSE(acceptCompendiumRow("ch", QStringLiteral("Secret Chapter"), std::nullopt, true));
  EXPECT_FALSE(acceptCompendiumRow("folder", QStringLiteral("Secret Folder"), std::string(R"({"sectionType":"part","x":1})"), true));
  EXPECT_FALSE(acceptCompendiumRow("guild", QStringLiteral("Secret Guild"), std::string(R"({"ymraEntityType":"faction"})"), true));
  const auto spell = acceptCompendiumRow("s1", QStringLiteral("Fireball"),
                                         std::string(R"({"ymraEntityType":"spell","ymraEntityId":"Spell_Fire"})"), true);
  ASSERT_TRUE(spell);
  // The entry keeps its entity id in lower case, which suits the search below that ignores case.
  EXPECT_EQ(spell->lowerEntityId, "spell_fire");
  EXPECT_THAT(log.lines(),
              ElementsAre("[CompendiumNav] CompendiumHub: SKIP doc=ch titleLen=14 reason=no_parseable_metadata rawLen=null",
                          "[CompendiumNav] CompendiumHub: SKIP doc=folder titleLen=13 reason=no_ymraEntityType keys=[sectionType, x]",
                          "[CompendiumNav] CompendiumHub: SKIP doc=guild titleLen=12 reason=unknown_type(faction)",
                          "[CompendiumNav] CompendiumHub: ACCEPTED doc=s1 titleLen=8 type=spell"));
  // A title is the user's own text, so the log gives just its length: "Secret Chapter" appears as
  // titleLen=14.
  EXPECT_FALSE(log.contains(QStringLiteral("Secret")));
  EXPECT_EQ(compendiumHubSummary(1, 4, "p1"),
            "[CompendiumNav] CompendiumHub stream: 1 compendium docs out of 4 total for project=p1");
}

TEST(CompendiumHubRules, SearchFindsTitlesAndEntityIdsAndSectionsComeInLabelOrder) {
  const auto entries = entriesOf({
      {"i1", QStringLiteral("Emerald Pendant"), R"({"ymraEntityType":"item","ymraEntityId":"item_emerald_pendant"})"},
      {"e1", QStringLiteral("Ambush"), R"({"ymraEntityType":"encounter","ymraEntityId":"enc_goblins"})"},
      {"n1", QStringLiteral("Warning"), R"({"ymraEntityType":"dm_note","ymraEntityId":"note_warning"})"},
      {"i2", QStringLiteral("Rope"), R"({"ymraEntityType":"item","ymraEntityId":"item_rope"})"},
      {"a1", QStringLiteral("Old Road"), R"({"ymraEntityType":"ability","ymraEntityId":"ability_x"})"},
      {"sb", QStringLiteral("Goblin"), R"({"ymraEntityType":"stat_block","ymraEntityId":"sb_goblin"})"},
      {"f1", QStringLiteral("Tough"), R"({"ymraEntityType":"feat","ymraEntityId":"feat_tough"})"},
  });
  // An empty query keeps the seven entries. They fall into six sections because the two items
  // share one.
  const auto sections = groupCompendiumEntries(filterCompendiumEntries(entries, QString()));
  std::vector<QString> headers;
  for (const auto& s : sections) headers.push_back(compendiumSectionHeader(s.kind, s.entries.size()));
  // Plurals as words, never the label with an "s".
  EXPECT_THAT(headers, ElementsAre("Abilities (1)", "Encounters (1)", "Feats (1)", "GM Notes (1)", "Items (2)",
                                   "Stat Blocks (1)"));
  EXPECT_EQ(compendiumSectionHeader(CompendiumDocumentType::roomEntry, 2), "Room Entries (2)");
  EXPECT_EQ(compendiumSectionHeader(CompendiumDocumentType::table, 1), "Random Tables (1)");
  // Index 4 is the Items section, the fifth label in order.
  EXPECT_THAT(idsOf(sections[4].entries), ElementsAre("i1", "i2"));

  // "ENC_" can match nothing but the entity id enc_goblins, since that entry's title is "Ambush".
  // Case is ignored.
  EXPECT_THAT(idsOf(filterCompendiumEntries(entries, QStringLiteral("ENC_"))), ElementsAre("e1"));
  EXPECT_THAT(idsOf(filterCompendiumEntries(entries, QStringLiteral("rope"))), ElementsAre("i2"));
  EXPECT_TRUE(filterCompendiumEntries(entries, QStringLiteral("xyz")).empty());
  // The query is not trimmed: a leading space matches only text holding it.
  EXPECT_THAT(idsOf(filterCompendiumEntries(entries, QStringLiteral(" pendant"))), ElementsAre("i1"));
  EXPECT_THAT(idsOf(filterCompendiumEntries(entries, QStringLiteral(" road"))), ElementsAre("a1"));
}

TEST(CompendiumHubRules, AQobProjectCreatesFourteenKinds) {
  EXPECT_EQ(creatableCompendiumTypes(false).size(), 16u);
  // The two kinds left out are spell and feat, so 16 - 2 = 14. The ends of the list are checked
  // because its order counts too.
  const auto qob = creatableCompendiumTypes(true);
  EXPECT_EQ(qob.size(), 14u);
  EXPECT_EQ(std::count(qob.begin(), qob.end(), CompendiumDocumentType::spell), 0);
  EXPECT_EQ(std::count(qob.begin(), qob.end(), CompendiumDocumentType::feat), 0);
  EXPECT_EQ(qob.front(), CompendiumDocumentType::item);
  EXPECT_EQ(qob.back(), CompendiumDocumentType::npcDialogue);
}

}  // namespace
}  // namespace tellwick::ttrpg
