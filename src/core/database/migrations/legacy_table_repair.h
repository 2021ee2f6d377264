#pragma once

#include <string_view>

// Rebuilding tables that older versions kept as plain tables with another
// layout. A table the sync layer installed (listed in its registry) is never
// touched; an older plain table whose layout is not the one its table
// description gives is moved aside to "_legacy_<table>_repair", created anew
// and given its rows back with per-column fallbacks, in one transaction.

#include <optional>
#include <string>

#include "core/database/tables/database_error.h"
#include "platform/result/result.h"

namespace tellwick::database {

class AppDatabase;

// Gives working tables of a rebuild that was cut off their names back; one
// whose table exists again is kept for manual review (logged).
Result<void, DatabaseError> recoverInterruptedLegacyRepairs(AppDatabase& db);
// Rebuilds the plain tables idea_boards, idea_board_pins, idea_board_links,
// canvas_drawings, scratchpad_entries, chat_messages, document_snapshots and
// comments whose layout is not the expected one. A failed rebuild is rolled
// back, logged and passed on.
// The tables older versions kept as plain tables in other layouts; the
// sync layer leaves such a table to the rebuild instead of refusing it.
bool isLegacyRebuildTable(std::string_view table);

Result<void, DatabaseError> repairLegacySyncManagedTables(AppDatabase& db);

// A column default as SQLite reports it, compared form: trimmed, outer
// parentheses and one pair of quotes removed, upper case. "(0)" gives "0",
// "'masonry'" gives "MASONRY"; none stays none.
std::optional<std::string> normalizeSqlDefaultValue(const std::optional<std::string>& value);

}  // namespace tellwick::database
