/*
 * Draws a character's avatar, as a picture cut to a circle or as an initial on the role's colour.
 * CharacterAvatar copies role, initial and path out of the character, and each paint asks
 * AvatarImages::circle for a pixmap; a null one makes paintCharacterAvatar draw the initial. When
 * the cache reports a change for that path the widget repaints and so asks again. Scaled circles
 * stay in a hash until forget drops them, and a stored circle is returned without consulting the
 * cache.
 */
#include "features/characters/presentation/widgets/character_avatar.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include "platform/image/image_cache.h"

namespace tellwick::characters {

QColor characterRoleColor(CharacterRole role) {
  switch (role) {
    case CharacterRole::protagonist: return QColor(0x21, 0x96, 0xF3);
    case CharacterRole::antagonist: return QColor(0xF4, 0x43, 0x36);
    case CharacterRole::supporting: return QColor(0x4C, 0xAF, 0x50);
    case CharacterRole::minor: return QColor(0xFF, 0x98, 0x00);
    case CharacterRole::mentioned: return QColor(0x9E, 0x9E, 0x9E);
  }
  // Reached only by a value outside the listed roles, which gets the same green as supporting.
  return QColor(0x4C, 0xAF, 0x50);
}

QString characterInitial(const QString& name) {
  qsizetype start = 0;
  while (start < name.size() && name.at(start).isSpace()) ++start;
  if (start == name.size()) return QStringLiteral("?");
  // A whole grapheme: an emoji sequence or a letter with its marks stays one.
  const QString rest = name.mid(start, 64);
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, rest);
  const qsizetype end = graphemes.toNextBoundary();
  // No boundary gives -1, and then one code unit is taken. Upper-casing can lengthen the text: "ß"
  // becomes "SS".
  return rest.left(end > 0 ? end : 1).toUpper();
}

AvatarImages::AvatarImages(std::shared_ptr<ImageCache> cache)
    : cache_(cache ? std::move(cache) : sharedImageCache()) {}

QPixmap AvatarImages::circle(const QString& path, int diameter, qreal devicePixelRatio) {
  if (path.isEmpty()) return {};
  // For a.png at diameter 40 and ratio 2 the key is a.png, a newline, then 40@2. The newline lets
  // forget match one path without also matching a longer path that begins with it.
  const QString key = path + QLatin1Char('\n') + QString::number(diameter) + QLatin1Char('@') +
                      QString::number(devicePixelRatio);
  if (const auto found = scaled_.constFind(key); found != scaled_.constEnd()) return *found;
  // A null result is not stored, so the next paint asks the cache again.
  if (cache_->request(path) != ImageCache::State::ready) return {};
  const QImage source = cache_->image(path);
  const int pixels = qMax(1, qRound(diameter * devicePixelRatio));
  // Cover: the shorter side fills the circle, the longer one is cut evenly.
  const QImage cover = source.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  // A 400x200 picture for diameter 40 at ratio 2 is scaled to 160x80, and the 80x80 square is cut
  // from x 40, y 0.
  const QImage square = cover.copy((cover.width() - pixels) / 2, (cover.height() - pixels) / 2, pixels, pixels);
  QPixmap out(pixels, pixels);
  out.fill(Qt::transparent);
  {
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, pixels, pixels));
    painter.setClipPath(clip);
    painter.drawImage(0, 0, square);
  }
  // Set after painting, because a painter on a pixmap with ratio 2 would treat the coordinates
  // above as logical ones and draw at double size.
  out.setDevicePixelRatio(devicePixelRatio);
  scaled_.insert(key, out);
  return out;
}

void AvatarImages::forget(const QString& path) {
  const QString prefix = path + QLatin1Char('\n');
  for (auto it = scaled_.begin(); it != scaled_.end();) {
    it = it.key().startsWith(prefix) ? scaled_.erase(it) : std::next(it);
  }
}

void paintCharacterAvatar(QPainter& painter, const QRectF& circle, CharacterRole role, const QString& initial,
                          const QPixmap& image) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(characterRoleColor(role));
  painter.drawEllipse(circle);
  if (!image.isNull()) {
    // Drawn at the pixmap's own logical size, so it must have been made for this circle's
    // diameter. The role's disc beneath shows through transparent parts.
    painter.drawPixmap(circle.topLeft(), image);
  } else {
    QFont font = painter.font();
    // A circle 40 high gets a 17 pixel letter; one 16 high would get 7 and is raised to 8.
    font.setPixelSize(qMax(8, qRound(circle.height() * 0.42)));
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(circle, Qt::AlignCenter | Qt::TextSingleLine, initial);
  }
  painter.restore();
}

CharacterAvatar::CharacterAvatar(std::shared_ptr<AvatarImages> images, int diameter, QWidget* parent)
    : QWidget(parent), images_(std::move(images)), diameter_(diameter) {
  setFixedSize(diameter_, diameter_);
  connect(&images_->cache(), &ImageCache::imageChanged, this, [this](const QString& url) {
    if (url == path_) update();
  });
}

void CharacterAvatar::setCharacter(const CharacterEntity& character) {
  role_ = character.role;
  initial_ = characterInitial(QString::fromStdString(character.name));
  path_ = character.avatarPath ? QString::fromStdString(*character.avatarPath) : QString();
  update();
}

// Makes the same call as painting, so asking also requests the image and may store a scaled
// circle.
bool CharacterAvatar::showsImage() const { return !images_->circle(path_, diameter_, devicePixelRatioF()).isNull(); }

void CharacterAvatar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintCharacterAvatar(painter, QRectF(0, 0, diameter_, diameter_), role_, initial_,
                       images_->circle(path_, diameter_, devicePixelRatioF()));
}

}  // namespace tellwick::characters
