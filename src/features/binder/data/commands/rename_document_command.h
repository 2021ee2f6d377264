#pragma once

// Gives an item a new title, written as given, and carries it to the linked
// character, location or organization; undo does the same with the old one.

#include <string>

#include "features/binder/data/commands/binder_command.h"

namespace tellwick::binder {

class RenameDocumentCommand final : public BinderCommand {
 public:
  RenameDocumentCommand(std::string documentId, std::string oldTitle, std::string newTitle, std::string documentType)
      : documentId_(std::move(documentId)),
        oldTitle_(std::move(oldTitle)),
        newTitle_(std::move(newTitle)),
        documentType_(std::move(documentType)) {}

  DbResult<void> execute(BinderDocumentQueries& db, WorldbuildingSyncService& worldbuilding) override;
  DbResult<void> undo(BinderDocumentQueries& db, WorldbuildingSyncService& worldbuilding) override;
  std::string description() const override;

 private:
  DbResult<void> apply(BinderDocumentQueries& db, WorldbuildingSyncService& worldbuilding,
                       const std::string& title) const;

  std::string documentId_;
  std::string oldTitle_;
  std::string newTitle_;
  std::string documentType_;
};

}  // namespace tellwick::binder
