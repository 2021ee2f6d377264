/*
 * Builds the shadow of a rounded box as an image and draws it around the box. image() paints the
 * grown and shifted shape in black, takes its alpha as floats, blurs that, tints it with the
 * colour and erases the box's own area. extent() gives the margin that image() leaves around the
 * box and that paint() steps back by, so both must use the same value. Finished images are kept in
 * a small cache.
 */
#include "brava_editor/infrastructure/outer_box_shadow.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <vector>

namespace tellwick::editor {

namespace {

std::vector<float> gaussianKernel(double sigma) {
  // Three sigmas each side hold nearly all of the bell: sigma 2 gives radius 6 and 13 weights.
  // Sigma must be above 0, as it is divided by below.
  const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
  std::vector<float> kernel(2 * radius + 1);
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    const double v = std::exp(-(i * i) / (2 * sigma * sigma));
    kernel[i + radius] = static_cast<float>(v);
    sum += v;
  }
  // The weights now sum to 1, so a fully covered area keeps its alpha.
  for (float& v : kernel) v = static_cast<float>(v / sum);
  return kernel;
}

// Blurs one channel in place, rows then columns.
void blurAlpha(std::vector<float>& alpha, int width, int height, double sigma) {
  const std::vector<float> kernel = gaussianKernel(sigma);
  const int radius = static_cast<int>(kernel.size() / 2);
  std::vector<float> pass(alpha.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float sum = 0;
      for (int k = -radius; k <= radius; ++k) {
        const int xx = x + k;
        // Samples beyond the edge count as transparent.
        if (xx >= 0 && xx < width) sum += alpha[y * width + xx] * kernel[k + radius];
      }
      pass[y * width + x] = sum;
    }
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float sum = 0;
      for (int k = -radius; k <= radius; ++k) {
        const int yy = y + k;
        if (yy >= 0 && yy < height) sum += pass[yy * width + x] * kernel[k + radius];
      }
      alpha[y * width + x] = sum;
    }
  }
}

QPainterPath shadowShape(const QRectF& box, double radius) {
  QPainterPath path;
  path.addRoundedRect(box, radius, radius);
  return path;
}

}  // namespace

// A radius of 10 gives 5.7735 + 0.5 = 6.2735.
double OuterBoxShadow::sigmaForBlurRadius(double blurRadius) { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0; }

double OuterBoxShadow::extent() const {
  // Blur 10, spread 2 and offset (0, 4) give 19 + 2 + 4 = 25 on all four sides.
  return std::ceil(3 * sigmaForBlurRadius(blurRadius_)) + std::abs(spread_) + std::max(std::abs(offset_.x()), std::abs(offset_.y()));
}

QImage OuterBoxShadow::image(const QSizeF& boxSize, double cornerRadius, double devicePixelRatio) const {
  // Sizes are compared in steps of 1/64. Colour, offset, blur and spread need no place in the key,
  // since they are set at construction.
  const auto key = std::make_tuple(static_cast<int>(std::lround(boxSize.width() * 64)), static_cast<int>(std::lround(boxSize.height() * 64)),
                                   static_cast<int>(std::lround(cornerRadius * 64)), static_cast<int>(std::lround(devicePixelRatio * 64)));
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  const double margin = extent();
  const QSizeF logical(boxSize.width() + 2 * margin, boxSize.height() + 2 * margin);
  const QSize pixels(static_cast<int>(std::ceil(logical.width() * devicePixelRatio)),
                     static_cast<int>(std::ceil(logical.height() * devicePixelRatio)));
  QImage shape(pixels, QImage::Format_ARGB32_Premultiplied);
  shape.fill(Qt::transparent);
  const QRectF box(QPointF(margin, margin), boxSize);
  {
    QPainter p(&shape);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(devicePixelRatio, devicePixelRatio);
    const QRectF cast = box.adjusted(-spread_, -spread_, spread_, spread_).translated(offset_);
    // Corners grow with the spread; a negative spread stops at square corners.
    p.fillPath(shadowShape(cast, std::max(0.0, cornerRadius + spread_)), Qt::black);
  }
  const int w = pixels.width();
  const int h = pixels.height();
  std::vector<float> alpha(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
    for (int x = 0; x < w; ++x) alpha[y * w + x] = qAlpha(line[x]) / 255.0f;
  }
  // The buffer is in device pixels, so sigma is scaled to match.
  const double sigma = sigmaForBlurRadius(blurRadius_) * devicePixelRatio;
  if (sigma > 0) blurAlpha(alpha, w, h, sigma);
  QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int a = std::clamp(static_cast<int>(std::lround(alpha[y * w + x] * color_.alpha())), 0, 255);
      line[x] = qPremultiply(qRgba(color_.red(), color_.green(), color_.blue(), a));
    }
  }
  {
    // Nothing inside the shape itself.
    QPainter p(&shadow);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(devicePixelRatio, devicePixelRatio);
    // Erases by coverage, using the plain box without spread or offset.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    p.fillPath(shadowShape(box, cornerRadius), Qt::black);
  }
  // Set after painting: a painter opened on an image with a ratio would scale a second time.
  shadow.setDevicePixelRatio(devicePixelRatio);
  // Images already handed out stay valid, as QImage shares its data by reference count.
  if (cache_.size() >= 8) cache_.clear();
  cache_.emplace(key, shadow);
  return shadow;
}

void OuterBoxShadow::paint(QPainter& painter, const QRectF& box, double cornerRadius, double devicePixelRatio) const {
  const double margin = extent();
  painter.drawImage(box.topLeft() - QPointF(margin, margin), image(box.size(), cornerRadius, devicePixelRatio));
}

}  // namespace tellwick::editor
