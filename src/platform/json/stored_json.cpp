#include "platform/json/stored_json.h"

#include "platform/json/json.h"

namespace tellwick {

namespace {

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
  return value.is_string() ? value.get<std::string>() : dumpJson(value);
}

}  // namespace

std::vector<std::string> storedTextList(std::string_view text, StoredDecode decode) {
  const Json value = decoded(text, decode);
  std::vector<std::string> out;
  if (!value.is_array()) return out;
  out.reserve(value.size());
  for (const auto& item : value) out.push_back(textOf(item));
  return out;
}

Json storedObject(std::string_view text, StoredDecode decode) {
  Json value = decoded(text, decode);
  return value.is_object() ? value : Json::object();
}

Json storedTextObject(std::string_view text, StoredDecode decode) {
  Json out = Json::object();
  const Json stored = storedObject(text, decode);
  for (const auto& [key, value] : stored.items()) out[key] = textOf(value);
  return out;
}

std::string compactJsonList(const std::vector<std::string>& items) {
  Json list = Json::array();
  for (const auto& item : items) list.push_back(item);
  return dumpJson(list);
}

std::string compactJson(const Json& value) { return dumpJson(value); }

}  // namespace tellwick
