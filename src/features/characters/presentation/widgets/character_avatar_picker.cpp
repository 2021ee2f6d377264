/*
 * Brings in a photo for a character, stores it as a small JPEG and shows it on a clickable tile.
 * showAvatarSheet reports which source was picked; captureCameraFrame leaves a PNG in the
 * temporary folder, and storeAvatarImage takes the path of such a file, decodes it, shrinks it and
 * returns the path of its own copy. AvatarTile shows a path through the shared or given ImageCache
 * and repaints when the cache reports a change for it. Capture and storing report failure as text
 * in their Result.
 */
#include "features/characters/presentation/widgets/character_avatar_picker.h"

#include <QCamera>
#include <QDateTime>
#include <QEventLoop>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QTimer>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>
#include <QVBoxLayout>

#include "core/theme/theme_data.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/modal_layer.h"
#include "platform/image/image_cache.h"
#include "platform/paths/app_paths.h"

namespace tellwick::characters {

namespace {

// Far above any photo's needs, far below what a hostile header asks for.
constexpr int kAvatarAllocationLimitMb = 256;
// Longest side of a stored avatar in pixels; smaller pictures keep their size.
constexpr int kAvatarMaxSide = 512;

}  // namespace

// Written to a temporary PNG for the store to read like any picked file.
Result<std::optional<QString>, QString> captureCameraFrame(QWidget*) {
  if (QMediaDevices::videoInputs().isEmpty()) return fail(QStringLiteral("no camera"));
  QCamera camera(QMediaDevices::defaultVideoInput());
  QImageCapture capture;
  QMediaCaptureSession session;
  session.setCamera(&camera);
  session.setImageCapture(&capture);
  // The local loop makes the capture look synchronous to the caller, yet other events are still
  // handled during the wait, so other code can run before this function returns.
  QEventLoop loop;
  QImage frame;
  QString error;
  QObject::connect(&capture, &QImageCapture::imageCaptured, &loop, [&](int, const QImage& image) {
    frame = image;
    loop.quit();
  });
  QObject::connect(&capture, &QImageCapture::errorOccurred, &loop,
                   [&](int, QImageCapture::Error, const QString& message) {
                     error = message;
                     loop.quit();
                   });
  QObject::connect(&camera, &QCamera::errorOccurred, &loop, [&](QCamera::Error, const QString& message) {
    error = message;
    loop.quit();
  });
  // Readiness arrives some time after the camera starts, so the shot is taken from this signal.
  QObject::connect(&capture, &QImageCapture::readyForCaptureChanged, &loop, [&](bool ready) {
    if (ready) capture.capture();
  });
  // The loop is the timer's context, so once the function has returned the timer can no longer
  // reach these locals.
  QTimer::singleShot(10000, &loop, [&] {
    error = QStringLiteral("the camera did not answer");
    loop.quit();
  });
  camera.start();
  // Covers a capture that is ready already, for which no further change would be signalled.
  if (capture.isReadyForCapture()) capture.capture();
  loop.exec();
  camera.stop();
  // The frame alone decides success; an error text matters only when no frame arrived.
  if (frame.isNull()) return fail(error.isEmpty() ? QStringLiteral("no frame") : error);
  // A random name keeps captures apart. The file stays after the return, for the caller to read.
  const QString file = QDir(QDir::tempPath()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".png");
  if (!frame.save(file, "PNG")) return fail(QStringLiteral("the frame could not be kept"));
  return std::optional<QString>(file);
}

// Makes the first part of the file name from the id. An id such as hero_1 is kept; a/b, an empty
// id or a plain one of 65 characters is replaced by a random UUID, so such a name cannot be traced
// back to its character.
QString avatarFileStem(const QString& characterId) {
  static const QRegularExpression kPlainId(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
  if (isUuidText(characterId) || kPlainId.match(characterId).hasMatch()) return characterId;
  return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Decodes and re-encodes the picture instead of copying the file. Decoding comes before anything
// is created, so an unreadable source leaves no folder or file behind.
Result<QString, QString> storeAvatarImage(const QString& source, const QString& avatarsFolder,
                                          const QString& characterId) {
  QImageReader reader(source);
  reader.setAllocationLimit(kAvatarAllocationLimitMb);
  // Applies the orientation stored in the photo to its pixels, since only the pixels are written
  // to the new file.
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) return fail(reader.errorString());
  if (image.width() > kAvatarMaxSide || image.height() > kAvatarMaxSide) {
    // Keeps the proportions: 2048x1024 becomes 512x256.
    image = image.scaled(kAvatarMaxSide, kAvatarMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  if (!QDir().mkpath(avatarsFolder)) return fail(QStringLiteral("cannot make the avatars folder"));
  // The milliseconds give a later photo of the same character a new path, so caches keyed by path
  // do not answer with the earlier picture.
  const QString name =
      avatarFileStem(characterId) + QLatin1Char('_') + QString::number(QDateTime::currentMSecsSinceEpoch()) +
      QStringLiteral(".jpg");
  auto target = safeChildPath(avatarsFolder, name);
  if (!target) return fail(QStringLiteral("unsafe avatar name"));
  // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write leaves
  // no half-written avatar under the final name.
  QSaveFile file(target.value());
  if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
  QImageWriter writer(&file, "jpg");
  writer.setQuality(85);
  // JPEG has no alpha channel, so the pixels are converted to an opaque format first.
  if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
    file.cancelWriting();
    return fail(writer.errorString());
  }
  // Write errors can surface as late as this, so the path is returned only after the commit
  // succeeds.
  if (!file.commit()) return fail(file.errorString());
  return target.value();
}

AvatarTile::AvatarTile(std::shared_ptr<ImageCache> images, QWidget* parent)
    : QAbstractButton(parent), images_(images ? std::move(images) : sharedImageCache()) {
  setObjectName(QStringLiteral("avatarTile"));
  setAccessibleName(QStringLiteral("Change photo"));
  setCursor(Qt::PointingHandCursor);
  setFixedSize(100, 100);
  connect(images_.get(), &ImageCache::imageChanged, this, [this](const QString& url) {
    if (url == path_) update();
  });
}

void AvatarTile::setPath(const QString& path) {
  path_ = path;
  // Asks for the image now instead of waiting for the first paint.
  if (!path_.isEmpty()) images_->request(path_);
  update();
}

// The empty path is ruled out before the cache is asked, and the image is read only once it is
// ready. paintEvent relies on this before scaling, so each paint also repeats the request.
bool AvatarTile::showsImage() const {
  return !path_.isEmpty() && images_->request(path_) == ImageCache::State::ready && !images_->image(path_).isNull();
}

void AvatarTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 12, 12);
  painter.setClipPath(clip);
  painter.fillRect(rect(), palette().color(QPalette::AlternateBase));
  if (showsImage()) {
    const QImage image = images_->image(path_);
    const QImage cover = image.scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                                      Qt::SmoothTransformation);
    // The cut is in device pixels. At ratio 2 the tile needs 200x200; a 512x256 picture is scaled
    // to 400x200 and cut from x 100, y 0, then drawn into the 100x100 logical tile.
    const QRect cut((cover.width() - width() * devicePixelRatioF()) / 2,
                    (cover.height() - height() * devicePixelRatioF()) / 2, width() * devicePixelRatioF(),
                    height() * devicePixelRatioF());
    painter.drawImage(QRectF(rect()), cover, cut);
  } else {
    const QColor ink = palette().color(QPalette::PlaceholderText);
    formIcon(QStringLiteral("person"), ink, 48).paint(&painter, QRect(26, 26, 48, 48));
  }
  painter.setClipping(false);
  // The camera badge.
  const QRectF badge(width() - 30, height() - 30, 26, 26);
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette().color(QPalette::Highlight));
  painter.drawEllipse(badge);
  formIcon(QStringLiteral("camera_alt"), palette().color(QPalette::HighlightedText), 16)
      .paint(&painter, badge.adjusted(5, 5, -5, -5).toRect());
}

