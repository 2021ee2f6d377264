/*
 * Writes a template's node tree to the documents table as one row per node, parent before
 * children. A loop over the top-level nodes calls a recursive step that inserts a row and then
 * descends. One running sort order is handed through the calls and back as return values, since
 * both methods are const and keep no counter.
 */
#include "features/projects/data/services/project_scaffold_service.h"

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/tables/documents_table.h"
#include "features/documents/domain/content_counts.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/projects/data/templates/document_format_template.h"
#include "features/documents/domain/node_id.h"
#include "features/projects/domain/services/stored_document_content.h"
#include "platform/json/json.h"

namespace tellwick::projects {

using database::Value;

Result<void, database::DatabaseError> ProjectScaffoldService::scaffoldProject(
    const std::string& projectId, const DocumentFormatTemplate& formatTemplate) const {
  std::int64_t sortOrder = 0;
  for (const auto& node : formatTemplate.nodes) {
    auto next = createNode(0, node, std::nullopt, projectId, sortOrder);
    if (!next) return fail(next.error());
    sortOrder = next.value();
  }
  return {};
}

// Numbers the tree in preorder: the node takes sortOrder itself and its subtree takes the values
// after it. A folder at 4 with two childless documents gives them 5 and 6 and returns 7, which the
// caller uses for the next sibling.
Result<std::int64_t, database::DatabaseError> ProjectScaffoldService::createNode(
    std::int64_t depth, const ScaffoldNode& node, const std::optional<std::string>& parentId,
    const std::string& projectId, std::int64_t sortOrder) const {
  // Made before the insert because the children below are given it as their parentId.
  const std::string id = createNodeId();
  // Stored stamps are UTC so that they sort as texts.
  const DateTime now = DateTime::nowUtc();

  std::string content;
  std::int64_t contentVersion = 0;
  if (node.content && !node.content->empty()) {
    // Content already in document JSON is stored as it stands, so the block metadata written in a
    // template reaches the row.
    content = editor::DocumentSerializer::isJsonFormat(*node.content)
                  ? *node.content
                  : editor::DocumentSerializer::fromMarkdown(*node.content);
    contentVersion = 1;
  }

  Value<std::string> metadata = Value<std::string>::null();
  if (node.metadata && !node.metadata->empty()) {
    Json map = Json::object();
    // When a key occurs twice, the later pair overwrites the earlier one.
    for (const auto& [key, value] : *node.metadata) map[key] = value;
    metadata = dumpJson(map);
  }

  database::DocumentsTableCompanion c;
  c.id = id;
  c.projectId = projectId;
  c.parentId = Value<std::string>(parentId);
  c.title = node.title;
  c.content = content;
  c.contentVersion = contentVersion;
  c.synopsis = Value<std::string>::null();
  c.documentType = node.documentType;
  c.sortOrder = sortOrder;
  c.depth = depth;
  c.isExpanded = node.isFolder;
  c.isFolder = node.isFolder;
  c.includeInCompile = node.includeInCompile;
  c.status = std::string("draft");
  // Counted as the editor counts, so the binder's total agrees with it from the start.
  const ContentCounts counts =
      content.empty() ? ContentCounts{} : countPlainText(editor::DocumentSerializer::extractPlainText(content));
  c.wordCount = std::int64_t{counts.words};
  c.characterCount = std::int64_t{counts.characters};
  c.metadata = metadata;
  c.folderType = Value<std::string>(node.folderType);
  c.createdAt = now;
  c.updatedAt = now;
  if (auto inserted = database::DocumentOperations(*db_).insertDocument(c); !inserted) return fail(inserted.error());

  std::int64_t next = sortOrder + 1;
  for (const auto& child : node.children) {
    auto after = createNode(depth + 1, child, id, projectId, next);
    if (!after) return after;
    next = after.value();
  }
  return next;
}

}  // namespace tellwick::projects
