/*
 * Supplies the patterns the Markdown reader searches with, a hand-written heading matcher, and a
 * table that pairs each ECMAScript pattern with the code standing for it here. Each regular
 * expression is a function-local static, compiled at the first call and shared by later ones. The
 * heading and element entries of the table call the same functions as the reader, so a change to
 * one shows in both.
 */
#include "features/import/data/parsers/markdown_patterns.h"

#include <QRegularExpression>
#include <algorithm>

#include "features/import/data/parsers/import_text.h"
#include "platform/text/ecma_text.h"

namespace tellwick::importing::markdown_patterns {

namespace {

using exporting::jsWhiteSpaceClass;
using exporting::PatternMatch;
using exporting::serializer::isJsWhiteSpace;

// A multi-line "^": at the start or after any ECMAScript line terminator.
const QString kLineStart = QStringLiteral("(?<![^\\n\\r\\x{2028}\\x{2029}])");

// The same four characters as in kLineStart; the two must stay in step.
bool isLineTerminator(QChar c) {
  const char16_t u = c.unicode();
  return u == '\n' || u == '\r' || u == 0x2028 || u == 0x2029;
}

std::vector<PatternMatch> allOf(const QRegularExpression& pattern, const QString& text) {
  return exporting::findAllMatches(pattern, text).value_or(std::vector<PatternMatch>{});
}

// The heading patterns are not multi-line, so there is one match at most, and it spans the whole
// text. The captured rest follows it as group 1.
std::vector<PatternMatch> headingMatches(const QString& text, int level) {
  const std::optional<QStringView> rest = headingRest(text, level);
  if (!rest) return {};
  return {PatternMatch{0, static_cast<int>(text.size()), {text, rest->toString()}}};
}

}  // namespace

const QRegularExpression& fencedDiv() {
  static const QRegularExpression pattern(kLineStart + QStringLiteral(":::[%1]*\\{").arg(jsWhiteSpaceClass()));
  return pattern;
}

const QRegularExpression& codeCell() {
  static const QRegularExpression pattern(kLineStart + QStringLiteral("```\\{[a-z]+\\}"));
  return pattern;
}

const QRegularExpression& crossReference() {
  static const QRegularExpression pattern(QStringLiteral("@(sec|fig|tbl|eq)-[A-Za-z0-9_-]+"));
  return pattern;
}

const QRegularExpression& citation() {
  static const QRegularExpression pattern(QStringLiteral("\\[@[A-Za-z0-9_;, @-]+\\]"));
  return pattern;
}

std::optional<QStringView> headingRest(QStringView line, int level) {
  // The shortest heading is the marks, one white-space character and one more character.
  if (line.size() < level + 2) return std::nullopt;
  for (int k = 0; k < level; ++k) {
    if (line[k] != QLatin1Char('#')) return std::nullopt;
  }
  const QStringView rest = line.mid(level);
  qsizetype space = 0;  // the leading white space, at least one character
  while (space < rest.size() && isJsWhiteSpace(rest[space])) ++space;
  if (space == 0) return std::nullopt;
  // "$" is the very end of the text here, so the captured part must lie after the last terminator.
  // A line can still hold one, such as U+2028, because the splitter cuts only at newlines.
  qsizetype lastTerminator = -1;
  for (qsizetype i = rest.size() - 1; i >= 0; --i) {
    if (isLineTerminator(rest[i])) {
      lastTerminator = i;
      break;
    }
  }
  // "\s+" takes as much white space as it can and leaves ".+" at least one
  // character; "." never takes a line terminator.
  const qsizetype from = std::min(space, rest.size() - 1);
  // " Title" after the mark gives from = 1 and the rest "Title". Three spaces after the mark give
  // from = 2, a heading whose rest is one space. In "# a\nb" the terminator lies beyond from, so
  // there is no match.
  if (from < 1 || from <= lastTerminator) return std::nullopt;
  return rest.mid(from);
}

int countMatches(const QRegularExpression& pattern, const QString& text) {
  int count = 0;
  for (auto it = pattern.globalMatch(text); it.hasNext(); it.next()) ++count;
  return count;
}

std::vector<PatternTranslation> patternTranslations() {
  return {
      {"chapterHeading", R"re(^#\s+(.+)$)re", "", [](const QString& t) { return headingMatches(t, 1); }},
      {"sceneHeading", R"re(^##\s+(.+)$)re", "", [](const QString& t) { return headingMatches(t, 2); }},
      {"fencedDiv", R"re(^:::\s*\{)re", "m", [](const QString& t) { return allOf(fencedDiv(), t); }},
      {"codeCell", R"re(^```\{[a-z]+\})re", "m", [](const QString& t) { return allOf(codeCell(), t); }},
      {"crossReference", R"re(@(sec|fig|tbl|eq)-[\w-]+)re", "",
       [](const QString& t) { return allOf(crossReference(), t); }},
      {"citation", R"re(\[@[\w;, @-]+\])re", "", [](const QString& t) { return allOf(citation(), t); }},
      {"rootFolderExtension", R"re(\.\w+$)re", "",
       [](const QString& t) {
         // The match is what the title function cuts off the end: if "notes" is kept of
         // "notes.md", the match starts at 5 and is 3 long.
         const QString kept = rootFolderTitleFromFileName(t);
         if (kept.size() == t.size()) return std::vector<PatternMatch>{};
         return std::vector<PatternMatch>{PatternMatch{
             static_cast<int>(kept.size()), static_cast<int>(t.size() - kept.size()), {t.mid(kept.size())}}};
       }},
  };
}

}  // namespace tellwick::importing::markdown_patterns
