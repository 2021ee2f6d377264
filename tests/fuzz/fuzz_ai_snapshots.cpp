// The undo's readers of stored character and location snapshots on arbitrary
// bytes. Nothing may crash; a snapshot that reads writes out as one that reads
// the same again, and writing one back over a stored record never touches
// what snapshots do not hold (twin link, avatar, pictures, links, custom fields).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "features/ai/data/services/tool_handlers/character_tool_handler.h"

using namespace tellwick;
using tellwick::ai::CharacterToolHandler;

namespace {

characters::CharacterEntity storedCharacter(const Json& snapshot) {
  characters::CharacterEntity c;
  c.id = snapshot.value("id", Json("")).is_string() ? snapshot["id"].get<std::string>() : "";
  c.projectId = snapshot.value("projectId", Json("")).is_string() ? snapshot["projectId"].get<std::string>() : "";
  c.documentId = "twin";
  c.avatarPath = "/avatar.png";
  c.customFields = Json{{"kept", true}};
  return c;
}

locations::LocationEntity storedLocation(const Json& snapshot) {
  locations::LocationEntity l;
  l.id = snapshot.value("id", Json("")).is_string() ? snapshot["id"].get<std::string>() : "";
  l.projectId = snapshot.value("projectId", Json("")).is_string() ? snapshot["projectId"].get<std::string>() : "";
  l.documentId = "twin";
  l.parentLocationId = "parent";
  l.imagePaths = {"/a.png"};
  l.characterIds = {"c"};
  l.customFields = Json{{"kept", true}};
  return l;
}

// Equal but for the times' text form (a local time reads back as UTC), which must name the same instants.
template <class Entity>
bool sameSnapshot(const Json& a, const Json& b, const Entity& first, const Entity& second) {
  Json x = a, y = b;
  for (const char* key : {"createdAt", "updatedAt"}) {
    x.erase(key);
    y.erase(key);
  }
  return x == y && first.createdAt.isSameInstant(second.createdAt) && first.updatedAt.isSameInstant(second.updatedAt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  const Json& json = parsed.value();

  if (auto read = CharacterToolHandler::characterEntityFromJson(json)) {
    const Json once = CharacterToolHandler::characterEntityToJson(read.value());
    auto again = CharacterToolHandler::characterEntityFromJson(once);
    if (!again || !sameSnapshot(CharacterToolHandler::characterEntityToJson(again.value()), once, again.value(),
                                read.value())) {
      std::abort();
    }
    if (!json.is_object()) std::abort();
    const auto stored = storedCharacter(json);
    if (auto back = CharacterToolHandler::restoredCharacter(stored, json)) {
      if (back.value().documentId != stored.documentId || back.value().avatarPath != stored.avatarPath ||
          back.value().customFields != stored.customFields) {
        std::abort();
      }
    }
  }
  if (auto read = CharacterToolHandler::locationEntityFromJson(json)) {
    const Json once = CharacterToolHandler::locationEntityToJson(read.value());
    auto again = CharacterToolHandler::locationEntityFromJson(once);
    if (!again ||
        !sameSnapshot(CharacterToolHandler::locationEntityToJson(again.value()), once, again.value(), read.value())) {
      std::abort();
    }
    const auto stored = storedLocation(json);
    if (auto back = CharacterToolHandler::restoredLocation(stored, json)) {
      const auto& l = back.value();
      if (l.documentId != stored.documentId || l.parentLocationId != stored.parentLocationId ||
          l.imagePaths != stored.imagePaths || l.characterIds != stored.characterIds ||
          l.customFields != stored.customFields) {
        std::abort();
      }
    }
  }
  return 0;
}
