/*
 * Reads loosely shaped stored JSON into the values that encounter and quest forms edit, and turns
 * typed text back into JSON. A null pointer, an absent key and a value of the wrong type lead to
 * an empty result or a default, not to an error. Quest tasks and rewards are looked up under their
 * current key first, and the older keys count only when that key holds no array or object. No
 * state is kept between calls, and results are copies, so editing them leaves the stored map
 * untouched.
 */
#include "features/ttrpg/domain/encounter_quest_values.h"

#include "platform/json/json_values.h"
#include "platform/text/ecma_text.h"

namespace tellwick::ttrpg {
namespace {

using exporting::serializer::jsTrim;

// The result points into the caller's map, so it holds only while that map lives and the member
// stays in it.
const Json* questMember(const Json* fields, const char* key) {
  if (!fields || !fields->is_object()) return nullptr;
  const auto found = fields->find(key);
  return found == fields->end() ? nullptr : &*found;
}

}  // namespace

QStringList ttrpgCommaList(const Json* value) {
  QStringList entries;
  if (!value) return entries;
  if (value->is_array()) {
    // List members are neither trimmed nor dropped: the list ["a", " "] gives two entries, while
    // the text "a, " gives one.
    for (const Json& member : *value) entries << jsonTextForm(member);
    return entries;
  }
  if (!value->is_string()) return entries;
  for (const QString& part : toQString(value->get_ref<const std::string&>()).split(u',')) {
    const QString entry = jsTrim(part);
    if (!entry.isEmpty()) entries << entry;
  }
  return entries;
}

QString ttrpgJoinedEntries(const QStringList& entries) { return entries.join(QStringLiteral(", ")); }

std::vector<Json> encounterCreatures(const Json* value) {
  std::vector<Json> creatures;
  if (!value || !value->is_array()) return creatures;
  // A member that is no map still takes a place, so index n here is index n of the stored list.
  for (const Json& member : *value) creatures.push_back(member.is_object() ? member : Json::object());
  return creatures;
}

QString encounterCreatureName(const Json& creature) {
  if (!creature.is_object()) return {};
  if (const auto name = creature.find("name"); name != creature.end()) return jsonTextForm(*name);
  if (const auto ref = creature.find("entity_ref"); ref != creature.end()) return jsonTextForm(*ref);
  return {};
}

QString encounterCreatureCount(const Json& creature) {
  if (!creature.is_object()) return QStringLiteral("1");
  const auto count = creature.find("count");
  return count == creature.end() ? QStringLiteral("1") : jsonTextForm(*count);
}

// An integer that parses passes without a range check, 0 included; the 1 stands only for text that
// does not parse.
qint64 encounterTypedCount(const QString& text) { return readIntText(text).value_or(1); }

Json encounterTierValue(const QString& text) {
  // The integer reading goes first, so "3" is stored as the integer 3 and not as 3.0.
  if (const std::optional<std::int64_t> whole = readIntText(text)) return *whole;
  if (const std::optional<double> real = readDecimalText(text)) return *real;
  return text.toStdString();
}

// Each inner pair starts with a string, which makes the JSON library build an object here and not
// an array of arrays.
Json questNewTask() { return {{"description", ""}, {"completion_criteria", ""}}; }

Json questNewChange() {
  return {{"affiliation_name", ""}, {"affiliation_type", kNewQuestChangeType}, {"change", 0}, {"reason", ""}};
}

std::vector<Json> questTasks(const Json* fields) {
  std::vector<Json> tasks;
  // A present list is the writer's, also when empty: the older text only
  // stands in for a list that was never stored.
  if (const Json* stored = questMember(fields, "tasks"); stored && stored->is_array()) {
    for (const Json& member : *stored) {
      if (member.is_object()) {
        tasks.push_back(member);
      } else {
        // Starting from the blank task gives "completion_criteria" too, which a bare text member
        // cannot supply.
        Json task = questNewTask();
        task["description"] = jsonTextForm(member).toStdString();
        tasks.push_back(std::move(task));
      }
    }
    return tasks;
  }
  // Splitting an empty text still gives one empty part; the blank check below turns that into no
  // tasks.
  for (const QString& line : jsonTextForm(questMember(fields, "tasks_text")).split(u'\n')) {
    const QString description = jsTrim(line);
    if (description.isEmpty()) continue;
    Json task = questNewTask();
    task["description"] = description.toStdString();
    tasks.push_back(std::move(task));
  }
  return tasks;
}

Json questNumber(const Json* value) {
  if (!value) return 0;
  if (value->is_number()) return *value;
  if (!value->is_string()) return 0;
  // Trimmed before parsing, so " 12 " gives the integer 12 and " 1.5 " the real 1.5.
  const QString text = jsTrim(toQString(value->get_ref<const std::string&>()));
  if (const std::optional<std::int64_t> whole = readIntText(text)) return *whole;
  if (const std::optional<double> real = readDecimalText(text)) return *real;
  return 0;
}

Json questRewards(const Json* fields) {
  // Keys that a stored map lacks are not filled in here.
  if (const Json* stored = questMember(fields, "rewards"); stored && stored->is_object()) return *stored;
  Json rewards{{"upgrade_points", questNumber(questMember(fields, "reward_upgrade_points"))},
               {"currency", questNumber(questMember(fields, "reward_currency"))},
               {"affiliation_changes", Json::array()}};
  const QString reputation = jsTrim(jsonTextForm(questMember(fields, "reward_reputation")));
  if (!reputation.isEmpty()) {
    // "City Watch" becomes a change with that name, type "Reputation" in place of the default
    // type, amount 0 and an empty reason. A blank text leaves the change list empty.
    Json change = questNewChange();
    change["affiliation_name"] = reputation.toStdString();
    change["affiliation_type"] = "Reputation";
    rewards["affiliation_changes"].push_back(std::move(change));
  }
  return rewards;
}

qint64 questTypedInteger(const QString& text) { return readIntText(text).value_or(0); }

// Unreadable text becomes 0 here, where encounterTierValue keeps the text itself.
Json questTypedCurrency(const QString& text) {
  if (const std::optional<std::int64_t> whole = readIntText(text)) return *whole;
  if (const std::optional<double> real = readDecimalText(text)) return *real;
  return 0;
}

std::vector<Json> questAffiliationChanges(const Json& rewards) {
  std::vector<Json> changes;
  if (!rewards.is_object()) return changes;
  const auto list = rewards.find("affiliation_changes");
  if (list == rewards.end() || !list->is_array()) return changes;
  for (const Json& member : *list) changes.push_back(member.is_object() ? member : Json::object());
  return changes;
}

}  // namespace tellwick::ttrpg
