#pragma once

// Images of image nodes, loaded once per address off the UI thread and
// shared by every component that shows them. Only http(s) addresses and
// files inside the application's own data folders are loaded; UNC paths,
// other file locations and other schemes are refused and show the failure
// box, as a failed, slow-to-fail, oversized or undecodable image does.

#include "brava_editor/presentation/box_components.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <memory>

class QNetworkAccessManager;

namespace tellwick::editor {

// Whether an image address may be loaded at all (see above). The
// application's own compiled-in resources (":/..." or "qrc:/...") are allowed.
bool isImageSourceAllowed(const QString& url, const QStringList& dataFolders);

class ImageCache : public QObject {
  Q_OBJECT
 public:
  enum class State { loading, ready, failed };
  static constexpr qint64 kMaxDownloadBytes = 20 * 1024 * 1024;

  explicit ImageCache(QStringList dataFolders, QObject* parent = nullptr);
  ~ImageCache() override;

  // Starts loading on the first request; later requests answer what is known.
  State request(const QString& url);
  QImage image(const QString& url) const;
  int fetchCount() const { return fetches_; }

 signals:
  void imageChanged(const QString& url);

 private:
  void finish(const QString& url, const QImage& image);

  QStringList dataFolders_;
  QHash<QString, State> states_;
  QHash<QString, QImage> images_;
  QNetworkAccessManager* network_ = nullptr;
  int fetches_ = 0;
};

// The application's cache: http(s) and files inside its support folder.
// Made on first use; lives on the UI thread until the application ends.
const std::shared_ptr<ImageCache>& sharedImageCache();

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
