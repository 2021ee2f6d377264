#pragma once

// The design theme a project's workspace is editing, the themes its palette
// offers, and whether the active theme is an edited preset. Every change is
// stored at once as the project's active theme (an edit of a custom theme
// also in its entry of the custom list), one after another, so the last edit
// is the stored one; 1500 ms after the last change `previewGeneration` goes
// up by one, which tells the workspace to rebuild the preview.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/workspace/domain/entities/design_theme.h"
#include "platform/prefs/preference_store.h"
#include "platform/result/result.h"
#include "platform/state/cubit.h"
#include "platform/time/timer_source.h"

namespace tellwick::workspace {

class DesignThemeRepository;

struct DesignThemeState {
  DesignTheme activeTheme;
  std::vector<DesignTheme> allThemes;  // the project's presets, then its custom themes
  bool isLoaded = false;
  int previewGeneration = 0;
  bool isModifiedFromPreset = false;
  std::optional<QString> baseBuiltInId;  // none for a custom theme

  struct Changes {
    std::optional<DesignTheme> activeTheme{};
    std::optional<std::vector<DesignTheme>> allThemes{};
    std::optional<bool> isLoaded{};
    std::optional<int> previewGeneration{};
    std::optional<bool> isModifiedFromPreset{};
    // Given, it replaces the id, which may be none.
    std::optional<std::optional<QString>> baseBuiltInId{};
  };
  DesignThemeState copyWith(const Changes& changes) const;

  friend bool operator==(const DesignThemeState&, const DesignThemeState&) = default;
};

class DesignThemeCubit : public Cubit<DesignThemeState> {
 public:
  static constexpr int kPreviewQuietMs = 1500;

  // `isTtrpg` comes from the project's type (false when it cannot be read).
  DesignThemeCubit(std::string projectId, DesignThemeRepository& repository, bool isTtrpg,
                   std::shared_ptr<TimerSource> timers, std::shared_ptr<WallClock> clock = makeSystemWallClock());

  // Told once when storing starts failing (the screen shows "Failed to save
  // theme"), again only after a store has succeeded in between.
  void setStoreFailureReporter(std::function<void(const QString& message)> report) { report_ = std::move(report); }

  const std::string& projectId() const { return projectId_; }
  bool isTtrpg() const { return isTtrpg_; }

  void load();
  void selectTheme(const QString& id);
  void updateTheme(const std::function<DesignTheme(const DesignTheme&)>& transform);
  // Failures of the repository come back before anything changes.
  Result<void, PreferenceError> saveAsCustom(const QString& name);
  Result<void, PreferenceError> deleteCustomTheme(const QString& id);
  void resetToDefault();
  void requestPreview();

 protected:
  void onClose() override;

 private:
  const std::vector<DesignTheme>& presets() const;
  const DesignTheme& fallbackTheme() const;
  std::vector<DesignTheme> themesWith(const std::vector<DesignTheme>& custom) const;
  bool isCustomListed(const QString& id) const;
  QString newCustomId(const std::vector<DesignTheme>& listed) const;
  void persist();
  Result<void, PreferenceError> storeEditedCustomTheme();
  void noteStore(const Result<void, PreferenceError>& result);
  void schedulePreview();

  std::string projectId_;
  DesignThemeRepository& repository_;
  bool isTtrpg_;
  std::shared_ptr<TimerSource> timers_;
  std::shared_ptr<WallClock> clock_;
  std::function<void(const QString&)> report_;
  std::unique_ptr<Timer> previewTimer_;
  std::optional<QString> baseBuiltInId_;
  bool storeFailing_ = false;
};

}  // namespace tellwick::workspace
