/*
 * Keeps the registered items in one flat list and answers each question by walking it. The menu
 * and the search first filter by project and layout, then group by category or rank by score. The
 * floating button's defaults come from a table of ids, looked up in the same list. Registration
 * order runs through all of it: it sets the order of the groups, breaks ties in the search and
 * decides which item wins when two share an id.
 */
#include "features/quick_insert/data/quick_insert_registry.h"

#include <algorithm>
#include <map>

#include "features/quick_insert/data/items/blog_items.h"
#include "features/quick_insert/data/items/novel_items.h"
#include "features/quick_insert/data/items/poetry_items.h"
#include "features/quick_insert/data/items/research_items.h"
#include "features/quick_insert/data/items/screenplay_items.h"
#include "features/quick_insert/data/items/stage_play_items.h"
#include "features/quick_insert/data/items/universal_items.h"
#include "features/quick_insert/data/items/ttrpg_items.h"
#include "features/quick_insert/data/ttrpg_system_terminology.h"

namespace tellwick::quick_insert {

namespace {

// The first id is drawn nearest the main button.
const std::map<QString, QStringList>& fabDefaults() {
  // The keys must be spelled as fabKey builds them and the ids as the catalogues register them. A
  // key that differs falls back to general_prose, and an id that differs is dropped, both without
  // an error. The general_prose row has to stay, since getFabDefaults reads it without a further
  // check.
  static const std::map<QString, QStringList> table = {
      {"novel_prose", {"scene_break", "chapter_heading", "blockquote", "inline_note", "pov_marker", "epigraph"}},
      {"shortStory_prose", {"scene_break", "blockquote", "time_jump", "inline_note", "heading2"}},
      {"screenplay_screenplay",
       {"int_scene", "ext_scene", "dual_dialogue", "cut_to", "title_card", "fade_in", "montage"}},
      {"screenplay_stagePlay",
       {"act_break", "sp_scene", "stage_direction", "sound_cue", "dialogue_beat", "music_cue", "light_cue"}},
      {"ttrpgModule_prose",
       {"read_aloud", "stat_block", "room_entry", "random_table", "dm_note", "skill_check", "encounter"}},
      {"research_prose", {"citation", "footnote", "figure", "research_table", "equation", "cross_ref"}},
      {"general_prose", {"heading2", "blockquote", "horizontal_rule", "bulleted_list", "inline_note"}},
  };
  return table;
}

}  // namespace

void QuickInsertRegistry::registerAll(const QuickInsertItems& items) {
  items_.insert(items_.end(), items.begin(), items.end());
}

QuickInsertGroups QuickInsertRegistry::getItemsForProject(projects::ProjectType projectType,
                                                          projects::WritingLayoutType layoutType) const {
  QuickInsertGroups groups;
  for (const QuickInsertItemPtr& item : items_) {
    if (!item->isAvailableFor(projectType, layoutType)) continue;
    // A linear search through the groups made so far, which keeps them in the order of first
    // occurrence; a map would sort them by category instead.
    auto group = std::ranges::find(groups, item->category, &QuickInsertGroups::value_type::first);
    // The insert may move the vector's storage, so the iterator is taken anew from its result.
    if (group == groups.end()) group = groups.insert(groups.end(), {item->category, {}});
    group->second.push_back(item);
  }
  return groups;
}

// The first test that holds decides, so the order of the lines is the ranking and scores never add
// up. With the query "h1", the command "/h1" scores 100; with "h" it scores 80.
int QuickInsertRegistry::score(const QuickInsertItem& item, const QString& q, std::optional<StatBlockSystem> system) {
  const QString command = item.slashCommand.toLower();
  // The slash is put on here, so the query is expected without it.
  const QString slashQuery = QLatin1Char('/') + q;
  if (command == slashQuery) return 100;
  if (command.startsWith(slashQuery)) return 80;
  // The label as the given system words it, so the user can search for the name shown to them.
  const QString label = resolveItemLabel(item.id, item.label, system).toLower();
  if (label.startsWith(q)) return 60;
  if (label.contains(q)) return 40;
  if (std::ranges::any_of(item.aliases, [&](const QString& alias) { return alias.toLower().contains(q); })) return 30;
  // The catalogue's own label still counts, at a lower rank, when the system's wording replaced it
  // above.
  if (item.label.toLower().contains(q)) return 20;
  if (resolveItemDescription(item.id, item.description, system).toLower().contains(q)) return 10;
  return 0;
}

QuickInsertItems QuickInsertRegistry::search(const QString& query, projects::ProjectType projectType,
                                             projects::WritingLayoutType layoutType,
                                             std::optional<StatBlockSystem> system) const {
  QuickInsertItems candidates;
  for (const QuickInsertItemPtr& item : items_) {
    if (item->isAvailableFor(projectType, layoutType)) candidates.push_back(item);
  }
  // Spaces are a query too: only no characters at all lists everything.
  if (query.isEmpty()) return candidates;

  const QString q = query.toLower();
  std::vector<std::pair<int, QuickInsertItemPtr>> scored;
  for (const QuickInsertItemPtr& item : candidates) {
    if (const int s = score(*item, q, system); s > 0) scored.emplace_back(s, item);
  }
  // Only the scores are compared, from high to low, and the stable sort leaves equal ones in
  // registration order.
  std::ranges::stable_sort(scored, std::greater<>{}, &decltype(scored)::value_type::first);
  QuickInsertItems out;
  out.reserve(scored.size());
  for (auto& [s, item] : scored) out.push_back(std::move(item));
  return out;
}

QString QuickInsertRegistry::fabKey(projects::ProjectType projectType, projects::WritingLayoutType layoutType) {
  return projectTypeMemberName(projectType) + QLatin1Char('_') + layoutTypeMemberName(layoutType);
}

QuickInsertItems QuickInsertRegistry::getFabDefaults(projects::ProjectType projectType,
                                                     projects::WritingLayoutType layoutType) const {
  const auto& table = fabDefaults();
  auto entry = table.find(fabKey(projectType, layoutType));
  // A pair without a row of its own gets the general set.
  if (entry == table.end()) entry = table.find(QStringLiteral("general_prose"));
  QuickInsertItems out;
  for (const QString& id : entry->second) {
    // The first item with the id is taken, and isAvailableFor is not asked, so a row should name
    // only items that suit its project and layout. An id nobody registered is skipped, which makes
    // the result shorter than the row.
    const auto item = std::ranges::find(items_, id, [](const QuickInsertItemPtr& i) { return i->id; });
    if (item != items_.end()) out.push_back(*item);
  }
  return out;
}

// The result follows the groups, not registration: items A, B and C, where A and C share a
// category, come out as A, C, B.
QuickInsertItems flatten(const QuickInsertGroups& groups) {
  QuickInsertItems out;
  for (const auto& [category, items] : groups) out.insert(out.end(), items.begin(), items.end());
  return out;
}

void registerQuickInsertCatalogues(QuickInsertRegistry& registry) {
  // The order decides the menu's groups and ties in the search.
  registry.registerAll(universalItems());
  // With the universal items first, the groups of a project that sees them begin with formatting,
  // structure and special; a later catalogue's item in one of these joins that group.
  registry.registerAll(novelItems());
  registry.registerAll(screenplayItems());
  registry.registerAll(stagePlayItems());
  registry.registerAll(ttrpgItems());
  registry.registerAll(researchItems());
  registry.registerAll(blogItems());
  registry.registerAll(poetryItems());
}

}  // namespace tellwick::quick_insert
