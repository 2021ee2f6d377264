#pragma once

// One flagged span of a checked text and the kind of problem it is. The
// category's order picks the underline colour; offsets and lengths are
// UTF-16 units of the text that was sent.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tellwick::writing_aids {

enum class GrammarCategory { grammar, style, spelling };

// "GrammarCategory.grammar" and so on.
QString toString(GrammarCategory category);
// The rule category id of a LanguageTool match, compared upper-cased.
GrammarCategory grammarCategoryFromRuleCategory(const QString& categoryId);

struct GrammarIssue {
  int offset = 0;
  int length = 0;
  QString message;
  QStringList replacements;  // best first, at most kMaxReplacements
  QString ruleId;
  GrammarCategory category = GrammarCategory::grammar;
  // The rule category's name as the server gives it; empty when it gives none.
  QString categoryName;

  static constexpr int kMaxReplacements = 5;

  // One element of a reply's "matches"; none when a required key is absent
  // or of the wrong kind.
  static std::optional<GrammarIssue> fromLanguageTool(const nlohmann::json& match);

  // The replacements and the category's name take no part.
  friend bool operator==(const GrammarIssue& a, const GrammarIssue& b) {
    return a.offset == b.offset && a.length == b.length && a.message == b.message && a.ruleId == b.ruleId &&
           a.category == b.category;
  }
};

// The issues of a check reply's body in reply order: "matches" absent or null
// gives none; none at all when the body is not a JSON object, "matches" is not
// a list, or a match lacks a field or has one of the wrong kind.
std::optional<std::vector<GrammarIssue>> readLanguageToolMatches(const QByteArray& body);

}  // namespace tellwick::writing_aids
