#pragma once

// Connects live co-editing to one open editor document: local changes of a
// text node's text become insert and delete operations for the transport,
// and received operations are applied through the editor's ordinary
// requests. Each node's text is also kept as a sequence of units named by
// the session that typed them and its clock, and every edit names the units
// it follows or removes, so concurrent edits land at the same spot on every
// side whatever order they arrive in (insertions after one unit ordered by
// clock, then client id). An edit from a peer that sends only offsets is
// shifted past the local ones that sort after it. A received edit
// leaves the writer's caret and composing region where they were (moved by
// the change) and is a history entry of its own, so undo never takes a
// collaborator's text with the writer's typing. One per process.

#include <QHash>
#include <QSet>
#include <QString>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "features/collaboration/domain/entities/edit_operation.h"
#include "platform/stream/stream.h"

namespace tellwick::editor {
class Editor;
class MutableDocument;
}  // namespace tellwick::editor

namespace tellwick::collaboration {

class YjsSyncService;

inline constexpr int kLocalOperationsPerNode = 256;
inline constexpr int kAppliedOperationIds = 2048;

// One node's units in text order, removed ones kept in place so later edits
// can still name them.
struct CrdtSequence {
  struct Unit {
    CrdtUnitId id;
    bool removed = false;
  };
  std::vector<Unit> units;

  // The node's text as it was when co-editing began: client "", clocks from 1.
  static CrdtSequence base(qint64 length);
  qint64 visibleCount() const;
  // Local edits at visible offsets; the insertion's units take clocks from
  // `clock` on and its origin is returned; the deletion returns the runs removed.
  std::optional<CrdtUnitId> insertLocal(qint64 offset, qint64 count, const QString& client, qint64 clock);
  std::vector<CrdtUnitRun> removeLocal(qint64 offset, qint64 count);
  // A received insertion of `count` units: after its origin (or at
  // `fallbackOffset` when the origin is unknown here), past the units after
  // it that sort later. Answers the visible offset where it lands.
  qint64 integrate(const CrdtPlacement& placement, qint64 count, qint64 fallbackOffset);
  // A received deletion: the visible offsets, before any is removed, of the
  // units it removes that were still shown, highest first.
  std::vector<qint64> integrateRemoval(const std::vector<CrdtUnitRun>& runs);

 private:
  std::optional<std::size_t> indexOf(const CrdtUnitId& id) const;
  std::size_t indexOfVisible(qint64 offset) const;
};

// What turning one text into another takes: at most one deletion, then one insertion.
struct TextDiff {
  std::optional<std::pair<int, int>> deletion;        // offset, count
  std::optional<std::pair<int, QString>> insertion;  // offset, text
};

class CrdtDocumentAdapter {
 public:
  explicit CrdtDocumentAdapter(std::shared_ptr<YjsSyncService> transport);
  ~CrdtDocumentAdapter();
  CrdtDocumentAdapter(const CrdtDocumentAdapter&) = delete;
  CrdtDocumentAdapter& operator=(const CrdtDocumentAdapter&) = delete;

  // The document and its editor must outlive the attachment (detach before they go).
  void attach(editor::MutableDocument& document, editor::Editor& editor);
  void detach();
  bool isAttached() const { return attached_; }
  // After every change of the document's content.
  void onLocalDocumentChanged();

  // Common prefix and suffix, in UTF-16 code units.
  static TextDiff computeDiff(const QString& before, const QString& after);
  // `remote` shifted past the operations of `localLog` that sort after it;
  // `length` is the node's current text length.
  static std::vector<EditOperation> transformIncoming(const EditOperation& remote,
                                                      const std::deque<EditOperation>& localLog, int length);

 private:
  void produce(EditOperation operation);
  void produceInsert(const QString& nodeId, qint64 offset, const QString& text);
  void produceDelete(const QString& nodeId, qint64 offset, qint64 count);
  CrdtSequence& sequenceOf(const QString& nodeId, qint64 length);
  std::vector<EditOperation> placeRemote(const EditOperation& operation, qint64 length);
  void applyRemote(const EditOperation& operation);
  void applyToNode(const EditOperation& operation);

  std::shared_ptr<YjsSyncService> transport_;
  editor::MutableDocument* document_ = nullptr;
  editor::Editor* editor_ = nullptr;
  std::weak_ptr<const void> editorAlive_;
  Subscription remote_;
  QHash<QString, QString> snapshot_;
  QHash<QString, std::deque<EditOperation>> localLog_;
  QHash<QString, CrdtSequence> sequences_;
  qint64 clock_ = 0;  // above every clock seen
  std::deque<QString> appliedOrder_;
  QSet<QString> applied_;
  bool applyingRemote_ = false;
  bool attached_ = false;
};

}  // namespace tellwick::collaboration
