/*
 * Keeps each project's list of sessions in memory and mirrors it as one JSON array in that
 * project's row of the database. Saving, looking up and marking all go through loadSessions, which
 * reads the row on the first request for a project and answers from the cache afterwards. Both
 * changing methods edit the cached list in place and then have writeSessions store the whole list
 * again. Read and write errors end in the debug log, so callers get no sign of them.
 */
#include "features/ai/data/services/ai_session_service.h"

#include <algorithm>

#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/tables/ai_sessions_table.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"

namespace tellwick::ai {

namespace {

QString projectText(const std::string& projectId) { return QString::fromStdString(projectId); }

}  // namespace

void AiSessionService::saveSession(const AiSessionRecord& record) {
  // This is a reference into cache_, not a copy, so the insert and the cut below already change
  // what later lookups see.
  std::vector<AiSessionRecord>& records = loadSessions(record.projectId);
  records.insert(records.begin(), record);
  // With ten records kept, the insert makes eleven and the resize drops the one at index 10, the
  // oldest.
  if (records.size() > kKeptAiSessions) records.resize(kKeptAiSessions);
  writeSessions(record.projectId, records);
}

std::optional<AiSessionRecord> AiSessionService::getSession(const std::string& projectId, const std::string& planId) {
  for (const AiSessionRecord& record : loadSessions(projectId)) {
    if (record.planId == planId) return record;
  }
  return std::nullopt;
}

void AiSessionService::markUndone(const std::string& projectId, const std::string& planId) {
  std::vector<AiSessionRecord>& records = loadSessions(projectId);
  auto found = std::find_if(records.begin(), records.end(), [&](const AiSessionRecord& r) { return r.planId == planId; });
  if (found == records.end()) return;
  *found = found->copyWith(AiSessionStatus::undone);
  writeSessions(projectId, records);
}

// The returned reference stays valid while other projects are loaded, because std::map does not
// move its elements on insertion.
std::vector<AiSessionRecord>& AiSessionService::loadSessions(const std::string& projectId) {
  if (auto cached = cache_.find(projectId); cached != cache_.end()) return cached->second;
  auto read = readRow(projectId);
  if (!read) {
    logDebug(QStringLiteral("Failed to load AI sessions for %1: %2")
                 .arg(projectText(projectId), QString::fromStdString(read.error())));
  }
  return cache_[projectId] = read ? std::move(read).value() : std::vector<AiSessionRecord>();
}

// Takes the list as already changed in memory; a failed write leaves the cache ahead of the row
// until a later write succeeds.
void AiSessionService::writeSessions(const std::string& projectId, const std::vector<AiSessionRecord>& records) {
  Json list = Json::array();
  for (const AiSessionRecord& record : records) list.push_back(record.toJson());
  if (auto written = writeRow(projectId, dumpJson(list)); !written) {
    logDebug(QStringLiteral("Failed to write AI sessions for %1: %2")
                 .arg(projectText(projectId), QString::fromStdString(written.error().logText())));
  }
}

Result<std::vector<AiSessionRecord>, std::string> AiSessionService::readRow(const std::string& projectId) const {
  // Only the records: the row's other columns never keep them from loading.
  auto row = db_.connection().selectOne("SELECT records_json FROM ai_sessions WHERE project_id = ?", {projectId});
  if (!row) return fail(database::DatabaseError(row.error()).logText());
  // A project without a row is a success with no records, so nothing is logged for it, unlike the
  // failures around it.
  if (!row.value()) return std::vector<AiSessionRecord>();
  const sql::Value& stored = (*row.value())["records_json"];
  if (stored.isNull()) return fail(std::string("the stored records are empty"));
  // Parser messages quote the text they stopped at, and the records hold
  // manuscript text: the log gets the position only.
  auto parsed = parseJson(stored.asText());
  if (!parsed) return fail("the stored records are not JSON (at byte " + std::to_string(parsed.error().byteOffset) + ")");
  if (!parsed.value().is_array()) return fail(std::string("the stored records are not a list"));
  std::vector<AiSessionRecord> records;
  for (const Json& element : parsed.value()) {
    auto record = AiSessionRecord::fromJson(element);
    // One record that cannot be read fails the whole list; no partial list is returned.
    if (!record) return fail(record.error());
    records.push_back(std::move(record).value());
  }
  return records;
}

Result<void, database::DatabaseError> AiSessionService::writeRow(const std::string& projectId,
                                                                 const std::string& recordsJson) {
  return database::runInTransaction(db_, [&]() -> Result<void, database::DatabaseError> {
    database::AiSessionsTableCompanion row;
    row.projectId = projectId;
    row.recordsJson = recordsJson;
    row.updatedAt = DateTime::nowUtc();
    // Replacing lets the same call serve a project's first write and every later one.
    auto written = db_.aiSessionsTable().insert(row, database::InsertMode::insertOrReplace);
    if (!written) return fail(written.error());
    return {};
  });
}

}  // namespace tellwick::ai
