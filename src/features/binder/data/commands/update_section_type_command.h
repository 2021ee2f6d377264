#pragma once

// Sets or removes an item's "sectionType" metadata; undo restores the old one.
// Section types are their stored names; none means no section type.

#include <optional>
#include <string>

#include "features/binder/data/commands/binder_command.h"

namespace tellwick::binder {

class UpdateSectionTypeCommand final : public BinderCommand {
 public:
  UpdateSectionTypeCommand(std::string documentId, std::optional<std::string> oldSectionType,
                           std::optional<std::string> newSectionType, std::string title)
      : documentId_(std::move(documentId)),
        oldSectionType_(std::move(oldSectionType)),
        newSectionType_(std::move(newSectionType)),
        title_(std::move(title)) {}

  DbResult<void> execute(BinderDocumentQueries& db, WorldbuildingSyncService& worldbuilding) override;
  DbResult<void> undo(BinderDocumentQueries& db, WorldbuildingSyncService& worldbuilding) override;
  // Labels of the stored names; none or an unknown name reads "Chapter".
  std::string description() const override;

 private:
  DbResult<void> apply(BinderDocumentQueries& db, const std::optional<std::string>& sectionType) const;

  std::string documentId_;
  std::optional<std::string> oldSectionType_;
  std::optional<std::string> newSectionType_;
  std::string title_;
};

}  // namespace tellwick::binder
