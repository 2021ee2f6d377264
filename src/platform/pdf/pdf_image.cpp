/*
 * Wraps a decoded picture and answers how to embed it: at which pixel size, and whether
 * losslessly. The factories reach the private constructor only with an image that is not null.
 * Copies share the picture and one Prints cache, whose mutex guards both the scaled versions and
 * the lossless answer, each worked out on first request.
 */
#include "platform/pdf/pdf_image.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_set>

namespace tellwick::pdf {

namespace {

// More distinct colours than this and the picture is taken for a photo.
constexpr std::size_t kFewColours = 256;

bool hasFewColours(const QImage& image) {
  // These formats hold at most 256 different colours, so no pixel needs reading.
  if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
      image.format() == QImage::Format_MonoLSB || image.format() == QImage::Format_Grayscale8) {
    return true;
  }
  const QImage rgb = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                         ? image
                         : image.convertToFormat(QImage::Format_ARGB32);
  std::unordered_set<QRgb> seen;
  QRgb last = 0;
  // `last` starts as 0, which is also a real pixel value (transparent black); `any` keeps a first
  // pixel of 0 from being skipped as a repeat.
  bool any = false;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) {
      if (any && line[x] == last) continue;  // line art is mostly runs of one colour
      any = true;
      last = line[x];
      // The scan stops at the 257th distinct colour, so a photo need not be read whole.
      if (seen.insert(last).second && seen.size() > kFewColours) return false;
    }
  }
  return true;
}

}  // namespace

struct PdfImage::Prints {
  std::mutex mutex;
  std::optional<bool> lossless;
  // By printed size; a document draws a picture at a handful of sizes.
  std::map<std::pair<int, int>, QImage> scaled;
};

PdfImage::PdfImage(QImage image)
    : image_(std::make_shared<const QImage>(std::move(image))), prints_(std::make_shared<Prints>()) {}

const QImage& PdfImage::imageAtMost(QSize pixels) const {
  const QImage& whole = *image_;
  if (pixels.width() <= 0 || pixels.height() <= 0) return whole;
  // A 3000x2000 picture asked for at 600x600 fits as 600x400. Integer scaling can round a thin
  // side to 0, hence the minimum of one pixel.
  const QSize fitted = whole.size().scaled(pixels, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  if (fitted.width() >= whole.width() || fitted.height() >= whole.height()) return whole;
  std::lock_guard lock(prints_->mutex);
  // Scaling under the lock makes each size once even when threads ask together. Map nodes do not
  // move on insertion, so a returned reference stays valid while any copy of this image lives.
  auto [at, made] = prints_->scaled.try_emplace({fitted.width(), fitted.height()});
  if (made) at->second = whole.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return at->second;
}

bool PdfImage::keepsLossless() const {
  std::lock_guard lock(prints_->mutex);
  if (!prints_->lossless) prints_->lossless = image_->hasAlphaChannel() || hasFewColours(*image_);
  return *prints_->lossless;
}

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
    // A failed read leaves a null image, which fromImage turns into NotAnImage.
    image = reader.read();
  }
  return fromImage(image);
}

Result<PdfImage, PdfError> PdfImage::fromImage(const QImage& image) {
  if (image.isNull()) return fail(PdfError{PdfErrorCode::NotAnImage, QStringLiteral("empty image")});
  return PdfImage(image);
}

}  // namespace tellwick::pdf
