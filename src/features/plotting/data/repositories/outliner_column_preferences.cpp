/*
 * Keeps one project's outliner columns as a single JSON text per project. Loading falls back to
 * the defaults at each step that yields no text, and fromJson does the same for a text it cannot
 * read.
 */
#include "features/plotting/data/repositories/outliner_column_preferences.h"

namespace tellwick::plotting {

OutlinerColumnPreferences::OutlinerColumnPreferences(std::shared_ptr<PreferenceStore> store)
    : store_(std::move(store)) {}

std::string OutlinerColumnPreferences::keyFor(const std::string& projectId) { return "outliner_columns_" + projectId; }

OutlinerColumnConfig OutlinerColumnPreferences::load(const std::string& projectId) const {
  if (!store_) return OutlinerColumnConfig::defaults();
  auto stored = store_->getString(keyFor(projectId));
  // The first test asks whether the read succeeded, the second whether a text was there.
  if (!stored || !stored.value()) return OutlinerColumnConfig::defaults();
  return OutlinerColumnConfig::fromJson(*stored.value());
}

Result<void, PreferenceError> OutlinerColumnPreferences::save(const std::string& projectId,
                                                              const OutlinerColumnConfig& config) {
  // Without a store this reports success, and load goes on returning the defaults.
  if (!store_) return {};
  return store_->setString(keyFor(projectId), config.toJson());
}

}  // namespace tellwick::plotting
