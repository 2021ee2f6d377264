#pragma once

// The module package's archive: every entry in the package's fixed order,
// deflated, all with the export's time.

#include <QByteArray>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/export/data/ymra/ymra_id_utils.h"
#include "platform/json/json.h"

namespace tellwick::exporting::ymra {

// Archive path to bytes, in the order added.
using YmraBinaryFiles = std::vector<std::pair<std::string, QByteArray>>;

struct YmraPackage {
  YmraBinaryFiles avatars;
  YmraBinaryFiles mapImages;
  YmraFiles contentFiles;
  YmraFiles entityFiles;
  YmraFiles mapIndexFiles;
  Json manifest;
  Json registry;
  Json theme;
  std::optional<Json> calendar;
};

class YmraZipBuilder {
 public:
  // manifest.json, content, entities/registry.json, entity files, map index,
  // map images, world/calendar.json (with a calendar), styles/theme.json,
  // avatars. A repeated path keeps its first place and its last bytes. Text
  // is deflated at level 6, images, already compressed, at level 1.
  // `progress` runs from 0 to 1 while the archive is written; `cancelled`
  // stops it.
  static YmraResult<QByteArray> build(const YmraPackage& package, std::time_t entryTime,
                                      std::function<void(double)> progress = {},
                                      std::function<bool()> cancelled = {});
};

}  // namespace tellwick::exporting::ymra
