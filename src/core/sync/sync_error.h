#pragma once

// An error of the sync layer's open path. `type` is the error's type name,
// which is what open results carry as a reason ("SqlError", "StateError",
// "SchemaConflictError", "FileSystemError", …); `message` is for the log and
// never holds the database key.

#include <string>
#include <utility>

namespace tellwick::sync {

// The upload's failure while no valid session can be had: the queue waits.
inline constexpr char kUploadWaitsForSession[] = "waiting for a valid session: the sign-in could not be refreshed";

struct SyncError {
  std::string type;
  std::string message;
  int sqliteCode = 0;  // the primary SQLite result code, when SQLite gave the error

  static SyncError state(std::string message) { return {"StateError", std::move(message)}; }

  // "<type>: <message>".
  std::string describe() const { return message.empty() ? type : type + ": " + message; }
};

}  // namespace tellwick::sync
