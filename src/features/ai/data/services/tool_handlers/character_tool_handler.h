#pragma once

// The character and location tools. Every id must name a record of the
// chat's project; another project's record answers as a missing one. A
// record's read and its write run with no event-loop turn between them, so
// no other screen's change can fall between them.

#include <QFuture>
#include <memory>
#include <optional>
#include <string>

#include "features/ai/domain/models/ai_tool_call.h"
#include "features/ai/domain/models/ai_tool_result.h"
#include "features/characters/domain/entities/character_entity.h"
#include "features/locations/domain/entities/location_entity.h"
#include "platform/json/json.h"
#include "platform/result/result.h"

namespace tellwick::characters {
class CharacterRepository;
}
namespace tellwick::locations {
class LocationRepositoryImpl;
}

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::ai {

class AiToolExecutor;
struct AiToolCallContext;
struct AiToolSessionContext;

// Whether a created record's binder twin changed after `sinceUs` or holds
// documents, which its removal would take with it for good.
bool aiTwinChangedSince(database::AppDatabase& db, const std::optional<std::string>& documentId, std::int64_t sinceUs);

class CharacterToolHandler {
 public:
  CharacterToolHandler(database::AppDatabase& db, std::shared_ptr<characters::CharacterRepository> characters,
                       std::shared_ptr<locations::LocationRepositoryImpl> locations, AiToolSessionContext& session);

  // The eight tools and the undo of "character" and "location" records.
  void registerWith(AiToolExecutor& executor);

  QFuture<AiToolResult> listCharacters(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> readCharacter(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> createCharacter(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> updateCharacter(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> listLocations(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> readLocation(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> createLocation(const AiToolCall& call, const AiToolCallContext& context);
  QFuture<AiToolResult> updateLocation(const AiToolCall& call, const AiToolCallContext& context);

  // The role whose name equals the text exactly; supporting for none or any other text.
  static characters::CharacterRole parseCharacterRole(const std::optional<std::string>& text);

  // The snapshot kept before a session's first change: a fixed list of keys
  // in a fixed order (a stored format), absent values as null, times as
  // ISO-8601. The twin link, avatar, pictures, linked ids and custom fields are never in it.
  static Json characterEntityToJson(const characters::CharacterEntity& character);
  static Json locationEntityToJson(const locations::LocationEntity& location);
  // The record back from a snapshot; a missing or wrongly typed required
  // key, or a value of the wrong type, gives the reason. Extra keys are ignored.
  static Result<characters::CharacterEntity, std::string> characterEntityFromJson(const Json& json);
  static Result<locations::LocationEntity, std::string> locationEntityFromJson(const Json& json);

  // The stored record with only the fields the snapshot holds written over,
  // so what the snapshot does not hold (twin, avatar, pictures, links,
  // custom fields) survives.
  static Result<characters::CharacterEntity, std::string> restoredCharacter(const characters::CharacterEntity& stored,
                                                                            const Json& snapshot);
  static Result<locations::LocationEntity, std::string> restoredLocation(const locations::LocationEntity& stored,
                                                                         const Json& snapshot);

 private:
  std::optional<characters::CharacterEntity> ownCharacter(const AiToolCallContext& context, const std::string& id);
  std::optional<locations::LocationEntity> ownLocation(const AiToolCallContext& context, const std::string& id);

  database::AppDatabase* db_;
  std::shared_ptr<characters::CharacterRepository> characters_;
  std::shared_ptr<locations::LocationRepositoryImpl> locations_;
  AiToolSessionContext& session_;
};

}  // namespace tellwick::ai
