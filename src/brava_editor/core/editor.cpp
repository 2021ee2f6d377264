/*
 * Runs edit requests as transactions, keeps the undo and redo lists, and puts things back when an
 * edit fails. Handlers turn a request into a command, the executor runs it, and its events and
 * node changes gather in the current transaction. Ending the transaction enters it into the
 * history, runs the reactions and tells the editables. Undo and redo replay recorded node changes
 * and composer states instead of running commands again. Calls nest through callDepth_: the
 * outermost one takes the snapshot and, on failure, restores it.
 */
#include "brava_editor/core/editor.h"

#include "brava_editor/core/editor_exception.h"
#include "brava_editor/core/editor_loggers.h"
#include "brava_editor/core/exact_cast.h"

#include <algorithm>
#include <QUuid>
#include <atomic>
#include <chrono>
#include <deque>
#include <new>

namespace tellwick::editor {

namespace {

// Monotonic, so setting the system clock cannot change which edits merge. The value has no meaning
// as a date; only differences between two readings count.
qint64 editorSteadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Describe texts may carry the writer's text: the log gets their length.
QString editorLoggedCommand(const EditCommand& command) {
  return command.typeName() + QStringLiteral(": (%1 characters)").arg(command.describe().size());
}

// A failure's messages may quote nodes and so the writer's text: the log
// gets its kind only.
QString editorFailureKind(const std::exception& e) {
  // Derived types are tested before their bases: std::out_of_range and std::invalid_argument are
  // both logic errors and would otherwise be reported as std::logic_error.
  if (dynamic_cast<const EditorException*>(&e)) return QStringLiteral("EditorException");
  if (dynamic_cast<const std::out_of_range*>(&e)) return QStringLiteral("std::out_of_range");
  if (dynamic_cast<const std::invalid_argument*>(&e)) return QStringLiteral("std::invalid_argument");
  if (dynamic_cast<const std::logic_error*>(&e)) return QStringLiteral("std::logic_error");
  if (dynamic_cast<const std::bad_alloc*>(&e)) return QStringLiteral("std::bad_alloc");
  if (dynamic_cast<const std::runtime_error*>(&e)) return QStringLiteral("std::runtime_error");
  return QStringLiteral("std::exception");
}

// A failure's message for the log: its fixed head, up to where it starts to
// quote (a colon, quotes or a new line), since what follows may be the
// writer's text, nodes or requests.
QString editorLoggableMessage(const std::exception& e) {
  const auto* editorFailure = dynamic_cast<const EditorException*>(&e);
  const QString message = editorFailure ? editorFailure->message() : QString::fromUtf8(e.what());
  qsizetype end = message.size();
  // The earliest stop wins, whatever the order of this list. For the message: No node "n1": gone,
  // the quote at 8 comes before the colon at 12, and "No node" is logged. A message that begins
  // with a stop comes out empty.
  for (const QChar stop : {QLatin1Char(':'), QLatin1Char('"'), QLatin1Char('\''), QLatin1Char('\n')}) {
    const qsizetype at = message.indexOf(stop);
    if (at >= 0 && at < end) end = at;
  }
  return message.left(std::min<qsizetype>(end, 160)).trimmed();
}

// Read after a contained failure has been rolled back. Atomic because it is shared by all editors
// in the process.
std::atomic<bool> gAssertOnGuardedFailure{true};

}  // namespace

QString toString(HistoryBehavior behavior) {
  return behavior == HistoryBehavior::undoable ? QStringLiteral("HistoryBehavior.undoable")
                                               : QStringLiteral("HistoryBehavior.nonHistorical");
}

// Runs commands and gathers the events they log. Sub-commands log into the same list, so the
// events of one request stay in the order in which they happened.
class Editor::Executor : public CommandExecutor {
 public:
  explicit Executor(EditContext& context) : context_(context) {}

  void executeCommand(const EditCommandPtr& command) override {
    waiting_.push_back(command);
    while (!waiting_.empty()) {
      // Taken off the queue before it runs. A command that executes a sub-command re-enters this
      // method, and the inner loop must find only the sub-command, run it and return. The local
      // pointer keeps the command alive meanwhile.
      EditCommandPtr next = std::move(waiting_.front());
      waiting_.pop_front();
      next->execute(context_, *this);
    }
  }
  void logChanges(const EditEvents& changes) override { changes_.insert(changes_.end(), changes.begin(), changes.end()); }

