#pragma once

#include <QColor>
#include <QString>
#include <optional>

namespace tellwick::page_layout {

// A colour text of the PDF output: an optional leading "#", then AARRGGBB or
// RRGGBB (opaque). Anything else is opaque black.
QColor pdfColorFromHex(const QString& hex);
std::optional<QColor> pdfColorFromHex(const std::optional<QString>& hex);

}  // namespace tellwick::page_layout
