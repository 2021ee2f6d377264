/*
 * Edits are routed through a history that other holders can share, so the object itself keeps no
 * record of what was done. Both calls need the history and the worldbuilding service to be
 * non-null, since each is dereferenced without a check.
 */
#pragma once

// BinderDocumentEdits as binder commands recorded in the shared history.

#include <memory>

#include "features/binder/data/binder_document_edits.h"

namespace tellwick {
class WorldbuildingSyncService;
}
namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::binder {

class BinderHistory;

class HistoryBinderEdits final : public BinderDocumentEdits {
 public:
  HistoryBinderEdits(database::AppDatabase& db, std::shared_ptr<BinderHistory> history,
                     std::shared_ptr<WorldbuildingSyncService> worldbuilding);

  Result<void, database::DatabaseError> moveDocument(const std::string& documentId, const std::string& title,
                                                     const BinderPlace& from, const BinderPlace& to) override;
  Result<void, database::DatabaseError> deleteDocument(const database::DocumentEntry& row) override;

 private:
  // Not owned; the database must outlive this object.
  database::AppDatabase* db_;
  std::shared_ptr<BinderHistory> history_;
  std::shared_ptr<WorldbuildingSyncService> worldbuilding_;
};

}  // namespace tellwick::binder