  // Leaves the list empty, so the next request's events start afresh.
  EditEvents takeChanges() { return std::exchange(changes_, {}); }
  // After a failure the queue may still hold commands that never ran; without this the next
  // request would run them.
  void reset() {
    changes_.clear();
    waiting_.clear();
  }

 private:
  EditContext& context_;
  std::deque<EditCommandPtr> waiting_;
  EditEvents changes_;
};

// The executor keeps a reference to context_, so context_ has to be constructed before it and live
// as long. An empty clock falls back to the steady one.
Editor::Editor(std::vector<EditContext::Entry> editables, std::vector<RequestHandler> handlers,
               std::vector<std::shared_ptr<EditReaction>> reactions, Clock clock)
    : context_(std::move(editables)),
      handlers_(std::move(handlers)),
      reactions_(std::move(reactions)),
      clock_(clock ? std::move(clock) : Clock(editorSteadyMicros)),
      policy_(HistoryGroupingPolicyList::defaultPolicies()),
      executor_(std::make_unique<Executor>(context_)) {}

// Defined here because destroying the unique_ptr needs the complete Executor type.
Editor::~Editor() = default;

QString Editor::createNodeId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

void Editor::setClock(Clock clock) { clock_ = clock ? std::move(clock) : Clock(editorSteadyMicros); }

// The first handler that returns a command wins, so the order of the handlers decides when two
// know the same request. If none does, the throw also rolls back the requests that ran earlier in
// the same call.
EditCommandPtr Editor::commandFor(const EditRequest& request) {
  for (const auto& handler : handlers_) {
    if (EditCommandPtr command = handler(*this, request)) return command;
  }
  throw EditorException(
      QStringLiteral("Could not handle EditorRequest. DocumentEditor doesn't have a handler that recognizes the request: ") +
      request.toString());
}

void Editor::beginCall() {
  // Only the outermost call takes the snapshot. A nested one must not, or a failure would restore
  // a state from the middle of the edit.
  if (callDepth_++ > 0) return;
  callChanges_.clear();
  // From here on the document logs its node changes into callChanges_, which serves both the
  // rollback and the transaction's own record.
  if (auto* document = maybeDocument()) document->setChangeRecorder(&callChanges_);
  if (auto* composer = maybeComposer()) callComposerState_ = composer->captureState();
  callHistorySize_ = history_.size();
  callNewestEntry_ = history_.empty() ? nullptr : history_.back();
  // Lengths are enough for the newest entry's lists, because merging only appends to them: rolling
  // back cuts them to these sizes.
  callNewestSizes_ = callNewestEntry_ ? NewestSizes{callNewestEntry_->commands.size(), callNewestEntry_->changes.size(),
                                                    callNewestEntry_->nodeChanges.size(),
                                                    callNewestEntry_->lastChangeTime, callNewestEntry_->composerAfter}
                                      : NewestSizes{};
  callFuture_.reset();
}

void Editor::endCall(bool failed, const QString& why) {
  // An inner failure is not rolled back here; its exception travels on to the outermost call,
  // which restores everything at once.
  if (--callDepth_ > 0) return;
  if (failed) rollBack(why);
  if (auto* document = maybeDocument()) document->setChangeRecorder(nullptr);
  callChanges_.clear();
  callComposerState_.reset();
  callNewestEntry_.reset();
  callFuture_.reset();
}

// Restores the state taken by beginCall: nodes first, then history, redo list and composer, and
// last the transaction flags, so that the next call starts as if no transaction were open.
void Editor::rollBack(const QString& why) {
  if (auto* document = maybeDocument()) {
    // The recorder goes off first, or the reverting could append to the very log it is working
    // from.
    document->setChangeRecorder(nullptr);
    document->revertChanges(callChanges_);
  }
  while (history_.size() > callHistorySize_) history_.pop_back();
  // Suppose the history had 3 entries. After a merge there are still 3, and the newest just needs
  // cutting. After a replacement the third is another entry and is overwritten. If the failure
  // came between the pop and the push, there are 2 and the old entry is pushed back.
  if (callNewestEntry_) {
    if (history_.size() == callHistorySize_) history_.back() = callNewestEntry_;
    else history_.push_back(callNewestEntry_);
    callNewestEntry_->commands.resize(callNewestSizes_.commands);
    callNewestEntry_->changes.resize(callNewestSizes_.changes);
    callNewestEntry_->nodeChanges.resize(callNewestSizes_.nodeChanges);
    callNewestEntry_->lastChangeTime = callNewestSizes_.lastChangeTime;
    callNewestEntry_->composerAfter = callNewestSizes_.composerAfter;
  }
  // Set only if this call emptied the redo list.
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
  // Editables that were told of a start are told of an end, with no events since nothing remains
  // of the edit. The flag is cleared first so that this happens once.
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
  // A guarded unit says it once, itself.
  if (!guardActive_) editorLog().shout(QStringLiteral("An edit failed and was rolled back: ") + why);
}

// Runs the body as one call that either completes or is rolled back and rethrown. undoOwnSteps is
// for work that the call's log does not cover, and runs before the rollback.
void Editor::guarded(const std::function<void()>& body, const std::function<void()>& undoOwnSteps) {
  beginCall();
  try {
    body();
  } catch (const std::exception& e) {
    failCall(undoOwnSteps, editorFailureKind(e));
    throw;
  } catch (...) {
    failCall(undoOwnSteps, QStringLiteral("unknown failure"));
    throw;
  }
  endCall(false);
}

void Editor::failCall(const std::function<void()>& undoOwnSteps, const QString& why) {
  // Undo and redo move entries (and, outside a guard, nodes) without the
  // call's log: they put their own steps back, and the outermost rollback
  // leaves the history alone.
  if (undoOwnSteps) {
    undoOwnSteps();
    // Taking the current size as the target and dropping the newest entry makes rollBack skip its
    // history steps, which would otherwise redo what undoOwnSteps has just done.
    if (callDepth_ == 1) {
      callHistorySize_ = history_.size();
      callNewestEntry_.reset();
    }
  }
  endCall(true, why);
}

void Editor::setAssertOnGuardedFailure(bool on) { gAssertOnGuardedFailure = on; }

// Runs the body so that a failure ends here: it is rolled back, logged and reported as false
// instead of thrown.
bool Editor::runGuarded(const QString& origin, const std::function<void()>& body) {
  // Inside another call the body runs plainly and its exceptions pass through, because only the
  // outermost unit has the snapshot to return to.
  if (callDepth_ > 0) {
    body();
    return true;
  }
  guardActive_ = true;
  guardSaved_ = false;
  beginCall();
  QString kind;
  QString message;
  try {
    body();
  } catch (const std::exception& e) {
    kind = editorFailureKind(e);
    message = editorLoggableMessage(e);
  } catch (...) {
    kind = QStringLiteral("unknown failure");
  }
  // An empty kind means that nothing was thrown; both catch branches set it.
  if (kind.isEmpty()) {
    endCall(false);
    guardActive_ = false;
    guardHistory_.clear();
    guardFuture_.clear();
    return true;
  }
  rollBackGuarded(origin, kind, message);
  return false;
}

void Editor::rollBackGuarded(const QString& origin, const QString& kind, const QString& message) {
  // The failed call inside has closed its own depth; this is the unit's.
  callDepth_ = 0;
  // Before the saved lists are put back, since this still has to trim the newest entry. The saved
  // lists hold pointers and so share that entry.
  rollBack(kind);
  if (guardSaved_) {
    history_ = std::move(guardHistory_);
    future_ = std::move(guardFuture_);
  }
  guardActive_ = false;
  guardHistory_.clear();
  guardFuture_.clear();
  callChanges_.clear();
  callComposerState_.reset();
  callNewestEntry_.reset();
  callFuture_.reset();
  ++containedFailures_;
  QString types;
  // Read after the rollback, so the log describes the restored selection. Only node types are
  // named, not ids or text.
  if (auto* composer = maybeComposer(); composer && composer->selection()) {
    const auto nodeType = [this](const DocumentPosition& at) {
      const NodePtr node = maybeDocument() ? maybeDocument()->getNode(at) : nullptr;
      return node ? node->typeName() : QStringLiteral("none");
    };
    types = nodeType(composer->selection()->base()) + QStringLiteral(" to ") + nodeType(composer->selection()->extent());
  } else {
    types = QStringLiteral("no selection");
  }
  // All four values go into one arg call, so a percent sign in the message is not taken for a
  // placeholder.
  editorLog().shout(QStringLiteral("A %1 failed with %2 (selection: %3); the document, selection and history are as "
                                   "they were before it. The failure: %4")
                        .arg(origin, kind, types, message.isEmpty() ? QStringLiteral("no message") : message));
  // The listeners may have heard of edits this unit made before it failed.
  if (auto* document = maybeDocument()) {
    document->markForNotification();
    // The rollback is complete by now, so a failing listener is logged and does not turn a
    // contained failure into a thrown one.
    try {
      document->onTransactionEnd({});
    } catch (const std::exception& e) {
      editorLog().shout(QStringLiteral("A document listener failed after a rollback with ") + editorFailureKind(e));
    } catch (...) {
      editorLog().shout(QStringLiteral("A document listener failed after a rollback"));
    }
  }
  // Comes last, so the state is already restored when a build with assertions stops here.
  Q_ASSERT_X(!gAssertOnGuardedFailure, "Editor::runGuarded", "an edit failed a precondition");
}

void Editor::saveGuardHistoryOnce() {
  // Undo and redo move entries between the lists: a guarded unit keeps the
  // lists as they were before its first such move.
  if (!guardActive_ || guardSaved_) return;
  guardHistory_ = history_;
  guardFuture_ = future_;
  guardSaved_ = true;
}

// With containFailures_ set, the outermost call swallows a failure after rolling it back.
// Otherwise, and in nested calls, the exception reaches the caller.
void Editor::execute(const EditRequests& requests) {
  if (containFailures_ && callDepth_ == 0) {
    runGuarded(QStringLiteral("request"), [&] { executeUnguarded(requests); });
    return;
  }
  executeUnguarded(requests);
}

void Editor::undo() {
  if (containFailures_ && callDepth_ == 0) {
    runGuarded(QStringLiteral("undo"), [&] { undoUnguarded(); });
    return;
  }
  undoUnguarded();
}

void Editor::redo() {
  if (containFailures_ && callDepth_ == 0) {
    runGuarded(QStringLiteral("redo"), [&] { redoUnguarded(); });
    return;
  }
  redoUnguarded();
}

void Editor::executeUnguarded(const EditRequests& requests) {
  const Logger& log = editorEditsLog();
  // Returns before a transaction is opened, so an empty call leaves no trace in the history and
  // wakes no editable.
  if (requests.empty()) {
    log.warning(QStringLiteral("Tried to execute requests without providing any requests"));
    return;
  }
  if (log.isLoggable(Level::FINER)) {
    log.finer(QStringLiteral("Executing requests:"));
    for (const auto& request : requests) log.finer(QStringLiteral(" - ") + request->typeName());
  }
  guarded([&] {
    // A transaction opened here is closed by this same call. One opened beforehand with
    // startTransaction stays open until its owner ends it.
    if (activeExecuteCount_ == 0 && !inTransaction_) {
      implicitTransaction_ = true;
      startTransaction();
    }
    ++activeExecuteCount_;
    std::vector<EditCommandPtr> undoable;
    for (const auto& request : requests) {
      EditCommandPtr command = commandFor(*request);
      // An index, as the log may reallocate while the command runs. If it holds 4 changes and the
      // command adds 2, the mark is 4 and changes 4 and 5 go to the transaction.
      const std::size_t mark = callChanges_.size();
      executor_->executeCommand(command);
      EditEvents changes = executor_->takeChanges();
      // Done for non-historical commands too: editables and reactions hear of their changes,
      // though undo will not touch them.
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
    // Only the outermost execute of an implicit transaction ends it. A request executed by a
    // reaction finds reacting_ set and just lowers the count, otherwise it would end the
    // transaction that is already ending. endTransaction sets the count to zero itself.
    if (activeExecuteCount_ == 1 && implicitTransaction_ && !reacting_) {
      endTransaction();
    } else {
      --activeExecuteCount_;
    }
  });
}

// Does nothing when a transaction is already open, so transactions do not nest.
void Editor::startTransaction() {
  if (inTransaction_) return;
  if (editorEditsLog().isLoggable(Level::INFO)) editorEditsLog().info(QStringLiteral("Starting transaction"));
  inTransaction_ = true;
  activeChanges_ = EditEvents{};
  currentTransaction_ = std::make_shared<CommandTransaction>();
  currentTransaction_->firstChangeTime = currentTransaction_->lastChangeTime = clock_();
  // Compared with the composer's state at the end, to recognise a transaction that changed
  // nothing.
  composerAtStart_.reset();
  if (auto* composer = maybeComposer()) composerAtStart_ = composer->captureState();
  touchedEntries_.clear();
  // Set before the loop, so that if an editable throws while starting, a rollback still sends the
  // end.
  editablesInTransaction_ = true;
  for (const auto& [key, editable] : context_.entries()) editable->onTransactionStart();
}

// For an edit that has to be an undo step by itself. If a transaction is already open the call has
// no effect, and that one is not marked.
void Editor::startOwnEntryTransaction() {
  if (inTransaction_) return;
  startTransaction();
  currentTransaction_->ownEntry = true;
}

// The transactions of one composition carry the same id and merge into one entry. Zero is the id
// of ordinary edits.
void Editor::startCompositionTransaction(quint64 compositionId) {
  if (inTransaction_) return;
  startTransaction();
  currentTransaction_->compositionId = compositionId;
}

// Settles the newest entry once its composition is over. An abandoned one is closed to further
// edits, a committed one may also join the committed one before it, and a cancelled one is undone.
void Editor::endComposition(quint64 compositionId, CompositionEnd end, std::vector<CommandTransactionPtr> futureBefore) {
  // If the composition left no entry, or another entry came after it, there is nothing to settle.
  if (history_.empty() || history_.back()->compositionId != compositionId) return;
  if (end != CompositionEnd::cancelled) {
    const CommandTransactionPtr newest = history_.back();
    newest->ownEntry = true;
    if (end == CompositionEnd::abandoned) return;
    newest->joinsNextComposition = true;
    // A Korean word is composed syllable by syllable: one step, as typed letters.
    const CommandTransactionPtr previous = history_.size() > 1 ? history_[history_.size() - 2] : nullptr;
    // The gap runs from the previous entry's last change to this one's first: 5,000,000 and
    // 5,200,000 give 200,000 microseconds. A gap equal to the limit still joins.
    if (!previous || !previous->joinsNextComposition ||
        newest->firstChangeTime - previous->lastChangeTime > kTypingMergeGapMicroseconds) {
      return;
    }
    previous->commands.insert(previous->commands.end(), newest->commands.begin(), newest->commands.end());
    previous->changes.insert(previous->changes.end(), newest->changes.begin(), newest->changes.end());
    previous->nodeChanges.insert(previous->nodeChanges.end(), newest->nodeChanges.begin(), newest->nodeChanges.end());
    // The merged entry takes the later time and keeps joinsNextComposition, so a third syllable is
    // measured from the second and can join as well.
    previous->lastChangeTime = newest->lastChangeTime;
    previous->composerAfter = newest->composerAfter;
    previous->compositionId = newest->compositionId;
    history_.pop_back();
    return;
  }
  undo();
  if (!history_.empty() && history_.back()->compositionId == compositionId) return;  // the undo failed
  // The undo put the cancelled composition on the redo list. Replacing that list with the caller's
  // earlier copy means it cannot be redone, and brings back the entries that its first edit
  // dropped.
  future_ = std::move(futureBefore);
}

void Editor::endTransaction() {
  if (!inTransaction_) return;
  guarded([&] {
    // A transaction with only non-historical commands has no commands here and makes no entry.
    if (!currentTransaction_->commands.empty()) enterIntoHistory(currentTransaction_);
    runReactions();
    inTransaction_ = false;
    implicitTransaction_ = false;
    currentTransaction_.reset();
    activeExecuteCount_ = 0;
    // Moved to a local and the transaction's state cleared before the editables are told: a
    // listener that executes a request then starts a new transaction, which would overwrite
    // activeChanges_.
    EditEvents changes = std::move(*activeChanges_);
    activeChanges_.reset();
    touchedEntries_.clear();
    // Cleared before the loop, so a failure in it does not make rollBack send a second end.
    editablesInTransaction_ = false;
    for (const auto& [key, editable] : context_.entries()) editable->onTransactionEnd(changes);
    if (editorEditsLog().isLoggable(Level::INFO)) editorEditsLog().info(QStringLiteral("Finished transaction"));
  });
}

void Editor::appendToHistory(CommandTransactionPtr transaction) {
  history_.push_back(transaction);
  // Noted so that runReactions can store the composer's state in the entry later, after the
  // reactions have had their say.
  touchedEntries_.push_back(std::move(transaction));
}

// Appends behind what the entry already holds, which keeps the changes in the order undo reverses
// and lets a rollback cut them off by length. The entry keeps its own first time, id and flags.
void Editor::mergeOnTop(const CommandTransactionPtr& newest, const CommandTransaction& transaction) {
  newest->commands.insert(newest->commands.end(), transaction.commands.begin(), transaction.commands.end());
  newest->changes.insert(newest->changes.end(), transaction.changes.begin(), transaction.changes.end());
  newest->nodeChanges.insert(newest->nodeChanges.end(), transaction.nodeChanges.begin(), transaction.nodeChanges.end());
  newest->lastChangeTime = clock_();
  touchedEntries_.push_back(newest);
}

namespace {

// The transaction's node changes come to nothing: only replacements, and
// each place ends with a node equal to the one it started with (typing over
// a selection the same text deletes and inserts it back).
bool editorNodesUnchanged(const std::vector<NodeListChange>& changes) {
  // Each place maps to its first node before and its last node after. A at index 2 replaced by B,
  // then B by a copy of A, leaves the pair A and copy, which are equal.
  std::vector<std::pair<int, std::pair<NodePtr, NodePtr>>> places;
  for (const NodeListChange& c : changes) {
    // Insertions and removals shift the indices behind them, so places could no longer be matched
    // by index.
    if (c.kind != NodeListChange::Kind::replaced) return false;
    const auto it = std::find_if(places.begin(), places.end(), [&](const auto& p) { return p.first == c.index; });
    if (it == places.end()) {
      places.push_back({c.index, {c.before, c.after}});
    } else {
      it->second.second = c.after;
    }
  }
  // True for an empty list as well, which is how a pure caret move counts as leaving the nodes
  // unchanged.
  return std::all_of(places.begin(), places.end(), [](const auto& p) {
    return p.second.first && p.second.second && *p.second.first == *p.second.second;
  });
}

}  // namespace

// Decides between no entry, a merge and a new entry. The checks run from the most specific to the
// general, and the grouping policy is asked only when none of them has settled it.
void Editor::enterIntoHistory(const CommandTransactionPtr& transaction) {
  // Nothing changed (a block type set to the one it has, a Backspace that
  // deleted nothing): no step, and the redo list stays.
  const bool sameNodes = editorNodesUnchanged(transaction->nodeChanges);
  if (sameNodes && composerAtStart_) {
    const MutableDocumentComposer* composer = maybeComposer();
    const MutableDocumentComposer::State now = composer ? composer->captureState() : MutableDocumentComposer::State{};
    // Styles count too: turning bold on at a caret changes neither nodes nor selection, yet is not
    // nothing.
    if (now.selection == composerAtStart_->selection && now.composingRegion == composerAtStart_->composingRegion &&
        now.styles == composerAtStart_->styles) {
      return;
    }
  }
  // An edit that left the nodes as they were moved the caret at most: it
  // joins the newest entry as a caret move does and keeps the redo list.
  if (sameNodes && !history_.empty() && transaction->compositionId == 0) {
    // No policy is asked. The entry's composerAfter is then taken again, so a redo puts the caret
    // where it was last.
    mergeOnTop(history_.back(), *transaction);
    return;
  }
  bool content = false;
  for (const auto& change : transaction->changes) {
    // Anything other than a selection or composing event counts as content.
    if (!exactCast<SelectionChangeEvent>(change.get()) && !exactCast<ComposingRegionChangeEvent>(change.get())) {
      content = true;
      break;
    }
  }
  // A new edit makes the undone entries stale; caret moves leave them.
  if (content && !future_.empty()) {
    // Saved only the first time in a call, since a second save would keep the list already
    // emptied.
    if (!callFuture_) callFuture_ = future_;
    future_.clear();
  }
  if (history_.empty()) {
    appendToHistory(transaction);
    return;
  }
  const CommandTransactionPtr newest = history_.back();
  if (transaction->compositionId != 0 || newest->compositionId != 0) {
    // Successive updates of one composition grow one entry until endComposition sets ownEntry,
    // which closes it.
    if (transaction->compositionId == newest->compositionId && !newest->ownEntry) {
      mergeOnTop(newest, *transaction);
      return;
    }
    // A composition starts its own entry and joins no other; caret moves
    // after a committed one fold into it as after any edit.
    if (content || transaction->compositionId != 0) {
      appendToHistory(transaction);
      return;
    }
  }
  // Caret moves may still fold into an own entry; edits never join one.
  if (content && (transaction->ownEntry || newest->ownEntry)) {
    appendToHistory(transaction);
    return;
  }
  switch (policy_.shouldMergeLatestTransaction(*transaction, *newest)) {
    // With no opinion from the policies, the edit stays a step of its own.
    case TransactionMerge::noOpinion:
    case TransactionMerge::doNotMerge: appendToHistory(transaction); break;
    case TransactionMerge::mergeOnTop:
      mergeOnTop(newest, *transaction);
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
  // Entries get the composer's state here, not when they enter the history, because modifyContent
  // may still move the selection.
  const auto captureTouched = [this] {
    for (const auto& entry : touchedEntries_) captureComposerAfter(entry);
    touchedEntries_.clear();
  };
  // Even without reactions the touched entries need their state, or undo would have none to return
  // to.
  if (activeChanges_->empty() || reactions_.empty()) {
    captureTouched();
    return;
  }
  // Keeps requests executed by a reaction from ending the transaction that is being ended.
  reacting_ = true;
  // The list passed is the live one: events of requests executed here are appended to it, so a
  // later reaction also sees what an earlier one did.
  for (const auto& reaction : reactions_) reaction->modifyContent(context_, *this, *activeChanges_);
  captureTouched();
  // A fresh transaction separates what react does from the user's edit, so that undo can take it
  // back alone. All reactions share it.
  currentTransaction_ = std::make_shared<CommandTransaction>();
  currentTransaction_->firstChangeTime = currentTransaction_->lastChangeTime = clock_();
  for (const auto& reaction : reactions_) reaction->react(context_, *this, *activeChanges_);
  if (!currentTransaction_->commands.empty()) {
    // Pushed directly, past the merge rules. The touched list is already cleared, so the
    // composer's state is stored right here.
    history_.push_back(currentTransaction_);
    captureComposerAfter(currentTransaction_);
  }
  reacting_ = false;
}

// Describes recorded node changes as document events. With reverted set each change is turned
// round: an insertion is reported as a removal and a removal as an insertion.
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
        // The same id means that the node was edited. A different one means that another node took
        // its place, reported as a removal and then an insertion at that index.
        if (from->id() == to->id()) {
          events.push_back(DocumentEdit::of(std::make_shared<NodeChangeEvent>(to->id())));
        } else {
          removed(from);
          inserted(to, change.index);
        }
        break;
    }
  };
  // Reverting goes from last to first. If X was inserted and then A edited, undo reports the
  // change of A and then the removal of X, the order in which each index is right.
  if (reverted) {
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) one(*it);
  } else {
    for (const auto& change : changes) one(change);
  }
  return events;
}

