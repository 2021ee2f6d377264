#pragma once

// Connects live co-editing to one open editor document: local changes of a
// text node's text become insert and delete operations for the transport,
// and received operations are shifted past the local ones that sort after
// them and applied through the editor's ordinary requests. A received edit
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
  void produce(const EditOperation& operation);
  void applyRemote(const EditOperation& operation);
  void applyToNode(const EditOperation& operation);

  std::shared_ptr<YjsSyncService> transport_;
  editor::MutableDocument* document_ = nullptr;
  editor::Editor* editor_ = nullptr;
  std::weak_ptr<const void> editorAlive_;
  Subscription remote_;
  QHash<QString, QString> snapshot_;
  QHash<QString, std::deque<EditOperation>> localLog_;
  std::deque<QString> appliedOrder_;
  QSet<QString> applied_;
  bool applyingRemote_ = false;
  bool attached_ = false;
};

}  // namespace tellwick::collaboration
