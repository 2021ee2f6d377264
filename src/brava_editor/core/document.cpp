/*
 * Keeps the document's nodes in an ordered list and finds them by id through a hash cache. Single
 * edits go through insertAt, removeAt and replaceAt, which change the list, keep the cache in step
 * and hand the change to the recorder; undo and redo replay such records through the same three. A
 * cached index may lag behind the list: a log of shifts says how to bring it up to date, and a
 * stale flag asks for a full rebuild at the next lookup. Const lookups also write to the cache, so
 * they must not run on several threads at once.
 */
#include "brava_editor/core/document.h"

#include "brava_editor/core/editor_exception.h"

#include <QStringList>

namespace tellwick::editor {

// The snapshot copies the node pointers, not the nodes, and is what reset() goes back to.
MutableDocument::MutableDocument(std::vector<NodePtr> nodes)
    : nodes_(std::move(nodes)), latestNodesSnapshot_(nodes_) {
  ensureCaches();
}

MutableDocument::~MutableDocument() = default;

namespace {
// Shifts a lookup may have to apply before the cache is rebuilt.
constexpr std::size_t kMaxIndexShifts = 128;
}  // namespace

// Rebuilds from the list alone. The shift log is emptied as well, so each new entry starts with a
// shift count of 0.
void MutableDocument::ensureCaches() const {
  if (!cachesStale_) return;
  cache_.clear();
  shifts_.clear();
  duplicateIds_ = false;
  cache_.reserve(static_cast<qsizetype>(nodes_.size()));
  // In order, so a later node sharing an id wins.
  for (int i = 0; i < static_cast<int>(nodes_.size()); ++i) {
    const NodePtr& node = nodes_[static_cast<std::size_t>(i)];
    auto it = cache_.find(node->id());
    if (it == cache_.end()) {
      cache_.insert(node->id(), CacheEntry{node, i, 0});
    } else {
      // For ids a, b, a the entry for a ends at index 2. One entry cannot stand for both nodes, so
      // while this flag is set the next edit marks the cache stale instead of patching it.
      duplicateIds_ = true;
      *it = CacheEntry{node, i, 0};
    }
  }
  cachesStale_ = false;
}

// Records one shift for an edit instead of correcting the entry of each node behind it;
// getNodeIndexById applies the shifts when an index is asked for.
void MutableDocument::noteShift(int at, int delta) {
  if (cachesStale_) return;
  shifts_.push_back({at, delta});
  // The 129th shift gives up on patching, which bounds the work of a lookup.
  if (shifts_.size() > kMaxIndexShifts) cachesStale_ = true;
}

void MutableDocument::cacheInserted(int index, const NodePtr& node, bool appending) {
  if (cachesStale_) return;
  // Also covers the insertion that would create the first duplicate.
  if (duplicateIds_ || cache_.contains(node->id())) {
    cachesStale_ = true;
    return;
  }
  // Appending moves no other node, so building a document from the front to the end adds no
  // shifts.
  if (!appending) noteShift(index, 1);
  // noteShift may just have reached its limit, and the rebuild will pick up the new node.
  if (cachesStale_) return;
  // Stamped after the node's own shift was logged, so that shift is not applied to it later.
  cache_.insert(node->id(), CacheEntry{node, index, static_cast<int>(shifts_.size())});
}

NodePtr MutableDocument::firstNode() const { return nodes_.empty() ? nullptr : nodes_.front(); }

NodePtr MutableDocument::lastNode() const { return nodes_.empty() ? nullptr : nodes_.back(); }

NodePtr MutableDocument::getNodeById(const QString& id) const {
  ensureCaches();
  const auto it = cache_.constFind(id);
  // Needs no index, so the shifts are not replayed.
  return it == cache_.constEnd() ? nullptr : it->node;
}

int MutableDocument::getNodeIndexById(const QString& id) const {
  ensureCaches();
  auto it = cache_.find(id);
  if (it == cache_.end()) return -1;
  int index = it->index;
  // Applies just the shifts logged since this entry was last brought up to date. An insertion at
  // the node's own index pushes it on, while a removal moves only the nodes behind it. An entry at
  // 5 with shifts {2, +1} and {3, -1} goes to 6 and back to 5.
  for (std::size_t k = static_cast<std::size_t>(it->shifts); k < shifts_.size(); ++k) {
    const IndexShift& shift = shifts_[k];
    if (shift.delta > 0 ? index >= shift.at : index > shift.at) index += shift.delta;
  }
  // The range is tested first, as the comparison indexes the list.
  if (index < 0 || index >= nodeCount() || nodes_[static_cast<std::size_t>(index)] != it->node) {
    // Never expected; the list is the truth.
    cachesStale_ = true;
    ensureCaches();
    it = cache_.find(id);
    return it == cache_.end() ? -1 : it->index;
  }
  // Saves the result with the current shift count, so the next lookup starts from here.
  it->index = index;
  it->shifts = static_cast<int>(shifts_.size());
  return index;
}

NodePtr MutableDocument::getNodeAt(int index) const {
  if (index < 0 || index >= nodeCount()) return nullptr;
  return nodes_[static_cast<std::size_t>(index)];
}

NodePtr MutableDocument::getNodeBeforeById(const QString& id) const {
  const int index = getNodeIndexById(id);
  // Covers both the first node, at 0, and an unknown id, at -1.
  return index > 0 ? nodes_[static_cast<std::size_t>(index - 1)] : nullptr;
}

NodePtr MutableDocument::getNodeAfterById(const QString& id) const {
  const int index = getNodeIndexById(id);
  // Without the first test an unknown id, at -1, would give the node at index 0.
  return index >= 0 && index + 1 < nodeCount() ? nodes_[static_cast<std::size_t>(index + 1)] : nullptr;
}

std::vector<NodePtr> MutableDocument::getNodesInside(const DocumentPosition& position1,
                                                     const DocumentPosition& position2) const {
  const int i1 = getNodeIndexById(position1.nodeId());
  if (i1 < 0) throw EditorException(QStringLiteral("No such position in document: ") + position1.toString());
  const int i2 = getNodeIndexById(position2.nodeId());
  if (i2 < 0) throw EditorException(QStringLiteral("No such position in document: ") + position2.toString());
  // The positions may come in either order and both end nodes are included: indexes 4 and 2 give
  // nodes 2, 3 and 4.
  const auto from = nodes_.begin() + std::min(i1, i2);
  const auto to = nodes_.begin() + std::max(i1, i2) + 1;
  return std::vector<NodePtr>(from, to);
}

void MutableDocument::record(NodeListChange change) {
  if (recorder_) recorder_->push_back(std::move(change));
}

void MutableDocument::insertAt(int index, NodePtr node) {
  // Read before the insertion, which makes the list longer. The index must lie between 0 and
  // nodeCount(); it is not checked here.
  const bool appending = index == nodeCount();
  nodes_.insert(nodes_.begin() + index, node);
  cacheInserted(index, node, appending);
  record({NodeListChange::Kind::inserted, index, nullptr, std::move(node)});
}

void MutableDocument::removeAt(int index) {
  // Taken out before the erase, so the recorded change can keep the node for undo.
  NodePtr removed = std::move(nodes_[static_cast<std::size_t>(index)]);
  nodes_.erase(nodes_.begin() + index);
  if (!cachesStale_) {
    if (duplicateIds_) {
      cachesStale_ = true;
    } else {
      cache_.remove(removed->id());
      // The list is already shorter here, so an index equal to its size means the last node went
      // and no other node moved.
      if (index < nodeCount()) noteShift(index, -1);
    }
  }
  record({NodeListChange::Kind::removed, index, std::move(removed), nullptr});
}

void MutableDocument::replaceAt(int index, NodePtr node) {
  NodePtr& slot = nodes_[static_cast<std::size_t>(index)];
  NodePtr old = std::move(slot);
  slot = node;
  if (!cachesStale_) {
    const QString id = node->id();
    if (duplicateIds_) {
      cachesStale_ = true;
    } else if (id == old->id()) {
      // With the id unchanged, the entry's index and shift count still hold and only the node
      // pointer is swapped.
      auto it = cache_.find(id);
      if (it != cache_.end()) it->node = node;
    } else {
      cache_.remove(old->id());
      // The old id is gone by now, so a hit means another node has the new id and the cache needs
      // a rebuild.
      if (cache_.contains(id)) {
        cachesStale_ = true;
      } else {
        cache_.insert(id, CacheEntry{node, index, static_cast<int>(shifts_.size())});
      }
    }
  }
  record({NodeListChange::Kind::replaced, index, std::move(old), std::move(node)});
}

void MutableDocument::insertNodeAt(int index, NodePtr node) {
  if (index < 0) throw EditorException(QStringLiteral("Tried to insert a node at a negative index: %1").arg(index));
  // An index past the end or a null node is ignored, unlike a negative index, which throws.
  if (index > nodeCount() || !node) return;
  insertAt(index, std::move(node));
}

void MutableDocument::insertNodeBefore(const QString& existingNodeId, NodePtr node) {
  const int index = getNodeIndexById(existingNodeId);
  if (index < 0) throw EditorException(QStringLiteral("Could not find node with ID: ") + existingNodeId);
  insertAt(index, std::move(node));
}

void MutableDocument::insertNodeAfter(const QString& existingNodeId, NodePtr node) {
  const int index = getNodeIndexById(existingNodeId);
  // An unknown id leaves the document as it is, whereas insertNodeBefore throws for one.
  if (index < 0) return;
  insertAt(index + 1, std::move(node));
}

bool MutableDocument::deleteNode(const QString& nodeId) {
  const int index = getNodeIndexById(nodeId);
  if (index < 0) return false;
  removeAt(index);
  return true;
}

void MutableDocument::replaceNode(const DocumentNode& oldNode, NodePtr newNode) {
  for (int i = 0; i < nodeCount(); ++i) {
    const NodePtr& candidate = nodes_[static_cast<std::size_t>(i)];
    // Matches the very object or one equal to it, so callers may pass a copy; the first match in
    // document order is replaced.
    if (candidate.get() == &oldNode || candidate->equals(oldNode)) {
      replaceAt(i, std::move(newNode));
      return;
    }
  }
  throw EditorException(QStringLiteral("Could not find oldNode: ") + oldNode.id());
}

void MutableDocument::replaceNodeById(const QString& nodeId, NodePtr newNode) {
  const int index = getNodeIndexById(nodeId);
  if (index < 0) throw EditorException(QStringLiteral("Could not find node with ID: ") + nodeId);
  replaceAt(index, std::move(newNode));
}

void MutableDocument::revertChanges(const std::vector<NodeListChange>& changes, bool record) {
  // Unless asked to record, the recorder is set aside so that the replay does not log itself as
  // new edits. When recording, the changes passed in must not be the recorder's own list, which
  // grows during the loop.
  auto* recorder = record ? recorder_ : std::exchange(recorder_, nullptr);
  // Runs backwards, since an index holds only for the list as that change left it. After
  // insertions at 3 and then 4 in a list of three nodes, removing 3 first would leave nothing at
  // 4.
  for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
    switch (it->kind) {
      case NodeListChange::Kind::inserted: removeAt(it->index); break;
      case NodeListChange::Kind::removed: insertAt(it->index, it->before); break;
      case NodeListChange::Kind::replaced: replaceAt(it->index, it->before); break;
    }
  }
  recorder_ = recorder;
}

