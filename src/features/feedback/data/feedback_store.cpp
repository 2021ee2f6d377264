/*
 * Keeps texts under keys in one SQL table, which is created by the first read or write that needs
 * it. Both operations go through `ensureTable` first and turn a database error into a text for the
 * caller.
 */
#include "features/feedback/data/feedback_store.h"

#include "platform/sql/database.h"

namespace tellwick::feedback {

namespace {
// Log-safe: the statement's error never carries the stored text.
std::string errorText(const sql::SqlError& error) { return "the feedback store failed (" + error.message + ")"; }
}  // namespace

Result<void, std::string> DatabaseFeedbackStore::ensureTable() {
  // Set only after the statement has succeeded, so a failed creation is tried again by the next
  // call.
  if (ready_) return {};
  auto made = db_->execute(
      "CREATE TABLE IF NOT EXISTS local_feedback (key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID");
  if (!made) return fail(errorText(made.error()));
  ready_ = true;
  return {};
}

Result<std::optional<std::string>, std::string> DatabaseFeedbackStore::read(const std::string& key) {
  if (auto ready = ensureTable(); !ready) return fail(ready.error());
  auto row = db_->selectOne("SELECT value FROM local_feedback WHERE key = ?", {key});
  if (!row) return fail(errorText(row.error()));
  // A missing row is an answer without a value, not an error; `readStored` takes it as an empty
  // list.
  if (!row.value() || (*row.value())["value"].isNull()) return std::optional<std::string>();
  return std::optional<std::string>((*row.value())["value"].asText());
}

Result<void, std::string> DatabaseFeedbackStore::write(const std::string& key, const std::string& value) {
  if (auto ready = ensureTable(); !ready) return fail(ready.error());
  // Replaces the whole value under the key, so a caller that wants to add to a text must read it
  // first.
  auto done = db_->execute("INSERT OR REPLACE INTO local_feedback (key, value) VALUES (?, ?)", {key, value});
  if (!done) return fail(errorText(done.error()));
  return {};
}

}  // namespace tellwick::feedback
