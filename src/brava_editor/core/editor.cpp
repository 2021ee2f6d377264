#include "brava_editor/core/editor.h"

#include "brava_editor/core/editor_exception.h"
#include "brava_editor/core/editor_loggers.h"

#include <QUuid>
#include <chrono>
#include <deque>

namespace tellwick::editor {

namespace {

qint64 editorSteadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Describe texts may carry the writer's text: the log gets their length.
QString editorLoggedCommand(const EditCommand& command) {
  return command.typeName() + QStringLiteral(": (%1 characters)").arg(command.describe().size());
}

}  // namespace

QString toString(HistoryBehavior behavior) {
  return behavior == HistoryBehavior::undoable ? QStringLiteral("HistoryBehavior.undoable")
                                               : QStringLiteral("HistoryBehavior.nonHistorical");
}

class Editor::Executor : public CommandExecutor {
 public:
  explicit Executor(EditContext& context) : context_(context) {}

  void executeCommand(const EditCommandPtr& command) override {
    waiting_.push_back(command);
    while (!waiting_.empty()) {
      EditCommandPtr next = std::move(waiting_.front());
      waiting_.pop_front();
      next->execute(context_, *this);
    }
  }
  void logChanges(const EditEvents& changes) override { changes_.insert(changes_.end(), changes.begin(), changes.end()); }

  EditEvents takeChanges() { return std::exchange(changes_, {}); }
  void reset() {
    changes_.clear();
    waiting_.clear();
  }

