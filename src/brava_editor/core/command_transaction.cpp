#include "brava_editor/core/command_transaction.h"

namespace tellwick::editor {

namespace {

bool historyIsSelectionChange(const EditEventPtr& change) {
  return dynamic_cast<const SelectionChangeEvent*>(change.get()) ||
         dynamic_cast<const ComposingRegionChangeEvent*>(change.get());
}

bool historyHasContentChange(const CommandTransaction& transaction) {
  for (const auto& change : transaction.changes) {
    if (!historyIsSelectionChange(change)) return true;
  }
  return false;
}

// True when there is a content change and every one is a text insertion.
bool historyOnlyTextInsertions(const CommandTransaction& transaction) {
  bool any = false;
  for (const auto& change : transaction.changes) {
    if (historyIsSelectionChange(change)) continue;
    const auto* edit = dynamic_cast<const DocumentEdit*>(change.get());
    if (!edit || !edit->changeAs<TextInsertionEvent>()) return false;
    any = true;
  }
  return any;
}

}  // namespace

QString toString(TransactionMerge merge) {
  switch (merge) {
    case TransactionMerge::noOpinion: return QStringLiteral("TransactionMerge.noOpinion");
    case TransactionMerge::doNotMerge: return QStringLiteral("TransactionMerge.doNotMerge");
    case TransactionMerge::mergeOnTop: return QStringLiteral("TransactionMerge.mergeOnTop");
    case TransactionMerge::replacePrevious: return QStringLiteral("TransactionMerge.replacePrevious");
  }
  return {};
}

TransactionMerge MergeRepeatSelectionChangesPolicy::shouldMergeLatestTransaction(
    const CommandTransaction& newTransaction, const CommandTransaction& previousTransaction) const {
  if (historyHasContentChange(newTransaction)) return TransactionMerge::noOpinion;
  return historyHasContentChange(previousTransaction) ? TransactionMerge::mergeOnTop : TransactionMerge::replacePrevious;
}

TransactionMerge MergeRapidTextInputPolicy::shouldMergeLatestTransaction(
    const CommandTransaction& newTransaction, const CommandTransaction& previousTransaction) const {
  if (!historyOnlyTextInsertions(newTransaction) || !historyOnlyTextInsertions(previousTransaction)) {
    return TransactionMerge::noOpinion;
  }
  return newTransaction.firstChangeTime - previousTransaction.lastChangeTime <= maxGap_ ? TransactionMerge::mergeOnTop
                                                                                         : TransactionMerge::noOpinion;
}

HistoryGroupingPolicyList HistoryGroupingPolicyList::defaultPolicies() {
  return HistoryGroupingPolicyList({std::make_shared<const MergeRepeatSelectionChangesPolicy>(),
                                    std::make_shared<const MergeRapidTextInputPolicy>(100000)});
}

TransactionMerge HistoryGroupingPolicyList::shouldMergeLatestTransaction(
    const CommandTransaction& newTransaction, const CommandTransaction& previousTransaction) const {
  TransactionMerge result = TransactionMerge::noOpinion;
  auto rank = [](TransactionMerge m) {
    return m == TransactionMerge::mergeOnTop ? 2 : m == TransactionMerge::replacePrevious ? 1 : 0;
  };
  for (const auto& policy : policies_) {
    const TransactionMerge answer = policy->shouldMergeLatestTransaction(newTransaction, previousTransaction);
    if (answer == TransactionMerge::doNotMerge) return answer;
    if (rank(answer) > rank(result)) result = answer;
  }
  return result;
}

}  // namespace tellwick::editor
