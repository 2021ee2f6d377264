#pragma once

// Every local change the upload gave up on (a row id the backend cannot take,
// a bad ownership reference, a refusal that sending again cannot change),
// kept in memory for the run and broadcast as it is recorded, so the writer
// hears of it instead of the change vanishing from the queue.

#include <deque>
#include <string>

#include "platform/json/json.h"
#include "platform/stream/stream.h"
#include "platform/time/date_time.h"

namespace tellwick::sync {

inline constexpr std::size_t kSyncAuditCapacity = 100;

struct SyncAuditEntry {
  DateTime timestamp;
  std::string table;
  std::string opType;  // "put", "patch" or "delete"
  std::string opId;
  std::string reason;

  // {"timestamp","table","opType","opId","reason"} in that order.
  Json toJson() const;
  // "SyncAuditEntry(<timestamp>, <table>, <op>, <id>, reason: <reason>)".
  std::string toString() const;
  bool operator==(const SyncAuditEntry&) const = default;
};

class SyncAuditLog {
 public:
  static SyncAuditLog& instance();

  SyncAuditLog(const SyncAuditLog&) = delete;
  SyncAuditLog& operator=(const SyncAuditLog&) = delete;

  // Table, id and reason only: the change's content never enters the log or its broadcast.
  void recordSkip(const std::string& opId, const std::string& opType, const std::string& reason,
                  const std::string& table);

  // Oldest first, at most kSyncAuditCapacity.
  const std::deque<SyncAuditEntry>& entries() const { return entries_; }
  // Entries recorded from the moment of listening on; nothing is replayed.
  Stream<SyncAuditEntry> stream() const { return added_.stream(); }

  // Forgets the entries (tests); listeners stay.
  void clearForTesting() { entries_.clear(); }

 private:
  SyncAuditLog() = default;

  std::deque<SyncAuditEntry> entries_;
  StreamController<SyncAuditEntry> added_;
};

}  // namespace tellwick::sync
