#pragma once

// Folders of a book made before a manuscript folder counted as a chapter
// were stored out of the compile, a flag their writer never set (the binder
// offered it for typed folders only). This step, run before every open,
// includes each such folder: a folder of none of the binder's own kinds
// (manuscript, notes, research…) and in none of another kind than the
// manuscript, whose compile flag is off and whose metadata holds no
// "formatInclusion" (the mark every choice of the writer leaves). The writes
// are local-only; a missing table or column leaves the file alone.

#include "core/database/tables/database_error.h"
#include "platform/result/result.h"

namespace tellwick::database {

class AppDatabase;

Result<void, DatabaseError> includeManuscriptFolders(AppDatabase& db);

}  // namespace tellwick::database
