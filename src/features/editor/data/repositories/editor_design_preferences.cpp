/*
 * Keeps one boolean per project in the preference store, reader and writer agreeing on the entry
 * through one key function, and hands the implementation out behind its abstract interface.
 */
#include "features/editor/data/repositories/editor_design_preferences.h"

namespace tellwick::editing {

EditorDesignPreferences::EditorDesignPreferences(std::shared_ptr<PreferenceStore> store) : store_(std::move(store)) {}

std::string EditorDesignPreferences::keyFor(const QString& projectId) {
  return "design_preview_editor_" + projectId.toStdString();
}

bool EditorDesignPreferences::isDesignPreviewEnabled(const QString& projectId) const {
  const auto stored = store_->getBool(keyFor(projectId));
  // A failed read also gives false, so the caller cannot tell it from a switch that was not set.
  return stored && stored.value().value_or(false);
}

Result<void, PreferenceError> EditorDesignPreferences::setDesignPreviewEnabled(const QString& projectId, bool enabled) {
  return store_->setBool(keyFor(projectId), enabled);
}

std::unique_ptr<DesignPreviewSwitch> designPreviewSwitchIn(std::shared_ptr<PreferenceStore> store) {
  return std::make_unique<EditorDesignPreferences>(std::move(store));
}

}  // namespace tellwick::editing
