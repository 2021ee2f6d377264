// The horror game-system samples: "The Whispering Gallery" (Call of
// Cthulhu), "Blood and Silk" and "The Thin Red Line" (the two vampire
// rule sets), "Rage of the Wyld" (werewolves) and "The Darkened Ward"
// (hunters).

#include "features/samples/data/system_sample_content.h"
#include "features/samples/data/system_samples.h"

namespace tellwick::samples {

namespace {

// Builds five ready-made game projects and hands each one to the shared sample writer. Each create
// function fills a SystemSampleContent in three steps: the positional fields, then the list of
// entries, then the stat block, which must be in place before the closing call to
// writeSystemSample. The functions share no changeable state, so they do not depend on each
// other's order. Several facts are stated twice, once in a chapter text and once in the structured
// entries, and nothing here ties the two together, so a change to one side needs a matching change
// to the other.
const char* const kGalleryChapter = R"md(# The Whispering Gallery

:::read-aloud
The gallery smells of varnish and damp plaster. Rows of dim portraits
line the walls, and in the quiet you are sure you hear someone speaking
your name, very softly, from the far end of the room.
:::

:::gm-note
Keeper Note: The whispers come from the painting "The Open Door" in the
private collection. A [Spot Hidden — Regular] roll finds fresh paint on
its frame, though the artist died in 1889. An [Art/Craft — Hard] roll
shows that the door in the picture stands a little wider each night.
:::

## The Main Gallery

Visitors' footprints cross the dust and stop at the wall. A
[Listen — Regular] roll hears the whispers grow louder near the stairs.

## The Private Collection

Behind a locked door hang the works Hargrove never showed. His journal
lies open on the reading desk.

## The Attic

Crates of canvases fill the rafters. One of them is empty, torn outward
from inside, and a [Spot Hidden — Hard] roll finds the claw marks.)md";

// The md delimiter lets the text hold quotes, parentheses and brackets unescaped, because only a
// closing parenthesis followed by md and a quote ends the literal. Source line breaks are part of
// the string: the heading starts right after the opening parenthesis, so no blank line comes
// before it, and the text ends without a newline. The dash inside each bracketed check is not
// ASCII, so the file has to stay UTF-8. Checks here give a number and two traits, as in
// "Difficulty 3 — Wits + Awareness", while the gallery text gives a skill and a level, as in "Spot
// Hidden — Regular".
const char* const kElysiumChapter = R"md(# Blood and Silk

:::read-aloud
Candlelight, string music and the scent of roses: the Neutral Ground has
never looked finer. Every Kindred of the city is here tonight, and every
smile hides a question about who will still hold power at dawn.
:::

:::gm-note
Storyteller Note: The Prince means to name a new Sheriff before midnight.
A [Difficulty 3 — Wits + Awareness] test notices the Seneschal leaving
early. A [Difficulty 4 — Manipulation + Insight] test draws from her the
name of the letter's author, if the coterie can offer a boon in return.
:::

## The Court

The Prince holds court from a gilded chair on the dais. Approaching him
without an invitation is a breach of etiquette the harpies will remember.

## The Back Rooms

Behind the velvet curtains the real bargains are struck. A
[Difficulty 3 — Charisma + Etiquette] test buys a private word.)md";

// Lines are wrapped so that a bracketed check is never split: the Composure + Streetwise check
// fills the end of its line and the word "test" moves to the next. Keep this when rewording, since
// the wrap becomes a real newline inside the string. The text has no encounter block, so the three
// men at the stairs appear only in prose, and their number has to agree with the enforcer's stat
// block notes, which speak of "two of the three".
const char* const kUndergroundChapter = R"md(# The Thin Red Line

:::read-aloud
The last train left hours ago. The platform lights flicker over torn
posters and a burnt-out kiosk, and water drips somewhere in the tunnel.
Three men in work jackets wait by the stairs, and none of them breathe.
:::

:::gm-note
Storyteller Note: The enforcers guard the cartel's drop beneath the old
station. A [Difficulty 3 — Wits + Investigation] test finds the drugs
hidden in the kiosk's ceiling. A [Difficulty 2 — Composure + Streetwise]
test bluffs past them as a buyer, but only once.
:::

## The Station

The service tunnel behind the platform leads to the cartel's cash room.
The door is steel and locked, and a camera watches it from the ceiling.
Anyone who lingers is noticed.)md";

// The encounter block at the end repeats the enc_glen_battle entry by hand: difficulty Hard, one
// Corruption-Tainted Bear and two Corruption Spirits. Changing a count or a name here means
// changing the creatures list in createW5Content too. The blank line between Creatures and Terrain
// keeps them as separate Markdown paragraphs, and the closing colons are the last characters of
// the string, so dropping them would leave the block open.
const char* const kGlenChapter = R"md(# Rage of the Wyld

