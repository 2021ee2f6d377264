#pragma once

// Reviewing, word by word, what changed in the open document since its
// newest automatic snapshot. Both sides are reduced to plain text and split
// into runs of white space and of everything else, so spacing and paragraph
// breaks are changes too. Nothing of a review is stored.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "features/binder/domain/entities/snapshot_entity.h"
#include "features/binder/domain/services/diff_engine.h"
#include "platform/state/cubit.h"

namespace tellwick::binder {
class SnapshotRepository;
}

namespace tellwick::editing {

enum class DiffChangeType { insert, remove, unchanged };

struct DiffChange {
  DiffChangeType type = DiffChangeType::unchanged;
  QString text;  // the runs joined as they stand
  bool isResolved = false;

  friend bool operator==(const DiffChange&, const DiffChange&) = default;
};

struct SoloReviewIdle {
  friend bool operator==(const SoloReviewIdle&, const SoloReviewIdle&) = default;
};
struct SoloReviewLoading {
  friend bool operator==(const SoloReviewLoading&, const SoloReviewLoading&) = default;
};
struct SoloReviewActive {
  binder::SnapshotEntity snapshot;  // the baseline
  std::vector<DiffChange> changes;  // in text order
  std::string content;              // what the review started from

  bool allResolved() const;
  int insertionCount() const;
  int deletionCount() const;
  SoloReviewActive withChanges(std::vector<DiffChange> next) const;

  friend bool operator==(const SoloReviewActive&, const SoloReviewActive&) = default;
};
struct SoloReviewError {
  QString message;
  friend bool operator==(const SoloReviewError&, const SoloReviewError&) = default;
};

using SoloReviewState = std::variant<SoloReviewIdle, SoloReviewLoading, SoloReviewActive, SoloReviewError>;

inline const QString kSoloReviewNoAutoSnapshots = QStringLiteral(
    "No auto-snapshots found for this document. Auto-snapshots are created periodically while editing.");
inline const QString kSoloReviewNoChanges = QStringLiteral("No changes found since the last auto-snapshot.");
inline const QString kSoloReviewFailed = QStringLiteral("Failed to compute changes.");

class SoloReviewCubit : public Cubit<SoloReviewState> {
 public:
  // The session's base of a document while it is kept only in memory (the
  // automatic snapshots' service), or none.
  using SessionBase = std::function<std::optional<binder::SnapshotEntity>(const std::string& documentId)>;

  explicit SoloReviewCubit(std::shared_ptr<binder::SnapshotRepository> snapshots, SessionBase sessionBase = {});

  void startReview(const std::string& content, const std::string& documentId);
  void acceptChange(int index);
  void rejectChange(int index);
  void acceptAll();
  void rejectAll();
  // Every change but deletions, in order; unresolved changes count as
  // accepted. Empty outside an active review.
  QString buildResolvedText() const;
  void exitReview();

  // Plain text of stored content (document JSON or plain text), in runs.
  static QStringList contentToWords(const std::string& content);
  static QStringList tokenize(const QString& text);
  static std::vector<DiffChange> hunksToChanges(const std::vector<binder::DiffHunk>& hunks);

 private:
  const SoloReviewActive* active() const { return std::get_if<SoloReviewActive>(&state()); }

  std::shared_ptr<binder::SnapshotRepository> snapshots_;
  SessionBase sessionBase_;
};

}  // namespace tellwick::editing
