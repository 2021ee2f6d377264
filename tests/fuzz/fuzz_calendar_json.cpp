// The calendars' one-pass reader of their stored texts on arbitrary bytes,
// against the platform's JSON parser: both accept the same texts (up to 256
// levels deep) and read the same members, a key given twice by its last value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

#include "features/calendar/domain/models/calendar_json.h"

using tellwick::Json;
using namespace tellwick::calendar;

namespace {

// Feeds each input to both parsers and aborts on the first disagreement, which the fuzzer reports
// as a crash. Acceptance is compared first, then the top-level shape, then every object's members
// through requireSameRecord, which uses lastOf to settle repeated keys. The depth measured here
// lets the tree parser's verdict follow the flat reader's nesting limit.
int depthOf(const Json& json) {
  if (!json.is_structured()) return 0;
  int deepest = 0;
  for (const Json& child : json) deepest = std::max(deepest, depthOf(child));
  // A scalar counts 0, [] counts 1 and [[1]] counts 2.
  return deepest + 1;
}

const FlatValue* lastOf(const FlatRecord& record, const std::string& key) {
  // The record may hold a key more than once in reading order, so searching from the back finds
  // the value that wins.
  for (auto it = record.rbegin(); it != record.rend(); ++it) {
    if (it->first == key) return &it->second;
  }
  return nullptr;
}

void requireSameRecord(const FlatRecord& ours, const Json& theirs) {
  const std::optional<FlatRecord> expected = flatRecordOf(theirs);
  if (!expected) std::abort();
  std::set<std::string> keys;
  for (const auto& member : ours) keys.insert(member.first);
  // {"a":1,"a":2} gives one distinct key on both sides. With equal counts, finding each expected
  // key below proves the key sets match.
  if (keys.size() != expected->size()) std::abort();
  for (const auto& [key, value] : *expected) {
    const FlatValue* read = lastOf(ours, key);
    if (!read || !(*read == value)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<FlatDocument> ours = readFlatJson(text);
  Json theirs;
  bool accepted = true;
  try {
    theirs = Json::parse(text.begin(), text.end());
  } catch (const Json::exception&) {
    accepted = false;
  }
  // Exactly 256 levels still pass; 257 count as refused.
  if (accepted && depthOf(theirs) > 256) accepted = false;
  if (accepted != ours.has_value()) std::abort();
  if (!accepted) return 0;
  if (theirs.is_object()) {
    if (ours->shape != FlatDocument::Shape::object) std::abort();
    requireSameRecord(ours->object, theirs);
  } else if (theirs.is_array()) {
    if (ours->shape != FlatDocument::Shape::list || ours->elements.size() != theirs.size()) std::abort();
    for (std::size_t i = 0; i < theirs.size(); ++i) {
      // An element holds a record exactly when it is an object; other elements are compared only
      // by position.
      if (theirs[i].is_object() != ours->elements[i].has_value()) std::abort();
      if (theirs[i].is_object()) requireSameRecord(*ours->elements[i], theirs[i]);
    }
  } else if (ours->shape != FlatDocument::Shape::scalar) {
    std::abort();
  }
  return 0;
}
