/*
 * Works out which suggestions fit the text between the start of the caret's line and the caret.
 * suggest first finds the block the line lies in, then tries the line as a slash command, and only
 * then as a tags line inside a block. Each suggestion carries the range it replaces, in offsets of
 * the whole text, so line-relative positions have the line's start added. The two line matchers
 * are hand-written forms of regular expressions, and patternTranslations hands out the same
 * matchers beside their patterns.
 */
#include "features/scratchpad/domain/scratchpad_autocomplete_service.h"

#include <algorithm>
#include <set>

#include "features/scratchpad/domain/scratchpad_line_scan.h"
#include "features/scratchpad/domain/scratchpad_structured_syntax.h"
#include "platform/text/ecma_text.h"

namespace tellwick::scratchpad {

namespace {

using namespace line_scan;
using exporting::serializer::jsTrim;
using Suggestions = std::vector<ScratchpadAutocompleteSuggestion>;

struct SlashLine {
  int indent = 0;  // length of group 1
  QString letters;
};

// `^(\s*)/([A-Za-z]*)$`.
std::optional<SlashLine> slashLine(QStringView prefix) {
  // The first character after the white space must be the slash, so its index is also the indent's
  // length: "  /ch" gives indent 2 and letters "ch".
  const qsizetype slash = skipSpaces(prefix, 0);
  if (slash >= prefix.size() || prefix[slash] != u'/') return std::nullopt;
  for (qsizetype i = slash + 1; i < prefix.size(); ++i) {
    // Anything but letters up to the caret ends the command, so "/end now" is no slash line.
    if (!isAsciiLetter(prefix[i])) return std::nullopt;
  }
  return SlashLine{int(slash), prefix.mid(slash + 1).toString()};
}

// Offsets here count from the start of the line, not of the whole text.
struct KeyLine {
  QString key;
  int valueStart = 0;  // group 2 runs from here to the end
};

// `^\s*([A-Za-z]+)\s*:\s*(.*)$`; the greedy value cannot hold a line terminator.
std::optional<KeyLine> keyLine(QStringView prefix) {
  const qsizetype start = skipSpaces(prefix, 0);
  // For "Tags: a" the key ends at 4, the colon is at 4 and the value starts at 6.
  qsizetype end = start;
  while (end < prefix.size() && isAsciiLetter(prefix[end])) ++end;
  if (end == start) return std::nullopt;
  const qsizetype colon = skipSpaces(prefix, end);
  if (colon >= prefix.size() || prefix[colon] != u':') return std::nullopt;
  const qsizetype value = skipSpaces(prefix, colon + 1);
  if (hasTerminator(prefix, value, prefix.size())) return std::nullopt;
  return KeyLine{prefix.mid(start, end - start).toString(), int(value)};
}

// Both patterns are anchored at each end, so a match always covers the whole text. Capture 0 is
// that text and the groups follow from 1, as in a regular expression.
exporting::PatternMatch wholeMatch(const QString& text, std::initializer_list<QString> groups) {
  exporting::PatternMatch match;
  match.start = 0;
  match.length = int(text.size());
  match.captures.append(text);
  for (const QString& group : groups) match.captures.append(group);
  return match;
}

std::vector<exporting::PatternMatch> matchSlash(const QString& text) {
  const auto line = slashLine(text);
  if (!line) return {};
  return {wholeMatch(text, {text.left(line->indent), line->letters})};
}

std::vector<exporting::PatternMatch> matchKeyLine(const QString& text) {
  const auto line = keyLine(text);
  if (!line) return {};
  return {wholeMatch(text, {line->key, text.mid(line->valueStart)})};
}

QString twoDigits(int n) { return QString::number(n).rightJustified(2, u'0'); }

// A line of white space alone counts as blank and so ends a block.
bool isBlank(QStringView line) { return jsTrim(line.toString()).isEmpty(); }

}  // namespace

ScratchpadAutocompleteService::ScratchpadAutocompleteService(Clock clock) : clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return DateTime::now(); };
}

