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
// outermost call, closes the transaction and is passed on, unless a guard
// (runGuarded, setContainFailures) takes it.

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

  // One user event (a key, a press, a screen's request) as one unit: when
  // anything in `body` fails, document, composer and history go back to
  // where they were before it, the document's listeners hear of it, the
  // failure's kind and the selected nodes' types are logged (never text)
  // and false is answered, so the writer can go on. Inside another guard or
  // call it only runs `body`, and a failure goes on to the outer one.
  // Debug builds assert as well, unless switched off (tests that inject faults).
  bool runGuarded(const QString& origin, const std::function<void()>& body);
  static void setAssertOnGuardedFailure(bool on);
  // Every outermost execute, undo and redo is a guarded unit of its own:
  // the failure is contained there, not passed on. The app's views turn it on.
  void setContainFailures(bool on) { containFailures_ = on; }
  int containedFailures() const { return containedFailures_; }

  void execute(const EditRequests& requests) override;
  void execute(EditRequestPtr request) { execute(EditRequests{std::move(request)}); }
  void startTransaction();
  // A transaction whose history entry no grouping policy joins to another.
  void startOwnEntryTransaction();
  void endTransaction();
  // A transaction of the composition `compositionId`: it joins the newest
  // entry when that holds the same composition, else starts an entry of its own.
  void startCompositionTransaction(quint64 compositionId);
  // Ends the composition's entry: committed, later edits never join it;
  // cancelled, its entry is undone and dropped and the redo list is the one
  // before the composition began (`futureBefore`), so history is as it was.
  void endComposition(quint64 compositionId, bool cancelled, std::vector<CommandTransactionPtr> futureBefore);
  void undo();
  void redo();

  const std::vector<CommandTransactionPtr>& history() const { return history_; }
  const std::vector<CommandTransactionPtr>& future() const { return future_; }
  bool isInTransaction() const { return inTransaction_; }
  // Inside a guarded unit, execute, undo or redo: a view's event is still using the editor.
  bool isInCall() const { return callDepth_ > 0; }
  int activeExecuteCount() const { return activeExecuteCount_; }
  void setClock(Clock clock);
  // Expires when the editor is destroyed: work that completes later checks it.
  std::weak_ptr<const void> lifetime() const { return alive_; }

 private:
  class Executor;

  EditCommandPtr commandFor(const EditRequest& request);
  void executeUnguarded(const EditRequests& requests);
  void undoUnguarded();
  void redoUnguarded();
  void rollBackGuarded(const QString& origin, const QString& kind);
  void saveGuardHistoryOnce();
  void enterIntoHistory(const CommandTransactionPtr& transaction);
  void mergeOnTop(const CommandTransactionPtr& newest, const CommandTransaction& transaction);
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
  // The composer as the current transaction found it: an edit that leaves
  // document and composer as they were is no step.
  std::optional<MutableDocumentComposer::State> composerAtStart_;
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

  bool containFailures_ = false;
  int containedFailures_ = 0;
  // A guarded unit's history lists, kept once it undoes or redoes.
  bool guardActive_ = false;
  bool guardSaved_ = false;
  std::vector<CommandTransactionPtr> guardHistory_;
  std::vector<CommandTransactionPtr> guardFuture_;
};

}  // namespace tellwick::editor
