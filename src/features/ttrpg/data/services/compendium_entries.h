#pragma once

// A project's compendium entries as the quick insert's tabletop items use
// them: listed by kind for the block picker, and made from a new block.
// CompendiumLinkService implements it.

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/documents/domain/entities/block_fields.h"
#include "features/ttrpg/domain/compendium_document_metadata.h"
#include "platform/json/json.h"
#include "platform/result/result.h"

namespace tellwick::ttrpg {

struct CompendiumEntryInfo {
  std::string documentId;
  QString title;
  CompendiumDocumentMetadata metadata;
};

class CompendiumEntries {
 public:
  virtual ~CompendiumEntries() = default;

  // A new entry at the binder root; its id. `customFields` wins over
  // `inlineFields` when both are given. An empty title stores
  // "Untitled <Label>"; the entity id comes from the stored title and is
  // made unique in the project with "_2", "_3", ...
  [[nodiscard]] virtual Result<std::string, database::DatabaseError> createFromInlineBlock(
      CompendiumDocumentType kind, const QString& title, const std::string& projectId,
      const std::optional<editor::BlockFields>& inlineFields = std::nullopt,
      const std::optional<Json>& customFields = std::nullopt) const = 0;
  // The project's live entries of the kind, in binder order.
  [[nodiscard]] virtual Result<std::vector<CompendiumEntryInfo>, database::DatabaseError> getCompendiumEntriesOfType(
      CompendiumDocumentType kind, const std::string& projectId) const = 0;
};

}  // namespace tellwick::ttrpg
