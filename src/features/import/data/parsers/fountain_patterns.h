#pragma once

// The Fountain reader's fixed patterns, each written in ECMAScript form
// beside how it runs here (patternTranslations()). All of them run by hand in
// one pass: their lazy groups would make QRegularExpression rescan a line of
// several megabytes once per marker, and "." and "$" must keep their
// ECMAScript meaning ("." never takes a line terminator, "$" is the end).

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

#include "platform/text/pattern_translation.h"
#include "platform/text/ecma_pattern.h"

namespace tellwick::importing::fountain_patterns {

// "^(\w[\w\s]*?):\s*": the offset of the key's colon, or none.
std::optional<qsizetype> titleKeyColon(QStringView line);

struct TitleEntry {
  QString key;  // as written
  QString value;
};
// "^(\w[\w\s]*?):\s*(.*)$".
std::optional<TitleEntry> titleEntry(QStringView line);

// Every match of `open` + "(.+?)" + `close` (or "(.*?)" when `minLength` is
// 0), left to right, without overlaps; captures 0 the match, 1 the group.
std::vector<exporting::PatternMatch> delimitedRuns(const QString& text, QStringView open, QStringView close,
                                                   int minLength);

// "\(.*?\)" replaced by nothing, every match.
QString withoutParenthesisedGroups(const QString& text);

std::vector<PatternTranslation> patternTranslations();

}  // namespace tellwick::importing::fountain_patterns
