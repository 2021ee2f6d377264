#pragma once

// The inline entity-reference marker "{@kind id}" or "{@kind id|Label}",
// compiled once and shared by every reader of inline markers: group 1 the
// kind, group 2 the id, group 3 the label when there is one.

class QRegularExpression;
class QString;

namespace tellwick::exporting {

const QRegularExpression& entityRefPattern();

// The white space of an ECMAScript pattern's "\s" (no-break and other Unicode
// spaces included), as a character class body for QRegularExpression, whose
// "\s" stops at ASCII.
const QString& jsWhiteSpaceClass();

}  // namespace tellwick::exporting
