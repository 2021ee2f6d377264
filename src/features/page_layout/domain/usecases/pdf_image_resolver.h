#pragma once

// An image frame in the PDF: the decoded picture fitted into the frame, or
// the "Image" placeholder.

#include <QString>
#include <optional>

#include "platform/pdf/pdf_color.h"
#include "platform/pdf/pdf_element.h"
#include "platform/pdf/pdf_image.h"

namespace tellwick::page_layout {

// Decodes by the bytes' own format (never a name's extension) with an
// allocation limit, so a hostile file cannot claim a huge picture.
std::optional<pdf::PdfImage> decodeLayoutImage(const QByteArray& bytes);

class PdfImageResolver {
 public:
  // "cover", "fill" and "none" as named; anything else contains. Without a
  // picture the frame prints its caption, else "Image".
  pdf::PdfElementPtr buildImageWidget(std::optional<pdf::PdfColor> borderColor, std::optional<pdf::PdfColor> fillColor,
                                      const std::optional<pdf::PdfImage>& image, const QString& fit,
                                      double borderWidth, double cornerRadius, double height, double width,
                                      const QString& caption = {}) const;
};

}  // namespace tellwick::page_layout
