#pragma once

// Carries out the model's tool calls, by name, for one chat's project. A call
// never throws into the chat: every failure is a failed result with its text.
// While a plan runs, its session records what the plan changed, so that the
// finished plan can become one undoable record.

#include <QFuture>
#include <QObject>
#include <functional>
#include <initializer_list>
#include <utility>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/ai/data/services/tool_handlers/ai_tool_scope.h"
#include "features/ai/domain/models/ai_tool_call.h"
#include "features/ai/domain/models/ai_tool_result.h"
#include "features/ai/domain/models/ai_tool_session_context.h"
#include "features/ai/domain/tools/ai_binder_document.h"
#include "platform/result/result.h"

namespace tellwick {
class WorldbuildingSyncService;
}
namespace tellwick::database {
class AppDatabase;
}
namespace tellwick::binder {
class BinderDocumentEdits;
class SnapshotRepository;
}  // namespace tellwick::binder
namespace tellwick::bookmarks {
class BookmarkRepository;
}
namespace tellwick::characters {
class CharacterRepository;
}
namespace tellwick::comments {
class CommentRepository;
}
namespace tellwick::find_replace {
class DocumentSearchRepository;
}
namespace tellwick::goals {
class GoalRepository;
}
namespace tellwick::idea_boards {
class IdeaBoardCatalog;
}
namespace tellwick::plotting {
class PlotlineRepository;
class PlotPointRepository;
}  // namespace tellwick::plotting
namespace tellwick::scratchpad {
class ScratchpadRepository;
}
namespace tellwick::tags {
class TagRepository;
}

namespace tellwick::ai {

class AiAnchorResolver;
class AiEditCoordinator;
class AnnotationToolHandler;
class CharacterToolHandler;
class DocumentToolHandler;
class ScratchpadToolHandler;
class SearchToolHandler;
class TagToolHandler;
class OrganizationToolHandler;
class RelationshipToolHandler;
class TimelineToolHandler;

// One tool: the call and how it runs, to its result (the executor stamps the
// call's id and name on it).
using AiToolHandlerFn = std::function<QFuture<AiToolResult>(const AiToolCall&, const AiToolCallContext&)>;

// A result's content is at most this long; a longer one is cut at a line end
// and ends with the truncation line, so no answer floods the model's context.
inline constexpr std::size_t kToolResultLimit = 50000;
inline constexpr char kToolResultTruncation[] = "[Truncated: output exceeded 50000 characters.]";
std::string boundToolContent(std::string content);

struct AiToolExecutorServices {
  database::AppDatabase* database = nullptr;
  std::shared_ptr<AiEditCoordinator> coordinator;
  std::shared_ptr<binder::SnapshotRepository> snapshots;
  std::shared_ptr<binder::BinderDocumentEdits> binderEdits;
  std::shared_ptr<WorldbuildingSyncService> worldbuilding;
  std::shared_ptr<comments::CommentRepository> comments;
  std::shared_ptr<bookmarks::BookmarkRepository> bookmarks;
  std::shared_ptr<AiAnchorResolver> anchors;
  std::shared_ptr<find_replace::DocumentSearchRepository> search;
  std::shared_ptr<goals::GoalRepository> goals;
  std::shared_ptr<tags::TagRepository> tags;
  std::shared_ptr<scratchpad::ScratchpadRepository> scratchpad;
  // The tools of an area whose repositories are missing are not offered
  // ("Unknown tool"): characters and relationships, organizations and
  // boards, timeline and plotting.
  std::shared_ptr<characters::CharacterRepository> characters;
  std::shared_ptr<idea_boards::IdeaBoardCatalog> ideaBoards;
  std::shared_ptr<plotting::PlotlineRepository> plotlines;
  std::shared_ptr<plotting::PlotPointRepository> plotPoints;
};

inline constexpr char kBeforeAiUndoSnapshotName[] = "Before AI undo";

// What an undo of a plan did; `error` set means it stopped there and the
// record stays to be tried again.
struct AiUndoOutcome {
  std::optional<std::string> error{};
  int documents = 0;      // contents written back
  int bookmarks = 0;
  int comments = 0;
  int entityChanges = 0;  // records whose fields were given back, created records removed
  int kept = 0;           // created records the writer changed since, left in place
  friend bool operator==(const AiUndoOutcome&, const AiUndoOutcome&) = default;
};

// How the undo gives back one kind of record: its fields from the snapshot
// text, and a created one taken away. Each answers false when it did nothing.
struct AiUndoSteps {
  std::function<bool(const std::string& id, const std::string& snapshot, const std::string& projectId)> restore;
  std::function<bool(const std::string& id, const std::string& projectId)> remove;
  // Whether the created record changed after `sinceUs` (microseconds since the epoch).
  std::function<bool(const std::string& id, std::int64_t sinceUs)> changedSince;
};

struct AiSessionRecord;

class AiToolExecutor {
 public:
  // No tools: every name is unknown (sessions alone).
  AiToolExecutor();
  // The tool handlers over the collaborators; `services.database` is required.
  explicit AiToolExecutor(AiToolExecutorServices services);
  ~AiToolExecutor();
  AiToolExecutor(const AiToolExecutor&) = delete;
  AiToolExecutor& operator=(const AiToolExecutor&) = delete;

