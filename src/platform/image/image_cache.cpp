/*
 * Decides whether an image address may be loaded, loads it in the background and remembers the
 * outcome by address. A request looks in the state table first, then checks the source, marks the
 * address as loading and takes one of two paths: a download followed by decoding, or a file read
 * and decoded in one task. Both paths end in finish, which records the result and emits
 * imageChanged on the cache's own thread. The pool tasks work on captured copies and never touch
 * the tables, which therefore need no lock.
 */
#include "platform/image/image_cache.h"

#include "platform/net/network_access.h"
#include "platform/paths/app_paths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace tellwick {

namespace {

// Gives the empty text for an address that is no local path. "qrc:/a.png" becomes ":/a.png", the
// form QFile opens. A Windows path such as "C:/a.png" parses as a URL with scheme "c", so the
// absolute-path test is what keeps it a path.
QString imageLocalPath(const QString& url) {
  if (url.startsWith(QLatin1String("qrc:/"), Qt::CaseInsensitive)) return url.mid(3);
  if (url.startsWith(QLatin1String(":/"))) return url;
  if (url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) return QUrl(url).toLocalFile();
  if (QUrl(url).scheme().isEmpty() || QDir::isAbsolutePath(url)) return url;
  return {};
}

// Applies the orientation stored in the image. A failed decode gives a null image, which finish
// records as failed.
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
  // Links and ".." are resolved before comparing, so the file's real location counts. A missing
  // file has no canonical path and is refused.
  const QString canonical = QFileInfo(path).canonicalFilePath();
  if (canonical.isEmpty()) return false;
  for (const QString& folder : dataFolders) {
    const QString root = QFileInfo(folder).canonicalFilePath();
    // The added slash keeps a sibling out: root "/data/app" must not match "/data/app2/x.png".
    if (!root.isEmpty() && canonical.startsWith(root + QLatin1Char('/'))) return true;
  }
  return false;
}

QStringList sharedImageFolders() {
  return QStringList{applicationSupportDir(), documentsDir() + QStringLiteral("/avatars")};
}

const std::shared_ptr<ImageCache>& sharedImageCache() {
  static const std::shared_ptr<ImageCache> cache = std::make_shared<ImageCache>(sharedImageFolders());
  return cache;
}

ImageCache::ImageCache(QStringList dataFolders, QObject* parent) : QObject(parent), dataFolders_(std::move(dataFolders)) {}
ImageCache::~ImageCache() = default;

ImageCache::State ImageCache::request(const QString& url) {
  // Failures are answered from here too, so a failed address is not tried again.
  const auto it = states_.constFind(url);
  if (it != states_.constEnd()) return *it;
  if (!isImageSourceAllowed(url, dataFolders_)) {
    states_.insert(url, State::failed);
    return State::failed;
  }
  // Recorded before the work starts, so a second request for the same address meanwhile does not
  // start another load.
  states_.insert(url, State::loading);
  ++fetches_;
  QPointer<ImageCache> self(this);
  const QUrl parsed(url.trimmed());
  const QString scheme = parsed.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    if (!network_) network_ = makeNetworkAccessManager(this);
    QNetworkRequest request(parsed);
    request.setTransferTimeout(30000);
    QNetworkReply* reply = network_->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
      // Aborting makes the reply finish with an error, so an oversized download ends as failed
      // through the handler below.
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
      // The task holds its own reference to the bytes, as the reply may be deleted before decoding
      // ends.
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
  // Connected before setFuture, so that a task that ends at once is not missed.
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
  // State and image are both stored before the signal, so a slot that calls request or image sees
  // the final result.
  states_.insert(url, image.isNull() ? State::failed : State::ready);
  if (!image.isNull()) images_.insert(url, image);
  emit imageChanged(url);
}

}  // namespace tellwick
