/*
 * Builds the map index and the list of images to pack in one pass over the locations. Archive
 * names come from the slug of the location's name, while the link back to the location uses its
 * module id. Images are listed by their path on disk and not opened here.
 */
#include "features/export/data/ymra/ymra_map_collector.h"

#include "features/locations/domain/entities/location_entity.h"
#include "features/ttrpg/domain/ymra_slug.h"
#include "platform/json/json.h"

namespace tellwick::exporting::ymra {

YmraResult<YmraMapResult> YmraMapCollector::collect(const std::vector<locations::LocationEntity>& locations) {
  YmraMapResult result;
  Json maps = Json::array();
  for (const auto& location : locations) {
    // Skipped before the id is made, so a bad stored id on a location without an image does not
    // fail the maps.
    if (!location.primaryImagePath || location.primaryImagePath->empty()) continue;
    auto moduleId = locationModuleId(location);
    if (!moduleId) return fail(moduleId.error());
    const std::string slug = ttrpg::ymraSlugify(location.name);
    // The extension comes from the file name alone, as for avatars.
    const std::string path = "maps/" + slug + "." + moduleFileExtension(*location.primaryImagePath);
    Json entry = Json::object();
    entry["id"] = "map_" + slug;
    entry["name"] = location.name + " Map";
    entry["file"] = path;
    entry["location_ref"] = *moduleId;
    maps.push_back(std::move(entry));
    putYmraFile(result.images, path, *location.primaryImagePath);
  }
  // Added after the loop and without a condition, so a module without maps still gets an index
  // with an empty list.
  result.indexFiles.emplace_back("maps/index.json", dumpJson(Json{{"maps", std::move(maps)}}, 2));
  return result;
}

}  // namespace tellwick::exporting::ymra
