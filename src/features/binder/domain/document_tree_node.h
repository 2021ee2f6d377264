#pragma once

// The binder's tree: one node per shown item, built afresh from the flat list
// of documents whenever the binder takes a new list, never changed after the
// build. Nodes have no value equality; two trees are equal only when they are
// the same objects.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "features/documents/domain/document_entity.h"

namespace tellwick::binder {

struct DocumentTreeNode;
using DocumentTree = std::vector<std::shared_ptr<const DocumentTreeNode>>;
using DocumentList = std::vector<DocumentEntity>;

struct DocumentTreeNode {
  // Shares the list the tree was built from.
  std::shared_ptr<const DocumentEntity> entity;
  DocumentTree children;  // by sort order, then createdAt, then id
  bool isExpanded = true;

  const DocumentEntity& document() const { return *entity; }
  // The word counts of the whole subtree added up.
  std::int64_t totalWordCount() const;
};

// The roots. A document whose parent is absent or not in the list is a root;
// documents whose parent chain never reaches a root (a cycle) are in no tree.
// Siblings with equal sort orders come by createdAt, then id, so a rebuild
// keeps their order.
DocumentTree buildDocumentTree(const std::shared_ptr<const DocumentList>& documents);

// Depth first, each document before its children; children of a collapsed
// node are skipped with their descendants.
std::vector<const DocumentEntity*> flattenVisibleDocuments(const DocumentTree& tree);

// The tree itself for an empty text; else the nodes whose lower-cased title
// or synopsis contains the lower-cased text, with their ancestors, all
// expanded. Non-matching children of a matching node are dropped.
DocumentTree filterDocumentTree(const DocumentTree& tree, std::string_view searchText);

// The binder's tag filter: every folder stays, a document stays when
// `matches` holds for it, and a node with a kept descendant stays; every
// kept node is expanded.
DocumentTree filterDocumentTreeBy(const DocumentTree& tree, const std::function<bool(const DocumentEntity&)>& matches);

}  // namespace tellwick::binder
