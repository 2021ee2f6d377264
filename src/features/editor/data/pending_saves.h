#pragma once

// Content whose write failed, kept for the life of the process and retried
// (after 1.5 s, doubling to at most 30 s) until it is stored, so text a
// failed save left behind survives the editor pane that held it. A pane that
// opens such a document takes the content back as its unsaved edits.

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/time/timer_source.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::editing {

// Why a write failed, as far as the writer can act on it.
enum class WriteFailure { other, diskFull, readOnly };

struct PendingSave {
  std::string documentId;
  QString title;  // how the writer is told which document waits
  QString content;
  int wordCount = 0;
  int characterCount = 0;
  WriteFailure failure = WriteFailure::other;
  friend bool operator==(const PendingSave&, const PendingSave&) = default;
};

class PendingSaves {
 public:
  // True only when the content was stored (a row was changed).
  using Writer = std::function<bool(const PendingSave&)>;

  static constexpr int kFirstRetryMs = 1500;
  static constexpr int kLongestRetryMs = 30000;

  PendingSaves(Writer writer, std::shared_ptr<EditorTimerSource> timers);

  // Replaces what was pending for the same document and retries from the first delay.
  void add(PendingSave save);
  // Hands the pending content of a document back and forgets it.
  std::optional<PendingSave> take(const std::string& documentId);
  bool hasPending() const { return !pending_.empty(); }
  // Why the waiting content could not be stored: a full disk or a folder that
  // can no longer be written, when any of it failed so; other causes else.
  WriteFailure failure() const;
  // The titles of the documents whose text is waiting, in the order of their ids.
  QStringList titles() const;
  // Writes what is pending now (the quit asks for this); the timer goes on for what is left.
  void retry();

 private:
  void schedule();

  Writer writer_;
  std::shared_ptr<EditorTimerSource> timers_;
  std::map<std::string, PendingSave> pending_;
  std::unique_ptr<EditorTimer> timer_;
  int delayMs_ = kFirstRetryMs;
};

// The words for a cause: "the disk is full", ...; empty for `other`.
QString writeFailureCause(WriteFailure failure);

// Writes through DocumentOperations.updateDocumentContent, content version 1.
PendingSaves::Writer documentContentWriter(database::AppDatabase& db);

}  // namespace tellwick::editing
