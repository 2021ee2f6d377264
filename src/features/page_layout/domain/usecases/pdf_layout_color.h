#pragma once

#include <QString>
#include <optional>

#include "platform/pdf/pdf_color.h"

namespace tellwick::page_layout {

// A colour text of the PDF output: an optional leading "#", then AARRGGBB or
// RRGGBB (opaque). Anything else is opaque black.
pdf::PdfColor pdfColorFromHex(const QString& hex);
std::optional<pdf::PdfColor> pdfColorFromHex(const std::optional<QString>& hex);

}  // namespace tellwick::page_layout
