#pragma once

// Reading every document row of a project, trashed ones too, without holding
// the window still: the rows' numbers are read at once, the rows themselves a
// slice at a time between turns of the event loop (a large project's
// contents are tens of megabytes), and word estimates are made in workers.

#include <QFuture>
#include <string>

#include "platform/sql/row.h"

class QObject;

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::ai {

// `columns` is our own column list, such as "id, title, content". The rows
// come in storage order; a read error fails the future.
QFuture<sql::Rows> readProjectRowsInSlices(database::AppDatabase& db, const std::string& projectId,
                                           std::string columns, QObject* context);

// The rows of a finished read, moved out (they hold every content); a failed
// read rethrows its error, one cut short throws.
sql::Rows takeRows(QFuture<sql::Rows>& finished);

// The stored content as Markdown, counted in runs of non-blanks; 0 for empty content.
int estimatedWords(const std::string& content);

// `estimatedWords` of each row's "content", spread over the pool's threads
// (the contents are read there, never copied on this thread); the counts
// come back in the rows' order.
QFuture<int> estimateWords(sql::Rows rows);

}  // namespace tellwick::ai
