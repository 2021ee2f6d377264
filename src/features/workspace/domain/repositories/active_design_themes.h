#pragma once

// A project's active design theme, read and saved: what the compile, new
// tabletop projects and the sample projects need of the workspace's storage.
// DesignThemeRepository implements it over the preference store.

#include <optional>
#include <string>

#include "features/workspace/domain/entities/design_theme.h"
#include "platform/result/result.h"

namespace tellwick {
struct PreferenceError;
}

namespace tellwick::workspace {

class ActiveDesignThemes {
 public:
  virtual ~ActiveDesignThemes() = default;

  // None when nothing is stored or the stored theme cannot be read (logged).
  virtual std::optional<DesignTheme> getActiveTheme(const std::string& projectId) const = 0;
  virtual Result<void, PreferenceError> saveActiveTheme(const std::string& projectId, const DesignTheme& theme) = 0;
};

}  // namespace tellwick::workspace
