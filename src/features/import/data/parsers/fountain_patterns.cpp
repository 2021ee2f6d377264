/*
 * Hand-written matchers for the reader's title-page, parenthesis and emphasis patterns.
 * titleKeyColon is the base of titleEntry, and delimitedRuns does the searching for parentheses
 * and all four emphasis markers. The small functions above them reshape those results into match
 * lists with a start, a length and captures, the form patternTranslations() pairs with the pattern
 * text. Nothing is kept between calls.
 */
#include "features/import/data/parsers/fountain_patterns.h"

#include "platform/text/ecma_text.h"

namespace tellwick::importing::fountain_patterns {

namespace {

using exporting::PatternMatch;
using exporting::serializer::isJsWhiteSpace;

// ASCII alone, as "\w" is in ECMAScript: the key scan stops at the second letter of "Título:", so
// that line has no key.
bool isWordChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// What ECMAScript's "." never takes.
bool isLineTerminator(QChar c) {
  const char16_t u = c.unicode();
  return u == '\n' || u == '\r' || u == 0x2028 || u == 0x2029;
}

// The match takes in the white space after the colon, but capture 1 stops before it: "Title:  Big"
// gives start 0, length 8 and the key "Title".
std::vector<PatternMatch> titleKeyMatches(const QString& text) {
  const auto colon = titleKeyColon(text);
  if (!colon) return {};
  qsizetype end = *colon + 1;
  while (end < text.size() && isJsWhiteSpace(text[end])) ++end;
  return {PatternMatch{0, static_cast<int>(end), {text.left(end), text.left(*colon)}}};
}

std::vector<PatternMatch> titleEntryMatches(const QString& text) {
  const auto entry = titleEntry(text);
  if (!entry) return {};
  // The length is the whole text because titleEntry succeeds only when the value reaches the end.
  return {PatternMatch{0, static_cast<int>(text.size()), {text, entry->key, entry->value}}};
}

// The pattern has no group of its own.
std::vector<PatternMatch> parenthesisedGroups(const QString& text) {
  std::vector<PatternMatch> groups = delimitedRuns(text, u"(", u")", 0);
  for (PatternMatch& m : groups) m.captures.removeLast();
  return groups;
}

template <const char16_t* Marker>
std::vector<PatternMatch> emphasisRuns(const QString& text) {
  return delimitedRuns(text, Marker, Marker, 1);
}

// Named arrays because a string literal cannot be a template argument; emphasisRuns needs the
// marker there to become a plain one-argument function for the table.
constexpr char16_t kTriple[] = u"***";
constexpr char16_t kDouble[] = u"**";
constexpr char16_t kSingle[] = u"*";
constexpr char16_t kUnderscore[] = u"_";

}  // namespace

// The key's characters do not include ":", so the scan can stop at one place only and the
// pattern's lazy group needs no backtracking. "Draft date: May" gives 10; a line that starts with
// a space gives none.
std::optional<qsizetype> titleKeyColon(QStringView line) {
  if (line.isEmpty() || !isWordChar(line[0])) return std::nullopt;
  qsizetype i = 1;
  while (i < line.size() && (isWordChar(line[i]) || isJsWhiteSpace(line[i]))) ++i;
  if (i < line.size() && line[i] == QLatin1Char(':')) return i;
  return std::nullopt;
}

std::optional<TitleEntry> titleEntry(QStringView line) {
  const auto colon = titleKeyColon(line);
  if (!colon) return std::nullopt;
  qsizetype value = *colon + 1;
  while (value < line.size() && isJsWhiteSpace(line[value])) ++value;
  // "(.*)$" has to reach the end; giving white space back to it cannot help,
  // since the terminator that stopped it would still lie ahead.
  for (qsizetype i = value; i < line.size(); ++i) {
    if (isLineTerminator(line[i])) return std::nullopt;
  }
  return TitleEntry{line.left(*colon).toString(), line.mid(value).toString()};
}

// Offsets move forward only. With "*" as both marks and minLength 1, "*a*b*" yields the single run
// "*a*": the search resumes after its closing mark, and the last "*" finds no partner.
std::vector<PatternMatch> delimitedRuns(const QString& text, QStringView open, QStringView close, int minLength) {
  std::vector<PatternMatch> matches;
  const qsizetype n = text.size();
  qsizetype pos = 0;
  qsizetype terminator = -1;  // the first line terminator at or after the last look
  while (pos < n) {
    const qsizetype start = text.indexOf(open, pos);
    if (start < 0) break;
    const qsizetype group = start + open.size();
    // Skipping minLength characters keeps a closing mark from making an empty group: in "****" the
    // search for "**" starts at 3 and finds nothing. The skipped character may itself belong to a
    // marker, so "***a**" gives the group "*a".
    const qsizetype closing = text.indexOf(close, group + minLength);
    // No later opening can find a closing either.
    if (closing < 0) break;
    // Looked for again only once the group has moved past the remembered terminator, so the
    // stretch before it is not scanned for each opening.
    if (terminator < group) {
      terminator = group;
      while (terminator < n && !isLineTerminator(text[terminator])) ++terminator;
    }
    if (terminator < closing) {
      // Every opening before the terminator meets the same closing beyond it.
      pos = terminator + 1;
      continue;
    }
    const qsizetype end = closing + close.size();
    matches.push_back(PatternMatch{static_cast<int>(start), static_cast<int>(end - start),
                                   {text.mid(start, end - start), text.mid(group, closing - group)}});
    pos = end;
  }
  return matches;
}

// Spaces around a group stay: "JOHN (V.O.) (CONT'D)" becomes "JOHN" and two spaces. Groups do not
// nest, since the first ")" closes: "A (b (c) d)" leaves "A  d)".
QString withoutParenthesisedGroups(const QString& text) {
  const std::vector<PatternMatch> groups = delimitedRuns(text, u"(", u")", 0);
  if (groups.empty()) return text;
  QString out;
  out.reserve(text.size());
  qsizetype from = 0;
  for (const PatternMatch& m : groups) {
    out += QStringView(text).mid(from, m.start - from);
    from = m.start + m.length;
  }
  out += QStringView(text).mid(from);
  return out;
}

// The pattern text and the function in a row must describe the same matches, so a change to one
// needs the same change to the other.
std::vector<PatternTranslation> patternTranslations() {
  return {
      {"titlePageKey", R"re(^(\w[\w\s]*?):\s*)re", "", titleKeyMatches},
      {"titlePageEntry", R"re(^(\w[\w\s]*?):\s*(.*)$)re", "", titleEntryMatches},
      {"parenthesisedGroup", R"re(\(.*?\))re", "", parenthesisedGroups},
      {"boldItalic", R"re(\*\*\*(.+?)\*\*\*)re", "", emphasisRuns<kTriple>},
      {"bold", R"re(\*\*(.+?)\*\*)re", "", emphasisRuns<kDouble>},
      {"italic", R"re(\*(.+?)\*)re", "", emphasisRuns<kSingle>},
      {"underline", R"re(_(.+?)_)re", "", emphasisRuns<kUnderscore>},
  };
}

}  // namespace tellwick::importing::fountain_patterns
