#include "core/database/migrations/board_pin_repair.h"

namespace tellwick::database {

Result<void, DatabaseError> repairBoardsTableDefaults(AppDatabase&) { return {}; }

Result<void, DatabaseError> repairPinsTableDefaults(AppDatabase&) { return {}; }

}  // namespace tellwick::database
