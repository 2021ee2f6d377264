#pragma once

// What a typed read or write of a table can fail with. Each kind is a type of
// its own, so a caller can tell them apart (the repair-and-retry reads look
// for NullValueError).

#include <concepts>
#include <string>
#include <variant>
#include <vector>

#include "platform/sql/sql_error.h"

namespace tellwick::database {

struct IntegrityFailure {
  std::string field;    // the row-record field name, not the SQL name
  std::string message;  // "This value was required, but isn't present", …
  friend bool operator==(const IntegrityFailure&, const IntegrityFailure&) = default;
};

// The integrity check refused a write; nothing was written.
struct InvalidDataError {
  std::string message;
  std::vector<IntegrityFailure> failures{};
};

// A non-nullable column read NULL (or was missing from the result row).
struct NullValueError {
  std::string table;
  std::string column;
  std::string message;
  // The row met, as far as its read came: its id and its project's.
  std::string rowId{};
  std::string projectId{};
};

// A stored value could not be read as its column's type (a text in an
// integer column that is no integer, a date-time text that is no date-time).
struct FormatError {
  std::string message;
  // Where the value lies, when a row's read failed on it.
  std::string table{};
  std::string column{};
  std::string rowId{};
  std::string projectId{};
};

// A value could not be bound (a local date-time whose offset has seconds),
// or a statement was asked for something it cannot do.
struct ArgumentError {
  std::string message;
};

class DatabaseError {
 public:
  using Variant = std::variant<sql::SqlError, InvalidDataError, NullValueError, FormatError, ArgumentError>;

  DatabaseError() = default;
  template <class E>
    requires std::constructible_from<Variant, E&&>
  DatabaseError(E&& e) : error_(std::forward<E>(e)) {}

  template <class E>
  bool is() const {
    return std::holds_alternative<E>(error_);
  }
  template <class E>
  const E* as() const {
    return std::get_if<E>(&error_);
  }
  const Variant& variant() const { return error_; }

  // The error's own text (SQLite's message for an SQL error).
  std::string message() const;
  // An SQL error that says the disk (or the database's room on it) is full.
  bool isDiskFull() const;
  // An SQL error that says the library can no longer be written.
  bool isReadOnly() const;
  // For the log: never a record's values (invalid data names its fields
  // only), and cut to a short prefix.
  std::string logText() const;

 private:
  Variant error_;
};

}  // namespace tellwick::database
