#pragma once

// Document JSON for a document that changes a little at a time: each node's
// entry is kept while the node value is the same object, so writing after a
// keystroke serialises only the node that changed. The text is the same as
// DocumentSerializer::toJson's.

#include <string>
#include <unordered_map>
#include <vector>

#include "brava_editor/core/document.h"

namespace tellwick::editor {

class DocumentJsonWriter {
 public:
  std::string write(const MutableDocument& document);
  void clear() { entries_.clear(); }

 private:
  struct Entry {
    NodePtr node;  // held, so its address is not reused while cached
    std::string json;
  };
  std::string joined() const;
  // In the order of the last write: a keystroke finds every other node at
  // its old place, so no look-up is needed for them.
  std::vector<Entry> entries_;
};

}  // namespace tellwick::editor
