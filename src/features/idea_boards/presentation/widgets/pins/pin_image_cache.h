#pragma once

// Pin pictures are outside input (stored or synced rows): they are decoded
// off the UI thread, at the size they are shown only, through a reader that
// refuses oversized or incomplete images. The caches stay on the UI thread.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <cstddef>
#include <list>
#include <optional>
#include <set>
#include <unordered_map>

namespace tellwick::idea_boards {

inline constexpr qsizetype kMaxImageBase64Chars = 16 * 1024 * 1024;
inline constexpr qint64 kMaxLegacyImageFileBytes = 50 * 1024 * 1024;
inline constexpr int kMaxImageSide = 16384;
inline constexpr std::size_t kMaxDecodedImageBytes = 64 * 1024 * 1024;

// 64, 128, ... 4096: decode sizes change only in steps of 64 pixels.
int quantizeDecodeDimension(int v);
// The pixel size a shown size decodes at: zoom clamped to [0.1, 8], a ratio
// that is not finite or not above 0 taken as 1.
QSize targetDecodeSize(double width, double height, double scale, double devicePixelRatio);

// The image decoded to exactly `size` (its aspect ratio not kept), or a null
// image for anything unreadable, incomplete or declared above 16,384 pixels.
QImage decodeImageAtSize(const QByteArray& bytes, QSize size);
// Whether the bytes start like a PNG, JPEG, GIF, WebP or BMP file.
bool hasImageSignature(const QByteArray& head);
// A stored path is read when the shared image rule allows it, or when it is an
// absolute path to a regular image file of at most 50 MB (pins of older
// versions stored the picked file's path). Never a network share.
bool isPinImagePathReadable(const QString& path);

// Process-wide: 64 decoded base64 texts and 192 sized images (at most 64 MB
// of pixels), least recently used first out. A miss starts a worker and
// answers none; `imageReady` follows once the picture is there.
class PinImageCache : public QObject {
  Q_OBJECT

 public:
  static constexpr std::size_t kMaxTexts = 64;
  static constexpr std::size_t kMaxSized = 192;

  enum class State { loading, ready, failed };

  // A base64 picture at `size`.
  State requestBase64(const QString& base64, QSize size);
  // A picture file at `size`.
  State requestFile(const QString& path, QSize size);
  QImage image(const QString& source, QSize size) const;

  int base64Decodes() const { return base64Decodes_; }
  std::size_t decodedBytes() const { return pixelBytes_; }
  std::size_t sizedCount() const { return sized_.size(); }

 signals:
  void imageReady(const QString& source, QSize size);

 private:
  struct Key {
    QString source;
    int width = 0;
    int height = 0;
    bool operator==(const Key&) const = default;
  };
  // A picture's text runs to megabytes: the hash reads its length and its
  // two ends only, so a look-up per pin and frame stays cheap (equal keys are
  // still compared whole).
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept {
      const QStringView s(key.source);
      constexpr qsizetype kEnd = 512;
      const std::size_t ends = s.size() <= 2 * kEnd ? qHash(s) : qHash(s.first(kEnd)) ^ (qHash(s.last(kEnd)) * 0x9E3779B9u);
      return ends ^ std::size_t(s.size()) * 1099511628211u ^ (std::size_t(key.width) * 31 + std::size_t(key.height));
    }
  };
  struct Sized {
    Key key;
    QImage image;
    bool failed = false;
  };
  std::optional<QByteArray> decodedBytesFor(const QString& base64);
  State answer(const Key& key);
  void start(const Key& key, std::function<QImage()> work);
  void store(const Key& key, QImage image);

  std::list<std::pair<QString, QByteArray>> texts_;  // oldest first
  std::unordered_map<QString, std::list<std::pair<QString, QByteArray>>::iterator> textIndex_;
  std::list<Sized> sized_;  // oldest first
  std::unordered_map<Key, std::list<Sized>::iterator, KeyHash> sizedIndex_;
  std::set<std::pair<QString, std::pair<int, int>>> pending_;
  std::size_t pixelBytes_ = 0;
  int base64Decodes_ = 0;
};

PinImageCache& pinImageCache();

}  // namespace tellwick::idea_boards
