#pragma once

// A tabletop block in the PDF: a framed card with an accent title bar, its
// attribute rows, body and footer, or the "TTRPG Block" placeholder when the
// content cannot be read.

#include <QString>
#include <optional>

#include "platform/pdf/pdf_color.h"
#include "platform/pdf/pdf_element.h"

namespace tellwick::page_layout {

class PdfTtrpgRenderer {
 public:
  pdf::PdfElementPtr buildTtrpgWidget(std::optional<pdf::PdfColor> borderColor, const std::optional<QString>& contentJson,
                                      std::optional<pdf::PdfColor> fillColor, double fontSize, double borderWidth,
                                      double cornerRadius, double height, double padding, double width) const;
};

}  // namespace tellwick::page_layout
