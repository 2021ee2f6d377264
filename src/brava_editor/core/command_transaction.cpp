/*
 * Decides whether a new history entry folds into the one before it. Each policy first asks the
 * helpers below what kinds of change the two entries hold, and the policy list then reduces the
 * policies' answers to one. The helpers keep their findings in mutable fields of the transaction
 * itself, so even a question about a const transaction writes to it, and two threads must not ask
 * about the same one at once.
 */
#include "brava_editor/core/command_transaction.h"

#include "brava_editor/core/exact_cast.h"

namespace tellwick::editor {

namespace {

// Composing region changes count as selection changes here, so an input method moving its marked
// range does not by itself give an entry content.
bool historyIsSelectionChange(const EditEventPtr& change) {
  return exactCast<SelectionChangeEvent>(change.get()) || exactCast<ComposingRegionChangeEvent>(change.get());
}

// Brings the transaction's summary up to its newest change. Changes are only
// ever appended; a shorter list than summarized is read again from the start.
const CommandTransaction& historySummarized(const CommandTransaction& transaction) {
  if (transaction.summarizedChanges > transaction.changes.size()) {
    // The flags go back together with the count, because the loop below moves each of them one way
    // only: content from false to true, insertions-only from true to false.
    transaction.summarizedChanges = 0;
    transaction.summaryHasContent = false;
    transaction.summaryOnlyInsertions = true;
  }
  // With 40 changes already summarized and two new ones, this reads indexes 40 and 41 only.
  for (std::size_t i = transaction.summarizedChanges; i < transaction.changes.size(); ++i) {
    const auto& change = transaction.changes[i];
    // A caret move leaves both flags alone, so the one that comes with a typed letter does not end
    // the typing run.
    if (historyIsSelectionChange(change)) continue;
    transaction.summaryHasContent = true;
    const auto* edit = exactCast<DocumentEdit>(change.get());
    // One other content change, such as a deletion, settles this for the whole entry, however many
    // insertions follow.
    if (!edit || !edit->changeAs<TextInsertionEvent>()) transaction.summaryOnlyInsertions = false;
  }
  transaction.summarizedChanges = transaction.changes.size();
  return transaction;
}

bool historyHasContentChange(const CommandTransaction& transaction) {
  return historySummarized(transaction).summaryHasContent;
}

// True when there is a content change and every one is a text insertion.
bool historyOnlyTextInsertions(const CommandTransaction& transaction) {
  const CommandTransaction& summary = historySummarized(transaction);
  // The insertions-only flag starts out true, so an entry of nothing but caret moves would pass
  // without the content test.
  return summary.summaryHasContent && summary.summaryOnlyInsertions;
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
  // An entry with content is left to the other policies, even if it also moves the caret.
  if (historyHasContentChange(newTransaction)) return TransactionMerge::noOpinion;
  return historyHasContentChange(previousTransaction) ? TransactionMerge::mergeOnTop : TransactionMerge::replacePrevious;
}

TransactionMerge MergeRapidTextInputPolicy::shouldMergeLatestTransaction(
    const CommandTransaction& newTransaction, const CommandTransaction& previousTransaction) const {
  // Both entries must be pure typing: a letter typed just after a deletion starts no merge here.
  if (!historyOnlyTextInsertions(newTransaction) || !historyOnlyTextInsertions(previousTransaction)) {
    return TransactionMerge::noOpinion;
  }
  // The pause runs from the previous entry's last change to the new one's first, so a run may last
  // any time while each pause is short. With the default gap, an entry ending at 1000000 takes one
  // starting at 1100000 but not one at 1100001.
  return newTransaction.firstChangeTime - previousTransaction.lastChangeTime <= maxGap_ ? TransactionMerge::mergeOnTop
                                                                                         : TransactionMerge::noOpinion;
}

HistoryGroupingPolicyList HistoryGroupingPolicyList::defaultPolicies() {
  return HistoryGroupingPolicyList({std::make_shared<const MergeRepeatSelectionChangesPolicy>(),
                                    std::make_shared<const MergeRapidTextInputPolicy>(kTypingMergeGapMicroseconds)});
}

TransactionMerge HistoryGroupingPolicyList::shouldMergeLatestTransaction(
    const CommandTransaction& newTransaction, const CommandTransaction& previousTransaction) const {
  TransactionMerge result = TransactionMerge::noOpinion;
  // Only for answers other than doNotMerge, which the loop returns before ranking.
  auto rank = [](TransactionMerge m) {
    return m == TransactionMerge::mergeOnTop ? 2 : m == TransactionMerge::replacePrevious ? 1 : 0;
  };
  for (const auto& policy : policies_) {
    const TransactionMerge answer = policy->shouldMergeLatestTransaction(newTransaction, previousTransaction);
    if (answer == TransactionMerge::doNotMerge) return answer;
    // A strictly higher rank is needed to replace the result, and doNotMerge ends the loop from
    // any place, so the order of the policies does not alter the outcome.
    if (rank(answer) > rank(result)) result = answer;
  }
  return result;
}

}  // namespace tellwick::editor
