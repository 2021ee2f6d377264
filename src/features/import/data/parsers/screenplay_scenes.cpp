/*
 * Cuts a flat list of script blocks into a tree of scenes and folders, and reads the title page
 * out of the same list. screenplayScenes walks the blocks once, gathering them in a group that its
 * close step turns into an item with document JSON, word count, notes and synopsis. The items land
 * in a flat list, each with a depth, and nest builds the folders from it at the end. That walk
 * passes over title-page blocks; applyTitlePage reads them separately into a preview.
 * wholeScriptScene makes no cut and keeps a text as one scene.
 */
#include "features/import/data/parsers/screenplay_scenes.h"

#include <QStringList>
#include <algorithm>

#include "features/import/data/parsers/import_text.h"
#include "platform/json/json.h"

namespace tellwick::importing {

namespace {

using exporting::ExportBlock;
using exporting::ExportBlockType;
using exporting::InlineSpan;

// Cut material (a Fountain boneyard) goes to the scene's notes, never into its text.
bool givesNoNode(ExportBlockType type) {
  return type == ExportBlockType::blankLine || type == ExportBlockType::dualDialogueStart ||
         type == ExportBlockType::dualDialogueEnd || type == ExportBlockType::inlineNote ||
         type == ExportBlockType::tocMarker;
}

// A synopsis travels as an inlineNote block whose metadata says so. The type is checked before the
// read because get<bool> throws on a value that is no boolean.
bool isSynopsis(const ExportBlock& block) {
  if (block.type != ExportBlockType::inlineNote || !block.metadata.is_object()) return false;
  const auto it = block.metadata.find("synopsis");
  return it != block.metadata.end() && it->is_boolean() && it->get<bool>();
}

// A section's depth (a Fountain "#" line); none for any other block.
std::optional<int> sectionDepth(const ExportBlock& block) {
  if (block.type != ExportBlockType::tocMarker || !block.metadata.is_object()) return std::nullopt;
  const auto it = block.metadata.find("sectionDepth");
  if (it == block.metadata.end() || !it->is_number_integer()) return std::nullopt;
  // Clamped to 1 because a section's folder is placed at depth - 1 and nest starts at 0: an item
  // with a negative depth would stop nest and lose everything after it.
  return std::max(1, it->get<int>());
}

struct Placed {
  int depth;  // 0 at the top; a section's scenes one deeper than it
  DetectedChapter item;
};

// Nests the flat list by depth; a section holding exactly one scene and
// nothing else becomes that scene, titled by the section.
std::vector<DetectedChapter> nest(const std::vector<Placed>& flat, std::size_t& at, int depth) {
  std::vector<DetectedChapter> out;
  while (at < flat.size() && flat[at].depth >= depth) {
    DetectedChapter item = flat[at].item;
    ++at;
    if (item.type == DetectedChapterType::folder) {
      item.children = nest(flat, at, flat[at - 1].depth + 1);
      // Children are nested before this test, so the collapse works from the inside out: a section
      // holding only a subsection with one scene ends as that scene, under the outer section's
      // title. An "Opening" has the type chapter and so keeps its folder.
      if (item.children.size() == 1 && item.children[0].type == DetectedChapterType::scene &&
          item.children[0].children.empty()) {
        // Moved into a local first, because the scene lives inside item.children and assigning it
        // straight to item would overwrite its own source.
        DetectedChapter scene = std::move(item.children[0]);
        scene.title = item.title;
        if (!scene.synopsis) scene.synopsis = item.synopsis;
        item = std::move(scene);
      }
    }
    out.push_back(std::move(item));
  }
  return out;
}

// A missing key and a value that is no string both give none; an empty string counts as present,
// so callers that mind must test for it.
std::optional<QString> metadataText(const Json& metadata, const char* key) {
  const auto it = metadata.find(key);
  if (it == metadata.end() || !it->is_string()) return std::nullopt;
  return toQString(it->get_ref<const std::string&>());
}

// "text" takes two shapes: a plain string when the block has no spans, else an object with the
// string under "text" and the ranges under "spans".
Json nodeOf(const ExportBlock& block, bool dualCue) {
  Json node = Json::object();
  node["type"] = "paragraph";
  Json metadata = Json::object();
  metadata["exportBlockType"] = exporting::exportBlockTypeName(block.type).toStdString();
  if (block.characterName) metadata["characterName"] = importJsonString(*block.characterName);
  node["metadata"] = std::move(metadata);
  // The second speaker of a pair: the compile sets the two side by side.
  if (dualCue) node["isDualDialogue"] = true;
  if (block.spans.empty()) {
    node["text"] = importJsonString(block.text);
    return node;
  }
  Json spans = Json::array();
  for (const InlineSpan& span : block.spans) {
    Json one = Json::object();
    one["start"] = span.start;
    // The block's span end is exclusive and the document's inclusive: a span from 0 to 5 is
    // written as start 0, end 4.
    one["end"] = span.end - 1;  // the last character it covers
    one["attribution"] = Json{{"type", exporting::inlineStyleName(span.style).toStdString()}};
    spans.push_back(std::move(one));
  }
  Json text = Json::object();
  text["text"] = importJsonString(block.text);
  text["spans"] = std::move(spans);
  node["text"] = std::move(text);
  return node;
}

int sceneWordCount(const std::vector<ExportBlock>& blocks) {
  QString joined;
  bool first = true;
  for (const ExportBlock& block : blocks) {
    if (block.type == ExportBlockType::blankLine || block.type == ExportBlockType::pageBreak ||
        block.type == ExportBlockType::inlineNote) {
      continue;
    }
    if (!first) joined += QLatin1Char('\n');
    // Blocks are joined by a line break so that the last word of one and the first of the next
    // don't run together and count as one.
    joined += block.text;
    first = false;
  }
  return importWordCount(joined);
}


}  // namespace

QString noSceneHeadingsWarning() {
  return QStringLiteral("No scene headings detected \u2014 entire file imported as one scene.");
}

QString screenplaySceneJson(const std::vector<ExportBlock>& blocks) {
  // Made an array from the start, so a group without nodes is written as [] and not as null.
  Json nodes = Json::array();
  bool inPair = false;
  for (const ExportBlock& block : blocks) {
    // The markers are read before the givesNoNode test, which would otherwise skip them unseen.
    // The first characterName after a start marker gets the flag, and clearing inPair leaves later
    // cues unflagged.
    if (block.type == ExportBlockType::dualDialogueStart) inPair = true;
    if (block.type == ExportBlockType::dualDialogueEnd) inPair = false;
    if (givesNoNode(block.type)) continue;
    const bool dualCue = inPair && block.type == ExportBlockType::characterName;
    if (dualCue) inPair = false;
    nodes.push_back(nodeOf(block, dualCue));
  }
  Json document = Json::object();
  document["version"] = 1;
  document["nodes"] = std::move(nodes);
  return dumpJsonString(document);
}

std::vector<DetectedChapter> screenplayScenes(const std::vector<ExportBlock>& blocks, const SceneCutOptions& options) {
  // Text before the first heading ("FADE IN:") is kept, as no scene.
  bool opening = hasSceneHeading(blocks);
  std::vector<Placed> placed;
  int scenes = 0;
  // Numbers the ids of folders and scenes alike, while `scenes` counts scenes only.
  int items = 0;
  int sceneDepth = 0;
  QString pendingTitle;
  std::vector<ExportBlock> group;
  // Ends the current group and places it as an item. An empty pendingTitle means no titled heading
  // has opened it. A group holding nothing but cut notes still becomes an item, which keeps the
  // notes.
  const auto close = [&] {
    const bool onlyBlank = std::all_of(group.begin(), group.end(), [](const ExportBlock& b) {
      return b.type == ExportBlockType::blankLine;
    });
    // all_of is true for an empty group, so two sections in a row leave no empty scene between
    // them. Returning before `opening` is reset lets text that follows a leading section still
    // become the "Opening".
    if (pendingTitle.isEmpty() && onlyBlank) {
      group.clear();
      return;
    }
    DetectedChapter chapter;
    chapter.id = options.idPrefix + QString::number(items++);
    chapter.content = screenplaySceneJson(group);
    if (opening && pendingTitle.isEmpty()) {
      chapter.title = QStringLiteral("Opening");
      chapter.type = DetectedChapterType::chapter;
      chapter.sectionType = QStringLiteral("asIs");
    } else {
      // Titled scenes are counted too, so untitled text under a section after two headed scenes is
      // called "Scene 3".
      const int n = scenes++;
      chapter.title = pendingTitle.isEmpty() ? QStringLiteral("Scene %1").arg(n + 1) : pendingTitle;
      chapter.type = DetectedChapterType::scene;
      chapter.sectionType = QStringLiteral("scene");
    }
    opening = false;
    chapter.wordCount = sceneWordCount(group);
    QStringList cut;
    QStringList synopsis;
    for (const ExportBlock& b : group) {
      if (b.type != ExportBlockType::inlineNote || b.text.isEmpty()) continue;
      (isSynopsis(b) ? synopsis : cut) << b.text;
    }
    if (!cut.isEmpty()) chapter.importNotes = cut.join(QStringLiteral("\n\n"));
    if (!synopsis.isEmpty()) chapter.synopsis = synopsis.join(QLatin1Char('\n'));
    placed.push_back({sceneDepth, std::move(chapter)});
    pendingTitle.clear();
    group.clear();
  };
  for (const ExportBlock& block : blocks) {
    if (block.type == ExportBlockType::titlePage) continue;
    if (block.type == ExportBlockType::blankLine && group.empty()) continue;
    if (const auto depth = sectionDepth(block)) {
      // The scene before the section must be placed first, while sceneDepth still holds the old
      // depth. For a "##" section the folder then goes to depth 1 and its scenes to depth 2.
      close();
      DetectedChapter folder;
      folder.id = options.idPrefix + QString::number(items++);
      folder.title = block.text.isEmpty() ? QStringLiteral("Section") : block.text;
      folder.type = DetectedChapterType::folder;
      folder.level = *depth;
      placed.push_back({*depth - 1, std::move(folder)});
      sceneDepth = *depth;
      continue;
    }
    // A synopsis right under a section sums up the section.
    if (isSynopsis(block) && pendingTitle.isEmpty() && !placed.empty() &&
        placed.back().item.type == DetectedChapterType::folder &&
        std::all_of(group.begin(), group.end(), [](const ExportBlock& b) { return b.type == ExportBlockType::blankLine; })) {
      // Several synopsis lines in a row add up, one per line. Once other blocks have begun a
      // group, a synopsis goes into it and close gives it to that scene.
      std::optional<QString>& synopsis = placed.back().item.synopsis;
      synopsis = synopsis ? *synopsis + QLatin1Char('\n') + block.text : block.text;
      continue;
    }
    if (block.type != ExportBlockType::sceneHeading) {
      group.push_back(block);
      continue;
    }
    // Must run before pendingTitle changes, since close titles the previous scene from it.
    close();
    // Needed when the heading comes first: close then returned early and left the flag set, and a
    // heading with empty text would be taken for the "Opening".
    opening = false;
    pendingTitle = block.text;
    if (options.sceneNumberInTitle) {
      if (const auto number = metadataText(block.metadata, "sceneNumber"); number && !number->isEmpty()) {
        pendingTitle = *number + QStringLiteral(". ") + pendingTitle;
      }
    }
    // The heading stays the scene's first line as well as its title, so the
    // compiled script still has it.
    group.clear();
    group.push_back(block);
  }
  // No heading or section follows the last scene, so it is placed here.
  close();
  std::size_t at = 0;
  return nest(placed, at, 0);
}

ImportMetadata screenplayTitlePage(const std::vector<ExportBlock>& blocks) {
  ImportMetadata metadata;
  const auto page = std::find_if(blocks.begin(), blocks.end(),
                                 [](const ExportBlock& b) { return b.type == ExportBlockType::titlePage; });
  if (page == blocks.end()) return metadata;
  metadata.title = metadataText(page->metadata, "title");
  metadata.author = metadataText(page->metadata, "author");
  return metadata;
}

std::optional<QString> titlePageFieldOfKey(const QString& key) {
  static const std::vector<std::pair<QLatin1String, QLatin1String>> keys = {
      {QLatin1String("title"), QLatin1String("title")},
      {QLatin1String("credit"), QLatin1String("creditLine")},
      {QLatin1String("author"), QLatin1String("authors")},
      {QLatin1String("authors"), QLatin1String("authors")},
      {QLatin1String("written by"), QLatin1String("authors")},
      {QLatin1String("source"), QLatin1String("sourceMaterial")},
      {QLatin1String("based on"), QLatin1String("sourceMaterial")},
      {QLatin1String("draft date"), QLatin1String("draftDate")},
      {QLatin1String("draft"), QLatin1String("draftDate")},
      {QLatin1String("date"), QLatin1String("draftDate")},
      {QLatin1String("contact"), QLatin1String("contactInfo")},
      {QLatin1String("copyright"), QLatin1String("copyrightNotice")},
      // The script writers write the agent's lines as "Notes" and the
      // registration as "Revision"; reading them back the same way keeps a
      // round trip whole.
      {QLatin1String("notes"), QLatin1String("agentInfo")},
      {QLatin1String("revision"), QLatin1String("wgaRegistration")},
      {QLatin1String("wga"), QLatin1String("wgaRegistration")},
  };
  // The match is on the whole key: " Written By " becomes "written by" and gives "authors", while
  // a longer key that merely contains it gives none.
  const QString lower = key.trimmed().toLower();
  for (const auto& [source, field] : keys) {
    if (lower == source) return QString(field);
  }
  return std::nullopt;
}

TitlePageFields screenplayTitlePageFields(const std::vector<ExportBlock>& blocks) {
  TitlePageFields out;
  const auto page = std::find_if(blocks.begin(), blocks.end(),
                                 [](const ExportBlock& b) { return b.type == ExportBlockType::titlePage; });
  if (page == blocks.end()) return out;
  // "entries" is a list of [key, value] pairs, which keeps the source order and repeated keys; an
  // item of another shape is skipped.
  const Json* entries = jsonFind(page->metadata, "entries");
  if (!entries || !entries->is_array()) return out;
  for (const Json& entry : *entries) {
    if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string() || !entry[1].is_string()) continue;
    const QString key = toQString(entry[0].get_ref<const std::string&>());
    const QString value = toQString(entry[1].get_ref<const std::string&>());
    // Tested before the key is looked up, so an unknown key without a value is not reported
    // either.
    if (value.trimmed().isEmpty()) continue;
    const std::optional<QString> field = titlePageFieldOfKey(key);
    if (!field) {
      if (!out.unknown.contains(key)) out.unknown << key;
      continue;
    }
    // A field given twice keeps its last value, in the place of its first.
    const auto same = std::find_if(out.fields.begin(), out.fields.end(), [&](const auto& f) { return f.first == *field; });
    // Different keys can meet in one field: Author "A", Title "T", Authors "B" gives authors "B"
    // first, then title "T".
    if (same != out.fields.end()) same->second = value;
    else out.fields.emplace_back(*field, value);
  }
  return out;
}

