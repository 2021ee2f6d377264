// "Tides of Being": the poetry sample, its front matter, three parts of
// poems, acknowledgments, craft notes and its demo page.

#include <map>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "features/documents/domain/usecases/document_serialization.h"
#include "features/samples/data/sample_writers.h"
#include "platform/json/json.h"
#include "features/samples/data/seed_ids.h"
#include "features/samples/data/writing_samples.h"

namespace tellwick::samples {

namespace {

// Seeds a poetry collection: its folders, its documents with their text, and a page layout that
// shows one of the poems. Texts are kept by seed key, and the documents name the same keys, so a
// key ties a row to its words. Poems take a separate path that restores their line breaks before
// they are stored, while the other documents are handed over as Markdown. The folders are written
// first, then the documents, and the layout comes last because it needs node ids read back from a
// stored poem. The first write or read that fails ends the run and its error is returned.
const std::map<std::string, const char*>& poetryTexts() {
  // A poem has to start with its "# " title, then a blank line, then stanzas separated by blank
  // lines, because poemContent finds the stanzas by those breaks. The literals must also reach the
  // program as UTF-8, since poemContent decodes them that way.
  static const std::map<std::string, const char*> texts = {
      {"po_title_page", "# Tides of Being\n\nPoems by Sample Poet"},
      {"po_dedication", "For everyone who has stood at the edge of the water\nand waited for it to answer."},
      {"po_epigraph", "*\"The sea, once it casts its spell, holds one in its net of wonder forever.\"*\n\n— a diver's saying"},
      {"po_poem_low_tide", R"md(# Low Tide

The water leaves
the way a guest leaves,
a little at a time,
apologising.

What it forgets
is ours for an hour:
the crab's blue armour,
a bottle's green throat.

We walk out
on the sea's floor
as if we had been invited,
and we have not.)md"},
      {"po_poem_salt_memory", R"md(# Salt Memory

My grandmother's hands
smelled of *brine and bread*,
of the morning she rose
before the boats did.

I carry her salt
the way the wind does,
into rooms
that have never seen the sea.)md"},
      {"po_poem_breakwater", R"md(# The Breakwater

Stone on stone,
the old men built it
to argue with the waves.

Every winter the waves
make their reply.
Every spring the old men
answer back.)md"},
      {"po_poem_abyssal", R"md(# Abyssal

Below the last light
there is a country
with no word for morning.

Its people carry
their own small lanterns
and ask nothing
of the sun.

I think of them
when I cannot sleep,
how they have made
a home of the dark.)md"},
      {"po_poem_bioluminescence", R"md(# Bioluminescence

Drag your hand through the black bay
and it *catches fire*,
a green that belongs to nothing
we have a name for.

Even the smallest life
keeps a little light
for the night
it is needed.)md"},
      {"po_poem_landfall", R"md(# Landfall

After so long on the water
the ground is a rumour
my legs do not believe.

The harbour holds still
while I sway,
a boat in the shape
of a woman, coming home.)md"},
      {"po_poem_what_ocean_keeps", R"md(# What the Ocean Keeps

It keeps the ships,
the rings, the names
we shouted into the wind.

It keeps the light
of every evening
it has ever swallowed.

And it keeps us, too,
a little,
in the salt of our blood,
in the tide of our breathing.)md"},
      {"po_acknowledgments", R"md(Grateful acknowledgment is made to the editors of *The Harbour Review*, where "Low Tide" first appeared, and of *Tidewater Quarterly*, which published "Salt Memory".

"Abyssal" was first read aloud at the *Coastline Poetry Festival*, whose audience was kinder than it needed to be.

Thank you to my workshop, to the keepers of the public library, and to the sea, which never once asked to be written about.)md"},
      {"po_note_craft", R"md(# Craft Notes

## Collection Arc

- Part I stands at the shoreline: memory and inheritance
- Part II goes under: fear, wonder and the dark
- Part III returns: homecoming and what stays

## Recurring Images

- Salt as memory carried in the body
- Light kept in darkness
- Hands: working, holding, trailing in water

## Revision Targets

- "The Breakwater": the last stanza still explains too much
- "Bioluminescence": find a stronger final line
- Check the line breaks of "Landfall" aloud

## Submission Tracker

- "Low Tide": accepted, The Harbour Review
- "Salt Memory": accepted, Tidewater Quarterly
- "What the Ocean Keeps": submitted, two journals
- "Abyssal": not yet sent)md"},
  };
  return texts;
}

// Gives an empty text for a key that is not in the table. The three part folders rely on this:
// "po_section1" has no entry, so its row is written with empty Markdown. The key must not be null,
// because the lookup builds a std::string from it.
const char* textOf(const char* key) {
  auto found = poetryTexts().find(key);
  return found == poetryTexts().end() ? "" : found->second;
}

// Builds a small JSON object, so "part" becomes {"sectionType":"part"}. The value is inserted
// without escaping, so it must not contain a quote, a backslash or a control character. The
// callers here pass plain literals.
std::string section(const char* type) { return std::string(R"({"sectionType":")") + type + "\"}"; }

// A poem's content with each stanza's lines kept as lines: Markdown joins a
// paragraph's lines with spaces, which would set the stanza as prose, so the
// space where each line ended becomes a line break. The stanzas' plain text
// is the Markdown's less its "*" marks, so the lines' lengths give the places.
std::string poemContent(const char* markdown) {
  const QString source = QString::fromUtf8(markdown);
  // The false argument makes a parse failure give a discarded value instead of throwing. Such a
  // value is neither an array nor an object, so it ends in the fallback below.
  Json content = Json::parse(editor::DocumentSerializer::fromMarkdown(source), nullptr, false);
  // Accepts two shapes: a bare array of nodes, or an object holding them under "nodes". The
  // pointer refers into the parsed content, so edits made through it appear when the whole content
  // is dumped at the end.
  Json* nodes = content.is_array() ? &content : content.is_object() && content.contains("nodes") ? &content["nodes"] : nullptr;
  // With no node list to edit, the converter's own output is returned, so the poem keeps its words
  // but its line breaks are not restored.
  if (!nodes) return editor::DocumentSerializer::fromMarkdown(source);
  QStringList stanzas;
  for (const QString& block : source.split(QStringLiteral("\n\n"))) {
    // The title block is left out because it should not be paired with a paragraph node. The test
    // covers the whole block, so a title followed by a single line break would take the first
    // stanza out with it, and the later stanzas would be matched to the wrong paragraphs.
    if (!block.trimmed().isEmpty() && !block.startsWith(QLatin1Char('#'))) stanzas << block;
  }
  // Stanzas and paragraphs are paired by position: the first stanza goes with the first paragraph
  // node, and so on. This holds as long as the converter makes one paragraph for each stanza.
  int next = 0;
  for (Json& node : *nodes) {
    // Headings and other nodes are passed over without using up a stanza, which keeps the pairing
    // in step. Once the stanzas run out, the remaining paragraphs are left as they are.
    if (!node.is_object() || node.value("type", std::string()) != "paragraph" || next >= stanzas.size()) continue;
    // The index moves on before the text is checked, so a paragraph without usable text still uses
    // up its own stanza and the next one is not shifted.
    const QStringList lines = stanzas[next++].split(QLatin1Char('\n'));
    Json* text = node.contains("text") && node["text"].is_object() ? &node["text"]["text"] : nullptr;
    if (!text || !text->is_string()) continue;
    QString joined = QString::fromStdString(text->get<std::string>());
    qsizetype at = 0;
    // The loop stops before the last line, since no break follows it. In "Low Tide" the first line
    // has 16 characters, so the space at index 16 becomes a break. Counting resumes at 17, and the
    // second line's 23 characters lead to the space at index 40.
    for (int i = 0; i + 1 < lines.size(); ++i) {
      // The marks must be taken out before counting because they are absent from the node's text.
      // In "Salt Memory", "smelled of *brine and bread*," counts as 27 and not 29, which puts the
      // break at index 50; with the marks counted, the position would be 52, inside the word "of".
      // Other Markdown syntax is not allowed for, so a poem that used links or code marks would
      // throw the count off. The line is copied first because remove changes the string it is
      // called on.
      at += QString(lines[i]).remove(QLatin1Char('*')).trimmed().size();
      // The range and space checks mean that a wrong count leaves the character alone instead of
      // overwriting a letter. One character replaces another, so the text's length and the later
      // positions do not move.
      if (at < joined.size() && joined.at(at) == QLatin1Char(' ')) joined[at] = QLatin1Char('\n');
      // Steps over the separator itself, whether or not it was replaced, so that the next line's
      // length is added from that line's first character.
      ++at;
    }
    *text = joined.toStdString();
  }
  return dumpJson(content);
}

}  // namespace

// Each write receives the same time value. On a failure the function returns at once and does not
// undo the rows written before it, so any rollback is up to the caller.
Result<void, DatabaseError> createPoetryContent(const SeedWriter& writer, const std::string& projectId,
                                                const std::string& /*userId*/, const DateTime& time) {
  // Both root folders are written before the documents that name them as parents.
  if (auto done = writeRootFolder(writer, projectId, time, "po_folder_manuscript", "Manuscript", 0, "manuscript");
      !done) {
    return done;
  }
  if (auto done = writeRootFolder(writer, projectId, time, "po_folder_notes", "Notes", 1, "notes"); !done) return done;
  // The documents directly under the manuscript folder share this key, which must match the key
  // the folder was written with above.
  const char* m = "po_folder_manuscript";
  // The order of the list is the order of writing, and each part stands before the poems that name
  // it as parent. The first number counts siblings and starts again under each parent: the top
  // level runs from 0 to 6, with the parts at 3, 4 and 5, while the poems in a part start at 0.
  // The second number is 1 directly under the folder and 2 inside a part. A new poem therefore
  // goes after its part and takes that part's next free number.
  const std::vector<SampleDocument> manuscript = {
      {"po_title_page", m, "Title Page", 0, 1, "chapter", "final", section("titlePage"), std::nullopt, std::nullopt},
      {"po_dedication", m, "Dedication", 1, 1, "chapter", "final", section("dedication"), std::nullopt, std::nullopt},
      {"po_epigraph", m, "Epigraph", 2, 1, "chapter", "final", section("epigraph"), std::nullopt, std::nullopt},
      {"po_section1", m, "I. Shoreline", 3, 1, "folder", "draft", section("part"), std::nullopt, std::nullopt},
      {"po_poem_low_tide", "po_section1", "Low Tide", 0, 2, "chapter", "final", std::nullopt, std::nullopt,
       std::nullopt},
      {"po_poem_salt_memory", "po_section1", "Salt Memory", 1, 2, "chapter", "revised", std::nullopt, std::nullopt,
       std::nullopt},
      {"po_poem_breakwater", "po_section1", "The Breakwater", 2, 2, "chapter", "draft", std::nullopt, std::nullopt,
       std::nullopt},
      {"po_section2", m, "II. Deep Water", 4, 1, "folder", "draft", section("part"), std::nullopt, std::nullopt},
      {"po_poem_abyssal", "po_section2", "Abyssal", 0, 2, "chapter", "final", std::nullopt, std::nullopt,
       std::nullopt},
      {"po_poem_bioluminescence", "po_section2", "Bioluminescence", 1, 2, "chapter", "draft", std::nullopt,
       std::nullopt, std::nullopt},
      {"po_section3", m, "III. Return", 5, 1, "folder", "draft", section("part"), std::nullopt, std::nullopt},
      {"po_poem_landfall", "po_section3", "Landfall", 0, 2, "chapter", "revised", std::nullopt, std::nullopt,
       std::nullopt},
      {"po_poem_what_ocean_keeps", "po_section3", "What the Ocean Keeps", 1, 2, "chapter", "final", std::nullopt,
       std::nullopt, std::nullopt},
      {"po_acknowledgments", m, "Acknowledgments", 6, 1, "chapter", "draft", section("acknowledgments"),
       std::nullopt, std::nullopt},
  };
  for (const SampleDocument& d : manuscript) {
    // The key's prefix decides the path, so a new poem must start with "po_poem_" to have its line
    // breaks restored. "po_section1" and "po_epigraph" lack the prefix and go through the Markdown
    // writer.
    const bool poem = std::string_view(d.key).starts_with("po_poem_");
    if (auto done = poem ? writeSampleDocumentContent(writer, projectId, time, d, poemContent(textOf(d.key)))
                         : writeSampleDocument(writer, projectId, time, d, textOf(d.key));
        !done) {
      return done;
    }
  }
  // This note hangs under the second root folder, so its numbers start again at 0 and 1,
  // independent of the manuscript's.
  const SampleDocument craft{"po_note_craft", "po_folder_notes", "Craft Notes", 0, 1, "note", "revised",
                             std::nullopt, std::nullopt, std::nullopt, false};
  if (auto done = writeSampleDocument(writer, projectId, time, craft, textOf(craft.key)); !done) return done;

  // The demo page: "Low Tide" from its first node to its last.
  auto content = writer.storedContent("po_poem_low_tide");
  // The poem is read back after it was written because the frame below refers to its nodes by id,
  // and those ids are taken from the stored content. A failed read is passed on as this function's
  // error.
  if (!content) return fail(content.error());
  const std::vector<std::string> nodes = extractAllNodeIds(content.value());
  // A poem without nodes gives the frame nothing to begin or end with, and front and back on an
  // empty vector are undefined. The function then finishes with success, leaving the documents in
  // place and no demo page.
  if (nodes.empty()) return {};
  // The poem's key and its first node's id both go into the page, so they have to come from the
  // same document as the content read above.
  const SeedLayoutPage page{"po_layout_low_tide", "po_poem_low_tide", projectId, 1, 360, 576, "po_poem_low_tide",
                            nodes.front()};
  // The page is written before the frame, which names it by the key "po_layout_low_tide".
  if (auto done = upsertLayoutPage(writer, page, time); !done) return done;
  // The frame's content names the poem by the id derived from its seed key, together with its
  // first and last nodes, so the range covers the title as well as the stanzas. If the poem had a
  // single node, front and back would be the same id.
  const SeedLayoutElement frame{"po_elem_low_tide_text",
                                "po_layout_low_tide",
                                projectId,
                                "flowContent",
                                72,
                                144,
                                216,
                                288,
                                0,
                                flowFrameContent(writer.ids.seedUuid(std::string("po_poem_low_tide")),
                                                 nodes.front(), nodes.back()),
                                std::nullopt,
                                std::int64_t{0}};
  // The result of this last write is the result of the whole function, so a failure here is
  // reported like the earlier ones.
  return upsertLayoutElement(writer, frame, time);
}

}  // namespace tellwick::samples
