/*
 * Maps block types and inline styles to and from their stored names, moves style spans along when
 * a block's text is replaced, and folds a flat block list into the items a writer renders. Blocks
 * are values: the constructor forces metadata to be an object, and copyWith edits a copy. The two
 * mark checks read only a real boolean from that metadata. groupDualDialogue makes one forward
 * pass and, at a start marker, takes back from its own output the speech it has already emitted,
 * so the input is never changed.
 */
#include "features/export/domain/entities/export_block.h"

#include <array>
#include <utility>

#include "platform/json/json.h"

namespace tellwick::exporting {

namespace {

// Indexed by the enum's numeric value, so a name must stand at the same position as its
// enumerator. The asserts below pin enum positions, not these strings; a type inserted in the enum
// needs its name inserted at the same place here.
constexpr std::array<const char*, kExportBlockTypeCount> kExportBlockTypeNames{
    "paragraph",       "heading1",      "heading2",       "heading3",       "blankLine",     "pageBreak",
    "sceneHeading",    "action",        "characterName",  "dialogue",       "parenthetical", "transition",
    "shot",            "dualDialogueStart", "dualDialogueEnd", "titlePage",  "note",          "centered",
    "lyric",           "stageDirection", "actBreak",      "endOfAct",       "coldOpen",      "tag",
    "showHeader",      "atRise",        "setting",        "sceneBreak",     "epigraph",      "timeJump",
    "povMarker",       "letterBlock",   "flashbackMarker", "inlineNote",    "todoMarker",    "readAloudBox",
    "statBlock",       "randomTable",   "roomEntry",      "dmNote",         "skillCheck",    "encounterBlock",
    "itemBlock",       "abilityBlock",  "questBlock",     "recipeBlock",    "affiliationBlock", "npcDialogue",
    "spellBlock",      "hazardBlock",   "featBlock",      "footnote",       "citationBlock", "figureBlock",
    "equationBlock",   "abstractBlock", "appendixMarker", "calloutBox",     "pullQuote",     "codeBlock",
    "embedBlock",      "tocMarker",     "stanzaBreak",    "centeredLine",   "rightAlignedLine", "indentedLine",
    "entryCard",
};

// The positions the writers dispatch on.
static_assert(static_cast<int>(ExportBlockType::entryCard) + 1 == kExportBlockTypeCount);
static_assert(static_cast<int>(ExportBlockType::blankLine) == 4);
static_assert(static_cast<int>(ExportBlockType::sceneHeading) == 6);
static_assert(static_cast<int>(ExportBlockType::dualDialogueStart) == 13);
static_assert(static_cast<int>(ExportBlockType::stageDirection) == 19);
static_assert(static_cast<int>(ExportBlockType::sceneBreak) == 27);
static_assert(static_cast<int>(ExportBlockType::readAloudBox) == 35);
static_assert(static_cast<int>(ExportBlockType::featBlock) == 50);
static_assert(static_cast<int>(ExportBlockType::footnote) == 51);
static_assert(static_cast<int>(ExportBlockType::calloutBox) == 57);
static_assert(static_cast<int>(ExportBlockType::stanzaBreak) == 62);
static_assert(static_cast<int>(ExportBlockType::indentedLine) == 65);

constexpr std::array<const char*, 6> kInlineStyleNames{"bold",          "italic",     "underline",
                                                       "strikethrough", "annotation", "namedStyle"};

// A pair that is already grouped answers false, which ends the walk back in groupDualDialogue, so
// two pairs in a row stay apart.
bool isDualColumnBlock(const RenderItem& item) {
  if (item.isDual() || !item.block) return false;
  const ExportBlockType t = item.block->type;
  return t == ExportBlockType::characterName || t == ExportBlockType::dialogue || t == ExportBlockType::parenthetical;
}

bool isSingleBlankLine(const RenderItem& item) {
  return !item.isDual() && item.block && item.block->type == ExportBlockType::blankLine;
}

}  // namespace

QString exportBlockTypeName(ExportBlockType type) {
  return QString::fromLatin1(kExportBlockTypeNames[static_cast<std::size_t>(type)]);
}

// Scans the table in order and compares case too: "dialogue" gives dialogue, while "Dialogue"
// falls through to paragraph.
ExportBlockType exportBlockTypeFromString(QStringView text) {
  for (std::size_t i = 0; i < kExportBlockTypeNames.size(); ++i) {
    if (text == QLatin1String(kExportBlockTypeNames[i])) return static_cast<ExportBlockType>(i);
  }
  return ExportBlockType::paragraph;
}

// Depends on enum order: the range runs from 35 to 50, both ends pinned by the asserts above.
// entryCard sits last in the enum, outside that run, and so is tested by itself.
bool isTabletopBlock(ExportBlockType type) {
  return (type >= ExportBlockType::readAloudBox && type <= ExportBlockType::featBlock) ||
         type == ExportBlockType::entryCard;
}

ExportBlock sectionPageBreakBlock() {
  Json metadata = Json::object();
  metadata["sectionPageBreak"] = true;
  return ExportBlock(ExportBlockType::pageBreak, QString(), std::move(metadata));
}

// The mark must be the boolean true; a number 1 or the string "true" does not count. is_boolean
// comes before get<bool>, which throws on another type.
bool isSectionPageBreak(const ExportBlock& block) {
  if (block.type != ExportBlockType::pageBreak || !block.metadata.is_object()) return false;
  const auto it = block.metadata.find("sectionPageBreak");
  return it != block.metadata.end() && it->is_boolean() && it->get<bool>();
}

QString inlineStyleName(InlineStyle style) {
  return QString::fromLatin1(kInlineStyleNames[static_cast<std::size_t>(style)]);
}

Json InlineSpan::toJson() const {
  Json j = Json::object();
  j["start"] = start;
  j["end"] = end;
  j["style"] = inlineStyleName(style).toStdString();
  if (styleId) j["styleId"] = styleId->toStdString();
  return j;
}

// Each span is sorted by where it lies relative to the old range, and the order of the tests
// settles the edges. Replacing 3 units at 5 with 5 gives oldEnd 8, change 2 and newEnd 10, so
// [8,12) becomes [10,14) and [0,20) becomes [0,22). For a pure insertion at 5, a span ending at 5
// stays and one starting at 5 shifts, so text inserted at a span's edge does not take its style.
std::vector<InlineSpan> adjustInlineSpans(const std::vector<InlineSpan>& spans, int p, int oldLength,
                                          int newLength) {
  if (spans.empty()) return spans;
  const int oldEnd = p + oldLength;
  const int change = newLength - oldLength;
  const int newEnd = p + newLength;
  std::vector<InlineSpan> out;
  out.reserve(spans.size());
  for (InlineSpan span : spans) {
    const int s = span.start, e = span.end;
    if (e <= p) {
      // wholly before the change
    } else if (s >= oldEnd) {
      span.start += change;
      span.end += change;
    } else if (s <= p && e >= oldEnd) {
      // A span that covers exactly the replaced range lands here, ahead of the next test, and so
      // keeps its style on the new text.
      span.end += change;
    } else if (s >= p && e <= oldEnd) {
      // The styled characters are gone. Equal ends make the check after the chain drop the span.
      span.start = span.end = newEnd;
    } else if (p < s && s < oldEnd && oldEnd < e) {
      // Only the part behind the change survives: with the numbers above, [6,12) becomes [10,14).
      span.start = newEnd;
      span.end += change;
    } else if (s < p && p < e && e < oldEnd) {
      // A span that began before the change and ended inside it is stretched over the whole new
      // text: [2,6) becomes [2,10).
      span.end = newEnd;
    } else {
      span.start += change;
      span.end += change;
    }
    if (span.start < span.end) out.push_back(std::move(span));
  }
  return out;
}

// In the initialisers the names mean the parameters, not the fields. Metadata that is null, an
// array or a plain value becomes an empty object. The source ids are no parameters and start
// empty, so whoever needs them sets them afterwards.
ExportBlock::ExportBlock(ExportBlockType type, QString text, Json metadata, std::optional<QString> characterName,
                         std::vector<InlineSpan> spans)
    : type(type),
      text(std::move(text)),
      metadata(metadata.is_object() ? std::move(metadata) : Json::object()),
      characterName(std::move(characterName)),
      spans(std::move(spans)) {}

// Starting from a full copy carries the source ids along. New metadata replaces the old as a
// whole, without merging, and is ignored unless it is an object. New text does not move the spans;
// pass adjusted ones with it.
ExportBlock ExportBlock::copyWith(const Changes& changes) const {
  ExportBlock copy = *this;
  if (changes.type) copy.type = *changes.type;
  if (changes.text) copy.text = *changes.text;
  if (changes.metadata && changes.metadata->is_object()) copy.metadata = *changes.metadata;
  if (changes.characterName) copy.characterName = changes.characterName;
  if (changes.spans) copy.spans = *changes.spans;
  return copy;
}

// A character name that is present but empty is still written, since presence decides and not
// content.
Json ExportBlock::toJson() const {
  Json j = Json::object();
  j["type"] = exportBlockTypeName(type).toStdString();
  j["text"] = text.toStdString();
  if (!metadata.empty()) j["metadata"] = metadata;
  if (characterName) j["characterName"] = characterName->toStdString();
  if (!spans.empty()) {
    Json list = Json::array();
    for (const InlineSpan& span : spans) list.push_back(span.toJson());
    j["spans"] = std::move(list);
  }
  return j;
}

bool operator==(const ExportBlock& a, const ExportBlock& b) {
  return a.type == b.type && a.text == b.text && a.metadata == b.metadata && a.characterName == b.characterName &&
         a.spans == b.spans;
}

RenderItem RenderItem::single(ExportBlock block) {
  RenderItem item;
  item.block = std::move(block);
  return item;
}

// Both columns are set even when empty, because isDual() asks only whether the left one is
// present.
RenderItem RenderItem::dual(std::vector<ExportBlock> left, std::vector<ExportBlock> right) {
  RenderItem item;
  item.leftColumn = std::move(left);
  item.rightColumn = std::move(right);
  return item;
}

// For example cue, dialogue, blank line, start, cue, dialogue, end becomes a single dual item with
// two blocks in each column.
std::vector<RenderItem> groupDualDialogue(const std::vector<ExportBlock>& blocks) {
  std::vector<RenderItem> out;
  out.reserve(blocks.size());
  std::size_t i = 0;
  while (i < blocks.size()) {
    const ExportBlock& block = blocks[i];
    if (block.type != ExportBlockType::dualDialogueStart) {
      // An end marker met here has no open start and is dropped.
      if (block.type != ExportBlockType::dualDialogueEnd) out.push_back(RenderItem::single(block));
      ++i;
      continue;
    }
    std::vector<RenderItem> blanks;  // in reverse order while collecting
    while (!out.empty() && isSingleBlankLine(out.back())) {
      blanks.push_back(std::move(out.back()));
      out.pop_back();
    }
    // The left column is the one speech before the marker, from its cue: a
    // speech further back stays where it is.
    std::vector<ExportBlock> left;
    // Walks backwards, so each block goes in at the front to restore reading order.
    while (!out.empty() && isDualColumnBlock(out.back())) {
      const bool cue = out.back().block->type == ExportBlockType::characterName;
      left.insert(left.begin(), std::move(*out.back().block));
      out.pop_back();
      if (cue) break;
    }
    // Without a speech to pair, the blank lines are ordinary spacing and go back, reversed into
    // their first order. Otherwise they are discarded.
    if (left.empty()) {
      for (auto it = blanks.rbegin(); it != blanks.rend(); ++it) out.push_back(std::move(*it));
    }
    std::vector<ExportBlock> right;
    ++i;
    // If no end marker follows, the right column takes everything up to the end of the list.
    while (i < blocks.size() && blocks[i].type != ExportBlockType::dualDialogueEnd) {
      if (blocks[i].type != ExportBlockType::blankLine) right.push_back(blocks[i]);
      ++i;
    }
    if (i < blocks.size()) ++i;  // the end marker
    out.push_back(RenderItem::dual(std::move(left), std::move(right)));
  }
  return out;
}

bool isBlockQuote(const ExportBlock& block) {
  if (block.type != ExportBlockType::paragraph || !block.metadata.is_object()) return false;
  const auto it = block.metadata.find("_blockQuote");
  return it != block.metadata.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace tellwick::exporting
