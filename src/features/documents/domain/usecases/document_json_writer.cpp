#include "features/documents/domain/usecases/document_json_writer.h"

#include "features/documents/domain/usecases/document_serialization.h"

namespace tellwick::editor {

namespace {
// Up to this many nodes replaced at their places are written again in place;
// more (a paragraph moved across the book) take the look-up by node.
constexpr std::size_t kInPlaceLimit = 16;
}  // namespace

std::string DocumentJsonWriter::joined() const {
  std::size_t size = 32;
  for (const Entry& entry : entries_) size += entry.json.size() + 1;
  std::string out;
  out.reserve(size);
  out += R"({"version":1,"nodes":[)";
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    if (k) out += ',';
    out += entries_[k].json;
  }
  out += "]}";
  return out;
}

std::string DocumentJsonWriter::write(const MutableDocument& document) {
  // Edits since the last write replace a few nodes, each at its place: only
  // those are written again, and the other entries stay as they are.
  if (entries_.size() == static_cast<std::size_t>(document.nodeCount())) {
    std::size_t replaced = 0;
    std::size_t i = 0;
    for (const NodePtr& node : document) {
      if (!node || (entries_[i++].node != node && ++replaced > kInPlaceLimit)) {
        replaced = kInPlaceLimit + 1;
        break;
      }
    }
    if (replaced <= kInPlaceLimit) {
      i = 0;
      for (const NodePtr& node : document) {
        Entry& entry = entries_[i++];
        if (entry.node == node) continue;
        entry.json = DocumentSerializer::nodeToJson(*node);
        entry.node = node;
      }
      return joined();
    }
  }
  std::vector<Entry> next;
  next.reserve(static_cast<std::size_t>(document.nodeCount()));
  // Built only when nodes moved (an insertion or removal before them).
  std::unordered_map<const DocumentNode*, std::size_t> byNode;
  bool indexed = false;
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
    ++i;
  }
  entries_ = std::move(next);
  return joined();
}

}  // namespace tellwick::editor
