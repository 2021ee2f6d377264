#pragma once

#include <QString>
#include <QStringView>
#include <array>

namespace tellwick::page_layout {

// The order is the index the PDF renderer dispatches on.
enum class LayoutElementType { textFrame, imageFrame, ttrpgBlock, shapeRect, shapeEllipse, ruleLine, flowContent };

inline constexpr std::array<LayoutElementType, 7> kLayoutElementTypes = {
    LayoutElementType::textFrame,  LayoutElementType::imageFrame,   LayoutElementType::ttrpgBlock,
    LayoutElementType::shapeRect,  LayoutElementType::shapeEllipse, LayoutElementType::ruleLine,
    LayoutElementType::flowContent};

// The stored text: the value's name.
QString layoutElementTypeName(LayoutElementType type);
// Exact names only; any other text (another case, a part of a name) is a text frame.
LayoutElementType layoutElementTypeFromString(QStringView text);
// "LayoutElementType.<name>"
QString toString(LayoutElementType type);

}  // namespace tellwick::page_layout
