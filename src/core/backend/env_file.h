#pragma once

// Reads the text of a ".env" configuration: one KEY=value per line, with
// comments, an optional leading "export", single or double quotes, "\n" and
// "\"" escapes in double quotes, and $NAME / ${NAME} references to keys
// defined on earlier lines. When a key occurs twice the first one wins.

#include <QHash>
#include <QString>

namespace tellwick {

using EnvValues = QHash<QString, QString>;

EnvValues parseEnvFile(const QString& text);

}  // namespace tellwick
