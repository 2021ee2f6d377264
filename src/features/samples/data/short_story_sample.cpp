// "The Weight of Small Things": the short story sample, its cast, places,
// events, the story with its notes, and its demo page.

#include <algorithm>
#include <string>
#include <vector>

#include "features/samples/data/sample_writers.h"
#include "features/samples/data/seed_ids.h"
#include "features/samples/data/writing_samples.h"

namespace tellwick::samples {

namespace {

const char* const kStory = R"md({@character ss_char_margaret|Margaret} kept the closet door closed for three years, and {@character ss_char_david|David} from downstairs, who fixed her radiator every October, never once asked why.

It was not a large closet. It held Robert's coats, his good shoes, a box of sheet music he had never learned to play, and the particular smell of cedar and pipe smoke that she could no longer find anywhere else in the world.

Then {@character ss_char_lily|Lily} came for the summer, ten years old and carrying a suitcase with a broken wheel, and the apartment was suddenly too small for closed doors.

"Grandma, what's in there?" she asked on the second morning, her hand already on the knob.

"Coats," Margaret said. "Nothing interesting."

---

Lily found the music box on the eighteenth of July, while Margaret was asleep in her chair by the window.

It was at the bottom of the sheet-music box, wrapped in one of Robert's handkerchiefs. When Lily wound it, it played the first eight bars of a waltz and then stopped, as if it had forgotten the rest.

Margaret woke to the sound. For a moment she was forty years younger, standing in {@location ss_loc_apartment|the apartment's} narrow hallway while Robert hid something behind his back.

"He bought it for our anniversary," she said. "It was broken when he gave it to me. He said he would fix it."

"Did he?"

"No." Margaret held out her hand, and Lily put the box into it. "He kept meaning to."

---

On Sunday they carried two bags of coats to the church on the corner, and then they walked to {@location ss_loc_park|Willow Park} and sat by the pond. Margaret had brought the music box. She wound it, and they listened to the eight bars, and when it stopped Lily hummed the rest of the waltz, badly, from a piano lesson Margaret had given her at Christmas.

"There," Lily said. "Now it's finished."

Margaret laughed, and found that the box weighed almost nothing at all.)md";

const char* const kNotes = R"md(# Story Notes

## Theme

Grief lives in objects; letting go of a thing is not letting go of a person.

## Structure

1. The closed closet: Margaret's routine and Lily's arrival
2. The music box: the discovery and the memory
3. Willow Park: the letting go and the finished waltz

## Target markets

- Literary magazines open to submissions under 5,000 words
- Short fiction contests with a theme of family
- Anthologies of stories about memory)md";

Result<void, DatabaseError> writeBible(const SeedWriter& writer, const std::string& projectId,
                                       const DateTime& time) {
  struct Person {
    const char* key;
    const char* name;
    std::optional<std::string> fullName;
    const char* role;
    int age;
    const char* gender;
    const char* occupation;
    std::vector<std::string> traits, tags;
    std::optional<std::string> physical, backstory, motivation, flaw, fear, arc;
  };
  const Person people[] = {
      {"ss_char_margaret", "Margaret Chen", std::nullopt, "protagonist", 78, "female", "Retired Piano Teacher",
       {"Dignified", "Private", "Tender"}, {"protagonist", "elderly"},
       "Small and straight-backed, with silver hair pinned up and a pianist's long fingers.",
       "A retired piano teacher, widowed three years, who has kept her late husband's closet exactly as he left it.",
       "To keep Robert close by keeping his things.", "She mistakes holding on for remembering.",
       "That giving away his belongings will mean forgetting him.",
       "She learns, through her granddaughter, that letting go of his things is not letting go of him."},
      {"ss_char_lily", "Lily", "Lily Chen-Torres", "supporting", 10, "female", "Student", {"Curious", "Kind", "Direct"},
       {"family", "child"}, std::nullopt, "Margaret's granddaughter, visiting for the summer while her parents move house.",
       "To find out what is behind every closed door.", std::nullopt, std::nullopt, std::nullopt},
      {"ss_char_david", "David Watts", std::nullopt, "minor", 45, "male", "Neighbor / Building Superintendent",
       {"Helpful", "Gentle"}, {"neighbor"}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       std::nullopt},
  };
  const auto opt = [](const std::optional<std::string>& v) {
    return v ? Value<std::string>(*v) : Value<std::string>();
  };
  for (const Person& p : people) {
    database::CharactersCompanion c;
    c.id = std::string(p.key);
    c.projectId = projectId;
    c.documentId = Value<std::string>::null();
    c.name = std::string(p.name);
    c.fullName = opt(p.fullName);
    c.role = std::string(p.role);
    c.age = std::int64_t{p.age};
    c.gender = std::string(p.gender);
    c.occupation = std::string(p.occupation);
    c.personalityTraits = jsonTexts(p.traits);
    c.tags = jsonTexts(p.tags);
    c.physicalDescription = opt(p.physical);
    c.backstory = opt(p.backstory);
    c.motivation = opt(p.motivation);
    c.flaw = opt(p.flaw);
    c.fear = opt(p.fear);
    c.arc = opt(p.arc);
    c.createdAt = time;
    c.updatedAt = time;
    if (auto done = writer.upsertCharacter(c); !done) return done;
  }
  struct Tie {
    const char* key;
    const char* source;
    const char* target;
    const char* type;
    const char* label;
    int strength;
    const char* description;
  };
  const Tie ties[] = {
      {"ss_rel_margaret_lily", "ss_char_margaret", "ss_char_lily", "family", "Grandmother & granddaughter", 5,
       "Lily is the only person Margaret lets into her routines. Each teaches the other something this summer."},
      {"ss_rel_margaret_david", "ss_char_margaret", "ss_char_david", "professional", "Neighbor", 2,
       "David looks after the building and, quietly, after Margaret."},
  };
  for (const Tie& t : ties) {
    database::RelationshipsCompanion c;
    c.id = std::string(t.key);
    c.projectId = projectId;
    c.sourceCharacterId = std::string(t.source);
    c.targetCharacterId = std::string(t.target);
    c.type = std::string(t.type);
    c.customLabel = std::string(t.label);
    c.isBidirectional = true;
    c.strength = std::int64_t{t.strength};
    c.description = std::string(t.description);
    c.createdAt = time;
    c.updatedAt = time;
    if (auto done = writer.upsertRelationship(c); !done) return done;
  }
  struct Place {
    const char* key;
    const char* name;
    const char* type;
    std::vector<std::string> characters, tags;
    const char* description;
    const char* atmosphere;
  };
  const Place places[] = {
      {"ss_loc_apartment", "Margaret's Apartment", "building", {"ss_char_margaret"}, {"home", "emotional"},
       "A third-floor walk-up with a piano by the window and a closet nobody opens.",
       "Quiet, tidy and warm, with the stillness of a room where time has been asked to wait."},
      {"ss_loc_park", "Willow Park", "outdoor", {}, {"outdoor", "peaceful"},
       "A small park two blocks away, with a duck pond and benches under old willows.",
       "Dappled light, children's voices and the slow movement of water."},
  };
  for (const Place& p : places) {
    database::LocationsCompanion c;
    c.id = std::string(p.key);
    c.projectId = projectId;
    c.documentId = Value<std::string>::null();
    c.parentLocationId = Value<std::string>::null();
    c.name = std::string(p.name);
    c.type = std::string(p.type);
    if (!p.characters.empty()) c.characterIds = jsonTexts(p.characters);
    c.tags = jsonTexts(p.tags);
    c.description = std::string(p.description);
    c.atmosphere = std::string(p.atmosphere);
    c.createdAt = time;
    c.updatedAt = time;
    if (auto done = writer.upsertLocation(c); !done) return done;
  }
  struct Event {
    const char* key;
    const char* title;
    int sortOrder;
    std::vector<std::string> characters, locations, connected;
    int year;
    std::optional<int> month, day;
    const char* description;
  };
  const Event events[] = {
      {"ss_event_husband_dies", "Robert Dies", 0, {"ss_char_margaret"}, {"ss_loc_apartment"}, {}, 2021,
       std::nullopt, std::nullopt, "Margaret's husband Robert dies after forty-six years of marriage."},
      {"ss_event_lily_visits", "Lily Arrives for Summer", 1, {"ss_char_margaret", "ss_char_lily"}, {}, {}, 2024, 7,
       std::nullopt, "Lily comes to stay with her grandmother for the summer."},
      {"ss_event_discovery", "The Discovery in the Closet", 2, {"ss_char_margaret", "ss_char_lily"},
       {"ss_loc_apartment"}, {"ss_event_lily_visits"}, 2024, 7, 18,
       "Lily finds the broken music box Robert gave Margaret."},
  };
  for (const Event& e : events) {
    database::TimelineEventsTableCompanion c;
    c.id = std::string(e.key);
    c.projectId = projectId;
    c.title = std::string(e.title);
    c.description = std::string(e.description);
    c.sortOrder = std::int64_t{e.sortOrder};
    c.isRequired = true;
    c.calendarSystemId = Value<std::string>::null();
    c.plotlineId = Value<std::string>::null();
    c.linkedDocumentId = Value<std::string>::null();
    if (!e.characters.empty()) c.characterIds = jsonTexts(e.characters);
    if (!e.locations.empty()) c.locationIds = jsonTexts(e.locations);
    if (!e.connected.empty()) c.connectedEventIds = jsonTexts(e.connected);
    c.year = std::int64_t{e.year};
    if (e.month) c.month = std::int64_t{*e.month};
    if (e.day) c.day = std::int64_t{*e.day};
    c.createdAt = time;
    c.updatedAt = time;
    if (auto done = writer.upsertTimelineEvent(c); !done) return done;
  }
  return {};
}

}  // namespace

