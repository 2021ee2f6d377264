#pragma once

// The inline entity-reference marker "{@kind id}" or "{@kind id|Label}",
// compiled once and shared by every reader of inline markers: group 1 the
// kind, group 2 the id, group 3 the label when there is one.

class QRegularExpression;

namespace tellwick::exporting {

const QRegularExpression& entityRefPattern();

}  // namespace tellwick::exporting
