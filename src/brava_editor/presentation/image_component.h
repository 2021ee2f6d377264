#pragma once

// Images of image nodes, from the shared image cache; an address the cache
// refuses shows the failure box, as a failed, slow-to-fail, oversized or
// undecodable image does.

#include "brava_editor/presentation/box_components.h"
#include "platform/image/image_cache.h"

#include <QImage>
#include <memory>

namespace tellwick::editor {

using tellwick::ImageCache;
using tellwick::isImageSourceAllowed;
using tellwick::sharedImageCache;

// An image inside a line of text, from an http(s) address or a file in the
// data folders; `size` none: a square as tall as the text's font size.
class NetworkImagePlaceholder final : public InlinePlaceholder {
 public:
  explicit NetworkImagePlaceholder(QString url, std::optional<QSizeF> size = std::nullopt)
      : url_(std::move(url)), size_(size) {}
  const QString& url() const { return url_; }
  const std::optional<QSizeF>& size() const { return size_; }
  bool equals(const InlinePlaceholder& other) const override;
  std::size_t hash() const override;
  QString toString() const override;

 private:
  QString url_;
  std::optional<QSizeF> size_;
};

// An image of the application's own resources, by its path (":/...").
class AssetImagePlaceholder final : public InlinePlaceholder {
 public:
  explicit AssetImagePlaceholder(QString assetPath, std::optional<QSizeF> size = std::nullopt)
      : assetPath_(std::move(assetPath)), size_(size) {}
  const QString& assetPath() const { return assetPath_; }
  const std::optional<QSizeF>& size() const { return size_; }
  bool equals(const InlinePlaceholder& other) const override;
  std::size_t hash() const override;
  QString toString() const override;

 private:
  QString assetPath_;
  std::optional<QSizeF> size_;
};

class ImageComponent final : public BoxComponent {
 public:
  static constexpr double kFailureHeight = 48;
  QRectF update(const ImageComponentViewModel& viewModel, double width, ImageCache& cache);
  void paint(QPainter& painter, const QPointF& origin) const;
  bool showsFailure() const { return state_ == ImageCache::State::failed; }

 private:
  QString url_;
  QImage image_;
  ImageCache::State state_ = ImageCache::State::loading;
};

}  // namespace tellwick::editor
