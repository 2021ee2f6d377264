/*
 * Turns binder events into database writes and emits the states that follow from them. A load
 * starts a watch on the project's rows and then reads them once; later writes mostly emit nothing
 * on success, and the changed rows come back through the watch as another event. Rename, delete,
 * move and section type changes run as commands through the shared history, so undo and redo can
 * replay them, while creation, duplication and plain column writes go straight to the queries.
 * Handlers that need the loaded tree do nothing in another state. The current project id ties
 * watch, history and editor memory together.
 */
#include "features/binder/bloc/binder_bloc.h"

#include <QPromise>

#include <QString>
#include <QUuid>

#include <set>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/sync/worldbuilding_sync_service.h"
#include "features/binder/bloc/binder_editor_memory.h"
#include "features/binder/bloc/binder_rules.h"
#include "features/binder/data/commands/delete_document_command.h"
#include "features/binder/data/commands/move_document_command.h"
#include "features/binder/data/commands/rename_document_command.h"
#include "features/binder/data/commands/update_section_type_command.h"
#include "features/binder/domain/document_text_counts.h"
#include "features/binder/data/binder_history.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"

namespace tellwick::binder {

namespace {

using database::DocumentEntry;
using database::DocumentsTableCompanion;

// Serves both as a document id and as the request id that pairs a create event with its outcome.
// The form is the 36-character UUID text with hyphens and no braces.
std::string newBinderId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// Goes through QString so that Unicode whitespace counts too: a title of tabs and spaces is blank,
// and so is the empty string.
bool binderIsBlank(const std::string& text) {
  return QString::fromStdString(text).trimmed().isEmpty();
}

// The largest sort order plus one, or 0 without siblings.
std::int64_t binderNextSortOrder(const std::vector<DocumentEntry>& siblings) {
  // Starts from no value rather than 0, so negative orders are honoured: siblings at -5 and -3
  // give -2, and siblings at 0, 4 and 2 give 5. Gaps are not filled.
  std::optional<std::int64_t> largest;
  for (const auto& s : siblings) largest = largest ? std::max(*largest, s.sortOrder) : s.sortOrder;
  return largest ? *largest + 1 : 0;
}

// Why a move is refused: the new parent is the item or lies in its subtree.
// The walk keeps the ids it visited and refuses at a repeated one.
DbResult<bool> wouldMoveIntoItself(BinderDocumentQueries& queries, const std::string& id,
                                   const std::optional<std::string>& newParentId) {
  // Climbs from the new parent towards the root. With B inside A and C inside B, moving A under C
  // visits C, then B, then meets A and refuses. A move to the top level has no parent to climb
  // from and is allowed at once.
  std::set<std::string> visited;
  std::optional<std::string> at = newParentId;
  while (at) {
    if (*at == id || !visited.insert(*at).second) return true;
    auto row = queries.getDocumentById(*at);
    if (!row) return fail(row.error());
    // A parent id without a row ends the chain as the root would. A failed read is passed on
    // instead, so that a database error is not taken for permission to move.
    if (!row.value()) return false;
    at = row.value()->parentId;
  }
  return false;
}

// 0 at the top level; else the parent's depth plus one, or 0 when it is gone.
// Whether a folder made under `parentId` is the book's own: no folder above
// it is one of the binder's folders of another kind (notes, research…).
DbResult<bool> binderInManuscript(BinderDocumentQueries& queries, std::optional<std::string> parentId) {
  // The walk begins with the parent itself. A folder with no recognised type, or one of the
  // manuscript type, does not settle the question and the climb goes on; the first folder of
  // another kind answers false. No parent, a missing row or a repeated id ends the walk with true.
  std::unordered_set<std::string> seen;
  while (parentId && seen.insert(*parentId).second) {
    auto parent = queries.getDocumentById(*parentId);
    if (!parent) return fail(parent.error());
    if (!parent.value()) break;
    const std::optional<FolderType> kind = folderTypeFromStorageString(parent.value()->folderType);
    if (kind && *kind != FolderType::manuscript) return false;
    parentId = parent.value()->parentId;
  }
  return true;
}

// Trusts the depth stored on the parent instead of climbing the chain, so one read is enough:
// under a parent at depth 2 the result is 3.
DbResult<std::int64_t> binderDepthUnder(BinderDocumentQueries& queries, const std::optional<std::string>& parentId) {
  if (!parentId) return std::int64_t{0};
  auto parent = queries.getDocumentById(*parentId);
  if (!parent) return fail(parent.error());
  return parent.value() ? parent.value()->depth + 1 : std::int64_t{0};
}

// The section type stored for the section-type event: a text, null or absent
// key reads; metadata that is not an object (decoded twice) is a failure.
DbResult<std::optional<std::string>> storedSectionType(const std::optional<std::string>& text) {
  // Absent and empty text are answered before decoding, so a document that never had metadata
  // reads as having no section type instead of failing the check below.
  if (!text || text->empty()) return std::optional<std::string>();
  const auto metadata = decodeDocumentMetadata(text);
  if (!metadata) return fail(database::FormatError{"the document's metadata is not a JSON object"});
  const Json* value = jsonFind(*metadata, "sectionType");
  if (!value || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return fail(database::FormatError{"the section type is not a text"});
  return std::optional<std::string>(value->get<std::string>());
}

// Turns metadata that cannot be edited into an error, which lets a caller inside a transaction
// give up through the same path as a failed write. The result is a copy, and nothing is stored
// until the caller writes it back.
DbResult<Json> metadataToEdit(const DocumentEntry& row) {
  auto metadata = editableDocumentMetadata(row.metadata);
  if (!metadata) return fail(database::FormatError{"the document's metadata is not a JSON object"});
  return *metadata;
}

void logBinder(const QString& line) { logDebug(line); }

}  // namespace

// Starts in BinderInitial and registers one handler per event type. The short ones are written out
// here; the others forward to a member function. Handlers that derive a state from the tree first
// test for BinderLoaded, so an event that arrives before a load or after an error passes without
// effect.
BinderBloc::BinderBloc(std::shared_ptr<BinderDocumentQueries> queries, std::shared_ptr<BinderHistory> history,
                       std::shared_ptr<WorldbuildingSyncService> worldbuilding,
                       std::shared_ptr<BinderEditorMemory> editorMemory)
    : Bloc(BinderInitial{}),
      queries_(std::move(queries)),
      history_(std::move(history)),
      worldbuilding_(std::move(worldbuilding)),
      editorMemory_(std::move(editorMemory)) {
  on<LoadBinderEvent>([this](const LoadBinderEvent& e, Emit& emitter) { onLoad(e, emitter); });
  on<BinderDocumentsUpdated>(
      [this](const BinderDocumentsUpdated& e, Emit& emitter) { onDocumentsUpdated(e, emitter); });
  on<BinderWatchFailed>([this](const BinderWatchFailed& e, Emit& emitter) {
    logDebug(QStringLiteral("BinderBloc::startWatch"), QStringLiteral("watch error for project %1: %2")
                                                          .arg(QString::fromStdString(e.projectId), QString::fromStdString(e.error)));
    // The event was queued, so another project may have been opened since the watch failed. The
    // log line is written either way, but an error about the earlier project must not replace the
    // state of the current one.
    if (currentProject_ == e.projectId) emitter(BinderError{"Failed to load binder", e.error});
  });
  on<CreateDocumentEvent>([this](const CreateDocumentEvent& e, Emit& emitter) { onCreate(e, emitter); });
  on<RenameDocumentEvent>([this](const RenameDocumentEvent& e, Emit& emitter) { onRename(e, emitter); });
  on<DeleteDocumentEvent>([this](const DeleteDocumentEvent& e, Emit& emitter) { onDelete(e, emitter); });
  on<MoveDocumentEvent>([this](const MoveDocumentEvent& e, Emit& emitter) { onMove(e, emitter); });
  on<BatchMoveDocumentsEvent>(
      [this](const BatchMoveDocumentsEvent& e, Emit& emitter) { onBatchMove(e, emitter); });
  on<ToggleExpandedEvent>([this](const ToggleExpandedEvent& e, Emit&) { onToggleExpanded(e); });
  on<ToggleIncludeInCompileEvent>(
      [this](const ToggleIncludeInCompileEvent& e, Emit& emitter) { onToggleIncludeInCompile(e, emitter); });
  on<DuplicateDocumentEvent>([this](const DuplicateDocumentEvent& e, Emit& emitter) { onDuplicate(e, emitter); });
  // Focus lives in the state alone: this handler and the next one emit a new state and write
  // nothing to the database.
  on<FocusDocumentEvent>([this](const FocusDocumentEvent& e, Emit& emitter) {
    if (const auto* loaded = std::get_if<BinderLoaded>(&state())) emitter(focusDocument(*loaded, e.documentId));
  });
  on<MoveFocusEvent>([this](const MoveFocusEvent& e, Emit& emitter) {
    if (const auto* loaded = std::get_if<BinderLoaded>(&state())) {
      if (auto next = moveFocus(*loaded, e.delta)) emitter(std::move(*next));
    }
  });
  on<ExpandCollapseFocusedEvent>([this](const ExpandCollapseFocusedEvent& e, Emit&) {
    if (const auto* loaded = std::get_if<BinderLoaded>(&state())) {
      // Expanding is stored on the row, so the key press is turned into a toggle event for the
      // folder that the helper picked, and the write stays in onToggleExpanded. When the helper
      // returns nothing, there is no event.
      if (auto folder = folderToToggle(*loaded, e.expand)) add(ToggleExpandedEvent(*folder));
    }
  });
  on<SearchBinderEvent>([this](const SearchBinderEvent& e, Emit& emitter) {
    if (const auto* loaded = std::get_if<BinderLoaded>(&state())) {
      // The state is copied whole and one field is changed, so the tree, the focus and the
      // selection survive a new search text.
      BinderLoaded next = *loaded;
      next.searchQuery = e.query;
      emitter(std::move(next));
    }
  });
  // The companion names just the column to change, and writeStamped adds the time. The status and
  // label handlers below follow the same pattern.
  on<UpdateDocumentSynopsisEvent>([this](const UpdateDocumentSynopsisEvent& e, Emit& emitter) {
    DocumentsTableCompanion c;
    c.synopsis = e.synopsis;
    writeStamped(e.documentId, c, "Failed to update synopsis", emitter);
  });
  on<UpdateDocumentStatusEvent>([this](const UpdateDocumentStatusEvent& e, Emit& emitter) {
    DocumentsTableCompanion c;
    c.status = e.status;
    writeStamped(e.documentId, c, "Failed to update status", emitter);
  });
  on<UpdateDocumentSortOrderEvent>([this](const UpdateDocumentSortOrderEvent& e, Emit& emitter) {
    // The list of ids is passed on as it came, with its order as the wanted order. Success emits
    // nothing here.
    if (auto done = queries_->reorderDocuments(e.documentIds); !done) {
      emitter(BinderError{"Failed to reorder documents", done.error().message()});
    }
  });
  on<UpdateDocumentLabelEvent>([this](const UpdateDocumentLabelEvent& e, Emit& emitter) {
    DocumentsTableCompanion c;
    c.colorLabel = e.label;
    writeStamped(e.documentId, c, "Failed to update label", emitter);
  });
  on<ToggleDocumentSelectionEvent>([this](const ToggleDocumentSelectionEvent& e, Emit& emitter) {
    if (const auto* loaded = std::get_if<BinderLoaded>(&state())) {
      if (auto next = toggleSelection(*loaded, e.documentId)) emitter(std::move(*next));
    }
  });
  on<RangeSelectDocumentsEvent>([this](const RangeSelectDocumentsEvent& e, Emit& emitter) {
    if (const auto* loaded = std::get_if<BinderLoaded>(&state())) {
      if (auto next = rangeSelect(*loaded, e.documentId)) emitter(std::move(*next));
    }
  });
  on<ClearSelectionEvent>([this](const ClearSelectionEvent&, Emit& emitter) {
    if (const auto* loaded = std::get_if<BinderLoaded>(&state())) {
      if (auto next = clearSelection(*loaded)) emitter(std::move(*next));
    }
  });
  on<UpdateFolderSettingsEvent>(
      [this](const UpdateFolderSettingsEvent& e, Emit& emitter) { onUpdateFolderSettings(e, emitter); });
  on<UpdateSectionTypeEvent>(
      [this](const UpdateSectionTypeEvent& e, Emit& emitter) { onUpdateSectionType(e, emitter); });
  on<UpdateDocumentMetadataValueEvent>(
      [this](const UpdateDocumentMetadataValueEvent& e, Emit& emitter) { onUpdateMetadataValue(e, emitter); });
  on<UpdateFormatInclusionEvent>(
      [this](const UpdateFormatInclusionEvent& e, Emit& emitter) { onUpdateFormatInclusion(e, emitter); });
  on<ClearSuggestionEvent>([this](const ClearSuggestionEvent&, Emit& emitter) {
    if (const auto* loaded = std::get_if<BinderLoaded>(&state())) {
      if (auto next = clearSuggestion(*loaded)) emitter(std::move(*next));
    }
  });
  on<BatchDeleteEvent>([this](const BatchDeleteEvent& e, Emit& emitter) { onBatchDelete(e, emitter); });
  // Unlike the single status event, this one needs a loaded state, because writeBatch ends by
  // clearing the selection in it.
  on<BatchSetStatusEvent>([this](const BatchSetStatusEvent& e, Emit& emitter) {
    DocumentsTableCompanion c;
    c.status = e.status;
    writeBatch(e.documentIds, c, "Failed to batch update status", emitter);
  });
  on<BatchSetLabelEvent>([this](const BatchSetLabelEvent& e, Emit& emitter) {
    DocumentsTableCompanion c;
    c.colorLabel = e.label;
    writeBatch(e.documentIds, c, "Failed to batch update label", emitter);
  });
  on<UndoBinderEvent>([this](const UndoBinderEvent&, Emit& emitter) { onUndo(emitter); });
  on<RedoBinderEvent>([this](const RedoBinderEvent&, Emit& emitter) { onRedo(emitter); });
}

BinderBloc::~BinderBloc() = default;

// Cancelling the watch first stops new rows from feeding events into a closing bloc. Closing
// createOutcomes_ reaches the end callback set in createAndWait, so a caller still waiting there
// gets a failed outcome instead of a future that never finishes.
void BinderBloc::onClose() {
  watch_.cancel();
  contentChanges_.close();
  createOutcomes_.close();
}

// The single way into the undo history. Ownership of the command passes to the history, so callers
// must take what they still need from their own row, not from the command.
DbResult<void> BinderBloc::runCommand(std::unique_ptr<BinderCommand> command) {
  return history_->execute(std::move(command), *queries_, *worldbuilding_);
}

// Takes the columns by value, so the time is stamped on a private copy. A failure becomes a
// BinderError with the caller's headline and the database message as detail; success stays silent.
void BinderBloc::writeStamped(const std::string& id, DocumentsTableCompanion columns, const char* failureText,
                              Emit& emitter) {
  columns.updatedAt = DateTime::nowUtc();
  if (auto done = queries_->updateDocument(id, columns); !done) emitter(BinderError{failureText, done.error().message()});
}

// Writes the same columns to each id in turn and stops at the first failure. There is no
// transaction around the loop: with ids a, b and c and a failure at b, a stays written and c is
// not touched, and the error is emitted in place of the cleared selection.
void BinderBloc::writeBatch(const std::vector<std::string>& ids, DocumentsTableCompanion columns,
                            const char* failureText, Emit& emitter) {
  if (!std::holds_alternative<BinderLoaded>(state())) return;
  columns.updatedAt = DateTime::nowUtc();  // one time for the whole batch
  for (const auto& id : ids) {
    if (auto done = queries_->updateDocument(id, columns); !done) {
      emitter(BinderError{failureText, done.error().message()});
      return;
    }
  }
  emitSelectionCleared(emitter, false);
}

// The copy is made before emitting, because the pointer refers to the state that the emit
// replaces. The anchor is the start of a range selection: a batch move drops it, while batch
// delete, status and label keep it.
void BinderBloc::emitSelectionCleared(Emit& emitter, bool clearAnchor) {
  const auto* loaded = std::get_if<BinderLoaded>(&state());
  if (!loaded) return;
  BinderLoaded next = *loaded;
  next.selectedDocumentIds.clear();
  if (clearAnchor) next.selectionAnchorId.reset();
  emitter(std::move(next));
}

// Both callbacks capture the project id by value and compare it with the current one when they
// run, since a delivery may come after the binder has closed or moved to another project. They
// queue events rather than emit, so states change in handlers only.
void BinderBloc::startWatch(const std::string& projectId) {
  watch_ = queries_->watchDocumentsByProject(projectId).listen(
      [this, projectId](const std::vector<DocumentEntry>& rows) {
        if (isClosed() || currentProject_ != projectId) return;
        add(BinderDocumentsUpdated(projectId, rows));
      },
      [this, projectId](const std::string& error) {
        if (!isClosed() && currentProject_ == projectId) add(BinderWatchFailed(projectId, error));
      });
}

void BinderBloc::onLoad(const LoadBinderEvent& e, Emit& emitter) {
  emitter(BinderLoading{});
  // Must run before currentProject_ is overwritten, or the comparison could not see the change.
  // Commands of one project must not be undone in another, while reloading the same project keeps
  // its undo steps.
  if (currentProject_ != e.projectId) history_->clear();
  currentProject_ = e.projectId;
  watch_.cancel();
  // The watch starts before the first read, so a change made between the two is still reported.
  // Its rows arrive as an event and go through onDocumentsUpdated.
  startWatch(e.projectId);

  // Reads and converts in one step and is called at most twice: once at first, and once more after
  // the repair.
  const auto read = [this, &e]() -> DbResult<std::shared_ptr<const DocumentList>> {
    auto rows = queries_->getDocumentsByProject(e.projectId);
    if (!rows) return fail(rows.error());
    // The read's rows are the load's own: their texts move into the entities.
    return binderDocumentsFrom(std::move(rows).value());
  };
  auto first = read();
  if (first) {
    // Built from BinderInitial instead of the current state, so a load starts afresh and carries
    // nothing over from an earlier tree.
    emitter(loadedStateFor(BinderInitial{}, e.projectId, std::move(first).value()));
    return;
  }
  // Kept for the log, since the error state at the end carries the message of the second failure.
  const QString original = QString::fromStdString(first.error().message());
  logBinder(QStringLiteral("Binder initial load failed (") + original + QStringLiteral("), attempting repair and retry..."));
  (void)queries_->repairDocumentsTableDefaults();
  // The failure that broke the first read may have ended the watch as well. It is started again
  // only when inactive, so a living one is not replaced.
  if (!watch_.active()) startWatch(e.projectId);
  // The result of the repair is ignored because this read decides: if the rows can be read now,
  // the load has succeeded.
  auto second = read();
  if (second) {
    emitter(loadedStateFor(BinderInitial{}, e.projectId, std::move(second).value()));
    return;
  }
  const QString retry = QString::fromStdString(second.error().message());
  logBinder(QStringLiteral("Binder retry also failed: ") + retry + QStringLiteral(" (original: ") + original +
            QStringLiteral(")"));
  emitter(BinderError{"Failed to load binder", second.error().message()});
}

// Reads the text from the database, not from the loaded state. A failed read, a missing document
// and an empty document all give an empty string, so a caller cannot tell them apart here.
std::string BinderBloc::documentContent(const std::string& documentId) const {
  auto row = queries_->getDocumentById(documentId);
  if (!row || !row.value()) return {};
  return std::move(row.value()->content);
}

// Decides between two paths. If the tree is loaded and just content fields differ, the new list
// goes out on contentChanges_ and the tree is kept, which spares its listeners a rebuild while
// text is being written. Otherwise a full state is built from the previous one. After a
// BinderError nothing is loaded, so the next rows take the full path and bring the tree back.
void BinderBloc::onDocumentsUpdated(const BinderDocumentsUpdated& e, Emit& emitter) {
  // Rows queued for the previous project can still arrive after a switch and are dropped.
  if (currentProject_ != e.projectId) return;
  auto documents = binderDocumentsFrom(e.documents);
  if (const auto* loaded = std::get_if<BinderLoaded>(&state())) {
    if (onlyContentFieldsChanged(loaded->documents(), *documents)) {
      // New word counts show at once, in the tree the binder has.
      if (auto counted = withNewWordCounts(*loaded, documents)) emitter(std::move(*counted));
      // Comes last because it gives the list away, and the word counts above still need it.
      contentChanges_.add(std::move(documents));
      return;
    }
  }
  emitter(loadedStateFor(state(), e.projectId, std::move(documents)));
}

// Called once the new item or title is stored, since the suggestion refers to it by id. It sets a
// pending suggestion and does not change the document. Without an offer or a loaded state nothing
// is emitted.
void BinderBloc::offerSuggestion(const std::string& documentId, DocumentType type, bool isFolder,
                                 const std::optional<Json>& metadata, const std::string& title, Emit& emitter) {
  const auto offered = sectionTypeOffer(type, isFolder, metadata, title);
  if (!offered) return;
  const auto* loaded = std::get_if<BinderLoaded>(&state());
  if (!loaded) return;
  emitter(loaded->copyWith({.pendingSuggestion = SectionTypeSuggestion{documentId, *offered}}));
}

// Lets a caller wait for one particular creation. The event gets a fresh request id, onCreate
// reports an outcome with that id, and the listener here completes the future. A request id
// already on the event is overwritten.
QFuture<CreateDocumentOutcome> BinderBloc::createAndWait(CreateDocumentEvent event) {
  struct Wait {
    QPromise<CreateDocumentOutcome> promise;
    Subscription subscription;
    bool done = false;
  };
  // Shared between this call and the callbacks, because the outcome may arrive long after the
  // function has returned.
  auto wait = std::make_shared<Wait>();
  const std::string requestId = newBinderId();
  event.requestId = requestId;
  wait->promise.start();
  QFuture<CreateDocumentOutcome> future = wait->promise.future();
  const auto finish = [wait](CreateDocumentOutcome outcome) {
    // A promise may be finished only once, yet both an outcome and the end of the stream can lead
    // here. The flag makes the first one count.
    if (wait->done) return;
    wait->done = true;
    wait->promise.addResult(std::move(outcome));
    wait->promise.finish();
    // Delivery holds the listener until it returns.
    wait->subscription = {};
  };
  // Listening starts before the event is added, so the outcome cannot slip by. Outcomes of other
  // requests share the stream and are skipped by id. The last callback answers with a failure when
  // the stream ends first.
  wait->subscription = createOutcomes_.stream().listen(
      [finish, requestId](const CreateDocumentOutcome& outcome) {
        if (outcome.requestId == requestId) finish(outcome);
      },
      {}, [finish, requestId] { finish({requestId, std::nullopt, "Failed to create document"}); });
  // If the stream had already ended, finish may have run during listen. The caller then has its
  // failure, and creating the document anyway would contradict it.
  if (!wait->done) add(std::move(event));
  return future;
}

// Works out the place first, then inserts the row, then links a worldbuilding record. Each request
// gets one answer: a failure up to the insert answers without an id, a successful insert answers
// with it, and a later link failure just emits an error.
void BinderBloc::onCreate(const CreateDocumentEvent& e, Emit& emitter) {
  const std::string id = e.id.value_or(newBinderId());
  const auto answer = [&](std::optional<std::string> created) {
    if (!e.requestId) return;
    const std::string error = created ? std::string() : std::string("Failed to create document");
    createOutcomes_.add({*e.requestId, std::move(created), error});
  };
  const auto failed = [&emitter, &answer](const database::DatabaseError& error) {
    answer(std::nullopt);
    emitter(BinderError{"Failed to create document", error.message()});
  };
  const DateTime now = DateTime::nowUtc();

  std::optional<std::string> parentId = e.parentId;
  // Without an explicit parent, some kinds of item have a default folder. The first top-level
  // folder of that type is taken; if there is none, the item stays at the top level.
  if (!parentId) {
    if (const auto folderType = defaultFolderTypeFor(e.documentType, e.isFolder, e.metadata)) {
      auto roots = queries_->getRootDocuments(e.projectId);
      if (!roots) return failed(roots.error());
      const std::string wanted = folderTypeName(*folderType);
      for (const auto& root : roots.value()) {
        if (root.isFolder && root.folderType == wanted) {
          parentId = root.id;
          break;
        }
      }
    }
  }
  // Read after the parent is settled, since the sort order and the depth both depend on it. The
  // new item goes after the last sibling.
  auto siblings = parentId ? queries_->getChildDocuments(*parentId) : queries_->getRootDocuments(e.projectId);
  if (!siblings) return failed(siblings.error());
  auto depth = binderDepthUnder(*queries_, parentId);
  if (!depth) return failed(depth.error());

  const std::string content = e.content.value_or(std::string());
  // Counted from the very text being stored, so the row's totals agree with its content from the
  // start. Absent content counts as empty text.
  const DocumentTextCounts counts = countDocumentText(content);
  DocumentsTableCompanion c;
  c.id = id;
  c.projectId = e.projectId;
  c.parentId = parentId;
  c.title = e.title;
  c.content = content;
  c.synopsis = e.synopsis;
  c.documentType = documentTypeName(e.documentType);
  c.sortOrder = binderNextSortOrder(siblings.value());
  c.depth = depth.value();
  c.isExpanded = true;
  c.isFolder = e.isFolder;
  bool manuscriptFolder = false;
  // The climb through the parents is made only for a folder without a type of its own; for
  // anything else the flag stays false and the reads are saved.
  if (e.isFolder && !e.folderType) {
    auto inManuscript = binderInManuscript(*queries_, parentId);
    if (!inManuscript) return failed(inManuscript.error());
    manuscriptFolder = inManuscript.value();
  }
  c.includeInCompile = includeInCompileFor(e.documentType, e.isFolder, e.metadata, manuscriptFolder);
  c.status = std::string("draft");
  c.wordCount = counts.words;
  c.characterCount = counts.characters;
  if (e.folderType) c.folderType = *e.folderType;
  if (e.metadata) c.metadata = dumpJson(*e.metadata);
  c.createdAt = now;
  c.updatedAt = now;
  if (auto inserted = queries_->insertDocument(c); !inserted) return failed(inserted.error());
  // The item exists from here on, whatever its worldbuilding record does.
  answer(id);
  const auto linkFailed = [&emitter](const database::DatabaseError& error) {
    emitter(BinderError{"Failed to create document", error.message()});
  };

  // Starts as success, so the types without a worldbuilding record fall through the switch and go
  // on to the suggestion.
  DbResult<void> linked;
  switch (e.documentType) {
    case DocumentType::character:
      linked = worldbuilding_->ensureCharacterForDoc(id, e.projectId, e.title, e.seed);
      break;
    case DocumentType::location:
      linked = worldbuilding_->ensureLocationForDoc(id, e.projectId, e.title, e.seed);
      break;
    case DocumentType::organization:
      linked = worldbuilding_->ensureOrganizationForDoc(id, e.projectId, e.title, e.seed);
      break;
    default:
      break;
  }
  if (!linked) return linkFailed(linked.error());
  offerSuggestion(id, e.documentType, e.isFolder, e.metadata, e.title, emitter);
}

// Copies a single row under a new id next to its source; children are not read. The copy starts as
// a draft with fresh times, and the counts are taken over because the text is the same. "Chapter"
// becomes "Chapter (Copy)". A document that is gone is ignored.
void BinderBloc::onDuplicate(const DuplicateDocumentEvent& e, Emit& emitter) {
  const auto failed = [&emitter](const database::DatabaseError& error) {
    emitter(BinderError{"Failed to duplicate document", error.message()});
  };
  auto row = queries_->getDocumentById(e.documentId);
  if (!row) return failed(row.error());
  if (!row.value()) return;
  const DocumentEntry& source = *row.value();
  const DateTime now = DateTime::nowUtc();
  DocumentsTableCompanion c;
  c.id = newBinderId();
  c.projectId = source.projectId;
  c.parentId = source.parentId;
  c.title = source.title + " (Copy)";
  c.content = source.content;
  c.synopsis = source.synopsis;
  c.documentType = source.documentType;
  c.sortOrder = source.sortOrder + 1;
  c.depth = source.depth;
  c.isExpanded = true;
  c.isFolder = source.isFolder;
  c.includeInCompile = source.includeInCompile;
  c.status = std::string("draft");
  c.wordCount = source.wordCount;
  c.characterCount = source.characterCount;
  c.createdAt = now;
  c.updatedAt = now;
  if (auto inserted = queries_->insertDocument(c); !inserted) failed(inserted.error());
}

// A blank title is ignored without an error; any other is handed on as typed, untrimmed. The
// command gets the old title as well, taken from the row just read, so that the rename can be
// undone. The new title may then lead to a section type suggestion.
void BinderBloc::onRename(const RenameDocumentEvent& e, Emit& emitter) {
  if (binderIsBlank(e.newTitle)) return;
  const auto failed = [&emitter](const database::DatabaseError& error) {
    emitter(BinderError{"Failed to rename document", error.message()});
  };
  auto row = queries_->getDocumentById(e.documentId);
  if (!row) return failed(row.error());
  if (!row.value()) return;
  const DocumentEntry& item = *row.value();
  auto done = runCommand(std::make_unique<RenameDocumentCommand>(item.id, item.title, e.newTitle, item.documentType));
  if (!done) return failed(done.error());
  offerSuggestion(item.id, documentTypeFromString(item.documentType), item.isFolder,
                  decodeDocumentMetadata(item.metadata), e.newTitle, emitter);
}

// Clears the remembered document only when it is the one being deleted, so deleting another item
// leaves the memory alone. The editor memory is optional and may be null.
void BinderBloc::forgetInEditorMemory(const std::string& documentId) {
  if (!editorMemory_ || !currentProject_) return;
  if (editorMemory_->rememberedDocument(*currentProject_) == documentId) editorMemory_->forget(*currentProject_);
}

void BinderBloc::onDelete(const DeleteDocumentEvent& e, Emit& emitter) {
  const auto failed = [&emitter](const database::DatabaseError& error) {
    emitter(BinderError{"Failed to delete document", error.message()});
  };
  auto row = queries_->getDocumentById(e.documentId);
  if (!row) return failed(row.error());
  if (!row.value()) return;
  forgetInEditorMemory(e.documentId);
  // The command is built from the full row, which therefore has to be read before the delete runs.
  if (auto done = runCommand(DeleteDocumentCommand::capture(*row.value())); !done) failed(done.error());
}

// Deletes one by one, each as its own command in the history. The first failure ends the loop, and
// the deletes before it stay done.
void BinderBloc::onBatchDelete(const BatchDeleteEvent& e, Emit& emitter) {
  if (!std::holds_alternative<BinderLoaded>(state())) return;
  for (const auto& id : e.documentIds) {
    auto row = queries_->getDocumentById(id);
    // Default is success, so an id without a row, such as one removed earlier in the same batch,
    // is passed over and the loop goes on.
    DbResult<void> done;
    if (!row) {
      done = fail(row.error());
    } else if (row.value()) {
      forgetInEditorMemory(id);
      done = runCommand(DeleteDocumentCommand::capture(*row.value()));
    }
    if (!done) {
      emitter(BinderError{"Failed to batch delete documents", done.error().message()});
      return;
    }
  }
  emitSelectionCleared(emitter, false);
}

// Checks come before writes: a move into the item's own subtree ends silently, and a failed depth
// read ends with an error, both before a sibling has been shifted.
void BinderBloc::onMove(const MoveDocumentEvent& e, Emit& emitter) {
  const auto failed = [&emitter](const database::DatabaseError& error) {
    emitter(BinderError{"Failed to move document", error.message()});
  };
  auto row = queries_->getDocumentById(e.documentId);
  if (!row) return failed(row.error());
  if (!row.value()) return;
  const DocumentEntry item = *row.value();
  auto refused = wouldMoveIntoItself(*queries_, item.id, e.newParentId);
  if (!refused) return failed(refused.error());
  if (refused.value()) return;
  auto depth = binderDepthUnder(*queries_, e.newParentId);
  if (!depth) return failed(depth.error());

  // Room at the drop place, as a batch move makes it, outside the history.
  auto siblings = e.newParentId ? queries_->getChildDocuments(*e.newParentId)
                                : queries_->getRootDocuments(item.projectId);
  if (!siblings) return failed(siblings.error());
  // Opens a gap at the drop place. With siblings at 0, 1 and 2 and a drop at 1, the last two
  // become 2 and 3 and the item takes 1. The item itself is skipped when it is already among them,
  // because the command sets its order.
  for (const auto& sibling : siblings.value()) {
    if (sibling.id == item.id || sibling.sortOrder < e.sortOrder) continue;
    DocumentsTableCompanion c;
    c.sortOrder = sibling.sortOrder + 1;
    if (auto shifted = queries_->updateDocument(sibling.id, c); !shifted) return failed(shifted.error());
  }
  // Carries the old and the new place in full, with parent, order and depth, so the command can go
  // either way.
  auto done = runCommand(std::make_unique<MoveDocumentCommand>(
      item.id, item.title, MoveDocumentCommand::Place{item.parentId, item.sortOrder, item.depth},
      MoveDocumentCommand::Place{e.newParentId, e.sortOrder, depth.value()}));
  if (!done) failed(done.error());
}

void BinderBloc::onBatchMove(const BatchMoveDocumentsEvent& e, Emit& emitter) {
  const auto failed = [&emitter](const database::DatabaseError& error) {
    emitter(BinderError{"Failed to move documents", error.message()});
  };
  // The helper puts the ids in order using the current state, and the moved items land in that
  // order.
  const std::vector<std::string> ordered = orderedBatchIds(state(), e.documentIds);
  const std::set<std::string> orderedSet(ordered.begin(), ordered.end());

  // Only the items without an ancestor among the moved ones, and not into
  // their own subtree.
  std::vector<DocumentEntry> moved;
  for (const auto& id : ordered) {
    auto row = queries_->getDocumentById(id);
    if (!row) return failed(row.error());
    if (!row.value()) continue;
    bool keep = true;
    std::set<std::string> visited{id};
    std::optional<std::string> parent = row.value()->parentId;
    // Looks for another moved item above this one. If folder F and a scene inside it are both
    // selected, only F is moved and the scene stays inside it; moving both would flatten the
    // folder. The visited set ends the climb should the stored parents form a loop.
    while (parent) {
      if (orderedSet.contains(*parent)) {
        keep = false;
        break;
      }
      if (!visited.insert(*parent).second) break;
      auto parentRow = queries_->getDocumentById(*parent);
      if (!parentRow) return failed(parentRow.error());
      if (!parentRow.value()) break;
      parent = parentRow.value()->parentId;
    }
    if (!keep) continue;
    auto refused = wouldMoveIntoItself(*queries_, id, e.newParentId);
    if (!refused) return failed(refused.error());
    if (!refused.value()) moved.push_back(*row.value());
  }
  if (moved.empty()) return;

  auto depth = binderDepthUnder(*queries_, e.newParentId);
  if (!depth) return failed(depth.error());
  // Starts as an empty list, so a move to the top level without a loaded state, where the project
  // id is not known, shifts nothing.
  DbResult<std::vector<DocumentEntry>> children = std::vector<DocumentEntry>();
  if (e.newParentId) {
    children = queries_->getChildDocuments(*e.newParentId);
  } else if (const auto* loaded = std::get_if<BinderLoaded>(&state())) {
    children = queries_->getRootDocuments(loaded->projectId);
  }
  if (!children) return failed(children.error());
  // The gap is as wide as the number of items that really move, not the number selected. With
  // three items dropped at 1, children at 1 and 2 go to 4 and 5, and the items take 1, 2 and 3.
  const auto count = static_cast<std::int64_t>(moved.size());
  for (const auto& child : children.value()) {
    if (orderedSet.contains(child.id) || child.sortOrder < e.sortOrder) continue;
    DocumentsTableCompanion c;
    c.sortOrder = child.sortOrder + count;
    if (auto shifted = queries_->updateDocument(child.id, c); !shifted) return failed(shifted.error());
  }
  for (std::size_t i = 0; i < moved.size(); ++i) {
    // Read again because the earlier commands in this loop may have changed the row, and the old
    // place given to the command must be the current one for undo. An item that has vanished is
    // skipped, and its slot stays empty.
    auto row = queries_->getDocumentById(moved[i].id);
    if (!row) return failed(row.error());
    if (!row.value()) continue;
    const DocumentEntry& item = *row.value();
    auto done = runCommand(std::make_unique<MoveDocumentCommand>(
        item.id, item.title, MoveDocumentCommand::Place{item.parentId, item.sortOrder, item.depth},
        MoveDocumentCommand::Place{e.newParentId, e.sortOrder + static_cast<std::int64_t>(i), depth.value()}));
    if (!done) return failed(done.error());
  }
  emitSelectionCleared(emitter, true);
}

// Flips the value stored in the row, not the one on screen. The change time is left alone, since
// opening a folder is no edit.
void BinderBloc::onToggleExpanded(const ToggleExpandedEvent& e) {
  auto row = queries_->getDocumentById(e.documentId);
  if (!row || !row.value()) return;
  DocumentsTableCompanion c;
  c.isExpanded = !row.value()->isExpanded;
  (void)queries_->updateDocument(e.documentId, c);  // a failed toggle is not worth an error
}

void BinderBloc::onToggleIncludeInCompile(const ToggleIncludeInCompileEvent& e, Emit& emitter) {
  const auto failed = [&emitter](const database::DatabaseError& error) {
    emitter(BinderError{"Failed to update document", error.message()});
  };
  auto row = queries_->getDocumentById(e.documentId);
  if (!row) return failed(row.error());
  if (!row.value()) return;
  const DocumentEntry item = *row.value();
  // The flag and the metadata entry describe the same choice, so they are written together or not
  // at all. If the metadata cannot be edited, the failure returned here also undoes the flag
  // written just before. An included item ends with the flag false and "none", an excluded one
  // with true and "all".
  auto done = queries_->transaction([&]() -> DbResult<void> {
    const bool included = !item.includeInCompile;
    DocumentsTableCompanion c;
    c.includeInCompile = included;
    if (auto written = queries_->updateDocument(item.id, c); !written) return fail(written.error());
    auto metadata = metadataToEdit(item);
    if (!metadata) return fail(metadata.error());
    metadata.value()["formatInclusion"] = included ? "all" : "none";
    if (auto written = queries_->updateDocumentMetadata(item.id, metadata.value()); !written) {
      return fail(written.error());
    }
    return {};
  });
  if (!done) failed(done.error());
}

// The counterpart of the compile toggle, starting from the metadata side: the chosen inclusion is
// stored by name, and the flag follows it.
void BinderBloc::onUpdateFormatInclusion(const UpdateFormatInclusionEvent& e, Emit& emitter) {
  const auto failed = [&emitter](const database::DatabaseError& error) {
    emitter(BinderError{"Failed to update format inclusion", error.message()});
  };
  auto row = queries_->getDocumentById(e.documentId);
  if (!row) return failed(row.error());
  if (!row.value()) return;
  const DocumentEntry item = *row.value();
  auto done = queries_->transaction([&]() -> DbResult<void> {
    auto metadata = metadataToEdit(item);
    if (!metadata) return fail(metadata.error());
    metadata.value()["formatInclusion"] = formatInclusionName(e.formatInclusion);
    if (auto written = queries_->updateDocumentMetadata(item.id, metadata.value()); !written) {
      return fail(written.error());
    }
    // Any choice other than none counts as included. Going from one such choice to another leaves
    // the flag as it is, so the second write is skipped.
    const bool included = e.formatInclusion != FormatInclusion::none;
    if (included == item.includeInCompile) return {};
    DocumentsTableCompanion c;
    c.includeInCompile = included;
    if (auto written = queries_->updateDocument(item.id, c); !written) return fail(written.error());
    return {};
  });
  if (!done) failed(done.error());
}

// Each of the three columns has three outcomes: cleared to null, set to a new value, or left out
// of the write. When an event asks for both, clearing wins over the value.
void BinderBloc::onUpdateFolderSettings(const UpdateFolderSettingsEvent& e, Emit& emitter) {
  DocumentsTableCompanion c;
  if (e.clearFolderType) c.folderType = database::Value<std::string>::null();
  else if (e.folderType) c.folderType = *e.folderType;
  if (e.clearIcon) c.icon = database::Value<std::string>::null();
  else if (e.icon) c.icon = *e.icon;
  if (e.clearColorLabel) c.colorLabel = database::Value<std::string>::null();
  else if (e.colorLabel) c.colorLabel = *e.colorLabel;
  writeStamped(e.documentId, c, "Failed to update folder settings", emitter);
}

void BinderBloc::onUpdateSectionType(const UpdateSectionTypeEvent& e, Emit& emitter) {
  const auto failed = [&emitter](const database::DatabaseError& error) {
    emitter(BinderError{"Failed to update section type", error.message()});
  };
  auto row = queries_->getDocumentById(e.documentId);
  if (!row) return failed(row.error());
  if (!row.value()) return;
  auto current = storedSectionType(row.value()->metadata);
  if (!current) return failed(current.error());
  // An unchanged type returns before a command is made, so the history gets no step whose undo
  // would do nothing.
  if (current.value() == e.sectionType) return;
  auto done = runCommand(std::make_unique<UpdateSectionTypeCommand>(row.value()->id, current.value(), e.sectionType,
                                                                    row.value()->title));
  if (!done) failed(done.error());
}

// Edits one key and writes the whole object back, so the other keys survive. An event without a
// value removes the key, and removing one that is not there is harmless. The change does not enter
// the undo history.
void BinderBloc::onUpdateMetadataValue(const UpdateDocumentMetadataValueEvent& e, Emit& emitter) {
  const auto failed = [&emitter](const std::string& error) {
    emitter(BinderError{"Failed to update document", error});
  };
  auto row = queries_->getDocumentById(e.documentId);
  if (!row) return failed(row.error().message());
  if (!row.value()) return;
  // Metadata that is not an object is left as it is rather than replaced.
  auto metadata = editableDocumentMetadata(row.value()->metadata);
  if (!metadata) return failed("the document's metadata is not a JSON object");
  if (e.value) (*metadata)[e.key] = *e.value;
  else metadata->erase(e.key);
  if (auto done = queries_->updateDocumentMetadata(e.documentId, *metadata); !done) failed(done.error().message());
}

// The history gets the same queries and worldbuilding service that the commands first ran with.
// Success emits nothing here, and the restored rows come back through the watch; redo below works
// alike.
void BinderBloc::onUndo(Emit& emitter) {
  if (auto done = history_->undo(*queries_, *worldbuilding_); !done) {
    emitter(BinderError{"Failed to undo", done.error().message()});
  }
}

void BinderBloc::onRedo(Emit& emitter) {
  if (auto done = history_->redo(*queries_, *worldbuilding_); !done) {
    emitter(BinderError{"Failed to redo", done.error().message()});
  }
}

}  // namespace tellwick::binder
