#include "features/ttrpg/data/services/compendium_link_text.h"

#include <vector>

#include "features/documents/domain/usecases/stored_document_content.h"
#include "platform/json/json.h"

namespace tellwick::ttrpg {

namespace {

constexpr std::string_view kLinkKey = "linkedCompendiumId";

bool isJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::set<std::string> decodedLinkedEntryIds(std::string_view content) {
  std::set<std::string> ids;
  auto decoded = projects::decodeStoredContent(content);
  if (!decoded || decoded->shape != projects::StoredContentShape::json) return ids;
  std::vector<const Json*> pending{&decoded->json};
  while (!pending.empty()) {
    const Json* value = pending.back();
    pending.pop_back();
    if (value->is_object()) {
      for (auto it = value->begin(); it != value->end(); ++it) {
        if (it.key() == kLinkKey && it->is_string()) ids.insert(it->get_ref<const std::string&>());
        if (it->is_structured()) pending.push_back(&*it);
      }
    } else if (value->is_array()) {
      for (const Json& element : *value) {
        if (element.is_structured()) pending.push_back(&element);
      }
    }
  }
  return ids;
}

std::set<std::string> linkedEntryIdsInText(std::string_view content) {
  if (content.find("\\u") != std::string_view::npos) return decodedLinkedEntryIds(content);
  std::set<std::string> ids;
  // Without \u escapes every key named so is in the text as it is: each
  // `linkedCompendiumId"`, blanks, a colon, blanks and a JSON text is taken.
  // A match inside a longer key or inside a text only adds a row, never
  // hides one, and the rows only need to hold every link.
  for (std::size_t at = content.find(kLinkKey); at != std::string_view::npos; at = content.find(kLinkKey, at + 1)) {
    std::size_t i = at + kLinkKey.size();
    if (i >= content.size() || content[i] != '"') continue;
    ++i;
    while (i < content.size() && isJsonBlank(content[i])) ++i;
    if (i >= content.size() || content[i] != ':') continue;
    ++i;
    while (i < content.size() && isJsonBlank(content[i])) ++i;
    if (i >= content.size() || content[i] != '"') continue;
    const std::size_t open = i++;
    bool escaped = false;
    while (i < content.size() && content[i] != '"') {
      if (content[i] == '\\') {
        escaped = true;
        ++i;
      }
      ++i;
    }
    if (i >= content.size()) break;
    const std::string_view text = content.substr(open, i - open + 1);
    if (!escaped) {
      ids.emplace(text.substr(1, text.size() - 2));
    } else if (auto value = parseJson(text); value && value->is_string()) {
      ids.insert(value->get_ref<const std::string&>());
    }
  }
  return ids;
}

}  // namespace tellwick::ttrpg
