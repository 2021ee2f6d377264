#pragma once

// The per-project switch that shows the project's book design inside the
// editor, kept under "design_preview_editor_<projectId>"; absent means off.

#include <QString>
#include <memory>
#include <string>

#include "features/editor/data/repositories/design_preview_switch.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::editing {

class EditorDesignPreferences final : public DesignPreviewSwitch {
 public:
  explicit EditorDesignPreferences(std::shared_ptr<PreferenceStore> store);

  static std::string keyFor(const QString& projectId);

  // False when unset or stored as another type.
  bool isDesignPreviewEnabled(const QString& projectId) const;
  // The value is in effect at once; the result tells whether it was written.
  Result<void, PreferenceError> setDesignPreviewEnabled(const QString& projectId, bool enabled) override;

 private:
  std::shared_ptr<PreferenceStore> store_;
};

}  // namespace tellwick::editing