 private:
  EditContext& context_;
  std::deque<EditCommandPtr> waiting_;
  EditEvents changes_;
};

Editor::Editor(std::vector<EditContext::Entry> editables, std::vector<RequestHandler> handlers,
               std::vector<std::shared_ptr<EditReaction>> reactions, Clock clock)
    : context_(std::move(editables)),
      handlers_(std::move(handlers)),
      reactions_(std::move(reactions)),
      clock_(clock ? std::move(clock) : Clock(editorSteadyMicros)),
      policy_(HistoryGroupingPolicyList::defaultPolicies()),
      executor_(std::make_unique<Executor>(context_)) {}

Editor::~Editor() = default;

QString Editor::createNodeId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

void Editor::setClock(Clock clock) { clock_ = clock ? std::move(clock) : Clock(editorSteadyMicros); }

EditCommandPtr Editor::commandFor(const EditRequest& request) {
  for (const auto& handler : handlers_) {
    if (EditCommandPtr command = handler(*this, request)) return command;
  }
  throw EditorException(
      QStringLiteral("Could not handle EditorRequest. DocumentEditor doesn't have a handler that recognizes the request: ") +
      request.toString());
}

void Editor::beginCall() {
  if (callDepth_++ > 0) return;
  callChanges_.clear();
  if (auto* document = maybeDocument()) document->setChangeRecorder(&callChanges_);
  if (auto* composer = maybeComposer()) callComposerState_ = composer->captureState();
  callHistorySize_ = history_.size();
  callNewestEntry_ = history_.empty() ? nullptr : history_.back();
  callNewestSizes_ = callNewestEntry_ ? NewestSizes{callNewestEntry_->commands.size(), callNewestEntry_->changes.size(),
                                                    callNewestEntry_->nodeChanges.size(),
                                                    callNewestEntry_->lastChangeTime, callNewestEntry_->composerAfter}
                                      : NewestSizes{};
  callFuture_.reset();
}

void Editor::endCall(bool failed, const QString& why) {
  if (--callDepth_ > 0) return;
  if (failed) rollBack(why);
  if (auto* document = maybeDocument()) document->setChangeRecorder(nullptr);
  callChanges_.clear();
  callComposerState_.reset();
  callNewestEntry_.reset();
  callFuture_.reset();
}

void Editor::rollBack(const QString& why) {
  if (auto* document = maybeDocument()) {
    document->setChangeRecorder(nullptr);
    document->revertChanges(callChanges_);
  }
  while (history_.size() > callHistorySize_) history_.pop_back();
  if (callNewestEntry_) {
    if (history_.size() == callHistorySize_) history_.back() = callNewestEntry_;
    else history_.push_back(callNewestEntry_);
    callNewestEntry_->commands.resize(callNewestSizes_.commands);
    callNewestEntry_->changes.resize(callNewestSizes_.changes);
    callNewestEntry_->nodeChanges.resize(callNewestSizes_.nodeChanges);
    callNewestEntry_->lastChangeTime = callNewestSizes_.lastChangeTime;
    callNewestEntry_->composerAfter = callNewestSizes_.composerAfter;
  }
  if (callFuture_) future_ = std::move(*callFuture_);
  if (auto* composer = maybeComposer(); composer && callComposerState_) composer->rollbackTo(*callComposerState_);
  executor_->reset();
  inTransaction_ = false;
  implicitTransaction_ = false;
  reacting_ = false;
  activeExecuteCount_ = 0;
  currentTransaction_.reset();
  activeChanges_.reset();
  touchedEntries_.clear();
  if (editablesInTransaction_) {
    editablesInTransaction_ = false;
    for (const auto& [key, editable] : context_.entries()) {
      try {
        editable->onTransactionEnd({});
      } catch (...) {
        // The first failure is the one passed on.
      }
    }
  }
  editorLog().shout(QStringLiteral("An edit failed and was rolled back: ") + why);
}

void Editor::guarded(const std::function<void()>& body, const std::function<void()>& undoOwnSteps) {
  beginCall();
  try {
    body();
  } catch (const std::exception& e) {
    failCall(undoOwnSteps, QString::fromUtf8(e.what()));
    throw;
  } catch (...) {
    failCall(undoOwnSteps, QStringLiteral("unknown failure"));
    throw;
  }
  endCall(false);
}

void Editor::failCall(const std::function<void()>& undoOwnSteps, const QString& why) {
  // Undo and redo move entries and nodes without the call's log: they put
  // their own steps back, and the rollback leaves the history alone.
  if (undoOwnSteps && callDepth_ == 1) {
    undoOwnSteps();
    callHistorySize_ = history_.size();
    callNewestEntry_.reset();
  }
  endCall(true, why);
}

void Editor::execute(const EditRequests& requests) {
  const Logger& log = editorEditsLog();
  if (requests.empty()) {
    log.warning(QStringLiteral("Tried to execute requests without providing any requests"));
    return;
  }
  if (log.isLoggable(Level::FINER)) {
    log.finer(QStringLiteral("Executing requests:"));
    for (const auto& request : requests) log.finer(QStringLiteral(" - ") + request->typeName());
  }
  guarded([&] {
    if (activeExecuteCount_ == 0 && !inTransaction_) {
      implicitTransaction_ = true;
      startTransaction();
    }
    ++activeExecuteCount_;
    std::vector<EditCommandPtr> undoable;
    for (const auto& request : requests) {
      EditCommandPtr command = commandFor(*request);
      const std::size_t mark = callChanges_.size();
      executor_->executeCommand(command);
      EditEvents changes = executor_->takeChanges();
      activeChanges_->insert(activeChanges_->end(), changes.begin(), changes.end());
      if (command->historyBehavior() == HistoryBehavior::undoable) {
        undoable.push_back(command);
        auto& transaction = *currentTransaction_;
        transaction.changes.insert(transaction.changes.end(), changes.begin(), changes.end());
        transaction.nodeChanges.insert(transaction.nodeChanges.end(),
                                       callChanges_.begin() + static_cast<std::ptrdiff_t>(mark), callChanges_.end());
      }
    }
    currentTransaction_->lastChangeTime = clock_();
    currentTransaction_->commands.insert(currentTransaction_->commands.end(), undoable.begin(), undoable.end());
    if (activeExecuteCount_ == 1 && implicitTransaction_ && !reacting_) {
      endTransaction();
    } else {
      --activeExecuteCount_;
    }
  });
}

void Editor::startTransaction() {
  if (inTransaction_) return;
  editorEditsLog().info(QStringLiteral("Starting transaction"));
  inTransaction_ = true;
  activeChanges_ = EditEvents{};
  currentTransaction_ = std::make_shared<CommandTransaction>();
  currentTransaction_->firstChangeTime = currentTransaction_->lastChangeTime = clock_();
  touchedEntries_.clear();
  editablesInTransaction_ = true;
  for (const auto& [key, editable] : context_.entries()) editable->onTransactionStart();
}

void Editor::endTransaction() {
  if (!inTransaction_) return;
  guarded([&] {
    if (!currentTransaction_->commands.empty()) enterIntoHistory(currentTransaction_);
    runReactions();
    inTransaction_ = false;
    implicitTransaction_ = false;
    currentTransaction_.reset();
    activeExecuteCount_ = 0;
    EditEvents changes = std::move(*activeChanges_);
    activeChanges_.reset();
    touchedEntries_.clear();
    editablesInTransaction_ = false;
    for (const auto& [key, editable] : context_.entries()) editable->onTransactionEnd(changes);
    editorEditsLog().info(QStringLiteral("Finished transaction"));
  });
}

void Editor::appendToHistory(CommandTransactionPtr transaction) {
  history_.push_back(transaction);
  touchedEntries_.push_back(std::move(transaction));
}

void Editor::enterIntoHistory(const CommandTransactionPtr& transaction) {
  bool content = false;
  for (const auto& change : transaction->changes) {
    if (!dynamic_cast<const SelectionChangeEvent*>(change.get()) &&
        !dynamic_cast<const ComposingRegionChangeEvent*>(change.get())) {
      content = true;
      break;
    }
  }
  // A new edit makes the undone entries stale; caret moves leave them.
  if (content && !future_.empty()) {
    if (!callFuture_) callFuture_ = future_;
    future_.clear();
  }
  if (history_.empty()) {
    appendToHistory(transaction);
    return;
  }
  const CommandTransactionPtr newest = history_.back();
  switch (policy_.shouldMergeLatestTransaction(*transaction, *newest)) {
    case TransactionMerge::noOpinion:
    case TransactionMerge::doNotMerge: appendToHistory(transaction); break;
    case TransactionMerge::mergeOnTop:
      newest->commands.insert(newest->commands.end(), transaction->commands.begin(), transaction->commands.end());
      newest->changes.insert(newest->changes.end(), transaction->changes.begin(), transaction->changes.end());
      newest->nodeChanges.insert(newest->nodeChanges.end(), transaction->nodeChanges.begin(),
                                 transaction->nodeChanges.end());
      newest->lastChangeTime = clock_();
      touchedEntries_.push_back(newest);
      break;
    case TransactionMerge::replacePrevious:
      // Both are selection-only: the replaced entry's node changes (none) go along.
      transaction->nodeChanges.insert(transaction->nodeChanges.begin(), newest->nodeChanges.begin(),
                                      newest->nodeChanges.end());
      history_.pop_back();
      appendToHistory(transaction);
      break;
  }
}

void Editor::captureComposerAfter(const CommandTransactionPtr& transaction) {
  if (auto* composer = maybeComposer()) transaction->composerAfter = composer->captureState();
}

void Editor::runReactions() {
  const auto captureTouched = [this] {
    for (const auto& entry : touchedEntries_) captureComposerAfter(entry);
    touchedEntries_.clear();
  };
  if (activeChanges_->empty() || reactions_.empty()) {
    captureTouched();
    return;
  }
  reacting_ = true;
  for (const auto& reaction : reactions_) reaction->modifyContent(context_, *this, *activeChanges_);
  captureTouched();
  currentTransaction_ = std::make_shared<CommandTransaction>();
  currentTransaction_->firstChangeTime = currentTransaction_->lastChangeTime = clock_();
  for (const auto& reaction : reactions_) reaction->react(context_, *this, *activeChanges_);
  if (!currentTransaction_->commands.empty()) {
    history_.push_back(currentTransaction_);
    captureComposerAfter(currentTransaction_);
  }
  reacting_ = false;
}

EditEvents Editor::changeEventsFor(const std::vector<NodeListChange>& changes, bool reverted) const {
  EditEvents events;
  auto removed = [&](const NodePtr& node) {
    events.push_back(DocumentEdit::of(std::make_shared<NodeRemovedEvent>(node->id(), node)));
  };
  auto inserted = [&](const NodePtr& node, int index) {
    events.push_back(DocumentEdit::of(std::make_shared<NodeInsertedEvent>(node->id(), index)));
  };
  auto one = [&](const NodeListChange& change) {
    const NodePtr& from = reverted ? change.after : change.before;
    const NodePtr& to = reverted ? change.before : change.after;
    switch (change.kind) {
      case NodeListChange::Kind::inserted: reverted ? removed(change.after) : inserted(change.after, change.index); break;
      case NodeListChange::Kind::removed: reverted ? inserted(change.before, change.index) : removed(change.before); break;
      case NodeListChange::Kind::replaced:
        if (from->id() == to->id()) {
          events.push_back(DocumentEdit::of(std::make_shared<NodeChangeEvent>(to->id())));
        } else {
          removed(from);
          inserted(to, change.index);
        }
        break;
    }
  };
  if (reverted) {
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) one(*it);
  } else {
    for (const auto& change : changes) one(change);
  }
  return events;
}