// `lineStart` must be 0 or the position just after a "\n". In "Note: a\nx" it is 8, so `end` is 7,
// and the line from 0 to 7 is tested as a header.
std::optional<ConversionTarget> ScratchpadAutocompleteService::activeBlockTarget(const QString& text, int lineStart) {
  // Walking up from the caret's line finds the same block as walking down
  // from the top, and stops at the first blank line or header.
  int end = lineStart - 1;  // the "\n" before the caret's line
  while (end > 0) {
    // `end` is above 0 here, which matters because QString reads a start position of -1 as the
    // last character.
    const int start = int(text.lastIndexOf(u'\n', end - 1)) + 1;
    const QStringView line = QStringView(text).mid(start, end - start);
    // The header is tested first; any other line that is not blank belongs to the block, and the
    // walk goes on above it.
    if (const auto header = ScratchpadStructuredSyntax::parseHeader(line)) return header->target;
    if (isBlank(line)) return std::nullopt;
    end = start - 1;
  }
  // The top of the text, or an empty first line.
  return std::nullopt;
}

std::vector<ScratchpadAutocompleteSuggestion> ScratchpadAutocompleteService::suggest(int caret,
                                                                                    const QStringList& projectTags,
                                                                                    const QString& text) const {
  if (caret < 0 || caret > text.size()) return {};
  if (caret > 0 && caret < text.size() && text[caret - 1].isHighSurrogate() && text[caret].isLowSurrogate()) return {};
  // Caret 0 is handled apart, since searching from -1 would start at the end of the text.
  const int lineStart = caret == 0 ? 0 : int(text.lastIndexOf(u'\n', caret - 1)) + 1;
  const QStringView prefix = QStringView(text).mid(lineStart, caret - lineStart);
  if (isBlank(prefix)) return {};
  // Only lines above the caret's line can open its block, so the first line is never inside one.
  const std::optional<ConversionTarget> block =
      lineStart == 0 ? std::nullopt : activeBlockTarget(text, lineStart);

  Suggestions out;
  if (const auto slash = slashLine(prefix)) {
    // A bare "/" gives an empty query, which every name starts with, so it lists everything on
    // offer.
    const QString query = slash->letters.toLower();
    // The range starts at the slash, so accepting a suggestion removes the slash but keeps the
    // indent.
    const int start = lineStart + slash->indent;
    bool fieldMatched = false;
    if (block) {
      // Accepting "/end" puts a line break in place of the command; the line left blank is what
      // closes the block.
      if (query.isEmpty() || QStringLiteral("end").startsWith(query)) {
        out.push_back({ScratchpadSuggestionKind::textSnippet, QStringLiteral("/end"), QStringLiteral("\n"), start,
                       caret, QStringLiteral("End block (blank line)")});
      }
      for (const QString& key : ScratchpadStructuredSyntax::fieldKeysForTarget(*block)) {
        if (!key.startsWith(query)) continue;
        const QString display = ScratchpadStructuredSyntax::displayFieldKey(key);
        out.push_back({ScratchpadSuggestionKind::fieldKey, display, display + QStringLiteral(": "), start, caret,
                       conversionTargetLabel(*block) + QStringLiteral(" field")});
        fieldMatched = true;
      }
      // Inside a block the headers are held back for a bare "/" or when a field key fits. With no
      // fitting key the code goes on to the headers, and an "/end" already added stays first.
      if (query.isEmpty() || fieldMatched) {
        appendSnippets(out, query, start, caret);
        return out;
      }
    }
    // This order is the list's own and puts characters first, unlike kConversionTargets.
    for (ConversionTarget target : {ConversionTarget::character, ConversionTarget::location, ConversionTarget::note,
                                    ConversionTarget::scene, ConversionTarget::beat}) {
      const QString label = conversionTargetLabel(target);
      if (!label.toLower().startsWith(query)) continue;
      out.push_back({ScratchpadSuggestionKind::blockType, label, label + QStringLiteral(": "), start, caret,
                     QStringLiteral("Start a ") + label + QStringLiteral(" block")});
    }
    appendSnippets(out, query, start, caret);
    // If nothing fitted, the code below returns an empty list too, because a key line must begin
    // with a letter and not a slash.
    if (!out.empty()) return out;
  }

  if (!block) return {};
  const auto line = keyLine(prefix);
  if (!line || line->key.toLower() != QLatin1String("tags")) return {};
  const QStringView value = prefix.mid(line->valueStart);
  // Only the part after the last comma is being typed. In "Tags: red, bl" the value starts at 6,
  // the comma is at 3 within it and the fragment is " bl", so the range starts at 6 + 4 + 1 = 11,
  // on the "b", and the space stays.
  const qsizetype comma = value.lastIndexOf(u',');
  const qsizetype fragmentAt = comma < 0 ? 0 : comma + 1;
  const QStringView fragment = value.mid(fragmentAt);
  const QString query = jsTrim(fragment.toString()).toLower();
  const qsizetype firstLetter = skipSpaces(fragment, 0);
  // With nothing typed after the comma the range is empty at the caret, so the tag is inserted and
  // no space is eaten.
  const int start = firstLetter >= fragment.size()
                        ? caret
                        : lineStart + line->valueStart + int(fragmentAt + firstLetter);

  std::set<QString> listed;
  // Only the tags before the last comma count as listed; the fragment does not, so a fully typed
  // name is still offered.
  if (comma >= 0) {
    for (const QString& piece : value.left(comma).toString().split(u',')) {
      const QString name = jsTrim(piece).toLower();
      if (!name.isEmpty()) listed.insert(name);
    }
  }
  // The first spelling of a name wins; the rest sort by their lower-case forms.
  std::vector<std::pair<QString, QString>> names;
  std::set<QString> seen;
  for (const QString& tag : projectTags) {
    const QString name = jsTrim(tag);
    if (name.isEmpty()) continue;
    const QString lower = name.toLower();
    if (!seen.insert(lower).second) continue;
    names.emplace_back(lower, name);
  }
  std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [lower, name] : names) {
    if (listed.contains(lower)) continue;
    if (!query.isEmpty() && !lower.startsWith(query)) continue;
    out.push_back({ScratchpadSuggestionKind::tagValue, name, name, start, caret, QStringLiteral("Project tag")});
  }
  return out;
}

