#pragma once

// Comment-side look-ups of the manuscript: which character, location or
// organization a binder document mirrors. Each expects at most one row; a
// second mirror of the same document fails the read instead of picking one.

#include <optional>
#include <string>

#include "core/database/tables/characters_table.h"
#include "core/database/tables/database_error.h"
#include "core/database/tables/locations_table.h"
#include "core/database/tables/organizations_table.h"
#include "platform/result/result.h"

namespace tellwick::database {

class AppDatabase;

class CommentOperations {
 public:
  explicit CommentOperations(AppDatabase& db) : db_(&db) {}
  virtual ~CommentOperations() = default;

  virtual Result<std::optional<CharacterRow>, DatabaseError> getCharacterByDocumentId(
      const std::string& documentId) const;
  virtual Result<std::optional<LocationRow>, DatabaseError> getLocationByDocumentId(
      const std::string& documentId) const;
  virtual Result<std::optional<OrganizationRow>, DatabaseError> getOrganizationByDocumentId(
      const std::string& documentId) const;

 private:
  AppDatabase* db_;
};

}  // namespace tellwick::database
