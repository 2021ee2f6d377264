/*
 * Carries text edits between the open document and its collaborators. Going out, each text node is
 * compared with its snapshot, and the difference becomes operations whose units are named in the
 * node's CrdtSequence before they are broadcast. Coming in, an operation becomes steps for the
 * editor: through the sequence when it carries a placement, otherwise by shifting its offsets past
 * later local edits. Both directions share the snapshots, sequences and clock, which must change
 * together with the text. Call attach before anything else; detach drops all of this.
 */
#include "features/collaboration/data/services/crdt_document_adapter.h"

#include <algorithm>
#include <exception>

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/text_commands.h"
#include "features/collaboration/data/services/yjs_sync_service.h"
#include "platform/log/debug_log.h"

namespace tellwick::collaboration {

namespace {

using editor::DocumentPosition;
using editor::DocumentRange;
using editor::DocumentSelection;
using editor::TextNode;
using editor::TextNodePosition;

void logAdapter(const QString& text) { logDebug(QStringLiteral("CrdtDocumentAdapter: ") + text); }

// Null when the node is missing or is not a text node, so callers test one result for both.
std::shared_ptr<const TextNode> textNode(const editor::MutableDocument& document, const QString& id) {
  return std::dynamic_pointer_cast<const TextNode>(document.getNodeById(id));
}

// A node's text with each inline placeholder as one unit.
const QString& textOf(const TextNode& node) { return node.text().textWithPlaceholders(); }

// The length must not be negative, since std::clamp needs its lower bound to be no greater than
// the upper.
qint64 clampTo(qint64 value, qint64 length) { return std::clamp<qint64>(value, 0, length); }

bool isInsert(const EditOperation& o) { return o.type == QLatin1String(kEditOperationInsert); }
bool isDelete(const EditOperation& o) { return o.type == QLatin1String(kEditOperationDelete); }

// The end is not part of the range. Clamping can leave it empty: 12 to 15 in a text of 10 becomes
// 10 to 10.
struct DeleteRange {
  qint64 start;
  qint64 end;
  bool empty() const { return end - start <= 0; }
};

// Moves a received insertion past the local edits ordered after it, taken one by one so that each
// sees the offset left by the one before.
EditOperation transformInsert(const EditOperation& remote, const std::vector<const EditOperation*>& later, int length) {
  qint64 p = remote.offset;
  for (const EditOperation* local : later) {
    if (isInsert(*local)) {
      const qint64 k = local->text ? local->text->size() : 0;
      // On equal offsets nothing moves, so the received text goes in front of the local text.
      if (k > 0 && local->offset < p) p += k;
    } else if (isDelete(*local)) {
      const qint64 c = local->deleteCount.value_or(0);
      const qint64 q = local->offset;
      // An offset behind the deleted stretch moves back by its length, and one inside falls to its
      // start. For offset 10, deleting 4 units at 3 gives 6, while deleting 4 at 8 gives 8.
      if (c > 0 && q < p) p = q + c < p ? p - c : q;
    }
  }
  return remote.copyWith(clampTo(p, length));
}

// Follows the units a received deletion meant through the later local edits. One range can split
// into several, or vanish when the writer has already deleted all of it.
std::vector<EditOperation> transformDelete(const EditOperation& remote, const std::vector<const EditOperation*>& later,
                                           int length) {
  const qint64 n = remote.deleteCount.value_or(0);
  if (n < 1) return {};
  std::vector<DeleteRange> ranges{{remote.offset, remote.offset + n}};
  for (const EditOperation* local : later) {
    if (ranges.empty()) break;
    std::vector<DeleteRange> next;
    const qint64 q = local->offset;
    if (isInsert(*local)) {
      const qint64 k = local->text ? local->text->size() : 0;
      if (k <= 0) continue;
      for (const DeleteRange& r : ranges) {
        if (r.start < q && r.end > q) {
          // The inserted text stays: the range is cut around it.
          next.push_back({r.start, q});
          // With 2 to 8 to be deleted and 3 units inserted at 5, the ranges become 2 to 5 and 8 to
          // 11, which are still 6 units.
          next.push_back({q + k, r.end + k});
        } else if (r.start < q) {
          next.push_back(r);
        } else {
          next.push_back({r.start + k, r.end + k});
        }
      }
    } else if (isDelete(*local)) {
      const qint64 c = local->deleteCount.value_or(0);
      if (c <= 0) continue;
      for (const DeleteRange& r : ranges) {
        if (r.start < q) next.push_back({r.start, std::min(r.end, q)});
        // What lies behind the local deletion moves back by its length. With 2 to 8 to be deleted
        // and 2 units already gone at 4, the parts are 2 to 4 and 4 to 6, so the 4 units left are
        // deleted.
        if (r.end > q + c) next.push_back({std::max(r.start, q + c) - c, r.end - c});
      }
    } else {
      continue;
    }
    std::erase_if(next, [](const DeleteRange& r) { return r.empty(); });
    ranges = std::move(next);
  }
  std::vector<EditOperation> out;
  for (DeleteRange r : ranges) {
    r = {clampTo(r.start, length), clampTo(r.end, length)};
    if (!r.empty()) out.push_back(remote.copyWith(r.start, r.end - r.start));
  }
  // Highest first, so the offsets of the ranges still to come stay valid.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.offset > b.offset; });
  return out;
}

// Where a position of the writer's goes when a received operation changes its node.
DocumentPosition moved(const DocumentPosition& position, const EditOperation& applied, qint64 offset, qint64 units) {
  // Positions in other nodes, and those that are not text positions, are returned unchanged.
  const auto* text = position.nodePositionAs<TextNodePosition>();
  if (!text || position.nodeId() != applied.nodeId || units <= 0) return position;
  qint64 x = text->offset();
  if (isInsert(applied)) {
    // A caret exactly at the insertion stays in front of the new text; only later positions move.
    if (x > offset) x += units;
  } else if (x >= offset + units) {
    // With 4 units deleted at 3, a caret at 9 moves to 5, and one at 5 lies inside and goes to 3.
    x -= units;
  } else if (x > offset) {
    x = offset;
  }
  return DocumentPosition::text(position.nodeId(), static_cast<int>(x), text->affinity());
}

// The order of concurrent insertions after one unit: the later clock first,
// then the greater client id.
bool sortsAfter(const CrdtUnitId& a, const CrdtUnitId& b) {
  // Two different ids never tie both tests, so each copy sorts them alike whatever order they
  // arrive in.
  if (a.clock != b.clock) return a.clock > b.clock;
  return a.client.compare(b.client) > 0;
}

// The key a received edit is known by: a writer's devices may share ids.
QString appliedKey(const EditOperation& operation) {
  // Client A's operation 7 gives A/7, while one without a placement gives /7.
  return (operation.placement ? operation.placement->clientId : QString()) + u'/' + operation.id;
}

}  // namespace

// Names the units of a text that was there before the session. They have an empty client and
// clocks from 1, so copies that start from the same text give the same names without exchanging
// any.
CrdtSequence CrdtSequence::base(qint64 length) {
  CrdtSequence sequence;
  sequence.units.reserve(static_cast<std::size_t>(std::max<qint64>(length, 0)));
  for (qint64 i = 0; i < length; ++i) sequence.units.push_back({CrdtUnitId{QString(), i + 1}, false});
  return sequence;
}

qint64 CrdtSequence::visibleCount() const {
  return std::count_if(units.begin(), units.end(), [](const Unit& u) { return !u.removed; });
}

// Finds removed units as well, so an insertion can still be placed after a unit that has since
// been deleted.
std::optional<std::size_t> CrdtSequence::indexOf(const CrdtUnitId& id) const {
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i].id == id) return i;
  }
  return std::nullopt;
}