:::read-aloud
The stream that feeds the glen runs black and smells of oil. The trees
bend away from it as if in pain, and the birds have gone silent. Under
the ferns the ground is warm, too warm, like the skin of a fevered thing.
:::

:::gm-note
Storyteller Note: The corruption spreads from a pit at the heart of the
glen where a mining company dumped its waste. A
[Difficulty 3 — Wits + Occult] test senses the spirits screaming under
the soil. A [Difficulty 4 — Resolve + Survival] test finds a path to the
pit that avoids the bear's den.
:::

## The Approach

The logging road ends at a fence hung with warning signs. A
[Difficulty 2 — Dexterity + Stealth] test gets past the company guards.

## The Glen

At the glen's heart the bear waits beside the pit, and the tainted
spirits rise from the black water to defend it.

:::encounter{difficulty="Hard"}
**Creatures:** 1x Corruption-Tainted Bear, 2x Corruption Spirit

**Terrain:** Toxic sludge (difficult terrain), fallen trees
:::)md";

// The encounter block matches the enc_ward_stalker entry in createH5Content: difficulty Deadly and
// one creature spelled "The Skulker (Nosferatu)". The character and the stat block use the plain
// name "The Skulker", so a search for the longer spelling finds only the two encounter
// descriptions. The blood trail, the charts and Ward B also return in the quest tasks, the
// recorder's notes or the stat block, which makes a renamed place or clue a change in several
// spots.
const char* const kHospitalChapter = R"md(# The Darkened Ward

:::read-aloud
St. Mercy has been closed for six years, yet the emergency sign still
glows red above the doors. Inside, gurneys stand in a neat line down the
corridor, each with a white sheet folded on it, waiting for patients.
:::

:::gm-note
Storyteller Note: The Skulker has made Ward B its nest and feeds on the
homeless who shelter in the lobby. A
[Difficulty 3 — Composure + Awareness] test spots the blood trail under
the fresh mopping. A [Difficulty 3 — Intelligence + Medicine] test reads
the stolen patient charts as a list of its victims.
:::

## The Lobby

Sleeping bags and cold campfires fill the waiting room. The people here
know about the thing upstairs, but they are afraid to talk.

## Ward B

The beds are full of sheeted shapes. One of them sits up.

:::encounter{difficulty="Deadly"}
**Creatures:** 1x The Skulker (Nosferatu)

**Terrain:** Darkness, narrow aisles between the beds
:::)md";

}  // namespace

