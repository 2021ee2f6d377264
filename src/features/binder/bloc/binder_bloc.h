#pragma once

// The state holder of one project's binder, shared by the pages of the open
// project. It loads the project's documents and follows every change of the
// documents table through a watch, so its handlers only write: the new state
// always comes from the watch, whoever changed the rows. Renames, deletions,
// moves and section-type changes go through the process-wide BinderHistory.
// Handlers run one at a time and the database calls are synchronous.

#include <QFuture>

#include <memory>
#include <optional>
#include <string>

#include "features/binder/bloc/binder_event.h"
#include "features/binder/bloc/binder_state.h"
#include "features/binder/data/binder_document_queries.h"
#include "platform/state/bloc.h"
#include "platform/stream/stream.h"

namespace tellwick {
class WorldbuildingSyncService;
}

namespace tellwick::binder {

class BinderDocumentQueries;
class BinderEditorMemory;
class BinderHistory;
class BinderCommand;

class BinderBloc : public Bloc<BinderEvent, BinderState> {
 public:
  // `editorMemory` may be null (nothing is remembered then).
  BinderBloc(std::shared_ptr<BinderDocumentQueries> queries, std::shared_ptr<BinderHistory> history,
             std::shared_ptr<WorldbuildingSyncService> worldbuilding,
             std::shared_ptr<BinderEditorMemory> editorMemory = nullptr);
  ~BinderBloc() override;

  BinderHistory& history() const { return *history_; }
  const std::optional<std::string>& currentProjectId() const { return currentProject_; }
  // The newest documents when only their content fields changed, which
  // makes no new state: what open heading outlines read again.
  Stream<std::shared_ptr<const DocumentList>> contentChanges() const { return contentChanges_.stream(); }
  // One answer per CreateDocumentEvent that carried a request id, once the
  // item was inserted or its insert failed.
  Stream<CreateDocumentOutcome> createOutcomes() const { return createOutcomes_.stream(); }
  // Adds the event with a fresh request id; the future gives the binder's
  // answer, or a failure when the binder closes first.
  QFuture<CreateDocumentOutcome> createAndWait(CreateDocumentEvent event);
  // The binder's documents carry no content; this reads one document's
  // stored content ("" when it is gone or cannot be read).
  std::string documentContent(const std::string& documentId) const;

 private:
  using Emit = Emitter<BinderState>;

  void onClose() override;
  void startWatch(const std::string& projectId);

  void onLoad(const LoadBinderEvent& e, Emit& emitter);
  void onDocumentsUpdated(const BinderDocumentsUpdated& e, Emit& emitter);
  void onCreate(const CreateDocumentEvent& e, Emit& emitter);
  void onRename(const RenameDocumentEvent& e, Emit& emitter);
  void onDelete(const DeleteDocumentEvent& e, Emit& emitter);
  void onMove(const MoveDocumentEvent& e, Emit& emitter);
  void onBatchMove(const BatchMoveDocumentsEvent& e, Emit& emitter);
  void onToggleExpanded(const ToggleExpandedEvent& e);
  void onToggleIncludeInCompile(const ToggleIncludeInCompileEvent& e, Emit& emitter);
  void onDuplicate(const DuplicateDocumentEvent& e, Emit& emitter);
  void onUpdateFolderSettings(const UpdateFolderSettingsEvent& e, Emit& emitter);
  void onUpdateSectionType(const UpdateSectionTypeEvent& e, Emit& emitter);
  void onUpdateMetadataValue(const UpdateDocumentMetadataValueEvent& e, Emit& emitter);
  void onUpdateFormatInclusion(const UpdateFormatInclusionEvent& e, Emit& emitter);
  void onBatchDelete(const BatchDeleteEvent& e, Emit& emitter);
  void onUndo(Emit& emitter);
  void onRedo(Emit& emitter);

  void offerSuggestion(const std::string& documentId, DocumentType type, bool isFolder,
                       const std::optional<Json>& metadata, const std::string& title, Emit& emitter);
  void forgetInEditorMemory(const std::string& documentId);
  // The columns with updatedAt now; a failure is the state's error.
  void writeStamped(const std::string& id, database::DocumentsTableCompanion columns, const char* failureText,
                    Emit& emitter);
  // The same columns and one updatedAt for every id, then an empty selection.
  void writeBatch(const std::vector<std::string>& ids, database::DocumentsTableCompanion columns,
                  const char* failureText, Emit& emitter);
  // Emits the loaded state with an empty selection (and, when asked, no anchor).
  void emitSelectionCleared(Emit& emitter, bool clearAnchor);
  DbResult<void> runCommand(std::unique_ptr<BinderCommand> command);

  std::shared_ptr<BinderDocumentQueries> queries_;
  std::shared_ptr<BinderHistory> history_;
  std::shared_ptr<WorldbuildingSyncService> worldbuilding_;
  std::shared_ptr<BinderEditorMemory> editorMemory_;
  StreamController<std::shared_ptr<const DocumentList>> contentChanges_;
  StreamController<CreateDocumentOutcome> createOutcomes_;
  std::optional<std::string> currentProject_;
  Subscription watch_;
};

}  // namespace tellwick::binder
