// "The Last Lighthouse": the binder of the novel sample, then its demo pages.

#include "features/samples/data/novel_sample.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "features/samples/data/sample_writers.h"
#include "features/samples/data/seed_ids.h"
#include "features/samples/data/writing_samples.h"
#include "platform/json/json.h"

namespace tellwick::samples {

namespace {


// The manuscript in binder order (parents before their children).
const std::vector<SampleDocument>& manuscript() {
  // Two numbers follow each title. The first counts from 0 among rows with the same parent, so
  // Part Two runs from 0 to 3 with the beat at 1. The second is the depth: 1 directly in the
  // Manuscript folder, 2 inside a part, 3 for the scene under Chapter 7. A row's place in the
  // vector matters too, because createNovelContent writes by index: 0 to 2, 3 to 18 and 19 to 20.
  // Adding or removing a row means adjusting those ranges.
  static const std::vector<SampleDocument> seeds = {
      {"novel_title_page", "novel_folder_manuscript", "Title Page", 0, 1, "chapter", "final",
       R"({"sectionType":"titlePage"})", std::nullopt, std::nullopt},
      {"novel_dedication", "novel_folder_manuscript", "Dedication", 1, 1, "chapter", "final",
       R"({"sectionType":"dedication"})", std::nullopt, std::nullopt},
      {"novel_epigraph", "novel_folder_manuscript", "Epigraph", 2, 1, "chapter", "final",
       R"({"sectionType":"epigraph"})", std::nullopt, std::nullopt},
      {"novel_prologue", "novel_folder_manuscript", "Prologue: The Light at Age Twelve", 3, 1, "chapter", "final",
       R"({"sectionType":"prologue"})",
       "The narrator remembers climbing the lighthouse with its keeper at twelve, and the night the light went dark.",
       std::nullopt},
      {"novel_part1", "novel_folder_manuscript", "Part One: The Return", 4, 1, "folder", "draft",
       R"({"sectionType":"part"})", std::nullopt, std::nullopt},
      {"novel_ch1", "novel_part1", "Chapter 1: Coming Home", 0, 2, "chapter", "revised", std::nullopt,
       "Elena drives back into Falmere after thirty-two years and takes a room at the Beacon Inn instead of going "
       "home.",
       3500},
      {"novel_ch2", "novel_part1", "Chapter 2: Old Faces", 1, 2, "chapter", "draft", std::nullopt,
       "Declan tells Elena about a break-in at the lighthouse while she avoids her father.", 4000},
      {"novel_ch3", "novel_part1", "Chapter 3: The Historian", 2, 2, "chapter", "draft", std::nullopt,
       "Nadia shows Elena the Historical Society's missing records and the sealed council minutes.", std::nullopt},
      {"novel_part2", "novel_folder_manuscript", "Part Two: The Investigation", 5, 1, "folder", "draft",
       R"({"sectionType":"part"})", std::nullopt, std::nullopt},
      {"novel_ch4", "novel_part2", "Chapter 4: Rose's Story", 0, 2, "chapter", "draft", std::nullopt,
       "Rose's memories of her father challenge the official story and point Elena toward James.", std::nullopt},
      {"novel_beat_turning", "novel_part2", "The Turning Point", 1, 2, "beat", "draft", std::nullopt,
       "The midpoint: the investigation turns personal.", std::nullopt, false},
      {"novel_ch5", "novel_part2", "Chapter 5: Paper Trails", 2, 2, "chapter", "draft", std::nullopt,
       "Nadia uncovers Thomas's access to the sealed records, and Elena confronts him at Town Hall.", std::nullopt},
      {"novel_ch6", "novel_part2", "Chapter 6: The Harbor Secret", 3, 2, "chapter", "draft", std::nullopt,
       "Declan reveals that James took his boat to the lighthouse on the night Arthur vanished.", std::nullopt},
      {"novel_part3", "novel_folder_manuscript", "Part Three: The Truth", 6, 1, "folder", "draft",
       R"({"sectionType":"part"})", std::nullopt, std::nullopt},
      {"novel_ch7", "novel_part3", "Chapter 7: The Keeper's Cottage", 0, 2, "chapter", "draft", std::nullopt,
       "Elena, Rose and Nadia find Arthur's hidden room and his last ledger: the novel's central revelation.",
       std::nullopt},
      {"novel_scene_hidden_room", "novel_ch7", "The Hidden Room", 0, 3, "scene", "draft", std::nullopt,
       "Elena and Nadia read the keeper's ledgers by torchlight and see who profited from the smuggling.",
       std::nullopt},
      {"novel_ch8", "novel_part3", "Chapter 8: Confrontation", 1, 2, "chapter", "draft", std::nullopt,
       "Elena puts the evidence before a public council meeting, and James stands up.", std::nullopt},
      {"novel_ch9", "novel_part3", "Chapter 9: The Last Light", 2, 2, "chapter", "draft", std::nullopt,
       "Elena and James climb the lighthouse together; he tells the truth and they are reconciled.", std::nullopt},
      {"novel_epilogue", "novel_folder_manuscript", "Epilogue: One Year Later", 7, 1, "chapter", "draft",
       R"({"sectionType":"epilogue","formatInclusion":"all"})", std::nullopt, std::nullopt},
      {"novel_acknowledgments", "novel_folder_manuscript", "Acknowledgments", 8, 1, "chapter", "draft",
       R"({"sectionType":"acknowledgments"})", std::nullopt, std::nullopt},
      {"novel_about_author", "novel_folder_manuscript", "About the Author", 9, 1, "chapter", "draft",
       R"({"sectionType":"aboutAuthor","formatInclusion":"ebookOnly"})", std::nullopt, std::nullopt},
  };
  // The vector is built on the first call and lives until the program ends, so callers can keep
  // the reference and need no copy.
  return seeds;
}

// A top-level binder folder. Documents name its key as their parent, so a key changed here must
// also change in manuscript() or writeNotes().
struct FolderSeed {
  const char* key;
  const char* title;
  int sortOrder;
  const char* folderType;
};

// Documents written from here go into Manuscript and Notes; the other three folders are created
// without any.
const FolderSeed kRootFolders[] = {
    {"novel_folder_manuscript", "Manuscript", 0, "manuscript"},
    {"novel_folder_characters", "Characters", 1, "characters"},
    {"novel_folder_locations", "Locations", 2, "locations"},
    {"novel_folder_notes", "Notes", 3, "notes"},
    {"novel_folder_research", "Research", 4, "research"},
};

// Joins a row with its text, looked up by the same key. A key without text yields an empty string
// rather than an error, so a misspelt key shows up as a blank document.
Result<void, DatabaseError> writeDocument(const SeedWriter& writer, const std::string& projectId,
                                          const DateTime& time, const SampleDocument& d) {
  return writeSampleDocument(writer, projectId, time, d, novel::documentMarkdown(d.key));
}

// Writes the half-open range from..to, so 0, 3 covers rows 0, 1 and 2. Both ends must lie within
// the 21 rows of manuscript(), since the index goes straight into the vector.
Result<void, DatabaseError> writeManuscript(const SeedWriter& writer, const std::string& projectId,
                                            const DateTime& time, int from, int to) {
  const auto& seeds = manuscript();
  for (int i = from; i < to; ++i) {
    // The first failure ends the loop and its error goes to the caller. Rows before it have
    // already been handed to the writer and are not taken back here.
    if (auto done = writeDocument(writer, projectId, time, seeds[static_cast<std::size_t>(i)]); !done) return done;
  }
  return {};
}

Result<void, DatabaseError> writeNotes(const SeedWriter& writer, const std::string& projectId,
                                       const DateTime& time) {
  // Both rows spell out the last field as false, like The Turning Point in the manuscript; rows
  // that leave it out get SampleDocument's default.
  const SampleDocument notes[] = {
      {"novel_note_voices", "novel_folder_notes", "Character Voice Guide", 0, 1, "note", "revised", std::nullopt,
       std::nullopt, std::nullopt, false},
      {"novel_note_research", "novel_folder_notes", "Research: Lighthouse History", 1, 1, "note", "draft",
       std::nullopt, std::nullopt, std::nullopt, false},
  };
  for (const SampleDocument& d : notes) {
    if (auto done = writeDocument(writer, projectId, time, d); !done) return done;
  }
  return {};
}

// The novel's demo pages: the title page, the dedication and chapter 1 as
// hand-laid pages of 432 × 648 points, each anchored at its document's first
// node. A document without nodes skips only its own page.
Result<void, DatabaseError> writeDemoLayouts(const SeedWriter& writer, const std::string& projectId,
                                             const DateTime& time) {
  struct Page {
    const char* key;
    const char* document;
    std::int64_t number;
    // True for chapter 1 alone, where it does two jobs: the text frame may span several nodes, and
    // an image frame is added below it. The image's key and caption are fixed, so setting this on
    // a second page would use the key novel_elem_ch1_img twice.
    bool allNodes;
    const char* frame;
    double x, y, width, height;
  };
  // The title and dedication frames are centred on the page: 72 + 288 + 72 = 432 across and 216 +
  // 216 + 216 = 648 down for the title. Chapter 1's frame starts at the top margin and ends at
  // 432, which leaves room for the image.
  const Page pages[] = {
      {"novel_layout_title", "novel_title_page", 1, false, "novel_elem_title_text", 72, 216, 288, 216},
      {"novel_layout_dedication", "novel_dedication", 2, false, "novel_elem_ded_text", 108, 252, 216, 144},
      {"novel_layout_ch1", "novel_ch1", 1, true, "novel_elem_ch1_text", 72, 72, 288, 360},
  };
  for (const Page& p : pages) {
    // Node ids are read back from the stored content, not from the Markdown, so the document must
    // have been written before this runs.
    auto content = writer.storedContent(p.document);
    if (!content) return fail(content.error());
    std::vector<std::string> nodes;
    if (p.allNodes) {
      nodes = extractAllNodeIds(content.value());
    } else if (auto first = extractFirstNodeId(content.value())) {
      nodes.push_back(*first);
    }
    // Past this point nodes has at least one entry. Both nodes.front() and nodes.size() - 1 below
    // depend on it, as the subtraction would wrap around at zero.
    if (nodes.empty()) continue;
    // The page and element seeds are given keys, but the flow content needs the document's real
    // id, so it is worked out here.
    const std::string documentId = writer.ids.seedUuid(std::string(p.document));
    SeedLayoutPage page{p.key, p.document, projectId, p.number, 432, 648, p.document, nodes.front()};
    // The page goes in before its frames, which refer to it by p.key.
    if (auto done = upsertLayoutPage(writer, page, time); !done) return done;
    // Chapter 1's frame runs to its third node (its last when it has fewer).
    const std::string& end = p.allNodes ? nodes[std::min<std::size_t>(2, nodes.size() - 1)] : nodes.front();
    // With five nodes the frame ends at index min(2, 4) = 2, with two nodes at min(2, 1) = 1. On
    // the other two pages it starts and ends at the same node.
    SeedLayoutElement text{p.frame,  p.key,    projectId, "flowContent",
                           p.x,      p.y,      p.width,   p.height,
                           0,        flowFrameContent(documentId, nodes.front(), end),
                           std::nullopt, std::int64_t{0}};
    if (auto done = upsertLayoutElement(writer, text, time); !done) return done;
    if (p.allNodes) {
      Json style = Json::object();
      style["placeholder"] = true;
      style["caption"] = "Cape Sorrow Lighthouse, 1963";
      // The image starts at 450, 18 points under the text frame, and ends at 576, 72 points above
      // the page's bottom edge. It has a style but no flow content.
      SeedLayoutElement image{"novel_elem_ch1_img", p.key, projectId, "imageFrame", 108, 450, 216, 126, 1,
                              std::nullopt, dumpJson(style), std::nullopt};
      if (auto done = upsertLayoutElement(writer, image, time); !done) return done;
    }
  }
  return {};
}

}  // namespace

// Each step relies on earlier ones, and the first error stops the rest. Folders come first because
// the documents name them as parents. The user id is not used.
Result<void, DatabaseError> createNovelContent(const SeedWriter& writer, const std::string& projectId,
                                               const std::string& /*userId*/, const DateTime& time) {
  for (const FolderSeed& f : kRootFolders) {
    if (auto done = writeRootFolder(writer, projectId, time, f.key, f.title, f.sortOrder, f.folderType); !done)
      return done;
  }
  // One timeline event links to novel_ch1, so that reference is written before the chapter's own
  // row.
  if (auto done = novel::writeStoryBible(writer, projectId, time); !done) return done;
  // Front matter, the chapters from the prologue to the epilogue, back matter.
  if (auto done = writeManuscript(writer, projectId, time, 0, 3); !done) return done;
  // The three ranges must meet without a gap and end at the size of manuscript(). With a 22nd row
  // and these bounds unchanged, index 21 would be left out without an error.
  if (auto done = writeManuscript(writer, projectId, time, 3, 19); !done) return done;
  if (auto done = writeManuscript(writer, projectId, time, 19, 21); !done) return done;
  if (auto done = writeNotes(writer, projectId, time); !done) return done;
  // Last: the pages read the node ids of the content written above.
  return writeDemoLayouts(writer, projectId, time);
}

}  // namespace tellwick::samples
