#pragma once

// Moves an item with its live descendants into the trash; undo brings back
// what that deletion trashed. Linked worldbuilding rows are left alone.

#include <memory>
#include <string>

#include "features/binder/data/commands/binder_command.h"

namespace tellwick::binder {

struct DocumentSnapshot {
  std::string id;
  std::string documentType;  // the stored type text

  static DocumentSnapshot fromEntry(const database::DocumentEntry& row);
  friend bool operator==(const DocumentSnapshot&, const DocumentSnapshot&) = default;
};

class DeleteDocumentCommand final : public BinderCommand {
 public:
  DeleteDocumentCommand(std::string title, DocumentSnapshot snapshot)
      : title_(std::move(title)), snapshot_(std::move(snapshot)) {}
  static std::unique_ptr<DeleteDocumentCommand> capture(const database::DocumentEntry& row);

  DbResult<void> execute(BinderDocumentQueries& db, WorldbuildingSyncService& worldbuilding) override;
  DbResult<void> undo(BinderDocumentQueries& db, WorldbuildingSyncService& worldbuilding) override;
  std::string description() const override;

  const DocumentSnapshot& snapshot() const { return snapshot_; }

 private:
  std::string title_;
  DocumentSnapshot snapshot_;
};

}  // namespace tellwick::binder
