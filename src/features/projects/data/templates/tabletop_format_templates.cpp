// The five QoB module templates. Each starter document opens with its fixed
// headings; the text under them is guidance for the module author, with
// placeholders in square brackets and pointers to where structured content
// belongs (compendium entries, organizations, random-table blocks).

#include <initializer_list>
#include <string>
#include <string_view>

#include "features/projects/data/templates/document_format_template.h"

namespace tellwick::projects {

namespace {

using Doc = ScaffoldNode;

// Markdown blocks separated by blank lines.
std::string md(std::initializer_list<std::string_view> blocks) {
  // Joins the blocks with one blank line between neighbours: "# A" and "B" become "# A", an empty
  // line, then "B". The views are copied into out before the call returns, so a caller may pass
  // temporary strings, as several documents below do.
  std::string out;
  for (std::string_view block : blocks) {
    if (!out.empty()) out += "\n\n";
    out += block;
  }
  return out;
}

// A starter document with the defaults of ScaffoldNode::document: type chapter, compiled, no
// metadata. The first block carries the heading; none is derived from the title, so a changed
// title needs its heading changed by hand.
Doc doc(std::string title, std::initializer_list<std::string_view> blocks) {
  return Doc::document(std::move(title), md(blocks));
}

Doc folder(std::string title, std::string folderType, std::vector<Doc> children) {
  return Doc::folder(std::move(title), std::move(folderType), std::move(children));
}

// The rows are joined by single line breaks and passed to md as one block. Split into several
// blocks, they would be separated by blank lines, which end a Markdown table.
constexpr std::string_view kConditionsTable =
    "| Condition | Max Stacks | Duration | Effect | Removal |\n"
    "| --- | --- | --- | --- | --- |\n"
    "| [Condition Name] | [1-3] | [Until end of scene] | [What it does to the character] | [How it ends] |";

// The ranges must cover a d20 once, without gap or overlap: 1-5 is 5 faces, 6-12 is 7, 13-18 is 6
// and 19-20 is 2, together 20. That gives chances of 25, 35, 30 and 10 percent. The table is used
// in the world, site-based and hexcrawl modules, so a change shows in all three.
constexpr std::string_view kEncounterTable =
    "| d20 | Encounter |\n"
    "| --- | --- |\n"
    "| 1-5 | [Common encounter] |\n"
    "| 6-12 | [Uncommon encounter] |\n"
    "| 13-18 | [Rare encounter] |\n"
    "| 19-20 | [Unique encounter] |";

// A string literal cannot be joined to a view with +, so the weather section makes a std::string
// of it first. Passed as a block of its own, it becomes a separate paragraph.
constexpr std::string_view kRandomTablePointer =
    "Build rollable tables as random-table blocks so they can be rolled at the table and exported with the module.";

// Documents that several modules share word for word.
const Doc& newAbilities() {
  // Built once and copied into each module that lists it, as the child vectors hold nodes by
  // value. An edit here reaches the world, story, site-based and hexcrawl modules together; the
  // supplement has its own shorter Abilities document.
  static const Doc node = doc("New Abilities", {"# New Abilities",
                                                "List the abilities this module introduces. Create each one as an "
                                                "ability compendium entry in the Items folder and link it here.",
                                                "**Name:** [Ability Name]\n**Cost:** [Resource cost]\n**Effect:** [What "
                                                "the ability does]"});
  return node;
}
const Doc& newConditions() {
  // The italic line and the table are separate blocks, so a blank line parts them and the table
  // begins on a line of its own. The supplement reuses the table but not this document.
  static const Doc node = doc("New Conditions", {"# New Conditions",
                                                 "*Conditions stack up to their maximum and wear off as described.*",
                                                 kConditionsTable});
  return node;
}
const Doc& factionsAndAffiliations() {
  // Neighbouring string literals without a comma join into one block; a comma starts a new
  // paragraph. The second block here is two literals, so an added comma would cut its text in
  // half.
  static const Doc node =
      doc("Factions & Affiliations", {"# Factions & Affiliations",
                                      "Summarise each faction the characters can join or oppose. Record every faction "
                                      "as an organization so that it can be linked from scenes and sites.",
                                      "**Faction:** [Faction Name]\n**Goal:** [What they want]\n**Standing:** [How "
                                      "characters earn or lose favour]"});
  return node;
}
const Doc& simpleCreationGuide() {
  // Used by the world, site-based and hexcrawl modules. The story adventure has a document with
  // the same title but its own text, so a change here does not reach it.
  static const Doc node =
      doc("Creation Guide", {"# Character Creation Guide",
                             "Explain how players make characters for this module: recommended attributes, skills, "
                             "soulkinds and the factions they might start with.",
                             "*Keep this short; point to the core rules for anything that does not change.*"});
  return node;
}
const Doc& simpleBackstorySeeds() {
  static const Doc node = doc("Backstory Seeds", {"# Backstory Seeds",
                                                  "Give players hooks that tie their characters to the module.",
                                                  "## Seed 1: [Name]",
                                                  "[A past event, a debt or a relationship that draws the character "
                                                  "into the story.]"});
  return node;
}
const Doc& travelAndExplorationRules() {
  // The weather block is a temporary std::string, and the list of blocks merely views it. That
  // works because temporaries live until the end of the full expression, by which time md has
  // copied the text; storing the list in a variable first would leave the view dangling.
  static const Doc node = doc(
      "Travel & Exploration Rules",
      {"# Travel & Exploration Rules", "Describe how travel works in this module and what a day on the road costs.",
       "## Movement", "**Travel Pace:** [Hexes or miles per day at slow, normal and fast pace]",
       "## Navigation", "[Which check finds the way, its difficulty by terrain, and what happens on a failure.]",
       "## Foraging & Survival", "[How characters find food and water, and what going without does to them.]",
       "## Weather", "*Roll or choose the weather each day.*\n\n" + std::string(kRandomTablePointer),
       "## Rest & Camp", "[What a night's rest restores, watches, and the chance of an encounter while camping.]"});
  return node;
}
const Doc& randomEvents() {
  // Shared by the world and hexcrawl modules, in both as the last page of the folder that holds
  // the regions.
  static const Doc node =
      doc("Random Events", {"# Random Events",
                            "Events that happen whatever the characters do: storms, festivals, a faction making its "
                            "move.",
                            std::string(kRandomTablePointer)});
  return node;
}

// The caller chooses the number. Callers count from 1 again in each site or area, so the same room
// title occurs more than once in the site-based module.
Doc roomEntry(int number) {
  // The same text serves as binder title and as heading, so the two agree: number 2 gives the
  // title "2. [Room Name]" and the first line "## 2. [Room Name]".
  const std::string title = std::to_string(number) + ". [Room Name]";
  return doc(title, {"## " + title, "*Read-aloud: what the characters see, hear and smell as they enter.*",
                     "### Details", "**Features:** [Exits, furniture, hazards]\n**Creatures:** [Who is here]\n"
                                    "**Treasure:** [What can be found]"});
}

// Puts the Manuscript tree first and six empty folders after it, in binder order. The scaffold
// service numbers depth first, so Characters takes the order following the last node inside
// Manuscript. Starter pages tell authors to create ability and quest entries in the Items folder,
// so that folder must stay in this list.
std::vector<Doc> withModuleFolders(Doc manuscriptFolder) {
  return {std::move(manuscriptFolder),
          Doc::folder("Characters", "characters"),
          Doc::folder("Locations", "locations"),
          Doc::folder("Lore", "lore"),
          Doc::folder("Items", "items"),
          Doc::folder("Organizations", "organizations"),
          Doc::folder("Sessions", "sessions")};
}

// Four labelled lines in one block, used in every module overview except the supplement's. The
// bracketed ranges are prompts for the author; they set no value in the template.
constexpr std::string_view kModuleFields =
    "**Setup:** [One paragraph on the situation at the start]\n**Estimated Sessions:** [Range, e.g. 4-6]\n"
    "**Recommended Players:** [Range, e.g. 3-5]\n**Lethality:** [Low, Medium or High]";

// The largest of the module trees: seven sections inside Manuscript, built as named locals and
// joined at the end. The order of that final list, not the order of the locals, decides the binder
// order.
DocumentFormatTemplate worldModule() {
  Doc overview = doc("Module Overview",
                     {"# Module Overview", "## [Module Name]", "*A world module for Quests of Brightmoor*",
                      kModuleFields, "### Touchstones", "[Books, films or games that share this module's feel.]",
                      "### What This Module Includes", "[A short list: the world, its regions, the campaign, key "
                                                       "sites and new mechanics.]",
                      "### Content Warnings", "[Themes players should know about before play.]"});
  // This folder has the type notes, as have Character Creation and Appendices, while the sections
  // for play have manuscript. The type sits on the folder node alone: the documents inside keep
  // includeInCompile true like the others.
  Doc mechanics = folder(
      "Mechanics & Content", "notes",
      {newAbilities(), newConditions(),
       doc("Soulkinds", {"# Soulkinds", "Describe the soulkinds players can choose in this world.",
                         "## [Soulkind Name]", "**Origin:** [Where they come from]\n**Gifts:** [What they can do]"}),
       doc("Skills & Masteries", {"# Skills & Masteries", "New skills and the masteries that build on them.",
                                  "## [Skill Name]", "[What the skill covers and when it is rolled.]", "### Masteries",
                                  "[Each mastery with its requirement and benefit.]"}),
       factionsAndAffiliations(),
       doc("Bestiary Notes", {"# Bestiary Notes",
                              "Notes on the creatures of this world. Write full stat blocks as stat-block blocks in "
                              "the scenes and sites where they appear."})});
  Doc creation = folder("Character Creation", "notes", {simpleCreationGuide(), simpleBackstorySeeds()});
  // Region 1 is a nested folder, so its pages sit at depth 3: Manuscript is 0, The World 1, the
  // region folder 2 and the page 3. A further region would be another folder of this shape beside
  // it.
  Doc world = folder(
      "The World", "manuscript",
      {doc("World Overview", {"# World Overview", "*Read-aloud: the first description of the world for players.*",
                              "## The Setting", "[Era, tone and what makes this world different.]", "## Map Index",
                              "[Each map with the region or site it shows.]", "## Major Landmarks",
                              "[Places every character has heard of.]"}),
       travelAndExplorationRules(),
       folder("Region 1: [Name]", "manuscript",
              {doc("Region Overview", {"# Region 1: [Name]", "*Read-aloud: arriving in the region.*",
                                       "## Terrain & Weather", "[Terrain types and the usual weather.]",
                                       "## Key Factions Present", "[Factions active here and what they want.]",
                                       "## Secrets", "[What the characters can discover here.]"}),
               doc("Points of Interest", {"# Points of Interest", "## [Hex/Location]: [Name]",
                                          "*Read-aloud: what the characters first notice.*", "### Details",
                                          "[Inhabitants, dangers, rewards and hooks.]"}),
               doc("Encounter Tables", {"# Encounter Tables", "Roll when the characters travel or rest here.",
                                        kEncounterTable, std::string(kRandomTablePointer)})}),
       doc("Faction Clocks", {"# Faction Clocks",
                              "Each clock fills as a faction advances its plans while the characters are busy "
                              "elsewhere.",
                              "## [Faction Name]", "**Clock:** [Segments, e.g. 6]\n**When it fills:** [What happens]"}),
       randomEvents()});
  // Side Quests stands between Act 1 and Act 2 and takes its sort order from that place. The Act 2
  // scene has the same text that storyScene makes from "[Scene Name]", but is written out here, so
  // a change to that helper does not reach it.
  Doc campaign = folder(
      "Story Campaign", "manuscript",
      {doc("Campaign Overview", {"# Campaign Overview", "## Summary", "[The campaign in a few sentences.]",
                                 "## Key NPCs", "[The people who drive the story. Create each as a character.]",
                                 "## Story Flow",
                                 "| Scene | Leads To | Prerequisites | Side Quests Available |\n"
                                 "| --- | --- | --- | --- |\n"
                                 "| [Opening] | [Next scene] | [None] | [Side quest] |"}),
       folder("Act 1", "manuscript",
              {doc("Act 1 Overview", {"# Act 1: [Title]", "## Setting", "[Where and when the act takes place.]",
                                      "## Active NPCs", "[Who the characters meet in this act.]",
                                      "## Available Side Quests", "[Side quests that open during this act.]"}),
               doc("Scene: Opening", {"## Opening Scene", "*Read-aloud: how the adventure begins.*",
                                      "### Guide Notes", "[What the guide needs to run the scene.]",
                                      "### Encounters & Rewards", "[Challenges and what overcoming them gives.]"})}),
       folder("Side Quests", "notes",
              {doc("Side Quest: [Name]", {"# [Quest Name]", "## Hook", "[How the characters hear of it.]",
                                          "## Objectives", "[What they must do.]", "## Details",
                                          "[People, places and complications.] Record the quest as a quest "
                                          "compendium entry in the Items folder.",
                                          "## Rewards", "[What they gain.]"})}),
       folder("Act 2", "manuscript",
              {doc("State of Play", {"# Act 2: State of Play", "## What's Changed",
                                     "[How the world reacted to the first act.]"}),
               doc("Scene: [Name]", {"## [Scene Name]", "*Read-aloud: the scene's opening.*", "### Guide Notes",
                                     "[What the guide needs to run the scene.]", "### Encounters & Rewards",
                                     "[Challenges and rewards.]"})})});
  Doc sites = folder(
      "Key Sites", "manuscript",
      {folder("Site 1: [Name]", "manuscript",
              {doc("Site Overview", {"# Site: [Name]", "## Map Reference", "[The map and its key.]", "## Atmosphere",
                                     "*Read-aloud: approaching the site.*", "## Key Features",
                                     "[What makes the site memorable.]", "## Hooks", "[Why the characters come here.]"}),
               roomEntry(1), roomEntry(2)})});
  // The handout page holds instructions; the template itself creates no compendium entry. The
  // Common DCs table is one literal with line breaks inside, so that md puts no blank lines
  // between its rows.
  Doc appendices = folder(
      "Appendices", "notes",
      {doc("Guide Quick Reference", {"# Guide Quick Reference", "## Common DCs",
                                     "| Difficulty | DC |\n| --- | --- |\n| Easy | [10] |\n| Hard | [15] |",
                                     "## Conditions Summary", "[One line per condition.]", "## Key NPC Stats",
                                     "[Short stat lines for the NPCs met most often.]"}),
       doc("Player Quick Reference", {"# Player Quick Reference", "## Action Economy",
                                      "[What a character can do on a turn.]", "## New Abilities Summary",
                                      "[One line per new ability.]"}),
       doc("Player Handout: World Map", {"# Player Handout: World Map",
                                         "Create the handout as a handout compendium entry and attach the map image."})});
  // Filled by position in the field order of DocumentFormatTemplate, with the icon key fourth.
  // Manuscript and its contents make 40 nodes with sort orders 0 to 39, so Characters gets 40 and
  // Sessions 45. Projects store the id, so after a rename findFormatTemplateById returns null for
  // the old value.
  return {"qob_world_module",
          "QoB World Module",
          "Comprehensive module with story, exploration, sites, and new mechanics.",
          "public",
          ProjectType::ttrpgModule,
          WritingLayoutType::prose,
          withModuleFolders(ScaffoldNode::folder("Manuscript", "manuscript",
                                                 {overview, mechanics, creation, world, campaign, sites, appendices}))};
}

// The binder title is fixed and the argument goes into the heading alone. Both calls pass the same
// placeholder, so the adventure starts with two pages of the same title under different acts;
// their rows are told apart by id, not by title.
Doc storyScene(std::string heading) {
  return doc("Scene: [Name]", {"## " + heading, "*Read-aloud: the scene's opening.*", "### Guide Notes",
                               "[What the guide needs to run the scene.]", "### Encounters & Rewards",
                               "[Challenges and rewards.]"});
}

// Centred on acts and scenes, with no world or site section. Each of the three acts opens with a
// page on its situation and continues with scenes, and the third closes with the climax.
DocumentFormatTemplate storyAdventure() {
  Doc overview = doc("Module Overview",
                     {"# Module Overview", "## [Module Name]", "*A story adventure for Quests of Brightmoor*",
                      kModuleFields, "### Touchstones", "[Stories that share this adventure's feel.]", "### Themes",
                      "[What the adventure is about beneath its plot.]", "### Content Warnings",
                      "[Themes players should know about before play.]", "### What's New",
                      "[New abilities, conditions and factions this adventure adds.]"});
  Doc mechanics = folder("Mechanics Reference", "notes", {newAbilities(), newConditions(), factionsAndAffiliations()});
  // Has the page titles of simpleCreationGuide and simpleBackstorySeeds but fuller text of its
  // own: four headed topics and three seeds. A change meant for every module with character
  // creation has to be made in both places.
  Doc creation = folder(
      "Character Creation", "notes",
      {doc("Creation Guide", {"# Character Creation Guide", "## Recommended Attributes",
                              "[Attributes that matter most in this adventure.]", "## Recommended Skills",
                              "[Skills that will be tested.]", "## Soulkind Guidance",
                              "[How each soulkind fits the story.]", "## Faction Connections",
                              "[Factions a character might already belong to.]"}),
       doc("Backstory Seeds", {"# Backstory Seeds", "Hooks that tie characters to the story.", "## Seed 1: [Name]",
                               "[A connection to the opening scene.]", "## Seed 2: [Name]",
                               "[A connection to a key NPC.]", "## Seed 3: [Name]",
                               "[A secret the story will bring to light.]"})});
  // The scene table has its own Story Flow page here, whereas the world module keeps it inside
  // Campaign Overview. Acts 2 and 3 both contain a page titled State of Play; the parent folder
  // and the act number in the heading tell them apart.
  Doc guide = folder(
      "Story Guide", "manuscript",
      {doc("Campaign Overview", {"# Campaign Overview", "## Summary", "[The adventure in a few sentences.]",
                                 "## Key NPCs", "[The people who drive the story. Create each as a character.]",
                                 "## Tone & Atmosphere", "[How the adventure should feel at the table.]"}),
       doc("Story Flow", {"# Story Flow", "How the scenes connect.",
                          "| Scene | Leads To | Prerequisites | Side Quests Available |\n"
                          "| --- | --- | --- | --- |\n"
                          "| [Opening] | [Next scene] | [None] | [Side quest] |"}),
       folder("Act 1", "manuscript",
              {doc("Act 1 Overview", {"# Act 1: [Title]", "## Setting", "[Where and when the act takes place.]",
                                      "## Active NPCs", "[Who the characters meet.]", "## Tone",
                                      "[The mood of this act.]", "## Available Side Quests",
                                      "[Side quests that open during this act.]"}),
               doc("Scene: Opening", {"## Opening Scene", "*Read-aloud: how the adventure begins.*",
                                      "### Encounters & Rewards", "[Challenges and what overcoming them gives.]"}),
               storyScene("[Scene Name]")}),
       folder("Side Quests", "notes",
              {doc("Side Quest: [Name]", {"# [Quest Name]", "## Hook", "[How the characters hear of it.]",
                                          "## Objectives", "[What they must do.]", "## Details",
                                          "[People, places and complications.] Record the quest as a quest "
                                          "compendium entry in the Items folder.",
                                          "## Rewards", "[What they gain.]", "## Connection to Main Story",
                                          "[How finishing it changes the main story.]"})}),
       folder("Act 2", "manuscript",
              {doc("State of Play", {"# Act 2: State of Play", "## What's Changed",
                                     "[How the world reacted to the first act.]"}),
               storyScene("[Scene Name]")}),
       folder("Act 3", "manuscript",
              {doc("State of Play", {"# Act 3: State of Play", "## What's Changed",
                                     "[What is at stake now.]"}),
               doc("Scene: Climax", {"## [Climax Scene Name]", "*Read-aloud: the final confrontation begins.*",
                                     "### Guide Notes", "[How the climax can play out.]", "### Encounters & Rewards",
                                     "[The final challenge and its rewards.]"})})});
  // The guide page repeats the world module's text as a separate copy, so edits to the difficulty
  // table must be made in both to keep them alike. The player page adds Skill Check Basics.
  Doc appendices = folder(
      "Appendices", "notes",
      {doc("Guide Quick Reference", {"# Guide Quick Reference", "## Common DCs",
                                     "| Difficulty | DC |\n| --- | --- |\n| Easy | [10] |\n| Hard | [15] |",
                                     "## Conditions Summary", "[One line per condition.]", "## Key NPC Stats",
                                     "[Short stat lines for the NPCs met most often.]"}),
       doc("Player Quick Reference", {"# Player Quick Reference", "## Action Economy",
                                      "[What a character can do on a turn.]", "## Skill Check Basics",
                                      "[How a check is rolled and read.]", "## New Abilities Summary",
                                      "[One line per new ability.]"})});
  // The Manuscript subtree has 27 nodes, orders 0 to 26, so the six module folders take 27 to 32.
  return {"qob_story_adventure",
          "QoB Story Adventure",
          "Narrative-driven module with acts and scenes.",
          "auto_stories",
          ProjectType::ttrpgModule,
          WritingLayoutType::prose,
          withModuleFolders(
              ScaffoldNode::folder("Manuscript", "manuscript", {overview, mechanics, creation, guide, appendices}))};
}

// Organised by area instead of by act: the guide folder holds one folder per area with its rooms,
// and the story parts are reduced to hooks and faction agendas.
DocumentFormatTemplate siteBased() {
  Doc overview = doc("Module Overview",
                     {"# Module Overview", "## [Module Name]", "*A site-based adventure for Quests of Brightmoor*",
                      kModuleFields, "### Touchstones", "[Dungeons and places that share this site's feel.]",
                      "### What's New", "[New abilities, conditions and factions this module adds.]"});
  Doc mechanics = folder("Mechanics Reference", "notes", {newAbilities(), newConditions(), factionsAndAffiliations()});
  Doc creation = folder("Character Creation", "notes", {simpleCreationGuide(), simpleBackstorySeeds()});
  // Area 1 shows the full pattern, with an encounter table and two rooms; Area 2 is a shorter
  // repeat with one room and no table. Both contain a room numbered 1, each under its own folder,
  // and the rows get separate ids.
  Doc guide = folder(
      "Adventure Guide", "manuscript",
      {doc("Adventure Overview", {"# Adventure Overview", "## Summary", "[The site and what waits inside.]",
                                  "## Adventure Hooks", "[Reasons to enter the site.]", "## Key NPCs",
                                  "[Who the characters meet. Create each as a character.]", "## Faction Agendas",
                                  "[Who else wants what is inside.]", "## Maps Index",
                                  "[Each map with the area it shows.]"}),
       doc("Rumors & Hooks", {"# Rumors & Hooks", "What the characters can learn before they set out.",
                              std::string(kRandomTablePointer), "## Entering the Site",
                              "*Read-aloud: the entrance.*"}),
       folder("Area 1: [Name]", "manuscript",
              {doc("Area 1 Overview", {"# Area 1: [Name]", "## Map Reference", "[The map and its key.]",
                                       "## Atmosphere", "*Read-aloud: the area's feel.*", "## Key Features",
                                       "[Light, sound, hazards.]", "## Wandering Encounters", kEncounterTable}),
               roomEntry(1), roomEntry(2)}),
       folder("Area 2: [Name]", "manuscript",
              {doc("Area 2 Overview", {"# Area 2: [Name]", "## Map Reference", "[The map and its key.]",
                                       "## Atmosphere", "*Read-aloud: the area's feel.*", "## Key Features",
                                       "[Light, sound, hazards.]"}),
               roomEntry(1)}),
       doc("Faction Agendas", {"# Faction Agendas", "## [Faction Name]",
                               "**Wants:** [Goal]\n**Will do:** [How far they go] Record the faction as an "
                               "organization."})});
  // Holds a second copy of the encounter table found in Area 1. Once scaffolded, the two are
  // independent text, so an author can fill them differently.
  Doc appendices = folder(
      "Appendices", "notes",
      {doc("Guide Quick Reference", {"# Guide Quick Reference", "## Conditions Summary", "[One line per condition.]",
                                     "## Key NPC Stats", "[Short stat lines for the NPCs met most often.]"}),
       doc("Random Encounters", {"# Random Encounters", kEncounterTable, std::string(kRandomTablePointer)})});
  return {"qob_site_based",
          "QoB Site-Based",
          "Location-driven module for dungeon crawls and exploration.",
          "explore",
          ProjectType::ttrpgModule,
          WritingLayoutType::prose,
          withModuleFolders(
              ScaffoldNode::folder("Manuscript", "manuscript", {overview, mechanics, creation, guide, appendices}))};
}

// Built around regions on a hex map, with no acts and no rooms. Travel rules, encounter tables and
// faction clocks carry the play, and the pages on travel and random events are shared with the
// world module.
DocumentFormatTemplate hexcrawl() {
  Doc overview = doc("Module Overview",
                     {"# Module Overview", "## [Module Name]", "*A hexcrawl for Quests of Brightmoor*", kModuleFields,
                      "### Touchstones", "[Sandboxes that share this region's feel.]", "### Exploration Style",
                      "[How open the map is and how the characters choose where to go.]", "### What's New",
                      "[New abilities, conditions and factions this module adds.]"});
  // The travel page stands first among the mechanics here, while the world module puts the same
  // page in its setting section. It makes this folder one page longer than that of the story and
  // site-based modules.
  Doc mechanics = folder("Mechanics Reference", "notes",
                         {travelAndExplorationRules(), newAbilities(), newConditions(), factionsAndAffiliations()});
  Doc creation = folder("Character Creation", "notes", {simpleCreationGuide(), simpleBackstorySeeds()});
  // Region 1 has separate tables for day and night, both starting from the same kEncounterTable
  // text. Region 2 is a shortened repeat with one table. The two clock entries share a heading and
  // differ in their segments, 6 and 4.
  Doc guide = folder(
      "Exploration Guide", "manuscript",
      {doc("Overworld Overview", {"# Overworld Overview", "## The Region", "[The land as a whole.]", "## Map Index",
                                  "[Each hex map with its regions.]", "## Major Landmarks",
                                  "[Places visible from afar.]", "## Starting Point", "[Where the characters begin.]",
                                  "## Victory Conditions", "[What counts as winning the sandbox.]"}),
       folder("Region 1: [Name]", "manuscript",
              {doc("Region Overview", {"# Region 1: [Name]", "## Terrain & Weather", "[Terrain and usual weather.]",
                                       "## Hex Map Reference", "[Hexes that belong to this region.]", "## Atmosphere",
                                       "*Read-aloud: arriving in the region.*", "## Key Factions Present",
                                       "[Factions active here.]", "## Secrets", "[What can be discovered here.]"}),
               doc("Points of Interest", {"# Points of Interest", "## [Hex XX]: [Location Name]",
                                          "*Read-aloud: first sight.*", "### Details", "[Inhabitants and rewards.]",
                                          "## [Hex YY]: [Location Name]", "*Read-aloud: first sight.*", "### Details",
                                          "[Inhabitants and rewards.]"}),
               doc("Encounter Tables", {"# Encounter Tables", "## Daytime Encounters", kEncounterTable,
                                        "## Nighttime Encounters", kEncounterTable})}),
       folder("Region 2: [Name]", "manuscript",
              {doc("Region Overview", {"# Region 2: [Name]", "## Terrain & Weather", "[Terrain and usual weather.]",
                                       "## Key Factions Present", "[Factions active here.]"}),
               doc("Points of Interest", {"# Points of Interest", "## [Hex XX]: [Location Name]",
                                          "*Read-aloud: first sight.*", "### Details", "[Inhabitants and rewards.]"}),
               doc("Encounter Tables", {"# Encounter Tables", kEncounterTable})}),
       doc("Faction Clocks", {"# Faction Clocks", "Clocks fill as factions act while the characters explore.",
                              "## [Faction Name] Clock", "**Segments:** [6]\n**When it fills:** [What happens]",
                              "## [Faction Name] Clock", "**Segments:** [4]\n**When it fills:** [What happens]"}),
       randomEvents()});
  // Travel speeds stand where the world and story modules have Common DCs. The handout page tells
  // the author what to create and attach; it is otherwise an ordinary document.
  Doc appendices = folder(
      "Appendices", "notes",
      {doc("Guide Quick Reference", {"# Guide Quick Reference", "## Travel Speed Summary",
                                     "[Hexes per day by pace and terrain.]", "## Conditions Summary",
                                     "[One line per condition.]"}),
       doc("Player Handout: Region Map", {"# Player Handout: Region Map",
                                          "Create the handout as a handout compendium entry and attach the map "
                                          "image."})});
  return {"qob_hexcrawl",
          "QoB Hexcrawl",
          "Sandbox exploration with hex regions and faction clocks.",
          "travel_explore",
          ProjectType::ttrpgModule,
          WritingLayoutType::prose,
          withModuleFolders(
              ScaffoldNode::folder("Manuscript", "manuscript", {overview, mechanics, creation, guide, appendices}))};
}

// The smallest module. It has no guide, act or character creation section and uses none of the
// shared pages; the conditions table and the module folders are what it has in common with the
// others.
DocumentFormatTemplate supplement() {
  Doc overview = doc("Module Overview",
                     {"# Module Overview", "## [Supplement Name]", "*A supplement for Quests of Brightmoor*",
                      "### What This Adds", "[Creatures, places or rules this supplement brings.]",
                      "### How to Use This Supplement", "[How a guide fits it into an ongoing game.]"});
  // Shorter counterparts of the shared mechanics pages, under the titles Abilities and Conditions.
  // They are separate documents, so edits to newAbilities or newConditions do not show here, while
  // an edit to kConditionsTable does.
  Doc mechanics = folder(
      "New Mechanics", "notes",
      {doc("Abilities", {"# Abilities", "Create each ability as an ability compendium entry in the Items folder."}),
       doc("Conditions", {"# Conditions", kConditionsTable}),
       doc("Soulkinds", {"# Soulkinds", "## [Soulkind Name]",
                         "**Origin:** [Where they come from]\n**Gifts:** [What they can do]"}),
       doc("Skills", {"# Skills", "## [Skill Name]", "[What the skill covers.]", "### Masteries",
                      "[Each mastery with its requirement and benefit.]"})});
  Doc world = folder(
      "World Content", "notes",
      {doc("Factions & Affiliations", {"# Factions & Affiliations", "Record each faction as an organization."}),
       doc("Lore & History", {"# Lore & History", "[Myths, wars and the history behind the supplement.]"}),
       doc("Bestiary Notes", {"# Bestiary Notes", "## [Creature Category]",
                              "Write full stat blocks as stat-block blocks."})});
  Doc appendices = folder("Appendices", "notes",
                          {doc("Quick Reference", {"# Quick Reference", "[The rules from this supplement at a "
                                                                        "glance.]"})});
  // The tree has 19 nodes in all: Manuscript and its contents take orders 0 to 12, and the six
  // module folders 13 to 18.
  return {"qob_supplement",
          "QoB Supplement",
          "Bestiary, setting guide, or mechanics expansion.",
          "library_books",
          ProjectType::ttrpgModule,
          WritingLayoutType::prose,
          withModuleFolders(ScaffoldNode::folder("Manuscript", "manuscript", {overview, mechanics, world, appendices}))};
}

}  // namespace

const std::vector<DocumentFormatTemplate>& tabletopFormatTemplates() {
  // The five builders run once, in the order written, on the first call. Shared pages are built in
  // passing, when the first module asks for them. The ids must differ from each other and from the
  // general ones, because the lookup returns the first match.
  static const std::vector<DocumentFormatTemplate> list = {worldModule(), storyAdventure(), siteBased(), hexcrawl(),
                                                           supplement()};
  return list;
}

}  // namespace tellwick::projects
