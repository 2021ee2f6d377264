#pragma once

// Images decoded from bytes. Copies share one decoded picture, and the file
// embeds one image object per decoded image and printed size however often
// it is drawn.

#include <QByteArray>
#include <QSize>
#include <memory>

#include "platform/pdf/pdf_error.h"
#include "platform/result/result.h"

// The decoded picture is Qt Gui: held behind a pointer, so that this header
// stays Qt Core.
class QImage;

namespace tellwick::pdf {

class PdfImage {
 public:
  // Bytes that decode to no image (or to an empty one) give NotAnImage.
  static Result<PdfImage, PdfError> decode(const QByteArray& bytes);
  // Decodes by the bytes' own format (never a name's extension), refusing a
  // picture that would take more than `allocationLimitMb` megabytes, so a
  // hostile file cannot claim a huge one.
  static Result<PdfImage, PdfError> decodeByContent(const QByteArray& bytes, int allocationLimitMb);
  static Result<PdfImage, PdfError> fromImage(const QImage& image);

  // The pixel size, used as points.
  int width() const;
  int height() const;
  const QImage& image() const;

  // The picture at no more than `pixels` (aspect kept; never enlarged), made
  // once per size and shared by the copies.
  const QImage& imageAtMost(QSize pixels) const;
  // An alpha channel or few colours (line art, maps): embedded losslessly,
  // where a photo is embedded as JPEG. Found once per decoded image.
  bool keepsLossless() const;

 private:
  struct Prints;
  explicit PdfImage(QImage image);
  std::shared_ptr<const QImage> image_;
  std::shared_ptr<Prints> prints_;
};

}  // namespace tellwick::pdf
