#pragma once

// Mending missing values in idea_boards and idea_board_pins, before the
// first use of the database and again whenever a board read fails because a
// row lacks a required value. Plain SQL; the writes are local-only. Rows
// without an id, boards without a project and pins without a board are
// deleted. A missing table, or one that cannot be written, is left alone.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/database/operations/stream_transform.h"
#include "core/database/tables/database_error.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {

class AppDatabase;

Result<void, DatabaseError> repairBoardsTableDefaults(AppDatabase& db);
Result<void, DatabaseError> repairPinsTableDefaults(AppDatabase& db);

// Whether a read failed because a required value was missing: a NullValueError,
// or an error whose text tells of a null value.
bool isBoardNullabilityReadError(const DatabaseError& error);
// The same test on the text of an error a watch stream carries.
bool isBoardNullabilityReadErrorText(const std::string& text);

// The board repair, then the pin repair; the first error ends it.
Result<void, DatabaseError> runBoardAndPinRepairs(AppDatabase& db);

// Runs `read`; when it fails with a null-value error, runs both repairs once
// and gives the result of one more read (there is no third). Other errors,
// and an error of the repairs, pass on unchanged.
template <class T>
Result<T, DatabaseError> runBoardReadWithRepair(AppDatabase& db,
                                                const std::function<Result<T, DatabaseError>()>& read) {
  auto first = read();
  if (first || !isBoardNullabilityReadError(first.error())) return first;
  if (auto repaired = runBoardAndPinRepairs(db); !repaired) return fail(repaired.error());
  return read();
}

// The rows of `source`; a null-read error starts the board and the pin repair
// (whose writes make the watch run again) and is not passed on, nor is one
// that arrives while that repair runs. Other errors pass on; an error of the
// repairs themselves is not delivered.
template <class T>
Stream<T> watchWithBoardRepair(AppDatabase& db, Stream<T> source) {
  auto repairing = std::make_shared<bool>(false);
  return transformStream<T, T>(
      std::move(source), [](const T& value, StreamController<T>& out) { out.add(value); },
      [&db, repairing](const std::string& error, StreamController<T>& out) {
        if (!isBoardNullabilityReadErrorText(error)) {
          out.addError(error);
          return;
        }
        if (*repairing) return;
        *repairing = true;
        (void)repairBoardsTableDefaults(db);
        (void)repairPinsTableDefaults(db);
        *repairing = false;
      });
}

}  // namespace tellwick::database
