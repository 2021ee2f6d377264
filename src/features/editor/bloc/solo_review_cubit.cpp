/*
 * Compares the current text with an earlier snapshot and lets each difference be accepted or
 * rejected. startReview picks the baseline, splits both texts into words, diffs them and emits an
 * active review. The accept and reject calls then emit altered copies of its change list, and
 * buildResolvedText joins that list into the final text. A decision is held only in a change's
 * type and resolved flag, so the order of decisions matters where one change is decided twice.
 */
#include "features/editor/bloc/solo_review_cubit.h"

#include <algorithm>
#include <exception>

#include "features/binder/data/snapshot_repository.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/domain/whitespace_runs.h"

namespace tellwick::editing {

namespace {

// Unchanged runs have nothing to decide, so they never hold up allResolved.
bool soloReviewPending(const DiffChange& change) {
  return change.type != DiffChangeType::unchanged && !change.isResolved;
}

// Rejecting is done by flipping the type: a rejected insertion becomes a removal and drops out of
// the built text, a rejected removal becomes an insertion and stays in.
DiffChangeType soloReviewOpposite(DiffChangeType type) {
  switch (type) {
    case DiffChangeType::insert: return DiffChangeType::remove;
    case DiffChangeType::remove: return DiffChangeType::insert;
    case DiffChangeType::unchanged: break;
  }
  return DiffChangeType::unchanged;
}

}  // namespace

bool SoloReviewActive::allResolved() const {
  return std::none_of(changes.begin(), changes.end(), soloReviewPending);
}

// Counts undecided changes, not words: five words inserted in one run count as one. Rejected
// changes are resolved, so their flipped type does not reach the other count.
int SoloReviewActive::insertionCount() const {
  return static_cast<int>(std::count_if(changes.begin(), changes.end(), [](const DiffChange& c) {
    return c.type == DiffChangeType::insert && !c.isResolved;
  }));
}

int SoloReviewActive::deletionCount() const {
  return static_cast<int>(std::count_if(changes.begin(), changes.end(), [](const DiffChange& c) {
    return c.type == DiffChangeType::remove && !c.isResolved;
  }));
}

SoloReviewActive SoloReviewActive::withChanges(std::vector<DiffChange> next) const {
  SoloReviewActive copy = *this;
  copy.changes = std::move(next);
  return copy;
}

// Either argument may be empty: startReview tests both before using them.
SoloReviewCubit::SoloReviewCubit(std::shared_ptr<binder::SnapshotRepository> snapshots, SessionBase sessionBase)
    : Cubit(SoloReviewIdle{}), snapshots_(std::move(snapshots)), sessionBase_(std::move(sessionBase)) {}

void SoloReviewCubit::startReview(const std::string& content, const std::string& documentId) {
  emitState(SoloReviewLoading{});
  // A screen without a snapshot store has nothing to compare against.
  if (!snapshots_) {
    emitState(SoloReviewError{kSoloReviewFailed});
    return;
  }
  try {
    auto listed = snapshots_->getSnapshots(documentId);
    if (!listed) {
      emitState(SoloReviewError{kSoloReviewFailed});
      return;
    }
    // Newest first, so the first automatic one is the baseline.
    auto newest = std::find_if(listed->begin(), listed->end(), [](const binder::SnapshotEntity& s) { return s.isAuto; });
    std::optional<binder::SnapshotEntity> baseline;
    // Copied out of the listing, because the session's base may take its place below.
    if (newest != listed->end()) baseline = *newest;
    // The session's base is the newest until a later automatic snapshot (a compile's) is stored.
    if (std::optional<binder::SnapshotEntity> base = sessionBase_ ? sessionBase_(documentId) : std::nullopt;
        base && (!baseline || baseline->createdAt.isBefore(base->createdAt))) {
      // Reached when no automatic snapshot is listed or the base is strictly newer; at equal times
      // the listed one stays.
      baseline = std::move(base);
    }
    if (!baseline) {
      emitState(SoloReviewError{kSoloReviewNoAutoSnapshots});
      return;
    }
    // Baseline first, current text second: swapping them would turn insertions into removals.
    auto changes = hunksToChanges(binder::DiffEngine::compute(contentToWords(baseline->content), contentToWords(content)));
    // Only plain text is compared, so an edit to JSON content that leaves its text alone also ends
    // here.
    if (std::none_of(changes.begin(), changes.end(), [](const DiffChange& c) { return c.type != DiffChangeType::unchanged; })) {
      emitState(SoloReviewError{kSoloReviewNoChanges});
      return;
    }
    emitState(SoloReviewActive{*baseline, std::move(changes), content});
  } catch (const std::exception&) {
    emitState(SoloReviewError{kSoloReviewFailed});
  }
}

// The index is a place in the whole change list, unchanged runs included. A bad index or an
// unchanged run emits nothing.
void SoloReviewCubit::acceptChange(int index) {
  const SoloReviewActive* review = active();
  if (!review || index < 0 || index >= static_cast<int>(review->changes.size())) return;
  auto changes = review->changes;
  DiffChange& change = changes[static_cast<std::size_t>(index)];
  if (change.type == DiffChangeType::unchanged) return;
  // The type stays as it stands, so accepting after a reject keeps the flipped type.
  change.isResolved = true;
  emitState(review->withChanges(std::move(changes)));
}

void SoloReviewCubit::rejectChange(int index) {
  const SoloReviewActive* review = active();
  if (!review || index < 0 || index >= static_cast<int>(review->changes.size())) return;
  auto changes = review->changes;
  DiffChange& change = changes[static_cast<std::size_t>(index)];
  if (change.type == DiffChangeType::unchanged) return;
  // Swaps again when already rejected: a second reject undoes the first.
  change.type = soloReviewOpposite(change.type);
  change.isResolved = true;
  emitState(review->withChanges(std::move(changes)));
}

void SoloReviewCubit::acceptAll() {
  const SoloReviewActive* review = active();
  if (!review) return;
  auto changes = review->changes;
  for (DiffChange& change : changes) {
    // Changes already decided, rejected ones included, keep their outcome.
    if (soloReviewPending(change)) change.isResolved = true;
  }
  emitState(review->withChanges(std::move(changes)));
}

void SoloReviewCubit::rejectAll() {
  const SoloReviewActive* review = active();
  if (!review) return;
  auto changes = review->changes;
  for (DiffChange& change : changes) {
    // Skipping decided changes matters here: flipping an already rejected insertion again would
    // bring it back into the text.
    if (!soloReviewPending(change)) continue;
    change.type = soloReviewOpposite(change.type);
    change.isResolved = true;
  }
  emitState(review->withChanges(std::move(changes)));
}

// Changes still undecided count as accepted. Unchanged "a ", removed "b" and inserted "c" give "a
// c"; with both changes rejected the result is "a b".
QString SoloReviewCubit::buildResolvedText() const {
  const SoloReviewActive* review = active();
  if (!review) return {};
  QString text;
  for (const DiffChange& change : review->changes) {
    if (change.type != DiffChangeType::remove) text += change.text;
  }
  return text;
}

void SoloReviewCubit::exitReview() { emitState(SoloReviewIdle{}); }

QStringList SoloReviewCubit::contentToWords(const std::string& content) {
  QString text;
  try {
    text = editor::DocumentSerializer::isJsonFormat(content) ? editor::DocumentSerializer::extractPlainText(content)
                                                             : QString::fromStdString(content);
  } catch (const std::exception&) {
    // Content taken for JSON that cannot be read is compared as raw text instead of failing the
    // review.
    text = QString::fromStdString(content);
  }
  return tokenize(text);
}

QStringList SoloReviewCubit::tokenize(const QString& text) { return splitWhitespaceRuns(text); }

std::vector<DiffChange> SoloReviewCubit::hunksToChanges(const std::vector<binder::DiffHunk>& hunks) {
  std::vector<DiffChange> changes;
  for (const binder::DiffHunk& hunk : hunks) {
    // Joined without a separator, so the spacing has to be among the tokens already.
    QString text = hunk.lines().join(QString());
    // An empty run would otherwise be a change with nothing to show that still needs a decision.
    if (text.isEmpty()) continue;
    DiffChangeType type = DiffChangeType::unchanged;
    if (hunk.type() == binder::DiffHunkType::added) type = DiffChangeType::insert;
    if (hunk.type() == binder::DiffHunkType::removed) type = DiffChangeType::remove;
    changes.push_back(DiffChange{type, std::move(text), false});
  }
  return changes;
}

}  // namespace tellwick::editing
