#pragma once

// Images loaded once per address off the UI thread and shared by everyone who
// shows them. Only http(s) addresses and files inside the application's own
// data folders are loaded; UNC paths, other file locations and other schemes
// are refused.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <memory>

class QNetworkAccessManager;

namespace tellwick {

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

// The folders the application's cache reads files from (see below).
QStringList sharedImageFolders();

// The application's cache: http(s), files inside its support folder and the
// characters' avatars (the "avatars" folder of the documents folder).
// Made on first use; lives on the UI thread until the application ends.
const std::shared_ptr<ImageCache>& sharedImageCache();

}  // namespace tellwick
