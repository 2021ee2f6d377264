#pragma once

// The binder's undoable edits as other features make them (the assistant's
// document tools): each is recorded in the one BinderHistory, so Ctrl+Z in
// the binder undoes it too. The binder implements it (HistoryBinderEdits).
// Database failures reach the caller unchanged; a failed edit is not recorded.

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/tables/database_error.h"
#include "platform/result/result.h"

namespace tellwick::database {
struct DocumentEntry;
}

namespace tellwick::binder {

// Where an item sits: under a parent (none: the top level) at a sort order and depth.
struct BinderPlace {
  std::optional<std::string> parentId;
  std::int64_t sortOrder = 0;
  std::int64_t depth = 0;
};

class BinderDocumentEdits {
 public:
  virtual ~BinderDocumentEdits() = default;

  // The item from one place to another, its descendants' depths shifted with it.
  virtual Result<void, database::DatabaseError> moveDocument(const std::string& documentId, const std::string& title,
                                                             const BinderPlace& from, const BinderPlace& to) = 0;
  // The row and its live descendants into the trash.
  virtual Result<void, database::DatabaseError> deleteDocument(const database::DocumentEntry& row) = 0;
};

}  // namespace tellwick::binder
