#pragma once

// An undoable binder edit: it applies itself, reverses itself and describes
// itself for menus and tooltips. Renames, deletions, moves and section-type
// changes are commands; every other binder edit is not undoable.

#include <string>

#include "features/binder/data/binder_document_queries.h"

namespace tellwick {
class WorldbuildingSyncService;
}

namespace tellwick::binder {

class BinderCommand {
 public:
  virtual ~BinderCommand() = default;
  virtual DbResult<void> execute(BinderDocumentQueries& db, WorldbuildingSyncService& worldbuilding) = 0;
  virtual DbResult<void> undo(BinderDocumentQueries& db, WorldbuildingSyncService& worldbuilding) = 0;
  virtual std::string description() const = 0;
};

}  // namespace tellwick::binder
