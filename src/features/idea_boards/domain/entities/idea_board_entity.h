#pragma once

// An idea board with its pins and its links to characters and locations.
// These records compare by identity only: no value equality is offered, and
// everything that looks them up matches them by id.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time/date_time.h"

namespace tellwick::idea_boards {

// In this order; the stored text is the value's name. A stored NULL reads as
// masonry (old boards); new boards are canvas.
enum class BoardViewMode { masonry, canvas };

std::string boardViewModeName(BoardViewMode mode);
// The value whose name equals the text exactly; canvas for any other text.
BoardViewMode boardViewModeFromString(std::string_view text);
// "BoardViewMode.<name>", for diagnostics.
std::string toString(BoardViewMode mode);

struct IdeaBoardEntity {
  std::string id;
  std::string projectId;
  std::string title;        // "Untitled" for a stored NULL
  std::string description;  // "" when unset
  std::optional<std::string> coverPinId{};
  std::int64_t sortOrder = 0;
  DateTime createdAt;
  DateTime updatedAt;
  std::int64_t pinCount = 0;  // counted when read, not stored
  BoardViewMode viewMode = BoardViewMode::canvas;
  std::optional<double> viewportX{};
  std::optional<double> viewportY{};
  std::optional<double> viewportScale{};

  struct Changes {
    std::optional<std::string> title{};
    std::optional<BoardViewMode> viewMode{};
  };
  IdeaBoardEntity copyWith(const Changes& changes) const;
};

struct IdeaBoardPinEntity {
  std::string id;
  std::string boardId;
  std::string caption;
  std::string notes;
  std::optional<std::string> imagePath;
  std::optional<std::string> imageBase64;
  std::optional<std::string> colorHex;  // RRGGBB without "#", read as opaque
  std::int64_t sortOrder = 0;
  DateTime createdAt;
  DateTime updatedAt;
  std::optional<double> canvasX{};
  std::optional<double> canvasY{};
  std::optional<double> canvasWidth{};
  std::optional<double> canvasHeight{};
  std::int64_t zIndex = 0;
  double rotation = 0.0;

  // Unplaced until it has both coordinates; the board places it when opened.
  bool isPlaced() const { return canvasX.has_value() && canvasY.has_value(); }

  // Only the given fields change, so a copy never clears a position or size.
  struct Changes {
    std::optional<std::string> caption{};
    std::optional<std::string> notes{};
    std::optional<double> canvasX{};
    std::optional<double> canvasY{};
    std::optional<double> canvasWidth{};
    std::optional<double> canvasHeight{};
    std::optional<std::int64_t> zIndex{};
  };
  IdeaBoardPinEntity copyWith(const Changes& changes) const;
};

struct IdeaBoardLinkEntity {
  std::string id;
  std::string entityType;  // "character" or "location"
  std::string entityId;
  // The entity's current name; none when it is gone, for other types, and
  // right after the link was made.
  std::optional<std::string> entityName{};
};

}  // namespace tellwick::idea_boards
