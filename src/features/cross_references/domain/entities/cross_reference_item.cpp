/*
 * Turns stored JSON list columns into typed values and gives the cross-reference result its
 * grouping and text forms. parseIdList and parseConnections both go through decodeList, which
 * yields nothing for unusable text, so bad input ends as an empty list and not as an exception.
 * They differ in strictness: one drops the elements that do not fit, the other can give up the
 * whole list. The functions share no state and can be called in any order.
 */
#include "features/cross_references/domain/entities/cross_reference_item.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>

namespace tellwick::cross_references {

namespace {

// Deeper input than any stored list is refused rather than recursed into.
constexpr int kMaxListDepth = 256;

std::optional<nlohmann::json> decodeList(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool tooDeep = false;
  auto parsed = nlohmann::json::parse(
      text.begin(), text.end(),
      [&](int level, nlohmann::json::parse_event_t event, nlohmann::json&) {
        // The outermost array opens at level 0, so level 256, the 257th nesting, still passes and
        // the next one sets tooDeep.
        if (event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start) {
          if (level > kMaxListDepth) tooDeep = true;
        }
        return !tooDeep;
      },
      false);
  // With exceptions turned off, a syntax error comes back as a discarded value, so it has to be
  // tested here. tooDeep is tested on its own because the callback's refusal leaves no syntax
  // error behind.
  if (tooDeep || parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
  return parsed;
}

}  // namespace

std::string_view crossReferenceTypeName(CrossReferenceEntityType type) {
  switch (type) {
    case CrossReferenceEntityType::character: return "character";
    case CrossReferenceEntityType::location: return "location";
    case CrossReferenceEntityType::organization: return "organization";
    case CrossReferenceEntityType::document: return "document";
    case CrossReferenceEntityType::tag: return "tag";
    case CrossReferenceEntityType::plotline: return "plotline";
    case CrossReferenceEntityType::timelineEvent: return "timelineEvent";
  }
  return {};
}

std::string CrossReferenceItem::toString() const {
  std::ostringstream out;
  out << "CrossReferenceItem(id: " << id << ", label: " << label << ", type: " << crossReferenceTypeName(type);
  if (strength) out << ", strength: " << *strength;
  if (relationshipLabel) out << ", relationshipLabel: " << *relationshipLabel;
  out << ")";
  return out.str();
}

// Clamping comes before the subtraction, so even the smallest long long cannot overflow. An
// intensity of 3 gives (3 - 1) / 4 = 0.5, and 9 is held to 5 and gives 1.0.
double strengthFromIntensity(long long intensity) {
  return double(std::clamp(intensity, 1LL, 5LL) - 1) / 4.0;
}

// A new kind needs its list added here, or a result holding nothing else would count as empty.
bool CrossReferenceResult::isEmpty() const {
  return characters.empty() && locations.empty() && organizations.empty() && documents.empty() && tags.empty() &&
         plotlines.empty() && timelineEvents.empty();
}

const std::vector<CrossReferenceItem>& CrossReferenceResult::listOf(CrossReferenceEntityType type) const {
  switch (type) {
    case CrossReferenceEntityType::character: return characters;
    case CrossReferenceEntityType::location: return locations;
    case CrossReferenceEntityType::organization: return organizations;
    case CrossReferenceEntityType::document: return documents;
    case CrossReferenceEntityType::tag: return tags;
    case CrossReferenceEntityType::plotline: return plotlines;
    case CrossReferenceEntityType::timelineEvent: return timelineEvents;
  }
  // Reached only by a value outside the enum; the returned reference must still name a real list.
  return documents;
}

std::string CrossReferenceResult::toString() const {
  std::ostringstream out;
  out << "CrossReferenceResult(characters: " << characters.size() << ", locations: " << locations.size()
      << ", organizations: " << organizations.size() << ", documents: " << documents.size()
      << ", tags: " << tags.size() << ", plotlines: " << plotlines.size()
      << ", timelineEvents: " << timelineEvents.size() << ")";
  return out.str();
}

// Duplicates are kept: the elements "a", 3, "a" give "a", "a".
std::vector<std::string> parseIdList(std::string_view text) {
  std::vector<std::string> out;
  const auto list = decodeList(text);
  if (!list) return out;
  for (const auto& element : *list) {
    if (element.is_string()) out.push_back(element.get<std::string>());
  }
  return out;
}

std::vector<ConnectionEntry> parseConnections(std::string_view text) {
  std::vector<ConnectionEntry> out;
  const auto list = decodeList(text);
  if (!list) return out;
  for (const auto& element : *list) {
    if (!element.is_object()) continue;
    const auto target = element.find("targetId");
    if (target == element.end()) continue;
    // Entries already collected are dropped too: a good object followed by one whose targetId is 7
    // gives an empty list, while an object without targetId is merely skipped.
    if (!target->is_string()) return {};
    ConnectionEntry entry{target->get<std::string>(), std::nullopt};
    // A missing label and a null one both leave the entry's label unset; an empty text is kept as
    // a label.
    if (const auto label = element.find("label"); label != element.end() && !label->is_null()) {
      if (!label->is_string()) return {};
      entry.label = label->get<std::string>();
    }
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace tellwick::cross_references
