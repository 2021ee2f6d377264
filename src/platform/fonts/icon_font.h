#pragma once

// Drawing icons from the shipped icon fonts, by ligature name ("description",
// "folder_open"): the fonts turn the name into the icon's glyph.

#include <QFont>
#include <QString>

class QPainter;
class QRectF;

namespace tellwick::fonts {

inline constexpr char kMaterialIconsFamily[] = "Material Icons";
inline constexpr char kMaterialIconsOutlinedFamily[] = "Material Icons Outlined";

// The icon font at `pixelSize`, outlined or filled. It never borrows glyphs
// from other fonts, so stray text cannot show up as words; a lower-case name
// the font lacks draws nothing.
QFont iconFont(bool outlined, int pixelSize);

// Draws the icon `name` centred in `rect`, as large as the rect's shorter
// side, with the painter's pen colour. A name ending in "_outlined" draws
// the bare name's glyph from the outlined font.
void paintIcon(QPainter& painter, const QRectF& rect, const QString& name, bool outlined);

}  // namespace tellwick::fonts
