#pragma once

// The one way into idea boards, their pins, their links to characters and
// locations, and the drawings on their canvas: rows become records, records
// become companions, ids and times are stamped here. Holds only the
// database, so any number may exist. Nothing is caught: a database error or
// a broken rule reaches the caller. Updates of an id that has no row change
// nothing and say nothing. Deletes by bare id: callers that act for someone
// else (the assistant's tools) check the row's project first.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/idea_boards/data/repositories/idea_board_catalog.h"
#include "features/idea_boards/domain/entities/canvas_drawing_entity.h"
#include "features/idea_boards/domain/entities/idea_board_entity.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {
class AppDatabase;
struct IdeaBoardRow;
struct IdeaBoardPinRow;
}  // namespace tellwick::database

namespace tellwick::idea_boards {

// The viewport values to store; an absent one keeps the stored value.
struct ViewportChanges {
  std::optional<BoardViewMode> viewMode{};
  std::optional<double> viewportX{};
  std::optional<double> viewportY{};
  std::optional<double> viewportScale{};
};

class IdeaBoardRepository final : public IdeaBoardCatalog {
 public:
  using DatabaseError = database::DatabaseError;

  explicit IdeaBoardRepository(database::AppDatabase& db) : db_(&db) {}

  // By sort order, each with its pin count.
  Result<std::vector<IdeaBoardEntity>, DatabaseError> getBoards(const std::string& projectId) override;
  Result<std::optional<IdeaBoardEntity>, DatabaseError> getBoard(const std::string& boardId) override;
  // One board per link, in link order: a board linked twice comes twice,
  // links to a board that is gone are skipped.
  Result<std::vector<IdeaBoardEntity>, DatabaseError> getBoardsForEntity(const std::string& entityType,
                                                                         const std::string& entityId);
  // The project's board rows after each change of the boards table, unmapped
  // (a change signal for the workspace).
  Stream<std::vector<database::IdeaBoardRow>> watchBoards(const std::string& projectId);
  // At the end of the project's boards, as a canvas board. The title is
  // stored as given; callers check that it is not empty.
  Result<IdeaBoardEntity, DatabaseError> createBoard(const std::string& projectId, const std::string& title,
                                                     const std::string& description = {}) override;
  // Title, description and cover (none clears it), with the project id and
  // now; sort order, creation time, view mode and viewport stay.
  Result<void, DatabaseError> updateBoard(const IdeaBoardEntity& board);
  Result<void, DatabaseError> updateBoardViewport(const std::string& boardId, const std::string& projectId,
                                                  const ViewportChanges& changes);
  // One transaction: its drawings, links, pins, then the board.
  Result<void, DatabaseError> deleteBoard(const std::string& boardId) override;

  // By sort order.
  Result<std::vector<IdeaBoardPinEntity>, DatabaseError> getPins(const std::string& boardId);
  // The board's first pin with a picture, its cover in the boards list.
  Result<std::optional<IdeaBoardPinEntity>, DatabaseError> getFirstImagePin(const std::string& boardId);
  Stream<std::vector<database::IdeaBoardPinRow>> watchPins(const std::string& boardId);
  // At the end of the board's pins, unplaced, at z index 0 and no rotation.
  Result<IdeaBoardPinEntity, DatabaseError> createPin(const std::string& boardId, const std::string& projectId,
                                                      const NewPin& pin = {}) override;
  // Caption and notes only (with now); image, colour, place and order stay.
  Result<void, DatabaseError> updatePin(const IdeaBoardPinEntity& pin);
  // The position always; size and z index only when given.
  Result<void, DatabaseError> updatePinPosition(const std::string& pinId, const std::string& boardId, double x,
                                                double y, std::optional<double> width = std::nullopt,
                                                std::optional<double> height = std::nullopt,
                                                std::optional<std::int64_t> zIndex = std::nullopt);
  // One transaction, in list order: board, place and size (absent ones
  // stored as NULL), z index, rotation and now. A failure keeps every pin.
  Result<void, DatabaseError> batchUpdatePinPositions(const std::vector<IdeaBoardPinEntity>& pins);
  Result<void, DatabaseError> deletePin(const std::string& pinId) override;
  // The pin again under its own id (an id still in use fails).
  Result<void, DatabaseError> restorePin(const IdeaBoardPinEntity& pin,
                                         const std::optional<std::string>& projectId = std::nullopt);
  Result<std::int64_t, DatabaseError> countPins(const std::string& projectId);

  // In table order, each with the character's or location's current name.
  Result<std::vector<IdeaBoardLinkEntity>, DatabaseError> getLinksForBoard(const std::string& boardId);
  // No check for an identical link; the record comes back without a name.
  Result<IdeaBoardLinkEntity, DatabaseError> createLink(const std::string& boardId, const std::string& entityId,
                                                        const std::string& entityType,
                                                        const std::optional<std::string>& projectId = std::nullopt);
  Result<void, DatabaseError> deleteLink(const std::string& linkId);
  // Every matching link, duplicates included.
  Result<void, DatabaseError> deleteLinkByEntity(const std::string& boardId, const std::string& entityType,
                                                 const std::string& entityId);

  // Lowest z index first.
  Result<std::vector<CanvasDrawingEntity>, DatabaseError> getDrawingsForBoard(const std::string& boardId);
  // Stored with now as both times; the record comes back with updatedAt now
  // and its own createdAt.
  Result<CanvasDrawingEntity, DatabaseError> createDrawing(const CanvasDrawingEntity& drawing,
                                                           const std::optional<std::string>& projectId = std::nullopt);
  // Every column but the creation time; the project id only when given.
  Result<void, DatabaseError> updateDrawing(const CanvasDrawingEntity& drawing,
                                            const std::optional<std::string>& projectId = std::nullopt);
  Result<void, DatabaseError> deleteDrawing(const std::string& drawingId);

 private:
  Result<IdeaBoardEntity, DatabaseError> withPinCount(const database::IdeaBoardRow& row);

  database::AppDatabase* db_;
};

}  // namespace tellwick::idea_boards
