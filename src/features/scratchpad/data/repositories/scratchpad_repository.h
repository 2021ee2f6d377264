#pragma once

// One free text per project in the synced `scratchpad_entries` table, the
// per-project flag of the first-run tip, and the start-up move of the texts
// older versions kept in the preference store.
//
// Sync can leave more than one row for a project: every read and save takes
// the row with the newest `updated_at`, compared as times (older versions
// wrote local times without a zone, this one writes UTC with "Z"), and
// clearing removes them all.

#include <functional>
#include <string>

#include "core/database/tables/database_error.h"
#include "platform/prefs/preference_store.h"
#include "platform/result/result.h"
#include "platform/time/date_time.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::scratchpad {

inline constexpr char kScratchpadTipPrefix[] = "scratchpad_tip_seen_";
inline constexpr char kLegacyScratchpadPrefix[] = "scratchpad_";

class ScratchpadRepository {
 public:
  using Clock = std::function<DateTime()>;
  using IdMaker = std::function<std::string()>;

  ScratchpadRepository(database::AppDatabase& db, PreferenceStore& preferences, Clock clock = {},
                       IdMaker newId = {});
  virtual ~ScratchpadRepository() = default;
  ScratchpadRepository(const ScratchpadRepository&) = delete;
  ScratchpadRepository& operator=(const ScratchpadRepository&) = delete;

  // "" when the project has no row.
  virtual Result<std::string, database::DatabaseError> getContent(const std::string& projectId);
  // Updates the project's newest row, or inserts one with a fresh id; an
  // update that changes no row of a row that still exists is a failure.
  virtual Result<void, database::DatabaseError> saveContent(const std::string& projectId, const std::string& content);
  // Deletes every row of the project.
  virtual Result<void, database::DatabaseError> clearContent(const std::string& projectId);
  virtual bool hasTipBeenShown(const std::string& projectId);
  virtual void markTipShown(const std::string& projectId);

  // Moves each "scratchpad_<project uuid>" text into its project's row (a
  // project whose row is empty takes it, one with text keeps its own) and
  // removes the key after the commit; a key that cannot be moved is logged
  // and kept. Other "scratchpad_" keys are left alone.
  void migrateFromSharedPreferences();

  static std::string tipKeyForProject(const std::string& projectId);

 private:
  Result<void, database::DatabaseError> insertRow(const std::string& projectId, const std::string& content,
                                                  const std::string& time);
  Result<void, database::DatabaseError> moveLegacyKey(const std::string& key, const std::string& text);
  Result<std::string, database::DatabaseError> nowText() const;

  database::AppDatabase* db_;
  PreferenceStore* preferences_;
  Clock clock_;
  IdMaker newId_;
};

}  // namespace tellwick::scratchpad
