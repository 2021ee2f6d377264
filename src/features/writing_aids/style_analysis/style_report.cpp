/*
 * Turns the parsed JSON reply of a style analysis into a StyleReport, or into an error text that
 * names the offending key. Small readers fetch one field each: a missing or null value gives a
 * default, while a value of another kind throws WrongKind. The list readers are built from these,
 * and fromJson runs them inside one try block, so the first wrong value abandons the whole report
 * and no half-filled one gets out.
 */
#include "features/writing_aids/style_analysis/style_report.h"

#include <climits>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace tellwick::writing_aids {

namespace {

// Thrown inside the reader only, caught in fromJson: the key of a value of the wrong kind.
struct WrongKind {
  std::string key;
};

// Gives a pointer into `object`, good only while that stays alive and unchanged. Null means a
// missing key or an explicit JSON null, so every reader treats the two alike.
const nlohmann::json* present(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() || found->is_null() ? nullptr : &*found;
}

// An integer that fits an int; 12.5 or "12" is of the wrong kind.
int integer(const nlohmann::json& object, const char* key, int fallback = 0) {
  const nlohmann::json* value = present(object, key);
  if (!value) return fallback;
  if (value->is_number_integer()) {
    const auto n = value->get<std::int64_t>();
    if (n >= INT_MIN && n <= INT_MAX) return static_cast<int>(n);
  } else if (value->is_number_unsigned()) {
    const auto n = value->get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(INT_MAX)) return static_cast<int>(n);
  }
  // Also reached by a whole number outside int's range: 3000000000 passes the kind check but not
  // the bounds.
  throw WrongKind{key};
}

// Whole numbers count too, so 8 reads as 8.0; a missing score reads as 0.
double real(const nlohmann::json& object, const char* key) {
  const nlohmann::json* value = present(object, key);
  if (!value) return 0;
  if (!value->is_number()) throw WrongKind{key};
  return value->get<double>();
}

QString text(const nlohmann::json& object, const char* key, const QString& fallback = {}) {
  const nlohmann::json* value = present(object, key);
  if (!value) return fallback;
  // Checked before get_ref, which throws the library's own exception on a mismatch; fromJson
  // catches only WrongKind.
  if (!value->is_string()) throw WrongKind{key};
  return QString::fromStdString(value->get_ref<const std::string&>());
}

// The objects of a list; a missing list is empty, elements of other kinds are skipped.
std::vector<const nlohmann::json*> objects(const nlohmann::json& object, const char* key) {
  std::vector<const nlohmann::json*> out;
  const nlohmann::json* list = present(object, key);
  if (!list) return out;
  if (!list->is_array()) throw WrongKind{key};
  for (const nlohmann::json& element : *list) {
    if (element.is_object()) out.push_back(&element);
  }
  return out;
}

std::vector<StyleItem> readStyleItems(const nlohmann::json& reply, const char* key) {
  std::vector<StyleItem> items;
  for (const nlohmann::json* element : objects(reply, key)) {
    // The braces fill StyleItem by position, so this order must follow the order of its fields.
    items.push_back({integer(*element, "offset"), integer(*element, "length"), text(*element, "text"),
                     text(*element, "suggestion")});
  }
  return items;
}

std::vector<GrammarIssue> readGrammarIssues(const nlohmann::json& reply) {
  std::vector<GrammarIssue> issues;
  for (const nlohmann::json* element : objects(reply, "grammar")) {
    GrammarIssue issue;
    issue.offset = integer(*element, "offset");
    issue.length = integer(*element, "length");
    issue.message = text(*element, "message");
    issue.ruleId = text(*element, "ruleId", QStringLiteral("pwa_grammar"));
    issue.category = GrammarCategory::grammar;
    if (const nlohmann::json* replacements = present(*element, "replacements")) {
      if (!replacements->is_array()) throw WrongKind{"replacements"};
      for (const nlohmann::json& replacement : *replacements) {
        if (!replacement.is_string()) continue;
        // Tested after the skip above, so only strings count towards the limit; the ones beyond it
        // are dropped without an error.
        if (issue.replacements.size() == GrammarIssue::kMaxReplacements) break;
        issue.replacements.append(QString::fromStdString(replacement.get_ref<const std::string&>()));
      }
    }
    issues.push_back(std::move(issue));
  }
  return issues;
}

}  // namespace

// Keys are read in the order below, and the first wrong one is reported: {"sticky": 5} fails
// naming "sticky", even if "pacing" is wrong as well. An empty object is no failure and gives a
// report without issues.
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
    if (const nlohmann::json* value = present(reply, "pacing")) {
      if (!value->is_object()) throw WrongKind{"pacing"};
      for (const nlohmann::json* segment : objects(*value, "segments")) {
        pacing.segments.push_back({integer(*segment, "startOffset"), integer(*segment, "endOffset"),
                                   text(*segment, "pace", QStringLiteral("medium"))});
      }
    }
    // Set even when the reply has no pacing, then to a default-made value.
    report.pacing = std::move(pacing);
    ReadabilityScores scores;
    if (const nlohmann::json* value = present(reply, "readability")) {
      if (!value->is_object()) throw WrongKind{"readability"};
      scores.fleschKincaid = real(*value, "flesch_kincaid");
      scores.gunningFog = real(*value, "gunning_fog");
      scores.colemanLiau = real(*value, "coleman_liau");
      // The two averages are read as whole numbers, unlike the grades above: 14.5 here fails the
      // entire reply.
      scores.avgSentenceLength = integer(*value, "avg_sentence_length");
      scores.avgWordLength = integer(*value, "avg_word_length");
    }
    report.readability = scores;
    return report;
  } catch (const WrongKind& wrong) {
    return fail(QStringLiteral("the value of \"%1\" is of the wrong kind").arg(QString::fromStdString(wrong.key)));
  }
}

}  // namespace tellwick::writing_aids
