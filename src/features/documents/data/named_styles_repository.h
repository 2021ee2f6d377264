#pragma once

// A project's named styles in the `named_styles` table. Builds of old kept
// them in the project's metadata under "customStyles"; the first read of a
// project moves them into the table once and marks the metadata.

#include <QString>
#include <vector>

#include "core/database/tables/database_error.h"
#include "core/database/tables/named_styles_table.h"
#include "features/documents/domain/style_definition.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::editing {

class NamedStylesRepository {
 public:
  explicit NamedStylesRepository(database::AppDatabase& db) : db_(&db) {}
  virtual ~NamedStylesRepository() = default;

  // In list order, after the one-time move out of the metadata.
  virtual Result<std::vector<StyleDefinition>, database::DatabaseError> getStyles(const QString& projectId);
  // The project's stored styles become exactly `styles`, in one transaction.
  virtual Result<void, database::DatabaseError> replaceAll(const QString& projectId,
                                                           const std::vector<StyleDefinition>& styles);

  static StyleDefinition toEntity(const database::NamedStyleEntry& row);
  static database::NamedStylesTableCompanion toCompanion(const StyleDefinition& style, int position);

 private:
  Result<void, database::DatabaseError> migrateLegacyIfNeeded(const QString& projectId);

  database::AppDatabase* db_;
};

}  // namespace tellwick::editing
