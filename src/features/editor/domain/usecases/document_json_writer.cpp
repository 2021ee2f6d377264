/*
 * Writes a document as one JSON string and serializes only the nodes it did not hold at the last
 * write. Entries are found by node address, so a changed node must arrive as a new object to be
 * serialized again. Each write builds a new map, which drops the entries of nodes that have left.
 */
#include "features/editor/domain/usecases/document_json_writer.h"

#include "features/editor/domain/usecases/document_serialization.h"

namespace tellwick::editor {

std::string DocumentJsonWriter::write(const MutableDocument& document) {
  std::unordered_map<const DocumentNode*, Entry> next;
  next.reserve(static_cast<std::size_t>(document.nodeCount()));
  // The fixed text around the nodes takes 24 characters; each node below adds one for its comma.
  std::size_t size = 32;
  for (const NodePtr& node : document) {
    if (!node) continue;
    auto found = entries_.find(node.get());
    if (found != entries_.end()) {
      next.emplace(node.get(), std::move(found->second));
    } else {
      next.emplace(node.get(), Entry{node, DocumentSerializer::nodeToJson(*node)});
    }
    size += next[node.get()].json.size() + 1;
  }
  std::string out;
  out.reserve(size);
  out += R"({"version":1,"nodes":[)";
  bool first = true;
  for (const NodePtr& node : document) {
    if (!node) continue;
    if (!first) out += ',';
    first = false;
    out += next[node.get()].json;
  }
  out += "]}";
  entries_ = std::move(next);
  return out;
}

}  // namespace tellwick::editor
