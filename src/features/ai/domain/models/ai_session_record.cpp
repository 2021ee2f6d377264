/*
 * Writes a session record to its stored JSON object and reads it back. Reading first demands the
 * three required texts, then runs a small reader for each map and list, and handles the status
 * last. The readers share one convention: they fill a field of the record in place and return an
 * error text, and a missing or null member leaves the field empty. The half-filled record is
 * dropped on failure, so a caller gets either a complete record or a message.
 */
#include "features/ai/domain/models/ai_session_record.h"

#include "features/ai/domain/models/enum_names.h"

namespace tellwick::ai {

namespace {

// Indexed by the enum's value, so the order must match AiSessionStatus: undone is 2 and gives
// "undone". These names are in stored records; after a renaming, records with the old name would
// no longer read.
constexpr std::string_view kSessionStatusNames[] = {"active", "completed", "undone"};

using Problem = std::string;

Problem wrongType(const char* key) { return std::string("\"") + key + "\" of a session record has the wrong type"; }

// Elements before a wrong one are already in `out` when this fails, so the caller must not use
// `out` after an error.
Result<void, Problem> readTexts(const Json& json, const char* key, std::vector<std::string>& out) {
  const Json* member = jsonFind(json, key);
  if (!member || member->is_null()) return {};
  if (!member->is_array()) return fail(wrongType(key));
  for (const Json& element : *member) {
    if (!element.is_string()) return fail(wrongType(key));
    out.push_back(element.get<std::string>());
  }
  return {};
}

Result<void, Problem> readTextMap(const Json& json, const char* key, std::map<std::string, std::string>& out) {
  const Json* member = jsonFind(json, key);
  if (!member || member->is_null()) return {};
  if (!member->is_object()) return fail(wrongType(key));
  for (const auto& [name, value] : member->items()) {
    if (!value.is_string()) return fail(wrongType(key));
    out[name] = value.get<std::string>();
  }
  return {};
}

Result<void, Problem> readListMap(const Json& json, const char* key,
                                  std::map<std::string, std::vector<std::string>>& out) {
  const Json* member = jsonFind(json, key);
  if (!member || member->is_null()) return {};
  if (!member->is_object()) return fail(wrongType(key));
  for (const auto& [name, value] : member->items()) {
    if (!value.is_array()) return fail(wrongType(key));
    // Creates the entry before its ids are read, so a kind with an empty list is kept and equals
    // the record that was written.
    std::vector<std::string>& ids = out[name];
    for (const Json& id : value) {
      if (!id.is_string()) return fail(wrongType(key));
      ids.push_back(id.get<std::string>());
    }
  }
  return {};
}

// Null fails here, unlike in the readers above, because it is not a text. An empty text passes.
Result<std::string, Problem> requiredText(const Json& json, const char* key) {
  const Json* member = jsonFind(json, key);
  if (!member || !member->is_string()) {
    return fail(std::string("\"") + key + "\" of a session record is missing or not a text");
  }
  return member->get<std::string>();
}

}  // namespace

std::string_view aiSessionStatusName(AiSessionStatus status) { return kSessionStatusNames[static_cast<int>(status)]; }

// The comparison is exact: "undone" gives the value 2, "Undone" gives none.
std::optional<AiSessionStatus> aiSessionStatusFromName(std::string_view name) {
  return enumFromName<AiSessionStatus>(kSessionStatusNames, name);
}

AiSessionRecord AiSessionRecord::copyWith(std::optional<AiSessionStatus> newStatus) const {
  AiSessionRecord copy = *this;
  if (newStatus) copy.status = *newStatus;
  return copy;
}

Json AiSessionRecord::toJson() const {
  Json json = Json::object();
  json["planId"] = planId;
  json["projectId"] = projectId;
  json["timestamp"] = timestamp.toLocalIso8601();
  // Set before the loop so that an empty map is written as {}; the loop alone would leave the key
  // out. The same holds for the other two maps below.
  json["documentSnapshots"] = Json::object();
  for (const auto& [id, content] : documentSnapshots) json["documentSnapshots"][id] = content;
  json["createdBookmarkIds"] = createdBookmarkIds;
  json["createdCommentIds"] = createdCommentIds;
  json["entitySnapshots"] = Json::object();
  for (const auto& [key, snapshot] : entitySnapshots) json["entitySnapshots"][key] = snapshot;
  json["actionSummaries"] = actionSummaries;
  json["createdEntityIds"] = Json::object();
  for (const auto& [kind, ids] : createdEntityIds) json["createdEntityIds"][kind] = ids;
  json["status"] = std::string(aiSessionStatusName(status));
  return json;
}

Result<AiSessionRecord, std::string> AiSessionRecord::fromJson(const Json& json) {
  if (!json.is_object()) return fail(std::string("a session record is not an object"));
  AiSessionRecord record;
  auto planId = requiredText(json, "planId");
  if (!planId) return fail(planId.error());
  auto projectId = requiredText(json, "projectId");
  if (!projectId) return fail(projectId.error());
  auto stamp = requiredText(json, "timestamp");
  if (!stamp) return fail(stamp.error());
  const auto time = DateTime::parseIso8601(stamp.value());
  if (!time) return fail(std::string("\"timestamp\" of a session record is not a date-time"));
  record.planId = std::move(planId).value();
  record.projectId = std::move(projectId).value();
  // The field holds local time, which toJson relies on when it writes the stamp without a zone.
  record.timestamp = time->toLocal();
  // The braces run all six readers from top to bottom, even after one has failed. The loop below
  // then reports the first failure in this order: with both "documentSnapshots" and
  // "actionSummaries" of the wrong type, the message names "documentSnapshots".
  const Result<void, Problem> reads[] = {
      readTextMap(json, "documentSnapshots", record.documentSnapshots),
      readTexts(json, "createdBookmarkIds", record.createdBookmarkIds),
      readTexts(json, "createdCommentIds", record.createdCommentIds),
      readTextMap(json, "entitySnapshots", record.entitySnapshots),
      readTexts(json, "actionSummaries", record.actionSummaries),
      readListMap(json, "createdEntityIds", record.createdEntityIds)};
  for (const auto& read : reads) {
    if (!read) return fail(read.error());
  }
  if (const Json* status = jsonFind(json, "status"); status && !status->is_null()) {
    // A status that is not a text becomes none here and so ends in the same error as an unknown
    // name.
    const auto known = status->is_string() ? aiSessionStatusFromName(status->get_ref<const std::string&>())
                                           : std::nullopt;
    if (!known) return fail(std::string("a session record has an unknown status"));
    record.status = *known;
  }
  return record;
}

}  // namespace tellwick::ai
