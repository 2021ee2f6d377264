#pragma once

// A text as alternating maximal runs of white space (Unicode's) and of
// everything else; joined they give the text back, and an empty text has none.

#include <QString>
#include <QStringList>

namespace tellwick::editing {

QStringList splitWhitespaceRuns(const QString& text);

}  // namespace tellwick::editing
