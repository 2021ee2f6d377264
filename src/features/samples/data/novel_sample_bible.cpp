// The story bible of "The Last Lighthouse": its cast, places, institutions,
// the ties between the cast and the events of the story. Every id and
// reference is a seed key; the writers turn them into the rows' ids.

#include <optional>
#include <string>
#include <vector>

#include "features/samples/data/novel_sample.h"
#include "features/samples/data/sample_rows.h"
#include "features/samples/data/sample_writers.h"

namespace tellwick::samples::novel {

namespace {

using Texts = std::vector<std::string>;
using OptText = std::optional<std::string>;

// One member of the cast, filled by position in characters(). An OptText may be std::nullopt for a
// detail the novel leaves open, and an empty list means there are no entries. The twelve optional
// texts stand side by side with one type, so two swapped entries still compile and land in the
// wrong columns. sampleCharacterRow comes from a shared header that cannot name this local type,
// so it has to be a template and depends on the member names used here.
struct CharacterSeed {
  const char* key;
  const char* name;
  // Declan is the one character without a full name.
  OptText fullName;
  const char* role;
  // For Elena the age is counted in 2024, the year of her return: born in 1974, she left at
  // eighteen in 1992. Arthur's 52 cannot be counted that way, since his daughter Rose is 72; it
  // fits the time he vanished.
  int age;
  const char* gender;
  const char* occupation;
  // Given for Elena and James; the other characters leave it out.
  OptText vocabularyLevel;
  // Write each list with a single pair of braces. A second pair around two literals would make the
  // compiler build one string from two unrelated pointers instead of a list of two strings.
  Texts aliases, traits, tags;
  OptText physical, backstory, motivation, internalNeed, flaw, fear, lie, truth, arc, ghostWound, speech, notes;
  Texts catchphrases;
};

// The keys here are what locations, organizations, ties and events use to point at a character.
// They are plain strings, so the compiler does not notice a reference that matches no key.
const std::vector<CharacterSeed>& characters() {
  // Gaps have to be filled with std::nullopt to keep later values in place. Declan's flaw, for
  // example, is followed by seven of them, for fear through notes, and then by the empty list of
  // catchphrases.
  static const std::vector<CharacterSeed> seeds = {
      {"char_elena", "Elena Marsh", "Elena Catherine Marsh", "protagonist", 50, "female", "Investigative Journalist",
       "advanced", {"Elena", "Ellie"}, {"Tenacious", "Observant", "Guarded", "Restless"},
       {"protagonist", "journalist", "falmere"},
       "Tall and weathered, with her father's grey eyes and a habit of pushing her reading glasses into her hair.",
       "Left Falmere at eighteen after a bitter fight with her father and built a career exposing other people's "
       "secrets in Boston newsrooms.",
       "To learn what really happened to Arthur Daltrey, the keeper who taught her to read the sea.",
       "To forgive her father, and to let herself belong somewhere again.",
       "She treats every conversation as an interview and every kindness as a lead.",
       "That the town was right about her: that she runs when things matter.",
       "The truth is worth any cost, and she can carry it alone.",
       "Truth told without compassion is only another kind of cruelty.",
       "Positive change: from exposing the town to understanding it; she learns empathy and forgiveness.",
       "The night her father came home soaked and silent, and never explained.",
       "Short, precise sentences; questions that arrive before the other person has finished talking.",
       "The point-of-view character: every chapter is seen through her.",
       {"Off the record is still on the record.", "Start with what nobody wants to say."}},
      {"char_james", "James Marsh", "James Andrew Marsh", "supporting", 68, "male", "Retired Fisherman", "simple",
       {}, {"Stoic", "Loyal", "Guilt-ridden"}, {"family", "fisherman", "falmere"},
       "Broad hands knotted from forty years of rope, a slow walk and a cap he never takes off indoors.",
       "Ran Marsh & Sons until the fleet was sold; he has kept one promise to the council for forty years.",
       "To protect his daughter from the truth, and the town from itself.",
       "To be forgiven for what he did not do that night.",
       "Silence: he would rather lose his daughter than break his word.",
       "That Elena will look at him the way the town looked at Arthur.",
       "Keeping quiet is the same as keeping people safe.",
       "His silence has hurt more people than the truth ever could.",
       "Positive: he finally speaks the truth and is reconciled with Elena.",
       "He was the last to see Arthur alive, and he helped the council bury what happened.",
       "Few words, fishing metaphors, long pauses that mean more than what he says.",
       "Never mentions the lighthouse by name; calls it \"the cape\".",
       {"The tide does what it does."}},
      {"char_rose", "Rose Daltrey", "Rosemary Anne Daltrey", "supporting", 72, "female", "Retired Teacher",
       std::nullopt, {"Rose", "Miss Daltrey"}, {"Sharp-witted", "Eccentric", "Haunted"}, {"key-witness", "falmere"},
       "Small and upright, silver hair in a braid, always wearing her father's old wool coat.",
       "Arthur's daughter, who taught three generations of Falmere children and never stopped asking where he went.",
       "To clear her father's name before she dies.", std::nullopt,
       "She has collected so many theories that the true one no longer stands out.",
       "That Arthur really did leave her.", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       "Quotes poetry, corrects grammar mid-sentence and answers questions with questions.",
       "Keeps a shoebox of her father's letters under her bed.", {}},
      {"char_thomas", "Thomas Blackwell", "Thomas Edward Blackwell", "antagonist", 62, "male",
       "Town Council Chair / Real Estate Developer", std::nullopt, {"Tom", "Councilman Blackwell"},
       {"Pragmatic", "Ruthless", "Charismatic"}, {"antagonist", "politician", "falmere"},
       "Silver-haired, tanned in every season, always in a pressed navy blazer.",
       "Rose from deckhand on a Marsh boat to chair of the council; he helped bury what happened at the cape in "
       "1985 and has built a career on the silence.",
       "To sell the cape to developers and close the past for good.", std::nullopt,
       "He believes everyone has a price, so he never sees the people who don't.",
       "Being seen as the deckhand again.", "The town survives because someone makes the hard choices.",
       "The town survived in spite of him.",
       "Negative: he doubles down at every turn until he is forced to face the truth.", std::nullopt,
       "Warm, practised charm; first names; every threat phrased as advice.", std::nullopt,
       {"Let's keep this between neighbours.", "Progress doesn't wait for ghosts."}},
      {"char_nadia", "Dr. Nadia Chen", "Nadia Wei Chen", "supporting", 45, "female", "Historian / Society Director",
       std::nullopt, {}, {"Meticulous", "Idealistic", "Naive"}, {"ally", "historian", "outsider"},
       "Quick and slight, cardigan pockets full of pencils, archival gloves always within reach.",
       "A newcomer from Providence who took over the Historical Society and found its records full of holes.",
       "To restore the town's archive and prove that history belongs to everyone.", std::nullopt,
       "She trusts documents more than people and people more than she should.", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, "Footnotes in conversation; exact dates; an apology before bad news.",
       std::nullopt, {}},
      {"char_declan", "Declan O'Brien", std::nullopt, "minor", 50, "male", "Harbor Master", std::nullopt, {},
       {"Gossipy", "Wary", "Practical"}, {"harbor", "source", "falmere"},
       "Red-faced and barrel-chested, binoculars always around his neck.",
       "Elena's schoolmate, who never left the harbor and knows every boat that comes and goes.",
       "To keep the harbor working, and to stay on the right side of the council.", std::nullopt,
       "He tells everyone a little, so no one can say he told them everything.", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}},
      {"char_arthur", "Arthur Daltrey", "Arthur William Daltrey", "mentioned", 52, "male", "Lighthouse Keeper",
       std::nullopt, {}, {"Dutiful", "Secretive", "Kind"}, {"mystery", "lighthouse", "deceased"},
       "Known only from photographs: a lean man in a pea coat, squinting into the wind.",
       "Keeper of Cape Sorrow Lighthouse for twenty-three years; he vanished on the night of 14 October 1985.",
       "To keep the light burning and the record honest.", std::nullopt, std::nullopt,
       "That what he wrote down would cost his daughter her safety.", std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, std::nullopt,
       "Present only through memories, flashbacks and the documents he left behind.", {}},
  };
  return seeds;
}

// One place in the story. It is tied to other places in two ways: parent names the place it lies
// in, and connected names places linked to it on an equal footing. As in CharacterSeed, the values
// go by position, and the eleven optional texts at the end are easy to shift by one.
struct LocationSeed {
  const char* key;
  const char* name;
  const char* type;
  // Absent for a place that stands on its own, such as Falmere, the lighthouse and the bluffs. The
  // cottage has loc_lighthouse here, not loc_falmere.
  OptText parent;
  // Connections are entered by hand on both sides: Falmere, the lighthouse and the bluffs each
  // list the other two. A new connection needs an entry in both rows to stay mutual.
  Texts connected, characters, tags;
  OptText description, history, significance, atmosphere, geography, culture, secrets, climate, sights, sounds,
      smells;
};

// A parent stands before the places inside it, so its row is written first. Connections cannot
// follow that rule, because Falmere already names the lighthouse and the bluffs, which come later.
const std::vector<LocationSeed>& locations() {
  // Falmere is the fully worked example with all eleven texts. The other places leave out the last
  // four, climate to smells, so those columns have text in one row alone.
  static const std::vector<LocationSeed> seeds = {
      {"loc_falmere", "Falmere", "town", std::nullopt, {"loc_lighthouse", "loc_bluffs"},
       {"char_elena", "char_james", "char_thomas", "char_nadia", "char_declan"}, {"hub", "coastal", "new-england"},
       "A fading fishing town of clapboard houses and shuttered canneries on the Massachusetts coast.",
       "Founded in 1847 around the cod trade; the fleet shrank every decade after the war.",
       "Elena's hometown and the keeper of every secret in the book.",
       "Salt-bleached, quiet, watchful: every curtain moves when a stranger walks by.",
       "A crescent harbor between two granite headlands, with the cape to the north.",
       "Church suppers, town meetings and long memories; nobody forgets whose family you are.",
       "The whole town agreed, once, not to talk about 1985.", "Cold, wet springs and sudden autumn storms.",
       "Lobster traps stacked on every porch; the dark lighthouse on the cape.",
       "Gulls, halyards slapping masts, the foghorn on the breakwater.", "Diesel, low tide and woodsmoke."},
      {"loc_beacon_inn", "The Beacon Inn", "building", "loc_falmere", {}, {}, {"falmere", "elena-base"},
       "A three-storey inn on Water Street with a sagging porch and a view of the harbor.", std::nullopt,
       "Where Elena stays rather than under her father's roof.",
       "Creaking floors, faded nautical prints and a landlady who listens at doors.", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"loc_harbor", "Falmere Harbor", "outdoor", "loc_falmere", {}, {"char_declan"}, {"falmere", "harbor"},
       "A working harbor of three piers, a fuel dock and the harbor master's shack.", std::nullopt,
       "Declan's domain, where every boat's comings and goings are logged.", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"loc_town_hall", "Falmere Town Hall", "building", "loc_falmere", {}, {"char_thomas"},
       {"falmere", "government"}, "A white Greek Revival hall with a bell tower and a locked records room.",
       std::nullopt, "Seat of the council and home of the sealed minutes of 1985.", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"loc_lighthouse", "Cape Sorrow Lighthouse", "building", std::nullopt, {"loc_falmere", "loc_bluffs"},
       {"char_arthur"}, {"lighthouse", "mystery", "key-location"},
       "A white conical tower on the cape's last rock, dark since it was automated and then abandoned.",
       "Completed in 1962; Arthur Daltrey kept it until the night he vanished in 1985.",
       "The heart of the mystery and the place Elena has avoided for thirty years.",
       "Wind through broken panes, rust on the railings and the sea on three sides.", std::nullopt, std::nullopt,
       "A ledger hidden in the wall records what the keeper saw on his last night.", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt},
      {"loc_cottage", "The Keeper's Cottage", "building", "loc_lighthouse", {}, {"char_rose"},
       {"lighthouse", "investigation"},
       "A two-room stone cottage at the foot of the tower, its door swollen shut with damp.", std::nullopt,
       std::nullopt, "Cold hearth, dust on every surface, a calendar still turned to October 1985.", std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"loc_bluffs", "The Bluffs", "outdoor", std::nullopt, {"loc_falmere", "loc_lighthouse"}, {},
       {"outdoor", "dangerous"}, "Crumbling granite cliffs on the path from town to the cape.", std::nullopt,
       std::nullopt, "Wind that pushes at your back and a drop that nobody fences.", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"loc_marsh_home", "Marsh Family Home", "building", "loc_falmere", {}, {"char_james"},
       {"falmere", "family", "emotional"},
       "A grey-shingled house on Cove Road with a workshop full of nets that will never be mended.", std::nullopt,
       "Where Elena grew up, and where James waits for her to knock.", std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  return seeds;
}

// One institution. The five lists hold keys except for tags: leaders and members name characters,
// headquarters names locations and rivals names other organizations.
struct OrganizationSeed {
  const char* key;
  const char* name;
  const char* type;
  // dissolution is text and not a number, and goes into the column dissolutionDate. Marsh & Sons
  // has "2018", which must agree with the year its history gives for the sale of the last boat.
  OptText motto, dissolution;
  // An entry counts for the row it stands in and is not mirrored: the Historical Society names the
  // council as a rival, while the council's own list is empty.
  Texts leaders, members, headquarters, rivals, tags;
  OptText description, publicAgenda, hierarchy, secrets, history, notes;
};

// The council comes before the Historical Society, which refers to it, so the rival's row is
// already written when its key is used.
const std::vector<OrganizationSeed>& organizations() {
  static const std::vector<OrganizationSeed> seeds = {
      {"org_council", "Falmere Town Council", "government", "Serving Falmere since 1847", std::nullopt,
       {"char_thomas"}, {}, {"loc_town_hall"}, {}, {"government", "falmere"},
       "Five elected members who run the town from the hall on Main Street.",
       "Jobs, tourism and the sale of the cape to developers.",
       "A chair, a clerk and three members who vote with the chair.",
       "The minutes of October 1985 are sealed, and the council knows why.", std::nullopt, std::nullopt},
      {"org_historical", "Falmere Historical Society", "academic", std::nullopt, std::nullopt, {"char_nadia"}, {},
       {}, {"org_council"}, {"academic", "archives", "falmere"},
       "A volunteer society keeping the town's records in a former chandlery.",
       "To preserve and open the town's history to everyone.", std::nullopt,
       "Whole boxes of its 1985 records were removed before Nadia arrived.", std::nullopt,
       "Its funding comes from the council, which makes every request for records delicate."},
      {"org_marsh_sons", "Marsh & Sons Fishing Co.", "merchant", "Three generations on the water", "2018",
       {"char_james"}, {"char_elena"}, {}, {}, {"family", "fishing", "defunct"},
       "The Marsh family's fishing company, four boats at its height.", std::nullopt, std::nullopt, std::nullopt,
       "Founded by James's grandfather in 1931; the last boat was sold in 2018.",
       "Elena is still listed as a partner on papers she never signed."},
  };
  return seeds;
}

// A tie with what the novel adds: whether it is secret, where it starts and how it grows.
struct RelationshipSeed {
  // The part shared with other samples is nested, which is why each entry in relationships() opens
  // with two braces: the inner pair fills the tie, and the values after it belong to this struct.
  SampleTie tie;
  // Set for two of the ten ties, both of them Thomas's: the one with James and the one with Rose.
  bool secret;
  // Elena and James have both texts; the tie from Rose to Elena has the second alone, so a
  // std::nullopt must hold the first one's place.
  OptText startingPoint, evolutionNotes;
};

// The key tells ties apart, not the pair of people. Elena and Rose appear twice, once as allies
// from Elena's side and once as mentor from Rose's, and both rows are meant to exist.
const std::vector<RelationshipSeed>& relationships() {
  static const std::vector<RelationshipSeed> seeds = {
      {{"rel_elena_james", "char_elena", "char_james", "family", "Estranged father & daughter", true, 2,
        "Elena and James have not spoken properly in thirty years. Both believe the other walked away first."}, false,
       "Cold, polite distance; she stays at the inn rather than at home.",
       "Thaws slowly as Elena learns what James carried, ending in reconciliation at the lighthouse."},
      {{"rel_elena_rose", "char_elena", "char_rose", "ally", "Confidant & informant", true, 4,
        "Rose was Elena's teacher and is now her best source. Each needs the other to finish the story."}, false,
       std::nullopt, std::nullopt},
      {{"rel_elena_thomas", "char_elena", "char_thomas", "rival", "Adversaries", true, 4,
        "Thomas wants the past closed; Elena wants it open. Their courtesy wears thinner each chapter."}, false,
       std::nullopt, std::nullopt},
      {{"rel_elena_nadia", "char_elena", "char_nadia", "ally", "Research partners", true, 3,
        "Nadia brings the archive and Elena the instincts. They share a table at the Historical Society."}, false,
       std::nullopt, std::nullopt},
      {{"rel_thomas_james", "char_thomas", "char_james", "rival", "Old grudge", true, 3,
        "Thomas once crewed for James. The night of 1985 bound them together, and neither forgives the other."}, true,
       std::nullopt, std::nullopt},
      {{"rel_thomas_rose", "char_thomas", "char_rose", "enemy", "Silencer", false, 4,
        "Thomas has spent decades making sure nobody listens to Rose. She does not know how far he has gone."}, true,
       std::nullopt, std::nullopt},
      {{"rel_james_rose", "char_james", "char_rose", "ally", "Old friends bound by a secret", true, 4,
        "James and Rose grew up together on the cape. He has visited her every Sunday since Arthur vanished."}, false,
       std::nullopt, std::nullopt},
      {{"rel_declan_elena", "char_declan", "char_elena", "neutral", "Wary source", false, 2,
        "Declan tells Elena what the harbor knows, a little at a time, and only where nobody can see them."}, false,
       std::nullopt, std::nullopt},
      {{"rel_rose_elena", "char_rose", "char_elena", "mentor", "Guiding voice", false, 4,
        "Rose still corrects Elena's grammar and still sees the girl who asked the best questions in class."}, false,
       std::nullopt, "Rose hands Elena her father's letters once she trusts her with them."},
      {{"rel_arthur_rose_sr", "char_arthur", "char_rose", "family", "Father & daughter", true, 5,
        "Arthur raised Rose in the keeper's cottage. His letters to her are the last honest record of him."}, false,
       std::nullopt, std::nullopt},
  };
  return seeds;
}

// An event built on the shared dated event. Because the base is part of an aggregate, its values
// go in their own inner braces ahead of the members below; this form needs C++17, and giving the
// struct a constructor would break the entries in events().
struct EventSeed : SampleDatedEvent {
  // Free text that nothing here calculates. Elena's absence says "32 years", which has to match
  // its start in 1992 and its end in 2024.
  OptText duration;
  // All three hold keys. connected points to earlier events: the discovery names Arthur's
  // disappearance, and Elena's return names her departure.
  Texts characters, locations, connected;
  // The key of a manuscript document. Elena's return links to novel_ch1; the other events have
  // none.
  OptText linkedDocument;
  // Needs 64 bits: the one value used, 4283076825, is above 2147483647, the largest signed 32-bit
  // number.
  std::optional<std::int64_t> color;
  // The last member and a bare pointer. An entry that left it off would still compile and hold a
  // null pointer, so every event must supply a text.
  const char* description;
};

// Listed from the oldest to the newest, with the order number running from 0 to 5 in step. A new
// event in the middle means renumbering those after it, and it should stay behind the events it
// connects to.
const std::vector<EventSeed>& events() {
  // Each date is entered twice, as text to read and as separate numbers, and neither is derived
  // from the other: "October 14, 1985" stands beside 1985, 10, 14. Parts that are not known are
  // std::nullopt, as with the day on which Elena left.
  static const std::vector<EventSeed> seeds = {
      {{"event_lighthouse_built", "Cape Sorrow Lighthouse Completed", "1962", 0, 1962, 6, 15, std::nullopt,
        std::nullopt, std::nullopt, true},
       std::nullopt, {"char_arthur"}, {"loc_lighthouse"}, {}, std::nullopt, std::nullopt,
       "The new tower on the cape is lit for the first time, with Arthur Daltrey as its keeper."},
      {{"event_arthur_vanishes", "Arthur Daltrey Vanishes", "October 14, 1985", 1, 1985, 10, 14, 23, std::nullopt,
        std::nullopt, true},
       std::nullopt, {"char_arthur", "char_james"}, {"loc_lighthouse"}, {"event_lighthouse_built"}, std::nullopt,
       std::nullopt,
       "On a night of storm the light goes dark and the keeper is never seen again. James Marsh was the last to "
       "see him."},
      {{"event_elena_leaves", "Elena Leaves Falmere", "1992", 2, 1992, 8, std::nullopt, std::nullopt, 2024, 9, true},
       "32 years", {"char_elena", "char_james"}, {"loc_falmere"}, {"event_arthur_vanishes"}, std::nullopt, std::nullopt,
       "After a last fight with her father, Elena takes the bus to Boston and does not come back."},
      {{"event_storm_damage", "Storm Damages Lighthouse", "2005", 3, 2005, 11, std::nullopt, std::nullopt, std::nullopt,
        std::nullopt, false},
       std::nullopt, {}, {"loc_lighthouse"}, {}, std::nullopt, std::nullopt,
       "A November gale breaks the lantern glass; the council votes not to repair it."},
      {{"event_elena_returns", "Elena Returns to Falmere", "Present — Chapter 1", 4, 2024, 9, std::nullopt,
        std::nullopt, std::nullopt, std::nullopt, true},
       std::nullopt, {"char_elena"}, {"loc_falmere", "loc_beacon_inn"}, {"event_elena_leaves"},
       std::string("novel_ch1"), std::int64_t{4283076825},
       "Elena drives back into Falmere for the first time in thirty-two years and takes a room at the Beacon Inn."},
      {{"event_discovery", "The Discovery", "Present — Chapter 7", 5, 2024, 10, 14, std::nullopt, std::nullopt,
        std::nullopt, true},
       std::nullopt, {"char_elena", "char_arthur", "char_rose"}, {"loc_lighthouse", "loc_cottage"},
       {"event_arthur_vanishes"}, std::nullopt, std::nullopt,
       "On the anniversary of the disappearance Elena finds the keeper's hidden room and his last ledger."},
  };
  return seeds;
}

}  // namespace

// Writes the five kinds in an order where each refers back to kinds already written: locations
// name characters, organizations name both, ties name characters, and events name characters and
// locations. The first failed write returns its error at once; rows written before it are not
// undone here, and createNovelContent then skips the manuscript.
Result<void, DatabaseError> writeStoryBible(const SeedWriter& writer, const std::string& projectId,
                                            const DateTime& time) {
  // The loops share one pattern: the common builder makes a row from the seed, setColumns fills in
  // further columns, and the writer stores it. R and S name the row type and the seed type, to
  // keep the column pairs short.
  for (const CharacterSeed& s : characters()) {
    using R = database::CharactersCompanion;
    using S = CharacterSeed;
    // The row must exist before setColumns can write into it, so the builder comes first. Project
    // and time are passed in, which gives all sample rows of one run the same values.
    database::CharactersCompanion c = sampleCharacterRow(s, projectId, time);
    // Each col pairs a column of the row with the seed member that feeds it. Both are member
    // pointers, so a renamed field fails to compile here instead of losing its text. A new
    // optional field in the seed reaches the database only if the shared builder reads it or a
    // pair is added.
    setColumns(c, s, col(&R::vocabularyLevel, &S::vocabularyLevel), col(&R::internalNeed, &S::internalNeed),
               col(&R::lie, &S::lie), col(&R::truth, &S::truth), col(&R::arc, &S::arc),
               col(&R::ghostWound, &S::ghostWound));
    if (auto done = writer.upsertCharacter(c); !done) return done;
  }
  // Runs after the characters, since a location's list of people holds their keys.
  for (const LocationSeed& s : locations()) {
    using R = database::LocationsCompanion;
    using S = LocationSeed;
    database::LocationsCompanion c = sampleLocationRow(s, projectId, time);
    // These are the four senses and weather texts, which Falmere alone fills; the pairs are still
    // applied to each location.
    setColumns(c, s, col(&R::climate, &S::climate), col(&R::sights, &S::sights), col(&R::sounds, &S::sounds),
               col(&R::smells, &S::smells));
    if (auto done = writer.upsertLocation(c); !done) return done;
  }
  for (const OrganizationSeed& s : organizations()) {
    using R = database::OrganizationsCompanion;
    using S = OrganizationSeed;
    database::OrganizationsCompanion c = sampleOrganizationRow(s, projectId, time);
    // More pairs than for the other kinds, tags among them, so setColumns takes lists as well as
    // optional texts. The names need not match: dissolution feeds dissolutionDate.
    setColumns(c, s, col(&R::motto, &S::motto), col(&R::dissolutionDate, &S::dissolution), col(&R::tags, &S::tags),
               col(&R::description, &S::description), col(&R::publicAgenda, &S::publicAgenda),
               col(&R::hierarchy, &S::hierarchy), col(&R::secrets, &S::secrets), col(&R::history, &S::history),
               col(&R::notes, &S::notes));
    if (auto done = writer.upsertOrganization(c); !done) return done;
  }
  for (const RelationshipSeed& s : relationships()) {
    using R = database::RelationshipsCompanion;
    using S = RelationshipSeed;
    // The builder is given the nested tie and not the whole seed, so it cannot see secret or the
    // two texts; those are set below.
    database::RelationshipsCompanion c = sampleTieRow(s.tie, projectId, time);
    // A fixed value for all ten ties and not a seed field, so the two marked secret carry it as
    // well. What sets them apart is isSecret.
    c.isPublic = true;
    // secret is a plain bool and always has a value, while the two texts may be absent.
    setColumns(c, s, col(&R::isSecret, &S::secret), col(&R::startingPoint, &S::startingPoint),
               col(&R::evolutionNotes, &S::evolutionNotes));
    if (auto done = writer.upsertRelationship(c); !done) return done;
  }
  // Comes last because events refer to characters, to locations and to one another.
  for (const EventSeed& s : events()) {
    using R = database::TimelineEventsTableCompanion;
    using S = EventSeed;
    database::TimelineEventsTableCompanion c = sampleDatedEventRow(s, projectId, time);
    // connected feeds connectedEventIds. Since events() lists older events first, the rows named
    // there have already been written.
    setColumns(c, s, col(&R::duration, &S::duration), col(&R::connectedEventIds, &S::connected));
    // No calendar is written alongside these events, so the column is expressly null.
    c.calendarSystemId = Value<std::string>::null();
    // Assigned in both cases, with the key or with null, so the column is decided for each event.
    // The chapter it names is written later, by createNovelContent.
    c.linkedDocumentId = s.linkedDocument ? Value<std::string>(*s.linkedDocument) : Value<std::string>::null();
    // Unlike the link above, a missing color is not turned into null: the row keeps whatever
    // sampleDatedEventRow left in the column. Elena's return is the one event that sets its own.
    if (s.color) c.color = *s.color;
    if (auto done = writer.upsertTimelineEvent(c); !done) return done;
  }
  // Reached when all five lists went through; an empty result stands for success.
  return {};
}

}  // namespace tellwick::samples::novel
