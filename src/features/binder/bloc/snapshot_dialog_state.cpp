/*
 * Runs the snapshot list and the comparison with direct calls to the repository and turns each
 * outcome into notices, texts or rows to show. The list is read again after a successful create or
 * delete, and a restore stores the current content before it hands the chosen content to the
 * callback. The comparison turns both sides into lines, diffs them into hunks and records where
 * the changed hunks are, which the next and previous steps then walk. Both classes start as
 * loading until load() or compute() is called.
 */
#include "features/binder/bloc/snapshot_dialog_state.h"

#include "features/binder/data/auto_snapshot_service.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/documents/domain/usecases/document_serialization.h"

namespace tellwick::binder {

namespace {

QString quotedSnapshotName(const std::string& name) {
  return QStringLiteral("\"%1\"").arg(QString::fromStdString(name));
}

}  // namespace

std::optional<QStringList> snapshotContentLines(const std::string& content) {
  auto document = editor::DocumentSerializer::fromJsonFlexible(std::string_view(content));
  if (!document) return std::nullopt;
  return editor::DocumentSerializer::documentToLines(**document);
}

// An empty clock is replaced by one that reads the current time, so clock_ can be called without a
// check.
SnapshotListState::SnapshotListState(std::shared_ptr<SnapshotRepository> repository, std::string documentId,
                                     std::string currentContent, SnapshotRestore onRestore, SnapshotClock clock)
    : repository_(std::move(repository)),
      documentId_(std::move(documentId)),
      currentContent_(std::move(currentContent)),
      onRestore_(std::move(onRestore)),
      clock_(clock ? std::move(clock) : SnapshotClock([] { return DateTime::now(); })) {}

void SnapshotListState::load() {
  loading_ = true;
  error_.reset();
  auto listed = repository_->getSnapshots(documentId_);
  loading_ = false;
  if (!listed) {
    // The snapshots of an earlier load stay in place beside the error.
    error_ = QStringLiteral("Failed to load snapshots: ") + QString::fromStdString(listed.error().message());
    return;
  }
  snapshots_ = std::move(*listed);
}

QString SnapshotListState::savedTitle() const {
  return QStringLiteral("Saved Snapshots (%1)").arg(snapshots_.size());
}

std::optional<SnapshotNotice> SnapshotListState::create(const QString& name) {
  // The trimmed name is both checked and stored, so "  Draft 2 " becomes "Draft 2".
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return SnapshotNotice{SnapshotNotice::Kind::warning, QStringLiteral("Please enter a snapshot name")};
  creating_ = true;
  auto created = repository_->createSnapshot(currentContent_, documentId_, trimmed.toStdString());
  creating_ = false;
  if (!created) return SnapshotNotice{SnapshotNotice::Kind::error, QStringLiteral("Failed to create snapshot")};
  // Reading the list again keeps the repository's order. If that fails, error() is set but the
  // notice still reports success, because the snapshot itself was stored.
  load();
  return SnapshotNotice{SnapshotNotice::Kind::success, QStringLiteral("Snapshot \"%1\" created").arg(trimmed)};
}

std::optional<SnapshotNotice> SnapshotListState::remove(const SnapshotEntity& snapshot) {
  // The snapshot may be one of this list's own, which the reload replaces.
  const std::string name = snapshot.name;
  // The name was copied first because the notice is built after load() has replaced the list.
  if (!repository_->deleteSnapshot(snapshot.id)) return std::nullopt;
  load();
  return SnapshotNotice{SnapshotNotice::Kind::info, QStringLiteral("Deleted snapshot ") + quotedSnapshotName(name)};
}

SnapshotNotice SnapshotListState::restore(const SnapshotEntity& snapshot) {
  return restoreContent(snapshot.content, QString::fromStdString(snapshot.name));
}

SnapshotNotice SnapshotListState::restoreContent(const std::string& content, const QString& name) {
  // What the document held is kept first, so a restore can be undone.
  const QString keptName = QStringLiteral("Before restore ") + formatSnapshotTime(clock_());
  // The last argument marks the snapshot as automatic, unlike the one create() stores.
  auto kept = repository_->createSnapshot(currentContent_, documentId_, keptName.toStdString(), true);
  if (!kept) return SnapshotNotice{SnapshotNotice::Kind::error, QStringLiteral("Failed to create snapshot")};
  (void)repository_->pruneAutoSnapshots(documentId_);
  // The callback runs only once the earlier content is stored. The result of pruning is ignored,
  // so a failed clean-up does not hold back the restore.
  if (onRestore_) onRestore_(content);
  return SnapshotNotice{SnapshotNotice::Kind::success, QStringLiteral("Restored snapshot \"%1\"").arg(name)};
}

QString DiffRow::prefix() const {
  if (type == DiffHunkType::removed) return QStringLiteral("-");
  if (type == DiffHunkType::added) return QStringLiteral("+");
  return QStringLiteral(" ");
}

std::vector<DiffRow> buildDiffRows(const std::vector<DiffHunk>& hunks) {
  std::vector<DiffRow> rows;
  for (int h = 0; h < static_cast<int>(hunks.size()); ++h) {
    const DiffHunk& hunk = hunks[h];
    const QStringList& lines = hunk.lines();
    const int count = static_cast<int>(lines.size());
    auto addLine = [&](int i) {
      // The index h is the hunk's position in the input, the same number nextChange() returns, and
      // i == 0 marks the row to scroll to. An empty hunk adds no row.
      rows.push_back({false, hunk.type(), lines[i].isEmpty() ? QStringLiteral(" ") : lines[i], h, i == 0});
    };
    // Changed hunks are shown whole. So is an equal run of 6, since its first and last 3 lines
    // already cover it.
    if (hunk.type() != DiffHunkType::equal || count <= 6) {
      for (int i = 0; i < count; ++i) addLine(i);
      continue;
    }
    for (int i = 0; i < 3; ++i) addLine(i);
    rows.push_back({true, DiffHunkType::equal, QStringLiteral("%1 unchanged lines hidden").arg(count - 6), h, false});
    for (int i = count - 3; i < count; ++i) addLine(i);
  }
  return rows;
}

SnapshotCompareState::SnapshotCompareState(std::shared_ptr<SnapshotRepository> repository, SnapshotEntity snapshot,
                                           std::vector<SnapshotEntity> allSnapshots, std::string currentContent)
    : repository_(std::move(repository)),
      snapshot_(std::move(snapshot)),
      all_(std::move(allSnapshots)),
      currentContent_(std::move(currentContent)) {}

void SnapshotCompareState::compute() {
  loading_ = true;
  error_.reset();
  // Leaves hunks_, changes_ and current_ as they were, so an earlier result stays readable and
  // error() has to be checked first.
  auto failWith = [this](const char* text) {
    loading_ = false;
    error_ = QString::fromLatin1(text);
  };
  std::string newContent = currentContent_;
  if (target_ != kCompareWithCurrent) {
    auto other = repository_->getSnapshot(target_);
    // The look-up has two layers: the call itself can fail, or it can succeed and find no such
    // snapshot. Each has its own message.
    if (!other) return failWith("Failed to compute diff.");
    if (!other->has_value()) return failWith("Snapshot not found.");
    newContent = (*other)->content;
  }
  // The snapshot is the old side whatever the target is, so "+" rows are lines the target has and
  // the snapshot lacks.
  const auto oldLines = snapshotContentLines(snapshot_.content);
  const auto newLines = snapshotContentLines(newContent);
  if (!oldLines || !newLines) return failWith("Failed to compute diff.");
  std::vector<DiffHunk> hunks = DiffEngine::compute(*oldLines, *newLines);
  changes_.clear();
  for (int i = 0; i < static_cast<int>(hunks.size()); ++i) {
    // Keeps positions in the hunk list: equal, removed, added, equal, added gives 1, 2, 4.
    if (hunks[i].type() != DiffHunkType::equal) changes_.push_back(i);
  }
  hunks_ = std::move(hunks);
  // Back to the first change, as the old position could lie past the end of a shorter list.
  current_ = 0;
  loading_ = false;
}

void SnapshotCompareState::setTarget(const std::string& target) {
  // The target starts as the current version, so choosing that does not start the first
  // comparison; compute() must be called for it, and also to try the same target again after an
  // error.
  if (target == target_) return;
  target_ = target;
  compute();
}

std::vector<std::pair<std::string, QString>> SnapshotCompareState::targetChoices() const {
  std::vector<std::pair<std::string, QString>> choices{{kCompareWithCurrent, QStringLiteral("Current Version")}};
  for (const SnapshotEntity& other : all_) {
    if (other.id != snapshot_.id) choices.emplace_back(other.id, QString::fromStdString(other.name));
  }
  return choices;
}

QString SnapshotCompareState::targetLabel() const {
  if (target_ == kCompareWithCurrent) return QStringLiteral("Current Version");
  for (const SnapshotEntity& other : all_) {
    if (other.id == target_) return QString::fromStdString(other.name);
  }
  // compute() asks the repository and not all_, so a target missing from all_ may still be
  // compared but has no name here.
  return QStringLiteral("Unknown");
}

// False until a comparison has succeeded, so missing hunks do not pass for identical texts.
bool SnapshotCompareState::isIdentical() const { return hunks_ && DiffEngine::isIdentical(*hunks_); }

QString SnapshotCompareState::identicalText() const {
  // Both values go into one arg() call, so a "%2" inside a snapshot name is not taken for a
  // placeholder.
  return QStringLiteral("No differences found between %1 and \"%2\".")
      .arg(quotedSnapshotName(snapshot_.name), targetLabel());
}

QString SnapshotCompareState::changeCounter() const {
  // current_ counts from 0 and the text from 1. The counter only makes sense when there are
  // changes.
  return QStringLiteral("%1/%2").arg(current_ + 1).arg(changes_.size());
}

std::optional<int> SnapshotCompareState::nextChange() {
  if (changes_.empty()) return std::nullopt;
  // compute() already stands on the first change, so the first call moves to the second. With 3
  // changes, position 2 goes on to 0.
  current_ = (current_ + 1) % static_cast<int>(changes_.size());
  return changes_[current_];
}

std::optional<int> SnapshotCompareState::previousChange() {
  if (changes_.empty()) return std::nullopt;
  const int count = static_cast<int>(changes_.size());
  // Adding count keeps the left side from going negative, as % would keep the sign: from 0 with 3
  // changes, (0 - 1 + 3) % 3 is 2.
  current_ = (current_ - 1 + count) % count;
  return changes_[current_];
}

}  // namespace tellwick::binder
