/*
 * Turns the style service's JSON reply into a StyleReport, or into an error text naming the
 * offending key. fromJson passes the reply to list readers, which pull typed fields out of the
 * objects of one list. Absent and null values give defaults, while a value of the wrong kind is
 * thrown as StyleWrongKind from the helper that meets it and caught in fromJson. The half-filled
 * report is dropped then, so the caller gets a whole report or none.
 */
#include "features/writing_aids/domain/style_report.h"

#include <climits>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace tellwick::writing_aids {

namespace {

// Thrown inside the reader only, caught in fromJson: the key of a value of the wrong kind.
struct StyleWrongKind {
  // The bare key without its list: a bad "offset" reads the same whether it sat in "grammar" or in
  // "sticky".
  std::string key;
};

// Folds absent and null into one null pointer, so the readers test a single case. The pointer
// leads into the given object and must not outlive it.
const nlohmann::json* stylePresent(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() || found->is_null() ? nullptr : &*found;
}

// An integer that fits an int; 12.5 or "12" is of the wrong kind.
int styleInteger(const nlohmann::json& object, const char* key, int fallback = 0) {
  const nlohmann::json* value = stylePresent(object, key);
  if (!value) return fallback;
  if (value->is_number_integer()) {
    const auto n = value->get<std::int64_t>();
    // 3000000000 is an integer but above INT_MAX (2147483647), so it goes on to the throw below
    // rather than being cut down to an int.
    if (n >= INT_MIN && n <= INT_MAX) return static_cast<int>(n);
  } else if (value->is_number_unsigned()) {
    const auto n = value->get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(INT_MAX)) return static_cast<int>(n);
  }
  throw StyleWrongKind{key};
}

double styleReal(const nlohmann::json& object, const char* key) {
  const nlohmann::json* value = stylePresent(object, key);
  if (!value) return 0;
  if (!value->is_number()) throw StyleWrongKind{key};
  return value->get<double>();
}

// The fallback stands in for an absent or null value; an empty string in the reply stays empty.
QString styleText(const nlohmann::json& object, const char* key, const QString& fallback = {}) {
  const nlohmann::json* value = stylePresent(object, key);
  if (!value) return fallback;
  if (!value->is_string()) throw StyleWrongKind{key};
  return QString::fromStdString(value->get_ref<const std::string&>());
}

// The objects of a list; a missing list is empty, elements of other kinds are skipped.
std::vector<const nlohmann::json*> styleObjects(const nlohmann::json& object, const char* key) {
  std::vector<const nlohmann::json*> out;
  const nlohmann::json* list = stylePresent(object, key);
  if (!list) return out;
  if (!list->is_array()) throw StyleWrongKind{key};
  for (const nlohmann::json& element : *list) {
    if (element.is_object()) out.push_back(&element);
  }
  return out;
}

std::vector<StyleItem> readStyleItems(const nlohmann::json& reply, const char* key) {
  std::vector<StyleItem> items;
  for (const nlohmann::json* element : styleObjects(reply, key)) {
    // An element {} still becomes an item, at offset 0 with length 0 and empty texts, while one
    // "offset": "7" ends the whole read.
    items.push_back({styleInteger(*element, "offset"), styleInteger(*element, "length"), styleText(*element, "text"),
                     styleText(*element, "suggestion")});
  }
  return items;
}

std::vector<GrammarIssue> readGrammarIssues(const nlohmann::json& reply) {
  std::vector<GrammarIssue> issues;
  for (const nlohmann::json* element : styleObjects(reply, "grammar")) {
    GrammarIssue issue;
    issue.offset = styleInteger(*element, "offset");
    issue.length = styleInteger(*element, "length");
    issue.message = styleText(*element, "message");
    issue.ruleId = styleText(*element, "ruleId", QStringLiteral("pwa_grammar"));
    // categoryName stays empty here, so GrammarCard falls back to the name of this category.
    issue.category = GrammarCategory::grammar;
    if (const nlohmann::json* replacements = stylePresent(*element, "replacements")) {
      if (!replacements->is_array()) throw StyleWrongKind{"replacements"};
      for (const nlohmann::json& replacement : *replacements) {
        if (!replacement.is_string()) continue;
        // Tested after the kind, so skipped elements take no place: ["a", 3, "b"] gives a and b. A
        // sixth string ends the loop and the first five stay.
        if (issue.replacements.size() == GrammarIssue::kMaxReplacements) break;
        issue.replacements.append(QString::fromStdString(replacement.get_ref<const std::string&>()));
      }
    }
    issues.push_back(std::move(issue));
  }
  return issues;
}

}  // namespace

Result<StyleReport, QString> StyleReport::fromJson(const nlohmann::json& reply) {
  if (!reply.is_object()) return fail(QStringLiteral("the reply is not an object"));
  try {
    StyleReport report;
    report.grammarIssues = readGrammarIssues(reply);
    report.overused = readStyleItems(reply, "overused");
    report.cliches = readStyleItems(reply, "cliches");
    report.sticky = readStyleItems(reply, "sticky");
    report.dialogueTags = readStyleItems(reply, "dialogue_tags");
    PacingAnalysis pacing;
    if (const nlohmann::json* value = stylePresent(reply, "pacing")) {
      if (!value->is_object()) throw StyleWrongKind{"pacing"};
      for (const nlohmann::json* segment : styleObjects(*value, "segments")) {
        pacing.segments.push_back({styleInteger(*segment, "startOffset"), styleInteger(*segment, "endOffset"),
                                   styleText(*segment, "pace", QStringLiteral("medium"))});
      }
    }
    // Stored even when the reply has no pacing, so a successful read always leaves a value here,
    // perhaps without segments. Readability is treated the same way.
    report.pacing = std::move(pacing);
    ReadabilityScores scores;
    if (const nlohmann::json* value = stylePresent(reply, "readability")) {
      if (!value->is_object()) throw StyleWrongKind{"readability"};
      scores.fleschKincaid = styleReal(*value, "flesch_kincaid");
      scores.gunningFog = styleReal(*value, "gunning_fog");
      scores.colemanLiau = styleReal(*value, "coleman_liau");
      scores.avgSentenceLength = styleInteger(*value, "avg_sentence_length");
      scores.avgWordLength = styleInteger(*value, "avg_word_length");
    }
    report.readability = scores;
    return report;
  } catch (const StyleWrongKind& wrong) {
    return fail(QStringLiteral("the value of \"%1\" is of the wrong kind").arg(QString::fromStdString(wrong.key)));
  }
}

}  // namespace tellwick::writing_aids
