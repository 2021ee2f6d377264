/*
 * Replaces the heading list and the on/off flag together, then notifies, so listeners read both
 * new values.
 */
#include "features/editor/presentation/widgets/scene_number_gutter_data.h"

namespace tellwick::editor {

void SceneNumberGutterData::update(std::vector<editing::SceneEntry> entries, bool enabled) {
  entries_ = std::make_shared<const std::vector<editing::SceneEntry>>(std::move(entries));
  enabled_ = enabled;
  notifyListeners();
}

}  // namespace tellwick::editor
