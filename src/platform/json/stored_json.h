#pragma once

// Reads and writes of the list and map texts that rows keep in text columns
// (a character's aliases, a location's image paths). Reads never fail: a
// text that is no JSON, or JSON of another kind, gives the empty value.

#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json_fwd.h"

namespace tellwick {

// How many times a stored text is decoded: a list written twice over
// (a JSON string holding the list's JSON) reads only with `twice`.
enum class StoredDecode { once, twice };

// The elements as texts: a text as it is, anything else as its compact
// JSON (3 gives "3", null gives "null"), so nothing is lost on the next save.
std::vector<std::string> storedTextList(std::string_view text, StoredDecode decode);
// The object as stored, key order kept; anything else an empty object.
Json storedObject(std::string_view text, StoredDecode decode);
// The object with every value as a text, by the list's element rule.
Json storedTextObject(std::string_view text, StoredDecode decode);

// Compact JSON ("[]" for none), keys in the object's own order.
std::string compactJsonList(const std::vector<std::string>& items);
std::string compactJson(const Json& value);

}  // namespace tellwick
