/*
 * Builds the one-line text form of an asset, leaving out its local path.
 */
#include "features/assets/domain/project_asset.h"

namespace tellwick::assets {

std::string ProjectAsset::toString() const {
  return "ProjectAsset(id: " + id + ", fileName: " + fileName + ", assetType: " + assetType + ", project: " +
         projectId + ")";
}

}  // namespace tellwick::assets
