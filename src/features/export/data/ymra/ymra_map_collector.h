#pragma once

// The map index of a module ("maps/index.json") and the location images it
// names, in location order.

#include <string>
#include <utility>
#include <vector>

#include "features/export/data/ymra/ymra_id_utils.h"

namespace tellwick::exporting::ymra {

struct YmraMapResult {
  YmraFiles indexFiles;  // exactly "maps/index.json"
  YmraFiles images;      // archive path to the image's path on disk
};

class YmraMapCollector {
 public:
  // Every location with a primary image gets an index entry; two with the
  // same archive path keep both entries and the later image. Fails when a
  // location's module id cannot be made.
  static YmraResult<YmraMapResult> collect(const std::vector<locations::LocationEntity>& locations);
};

}  // namespace tellwick::exporting::ymra