// The choice arrives through the callback, not as a return value. The remove entry is added only
// when there is a photo to remove.
void showAvatarSheet(QWidget* context, bool hasPath, const ThemeData& theme, std::function<void(AvatarChoice)> chosen) {
  auto* layer = new ModalLayer(context, nullptr, ModalLayer::Placement::bottom, theme);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("avatarSheet"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(8, 8, 8, 8);
  const auto add = [&](const QString& text, const QString& icon, AvatarChoice choice, bool danger) {
    const QColor ink = danger ? theme.colorScheme.error : theme.colorScheme.onSurface;
    auto* button = new QPushButton(formIcon(icon, ink, 24), text, content);
    button->setFlat(true);
    button->setMinimumHeight(48);
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 0 16px; color: %1; border: none; }")
                              .arg(ink.name()));
    // Layer, callback and choice are captured by value because a click can come after this
    // function's locals are gone. The layer is finished first, so the callback can open its own
    // dialog after the sheet has been dismissed.
    QObject::connect(button, &QPushButton::clicked, layer, [layer, chosen, choice] {
      layer->finish();
      if (chosen) chosen(choice);
    });
    column->addWidget(button);
  };
  add(QStringLiteral("Choose from Gallery"), QStringLiteral("photo_library"), AvatarChoice::gallery, false);
  add(QStringLiteral("Take a Photo"), QStringLiteral("camera_alt"), AvatarChoice::camera, false);
  if (hasPath) add(QStringLiteral("Remove Photo"), QStringLiteral("delete"), AvatarChoice::remove, true);
  layer->setContent(content);
  layer->open();
}

}  // namespace tellwick::characters
