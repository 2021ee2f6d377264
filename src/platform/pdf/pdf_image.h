#pragma once

// Images decoded from bytes. Copies share one decoded picture, and the file
// embeds one image object per decoded image however often it is drawn.

#include <QByteArray>
#include <QImage>

#include "platform/pdf/pdf_error.h"
#include "platform/result/result.h"

namespace tellwick::pdf {

class PdfImage {
 public:
  // Bytes that decode to no image (or to an empty one) give NotAnImage.
  static Result<PdfImage, PdfError> decode(const QByteArray& bytes);
  static Result<PdfImage, PdfError> fromImage(const QImage& image);

  // The pixel size, used as points.
  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  const QImage& image() const { return image_; }

 private:
  explicit PdfImage(QImage image) : image_(std::move(image)) {}
  QImage image_;
};

}  // namespace tellwick::pdf
