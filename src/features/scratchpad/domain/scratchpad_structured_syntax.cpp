/*
 * Recognizes the scratchpad's header and field lines with hand-written scanners and publishes the
 * patterns they stand for. Matching goes in layers: headerPrefix finds a known word and its colon,
 * restCapture takes what follows, and the public functions turn the resulting spans into targets,
 * strings or lengths. The parser's functions need a title or value after the colon, while the
 * highlighter's accept a line that ends there. The match* functions wrap the same scanners in
 * PatternMatch form for patternTranslations(), so a change to a scanner has to be made in its
 * pattern text too.
 */
#include "features/scratchpad/domain/scratchpad_structured_syntax.h"

#include "features/scratchpad/domain/scratchpad_line_scan.h"
#include "platform/text/ecma_text.h"

namespace tellwick::scratchpad {

namespace {

using namespace line_scan;

// These words are repeated in both header patterns, and conversionTargetFromName has to know each
// of them, or parseHeader rejects the line. No word is the start of another, so their order does
// not affect wordAt.
constexpr std::initializer_list<const char*> kHeaderWords = {"Character", "Location", "Note", "Scene", "Beat"};
// Has to hold the same words as canonicalFieldKeys(): the highlighter's matcher reads this list,
// while its pattern is built from the other.
constexpr std::initializer_list<const char*> kFieldWords = {"Tags", "Role", "Type", "Region", "Status"};

// Offsets into the scanned line, so text is copied only when of() is called; the line passed there
// has to be the one that was scanned.
struct Span {
  qsizetype start = 0;
  qsizetype length = 0;
  QString of(QStringView line) const { return line.mid(start, length).toString(); }
};

// What `\s*(.+?)\s*$` (lazy) or `\s*(.+)$` (greedy) captures of the rest of
// a line from `from`. Both take the text between the blanks when there is
// any; over blanks alone the pattern backtracks to the last blank that is not
// a line terminator.
std::optional<Span> restCapture(QStringView line, qsizetype from, bool trimEnd) {
  const qsizetype size = line.size();
  const qsizetype start = skipSpaces(line, from);
  if (start < size) {
    qsizetype end = size;
    if (trimEnd) {
      while (end > start && isSpace(line[end - 1])) --end;
    }
    // `.` does not cross a line terminator. Text split at "\n" can still end in "\r": with trimEnd
    // it has been cut off by now, without it the line fails, which is why the parser trims a line
    // before matchField.
    if (hasTerminator(line, start, end)) return std::nullopt;
    return Span{start, end - start};
  }
  // Only blanks are left, or nothing. For "Note:  " the colon ends at 5 and the size is 7, so the
  // capture is the single blank at 6. For "Tags:" the loop has nothing to visit and there is no
  // match.
  for (qsizetype at = size - 1; at >= from; --at) {
    if (!isTerminator(line[at])) return Span{at, 1};
    // `.` takes no terminator and `$` wants the end after it.
    if (!trimEnd) return std::nullopt;
  }
  return std::nullopt;
}

struct HeaderParts {
  Span keyword;
  qsizetype afterColon = 0;
};

// Traced on "  note : Tea": the word starts at 2 with length 4, the colon is at 7 and afterColon
// is 8. "Characters: x" fails because an "s", not a colon, follows the matched word.
std::optional<HeaderParts> headerPrefix(QStringView line, std::initializer_list<const char*> words) {
  const qsizetype start = skipSpaces(line, 0);
  const qsizetype length = wordAt(line, start, words);
  if (length == 0) return std::nullopt;
  const qsizetype colon = skipSpaces(line, start + length);
  if (colon >= line.size() || line[colon] != u':') return std::nullopt;
  return HeaderParts{{start, length}, colon + 1};
}

struct CanonicalHeader {
  Span keyword;
  Span title;
};

std::optional<CanonicalHeader> canonicalHeader(QStringView line) {
  const auto prefix = headerPrefix(line, kHeaderWords);
  if (!prefix) return std::nullopt;
  const auto title = restCapture(line, prefix->afterColon, true);
  if (!title) return std::nullopt;
  return CanonicalHeader{prefix->keyword, *title};
}

struct Field {
  Span key;
  Span value;
};

// The key has to start at the first character, since leading blanks are not skipped. Any run of
// ASCII letters is accepted as a key; the caller decides whether it is a known one.
std::optional<Field> field(QStringView line) {
  qsizetype end = 0;
  while (end < line.size() && isAsciiLetter(line[end])) ++end;
  if (end == 0) return std::nullopt;
  const qsizetype colon = skipSpaces(line, end);
  if (colon >= line.size() || line[colon] != u':') return std::nullopt;
  const auto value = restCapture(line, colon + 1, false);
  if (!value) return std::nullopt;
  return Field{{0, end}, *value};
}

// The patterns are anchored at both ends, so a match spans the whole text. Capture 0 is that text
// and the groups follow in pattern order.
exporting::PatternMatch wholeLine(QStringView line, std::initializer_list<QString> groups) {
  exporting::PatternMatch match;
  match.start = 0;
  match.length = int(line.size());
  match.captures.append(line.toString());
  for (const QString& group : groups) match.captures.append(group);
  return match;
}

std::vector<exporting::PatternMatch> matchCanonicalHeader(const QString& text) {
  const auto header = canonicalHeader(text);
  if (!header) return {};
  return {wholeLine(text, {header->keyword.of(text), header->title.of(text)})};
}

std::vector<exporting::PatternMatch> matchFieldPattern(const QString& text) {
  const auto found = field(text);
  if (!found) return {};
  return {wholeLine(text, {found->key.of(text), found->value.of(text)})};
}

std::vector<exporting::PatternMatch> matchHighlightHeader(const QString& text) {
  const auto prefix = headerPrefix(text, kHeaderWords);
  if (!prefix || hasTerminator(text, prefix->afterColon, text.size())) return {};
  return {wholeLine(text, {prefix->keyword.of(text)})};
}

// Cuts the text right after the colon: "Tags: a" gives the groups "Tags:" and " a".
std::vector<exporting::PatternMatch> matchHighlightField(const QString& text) {
  const auto length = ScratchpadStructuredSyntax::highlightFieldKeyLength(text);
  if (!length) return {};
  return {wholeLine(text, {text.left(*length), text.mid(*length)})};
}

}  // namespace

const QString& ScratchpadStructuredSyntax::canonicalHeaderPattern() {
  static const QString pattern = QStringLiteral(R"(^\s*(Character|Location|Note|Scene|Beat)\s*:\s*(.+?)\s*$)");
  return pattern;
}

const QString& ScratchpadStructuredSyntax::fieldPattern() {
  static const QString pattern = QStringLiteral(R"(^([A-Za-z]+)\s*:\s*(.+)$)");
  return pattern;
}

const QString& ScratchpadStructuredSyntax::highlightHeaderPattern() {
  static const QString pattern = QStringLiteral(R"(^\s*(Character|Location|Note|Scene|Beat)\s*:.*$)");
  return pattern;
}

// Built from canonicalFieldKeys() in its order, so a new key enters the pattern by itself but has
// to be added to kFieldWords by hand.
const QString& ScratchpadStructuredSyntax::highlightFieldPattern() {
  static const QString pattern = [] {
    QStringList keys;
    for (const QString& key : canonicalFieldKeys()) keys.append(displayFieldKey(key));
    return QStringLiteral(R"(^(\s*(?:)") + keys.join(u'|') + QStringLiteral(R"()\s*:)(.*)$)");
  }();
  return pattern;
}

std::optional<ScratchpadHeaderMatch> ScratchpadStructuredSyntax::parseHeader(QStringView line) {
  const auto header = canonicalHeader(line);
  if (!header) return std::nullopt;
  const auto target = conversionTargetFromName(line.mid(header->keyword.start, header->keyword.length));
  // A title of blanks alone is captured as one blank and becomes empty here, so "Note:  " matches
  // the pattern but opens no block.
  const QString title = exporting::serializer::jsTrim(header->title.of(line));
  if (!target || title.isEmpty()) return std::nullopt;
  return ScratchpadHeaderMatch{*target, title};
}

std::optional<ScratchpadFieldMatch> ScratchpadStructuredSyntax::matchField(QStringView line) {
  const auto found = field(line);
  if (!found) return std::nullopt;
  return ScratchpadFieldMatch{found->key.of(line), found->value.of(line)};
}

// Accepts "Scene:" before a title is typed, a line for which parseHeader still answers none.
std::optional<ConversionTarget> ScratchpadStructuredSyntax::highlightHeader(QStringView line) {
  const auto prefix = headerPrefix(line, kHeaderWords);
  if (!prefix || hasTerminator(line, prefix->afterColon, line.size())) return std::nullopt;
  return conversionTargetFromName(line.mid(prefix->keyword.start, prefix->keyword.length));
}

std::optional<int> ScratchpadStructuredSyntax::highlightFieldKeyLength(QStringView line) {
  const auto prefix = headerPrefix(line, kFieldWords);
  if (!prefix || hasTerminator(line, prefix->afterColon, line.size())) return std::nullopt;
  // Leading blanks count too: "  Tags: a" gives 7.
  return int(prefix->afterColon);
}

const std::vector<QString>& ScratchpadStructuredSyntax::canonicalFieldKeys() {
  static const std::vector<QString> keys = {QStringLiteral("tags"), QStringLiteral("role"), QStringLiteral("type"),
                                            QStringLiteral("region"), QStringLiteral("status")};
  return keys;
}

std::vector<QString> ScratchpadStructuredSyntax::fieldKeysForTarget(ConversionTarget target) {
  switch (target) {
    case ConversionTarget::character:
      return {QStringLiteral("tags"), QStringLiteral("role"), QStringLiteral("status")};
    case ConversionTarget::location:
      return {QStringLiteral("tags"), QStringLiteral("type"), QStringLiteral("region"), QStringLiteral("status")};
    case ConversionTarget::note:
    case ConversionTarget::scene:
    case ConversionTarget::beat:
      return {QStringLiteral("tags"), QStringLiteral("status")};
  }
  // Reached only by a value outside the enumerators, since the switch covers the declared targets
  // it names and returns from each case.
  return {};
}

// Lowering before raising the first letter gives "TAGS" and "tags" the same key, which is what
// lets the parser's setField see a repeated field.
QString ScratchpadStructuredSyntax::displayFieldKey(const QString& key) {
  const QString lower = exporting::serializer::jsTrim(key).toLower();
  if (lower.isEmpty()) return key;
  return lower.left(1).toUpper() + lower.mid(1);
}

// The field pattern has no "i" flag because its character class already lists both cases.
std::vector<importing::PatternTranslation> ScratchpadStructuredSyntax::patternTranslations() {
  return {
      {QStringLiteral("scratchpad header"), canonicalHeaderPattern(), QStringLiteral("i"), &matchCanonicalHeader},
      {QStringLiteral("scratchpad field"), fieldPattern(), QString(), &matchFieldPattern},
      {QStringLiteral("scratchpad highlighted header"), highlightHeaderPattern(), QStringLiteral("i"),
       &matchHighlightHeader},
      {QStringLiteral("scratchpad highlighted field"), highlightFieldPattern(), QStringLiteral("i"),
       &matchHighlightField},
  };
}

}  // namespace tellwick::scratchpad
