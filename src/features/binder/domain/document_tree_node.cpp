/*
 * A flat document list becomes a tree of shared, read-only nodes, which can then be flattened to
 * the visible rows or filtered. Building groups the documents by parent id, sorts each group and
 * then creates nodes downwards from the roots. Filters work from the leaves up and make new nodes
 * over the same documents, so the source tree and its expanded flags stay untouched.
 */
#include "features/binder/domain/document_tree_node.h"

#include <QString>
#include <algorithm>
#include <string>
#include <unordered_map>

namespace tellwick::binder {

namespace {

// The id settles ties, so the order depends on the input order only for rows that share an id as
// well.
bool siblingBefore(const DocumentEntity& a, const DocumentEntity& b) {
  if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
  const auto ca = a.createdAt.microsecondsSinceEpoch();
  const auto cb = b.createdAt.microsecondsSinceEpoch();
  if (ca != cb) return ca < cb;
  return a.id < b.id;
}

void sortSiblings(std::vector<std::size_t>& indices, const DocumentList& docs) {
  std::stable_sort(indices.begin(), indices.end(),
                   [&docs](std::size_t a, std::size_t b) { return siblingBefore(docs[a], docs[b]); });
}

// Children are grouped by their parent's id: a group per distinct id, named
// by the first document of that id, so rows with a duplicated id share one.
struct TreeBuild {
  // A reference to the caller's pointer, so the builder must not outlive the call that made it.
  const std::shared_ptr<const DocumentList>& docs;
  std::vector<std::size_t> groupOf;                  // per document, its id's group
  std::vector<std::vector<std::size_t>> childrenOf;  // per group
  // Per document, true once it has a node; this keeps a document from appearing twice and stops
  // the recursion.
  std::vector<bool> placed;

