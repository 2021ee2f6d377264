/*
 * Words SQLite failures for logs and sorts them by cause from the stored result codes and errno.
 */
#include "platform/sql/sql_error.h"

#include <sqlcipher/sqlite3.h>

#include <cerrno>

namespace tellwick::sql {

std::string SqlError::describe() const {
  std::string out = "SQLite error " + std::to_string(code);
  if (extendedCode != code) out += "/" + std::to_string(extendedCode);
  return out + ": " + message;
}

bool SqlError::isReadOnly() const {
  if (code == SQLITE_READONLY) return true;
  // These codes have many causes, so the errno decides: SQLITE_CANTOPEN with ENOENT is not
  // read-only.
  return (code == SQLITE_IOERR || code == SQLITE_CANTOPEN) &&
         (systemErrno == EROFS || systemErrno == EACCES || systemErrno == EPERM);
}

bool SqlError::isDiskFull() const {
  return code == SQLITE_FULL || (code == SQLITE_IOERR && systemErrno == ENOSPC);
}

}  // namespace tellwick::sql
