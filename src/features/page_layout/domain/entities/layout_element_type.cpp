/*
 * Converts element types to their stored names and back. Reading compares the text with
 * layoutElementTypeName for each type in the array, so a name is spelled only in the switch; a new
 * type needs a case there and an array entry, or it reads back as a text frame.
 */
#include "features/page_layout/domain/entities/layout_element_type.h"

namespace tellwick::page_layout {

QString layoutElementTypeName(LayoutElementType type) {
  switch (type) {
    case LayoutElementType::textFrame: return QStringLiteral("textFrame");
    case LayoutElementType::imageFrame: return QStringLiteral("imageFrame");
    case LayoutElementType::ttrpgBlock: return QStringLiteral("ttrpgBlock");
    case LayoutElementType::shapeRect: return QStringLiteral("shapeRect");
    case LayoutElementType::shapeEllipse: return QStringLiteral("shapeEllipse");
    case LayoutElementType::ruleLine: return QStringLiteral("ruleLine");
    case LayoutElementType::flowContent: return QStringLiteral("flowContent");
  }
  // Reached only by a value outside the enumerators.
  return QStringLiteral("textFrame");
}

LayoutElementType layoutElementTypeFromString(QStringView text) {
  for (LayoutElementType type : kLayoutElementTypes) {
    if (text == layoutElementTypeName(type)) return type;
  }
  return LayoutElementType::textFrame;
}

QString toString(LayoutElementType type) { return QStringLiteral("LayoutElementType.") + layoutElementTypeName(type); }

}  // namespace tellwick::page_layout
