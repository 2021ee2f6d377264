#pragma once

// The document tools. Every document is reached through the chat's project
// scope, and a rewrite goes through the editor showing the document: it
// saves first and loads what was written after.

#include <QFuture>
#include <QObject>
#include <memory>
#include <optional>
#include <string>

#include "features/ai/data/services/tool_handlers/ai_tool_scope.h"
#include "features/ai/domain/models/ai_tool_call.h"
#include "features/ai/domain/models/ai_tool_result.h"
#include "core/database/tables/documents_table.h"

namespace tellwick::database {
class AppDatabase;
}
namespace tellwick::binder {
class BinderDocumentEdits;
class SnapshotRepository;
}  // namespace tellwick::binder

namespace tellwick::ai {

class AiEditCoordinator;
struct AiToolSessionContext;

inline constexpr char kBeforeAiEditSnapshotName[] = "Before AI edit";
inline constexpr char kCustomBlocksRefusedText[] =
    "This document contains custom blocks (stat blocks, dual dialogue, etc.) that AI editing would remove. Use AI "
    "chat for suggestions instead.";

// Whether stored content is document JSON holding a node of one of the six
// custom types ("stat_block", "room_entry", "dual_dialogue", "random_table",
// "pin", "idea_card"). Plain text and unreadable text never do.
bool containsCustomBlocks(const std::string& content);

// What a rewrite through Markdown would drop of stored content: its blocks
// and compendium links that do not come back from the Markdown round trip
// (text nodes travel as Markdown and are not counted). None when nothing
// would be lost; else the refusal naming it, such as "Cannot rewrite this
// document through Markdown: it would lose 2 item block(s) and 1
// compendium link(s)."
std::optional<std::string> markdownRoundTripLoss(const std::string& content);

class DocumentToolHandler {
 public:
  DocumentToolHandler(database::AppDatabase& db, std::shared_ptr<binder::SnapshotRepository> snapshots,
                      std::shared_ptr<AiEditCoordinator> coordinator,
                      std::shared_ptr<binder::BinderDocumentEdits> binderEdits, AiToolSessionContext& session);
  ~DocumentToolHandler();
  DocumentToolHandler(const DocumentToolHandler&) = delete;
  DocumentToolHandler& operator=(const DocumentToolHandler&) = delete;

  // "update_document_content": the Markdown of "content" becomes the
  // document, behind a "Before AI edit" snapshot. Fails with a tool text,
  // never a thrown error, except for database failures.
  QFuture<AiToolResult> updateDocumentContent(const AiToolCall& call, const AiToolCallContext& context);

  QFuture<AiToolResult> readDocumentContent(const AiToolCall& call, const AiToolCallContext& context);
  // "update_document_title" and "rename_document" ("newTitle" when "title" is absent).
  QFuture<AiToolResult> updateDocumentTitle(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> updateDocumentSynopsis(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> createDocument(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> updateDocumentStatus(const AiToolCall& call, const AiToolCallContext& context);
  // Contents are read in slices between event-loop turns and turned into
  // Markdown for the word estimates in a worker, so a large project does not
  // hold the window still.
  QFuture<AiToolResult> listDocuments(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> readMultipleDocuments(const AiToolCall& call, const AiToolCallContext& context);
  // Moves and deletions go through the binder's history, so Ctrl+Z in the binder undoes them too.
  QFuture<AiToolResult> moveDocument(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> deleteDocument(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> setCompileFlag(const AiToolCall& call, const AiToolCallContext& context);

  // The fields a session undo gives back to a document ("document:<id>"), as JSON text.
  static std::string documentFieldsJson(const database::DocumentEntry& row);

 private:
  // Keeps the document's fields under "document:<id>" before the session's first change of them.
  void rememberFields(const database::DocumentEntry& row);
  QFuture<AiToolResult> updateField(const AiToolCall& call, const AiToolCallContext& context, const std::string& id,
                                    const database::DocumentsTableCompanion& change, const std::string& success,
                                    std::optional<std::string> summary);

  AiToolResult writeContent(const AiToolCall& call, const AiToolCallContext& context, const std::string& documentId,
                            const std::string& markdown);

  database::AppDatabase* db_;
  std::shared_ptr<binder::SnapshotRepository> snapshots_;
  std::shared_ptr<AiEditCoordinator> coordinator_;
  std::shared_ptr<binder::BinderDocumentEdits> binderEdits_;
  AiToolSessionContext& session_;
  // Continuations after an editor's save run only while the handler lives.
  std::unique_ptr<QObject> context_;
};

}  // namespace tellwick::ai
