#pragma once

// What other features do with a project's idea boards: list them, look one
// up, make and remove boards and pins. IdeaBoardRepository implements it;
// the assistant's tools and the quick switcher hold only this. Database
// failures reach the caller unchanged.

#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/idea_boards/domain/entities/idea_board_entity.h"
#include "platform/result/result.h"

namespace tellwick::idea_boards {

// What a new pin holds besides its board; caption and notes default to "".
struct NewPin {
  std::string caption{};
  std::string notes{};
  std::optional<std::string> imagePath{};
  std::optional<std::string> imageBase64{};
  std::optional<std::string> colorHex{};
};

class IdeaBoardCatalog {
 public:
  using DatabaseError = database::DatabaseError;

  virtual ~IdeaBoardCatalog() = default;

  // By sort order, each with its pin count.
  virtual Result<std::vector<IdeaBoardEntity>, DatabaseError> getBoards(const std::string& projectId) = 0;
  virtual Result<std::optional<IdeaBoardEntity>, DatabaseError> getBoard(const std::string& boardId) = 0;
  // At the end of the project's boards, as a canvas board. The title is
  // stored as given; callers check that it is not empty.
  virtual Result<IdeaBoardEntity, DatabaseError> createBoard(const std::string& projectId, const std::string& title,
                                                             const std::string& description = {}) = 0;
  // One transaction: its drawings, links, pins, then the board.
  virtual Result<void, DatabaseError> deleteBoard(const std::string& boardId) = 0;
  // At the end of the board's pins, unplaced, at z index 0 and no rotation.
  virtual Result<IdeaBoardPinEntity, DatabaseError> createPin(const std::string& boardId, const std::string& projectId,
                                                              const NewPin& pin = {}) = 0;
  virtual Result<void, DatabaseError> deletePin(const std::string& pinId) = 0;
};

}  // namespace tellwick::idea_boards
