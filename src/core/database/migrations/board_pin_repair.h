#pragma once

// Mending missing values in idea_boards and idea_board_pins. Placeholders
// that change nothing until the repair is written; the before-open sequence
// already calls them in their place.

#include "core/database/tables/database_error.h"
#include "platform/result/result.h"

namespace tellwick::database {

class AppDatabase;

Result<void, DatabaseError> repairBoardsTableDefaults(AppDatabase& db);
Result<void, DatabaseError> repairPinsTableDefaults(AppDatabase& db);

}  // namespace tellwick::database
