#pragma once

// Writes an import preview into a project's binder: a new root folder after
// the project's last item, one row per included item below it, and the doc
// field definitions and values a reader brought along, all in one
// transaction of the given database's connection, so a failure leaves the
// project exactly as it was.

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "core/database/tables/database_error.h"
#include "features/import/domain/entities/import_entities.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::importing {

struct ImportWriteServices {
  database::AppDatabase* db = nullptr;
  std::string projectId;
  std::function<std::string()> newId;  // a random UUID v4 text per row
};

// Called before each included item's row is written: processed counts from 1
// to total.
using ImportItemStarted = std::function<void(int processed, int total, const QString& title)>;

Result<ImportResult, database::DatabaseError> writeImport(const ImportWriteServices& services, const ImportPreview& preview,
                                                          const ImportItemStarted& onItem = {});

// "draft", "revised" or "final" for a source status, compared lower-cased but untrimmed.
QString mapImportStatus(const std::optional<QString>& status);

// The row's metadata JSON text, or none when it would be empty. `extra` (the
// front matter's JSON) is merged first when it is a JSON object.
std::optional<std::string> buildImportMetadataJson(const DetectedChapter& item, const std::optional<QString>& extra);

// The number of included items at every depth.
int countIncluded(const std::vector<DetectedChapter>& items);

// A failure's short description for the writer: its kind and SQLite's own
// message; never SQL text, a value being written or document text.
QString importErrorText(const database::DatabaseError& error);

}  // namespace tellwick::importing
