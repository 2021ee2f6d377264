#include "platform/pdf/pdf_image.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace tellwick::pdf {

PdfImage::PdfImage(QImage image) : image_(std::make_shared<const QImage>(std::move(image))) {}

int PdfImage::width() const { return image_->width(); }
int PdfImage::height() const { return image_->height(); }
const QImage& PdfImage::image() const { return *image_; }

Result<PdfImage, PdfError> PdfImage::decode(const QByteArray& bytes) {
  QImage image;
  if (bytes.isEmpty() || !image.loadFromData(bytes) || image.isNull()) {
    return fail(PdfError{PdfErrorCode::NotAnImage, QStringLiteral("%1 bytes decode to no image").arg(bytes.size())});
  }
  return PdfImage(std::move(image));
}

Result<PdfImage, PdfError> PdfImage::decodeByContent(const QByteArray& bytes, int allocationLimitMb) {
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  QImage image;
  if (!bytes.isEmpty() && buffer.open(QIODevice::ReadOnly)) {
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(allocationLimitMb);
    image = reader.read();
  }
  return fromImage(image);
}

Result<PdfImage, PdfError> PdfImage::fromImage(const QImage& image) {
  if (image.isNull()) return fail(PdfError{PdfErrorCode::NotAnImage, QStringLiteral("empty image")});
  return PdfImage(image);
}

}  // namespace tellwick::pdf
