/*
 * Stores a named copy of a document's content as a new snapshot row and reduces the insert's
 * result to a bool, after logging the redacted error text on failure.
 */
#include "features/editor/data/document_copies.h"

#include <QUuid>

#include "core/database/app_database.h"
#include "core/database/tables/document_snapshots_table.h"
#include "platform/log/debug_log.h"
#include "platform/log/redact.h"

namespace tellwick::editing {

bool keepDocumentCopy(database::AppDatabase& db, const binder::DocumentEntity& document, const QString& name,
                      const std::string& content) {
  // The id is a fresh UUID on each call, so keeping the same name twice adds a second row.
  auto inserted = db.documentSnapshotsTable().insert(database::DocumentSnapshotsTableCompanion::insert(
      QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(), document.id, name.toStdString(), content,
      DateTime::nowUtc(), document.projectId, false));
  if (!inserted) {
    logDebug(QStringLiteral("DocumentCopies"),
             redactSecrets(QStringLiteral("copy not stored: %1").arg(QString::fromStdString(inserted.error().message()))));
    return false;
  }
  return true;
}

}  // namespace tellwick::editing
