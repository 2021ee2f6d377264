#pragma once

// Puts an item under a parent (none: the top level) at a sort order and
// depth; undo puts it back. The item's descendants shift their stored depth
// with it; siblings are not touched.

#include <cstdint>
#include <optional>
#include <string>

#include "features/binder/data/binder_document_edits.h"
#include "features/binder/data/commands/binder_command.h"

namespace tellwick::binder {

class MoveDocumentCommand final : public BinderCommand {
 public:
  using Place = BinderPlace;
  MoveDocumentCommand(std::string documentId, std::string title, Place from, Place to)
      : documentId_(std::move(documentId)), title_(std::move(title)), from_(std::move(from)), to_(std::move(to)) {}

  DbResult<void> execute(BinderDocumentQueries& db, WorldbuildingSyncService& worldbuilding) override;
  DbResult<void> undo(BinderDocumentQueries& db, WorldbuildingSyncService& worldbuilding) override;
  std::string description() const override;

  const std::string& documentId() const { return documentId_; }
  const Place& from() const { return from_; }
  const Place& to() const { return to_; }

 private:
  DbResult<void> moveTo(BinderDocumentQueries& db, const Place& place) const;

  std::string documentId_;
  std::string title_;
  Place from_;
  Place to_;
};

}  // namespace tellwick::binder
