#pragma once

// The single entry point for changing a document: requests become commands
// (the first handler that answers wins), commands run inside transactions,
// their change events go to the history, the reactions and the editables.
// Everything runs synchronously on the editor's thread.
//
// Undo and redo put back the node changes and composer state each history
// entry recorded, which is what a reset and replay of the remaining history
// would give, at the cost of the entry alone. A failure inside execute, undo
// or redo returns document, composer and history to their state before the
// outermost call, closes the transaction and is passed on.

#include "brava_editor/core/command_transaction.h"
#include "brava_editor/core/edit_request.h"

#include <QtGlobal>
#include <functional>
#include <memory>

namespace tellwick::editor {

class Editor : public RequestDispatcher {
 public:
  using RequestHandler = std::function<EditCommandPtr(Editor&, const EditRequest&)>;
  // Microseconds on a steady clock; tests and benchmarks inject their own.
  using Clock = std::function<qint64()>;

  Editor(std::vector<EditContext::Entry> editables, std::vector<RequestHandler> handlers,
         std::vector<std::shared_ptr<EditReaction>> reactions = {}, Clock clock = {});
  ~Editor() override;
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // A random version-4 UUID in its 36-character form: the id of every new node.
  static QString createNodeId();

  EditContext& context() { return context_; }
  MutableDocument& document() const { return context_.document(); }
  MutableDocumentComposer& composer() const { return context_.composer(); }
  MutableDocument* maybeDocument() const { return context_.maybeDocument(); }
  MutableDocumentComposer* maybeComposer() const { return context_.maybeComposer(); }

  void execute(const EditRequests& requests) override;
  void execute(EditRequestPtr request) { execute(EditRequests{std::move(request)}); }
  void startTransaction();
  void endTransaction();
  void undo();
  void redo();

  const std::vector<CommandTransactionPtr>& history() const { return history_; }
  const std::vector<CommandTransactionPtr>& future() const { return future_; }
  bool isInTransaction() const { return inTransaction_; }
  int activeExecuteCount() const { return activeExecuteCount_; }
  void setClock(Clock clock);
  // Expires when the editor is destroyed: work that completes later checks it.
  std::weak_ptr<const void> lifetime() const { return alive_; }

 private:
  class Executor;

  EditCommandPtr commandFor(const EditRequest& request);
  void enterIntoHistory(const CommandTransactionPtr& transaction);
  void appendToHistory(CommandTransactionPtr transaction);
  void runReactions();
  void captureComposerAfter(const CommandTransactionPtr& transaction);
  // Runs `body` as one call: the outermost call rolls back on a failure.
  void guarded(const std::function<void()>& body, const std::function<void()>& undoOwnSteps = {});
  void failCall(const std::function<void()>& undoOwnSteps, const QString& why);
  void beginCall();
  void endCall(bool failed, const QString& why = {});
  void rollBack(const QString& why);
  EditEvents changeEventsFor(const std::vector<NodeListChange>& changes, bool reverted) const;

  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
  EditContext context_;
  std::vector<RequestHandler> handlers_;
  std::vector<std::shared_ptr<EditReaction>> reactions_;
  Clock clock_;
  HistoryGroupingPolicyList policy_;
  std::unique_ptr<Executor> executor_;
  std::vector<CommandTransactionPtr> history_;
  std::vector<CommandTransactionPtr> future_;
  std::optional<EditEvents> activeChanges_;
  int activeExecuteCount_ = 0;
  bool inTransaction_ = false;
  bool implicitTransaction_ = false;
  bool reacting_ = false;
  CommandTransactionPtr currentTransaction_;
  // Entries this transaction appended or changed, told the composer state at its end.
  std::vector<CommandTransactionPtr> touchedEntries_;

  // The outermost call's undo log, for a rollback.
  int callDepth_ = 0;
  std::vector<NodeListChange> callChanges_;
  std::optional<MutableDocumentComposer::State> callComposerState_;
  std::size_t callHistorySize_ = 0;
  CommandTransactionPtr callNewestEntry_;
  struct NewestSizes {
    std::size_t commands = 0;
    std::size_t changes = 0;
    std::size_t nodeChanges = 0;
    qint64 lastChangeTime = 0;
    std::optional<MutableDocumentComposer::State> composerAfter;
  };
  NewestSizes callNewestSizes_;
  bool editablesInTransaction_ = false;
  std::optional<std::vector<CommandTransactionPtr>> callFuture_;
};

}  // namespace tellwick::editor
