/*
 * Reads lists and objects kept as JSON text and writes values back as compact JSON. Each reader
 * tries a cheap hand-written check for the simplest texts first and otherwise goes through
 * decoded, which parses once or twice. A text that does not parse or holds another type yields an
 * empty list or object, so callers cannot tell it from a stored empty one.
 */
#include "platform/json/stored_json.h"

#include "platform/json/json.h"

#include <optional>

namespace tellwick {

namespace {

bool isJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The common stored list, an array of printable ASCII texts without escapes
// ('["north","coast"]'), read without building a JSON tree: the watches read
// thousands of them per change. Anything else gives none, and the full
// parser decides.
std::optional<std::vector<std::string>> plainTextList(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  const auto blanks = [&] {
    while (i < n && isJsonBlank(text[i])) ++i;
  };
  blanks();
  if (i == n || text[i] != '[') return std::nullopt;
  ++i;
  blanks();
  std::vector<std::string> out;
  // The empty list is handled apart, because the loop below demands a text after "[" and after
  // each comma.
  if (i < n && text[i] == ']') {
    ++i;
    blanks();
    return i == n ? std::optional(std::move(out)) : std::nullopt;
  }
  for (;;) {
    if (i == n || text[i] != '"') return std::nullopt;
    const std::size_t start = ++i;
    while (i < n && text[i] != '"') {
      const auto c = static_cast<unsigned char>(text[i]);
      // Escapes need decoding and bytes above ASCII need UTF-8 checks, so such texts are left to
      // the full parser.
      if (c == '\\' || c < 0x20 || c > 0x7E) return std::nullopt;
      ++i;
    }
    if (i == n) return std::nullopt;
    // `start` is just past the opening quote and `i` on the closing one: in ["ab"] they are 2 and
    // 4, which takes two characters.
    out.emplace_back(text.substr(start, i - start));
    ++i;
    blanks();
    if (i < n && text[i] == ',') {
      ++i;
      blanks();
      continue;
    }
    if (i == n || text[i] != ']') return std::nullopt;
    ++i;
    blanks();
    return i == n ? std::optional(std::move(out)) : std::nullopt;
  }
}

// "{}", with blanks around or inside.
bool isPlainEmptyObject(std::string_view text) {
  std::size_t i = 0;
  const auto next = [&] {
    while (i < text.size() && isJsonBlank(text[i])) ++i;
    return i < text.size() ? text[i++] : '\0';
  };
  // Each call consumes one character that is not blank, so the order matters: the third call
  // checks that nothing follows the "}".
  return next() == '{' && next() == '}' && next() == '\0';
}

// A failed parse at either level gives null, which the callers' type checks turn into an empty
// result. With `twice`, a text that parses to a string is parsed again; any other first result is
// returned as it is.
Json decoded(std::string_view text, StoredDecode decode) {
  auto parsed = parseJson(text);
  if (!parsed) return Json();
  if (decode == StoredDecode::twice && parsed.value().is_string()) {
    auto inner = parseJson(std::string_view(parsed.value().get_ref<const std::string&>()));
    if (!inner) return Json();
    return std::move(inner.value());
  }
  return std::move(parsed.value());
}

std::string textOf(const Json& value) {
  // A string stays without quotes; other values become compact JSON, so 3 gives "3" and [1, 2]
  // gives "[1,2]".
  return value.is_string() ? value.get<std::string>() : dumpJson(value);
}

}  // namespace

std::vector<std::string> storedTextList(std::string_view text, StoredDecode decode) {
  // Starting with "[" the text is the list itself, decoded once or twice.
  if (auto plain = plainTextList(text)) return std::move(*plain);
  const Json value = decoded(text, decode);
  std::vector<std::string> out;
  if (!value.is_array()) return out;
  out.reserve(value.size());
  for (const auto& item : value) out.push_back(textOf(item));
  return out;
}

Json storedObject(std::string_view text, StoredDecode decode) {
  if (isPlainEmptyObject(text)) return Json::object();
  Json value = decoded(text, decode);
  if (!value.is_object()) return Json::object();
  return value;
}

Json storedTextObject(std::string_view text, StoredDecode decode) {
  Json out = Json::object();
  if (isPlainEmptyObject(text)) return out;
  // Held in a variable because items() only refers to the object, which must outlive the loop.
  const Json stored = storedObject(text, decode);
  for (const auto& [key, value] : stored.items()) out[key] = textOf(value);
  return out;
}

std::string compactJsonList(const std::vector<std::string>& items) {
  // Made an array from the start, so that no items give "[]"; a default Json would be written as
  // "null".
  Json list = Json::array();
  for (const auto& item : items) list.push_back(item);
  return dumpJson(list);
}

std::string compactJson(const Json& value) { return dumpJson(value); }

}  // namespace tellwick
