#pragma once

// A research text file as the viewer shows it: strict UTF-8, and at most the
// first 10 MB of a larger file with a line saying so.

#include <QByteArray>
#include <QString>

#include "platform/result/result.h"

namespace tellwick::research {

inline constexpr qint64 kMaxShownTextBytes = 10 * 1024 * 1024;
inline const QString kNotUtf8Text = QStringLiteral("Error reading file: the file is not UTF-8 text");

// "20.0 MB", "512 KB", "12 bytes".
QString researchSizeText(qint64 bytes);

// `bytes` are the file's first bytes (at most kMaxShownTextBytes of them) and
// `fileSize` its whole size; a cut inside a character is moved back to its start.
Result<QString, QString> decodeResearchText(const QByteArray& bytes, qint64 fileSize);

// Reads and decodes the file at `path`; the error is the viewer's text.
Result<QString, QString> readResearchTextFile(const QString& path);

}  // namespace tellwick::research
