// "The Weight of Small Things": the short story sample, its cast, places,
// events, the story with its notes, and its demo page.

#include <algorithm>
#include <string>
#include <vector>

#include "features/samples/data/sample_rows.h"
#include "features/samples/data/sample_writers.h"
#include "features/samples/data/seed_ids.h"
#include "features/samples/data/writing_samples.h"

namespace tellwick::samples {

namespace {

// Each marker holds a kind, a seed key and the words shown to the reader, as in {@location
// ss_loc_park|Willow Park}. The keys must match those in writeBible; an unknown key would still
// become a well-formed id, but one that names no row.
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

// Writes characters, ties, places and events in that order, so each row comes after the rows it
// names: ties name characters, a place may name characters, and events name both. It stops at the
// first failure and returns it.
Result<void, DatabaseError> writeBible(const SeedWriter& writer, const std::string& projectId,
                                       const DateTime& time) {
  // Values are matched to fields by position, so every std::nullopt must stay where it is. David
  // has six in a row at the end because none of his longer texts are given. Only Lily fills the
  // third value, with a longer form of her name.
  const SampleCharacter people[] = {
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
  if (auto done = writeSampleCharacters(writer, projectId, time, people); !done) return done;
  const SampleTie ties[] = {
      {"ss_rel_margaret_lily", "ss_char_margaret", "ss_char_lily", "family", "Grandmother & granddaughter", true, 5,
       "Lily is the only person Margaret lets into her routines. Each teaches the other something this summer."},
      {"ss_rel_margaret_david", "ss_char_margaret", "ss_char_david", "professional", "Neighbor", true, 2,
       "David looks after the building and, quietly, after Margaret."},
  };
  if (auto done = writeSampleTies(writer, projectId, time, ties); !done) return done;
  // The list after the kind holds character keys, so the apartment is linked to Margaret; the park
  // has an empty list there.
  const SampleLocation places[] = {
      {"ss_loc_apartment", "Margaret's Apartment", "building", {"ss_char_margaret"}, {"home", "emotional"},
       "A third-floor walk-up with a piano by the window and a closet nobody opens.",
       "Quiet, tidy and warm, with the stillness of a room where time has been asked to wait."},
      {"ss_loc_park", "Willow Park", "outdoor", {}, {"outdoor", "peaceful"},
       "A small park two blocks away, with a duck pond and benches under old willows.",
       "Dappled light, children's voices and the slow movement of water."},
  };
  if (auto done = writeSampleLocations(writer, projectId, time, places); !done) return done;
  // The type is local to this function, so sampleEventRow can accept it only as a template
  // argument and must reach the fields by name. Renaming a field here can therefore break that
  // template.
  struct Event {
    const char* key;
    const char* title;
    int sortOrder;
    std::vector<std::string> characters, locations, connected;
    int year;
    std::optional<int> month, day;
    const char* description;
  };
  // The dates differ in precision: the first event has only a year, the second a year and month,
  // the third a full date. They also have to agree with the prose, where the closet has been
  // closed for three years (2021 to 2024) and the box is found on the eighteenth of July. The
  // third event connects back to ss_event_lily_visits, which is written before it.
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
    // Starts from the shared event row; the columns set below are the ones this sample decides for
    // itself.
    database::TimelineEventsTableCompanion c = sampleEventRow(e, projectId, time);
    c.isRequired = true;
    // A null counts as a given value, unlike an absent column, which the writer would fill with a
    // sample default.
    c.calendarSystemId = Value<std::string>::null();
    c.linkedDocumentId = Value<std::string>::null();
    // These are still seed keys; upsertTimelineEvent maps them to ids when it writes the row.
    c.connectedEventIds = optionalList(e.connected);
    if (auto done = writer.upsertTimelineEvent(c); !done) return done;
  }
  return {};
}

}  // namespace

// The order matters most at the end: the demo page is built from the story's stored nodes, so the
// story has to be written before its content is read back.
Result<void, DatabaseError> createShortStoryContent(const SeedWriter& writer, const std::string& projectId,
                                                    const std::string& /*userId*/, const DateTime& time) {
  const SampleFolder folders[] = {{"ss_folder_manuscript", "Manuscript", 0, "manuscript"},
                                  {"ss_folder_characters", "Characters", 1, "characters"},
                                  {"ss_folder_notes", "Notes", 2, "notes"}};
  if (auto done = writeRootFolders(writer, projectId, time, folders); !done) return done;
  if (auto done = writeBible(writer, projectId, time); !done) return done;
  // The 5000 is the target, and the compile flag after it keeps its default of true. The metadata
  // is not given, so it becomes "{}".
  const SampleDocument story{"ss_story", "ss_folder_manuscript", "The Weight of Small Things", 0, 1, "chapter",
                             "revised", std::nullopt,
                             "A widowed piano teacher has kept her husband's closet closed for three years. Her "
                             "granddaughter's summer visit and a broken music box help her let go.",
                             5000};
  if (auto done = writeSampleDocument(writer, projectId, time, story, kStory); !done) return done;
  // The final false leaves the notes out of the compile, so only the story itself is included.
  const SampleDocument notes{"ss_note_story", "ss_folder_notes", "Story Notes", 0, 1, "note", "draft",
                             std::nullopt, std::nullopt, std::nullopt, false};
  if (auto done = writeSampleDocument(writer, projectId, time, notes, kNotes); !done) return done;

  // The demo page: the story's opening, from its first node to its second.
  auto content = writer.storedContent("ss_story");
  // The read gives a different Result type from this function's, so the error is wrapped again
  // instead of being returned directly.
  if (!content) return fail(content.error());
  // The story comes from Markdown that names no node ids, so the ids can be learned only from the
  // stored content.
  const std::vector<std::string> nodes = extractAllNodeIds(content.value());
  // No row, no readable node list and an empty list all end up here. The sample then counts as
  // written, just without its demo page. The check also protects front() and the subtraction
  // below.
  if (nodes.empty()) return {};
  // The page is anchored at the story's first node. Its own keys stay seed keys, which
  // upsertLayoutPage accepts as well as ids.
  const SeedLayoutPage page{"ss_layout_opening", "ss_story", projectId, 1, 396, 612, "ss_story", nodes.front()};
  if (auto done = upsertLayoutPage(writer, page, time); !done) return done;
  // The index of the second node, or of the first when there is no second: two or more nodes give
  // min(1, size - 1) = 1, a single node gives 0, and the frame then starts and ends at the same
  // node. An empty list would make the unsigned size - 1 wrap round to a huge number and select
  // index 1.
  const std::string& end = nodes[std::min<std::size_t>(1, nodes.size() - 1)];
  // The frame sits in the middle of the 396 by 612 page: 90 + 216 = 306 leaves 90 on the right,
  // and 216 + 180 = 396 leaves 216 below. The document id inside the content is part of a JSON
  // text, so it is mapped here by hand. Spelling out std::string selects that overload of seedUuid
  // rather than the QString one.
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
  // Written after the page because the frame names it as its owner.
  return upsertLayoutElement(writer, frame, time);
}

}  // namespace tellwick::samples
