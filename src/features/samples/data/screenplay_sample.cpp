// "Signal Lost": the screenplay sample. Its title page and scenes are
// hand-built document JSON with fixed node ids and a script element on every
// paragraph, the shape the script layout and the compile read.

#include <string>
#include <vector>

#include "features/samples/data/sample_rows.h"
#include "features/samples/data/sample_writers.h"
#include "features/samples/data/seed_ids.h"
#include "features/samples/data/writing_samples.h"
#include "platform/json/json.h"

namespace tellwick::samples {

namespace {

// One paragraph of the script, made of string literals that outlive every use. scriptContent turns
// each Line into exactly one node, so a list's order is the reading order of its page or scene.
struct Line {
  const char* id;
  // Goes into the node's metadata as plain text and is not checked here, so a misspelt name would
  // be stored as it stands.
  const char* element;  // the ExportBlockType name
  const char* text;
};

// Builds the whole content of one script document: a version and a list of nodes. The line
// {"sp_s1_char1", "characterName", "ANYA"} becomes a paragraph node with id "sp_s1_char1", text
// "ANYA" with no spans, and metadata whose exportBlockType is "characterName". The ids are written
// unchanged, so they must stay distinct within one list. No lines at all would still give a valid
// document with an empty node list.
std::string scriptContent(const std::vector<Line>& lines) {
  Json nodes = Json::array();
  for (const Line& l : lines) {
    Json node = Json::object();
    // Headings, cues and dialogue are all paragraphs here; only exportBlockType in the metadata
    // tells them apart.
    node["type"] = "paragraph";
    node["id"] = l.id;
    Json text = Json::object();
    text["text"] = l.text;
    // Set explicitly to an empty list, because a Json value left alone would be written as null.
    text["spans"] = Json::array();
    node["text"] = std::move(text);
    Json metadata = Json::object();
    metadata["exportBlockType"] = l.element;
    node["metadata"] = std::move(metadata);
    nodes.push_back(std::move(node));
  }
  Json document = Json::object();
  document["version"] = 1;
  document["nodes"] = std::move(nodes);
  return dumpJson(document);
}

// The three lines use the plain action element, so what makes this a title page is its own
// document row, not its elements.
const std::vector<Line> kTitlePage = {
    {"sp_tp_title", "action", "SIGNAL LOST"},
    {"sp_tp_by", "action", "Written by"},
    {"sp_tp_author", "action", "Sample Author"},
};

// A cue, its parenthetical and its dialogue are three separate lines joined only by standing next
// to each other, as with sp_s1_char1, sp_s1_paren1 and sp_s1_dial1. A line put between them would
// part the speaker from the speech.
const std::vector<Line> kScene1 = {
    {"sp_s1_heading", "sceneHeading", "INT. KEPLER STATION - OBSERVATORY - NIGHT"},
    {"sp_s1_action1", "action", "A circular room wrapped in screens. Proxima b hangs in the window, a bruise-coloured crescent."},
    {"sp_s1_action2", "action", "DR. ANYA VOLKOV (38) sleeps at her console, a cold mug of tea beside her hand."},
    {"sp_s1_action3", "action", "A tone. Then another. The main display blooms with a spike that repeats, and repeats, and repeats."},
    {"sp_s1_char1", "characterName", "ANYA"},
    {"sp_s1_paren1", "parenthetical", "(whispering)"},
    {"sp_s1_dial1", "dialogue", "That's not noise. Noise doesn't count."},
    {"sp_s1_action4", "action", "She slaps the intercom. Her hand is shaking."},
};

const std::vector<Line> kScene2 = {
    {"sp_s2_heading", "sceneHeading", "INT. MISSION CONTROL - HOUSTON - DAY"},
    {"sp_s2_action1", "action", "Rows of consoles. Every head turns to the big screen as Kepler's data arrives."},
    {"sp_s2_char1", "characterName", "FLIGHT DIRECTOR"},
    {"sp_s2_dial1", "dialogue", "Nobody calls anyone. Nobody posts anything. Until we know what this is, it does not exist."},
    {"sp_s2_action2", "action", "Behind him, an analyst quietly starts a countdown on her own screen."},
};

// The numbers in the ids pair each cue with its speech: sp_s3_char2 is followed by sp_s3_dial2.
// The transition comes last because it closes the act as well as the scene.
const std::vector<Line> kScene3 = {
    {"sp_s3_heading", "sceneHeading", "INT. KEPLER STATION - BRIDGE - CONTINUOUS"},
    {"sp_s3_action1", "action", "COMMANDER RAY CHEN (52) stands at the viewport. DR. PRIYA SHARMA (34) and LT. JACK MORROW (29) flank the console."},
    {"sp_s3_char1", "characterName", "CHEN"},
    {"sp_s3_dial1", "dialogue", "Our orders are to observe. Only observe."},
    {"sp_s3_char2", "characterName", "ANYA"},
    {"sp_s3_dial2", "dialogue", "It's changing its pattern every time we listen. It knows we're here, Ray. Silence is an answer too."},
    {"sp_s3_char3", "characterName", "CHEN"},
    {"sp_s3_dial3", "dialogue", "Then let it be the answer for now."},
    {"sp_s3_action2", "action", "Anya turns back to the screen. The signal pulses on, patient as a heartbeat."},
    {"sp_s3_trans", "transition", "END OF ACT ONE"},
};

// Markdown, unlike the script lists above, so it goes through writeSampleDocument for conversion
// and needs no node ids or elements of its own.
const char* const kStyleNotes = R"md(# Visual Style Notes

## Tone

- Quiet dread rather than spectacle
- Long takes in the station, handheld on Earth
- Silence used as a sound effect

## Color Palette

- Station: cold whites and instrument blues
- Mission Control: tungsten amber
- Proxima: bruised violet and rust

## Key Visual Motifs

- The repeating spike on every screen
- Hands hovering over controls, not touching
- Reflections of the planet in visors and glass)md";

// Writes characters, then places, then the ties between characters. The tables refer to each other
// only by seed key, which the writer's context maps to the same id wherever the key appears. The
// first failure is returned at once and the later groups are not attempted.
Result<void, DatabaseError> writeCast(const SeedWriter& writer, const std::string& projectId, const DateTime& time) {
  // The values are matched to fields by position, and each std::nullopt holds the place of a text
  // that is not given. Dropping one would move the later texts into the wrong fields without a
  // compile error, since neighbouring fields take the same kind of value.
  const SampleCharacter people[] = {
      {"sp_char_anya", "Dr. Anya Volkov", std::nullopt, "protagonist", 38, "female", "Astrophysicist",
       {"Brilliant", "Isolated", "Driven"}, {"protagonist", "scientist"},
       "Wiry and pale from months off-planet, her hair cut short with station scissors.",
       "A prodigy who took the Kepler posting to get away from a career that had become politics.",
       "To answer the signal before anyone else decides it is a threat.",
       "She trusts data over people, including the people who love her.", "Being right and alone.", std::nullopt},
      {"sp_char_chen", "Commander Ray Chen", std::nullopt, "supporting", 52, "male", "Station Commander",
       {"Pragmatic", "Calm", "Authoritative"}, {"commander", "military"}, std::nullopt,
       "Twenty years of command; he has brought every crew home alive.", "To keep his crew alive and his orders followed.",
       "He mistakes caution for wisdom.", std::nullopt, std::nullopt},
      {"sp_char_priya", "Dr. Priya Sharma", std::nullopt, "supporting", 34, "female", "Xenolinguist",
       {"Empathetic", "Creative", "Anxious"}, {"linguist", "decoder"}, std::nullopt, std::nullopt,
       "To be the first person to understand a word that no human ever spoke.", std::nullopt, std::nullopt,
       std::nullopt},
      {"sp_char_morrow", "Lieutenant Jack Morrow", std::nullopt, "supporting", 29, "male", "Shuttle Pilot",
       {"Cocky", "Loyal", "Brave"}, {"pilot", "military"}, std::nullopt, std::nullopt,
       "To fly somewhere no one has ever landed.", "He volunteers before he thinks.", std::nullopt, std::nullopt},
  };
  if (auto done = writeSampleCharacters(writer, projectId, time, people); !done) return done;
  // The empty braces are an empty list that keeps its place before the list of tags. Mission
  // Control ends in std::nullopt because it has one text fewer than the other two.
  const SampleLocation places[] = {
      {"sp_loc_station", "Kepler Station", "building", {}, {"space", "main-location"},
       "A six-person research station in orbit around Proxima b.", "Humming, cramped and always slightly too cold."},
      {"sp_loc_mission_control", "Mission Control", "building", {}, {"earth", "government"},
       "The agency's flight control room in Houston, four light-years behind the news.", std::nullopt},
      {"sp_loc_surface", "Proxima Surface", "outdoor", {}, {"alien", "surface"},
       "The tidally locked planet's twilight band, where the signal seems to come from.",
       "Red light, long shadows and a wind that never stops."},
  };
  if (auto done = writeSampleLocations(writer, projectId, time, places); !done) return done;
  // Both ends of a tie must be keys from the people list above. A mistyped key would still be
  // mapped to a well-formed id, but one that belongs to no character.
  const SampleTie ties[] = {
      {"sp_rel_anya_chen", "sp_char_anya", "sp_char_chen", "professional", "Scientist vs. Commander", true, 3,
       "Chen respects Anya's mind and distrusts her certainty; she respects his record and resents his orders."},
      {"sp_rel_anya_priya", "sp_char_anya", "sp_char_priya", "mentor", "Mentor & protege", true, 4,
       "Anya brought Priya onto the station and is the only one who takes her theories seriously."},
  };
  return writeSampleTies(writer, projectId, time, ties);
}

}  // namespace