Result<void, DatabaseError> createShortStoryContent(const SeedWriter& writer, const std::string& projectId,
                                                    const std::string& /*userId*/, const DateTime& time) {
  const struct {
    const char* key;
    const char* title;
    int order;
    const char* type;
  } folders[] = {{"ss_folder_manuscript", "Manuscript", 0, "manuscript"},
                 {"ss_folder_characters", "Characters", 1, "characters"},
                 {"ss_folder_notes", "Notes", 2, "notes"}};
  for (const auto& f : folders) {
    if (auto done = writeRootFolder(writer, projectId, time, f.key, f.title, f.order, f.type); !done) return done;
  }
  if (auto done = writeBible(writer, projectId, time); !done) return done;
  const SampleDocument story{"ss_story", "ss_folder_manuscript", "The Weight of Small Things", 0, 1, "chapter",
                             "revised", std::nullopt,
                             "A widowed piano teacher has kept her husband's closet closed for three years. Her "
                             "granddaughter's summer visit and a broken music box help her let go.",
                             5000};
  if (auto done = writeSampleDocument(writer, projectId, time, story, kStory); !done) return done;
  const SampleDocument notes{"ss_note_story", "ss_folder_notes", "Story Notes", 0, 1, "note", "draft",
                             std::nullopt, std::nullopt, std::nullopt, false};
  if (auto done = writeSampleDocument(writer, projectId, time, notes, kNotes); !done) return done;

  // The demo page: the story's opening, from its first node to its second.
  auto content = writer.storedContent("ss_story");
  if (!content) return fail(content.error());
  const std::vector<std::string> nodes = extractAllNodeIds(content.value());
  if (nodes.empty()) return {};
  const SeedLayoutPage page{"ss_layout_opening", "ss_story", projectId, 1, 396, 612, "ss_story", nodes.front()};
  if (auto done = upsertLayoutPage(writer, page, time); !done) return done;
  const std::string& end = nodes[std::min<std::size_t>(1, nodes.size() - 1)];
  const SeedLayoutElement frame{"ss_elem_opening_text",
                                "ss_layout_opening",
                                projectId,
                                "flowContent",
                                90,
                                216,
                                216,
                                180,
                                0,
                                flowFrameContent(writer.ids.seedUuid(std::string("ss_story")), nodes.front(), end),
                                std::nullopt,
                                std::int64_t{0}};
  return upsertLayoutElement(writer, frame, time);
}

}  // namespace tellwick::samples