// The index of the visible unit at `offset`, or the end.
std::size_t CrdtSequence::indexOfVisible(qint64 offset) const {
  qint64 seen = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i].removed) continue;
    if (seen == offset) return i;
    ++seen;
  }
  return units.size();
}

// Adds the writer's new units and returns the unit they follow, or none at the start. Inserting at
// offset 2 takes the second visible unit as origin and puts the new ones right behind it.
std::optional<CrdtUnitId> CrdtSequence::insertLocal(qint64 offset, qint64 count, const QString& client, qint64 clock) {
  std::optional<CrdtUnitId> origin;
  std::size_t at = 0;
  if (offset > 0) {
    const std::size_t before = indexOfVisible(offset - 1);
    if (before < units.size()) {
      origin = units[before].id;
      at = before + 1;
    } else {
      at = units.size();
      // The offset lies past the visible text, so the last visible unit becomes the origin. If
      // none is visible, the new units go to the end without one.
      for (std::size_t i = units.size(); i-- > 0;) {
        if (!units[i].removed) {
          origin = units[i].id;
          at = i + 1;
          break;
        }
      }
    }
  }
  // Right after the origin: this session's clock is above every other, so
  // no unit there sorts after the new ones.
  std::vector<Unit> added;
  // Each unit has its own clock value, counting up from the first, so a stretch can be named by
  // its start and length.
  for (qint64 i = 0; i < count; ++i) added.push_back({CrdtUnitId{client, clock + i}, false});
  units.insert(units.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
  return origin;
}

// Marks visible units as removed and returns their names. They stay in the list because other
// copies may still refer to them.
std::vector<CrdtUnitRun> CrdtSequence::removeLocal(qint64 offset, qint64 count) {
  std::vector<CrdtUnitRun> runs;
  std::size_t i = indexOfVisible(offset);
  for (qint64 left = count; left > 0 && i < units.size(); ++i) {
    Unit& unit = units[i];
    if (unit.removed) continue;
    unit.removed = true;
    --left;
    // Units join a run only when the client is the same and the clocks follow on. Clocks 4 and 5
    // of A and then 2 of B give two runs, of 2 units and 1.
    if (!runs.empty() && runs.back().client == unit.id.client && runs.back().clock + runs.back().count == unit.id.clock) {
      ++runs.back().count;
    } else {
      runs.push_back({unit.id.client, unit.id.clock, 1});
    }
  }
  return runs;
}

// Places a received insertion by its origin and returns the offset at which the editor must insert
// the text. The sender's offset serves only when the origin is unknown here.
qint64 CrdtSequence::integrate(const CrdtPlacement& placement, qint64 count, qint64 fallbackOffset) {
  std::size_t at = 0;
  if (placement.origin) {
    if (const auto origin = indexOf(*placement.origin)) {
      at = *origin + 1;
    } else {
      at = indexOfVisible(std::clamp<qint64>(fallbackOffset, 0, visibleCount()));
    }
  }
  const CrdtUnitId first{placement.clientId, placement.clock};
  while (at < units.size() && sortsAfter(units[at].id, first)) ++at;
  // After the origin, units that sort ahead of the new ones have been skipped. For first clocks 7
  // and 5 at one origin, 7 stands before 5 whichever arrives first. Removed units take no room in
  // the editor, so they are not counted.
  const qint64 visible = std::count_if(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(at),
                                       [](const Unit& u) { return !u.removed; });
  std::vector<Unit> added;
  for (qint64 i = 0; i < count; ++i) added.push_back({CrdtUnitId{placement.clientId, placement.clock + i}, false});
  units.insert(units.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
  return visible;
}

// Returns the offsets of the units that disappear, highest first, all measured in the text before
// the removal. Removing the second and fourth of four visible units gives 3 and then 1.
std::vector<qint64> CrdtSequence::integrateRemoval(const std::vector<CrdtUnitRun>& runs) {
  std::vector<std::size_t> hit;
  for (const CrdtUnitRun& run : runs) {
    for (qint64 k = 0; k < run.count; ++k) {
      const auto index = indexOf(CrdtUnitId{run.client, run.clock + k});
      // Units already removed or unknown here are passed over, so two writers deleting the same
      // unit remove it once.
      if (index && !units[*index].removed) hit.push_back(*index);
    }
  }
  std::sort(hit.begin(), hit.end());
  hit.erase(std::unique(hit.begin(), hit.end()), hit.end());
  std::vector<qint64> offsets;
  qint64 visible = 0;
  std::size_t next = 0;
  for (std::size_t i = 0; i < units.size() && next < hit.size(); ++i) {
    if (i == hit[next]) {
      offsets.push_back(visible);
      ++next;
    }
    if (!units[i].removed) ++visible;
  }
  // Marked only after the offsets are counted; marking during the count would make the later
  // offsets too small.
  for (std::size_t index : hit) units[index].removed = true;
  std::reverse(offsets.begin(), offsets.end());
  return offsets;
}

CrdtDocumentAdapter::CrdtDocumentAdapter(std::shared_ptr<YjsSyncService> transport) : transport_(std::move(transport)) {}

CrdtDocumentAdapter::~CrdtDocumentAdapter() = default;

// Starts from the document as it is now, which must be the text that the base units of the
// sequences stand for.
void CrdtDocumentAdapter::attach(editor::MutableDocument& document, editor::Editor& editor) {
  detach();
  document_ = &document;
  editor_ = &editor;
  editorAlive_ = editor.lifetime();
  attached_ = true;
  snapshot_.clear();
  sequences_.clear();
  clock_ = 0;
  for (const auto& node : *document_) {
    if (const auto* text = dynamic_cast<const TextNode*>(node.get())) {
      snapshot_.insert(text->id(), textOf(*text));
      // The clock starts at the longest text's length, so new units sort above all base units.
      // With texts of 3 and 10 units, the first new one gets 11.
      clock_ = std::max<qint64>(clock_, textOf(*text).size());
    }
  }
  // Listening begins last, when the snapshots and the clock are ready for a received edit.
  remote_ = transport_->remoteOperations().listen([this](const EditOperation& operation) { applyRemote(operation); });
  logAdapter(QStringLiteral("Attached to document"));
}

void CrdtDocumentAdapter::detach() {
  // Cancelled first, so no operation arrives while the pointers and tables below are being
  // cleared.
  remote_.cancel();
  document_ = nullptr;
  editor_ = nullptr;
  editorAlive_.reset();
  snapshot_.clear();
  localLog_.clear();
  sequences_.clear();
  clock_ = 0;
  applied_.clear();
  appliedOrder_.clear();
  attached_ = false;
}

// Describes the change as one replaced stretch between the common start and the common end. From
// cat to cut it gives a deletion of 1 unit at 1 and the insertion of u at 1. Two separate edits
// become one stretch that covers both.
TextDiff CrdtDocumentAdapter::computeDiff(const QString& before, const QString& after) {
  const int shorter = static_cast<int>(std::min(before.size(), after.size()));
  int p = 0;
  while (p < shorter && before.at(p) == after.at(p)) ++p;
  int i = static_cast<int>(before.size());
  int j = static_cast<int>(after.size());
  // The end may not reach into the common start. From aa to aaa both units match at the start, and
  // only an insertion of one a at 2 is left.
  while (p < i && p < j && before.at(i - 1) == after.at(j - 1)) {
    --i;
    --j;
  }
  TextDiff diff;
  if (i - p > 0) diff.deletion = std::make_pair(p, i - p);
  if (j - p > 0) diff.insertion = std::make_pair(p, after.mid(p, j - p));
  return diff;
}

// The length matters only when the sequence is first made, and must then be that of the text
// before the edit in hand.
CrdtSequence& CrdtDocumentAdapter::sequenceOf(const QString& nodeId, qint64 length) {
  auto it = sequences_.find(nodeId);
  if (it == sequences_.end()) it = sequences_.insert(nodeId, CrdtSequence::base(length));
  return *it;
}

void CrdtDocumentAdapter::produceInsert(const QString& nodeId, qint64 offset, const QString& text) {
  EditOperation operation = transport_->createInsertOp(nodeId, offset, text);
  const qint64 before = snapshot_.value(nodeId).size();
  // With the clock at 10, three new units get 11, 12 and 13, and the clock moves on to 13. The
  // sequence takes them in before the operation is sent, because it supplies the origin.
  CrdtPlacement placement{transport_->clientId(), clock_ + 1, std::nullopt, {}};
  placement.origin = sequenceOf(nodeId, before).insertLocal(offset, text.size(), placement.clientId, placement.clock);
  clock_ += text.size();
  operation.placement = std::move(placement);
  produce(std::move(operation));
}

void CrdtDocumentAdapter::produceDelete(const QString& nodeId, qint64 offset, qint64 count) {
  EditOperation operation = transport_->createDeleteOp(count, nodeId, offset);
  // A deletion uses one clock value however many units it removes, since it names existing units
  // and makes none.
  CrdtPlacement placement{transport_->clientId(), ++clock_, std::nullopt, {}};
  placement.removed = sequenceOf(nodeId, snapshot_.value(nodeId).size()).removeLocal(offset, count);
  operation.placement = std::move(placement);
  produce(std::move(operation));
}

void CrdtDocumentAdapter::produce(EditOperation operation) {
  // The log holds what was sent for this node, for shifting edits that arrive without a placement.
  // It is bounded, so the oldest entries are dropped.
  std::deque<EditOperation>& log = localLog_[operation.nodeId];
  log.push_back(operation);
  while (log.size() > static_cast<std::size_t>(kLocalOperationsPerNode)) log.pop_front();
  transport_->broadcastOperation(operation);
}

void CrdtDocumentAdapter::onLocalDocumentChanged() {
  // Edits that applyRemote makes in the document must not be taken for the writer's own and sent
  // back.
  if (!attached_ || applyingRemote_ || !document_) return;
  QSet<QString> present;
  for (const auto& node : *document_) {
    present.insert(node->id());
    const auto* text = dynamic_cast<const TextNode*>(node.get());
    if (!text) continue;
    const QString& now = textOf(*text);
    const auto known = snapshot_.constFind(text->id());
    if (known == snapshot_.constEnd()) {
      // A node made here: its units are all this session's.
      sequences_.insert(text->id(), CrdtSequence{});
      snapshot_.insert(text->id(), QString());
      if (!now.isEmpty()) produceInsert(text->id(), 0, now);
      snapshot_.insert(text->id(), now);
      continue;
    }
    // A length check first, then the code units: most nodes did not change.
    if (known->size() == now.size() && *known == now) continue;
    const TextDiff diff = computeDiff(*known, now);
    // The deletion goes first because both parts start at the same offset: once the old stretch is
    // gone, the new text belongs exactly there.
    if (diff.deletion) produceDelete(text->id(), diff.deletion->first, diff.deletion->second);
    if (diff.insertion) produceInsert(text->id(), diff.insertion->first, diff.insertion->second);
    snapshot_.insert(text->id(), now);
  }
  // Nodes no longer in the document lose their snapshot, log and sequence, so a later node with
  // the same id starts afresh.
  for (auto it = snapshot_.begin(); it != snapshot_.end();) {
    it = present.contains(it.key()) ? std::next(it) : snapshot_.erase(it);
  }
  for (auto it = localLog_.begin(); it != localLog_.end();) {
    it = present.contains(it.key()) ? std::next(it) : localLog_.erase(it);
  }
  for (auto it = sequences_.begin(); it != sequences_.end();) {
    it = present.contains(it.key()) ? std::next(it) : sequences_.erase(it);
  }
}

// Enters the operation in the node's sequence and returns what the editor must do to match it. The
// sequence has changed when this returns, so the steps have to be applied in the order given.
std::vector<EditOperation> CrdtDocumentAdapter::placeRemote(const EditOperation& operation, qint64 length) {
  const CrdtPlacement& placement = *operation.placement;
  CrdtSequence& sequence = sequenceOf(operation.nodeId, length);
  std::vector<EditOperation> steps;
  if (isInsert(operation)) {
    const qint64 count = operation.text ? operation.text->size() : 0;
    if (count < 1) return steps;
    // The clock rises to the last unit received, so text typed afterwards gets higher values.
    // Three units from 20 on raise it to at least 22.
    clock_ = std::max(clock_, placement.clock + count - 1);
    steps.push_back(operation.copyWith(sequence.integrate(placement, count, operation.offset)));
  } else if (isDelete(operation)) {
    clock_ = std::max(clock_, placement.clock);
    // Neighbouring offsets become one deletion, highest first.
    for (qint64 offset : sequence.integrateRemoval(placement.removed)) {
      // Offsets 6, 5 and 2 become a deletion of 2 units at 5 and then one of 1 unit at 2.
      if (!steps.empty() && steps.back().offset == offset + 1) {
        steps.back() = steps.back().copyWith(offset, *steps.back().deleteCount + 1);
      } else {
        steps.push_back(operation.copyWith(offset, 1));
      }
    }
  } else {
    steps.push_back(operation);
  }
  return steps;
}

// Adapts an operation that has only an offset. Local operations ordered before it are left out,
// and the later ones are applied in causal order, since each offset counts on those before it.
std::vector<EditOperation> CrdtDocumentAdapter::transformIncoming(const EditOperation& remote,
                                                                  const std::deque<EditOperation>& localLog,
                                                                  int length) {
  std::vector<const EditOperation*> later;
  for (const EditOperation& local : localLog) {
    if (EditOperation::compareByCausalOrder(local, remote) > 0) later.push_back(&local);
  }
  if (later.empty()) return {remote};
  std::stable_sort(later.begin(), later.end(), [](const EditOperation* a, const EditOperation* b) {
    return EditOperation::compareByCausalOrder(*a, *b) < 0;
  });
  if (isInsert(remote)) return {transformInsert(remote, later, length)};
  if (isDelete(remote)) return transformDelete(remote, later, length);
  return {remote};
}

void CrdtDocumentAdapter::applyRemote(const EditOperation& operation) {
  // The weak reference is tested before the editor is used, as the plain pointer can't tell that
  // the editor is gone.
  if (!attached_ || !document_ || !editor_ || editorAlive_.expired()) return;
  const std::optional<QString> active = transport_->activeDocumentId();
  if (!active || operation.documentId.isEmpty() || operation.documentId != *active) {
    if (active) {
      logAdapter(QStringLiteral("Ignoring op %1 for document \"%2\" while active doc is \"%3\"")
                  .arg(operation.id, operation.documentId, *active));
    } else {
      logAdapter(QStringLiteral("No active document, skipping remote op %1").arg(operation.id));
    }
    return;
  }
  const QString key = appliedKey(operation);
  if (applied_.contains(key)) return;
  // Remembers the operation so that a repeated delivery is ignored. Only the latest keys are kept,
  // in order of arrival.
  applied_.insert(key);
  appliedOrder_.push_back(key);
  while (appliedOrder_.size() > static_cast<std::size_t>(kAppliedOperationIds)) {
    applied_.remove(appliedOrder_.front());
    appliedOrder_.pop_front();
  }
  const auto node = textNode(*document_, operation.nodeId);
  if (!node) {
    logAdapter(QStringLiteral("Node %1 not found, skipping").arg(operation.nodeId));
    return;
  }
  const auto log = localLog_.constFind(operation.nodeId);
  const std::vector<EditOperation> transformed =
      operation.placement ? placeRemote(operation, textOf(*node).size())
                          : transformIncoming(operation, log == localLog_.constEnd() ? std::deque<EditOperation>{} : *log,
                                              static_cast<int>(textOf(*node).size()));
  if (transformed.empty()) return;

  // Set before the first edit, so that change notices arriving during the edits are ignored by
  // onLocalDocumentChanged.
  applyingRemote_ = true;
  editor::MutableDocumentComposer* composer = editor_->maybeComposer();
  std::optional<DocumentSelection> selection = composer ? composer->selection() : std::nullopt;
  std::optional<DocumentRange> composing = composer ? composer->composingRegionValue() : std::nullopt;
  editor_->startOwnEntryTransaction();
  try {
    for (const EditOperation& step : transformed) {
      const auto current = textNode(*document_, step.nodeId);
      if (!current) break;
      const qint64 length = textOf(*current).size();
      const qint64 start = clampTo(step.offset, length);
      // Measured before the step is applied, because the positions and the sequence need the units
      // really affected. Deleting 5 units at 8 in a text of 10 affects 2.
      const qint64 units = isInsert(step) ? (step.text ? step.text->size() : 0)
                                          : clampTo(start + step.deleteCount.value_or(0), length) - start;
      applyToNode(step);
      if (!operation.placement) {
        // An offset-only peer's edit: the units it adds are named after it, so
        // later edits can still name the units around them.
        CrdtSequence& sequence = sequenceOf(step.nodeId, length);
        if (isInsert(step)) sequence.insertLocal(start, units, QStringLiteral("~") + appliedKey(step), 1);
        else sequence.removeLocal(start, units);
      }
      if (selection) selection = DocumentSelection(moved(selection->base(), step, start, units),
                                                   moved(selection->extent(), step, start, units));
      if (composing) composing = DocumentRange(moved(composing->start(), step, start, units),
                                               moved(composing->end(), step, start, units));
    }
    // The writer stays where they were, not at the end of the collaborator's text.
    if (composer) {
      composer->setSelectionWithReason(selection, QStringLiteral("remoteEdit"));
      composer->setComposingRegion(composing);
    }
    // The snapshot takes in the received text; otherwise the next local change would send it out
    // again as the writer's.
    if (const auto after = textNode(*document_, operation.nodeId)) snapshot_.insert(operation.nodeId, textOf(*after));
  } catch (const std::exception& error) {
    logAdapter(QStringLiteral("Error applying remote operation: ") + QString::fromUtf8(error.what()));
  }
  // Reached after a caught error too, so the transaction is closed and local edits are noticed
  // again. The flag falls last, to cover notices given while the transaction closes.
  editor_->endTransaction();
  applyingRemote_ = false;
}

// Runs one step as an editor command. Offsets are held within the current text, and a step that
// would change nothing issues no command.
void CrdtDocumentAdapter::applyToNode(const EditOperation& operation) {
  const auto node = textNode(*document_, operation.nodeId);
  if (!node) return;
  const qint64 length = textOf(*node).size();
  if (isInsert(operation)) {
    if (!operation.text || operation.text->isEmpty()) return;
    const int offset = static_cast<int>(clampTo(operation.offset, length));
    editor_->execute(std::make_shared<editor::InsertTextRequest>(DocumentPosition::text(operation.nodeId, offset),
                                                                 *operation.text));
  } else if (isDelete(operation)) {
    const qint64 count = operation.deleteCount.value_or(0);
    if (count <= 0) return;
    const int start = static_cast<int>(clampTo(operation.offset, length));
    const int end = static_cast<int>(clampTo(start + count, length));
    if (start >= end) return;
    editor_->execute(std::make_shared<editor::DeleteContentRequest>(
        DocumentRange(DocumentPosition::text(operation.nodeId, start), DocumentPosition::text(operation.nodeId, end))));
  } else {
    logAdapter(QStringLiteral("Unknown operation type: ") + operation.type);
  }
}

}  // namespace tellwick::collaboration
