#include "features/ai/data/services/tool_handlers/ai_tool_scope.h"

#include "core/database/operations/document_operations.h"

namespace tellwick::ai {

Result<std::optional<database::DocumentEntry>, database::DatabaseError> AiToolScope::document(
    const std::string& id) const {
  if (!hasProject() || id.empty()) return std::optional<database::DocumentEntry>();
  auto row = database::DocumentOperations(*db_).getDocumentById(id);
  if (!row) return fail(row.error());
  if (!row.value() || row.value()->projectId != *projectId_) return std::optional<database::DocumentEntry>();
  return std::move(row).value();
}

}  // namespace tellwick::ai
