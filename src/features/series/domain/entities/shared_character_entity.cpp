/*
 * Builds the JSON object kept for a promoted character, adding an optional field only when it
 * holds a value, so a reader must expect missing keys.
 */
#include "features/series/domain/entities/shared_character_entity.h"

namespace tellwick::series {

Json sharedCharacterBaseData(const PromotedCharacterFields& c) {
  Json data = Json::object();
  const auto put = [&data](const char* key, const std::optional<std::string>& value) {
    if (value) data[key] = *value;
  };
  put("fullName", c.fullName);
  // The role is not optional, so its key is present even when the text is empty.
  data["role"] = c.role;
  put("physicalDescription", c.physicalDescription);
  if (c.age) data["age"] = *c.age;
  put("birthday", c.birthday);
  put("gender", c.gender);
  put("occupation", c.occupation);
  if (!c.personalityTraits.empty()) data["personalityTraits"] = c.personalityTraits;
  put("backstory", c.backstory);
  return data;
}

}  // namespace tellwick::series
