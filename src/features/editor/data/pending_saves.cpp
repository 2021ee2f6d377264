/*
 * Keeps the newest unstored text of each document in a map and writes it again on a timer whose
 * delay grows while anything stays unstored. add() enters a text and restarts at the shortest
 * delay, retry() drops what the writer reports as stored, and take() removes an entry and hands it
 * back.
 */
#include "features/editor/data/pending_saves.h"

#include <algorithm>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "platform/log/debug_log.h"
#include "platform/log/redact.h"

namespace tellwick::editing {

PendingSaves::PendingSaves(Writer writer, std::shared_ptr<EditorTimerSource> timers)
    : writer_(std::move(writer)), timers_(std::move(timers)) {}

void PendingSaves::add(PendingSave save) {
  const std::string id = save.documentId;
  pending_[id] = std::move(save);
  delayMs_ = kFirstRetryMs;
  schedule();
}

// With mixed causes the last specific one in id order wins, and `other` never replaces it.
WriteFailure PendingSaves::failure() const {
  WriteFailure found = WriteFailure::other;
  for (const auto& [id, save] : pending_) {
    if (save.failure != WriteFailure::other) found = save.failure;
  }
  return found;
}

QStringList PendingSaves::titles() const {
  QStringList found;
  for (const auto& [id, save] : pending_) found << save.title;
  return found;
}

QString writeFailureCause(WriteFailure failure) {
  switch (failure) {
    case WriteFailure::diskFull:
      return QStringLiteral("the disk is full");
    case WriteFailure::readOnly:
      return QStringLiteral("the library folder can no longer be written (it may have become read-only)");
    case WriteFailure::other:
      break;
  }
  return {};
}

std::optional<PendingSave> PendingSaves::take(const std::string& documentId) {
  auto it = pending_.find(documentId);
  if (it == pending_.end()) return std::nullopt;
  PendingSave save = std::move(it->second);
  pending_.erase(it);
  if (pending_.empty()) timer_.reset();
  return save;
}

void PendingSaves::schedule() {
  timer_ = timers_->startSingleShot(delayMs_, [this] { retry(); });
}

void PendingSaves::retry() {
  // Stored ids are gathered first, since erasing inside the loop would invalidate its iterator.
  // For the same reason the writer must not call add() or take() here.
  std::vector<std::string> stored;
  for (const auto& [id, save] : pending_) {
    if (writer_(save)) stored.push_back(id);
  }
  for (const auto& id : stored) pending_.erase(id);
  if (pending_.empty()) {
    timer_.reset();
    delayMs_ = kFirstRetryMs;
    return;
  }
  // Failing rounds wait 1500, 3000, 6000, 12000 and 24000 ms, then 30000, where 48000 is capped.
  delayMs_ = std::min(delayMs_ * 2, kLongestRetryMs);
  schedule();
}

// The returned function holds db by reference, so db must outlive it.
PendingSaves::Writer documentContentWriter(database::AppDatabase& db) {
  return [&db](const PendingSave& save) {
    auto written = database::DocumentOperations(db).updateDocumentContent(save.documentId, save.content.toStdString(),
                                                                          1, save.wordCount, save.characterCount);
    if (!written) {
      logDebug(QStringLiteral("PendingSaves"),
               redactSecrets(QStringLiteral("retry failed: %1").arg(QString::fromStdString(written.error().message()))));
      return false;
    }
    // No row changed: the document is gone, and the content is still unstored.
    return *written > 0;
  };
}

}  // namespace tellwick::editing
