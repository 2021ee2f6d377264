#pragma once

// The queries over idea boards, their pins and their links to characters and
// locations. A small class over AppDatabase, like DocumentOperations.
//
// Reads are hand-written selects that give stored NULLs their defaults and
// skip rows without an id or an owner, so rows from other devices and older
// versions read; each runs inside the board and pin repair-and-retry. Equal
// sort orders come in (createdAt, id) order. Pins, links and drawings read
// here never carry their project id. Writes go through the typed tables.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "core/database/tables/idea_board_links_table.h"
#include "core/database/tables/idea_board_pins_table.h"
#include "core/database/tables/idea_boards_table.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {

class AppDatabase;

class IdeaBoardOperations {
 public:
  explicit IdeaBoardOperations(AppDatabase& db) : db_(&db) {}

  // Without the blank-id filter: at most one row, whatever it holds.
  Result<std::optional<IdeaBoardRow>, DatabaseError> getBoardById(const std::string& id) const;
  Result<std::vector<IdeaBoardRow>, DatabaseError> getBoardsForProject(const std::string& projectId) const;
  // Emit at once and after every committed change of their table. A row
  // lacking a required value starts one repair and is not reported.
  Stream<std::vector<IdeaBoardRow>> watchBoardsForProject(const std::string& projectId) const;
  Result<std::vector<IdeaBoardPinRow>, DatabaseError> getPinsForBoard(const std::string& boardId) const;
  Stream<std::vector<IdeaBoardPinRow>> watchPinsForBoard(const std::string& boardId) const;
  // The first of those rows with a picture (stored or by path); none without one.
  Result<std::optional<IdeaBoardPinRow>, DatabaseError> getFirstImagePin(const std::string& boardId) const;
  // The rows getPinsForBoard would give, counted without reading them.
  Result<std::int64_t, DatabaseError> countPinsForBoard(const std::string& boardId) const;
  // The sum over the project's boards (as getBoardsForProject lists them).
  Result<std::int64_t, DatabaseError> countPinsForProject(const std::string& projectId) const;
  // In table order.
  Result<std::vector<IdeaBoardLinkRow>, DatabaseError> getLinksForBoard(const std::string& boardId) const;
  Result<std::vector<IdeaBoardLinkRow>, DatabaseError> getLinksForEntity(const std::string& entityType,
                                                                         const std::string& entityId) const;

  // Plain inserts (an existing id fails); the new rowid.
  Result<std::int64_t, DatabaseError> insertBoard(const IdeaBoardsCompanion& companion) const;
  Result<std::int64_t, DatabaseError> insertPin(const IdeaBoardPinsCompanion& companion) const;
  Result<std::int64_t, DatabaseError> insertBoardLink(const IdeaBoardLinksCompanion& companion) const;
  // The present columns to the row with the companion's id (which it must
  // carry); the number of rows changed, 0 when none has the id.
  Result<int, DatabaseError> updateBoard(const IdeaBoardsCompanion& companion) const;
  Result<int, DatabaseError> updatePin(const IdeaBoardPinsCompanion& companion) const;
  // One transaction: the board's drawings, links and pins by board id, then
  // the board. A failure leaves all of them.
  Result<void, DatabaseError> deleteBoard(const std::string& id) const;
  Result<int, DatabaseError> deletePin(const std::string& id) const;
  Result<int, DatabaseError> deleteBoardLink(const std::string& id) const;
  // Every link matching all three, duplicates included.
  Result<int, DatabaseError> deleteBoardLinkByEntity(const std::string& boardId, const std::string& entityType,
                                                     const std::string& entityId) const;

 private:
  AppDatabase* db_;
};

}  // namespace tellwick::database
