#pragma once

// The painting side of PdfColor: only code that draws with a QPainter
// includes this.

#include <QColor>

#include "platform/pdf/pdf_color.h"

namespace tellwick::pdf {

inline QColor toQColor(PdfColor color) { return QColor::fromRgba(color.argb()); }

}  // namespace tellwick::pdf
