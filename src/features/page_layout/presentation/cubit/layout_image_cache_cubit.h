#pragma once

// The layout editor's image bytes by asset id, for the canvas, the PDF and
// the proof. Files are read in a worker; at most 50 images are kept (the
// oldest loaded go first); an id that failed is tried again next time.

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/page_layout/domain/entities/layout_element.h"
#include "platform/result/result.h"
#include "platform/state/cubit.h"

namespace tellwick::page_layout {

inline constexpr int kLayoutImageCacheLimit = 50;

struct LayoutImageCacheState {
  QHash<QString, QByteArray> imageCache;
  QStringList insertionOrder;  // the cache's ids, oldest first
  QSet<QString> loadingAssetIds;

  friend bool operator==(const LayoutImageCacheState&, const LayoutImageCacheState&) = default;
};

// The stored file of an asset: its path, none when there is no such asset or
// file, or the reason the lookup failed.
using LayoutAssetFile = std::function<Result<std::optional<QString>, QString>(const QString& assetId)>;

class LayoutImageCacheCubit final : public Cubit<LayoutImageCacheState> {
 public:
  explicit LayoutImageCacheCubit(LayoutAssetFile assetFile);
  ~LayoutImageCacheCubit() override;

  // Starts a load for each image frame's "imageAssetId"; does not wait.
  void ensureImagesLoaded(const std::vector<LayoutElement>& elements);
  // Calls `done` (if given) when the load has ended, whatever its outcome.
  void loadImageForAsset(const QString& assetId, std::function<void()> done = {});

 private:
  void finish(const QString& assetId, std::optional<QByteArray> bytes);
  void onClose() override { alive_.reset(); }

  LayoutAssetFile assetFile_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tellwick::page_layout
