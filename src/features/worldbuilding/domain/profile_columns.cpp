/*
 * Writes the custom fields as a row's text and reads them back, where the kind's rules choose
 * between the text-only and the plain reader.
 */
#include "features/worldbuilding/domain/profile_columns.h"

#include <nlohmann/json.hpp>

namespace tellwick::worldbuilding {

std::string storedCustomFields(const Json& customFields) {
  return compactJson(customFields.is_object() ? customFields : Json::object());
}

Json customFieldsOf(std::string_view stored, const StoredRules& rules) {
  return rules.textValues ? storedTextObject(stored, StoredDecode::twice) : storedObject(stored, StoredDecode::twice);
}

}  // namespace tellwick::worldbuilding
