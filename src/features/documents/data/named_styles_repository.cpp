/*
 * Converts styles between their table rows and StyleDefinition values, and reads or replaces a
 * project's whole list. Reading runs the metadata migration first and stops on its error, so a
 * caller never takes an unfinished move for an empty list. Replacing deletes the project's rows
 * and inserts the new ones inside one transaction. List order lives in sortOrder, which both the
 * migration and the replacement fill from an entry's index.
 */
#include "features/documents/data/named_styles_repository.h"

#include <optional>

#include "core/database/app_database.h"
#include "core/database/operations/named_style_operations.h"
#include "core/database/operations/project_operations.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"

namespace tellwick::editing {

using database::DatabaseError;

namespace {

constexpr const char* kLegacyStylesKey = "customStyles";
constexpr const char* kMigratedFlagKey = "customStylesMigratedToTable";

}  // namespace

// Formatting that does not parse, or parses to something other than an object, becomes an empty
// object, so one damaged row costs its own formatting and not the whole list. toCompanion applies
// the same rule when writing.
StyleDefinition NamedStylesRepository::toEntity(const database::NamedStyleEntry& row) {
  StyleDefinition style;
  style.id = QString::fromStdString(row.id);
  style.projectId = QString::fromStdString(row.projectId);
  style.name = QString::fromStdString(row.name);
  style.type = styleTypeFromName(QString::fromStdString(row.styleType));
  auto decoded = parseJson(std::string_view(row.formattingJson));
  style.formatting = decoded && decoded->is_object() ? *decoded : Json::object();
  return style;
}

database::NamedStylesTableCompanion NamedStylesRepository::toCompanion(const StyleDefinition& style, int position) {
  database::NamedStylesTableCompanion c;
  c.id = style.id.toStdString();
  c.projectId = style.projectId.toStdString();
  c.name = style.name.toStdString();
  c.styleType = styleTypeName(style.type).toStdString();
  c.formattingJson = dumpJson(style.formatting.is_object() ? style.formatting : Json::object());
  c.sortOrder = static_cast<std::int64_t>(position);
  return c;
}

// Success also covers the cases with nothing to do: no such project, no metadata, or a move
// already made. Errors come only from reading the project or from writing its metadata back.
Result<void, DatabaseError> NamedStylesRepository::migrateLegacyIfNeeded(const QString& projectId) {
  const std::string id = projectId.toStdString();
  database::ProjectOperations projects(*db_);
  auto project = projects.getProjectById(id);
  if (!project) return fail(project.error());
  if (!*project || !(*project)->metadata || (*project)->metadata->empty()) return {};
  auto decoded = parseJson(std::string_view(*(*project)->metadata));
  // Unreadable metadata is left as it is, unflagged, for a later build to read.
  if (!decoded || !decoded->is_object()) return {};
  Json metadata = std::move(*decoded);
  // Only a boolean true counts as done. The type is tested before get<bool>(), which throws on a
  // value of another type.
  if (auto flag = metadata.find(kMigratedFlagKey); flag != metadata.end() && flag->is_boolean() && flag->get<bool>()) {
    return {};
  }

  if (auto legacy = metadata.find(kLegacyStylesKey); legacy != metadata.end()) {
    if (legacy->is_array()) {
      // The id and the position both come from the index in the old list, so skipped entries leave
      // gaps: with project "p" and an unreadable entry 1, entries 0 and 2 become "p_style_0" and
      // "p_style_2" with sort orders 0 and 2. Because the ids do not depend on the run, a repeated
      // move produces the same ones, and insertOrReplace can overwrite the earlier rows.
      for (std::size_t i = 0; i < legacy->size(); ++i) {
        const Json& entry = (*legacy)[i];
        if (!entry.is_object()) continue;
        auto style = StyleDefinition::fromJson(entry);
        if (!style) continue;
        const auto moved = style->copyWith(projectId + QStringLiteral("_style_") + QString::number(i), projectId);
        auto stored = db_->namedStylesTable().insert(toCompanion(moved, static_cast<int>(i)),
                                                     database::InsertMode::insertOrReplace);
        if (!stored) {
          logDebug(QStringLiteral("NamedStylesRepository"),
                   QStringLiteral("skipped legacy style %1: %2").arg(i).arg(QString::fromStdString(stored.error().message())));
        }
      }
    } else {
      // Failing here would fail every later read too, and no style could be
      // listed or managed again: there is simply nothing to move.
      logDebug(QStringLiteral("NamedStylesRepository"),
               QStringLiteral("legacy styles of %1 are not a list; nothing moved").arg(projectId));
    }
    metadata.erase(kLegacyStylesKey);
  }
  // Set even when there was no old list, so later reads return at the flag test. The flag is
  // stored only by the write below, after the inserts; if that write fails, the next read goes
  // through the move again.
  metadata[kMigratedFlagKey] = true;
  auto written = projects.updateProjectMetadata(id, metadata);
  if (!written) return fail(written.error());
  return {};
}

Result<std::vector<StyleDefinition>, DatabaseError> NamedStylesRepository::getStyles(const QString& projectId) {
  if (auto migrated = migrateLegacyIfNeeded(projectId); !migrated) return fail(migrated.error());
  auto rows = database::NamedStyleOperations(*db_).getStylesByProject(projectId.toStdString());
  if (!rows) return fail(rows.error());
  std::vector<StyleDefinition> styles;
  styles.reserve(rows->size());
  for (const auto& row : *rows) styles.push_back(toEntity(row));
  return styles;
}

Result<void, DatabaseError> NamedStylesRepository::replaceAll(const QString& projectId,
                                                              const std::vector<StyleDefinition>& styles) {
  std::optional<DatabaseError> failure;
  auto done = db_->connection().transaction([&]() -> Result<void, sql::SqlError> {
    auto stop = [&](const DatabaseError& error) -> Result<void, sql::SqlError> {
      failure = error;
      return fail(sql::SqlError{.code = 0, .extendedCode = 0, .message = error.message()});
    };
    auto removed = database::NamedStyleOperations(*db_).deleteNamedStylesByProject(projectId.toStdString());
    if (!removed) return stop(removed.error());
    for (std::size_t i = 0; i < styles.size(); ++i) {
      // Each style is stored under the project given here, whatever project it names itself, and
      // its index becomes its place in the list.
      auto stored = db_->namedStylesTable().insert(toCompanion(styles[i].copyWith(std::nullopt, projectId),
                                                               static_cast<int>(i)),
                                                   database::InsertMode::insertOrReplace);
      if (!stored) return stop(stored.error());
    }
    return {};
  });
  // Tested before `done`, which in this case holds only the reduced copy of the same error. `done`
  // matters alone when the transaction itself failed and no statement reported anything.
  if (failure) return fail(*failure);
  if (!done) return fail(DatabaseError(done.error()));
  return {};
}

}  // namespace tellwick::editing