// Moves the newest entry to the redo list, reverts its node changes and restores the composer. An
// empty history is not an error and leaves everything alone.
void Editor::undoUnguarded() {
  const Logger& log = editorEditsLog();
  log.info(QStringLiteral("Running undo"));
  if (history_.empty()) return;
  saveGuardHistoryOnce();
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
  // Inside a larger unit the nodes go in the unit's log, which rolls them back.
  const bool recorded = callDepth_ > 0;
  guarded([&] {
    // Popped first, because the composer state to restore is the one stored in the entry that is
    // then the newest.
    history_.pop_back();
    future_.push_back(entry);
    if (log.isLoggable(Level::FINER)) {
      log.finer(QStringLiteral("The commands being undone are:"));
      for (const auto& command : entry->commands) log.finer(QStringLiteral("  - ") + editorLoggedCommand(*command));
    }
    editablesInTransaction_ = true;
    for (const auto& [key, editable] : context_.entries()) editable->onTransactionStart();
    if (auto* document = maybeDocument()) {
      document->revertChanges(entry->nodeChanges, recorded);
      // Set only if the unit's log does not cover the nodes, so the failure step below and the
      // rollback do not both restore them.
      reverted = !recorded;
      document->markForNotification();
    }
    if (auto* composer = maybeComposer()) {
      const CommandTransactionPtr previous = history_.empty() ? nullptr : history_.back();
      // With entries E1 and E2, undoing E2 restores the composer as it was after E1. Undoing E1
      // leaves no earlier entry and gives the default state.
      composer->restoreForUndo(previous && previous->composerAfter ? *previous->composerAfter
                                                                   : MutableDocumentComposer::State{});
    }
    const EditEvents events = changeEventsFor(entry->nodeChanges, true);
    log.info(QStringLiteral("Finished undo"));
    log.finer(QStringLiteral("Ending transaction on all editables"));
    editablesInTransaction_ = false;
    for (const auto& [key, editable] : context_.entries()) editable->onTransactionEnd(events);
  }, [&] {
    // The failure may have come before or after either list was changed, so each move is put back
    // only if it has happened.
    if (!future_.empty() && future_.back() == entry) future_.pop_back();
    if (history_.empty() || history_.back() != entry) history_.push_back(entry);
    if (reverted) maybeDocument()->reapplyChanges(entry->nodeChanges);
  });
}

