#pragma once

// A character's avatar: a circle in the role's colour showing the avatar
// image cover-cropped, or the upper-cased first grapheme of the name in white
// ("?" for an empty name). Images come only through an ImageCache, so a path
// that cache refuses (a network share, a file outside the data folders) or
// fails to load shows the initial; nothing is read on the UI thread.

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>

#include "features/characters/domain/entities/character_entity.h"

class QPainter;

namespace tellwick {
class ImageCache;
}

namespace tellwick::characters {

// Blue, red, green, orange and grey, in the role order.
QColor characterRoleColor(CharacterRole role);
// The first grapheme of the name (after leading white space) in upper case; "?" when there is none.
QString characterInitial(const QString& name);

// Cover-cropped circles of avatar images, scaled once per path and diameter.
class AvatarImages {
 public:
  // Unset: the application's shared cache.
  explicit AvatarImages(std::shared_ptr<ImageCache> cache = {});

  ImageCache& cache() const { return *cache_; }
  // The circle for the path, or a null pixmap while it loads or when it
  // cannot be shown; a load that finishes is told through the cache.
  QPixmap circle(const QString& path, int diameter, qreal devicePixelRatio);
  // Forget the scaled copies of a path (its image changed).
  void forget(const QString& path);

 private:
  std::shared_ptr<ImageCache> cache_;
  QHash<QString, QPixmap> scaled_;
};

// Paints the avatar into `circle` (a square).
void paintCharacterAvatar(QPainter& painter, const QRectF& circle, CharacterRole role, const QString& initial,
                          const QPixmap& image);

// The avatar as one painted widget.
class CharacterAvatar : public QWidget {
  Q_OBJECT

 public:
  CharacterAvatar(std::shared_ptr<AvatarImages> images, int diameter, QWidget* parent = nullptr);

  void setCharacter(const CharacterEntity& character);
  QString initial() const { return initial_; }
  bool showsImage() const;

  QSize sizeHint() const override { return {diameter_, diameter_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<AvatarImages> images_;
  int diameter_;
  CharacterRole role_ = CharacterRole::supporting;
  QString initial_ = QStringLiteral("?");
  QString path_;
};

}  // namespace tellwick::characters
