#pragma once

// The document being edited: an ordered list of nodes with id lookups, the
// mutations commands perform, a restore point and listeners told once per
// transaction that changed it.
//
// The id cache always answers for the current list. Replacing a node in its
// place updates only its own entry; an insertion or removal adds or drops one
// entry and notes the shift of the indices behind it, which a lookup applies
// to the entry it reads. The cache is rebuilt only after many shifts, so
// neither a keystroke nor Enter costs in proportion to the document's length.

#include "brava_editor/core/document_node.h"
#include "brava_editor/core/editable.h"

#include <QHash>
#include <functional>
#include <vector>

namespace tellwick::editor {

// One change of the node list: where, the node before and the node after
// (none for an insertion's before and a removal's after). The editor keeps
// these per history entry to undo and redo without a replay.
struct NodeListChange {
  enum class Kind { inserted, removed, replaced };
  Kind kind;
  int index;
  NodePtr before;
  NodePtr after;
};

class MutableDocument : public Editable {
 public:
  using Listener = std::function<void(const DocumentChangeLog&)>;
  using const_iterator = std::vector<NodePtr>::const_iterator;

  explicit MutableDocument(std::vector<NodePtr> nodes = {});
  ~MutableDocument() override;
  MutableDocument(const MutableDocument&) = delete;
  MutableDocument& operator=(const MutableDocument&) = delete;

  const_iterator begin() const { return nodes_.begin(); }
  const_iterator end() const { return nodes_.end(); }
  const std::vector<NodePtr>& nodes() const { return nodes_; }
  bool isEmpty() const { return nodes_.empty(); }
  int nodeCount() const { return static_cast<int>(nodes_.size()); }
  // The first and last node; none when empty.
  NodePtr firstNode() const;
  NodePtr lastNode() const;
  NodePtr lastOrNull() const { return lastNode(); }

  NodePtr getNodeById(const QString& id) const;
  // -1 when absent.
  int getNodeIndexById(const QString& id) const;
  NodePtr getNodeAt(int index) const;
  NodePtr getNode(const DocumentPosition& position) const { return getNodeById(position.nodeId()); }
  NodePtr getNodeBeforeById(const QString& id) const;
  NodePtr getNodeAfterById(const QString& id) const;
  NodePtr getNodeBefore(const DocumentNode& node) const { return getNodeBeforeById(node.id()); }
  NodePtr getNodeAfter(const DocumentNode& node) const { return getNodeAfterById(node.id()); }
  // The nodes from the lower to the higher of the two positions' nodes, both
  // included; fails with "No such position in document: " when one is absent.
  std::vector<NodePtr> getNodesInside(const DocumentPosition& position1, const DocumentPosition& position2) const;

  // An index above the count does nothing; a negative one is an error.
  void insertNodeAt(int index, NodePtr node);
  // An absent id is an error; nothing is inserted.
  void insertNodeBefore(const QString& existingNodeId, NodePtr node);
  // An absent id does nothing.
  void insertNodeAfter(const QString& existingNodeId, NodePtr node);
  bool deleteNode(const QString& nodeId);
  // Finds the first node equal to `oldNode` (by value).
  void replaceNode(const DocumentNode& oldNode, NodePtr newNode);
  void replaceNodeById(const QString& nodeId, NodePtr newNode);

  // The same function may be added twice; each addition has its own handle.
  int addListener(Listener listener);
  void removeListener(int handle);

  void onTransactionStart() override {}
  void onTransactionEnd(const EditEvents& changes) override;
  void reset() override;
  QString editableTypeName() const override { return QStringLiteral("MutableDocument"); }

  // Every change of the node list is appended to `recorder` while one is set.
  void setChangeRecorder(std::vector<NodeListChange>* recorder) { recorder_ = recorder; }
  std::vector<NodeListChange>* changeRecorder() const { return recorder_; }
  // Puts recorded changes back (undo) or applies them again (redo); recorded
  // only with `record` (an undo inside a larger unit that may roll back).
  void revertChanges(const std::vector<NodeListChange>& changes, bool record = false);
  void reapplyChanges(const std::vector<NodeListChange>& changes, bool record = false);
  // The next transaction end tells the listeners even without edits, as after a reset.
  void markForNotification() { didReset_ = true; }

  friend bool operator==(const MutableDocument& a, const MutableDocument& b);
  QString toString() const;

 private:
  void insertAt(int index, NodePtr node);
  void removeAt(int index);
  void replaceAt(int index, NodePtr node);
  void ensureCaches() const;
  void record(NodeListChange change);
  void cacheInserted(int index, const NodePtr& node, bool appending);
  void noteShift(int at, int delta);

  // A node's entry: its index as of `shifts` of the shifts noted since the last rebuild.
  struct CacheEntry {
    NodePtr node;
    int index = 0;
    int shifts = 0;
  };
  // Insertion (+1, indices from `at` on) or removal (-1, indices after `at`).
  struct IndexShift {
    int at;
    int delta;
  };
  std::vector<NodePtr> nodes_;
  std::vector<NodePtr> latestNodesSnapshot_;
  mutable QHash<QString, CacheEntry> cache_;
  mutable std::vector<IndexShift> shifts_;
  mutable bool cachesStale_ = true;
  // Two nodes share an id: every insertion and removal rebuilds, so the later one wins.
  mutable bool duplicateIds_ = false;
  struct ListenerEntry {
    int handle;
    Listener listener;
  };
  std::vector<ListenerEntry> listeners_;
  int nextListenerHandle_ = 1;
  bool didReset_ = false;
  std::vector<NodeListChange>* recorder_ = nullptr;
};

}  // namespace tellwick::editor
