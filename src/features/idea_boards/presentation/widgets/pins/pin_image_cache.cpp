/*
 * Decodes pin pictures in the background and keeps the results by source and size. A request first
 * looks among stored and running decodes; if the key is new, a worker thread decodes it, and the
 * finished handler stores the result and emits imageReady, after which image() can return it.
 * Base64 texts also have a small cache of their raw bytes, so another size of the same picture
 * skips that step. Both caches keep their oldest use at the front and evict from there.
 */
#include "features/idea_boards/presentation/widgets/pins/pin_image_cache.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>

#include "platform/image/image_cache.h"

namespace tellwick::idea_boards {

// Rounds up to a multiple of 64, so that nearby zoom steps share one cached decode: 200 and 240
// both give 256. The clamp comes first to bound the sum.
int quantizeDecodeDimension(int v) {
  v = std::clamp(v, 32, 4096);
  v = ((v + 63) / 64) * 64;
  return std::clamp(v, 32, 4096);
}

QSize targetDecodeSize(double width, double height, double scale, double devicePixelRatio) {
  const double ratio = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  // NaN is tested apart because std::clamp would pass it through; an infinite scale simply ends at
  // 8.
  const double zoom = std::isnan(scale) ? 1.0 : std::clamp(scale, 0.1, 8.0);
  auto side = [&](double shown) {
    const double pixels = std::ceil(shown * zoom * ratio);
    // Limited before the conversion, as turning a double outside int's range into an int is
    // undefined.
    return quantizeDecodeDimension(std::isfinite(pixels) ? int(std::clamp(pixels, 0.0, 1e6)) : 4096);
  };
  return QSize(side(width), side(height));
}

bool hasImageSignature(const QByteArray& head) {
  // RIFF also holds sound and video, so bytes 8 to 11 must name WEBP as well. At least 12 bytes
  // are needed to recognise that format.
  return head.startsWith("\x89PNG\r\n\x1a\n") || head.startsWith("\xff\xd8\xff") || head.startsWith("GIF87a") ||
         head.startsWith("GIF89a") || (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") || head.startsWith("BM");
}

QImage decodeImageAtSize(const QByteArray& bytes, QSize size) {
  if (bytes.isEmpty() || !size.isValid() || size.isEmpty()) return {};
  // A JPEG without its end marker was cut short: the reader would fill the rest grey.
  if (bytes.startsWith("\xff\xd8\xff") && !bytes.trimmed().endsWith("\xff\xd9")) return {};
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  // The size comes from the picture's header, so one that declares too large a side is refused
  // before its pixels are read.
  const QSize declared = reader.size();
  if (!declared.isValid() || declared.width() > kMaxImageSide || declared.height() > kMaxImageSide) return {};
  // Lets formats that can do so scale while reading, which avoids holding the full picture. The
  // others come out at full size and are scaled afterwards.
  if (reader.supportsOption(QImageIOHandler::ScaledSize)) reader.setScaledSize(size);
  QImage image = reader.read();
  if (image.isNull()) return {};
  if (image.size() != size) image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image;
}

// Network and web paths are turned down before the file system is touched. What the shared folders
// allow passes at once; any other path must be an absolute, regular file within the size limit
// that starts like a picture.
bool isPinImagePathReadable(const QString& path) {
  const QString trimmed = path.trimmed();
  if (trimmed.startsWith(QLatin1String("\\\\")) || trimmed.startsWith(QLatin1String("//"))) return false;
  if (trimmed.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
      trimmed.startsWith(QLatin1String("https:"), Qt::CaseInsensitive))
    return false;  // pins show pictures stored with them, never fetched ones
  if (isImageSourceAllowed(trimmed, sharedImageFolders())) return true;
  const QFileInfo info(trimmed);
  if (!info.isAbsolute() || !info.isFile() || info.isSymLink() || info.size() > kMaxLegacyImageFileBytes) return false;
  QFile file(trimmed);
  if (!file.open(QIODevice::ReadOnly)) return false;
  return hasImageSignature(file.read(16));
}

namespace {

QImage decodeFileAtSize(const QString& path, QSize size) {
  if (!isPinImagePathReadable(path)) return {};
  QFile file(path.trimmed().startsWith(QLatin1String("file:")) ? QUrl(path.trimmed()).toLocalFile() : path.trimmed());
  // Checks the size again because paths accepted through the shared folders skipped that test.
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxLegacyImageFileBytes) return {};
  return decodeImageAtSize(file.readAll(), size);
}

}  // namespace

std::optional<QByteArray> PinImageCache::decodedBytesFor(const QString& base64) {
  if (auto found = textIndex_.find(base64); found != textIndex_.end()) {
    // Moves the entry to the newest end. splice keeps list iterators valid, so the index needs no
    // update.
    texts_.splice(texts_.end(), texts_, found->second);
    return found->second->second;
  }
  if (base64.size() > kMaxImageBase64Chars) return std::nullopt;
  ++base64Decodes_;
  auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // A refused text is not remembered, so asking again decodes it again.
  if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
  texts_.emplace_back(base64, *decoded);
  textIndex_.emplace(base64, std::prev(texts_.end()));
  while (texts_.size() > kMaxTexts) {
    // The index entry goes first, while the front element that holds its key still exists.
    textIndex_.erase(texts_.front().first);
    texts_.pop_front();
  }
  return *decoded;
}

PinImageCache::State PinImageCache::answer(const Key& key) {
  auto found = sizedIndex_.find(key);
  if (found != sizedIndex_.end()) {
    sized_.splice(sized_.end(), sized_, found->second);
    return found->second->failed ? State::failed : State::ready;
  }
  return pending_.count({key.source, {key.width, key.height}}) ? State::loading : State::failed;
}

PinImageCache::State PinImageCache::requestBase64(const QString& base64, QSize size) {
  const Key key{base64, size.width(), size.height()};
  // A key that is stored or running is answered from there, so the same decode is not started
  // twice.
  if (sizedIndex_.count(key) || pending_.count({base64, {key.width, key.height}})) return answer(key);
  const auto bytes = decodedBytesFor(base64);
  if (!bytes) return State::failed;  // nothing is cached for a text that does not decode
  start(key, [bytes = *bytes, size] { return decodeImageAtSize(bytes, size); });
  return State::loading;
}

PinImageCache::State PinImageCache::requestFile(const QString& path, QSize size) {
  // The prefix keeps paths apart from base64 texts in the shared index; a colon is not a base64
  // character.
  const Key key{QStringLiteral("file:") + path, size.width(), size.height()};
  if (sizedIndex_.count(key) || pending_.count({key.source, {key.width, key.height}})) return answer(key);
  start(key, [path, size] { return decodeFileAtSize(path, size); });
  return State::loading;
}

// A null image means either failed or not held. Looking here does not mark the entry as used; the
// request methods do that.
QImage PinImageCache::image(const QString& source, QSize size) const {
  auto found = sizedIndex_.find(Key{source, size.width(), size.height()});
  if (found != sizedIndex_.end()) return found->second->image;
  found = sizedIndex_.find(Key{QStringLiteral("file:") + source, size.width(), size.height()});
  return found != sizedIndex_.end() ? found->second->image : QImage();
}

void PinImageCache::start(const Key& key, std::function<QImage()> work) {
  pending_.insert({key.source, {key.width, key.height}});
  auto* watcher = new QFutureWatcher<QImage>(this);
  // With this object as context the handler runs on its thread, so the containers need no lock.
  // The result is stored before the signal, so a slot that asks again gets an answer and starts no
  // new decode.
  connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key] {
    watcher->deleteLater();
    pending_.erase({key.source, {key.width, key.height}});
    store(key, watcher->result());
    emit imageReady(key.source.startsWith(QLatin1String("file:")) ? key.source.mid(5) : key.source,
                    QSize(key.width, key.height));
  });
  // Set after the connection, so that a decode that finishes at once is not missed.
  watcher->setFuture(QtConcurrent::run(std::move(work)));
}

void PinImageCache::store(const Key& key, QImage image) {
  const std::size_t bytes = std::size_t(image.sizeInBytes());
  // A null image is stored too, marked failed and counting no bytes, so a broken picture is not
  // decoded again until its entry is evicted.
  sized_.push_back(Sized{key, image, image.isNull()});
  sizedIndex_[key] = std::prev(sized_.end());
  pixelBytes_ += bytes;
  // Evicts by count and by bytes, but a single picture above the byte limit stays; otherwise it
  // would be gone before anyone could fetch it.
  while (sized_.size() > kMaxSized || (pixelBytes_ > kMaxDecodedImageBytes && sized_.size() > 1)) {
    pixelBytes_ -= std::size_t(sized_.front().image.sizeInBytes());
    sizedIndex_.erase(sized_.front().key);
    sized_.pop_front();
  }
}

// The first call creates the cache, and the calling thread becomes the one on which finished
// decodes are stored and announced.
PinImageCache& pinImageCache() {
  static PinImageCache* cache = new PinImageCache;  // lives until the process ends
  return *cache;
}

}  // namespace tellwick::idea_boards