// The mirror of undo: reapplies the node changes of the entry undone last and moves it back to the
// history.
void Editor::redoUnguarded() {
  const Logger& log = editorEditsLog();
  log.info(QStringLiteral("Running redo"));
  if (future_.empty()) return;
  saveGuardHistoryOnce();
  CommandTransactionPtr entry = future_.back();
  if (log.isLoggable(Level::FINER)) {
    log.finer(QStringLiteral("Future transaction:"));
    for (const auto& command : entry->commands) log.finer(QStringLiteral(" - ") + command->typeName());
  }
  bool reapplied = false;
  // Read before guarded raises callDepth_, which would make it true every time.
  const bool recorded = callDepth_ > 0;
  guarded([&] {
    editablesInTransaction_ = true;
    for (const auto& [key, editable] : context_.entries()) editable->onTransactionStart();
    future_.pop_back();
    if (auto* document = maybeDocument()) {
      document->reapplyChanges(entry->nodeChanges, recorded);
      reapplied = !recorded;
      document->markForNotification();
    }
    if (auto* composer = maybeComposer()) {
      // Redo uses the entry's own state, where undo uses that of the entry before it.
      composer->restoreForUndo(entry->composerAfter ? *entry->composerAfter : MutableDocumentComposer::State{});
    }
    history_.push_back(entry);
    const EditEvents events = changeEventsFor(entry->nodeChanges, false);
    log.info(QStringLiteral("Finished redo"));
    log.finer(QStringLiteral("Ending transaction on all editables"));
    editablesInTransaction_ = false;
    for (const auto& [key, editable] : context_.entries()) editable->onTransactionEnd(events);
  }, [&] {
    // The counterpart of undo's failure step: the entry leaves the history if it got there and
    // returns to the redo list.
    if (!history_.empty() && history_.back() == entry) history_.pop_back();
    if (future_.empty() || future_.back() != entry) future_.push_back(entry);
    if (reapplied) maybeDocument()->revertChanges(entry->nodeChanges);
  });
}

}  // namespace tellwick::editor
