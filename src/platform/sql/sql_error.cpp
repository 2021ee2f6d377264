#include "platform/sql/sql_error.h"

namespace tellwick::sql {

std::string SqlError::describe() const {
  std::string out = "SQLite error " + std::to_string(code);
  if (extendedCode != code) out += "/" + std::to_string(extendedCode);
  return out + ": " + message;
}

}  // namespace tellwick::sql
