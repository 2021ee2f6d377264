/*
 * Reads and writes a project's compile presets as rows of one table, with each settings object
 * held as JSON text and its list position as the sort order. Every read first runs the one-time
 * move of the older preference list, which a per-project flag ends. Adding and deleting have no
 * statements of their own: both read the whole list, change it in memory and save it whole, so a
 * save is what gives rows new ids and positions. Inside a transaction a database error is also
 * kept in an outer variable, because the transaction itself can only carry an SQL error.
 */
#include "features/export/data/repositories/compile_presets_repository.h"

#include <QUuid>
#include <optional>

#include "core/database/app_database.h"
#include "core/database/operations/export_preset_operations.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/preference_store.h"
#include "platform/sql/database.h"
#include "platform/time/date_time.h"

namespace tellwick::exporting {

using database::DatabaseError;

namespace {

const QString kPresetsLog = QStringLiteral("CompilePresetsRepository");

// The legacy list as settings, or none when the text is not a list of
// readable settings objects.
std::optional<std::vector<CompileSettings>> presetsReadLegacy(const std::string& text) {
  auto decoded = parseJson(std::string_view(text));
  if (!decoded || !decoded->is_array()) return std::nullopt;
  std::vector<CompileSettings> out;
  for (const Json& element : *decoded) {
    // One bad element rejects the whole list: moving only the readable ones would let the caller
    // remove the preference key and lose the rest.
    if (!element.is_object()) return std::nullopt;
    auto settings = CompileSettings::fromJson(element);
    if (!settings) return std::nullopt;
    out.push_back(std::move(*settings));
  }
  return out;
}

}  // namespace

std::string legacyCompilePresetsKey(const QString& projectId) {
  return "compile_presets_" + projectId.toStdString();
}

std::string compilePresetsMigratedKey(const QString& projectId) {
  return "compile_presets_migrated_" + projectId.toStdString();
}

CompileSettings CompilePresetsRepository::entryToSettings(const database::ExportPresetEntry& row) {
  auto decoded = parseJson(std::string_view(row.settingsJson));
  if (decoded && decoded->is_object()) {
    if (auto settings = CompileSettings::fromJson(*decoded)) return std::move(*settings);
  }
  // A row that cannot be read still yields one entry, so the list keeps one settings object per
  // row and the preset can still be picked or deleted by its name.
  CompileSettings fallback;
  fallback.name = QString::fromStdString(row.name);
  return fallback;
}

void CompilePresetsRepository::migrateFromPreferences(const QString& projectId) {
  const std::string flagKey = compilePresetsMigratedKey(projectId);
  auto flag = preferences_->getBool(flagKey);
  // Only a flag that reads as true ends the work here; an unset flag goes on to look for the older
  // list.
  if (flag && flag->value_or(false)) return;
  const std::string legacyKey = legacyCompilePresetsKey(projectId);
  auto legacy = preferences_->getString(legacyKey);
  // Starts true because a project with no older list, an empty one or an unreadable one has
  // nothing left to move and is flagged as done too. Only a failed transaction clears it.
  bool moved = true;
  if (legacy && *legacy && !(*legacy)->empty()) {
    auto presets = presetsReadLegacy(**legacy);
    if (!presets) {
      // Unreadable: kept as it is, and not tried again.
      logDebug(kPresetsLog, QStringLiteral("legacy presets of %1 are unreadable; left in place").arg(projectId));
    } else {
      // The check and every insert in one transaction, so that two readers
      // of one project cannot both insert, and a failure leaves no row.
      std::optional<DatabaseError> failure;
      auto done = db_->connection().transaction([&]() -> Result<void, sql::SqlError> {
        // Returning an error from the lambda is what rolls the transaction back; the outer
        // variable keeps the database error for the log line below.
        auto stop = [&](const DatabaseError& error) -> Result<void, sql::SqlError> {
          failure = error;
          return fail(sql::SqlError{.code = 0, .extendedCode = 0, .message = error.message()});
        };
        auto existing = database::ExportPresetOperations(*db_).getPresetsByProject(projectId.toStdString());
        if (!existing) return stop(existing.error());
        // Rows already in the table win over the older list. This counts as success, so the key is
        // removed and the flag is set below without inserting anything.
        if (!existing->empty()) return {};
        for (std::size_t i = 0; i < presets->size(); ++i) {
          const CompileSettings& preset = (*presets)[i];
          database::ExportPresetsTableCompanion row;
          row.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
          row.projectId = projectId.toStdString();
          row.name = preset.name.toStdString();
          row.settingsJson = dumpJson(preset.toJson());
          // The position becomes the sort order, so the first preset of the older list gets 0 and
          // stays first when read back.
          row.sortOrder = static_cast<std::int64_t>(i);
          row.updatedAt = DateTime::now();
          auto stored = db_->exportPresetsTable().insert(row);
          if (!stored) return stop(stored.error());
        }
        return {};
      });
      if (failure || !done) {
        // Rolled back: the key and the unset flag make the next read try again.
        const QString why = failure ? QString::fromStdString(failure->message())
                                    : QString::fromStdString(done.error().message);
        logDebug(kPresetsLog, QStringLiteral("moving the legacy presets of %1 failed: %2").arg(projectId, why));
        moved = false;
      } else {
        (void)preferences_->remove(legacyKey);
      }
    }
  }
  if (moved) (void)preferences_->setBool(flagKey, true);
}

Result<std::vector<CompileSettings>, DatabaseError> CompilePresetsRepository::getPresets(const QString& projectId) {
  // A failed move is only logged, so the read goes on and returns whatever rows the table holds.
  migrateFromPreferences(projectId);
  auto rows = database::ExportPresetOperations(*db_).getPresetsByProject(projectId.toStdString());
  if (!rows) return fail(rows.error());
  std::vector<CompileSettings> out;
  out.reserve(rows->size());
  for (const auto& row : *rows) out.push_back(entryToSettings(row));
  return out;
}

Result<void, DatabaseError> CompilePresetsRepository::savePresets(const QString& projectId,
                                                                  const std::vector<CompileSettings>& presets) {
  std::optional<DatabaseError> failure;
  auto done = db_->connection().transaction([&]() -> Result<void, sql::SqlError> {
    auto stop = [&](const DatabaseError& error) -> Result<void, sql::SqlError> {
      failure = error;
      return fail(sql::SqlError{.code = 0, .extendedCode = 0, .message = error.message()});
    };
    // The old rows go first, within the same transaction as the inserts, so a failing insert
    // brings them back.
    auto removed = database::ExportPresetOperations(*db_).deletePresetsByProject(projectId.toStdString());
    if (!removed) return stop(removed.error());
    // Taken once, so that all rows of one save carry the same time.
    const DateTime now = DateTime::now();
    for (std::size_t i = 0; i < presets.size(); ++i) {
      database::ExportPresetsTableCompanion row;
      row.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
      row.projectId = projectId.toStdString();
      row.name = presets[i].name.toStdString();
      row.settingsJson = dumpJson(presets[i].toJson());
      row.sortOrder = static_cast<std::int64_t>(i);
      row.updatedAt = now;
      auto stored = db_->exportPresetsTable().insert(row);
      if (!stored) return stop(stored.error());
    }
    return {};
  });
  // The kept error comes first because it is the original one; the transaction's own error is used
  // only when no statement inside reported a failure, as when the commit fails.
  if (failure) return fail(*failure);
  if (!done) return fail(DatabaseError(done.error()));
  return {};
}

Result<void, DatabaseError> CompilePresetsRepository::addPreset(const QString& projectId, const CompileSettings& preset) {
  auto presets = getPresets(projectId);
  if (!presets) return fail(presets.error());
  // The new preset leads and any namesake is dropped. With A, B, C stored, adding B saves B, A, C
  // with sort orders 0, 1, 2. The comparison is exact, so "Draft" and "draft" are two presets.
  std::vector<CompileSettings> next{preset};
  for (auto& p : *presets) {
    if (p.name != preset.name) next.push_back(std::move(p));
  }
  return savePresets(projectId, next);
}

Result<void, DatabaseError> CompilePresetsRepository::deletePreset(const QString& projectId, const QString& name) {
  auto presets = getPresets(projectId);
  if (!presets) return fail(presets.error());
  // A name that matches nothing is not an error: the same list is saved again, with new row ids.
  std::erase_if(*presets, [&](const CompileSettings& p) { return p.name == name; });
  return savePresets(projectId, *presets);
}

}  // namespace tellwick::exporting