void Editor::undo() {
  const Logger& log = editorEditsLog();
  log.info(QStringLiteral("Running undo"));
  if (history_.empty()) return;
  if (log.isLoggable(Level::FINER)) {
    log.finer(QStringLiteral("History before undo:"));
    for (const auto& entry : history_) {
      log.finer(QStringLiteral(" - transaction"));
      for (const auto& command : entry->commands) log.finer(QStringLiteral("   - ") + editorLoggedCommand(*command));
    }
    log.finer(QStringLiteral("---"));
  }
  CommandTransactionPtr entry = history_.back();
  bool reverted = false;
  guarded([&] {
    history_.pop_back();
    future_.push_back(entry);
    if (log.isLoggable(Level::FINER)) {
      log.finer(QStringLiteral("The commands being undone are:"));
      for (const auto& command : entry->commands) log.finer(QStringLiteral("  - ") + editorLoggedCommand(*command));
    }
    editablesInTransaction_ = true;
    for (const auto& [key, editable] : context_.entries()) editable->onTransactionStart();
    if (auto* document = maybeDocument()) {
      document->revertChanges(entry->nodeChanges);
      reverted = true;
      document->markForNotification();
    }
    if (auto* composer = maybeComposer()) {
      const CommandTransactionPtr previous = history_.empty() ? nullptr : history_.back();
      composer->restoreForUndo(previous && previous->composerAfter ? *previous->composerAfter
                                                                   : MutableDocumentComposer::State{});
    }
    const EditEvents events = changeEventsFor(entry->nodeChanges, true);
    log.info(QStringLiteral("Finished undo"));
    log.finer(QStringLiteral("Ending transaction on all editables"));
    editablesInTransaction_ = false;
    for (const auto& [key, editable] : context_.entries()) editable->onTransactionEnd(events);
  }, [&] {
    if (!future_.empty() && future_.back() == entry) future_.pop_back();
    if (history_.empty() || history_.back() != entry) history_.push_back(entry);
    if (reverted) maybeDocument()->reapplyChanges(entry->nodeChanges);
  });
}

