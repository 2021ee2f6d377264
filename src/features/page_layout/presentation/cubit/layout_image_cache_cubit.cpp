/*
 * Loads the bytes of placed images and publishes them through the cubit's state. A scan of the
 * elements asks for each image id; ids that are cached or already loading are skipped. The others
 * are marked as loading, resolved to a path by assetFile_ and read in a worker. The result comes
 * back to the application's thread, where finish unmarks the id and stores the bytes, if any.
 */
#include "features/page_layout/presentation/cubit/layout_image_cache_cubit.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include "platform/json/json.h"

namespace tellwick::page_layout {

LayoutImageCacheCubit::LayoutImageCacheCubit(LayoutAssetFile assetFile)
    : Cubit<LayoutImageCacheState>(LayoutImageCacheState{}), assetFile_(std::move(assetFile)) {}

// close() has to run here, since the base destructor could no longer reach this class's onClose.
LayoutImageCacheCubit::~LayoutImageCacheCubit() { close(); }

void LayoutImageCacheCubit::ensureImagesLoaded(const std::vector<LayoutElement>& elements) {
  for (const LayoutElement& e : elements) {
    if (e.type != LayoutElementType::imageFrame) continue;
    const Json style = e.styleMap();
    auto it = style.find("imageAssetId");
    if (it == style.end() || !it->is_string()) continue;
    loadImageForAsset(QString::fromStdString(it->get<std::string>()));
  }
}

void LayoutImageCacheCubit::loadImageForAsset(const QString& assetId, std::function<void()> done) {
  const LayoutImageCacheState& now = state();
  if (isClosed() || now.imageCache.contains(assetId) || now.loadingAssetIds.contains(assetId)) {
    if (done) done();
    return;
  }
  LayoutImageCacheState loading = now;
  loading.loadingAssetIds.insert(assetId);
  emitState(std::move(loading));

  auto file = assetFile_(assetId);
  if (!file || !*file || !QFileInfo::exists(**file)) {
    finish(assetId, std::nullopt);
    if (done) done();
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  // The worker gets its own copy of the path and touches no member of the cubit.
  QtConcurrent::run([path = **file]() -> std::optional<QByteArray> {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
  }).then(QCoreApplication::instance(), [this, alive, assetId, done](std::optional<QByteArray> bytes) {
    if (!alive.expired()) finish(assetId, std::move(bytes));
    if (done) done();
  });
}

void LayoutImageCacheCubit::finish(const QString& assetId, std::optional<QByteArray> bytes) {
  if (isClosed()) return;
  LayoutImageCacheState next = state();
  next.loadingAssetIds.remove(assetId);
  if (bytes) {
    next.imageCache.insert(assetId, std::move(*bytes));
    // Taking the id out first keeps it in the list once. With 50 images held, a new one makes 51,
    // so the loop drops the first.
    next.insertionOrder.removeAll(assetId);
    next.insertionOrder.append(assetId);
    while (next.insertionOrder.size() > kLayoutImageCacheLimit) next.imageCache.remove(next.insertionOrder.takeFirst());
  }
  emitState(std::move(next));
}

}  // namespace tellwick::page_layout
