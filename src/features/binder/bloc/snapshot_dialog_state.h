#pragma once

// What the snapshot list and the snapshot comparison show and do, apart from
// their widgets: loading, creating, deleting and restoring snapshots, and the
// line comparison of a snapshot with the current text or another snapshot.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/binder/domain/entities/snapshot_entity.h"
#include "features/binder/domain/services/diff_engine.h"

namespace tellwick::binder {

class SnapshotRepository;

// A message for the user; none when nothing is to be said.
struct SnapshotNotice {
  enum class Kind { success, warning, info, error };
  Kind kind = Kind::info;
  QString text;
  friend bool operator==(const SnapshotNotice&, const SnapshotNotice&) = default;
};

using SnapshotClock = std::function<DateTime()>;
using SnapshotRestore = std::function<void(const std::string& content)>;

// One line per document node; fails for content nothing can read.
std::optional<QStringList> snapshotContentLines(const std::string& content);

class SnapshotListState {
 public:
  SnapshotListState(std::shared_ptr<SnapshotRepository> repository, std::string documentId, std::string currentContent,
                    SnapshotRestore onRestore, SnapshotClock clock = {});

  void load();
  bool loading() const { return loading_; }
  bool creating() const { return creating_; }
  const std::optional<QString>& error() const { return error_; }
  const std::vector<SnapshotEntity>& snapshots() const { return snapshots_; }
  QString savedTitle() const;  // "Saved Snapshots (3)"

  // A name of blanks only warns and stores nothing.
  std::optional<SnapshotNotice> create(const QString& name);
  // After the user confirmed. A failed delete says nothing and keeps the list.
  std::optional<SnapshotNotice> remove(const SnapshotEntity& snapshot);
  // After the user confirmed: the current content is first kept as an
  // automatic "Before restore <time>" snapshot; when that cannot be stored,
  // nothing is restored.
  SnapshotNotice restore(const SnapshotEntity& snapshot);
  // The same from the comparison, with the content it hands over.
  SnapshotNotice restoreContent(const std::string& content, const QString& name);

 private:
  std::shared_ptr<SnapshotRepository> repository_;
  std::string documentId_;
  std::string currentContent_;
  SnapshotRestore onRestore_;
  SnapshotClock clock_;
  bool loading_ = true;
  bool creating_ = false;
  std::optional<QString> error_;
  std::vector<SnapshotEntity> snapshots_;
};

inline constexpr char kCompareWithCurrent[] = "__current__";

// One painted row of the comparison.
struct DiffRow {
  bool isHiddenNote = false;  // "<n> unchanged lines hidden"
  DiffHunkType type = DiffHunkType::equal;
  QString text;         // a single space for an empty line
  int hunkIndex = 0;
  bool startsHunk = false;  // carries the hunk's scroll key
  QString prefix() const;   // "-", "+" or " "
};

// Equal runs longer than 6 lines show their first and last 3.
std::vector<DiffRow> buildDiffRows(const std::vector<DiffHunk>& hunks);

class SnapshotCompareState {
 public:
  SnapshotCompareState(std::shared_ptr<SnapshotRepository> repository, SnapshotEntity snapshot,
                       std::vector<SnapshotEntity> allSnapshots, std::string currentContent);

  void compute();
  // A different target computes again; the same does nothing.
  void setTarget(const std::string& target);
  const std::string& target() const { return target_; }
  // "Current Version" first, then every other snapshot by name.
  std::vector<std::pair<std::string, QString>> targetChoices() const;
  QString targetLabel() const;

  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  const std::optional<std::vector<DiffHunk>>& hunks() const { return hunks_; }
  bool isIdentical() const;
  QString identicalText() const;
  const std::vector<int>& changePositions() const { return changes_; }
  int currentChange() const { return current_; }
  QString changeCounter() const;  // "1/3"
  // Wrap around in both directions; the hunk index to scroll to.
  std::optional<int> nextChange();
  std::optional<int> previousChange();

  const SnapshotEntity& snapshot() const { return snapshot_; }

 private:
  std::shared_ptr<SnapshotRepository> repository_;
  SnapshotEntity snapshot_;
  std::vector<SnapshotEntity> all_;
  std::string currentContent_;
  std::string target_ = kCompareWithCurrent;
  bool loading_ = true;
  std::optional<QString> error_;
  std::optional<std::vector<DiffHunk>> hunks_;
  std::vector<int> changes_;
  int current_ = 0;
};

}  // namespace tellwick::binder
