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

class QNetworkAccessManager;

namespace tellwick::editor {

// Whether an image address may be loaded at all (see above).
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