  std::shared_ptr<const DocumentTreeNode> node(std::size_t index) {
    placed[index] = true;
    auto made = std::make_shared<DocumentTreeNode>();
    // The aliasing constructor points at one document but shares ownership of the whole list. No
    // document is copied, and any single node keeps the full list alive.
    made->entity = std::shared_ptr<const DocumentEntity>(docs, &(*docs)[index]);
    made->isExpanded = (*docs)[index].isExpanded;
    // The groups stay as they are while the tree is built.
    const std::vector<std::size_t>& children = childrenOf[groupOf[index]];
    made->children.reserve(children.size());
    for (std::size_t child : children) {
      // Rows with the same id share a group, so the first one placed takes the children and later
      // ones find them already placed.
      if (!placed[child]) made->children.push_back(node(child));
    }
    return made;
  }
};

bool containsLower(const std::string& text, const QString& needle) {
  // The needle must already be lower-cased; only the text is lowered here.
  return QString::fromStdString(text).toLower().contains(needle);
}

bool matchesSearch(const DocumentEntity& d, const QString& needle) {
  return containsLower(d.title, needle) || (d.synopsis && containsLower(*d.synopsis, needle));
}

std::shared_ptr<const DocumentTreeNode> filterNode(const DocumentTreeNode& node, const QString& needle) {
  DocumentTree kept;
  for (const auto& child : node.children) {
    if (auto filtered = filterNode(*child, needle)) kept.push_back(std::move(filtered));
  }
  // Children are filtered first because a kept child keeps its parent whether or not the parent
  // matches.
  if (kept.empty() && !matchesSearch(node.document(), needle)) return nullptr;
  auto made = std::make_shared<DocumentTreeNode>();
  made->entity = node.entity;
  made->children = std::move(kept);
  made->isExpanded = true;
  return made;
}

void flattenInto(const DocumentTree& nodes, std::vector<const DocumentEntity*>& out) {
  for (const auto& node : nodes) {
    // These are borrowed pointers; they stay valid only while the tree, or the list behind it, is
    // alive.
    out.push_back(node->entity.get());
    if (node->isExpanded && !node->children.empty()) flattenInto(node->children, out);
  }
}

}  // namespace

// Collapsed children count as well. The sum is worked out afresh on each call, and on a filtered
// tree it covers only the nodes kept there.
std::int64_t DocumentTreeNode::totalWordCount() const {
  std::int64_t total = document().wordCount;
  for (const auto& child : children) total += child->totalWordCount();
  return total;
}

DocumentTree buildDocumentTree(const std::shared_ptr<const DocumentList>& documents) {
  DocumentTree roots;
  if (!documents) return roots;
  const DocumentList& docs = *documents;
  // Groups are named by document index, so there is room for one per document; for ids a, b, a,
  // groupOf becomes 0, 1, 0 and group 2 stays empty.
  TreeBuild build{documents, std::vector<std::size_t>(docs.size()), std::vector<std::vector<std::size_t>>(docs.size()),
                  std::vector<bool>(docs.size(), false)};
  // Each id is hashed once here and each parent once below.
  std::unordered_map<std::string_view, std::size_t> groupOfId;
  // The keys are views into the documents' own id strings, so the list must not change while this
  // map is in use.
  groupOfId.reserve(docs.size());
  for (std::size_t i = 0; i < docs.size(); ++i) build.groupOf[i] = groupOfId.try_emplace(docs[i].id, i).first->second;

  std::vector<std::size_t> rootIndices;
  for (std::size_t i = 0; i < docs.size(); ++i) {
    const auto& parent = docs[i].parentId;
    const auto found = parent ? groupOfId.find(*parent) : groupOfId.end();
    // No parent and an unknown parent both end up as the end iterator, so an orphan shows at the
    // top level instead of vanishing.
    if (found == groupOfId.end()) rootIndices.push_back(i);
    else build.childrenOf[found->second].push_back(i);
  }
  for (auto& children : build.childrenOf) {
    if (children.size() > 1) sortSiblings(children, docs);
  }
  // Sorting must finish before the first node is made, since node() copies the group order into
  // the children.
  sortSiblings(rootIndices, docs);
  roots.reserve(rootIndices.size());
  for (std::size_t index : rootIndices) {
    if (!build.placed[index]) roots.push_back(build.node(index));
  }
  return roots;
}

std::vector<const DocumentEntity*> flattenVisibleDocuments(const DocumentTree& tree) {
  std::vector<const DocumentEntity*> out;
  flattenInto(tree, out);
  return out;
}

DocumentTree filterDocumentTree(const DocumentTree& tree, std::string_view searchText) {
  // Returning the tree as it is keeps the user's collapsed nodes collapsed; a search result has
  // every node expanded.
  if (searchText.empty()) return tree;
  const QString needle = QString::fromUtf8(searchText.data(), static_cast<qsizetype>(searchText.size())).toLower();
  DocumentTree out;
  for (const auto& root : tree) {
    if (auto kept = filterNode(*root, needle)) out.push_back(std::move(kept));
  }
  return out;
}

namespace {

std::shared_ptr<const DocumentTreeNode> filterNodeBy(const DocumentTreeNode& node,
                                                     const std::function<bool(const DocumentEntity&)>& matches) {
  DocumentTree children;
  for (const auto& child : node.children) {
    if (auto kept = filterNodeBy(*child, matches)) children.push_back(std::move(kept));
  }
  // `matches` is asked only about non-folders with no kept child, so it must not be relied on to
  // see every document.
  if (!node.document().isFolder && children.empty() && !matches(node.document())) return nullptr;
  auto kept = std::make_shared<DocumentTreeNode>();
  kept->entity = node.entity;
  kept->children = std::move(children);
  kept->isExpanded = true;
  return kept;
}

}  // namespace

DocumentTree filterDocumentTreeBy(const DocumentTree& tree, const std::function<bool(const DocumentEntity&)>& matches) {
  DocumentTree out;
  for (const auto& root : tree) {
    if (auto kept = filterNodeBy(*root, matches)) out.push_back(std::move(kept));
  }
  return out;
}

}  // namespace tellwick::binder
