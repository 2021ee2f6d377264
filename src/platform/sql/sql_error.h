#pragma once

#include <string>

namespace tellwick::sql {

// What SQLite said when a statement failed: its primary and extended result
// codes and its own message, and the operating system's error number behind
// an I/O error. The message never carries a key or a bound value, so it is
// safe to log once it has passed the redaction step.
struct SqlError {
  int code = 0;
  int extendedCode = 0;
  std::string message;
  int systemErrno = 0;

  // "SQLite error 19/1555: UNIQUE constraint failed: t.id", for logs and streams.
  std::string describe() const;
  // The write found no room: SQLite's "database or disk is full", or an I/O
  // error whose cause was a full disk.
  bool isDiskFull() const;
  // The file or its folder can no longer be written (made read-only, or its
  // rights taken away) while the library was open.
  bool isReadOnly() const;
};

}  // namespace tellwick::sql
