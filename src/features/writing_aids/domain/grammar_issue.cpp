/*
 * Turns a LanguageTool reply into grammar issues and sorts their rule categories into the three
 * kinds the editor knows. Reading is strict and throws nothing on bad JSON: a required field that
 * is missing or of the wrong type makes its match unreadable, and with it the whole reply.
 */
#include "features/writing_aids/domain/grammar_issue.h"

#include <climits>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace tellwick::writing_aids {

QString toString(GrammarCategory category) {
  switch (category) {
    case GrammarCategory::grammar: return QStringLiteral("GrammarCategory.grammar");
    case GrammarCategory::style: return QStringLiteral("GrammarCategory.style");
    case GrammarCategory::spelling: return QStringLiteral("GrammarCategory.spelling");
  }
  // Reached for a value outside the enum, which a cast could produce.
  return QStringLiteral("GrammarCategory.grammar");
}

// Case does not matter, and an id not listed here, an empty one included, counts as grammar:
// "typography" gives style, "PUNCTUATION" gives grammar.
GrammarCategory grammarCategoryFromRuleCategory(const QString& categoryId) {
  const QString id = categoryId.toUpper();
  if (id == QLatin1String("TYPOS") || id == QLatin1String("SPELLING")) return GrammarCategory::spelling;
  if (id == QLatin1String("STYLE") || id == QLatin1String("REDUNDANCY") || id == QLatin1String("TYPOGRAPHY")) {
    return GrammarCategory::style;
  }
  return GrammarCategory::grammar;
}

namespace {

// An integer that fits an int; a fraction or a value out of range is no offset.
std::optional<int> grammarIntField(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  if (found->is_number_integer()) {
    const auto value = found->get<std::int64_t>();
    // Tested before narrowing: 2147483648 is one above INT_MAX and gives nothing instead of a
    // wrapped number.
    if (value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
  }
  if (found->is_number_unsigned()) {
    const auto value = found->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(INT_MAX)) return std::nullopt;
    return static_cast<int>(value);
  }
  return std::nullopt;
}

// A missing field, a null and a value that is no string all give nothing; the caller decides
// whether that matters.
std::optional<QString> grammarTextField(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return QString::fromStdString(found->get_ref<const std::string&>());
}

}  // namespace

std::optional<GrammarIssue> GrammarIssue::fromLanguageTool(const nlohmann::json& match) {
  if (!match.is_object()) return std::nullopt;
  const auto rule = match.find("rule");
  if (rule == match.end() || !rule->is_object()) return std::nullopt;
  const auto category = rule->find("category");
  if (category == rule->end() || !category->is_object()) return std::nullopt;
  const auto categoryId = grammarTextField(*category, "id");
  const auto ruleId = grammarTextField(*rule, "id");
  const auto offset = grammarIntField(match, "offset");
  const auto length = grammarIntField(match, "length");
  const auto message = grammarTextField(match, "message");
  const auto replacements = match.find("replacements");
  // Everything required is tested here, before the first dereference below.
  if (!categoryId || !ruleId || !offset || !length || !message) return std::nullopt;
  if (replacements == match.end() || !replacements->is_array()) return std::nullopt;
  GrammarIssue issue;
  issue.offset = *offset;
  issue.length = *length;
  issue.message = *message;
  issue.ruleId = *ruleId;
  issue.category = grammarCategoryFromRuleCategory(*categoryId);
  // The one optional field: without a name the issue is kept and the name stays empty.
  issue.categoryName = grammarTextField(*category, "name").value_or(QString());
  for (const nlohmann::json& replacement : *replacements) {
    // Stops before looking at the entry, so those past the limit are not examined and a malformed
    // one there does not reject the match.
    if (issue.replacements.size() == kMaxReplacements) break;
    if (!replacement.is_object()) return std::nullopt;
    const auto value = grammarTextField(replacement, "value");
    if (!value) return std::nullopt;
    issue.replacements.append(*value);
  }
  return issue;
}

// Nothing means the reply could not be read; an empty list means the text has no issues. Callers
// must keep the two apart, since one is a failure and the other a success.
std::optional<std::vector<GrammarIssue>> readLanguageToolMatches(const QByteArray& body) {
  const nlohmann::json reply = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (reply.is_discarded() || !reply.is_object()) return std::nullopt;
  std::vector<GrammarIssue> issues;
  const auto matches = reply.find("matches");
  // Missing or null matches count as no issues, whereas matches of another type, such as a string,
  // make the reply unreadable.
  if (matches == reply.end() || matches->is_null()) return issues;
  if (!matches->is_array()) return std::nullopt;
  issues.reserve(matches->size());
  for (const nlohmann::json& match : *matches) {
    auto issue = GrammarIssue::fromLanguageTool(match);
    // Drops the issues already collected as well, so a partial list is not mistaken for a complete
    // check.
    if (!issue) return std::nullopt;
    issues.push_back(std::move(*issue));
  }
  return issues;
}

}  // namespace tellwick::writing_aids
