#pragma once

// The kinds of a compile's blocks: what the stored documents, the editor's
// script elements, the compile and its writers all name a block.

#include <cstdint>

namespace tellwick::exporting {

// Writers dispatch on a value's position: never reorder or insert.
enum class ExportBlockType : std::uint8_t {
  // prose and structure
  paragraph,
  heading1,
  heading2,
  heading3,
  blankLine,
  pageBreak,
  // screenplay
  sceneHeading,
  action,
  characterName,
  dialogue,
  parenthetical,
  transition,
  shot,
  dualDialogueStart,
  dualDialogueEnd,
  titlePage,
  note,
  centered,
  lyric,
  // stage play and television
  stageDirection,
  actBreak,
  endOfAct,
  coldOpen,
  tag,
  showHeader,
  atRise,
  setting,
  // prose markers
  sceneBreak,
  epigraph,
  timeJump,
  povMarker,
  letterBlock,
  flashbackMarker,
  inlineNote,
  todoMarker,
  // tabletop
  readAloudBox,
  statBlock,
  randomTable,
  roomEntry,
  dmNote,
  skillCheck,
  encounterBlock,
  itemBlock,
  abilityBlock,
  questBlock,
  recipeBlock,
  affiliationBlock,
  npcDialogue,
  spellBlock,
  hazardBlock,
  featBlock,
  // reference and academic
  footnote,
  citationBlock,
  figureBlock,
  equationBlock,
  abstractBlock,
  appendixMarker,
  // layout
  calloutBox,
  pullQuote,
  codeBlock,
  embedBlock,
  tocMarker,
  // verse and line placement
  stanzaBreak,
  centeredLine,
  rightAlignedLine,
  indentedLine,
  // a compendium entry without a block card of its own (encounter, shop,
  // handout): its name, kind, label/value rows and description
  entryCard,
};

inline constexpr int kExportBlockTypeCount = 67;

}  // namespace tellwick::exporting
