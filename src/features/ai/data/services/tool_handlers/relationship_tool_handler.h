#pragma once

// The relationship and entity-reference tools. A relationship joins two
// characters of the chat's project, and a reference list answers only for
// an entity of it.

#include <QFuture>
#include <memory>
#include <optional>
#include <string>

#include "features/ai/data/services/tool_handlers/ai_tool_scope.h"
#include "features/ai/domain/models/ai_tool_call.h"
#include "features/ai/domain/models/ai_tool_result.h"
#include "features/characters/domain/entities/relationship_entity.h"
#include "features/cross_references/domain/entities/cross_reference_item.h"
#include "platform/json/json.h"

namespace tellwick::characters {
class CharacterRepository;
class RelationshipRepositoryImpl;
}  // namespace tellwick::characters
namespace tellwick::cross_references {
class CrossReferenceRepository;
}
namespace tellwick::database {
struct Relationship;
}

namespace tellwick::ai {

class AiToolExecutor;
struct AiToolSessionContext;

class RelationshipToolHandler {
 public:
  RelationshipToolHandler(database::AppDatabase& db, std::shared_ptr<characters::CharacterRepository> characters,
                          std::shared_ptr<characters::RelationshipRepositoryImpl> relationships,
                          std::shared_ptr<cross_references::CrossReferenceRepository> references,
                          AiToolSessionContext& session);

  // The four tools and the undo of "relationship" records (created ones
  // removed, deleted ones put back).
  void registerWith(AiToolExecutor& executor);

  QFuture<AiToolResult> createRelationship(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> listRelationships(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> deleteRelationship(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> listEntityReferences(const AiToolCall& call, const AiToolCallContext& context);

  // The type whose name equals the text exactly; neutral for none or any other text.
  static characters::RelationshipType parseRelationshipType(const std::optional<std::string>& text);
  // The kind whose name equals the text exactly, or none.
  static std::optional<cross_references::CrossReferenceEntityType> parseCrossRefType(const std::string& text);

  // Every column of a deleted relationship, kept under "relationship:<id>" so the undo can put it back.
  static Json relationshipRowJson(const database::Relationship& row);

 private:
  std::optional<database::Relationship> ownRelationship(const std::string& projectId, const std::string& id) const;
  bool ownCharacter(const std::string& projectId, const std::string& id) const;

  database::AppDatabase* db_;
  std::shared_ptr<characters::CharacterRepository> characters_;
  std::shared_ptr<characters::RelationshipRepositoryImpl> relationships_;
  std::shared_ptr<cross_references::CrossReferenceRepository> references_;
  AiToolSessionContext& session_;
};

}  // namespace tellwick::ai
