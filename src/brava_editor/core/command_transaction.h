#pragma once

// One history entry: the undoable commands of one or more transactions, their
// change events, their times, and what undo and redo put back: the node
// changes the commands made and the composer's state after them.

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/edit_request.h"

#include <QtGlobal>
#include <optional>

namespace tellwick::editor {

struct CommandTransaction {
  std::vector<EditCommandPtr> commands;
  EditEvents changes;
  qint64 firstChangeTime = 0;  // microseconds
  qint64 lastChangeTime = 0;
  std::vector<NodeListChange> nodeChanges;
  std::optional<MutableDocumentComposer::State> composerAfter;
  // Never joined with a neighbouring entry: edits made elsewhere (a
  // collaborator's) stay out of the writer's typing runs.
  bool ownEntry = false;
  // An input-method composition's edits, from its first preedit to its end,
  // make one entry of their own: 0 for any other edit.
  quint64 compositionId = 0;
  // A composition the input method committed: the next composition that
  // starts within the typing gap joins this entry, as typed letters do.
  bool joinsNextComposition = false;
  // What the grouping policies ask of `changes`, for the first
  // `summarizedChanges` of them: a typing run grows by appends, so each new
  // keystroke reads only its own changes.
  mutable std::size_t summarizedChanges = 0;
  mutable bool summaryHasContent = false;
  mutable bool summaryOnlyInsertions = true;
};

using CommandTransactionPtr = std::shared_ptr<CommandTransaction>;

// The longest pause between keystrokes that still joins them in one step.
inline constexpr qint64 kTypingMergeGapMicroseconds = 100000;

enum class TransactionMerge { noOpinion, doNotMerge, mergeOnTop, replacePrevious };
QString toString(TransactionMerge merge);

class HistoryGroupingPolicy {
 public:
  virtual ~HistoryGroupingPolicy() = default;
  virtual TransactionMerge shouldMergeLatestTransaction(const CommandTransaction& newTransaction,
                                                        const CommandTransaction& previousTransaction) const = 0;
};

// Caret moves fold: a run of them keeps its last, and moves after an edit
// join that edit's entry.
class MergeRepeatSelectionChangesPolicy final : public HistoryGroupingPolicy {
 public:
  TransactionMerge shouldMergeLatestTransaction(const CommandTransaction& newTransaction,
                                                const CommandTransaction& previousTransaction) const override;
};

// Typing that follows typing within the gap (inclusive) joins its entry.
class MergeRapidTextInputPolicy final : public HistoryGroupingPolicy {
 public:
  explicit MergeRapidTextInputPolicy(qint64 maxGapMicroseconds = kTypingMergeGapMicroseconds) : maxGap_(maxGapMicroseconds) {}
  TransactionMerge shouldMergeLatestTransaction(const CommandTransaction& newTransaction,
                                                const CommandTransaction& previousTransaction) const override;

 private:
  qint64 maxGap_;
};

class HistoryGroupingPolicyList final : public HistoryGroupingPolicy {
 public:
  explicit HistoryGroupingPolicyList(std::vector<std::shared_ptr<const HistoryGroupingPolicy>> policies)
      : policies_(std::move(policies)) {}
  // MergeRepeatSelectionChangesPolicy, then MergeRapidTextInputPolicy of 100 ms.
  static HistoryGroupingPolicyList defaultPolicies();

  // doNotMerge wins at once; otherwise mergeOnTop over replacePrevious over noOpinion.
  TransactionMerge shouldMergeLatestTransaction(const CommandTransaction& newTransaction,
                                                const CommandTransaction& previousTransaction) const override;

 private:
  std::vector<std::shared_ptr<const HistoryGroupingPolicy>> policies_;
};

}  // namespace tellwick::editor