// Creates the Call of Cthulhu sample by assembling all its content in memory and then making one
// write call. The project id, slug and time are not used while building; they go straight through
// to writeSystemSample. Neither is the writer touched before that call, so the result returned is
// entirely the outcome of the write.
Result<void, DatabaseError> createCallOfCthulhuContent(const SeedWriter& writer, const std::string& projectId,
                                                       const std::string& slug, const DateTime& time) {
  // The system id is held in one variable because it is needed twice, once in the content and once
  // in statFields, and the two must agree. The braces below fill the members by position, so a
  // value added or moved in the middle shifts the meaning of those after it. This location has a
  // fifth value, a line of mood, which the other four samples leave out and so leave at its
  // default. The default Json at the end of the reference only holds the place until the stat
  // block is assigned.
  const std::string system = "callOfCthulhu";
  SystemSampleContent s{
      system,
      {"char_prof_hargrove", "Professor Hargrove", "Professor of Art History",
       "A thin, stooped scholar in a rumpled tweed suit, his fingers stained with oil paint. He never quite meets "
       "anyone's eyes."},
      {"loc_hargrove_gallery", "The Hargrove Gallery", "building",
       "A narrow three-storey gallery on a quiet Arkham street, closed to the public since its owner's "
       "breakdown. Its attic is always locked.",
       "Hushed, dusty, watched by painted eyes"},
      {},
      {"doc_chapter_gallery", "Chapter 1: The Gallery", kGalleryChapter},
      {"NPC Reference", "node_sb_hargrove", "Professor Hargrove", Json()},
      false};
  // Each entry gives its own id, its kind, the id of its document, a title and a Json object of
  // details. The keys in that object depend on the kind, and on the item as well: the journal, a
  // tome, carries san_loss, cthulhu_mythos and study_time, which no other sample's item has.
  // Json::array keeps the creatures a list even with a single shambler in it. The oddities table
  // rolls a d6 and therefore supplies exactly six lines; changing the die means changing the
  // number of lines as well.
  s.entries = {
      {"spell_summon_byakhee", "spell", "doc_spell_summon_byakhee", "Summon Byakhee",
       object({{"description", "Calls a winged servitor out of the void between the stars."},
               {"category", "Summoning"},
               {"casting_info", "10 magic points and 1D3 Sanity; several minutes of chanting"},
               {"range", "Under an open night sky"},
               {"components", "A stone whistle and a draught of space-mead"},
               {"defense", "None"},
               {"notes", "Hargrove copied the rite from the back of a canvas."}})},
      {"hazard_rotting_floor", "hazard", "doc_hazard_rotting_floor", "Rotting Floorboards",
       object({{"description", "The attic boards have rotted through where the roof leaks."},
               {"hazard_type", "Environmental"},
               {"detection", "A Spot Hidden roll notices the dark, soft patches."},
               {"trigger", "Walking across the middle of the attic."},
               {"effect", "The investigator falls to the floor below and takes 1D6 damage."},
               {"countermeasures", "Keeping to the beams along the walls."}})},
      {"feat_strong_willed", "feat", "doc_feat_strong_willed", "Strong Willed",
       object({{"description", "Your mind holds firm against things that should not be."},
               {"special", "Once per session, you may reroll a failed Sanity roll."},
               {"notes", "An optional talent for pulp play."}})},
      {"enc_gallery_horror", "encounter", "doc_enc_gallery_horror", "The Gallery Horror",
       object({{"encounter_type", "combat"},
               {"difficulty", "Deadly"},
               {"read_aloud", "The painted door swings open, and something with too many joints climbs out of the frame."},
               {"creatures", Json::array({object({{"name", "Dimensional Shambler"},
                                                  {"count", 1},
                                                  {"notes", "Emerging from the painting"}})})},
               {"notes", "Seeing the shambler costs 0/1D10 Sanity."}})},
      {"item_hargroves_journal", "item", "doc_item_hargroves_journal", "Hargrove's Journal",
       object({{"item_type", "tome"},
               {"description", "A leather notebook full of sketches of a door that opens a little more on each page."},
               {"san_loss", "1D4"},
               {"cthulhu_mythos", "+2 percentiles"},
               {"study_time", "2 weeks"}})},
      {"quest_investigate_gallery", "quest", "doc_quest_investigate_gallery", "Investigate the Gallery",
       object({{"quest_type", "main"},
               {"description", "Learn what happened to Professor Hargrove and silence the whispering painting."},
               {"tasks", questTasks({"Search the main gallery", "Open the private collection",
                                     "Read Hargrove's journal", "Destroy the painting"})},
               {"rewards", object({{"other", "Hargrove's Journal"}})}})},
      {"table_gallery_oddities", "table", "doc_table_gallery_oddities", "Gallery Oddities",
       object({{"description", "Roll when an investigator spends time alone in the gallery."},
               {"dice_expression", "d6"},
               {"entries", d6Entries({"A portrait's eyes are wet, as if it had been crying.",
                                      "Footsteps cross the floor above.", "A frame hangs crooked that was straight a moment ago.",
                                      "The whispers say something only you could know.",
                                      "Paint drips from a still life onto the floor.", "A door that was locked stands open."})}})},
  };
  // Values are strings, even the numbers, and the derived ones are worked out by hand, so changing
  // a characteristic means redoing them. Hit points are (CON 50 + SIZ 60) / 10 = 11, magic points
  // are POW 70 / 5 = 14, and dodge is half of DEX 55, rounded down to 27. STR 45 + SIZ 60 = 105
  // falls in the band with damage bonus 0 and build 0. Move rate is 7 because both STR and DEX are
  // below SIZ. Sanity 38 is well under POW 70, which fits a man after a breakdown.
  s.reference.fields = statFields("Professor Edward Hargrove", system,
                                  {{"occupation", "Professor of Art History"},
                                   {"STR", "45"},
                                   {"CON", "50"},
                                   {"SIZ", "60"},
                                   {"DEX", "55"},
                                   {"APP", "60"},
                                   {"INT", "85"},
                                   {"POW", "70"},
                                   {"EDU", "90"},
                                   {"hp", "11"},
                                   {"mp", "14"},
                                   {"san", "38"},
                                   {"luck", "45"},
                                   {"damageBonus", "0"},
                                   {"build", "0"},
                                   {"moveRate", "7"},
                                   {"dodge", "27"},
                                   {"attacksPerRound", "1"},
                                   {"notes", "Hargrove knows the painting is a door and fears what will come through "
                                             "it; he speaks only when shown the journal."}});
  // This has to stay the last step, since entries and stat fields set after it would not be part
  // of the write. The result is passed on unchanged, so a database error reaches the caller as it
  // was reported, with no retry or cleanup at this level.
  return writeSystemSample(writer, projectId, slug, time, s);
}

