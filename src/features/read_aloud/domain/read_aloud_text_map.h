#pragma once

// The text read aloud from the live document: the texts of its non-empty text
// nodes in order, joined by "\n" (as the stored document's plain text joins
// them), with each node's start, so that the caret and a spoken range map
// between the text and the document.

#include <QString>

#include <vector>

#include "brava_editor/core/document.h"

namespace tellwick::read_aloud {

using editor::DocumentPosition;
using editor::MutableDocument;

struct NodeTextRange {
  QString nodeId;
  int start = 0;  // within the node's text
  int end = 0;
  bool operator==(const NodeTextRange&) const = default;
};

class ReadAloudTextMap {
 public:
  static ReadAloudTextMap build(const MutableDocument& document);

  const QString& text() const { return text_; }
  // The caret's place in the text; a caret in an empty or non-text node reads from the next text.
  int offsetOf(const DocumentPosition& position, const MutableDocument& document) const;
  // The node ranges that [start, end) of the text covers.
  std::vector<NodeTextRange> nodeRanges(int start, int end) const;

 private:
  struct Entry {
    QString nodeId;
    int start = 0;
    int length = 0;
  };
  QString text_;
  std::vector<Entry> entries_;
};

}  // namespace tellwick::read_aloud
