/*
 * Builds folder and document nodes from by-value arguments, setting just the fields that are given
 * or differ from the struct's defaults, and moving strings and children into place instead of
 * copying them again.
 */
#include "features/projects/data/templates/scaffold_node.h"

namespace tellwick::projects {

ScaffoldNode ScaffoldNode::folder(std::string title, std::string folderType, std::vector<ScaffoldNode> children) {
  ScaffoldNode node;
  node.title = std::move(title);
  node.documentType = "folder";
  node.isFolder = true;
  node.includeInCompile = false;
  node.folderType = std::move(folderType);
  node.children = std::move(children);
  return node;
}

ScaffoldNode ScaffoldNode::document(std::string title, std::string content, std::optional<ScaffoldMetadata> metadata,
                                    std::string documentType) {
  // isFolder stays false and includeInCompile true.
  ScaffoldNode node;
  node.title = std::move(title);
  node.documentType = std::move(documentType);
  node.content = std::move(content);
  node.metadata = std::move(metadata);
  return node;
}

}  // namespace tellwick::projects