// Creates the first of the two vampire samples, the court intrigue, in which a social encounter
// takes the place of a fight. It follows the same order as createCallOfCthulhuContent: content,
// entries, stat block, write. The sample it builds is complete on its own and refers to nothing in
// createV5SpcContent, although both are set among vampires.
Result<void, DatabaseError> createV5Content(const SeedWriter& writer, const std::string& projectId,
                                            const std::string& slug, const DateTime& time) {
  // This id differs from the one in createV5SpcContent only by its ending, and the two go with
  // different stat keys, so they must not be swapped. The character is the only one of the five
  // with a fifth value, the name "Alejandro Vasquez" without the title; the other samples stop
  // after the description. The location stops after its description too, so its mood line stays at
  // the default.
  const std::string system = "worldOfDarknessV5";
  SystemSampleContent s{
      system,
      {"char_prince_vasquez", "Prince Vasquez", "Ventrue Prince",
       "A tall man with silver at his temples and a tailored charcoal suit. His voice is soft, and nobody ever "
       "interrupts it.",
       "Alejandro Vasquez"},
      {"loc_elysium", "The Neutral Ground", "building",
       "A restored opera house where the city's Kindred meet under the Prince's peace. Violence inside its walls "
       "is the one unforgivable crime."},
      {},
      {"doc_chapter_elysium", "Chapter 1: The Neutral Ground", kElysiumChapter},
      {"NPC Reference", "node_sb_vasquez", "Prince Vasquez", Json()},
      false};
  // Details that do not apply are left out instead of being written as empty strings: the spell
  // has no components, and the encounter has no creatures. Because that encounter is social, it
  // carries an overview text that explains the accusation, which the combat encounters do not
  // have. The blood letter links several pieces: the chapter's notes ask for its author, the
  // quest's first task is to find that author, and the item's text names the Seneschal as the one
  // it endangers.
  s.entries = {
      {"spell_mesmerize", "spell", "doc_spell_mesmerize", "Mesmerize (Dominate 1)",
       object({{"description", "A spoken command, backed by eye contact, that the victim must obey."},
               {"category", "Dominate"},
               {"casting_info", "One Rouse Check"},
               {"range", "Eye contact"},
               {"duration", "Until the command is fulfilled"},
               {"defense", "Wits + Resolve"},
               {"notes", "The Prince uses it only where no witness can see."}})},
      {"hazard_uv_grid", "hazard", "doc_hazard_uv_grid", "UV Security Grid",
       object({{"description", "Ultraviolet lamps wired into the opera house's loading dock."},
               {"hazard_type", "Security System"},
               {"detection", "Wits + Technology notices the unusual fittings."},
               {"trigger", "Opening the dock doors without the code."},
               {"effect", "Two points of Aggravated damage each turn in the light."},
               {"countermeasures", "Cutting the power in the basement."}})},
      {"feat_iron_will", "feat", "doc_feat_iron_will", "Iron Will",
       object({{"description", "Your mind is hard to bend."},
               {"special", "Add two dice to resist Dominate and other mental powers."},
               {"notes", "A merit for older Kindred."}})},
      {"enc_elysium_confrontation", "encounter", "doc_enc_elysium_confrontation", "Neutral Ground Confrontation",
       object({{"encounter_type", "social"},
               {"difficulty", "Challenging"},
               {"read_aloud", "The music stops. Every head turns as the Sheriff walks straight towards you."},
               {"overview", "The Sheriff accuses the coterie of breaking the Masquerade. Proving otherwise takes "
                            "evidence, allies, or a very good lie."},
               {"notes", "Violence here means a blood hunt."}})},
      {"item_blood_letter", "item", "doc_item_blood_letter", "Blood-Inked Letter",
       object({{"item_type", "document"},
               {"description", "A letter written in vitae, promising the Seneschal the city in return for a favour."},
               {"notes", "Whoever holds it holds the Seneschal's fate."}})},
      {"quest_unseat_prince", "quest", "doc_quest_unseat_prince", "Unseat the Prince",
       object({{"quest_type", "main"},
               {"description", "Gather enough support to force the Prince from his throne."},
               {"tasks", questTasks({"Find the letter's author", "Win the harpies' favour",
                                     "Secure the Sheriff's silence", "Denounce the Prince before the court"})},
               {"rewards", object({{"other", "A seat on the Primogen"}})}})},
      {"table_elysium_rumors", "table", "doc_table_elysium_rumors", "Court Rumors",
       object({{"description", "Roll when a character listens to the harpies."},
               {"dice_expression", "d6"},
               {"entries", d6Entries({"The Seneschal has been meeting the Anarchs.", "The Prince has not fed in a week.",
                                      "A Nosferatu sold a secret to the Sheriff.", "The opera house was once a Toreador haven.",
                                      "Someone diablerised the last Keeper.", "The Prince's sire is coming to the city."})}})},
  };
  // Attributes here are dot ratings, so STR is 2 where the gallery's professor has 45 under the
  // same key; the numbers only make sense together with the system id. Two values follow from
  // others and need updating with them: health is STA 3 + 3 = 6, and willpower is COM 4 + RES 4 =
  // 8. Disciplines share one string, with a newline between them, so a fourth would be added after
  // another newline and not as a new field. The stat block uses the full name, while the character
  // is listed as "Prince Vasquez".
  s.reference.fields = statFields("Prince Alejandro Vasquez", system,
                                  {{"concept", "Calculating Ventrue prince"},
                                   {"clan", "Ventrue"},
                                   {"generation", "9th"},
                                   {"bloodPotency", "4"},
                                   {"predatorType", "Consensualist"},
                                   {"faction", "Camarilla"},
                                   {"STR", "2"},
                                   {"DEX", "3"},
                                   {"STA", "3"},
                                   {"CHA", "4"},
                                   {"MAN", "5"},
                                   {"COM", "4"},
                                   {"INT", "3"},
                                   {"WIT", "4"},
                                   {"RES", "4"},
                                   {"health", "6"},
                                   {"willpower", "8"},
                                   {"humanity", "5"},
                                   {"hunger", "2"},
                                   {"disciplines", "Dominate 4\nPresence 3\nFortitude 2"}});
  // The stat block assigned just above replaces the default Json from the initializer, so it must
  // come before this call or the reference would go out without its numbers.
  return writeSystemSample(writer, projectId, slug, time, s);
}

