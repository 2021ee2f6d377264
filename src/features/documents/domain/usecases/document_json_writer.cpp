#include "features/documents/domain/usecases/document_json_writer.h"

#include "features/documents/domain/usecases/document_serialization.h"

namespace tellwick::editor {

std::string DocumentJsonWriter::write(const MutableDocument& document) {
  std::vector<Entry> next;
  next.reserve(static_cast<std::size_t>(document.nodeCount()));
  // Built only when nodes moved (an insertion or removal before them).
  std::unordered_map<const DocumentNode*, std::size_t> byNode;
  bool indexed = false;
  std::size_t size = 32;
  std::size_t i = 0;
  for (const NodePtr& node : document) {
    if (!node) continue;
    std::string* cached = nullptr;
    if (i < entries_.size() && entries_[i].node == node) {
      cached = &entries_[i].json;
    } else {
      if (!indexed) {
        for (std::size_t k = 0; k < entries_.size(); ++k) byNode.emplace(entries_[k].node.get(), k);
        indexed = true;
      }
      const auto found = byNode.find(node.get());
      if (found != byNode.end()) cached = &entries_[found->second].json;
    }
    next.push_back(Entry{node, cached ? std::move(*cached) : DocumentSerializer::nodeToJson(*node)});
    size += next.back().json.size() + 1;
    ++i;
  }
  std::string out;
  out.reserve(size);
  out += R"({"version":1,"nodes":[)";
  for (std::size_t k = 0; k < next.size(); ++k) {
    if (k) out += ',';
    out += next[k].json;
  }
  out += "]}";
  entries_ = std::move(next);
  return out;
}

}  // namespace tellwick::editor
