#pragma once

// Colour helpers every view shares: opacity changes and a colour's
// style-sheet value.

#include <QColor>
#include <QString>

#include <initializer_list>

namespace tellwick {

// `color` with its alpha channel set to `alpha` (0 to 255).
QColor withAlpha(QColor color, int alpha);
// `color` with its opacity set to `opacity` (0 to 1).
QColor withOpacity(QColor color, double opacity);
// `color` with its opacity multiplied by `factor` (0 to 1).
QColor faded(QColor color, double factor);
// A colour as a style-sheet value: "rgba(r, g, b, a)", a from 0 to 255.
QString cssColor(const QColor& color);

// The contrast ratio of two opaque colours, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);
// Of the candidates, the first with at least 3:1 against every colour in
// `around`; none such, the one whose weakest contrast is the strongest.
QColor clearestColor(std::initializer_list<QColor> candidates, std::initializer_list<QColor> around);

}  // namespace tellwick
