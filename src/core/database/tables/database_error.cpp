/*
 * Gives callers the text of a database error, a short form of it for the log, and read-only and
 * disk-full answers that are false for every kind but an SQL error.
 */
#include "core/database/tables/database_error.h"

namespace tellwick::database {

std::string DatabaseError::message() const {
  return std::visit([](const auto& e) -> std::string { return e.message; }, error_);
}

bool DatabaseError::isReadOnly() const {
  const auto* sql = as<sql::SqlError>();
  return sql && sql->isReadOnly();
}

bool DatabaseError::isDiskFull() const {
  const auto* sql = as<sql::SqlError>();
  return sql && sql->isDiskFull();
}

std::string DatabaseError::logText() const {
  constexpr std::size_t kLogPrefix = 200;
  std::string text;
  if (const auto* invalid = as<InvalidDataError>()) {
    text = "invalid data in";
    for (const auto& failure : invalid->failures) text += " " + failure.field + " (" + failure.message + ")";
  } else {
    text = message();
  }
  if (text.size() > kLogPrefix) {
    // A three-byte character lying at bytes 199 to 201 goes whole: cut steps back from 200 to 199,
    // its first byte.
    std::size_t cut = kLogPrefix;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    text = text.substr(0, cut) + "...";
  }
  return text;
}

}  // namespace tellwick::database