  // Runs the call for the chat's project. "update_document_content" goes to
  // the document handler, any other name through the dispatch table. A
  // "projectId" argument naming another project fails "Project not found:
  // <id>"; an unknown name "Unknown tool: <name>"; a handler's thrown error
  // "Error executing <name>: <error>". The future always finishes with a result.
  QFuture<AiToolResult> execute(const AiToolCall& call, bool allowCustomBlocks,
                                const std::optional<std::string>& projectId);

  // Adds or replaces the dispatch entry of a tool name.
  void setHandler(const std::string& name, AiToolHandlerFn handler);
  // The same for a tool over project data: a chat without a project gets
  // "No project is open for this chat." instead.
  void setProjectHandler(const std::string& name, AiToolHandlerFn handler);
  // The same for an operation of a tool handler, which must outlive the executor's dispatch.
  template <class Handler>
  void setProjectTool(const std::string& name, Handler& handler,
                      QFuture<AiToolResult> (Handler::*operation)(const AiToolCall&, const AiToolCallContext&)) {
    setProjectHandler(name, [&handler, operation = operation](const AiToolCall& call, const AiToolCallContext& context) {
      return (handler.*operation)(call, context);
    });
  }
  bool hasHandler(const std::string& name) const { return dispatch_.contains(name); }
  // Whether a call of `name` would reach a handler (else "Unknown tool").
  bool handles(const std::string& name) const;
  // A handler's operations under their tool names, each over project data.
  template <class Handler>
  using AiToolOperation = QFuture<AiToolResult> (Handler::*)(const AiToolCall&, const AiToolCallContext&);
  template <class Handler>
  void setProjectOperations(Handler& handler,
                            std::initializer_list<std::pair<const char*, AiToolOperation<Handler>>> operations) {
    for (const auto& [name, operation] : operations) {
      setProjectHandler(name, [&handler, operation = operation](const AiToolCall& call, const AiToolCallContext& context) {
        return (handler.*operation)(call, context);
      });
    }
  }

  // Every row of the project, folders and trashed rows included, by sort order
  // (ties by creation time, then id).
  [[nodiscard]] Result<std::vector<AiBinderDocument>, database::DatabaseError> fetchBinderDocuments(
      const std::string& projectId) const;

  // Reverses everything the plan recorded, in one step: document contents
  // (through the open editor, after a "Before AI undo" snapshot of content
  // that differs), created bookmarks and comments, records' earlier fields,
  // then created records (documents into the trash) unless changed since the
  // record was saved. A pane that cannot save stops the undo with "Could not
  // save editor state for document <id>".
  QFuture<AiUndoOutcome> undoSession(const AiSessionRecord& record);
  // Registers the undo of a record type ("document", "character", ...).
  void setUndoSteps(const std::string& type, AiUndoSteps steps);

  // Starts recording for the plan, from nothing.
  void startSession(const std::string& planId);
  // Stops recording and hands over what was recorded; the session is empty afterwards.
  AiSessionChanges endSession();

  AiToolSessionContext& sessionContext() { return session_; }
  const AiToolSessionContext& sessionContext() const { return session_; }

 private:
  QFuture<AiToolResult> run(const AiToolCall& call, const AiToolCallContext& context);
  struct Undo;
  void undoNextContent(const std::shared_ptr<Undo>& undo);
  void writeUndo(const std::shared_ptr<Undo>& undo);
  void restoreRecords(const std::shared_ptr<Undo>& undo);
  void registerDocumentUndo();

  AiToolExecutorServices services_;
  AiToolSessionContext session_;
  std::unique_ptr<DocumentToolHandler> documents_;
  std::unique_ptr<AnnotationToolHandler> annotations_;
  std::unique_ptr<SearchToolHandler> search_;
  std::unique_ptr<TagToolHandler> tags_;
  std::unique_ptr<ScratchpadToolHandler> scratchpad_;
  std::unique_ptr<CharacterToolHandler> characters_;
  std::unique_ptr<RelationshipToolHandler> relationships_;
  std::unique_ptr<OrganizationToolHandler> organizations_;
  std::unique_ptr<TimelineToolHandler> timeline_;
  std::map<std::string, AiToolHandlerFn> dispatch_;
  std::map<std::string, AiUndoSteps> undoSteps_;
  // Continuations of running calls end with the executor.
  std::unique_ptr<QObject> context_;
};

}  // namespace tellwick::ai
