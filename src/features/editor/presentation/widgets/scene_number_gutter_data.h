#pragma once

// The numbered scene headings the margin shows, and whether it shows them.
// The editor screen fills it after every change of a script; the gutter
// layer repaints when it notifies. Each update holds a new list object, so
// the painter can tell a new list from the one it last drew.

#include <memory>
#include <vector>

#include "brava_editor/core/change_notifier.h"
#include "features/editor/data/services/scene_navigator_service.h"

namespace tellwick::editor {

class SceneNumberGutterData : public ChangeNotifier {
 public:
  using Entries = std::shared_ptr<const std::vector<editing::SceneEntry>>;

  const Entries& entries() const { return entries_; }
  bool enabled() const { return enabled_; }

  void update(std::vector<editing::SceneEntry> entries, bool enabled);

 private:
  Entries entries_ = std::make_shared<const std::vector<editing::SceneEntry>>();
  bool enabled_ = false;
};

}  // namespace tellwick::editor
