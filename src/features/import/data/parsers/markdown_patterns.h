#pragma once

// The Markdown reader's fixed patterns. Each is written in ECMAScript form
// (beside it in patternTranslations()) and runs here either translated for
// QRegularExpression ("\s" spelled out as ECMAScript's white space, "\w" as
// ASCII, a multi-line "^" as "after any line terminator") or, for the
// headings, by hand: the heading pattern backtracks quadratically over a long
// run of white space followed by a line separator.

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

#include "platform/text/pattern_translation.h"
#include "platform/text/ecma_pattern.h"

class QRegularExpression;

namespace tellwick::importing::markdown_patterns {

// "^:::\s*\{", multi-line.
const QRegularExpression& fencedDiv();
// "^```\{[a-z]+\}", multi-line.
const QRegularExpression& codeCell();
// "@(sec|fig|tbl|eq)-[\w-]+".
const QRegularExpression& crossReference();
// "\[@[\w;, @-]+\]".
const QRegularExpression& citation();

// "^#\s+(.+)$" (level 1) or "^##\s+(.+)$" (level 2) on one line: the
// captured rest of the line, or none.
std::optional<QStringView> headingRest(QStringView line, int level);

// Non-overlapping matches, as the reader counts them.
int countMatches(const QRegularExpression& pattern, const QString& text);

using importing::PatternTranslation;
std::vector<PatternTranslation> patternTranslations();

}  // namespace tellwick::importing::markdown_patterns
