/*
 * Writes the debug line for a look-up that matched several rows.
 */
#include "core/database/operations/first_synced_row.h"

#include <QString>

#include "platform/log/debug_log.h"

namespace tellwick::database {

void logDuplicateSyncedRows(std::string_view table, std::string_view column, const std::string& id,
                            const std::string& taken) {
  // The views are passed with their sizes, as a string_view need not end in a null. One arg call
  // fills all four places, so a "%1" inside an id is not replaced in turn.
  logDebug(QStringLiteral("Database"),
           QStringLiteral("more than one %1 row has %2 %3; using %4")
               .arg(QString::fromUtf8(table.data(), static_cast<qsizetype>(table.size())),
                    QString::fromUtf8(column.data(), static_cast<qsizetype>(column.size())),
                    QString::fromStdString(id), QString::fromStdString(taken)));
}

}  // namespace tellwick::database
