/*
 * Turns stored preference texts into typed values, step by step: fetch the text, parse it as a
 * JSON list, pick required members, read times. Each step reports failure as a message instead of
 * throwing, so a caller can stop at the first bad value.
 */
#include "platform/prefs/legacy_preference_values.h"

#include "platform/prefs/preference_store.h"

namespace tellwick {

Result<std::optional<std::string>, LegacyValueError> legacyTextValue(const PreferenceStore& preferences,
                                                                     const std::string& key) {
  auto text = preferences.getString(key);
  // An error here means the key holds something other than text; a missing key is a success
  // without a value.
  if (!text) return fail(LegacyValueError{text.error().message});
  if (!text->has_value() || (*text)->empty()) return std::optional<std::string>();
  return *text;
}

Result<tellwick::Json, LegacyValueError> legacyJsonList(const std::string& text) {
  auto decoded = parseJson(std::string_view(text));
  if (!decoded) return fail(LegacyValueError{"not JSON: " + toStdString(decoded.error().message)});
  if (!decoded->is_array()) return fail(LegacyValueError{"not a JSON list"});
  return std::move(*decoded);
}

const std::string* legacyRequiredText(const tellwick::Json& object, const char* name, std::string& problem) {
  const tellwick::Json* member = jsonFind(object, name);
  if (member == nullptr || !member->is_string()) {
    problem = std::string("\"") + name + "\" is missing or not a text";
    return nullptr;
  }
  // Points into `object`, so it is valid only while that object lives and the member is unchanged.
  return &member->get_ref<const std::string&>();
}

Result<DateTime, LegacyValueError> legacyTime(const std::string& text, const char* name) {
  const auto parsed = DateTime::parseIso8601(text);
  if (!parsed) return fail(LegacyValueError{std::string("\"") + name + "\" is not a date-time: " + text});
  return parsed->toUtc();
}

}  // namespace tellwick
