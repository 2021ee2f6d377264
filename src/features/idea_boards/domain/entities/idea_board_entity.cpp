/*
 * Converts view modes to and from their stored names and makes changed copies of boards and pins,
 * where a change that is not given leaves the old value in place.
 */
#include "features/idea_boards/domain/entities/idea_board_entity.h"

namespace tellwick::idea_boards {

std::string boardViewModeName(BoardViewMode mode) { return mode == BoardViewMode::masonry ? "masonry" : "canvas"; }

// Case counts: "Masonry" reads as canvas, and so does an empty text.
BoardViewMode boardViewModeFromString(std::string_view text) {
  return text == "masonry" ? BoardViewMode::masonry : BoardViewMode::canvas;
}

std::string toString(BoardViewMode mode) { return "BoardViewMode." + boardViewModeName(mode); }

IdeaBoardEntity IdeaBoardEntity::copyWith(const Changes& changes) const {
  IdeaBoardEntity copy = *this;
  if (changes.title) copy.title = *changes.title;
  if (changes.viewMode) copy.viewMode = *changes.viewMode;
  return copy;
}

// Caption and notes can be emptied, since an empty string still counts as given.
IdeaBoardPinEntity IdeaBoardPinEntity::copyWith(const Changes& changes) const {
  IdeaBoardPinEntity copy = *this;
  if (changes.caption) copy.caption = *changes.caption;
  if (changes.notes) copy.notes = *changes.notes;
  if (changes.canvasX) copy.canvasX = changes.canvasX;
  if (changes.canvasY) copy.canvasY = changes.canvasY;
  if (changes.canvasWidth) copy.canvasWidth = changes.canvasWidth;
  if (changes.canvasHeight) copy.canvasHeight = changes.canvasHeight;
  if (changes.zIndex) copy.zIndex = *changes.zIndex;
  return copy;
}

}  // namespace tellwick::idea_boards
