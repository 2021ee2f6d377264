#pragma once

// Sends feedback to the backend's "feedback" table when a writer is signed
// in, else keeps it in the encrypted database ("feedback_entries", a JSON
// list of entries) and sends what waits at the next signed-in start, oldest
// first. A stored list that cannot be read is set aside under
// "feedback_entries_unreadable" before a new list is written, never lost.
// No text of an entry ever goes into the log.

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/feedback/domain/feedback_entry.h"
#include "platform/json/json_fwd.h"
#include "platform/result/result.h"

namespace tellwick::feedback {

class FeedbackStore;

// The backend as feedback sees it; the standard one goes through SupabaseService.
struct FeedbackBackend {
  std::function<bool()> isAvailable;
  // The signed-in user's id; none when nobody is.
  std::function<std::optional<std::string>()> currentUserId;
  // Inserts one row; the error is log-safe (a status and a code, no text of the row).
  std::function<QFuture<Result<void, std::string>>(const Json& row)> insert;

  static FeedbackBackend standard();
};

struct FeedbackSubmission {
  FeedbackEntry entry;
  bool sent = false;  // false: kept on this device until it can be sent
};

class FeedbackRepository {
 public:
  FeedbackRepository(std::shared_ptr<FeedbackStore> store, FeedbackBackend backend,
                     std::function<DateTime()> now = {});
  ~FeedbackRepository();

  // Sends the feedback, or keeps it when there is nobody signed in or the
  // backend refuses it or does not answer. Fails only when it could not be
  // kept either.
  QFuture<Result<FeedbackSubmission, std::string>> submitFeedback(FeedbackCategory category,
                                                                  const DeviceInfo& extraDeviceInfo,
                                                                  const std::string& message);
  // What waits on this device, oldest first; an unreadable list reads as empty.
  std::vector<FeedbackEntry> getLocalEntries();
  // Sends what waits, oldest first, removing each once the backend has it;
  // the first failure stops until the next call. Answers how many were sent.
  // With no backend or nobody signed in, nothing is tried.
  QFuture<int> sendStoredEntries();

 private:
  // The stored list, or an error when its text is not a list of entries.
  Result<std::vector<FeedbackEntry>, std::string> readStored(std::optional<std::string>* raw);
  Result<void, std::string> saveLocally(const FeedbackEntry& entry);
  Result<void, std::string> removeStored(const std::string& id);
  void sendNext(std::shared_ptr<struct SendRun> run);

  std::shared_ptr<FeedbackStore> store_;
  FeedbackBackend backend_;
  std::function<DateTime()> now_;
  std::unique_ptr<QObject> context_;
  bool sending_ = false;
};

}  // namespace tellwick::feedback
