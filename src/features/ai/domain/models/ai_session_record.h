#pragma once

// One finished plan's changes, kept per project so that the writer can undo
// the whole plan later. Its JSON object is the stored form.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"
#include "platform/result/result.h"
#include "platform/time/date_time.h"

namespace tellwick::ai {

enum class AiSessionStatus { active, completed, undone };

std::string_view aiSessionStatusName(AiSessionStatus status);
std::optional<AiSessionStatus> aiSessionStatusFromName(std::string_view name);

struct AiSessionRecord {
  std::string planId{};
  std::string projectId{};
  DateTime timestamp{};  // local
  std::map<std::string, std::string> documentSnapshots{};
  std::vector<std::string> createdBookmarkIds{};
  std::vector<std::string> createdCommentIds{};
  std::map<std::string, std::string> entitySnapshots{};
  std::vector<std::string> actionSummaries{};
  std::map<std::string, std::vector<std::string>> createdEntityIds{};
  AiSessionStatus status = AiSessionStatus::completed;

  // Every field unchanged but those given.
  AiSessionRecord copyWith(std::optional<AiSessionStatus> status = {}) const;

  // The ten keys in field order; the timestamp as local ISO-8601 without a zone.
  Json toJson() const;
  // "planId", "projectId" and "timestamp" are required; a missing map or
  // list reads as empty and a missing status as completed. Any value of the
  // wrong type, or an unknown status, makes the record unreadable.
  static Result<AiSessionRecord, std::string> fromJson(const Json& json);

  friend bool operator==(const AiSessionRecord&, const AiSessionRecord&) = default;
};

}  // namespace tellwick::ai
