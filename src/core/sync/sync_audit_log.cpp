/*
 * Builds an entry for each skipped change, stores it, hands it to stream listeners and then writes
 * it to the "sync_audit" logger.
 */
#include "core/sync/sync_audit_log.h"

#include "platform/log/logger.h"

namespace tellwick::sync {

Json SyncAuditEntry::toJson() const {
  Json out = Json::object();
  out["timestamp"] = timestamp.toIso8601();
  out["table"] = table;
  out["opType"] = opType;
  out["opId"] = opId;
  out["reason"] = reason;
  return out;
}

std::string SyncAuditEntry::toString() const {
  return "SyncAuditEntry(" + timestamp.toIso8601() + ", " + table + ", " + opType + ", " + opId +
         ", reason: " + reason + ")";
}

SyncAuditLog& SyncAuditLog::instance() {
  static SyncAuditLog log;
  return log;
}

void SyncAuditLog::recordSkip(const std::string& opId, const std::string& opType, const std::string& reason,
                              const std::string& table) {
  SyncAuditEntry entry;
  entry.timestamp = DateTime::now();
  entry.table = table;
  entry.opType = opType;
  entry.opId = opId;
  entry.reason = reason;
  while (entries_.size() >= kSyncAuditCapacity) entries_.pop_front();
  // Room was made just before, so with 100 entries stored the oldest one goes and the new one
  // becomes the hundredth.
  entries_.push_back(entry);
  // Broadcast after storing, so a listener that reads entries() already finds the new entry there.
  added_.add(entry);
  Logger::get(QStringLiteral("sync_audit"))
      .info(QString::fromStdString("Skipped " + opType + " on " + table + " [" + opId + "]: " + reason));
}

}  // namespace tellwick::sync
