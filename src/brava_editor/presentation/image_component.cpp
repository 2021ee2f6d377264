/*
 * Draws images from an image cache, both inside a line of text and as blocks of their own. The two
 * builders turn a placeholder into an inline view of fixed size, which asks the cache for the
 * state at each paint. The block component instead takes state and image in `update` and derives
 * its size from them, so `paint` shows what the last `update` found and an image that arrives
 * later needs another `update`.
 */
#include "brava_editor/presentation/image_component.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tellwick::editor {

namespace {

// Keeps its size whether or not the image has arrived, so an arriving frame
// repaints the line without moving the text.
class ImageInlineView final : public InlineView {
 public:
  ImageInlineView(QString url, QSizeF size, std::shared_ptr<ImageCache> cache)
      : url_(std::move(url)), size_(size), cache_(std::move(cache)) {
    // Asked here as well, so the cache hears of the address before the first paint.
    cache_->request(url_);
  }
  QSizeF size() const override { return size_; }
  void paint(QPainter& painter, const QPointF& origin) const override {
    const QRectF box(origin, size_);
    const ImageCache::State state = cache_->request(url_);
    if (state == ImageCache::State::ready) {
      const QImage image = cache_->image(url_);
      const QSizeF shown = QSizeF(image.size()).scaled(size_, Qt::KeepAspectRatio);
      painter.drawImage(QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), image);
      return;
    }
    painter.fillRect(box, QColor::fromRgba(state == ImageCache::State::failed ? 0xFFE0E0E0 : 0xFFF5F5F5));
  }

 private:
  QString url_;
  QSizeF size_;
  std::shared_ptr<ImageCache> cache_;
};

// A missing size, or one with a zero or negative side, gives way to a square of the font size, or
// of 16 when the style has none.
QSizeF imageInlineSize(const std::optional<QSizeF>& size, const TextStyle& style) {
  if (size && size->width() > 0 && size->height() > 0) return *size;
  const double side = style.fontSize.value_or(16.0);
  return QSizeF(side, side);
}

}  // namespace

bool NetworkImagePlaceholder::equals(const InlinePlaceholder& other) const {
  const auto* o = dynamic_cast<const NetworkImagePlaceholder*>(&other);
  return o && o->url_ == url_ && o->size_ == size_;
}
// The size is left out: equal placeholders still hash alike, and two sizes of one image merely
// share a hash.
std::size_t NetworkImagePlaceholder::hash() const { return qHash(url_); }
QString NetworkImagePlaceholder::toString() const { return QStringLiteral("NetworkImagePlaceholder(") + url_ + QLatin1Char(')'); }

bool AssetImagePlaceholder::equals(const InlinePlaceholder& other) const {
  const auto* o = dynamic_cast<const AssetImagePlaceholder*>(&other);
  return o && o->assetPath_ == assetPath_ && o->size_ == size_;
}
std::size_t AssetImagePlaceholder::hash() const { return qHash(assetPath_); }
QString AssetImagePlaceholder::toString() const {
  return QStringLiteral("AssetImagePlaceholder(") + assetPath_ + QLatin1Char(')');
}

InlineViewPtr inlineNetworkImageBuilder(const TextStyle& style, const InlinePlaceholder& placeholder) {
  const auto* image = dynamic_cast<const NetworkImagePlaceholder*>(&placeholder);
  if (!image) return nullptr;
  return std::make_shared<ImageInlineView>(image->url(), imageInlineSize(image->size(), style), sharedImageCache());
}

InlineViewPtr inlineAssetImageBuilder(const TextStyle& style, const InlinePlaceholder& placeholder) {
  const auto* asset = dynamic_cast<const AssetImagePlaceholder*>(&placeholder);
  if (!asset) return nullptr;
  QString path = asset->assetPath();
  // "a/b.png" becomes ":/a/b.png", Qt's resource form; a path already in that form stays as it is.
  if (!path.startsWith(QLatin1String(":/"))) path = QStringLiteral(":/") + path;
  return std::make_shared<ImageInlineView>(path, imageInlineSize(asset->size(), style), sharedImageCache());
}

QRectF ImageComponent::update(const ImageComponentViewModel& viewModel, double width, ImageCache& cache) {
  const QSizeF old = size_;
  const bool tint = setSelection(viewModel, viewModel.opacity);
  const ImageCache::State before = state_;
  url_ = viewModel.imageUrl;
  state_ = cache.request(url_);
  image_ = state_ == ImageCache::State::ready ? cache.image(url_) : QImage();
  switch (state_) {
    case ImageCache::State::loading: size_ = QSizeF(width, 0); break;
    case ImageCache::State::failed: size_ = QSizeF(width, kFailureHeight); break;
    case ImageCache::State::ready: {
      const QSizeF natural = image_.size();
      // Images are scaled down, never up: at width 600 a 1200 by 800 image gets scale 0.5 and
      // height 400, while a 300 wide one keeps its height.
      const double scale = natural.width() > width ? width / natural.width() : 1.0;
      size_ = QSizeF(width, natural.height() * scale);
      break;
    }
  }
  // The old area is joined in so that the strip a shrinking component leaves is repainted too.
  if (tint || before != state_ || old != size_) return QRectF(QPointF(0, 0), size_).united(QRectF(QPointF(0, 0), old));
  return {};
}

void ImageComponent::paint(QPainter& painter, const QPointF& origin) const {
  painter.save();
  painter.setOpacity(painter.opacity() * opacity_);
  if (state_ == ImageCache::State::ready) {
    // The component spans the full width, so a narrower image is centred: 200 wide in 600 starts
    // 200 from the left.
    const QSizeF shown = QSizeF(image_.size()).scaled(size_, Qt::KeepAspectRatio);
    const QRectF target(origin.x() + (size_.width() - shown.width()) / 2, origin.y(), shown.width(), shown.height());
    painter.drawImage(target, image_);
  } else if (state_ == ImageCache::State::failed) {
    const QRectF box(origin, size_);
    painter.fillRect(box, QColor::fromRgba(0xFFF5F5F5));
    QFont icon(QStringLiteral("Material Icons Outlined"));
    icon.setPixelSize(24);
    painter.setFont(icon);
    painter.setPen(QColor::fromRgba(0xFF757575));
    painter.drawText(QRectF(box.left() + 12, box.top(), 24, box.height()), Qt::AlignCenter, QStringLiteral("broken_image"));
    QFont plain;
    plain.setPixelSize(14);
    painter.setFont(plain);
    // 48 is a margin of 12, the icon's 24 and another 12; taking off 60 leaves 12 on the right.
    const QRectF textBox(box.left() + 48, box.top(), std::max(0.0, box.width() - 60), box.height());
    // The address as plain text, elided: never interpreted as markup.
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     QFontMetricsF(plain).elidedText(url_, Qt::ElideMiddle, textBox.width()));
  }
  painter.restore();
  // Painted after `restore`, so the painter's opacity set above does not apply to it.
  paintTint(painter, origin);
}

}  // namespace tellwick::editor
