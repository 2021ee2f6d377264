#pragma once

// A place in the document: a node id and a position inside that node. Nothing
// checks on construction that the node exists or that the position suits it.

#include "brava_editor/core/node_position.h"

#include <QString>

namespace tellwick::editor {

class DocumentPosition {
 public:
  DocumentPosition(QString nodeId, NodePositionPtr nodePosition)
      : nodeId_(std::move(nodeId)), nodePosition_(std::move(nodePosition)) {}

  const QString& nodeId() const { return nodeId_; }
  const NodePositionPtr& nodePosition() const { return nodePosition_; }
  // The node position as that kind, or none.
  template <class T>
  const T* nodePositionAs() const {
    return dynamic_cast<const T*>(nodePosition_.get());
  }
  // A text position at offset, downstream unless given.
  static DocumentPosition text(const QString& nodeId, int offset, TextAffinity affinity = TextAffinity::downstream) {
    return DocumentPosition(nodeId, TextNodePosition::at(offset, affinity));
  }

  friend bool operator==(const DocumentPosition& a, const DocumentPosition& b) {
    return a.nodeId_ == b.nodeId_ && samePosition(a.nodePosition_, b.nodePosition_);
  }
  std::size_t hash() const;
  QString toString() const;

 private:
  QString nodeId_;
  NodePositionPtr nodePosition_;
};

}  // namespace tellwick::editor
