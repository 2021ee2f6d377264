// The registry, the ranked search, the game systems' words and the menu's
// state holder, all without widgets.

#include <gmock/gmock.h>

#include "features/quick_insert/bloc/quick_insert_cubit.h"
#include "features/quick_insert/data/items/universal_items.h"
#include "features/quick_insert/data/quick_insert_registry.h"
#include "features/quick_insert/domain/stat_blocks/stat_block_utils.h"
#include "features/quick_insert/data/ttrpg_system_terminology.h"

namespace tellwick::quick_insert {
namespace {

using projects::ProjectType;
using projects::WritingLayoutType;
using C = QuickInsertCategory;

// Builds an item in the ttrpg category, whatever its id. Empty `projects` or `layouts` mean no
// restriction, so an item made with the defaults shows up in any project and layout the tests ask
// for.
QuickInsertItemPtr testItem(QString id, QString label, QString command, QStringList aliases, QString description = {},
                            std::vector<ProjectType> projects = {}, std::vector<WritingLayoutType> layouts = {}) {
  QuickInsertItem item;
  item.id = std::move(id);
  item.label = std::move(label);
  item.slashCommand = std::move(command);
  item.aliases = std::move(aliases);
  item.description = std::move(description);
  item.category = C::ttrpg;
  item.projectTypes = std::move(projects);
  item.layoutTypes = std::move(layouts);
  return std::make_shared<const QuickInsertItem>(std::move(item));
}

// Keeps the order of the items, so comparing with a list checks the ranking as well as the
// matches.
QStringList idsOf(const QuickInsertItems& items) {
  QStringList ids;
  for (const auto& item : items) ids << item->id;
  return ids;
}

// Puts the order of the groups and the size of each into one string, so a failure shows the whole
// menu at a glance.
QString groupsOf(const QuickInsertGroups& groups) {
  QStringList out;
  for (const auto& [category, items] : groups) out << QStringLiteral("%1 (%2)").arg(toString(category)).arg(items.size());
  return out.join(QStringLiteral(", "));
}

// Gives each test a registry of its own; the search test adds an item to its copy without changing
// the counts the others expect.
std::shared_ptr<QuickInsertRegistry> catalogueRegistry() {
  auto registry = std::make_shared<QuickInsertRegistry>();
  registerQuickInsertCatalogues(*registry);
  return registry;
}

TEST(QuickInsertRegistryTest, GroupsAvailabilityRegistrationAndButtonDefaults) {
  const auto registry = catalogueRegistry();
  // Twelve universal items (7 + 1 + 4), then seven for blogs and eight for poetry: 27 in all.
  EXPECT_EQ(groupsOf(registry->getItemsForProject(ProjectType::general, WritingLayoutType::prose)),
            "QuickInsertCategory.formatting (7), QuickInsertCategory.structure (1), QuickInsertCategory.special (4), "
            "QuickInsertCategory.blog (7), QuickInsertCategory.poetry (8)");
  EXPECT_EQ(registry->getItemsForProject(ProjectType::general, WritingLayoutType::prose)[1].second[0]->id, "page_break");

  QuickInsertRegistry limited;
  // An item is offered when both its project type and its layout match. The first check meets both
  // conditions, the next two miss on the layout and the last misses on the project type.
  limited.registerAll({testItem("stage_only", "Stage Only", "/stage", {"/st"}, {}, {ProjectType::screenplay},
                                {WritingLayoutType::stagePlay})});
  EXPECT_EQ(limited.getItemsForProject(ProjectType::screenplay, WritingLayoutType::stagePlay).size(), 1u);
  EXPECT_TRUE(limited.getItemsForProject(ProjectType::screenplay, WritingLayoutType::screenplay).empty());
  EXPECT_TRUE(limited.getItemsForProject(ProjectType::screenplay, WritingLayoutType::prose).empty());
  EXPECT_TRUE(limited.getItemsForProject(ProjectType::novel, WritingLayoutType::stagePlay).empty());

  // Registering does not drop duplicates: the twelve universal items go in twice and give 24, and
  // index 12 is the first item of the second copy.
  QuickInsertRegistry twice;
  twice.registerAll(universalItems());
  twice.registerAll(universalItems());
  EXPECT_EQ(twice.items().size(), 24u);
  EXPECT_EQ(twice.items()[12]->id, "heading1");

  // The key is the project type's name, an underscore and the layout's name. It is formed for any
  // pair, whether or not there are defaults under it.
  EXPECT_EQ(QuickInsertRegistry::fabKey(ProjectType::ttrpgModule, WritingLayoutType::prose), "ttrpgModule_prose");
  EXPECT_EQ(QuickInsertRegistry::fabKey(ProjectType::shortStory, WritingLayoutType::stagePlay), "shortStory_stagePlay");
  // A novel in screenplay layout has no entry of its own; every "general_prose" id is registered.
  EXPECT_EQ(idsOf(registry->getFabDefaults(ProjectType::novel, WritingLayoutType::screenplay)),
            QStringList({"heading2", "blockquote", "horizontal_rule", "bulleted_list", "inline_note"}));
  // The order is that of the defaults entry, which mixes novel items with universal ones, and not
  // the order of registration.
  EXPECT_EQ(idsOf(registry->getFabDefaults(ProjectType::shortStory, WritingLayoutType::prose)),
            QStringList({"scene_break", "blockquote", "time_jump", "inline_note", "heading2"}));
  // Ids of catalogues not registered are skipped.
  QuickInsertRegistry universalOnly;
  universalOnly.registerAll(universalItems());
  // An entry whose ids are all skipped gives an empty list. It does not fall back to
  // "general_prose", whose heading2 is registered here and would have shown up.
  EXPECT_EQ(idsOf(universalOnly.getFabDefaults(ProjectType::research, WritingLayoutType::prose)), QStringList());
  // The novel items are not tied to the prose layout: structure holds page_break and all seven of
  // them in a screenplay layout too. The total of 19 is what the menu's state holder starts from
  // below.
  EXPECT_EQ(groupsOf(registry->getItemsForProject(ProjectType::novel, WritingLayoutType::screenplay)),
            "QuickInsertCategory.formatting (7), QuickInsertCategory.structure (8), QuickInsertCategory.special (4)");
  // `toString` gives the qualified enumerator name, while the label is the word for the user,
  // which can differ from it: ttrpg is shown as "Tabletop".
  EXPECT_EQ(toString(C::stagePlay), "QuickInsertCategory.stagePlay");
  EXPECT_EQ(quickInsertCategoryLabel(C::ttrpg), "Tabletop");
  EXPECT_EQ(quickInsertCategoryIcon(C::structure), "account_tree");
}

TEST(QuickInsertSearchTest, RanksByCommandLabelAliasAndDescription) {
  auto registry = catalogueRegistry();
  // Has no project restriction, so it joins the twelve universal items in the searches below and
  // brings an unfiltered list to 13.
  registry->registerAll({testItem("letter", "Letter / Document", "/letter", {"/doc"})});
  // A screenplay in prose sees the universal items alone.
  const auto search = [&](const QString& q) {
    return idsOf(registry->search(q, ProjectType::screenplay, WritingLayoutType::prose, std::nullopt));
  };
  EXPECT_EQ(search("h1"), QStringList({"heading1"}));
  // The query's case does not matter.
  EXPECT_EQ(search("H1"), QStringList({"heading1"}));
  EXPECT_EQ(search("head"), QStringList({"heading1", "heading2", "heading3"}));
  // `value(0)` yields an empty string for an empty list, so a search without matches fails the
  // comparison and does not index out of range.
  EXPECT_EQ(search("...").value(0), "ellipsis");
  EXPECT_TRUE(search("zzzz").isEmpty());
  EXPECT_EQ(search("").size(), 13);

  // Every alias begins with "/": only a label holding "/" ranks above the rest.
  const QuickInsertItems all = registry->search("/", ProjectType::screenplay, WritingLayoutType::prose, std::nullopt);
  ASSERT_EQ(all.size(), 13u);
  EXPECT_EQ(all[0]->id, "letter");
  // A query found inside the label scores 40 and one found in an alias 30. A label that begins
  // with the query scores 60, as "skill" does for "Skill Check" in the next test.
  EXPECT_EQ(QuickInsertRegistry::score(*all[0], "/", std::nullopt), 40);
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_EQ(QuickInsertRegistry::score(*all[i], "/", std::nullopt), 30);

  // A space is a query: labels with a space first, then descriptions.
  const QStringList spaced = search(" ");
  EXPECT_EQ(spaced.size(), 13);
  EXPECT_EQ(spaced.mid(spaced.size() - 2), QStringList({"blockquote", "ellipsis"}));
  // Every item a general project sees, with the blog and verse ones.
  EXPECT_EQ(registry->search("", ProjectType::general, WritingLayoutType::prose, std::nullopt).size(), 28u);
}

TEST(QuickInsertSearchTest, SpeaksTheGameSystemsWords) {
  QuickInsertRegistry registry;
  registry.registerAll({testItem("skill_check", "Skill Check", "/dc", {"/check", "/skillcheck"},
                                 "Skill check / test callout", {ProjectType::ttrpgModule}),
                        testItem("dm_note", "DM Note", "/dm", {"/dmnote"}, "Designer note for the game master",
                                 {ProjectType::ttrpgModule}),
                        testItem("encounter", "Encounter", "/encounter", {"/combat"}, "Combat encounter header",
                                 {ProjectType::ttrpgModule})});
  // Scores the skill check, the first item registered, under a given game system's words.
  const auto scoreOf = [&](const QString& q, std::optional<StatBlockSystem> system) {
    return QuickInsertRegistry::score(*registry.items()[0], q, system);
  };
  // The item's own label, command, aliases and description do not hold "trait"; the match comes
  // from the system's wording. That wording takes the label's place, so "skill" no longer begins
  // the label and drops from 60 to the 30 of its alias "/skillcheck".
  EXPECT_EQ(scoreOf("trait", StatBlockSystem::savageWorlds), 60);
  EXPECT_EQ(scoreOf("skill", StatBlockSystem::savageWorlds), 30);
  EXPECT_EQ(scoreOf("skill", std::nullopt), 60);
  // The query meets the label "Keeper Note", which the item has under this system; its own label
  // is "DM Note".
  EXPECT_EQ(idsOf(registry.search("keeper", ProjectType::ttrpgModule, WritingLayoutType::prose,
                                  StatBlockSystem::callOfCthulhu)),
            QStringList({"dm_note"}));
  // The project filter still applies: a word that matches under the system finds nothing in a
  // novel.
  EXPECT_TRUE(registry.search("trait", ProjectType::novel, WritingLayoutType::prose, StatBlockSystem::savageWorlds).empty());
}

TEST(TtrpgSystemTerminologyTest, EverySystemsWordsSkillsAndAbilities) {
  // What is expected of one system. The word pointers are null where the list is empty, and the
  // counts are then zero.
  struct Case {
    StatBlockSystem system;
    int skills;
    const char* firstSkill;
    const char* lastSkill;
    int abilities;
    const char* lastAbility;
  };
  const Case cases[] = {
      {StatBlockSystem::qob, 18, "ACADEMICS", "TECH", 8, "NEX"},
      {StatBlockSystem::callOfCthulhu, 52, "Accounting", "Track", 8, "EDU"},
      {StatBlockSystem::cypherSystem, 0, nullptr, nullptr, 0, nullptr},
      {StatBlockSystem::dnd5e, 24, "Acrobatics", "Charisma", 6, "CHA"},
      {StatBlockSystem::dnd2024, 24, "Acrobatics", "Charisma", 6, "CHA"},
      {StatBlockSystem::hunterH5, 27, "Athletics", "Technology", 9, "RES"},
      {StatBlockSystem::osr, 6, "Strength", "Charisma", 0, nullptr},
      {StatBlockSystem::pathfinder2e, 18, "Acrobatics", "Perception", 6, "CHA"},
      {StatBlockSystem::savageWorlds, 31, "Athletics", "Weird Science", 0, nullptr},
      {StatBlockSystem::worldOfDarknessV5, 27, "Athletics", "Technology", 9, "RES"},
      {StatBlockSystem::worldOfDarknessV5Spc, 27, "Athletics", "Technology", 9, "RES"},
      {StatBlockSystem::werewolfW5, 27, "Athletics", "Technology", 9, "RES"},
  };
  // A system added to the list without a row here fails, so its words cannot go unchecked.
  ASSERT_EQ(std::size(cases), kStatBlockSystems.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(statBlockSystemName(c.system).toStdString());
    const QString heading = encounterHeading(c.system);
    // The range is half open and runs to the end of the heading, so it covers the twelve
    // characters of "[Difficulty]", brackets included, and typing replaces the placeholder.
    const auto [start, end] = encounterSelectionRange(c.system);
    EXPECT_EQ(heading.mid(start, end - start), "[Difficulty]");
    EXPECT_EQ(end, heading.size());
    const QStringList& skills = skillCheckOptions(c.system);
    EXPECT_EQ(skills.size(), c.skills);
    // `first` and `last` need a list with something in it, so a system without skills skips them.
    // The ability labels below are guarded in the same way.
    if (c.firstSkill) {
      EXPECT_EQ(skills.first(), c.firstSkill);
      EXPECT_EQ(skills.last(), c.lastSkill);
    }
    const QStringList abilities = abilityLabels(c.system);
    EXPECT_EQ(abilities.size(), c.abilities);
    if (c.lastAbility) {
      EXPECT_EQ(abilities.first(), "STR");
      EXPECT_EQ(abilities.last(), c.lastAbility);
    }
    // An id for which a system has no word of its own keeps the label passed in. Encounter under
    // osr does the same below, while qob and hunterH5 replace it.
    EXPECT_EQ(resolveItemLabel("stat_block", "Stat Block", c.system), "Stat Block");
    EXPECT_EQ(gmNotePrefix(c.system), gmTitle(c.system) + " Note: ");
  }
  EXPECT_EQ(resolveItemLabel("encounter", "Encounter", StatBlockSystem::qob), "Action Sequence");
  EXPECT_EQ(resolveItemLabel("encounter", "Encounter", StatBlockSystem::hunterH5), "Scene");
  EXPECT_EQ(resolveItemLabel("encounter", "Encounter", StatBlockSystem::osr), "Encounter");
  EXPECT_EQ(resolveItemLabel("dm_note", "DM Note", StatBlockSystem::callOfCthulhu), "Keeper Note");
  // The "x" passed in is replaced, which shows that the description comes from the system's
  // wording and is not built from the argument.
  EXPECT_EQ(resolveItemDescription("dm_note", "x", StatBlockSystem::callOfCthulhu), "Designer note for the Keeper");
  // Without a system the caller's label and description come back unchanged.
  EXPECT_EQ(resolveItemLabel("skill_check", "Skill Check", std::nullopt), "Skill Check");
  EXPECT_EQ(resolveItemDescription("encounter", "Combat encounter header", std::nullopt), "Combat encounter header");
  EXPECT_EQ(skillCheckOptions(StatBlockSystem::osr).mid(0, 3), QStringList({"Strength", "Intelligence", "Wisdom"}));
  EXPECT_EQ(abilityLabels(StatBlockSystem::qob),
            QStringList({"STR", "CON", "FIN", "AGI", "INT", "WIS", "RES", "NEX"}));
  EXPECT_EQ(abilityLabels(StatBlockSystem::callOfCthulhu)[2], "SIZ");
  // Names are matched exactly as the enumerators are spelt: neither a display name nor another
  // case is accepted.
  EXPECT_EQ(systemFromName(QString("Pathfinder 2e")), std::nullopt);
  EXPECT_EQ(systemFromName(QString("PATHFINDER2E")), std::nullopt);
  EXPECT_EQ(systemFromName(QString("worldOfDarknessV5Spc")), StatBlockSystem::worldOfDarknessV5Spc);
  EXPECT_EQ(statBlockSystemLabel(StatBlockSystem::worldOfDarknessV5Spc), "VtM V5 (Simplified NPC)");
}

// The pure step, without a holder.
TEST(QuickInsertStateTest, SelectionStopsAtTheEndsAndQueriesRestoreTheGroups) {
  const auto registry = catalogueRegistry();
  namespace e = quick_insert_events;
  // Runs one event against a given state and returns the new state, so cases can branch from
  // `open` without affecting one another.
  const auto step = [&](const QuickInsertState& s, const QuickInsertEvent& event) {
    return reduceQuickInsert(s, event, *registry, std::nullopt);
  };
  QuickInsertState open = step({}, e::OpenMenu{ProjectType::novel, WritingLayoutType::prose, std::nullopt});
  // Seven formatting, eight structure and four special items, so the valid indices run from 0 to
  // 18.
  ASSERT_EQ(open.filteredItems.size(), 19u);
  EXPECT_EQ(step(open, e::MoveSelection{-1}).selectedIndex, 0);
  // Changes the index alone. Moving down from 18 stays there and does not wrap to 0; moving up
  // reaches 17.
  const QuickInsertState atEnd = open.copyWith({.selectedIndex = 18});
  EXPECT_EQ(step(atEnd, e::MoveSelection{+1}).selectedIndex, 18);
  EXPECT_EQ(step(atEnd, e::MoveSelection{-1}).selectedItem()->id, "em_dash");

  const QuickInsertState none = step(open, e::UpdateQuery{"zzzz"});
  EXPECT_TRUE(none.filteredItems.empty());
  // With no items there is no last index to stop at, so the move must leave the state equal to
  // what it was, and the selected item is null.
  EXPECT_EQ(step(none, e::MoveSelection{+1}), none);
  EXPECT_EQ(none.selectedItem(), nullptr);

  // The selection of 4 does not come back when the query is cleared; the full list returns with
  // the first item selected.
  const QuickInsertState back = step(step(open.copyWith({.selectedIndex = 4}), e::UpdateQuery{"x"}), e::UpdateQuery{""});
  EXPECT_EQ(back.filteredItems, flatten(back.groupedItems));
  EXPECT_EQ(back.filteredItems, open.filteredItems);
  EXPECT_EQ(back.selectedIndex, 0);

  // Closing empties the lists and the query but keeps the project type.
  const QuickInsertState closed = step(back, e::CloseMenu{});
  EXPECT_FALSE(closed.isMenuOpen);
  EXPECT_TRUE(closed.filteredItems.empty() && closed.groupedItems.empty() && closed.query.isEmpty());
  EXPECT_EQ(closed.projectType, ProjectType::novel);
}

TEST(QuickInsertCubitTest, ReopeningResetsAndAnUnchangedStateIsNotPublished) {
  QuickInsertCubit cubit(catalogueRegistry());
  // Counts are read straight after the calls, with no event loop running, so the stream has to
  // deliver to the listener before a call returns.
  int published = 0;
  const Subscription sub = cubit.stream().listen([&](const QuickInsertState&) { ++published; });

  cubit.openMenu(ProjectType::novel, WritingLayoutType::prose, std::nullopt);
  cubit.updateQuery("head");
  cubit.moveSelection(+1);
  EXPECT_EQ(cubit.selectedItem()->id, "heading2");
  // Opened again without closing first, with a query and a selection in place: both must be reset,
  // and the project, layout and system replaced.
  cubit.openMenu(ProjectType::ttrpgModule, WritingLayoutType::screenplay, StatBlockSystem::dnd5e);
  EXPECT_EQ(cubit.state().query, "");
  EXPECT_EQ(cubit.state().selectedIndex, 0);
  EXPECT_EQ(cubit.state().filteredItems.size(), 27u);  // the twelve universal items and the fifteen tabletop ones
  EXPECT_EQ(cubit.state().projectType, ProjectType::ttrpgModule);
  EXPECT_EQ(cubit.state().layoutType, WritingLayoutType::screenplay);
  EXPECT_EQ(cubit.statBlockSystem(), StatBlockSystem::dnd5e);

  // Starts the count afresh, since the calls above have published. Collapsing a button that is
  // already collapsed then adds nothing.
  published = 0;
  cubit.collapseFab();
  EXPECT_EQ(published, 0);
  cubit.toggleFab();
  // The same arguments as before give an equal state, so nothing is published and the button stays
  // expanded. The two publications are the toggle and the collapse.
  cubit.openMenu(ProjectType::ttrpgModule, WritingLayoutType::screenplay, StatBlockSystem::dnd5e);
  EXPECT_TRUE(cubit.state().isFabExpanded);
  cubit.collapseFab();
  EXPECT_EQ(published, 2);
  EXPECT_FALSE(cubit.state().isFabExpanded);
}

}  // namespace
}  // namespace tellwick::quick_insert
