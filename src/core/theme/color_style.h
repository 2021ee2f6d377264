#pragma once

// Colour helpers every view shares: opacity changes and a colour's
// style-sheet value.

#include <QColor>
#include <QString>

namespace tellwick {

// `color` with its alpha channel set to `alpha` (0 to 255).
QColor withAlpha(QColor color, int alpha);
// `color` with its opacity set to `opacity` (0 to 1).
QColor withOpacity(QColor color, double opacity);
// `color` with its opacity multiplied by `factor` (0 to 1).
QColor faded(QColor color, double factor);
// A colour as a style-sheet value: "rgba(r, g, b, a)", a from 0 to 255.
QString cssColor(const QColor& color);

}  // namespace tellwick
