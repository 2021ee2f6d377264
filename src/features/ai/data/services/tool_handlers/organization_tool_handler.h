#pragma once

// The organization, idea-board and idea-pin tools. Every id must name a
// record of the chat's project. A deleted organization's twin goes into the
// trash, so one undo can bring back the row, its twin and what lies under it.

#include <QFuture>
#include <memory>
#include <optional>
#include <string>

#include "features/ai/data/services/tool_handlers/ai_tool_scope.h"
#include "features/ai/domain/models/ai_tool_call.h"
#include "features/ai/domain/models/ai_tool_result.h"
#include "features/organizations/domain/entities/organization_entity.h"
#include "platform/json/json.h"
#include "platform/result/result.h"

namespace tellwick::organizations {
class OrganizationRepositoryImpl;
}
namespace tellwick::idea_boards {
class IdeaBoardCatalog;
}

namespace tellwick::ai {

class AiToolExecutor;
struct AiToolSessionContext;

// "#RRGGBB", "RRGGBB" and the same with alpha: the forms the plot grid and boards read as written.
bool isToolColor(const std::string& text);

class OrganizationToolHandler {
 public:
  OrganizationToolHandler(database::AppDatabase& db,
                          std::shared_ptr<organizations::OrganizationRepositoryImpl> organizations,
                          std::shared_ptr<idea_boards::IdeaBoardCatalog> boards, AiToolSessionContext& session);

  // The eight tools and the undo of "organization", "idea_board" and "idea_pin" records.
  void registerWith(AiToolExecutor& executor);

  QFuture<AiToolResult> createOrganization(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> listOrganizations(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> readOrganization(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> updateOrganization(const AiToolCall& call, const AiToolCallContext& context);
  // The record is kept, its twin with what is nested under it goes into the trash, and the row goes.
  QFuture<AiToolResult> deleteOrganization(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> listIdeaBoards(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> createIdeaBoard(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> createIdeaPin(const AiToolCall& call, const AiToolCallContext& context);

  // The type whose name equals the text exactly; other for none or any other text.
  static organizations::OrganizationType parseOrganizationType(const std::optional<std::string>& text);

  // The whole record, kept under "organization:<id>" before the session's first change.
  static Json organizationToJson(const organizations::OrganizationEntity& organization);
  static Result<organizations::OrganizationEntity, std::string> organizationFromJson(const Json& json);

 private:
  std::optional<organizations::OrganizationEntity> ownOrganization(const AiToolCallContext& context,
                                                                   const std::string& id);
  void remember(const organizations::OrganizationEntity& organization);
  bool restore(const std::string& id, const std::string& snapshot, const std::string& projectId);

  database::AppDatabase* db_;
  std::shared_ptr<organizations::OrganizationRepositoryImpl> organizations_;
  std::shared_ptr<idea_boards::IdeaBoardCatalog> boards_;
  AiToolSessionContext& session_;
};

}  // namespace tellwick::ai
