/*
 * Reads stored editor nodes one at a time and gives the blocks that the export writers lay out.
 * serialize decodes the content and hands a JSON document to serializeDecoded, which runs
 * appendNodeBlocks over the nodes in order and then finishBlocks once over the joined list. For
 * each node, convertNode looks first for an explicit kind or a tabletop marker, then for a
 * dual_dialogue node, and only then goes by the node's type. The marker pass looks at the blocks
 * that follow a cue, so finishBlocks needs the whole list and not one node's share.
 */
#include "features/export/domain/serializers/document_to_blocks_serializer.h"

#include <QRegularExpression>
#include <array>
#include <cstdint>
#include <string_view>

#include "features/export/domain/serializers/serializer_text.h"
#include "features/projects/domain/services/stored_document_content.h"
#include "platform/json/json.h"
#include "platform/text/ecma_text.h"

namespace tellwick::exporting {

namespace {

using projects::StoredNodeFields;
using serializer::stripEntityRefs;
using serializer::valueAsText;

constexpr char kSerializerName[] = "DocumentToBlocksSerializer";

// Names are compared exactly, case included. Without a style the caller drops the span but keeps
// the text under it.
std::optional<InlineStyle> serializerStyleOf(const QString& attributionType) {
  if (attributionType == QLatin1String("bold")) return InlineStyle::bold;
  if (attributionType == QLatin1String("italic")) return InlineStyle::italic;
  if (attributionType == QLatin1String("underline")) return InlineStyle::underline;
  if (attributionType == QLatin1String("strikethrough")) return InlineStyle::strikethrough;
  if (attributionType == QLatin1String("annotation")) return InlineStyle::annotation;
  if (attributionType == QLatin1String("named_style")) return InlineStyle::namedStyle;
  return std::nullopt;  // links, entity references, footnote marks: no style
}

// The node's text and spans, markers replaced by their labels and the spans
// moved with them.
struct SerializerText {
  QString text;
  // Offsets into `text`; the end is the position after the last covered character.
  std::vector<InlineSpan> spans;
};

// The stored text is either a bare string, which has no spans, or an object with "text" and
// "spans". A missing text gives an empty result, and so does any other kind of value, which is
// also reported.
SerializerText serializerExtractText(const StoredNodeFields& node) {
  SerializerText out;
  const Json* text = node.present("text");
  if (!text) return out;
  if (text->is_string()) {
    out.text = toQString(text->get_ref<const std::string&>());
  } else if (text->is_object()) {
    out.text = node.textIn(*text, "text", QStringLiteral("text.text")).value_or(QString());
    if (const Json* spans = node.arrayIn(*text, "spans", QStringLiteral("text.spans"))) {
      for (std::size_t i = 0; i < spans->size(); ++i) {
        const Json& entry = (*spans)[i];
        // An entry that is not an object, or that has no attribution or no known style, is skipped
        // by itself; the rest of the list is still read.
        if (!entry.is_object()) continue;
        const QString path = QStringLiteral("text.spans[%1]").arg(i);
        const Json* attribution = node.objectIn(entry, "attribution", path + ".attribution");
        if (!attribution) continue;
        const auto type = node.textIn(*attribution, "type", path + ".attribution.type");
        const auto style = type ? serializerStyleOf(*type) : std::nullopt;
        if (!style) continue;
        InlineSpan span;
        span.start = static_cast<int>(node.integerIn(entry, "start", path + ".start").value_or(0));
        // The stored end is the last covered position, so one is added: a stored start of 0 and
        // end of 4 become 0 and 5, five characters. A missing end counts as 0 and gives 1.
        span.end = static_cast<int>(node.integerIn(entry, "end", path + ".end").value_or(0)) + 1;
        span.style = *style;
        if (*style == InlineStyle::namedStyle) {
          span.styleId = node.textIn(*attribution, "styleId", path + ".attribution.styleId");
        }
        out.spans.push_back(std::move(span));
      }
    }
  } else {
    node.warnWrongKind(QStringLiteral("text"), "a text");
  }
  // Has to run after the spans are read, because their stored offsets count the markers in full
  // and shift when a marker is replaced by its label.
  stripEntityRefs(out.text, out.spans);
  return out;
}

// Merges both maps of the node into one. Where both have a key, extraMetadata wins because it is
// copied second.
Json serializerExtractMetadata(const StoredNodeFields& node) {
  Json out = Json::object();
  for (const char* key : {"metadata", "extraMetadata"}) {
    if (const Json* map = node.object(key)) {
      for (const auto& [k, v] : map->items()) out[k] = v;
    }
  }
  // The kind is left out of the metadata, since serializerMarkedBlock has already turned it into
  // the block's type.
  out.erase("exportBlockType");
  // The flag can also stand on the node itself. Only a true is copied, so a false or missing one
  // leaves whatever the maps gave. insertDualDialogueMarkers reads the flag from the metadata
  // later.
  if (node.boolean("isDualDialogue") == true) out["isDualDialogue"] = true;
  return out;
}

ExportBlock serializerTextBlock(ExportBlockType type, const StoredNodeFields& node) {
  SerializerText text = serializerExtractText(node);
  return ExportBlock(type, std::move(text.text), serializerExtractMetadata(node), std::nullopt, std::move(text.spans));
}

// Ties a node type that keeps its data in a "fields" map to a block kind. nameKey is the field
// that becomes the block's text.
struct FieldsKind {
  std::string_view nodeType;
  ExportBlockType blockType;
  const char* nameKey;
};

// The size has to match the list. A size too large would leave a last entry with an empty
// nodeType, and that would match a node without a type.
constexpr std::array<FieldsKind, 9> kFieldsKinds{{
    {"stat_block", ExportBlockType::statBlock, "name"},
    {"item", ExportBlockType::itemBlock, "name"},
    {"ability", ExportBlockType::abilityBlock, "name"},
    {"quest", ExportBlockType::questBlock, "name"},
    {"recipe", ExportBlockType::recipeBlock, "name"},
    {"spell", ExportBlockType::spellBlock, "name"},
    {"hazard", ExportBlockType::hazardBlock, "name"},
    {"feat", ExportBlockType::featBlock, "name"},
    {"affiliation", ExportBlockType::affiliationBlock, "affiliation_name"},
}};

QString serializerNodeText(const StoredNodeFields& node, const char* key, const char* fallback = "") {
  return node.text(key).value_or(QString::fromUtf8(fallback));
}

// The first speaker's blocks go out unmarked, the second's between a start and an end marker. With
// every field filled the node gives six blocks: cue, line, start, cue, line, end.
void serializerDualDialogue(const StoredNodeFields& node, std::vector<ExportBlock>& out) {
  auto speech = [&](const char* cueKey, const char* lineKey, std::vector<ExportBlock>& into) {
    const QString cue = serializerNodeText(node, cueKey);
    const QString line = serializerNodeText(node, lineKey);
    // The cue block keeps the text as typed, while the name put on the line is trimmed. A cue of
    // nothing but spaces still gives a cue block but leaves the line without a speaker.
    const QString name = serializer::jsTrim(cue);
    if (!cue.isEmpty()) into.emplace_back(ExportBlockType::characterName, cue);
    if (!line.isEmpty()) {
      into.emplace_back(ExportBlockType::dialogue, line, Json::object(),
                        name.isEmpty() ? std::nullopt : std::optional<QString>(name));
    }
  };
  speech("character1", "dialogue1", out);
  // Collected apart, because the start marker is wanted only if this side turns out to hold
  // something.
  std::vector<ExportBlock> second;
  speech("character2", "dialogue2", second);
  if (second.empty()) return;
  // These cues are built without the isDualDialogue flag, so insertDualDialogueMarkers does not
  // wrap them a second time.
  out.emplace_back(ExportBlockType::dualDialogueStart, QString());
  for (ExportBlock& block : second) out.push_back(std::move(block));
  out.emplace_back(ExportBlockType::dualDialogueEnd, QString());
}

// A marked encounter paragraph whose lines name its creatures and terrain
// (one read from a module chapter) gives the same block as the fenced form:
// those lines as fields, the rest as its description, its name as the title.
// A plain encounter heading stays its own title.
ExportBlock serializerEncounterBlock(const StoredNodeFields& node) {
  ExportBlock block = serializerTextBlock(ExportBlockType::encounterBlock, node);
  // Fields that are already stored win, and the text is then not searched at all.
  if (block.metadata.contains("creatures") || block.metadata.contains("terrain")) return block;
  QString creatures;
  QString terrain;
  QStringList description;
  // For example "Goblin ambush", "Creatures: 3 goblins" and "Terrain: forest" on three lines give
  // the creatures "3 goblins", the terrain "forest" and the description "Goblin ambush".
  for (const QString& raw : block.text.split(u'\n')) {
    const QString line = serializer::jsTrim(raw);
    if (line.startsWith(QLatin1String("Creatures:"))) {
      // 10 is the length of "Creatures:", as 8 below is that of "Terrain:". A later line with the
      // same label replaces the earlier value.
      creatures = serializer::jsTrim(line.mid(10));
    } else if (line.startsWith(QLatin1String("Terrain:"))) {
      terrain = serializer::jsTrim(line.mid(8));
    } else if (!line.isEmpty()) {
      description << line;
    }
  }
  // Without either value this is a plain encounter, and its text and spans stay untouched.
  if (creatures.isEmpty() && terrain.isEmpty()) return block;
  Json& m = block.metadata;
  if (!creatures.isEmpty()) m["creatures"] = creatures.toStdString();
  if (!terrain.isEmpty()) m["terrain"] = terrain.toStdString();
  // Written only when lines are left over, so a description already in the metadata is not
  // overwritten by an empty one.
  if (!description.isEmpty()) m["description"] = description.join(u'\n').toStdString();
  const auto name = m.find("name");
  // The lines now live in the metadata, so the text becomes the stored name, or nothing when there
  // is none.
  block.text = name != m.end() && name->is_string() ? stripEntityRefs(toQString(name->get<std::string>())) : QString();
  // The offsets belonged to the text that was just replaced.
  block.spans.clear();
  return block;
}

// A block kind chosen in the editor, or a tabletop marker on a paragraph.
std::optional<ExportBlock> serializerMarkedBlock(const StoredNodeFields& node) {
  // An explicit kind comes before the tabletop marker, and the one inside metadata before the one
  // on the node itself.
  std::optional<QString> kindName;
  if (const Json* metadata = node.object("metadata")) {
    kindName = node.textIn(*metadata, "exportBlockType", QStringLiteral("metadata.exportBlockType"));
  }
  if (!kindName) kindName = node.text("exportBlockType");
  // Once a kind name is found, neither the marker nor the node's own type is looked at.
  if (kindName) return serializerTextBlock(exportBlockTypeFromString(*kindName), node);
  if (const Json* extra = node.object("extraMetadata")) {
    const auto marker = node.textIn(*extra, "ttrpgBlockType", QStringLiteral("extraMetadata.ttrpgBlockType"));
    if (marker == QLatin1String("readAloudBox")) return serializerTextBlock(ExportBlockType::readAloudBox, node);
    if (marker == QLatin1String("skillCheck")) return serializerTextBlock(ExportBlockType::skillCheck, node);
    if (marker == QLatin1String("encounter")) return serializerEncounterBlock(node);
  }
  // Tells convertNode to go on to the node's type.
  return std::nullopt;
}

// Declared ahead because convertNode calls it before the definition further down.
ExportBlock serializerBlockByType(const StoredNodeFields& node, const std::optional<QString>& type);

}  // namespace

// autoContd has no effect with the prose layout, since finishBlocks returns before it is looked
// at.
DocumentToBlocksSerializer::DocumentToBlocksSerializer(WritingLayoutType layoutType, bool autoContd)
    : layoutType_(layoutType), autoContd_(autoContd) {}

Result<std::vector<ExportBlock>, SerializeError> DocumentToBlocksSerializer::serialize(
    std::string_view content) const {
  auto decoded = projects::decodeStoredContent(content);
  // Decoding is the only step that returns an error; the conversion after it has no failure
  // result.
  if (!decoded) return fail(SerializeError{decoded.error().message});
  switch (decoded->shape) {
    case projects::StoredContentShape::empty:
      return std::vector<ExportBlock>{};
    case projects::StoredContentShape::plainText:
      // Returned as it is: this paragraph does not pass through finishBlocks, so a script layout
      // gives it no script kind.
      return std::vector<ExportBlock>{ExportBlock(ExportBlockType::paragraph, toQString(content))};
    case projects::StoredContentShape::json:
      break;
  }
  return serializeDecoded(decoded->json);
}

std::vector<ExportBlock> DocumentToBlocksSerializer::serializeDecoded(const Json& decoded) const {
  const Json* nodes = nullptr;
  if (decoded.is_object()) {
    // The document itself gets -1, because its nodes count from 0.
    const StoredNodeFields document(decoded, -1, kSerializerName);
    nodes = document.array("nodes");
  } else if (decoded.is_array()) {
    nodes = &decoded;
  }
  std::vector<ExportBlock> blocks;
  // Neither an object with a node list nor a bare list: there is nothing to convert.
  if (!nodes) return blocks;
  // Only an estimate, as a dual_dialogue node can give several blocks and an entry that is not an
  // object gives none.
  blocks.reserve(nodes->size());
  for (std::size_t i = 0; i < nodes->size(); ++i) appendNodeBlocks((*nodes)[i], static_cast<std::int64_t>(i), blocks);
  return finishBlocks(std::move(blocks));
}

void DocumentToBlocksSerializer::appendNodeBlocks(const Json& node, std::int64_t index,
                                                  std::vector<ExportBlock>& out) const {
  if (!node.is_object()) return;
  // `out` may already hold the blocks of earlier nodes; the id below goes only to those added from
  // here on.
  const std::size_t first = out.size();
  convertNode(StoredNodeFields(node, index, kSerializerName), out);
  // Each block names its node, so the compile can map pages to nodes.
  if (auto id = node.find("id"); id != node.end() && id->is_string()) {
    const QString nodeId = QString::fromStdString(id->get<std::string>());
    for (std::size_t i = first; i < out.size(); ++i) out[i].sourceNodeId = nodeId;
  }
}

// The order matters. The heuristics come first because they can change block kinds, and the marker
// pass, which searches by kind for cues and the speech after them, has to see the final ones.
// Prose skips all three passes.
std::vector<ExportBlock> DocumentToBlocksSerializer::finishBlocks(std::vector<ExportBlock> blocks) const {
  if (layoutType_ == WritingLayoutType::prose) return blocks;
  blocks = applyScreenplayHeuristics(blocks);
  if (autoContd_) blocks = applyAutoContd(blocks);
  return insertDualDialogueMarkers(blocks);
}

void DocumentToBlocksSerializer::convertNode(const StoredNodeFields& node, std::vector<ExportBlock>& out) const {
  // A chosen kind or marker wins over the node's type, even for a dual_dialogue node, and skips
  // the scene break check below.
  if (auto marked = serializerMarkedBlock(node)) {
    out.push_back(std::move(*marked));
    return;
  }
  const std::optional<QString> type = node.text("type");
  // The one node that gives several blocks.
  if (type == QLatin1String("dual_dialogue")) {
    serializerDualDialogue(node, out);
    return;
  }
  ExportBlock block = serializerBlockByType(node, type);
  // A paragraph of nothing but a typed break mark is the scene break it stands for.
  if (layoutType_ == WritingLayoutType::prose && block.type == ExportBlockType::paragraph) {
    const QString mark = block.text.trimmed();
    if (mark == QLatin1String("* * *") || mark == QLatin1String("***") || mark == QLatin1String("#")) {
      block = ExportBlock(ExportBlockType::sceneBreak, mark);
    }
  }
  out.push_back(std::move(block));
}

namespace {

// The first matching type name returns. A type that matches nothing falls through to the paragraph
// at the end, so its text is still exported.
ExportBlock serializerBlockByType(const StoredNodeFields& node, const std::optional<QString>& type) {
  const QString t = type.value_or(QString());
  if (t == QLatin1String("header1")) return serializerTextBlock(ExportBlockType::heading1, node);
  if (t == QLatin1String("header2")) return serializerTextBlock(ExportBlockType::heading2, node);
  if (t == QLatin1String("header3")) return serializerTextBlock(ExportBlockType::heading3, node);
  if (t == QLatin1String("hr")) return ExportBlock(ExportBlockType::pageBreak, QString());

  for (const FieldsKind& kind : kFieldsKinds) {
    if (t != QLatin1String(kind.nodeType.data(), static_cast<qsizetype>(kind.nodeType.size()))) continue;
    const Json* fields = node.object("fields");
    // The whole field map travels along as metadata. A node without one still gives its block,
    // with an empty map.
    const Json metadata = fields ? *fields : Json::object();
    return ExportBlock(kind.blockType, valueAsText(jsonFind(metadata, kind.nameKey)), metadata);
  }

  if (t == QLatin1String("dm_note")) {
    // A note keeps the reference markers of the chapter it was read from; the
    // page shows their names, as it does for every other text.
    return ExportBlock(ExportBlockType::dmNote, stripEntityRefs(serializerNodeText(node, "noteText")),
                       Json{{"gmTitle", serializerNodeText(node, "gmTitle", "GM Note").toStdString()}});
  }
  if (t == QLatin1String("random_table")) {
    const Json* rows = node.array("rows");
    const QString title = serializerNodeText(node, "title");
    Json metadata = Json::object();
    metadata["dieType"] = serializerNodeText(node, "dieType", "d6").toStdString();
    metadata["title"] = title.toStdString();
    // The rows are stored as JSON text, the same form fencedRandomTable writes; a missing list
    // becomes "[]".
    metadata["rows"] = dumpJson(rows ? *rows : Json::array());
    return ExportBlock(ExportBlockType::randomTable, title, std::move(metadata));
  }
  if (t == QLatin1String("room_entry")) {
    Json metadata = Json::object();
    // All five keys are written, with an empty text for those the node lacks.
    for (const char* key : {"roomName", "readAloud", "description", "monsters", "treasure"}) {
      metadata[key] = serializerNodeText(node, key).toStdString();
    }
    return ExportBlock(ExportBlockType::roomEntry, serializerNodeText(node, "roomName"), std::move(metadata));
  }
  if (t == QLatin1String("npc_dialogue")) {
    const QString line = serializerNodeText(node, "dialogueText");
    Json metadata = Json::object();
    metadata["npcName"] = serializerNodeText(node, "npcName", "NPC").toStdString();
    metadata["dialogueText"] = line.toStdString();
    return ExportBlock(ExportBlockType::npcDialogue, line, std::move(metadata));
  }
  if (t == QLatin1String("quarto_fenced_div")) return serializer::convertFencedDiv(node);
  if (t == QLatin1String("unorderedListItem") || t == QLatin1String("orderedListItem")) {
    ExportBlock block = serializerTextBlock(ExportBlockType::paragraph, node);
    // The block is an ordinary paragraph; this key is what still tells a writer that it was a list
    // item, and of which list.
    block.metadata["_listItemType"] = t == QLatin1String("orderedListItem") ? "ordered" : "unordered";
    return block;
  }
  if (t == QLatin1String("footnote_def")) {
    Json metadata = Json::object();
    // A number takes precedence over a text id and is stored under another key, "id" and not
    // "noteKey".
    if (auto number = node.integer("footnoteNumber")) {
      metadata["id"] = *number;
      return ExportBlock(ExportBlockType::footnote, serializerNodeText(node, "bodyText"), std::move(metadata));
    }
    // The older shape (written by the Markdown import): a text id that the
    // paragraphs reference as "[^id]"; the compile numbers it.
    if (auto key = node.text("footnoteId")) {
      metadata["noteKey"] = key->toStdString();
      return ExportBlock(ExportBlockType::footnote, serializerNodeText(node, "content"), std::move(metadata));
    }
    // With neither number nor id the note's text is still kept, only without a key.
    return ExportBlock(ExportBlockType::footnote, serializerNodeText(node, "bodyText"), std::move(metadata));
  }
  if (t == QLatin1String("quarto_code_block")) {
    Json metadata = Json::object();
    if (auto language = node.text("language")) metadata["language"] = language->toStdString();
    return ExportBlock(ExportBlockType::codeBlock, serializerNodeText(node, "code"), std::move(metadata));
  }

  if (t == QLatin1String("blockquote")) {
    // A paragraph that every writer sets as a block quote.
    ExportBlock block = serializerTextBlock(ExportBlockType::paragraph, node);
    // Starts from the node's own metadata so that the quote mark is added to it and does not
    // replace it.
    Json metadata = block.metadata.is_object() ? block.metadata : Json::object();
    metadata["_blockQuote"] = true;
    return ExportBlock(block.type, block.text, std::move(metadata), block.characterName, block.spans);
  }
  ExportBlock block = serializerTextBlock(ExportBlockType::paragraph, node);
  // Empty text is a blank line only for a plain paragraph or a node without a type. Another type
  // that ends up here stays an empty paragraph and keeps its metadata.
  if (block.text.isEmpty() && (!type || t == QLatin1String("paragraph"))) {
    return ExportBlock(ExportBlockType::blankLine, QString());
  }
  return block;
}

}  // namespace

// Wraps each flagged cue and the speech after it. A flagged cue, a parenthetical, a dialogue and
// another block become start, cue, parenthetical, dialogue, end and then the other block.
std::vector<ExportBlock> DocumentToBlocksSerializer::insertDualDialogueMarkers(const std::vector<ExportBlock>& blocks) {
  std::vector<ExportBlock> out;
  out.reserve(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const ExportBlock& block = blocks[i];
    const Json* flag = jsonFind(block.metadata, "isDualDialogue");
    // Compares as JSON, so a text "true" does not count as the flag.
    if (block.type != ExportBlockType::characterName || !flag || *flag != true) {
      out.push_back(block);
      continue;
    }
    out.emplace_back(ExportBlockType::dualDialogueStart, QString());
    out.push_back(block);
    // Advances the outer index as well, so the speech copied here is not copied again by the next
    // round. The first block of another kind, a new cue included, ends the group.
    while (i + 1 < blocks.size() && (blocks[i + 1].type == ExportBlockType::dialogue ||
                                     blocks[i + 1].type == ExportBlockType::parenthetical)) {
      out.push_back(blocks[++i]);
    }
    // Written even when no speech followed the cue, so that each start marker has its end.
    out.emplace_back(ExportBlockType::dualDialogueEnd, QString());
  }
  return out;
}

}  // namespace tellwick::exporting