void ScratchpadAutocompleteService::appendSnippets(Suggestions& out, const QString& query, int start,
                                                   int caret) const {
  // The clock is read once, so the date and time snippets cannot disagree around midnight.
  const DateTime now = clock_();
  // For 7 March 2024 at 9:05 the two texts are "2024-03-07" and "2024-03-07 09:05".
  const QString date = QString::number(now.year()) + u'-' + twoDigits(now.month()) + u'-' + twoDigits(now.day());
  const QString time = date + u' ' + twoDigits(now.hour()) + u':' + twoDigits(now.minute());
  const struct {
    const char* name;
    QString insert;
    const char* detail;
  } snippets[] = {
      {"divider", QStringLiteral("---\n"), "Insert horizontal divider"},
      {"date", date, "Insert current date"},
      {"today", date, "Insert current date"},
      {"time", time, "Insert current date & time"},
  };
  for (const auto& snippet : snippets) {
    const QString name = QLatin1String(snippet.name);
    // The query has no slash: "d" gives divider and date, "t" gives today and time.
    if (!name.startsWith(query)) continue;
    out.push_back({ScratchpadSuggestionKind::textSnippet, u'/' + name, snippet.insert, start, caret,
                   QLatin1String(snippet.detail)});
  }
}

// A pattern and its matcher must be changed together, since suggest uses only the hand-written
// form.
std::vector<importing::PatternTranslation> ScratchpadAutocompleteService::patternTranslations() {
  return {
      {QStringLiteral("scratchpad slash command"), QStringLiteral(R"(^(\s*)/([A-Za-z]*)$)"), QString(), &matchSlash},
      {QStringLiteral("scratchpad tags line"), QStringLiteral(R"(^\s*([A-Za-z]+)\s*:\s*(.*)$)"), QString(),
       &matchKeyLine},
  };
}

}  // namespace tellwick::scratchpad
