#pragma once

// A character's photo on its profile: the square tile (the image through the
// shared image cache, else a person icon), the sheet that picks or removes
// it, and the store that turns a picked image into the avatars folder's
// "<name>_<milliseconds>.jpg" (at most 512 × 512, JPEG quality 85).

#include <QAbstractButton>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "platform/result/result.h"

namespace tellwick {
class ImageCache;
struct ThemeData;
}  // namespace tellwick

namespace tellwick::characters {

// The id when it is a UUID text or at most 64 of A–Z, a–z, 0–9, "-" and "_";
// else a fresh UUID, so an id from elsewhere never shapes a path.
QString avatarFileStem(const QString& characterId);

// One frame of the default camera as a temporary image file; an error
// without a camera or when it gives no frame within 10 seconds.
Result<std::optional<QString>, QString> captureCameraFrame(QWidget* context);

// Reads `source` under an allocation limit and writes the scaled JPEG into
// `avatarsFolder` (made when missing); the written file's path, or the reason.
Result<QString, QString> storeAvatarImage(const QString& source, const QString& avatarsFolder,
                                          const QString& characterId);

struct AvatarPicking {
  // Unset: the application's shared cache.
  std::shared_ptr<ImageCache> images;
  // Unset: the documents folder's "avatars".
  QString avatarsFolder;
  // The image file the writer chose, none when cancelled. Unset: a file dialog for images.
  std::function<std::optional<QString>(QWidget* context)> chooseFromGallery;
  // A captured frame as an image file, none when cancelled; an error when no camera answers.
  // Unset: one frame from the default camera (Qt Multimedia).
  std::function<Result<std::optional<QString>, QString>(QWidget* context)> takePhoto;
};

class AvatarTile : public QAbstractButton {
  Q_OBJECT

 public:
  AvatarTile(std::shared_ptr<ImageCache> images, QWidget* parent = nullptr);

  void setPath(const QString& path);
  bool showsImage() const;
  QSize sizeHint() const override { return {100, 100}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<ImageCache> images_;
  QString path_;
};

enum class AvatarChoice { gallery, camera, remove };

// The bottom sheet; "Remove Photo" only when `hasPath`. `chosen` runs with the choice.
void showAvatarSheet(QWidget* context, bool hasPath, const ThemeData& theme, std::function<void(AvatarChoice)> chosen);

}  // namespace tellwick::characters