// Creates the second vampire sample, the cartel story, built around a minor opponent and not a
// ruler. The structure is the same as in createV5Content, but the opponent is described by a few
// dice pools where the prince has nine attributes, which is why the sample runs under its own
// system id.
Result<void, DatabaseError> createV5SpcContent(const SeedWriter& writer, const std::string& projectId,
                                               const std::string& slug, const DateTime& time) {
  // The reference is labelled "Cartel Enforcer (SPC)", while the character and the stat block both
  // say "Cartel Enforcer". The encounter uses the shorter form as well, so a rename has to cover
  // the label, the character, the stat block and the creature list.
  const std::string system = "worldOfDarknessV5Spc";
  SystemSampleContent s{
      system,
      {"char_enforcer", "Cartel Enforcer", "Street Muscle",
       "A broad-shouldered man in a grease-stained work jacket, knuckles scarred white. He stands very still "
       "and watches the exits."},
      {"loc_underground", "The Underground", "building",
       "A disused subway station under the old market, sealed off by the city years ago. The cartel runs its "
       "trade from the platform."},
      {},
      {"doc_chapter_underground", "Chapter 1: The Underground", kUndergroundChapter},
      {"NPC Reference", "node_sb_enforcer", "Cartel Enforcer (SPC)", Json()},
      false};
  // Document ids are written out and not derived from entry ids, and the ambush shows why that
  // matters: the entry is enc_alley_ambush, but its document is doc_enc_ambush. Code that put
  // "doc_" in front of the entry id would miss it. The creature is one object with a count of 3,
  // not three objects. The quest has three tasks where the other samples have four, so its length
  // is free, unlike the six lines that go with the d6 table.
  s.entries = {
      {"spell_shadow_cloak", "spell", "doc_spell_shadow_cloak", "Cloak of Shadows (Obfuscate 1)",
       object({{"description", "The vampire fades from notice while it keeps still in shadow."},
               {"category", "Obfuscate"},
               {"casting_info", "Free, no Rouse Check"},
               {"duration", "While the vampire stays still"},
               {"notes", "The enforcers use it to guard the stairs unseen."}})},
      {"hazard_rigged_car", "hazard", "doc_hazard_rigged_car", "Rigged Car Bomb",
       object({{"description", "A pipe bomb wired to the ignition of a cartel sedan."},
               {"hazard_type", "Explosive"},
               {"detection", "Wits + Technology notices wires under the dashboard."},
               {"trigger", "Turning the key."},
               {"effect", "Six points of damage to everyone in and around the car."},
               {"countermeasures", "Dexterity + Technology disarms the wiring."}})},
      {"feat_streetwise", "feat", "doc_feat_streetwise", "Streetwise",
       object({{"description", "You know how the street talks and who to pay."},
               {"special", "Add a die to finding drugs, guns or people in the city's rough districts."}})},
      {"enc_alley_ambush", "encounter", "doc_enc_ambush", "Back Alley Ambush",
       object({{"encounter_type", "combat"},
               {"difficulty", "Moderate"},
               {"read_aloud", "Headlights flare at both ends of the alley, and doors slam."},
               {"creatures", Json::array({object({{"name", "Cartel Enforcer"}, {"count", 3}})})}})},
      {"item_burner_phone", "item", "doc_item_burner_phone", "Burner Phone",
       object({{"item_type", "gear"},
               {"description", "A cheap prepaid phone holding a single contact: the cartel's courier."},
               {"notes", "Calling it sets up a meeting at the station."}})},
      {"quest_dismantle_cartel", "quest", "doc_quest_dismantle_cartel", "Dismantle the Cartel",
       object({{"quest_type", "main"},
               {"description", "Break the cartel's hold on the old market district."},
               {"tasks", questTasks({"Find the drop under the station", "Take the cash room",
                                     "Expose the cartel's Kindred patron"})},
               {"rewards", object({{"other", "The district as feeding ground"}})}})},
      {"table_street_encounters", "table", "doc_table_street_encounters", "Street Encounters",
       object({{"description", "Roll when the coterie crosses the market district at night."},
               {"dice_expression", "d6"},
               {"entries", d6Entries({"A police cruiser slows down beside you.", "A dealer offers you a taste.",
                                      "A ghoul watches from a rooftop.", "Sirens, then silence.",
                                      "A homeless man knows your name.", "A cartel car follows for three blocks."})}})},
  };
  // Three general pools cover whatever is not listed separately, and exceptionalPools names the
  // better ones: Brawl 7 against a physical pool of 6, and Intimidation 5 against a social pool of
  // 3. An exceptional pool that did not beat its general pool would have no point. The entries in
  // that string, like the disciplines, are separated by newlines. The notes assume a group of
  // three, the same number as in the ambush and in the chapter's opening scene.
  s.reference.fields = statFields("Cartel Enforcer", system,
                                  {{"concept", "Cartel muscle, newly Embraced"},
                                   {"physicalPool", "6"},
                                   {"socialPool", "3"},
                                   {"mentalPool", "2"},
                                   {"exceptionalPools", "Brawl 7\nIntimidation 5"},
                                   {"health", "7"},
                                   {"willpower", "4"},
                                   {"bloodPotency", "1"},
                                   {"hunger", "3"},
                                   {"disciplines", "Potence 2\nObfuscate 1"},
                                   {"notes", "Fights until two of the three fall, then runs for the tunnel."}});
  // As in the other samples, success or failure is decided here alone; the helpers called above
  // are not given the writer, so they have no way to store anything through it.
  return writeSystemSample(writer, projectId, slug, time, s);
}

