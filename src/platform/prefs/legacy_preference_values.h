#pragma once

// Reading values an earlier release left in the preference store, for the
// start-up moves that carry them into the database.

#include <optional>
#include <string>

#include "platform/json/json.h"
#include "platform/result/result.h"
#include "platform/time/date_time.h"

namespace tellwick {

class PreferenceStore;

// Why one legacy key could not be moved.
struct LegacyValueError {
  std::string message;
};

// The key's text value; none for a missing or empty one.
Result<std::optional<std::string>, LegacyValueError> legacyTextValue(const PreferenceStore& preferences,
                                                                     const std::string& key);
// The text as a JSON list.
Result<tellwick::Json, LegacyValueError> legacyJsonList(const std::string& text);
// The member as a text; none (with `problem` set) when missing or of another kind.
const std::string* legacyRequiredText(const tellwick::Json& object, const char* name, std::string& problem);
// A stored time without a zone is a local wall time; the result is UTC.
Result<DateTime, LegacyValueError> legacyTime(const std::string& text, const char* name);

}  // namespace tellwick
