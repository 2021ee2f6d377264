#pragma once

// A project's named compile presets: whole compile settings, one row each in
// the export_presets table. Older builds kept them as one JSON list in the
// preferences; the first read of a project moves that list into the table,
// once. Names are stored exactly as typed, only ever as bound values. Not registered in the locator: each user builds its own over the
// locator's database and preference store.

#include <QString>
#include <vector>

#include "core/database/tables/database_error.h"
#include "core/database/tables/export_presets_table.h"
#include "features/export/domain/entities/compile_settings.h"
#include "platform/result/result.h"

namespace tellwick {
class PreferenceStore;
}

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::exporting {

// "compile_presets_<projectId>" and "compile_presets_migrated_<projectId>".
std::string legacyCompilePresetsKey(const QString& projectId);
std::string compilePresetsMigratedKey(const QString& projectId);

class CompilePresetsRepository {
 public:
  CompilePresetsRepository(database::AppDatabase& db, PreferenceStore& preferences)
      : db_(&db), preferences_(&preferences) {}
  virtual ~CompilePresetsRepository() = default;

  // The project's presets by their stored order, after the one-time move.
  // A failed read of the rows is the caller's to handle. Ordered by the
  // stored sort order: the newest saved first.
  virtual Result<std::vector<CompileSettings>, database::DatabaseError> getPresets(const QString& projectId);

  // The list stored whole in one transaction: the project's rows are
  // replaced by one row per preset in list order (new ids, sort order by
  // position). A failure leaves the stored rows as they were.
  virtual Result<void, database::DatabaseError> savePresets(const QString& projectId,
                                                            const std::vector<CompileSettings>& presets);
  // The preset first, in place of any preset of the same name.
  Result<void, database::DatabaseError> addPreset(const QString& projectId, const CompileSettings& preset);
  // Every preset of that name removed.
  Result<void, database::DatabaseError> deletePreset(const QString& projectId, const QString& name);

  // The settings a row holds; a row that does not read as settings gives the
  // default settings under the row's name.
  static CompileSettings entryToSettings(const database::ExportPresetEntry& row);

 private:
  void migrateFromPreferences(const QString& projectId);

  database::AppDatabase* db_;
  PreferenceStore* preferences_;
};

}  // namespace tellwick::exporting