// Writes folders, then cast, then documents, so that a row named as a parent is written before its
// children. The user id is left unnamed because nothing here reads it; ids come from the context
// held by the writer.
Result<void, DatabaseError> createScreenplayContent(const SeedWriter& writer, const std::string& projectId,
                                                    const std::string& /*userId*/, const DateTime& time) {
  const SampleFolder folders[] = {{"sp_folder_manuscript", "Manuscript", 0, "manuscript"},
                                  {"sp_folder_characters", "Characters", 1, "characters"},
                                  {"sp_folder_notes", "Notes", 2, "notes"},
                                  {"sp_folder_research", "Research", 3, "research"}};
  if (auto done = writeRootFolders(writer, projectId, time, folders); !done) return done;
  if (auto done = writeCast(writer, projectId, time); !done) return done;

  // Two kinds of metadata text: the title page and the scenes carry the screenplay preset, while
  // the act folders are marked as parts.
  const std::string script = R"({"layoutPresetId":"screenplay"})";
  const std::string part = R"({"sectionType":"part"})";
  const char* m = "sp_folder_manuscript";
  // Pairs a row with its script lines. The pointer refers to one of the file-level lists, so
  // nothing is copied, and it is null for an act folder, which has no text.
  struct Scripted {
    SampleDocument doc;
    const std::vector<Line>* lines;
  };
  // Each act folder stands before the scenes inside it. Sort numbers count within one parent: the
  // title page and acts run 0 to 3 under the manuscript, and the scenes start again at 0 under
  // sp_act1. Depth is 1 directly below a root folder and 2 inside an act. Acts Two and Three are
  // folders without scenes.
  const Scripted documents[] = {
      {{"sp_title_page", m, "Title Page", 0, 1, "chapter", "final", script, std::nullopt, std::nullopt}, &kTitlePage},
      {{"sp_act1", m, "Act One", 1, 1, "folder", "draft", part, std::nullopt, std::nullopt}, nullptr},
      {{"sp_scene1", "sp_act1", "Scene 1", 0, 2, "scene", "revised", script,
        "Anya detects a repeating signal from Proxima b: the inciting incident.", std::nullopt},
       &kScene1},
      {{"sp_scene2", "sp_act1", "Scene 2", 1, 2, "scene", "draft", script,
        "Mission Control receives the discovery and orders silence.", std::nullopt},
       &kScene2},
      {{"sp_scene3", "sp_act1", "Scene 3", 2, 2, "scene", "draft", script,
        "Chen orders the crew to observe only; Anya disagrees: the central conflict.", std::nullopt},
       &kScene3},
      {{"sp_act2", m, "Act Two", 2, 1, "folder", "draft", part, std::nullopt, std::nullopt}, nullptr},
      {{"sp_act3", m, "Act Three", 3, 1, "folder", "draft", part, std::nullopt, std::nullopt}, nullptr},
  };
  for (const Scripted& d : documents) {
    // The null check keeps a folder from dereferencing its missing list; it passes an empty string
    // instead of document JSON.
    const std::string content = d.lines ? scriptContent(*d.lines) : std::string();
    if (auto done = writeSampleDocumentContent(writer, projectId, time, d.doc, content); !done) return done;
  }
  // The three empty optionals are needed to reach the last value, which keeps the note out of the
  // compile; the script rows leave it at its default of true.
  const SampleDocument notes{"sp_note_style", "sp_folder_notes", "Visual Style Notes", 0, 1, "note", "draft",
                             std::nullopt, std::nullopt, std::nullopt, false};
  return writeSampleDocument(writer, projectId, time, notes, kStyleNotes);
}

}  // namespace tellwick::samples
