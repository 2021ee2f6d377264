/*
 * Answers whether an id belongs to the chat's project, by comparing the row's project id with the
 * one the scope was built with. Documents and folders come back as rows, other kinds as a yes or
 * no from one query whose shape kindTable chooses. A missing row and another project's row give
 * the same empty or false answer, and only a failed read is an error.
 */
#include "features/ai/data/services/tool_handlers/ai_tool_scope.h"

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "platform/sql/database.h"

namespace tellwick::ai {

Result<std::optional<database::DocumentEntry>, database::DatabaseError> AiToolScope::document(
    const std::string& id) const {
  // Without a project or an id the answer is "none" and the database is not asked. This also
  // guards the dereference of projectId_ below.
  if (!hasProject() || id.empty()) return std::optional<database::DocumentEntry>();
  auto row = database::DocumentOperations(*db_).getDocumentById(id);
  if (!row) return fail(row.error());
  if (!row.value() || row.value()->projectId != *projectId_) return std::optional<database::DocumentEntry>();
  return std::move(row).value();
}

Result<std::optional<database::DocumentEntry>, database::DatabaseError> AiToolScope::folder(
    const std::string& id) const {
  // The project test is left to document(); this adds only that the row is a folder and not
  // deleted.
  auto row = document(id);
  if (!row) return row;
  if (row.value() && (!row.value()->isFolder || row.value()->isDeleted)) return std::optional<database::DocumentEntry>();
  return row;
}

namespace {

// Where a kind's rows say which project they belong to. Names are our own constants.
struct KindTable {
  const char* table;
  bool throughDocument;  // the row's document_id names a document of the project
};

KindTable kindTable(AiScopedKind kind) {
  switch (kind) {
    case AiScopedKind::snapshot:
      return {"document_snapshots", true};
    case AiScopedKind::comment:
      return {"comments", true};
    case AiScopedKind::bookmark:
      return {"bookmarks", false};
    case AiScopedKind::tag:
      return {"tags", false};
    case AiScopedKind::character:
      return {"characters", false};
    case AiScopedKind::location:
      return {"locations", false};
    case AiScopedKind::organization:
      return {"organizations", false};
    case AiScopedKind::relationship:
      return {"relationships", false};
    case AiScopedKind::timelineEvent:
      return {"timeline_events", false};
    case AiScopedKind::plotline:
      return {"plotlines", false};
    case AiScopedKind::plotPoint:
      return {"plot_points", false};
    case AiScopedKind::ideaBoard:
      return {"idea_boards", false};
    case AiScopedKind::pin:
      return {"idea_board_pins", false};
  }
  // Reached only by a value that has no case above; its id is then looked up among the documents.
  return {"documents", false};
}

}  // namespace

Result<bool, database::DatabaseError> AiToolScope::contains(AiScopedKind kind, const std::string& id) const {
  if (!hasProject() || id.empty()) return false;
  const KindTable where = kindTable(kind);
  // Snapshots and comments take their project from the joined document, so one whose document row
  // is gone yields no row and counts as not contained. The table name comes from kindTable, and
  // the id is bound as a parameter.
  const std::string sql =
      where.throughDocument
          ? std::string("SELECT d.project_id AS project_id FROM ") + where.table +
                " r JOIN documents d ON d.id = r.document_id WHERE r.id = ?"
          : std::string("SELECT project_id FROM ") + where.table + " WHERE id = ?";
  auto rows = db_->connection().select(sql, {id});
  if (!rows) return fail(database::DatabaseError(rows.error()));
  for (const auto& row : rows.value()) {
    if (row["project_id"].asText() == *projectId_) return true;
  }
  return false;
}

}  // namespace tellwick::ai