// Creates the werewolf sample, whose main figure is a beast and not a person. The bear therefore
// appears as character, stat block and encounter creature under one spelling, "Corruption-Tainted
// Bear", which is also used in the chapter's encounter block. The location is typed "wilderness",
// where the other four samples use "building".
Result<void, DatabaseError> createW5Content(const SeedWriter& writer, const std::string& projectId,
                                            const std::string& slug, const DateTime& time) {
  // The reference is headed "Creature Reference" to suit the bear; the three earlier samples use
  // "NPC Reference". This heading is plain text for each sample to choose and has no influence on
  // the stat keys, which go by the system id.
  const std::string system = "werewolfW5";
  SystemSampleContent s{
      system,
      {"char_tainted_bear", "Corruption-Tainted Bear", "Corrupted Spirit",
       "A huge black bear with patches of fur burned away to oily, glistening skin. Its eyes weep a tar that "
       "hisses where it falls."},
      {"loc_poisoned_glen", "The Poisoned Glen", "wilderness",
       "A once-sacred glen in the hills, where a mining company has dumped its waste for a decade. The stream "
       "runs black and the spirits scream."},
      {},
      {"doc_chapter_glen", "Chapter 1: The Poisoned Glen", kGlenChapter},
      {"Creature Reference", "node_sb_tainted_bear", "Corruption-Tainted Bear", Json()},
      false};
  // Ids and titles may differ here, and the ids are what must stay stable. The gift
  // spell_spirit_mending points to doc_spell_mothers_touch, hazard_corruption_pit points to
  // doc_hazard_balefire_pit, and item_wyrm_fetish carries the title "Corruption Fetish". Renaming
  // a title needs no change of id. The battle lists two creature objects with their own counts, 1
  // and 2, which must add up to the same group as in the chapter's encounter block. The fetish and
  // the rite of cleansing each return as a quest task, so the item and the hazard's countermeasure
  // belong to the route that ends the story.
  s.entries = {
      {"spell_spirit_mending", "spell", "doc_spell_mothers_touch", "Spirit Mending (Gift)",
       object({{"description", "You lay hands on a wounded ally and the spirits knit the flesh."},
               {"category", "Gift"},
               {"casting_info", "Spend one Willpower"},
               {"range", "Touch"},
               {"duration", "Instant"},
               {"defense", "None"},
               {"notes", "Heals aggravated damage only in the Umbra."}})},
      {"hazard_corruption_pit", "hazard", "doc_hazard_balefire_pit", "Corruption Pit",
       object({{"description", "A pit of glowing green sludge at the heart of the glen."},
               {"hazard_type", "Spiritual Corruption"},
               {"detection", "Wits + Occult senses the spirits' pain from afar."},
               {"trigger", "Touching or entering the sludge."},
               {"effect", "Two aggravated damage and a Rage check each turn."},
               {"countermeasures", "A rite of cleansing performed at the pit's edge."}})},
      {"feat_iron_fur", "feat", "doc_feat_iron_fur", "Iron Fur",
       object({{"description", "Your pelt turns blades like mail."},
               {"special", "Halve superficial damage from cutting weapons in Crinos form."},
               {"prerequisites", "Renown: Glory 2"}})},
      {"enc_glen_battle", "encounter", "doc_enc_glen_battle", "Battle of the Glen",
       object({{"encounter_type", "combat"},
               {"difficulty", "Hard"},
               {"read_aloud", "The bear rears up beside the pit, and the black water boils with shapes."},
               {"creatures", Json::array({object({{"name", "Corruption-Tainted Bear"}, {"count", 1}}),
                                          object({{"name", "Corruption Spirit"}, {"count", 2}})})}})},
      {"item_wyrm_fetish", "item", "doc_item_wyrm_fetish", "Corruption Fetish",
       object({{"item_type", "cursed_artifact"},
               {"description", "A knot of wire and bone buried under the pit, binding a spirit of corruption."},
               {"notes", "Destroying it cleanses the glen; carrying it invites the corruption in."}})},
      {"quest_cleanse_glen", "quest", "doc_quest_cleanse_glen", "Cleanse the Poisoned Glen",
       object({{"quest_type", "main"},
               {"description", "Purge the corruption from the glen and restore its spirits."},
               {"tasks", questTasks({"Slip past the company guards", "Defeat the tainted bear",
                                     "Destroy the corruption fetish", "Perform the rite of cleansing"})},
               {"rewards", object({{"other", "Renown and the glen's spirit as an ally"}})}})},
      {"table_wyrm_omens", "table", "doc_table_wyrm_omens", "Corruption Omens",
       object({{"description", "Roll each time the pack enters a new part of the glen."},
               {"dice_expression", "d6"},
               {"entries", d6Entries({"Dead fish float belly-up in the stream.", "A crow speaks with a human voice.",
                                      "The trees bleed black sap.", "A warm wind smells of burning plastic.",
                                      "The pack's shadows move on their own.", "The ground shivers underfoot."})}})},
  };
  // The keys are those of a werewolf's sheet, so fields that do not fit a beast say so in words:
  // no auspice, no renown, and "Bear only" for forms. Health and willpower are entered as plain
  // values, so raising STA or RES does not change them here. The two gifts share one string
  // separated by a newline, in the same way as the prince's disciplines.
  s.reference.fields = statFields("Corruption-Tainted Bear", system,
                                  {{"tribe", "None (corrupted beast)"},
                                   {"auspice", "None"},
                                   {"STR", "5"},
                                   {"DEX", "2"},
                                   {"STA", "5"},
                                   {"CHA", "1"},
                                   {"MAN", "1"},
                                   {"COM", "2"},
                                   {"INT", "1"},
                                   {"WIT", "3"},
                                   {"RES", "3"},
                                   {"rage", "5"},
                                   {"health", "10"},
                                   {"willpower", "4"},
                                   {"renown", "None"},
                                   {"gifts", "Corrupted Hide\nTerrifying Roar"},
                                   {"forms", "Bear only"}});
  // Only the outcome of the write is returned; the content itself is local and is gone once the
  // function ends.
  return writeSystemSample(writer, projectId, slug, time, s);
}

