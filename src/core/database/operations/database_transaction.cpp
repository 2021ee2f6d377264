/*
 * Runs a body inside the connection's transaction and carries the body's own DatabaseError past a
 * callback that can only return an SqlError.
 */
#include "core/database/operations/database_transaction.h"

#include <optional>

#include "core/database/app_database.h"
#include "platform/sql/database.h"

namespace tellwick::database {

Result<void, DatabaseError> runInTransaction(AppDatabase& db,
                                             const std::function<Result<void, DatabaseError>()>& body) {
  std::optional<DatabaseError> failure;
  auto done = db.connection().transaction([&]() -> Result<void, sql::SqlError> {
    auto ran = body();
    if (ran) return {};
    failure = ran.error();
    // This error tells the transaction that the body failed; the full one waits in failure.
    return fail(sql::SqlError{.code = 0, .extendedCode = 0, .message = ran.error().message()});
  });
  // Checked before done, which in this case holds only the message with zero codes.
  if (failure) return fail(*failure);
  if (!done) return fail(DatabaseError(done.error()));
  return {};
}

}  // namespace tellwick::database
