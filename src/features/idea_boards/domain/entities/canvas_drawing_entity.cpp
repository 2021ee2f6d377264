/*
 * Turns drawing kinds into their stored names and back, and makes changed copies and hashes of
 * drawing records. The name table is indexed by the enum's numeric value, so both conversions rely
 * on the two being in the same order. The hash runs the fields that equality compares through one
 * seed, one after another.
 */
#include "features/idea_boards/domain/entities/canvas_drawing_entity.h"

#include <array>

namespace tellwick::idea_boards {

namespace {

// The position is the enum value: connector is 6 and reads the seventh name. A new kind needs its
// name at the same place here.
constexpr std::array<const char*, 7> kTypeNames{"freehand", "rectangle", "circle",   "line",
                                                "arrow",    "text",      "connector"};

// Shifting the seed into itself makes order count, so a drawing at x 1, y 2 normally hashes
// differently from one at x 2, y 1.
void combine(std::size_t& seed, std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

template <class T>
std::size_t hashOf(const T& v) {
  return std::hash<T>{}(v);
}
// An absent value gets a fixed number of its own, so a missing end point and one at 0 normally
// hash apart.
template <class T>
std::size_t hashOf(const std::optional<T>& v) {
  return v ? std::hash<T>{}(*v) : 0x5bd1e995u;
}

}  // namespace

std::string canvasDrawingTypeName(CanvasDrawingType type) { return kTypeNames[static_cast<std::size_t>(type)]; }

CanvasDrawingType canvasDrawingTypeFromString(std::string_view text) {
  for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
    if (text == kTypeNames[i]) return static_cast<CanvasDrawingType>(i);
  }
  return CanvasDrawingType::freehand;
}

std::string toString(CanvasDrawingType type) { return "CanvasDrawingType." + canvasDrawingTypeName(type); }

// An absent change means keep, so a copy can replace the text or an end point but never clear it.
CanvasDrawingEntity CanvasDrawingEntity::copyWith(const Changes& changes) const {
  CanvasDrawingEntity copy = *this;
  if (changes.pointsJson) copy.pointsJson = changes.pointsJson;
  if (changes.x) copy.x = *changes.x;
  if (changes.y) copy.y = *changes.y;
  if (changes.endX) copy.endX = changes.endX;
  if (changes.endY) copy.endY = changes.endY;
  if (changes.strokeColorHex) copy.strokeColorHex = *changes.strokeColorHex;
  if (changes.textContent) copy.textContent = changes.textContent;
  if (changes.updatedAt) copy.updatedAt = *changes.updatedAt;
  return copy;
}

std::size_t CanvasDrawingEntity::hash() const {
  std::size_t seed = 0;
  combine(seed, hashOf(id));
  combine(seed, hashOf(boardId));
  combine(seed, static_cast<std::size_t>(type));
  combine(seed, hashOf(pointsJson));
  combine(seed, hashOf(x));
  combine(seed, hashOf(y));
  combine(seed, hashOf(width));
  combine(seed, hashOf(height));
  combine(seed, hashOf(endX));
  combine(seed, hashOf(endY));
  combine(seed, hashOf(strokeColorHex));
  combine(seed, hashOf(strokeWidth));
  combine(seed, hashOf(fillColorHex));
  combine(seed, hashOf(textContent));
  combine(seed, hashOf(fontSize));
  combine(seed, hashOf(zIndex));
  combine(seed, hashOf(rotation));
  combine(seed, hashOf(connectorSourceId));
  combine(seed, hashOf(connectorTargetId));
  combine(seed, hashOf(createdAt));
  combine(seed, hashOf(updatedAt));
  return seed;
}

}  // namespace tellwick::idea_boards