void Editor::redo() {
  const Logger& log = editorEditsLog();
  log.info(QStringLiteral("Running redo"));
  if (future_.empty()) return;
  CommandTransactionPtr entry = future_.back();
  if (log.isLoggable(Level::FINER)) {
    log.finer(QStringLiteral("Future transaction:"));
    for (const auto& command : entry->commands) log.finer(QStringLiteral(" - ") + command->typeName());
  }
  bool reapplied = false;
  guarded([&] {
    editablesInTransaction_ = true;
    for (const auto& [key, editable] : context_.entries()) editable->onTransactionStart();
    future_.pop_back();
    if (auto* document = maybeDocument()) {
      document->reapplyChanges(entry->nodeChanges);
      reapplied = true;
      document->markForNotification();
    }
    if (auto* composer = maybeComposer()) {
      composer->restoreForUndo(entry->composerAfter ? *entry->composerAfter : MutableDocumentComposer::State{});
    }
    history_.push_back(entry);
    const EditEvents events = changeEventsFor(entry->nodeChanges, false);
    log.info(QStringLiteral("Finished redo"));
    log.finer(QStringLiteral("Ending transaction on all editables"));
    editablesInTransaction_ = false;
    for (const auto& [key, editable] : context_.entries()) editable->onTransactionEnd(events);
  }, [&] {
    if (!history_.empty() && history_.back() == entry) history_.pop_back();
    if (future_.empty() || future_.back() != entry) future_.push_back(entry);
    if (reapplied) maybeDocument()->revertChanges(entry->nodeChanges);
  });
}

}  // namespace tellwick::editor
