#pragma once

// The per-project switch that shows the project's book design inside the
// editor, for the features that turn it on for a project (the samples).
// EditorDesignPreferences implements it over the preference store.

#include <QString>
#include <memory>

#include "platform/result/result.h"

namespace tellwick {
class PreferenceStore;
struct PreferenceError;
}  // namespace tellwick

namespace tellwick::editing {

class DesignPreviewSwitch {
 public:
  virtual ~DesignPreviewSwitch() = default;

  // The value is in effect at once; the result tells whether it was written.
  virtual Result<void, PreferenceError> setDesignPreviewEnabled(const QString& projectId, bool enabled) = 0;
};

std::unique_ptr<DesignPreviewSwitch> designPreviewSwitchIn(std::shared_ptr<PreferenceStore> store);

}  // namespace tellwick::editing
