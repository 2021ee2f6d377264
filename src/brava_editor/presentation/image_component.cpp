#include "brava_editor/presentation/image_component.h"

#include "platform/paths/app_paths.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <QFutureWatcher>

namespace tellwick::editor {

namespace {

QString imageLocalPath(const QString& url) {
  if (url.startsWith(QLatin1String("qrc:/"), Qt::CaseInsensitive)) return url.mid(3);
  if (url.startsWith(QLatin1String(":/"))) return url;
  if (url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) return QUrl(url).toLocalFile();
  if (QUrl(url).scheme().isEmpty() || QDir::isAbsolutePath(url)) return url;
  return {};
}

QImage imageDecode(QIODevice* device) {
  QImageReader reader(device);
  reader.setAutoTransform(true);
  // Qt's allocation limit stays in force: a huge image fails to decode.
  return reader.read();
}

}  // namespace

bool isImageSourceAllowed(const QString& url, const QStringList& dataFolders) {
  const QString trimmed = url.trimmed();
  if (trimmed.startsWith(QLatin1String("\\\\")) || trimmed.startsWith(QLatin1String("//"))) return false;
  const QUrl parsed(trimmed);
  const QString scheme = parsed.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !parsed.host().isEmpty();
  const QString path = imageLocalPath(trimmed);
  if (path.startsWith(QLatin1String(":/"))) return QFile::exists(path);
  if (path.isEmpty() || path.startsWith(QLatin1String("//")) || path.startsWith(QLatin1String("\\\\"))) return false;
  const QString canonical = QFileInfo(path).canonicalFilePath();
  if (canonical.isEmpty()) return false;
  for (const QString& folder : dataFolders) {
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (!root.isEmpty() && canonical.startsWith(root + QLatin1Char('/'))) return true;
  }
  return false;
}

const std::shared_ptr<ImageCache>& sharedImageCache() {
  static const std::shared_ptr<ImageCache> cache =
      std::make_shared<ImageCache>(QStringList{applicationSupportDir()});
  return cache;
}

ImageCache::ImageCache(QStringList dataFolders, QObject* parent) : QObject(parent), dataFolders_(std::move(dataFolders)) {}
ImageCache::~ImageCache() = default;

ImageCache::State ImageCache::request(const QString& url) {
  const auto it = states_.constFind(url);
  if (it != states_.constEnd()) return *it;
  if (!isImageSourceAllowed(url, dataFolders_)) {
    states_.insert(url, State::failed);
    return State::failed;
  }
  states_.insert(url, State::loading);
  ++fetches_;
  QPointer<ImageCache> self(this);
  const QUrl parsed(url.trimmed());
  const QString scheme = parsed.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    if (!network_) network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(parsed);
    request.setTransferTimeout(30000);
    QNetworkReply* reply = network_->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
      if (received > kMaxDownloadBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
      reply->deleteLater();
      if (reply->error() != QNetworkReply::NoError) return finish(url, {});
      const QByteArray bytes = reply->readAll();
      auto* watcher = new QFutureWatcher<QImage>(this);
      connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, url] {
        finish(url, watcher->result());
        watcher->deleteLater();
      });
      watcher->setFuture(QtConcurrent::run([bytes] {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        return imageDecode(&buffer);
      }));
    });
    return State::loading;
  }
  const QString path = imageLocalPath(url.trimmed());
  auto* watcher = new QFutureWatcher<QImage>(this);
  connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, url] {
    finish(url, watcher->result());
    watcher->deleteLater();
  });
  watcher->setFuture(QtConcurrent::run([path] {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QImage();
    return imageDecode(&file);
  }));
  return State::loading;
}

QImage ImageCache::image(const QString& url) const { return images_.value(url); }

void ImageCache::finish(const QString& url, const QImage& image) {
  states_.insert(url, image.isNull() ? State::failed : State::ready);
  if (!image.isNull()) images_.insert(url, image);
  emit imageChanged(url);
}

namespace {

// Keeps its size whether or not the image has arrived, so an arriving frame
// repaints the line without moving the text.
class ImageInlineView final : public InlineView {
 public:
  ImageInlineView(QString url, QSizeF size, std::shared_ptr<ImageCache> cache)
      : url_(std::move(url)), size_(size), cache_(std::move(cache)) {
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
      const double scale = natural.width() > width ? width / natural.width() : 1.0;
      size_ = QSizeF(width, natural.height() * scale);
      break;
    }
  }
  if (tint || before != state_ || old != size_) return QRectF(QPointF(0, 0), size_).united(QRectF(QPointF(0, 0), old));
  return {};
}

void ImageComponent::paint(QPainter& painter, const QPointF& origin) const {
  painter.save();
  painter.setOpacity(painter.opacity() * opacity_);
  if (state_ == ImageCache::State::ready) {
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
    const QRectF textBox(box.left() + 48, box.top(), std::max(0.0, box.width() - 60), box.height());
    // The address as plain text, elided: never interpreted as markup.
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     QFontMetricsF(plain).elidedText(url_, Qt::ElideMiddle, textBox.width()));
  }
  painter.restore();
  paintTint(painter, origin);
}

}  // namespace tellwick::editor