void MutableDocument::reapplyChanges(const std::vector<NodeListChange>& changes, bool record) {
  auto* recorder = record ? recorder_ : std::exchange(recorder_, nullptr);
  // Runs forwards for the same reason; the list must be as it was before the first change.
  for (const auto& change : changes) {
    switch (change.kind) {
      case NodeListChange::Kind::inserted: insertAt(change.index, change.after); break;
      case NodeListChange::Kind::removed: removeAt(change.index); break;
      case NodeListChange::Kind::replaced: replaceAt(change.index, change.after); break;
    }
  }
  recorder_ = recorder;
}

int MutableDocument::addListener(Listener listener) {
  // Handles count up and are not reused, so removing one twice cannot hit a later listener.
  const int handle = nextListenerHandle_++;
  listeners_.push_back({handle, std::move(listener)});
  return handle;
}

void MutableDocument::removeListener(int handle) {
  auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const ListenerEntry& e) { return e.handle == handle; });
  if (it != listeners_.end()) listeners_.erase(it);
}

void MutableDocument::onTransactionEnd(const EditEvents& changes) {
  DocumentChangeLog log;
  for (const auto& change : changes) {
    if (auto edit = std::dynamic_pointer_cast<const DocumentEdit>(change)) log.changes.push_back(std::move(edit));
  }
  // Selection changes are filtered out above, so a transaction of caret moves calls no listener.
  // After a reset the listeners are called even with an empty log.
  if (log.changes.empty() && !didReset_) return;
  // Cleared before the calls, so a transaction that a listener ends inside this round does not
  // report the reset again.
  didReset_ = false;
  // A listener that adds or removes listeners does not disturb this round.
  const auto listeners = listeners_;
  for (const auto& entry : listeners) entry.listener(log);
}

void MutableDocument::reset() {
  nodes_ = latestNodesSnapshot_;
  // The whole list was swapped without shifts or records, so no cached index can be kept.
  cachesStale_ = true;
  // Listeners are not called here; the next onTransactionEnd tells them.
  didReset_ = true;
}

bool operator==(const MutableDocument& a, const MutableDocument& b) {
  // Compares the nodes pairwise and in order; listeners, the snapshot and the state of the cache
  // play no part.
  if (a.nodes_.size() != b.nodes_.size()) return false;
  for (std::size_t i = 0; i < a.nodes_.size(); ++i) {
    if (!sameNode(a.nodes_[i], b.nodes_[i])) return false;
  }
  return true;
}

QString MutableDocument::toString() const {
  QStringList parts;
  for (const auto& node : nodes_) parts << node->toString();
  return QStringLiteral("[MutableDocument] - ") + parts.join(QStringLiteral("\n"));
}

}  // namespace tellwick::editor

// The model stays headless: a dependency on Qt Gui fails this library's build.
#ifdef QT_GUI_LIB
#error "The editor framework's document model must not depend on Qt Gui"
#endif
