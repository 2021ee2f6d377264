/*
 * Reads a project's document rows on the calling thread in short slices and counts the words of
 * their contents in pool threads. The row numbers are selected first; a closure that reschedules
 * itself then fetches one row per number and hands the collected rows over as a single result. The
 * slices share one state object, held by the closure. A finished read is emptied with takeRows,
 * whose rows can go on to estimateWords.
 */
#include "features/ai/data/services/tool_handlers/project_rows.h"

#include <QElapsedTimer>
#include <QPromise>
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>
#include <functional>
#include <memory>
#include <stdexcept>

#include "core/database/app_database.h"
#include "core/database/tables/database_error.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "platform/sql/database.h"

namespace tellwick::ai {

namespace {

// Tested before each row and not during one, so a slice can overrun by the time of one large row.
constexpr qint64 kSliceMs = 8;

struct SlicedRead {
  QPromise<sql::Rows> promise;
  std::string sql;
  std::vector<std::int64_t> rowids;
  std::size_t next = 0;
  sql::Rows rows;
};

}  // namespace

QFuture<sql::Rows> readProjectRowsInSlices(database::AppDatabase& db, const std::string& projectId,
                                           std::string columns, QObject* context) {
  auto read = std::make_shared<SlicedRead>();
  read->promise.start();
  // Taken before the first slice runs: a small project is read completely inside this call, and
  // the future comes back already finished.
  QFuture<sql::Rows> answer = read->promise.future();
  // Every column after the content makes the engine walk the content's
  // pages, so only the row numbers are read at once.
  auto numbers = db.connection().select("SELECT rowid AS n FROM documents WHERE project_id = ?", {projectId});
  if (!numbers) {
    read->promise.setException(
        std::make_exception_ptr(std::runtime_error(database::DatabaseError(numbers.error()).message())));
    read->promise.finish();
    return answer;
  }
  for (const sql::Row& r : numbers.value()) read->rowids.push_back(r["n"].asInt());
  read->sql = "SELECT " + columns + " FROM documents WHERE rowid = ?";
  database::AppDatabase* database = &db;
  auto slice = std::make_shared<std::function<void()>>();
  *slice = [read, database, context, slice]() {
    QElapsedTimer elapsed;
    elapsed.start();
    while (read->next < read->rowids.size() && elapsed.elapsed() < kSliceMs) {
      // The position moves on before the answer is looked at, so a row that has vanished is passed
      // over and not asked for again.
      auto row = database->connection().selectOne(read->sql, {read->rowids[read->next++]});
      if (!row) {
        read->promise.setException(
            std::make_exception_ptr(std::runtime_error(database::DatabaseError(row.error()).message())));
        read->promise.finish();
        *slice = nullptr;
        return;
      }
      // A row deleted between the slices is left out.
      if (row.value()) read->rows.push_back(std::move(*row.value()));
    }
    if (read->next < read->rowids.size()) {
      // A zero timer goes back to the event loop first, so waiting input and painting get their
      // turn between two slices.
      QTimer::singleShot(0, context, [slice] {
        if (*slice) (*slice)();
      });
      return;
    }
    read->promise.addResult(std::move(read->rows));
    read->promise.finish();
    *slice = nullptr;  // ends the cycle through its own capture
  };
  (*slice)();
  return answer;
}

sql::Rows takeRows(QFuture<sql::Rows>& finished) {
  finished.waitForFinished();  // rethrows a failure
  // A project without documents still delivers one result, an empty list, so a count of zero means
  // that the read ended without an answer. Taking the result leaves the future invalid, so it can
  // be done once.
  if (finished.resultCount() == 0) throw std::runtime_error("the read was cut short");
  return finished.takeResult();
}

// Markdown signs standing alone count too: "# Two words" gives 3.
int estimatedWords(const std::string& content) {
  if (content.empty()) return 0;
  const QString markdown = editor::DocumentSerializer::toMarkdown(content);
  int words = 0;
  bool inWord = false;
  for (QChar c : markdown) {
    if (c.isSpace()) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      ++words;
    }
  }
  return words;
}

QFuture<int> estimateWords(sql::Rows rows) {
  return QtConcurrent::mapped(std::move(rows), [](const sql::Row& row) { return estimatedWords(row["content"].asText()); });
}

}  // namespace tellwick::ai
