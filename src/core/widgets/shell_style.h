#pragma once

// What the project shell draws with beyond the home's helpers: icons by
// destination, hairlines, and dialogs that a press outside closes.

#include <QColor>
#include <QPixmap>
#include <QString>

#include "core/theme/theme_data.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/home_style.h"
#include "core/widgets/nav_icon.h"

class QPainter;
class QDialog;

namespace tellwick::projects {

// The binder's name for resolvedScheme.
inline ColorScheme schemeOf(const ThemeData& theme) { return resolvedScheme(theme); }

// The icon drawn in `color` at `size` logical pixels, for `dpr`.
QPixmap iconPixmap(NavIcon icon, int size, const QColor& color, qreal dpr = 1.0);
void paintNavIcon(QPainter& painter, const QRectF& rect, NavIcon icon, const QColor& color);

// Reports itself to screen readers as a heading (section labels in the
// sidebar, the drawer and the binder).
inline void markAsAccessibleHeading(QWidget* widget) { markAccessibleHeading(widget); }

// Closes a dialog with "no" when the user presses outside its frame, the way
// a dialog with a dismissible barrier behaves. Lives as long as the dialog.
void dismissOnOutsidePress(QDialog* dialog);

// Draws a 1-pixel-wide line as thin as `width` logical pixels by blending
// its colour (Qt draws a 0.5-pixel line as a full pixel).
void paintHairline(QPainter& painter, const QLineF& line, const QColor& color, double width = 0.5);

}  // namespace tellwick::projects
