#pragma once

// Quick insert's icons, drawn by name from the icon fonts: the filled font
// first, the outlined one when the filled lacks the name or the name ends in
// "_outlined".

#include <QString>

#include "platform/fonts/icon_font.h"

class QPainter;
class QRectF;

namespace tellwick::quick_insert {

// False when neither font draws the name.
bool quickInsertIconKnown(const QString& name);
// Draws in the painter's pen colour; a name no font knows gets a plain dot,
// never its letters.
void paintQuickInsertIcon(QPainter& painter, const QRectF& rect, const QString& name);

}  // namespace tellwick::quick_insert
