#pragma once

// The text of a document as the writing aids send it: the texts of its text
// nodes (paragraphs, headings, list items, tasks) in order, a separator
// between every two consecutive nodes (also around nodes without text, which
// add only their separators), and where each text node starts, so an offset
// of the text names a node and an offset inside it again.

#include <QString>
#include <optional>
#include <vector>

#include "brava_editor/core/document_node.h"

namespace tellwick::editor {
class MutableDocument;
}

namespace tellwick::writing_aids {

// A place named by a text node and an offset in its text (UTF-16 units).
struct GrammarNodePosition {
  QString nodeId;
  int offset = 0;
  friend bool operator==(const GrammarNodePosition&, const GrammarNodePosition&) = default;
};

class DocumentTextMap {
 public:
  struct NodeStart {
    QString nodeId;
    int start = 0;   // in text()
    int length = 0;  // of the node's text
    // The node as it was read, so a later reader can tell whether it changed since.
    editor::NodePtr node;
  };

  DocumentTextMap() = default;
  static DocumentTextMap build(const editor::MutableDocument& document,
                               const QString& separator = QStringLiteral("\n\n"));

  const QString& text() const { return text_; }
  const std::vector<NodeStart>& nodes() const { return nodes_; }

  // The node and offset of one unit of the text; none on a separator or outside.
  std::optional<GrammarNodePosition> locate(int offset) const;
  // The text node whose text holds `offset`; null when none does.
  const NodeStart* nodeAt(int offset) const;

 private:
  QString text_;
  std::vector<NodeStart> nodes_;
};

}  // namespace tellwick::writing_aids
