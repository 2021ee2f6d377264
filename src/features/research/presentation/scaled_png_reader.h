#pragma once

// A PNG too large to decode whole, read row by row and averaged down as it
// is read, so memory holds the scaled picture and one row of the file.

#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

namespace tellwick::research {

// Past this many source pixels a file is refused: reading it row by row would take too long.
inline constexpr qint64 kMaxScaledPngPixels = 400'000'000;

// Whether the file starts with the PNG signature (its extension is not trusted).
bool isPngFile(const QString& path);

// The PNG at `path` scaled down to fit within `bound` (never enlarged), or a
// null image when the file cannot be read or the result would pass
// `allocationLimitMb`. Interlaced files are read from their last pass.
QImage readScaledPng(const QString& path, QSize bound, int allocationLimitMb);

}  // namespace tellwick::research
