#pragma once

// What one tool call may reach: the records of the chat's project only. The
// model picks the ids, and text it reads (documents, clippings, outside
// comments) can steer it towards other projects' rows, so a record of another
// project answers exactly as a missing one.

#include <optional>
#include <string>

#include "core/database/tables/database_error.h"
#include "core/database/tables/documents_table.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::ai {

inline constexpr char kNoProjectForChatText[] = "No project is open for this chat.";

// How a call runs: for which chat project, and whether it may rewrite
// documents that hold custom blocks (the tool settings' safeguard off).
struct AiToolCallContext {
  std::optional<std::string> projectId{};
  bool allowCustomBlocks = false;
};

// The other kinds of records a tool names by id.
enum class AiScopedKind {
  snapshot,  // through its document
  comment,   // through its document
  bookmark,
  tag,
  character,
  location,
  organization,
  relationship,
  timelineEvent,
  plotline,
  plotPoint,
  ideaBoard,
  pin,
};

class AiToolScope {
 public:
  AiToolScope(database::AppDatabase& db, std::optional<std::string> projectId)
      : db_(&db), projectId_(std::move(projectId)) {}

  bool hasProject() const { return projectId_.has_value() && !projectId_->empty(); }
  const std::optional<std::string>& projectId() const { return projectId_; }

  // The document or folder row, only when it belongs to the chat's project.
  [[nodiscard]] Result<std::optional<database::DocumentEntry>, database::DatabaseError> document(
      const std::string& id) const;
  // A folder of the project that is not in the trash.
  [[nodiscard]] Result<std::optional<database::DocumentEntry>, database::DatabaseError> folder(
      const std::string& id) const;
  // Whether the record of that kind exists and belongs to the chat's project.
  [[nodiscard]] Result<bool, database::DatabaseError> contains(AiScopedKind kind, const std::string& id) const;

 private:
  database::AppDatabase* db_;
  std::optional<std::string> projectId_;
};

}  // namespace tellwick::ai
