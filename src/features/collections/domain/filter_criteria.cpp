/*
 * Turns filter criteria into JSON text and back. Writing walks each set in its own order; reading
 * parses the text, checks the shape of each list before converting its members, and fills a fresh
 * object. A shape error raised while a list is read is caught inside the reader, so the caller
 * gets empty criteria instead of that exception.
 */
#include "features/collections/domain/filter_criteria.h"

#include <nlohmann/json.hpp>

#include "platform/json/json.h"

namespace tellwick::collections {

namespace {

// Carries no detail, since fromJson answers it the same way whichever list was malformed.
struct CriteriaShapeError {};

template <class T, class Name>
void putSet(Json& out, const char* key, const OrderedSet<T>& set, Name name) {
  if (set.empty()) return;
  Json list = Json::array();
  for (const T& value : set) list.push_back(name(value));
  out[key] = std::move(list);
}

// The texts under `key`; absent and null give none. Throws on any other shape.
std::vector<std::string> textsAt(const Json& object, const char* key) {
  std::vector<std::string> texts;
  const auto at = object.find(key);
  if (at == object.end() || at->is_null()) return texts;
  if (!at->is_array()) throw CriteriaShapeError{};
  for (const Json& item : *at) {
    if (!item.is_string()) throw CriteriaShapeError{};
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

// Repeats in the stored text collapse on the way in: "a", "b", "a" leaves a, b.
void fillTexts(OrderedSet<std::string>& set, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) set.insert(text);
}

}  // namespace

bool FilterCriteria::isEmpty() const {
  return tagIds.empty() && statuses.empty() && statusIds.empty() && documentTypes.empty() && colorLabels.empty() &&
         labelIds.empty() && !hasTextSearch();
}

std::string FilterCriteria::toJson() const {
  Json out = Json::object();
  const auto text = [](const std::string& s) { return s; };
  putSet(out, "tagIds", tagIds, text);
  putSet(out, "statuses", statuses, [](binder::DocumentStatus s) { return binder::documentStatusStoredName(s); });
  putSet(out, "statusIds", statusIds, text);
  putSet(out, "documentTypes", documentTypes, [](binder::DocumentType t) { return binder::documentTypeName(t); });
  putSet(out, "colorLabels", colorLabels, text);
  putSet(out, "labelIds", labelIds, text);
  // A text that is present but empty is left out too, so it reads back as no search at all.
  if (hasTextSearch()) out["textSearch"] = *textSearch;
  return dumpJson(out);
}

FilterCriteria FilterCriteria::fromJson(std::string_view text) {
  if (text.empty()) return {};
  auto parsed = parseJson(text);
  if (!parsed || !parsed.value().is_object()) return {};
  const Json& object = parsed.value();
  try {
    // Filled step by step but handed out only at the end: a bad list found late drops the sets
    // already read.
    FilterCriteria criteria;
    fillTexts(criteria.tagIds, textsAt(object, "tagIds"));
    for (const std::string& s : textsAt(object, "statuses")) {
      criteria.statuses.insert(binder::documentStatusFromString(s));
    }
    fillTexts(criteria.statusIds, textsAt(object, "statusIds"));
    for (const std::string& s : textsAt(object, "documentTypes")) {
      criteria.documentTypes.insert(binder::documentTypeFromString(s));
    }
    fillTexts(criteria.colorLabels, textsAt(object, "colorLabels"));
    fillTexts(criteria.labelIds, textsAt(object, "labelIds"));
    // Null counts as absent here, just as it does for the lists.
    if (const auto search = object.find("textSearch"); search != object.end() && !search->is_null()) {
      if (!search->is_string()) return {};
      criteria.textSearch = search->get<std::string>();
    }
    return criteria;
  } catch (const CriteriaShapeError&) {
    return {};
  }
}

}  // namespace tellwick::collections