void applyTitlePage(const std::vector<ExportBlock>& blocks, ImportPreview& preview) {
  preview.metadata = screenplayTitlePage(blocks);
  TitlePageFields page = screenplayTitlePageFields(blocks);
  // Without a recognised field the preview's titlePage stays as it was, whereas its metadata is
  // replaced in every case.
  if (!page.fields.empty()) preview.titlePage = std::move(page.fields);
  if (!page.unknown.isEmpty()) {
    preview.warnings.push_back(
        {ImportWarningLevel::info,
         QStringLiteral("Title page entries not brought in (no matching field): %1").arg(page.unknown.join(QStringLiteral(", ")))});
  }
}

bool hasSceneHeading(const std::vector<ExportBlock>& blocks) {
  return std::any_of(blocks.begin(), blocks.end(),
                     [](const ExportBlock& b) { return b.type == ExportBlockType::sceneHeading; });
}

DetectedChapter wholeScriptScene(const QString& id, const QString& fileName, QString content) {
  DetectedChapter whole;
  whole.id = id;
  whole.title = titleFromFileName(fileName);
  // Counted before the next line moves `content` away.
  whole.wordCount = importWordCount(content);
  whole.content = std::move(content);
  whole.type = DetectedChapterType::scene;
  return whole;
}

}  // namespace tellwick::importing
