#pragma once

// One stroke, shape, text or connector drawn on a board's canvas. Unlike the
// board records it has value equality (and a hash over the same fields): the
// canvas and its painter skip work for a drawing that did not change.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time/date_time.h"

namespace tellwick::idea_boards {

// In this order; the stored text is the value's name.
enum class CanvasDrawingType { freehand, rectangle, circle, line, arrow, text, connector };

std::string canvasDrawingTypeName(CanvasDrawingType type);
// The value whose name equals the text exactly; freehand for any other text.
CanvasDrawingType canvasDrawingTypeFromString(std::string_view text);
// "CanvasDrawingType.<name>", for diagnostics.
std::string toString(CanvasDrawingType type);

struct CanvasDrawingEntity {
  std::string id;
  std::string boardId;
  CanvasDrawingType type = CanvasDrawingType::freehand;
  std::optional<std::string> pointsJson;  // freehand only
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
  std::optional<double> endX;
  std::optional<double> endY;
  std::string strokeColorHex = "FF000000";  // AARRGGBB without "#"
  double strokeWidth = 2.0;
  std::optional<std::string> fillColorHex;
  std::optional<std::string> textContent;
  std::optional<double> fontSize;
  std::int64_t zIndex = 0;
  double rotation = 0.0;
  std::optional<std::string> connectorSourceId;
  std::optional<std::string> connectorTargetId;
  DateTime createdAt;
  DateTime updatedAt;

  // Only the given fields change; kind, size, stroke width, fill, font size,
  // stacking, rotation, connector ends, ids and creation time never do.
  struct Changes {
    std::optional<std::string> pointsJson{};
    std::optional<double> x{};
    std::optional<double> y{};
    std::optional<double> endX{};
    std::optional<double> endY{};
    std::optional<std::string> strokeColorHex{};
    std::optional<std::string> textContent{};
    std::optional<DateTime> updatedAt{};
  };
  CanvasDrawingEntity copyWith(const Changes& changes) const;

  // All 21 fields, in order.
  friend bool operator==(const CanvasDrawingEntity&, const CanvasDrawingEntity&) = default;
  std::size_t hash() const;
};

}  // namespace tellwick::idea_boards

template <>
struct std::hash<tellwick::idea_boards::CanvasDrawingEntity> {
  std::size_t operator()(const tellwick::idea_boards::CanvasDrawingEntity& d) const noexcept { return d.hash(); }
};
