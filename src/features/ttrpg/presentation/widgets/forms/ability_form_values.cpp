/*
 * Converts an ability's stored Json into level counts, lists, rows and texts, and builds the Json
 * for edited chips, costs and requirements. Readers take a missing or wrongly shaped value as a
 * default, such as 1 level, 0 or an empty list, instead of failing. The level count from
 * abilityLevels sizes the lists of abilityIntList and abilityMapList, so every level has an
 * element. Costs, chips and requirements come in pairs, one function reading a shape that the
 * other writes. Nothing is kept between calls; the functions share only constant tables.
 */
#include "features/ttrpg/presentation/widgets/forms/ability_form_values.h"

#include <algorithm>

#include "platform/json/json_values.h"

namespace tellwick::ttrpg {
namespace {

// Matches the whole text, case included: with usageType, "reaction" becomes "Reactive", while
// "Reaction" or an already translated "Manual" comes back unchanged.
QString legacyAbilityText(const QString& text, AbilityLegacy legacy) {
  static const std::pair<const char*, const char*> usage[] = {
      {"action", "Manual"}, {"bonus_action", "Manual"}, {"reaction", "Reactive"}, {"passive", "Passive"}};
  static const std::pair<const char*, const char*> speed[] = {
      {"instantaneous", "Quick"}, {"1_round", "Quick"},        {"10_minutes", "Standard"},
      {"1_hour", "Standard"},     {"until_rest", "Multistep"}, {"permanent", "Free"}};
  // Generic because the two tables differ in length and so in type; the reference parameter keeps
  // the array size that the range loop needs.
  const auto translate = [&](const auto& table) {
    for (const auto& [from, to] : table) {
      if (text == QLatin1String(from)) return QString::fromLatin1(to);
    }
    return text;
  };
  if (legacy == AbilityLegacy::usageType) return translate(usage);
  if (legacy == AbilityLegacy::speedType) return translate(speed);
  return text;
}

}  // namespace

// abilityCostRows compares stored keys with these exact spellings, so renaming one here turns
// existing costs under the old name into custom rows.
const QStringList kAbilityResources{QStringLiteral("Energy"), QStringLiteral("Mind"), QStringLiteral("Aura"),
                                    QStringLiteral("Health")};

const QStringList kTtrpgSkills{
    QStringLiteral("ACADEMICS"),    QStringLiteral("ACROBATICS"), QStringLiteral("ART"),
    QStringLiteral("ATHLETICS"),    QStringLiteral("CLOSE COMBAT"), QStringLiteral("CONVINCE"),
    QStringLiteral("FINE MOTOR"),   QStringLiteral("LANGUAGE"),   QStringLiteral("MAKE"),
    QStringLiteral("MEDICAL"),      QStringLiteral("OPERATE TRANSPORT"), QStringLiteral("PSYCHE"),
    QStringLiteral("RANGED COMBAT"), QStringLiteral("SENSE"),     QStringLiteral("SOCIAL"),
    QStringLiteral("STEALTH"),      QStringLiteral("SURVIVAL"),   QStringLiteral("TECH")};

int abilityLevels(const Json* value) {
  const std::optional<std::int64_t> n = jsonAsInt(value);
  // The field takes two digits; a larger stored count is kept within int.
  if (!n || *n < 1) return 1;
  // The cap is applied in 64 bits before the cast, so a stored 5000000000 gives 9999 rather than a
  // wrapped number.
  return static_cast<int>(std::min<std::int64_t>(*n, 9999));
}

// `levels` must not be negative, since the cast to size_t would ask resize for an enormous list.
// With 3 levels, [4] gives 4, 0, 0 and [4, 5, 6, 7] gives 4, 5, 6.
std::vector<qint64> abilityIntList(const Json* value, int levels) {
  std::vector<qint64> list;
  if (value && value->is_array()) {
    for (const Json& element : *value) {
      if (static_cast<int>(list.size()) == levels) break;
      list.push_back(jsonAsInt(&element).value_or(0));
    }
  }
  list.resize(static_cast<std::size_t>(levels), 0);
  return list;
}

std::vector<Json> abilityMapList(const Json* value, int levels) {
  std::vector<Json> list;
  if (value && value->is_array()) {
    for (const Json& element : *value) {
      if (static_cast<int>(list.size()) == levels) break;
      // A non-map element still takes a slot, so the maps after it stay at their own level.
      list.push_back(element.is_object() ? element : Json::object());
    }
  }
  list.resize(static_cast<std::size_t>(levels), Json::object());
  return list;
}

// Pairs with abilityTypedInt: 0 shows as an empty text, and an empty text reads back as 0.
QString abilityNumberText(const Json* value) {
  const std::optional<std::int64_t> n = jsonAsInt(value);
  return !n || *n == 0 ? QString() : QString::number(*n);
}

qint64 abilityTypedInt(const QString& text) { return readIntText(text).value_or(0); }

std::vector<Json> abilityChipList(const Json* value, AbilityLegacy legacy) {
  if (!value) return {};
  if (value->is_array()) return std::vector<Json>(value->begin(), value->end());
  // Only this older single-text shape is translated; elements of a stored array are returned as
  // they are, even when they hold an old word.
  if (value->is_string() && !value->get_ref<const std::string&>().empty()) {
    return {Json(legacyAbilityText(toQString(value->get_ref<const std::string&>()), legacy).toStdString())};
  }
  return {};
}

bool abilityChipSelected(const std::vector<Json>& list, const QString& choice) {
  const std::string wanted = choice.toStdString();
  // The string test keeps non-text elements from matching; the comparison is exact, case included.
  return std::any_of(list.begin(), list.end(), [&](const Json& e) { return e.is_string() && e == wanted; });
}

// Works on its own copy of the list. Adding a present choice or removing an absent one changes
// nothing, and removing A from [A, B, A] gives [B, A].
Json abilityToggledChip(std::vector<Json> list, const QString& choice, bool selected) {
  const std::string value = choice.toStdString();
  const auto found = std::find_if(list.begin(), list.end(), [&](const Json& e) { return e.is_string() && e == value; });
  if (selected && found == list.end()) list.push_back(value);
  // push_back may invalidate `found`, but this line uses it only when `selected` is false, so
  // never after an append.
  if (!selected && found != list.end()) list.erase(found);
  Json out = Json::array();
  for (Json& e : list) out.push_back(std::move(e));
  return out;
}

bool abilityHasValue(const Json* value) {
  if (!value || value->is_null()) return false;
  if (value->is_string()) return !value->get_ref<const std::string&>().empty();
  if (value->is_array() || value->is_object()) return !value->empty();
  return true;
}

// Blank, malformed and non-object texts all give the same empty result, so a caller can't tell
// them apart; "{}" does count and gives an empty object.
std::optional<Json> abilityParseObject(const QString& text) {
  if (text.trimmed().isEmpty()) return std::nullopt;
  auto parsed = parseJson(text);
  if (!parsed || !parsed.value().is_object()) return std::nullopt;
  return parsed.value();
}

std::vector<AbilityCostRow> abilityCostRows(const Json& levelMap) {
  std::vector<AbilityCostRow> rows;
  if (!levelMap.is_object()) return rows;
  for (auto it = levelMap.begin(); it != levelMap.end(); ++it) {
    AbilityCostRow row;
    row.resource = toQString(it.key());
    row.amount = jsonAsInt(&it.value()).value_or(0);
    // Worked out from the name on each read, as the stored map holds only names and amounts:
    // "Energy" is not custom, "energy" is.
    row.custom = !kAbilityResources.contains(row.resource);
    rows.push_back(row);
  }
  return rows;
}

Json abilityCostMap(const std::vector<AbilityCostRow>& rows) {
  // Starting from an object makes an empty row list give {} rather than null.
  Json map = Json::object();
  for (const AbilityCostRow& row : rows) {
    if (row.resource.isEmpty()) continue;
    // Assignment lets a later row win: Energy 2, an unnamed 5 and Energy 3 give {"Energy": 3}. An
    // amount of 0 is still written.
    map[row.resource.toStdString()] = row.amount;
  }
  return map;
}

std::vector<Json> abilityRequirementList(const Json* requirementOptions, const char* key) {
  std::vector<Json> list;
  if (!requirementOptions || !requirementOptions->is_array() || requirementOptions->empty()) return list;
  // Only the first map is read, which matches the single map that abilityRequirementValue writes.
  const Json& first = requirementOptions->front();
  if (!first.is_object()) return list;
  const auto found = first.find(key);
  if (found == first.end() || !found->is_array()) return list;
  for (const Json& element : *found) list.push_back(element.is_object() ? element : Json::object());
  return list;
}

Json abilityRequirementValue(const std::vector<Json>& skills, const std::vector<Json>& prerequisites) {
  // Null rather than an empty list stands for no requirements; abilityRequirementList reads both
  // as an empty list.
  if (skills.empty() && prerequisites.empty()) return nullptr;
  Json map = Json::object();
  const auto asArray = [](const std::vector<Json>& list) {
    Json out = Json::array();
    for (const Json& e : list) out.push_back(e);
    return out;
  };
  if (!skills.empty()) map["skill_requirements"] = asArray(skills);
  if (!prerequisites.empty()) map["prerequisite_abilities"] = asArray(prerequisites);
  return Json::array({map});
}

}  // namespace tellwick::ttrpg
