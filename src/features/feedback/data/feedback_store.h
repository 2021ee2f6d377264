#pragma once

// Where feedback waits until it can be sent: a table of its own in the
// encrypted database (never a plain file), holding texts under keys. The
// table stays on this device: sync never sees it.

#include <optional>
#include <string>

#include "platform/result/result.h"

namespace tellwick::sql {
class Database;
}

namespace tellwick::feedback {

inline constexpr char kFeedbackEntriesKey[] = "feedback_entries";
inline constexpr char kFeedbackEntriesUnreadableKey[] = "feedback_entries_unreadable";

class FeedbackStore {
 public:
  virtual ~FeedbackStore() = default;
  virtual Result<std::optional<std::string>, std::string> read(const std::string& key) = 0;
  virtual Result<void, std::string> write(const std::string& key, const std::string& value) = 0;
};

class DatabaseFeedbackStore final : public FeedbackStore {
 public:
  explicit DatabaseFeedbackStore(sql::Database& db) : db_(&db) {}
  Result<std::optional<std::string>, std::string> read(const std::string& key) override;
  Result<void, std::string> write(const std::string& key, const std::string& value) override;

 private:
  Result<void, std::string> ensureTable();

  sql::Database* db_;
  bool ready_ = false;
};

}  // namespace tellwick::feedback
