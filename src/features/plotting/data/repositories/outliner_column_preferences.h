#pragma once

// One project's outliner column settings in the preference store, as one
// text under "outliner_columns_<projectId>". The store serves reads from
// memory, so both calls finish at once.

#include <memory>
#include <string>

#include "features/plotting/data/models/outliner_column_config.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::plotting {

class OutlinerColumnPreferences {
 public:
  explicit OutlinerColumnPreferences(std::shared_ptr<PreferenceStore> store);

  static std::string keyFor(const std::string& projectId);

  // The defaults when nothing is stored, the store is missing or the stored
  // value is not a text.
  OutlinerColumnConfig load(const std::string& projectId) const;
  // The config is in effect in memory even when writing it fails.
  Result<void, PreferenceError> save(const std::string& projectId, const OutlinerColumnConfig& config);

 private:
  std::shared_ptr<PreferenceStore> store_;
};

}  // namespace tellwick::plotting