// Creates the hunter sample, in which the reference describes the prey and not a hunter. The
// Skulker ties the parts together: the chapter hides it in Ward B, the encounter has it sit up on
// a bed, and the quest ends with its destruction. A change to its lair or habits therefore touches
// the chapter, the encounter, the recorder and the quest.
Result<void, DatabaseError> createH5Content(const SeedWriter& writer, const std::string& projectId,
                                            const std::string& slug, const DateTime& time) {
  // The reference heading is "Monster Reference" this time. Both the character and the location
  // leave out their optional fifth value, as they do in the cartel and werewolf samples.
  const std::string system = "hunterH5";
  SystemSampleContent s{
      system,
      {"char_skulker", "The Skulker", "Nosferatu Stalker",
       "A hairless, grey-skinned figure in a stolen orderly's uniform. Its long fingers end in yellow nails "
       "that click on every surface."},
      {"loc_st_mercy", "St. Mercy Hospital", "building",
       "A brick hospital closed six years ago after a funding scandal. Its lower floors shelter the homeless; "
       "its upper wards are avoided by all."},
      {},
      {"doc_chapter_hospital", "Chapter 1: St. Mercy Hospital", kHospitalChapter},
      {"Monster Reference", "node_sb_skulker", "The Skulker", Json()},
      false};
  // All seven kinds of entry appear once, in the same order as in the other samples: spell,
  // hazard, feat, encounter, item, quest, table. Hunters have no spells as such, so an Edge is
  // stored under the kind "spell" and its category tells what it really is, just as the werewolf
  // sample does with a Gift. The feat has prerequisites and no notes, which shows that the keys
  // may vary even within one kind.
  s.entries = {
      {"spell_sense_unnatural", "spell", "doc_spell_sense_unnatural", "Sense the Unnatural (Edge)",
       object({{"description", "You feel the wrongness of a monster nearby, like pressure before a storm."},
               {"category", "Edge"},
               {"casting_info", "Wits + Awareness test"},
               {"range", "One building"},
               {"duration", "One scene"},
               {"notes", "Tells that something is here, not what or where."}})},
      {"hazard_surgical_ghost", "hazard", "doc_hazard_surgical_ghost", "Surgical Ghost",
       object({{"description", "The echo of a surgeon who still operates in theatre two."},
               {"hazard_type", "Haunting"},
               {"detection", "Wits + Awareness hears the instruments clinking."},
               {"trigger", "Lying on the operating table or touching the tray."},
               {"effect", "Two superficial damage as unseen scalpels cut."},
               {"countermeasures", "Closing the surgeon's last chart."}})},
      {"feat_makeshift_weapons", "feat", "doc_feat_makeshift_weapons", "Makeshift Weapons",
       object({{"description", "Anything in your hands can hurt a monster."},
               {"special", "Improvised weapons count as +1 damage weapons."},
               {"prerequisites", "Brawl or Melee 2"}})},
      {"enc_ward_stalker", "encounter", "doc_enc_ward_stalker", "Ward Stalker",
       object({{"encounter_type", "combat"},
               {"difficulty", "Deadly"},
               {"read_aloud", "A sheeted shape sits up on the nearest bed and turns its face towards your torch."},
               {"creatures", Json::array({object({{"name", "The Skulker (Nosferatu)"}, {"count", 1}})})},
               {"notes", "The Skulker flees through the ceiling when badly hurt."}})},
      {"item_evp_recorder", "item", "doc_item_evp_recorder", "EVP Recorder",
       object({{"item_type", "gear"},
               {"description", "A battered voice recorder that picks up words no living throat spoke."},
               {"notes", "Playing it back in Ward B reveals the victims' names."}})},
      {"quest_clear_hospital", "quest", "doc_quest_clear_hospital", "Clear St. Mercy Hospital",
       object({{"quest_type", "main"},
               {"description", "End the killings at St. Mercy before another body turns up."},
               {"tasks", questTasks({"Talk to the people in the lobby", "Find the stolen charts",
                                     "Track the Skulker to Ward B", "Destroy the Skulker"})},
               {"rewards", object({{"other", "The lobby's survivors as contacts"}})}})},
      {"table_hospital_horrors", "table", "doc_table_hospital_horrors", "Hospital Horrors",
       object({{"description", "Roll when the cell enters a new floor of the hospital."},
               {"dice_expression", "d6"},
               {"entries", d6Entries({"A call bell rings in an empty room.", "A wheelchair rolls slowly down the hall.",
                                      "The intercom pages a doctor who died here.", "Fresh blood in a sink.",
                                      "A child's drawing of a grey man.", "Every light on the floor goes out."})}})},
  };
  // A monster is fitted into a hunter's sheet, so creed, touchstones and desperation are filled
  // with "None (monster)", "None" and "0". Its vampire powers stand under edges, one per line,
  // because this set of fields has no disciplines key. Wall crawling, listed under perks, agrees
  // with the encounter's note that it flees through the ceiling, and the last note explains the
  // stolen charts that the chapter lets the players find.
  s.reference.fields = statFields("The Skulker", system,
                                  {{"creed", "None (monster)"},
                                   {"drive", "Hunger"},
                                   {"STR", "4"},
                                   {"DEX", "4"},
                                   {"STA", "3"},
                                   {"CHA", "1"},
                                   {"MAN", "3"},
                                   {"COM", "3"},
                                   {"INT", "2"},
                                   {"WIT", "4"},
                                   {"RES", "3"},
                                   {"desperation", "0"},
                                   {"health", "8"},
                                   {"willpower", "5"},
                                   {"edges", "Obfuscate 3\nPotence 2"},
                                   {"perks", "Wall crawling"},
                                   {"touchstones", "None"},
                                   {"notes", "Feeds only on those nobody will miss, and keeps their charts."}});
  // A sixth sample would follow the same path: its own chapter constant, one content object with
  // entries and stat fields, and this call at the end.
  return writeSystemSample(writer, projectId, slug, time, s);
}

}  // namespace tellwick::samples
